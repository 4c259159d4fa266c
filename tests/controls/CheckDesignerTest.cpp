// The check box's designer grid: the rows per SubType and HeadType, the effects of each edited
// property by its id, and the commit of all rows.

#include "controls/IDesignerServices.h"
#include "controls/VyxCtrlCheck.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlStatic.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "tests/controls/DesignerTestSupport.h"
#include "tests/support/FormsTestHost.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

using CheckProp = CMFCPropertyGridPropertyX;

class CheckDesignerFixture : public designertest::PageGridFixture
{
protected:
    CheckDesignerFixture() { box = AddBox(1, QStringLiteral("Doboz")); }

    CVyxCtrlCheck* AddBox(std::uint16_t id, const QString& name)
    {
        auto* b = new CVyxCtrlCheck(&host, page, id, 0);
        b->SetName(name);
        page->AddControl(b);
        return b;
    }
    template <typename T>
    T* Add(std::uint16_t id, const QString& name)
    {
        auto* c = new T(&host, page, id, 0);
        c->SetName(name);
        page->AddControl(c);
        return c;
    }
    // Sets the row's text as the user would and lets the box apply it.
    void Edit(int id, const QString& text, bool refresh = false)
    {
        CheckProp* row = grid.FindItemByData(std::uintptr_t(id));
        ASSERT_NE(row, nullptr) << id;
        row->TextToVar(text);
        // With refresh set the grid may be refilled, so row must not be used after this call.
        box->OnTypePropertyChanged(row, refresh);
    }
    QString Shown(int id)
    {
        CheckProp* row = grid.FindItemByData(std::uintptr_t(id));
        // The marker keeps a missing row apart from a row whose value is empty.
        return row ? row->GetValue().toString() : QStringLiteral("<none>");
    }
    std::set<int> Ids()
    {
        std::set<int> ids;
        // Covers ids 27 to 45 only; a row outside that range, such as 15 for the tag name, does
        // not appear in the compared sets.
        for (int id = 27; id <= 45; ++id)
            if (grid.FindItemByData(std::uintptr_t(id)))
                ids.insert(id);
        return ids;
    }

    CVyxCtrlCheck* box = nullptr;
};

} // namespace

TEST_F(CheckDesignerFixture, RowsPerSubTypeAndHeadType)
{
    // Gives head number 7 a real field to point at in the InsertInHead case.
    Add<CVyxCtrlEdit>(7, QStringLiteral("Szám"));
    struct Case
    {
        const char* name;
        int subType, headType;
        QString headName;
        std::uint16_t headNum;
        QString summary;
        std::set<int> ids;
    };
    // Rows 27, 28, 29, 38 and 45 are in every set. Text has 32 to 35 in place of 36, Standard
    // lacks 31, and 39 comes with a summary. On a Standard box 42 appears once the head type is
    // not Normal, 41 and 43 in the cases with a head name, and 44 when the head number is set too.
    const std::vector<Case> cases = {
        {"Standard", CVyxCtrlCheck::kCheckStandard, CVyxCtrlCheck::kHeadNormal, {}, 0, {}, {27, 28, 29, 36, 37, 38, 45}},
        {"Underscore", CVyxCtrlCheck::kCheckUnderscore, CVyxCtrlCheck::kHeadNormal, {}, 0, {}, {27, 28, 29, 31, 36, 38, 45}},
        {"Text", CVyxCtrlCheck::kCheckText, CVyxCtrlCheck::kHeadNormal, {}, 0, {}, {27, 28, 29, 31, 32, 33, 34, 35, 38, 45}},
        {"Bailiff with summary", CVyxCtrlCheck::kCheckBailiffDelivery, CVyxCtrlCheck::kHeadNormal, {}, 0, QStringLiteral("S"),
         {27, 28, 29, 31, 36, 37, 38, 39, 45}},
        {"Continue, no head name", CVyxCtrlCheck::kCheckStandard, CVyxCtrlCheck::kHeadContinue, {}, 0, {},
         {27, 28, 29, 36, 37, 38, 42, 45}},
        {"NewSubHead, head name", CVyxCtrlCheck::kCheckStandard, CVyxCtrlCheck::kHeadNewSubHead, QStringLiteral("H"), 0, {},
         {27, 28, 29, 36, 37, 38, 41, 42, 43, 45}},
        {"InsertInHead, head number", CVyxCtrlCheck::kCheckStandard, CVyxCtrlCheck::kHeadInsertInHead, QStringLiteral("H"), 7,
         {}, {27, 28, 29, 36, 37, 38, 41, 42, 43, 44, 45}},
        {"Text head box has no Pótlap", CVyxCtrlCheck::kCheckText, CVyxCtrlCheck::kHeadNewSubHead, QStringLiteral("H"), 0, {},
         {27, 28, 29, 31, 32, 33, 34, 35, 38, 45}},
    };
    for (const Case& c : cases) {
        // One box serves all the cases, so each value that decides about rows is set again.
        // Filling must also drop the rows of the case before, or they would turn up in the next
        // set.
        box->m_eSubType = c.subType;
        box->m_eHeadType = c.headType;
        box->m_strXmlHeadName = c.headName;
        box->m_nHeadNum = c.headNum;
        box->m_strSummary = c.summary;
        box->FillPropertyGrid(nullptr);
        EXPECT_EQ(Ids(), c.ids) << c.name;
        // Filling makes this box the shown control, a condition that CommitProperties depends on.
        EXPECT_EQ(services.shown, box);
    }
    box->m_eSubType = CVyxCtrlCheck::kCheckBailiffDelivery;
    box->m_eHeadType = CVyxCtrlCheck::kHeadNormal;
    box->FillPropertyGrid(nullptr);
    EXPECT_EQ(Shown(29), QStringLiteral("Végrehajtói kézbesítési igény"));
    EXPECT_EQ(Shown(36), QStringLiteral("0,25"));
    EXPECT_EQ(Shown(45), QStringLiteral("Normál"));
}

TEST_F(CheckDesignerFixture, LineWidthReadsTheDecimalComma)
{
    struct Case
    {
        QString text;
        int expected;
    };
    // "0.5" stops at the point (0), never 5; a negative or empty text leaves the width.
    for (const Case& c : {Case{QStringLiteral("0,5"), 50}, Case{QStringLiteral("0.5"), 0}, Case{QStringLiteral("1,256"), 126},
                          Case{QStringLiteral("-1"), 25}, Case{QString(), 25}, Case{QStringLiteral(" 2 "), 200}}) {
        // Starting from 25 makes an ignored input visible as 25, apart from a real 0. Widths are
        // stored in hundredths: 1,256 gives 125.6, rounded to 126, and a 2 between blanks gives
        // 200.
        box->m_nLineWidth = 25;
        box->FillPropertyGrid(nullptr);
        Edit(36, c.text);
        EXPECT_EQ(box->m_nLineWidth, c.expected) << c.text.toStdString();
    }
}

TEST_F(CheckDesignerFixture, LinksByNameAndNincs)
{
    box->m_eSubType = CVyxCtrlCheck::kCheckUnderscore;
    CVyxCtrlCheck* other = AddBox(2, QStringLiteral("Zárt"));
    AddBox(3, QStringLiteral("Ágas"));
    AddBox(4, QStringLiteral("alma"));
    Add<CVyxCtrlEdit>(5, QStringLiteral("Mező"));
    box->FillPropertyGrid(nullptr);
    CheckProp* row = grid.FindItemByData(31);
    ASSERT_NE(row, nullptr);
    // Only the other check boxes of the page are offered, neither the box itself nor the edit
    // field. The names are sorted with case and accents set aside; plain character codes would
    // give Zárt, alma, Ágas.
    EXPECT_EQ(row->Options(), (QStringList{QStringLiteral("Nincs"), QStringLiteral("Ágas"), QStringLiteral("alma"),
                                           QStringLiteral("Zárt")}));

    Edit(31, QStringLiteral("Zárt"));
    EXPECT_EQ(box->m_idConnected, other->GetControlId());
    // "Nincs" clears and marks the page modified even when already 0.
    Edit(31, QStringLiteral("Nincs"));
    EXPECT_EQ(box->m_idConnected.Value, 0u);
    // Drops the marks left by the earlier edits, so the single entry counted below comes from the
    // repeated Nincs.
    host.pageModified.clear();
    Edit(31, QStringLiteral("Nincs"));
    EXPECT_EQ(host.pageModified.size(), 1u);
    // A name that is no check box of the page shows "Nincs" again.
    Edit(31, QStringLiteral("Mező"));
    EXPECT_EQ(Shown(31), QStringLiteral("Nincs"));
    EXPECT_EQ(box->m_idConnected.Value, 0u);

    // Head numbers: text fields and static texts are offered; an unknown name clears.
    box->m_eSubType = CVyxCtrlCheck::kCheckStandard;
    box->m_eHeadType = CVyxCtrlCheck::kHeadNewSubHead;
    box->m_strXmlHeadName = QStringLiteral("H");
    Add<CVyxCtrlStatic>(6, QStringLiteral("Felirat"));
    // Row 43 depends on the sub type, head type and head name, and its options on the controls of
    // the page, so the grid is filled after these are in place.
    box->FillPropertyGrid(nullptr);
    EXPECT_EQ(grid.FindItemByData(43)->Options(),
              (QStringList{QStringLiteral("Nincs"), QStringLiteral("Felirat"), QStringLiteral("Mező")}));
    Edit(43, QStringLiteral("Mező"));
    // The head number is just the control's number, 5, unlike the link above, which compares as a
    // full control id with its page.
    EXPECT_EQ(box->m_nHeadNum, 5);
    Edit(43, QStringLiteral("Sehol"));
    EXPECT_EQ(Shown(43), QStringLiteral("Nincs"));
    EXPECT_EQ(box->m_nHeadNum, 0);
}

TEST_F(CheckDesignerFixture, TypeFunctionAndTagName)
{
    box->FillPropertyGrid(nullptr);
    // A caption that is not among the options leaves the type as it was; row 45 treats the
    // question mark below in the same way.
    Edit(29, QStringLiteral("Nem létező"));
    EXPECT_EQ(box->m_eSubType, CVyxCtrlCheck::kCheckStandard);
    Edit(29, QStringLiteral("Szöveg"), true); // refills the grid
    EXPECT_EQ(box->m_eSubType, CVyxCtrlCheck::kCheckText);
    EXPECT_TRUE(grid.FindItemByData(32) != nullptr);
    // This caption selects NewSubHead, not Continue.
    Edit(45, QStringLiteral("Folytatás"));
    EXPECT_EQ(box->m_eHeadType, CVyxCtrlCheck::kHeadNewSubHead);
    Edit(45, QStringLiteral("?"));
    EXPECT_EQ(box->m_eHeadType, CVyxCtrlCheck::kHeadNewSubHead);
    // "Tagnév" makes a head box Normal.
    box->FillPropertyGrid(nullptr);
    // Row 15 stores the tag name and also takes the head type back from NewSubHead, set by the
    // edit above, to Normal.
    Edit(15, QStringLiteral("Jelölő"));
    EXPECT_EQ(box->m_strXmlName, QStringLiteral("Jelölő"));
    EXPECT_EQ(box->m_eHeadType, CVyxCtrlCheck::kHeadNormal);
    // Default sets the state with it.
    Edit(27, QStringLiteral("True"));
    EXPECT_TRUE(box->m_bDefault);
    EXPECT_TRUE(box->m_bChecked);
}

TEST_F(CheckDesignerFixture, CommitAppliesEveryRow)
{
    box->m_eSubType = CVyxCtrlCheck::kCheckBailiffDelivery;
    box->FillPropertyGrid(nullptr);
    // SetValue changes the row alone, without the call that Edit makes, so the box keeps its old
    // values until CommitProperties reads the rows.
    grid.FindItemByData(36)->SetValue(QStringLiteral("0,75"));
    grid.FindItemByData(37)->SetValue(true);
    grid.FindItemByData(38)->SetValue(QStringLiteral("Összesen"));
    box->CommitProperties(nullptr);
    EXPECT_EQ(box->m_nLineWidth, 75);
    EXPECT_TRUE(box->m_bVirtual);
    EXPECT_EQ(box->m_strSummary, QStringLiteral("Összesen"));
    // The commit must pass over a caption it cannot find among the options; falling back to
    // Standard would change the type of a box nobody edited.
    EXPECT_EQ(box->m_eSubType, CVyxCtrlCheck::kCheckBailiffDelivery) << "its caption is not an option";
    // Another control shown: nothing is committed.
    services.shown = nullptr;
    // 1,00 would be stored as 100, so a width still at 75 shows that the commit did not apply this
    // row.
    grid.FindItemByData(36)->SetValue(QStringLiteral("1,00"));
    box->CommitProperties(nullptr);
    EXPECT_EQ(box->m_nLineWidth, 75);
}
