// The three XML forms of a control: the definition ("Control"), the saved data ("ControlData")
// and the factory that reads a definition.

#include "controls/VyxCtrlFactory.h"
#include "controls/VyxCtrlTypes.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "tests/support/FormsTestHost.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A parsed element owned by the test.
struct CParsedXml
{
    // root is already null here, because its member initialiser runs before the constructor body.
    // Parse then sets it through the reference it is given.
    explicit CParsedXml(const QString& text) { XMLTree::Shared().Parse(text, root); }
    // The element goes back to the shared tree that parsed it when the holder leaves its scope, so
    // a pointer taken from root must not be used after that.
    ~CParsedXml() { XMLTree::Shared().DeleteNode(root); }
    XMLNode* root = nullptr;
};

// Takes over an element that a writer such as WriteDefinition or WriteData returned to the test,
// and frees it at the end of the scope. A node belongs in one holder: a second one with the same
// pointer would free it again.
struct COwnedNode
{
    explicit COwnedNode(XMLNode* n) : node(n) {}
    ~COwnedNode() { XMLTree::Shared().DeleteNode(node); }
    // Serialises the element through the shared tree. The text begins directly with the element's
    // own tag, with no XML header in front, which is why the tests can compare it with startsWith.
    QString Text() const
    {
        QString out;
        XMLTree::Shared().ToString(node, out, {}, {}, -1);
        return out;
    }
    XMLNode* node;
};

// Runs the factory without a page, so nothing else keeps the control and the unique_ptr owns it.
// The final 0 is the given id and leaves the id to the element's ID attribute. An element that the
// factory refuses comes back as an empty pointer.
std::unique_ptr<CVyxCtrl> FromXml(const QString& text, IPageWindow* wnd = nullptr)
{
    // This element is freed when the function returns, so the control must have copied whatever it
    // needs from it by then.
    CParsedXml xml(text);
    return std::unique_ptr<CVyxCtrl>(CVyxCtrl::CreateFromXml(wnd, nullptr, xml.root, 0, 0));
}

// back is built from nothing but the written text, so a member that either the writer or the
// reader leaves out shows up as a difference from c. A new member of the definition needs a line
// in both halves of this test.
TEST(ControlDefinition, WrittenAndReadBackGivesTheSameControl)
{
    testsupport::CFormsModeGuard mode(false, 1.0);
    CVyxCtrlCombo c(nullptr, nullptr, 1234, 0);
    c.m_strName = QStringLiteral("Székhely");
    c.m_strNameOnTree = QStringLiteral("A|B");
    c.m_strOmbrelName = QStringLiteral("Ombrel");
    c.m_dwStyle = 0x90000001; // high bit: written as a negative "%d"
    c.m_bVisible = false;
    c.m_bReadOnly = true;
    c.m_eTabnumPos = kTabBottomRight;
    c.m_strXmlName = QStringLiteral("r9:Székhely");
    c.m_strXmlTagValue = QStringLiteral("igen");
    c.m_eXmlTagType = kTagCheckGroup;
    c.m_eXmlTagBreak = 1;
    c.m_eXmlTagRequired = kRequiredIsNotEmpty;
    c.m_nXmlTagTabOrder = 17;
    c.m_strXmlAttrName = QStringLiteral("típus");
    // The quote has to be escaped in the written attribute. Left as it is, it would end the value
    // after the x and break the parse.
    c.m_strXmlAttrValue = QStringLiteral("x\"y");
    c.m_eRequiredInCheck = kConditionalRequired;
    c.m_ePicturePos = kPicRightIn;
    // The order is left, top, right, bottom, with y growing upwards, so top is larger than bottom.
    // The definition stores a position and a size: here 5300 - 1200 = 4100 wide and 25000 - 24400
    // = 600 high.
    c.m_rcPos = {1200, 25000, 5300, 24400};
    c.m_strToolTip = QStringLiteral("Súgó szöveg");

    // The element is turned into text and parsed again instead of being handed straight to the
    // factory, so that escaping and number formats are part of the round trip.
    COwnedNode written(c.WriteDefinition());
    CParsedXml parsed(written.Text());
    std::unique_ptr<CVyxCtrl> back(CVyxCtrl::CreateFromXml(nullptr, nullptr, parsed.root, 0, 0));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_nType, kVyxCombo);
    EXPECT_EQ(back->GetId(), 1234);
    EXPECT_EQ(back->m_strName, c.m_strName);
    EXPECT_EQ(back->m_strNameOnTree, c.m_strNameOnTree);
    EXPECT_EQ(back->m_strOmbrelName, c.m_strOmbrelName);
    // As a signed 32-bit number the style is -1879048191. The reader has to turn that back into
    // the same bits, 0x90000001, and not clip it at zero.
    EXPECT_EQ(back->m_dwStyle, c.m_dwStyle);
    EXPECT_FALSE(back->m_bVisible);
    EXPECT_TRUE(back->m_bReadOnly);
    EXPECT_EQ(back->m_eTabnumPos, kTabBottomRight);
    EXPECT_EQ(back->m_strXmlName, c.m_strXmlName);
    EXPECT_EQ(back->m_strXmlTagValue, c.m_strXmlTagValue);
    EXPECT_EQ(back->m_eXmlTagType, kTagCheckGroup);
    EXPECT_EQ(back->m_eXmlTagBreak, 1);
    EXPECT_EQ(back->m_eXmlTagRequired, kRequiredIsNotEmpty);
    EXPECT_EQ(back->m_nXmlTagTabOrder, 17);
    EXPECT_EQ(back->m_strXmlAttrName, c.m_strXmlAttrName);
    EXPECT_EQ(back->m_strXmlAttrValue, c.m_strXmlAttrValue);
    EXPECT_EQ(back->m_eRequiredInCheck, kConditionalRequired);
    EXPECT_EQ(back->m_ePicturePos, kPicRightIn);
    EXPECT_EQ(back->m_rcPos, c.m_rcPos);
    EXPECT_EQ(back->m_strToolTip, c.m_strToolTip);
}

// With a page behind it the control works with the document's own tree, so the text is written and
// parsed with doc.Xml() here and not with the shared tree. Both have to agree on the encoding, or
// the & and the quotes would not survive.
TEST(ControlDefinition, OnAPageTheDocumentsTreeEncodesAndDecodesTexts)
{
    testsupport::CFormsModeGuard mode(false, 1.0);
    CKvrEditorDoc doc;
    auto* page = new CDocPageSettings(0, &doc, nullptr);
    page->m_nPageId = 2;
    doc.AddDocumentPage(page);
    // source knows the page but is not added to it, so id 11 is still free when the factory
    // registers back under it. A second registered control with that id would be refused.
    CVyxCtrlStatic source(nullptr, page, 11, 0);
    source.m_strName = QStringLiteral("a&b");
    source.m_strToolTip = QStringLiteral("x < y & \"z\"");
    COwnedNode written(source.WriteDefinition());
    QString text;
    doc.Xml().ToString(written.node, text, {}, {}, -1);
    EXPECT_TRUE(text.contains(u"&amp;")) << text.toStdString();
    XMLNode* parsed = nullptr;
    ASSERT_EQ(doc.Xml().Parse(text, parsed), 0) << text.toStdString();
    CVyxCtrl* back = CVyxCtrl::CreateFromXml(nullptr, page, parsed, 0, 0);
    // Freed before the comparisons, so they also show that back holds its own copies of the texts.
    doc.Xml().DeleteNode(parsed);
    ASSERT_TRUE(back); // owned by the page now
    EXPECT_EQ(page->FindControlByID(11), back);
    EXPECT_EQ(back->m_strName, source.m_strName);
    EXPECT_EQ(back->m_strToolTip, source.m_strToolTip);
}

// Fixes the written form as text, because a round trip would not notice attributes or children
// that changed places.
TEST(ControlDefinition, OrderOfAttributesAndChildren)
{
    CVyxCtrlGroup g(nullptr, nullptr, 5, 0);
    g.m_rcPos = {10, 100, 30, 60};
    COwnedNode written(g.WriteDefinition());
    const QString text = written.Text();
    // The style is written in decimal: 1342177287 is 0x50000007.
    EXPECT_TRUE(text.startsWith(QStringLiteral(
        "<Control Type=\"Group\" ID=\"5\" Style=\"1342177287\" Visible=\"1\" ReadOnly=\"1\" TabnumPos=\"UpperLeft\">")))
        << text.toStdString();
    const qsizetype props = text.indexOf(u"<XmlProperties");
    const qsizetype checking = text.indexOf(u"<CheckingRequired RequiredInCheck=\"NonRequired\" PicturePos=\"None\"");
    const qsizetype position = text.indexOf(u"<Position X=\"10\" Y=\"100\"");
    // Width is right minus left, 30 - 10 = 20. Height is top minus bottom, 100 - 60 = 40.
    const qsizetype size = text.indexOf(u"<Size W=\"20\" H=\"40\"");
    // indexOf gives -1 for a part that is not there, and -1 fails the comparison with its
    // neighbour, so this line checks presence as well as order.
    EXPECT_TRUE(props > 0 && props < checking && checking < position && position < size) << text.toStdString();
    EXPECT_FALSE(text.contains(u"ToolTip")); // only when set
    EXPECT_TRUE(text.contains(u"XmlTagType=\"Normal\" XmlTagBreak=\"AtAllTagEmpty\" XmlTagRequired=\"NonRequired\" "
                              u"XmlTagTabOrder=\"-1\""));
}

// An enum attribute may hold the exact name, with case mattering, or a decimal number in the
// accepted range; other input gives the fallback. "UpperRight" and "2" both give 2, while
// "upperright" and "4" give 0. The tag type falls back to 3: "7" is refused as a number although
// the name "Choice" gives 7. "0x1" counts as 0, since reading stops at the x.
TEST(ControlDefinition, EnumFallbacksAndFlags)
{
    const struct
    {
        const char* attrs;    // on Control
        const char* props;    // on XmlProperties
        const char* checking; // on CheckingRequired
        // Expected members in the order in which they are checked below. A row of 0, 3, 0, 0, 0, 0
        // means that each enum has its fallback.
        int tabnum, tagType, tagBreak, required, inCheck, picture;
        // A missing Visible means visible. Once the attribute is there it is read as a number, so
        // "true" hides the control just as "0" does.
        bool visible;
    } cases[] = {
        {"TabnumPos=\"UpperRight\"", "", "", 2, 3, 0, 0, 0, 0, true},
        {"TabnumPos=\"2\"", "", "", 2, 3, 0, 0, 0, 0, true},
        {"TabnumPos=\"upperright\"", "", "", 0, 3, 0, 0, 0, 0, true},
        {"TabnumPos=\"4\"", "", "", 0, 3, 0, 0, 0, 0, true},
        {"", "XmlTagType=\"7\"", "", 0, 3, 0, 0, 0, 0, true},
        {"", "XmlTagType=\"Choice\"", "", 0, 7, 0, 0, 0, 0, true},
        {"", "XmlTagType=\"6\"", "", 0, 6, 0, 0, 0, 0, true},
        {"", "XmlTagType=\"0x1\"", "", 0, 0, 0, 0, 0, 0, true},
        {"", "XmlTagType=\"-2\" XmlTagBreak=\"1\" XmlTagRequired=\"3\"", "", 0, 3, 1, 3, 0, 0, true},
        {"", "XmlTagBreak=\"2\" XmlTagRequired=\"4\"", "", 0, 3, 0, 0, 0, 0, true},
        {"", "", "RequiredInCheck=\"ConditionalRequired\" PicturePos=\"5\"", 0, 3, 0, 0, 2, 5, true},
        {"", "", "RequiredInCheck=\"9\" PicturePos=\"6\"", 0, 3, 0, 0, 0, 0, true},
        {"Visible=\"0\"", "", "", 0, 3, 0, 0, 0, 0, false},
        {"Visible=\"true\"", "", "", 0, 3, 0, 0, 0, 0, false},
        {"Visible=\"1\"", "", "", 0, 3, 0, 0, 0, 0, true},
    };
    for (const auto& c : cases) {
        const QString text = QStringLiteral("<Control Type=\"Static\" ID=\"1\" %1><XmlProperties %2/>"
                                            "<CheckingRequired %3/></Control>")
                                 .arg(QString::fromUtf8(c.attrs), QString::fromUtf8(c.props),
                                      QString::fromUtf8(c.checking));
        // Puts the definition into the failure message, since the row itself has no name.
        SCOPED_TRACE(text.toStdString());
        std::unique_ptr<CVyxCtrl> ctl = FromXml(text);
        ASSERT_TRUE(ctl);
        EXPECT_EQ(ctl->m_eTabnumPos, c.tabnum);
        EXPECT_EQ(ctl->m_eXmlTagType, c.tagType);
        EXPECT_EQ(ctl->m_eXmlTagBreak, c.tagBreak);
        EXPECT_EQ(ctl->m_eXmlTagRequired, c.required);
        EXPECT_EQ(ctl->m_eRequiredInCheck, c.inCheck);
        EXPECT_EQ(ctl->m_ePicturePos, c.picture);
        EXPECT_EQ(ctl->m_bVisible, c.visible);
    }
}

// Reading into a control that already holds values shows two different rules: a missing attribute
// of Control is reset to empty or to a default, while a missing child element leaves its members
// alone, except for the tool tip.
TEST(ControlDefinition, MissingPartsKeepOrEmptyTheMembers)
{
    CParsedXml xml(QStringLiteral("<Control Type=\"Check\" ID=\"3\"/>"));
    CVyxCtrlCheck check(nullptr, nullptr, 3, 0);
    check.m_strName = QStringLiteral("régi");
    check.m_strXmlName = QStringLiteral("Marad");
    check.m_strToolTip = QStringLiteral("régi súgó");
    check.m_rcPos = {1, 2, 3, 4};
    check.m_eXmlTagType = kTagHead;
    check.ReadDefinition(xml.root);
    EXPECT_EQ(check.m_strName, QString());          // string attribute missing → empty
    EXPECT_EQ(check.m_strToolTip, QString());       // emptied first
    EXPECT_EQ(check.m_strXmlName, QStringLiteral("Marad")); // no XmlProperties → unchanged
    EXPECT_EQ(check.m_eXmlTagType, kTagHead);
    EXPECT_EQ(check.m_rcPos, (CVyxRect{1, 2, 3, 4}));
    EXPECT_EQ(check.m_dwStyle, 0x50030003u);        // integer missing → type default
    EXPECT_FALSE(check.m_bReadOnly);
    EXPECT_TRUE(check.m_bVisible);

    // Size is taken from the left and top just read; a negative size is kept as it is.
    CParsedXml sized(QStringLiteral("<Control Type=\"Static\" ID=\"1\"><Position X=\"100\" Y=\"500\"/>"
                                    "<Size W=\"-40\" H=\"2147483647\"/><Position X=\"1\" Y=\"1\"/></Control>"));
    // The first Position counts and the later one is ignored. Right is 100 + (-40) = 60 and bottom
    // is 500 - 2147483647 = -2147483147, which still fits an int.
    check.ReadDefinition(sized.root);
    EXPECT_EQ(check.m_rcPos, (CVyxRect{100, 500, 60, -2147483147}));
}

// Writing a definition in designer mode is not free of side effects: it puts the default back as
// the value of the control itself, so the filled-in text is gone afterwards.
TEST(ControlDefinition, DesignerModeWritesTheDefaultValue)
{
    testsupport::CFormsModeGuard mode(true, 1.0);
    CVyxCtrlEdit edit(nullptr, nullptr, 1, 0);
    edit.SetDefault(QStringLiteral("alap"));
    edit.SetValue(QStringLiteral("kitöltött"));
    COwnedNode written(edit.WriteDefinition());
    EXPECT_EQ(edit.GetValue(), QStringLiteral("alap"));
}

// Type may be a name or a decimal number, and several numbers can lead to the same class, as 33128
// and 32960 do for the dialog. Names are case-sensitive, and an unknown, empty or negative type
// yields no control.
TEST(ControlFactory, TypesFromXml)
{
    const struct
    {
        const char* type;
        int result; // 0: no control
    } cases[] = {
        {"Dialog", kVyxDialog}, {"33128", kVyxDialog}, {"32960", kVyxDialog}, {"32838", kVyxEdit},
        {"32846", kVyxPicture}, {"MultiEdit", kVyxMultiEdit}, {"32847", 0}, {"Button", 0},
        {"edit", 0},            {"", 0},                {"-32838", 0},
    };
    for (const auto& c : cases) {
        std::unique_ptr<CVyxCtrl> ctl =
            FromXml(QStringLiteral("<Control Type=\"%1\" ID=\"7\"/>").arg(QString::fromUtf8(c.type)));
        EXPECT_EQ(ctl ? ctl->m_nType : 0, c.result) << c.type;
    }
    EXPECT_FALSE(FromXml(QStringLiteral("<Control ID=\"7\"/>")));
}

TEST(ControlFactory, IdsFromXml)
{
    EXPECT_EQ(FromXml(QStringLiteral("<Control Type=\"Static\" ID=\"0\"/>"))->GetId(), 0);
    EXPECT_EQ(FromXml(QStringLiteral("<Control Type=\"Static\"/>"))->GetId(), 0);
    // The largest id that fits 16 bits.
    EXPECT_EQ(FromXml(QStringLiteral("<Control Type=\"Static\" ID=\"65535\"/>"))->GetId(), 65535);
    // An ID that does not fit 16 bits is refused rather than wrapped onto another control's id.
    EXPECT_FALSE(FromXml(QStringLiteral("<Control Type=\"Static\" ID=\"65536\"/>")));
    EXPECT_FALSE(FromXml(QStringLiteral("<Control Type=\"Static\" ID=\"-1\"/>")));
    EXPECT_FALSE(FromXml(QStringLiteral("<Control Type=\"Static\" ID=\"99999999999999\"/>")));
    // A given id wins over the element's.
    CParsedXml xml(QStringLiteral("<Control Type=\"Static\" ID=\"70000\"/>"));
    // The element's own ID of 70000 would be refused, yet the control is made: with a given id the
    // range of the attribute does not matter.
    std::unique_ptr<CVyxCtrl> given(CVyxCtrl::CreateFromXml(nullptr, nullptr, xml.root, 0, 42));
    ASSERT_TRUE(given);
    EXPECT_EQ(given->GetId(), 42);
}

// A definition of type Edit can produce another class: SubType 6 makes a static text. Sub-types
// that stay with the edit field may be renumbered, as 9 and "Country" to 6 or 1 to 2, and unknown
// ones become 0. The designer mode makes no difference to the rows tried both ways.
TEST(ControlFactory, TextFieldClassAndSubTypeByMode)
{
    testsupport::CFormsModeGuard mode(false, 1.0);
    const struct
    {
        const char* subType; // null: no States element
        bool designer;
        int type;
        int subTypeAfter;
    } cases[] = {
        {nullptr, false, kVyxEdit, 0}, {"6", false, kVyxStatic, 0}, {"6", true, kVyxStatic, 0},
        {"9", false, kVyxEdit, 6},     {"9", true, kVyxEdit, 6},    {"10", false, kVyxEdit, 0},
        {"56", false, kVyxEdit, 0},    {"57", false, kVyxEdit, 57}, {"Nyelvek", true, kVyxEdit, 57},
        {"Country", false, kVyxEdit, 6}, {"1", false, kVyxEdit, 2}, {"abc", false, kVyxEdit, 0},
    };
    for (const auto& c : cases) {
        mode.Set(c.designer, 1.0);
        const QString states =
            c.subType ? QStringLiteral("<States SubType=\"%1\"/>").arg(QString::fromUtf8(c.subType)) : QString();
        std::unique_ptr<CVyxCtrl> ctl =
            FromXml(QStringLiteral("<Control Type=\"Edit\" ID=\"7\">%1</Control>").arg(states));
        SCOPED_TRACE(testing::Message() << (c.subType ? c.subType : "(none)") << " designer " << c.designer);
        ASSERT_TRUE(ctl);
        EXPECT_EQ(ctl->m_nType, c.type);
        // subTypeAfter is compared when the control is an edit field; in the rows for SubType 6 it
        // is just a filler.
        if (auto* edit = dynamic_cast<CVyxCtrlEdit*>(ctl.get())) {
            EXPECT_EQ(edit->m_eSubType, c.subTypeAfter);
        }
    }
}

TEST(ControlFactory, ARefusedIdIsFreedAndTheRegisteredControlStays)
{
    testsupport::CFormsModeGuard mode(false, 1.0);
    CKvrEditorDoc doc;
    auto* page = new CDocPageSettings(0, &doc, nullptr);
    // Set before the page joins the document and before any control is made, because the document
    // finds a control by a key that contains the page id.
    page->m_nPageId = 1;
    doc.AddDocumentPage(page);
    CParsedXml xml(QStringLiteral("<Control Type=\"Static\" ID=\"1001\" Name=\"Első\"/>"));
    CVyxCtrl* first = CVyxCtrl::CreateFromXml(nullptr, page, xml.root, 0, 0);
    ASSERT_TRUE(first);
    ASSERT_EQ(page->FindControlByID(1001), first);
    CParsedXml again(QStringLiteral("<Control Type=\"Edit\" ID=\"1001\" Name=\"Második\"/>"));
    EXPECT_EQ(CVyxCtrl::CreateFromXml(nullptr, page, again.root, 1, 0), nullptr);
    EXPECT_EQ(page->FindControlByID(1001), first);
    EXPECT_EQ(page->GetControlCount(), 1);
    EXPECT_EQ(page->FindControlByName(QStringLiteral("Második")), nullptr); // nothing half-registered
    // The key for id 1001 on page 1 is 65536 + 1001 = 66537. The refused control must not have
    // replaced the first one in the document's index either.
    EXPECT_EQ(doc.FindControlByKey(CKvrNode::ControlId(1001, 1).Value), first);
}

// A reference is one 32-bit number with the page id in the upper half and the control id in the
// lower: 3 * 65536 + 1012 = 197620. The largest pair gives 4294967295, which has to be written
// unsigned, not as -1.
TEST(ControlData, WrittenWithNameEnEditAndWholeControlIds)
{
    CVyxCtrlEdit edit(nullptr, nullptr, 7, 0);
    COwnedNode empty(edit.WriteData());
    EXPECT_TRUE(empty.Text().startsWith(QStringLiteral(
                                "<ControlData Type=\"Edit\" ID=\"7\" Name=\"Edit_0007\" EnEdit=\"1\" ControlledBy=\"\">")))
        << empty.Text().toStdString();

    edit.m_bEnEdit = false;
    edit.AddControlledBy(CKvrNode::ControlId(1012, 3));
    edit.AddControlledBy(CKvrNode::ControlId(65535, 65535));
    COwnedNode written(edit.WriteData());
    EXPECT_TRUE(written.Text().contains(u"EnEdit=\"0\" ControlledBy=\"197620|4294967295\"")) << written.Text().toStdString();

    CVyxCtrlEdit back(nullptr, nullptr, 7, 0);
    back.ReadData(written.node);
    EXPECT_FALSE(back.m_bEnEdit);
    ASSERT_EQ(back.m_ControlRefs.size(), 2u);
    EXPECT_EQ(back.m_ControlRefs[0].Value, 197620u);
    EXPECT_EQ(back.m_ControlRefs[1].Value, 4294967295u);
}

// Empty entries are skipped, a repeated one is kept once, text that is no number becomes 0, and a
// number too large stops at 4294967295. ReadOnly="1" turns editing off unless EnEdit is there too;
// EnEdit wins whichever of the two comes first.
TEST(ControlData, ReadingControlledByAndEditFlags)
{
    const struct
    {
        const char* attrs;
        bool enEdit;
        std::vector<std::uint32_t> refs;
    } cases[] = {
        {"ControlledBy=\"1012||1013|1012\"", true, {1012, 1013}},
        {"ControlledBy=\"\"", true, {}},
        {"ControlledBy=\"x|5\"", true, {0, 5}},
        {"ControlledBy=\"99999999999\"", true, {4294967295u}},
        {"ReadOnly=\"1\"", false, {}},
        {"ReadOnly=\"1\" EnEdit=\"1\"", true, {}},
        {"EnEdit=\"1\" ReadOnly=\"1\"", true, {}},
        {"ReadOnly=\"0\"", true, {}},
        {"EnEdit=\"0\"", false, {}},
    };
    for (const auto& c : cases) {
        CParsedXml xml(QStringLiteral("<ControlData %1/>").arg(QString::fromUtf8(c.attrs)));
        CVyxCtrlEdit edit(nullptr, nullptr, 1, 0);
        edit.ReadData(xml.root);
        SCOPED_TRACE(c.attrs);
        EXPECT_EQ(edit.m_bEnEdit, c.enEdit);
        std::vector<std::uint32_t> refs;
        for (const auto& r : edit.m_ControlRefs)
            refs.push_back(r.Value);
        EXPECT_EQ(refs, c.refs);
    }
}

TEST(ControlData, ReadingAddsToTheListAndCopyDataReplacesIt)
{
    CParsedXml xml(QStringLiteral("<ControlData ControlledBy=\"2|3\"/>"));
    CVyxCtrlEdit edit(nullptr, nullptr, 1, 0);
    edit.AddControlledBy(CKvrNode::ControlId(3u));
    edit.AddControlledBy(CKvrNode::ControlId(9u));
    edit.ReadData(xml.root);
    // The list held 3 and 9. Of the "2|3" just read, 3 is already there and 2 goes to the end,
    // giving 3, 9, 2.
    ASSERT_EQ(edit.m_ControlRefs.size(), 3u);
    EXPECT_EQ(edit.m_ControlRefs[2].Value, 2u);

    CVyxCtrlEdit target(nullptr, nullptr, 2, 0);
    target.AddControlledBy(CKvrNode::ControlId(77u));
    target.m_strName = QStringLiteral("régi");
    edit.m_strName = QStringLiteral("új");
    edit.m_bEnEdit = false;
    // Copying replaces the list instead of merging it, so the 77 is gone and the order 3, 9, 2 is
    // kept.
    target.CopyData(edit);
    EXPECT_EQ(target.m_strName, QStringLiteral("új"));
    EXPECT_FALSE(target.m_bEnEdit);
    ASSERT_EQ(target.m_ControlRefs.size(), 3u);
    EXPECT_EQ(target.m_ControlRefs[0].Value, 3u);
}

// A prefix is not put on twice, and an empty name stays empty: a bare "cgt:" would turn an
// untagged control into a tagged one.
TEST(ControlData, XmlPrefixAndBaseTexts)
{
    const struct
    {
        const char16_t* name;
        const char16_t* prefix;
        const char16_t* result;
    } cases[] = {
        {u"CgtÜgyszám", u"cgt:", u"cgt:CgtÜgyszám"},
        {u"cgt:CgtÜgyszám", u"cgt:", u"cgt:CgtÜgyszám"},
        {u"", u"cgt:", u""},
        {u"Név", u"", u"Név"},
    };
    for (const auto& c : cases) {
        CVyxCtrlStatic s(nullptr, nullptr, 1, 0);
        s.m_strXmlName = QString::fromUtf16(c.name);
        s.AddXmlPrefix(QString::fromUtf16(c.prefix));
        EXPECT_EQ(s.m_strXmlName, QString::fromUtf16(c.result));
    }
    CVyxCtrlGroup g(nullptr, nullptr, 1, 0);
    g.m_strXmlAttrValue = QStringLiteral("érték");
    EXPECT_EQ(g.GetXmlAttrValue(), QStringLiteral("érték"));
    QString text = QStringLiteral("marad?");
    // A group has no text of its own to file. The result is false, and the output is emptied
    // rather than left with what the caller had in it.
    EXPECT_FALSE(g.GetXmlText(text));
    EXPECT_TRUE(text.isEmpty());
}

} // namespace
