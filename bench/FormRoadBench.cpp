// The filling road on the sample template "Minta.vyx" as a user walks it: the template opened in a
// form view (offscreen), Tab from field to field with a word typed into ten of them (keys sent as
// key events, accents included), the document saved and opened again. Goal: under 150 ms.

#include "controls/VyxCtrlDate.h"
#include "document/KvrEditorDoc.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "platform/HeadlessAppServices.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <memory>

namespace {

void FormRoadType(QWidget* target, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
    }
}

bool FormRoadIsEditor(const QWidget* w)
{
    return qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w);
}

void BM_FormRoadTypeTabSaveReopen(benchmark::State& state)
{
    QTemporaryDir dir;
    platform::CHeadlessAppServices services(dir.filePath(QStringLiteral("profile.ini")));
    platform::IAppServices* previous = platform::SetAppServices(&services);
    g_bDesignerMode = false;
    g_dZoom = 1.0;
    // The sample's date is a year alone: its end-of-edit question is answered "keep it".
    CVyxCtrlDate::s_askHook = [](const QString&) { return false; };
    const QString saved = dir.filePath(QStringLiteral("Kitöltött.vyx"));
    int typed = 0;
    for (auto _ : state) {
        auto doc = std::make_unique<CKvrEditorDoc>();
        if (!doc->OpenDocument(QStringLiteral(QUILLON_MINTA_VYX), false)) {
            state.SkipWithError("the sample did not open");
            break;
        }
        doc->SetTitle(QStringLiteral("Minta"));
        auto view = std::make_unique<CKvrEditorView>(doc.get());
        view->resize(900, 900);
        view->show();
        view->OnInitialUpdate();
        QApplication::setActiveWindow(view.get());
        CKvrEditorPageDlg* window = view->PageWindow();
        window->setFocus();
        typed = 0;
        // Tab on from the page window; a field that takes text gets a word. From the last field
        // Tab stays put: a click beside the fields lets the walk start again at the top.
        CVyxCtrl* last = nullptr;
        for (int step = 0; step < 80 && typed < 10; ++step) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : window, Qt::Key_Tab);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (window->GetKeyboardControl() == last) {
                QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(4, 4));
                last = nullptr;
                continue;
            }
            last = window->GetKeyboardControl();
            focus = QApplication::focusWidget();
            if (FormRoadIsEditor(focus)) {
                FormRoadType(focus, QStringLiteral("Árvíztűrő %1").arg(typed));
                ++typed;
            }
        }
        window->EndEdit(false);
        if (!doc->OnSaveDocument(saved)) {
            state.SkipWithError("the document was not saved");
            break;
        }
        view.reset();
        auto again = std::make_unique<CKvrEditorDoc>();
        if (!again->OpenDocument(saved, false)) {
            state.SkipWithError("the saved document did not open");
            break;
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["typed fields"] = typed;
    CVyxCtrlDate::s_askHook = nullptr;
    platform::SetAppServices(previous);
}
BENCHMARK(BM_FormRoadTypeTabSaveReopen)->Unit(benchmark::kMillisecond);

} // namespace
