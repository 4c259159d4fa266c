// Filling: a forced refill of 60 attachment rows over six ten-row attachment heads (goal: under
#include <QCoreApplication>
// 50 ms), a value copied along a CopyControl chain over 40 pages (goal: under 5 ms), and Tab on a
// page of 200 fields (goal: under 16 ms).
// Headless (offscreen Qt platform).

#include "controls/VyxCtrlCheck.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlGroup.h"
#include "controls/VyxCtrlTypes.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"


#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Name, tag type and reference are set before AddControl registers the control, and the caller's
// id then moves on by one. No parent link is made: a control that belongs in the tree still needs
// AddChild from the caller.
template <typename T>
T* FillBenchMake(CDocPageSettings* page, int& id, const QString& xmlName, int tagType = kTagNormal)
{
    auto* control = new T(nullptr, page, std::uint16_t(id), -1);
    // Ids start at 1000 again on each page, so the reference also carries the page id; m_nPageId
    // must be set before the first control is made.
    control->m_ControlId = CKvrNode::ControlId(std::uint16_t(id), page->m_nPageId);
    control->m_strXmlName = xmlName;
    control->m_eXmlTagType = tagType;
    page->AddControl(control);
    ++id;
    return control;
}

CDocPageSettings* FillBenchPage(CKvrEditorDoc& doc, std::uint16_t pageId)
{
    auto* page = new CDocPageSettings(0, &doc, doc.NewBackgrounds());
    page->m_nPageId = pageId;
    page->m_bTemplate = false;
    doc.AddDocumentPage(page);
    doc.AddChild(page);
    return page;
}

void BM_RefillSixtyAttachmentRows(benchmark::State& state)
{
    g_bDesignerMode = false;
    auto doc = std::make_unique<CKvrEditorDoc>();
    doc->m_eFormDocType = kFormChangeRegistration;
    CVyxCtrlEdit* last = nullptr;
    for (int h = 0; h < 6; ++h) {
        CDocPageSettings* page = FillBenchPage(*doc, std::uint16_t(h + 1));
        // Ids on a page: head 1000, count field 1001, row r at 1002 + 2r with its title one
        // higher, so the tenth row is 1020, its title 1021 and the box 1022.
        int id = 1000;
        auto* head = FillBenchMake<CVyxCtrlGroup>(page, id, QStringLiteral("melleklet:Mellékletek"), kTagHead);
        head->m_eSubType = CVyxCtrlGroup::kControlBlock;
        page->AddChild(head);
        head->AddChild(FillBenchMake<CVyxCtrlEdit>(page, id, QStringLiteral("melleklet:MellékletekSzáma")));
        for (int r = 0; r < 10; ++r) {
            auto* row = FillBenchMake<CVyxCtrlGroup>(page, id, QStringLiteral("melleklet:Melléklet"));
            row->m_eSubType = CVyxCtrlGroup::kControlBlock;
            head->AddChild(row);
            auto* title = FillBenchMake<CVyxCtrlEdit>(page, id, QStringLiteral("melleklet:Megnevezés"));
            // Numbers run on across the heads: h = 5, r = 9 gives 5 * 10 + 9 + 1 = 60, the text
            // checked after the loop.
            title->m_strValue = QStringLiteral("Melléklet %1").arg(h * 10 + r + 1);
            row->AddChild(title);
            last = title;
            if (r == 9) {
                auto* box = FillBenchMake<CVyxCtrlCheck>(page, id, {});
                box->m_bChecked = h < 5;
                row->AddChild(box);
            }
        }
    }
    // Each pass refills the same document, so the rows must keep their values and places however
    // often this runs.
    for (auto _ : state)
        doc->RefillAttachments(true);
    if (last->GetValue() != QStringLiteral("Melléklet 60"))
        state.SkipWithError("the last row did not come back to its place");
}
BENCHMARK(BM_RefillSixtyAttachmentRows)->Unit(benchmark::kMillisecond);

void BM_CopyControlChainOverFortyPages(benchmark::State& state)
{
    g_bDesignerMode = false;
    auto doc = std::make_unique<CKvrEditorDoc>();
    doc->m_eFormDocType = kFormChangeRegistration;
    std::vector<CVyxCtrlEdit*> fields;
    for (int p = 0; p < 40; ++p) {
        CDocPageSettings* page = FillBenchPage(*doc, std::uint16_t(p + 1));
        int id = 1000;
        for (int f = 0; f < 20; ++f) {
            auto* edit = FillBenchMake<CVyxCtrlEdit>(page, id, QStringLiteral("F%1").arg(f));
            edit->SetName(f == 0 ? QStringLiteral("A") : QStringLiteral("B%1").arg(f));
            page->m_ControlByName.insert(edit->m_strName, edit); // named after it was added
            // Page 40 (p = 39) gets no rule, which ends the chain.
            if (f == 0 && p + 1 < 40)
                edit->m_strCopyControl = QStringLiteral("\\%PAGE%+1\\A");
            if (f == 0)
                fields.push_back(edit);
        }
    }
    int n = 0;
    for (auto _ : state) {
        // A new number in each pass sets the value apart from what the fields already hold, so the
        // check at the end passes only if the last pass reached page 40.
        fields[0]->SetFullValue(QStringLiteral("Érték %1").arg(++n));
        doc->ApplyCopyControl(fields[0], 0, nullptr);
    }
    if (fields.back()->GetFullValue() != QStringLiteral("Érték %1").arg(n))
        state.SkipWithError("the value did not reach the last page");
}
BENCHMARK(BM_CopyControlChainOverFortyPages)->Unit(benchmark::kMillisecond);

void BM_TabOnATwoHundredFieldPage(benchmark::State& state)
{
    g_bDesignerMode = false;
    g_dZoom = 1.0;
    auto doc = std::make_unique<CKvrEditorDoc>();
    CDocPageSettings* page = FillBenchPage(*doc, 1);
    page->m_fPaperHeight = 29700;
    page->m_fPaperWidth = 21000;
    int id = 1000;
    for (int f = 0; f < 200; ++f) {
        auto* box = FillBenchMake<CVyxCtrlCheck>(page, id, QStringLiteral("Box%1").arg(f));
        // f = 0 gives top 29000 and f = 199 gives 1140 with its lower edge at 1040, so the boxes
        // stay on the page; the step of 140 exceeds their height of 100, so none overlap.
        const int top = 29000 - 140 * f;
        box->m_rcPos = CVyxRect{2540 + 5000 * (f % 3), top, 3540 + 5000 * (f % 3), top - 100};
    }
    CKvrEditorView view(doc.get());
    view.resize(900, 700);
    view.show();
    view.OnInitialUpdate();
    // Events queued by showing the view are handled here, outside the timed loop.
    QCoreApplication::processEvents();
    CKvrEditorPageDlg* window = view.PageWindow();
    bool backward = false;
    for (auto _ : state) {
        window->OnKeyDown(Qt::Key_Tab, 1, backward ? int(Qt::ShiftModifier) : 0);
        const CVyxCtrl* at = window->GetKeyboardControl();
        // The walk turns round at the last and the first control in m_Controls, so the next Tab
        // again has a field ahead of it, however many passes run.
        if (at == page->m_Controls.back())
            backward = true;
        else if (at == page->m_Controls.front())
            backward = false;
    }
    if (!window->GetKeyboardControl())
        state.SkipWithError("Tab reached no field");
}
BENCHMARK(BM_TabOnATwoHundredFieldPage)->Unit(benchmark::kMillisecond);

} // namespace
