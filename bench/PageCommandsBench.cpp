// Page commands: renumbering 100 repeated sub-heads, each followed by a continuation page,
// after the first one's number changed (every following head and its continuation page get a
// new number). Goal: under 50 ms. Headless (offscreen Qt platform).

#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlTypes.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorPageDlg.h"


#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kPageCmdBenchHeads = 100;

// Creates a control of type T, gives it its identity and hands it to the page. The control id
// joins the number with the page's id, so the page must have its m_nPageId before this is called;
// that is why the same numbers 1000 to 1003 can be used on every page.
template <typename T>
T* PageCmdBenchMake(CDocPageSettings* page, int id, const QString& xmlName, int tagType = kTagNormal)
{
    auto* control = new T(nullptr, page, std::uint16_t(id), -1);
    control->m_ControlId = CKvrNode::ControlId(std::uint16_t(id), page->m_nPageId);
    control->m_strXmlName = xmlName;
    control->m_eXmlTagType = tagType;
    page->AddControl(control);
    return control;
}

// Kind 0 is passed for the page of a head and 2 for its continuation page. The page goes into both
// the page list and the node tree.
CDocPageSettings* PageCmdBenchPage(CKvrEditorDoc& doc, std::uint16_t id, int kind)
{
    auto* page = new CDocPageSettings(0, &doc, doc.NewBackgrounds());
    page->m_nPageId = id;
    page->m_bTemplate = false;
    page->m_nSupplementType = kind;
    doc.AddDocumentPage(page);
    doc.AddChild(page);
    return page;
}

// A head with its "rovat", sub-head and "sorszám" on the page; the serial control.
CVyxCtrlEdit* PageCmdBenchHead(CDocPageSettings* page, const QString& name, int number)
{
    auto* head = PageCmdBenchMake<CVyxCtrlGroup>(page, 1000, name, kTagHead);
    auto* rovat = PageCmdBenchMake<CVyxCtrlEdit>(page, 1001, QStringLiteral("rovat"), kTagAttributum);
    rovat->m_strDefault = QStringLiteral("13");
    auto* sub = PageCmdBenchMake<CVyxCtrlGroup>(page, 1002, QStringLiteral("Alrovat"));
    auto* serial = PageCmdBenchMake<CVyxCtrlEdit>(page, 1003, QStringLiteral("sorszám"), kTagAttributum);
    // Value and default start out equal, so the two agree before the first renumbering.
    serial->m_strValue = serial->m_strDefault = QString::number(number);
    // The tree is page, head, sub-head. The "rovat" is an attribute of the head, while the serial
    // number is an attribute of the sub-head.
    page->AddChild(head);
    head->AddAttributeControl(rovat);
    head->AddChild(sub);
    sub->AddAttributeControl(serial);
    return serial;
}

void BM_RenumberSubheads(benchmark::State& state)
{
    g_bDesignerMode = false;
    CKvrEditorDoc doc;
    doc.m_eFormDocType = 1;
    doc.m_strXmlName = QStringLiteral("R");
    std::vector<CVyxCtrlEdit*> serials;
    std::uint16_t id = 1;
    // Pages alternate between head and continuation: head i lies on page 2i + 1 and its
    // continuation on 2i + 2, both with the number i + 1. Just the heads' serials are kept; the
    // continuations' are left out of the list.
    for (int i = 0; i < kPageCmdBenchHeads; ++i) {
        serials.push_back(PageCmdBenchHead(PageCmdBenchPage(doc, id++, 0), QStringLiteral("r13:Képviselők"), i + 1));
        PageCmdBenchHead(PageCmdBenchPage(doc, id++, 2), QStringLiteral("r13:KépviselőkFolytatás"), i + 1);
    }
    CKvrEditorPageDlg window(nullptr);
    window.SetDocument(&doc);
    int first = 1;
    for (auto _ : state) {
        // Raising the number on each pass leaves a real change to carry through. With an unchanged
        // number the following heads would already be right.
        serials.front()->m_strValue = QString::number(++first); // every following head moves up
        window.CheckSubheadNumber(serials.front(), false);
    }
    // The heads must still count up without gaps: after three passes the first is 4 and the
    // hundredth 103. The test also shows that the measured call did the work.
    if (serials.back()->GetValue().toInt() != first + kPageCmdBenchHeads - 1)
        state.SkipWithError("the last head was not renumbered");
}
BENCHMARK(BM_RenumberSubheads)->Unit(benchmark::kMillisecond);

} // namespace
