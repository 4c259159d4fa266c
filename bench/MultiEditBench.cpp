// Multi-line editing: the rich in-place editor opened over a 10-line area with 1 000 characters,
// its visual lines read and the editor closed; the multi-line field's editor opened and closed
// with the same text.

#include "bench/FormBench.h"
#include "controls/IPageWindow.h"
#include "controls/VyxCtrlEditMulti.h"
#include "controls/VyxEditRichCtrl.h"
#include "controls/VyxRect.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The phrase is 30 characters long, so the loop stops after 34 repeats at 1020 characters and the
// cut leaves exactly 1000. Both benchmarks below take their text from here, so they work on the
// same input.
QString MultiBenchText()
{
    QString text;
    while (text.size() < 1000)
        text += QStringLiteral("Árvíztűrő tükörfúrógép szöveg ");
    text.truncate(1000);
    return text;
}

void BM_RichEditorOpenFillClose(benchmark::State& state)
{
    CBenchPageWindow window(true, false);
    window.widget->resize(800, 1130);
    const QString text = MultiBenchText();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    for (auto _ : state) {
        auto* editor = new CVyxEditRichCtrl(nullptr);
        editor->Create(CVyxEditRichCtrl::kRichMultiline | CVyxEditRichCtrl::kRichVisible, QRect(40, 40, 600, 200),
                       window.widget.get(), 11125);
        editor->setFont(font);
        editor->SetLineLayout(20, 90, 8);
        editor->SetText(text);
        // Summing the line lengths makes the loop read every visual line, and handing the sum to
        // the benchmark library keeps the compiler from dropping those reads.
        int total = 0;
        const int lines = editor->LineCount();
        for (int i = 0; i < lines; ++i)
            total += int(editor->Line(i).size());
        benchmark::DoNotOptimize(total);
        state.counters["lines"] = lines;
        editor->hide();
        editor->deleteLater();
        // No event loop runs inside the benchmark, so the deletion posted by deleteLater has to be
        // delivered by hand. Without it the closed editors would pile up as children of the
        // window. The deletion is part of the measured time.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_RichEditorOpenFillClose)->Unit(benchmark::kMillisecond);

void BM_MultiEditOpenClose(benchmark::State& state)
{
    g_bDesignerMode = false;
    CBenchPageWindow window(true, false);
    window.widget->resize(800, 1130);
    CVyxCtrlEditMulti field(&window, nullptr, 7, 0);
    // Left, top, right, bottom with y growing upwards: the top is 28000 and the bottom 23000, so
    // the field is 5000 high.
    field.m_rcPos = CVyxRect{1000, 28000, 17000, 23000};
    const QString text = MultiBenchText();
    for (auto _ : state) {
        // Set again before each opening, so that an iteration starts from the same text whatever
        // the previous EndEdit stored.
        field.m_strValue = text;
        field.Edit();
        field.EndEdit();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_MultiEditOpenClose)->Unit(benchmark::kMillisecond);

} // namespace
