// The check box's states, summaries, filing XML and structure-tree item.

#include "config/CConfig.h"
#include "controls/VyxCtrlCheck.h"
#include "controls/VyxCtrlEdit.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/IStructureTree.h"
#include "tests/support/FormsTestHost.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <memory>
#include <vector>

namespace {

// Replaces the document's reaction to a head box change with a record, so a test can ask whether
// and how often the document was told without pages being inserted or removed.
class CFilingRecordingDoc : public CKvrEditorDoc
{
public:
    int OnHeadCheckChanged(CVyxCtrlCheck* check) override
    {
        heard.push_back(check);
        return 0;
    }
    // One entry per call in call order, repeats included, so the size counts notifications. The
    // vector does not own the boxes.
    std::vector<CVyxCtrlCheck*> heard;
};

// A document with page 1 holding boxes 1..n; more pages and controls on request. Node links
// made by a test are undone before the pages go.
struct FilingFixture
{
    // The form kind is set before any page or box exists. Boxes get ids 1 to count on page 1; a
    // count of 0 leaves page 1 without boxes, for tests that build their own controls.
    explicit FilingFixture(int count, int formDocType = kFormUnknown)
    {
        doc.m_strVersion = QStringLiteral("3.0.0");
        doc.m_eFormDocType = formDocType;
        page = AddPage(1, QStringLiteral("P1"));
        for (int i = 1; i <= count; ++i)
            boxes.push_back(AddBox(page, std::uint16_t(i)));
    }
    // The body runs while doc and its pages still exist, because members are destroyed only
    // afterwards. A node may be listed several times; clearing it again changes nothing.
    ~FilingFixture()
    {
        for (CKvrNode* node : linked) {
            node->m_Children.clear();
            node->m_pParent = nullptr;
            node->m_pCurrentChild = nullptr;
        }
    }
    // The id must be in place before AddBox is called for this page, since AddBox copies m_nPageId
    // into the new box. The page also goes into linked, so whatever a test hangs under it is
    // detached at the end.
    CDocPageSettings* AddPage(std::uint16_t id, const QString& name)
    {
        auto* p = new CDocPageSettings(0, &doc, nullptr);
        p->m_nPageId = id;
        p->m_strPageName = name;
        doc.AddDocumentPage(p);
        linked.push_back(p);
        return p;
    }
    // The page number is set before the box registers. The result is not added to boxes, so a box
    // made directly by a test is reached through the returned pointer or the page's
    // FindControlByID, not through Box().
    CVyxCtrlCheck* AddBox(CDocPageSettings* p, std::uint16_t id)
    {
        auto* box = new CVyxCtrlCheck(nullptr, p, id, id);
        box->SetPageNumber(p->m_nPageId);
        box->RegisterWithPage();
        linked.push_back(box);
        return box;
    }
    // Counts from 1, like the control ids: Box(1) is boxes[0]. There is no range check, so i must
    // lie between 1 and the count given to the constructor.
    CVyxCtrlCheck* Box(int i) { return boxes[size_t(i - 1)]; }
    // One-way, and a box holds a single link, so a second call for the same box replaces the
    // first. The target id carries page number 1, so only boxes on the fixture's first page can be
    // targets.
    void Link(int from, int to) { Box(from)->m_idConnected = CKvrNode::ControlId(std::uint16_t(to), 1); }
    // Sets both directions of the link but does not take the child out of an earlier parent's
    // list. Tests use this to build broken structures; listing both nodes in linked lets the
    // destructor undo them.
    void Adopt(CKvrNode* parent, CKvrNode* child)
    {
        parent->m_Children.push_back(child);
        child->m_pParent = parent;
        linked.push_back(parent);
        linked.push_back(child);
    }

    // Declared first and so destroyed last, after the vectors that point at its pages and
    // controls.
    CFilingRecordingDoc doc;
    CDocPageSettings* page = nullptr;
    std::vector<CVyxCtrlCheck*> boxes;
    // Nodes whose links the destructor clears. Duplicates are expected, since Adopt adds both of
    // its nodes on every call.
    std::vector<CKvrNode*> linked;
};

// Removes each CR LF pair so that an expected value can be written as one line. The result is
// UTF-8, so accented names compare byte for byte with the literals.
std::string FilingToString(XMLTree& tree, XMLNode* node)
{
    QString out;
    tree.ToString(node, out, {}, {}, -1);
    return out.remove(QStringLiteral("\r\n")).toStdString();
}

// A structure tree that records item texts, colours and images.
class CFilingTree : public IStructureTree
{
public:
    struct Item
    {
        QString text;
        std::uint32_t color = 0;
        int image = 0;
        // DeleteItem only sets this flag and keeps the entry, so a test can still look up an item
        // after the control has let go of it.
        bool deleted = false;
        CKvrNode* node = nullptr;
    };
    // Handle 0 means no item and is ignored here. Any other handle gets an entry if it has none,
    // because of operator[].
    void SetItemImage(HSTRUCTITEM item, int image, int) override
    {
        if (item)
            items[item].image = image;
    }
    // Unlike the setters, this throws for a handle that was never entered, because at() does not
    // create entries.
    int GetItemImage(HSTRUCTITEM item) const override { return item ? items.at(item).image : 0; }
    // The recorded tree is flat: parent, child and sibling queries all answer 0, so code that
    // walks items finds no relatives.
    HSTRUCTITEM GetParentItem(HSTRUCTITEM) const override { return 0; }
    HSTRUCTITEM GetChildItem(HSTRUCTITEM) const override { return 0; }
    HSTRUCTITEM GetNextSiblingItem(HSTRUCTITEM) const override { return 0; }
    CKvrNode* GetItemNode(HSTRUCTITEM item) const override { return item ? items.at(item).node : nullptr; }
    // The parent and position arguments are dropped. Handles start at 1 because last is
    // incremented before use, which keeps 0 free to mean no item.
    HSTRUCTITEM InsertItem(const QString& text, HSTRUCTITEM, HSTRUCTITEM, CKvrNode* node) override
    {
        items[++last] = Item{text, 0, 0, false, node};
        return last;
    }
    void SetItemText(HSTRUCTITEM item, const QString& text) override { items[item].text = text; }
    void DeleteItem(HSTRUCTITEM item) override { items[item].deleted = true; }
    void SetItemColor(HSTRUCTITEM item, std::uint32_t color) override { items[item].color = color; }

    std::map<HSTRUCTITEM, Item> items;
    HSTRUCTITEM last = 0;
};

} // namespace

// ---- states and summaries

TEST(CheckState, SetStateFromTextAlongChains)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> links;
        QString text;
        std::vector<bool> expected; // boxes 1..3 with XmlTagValues X, Y, Z
    };
    // Each box looks for its own letter in the text. In the open chain "Y" leaves box 1 unchecked
    // and checks box 2, with nothing mirrored back. In the lasso box 2 finds Y, but box 3 comes
    // last, finds no Z and mirrors its unchecked state onto box 2.
    const std::vector<Case> cases = {
        {"open chain, both letters", {{1, 2}}, QStringLiteral("X Y"), {true, true, false}},
        {"open chain, only Y", {{1, 2}}, QStringLiteral("Y"), {false, true, false}},
        // In a ring every box mirrors onto all the others: the last box's result stands.
        {"ring, X and Z", {{1, 2}, {2, 3}, {3, 1}}, QStringLiteral("XZ"), {true, true, true}},
        {"ring, X only", {{1, 2}, {2, 3}, {3, 1}}, QStringLiteral("X"), {false, false, false}},
        {"lasso, Y only", {{1, 2}, {2, 3}, {3, 2}}, QStringLiteral("Y"), {false, false, false}},
        {"case matters", {{1, 2}}, QStringLiteral("x y"), {false, false, false}},
    };
    for (const Case& c : cases) {
        // Declared before the fixture, so the mode stays in force until the fixture and its
        // controls have been destroyed.
        testsupport::CFormsModeGuard mode(false, 1.0);
        FilingFixture f(3);
        f.Box(1)->m_strXmlTagValue = QStringLiteral("X");
        f.Box(2)->m_strXmlTagValue = QStringLiteral("Y");
        f.Box(3)->m_strXmlTagValue = QStringLiteral("Z");
        for (const auto& [from, to] : c.links)
            f.Link(from, to);
        // Only box 1 is called. Boxes 2 and 3 can change only through the links, which is why box
        // 3 stays unchecked in the open chains.
        f.Box(1)->SetStateFromText(c.text, true);
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(f.Box(i)->m_bChecked, c.expected[size_t(i - 1)]) << c.name << " box " << i;
    }
    // An empty XmlTagValue unchecks whatever the text.
    FilingFixture f(1);
    // Starts checked, so the expected false can only come from the call.
    f.Box(1)->m_bChecked = true;
    f.Box(1)->SetStateFromText(QStringLiteral("anything"), false);
    EXPECT_FALSE(f.Box(1)->m_bChecked);
}

// The ring stays linked throughout, so the last part shows that the sub type, not a missing link,
// stops the mirroring.
TEST(CheckState, SetCheckStateMirrorsAndBailiffBoxesOnlyReport)
{
    testsupport::CFormsModeGuard mode(false, 1.0);
    FilingFixture f(3);
    f.Link(1, 2);
    f.Link(2, 3);
    f.Link(3, 1);
    // Started from box 2, so box 1 is reached only by going on through box 3 and round the ring.
    EXPECT_FALSE(f.Box(2)->SetCheckState(true, true));
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(f.Box(i)->m_bChecked);
    // The second argument differs from the first call, yet the state still reaches the whole ring.
    f.Box(2)->SetCheckState(false, false);
    for (int i = 1; i <= 3; ++i)
        EXPECT_FALSE(f.Box(i)->m_bChecked);
    // SubType 3: no mirror.
    f.Box(1)->m_eSubType = CVyxCtrlCheck::kCheckBailiffDelivery;
    // Box 2 was unchecked by the previous step and box 1 still links to it, so an unwanted mirror
    // would show up there.
    f.Box(1)->SetCheckState(true, true);
    EXPECT_TRUE(f.Box(1)->m_bChecked);
    EXPECT_FALSE(f.Box(2)->m_bChecked);
}

// Boxes 1 and 2 name box 3 as their summary. It must be checked while at least one of them differs
// from its default, and unchecked once neither does. The form kind decides only whether the
// summary box stays open for editing.
TEST(CheckSummary, ABoxReportsToASummaryBoxPerFormKind)
{
    struct Case
    {
        int formDocType;
        bool closesSummary;
    };
    for (const Case& c : {Case{kFormCompanyRegistration, true}, Case{kFormPaymentOrder, false},
                          Case{kFormEnforcement, false}, Case{kFormUnknown, true}}) {
        testsupport::CFormsModeGuard mode(false, 1.0);
        FilingFixture f(3, c.formDocType);
        CVyxCtrlCheck* summary = f.Box(3);
        summary->SetName(QStringLiteral("S"));
        // The summary is named by control name, so the test enters that name in the page's map
        // itself.
        f.page->m_ControlByName.insert(QStringLiteral("S"), summary);
        for (int i = 1; i <= 2; ++i)
            f.Box(i)->m_strSummary = QStringLiteral("S");
        // The box starts unchecked, which is its default, so one click makes it differ and report
        // to the summary.
        ASSERT_TRUE(f.Box(1)->OnClicked());
        EXPECT_TRUE(summary->m_bChecked) << c.formDocType;
        // Company registration and the unknown kind close the summary box to editing; payment
        // order and enforcement leave it open.
        EXPECT_EQ(summary->m_bEnEdit, !c.closesSummary) << c.formDocType;
        ASSERT_TRUE(f.Box(2)->OnClicked());
        ASSERT_TRUE(f.Box(1)->OnClicked()); // box 1 back to its default: box 2 still differs
        EXPECT_TRUE(summary->m_bChecked);
        // Box 2 returns to its default as the last contributor that differed, so the summary has
        // nothing left to show.
        ASSERT_TRUE(f.Box(2)->OnClicked());
        EXPECT_FALSE(summary->m_bChecked) << "every contributor reported 0";
    }
}

// The page is called "Total" but the box names "$Total". With the dollar dropped the name matches
// page 2 and its summary box is checked; with the dollar kept it matches no page and the summary
// stays unchecked.
TEST(CheckSummary, SummaryPageNameLosesItsDollarOnlyOnCompanyRegistration)
{
    for (const int formDocType : {int(kFormCompanyRegistration), int(kFormChangeRegistration)}) {
        testsupport::CFormsModeGuard mode(false, 1.0);
        FilingFixture f(1, formDocType);
        CDocPageSettings* other = f.AddPage(2, QStringLiteral("Total"));
        CVyxCtrlCheck* summary = f.AddBox(other, 9);
        summary->SetName(QStringLiteral("S"));
        other->m_ControlByName.insert(QStringLiteral("S"), summary);
        f.Box(1)->m_strSummary = QStringLiteral("S");
        f.Box(1)->m_strSummaryPage = QStringLiteral("$Total");
        f.Box(1)->OnClicked();
        EXPECT_EQ(summary->m_bChecked, formDocType == kFormCompanyRegistration) << formDocType;
    }
}

// Reports that lead back to their sender must come to an end. If the recursion were not cut, these
// calls would not return, so the failure would be a hang or a crash and not a failed expectation.
TEST(CheckSummary, SummaryRingsEnd)
{
    testsupport::CFormsModeGuard mode(false, 1.0);
    // Two bailiff boxes naming each other.
    {
        FilingFixture f(2);
        for (int i = 1; i <= 2; ++i) {
            f.Box(i)->m_eSubType = CVyxCtrlCheck::kCheckBailiffDelivery;
            f.Box(i)->SetName(QStringLiteral("B%1").arg(i));
            f.page->m_ControlByName.insert(f.Box(i)->GetName(), f.Box(i));
        }
        f.Box(1)->m_strSummary = QStringLiteral("B2");
        f.Box(2)->m_strSummary = QStringLiteral("B1");
        // Box 1 reports to B2, whose own summary is B1, so the report comes back to the box that
        // started it. Both must end up checked.
        f.Box(1)->SetCheckState(true, true);
        EXPECT_TRUE(f.Box(2)->m_bChecked);
        EXPECT_TRUE(f.Box(1)->m_bChecked);
    }
    // A bailiff box and a text field summing into each other.
    {
        FilingFixture f(1);
        auto* edit = new CVyxCtrlEdit(nullptr, f.page, 50, 50);
        edit->SetPageNumber(1);
        edit->RegisterWithPage();
        edit->SetName(QStringLiteral("E"));
        f.page->m_ControlByName.insert(QStringLiteral("E"), edit);
        f.Box(1)->SetName(QStringLiteral("B"));
        f.page->m_ControlByName.insert(QStringLiteral("B"), f.Box(1));
        f.Box(1)->m_eSubType = CVyxCtrlCheck::kCheckBailiffDelivery;
        f.Box(1)->m_strSummary = QStringLiteral("E");
        edit->m_strSummary = QStringLiteral("B");
        f.Box(1)->SetCheckState(true, true); // returns: the report does not come back forever
        // The field is closed to editing, which shows that the box's report did arrive before the
        // ring was cut.
        EXPECT_FALSE(edit->m_bEnEdit);
    }
}

// The box is its own summary, so its final state is the reported difference from its default, not
// the state asked for. Default false: true differs, so it ends checked. Default true: true equals
// the default, the report is 0 and it ends unchecked.
TEST(CheckSummary, SelfSummaryBailiffBoxFollowsItsDefault)
{
    for (const bool def : {false, true}) {
        testsupport::CFormsModeGuard mode(false, 1.0);
        FilingFixture f(1);
        CVyxCtrlCheck* box = f.Box(1);
        box->m_eSubType = CVyxCtrlCheck::kCheckBailiffDelivery;
        box->m_bDefault = def;
        box->SetName(QStringLiteral("Self"));
        f.page->m_ControlByName.insert(QStringLiteral("Self"), box);
        box->m_strSummary = QStringLiteral("Self");
        box->SetCheckState(true, false);
        EXPECT_EQ(box->m_bChecked, !def) << def;
        EXPECT_FALSE(box->m_bEnEdit) << "a self-summary box closes its own EnEdit";
    }
}

TEST(CheckState, ResetIsDefaultAndDisableEditPerHeadType)
{
    testsupport::CFormsModeGuard mode(false, 1.0);
    // Normal: down a ring, each box once.
    {
        FilingFixture f(3);
        f.Link(1, 2);
        f.Link(2, 3);
        f.Link(3, 1);
        // Box 2 is unchecked with default true, while boxes 1 and 3 are checked and must end
        // unchecked. Every box therefore has to change, and a box skipped on the way round would
        // be noticed.
        f.Box(2)->m_bDefault = true;
        f.Box(1)->m_bChecked = true;
        f.Box(3)->m_bChecked = true;
        // Called on box 1 alone; the other two are reset by following the links.
        f.Box(1)->ResetToDefault();
        EXPECT_FALSE(f.Box(1)->m_bChecked);
        EXPECT_TRUE(f.Box(2)->m_bChecked);
        EXPECT_FALSE(f.Box(3)->m_bChecked);
        for (int i = 1; i <= 3; ++i)
            EXPECT_TRUE(f.Box(i)->IsDefault());
    }
    // NewSubHead: unchecked does nothing; checked is unchecked and the document removes pages.
    {
        FilingFixture f(1);
        CVyxCtrlCheck* box = f.Box(1);
        box->m_eHeadType = CVyxCtrlCheck::kHeadNewSubHead;
        box->m_strNextPageIds = QStringLiteral("2");
        // The box is unchecked here, so the reset must not tell the document anything.
        box->ResetToDefault();
        EXPECT_TRUE(f.doc.heard.empty());
        // The field is written directly, without SetCheckState, so that no notification is
        // recorded before the reset under test.
        box->m_bChecked = true;
        EXPECT_TRUE(box->IsDefault()); // NewSubHead boxes always are
        box->DisableEdit(true);
        EXPECT_TRUE(box->m_bEnEdit) << "a checked head-inserting box stays editable";
        // The reset has to uncheck the box and tell the document exactly once; the earlier calls
        // left heard empty, so the size is 1.
        box->ResetToDefault();
        EXPECT_FALSE(box->m_bChecked);
        ASSERT_EQ(f.doc.heard.size(), 1u);
        // The same call that was refused while the box was checked now takes effect.
        box->DisableEdit(true);
        EXPECT_FALSE(box->m_bEnEdit);
    }
    // ControlRequired: an InsertInHead box without XmlTagName never reports a change.
    {
        FilingFixture f(1);
        CVyxCtrlCheck* box = f.Box(1);
        box->m_eRequiredInCheck = kRequired;
        box->m_eHeadType = CVyxCtrlCheck::kHeadInsertInHead;
        // The new state 1 is stored although the call returns false: only the report of a change
        // is held back, not the change itself.
        EXPECT_FALSE(box->ControlRequired(1, false));
        EXPECT_EQ(box->m_nRequiredState, 1);
        box->m_eHeadType = CVyxCtrlCheck::kHeadNormal;
        // As a normal box it goes from the stored 1 back to 0, and this time the change is
        // reported.
        EXPECT_TRUE(box->ControlRequired(0, false));
    }
}

// ---- filing XML

TEST(CheckFiling, BuildXmlPerFormKindAndWords)
{
    struct Case
    {
        const char* name;
        int formDocType;
        QString tagValue, caption;
        bool checked;
        int required;
        QString yes, no;
        QString expected; // "" = no element
    };
    const QString igen = QStringLiteral("igen"), nem = QStringLiteral("nem");
    // A value with a bar holds the unchecked text first and the checked text second: "egy|kettő"
    // gives "egy" or "kettő". Without a value the caption is used, and without both the global yes
    // word. An unchecked required box writes an empty element, except on company registration,
    // where it writes none.
    const std::vector<Case> cases = {
        {"checked with value", kFormUnknown, QStringLiteral("A"), {}, true, kNonRequired, igen, nem, QStringLiteral("<T>A</T>")},
        {"unchecked, not required", kFormUnknown, QStringLiteral("A"), {}, false, kNonRequired, igen, nem, {}},
        {"unchecked, required", kFormUnknown, QStringLiteral("A"), {}, false, kRequired, igen, nem, QStringLiteral("<T></T>")},
        {"unchecked, required, company request", kFormCompanyRegistration, QStringLiteral("A"), {}, false, kRequired, igen, nem, {}},
        {"halves, checked", kFormUnknown, QStringLiteral("egy|kettő"), {}, true, kNonRequired, igen, nem, QStringLiteral("<T>kettő</T>")},
        {"halves, unchecked, required", kFormUnknown, QStringLiteral("egy|kettő"), {}, false, kRequired, igen, nem, QStringLiteral("<T>egy</T>")},
        {"caption stands in", kFormUnknown, {}, QStringLiteral("C"), true, kNonRequired, igen, nem, QStringLiteral("<T>C</T>")},
        {"builder words", kFormUnknown, {}, {}, true, kNonRequired, igen, nem, QStringLiteral("<T>igen</T>")},
        {"builder words true/false", kFormUnknown, {}, {}, true, kNonRequired, QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("<T>true</T>")},
    };
    // The words are globals and would carry over into later tests. The loop uses EXPECT only,
    // since a failed ASSERT would return before they are put back.
    const QString oldYes = g_strXmlTrue, oldNo = g_strXmlFalse;
    for (const Case& c : cases) {
        testsupport::CFormsModeGuard mode(false, 1.0);
        g_strXmlTrue = c.yes;
        g_strXmlFalse = c.no;
        FilingFixture f(1, c.formDocType);
        CVyxCtrlCheck* box = f.Box(1);
        box->m_strXmlName = QStringLiteral("T");
        box->m_strXmlTagValue = c.tagValue;
        box->m_strCaption = c.caption;
        box->m_bChecked = c.checked;
        box->m_eXmlTagRequired = c.required;
        XMLTree& tree = box->Xml();
        // Built with no parent node, so the element stands alone and the test has to delete it.
        XMLNode* el = box->BuildXML(tree, nullptr, false);
        // A null element becomes an empty string, which is how the rows expecting no element are
        // matched.
        EXPECT_EQ(el ? FilingToString(tree, el) : std::string(), c.expected.toStdString()) << c.name;
        tree.DeleteNode(el);
    }
    g_strXmlTrue = oldYes;
    g_strXmlFalse = oldNo;
}

// The text asked of box 1 gathers the values of the checked boxes along its links, joined by a
// comma on company registration and by a space in the other kinds tried here. An unchecked box
// adds neither a word nor a separator, so "only L" gives plain "two".
TEST(CheckFiling, ChainValuesJoinPerFormKindAndRingsEnd)
{
    struct Case
    {
        const char* name;
        int formDocType;
        std::vector<std::pair<int, int>> links;
        std::vector<bool> checked;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"both, company request", kFormCompanyRegistration, {{1, 2}}, {true, true, false}, QStringLiteral("one,two")},
        {"both, other form", kFormPaymentOrder, {{1, 2}}, {true, true, false}, QStringLiteral("one two")},
        {"only L", kFormUnknown, {{1, 2}}, {false, true, false}, QStringLiteral("two")},
        {"ring of three", kFormUnknown, {{1, 2}, {2, 3}, {3, 1}}, {true, true, true}, QStringLiteral("one two three")},
    };
    for (const Case& c : cases) {
        FilingFixture f(3, c.formDocType);
        const QStringList words{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
        for (int i = 1; i <= 3; ++i) {
            // The XML name is needed: without one GetXmlText returns false, as the last part of
            // this test shows.
            f.Box(i)->m_strXmlName = QStringLiteral("bailiffdelivery");
            f.Box(i)->m_strXmlTagValue = words[i - 1];
            // Set directly and not through SetCheckState, so linked boxes keep the separate states
            // given in the table.
            f.Box(i)->m_bChecked = c.checked[size_t(i - 1)];
        }
        for (const auto& [from, to] : c.links)
            f.Link(from, to);
        QString text;
        // In the ring box 3 leads back to box 1, yet each word may appear only once.
        EXPECT_TRUE(f.Box(1)->GetXmlText(text));
        EXPECT_EQ(text, c.expected) << c.name;
    }
    FilingFixture f(1);
    // Filled beforehand, so the check below proves that the text is cleared even when the call
    // returns false.
    QString text = QStringLiteral("x");
    EXPECT_FALSE(f.Box(1)->GetXmlText(text)) << "no XmlTagName";
    EXPECT_TRUE(text.isEmpty());
}

TEST(CheckFiling, SetFromXmlReadsStatesAndAttributes)
{
    struct Case
    {
        const char* name;
        QString xml;
        int tagType;
        QString attrValue;
        bool expected;
    };
    // The words are matched exactly, so "IGEN" unchecks. An attribute box compares the attribute
    // with its XmlAttrValue; a missing attribute counts as empty, so it equals an empty
    // XmlAttrValue and checks the box.
    const std::vector<Case> cases = {
        {"igen checks", QStringLiteral("<T>igen</T>"), kTagNormal, {}, true},
        {"nem unchecks", QStringLiteral("<T>nem</T>"), kTagNormal, {}, false},
        {"other text unchecks", QStringLiteral("<T>IGEN</T>"), kTagNormal, {}, false},
        {"attribute matches", QStringLiteral("<E T=\"x\"/>"), kTagAttributum, QStringLiteral("x"), true},
        {"attribute differs", QStringLiteral("<E T=\"y\"/>"), kTagAttributum, QStringLiteral("x"), false},
        {"empty XmlAttrValue, attribute missing", QStringLiteral("<E/>"), kTagAttributum, {}, true},
    };
    for (const Case& c : cases) {
        testsupport::CFormsModeGuard mode(false, 1.0);
        FilingFixture f(1);
        CVyxCtrlCheck* box = f.Box(1);
        box->m_strXmlName = QStringLiteral("T");
        box->m_eXmlTagType = c.tagType;
        box->m_strXmlAttrValue = c.attrValue;
        // The box starts in the opposite state, so a call that changes nothing fails in every row.
        box->m_bChecked = !c.expected;
        XMLTree& tree = box->Xml();
        XMLNode* root = nullptr;
        // An ASSERT, because the calls after it need a parsed root.
        ASSERT_EQ(tree.Parse(c.xml, root), 0);
        box->SetFromXML(tree, root);
        EXPECT_EQ(box->m_bChecked, c.expected) << c.name;
        tree.DeleteNode(root);
    }
}

namespace {

// Box 1 on page 1 is an InsertInHead box below a head control (box 2, a Head element "Fej");
// its inserted page 2 holds controls 10 and 11, each with a first child box (20, 21) that
// reads the repeated elements.
struct InsertInHeadFixture : FilingFixture
{
    // The base constructor has already made page 1 with boxes 1 and 2. Everything added here goes
    // through AddPage, AddBox and Adopt, so the base destructor undoes all the links.
    InsertInHeadFixture() : FilingFixture(2)
    {
        box = Box(1);
        head = Box(2);
        head->m_strXmlName = QStringLiteral("Fej");
        head->m_eXmlTagType = kTagHead;
        Adopt(head, box);
        box->m_eHeadType = CVyxCtrlCheck::kHeadInsertInHead;
        box->m_strXmlHeadName = QStringLiteral("KézbesítésiMegbízott");
        box->m_strNextPageIds = QStringLiteral("Pótlap");
        inserted = AddPage(2, QStringLiteral("Pótlap"));
        // Hung below the box by hand, because the recording document does not insert pages when
        // the box is checked.
        Adopt(box, inserted);
        for (std::uint16_t id : {10, 11}) {
            CVyxCtrlCheck* holder = AddBox(inserted, id);
            holder->m_strXmlName = QStringLiteral("Holder%1").arg(id);
            Adopt(inserted, holder);
            // Box 10 gets reader 20 and box 11 gets reader 21. The sum is an int, hence the cast
            // back to the id type.
            CVyxCtrlCheck* reader = AddBox(inserted, std::uint16_t(id + 10));
            // The same name as the box's head name, so that the readers take their states from the
            // repeated elements.
            reader->m_strXmlName = QStringLiteral("KézbesítésiMegbízott");
            Adopt(holder, reader);
            readers.push_back(reader);
        }
    }
    CVyxCtrlCheck* box = nullptr;
    CVyxCtrlCheck* head = nullptr;
    CDocPageSettings* inserted = nullptr;
    // In holder order: readers[0] takes the first repeated element and readers[1] the second.
    std::vector<CVyxCtrlCheck*> readers;
};

} // namespace

TEST(CheckFiling, InsertInHeadReadsRepeatedElementsAndUnlinksThem)
{
    testsupport::CFormsModeGuard mode(false, 1.0);
    InsertInHeadFixture f;
    XMLTree& tree = f.box->Xml();
    XMLNode* root = nullptr;
    // Three repeated elements for two readers, so one must be left over; "Más" is an unrelated
    // neighbour that must survive.
    ASSERT_EQ(tree.Parse(QStringLiteral("<Fej><KézbesítésiMegbízott>igen</KézbesítésiMegbízott>"
                                        "<KézbesítésiMegbízott>nem</KézbesítésiMegbízott>"
                                        "<KézbesítésiMegbízott>igen</KézbesítésiMegbízott><Más/></Fej>"),
                         root),
              0);
    // Each reader starts opposite to its element: the first unchecked against "igen", the second
    // checked against "nem".
    f.readers[1]->m_bChecked = true;
    f.box->SetFromXML(tree, root);
    EXPECT_TRUE(f.box->m_bChecked);
    ASSERT_EQ(f.doc.heard.size(), 1u) << "the sub-section is inserted";
    EXPECT_TRUE(f.readers[0]->m_bChecked);
    EXPECT_FALSE(f.readers[1]->m_bChecked);
    // The two elements read are gone from the imported XML; the third and the rest stay.
    EXPECT_EQ(FilingToString(tree, root),
              std::string("<Fej><KézbesítésiMegbízott>igen</KézbesítésiMegbízott><Más/></Fej>"));

    // Without the element (nor its "cgt:" form) the checked box is unchecked and told.
    XMLNode* other = nullptr;
    ASSERT_EQ(tree.Parse(QStringLiteral("<Fej><Más/></Fej>"), other), 0);
    f.box->SetFromXML(tree, other);
    EXPECT_FALSE(f.box->m_bChecked);
    // The second entry comes from the unchecking; the first is the insertion recorded above.
    EXPECT_EQ(f.doc.heard.size(), 2u);
    // The "cgt:" form is found.
    XMLNode* prefixed = nullptr;
    ASSERT_EQ(tree.Parse(QStringLiteral("<Fej><cgt:KézbesítésiMegbízott>nem</cgt:KézbesítésiMegbízott></Fej>"), prefixed), 0);
    // Set to checked so that the "nem" inside the prefixed element has something to change.
    f.readers[0]->m_bChecked = true;
    f.box->SetFromXML(tree, prefixed);
    EXPECT_TRUE(f.box->m_bChecked);
    EXPECT_FALSE(f.readers[0]->m_bChecked);
    tree.DeleteNode(root);
    tree.DeleteNode(other);
    tree.DeleteNode(prefixed);
}

// A checked head box may have no page below it, or a page without controls. Building, reading,
// searching and setting images must then do nothing and return, for both head types.
TEST(CheckFiling, HeadBoxesWithoutPagesStopQuietly)
{
    testsupport::CFormsModeGuard mode(false, 1.0);
    for (const int headType : {int(CVyxCtrlCheck::kHeadContinue), int(CVyxCtrlCheck::kHeadInsertInHead)}) {
        FilingFixture f(2);
        CVyxCtrlCheck* box = f.Box(1);
        f.Box(2)->m_eXmlTagType = kTagHead;
        f.Box(2)->m_strXmlName = QStringLiteral("Fej");
        f.Adopt(f.Box(2), box);
        box->m_eHeadType = headType;
        box->m_strXmlHeadName = QStringLiteral("H");
        box->m_bChecked = true;
        // Refers to control 5 on page 2. That control never exists here, not even after the empty
        // page 2 is added, so the reference stays unresolved.
        box->m_ControlRefs.push_back(CKvrNode::ControlId(std::uint16_t(5), 2));
        XMLTree& tree = box->Xml();
        XMLNode* root = nullptr;
        ASSERT_EQ(tree.Parse(QStringLiteral("<Fej><H/></Fej>"), root), 0);
        EXPECT_EQ(box->BuildXML(tree, f.Box(2), false), nullptr);
        box->SetFromXML(tree, root);
        EXPECT_EQ(box->FindByXmlPath(QStringLiteral("H")), nullptr);
        // There is no tree either, so the call has neither a page to go down into nor an item to
        // mark.
        box->SetCheckItemImageIdx(2, nullptr);
        // An empty page too.
        CDocPageSettings* empty = f.AddPage(2, QStringLiteral("Üres"));
        f.Adopt(box, empty);
        EXPECT_EQ(box->BuildXML(tree, f.Box(2), false), nullptr);
        box->SetFromXML(tree, root);
        box->SetCheckItemImageIdx(2, nullptr);
        tree.DeleteNode(root);
        // BuildXML returned null, but it can leave an element on the context node's
        // m_pLastElement, so it is deleted through that node.
        tree.DeleteNode(f.Box(2)->m_pLastElement);
    }
}

TEST(CheckFiling, InsertInHeadBuildsTheSubheadUnderTheHeadName)
{
    testsupport::CFormsModeGuard mode(false, 1.0);
    InsertInHeadFixture f;
    // Control 10 becomes a head with a sub-head "Alrovat" (box 20, checked, value "x").
    CVyxCtrlCheck* c = static_cast<CVyxCtrlCheck*>(f.inserted->FindControlByID(10));
    // Making control 10 a head changes how it is built: its sub-head is appended to the context
    // and nothing is returned.
    c->m_eXmlTagType = kTagHead;
    f.readers[0]->m_strXmlName = QStringLiteral("Alrovat");
    f.readers[0]->m_strXmlTagValue = QStringLiteral("x");
    f.readers[0]->m_bChecked = true;
    f.box->m_bChecked = true;
    // Names the control on the inserted page that the box builds from.
    f.box->m_ControlRefs.push_back(c->GetControlId());

    CKvrNode context(QStringLiteral("Gyökér"));
    XMLTree& tree = f.box->Xml();
    // A null result does not mean nothing was built: the element hangs below the one made for the
    // context, found in m_pLastElement.
    EXPECT_EQ(f.box->BuildXML(tree, &context, false), nullptr);
    ASSERT_NE(context.m_pLastElement, nullptr);
    EXPECT_EQ(FilingToString(tree, context.m_pLastElement), std::string("<Gyökér><KézbesítésiMegbízott></KézbesítésiMegbízott></Gyökér>"));
    tree.DeleteNode(context.m_pLastElement);

    // Unchecked: nothing; a current child is built instead of the pages.
    f.box->m_bChecked = false;
    EXPECT_EQ(f.box->BuildXML(tree, &context, false), nullptr);
    // The box is still unchecked, so whatever is built next comes from this child and not from the
    // inserted page.
    f.box->m_pCurrentChild = f.readers[1];
    f.readers[1]->m_strXmlTagValue = QStringLiteral("y");
    f.readers[1]->m_bChecked = true;
    XMLNode* built = f.box->BuildXML(tree, &context, false);
    ASSERT_NE(built, nullptr);
    // The current child is used up by one build, so it has to be set again before another.
    EXPECT_EQ(f.box->m_pCurrentChild, nullptr);
    // This element comes back as the result and is not wrapped in the context's name, unlike the
    // sub-head above.
    EXPECT_EQ(FilingToString(tree, built), std::string("<KézbesítésiMegbízott>y</KézbesítésiMegbízott>"));
    tree.DeleteNode(built);
}

// Built under force (the whole structure), a checked InsertInHead box gives its referenced
// control's element; on the document server just the empty element of its head name.
TEST(CheckFiling, InsertInHeadUnderForceOnTheDocumentServer)
{
    testsupport::CFormsModeGuard mode(false, 1.0);
    const bool oldServer = theConfig.m_bDocumentServerMode;
    struct Case { bool server; const char* built; };
    const Case cases[] = {
        {false, "<Holder10></Holder10>"},
        {true, "<KézbesítésiMegbízott></KézbesítésiMegbízott>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        // Set before the fixture, so its controls are created and built under the same mode.
        theConfig.m_bDocumentServerMode = c.server;
        InsertInHeadFixture f;
        f.box->m_bChecked = true;
        // Control 10 is left as a plain unchecked box here, so on an ordinary copy its own empty
        // element is the result.
        f.box->m_ControlRefs.push_back(f.inserted->FindControlByID(10)->GetControlId());
        CKvrNode context(QStringLiteral("Gyökér"));
        XMLTree& tree = f.box->Xml();
        XMLNode* built = f.box->BuildXML(tree, &context, true);
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(FilingToString(tree, built), std::string(c.built));
        tree.DeleteNode(built);
    }
    theConfig.m_bDocumentServerMode = oldServer;
}

// Under force (every repetition asked, as the whole filing XML is built) the document server's
// copy writes an InsertInHead box as its bare head element, without the sub-head it names; an
// ordinary copy builds the sub-head as it does without force.
TEST(CheckFiling, InsertInHeadUnderForceIsTheBareHeadInTheDocumentServerMode)
{
    testsupport::CFormsModeGuard mode(false, 1.0);
    const bool server = theConfig.m_bDocumentServerMode;
    for (const bool inServerMode : {false, true}) {
        SCOPED_TRACE(inServerMode ? "document server" : "ordinary copy");
        theConfig.m_bDocumentServerMode = inServerMode;
        InsertInHeadFixture f;
        CVyxCtrlCheck* c = static_cast<CVyxCtrlCheck*>(f.inserted->FindControlByID(10));
        // As a head, control 10 takes the path that appends to the context, so the ordinary copy
        // returns null even under force.
        c->m_eXmlTagType = kTagHead;
        f.readers[0]->m_strXmlName = QStringLiteral("Alrovat");
        f.readers[0]->m_strXmlTagValue = QStringLiteral("x");
        f.readers[0]->m_bChecked = true;
        f.box->m_bChecked = true;
        f.box->m_ControlRefs.push_back(c->GetControlId());
        CKvrNode context(QStringLiteral("Gyökér"));
        XMLTree& tree = f.box->Xml();
        XMLNode* built = f.box->BuildXML(tree, &context, true);
        // Both places where output can appear are turned into text, so each branch can also check
        // that the other place stayed empty.
        const std::string text = built ? FilingToString(tree, built) : std::string();
        const std::string appended = context.m_pLastElement ? FilingToString(tree, context.m_pLastElement) : std::string();
        if (inServerMode) {
            EXPECT_EQ(text, std::string("<KézbesítésiMegbízott></KézbesítésiMegbízott>"));
            EXPECT_EQ(appended, std::string());
        } else {
            EXPECT_EQ(text, std::string());
            EXPECT_EQ(appended, std::string("<Gyökér><KézbesítésiMegbízott></KézbesítésiMegbízott></Gyökér>"));
        }
        // Which of the two elements exists depends on the mode, so each is deleted only if
        // present.
        if (built)
            tree.DeleteNode(built);
        if (context.m_pLastElement)
            tree.DeleteNode(context.m_pLastElement);
    }
    theConfig.m_bDocumentServerMode = server;
}

TEST(CheckFiling, FindByXmlPathAndPrefixes)
{
    testsupport::CFormsModeGuard mode(false, 1.0);
    InsertInHeadFixture f;
    EXPECT_EQ(f.box->FindByXmlPath(QStringLiteral("Holder11")), nullptr) << "unchecked";
    f.box->m_bChecked = true;
    // The second control on the page is asked for, so the search must go on past the first, which
    // does not match.
    EXPECT_EQ(f.box->FindByXmlPath(QStringLiteral("Holder11")), f.inserted->FindControlByID(11));
    EXPECT_EQ(f.box->FindByXmlPath(QStringLiteral("nincs")), nullptr);
    // A broken structure whose page leads back to the box ends.
    f.Adopt(f.inserted, f.box);
    EXPECT_EQ(f.box->FindByXmlPath(QStringLiteral("nincs")), nullptr);
    // Removes the ring from the child list, where Adopt had put the box last. The box's m_pParent
    // still points at the page for the rest of the test.
    f.inserted->m_Children.pop_back();

    CVyxCtrlCheck* normal = f.Box(2);
    // A normal box compares its own XML name and gives itself as the result.
    EXPECT_EQ(normal->FindByXmlPath(QStringLiteral("Fej")), normal);

    // The prefix is added once: a second call with the same prefix leaves the name alone, and so
    // does an empty prefix.
    f.box->AddXmlPrefix(QStringLiteral("cgt:"));
    EXPECT_EQ(f.box->m_strXmlHeadName, QStringLiteral("cgt:KézbesítésiMegbízott"));
    f.box->AddXmlPrefix(QStringLiteral("cgt:"));
    EXPECT_EQ(f.box->m_strXmlHeadName, QStringLiteral("cgt:KézbesítésiMegbízott"));
    f.box->AddXmlPrefix(QString());
    EXPECT_EQ(f.box->m_strXmlHeadName, QStringLiteral("cgt:KézbesítésiMegbízott"));
}

TEST(CheckTree, TextsColoursAndRefresh)
{
    struct Case
    {
        int headType;
        QString xmlName;
        QString expectedText;
        std::uint32_t expectedColor;
    };
    // The label comes from a different field for each head type: the XML name for a normal box,
    // the head name for Continue, and the next page ids, bar included, for the two inserting
    // types.
    const std::vector<Case> cases = {
        {CVyxCtrlCheck::kHeadNormal, QStringLiteral("T"), QStringLiteral("T"), 0},
        {CVyxCtrlCheck::kHeadContinue, QStringLiteral("T"), QStringLiteral("Fej"), 0x004080},
        {CVyxCtrlCheck::kHeadNewSubHead, QStringLiteral("T"), QStringLiteral("2|3"), 0x00C000},
        {CVyxCtrlCheck::kHeadInsertInHead, {}, QStringLiteral("2|3"), 0x00C000},
    };
    for (const Case& c : cases) {
        FilingFixture f(1);
        CVyxCtrlCheck* box = f.Box(1);
        box->m_eHeadType = c.headType;
        box->m_strXmlName = c.xmlName;
        box->m_strXmlHeadName = QStringLiteral("Fej");
        box->m_strNextPageIds = QStringLiteral("2|3");
        CFilingTree tree;
        // The box has no item yet, so this call inserts one and stores its handle.
        box->RefreshTreeItem(&tree);
        ASSERT_NE(box->m_hTreeItem, 0u) << c.headType;
        EXPECT_EQ(tree.items[box->m_hTreeItem].text, c.expectedText);
        EXPECT_EQ(tree.items[box->m_hTreeItem].color, c.expectedColor) << c.headType;
        box->RefreshTreeItem(&tree); // update
        EXPECT_EQ(tree.items[box->m_hTreeItem].color, c.xmlName.isEmpty() ? 0x00C000u : c.expectedColor);
        // An empty label takes the item away.
        box->m_strXmlHeadName.clear();
        // All the fields a label can come from are cleared, so the label is empty whichever head
        // type the row uses.
        box->m_strNextPageIds.clear();
        box->m_strXmlName.clear();
        // Kept because the refresh sets m_hTreeItem back to 0, and the recorded item could not be
        // looked up afterwards.
        const HSTRUCTITEM item = box->m_hTreeItem;
        box->RefreshTreeItem(&tree);
        if (c.headType != CVyxCtrlCheck::kHeadNormal) {
            EXPECT_TRUE(tree.items[item].deleted) << c.headType;
            EXPECT_EQ(box->m_hTreeItem, 0u);
        }
    }
}

TEST(CheckSummary, ValidationDropsASummaryNamingNoControl)
{
    struct Case
    {
        const char* name;
        QString summary, summaryPage;
        bool kept;
    };
    // A summary is kept only if its control is found on the named page, or on the box's own page
    // when none is named. "$Total" finds the page "Total" because the form kind is company
    // registration.
    const std::vector<Case> cases = {
        {"on the own page", QStringLiteral("S"), {}, true},
        {"on a named page, dollar dropped", QStringLiteral("T"), QStringLiteral("$Total"), true},
        {"no such control", QStringLiteral("X"), {}, false},
        {"no such page", QStringLiteral("T"), QStringLiteral("Nincs ilyen"), false},
    };
    for (const Case& c : cases) {
        testsupport::CFormsModeGuard mode(false, 1.0);
        FilingFixture f(2, kFormCompanyRegistration);
        f.Box(2)->SetName(QStringLiteral("S"));
        f.page->m_ControlByName.insert(QStringLiteral("S"), f.Box(2));
        // The designer looks pages up in its own list.
        auto* other = new CDocPageSettings(0, &f.doc, nullptr);
        other->m_nPageId = 2;
        other->m_strPageName = QStringLiteral("Total");
        f.doc.AddDesignerPage(other, std::make_unique<PageBackgrounds>());
        // This page did not come from AddPage, so it has to be listed here for the destructor to
        // clear its links.
        f.linked.push_back(other);
        CVyxCtrlCheck* total = f.AddBox(other, 9);
        total->SetName(QStringLiteral("T"));
        other->m_ControlByName.insert(QStringLiteral("T"), total);
        CVyxCtrlCheck* box = f.Box(1);
        box->m_strSummary = c.summary;
        box->m_strSummaryPage = c.summaryPage;
        // Switched only now: the pages and boxes are built in the ordinary mode and just the
        // validation runs as the designer.
        mode.Set(true, 1.0);
        box->ValidateReferences();
        EXPECT_EQ(box->m_strSummary.isEmpty(), !c.kept) << c.name;
        // Control and page name are cleared together. A kept page name stays as written: the
        // dollar is dropped only for the lookup.
        EXPECT_EQ(box->m_strSummaryPage, c.kept ? c.summaryPage : QString()) << c.name;
    }
}

TEST(CheckFiling, ContinueBoxBuildsItsPageIntoTheSubheadElement)
{
    // Head "Fej" > sub-head "Alrovat" > Continue box; the box's page holds the continued head
    // "Fej" > "Alrovat" with the attribute "sorszám" and a checked box "Adat".
    testsupport::CFormsModeGuard mode(false, 1.0);
    FilingFixture f(0);
    // Makes a registered group without linking it to a parent; the caller does that with Adopt.
    // Listing it in linked lets the fixture undo those links.
    const auto group = [&f](CDocPageSettings* p, std::uint16_t id, const QString& name, int tagType) {
        auto* g = new CVyxCtrlGroup(nullptr, p, id, id);
        g->SetPageNumber(p->m_nPageId);
        g->RegisterWithPage();
        g->m_strXmlName = name;
        g->m_eXmlTagType = tagType;
        f.linked.push_back(g);
        return g;
    };
    CVyxCtrlGroup* head = group(f.page, 1, QStringLiteral("Fej"), kTagHead);
    CVyxCtrlGroup* sub = group(f.page, 2, QStringLiteral("Alrovat"), kTagNormal);
    f.Adopt(head, sub);
    CVyxCtrlCheck* box = f.AddBox(f.page, 3);
    f.Adopt(sub, box);
    box->m_eHeadType = CVyxCtrlCheck::kHeadContinue;
    box->m_strXmlHeadName = QStringLiteral("Fej");
    box->m_bChecked = true;
    box->m_bDefault = true;

    CDocPageSettings* next = f.AddPage(2, QStringLiteral("Folytatás"));
    f.Adopt(box, next);
    // The second page repeats the names "Fej" and "Alrovat" of the first, which is how its content
    // can continue the same elements.
    CVyxCtrlGroup* head2 = group(next, 10, QStringLiteral("Fej"), kTagHead);
    f.Adopt(next, head2);
    CVyxCtrlGroup* sub2 = group(next, 11, QStringLiteral("Alrovat"), kTagNormal);
    f.Adopt(head2, sub2);
    CVyxCtrlCheck* number = f.AddBox(next, 12);
    number->m_strXmlName = QStringLiteral("sorszám");
    number->m_eXmlTagType = kTagAttributum;
    number->m_strXmlAttrValue = QStringLiteral("2");
    number->m_bChecked = true;
    // Attached as an attribute and not adopted as a child, so it is written into the "Alrovat" tag
    // and not as an element below it.
    sub2->AddAttributeControl(number);
    CVyxCtrlCheck* data = f.AddBox(next, 13);
    data->m_strXmlName = QStringLiteral("Adat");
    data->m_strXmlTagValue = QStringLiteral("x");
    data->m_bChecked = true;
    f.Adopt(sub2, data);

    XMLTree& tree = box->Xml();
    // Starts at the outer head: the build goes down through the sub-head to the Continue box and
    // from there to page 2. "Fej" and "Alrovat" must each appear once, with the attribute and
    // "Adat" from page 2 merged into them.
    XMLNode* built = head->BuildXML(tree, nullptr, false);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(FilingToString(tree, built),
              std::string("<Fej><Alrovat sorszám=\"2\"><Adat>x</Adat></Alrovat></Fej>"));
    tree.DeleteNode(built);
}

TEST(CheckTree, HeadImagesTravelDownNestedSubsectionsAndRingsEnd)
{
    // Page i holds head i with a checked Continue box whose first child is page i + 1; the last
    // box leads back to page 1.
    testsupport::CFormsModeGuard mode(false, 1.0);
    constexpr int kLevels = 60;
    FilingFixture f(0);
    CFilingTree tree;
    // Starts with the fixture's page 1, so pages[i] has page id i + 1.
    std::vector<CDocPageSettings*> pages{f.page};
    for (int i = 2; i <= kLevels; ++i)
        pages.push_back(f.AddPage(std::uint16_t(i), QStringLiteral("P%1").arg(i)));
    std::vector<CVyxCtrlGroup*> heads;
    for (int i = 0; i < kLevels; ++i) {
        CDocPageSettings* p = pages[size_t(i)];
        // Every page uses id 1 for its head and id 2 for its box. The repeats do not clash because
        // the lookup below asks one page at a time.
        auto* head = new CVyxCtrlGroup(nullptr, p, 1, 1);
        head->SetPageNumber(p->m_nPageId);
        head->RegisterWithPage();
        head->m_strXmlName = QStringLiteral("Fej");
        head->m_eXmlTagType = kTagHead;
        f.Adopt(p, head);
        // Given an item by hand, so that the image has a place to be recorded for this head.
        head->m_hTreeItem = tree.InsertItem(QStringLiteral("Fej"), 0, 0, head);
        heads.push_back(head);
        CVyxCtrlCheck* box = f.AddBox(p, 2);
        box->m_eHeadType = CVyxCtrlCheck::kHeadContinue;
        box->m_bChecked = true;
        f.Adopt(head, box);
        p->m_HeadChecks = {box};
    }
    // A second pass, because the last box needs the first page and each page must already have its
    // box.
    for (int i = 0; i < kLevels; ++i) {
        auto* box = static_cast<CVyxCtrlCheck*>(pages[size_t(i)]->FindControlByID(2));
        // For i = 59 the index is 60 % 60 = 0, so the last box leads back to page 1 and closes the
        // ring.
        CDocPageSettings* next = pages[size_t((i + 1) % kLevels)];
        box->m_Children.push_back(next); // the page's own parent stays its head box above
        // Page 1 gets no parent, so the ring exists only in the child links and a walk upwards
        // still ends at page 1.
        if (i + 1 < kLevels)
            next->m_pParent = box;
    }
    // Only the first head is set; the other 59 must get the image through the boxes and pages
    // below it, and the call must stop when it comes back to page 1.
    heads[0]->SetHeadStateImageIdx(&tree, 2);
    for (int i = 0; i < kLevels; ++i)
        EXPECT_EQ(heads[size_t(i)]->m_nStateImage, 2) << "level " << i;
    // The deepest head's tree item has the image too, not just the field on the control.
    EXPECT_EQ(tree.items[heads.back()->m_hTreeItem].image, 2);
}
