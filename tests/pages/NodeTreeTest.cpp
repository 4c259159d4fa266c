// The node tree: BuildXML rules, the marked branch, SetFromXML, SetRequired, head navigation
// and the structure-tree images.

#include "PageTestSupport.h"

#include "pages/ControlAccess.h"
#include "pages/KvrNode.h"

#include <functional>

using pagetest::CDocFixture;
using pagetest::CFakeStructureTree;

// A control id packs two 16-bit halves into one number: the control's own id in the low half, the
// page id in the high half. Here 1234 + 7 × 65536 = 459986.
TEST(KvrNodeTest, ControlIdHalves)
{
    CKvrNode::ControlId id(1234, 7);
    EXPECT_EQ(id.ID(), 1234);
    EXPECT_EQ(id.PageId(), 7);
    EXPECT_EQ(id.Value, 1234u + 7u * 65536u);
    // Changing the page must leave the low half alone: the number becomes 1234 + 9 × 65536, and
    // ID() still gives 1234.
    id.SetPageId(9);
    EXPECT_EQ(id.ID(), 1234);
    EXPECT_EQ(id.PageId(), 9);
}

// The third argument of SetAttribute decides whether an existing value is replaced. With false the
// first value stays, so "x" is still "1" after the second call.
TEST(KvrNodeTest, SetAttributeOverwriteAndRemove)
{
    CKvrNode node(QStringLiteral("a"));
    node.SetAttribute(QStringLiteral("x"), QStringLiteral("1"));
    node.SetAttribute(QStringLiteral("x"), QStringLiteral("2"), false);
    EXPECT_EQ(node.m_Attributes.at(QStringLiteral("x")), QStringLiteral("1"));
    // A null string takes the attribute out of the map instead of storing an empty value. "x" was
    // the sole entry, so the map ends up empty.
    node.SetAttribute(QStringLiteral("x"), QString());
    EXPECT_TRUE(node.m_Attributes.empty());
}

// The page is read after the root has gone out of scope, so the node destructor must neither
// delete it nor leave its parent pointer aimed at a dead node. XML nodes made with new have no
// other owner here and go down with the root.
TEST(KvrNodeTest, DestructorDeletesXmlChildrenAndDetachesPagesAndControls)
{
    CKvrEditorDoc doc;
    auto* page = new CDocPageSettings(0, &doc, doc.NewBackgrounds());
    doc.AddDocumentPage(page);
    {
        CKvrNode root(QStringLiteral("root"));
        auto* section = new CKvrNode(QStringLiteral("section"));
        root.AddChild(section);
        section->AddChild(page);
        // A deep chain of XML nodes is deleted without recursion.
        CKvrNode* last = section;
        // Each node hangs under the one before, which gives a depth of 10000 and not 10000
        // siblings. A destructor that called itself for each level would need as many stack
        // frames. The section also keeps the page as a child, so deletion meets both kinds of node
        // in one list.
        for (int i = 0; i < 10000; ++i) {
            auto* next = new CKvrNode(QStringLiteral("n"));
            last->AddChild(next);
            last = next;
        }
    }
    // Reached after the inner block closed and destroyed the root; the page must still be alive
    // for this read.
    EXPECT_EQ(page->m_pParent, nullptr);
}

// ---------------------------------------------------------------------------------------------
// BuildXML: one tree per rule, with the XML expected from a full build.

// A control that builds as a plain control node (the dialog field itself writes no element).
struct CPlainHeadNode : CVyxCtrlDialog
{
    using CVyxCtrlDialog::CVyxCtrlDialog;
    // The qualified call is bound at compile time, so it goes straight to the node's rule and
    // passes over the dialog field's own way of building.
    XMLNode* BuildXML(XMLTree& tree, CKvrNode* context, bool all) override
    {
        return CKvrVyxCtrlNode::BuildXML(tree, context, all);
    }
};

// One row of the rules table. The function fills an empty document whose root element is already
// named "R"; then a full (all = true) or partial build is compared, as a whole string, with the
// expected UTF-8 text.
struct BuildCase
{
    const char* name;
    std::function<void(CDocFixture&, CKvrEditorDoc&)> make;
    bool all;
    const char* expected;
};

// Makes the fixture's helpers public. The table's lambdas call them through a BuildXmlTest
// reference, and C++ refuses access to a protected member through a reference to a base class,
// even inside a derived test.
class BuildXmlTest : public CDocFixture
{
public:
    using CDocFixture::Edit;
    using CDocFixture::Group;
    using CDocFixture::NewPage;
    using CDocFixture::Make;
};

// Every row gets a fixture of its own in the loop at the end. The lambdas take a plain CDocFixture
// and cast it down, which holds because the loop passes the running test itself, a BuildXmlTest.
TEST_F(BuildXmlTest, RulesTable)
{
    const BuildCase cases[] = {
        {"empty auditor dropped",
         [](CDocFixture&, CKvrEditorDoc& doc) { doc.AddChild(new CKvrNode(QStringLiteral("Könyvvizsgáló"))); }, true,
         "<R/>"},
        {"auditor with content kept",
         [](CDocFixture& f, CKvrEditorDoc& doc) {
             auto* auditor = new CKvrNode(QStringLiteral("Könyvvizsgáló"));
             doc.AddChild(auditor);
             auto* page = static_cast<BuildXmlTest&>(f).NewPage(1);
             auditor->AddChild(page);
             // The page writes no element of its own, so the field lands directly in the auditor
             // element. A full build writes the field's element without its value: "x" is set, yet
             // the result holds an empty Név.
             page->AddChild(static_cast<BuildXmlTest&>(f).Edit(page, 1, QStringLiteral("Név"), QStringLiteral("x")));
         },
         true, "<R><Könyvvizsgáló><Név/></Könyvvizsgáló></R>"},
        {"skipped and flattened XML nodes",
         [](CDocFixture&, CKvrEditorDoc& doc) {
             doc.AddChild(new CKvrNode(QStringLiteral("KözleményHelye")));
             doc.AddChild(new CKvrNode(QStringLiteral("Ellenjegyzés")));
             // Kelt and the node inside it both vanish, and the two grandchildren move up to the
             // root in their order. The two nodes added before it leave no trace at all.
             auto* kelt = new CKvrNode(QStringLiteral("Kelt"));
             auto* inner = new CKvrNode(QStringLiteral("Belső"));
             kelt->AddChild(inner);
             inner->AddChild(new CKvrNode(QStringLiteral("Hely")));
             inner->AddChild(new CKvrNode(QStringLiteral("Dátum")));
             doc.AddChild(kelt);
             auto* main = new CKvrNode(QStringLiteral("Főtevékenység"));
             main->AddChild(new CKvrNode(QStringLiteral("Teáor")));
             doc.AddChild(main);
             // Same name as the node before, but with two children. The one-child node is replaced
             // by its child Teáor; this one gives nothing, so neither A nor B appears in the
             // result.
             auto* two = new CKvrNode(QStringLiteral("Főtevékenység"));
             two->AddChild(new CKvrNode(QStringLiteral("A")));
             two->AddChild(new CKvrNode(QStringLiteral("B")));
             doc.AddChild(two);
         },
         true, "<R><Hely/><Dátum/><Teáor/></R>"},
        {"a one-child date wrapper builds nothing",
         [](CDocFixture&, CKvrEditorDoc& doc) {
             // Differs from the flattened Kelt above just in the number of inner children: with
             // two they move up to the root, with one nothing is written, not even that child.
             auto* kelt = new CKvrNode(QStringLiteral("Kelt"));
             auto* inner = new CKvrNode(QStringLiteral("Belső"));
             inner->AddChild(new CKvrNode(QStringLiteral("Hely")));
             kelt->AddChild(inner);
             doc.AddChild(kelt);
         },
         true, "<R/>"},
        {"supplement pages stay out",
         [](CDocFixture& f, CKvrEditorDoc& doc) {
             // Each type gets a page (ids 10, 12, 13 and 14) and a field named after it, so the
             // result shows which pages were built. Just type 0 comes through, as P0; the document
             // type is left at the fixture's default, which matters for the legality test below.
             for (int type : {0, 2, 3, 4}) {
                 auto* page = static_cast<BuildXmlTest&>(f).NewPage(std::uint16_t(10 + type));
                 page->m_nSupplementType = type;
                 doc.AddChild(page);
                 page->AddChild(static_cast<BuildXmlTest&>(f).Edit(page, 1, QStringLiteral("P%1").arg(type)));
             }
         },
         true, "<R><P0/></R>"},
        {"heads of one name share their element",
         [](CDocFixture& f, CKvrEditorDoc& doc) {
             auto& t = static_cast<BuildXmlTest&>(f);
             auto* page = t.NewPage(1);
             doc.AddChild(page);
             // Plain control nodes (a group writes a repeated head once).
             auto* head1 = t.Make<CPlainHeadNode>(page, 1, QStringLiteral("Rovat"), kTagHead);
             auto* head2 = t.Make<CPlainHeadNode>(page, 2, QStringLiteral("Rovat"), kTagHead);
             page->AddChild(head1);
             page->AddChild(head2);
             head1->AddChild(t.Edit(page, 3, QStringLiteral("A"), QStringLiteral("1")));
             head2->AddChild(t.Edit(page, 4, QStringLiteral("B"), QStringLiteral("2")));
         },
         true, "<R><Rovat><A/><B/></Rovat></R>"},
        {"attribute controls and the XML attribute on the element",
         [](CDocFixture& f, CKvrEditorDoc& doc) {
             auto& t = static_cast<BuildXmlTest&>(f);
             auto* page = t.NewPage(1);
             doc.AddChild(page);
             auto* head = t.Group(page, 1, QStringLiteral("Rovat"), kTagSingleHead);
             // The head's own attribute pair is written first, before the attribute controls.
             head->m_strXmlAttrName = QStringLiteral("típus");
             head->m_strXmlAttrValue = QStringLiteral("új");
             // An attribute control supplies its XML name and its value, giving rovat="7". In
             // contrast to child fields, the value is written in a full build too.
             auto* number = t.Edit(page, 2, QStringLiteral("rovat"), QStringLiteral("7"), kTagAttributum);
             // This control is attached in the same way and has a value, but its tag type keeps it
             // out of the element.
             auto* invalid = t.Edit(page, 3, QStringLiteral("rejtett"), QStringLiteral("x"), kTagInvalid);
             page->AddChild(head);
             // Attribute controls are attached with their own call and not with AddChild; they end
             // up on the head's start tag instead of as child elements.
             head->AddAttributeControl(number);
             head->AddAttributeControl(invalid);
         },
         true, "<R><Rovat típus=\"új\" rovat=\"7\"/></R>"},
        {"a new case gets ÚjCgtÜgy",
         [](CDocFixture& f, CKvrEditorDoc& doc) {
             auto& t = static_cast<BuildXmlTest&>(f);
             auto* page = t.NewPage(1);
             doc.AddChild(page);
             // This head has no case number below it, so the build adds the "igen" element by
             // itself.
             page->AddChild(t.Make<CPlainHeadNode>(page, 1, QStringLiteral("cgt:CgtÜgyAdatai"), kTagSingleHead));
             // A case number field below the head is enough to suppress the added element, though
             // the full build writes the number's element empty. The two heads also keep separate
             // elements despite their equal names: they are single heads, unlike the two Rovat
             // heads above.
             auto* withNumber = t.Make<CPlainHeadNode>(page, 2, QStringLiteral("cgt:CgtÜgyAdatai"), kTagSingleHead);
             page->AddChild(withNumber);
             withNumber->AddChild(t.Edit(page, 3, QStringLiteral("cgt:CgtÜgyszám"), QStringLiteral("1")));
         },
         true,
         "<R><cgt:CgtÜgyAdatai><cgt:ÚjCgtÜgy>igen</cgt:ÚjCgtÜgy></cgt:CgtÜgyAdatai>"
         "<cgt:CgtÜgyAdatai><cgt:CgtÜgyszám/></cgt:CgtÜgyAdatai></R>"},
        {"XML node attributes are not written by a full build",
         [](CDocFixture&, CKvrEditorDoc& doc) {
             auto* section = new CKvrNode(QStringLiteral("S"));
             // A full build drops this attribute. The marked-branch test below shows a partial
             // build writing one.
             section->SetAttribute(QStringLiteral("a"), QStringLiteral("1"));
             doc.AddChild(section);
         },
         true, "<R><S/></R>"},
        {"empty optional controls build nothing in a partial build",
         [](CDocFixture& f, CKvrEditorDoc& doc) {
             auto& t = static_cast<BuildXmlTest&>(f);
             auto* page = t.NewPage(1);
             doc.AddChild(page);
             auto* group = t.Group(page, 1, QStringLiteral("G"));
             page->AddChild(group);
             // The field is marked required but holds no value. It writes nothing in a partial
             // build, and the group, left without content, disappears with it.
             auto* required = t.Edit(page, 2, QStringLiteral("Kötelező"));
             required->m_eXmlTagRequired = kRequired;
             group->AddChild(required);
         },
         false, "<R/>"},
        {"an empty first child stops the rest",
         [](CDocFixture& f, CKvrEditorDoc& doc) {
             auto& t = static_cast<BuildXmlTest&>(f);
             auto* page = t.NewPage(1);
             doc.AddChild(page);
             auto* group = t.Group(page, 1, QStringLiteral("G"));
             // With the break set, an empty first child ends the group. The second field is
             // required and filled, which would be enough to build it otherwise, yet it is not
             // reached and G is left out as a whole.
             group->m_eXmlTagBreak = 1;
             page->AddChild(group);
             group->AddChild(t.Edit(page, 2, QStringLiteral("Első")));
             auto* second = t.Edit(page, 3, QStringLiteral("Második"), QStringLiteral("x"));
             second->m_eXmlTagRequired = kRequired;
             group->AddChild(second);
             // Another group without the break builds its filled child.
             auto* other = t.Group(page, 4, QStringLiteral("H"));
             page->AddChild(other);
             other->AddChild(t.Edit(page, 5, QStringLiteral("Első")));
             auto* filled = t.Edit(page, 6, QStringLiteral("Második"), QStringLiteral("x"));
             filled->m_eXmlTagRequired = kRequired;
             other->AddChild(filled);
         },
         false, "<R><H><Második>x</Második></H></R>"},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest runs SetUp and TearDown once around the whole test body, so the rows have to
        // renew the fixture themselves; otherwise the nodes of one row would show up in the next.
        // The last row is cleaned up by the framework's own TearDown.
        TearDown();
        SetUp();
        // Set again in each round, after SetUp, because the document belongs to the renewed
        // fixture. It names the root element of every expected string.
        m_doc->m_strXmlName = QStringLiteral("R");
        c.make(*this, *m_doc);
        EXPECT_EQ(Build(c.all), QString::fromUtf8(c.expected));
    }
}

// The counterpart of the "supplement pages stay out" row: a page of type 2 was left out there, and
// with this document type it is built.
TEST_F(BuildXmlTest, SupplementPagesBuiltForTheLegalityProcedure)
{
    m_doc->m_eFormDocType = kFormCompanyLegality;
    m_doc->m_strXmlName = QStringLiteral("R");
    auto* page = NewPage(1);
    page->m_nSupplementType = 2;
    m_doc->AddChild(page);
    page->AddChild(Edit(page, 1, QStringLiteral("P")));
    EXPECT_EQ(Build(true), QStringLiteral("<R><P/></R>"));
}

// Marks narrow a partial build to one path. The tree has two filled heads under the same page, so
// the first build, with one head marked, and the second, without marks, give different texts.
TEST_F(BuildXmlTest, MarkedBranchBuildsOnlyThePathAndClearsTheMarks)
{
    m_doc->m_strXmlName = QStringLiteral("R");
    auto* section = new CKvrNode(QStringLiteral("S"));
    section->SetAttribute(QStringLiteral("v"), QStringLiteral("1"));
    m_doc->AddChild(section);
    auto* page = NewPage(1);
    section->AddChild(page);
    auto* head1 = Group(page, 1, QStringLiteral("Rovat1"), kTagHead);
    auto* head2 = Group(page, 2, QStringLiteral("Rovat2"), kTagHead);
    page->AddChild(head1);
    page->AddChild(head2);
    // Leaf types write their own elements; with the node's rule a required leaf stands in.
    auto* one = Edit(page, 3, QStringLiteral("Egy"), QStringLiteral("x"));
    auto* two = Edit(page, 4, QStringLiteral("Kettő"), QStringLiteral("y"));
    one->m_eXmlTagRequired = kRequired;
    two->m_eXmlTagRequired = kRequired;
    head1->AddChild(one);
    head2->AddChild(two);

    // Marking a head also records the way to it from above: each parent remembers the child that
    // leads there, from the document through the section and the page down to the head.
    head1->MarkPath();
    EXPECT_TRUE(head1->m_bMarked);
    EXPECT_EQ(m_doc->m_pCurrentChild, section);
    // Only the marked head; the attribute of the XML node below the root is written in a
    // partial build.
    EXPECT_EQ(Build(false), QStringLiteral("<R><S v=\"1\"><Rovat1><Egy>x</Egy></Rovat1></S></R>"));
    // The build uses up the marks at every level. If one stayed behind, the next partial build
    // would silently leave out the other head.
    EXPECT_FALSE(head1->m_bMarked);
    EXPECT_EQ(m_doc->m_pCurrentChild, nullptr);
    EXPECT_EQ(section->m_pCurrentChild, nullptr);
    EXPECT_EQ(page->m_pCurrentChild, nullptr);
    // Without marks a partial build takes every branch with content.
    EXPECT_EQ(Build(false), QStringLiteral("<R><S v=\"1\"><Rovat1><Egy>x</Egy></Rovat1><Rovat2><Kettő>y</Kettő></Rovat2></S></R>"));
}

// A "new sub-head" check under a head makes the head's Alrovat element carry repeat="1". The check
// itself writes no element.
TEST_F(BuildXmlTest, NewSubHeadCheckSetsRepeat)
{
    m_doc->m_strXmlName = QStringLiteral("R");
    auto* page = NewPage(1);
    m_doc->AddChild(page);
    auto* head = Group(page, 1, QStringLiteral("Rovat"), kTagHead);
    page->AddChild(head);
    head->AddChild(Group(page, 2, QStringLiteral("Alrovat")));
    auto* check = Make<CVyxCtrlCheck>(page, 3);
    check->m_eHeadType = CVyxCtrlCheck::kHeadNewSubHead;
    // Entered in the page's list by hand, since the head type was set after the control had been
    // made.
    page->m_HeadChecks.push_back(check);
    head->AddChild(check);
    EXPECT_EQ(Build(true), QStringLiteral("<R><Rovat><Alrovat repeat=\"1\"/></Rovat></R>"));
}

// ---------------------------------------------------------------------------------------------
// SetFromXML

class SetFromXmlTest : public CDocFixture
{
};

// The walk matches element names with the namespace prefix put aside on either side: "Név" finds
// "cgt:Név", and "x:Cím" finds "Cím".
TEST_F(SetFromXmlTest, NamesWithAndWithoutPrefixAndRepeatedRepresentatives)
{
    auto* page = NewPage(1);
    auto* head = Group(page, 1, QStringLiteral("Rovat"), kTagSingleHead);
    auto* plain = Edit(page, 2, QStringLiteral("Név"));          // found as "cgt:Név"
    auto* prefixed = Edit(page, 3, QStringLiteral("x:Cím"));     // found as "Cím"
    // Starts with a value and has no element in the XML, so the reset becomes visible.
    auto* missing = Edit(page, 4, QStringLiteral("Nincs"), QStringLiteral("régi"));
    // Two controls with one name, to be filled from two elements with that name. Because a matched
    // element is taken out of the tree, the second control finds the second element and not the
    // first one again.
    auto* rep1 = Group(page, 5, QStringLiteral("KépviselőAdatai"));
    auto* rep2 = Group(page, 6, QStringLiteral("KépviselőAdatai"));
    auto* name1 = Edit(page, 7, QStringLiteral("N"));
    auto* name2 = Edit(page, 8, QStringLiteral("N"));
    for (CKvrNode* child : std::initializer_list<CKvrNode*>{plain, prefixed, missing, rep1, rep2})
        head->AddChild(child);
    rep1->AddChild(name1);
    rep2->AddChild(name2);

    // The values reach the leaf controls through their own SetFromXML (their types); here the
    // node walk is checked: which elements were matched and which controls were reset.
    XMLNode* root = Parse(QStringLiteral("<Rovat><cgt:Név>a</cgt:Név><Cím>b</Cím>"
                                         "<KépviselőAdatai><N>1</N></KépviselőAdatai>"
                                         "<KépviselőAdatai><N>2</N></KépviselőAdatai></Rovat>"));
    ASSERT_NE(root, nullptr);
    // This changes the parsed tree: the representatives' elements are gone afterwards while the
    // plain ones stay. A caller that needs the XML whole has to keep a copy.
    head->SetFromXML(m_doc->Xml(), root);
    EXPECT_EQ(missing->m_strValue, QString()); // reset to its (empty) default
    // Both representative elements were consumed, one by each control.
    EXPECT_EQ(Text(root), QStringLiteral("<Rovat><cgt:Név>a</cgt:Név><Cím>b</Cím></Rovat>"));
}

// ---------------------------------------------------------------------------------------------
// SetRequired gates

class SetRequiredTest : public CDocFixture
{
};

// SetRequired works from version 1.1.5 on; 1.1.4 and below return false. Designer mode and a
// read-only document each close the gate too, even with the later version "2.0".
TEST_F(SetRequiredTest, GatesOfDesignerModeReadOnlyAndVersion)
{
    struct Case
    {
        const char* version;
        bool designer;
        bool readOnly;
        bool expected;
    };
    const Case cases[] = {
        {"1.1.5", false, false, true},
        {"1.1.4", false, false, false},
        {"1.1.3", false, false, false},
        {"2.0", true, false, false},
        {"2.0", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        TearDown();
        SetUp();
        m_doc->m_strVersion = QString::fromLatin1(c.version);
        m_doc->m_bReadOnly = c.readOnly;
        auto* page = NewPage(1);
        auto* edit = Edit(page, 1, QStringLiteral("A"));
        edit->m_eRequiredInCheck = kRequired;
        page->AddChild(edit);
        // The flag is global and outlives the fixture, so it is put back at the end of each round.
        // The checks between are EXPECT, not ASSERT, so a failing one does not skip that reset.
        g_bDesignerMode = c.designer;
        EXPECT_EQ(page->SetRequired(), c.expected);
        // The call is made on the page and the state is read from the field: the page passes the
        // request down to its children. With a closed gate the field keeps state 0.
        EXPECT_EQ(edit->m_nRequiredState, c.expected ? 1 : 0);
        g_bDesignerMode = false;
    }
}

// ---------------------------------------------------------------------------------------------
// head navigation

class HeadNavigationTest : public CDocFixture
{
};

// The chain is page, head, sequence head, then the fields, so each lookup has two heads to choose
// from on its way up.
TEST_F(HeadNavigationTest, HeadsSubheadsSerialNumbersAndPaths)
{
    auto* page = NewPage(1);
    auto* head = Group(page, 1, QStringLiteral("ck:KisadózóiNyilatkozat"), kTagHead);
    auto* rovat = Edit(page, 2, QStringLiteral("rovat"), {}, kTagAttributum);
    // Set as the default while the value stays empty: GetRovatNumber still returns "12".
    rovat->m_strDefault = QStringLiteral("12");
    auto* sequence = Group(page, 3, QStringLiteral("Alrovat"), kTagHeadSequence);
    auto* serial = Edit(page, 4, QStringLiteral("sorszám"), QStringLiteral("3"));
    auto* leaf = Edit(page, 5, QStringLiteral("Név"));
    page->AddChild(head);
    head->AddAttributeControl(rovat);
    head->AddChild(sequence);
    sequence->AddChild(serial);
    sequence->AddChild(leaf);

    // With false the search passes over sequence heads and goes on to the enclosing head; with
    // true the nearest one, the sequence, counts as well.
    EXPECT_EQ(leaf->GetHead(false), head);
    EXPECT_EQ(leaf->GetHead(true), sequence);
    EXPECT_EQ(head->GetRovatNumber(), QStringLiteral("12"));
    EXPECT_EQ(head->GetSubhead(), sequence);
    // The child "sorszám" counts only for this head's name.
    EXPECT_EQ(head->GetSorszam(), QStringLiteral("3"));
    // Just the name changes, while the serial field stays where it was, and it is no longer found.
    // The name is restored because the full path below contains it.
    head->m_strXmlName = QStringLiteral("Más");
    EXPECT_EQ(head->GetSorszamControl(), nullptr);
    head->m_strXmlName = QStringLiteral("ck:KisadózóiNyilatkozat");

    QString path;
    // With false the path starts below the enclosing head, whose own name is left out.
    leaf->GetXmlPath(path, false);
    EXPECT_EQ(path, QStringLiteral("Alrovat/Név"));
    m_doc->m_strXmlName = QStringLiteral("R");
    // The page joins the document only now, since the full path has to climb to the root element.
    // The page itself adds no step to the path.
    m_doc->AddChild(page);
    // The variable still holds the short path; the expected text shows that it is replaced, not
    // extended.
    leaf->GetXmlPath(path, true);
    EXPECT_EQ(path, QStringLiteral("R/ck:KisadózóiNyilatkozat/Alrovat/Név"));
}

// The name decides whether a child is the sub-head: a prefix up to the colon is ignored and a
// trailing digit accepted, but "Alrovat" has to stand at the start of what remains, so "XAlrovat"
// fails.
TEST_F(HeadNavigationTest, SubheadNames)
{
    const std::pair<const char*, bool> names[] = {
        {"Alrovat", true}, {"Alrovat1", true}, {"r13:Alrovat", true}, {"XAlrovat", false}, {"Rovat", false}};
    for (const auto& [name, expected] : names) {
        SCOPED_TRACE(name);
        TearDown();
        SetUp();
        auto* page = NewPage(1);
        auto* head = Group(page, 1, QStringLiteral("H"), kTagHead);
        auto* child = Group(page, 2, QString::fromUtf8(name));
        page->AddChild(head);
        head->AddChild(child);
        // Compared with the child instead of tested for null, so a wrong control returned would
        // count as not found.
        EXPECT_EQ(head->GetSubhead() == child, expected);
    }
}

// The subtree's rectangle covers the group and its child, but its left edge is a fixed 50 and does
// not come from either control. The other three edges are those of the two full rectangles united.
TEST_F(HeadNavigationTest, SubtreeRectReachesTheLeftEdge)
{
    auto* page = NewPage(1);
    auto* group = Group(page, 1, QStringLiteral("G"));
    group->m_rcPos = CVyxRect{10000, 20000, 12000, 19000};
    auto* child = Edit(page, 2, QStringLiteral("A"));
    child->m_rcPos = CVyxRect{11000, 18000, 15000, 17000};
    group->AddChild(child);
    QRect rect;
    group->GetSubtreeRect(rect);
    EXPECT_EQ(rect.left(), 50);
    const QRect both = KvrControlFullRect(group).united(KvrControlFullRect(child));
    EXPECT_EQ(rect.right(), both.right());
    EXPECT_EQ(rect.top(), both.top());
    EXPECT_EQ(rect.bottom(), both.bottom());
}

// The search starts at a head on page 1 and follows the "continue" checks to further pages. The
// pages here lead back to each other: page 1, cont1, page 2, cont2, page 1.
TEST_F(HeadNavigationTest, NewSubHeadCheckFoundThroughContinuePagesAndRings)
{
    auto* page1 = NewPage(1);
    auto* page2 = NewPage(2);
    auto* head1 = Group(page1, 1, QStringLiteral("Rovat"), kTagHead);
    page1->AddChild(head1);
    auto* cont1 = Make<CVyxCtrlCheck>(page1, 2);
    cont1->m_eHeadType = CVyxCtrlCheck::kHeadContinue;
    auto* head2 = Group(page2, 1, QStringLiteral("Rovat"), kTagHead);
    page2->AddChild(head2);
    auto* cont2 = Make<CVyxCtrlCheck>(page2, 2);
    cont2->m_eHeadType = CVyxCtrlCheck::kHeadContinue;
    // The head checks were registered before their HeadType was set.
    page1->m_HeadChecks = {cont1};
    page2->m_HeadChecks = {cont2};
    cont1->AddChild(page2);
    cont2->AddChild(page1); // a ring of continuation pages
    // No page has the wanted check yet, so the search must go round the whole ring, notice that it
    // has been there, and end with null instead of running on.
    EXPECT_EQ(head1->FindNewSubHeadCheck(), nullptr);

    auto* newSub = Make<CVyxCtrlCheck>(page2, 3);
    newSub->m_eHeadType = CVyxCtrlCheck::kHeadNewSubHead;
    head2->AddChild(newSub);
    page2->m_HeadChecks.push_back(newSub);
    // The check sits under the head of the same name on page 2 and is found from page 1.
    EXPECT_EQ(head1->FindNewSubHeadCheck(), newSub);
    // The ring is cut by hand before the fixture is torn down. Clearing the list removes the
    // pointer downwards only, so the page's parent pointer has to be reset separately; a walk in
    // either direction would otherwise go in circles.
    cont2->m_Children.clear();
    page1->m_pParent = nullptr;
}

// ---------------------------------------------------------------------------------------------
// structure-tree images

class StateImageTest : public CDocFixture
{
};

// Parent items are worked out from the tree's items alone; the two heads are not linked to each
// other or to the page with AddChild.
TEST_F(StateImageTest, ParentsShowTheHighestChildImageCountingAboveThreeAsOne)
{
    auto* page = NewPage(1);
    auto* head = Group(page, 1, QStringLiteral("Rovat"), kTagHead);
    auto* other = Group(page, 2, QStringLiteral("Rovat2"), kTagHead);
    CFakeStructureTree tree;
    const HSTRUCTITEM top = tree.Add(0, nullptr);
    const HSTRUCTITEM mid = tree.Add(top, nullptr);
    tree.Add(mid, head);
    tree.Add(mid, other, 5);

    head->SetHeadStateImageIdx(&tree, 2);
    EXPECT_EQ(head->m_nStateImage, 2);
    EXPECT_EQ(tree.GetItemImage(head->m_hTreeItem), 2);
    EXPECT_EQ(tree.GetItemImage(mid), 2); // 2 and 5 (counted as 1)
    EXPECT_EQ(tree.GetItemImage(top), 2);

    head->SetHeadStateImageIdx(&tree, 4);
    // 4 counts as 1, and so does the sibling's 5, so the parent drops from 2 to 1 while the head's
    // own item shows 4.
    EXPECT_EQ(tree.GetItemImage(mid), 1);
    // A negative image shows the stored one again.
    head->SetHeadStateImageIdx(&tree, -1);
    EXPECT_EQ(tree.GetItemImage(head->m_hTreeItem), 4);
}

// A head with this name passes its image up unchanged as far as the item of the Alrovat control,
// through the item between that has no node. The usual maximum applies again above it.
TEST_F(StateImageTest, NamedHeadsCarryTheirImageUpToTheSubhead)
{
    auto* page = NewPage(1);
    auto* alrovat = Group(page, 1, QStringLiteral("Alrovat"));
    auto* head = Group(page, 2, QStringLiteral("KézbesítésiMegbízott"), kTagHead);
    CFakeStructureTree tree;
    const HSTRUCTITEM top = tree.Add(0, nullptr);
    const HSTRUCTITEM sub = tree.Add(top, alrovat);
    const HSTRUCTITEM between = tree.Add(sub, nullptr);
    tree.Add(between, head);
    tree.Add(top, nullptr, 3);

    head->SetHeadStateImageIdx(&tree, 2);
    EXPECT_EQ(tree.GetItemImage(between), 2);
    EXPECT_EQ(tree.GetItemImage(sub), 2);
    // Above the sub-head the usual maximum: the sibling's 3 wins.
    EXPECT_EQ(tree.GetItemImage(top), 3);
}

// A sub-head's image is stored on the head too and set on the head's item directly. The maximum
// rule would have given 3 there because of the other sub-head.
TEST_F(StateImageTest, SubheadImageGoesToTheHeadAndThroughTheRepresentativesItem)
{
    auto* page = NewPage(1);
    auto* head = Group(page, 1, QStringLiteral("r13:KépviseletreJogosultak"), kTagHead);
    auto* subhead = Group(page, 2, QStringLiteral("Alrovat"));
    page->AddChild(head);
    head->AddChild(subhead);
    CFakeStructureTree tree;
    const HSTRUCTITEM top = tree.Add(0, nullptr);
    const HSTRUCTITEM headItem = tree.Add(top, head, 1);
    tree.Add(headItem, subhead);
    tree.Add(headItem, nullptr, 3); // another sub-head's item

    subhead->SetSubheadStateImageIdx(&tree, head, 2);
    EXPECT_EQ(subhead->m_nStateImage, 2);
    EXPECT_EQ(head->m_nStateImage, 2);
    EXPECT_EQ(tree.GetItemImage(subhead->m_hTreeItem), 2);
    // The head's item got the image first; above it the usual maximum.
    ASSERT_GE(tree.m_calls.size(), 2u);
    // The fake tree logs item and image in the order they were set, and adding items is not
    // logged, so the first entry is the head's item. The top item's 2 follows from it: the maximum
    // over its one child.
    EXPECT_EQ(tree.m_calls[0], std::make_pair(headItem, 2));
    EXPECT_EQ(tree.GetItemImage(top), 2);
}

// The walk runs over the page's children in order. It skips B, which has no head tag, and ends at
// D, which belongs to page 2, so E is not reached although it is a head of this page.
TEST_F(HeadNavigationTest, HeadsOfAPageStopAtAnotherPagesControl)
{
    auto* page = NewPage(1);
    auto* other = NewPage(2);
    auto* head = Group(page, 1, QStringLiteral("A"), kTagHead);
    auto* plain = Group(page, 2, QStringLiteral("B"));
    auto* sequence = Group(page, 3, QStringLiteral("C"), kTagHeadSequence);
    auto* foreign = Group(other, 4, QStringLiteral("D"), kTagHead);
    auto* after = Group(page, 5, QStringLiteral("E"), kTagSingleHead);
    for (CKvrNode* child : std::initializer_list<CKvrNode*>{head, plain, sequence, foreign, after})
        page->m_Children.push_back(child);
    // The caller keeps the position between calls. GetFirstHead starts over, which is why the
    // second round finds the first head again after the walk had ended.
    int iterator = 0;
    EXPECT_EQ(page->GetFirstHead(iterator, true), head);
    EXPECT_EQ(page->GetNextHead(iterator, true), sequence);
    EXPECT_EQ(page->GetNextHead(iterator, true), nullptr);
    // With false the sequence head C is passed over as well, and the next item, D, ends the walk.
    EXPECT_EQ(page->GetFirstHead(iterator, false), head);
    EXPECT_EQ(page->GetNextHead(iterator, false), nullptr);
    // The children were put in the list directly, without AddChild, so they are taken out the same
    // way before the fixture is torn down.
    page->m_Children.clear();
}
