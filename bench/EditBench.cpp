// Text-field editing: a click on a field of a 10-field chain opens and fills every editor; the
// page paint of 300 filled text fields.

#include "bench/FormBench.h"
#include "controls/IPageWindow.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxRect.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Lays out text fields five to a row on an A4 bench page and times two uses of them. With chain
// set, neighbours are linked both ways; the click benchmark opens the ten linked fields from the
// seventh and ends the edit through the first. The paint benchmark draws 300 unlinked fields into
// an image. Both turn designer mode off before they build their page.
struct EditBenchPage
{
    CBenchPageWindow window;
    CKvrEditorDoc doc;
    CDocPageSettings* page = nullptr;
    std::vector<CVyxCtrlEdit*> fields;

    explicit EditBenchPage(int count, bool chain)
    {
        page = window.AddA4Page(doc);
        for (int i = 0; i < count; ++i) {
            auto* f = new CVyxCtrlEdit(&window, page, std::uint16_t(1000 + i), i);
            // Field 7 falls in column 2 of row 1: left 8600, right 12100, top 27350, bottom 26850.
            // Y grows upwards, so bottom is top minus 500.
            const int left = 1000 + (i % 5) * 3800;
            const int top = 28000 - (i / 5) * 650;
            f->m_rcPos = CVyxRect{left, top, left + 3500, top - 500};
            f->m_strValue = QStringLiteral("Kitöltött mező %1").arg(i);
            page->AddControl(f);
            fields.push_back(f);
        }
        if (chain)
            for (int i = 0; i + 1 < count; ++i) {
                fields[i]->m_idConnectedNext = CKvrNode::ControlId(fields[i + 1]->GetId(), page->m_nPageId);
                fields[i + 1]->m_idConnectedPrev = CKvrNode::ControlId(fields[i]->GetId(), page->m_nPageId);
                // The first field keeps its own subtype and so stays the head; the fields after it
                // become continuations.
                fields[i + 1]->m_eSubType = kEditTextNextItem;
            }
    }
};

void BM_ClickOpensChain(benchmark::State& state)
{
    g_bDesignerMode = false;
    EditBenchPage bench(10, true);
    for (auto _ : state) {
        bench.fields[6]->OnClicked();
        QApplication::processEvents();
        bench.fields[0]->EndEdit();
        // No event loop runs here to carry out deleteLater, so pending deletions are delivered by
        // hand; otherwise they would pile up over the iterations.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_ClickOpensChain)->Unit(benchmark::kMillisecond);

void BM_Paint300Fields(benchmark::State& state)
{
    g_bDesignerMode = false;
    EditBenchPage bench(300, false);
    QImage image(800, 1130, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        for (CVyxCtrlEdit* f : bench.fields)
            f->Draw(painter, false, kOutScreen);
    }
}
BENCHMARK(BM_Paint300Fields)->Unit(benchmark::kMillisecond);

} // namespace
