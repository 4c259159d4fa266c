// The page definition and page data elements and the node structure of a page.

#include "PageTestSupport.h"

#include "EmfFixture.h"
#include "core/ThrownText.h"

#include <QByteArray>

using pagetest::CDocFixture;

namespace {

// Checks how a page is written to XML and read back: its attributes, its background metafiles, its
// filled-in data and the tree that links its controls. A test builds pages in the fixture's
// document, saves them or parses hand-written XML, loads the result and compares fields or the
// written text. Elements that a test parses or saves itself are mostly deleted through the
// document's Xml() while that document still exists. In the structure tests the number at the end
// of a name such as Group_0001 is the id of a control on the page, and a structure that cannot be
// used is built anew from the controls' rectangles and tab order.
QByteArray TestEmf(int width = 21000, int height = 29700, int rectangles = 3)
{
    const std::vector<unsigned char> bytes = MakeTestEmf(width, height, rectangles);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

} // namespace

class PageXmlTest : public CDocFixture
{
protected:
    // A designer page (PageId 0) with a few controls and a structure linking them.
    CDocPageSettings* DesignerPage()
    {
        auto* page = new CDocPageSettings(0, m_doc.get(), m_doc->NewBackgrounds());
        m_doc->m_DesignerPages.push_back(page);
        page->m_fPaperHeight = 29700;
        page->m_fPaperWidth = 21000;
        return page;
    }
    XMLNode* Child(XMLNode* node, const char16_t* name)
    {
        // Starts as null, so a caller can test for an element that was not found.
        XMLNode* found = nullptr;
        m_doc->Xml().FindNode(node, found, name);
        return found;
    }
    // An attribute that is missing and one that is empty both come back as an empty string, so a
    // test using this helper cannot tell them apart.
    QString Attr(XMLNode* node, const char16_t* name)
    {
        QString value;
        m_doc->Xml().GetAttribute(node, name, value);
        return value;
    }
};

TEST_F(PageXmlTest, AttributesInOrderWithRealsInTheCLocale)
{
    auto* page = DesignerPage();
    // Page numbers count from 0 in memory and from 1 in the XML, so 2 is written as "3".
    page->m_nPageNum = 2;
    // A fraction shows the decimal sign, which must be a point whatever the system's language. The
    // value 1250.5 is exact in a float, so the six decimals come out without rounding noise.
    page->m_fLeftMargin = 1250.5f;
    page->m_strPageName = QStringLiteral("Első oldal");
    const QString text = Text(page->SaveToXml(false));
    EXPECT_TRUE(text.startsWith(QStringLiteral(
        "<Page PageNum=\"3\" PageName=\"Első oldal\" Supplement=\"0\" GroupType=\"\" PaperHeight=\"29700.000000\" "
        "PaperWidth=\"21000.000000\" LeftMargin=\"1250.500000\" TopMargin=\"0.000000\" RightMargin=\"0.000000\" "
        "BottomMargin=\"0.000000\" Orientation=\"1\"><Background MetaLen=\"0\"/><Controls/>"
        "<Header MetaLen=\"0\"/><Footer MetaLen=\"0\"/><Structure/></Page>")))
        << text.toStdString();
}

TEST_F(PageXmlTest, EmbeddedMetafilesReadBackAndTurnIntoTheFileForm)
{
    const QByteArray background = TestEmf();
    // Differs from the background in size and content, so swapping the two slots would show when
    // they are read back.
    const QByteArray header = TestEmf(15000, 2000, 1);
    auto* source = DesignerPage();
    source->m_pBackgrounds->SetMeta(PageBackgrounds::kPage, background);
    source->m_pBackgrounds->SetMeta(PageBackgrounds::kHeader, header);
    source->m_fHeaderHorPos = 10;
    source->m_fHeaderVertPos = 20;
    Edit(source, 1001, QStringLiteral("Név"));
    // With true the metafiles are written into the element itself. A filled background then has no
    // MetaLen attribute, while the empty footer still gets MetaLen 0.
    XMLNode* element = source->SaveToXml(true);
    XMLNode* backgroundElement = Child(element, u"Background");
    ASSERT_NE(backgroundElement, nullptr);
    EXPECT_EQ(Attr(backgroundElement, u"MetaLen"), QString());
    EXPECT_EQ(Attr(Child(element, u"Footer"), u"MetaLen"), QStringLiteral("0"));
    EXPECT_EQ(Attr(Child(element, u"Header"), u"VertPos"), QStringLiteral("20.000000"));

    auto* target = DesignerPage();
    // Loading also changes the element it reads: the embedded content is taken out and MetaLen is
    // set to the number of bytes. The checks on backgroundElement below depend on this and cannot
    // be moved above the call.
    target->LoadFromXml(m_doc.get(), element, false);
    EXPECT_EQ(target->m_pBackgrounds->m_Meta[PageBackgrounds::kPage], background);
    EXPECT_EQ(target->m_pBackgrounds->m_Meta[PageBackgrounds::kHeader], header);
    EXPECT_FALSE(target->m_pBackgrounds->HasMeta(PageBackgrounds::kFooter));
    EXPECT_EQ(target->m_fHeaderVertPos, 20.0f);
    EXPECT_EQ(Attr(backgroundElement, u"MetaLen"), QString::number(background.size()));
    EXPECT_TRUE(backgroundElement->HasNoChildren());
    EXPECT_EQ(target->GetControlCount(), 1);
    m_doc->Xml().DeleteNode(element);
}

TEST_F(PageXmlTest, BadBase64LeavesThePageAsItWas)
{
    auto* page = DesignerPage();
    page->m_strPageName = QStringLiteral("Marad");
    Edit(page, 1001, QStringLiteral("Név"));
    // The background text has 4 characters and is acceptable; the header text has 7 and is not.
    // Because the good part comes first, a loader that stored values while reading would already
    // have changed the page when it fails.
    XMLNode* element = Parse(QStringLiteral("<Page PageName=\"Új\"><Background>QUJD</Background>"
                                            "<Header>QUJDRA=</Header></Page>"));
    try {
        page->LoadFromXml(m_doc.get(), element, false);
        ADD_FAILURE() << "no exception";
    } catch (const CThrownText& e) {
        // The exception is caught by hand, instead of with EXPECT_THROW, so that its text can be
        // compared.
        EXPECT_EQ(e.Text(), QStringLiteral("Invalid source, size is not a multiple of 4"));
    }
    EXPECT_EQ(page->m_strPageName, QStringLiteral("Marad"));
    EXPECT_EQ(page->GetControlCount(), 1);
    // The old controls must still be there too, so everything has to be decoded before the page is
    // cleared.
    EXPECT_NE(page->FindControlByID(1001), nullptr);
    m_doc->Xml().DeleteNode(element);
}

TEST_F(PageXmlTest, MissingAttributesKeepOrEmptyValues)
{
    auto* page = DesignerPage();
    page->m_nPageNum = 4;
    page->m_strGroupType = QStringLiteral("G");
    page->m_nSupplementType = 2;
    // Missing attributes are not treated alike: PageNum, Supplement and PaperWidth keep the page's
    // values, while GroupType is emptied. PaperHeight is present but is not a number and becomes
    // 0.
    XMLNode* element = Parse(QStringLiteral("<Page PageName=\"x\" PaperHeight=\"abc\" Orientation=\"2\"/>"));
    page->LoadFromXml(m_doc.get(), element, false);
    // The kept number is not reduced by one either; that happens only to a value read from the
    // XML, such as 7 becoming 6 below.
    EXPECT_EQ(page->m_nPageNum, 4);
    EXPECT_EQ(page->m_strPageName, QStringLiteral("x"));
    EXPECT_EQ(page->m_strGroupType, QString());
    EXPECT_EQ(page->m_nSupplementType, 2);
    EXPECT_EQ(page->m_fPaperHeight, 0.0f);
    EXPECT_EQ(page->m_fPaperWidth, 21000.0f);
    EXPECT_EQ(page->m_nOrientation, 2);
    m_doc->Xml().DeleteNode(element);

    // Documents below "1.1.3" keep no page names.
    m_doc->m_strVersion = QStringLiteral("1.1.2");
    element = Parse(QStringLiteral("<Page PageName=\"x\" PageNum=\"7\"/>"));
    page->LoadFromXml(m_doc.get(), element, false);
    EXPECT_EQ(page->m_strPageName, QString());
    EXPECT_EQ(page->m_nPageNum, 6);
    m_doc->Xml().DeleteNode(element);
}

TEST_F(PageXmlTest, RenumberingGivesFreshIdsAndKeepsTheStructure)
{
    auto* existing = DesignerPage();
    // The only id in use in the document, and on a different page than the one loaded later. The
    // new ids continue after it: the group's 5 becomes 1208 and the edit's 6 becomes 1209.
    Edit(existing, 1207, QStringLiteral("Máshol"));
    // This page is not added to the document's list, so the test has to delete it itself.
    auto* source = new CDocPageSettings(0, m_doc.get(), m_doc->NewBackgrounds());
    auto* group = Group(source, 5, QStringLiteral("Rovat"), kTagHead);
    auto* edit = Edit(source, 6, QStringLiteral("Név"));
    source->AddChild(group);
    group->AddChild(edit);
    source->m_nPageNum = 3;
    XMLNode* element = source->SaveToXml(true);
    // Deleted before loading, so the pasted page can only be built from the element.
    delete source;

    auto* pasted = DesignerPage();
    pasted->m_nPageNum = 1;
    // With true the controls get new ids and the page keeps its own number: the element says 4,
    // yet the page stays at 1.
    pasted->LoadFromXml(m_doc.get(), element, true);
    m_doc->Xml().DeleteNode(element);
    EXPECT_EQ(pasted->m_nPageNum, 1);
    ASSERT_EQ(pasted->GetControlCount(), 2);
    EXPECT_NE(pasted->FindControlByID(1208), nullptr);
    EXPECT_NE(pasted->FindControlByID(1209), nullptr);
    EXPECT_EQ(pasted->FindControlByID(5), nullptr);
    ASSERT_EQ(pasted->m_Children.size(), 1u);
    // The structure in the XML still names the old ids 5 and 6. They must be translated together
    // with the controls, or the links would point to nothing.
    EXPECT_EQ(pasted->m_Children[0], pasted->FindControlByID(1208));
    ASSERT_EQ(pasted->m_Children[0]->m_Children.size(), 1u);
    EXPECT_EQ(pasted->m_Children[0]->m_Children[0], pasted->FindControlByID(1209));
}

TEST_F(PageXmlTest, PageDataRoundTripAndMissingValues)
{
    auto* page = NewPage(12);
    page->m_nTemplatePage = 3;
    // Only the lower 16 bits are written: 0x12345 becomes 0x2345, which is 9029.
    page->m_nControlAndPage = 0x12345;
    page->m_bSupplement = true;
    auto* edit = Edit(page, 1001, QStringLiteral("Név"), QStringLiteral("érték"));
    const QString written = Text(page->WritePageData(true));
    EXPECT_TRUE(written.startsWith(QStringLiteral("<PageData PageNum=\"4\" ControlAndPage=\"9029\" Modified=\"1\" "
                                                  "PageId=\"12\" Supplement=\"1\"><ControlData")))
        << written.toStdString();

    // An unknown control, a missing PageNum and a missing ControlAndPage.
    XMLNode* data = Parse(QStringLiteral("<PageData Supplement=\"0\"><ControlData Type=\"32838\" ID=\"999\"/>"
                                         "<ControlData Type=\"32838\" ID=\"1001\" Name=\"\" EnEdit=\"1\"/></PageData>"));
    // The entry for the unknown control 999 is passed over, and reading goes on with the next one.
    // A missing ControlAndPage becomes 0, while a missing PageNum or PageId leaves the value as it
    // was.
    page->ReadPageData(data, true);
    EXPECT_EQ(page->m_nTemplatePage, 3); // unchanged, not decreased again
    EXPECT_EQ(page->m_nControlAndPage, 0u);
    EXPECT_FALSE(page->m_bSupplement);
    EXPECT_EQ(page->m_nPageId, 12);
    EXPECT_FALSE(edit->m_bEnEdit);
    m_doc->Xml().DeleteNode(data);

    data = Parse(QStringLiteral("<PageData PageNum=\"2\"/>"));
    page->ReadPageData(data, false);
    // A number that is present is converted as in the page definition, so "2" is stored as 1.
    EXPECT_EQ(page->m_nTemplatePage, 1);
    m_doc->Xml().DeleteNode(data);
}

// ---------------------------------------------------------------------------------------------
// Structure

class StructureTest : public PageXmlTest
{
protected:
    // Page 1 with Group_0001 > Edit_0002 (+ attribute Edit_0003), Edit_0004 at the top.
    CDocPageSettings* Page()
    {
        auto* page = NewPage(1);
        Group(page, 1, QStringLiteral("Rovat"), kTagHead);
        Edit(page, 2, QStringLiteral("Név"));
        // The tag type makes this field an attribute of the group and not one of its children.
        Edit(page, 3, QStringLiteral("rovat"), {}, kTagAttributum);
        Edit(page, 4, QStringLiteral("Más"));
        return page;
    }
};

TEST_F(StructureTest, ChildLegacyAndOldAttributeLayouts)
{
    struct Case
    {
        const char* name;
        const char* structure;
        bool ok;
        // The number of controls linked at the top, checked for failing rows as well: a failed
        // load keeps what it had linked before.
        int topLevel;
    };
    // A name without a control, a control named a second time and a control named below itself are
    // each left out and make the result false. In "dangling child" Edit_0004 stays linked although
    // Edit_0099 does not exist, hence one control at the top. An empty structure counts as a
    // failure too, with nothing linked.
    const Case cases[] = {
        {"child form", "<Structure><Child Name=\"Group_0001\"><Attribute Name=\"Edit_0003\"/><Child Name=\"Edit_0002\"/>"
                       "</Child><Child Name=\"Edit_0004\"/></Structure>", true, 2},
        {"ids decide over type names", "<Structure><Child Name=\"X_0001\"><Child Name=\"Y_0002\"/></Child></Structure>",
         true, 1},
        {"legacy form", "<Structure><Group_0001><Child Name=\"Edit_0002\"/></Group_0001><Edit_0004/></Structure>", true, 2},
        {"old attributes layout", "<Structure><Child Name=\"Group_0001\"><Attributes/><Child Name=\"Edit_0002\"/></Child>"
                                  "</Structure>", true, 1},
        {"dangling child", "<Structure><Child Name=\"Edit_0004\"/><Child Name=\"Edit_0099\"/></Structure>", false, 1},
        {"self-naming child", "<Structure><Child Name=\"Group_0001\"><Child Name=\"Group_0001\"/></Child></Structure>",
         false, 1},
        {"ancestor named below", "<Structure><Child Name=\"Group_0001\"><Child Name=\"Edit_0002\">"
                                 "<Child Name=\"Group_0001\"/></Child></Child></Structure>", false, 1},
        {"named twice", "<Structure><Child Name=\"Edit_0004\"/><Child Name=\"Edit_0004\"/></Structure>", false, 1},
        {"empty", "<Structure/>", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Called by hand to give each row a new document; otherwise links made by the row before
        // would still be there.
        TearDown();
        SetUp();
        CDocPageSettings* page = Page();
        XMLNode* structure = Parse(QString::fromUtf8(c.structure));
        EXPECT_EQ(page->LoadNodeStruct(structure), c.ok);
        EXPECT_EQ(int(page->m_Children.size()), c.topLevel);
        // Whatever was read, the parent links form no cycle.
        for (CVyxCtrl* control : page->m_Controls)
            EXPECT_NE(control->GetRoot(), nullptr);
        // The node belongs to the current document's XML, so it is deleted before the next round
        // replaces that document.
        m_doc->Xml().DeleteNode(structure);
    }
    // The attribute control of the first case hangs below its group.
    TearDown();
    SetUp();
    CDocPageSettings* page = Page();
    XMLNode* structure = Parse(QString::fromUtf8(cases[0].structure));
    ASSERT_TRUE(page->LoadNodeStruct(structure));
    auto* group = static_cast<CVyxCtrl*>(page->m_Children[0]);
    ASSERT_EQ(group->m_AttrControls.size(), 1u);
    // Attributes are kept in a list of their own and not among the children, but their parent link
    // leads to the group all the same.
    EXPECT_EQ(group->m_AttrControls[0], page->FindControlByID(3));
    EXPECT_EQ(page->FindControlByID(3)->m_pParent, group);
    m_doc->Xml().DeleteNode(structure);
}

TEST_F(StructureTest, DeepStructureIsRefusedWithoutExhaustingTheStack)
{
    auto* page = NewPage(1);
    QString text = QStringLiteral("<Structure>");
    for (int i = 0; i < 10000; ++i) {
        // Each name in the nesting has its control, so the structure can be refused only for its
        // depth.
        Edit(page, std::uint16_t(i + 1), QStringLiteral("E"));
        text += QStringLiteral("<Child Name=\"Edit_%1\">").arg(i + 1, 4, 10, QLatin1Char('0'));
    }
    for (int i = 0; i < 10000; ++i)
        text += QStringLiteral("</Child>");
    text += QStringLiteral("</Structure>");
    XMLNode* structure = Parse(text);
    // Makes sure that the text was parsed, so that the refusal below comes from LoadNodeStruct and
    // not from the parser.
    ASSERT_NE(structure, nullptr);
    EXPECT_FALSE(page->LoadNodeStruct(structure));
    m_doc->Xml().DeleteNode(structure);
}

TEST_F(StructureTest, ABrokenStructureIsRebuiltReadAndMarksTheDocument)
{
    CDocPageSettings* page = Page();
    // The group holds the field by its rectangle; the attribute goes to the group.
    page->FindControlByID(1)->m_rcPos = CVyxRect{500, 25000, 9000, 15000};
    page->FindControlByID(4)->m_rcPos = CVyxRect{12000, 5000, 14000, 4000};
    int order = 0;
    // The build follows the tab order. Here the attribute comes before the field, which is also
    // their order in the expected text.
    for (std::uint16_t id : {1, 3, 2, 4})
        page->FindControlByID(id)->m_nXmlTagTabOrder = order++;
    // Names a control that the page does not have, so reading this structure fails and the rebuild
    // starts.
    page->m_pStructure = Parse(QStringLiteral("<Structure><Child Name=\"Edit_0099\"/></Structure>"));
    // Setting up the page may have marked the document, so the flag is cleared to show that the
    // load itself sets it.
    m_doc->SetModifiedFlag(false);

    page->LoadNodeStruct(false);
    EXPECT_TRUE(m_doc->IsModified());
    // Text gets a copy, so the page keeps its own structure for the checks that follow.
    EXPECT_EQ(Text(page->m_pStructure->Clone()),
              QStringLiteral("<Structure><Child Name=\"Group_0001\"><Attribute Name=\"Edit_0003\"/>"
                             "<Child Name=\"Edit_0002\"/></Child><Child Name=\"Edit_0004\"/></Structure>"));
    // Read at once: the page's controls are linked (the page reaches the filing XML).
    ASSERT_EQ(page->m_Children.size(), 2u);
    EXPECT_EQ(page->m_Children[0], page->FindControlByID(1));
    EXPECT_EQ(page->FindControlByID(2)->m_pParent, page->FindControlByID(1));
}

TEST_F(StructureTest, PageNameRulesOfTheAutomaticBuild)
{
    {
        CDocPageSettings* page = Page();
        page->m_strPageName = QStringLiteral("Áfa-nyilatkozat/2");
        page->FindControlByID(1)->m_nXmlTagTabOrder = 0;
        page->FindControlByID(1)->m_eXmlTagType = kTagNormal;
        page->BuildNodeStruct();
        // The build does more than write the structure: on a page with this name it also changes
        // the tag type of the group itself.
        EXPECT_EQ(page->FindControlByID(1)->m_eXmlTagType, kTagHeadSequence);
    }
    TearDown();
    SetUp();
    // Below "2.8" the closing check box of an attachment list moves into the list's last row.
    m_doc->m_strVersion = QStringLiteral("2.7");
    auto* page = NewPage(1);
    page->m_strPageName = QStringLiteral("Mellékletek");
    auto* list = Group(page, 1, QStringLiteral("Mellékletek"), kTagHead);
    auto* row = Group(page, 2, QStringLiteral("Sor"));
    auto* check = Make<CVyxCtrlCheck>(page, 3, QStringLiteral("Pipa"));
    list->m_rcPos = CVyxRect{0, 29000, 20000, 1000};
    row->m_rcPos = CVyxRect{100, 28000, 19000, 20000};
    // The box lies below the row, at y 9000 to 10000 against 20000 to 28000, but inside the list.
    // By position alone it belongs directly to the list, which is the result from version "2.8"
    // on.
    check->m_rcPos = CVyxRect{100, 10000, 500, 9000};
    list->m_nXmlTagTabOrder = 0;
    row->m_nXmlTagTabOrder = 1;
    check->m_nXmlTagTabOrder = 2;
    page->BuildNodeStruct();
    EXPECT_EQ(Text(page->m_pStructure->Clone()),
              QStringLiteral("<Structure><Child Name=\"Group_0001\"><Child Name=\"Group_0002\">"
                             "<Child Name=\"Check_0003\"/></Child></Child></Structure>"));
    m_doc->m_strVersion = QStringLiteral("2.8");
    // The same page is built a second time. The new structure replaces the old one, and the
    // position again decides where the box belongs.
    page->BuildNodeStruct();
    EXPECT_EQ(Text(page->m_pStructure->Clone()),
              QStringLiteral("<Structure><Child Name=\"Group_0001\"><Child Name=\"Group_0002\"/>"
                             "<Child Name=\"Check_0003\"/></Child></Structure>"));
}

TEST_F(StructureTest, UnwrapAndRename)
{
    // B occurs twice, inside A and at the top, to show which functions stop at the first match.
    XMLNode* structure = Parse(QStringLiteral("<Structure><Child Name=\"A\"><Child Name=\"B\"><Child Name=\"C\"/>"
                                              "</Child><Attribute Name=\"D\"/></Child><Child Name=\"B\"/></Structure>"));
    // Changes only the first B, the one inside A. The one at the top keeps its name and becomes E
    // further down.
    EXPECT_TRUE(RenameInStructure(structure, QStringLiteral("B"), QStringLiteral("B2")));
    // The element is removed and its child C moves up into A. It is added at A's end and not in
    // the old place, which is why the attribute D comes first in the expected text.
    EXPECT_TRUE(UnwrapStructureNode(structure, QStringLiteral("B2")));
    EXPECT_FALSE(UnwrapStructureNode(structure, QStringLiteral("X")));
    // Renames wherever a name from the map occurs. Mapping D to itself must leave it unchanged.
    RenameAllInStructure(structure, {{QStringLiteral("B"), QStringLiteral("E")}, {QStringLiteral("D"), QStringLiteral("D")}});
    EXPECT_EQ(Text(structure), QStringLiteral("<Structure><Child Name=\"A\"><Attribute Name=\"D\"/><Child Name=\"C\"/>"
                                              "</Child><Child Name=\"E\"/></Structure>"));
}

TEST_F(StructureTest, SupplementPagesAreLinkedOnceAndNeverAboveThemselves)
{
    auto* page1 = NewPage(1);
    auto* page2 = NewPage(2);
    page2->m_nSupplementType = 2;
    Group(page1, 1, QStringLiteral("Rovat"), kTagHead);
    auto* cont = Make<CVyxCtrlCheck>(page1, 2);
    // The box continues the group named "Rovat", and the supplement page is to be linked below it.
    cont->m_eHeadType = CVyxCtrlCheck::kHeadContinue;
    cont->m_strXmlHeadName = QStringLiteral("Rovat");
    page1->m_HeadChecks = {cont};
    page1->m_pStructure = Parse(QStringLiteral("<Structure><Child Name=\"Group_0001\"><Child Name=\"Check_0002\"/>"
                                               "</Child></Structure>"));
    Edit(page2, 1, QStringLiteral("Folytatás"));
    // The supplement names the first page back: a ring of references.
    auto* back = Make<CVyxCtrlCheck>(page2, 3);
    back->m_eHeadType = CVyxCtrlCheck::kHeadInsertInHead;
    back->m_strXmlHeadName = QStringLiteral("Rovat");
    back->m_bChecked = true;
    // Refers back to page 1. Following it would put that page below its own supplement, and
    // walking up the parents would never end.
    back->m_ControlRefs = {CKvrNode::ControlId(1, 1)};
    page2->m_HeadChecks = {back};
    page2->m_pStructure = Parse(QStringLiteral("<Structure><Child Name=\"Edit_0001\"/><Child Name=\"Check_0003\"/>"
                                               "</Structure>"));
    m_doc->m_strXmlName = QStringLiteral("R");
    // Puts the first page below the document, so that GetRoot has a definite result to compare
    // with.
    m_doc->AddChild(page1);

    page1->LoadNodeStruct(true);
    ASSERT_EQ(cont->m_Children.size(), 1u);
    EXPECT_EQ(cont->m_Children[0], page2);
    EXPECT_EQ(page2->m_pParent, cont);
    // The reference that would close the ring is skipped, while the rest of the supplement, its
    // two top controls, is still read.
    EXPECT_TRUE(back->m_Children.empty());
    EXPECT_EQ(page2->m_Children.size(), 2u);
    // The reloaded page stays below the root that lists it.
    EXPECT_EQ(page1->m_pParent, m_doc.get());
    EXPECT_EQ(page2->GetRoot(), m_doc.get());

    // Linking again moves nothing twice.
    page1->LoadNodeStruct(true);
    EXPECT_EQ(cont->m_Children.size(), 1u);
    EXPECT_EQ(page2->GetRoot(), m_doc.get());
}

TEST_F(StructureTest, OldVatDeclarationKeepsUnnamedCheckBoxesInTheirGroup)
{
    // The two versions lie on either side of a change in the rules: up to "2.7.1" the unnamed box
    // goes into the group, from "2.7.2" on its position decides.
    for (const char* version : {"2.7.1", "2.7.2"}) {
        SCOPED_TRACE(version);
        TearDown();
        SetUp();
        m_doc->m_strVersion = QString::fromLatin1(version);
        auto* page = NewPage(1);
        page->m_strPageName = QStringLiteral("Áfa-nyilatkozat/1");
        auto* group = Group(page, 1, QStringLiteral("Áfa"), kTagHead);
        group->m_rcPos = CVyxRect{0, 29000, 10000, 20000};
        group->m_nXmlTagTabOrder = 0;
        auto* box = Make<CVyxCtrlCheck>(page, 2);
        // Both x and y lie outside the group's rectangle, so the box can only get into the group
        // through the old version's rule.
        box->m_rcPos = CVyxRect{15000, 5000, 15500, 4500}; // outside the group
        box->m_strNextPageIds = QStringLiteral("3");
        box->m_nXmlTagTabOrder = 1;
        page->BuildNodeStruct();
        const QString inGroup = QStringLiteral("<Structure><Child Name=\"Group_0001\"><Child Name=\"Check_0002\"/>"
                                               "</Child></Structure>");
        const QString atTop = QStringLiteral("<Structure><Child Name=\"Group_0001\"/><Child Name=\"Check_0002\"/>"
                                             "</Structure>");
        EXPECT_EQ(Text(page->m_pStructure->Clone()), QString::fromLatin1(version) == u"2.7.1" ? inGroup : atTop);
    }
}

TEST_F(PageXmlTest, FileFormKeepsTheArchiveMetafileAndReadsItsSize)
{
    auto* page = DesignerPage();
    const QByteArray fromArchive = TestEmf();
    // In the file form the metafile comes from elsewhere and is already on the page when the XML
    // is read. Loading must not clear it just because the element has no content.
    page->m_pBackgrounds->SetMeta(PageBackgrounds::kPage, fromArchive);
    XMLNode* element = Parse(QStringLiteral("<Page><Background MetaLen=\"1234\"/><Header MetaLen=\"0\"/></Page>"));
    page->LoadFromXml(m_doc.get(), element, false);
    // The size is taken from the attribute as it stands and is not compared with the bytes held,
    // so it can differ from their real length.
    EXPECT_EQ(page->m_pBackgrounds->m_Size[PageBackgrounds::kPage], 1234);
    EXPECT_EQ(page->m_pBackgrounds->m_Meta[PageBackgrounds::kPage], fromArchive);
    EXPECT_EQ(page->m_pBackgrounds->m_Size[PageBackgrounds::kHeader], 0);
    EXPECT_FALSE(page->m_pBackgrounds->HasMeta(PageBackgrounds::kHeader));
    m_doc->Xml().DeleteNode(element);
}
