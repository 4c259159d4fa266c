// bench_designer: the designer's property grid filled for one text field of a page of 300 fields
// (goal < 5 ms), one mouse step of a 200-control multi-move (goal < 4 ms), and the control check
// of one head of a 40-page form with the program's checker (goal < 20 ms).

#include "bench/FormBench.h"
#include "controls/IDesignerServices.h"
#include "controls/IPageWindow.h"
#include "controls/KvrEditorTracker.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlTypes.h"
#include "controls/XmlCheckerAdapter.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "validation/CXmlChecker.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_EditFillPropertyGrid300(benchmark::State& state)
{
    g_bDesignerMode = true;
    CBenchPageWindow window(false, false);
    CKvrEditorDoc doc;
    auto* page = new CDocPageSettings(0, &doc, nullptr);
    page->m_fPaperHeight = 29700;
    doc.AddDesignerPage(page, std::make_unique<PageBackgrounds>());
    window.doc = &doc;
    window.page = page;
    std::vector<CVyxCtrlEdit*> fields;
    for (int i = 0; i < 300; ++i) {
        auto* f = new CVyxCtrlEdit(&window, page, std::uint16_t(1000 + i), i);
        f->SetName(QStringLiteral("Mező %1").arg(299 - i));
        f->m_rcPos = CVyxRect{1000, 28000 - i * 80, 4000, 27600 - i * 80};
        f->m_bNumeric = (i % 2) == 0;
        page->AddControl(f);
        fields.push_back(f);
    }
    CMFCPropertyGridCtrlX grid;
    grid.resize(300, 700);
    CDesignerServices services;
    services.grid = &grid;
    SetDesignerServices(&services);
    for (auto _ : state) {
        fields[150]->FillPropertyGrid(nullptr);
        state.PauseTiming();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    SetDesignerServices(nullptr);
    g_bDesignerMode = false;
}
BENCHMARK(BM_EditFillPropertyGrid300)->Unit(benchmark::kMillisecond);

void BM_MultiMoveStep200(benchmark::State& state)
{
    g_bDesignerMode = true;
    CBenchPageWindow window(false, false);
    CKvrEditorDoc doc;
    auto* page = new CDocPageSettings(0, &doc, nullptr);
    page->m_fPaperHeight = 29700;
    doc.AddDocumentPage(page);
    window.doc = &doc;
    window.page = page;
    CKvrEditorTracker tracker;
    tracker.SetPageWindow(&window);
    for (int i = 0; i < 200; ++i) {
        auto* c = new CVyxCtrlStatic(&window, page, std::uint16_t(1000 + i), i);
        c->m_rcPos = CVyxRect{500 + (i % 10) * 2000, 28000 - (i / 10) * 1300, 2300 + (i % 10) * 2000,
                              27500 - (i / 10) * 1300};
        page->AddControl(c);
        tracker.AddControl(&window, c);
    }
    tracker.BeginMove(QPoint(100, 100));
    int step = 0;
    for (auto _ : state) {
        ++step;
        tracker.MoveTo(QPoint(100 + (step % 40), 100 - (step % 17)));
    }
    tracker.CancelMove();
    tracker.ClearSelection(true);
    g_bDesignerMode = false;
}
BENCHMARK(BM_MultiMoveStep200)->Unit(benchmark::kMicrosecond);

constexpr char kDesignerBenchSchema[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="Kerelem">
    <xs:complexType>
      <xs:sequence>
        <xs:any processContents="skip" minOccurs="0" maxOccurs="unbounded"/>
      </xs:sequence>
      <xs:anyAttribute processContents="skip"/>
    </xs:complexType>
  </xs:element>
</xs:schema>
)";

void BM_CheckXmlHeadOf40Pages(benchmark::State& state)
{
    g_bDesignerMode = false;
    QTemporaryDir dir;
    CBenchPageWindow window(false, false);
    CKvrEditorDoc doc;
    doc.m_eFormDocType = kFormCompanyLegality;
    doc.m_strXmlName = QStringLiteral("Kerelem");
    doc.m_strSchemaPath = dir.filePath(QStringLiteral("kerelem.xsd"));
    QFile schema(doc.m_strSchemaPath);
    schema.open(QIODevice::WriteOnly);
    schema.write(kDesignerBenchSchema);
    schema.close();
    window.doc = &doc;
    CVyxCtrlEdit* probe = nullptr;
    for (int p = 0; p < 40; ++p) {
        auto* page = new CDocPageSettings(p, &doc, nullptr);
        page->m_nPageId = std::uint16_t(p + 1);
        page->m_fPaperHeight = 29700;
        doc.AddDocumentPage(page);
        doc.AddChild(page);
        for (int h = 0; h < 10; ++h) {
            const std::uint16_t base = std::uint16_t(1000 + h * 10);
            auto* head = new CVyxCtrlGroup(&window, page, base, 0);
            head->m_strXmlName = QStringLiteral("Rovat%1_%2").arg(p).arg(h);
            head->m_eXmlTagType = kTagHead;
            head->m_eXmlTagRequired = kRequired;
            page->AddControl(head);
            page->AddChild(head);
            for (int f = 1; f <= 5; ++f) {
                auto* field = new CVyxCtrlEdit(&window, page, std::uint16_t(base + f), f);
                field->m_strXmlName = QStringLiteral("Mezo%1").arg(f);
                field->m_strValue = QStringLiteral("Érték %1").arg(f);
                page->AddControl(field);
                head->AddChild(field);
                if (p == 20 && h == 5 && f == 3)
                    probe = field;
            }
        }
    }
    theXmlChecker.Init();
    CXmlCheckerControlChecker checker;
    CDesignerServices services;
    services.checker = &checker;
    SetDesignerServices(&services);
    for (auto _ : state)
        benchmark::DoNotOptimize(probe->CheckXml(nullptr));
    SetDesignerServices(nullptr);
    theXmlChecker.Terminate();
}
BENCHMARK(BM_CheckXmlHeadOf40Pages)->Unit(benchmark::kMillisecond);

} // namespace
