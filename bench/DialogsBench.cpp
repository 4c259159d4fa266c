// The grouped list, the list dialog and the typing checks: sorting and grouping 5,000 rows beside a
#include <QCoreApplication>
// plain QTreeWidget fill of the same rows; the list dialog on the shipped postal-code list (35)
// opened and fitted; one reflow keystroke in the first field of a five-field chain.

#include "bench/BenchShippedConfig.h"
#include "bench/FormBench.h"
#include "controls/IPageWindow.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxRect.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "config/CConfig.h"
#include "widgets/CBaseRichEditCtrl.h"
#include "widgets/CHistoryCombo.h"
#include "widgets/CListDlg.h"
#include "widgets/CMFCListCtrlX.h"
#include "widgets/CRtfTextDlg.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Supplies the same row texts to the grouped list and to the plain tree, so both handle equal
// data. Column 0 holds distinct names in scattered order and serves for sorting; column 1 repeats
// seven counties and serves for grouping, with 714 or 715 rows in each group.
QString DialogsBenchText(int i, int column)
{
    static const char* const counties[] = {"Pest", "Csongrád", "Hajdú-Bihar", "Baranya", "Vas", "Zala", "Tolna"};
    // Row 1 gives 2919 and row 2 gives 15,838 % 5000 = 838, written as 0838. The padding to four
    // digits makes text order equal number order.
    return column == 0 ? QStringLiteral("Település %1").arg((i * 7919) % 5000, 4, 10, QLatin1Char('0'))
                       : QString::fromUtf8(counties[i % 7]);
}

void DialogsBenchFill(CMFCListCtrlX& list, int rows)
{
    list.InsertColumn(0, QStringLiteral("Település"), 150);
    list.InsertColumn(1, QStringLiteral("Megye"), 150);
    for (int i = 0; i < rows; ++i) {
        // The second column is set through the index that InsertItem returns, not through i, so
        // both texts land in the same row.
        const int item = list.InsertItem(i, DialogsBenchText(i, 0));
        list.SetItemText(item, 1, DialogsBenchText(i, 1));
    }
}

void BM_ListSort5000(benchmark::State& state)
{
    CMFCListCtrlX list;
    DialogsBenchFill(list, 5000);
    bool ascending = true;
    for (auto _ : state) {
        list.SortColumn(0, ascending);
        // The direction flips each time, so a pass does not find the rows already in the wanted
        // order.
        ascending = !ascending;
    }
}
BENCHMARK(BM_ListSort5000)->Unit(benchmark::kMillisecond);

void BM_ListGroup5000(benchmark::State& state)
{
    CMFCListCtrlX list;
    DialogsBenchFill(list, 5000);
    // From the second pass on the list is already grouped, so what is mostly measured is
    // regrouping.
    for (auto _ : state)
        list.GroupByColumn(1);
}
BENCHMARK(BM_ListGroup5000)->Unit(benchmark::kMillisecond);

void BM_QTreeWidgetFill5000(benchmark::State& state)
{
    for (auto _ : state) {
        QTreeWidget tree;
        tree.setColumnCount(2);
        QList<QTreeWidgetItem*> items;
        items.reserve(5000);
        for (int i = 0; i < 5000; ++i)
            items.append(new QTreeWidgetItem(QStringList{DialogsBenchText(i, 0), DialogsBenchText(i, 1)}));
        // The tree takes ownership of the items and deletes them at the end of the iteration, so
        // their creation and removal are both timed.
        tree.addTopLevelItems(items);
        // Sorted once after all the items are in, not on each insertion.
        tree.sortItems(0, Qt::AscendingOrder);
    }
}
BENCHMARK(BM_QTreeWidgetFill5000)->Unit(benchmark::kMillisecond);

void BM_ListDlgShippedList35(benchmark::State& state)
{
    // Fetched before the loop, which keeps loading the configuration out of the dialog's time.
    CConfig& config = BenchShippedConfig();
    QWidget parent;
    parent.resize(1000, 700);
    for (auto _ : state) {
        auto* dlg = new CListDlg(&parent, 35, &config);
        dlg->Create();
        if (dlg->List()->GetItemCount() == 0)
            state.SkipWithError("list 35 is empty");
        dlg->DestroyWindow();
        // Carries out the deletions left over from closing the dialog, so that nothing builds up
        // under the parent.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_ListDlgShippedList35)->Unit(benchmark::kMillisecond);

void BM_ReflowKeystroke(benchmark::State& state)
{
    g_bDesignerMode = false;
    CBenchPageWindow window;
    CKvrEditorDoc doc;
    CDocPageSettings* page = window.AddA4Page(doc);
    std::vector<CVyxCtrlEdit*> fields;
    for (int i = 0; i < 5; ++i) {
        auto* f = new CVyxCtrlEdit(&window, page, std::uint16_t(1000 + i), i);
        f->m_rcPos = CVyxRect{1000, 28000 - i * 650, 19000, 27500 - i * 650};
        f->m_bReadOnly = false;
        page->AddControl(f);
        fields.push_back(f);
    }
    // Four links in both directions make one chain of five. Only the followers get the
    // continuation subtype; the first field keeps its own.
    for (int i = 0; i + 1 < 5; ++i) {
        fields[i]->m_idConnectedNext = CKvrNode::ControlId(fields[i + 1]->GetId(), page->m_nPageId);
        fields[i + 1]->m_idConnectedPrev = CKvrNode::ControlId(fields[i]->GetId(), page->m_nPageId);
        fields[i + 1]->m_eSubType = kEditTextNextItem;
    }
    // The click opens the editor, which must exist before the loop writes into it.
    fields[0]->OnClicked();
    const QString text = QStringLiteral("A társaság székhelye a cégjegyzékbe bejegyzett cím, ahol a "
                                        "társaság ügyvezetése működik és a cégiratokat őrzik; telephelye ");
    // Drives the text length: 40 characters at first, then one more per pass up to 99, then 40
    // again. The sample text is longer than that, so the length really changes on each pass.
    int n = 0;
    for (auto _ : state) {
        // One more character at the end of the first field, then the check.
        fields[0]->m_pEditor->SetText(text.left(40 + (n++ % 60)));
        fields[0]->OnEditChanged();
    }
    fields[0]->EndEdit();
}
BENCHMARK(BM_ReflowKeystroke)->Unit(benchmark::kMicrosecond);

// The footnote pop-up of a 100 KB footnote: read, its addresses marked, fitted and shown.
void BM_FootNotePopup100K(benchmark::State& state)
{
    // Opens the outer RTF group; the brace added after the loop closes it.
    QString rtf = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs18 ");
    // The size is tested before each append, so the text ends slightly above 102,400 characters.
    // One arg call replaces both %1 marks with the same number.
    for (int i = 0; rtf.size() < 100 * 1024; ++i)
        rtf += QStringLiteral("{\\b %1.} A rovatban a c\\'e9g sz\\'e9khely\\'e9t kell megadni, l\\'e1sd "
                              "www.e-cegjegyzek.hu/%1 \\par ").arg(i);
    rtf += u'}';
    QWidget page;
    page.resize(1000, 800);
    page.show();
    for (auto _ : state) {
        auto* popup = new CRtfTextDlg(nullptr, &page);
        popup->m_strRtf = rtf;
        popup->Create();
        popup->show();
        // Lets the pending events of the new window run inside the measurement; show alone leaves
        // work in the queue.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(popup->height());
        // Deleted directly, so closing the pop-up counts and none remains for the next pass.
        delete popup;
    }
}
BENCHMARK(BM_FootNotePopup100K)->Unit(benchmark::kMillisecond);

// One completion step (a typed letter) in a history of 1,000 items whose match is the last one.
void BM_HistoryCompletion1000(benchmark::State& state)
{
    CHistoryCombo combo;
    // The limit is raised before filling, so that it has room for all 1,000 items.
    combo.SetMaxHistoryItems(1000);
    for (int i = 0; i < 1000; ++i)
        combo.AddString(QStringLiteral("keresett szöveg %1").arg(i, 4, 10, QLatin1Char('0')));
    QLineEdit* edit = combo.lineEdit();
    for (auto _ : state) {
        // The oldest item is at the bottom: the whole list is searched.
        edit->setText(QStringLiteral("keresett szöveg 000"));
        // setText does not emit textEdited, so the signal a real keystroke would send is emitted
        // by hand. Setting the text anew also removes the completion selected by the previous
        // pass. The prefix 000 fits the items 0000 to 0009, the first ones added.
        emit edit->textEdited(edit->text());
        benchmark::DoNotOptimize(edit->selectionStart());
    }
}
BENCHMARK(BM_HistoryCompletion1000)->Unit(benchmark::kMicrosecond);

} // namespace
