// The radio option (chains, clicks, filing XML, definition XML, drawing, designer properties),
// the group (XML building, required state, drawing, footnote pop-up) and the structure-tree labels.

#include "controls/IDesignerServices.h"
#include "controls/VyxCtrlGroup.h"
#include "widgets/CBaseRichEditCtrl.h"
#include "widgets/CRtfTextDlg.h"
#include "controls/VyxCtrlRadio.h"
#include "core/UrlEncoding.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/support/FormsTestHost.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A document page (id 1) with radio options 1..n chained in order; the page owns them.
class RadioTest : public pagetest::CDocFixture
{
protected:
    // The host is wired to both document and page before a test body runs, because Radio() hands
    // it to each option as its parent window and the designer tests read the recorded page changes
    // back from it.
    void SetUp() override
    {
        CDocFixture::SetUp();
        m_page = NewPage(1);
        m_host.document = m_doc.get();
        m_host.page = m_page;
    }
    CVyxCtrlRadio* Radio(std::uint16_t id, const QString& caption = {})
    {
        auto* r = Make<CVyxCtrlRadio>(m_page, id);
        r->m_pParentWnd = &m_host;
        r->m_strCaption = caption;
        return r;
    }
    // Options ids first..first+count-1 linked by next links, links rebuilt as after loading.
    std::vector<CVyxCtrlRadio*> Chain(int count, std::uint16_t first = 1)
    {
        std::vector<CVyxCtrlRadio*> chain;
        for (int i = 0; i < count; ++i)
            chain.push_back(Radio(std::uint16_t(first + i), QStringLiteral("o%1").arg(first + i)));
        // Only the forward links are written here. The backward ones come from LinkContinuations,
        // so the call must follow this loop; a test that adds a link later has to call it again.
        for (int i = 0; i + 1 < count; ++i)
            chain[i]->m_idNext = chain[i + 1]->GetControlId();
        m_page->LinkContinuations();
        return chain;
    }
    // Copies the ticks into a vector so that a whole chain is compared in one expectation and a
    // second ticked option cannot go unnoticed.
    static std::vector<bool> States(const std::vector<CVyxCtrlRadio*>& chain)
    {
        std::vector<bool> s;
        for (const CVyxCtrlRadio* r : chain)
            s.push_back(r->m_bChecked);
        return s;
    }
    // Parses the snippet into a new element (the caller deletes it).
    XMLNode* ParseEl(const QString& text) { return Parse(text); }

    CDocPageSettings* m_page = nullptr;
    testsupport::CFormsTestHost m_host;
};

} // namespace

// ---- clicks and chains

TEST_F(RadioTest, AClickTicksItsOptionAndClearsTheOthers)
{
    auto chain = Chain(3);
    // The passes share one chain on purpose. Pass 1 starts from {true, false, false} left by pass
    // 0 and must end at {false, true, false}, so each click after the first also has something to
    // clear.
    for (int clicked = 0; clicked < 3; ++clicked) {
        ASSERT_TRUE(chain[clicked]->OnClicked());
        std::vector<bool> expected(3, false);
        expected[clicked] = true;
        EXPECT_EQ(States(chain), expected) << clicked;
        // Clicking a ticked option leaves it ticked.
        ASSERT_TRUE(chain[clicked]->OnClicked());
        EXPECT_EQ(States(chain), expected) << clicked;
    }
}

TEST_F(RadioTest, AConnectedTargetTicksItsMastersChain)
{
    auto first = Chain(2, 1);  // 1 → 2
    // The second chain starts at id 5 so that its ids do not collide with 1 and 2 on the same
    // page.
    auto second = Chain(2, 5); // 5 → 6
    // 6 mirrors option 2: clicking 2 ticks 6's chain through its master 6, and 2 through the link.
    second[1]->m_idConnected = first[1]->GetControlId();
    // Chain() has already linked the page, but that was before the connection existed. This second
    // call derives the reverse link, 2's m_idConnectedFrom = 6, which the click on 2 needs to
    // reach the other chain.
    m_page->LinkContinuations();
    ASSERT_EQ(first[1]->m_idConnectedFrom.ID(), 6);
    // Ticking 5 first gives the second chain the state {true, false}. The later click on 2 then
    // has to clear 5 as well as tick 6, which an initially empty chain would not show.
    second[0]->OnClicked();
    ASSERT_TRUE(first[1]->OnClicked());
    EXPECT_EQ(States(second), (std::vector<bool>{false, true}));
    EXPECT_EQ(States(first), (std::vector<bool>{false, true}));
}

TEST_F(RadioTest, RingsOfEveryLinkEnd)
{
    // next ring 1 → 2 → 3 → 1, connected ring 1 ↔ 3, cooperating ring 2 ↔ 3, connected-from ring.
    auto chain = Chain(3);
    // Closing the next links leaves no option without a predecessor, so a walk that stops only at
    // a missing link would run for ever. Walks have to remember where they have been.
    chain[2]->m_idNext = chain[0]->GetControlId();
    m_page->LinkContinuations();
    // These links are set by hand after LinkContinuations, including both directions of the
    // connected-from pair, so the rebuilding call above does not work on them.
    chain[0]->m_idConnected = chain[2]->GetControlId();
    chain[2]->m_idConnected = chain[0]->GetControlId();
    chain[1]->m_idCooperate = chain[2]->GetControlId();
    chain[2]->m_idCooperate = chain[1]->GetControlId();
    chain[0]->m_idConnectedFrom = chain[2]->GetControlId();
    chain[2]->m_idConnectedFrom = chain[0]->GetControlId();
    chain[0]->m_strXmlName = QStringLiteral("V");

    EXPECT_TRUE(chain[1]->OnClicked());
    // Starting at 1 the walk meets 1, 2, 3 and then 1 again, and it must count each option once,
    // giving 3.
    EXPECT_EQ(chain[0]->ChainFrom(false).size(), 3u);
    // A ring has no natural first option, so the check asks only that some option is returned, not
    // which one.
    EXPECT_NE(chain[0]->FirstOfChain(), nullptr);
    EXPECT_NE(chain[0]->Master(), nullptr);
    chain[0]->SetChecked(true, true);
    EXPECT_TRUE(chain[2]->m_bChecked); // mirrored once, and the walk ended
    QString text;
    // Neither the returned text nor the tick state is checked here. For this call, and for the
    // clearing and disabling below, coming back at all is the expectation.
    chain[0]->GetXmlText(text);
    chain[0]->ResetToDefault();
    EXPECT_TRUE(chain[0]->IsDefault());
    chain[0]->ClearValue();
    chain[0]->DisableEdit(false);
}

TEST_F(RadioTest, ReadOnlyOptionsIgnoreClicksAndClearingAndEndAReset)
{
    auto chain = Chain(3);
    chain[0]->OnClicked();
    chain[1]->m_bReadOnly = true;
    EXPECT_FALSE(chain[1]->OnClicked());
    EXPECT_EQ(States(chain), (std::vector<bool>{true, false, false}));
    // Clearing through the read-only option 2 must not reach option 1, although clearing normally
    // concerns the chain they share.
    chain[1]->ClearValue();
    EXPECT_TRUE(chain[0]->m_bChecked);
    // The tick is written straight into the field, because OnClicked would clear option 1. The
    // chain now holds two ticks, {true, false, true}, so the reset shows how far it got: 1 is
    // cleared while 3, behind the read-only option, keeps its tick.
    chain[2]->m_bChecked = true;
    chain[0]->ResetToDefault(); // 1 resets, 2 is read-only and ends the walk
    EXPECT_EQ(States(chain), (std::vector<bool>{false, false, true}));
    // A designer-mode click does nothing.
    testsupport::CFormsModeGuard designer(true, 1.0);
    EXPECT_FALSE(chain[2]->OnClicked());
}

TEST_F(RadioTest, DefaultsCountOverTheNamedPartOfTheChain)
{
    auto chain = Chain(3);
    // An XML name on an option opens a new part of the chain, so options 1 and 2 form one part
    // here and option 3 another.
    chain[2]->m_strXmlName = QStringLiteral("Other"); // a new part starts at 3
    EXPECT_TRUE(chain[0]->IsDefault());
    chain[2]->m_bChecked = true;
    EXPECT_TRUE(chain[0]->IsDefault()); // 3 belongs to another part
    EXPECT_FALSE(chain[2]->IsDefault());
    chain[1]->m_bChecked = true;
    // IsDefault looks at the whole part, so a tick on 2 makes option 1 report false too. IsChanged
    // looks at the single option: true for 2, still false for 1.
    EXPECT_FALSE(chain[0]->IsDefault());
    EXPECT_TRUE(chain[1]->IsChanged());
    EXPECT_FALSE(chain[0]->IsChanged());
}

TEST_F(RadioTest, SummariesTickOnlyWhileTheAttachmentsAreRefilled)
{
    auto chain = Chain(2);
    CVyxCtrlEdit* a = Edit(m_page, 20, QString());
    CVyxCtrlEdit* b = Edit(m_page, 21, QString());
    // With the global flag off the amount is ignored and the option stays unticked, even though
    // 5.0 is not zero.
    chain[1]->ModifySummary(a, 5.0);
    EXPECT_FALSE(chain[1]->m_bChecked);
    // The flag is global and outlives the test, so it is set back at the end. The checks between
    // are EXPECTs, which do not leave the body early, so the last line is reached.
    g_bRadioRefillAttachments = true;
    chain[1]->ModifySummary(a, 5.0);
    // Each attachment keeps its own entry in the summary. With a = 5 and b = 0 one entry is still
    // non-zero, so the option is ticked; b's zero must not undo a's tick.
    chain[1]->ModifySummary(b, 0.0);
    EXPECT_TRUE(chain[1]->m_bChecked);
    // Now a = 0 and b = 0, so no entry supports the tick and it is removed.
    chain[1]->ModifySummary(a, 0.0);
    EXPECT_FALSE(chain[1]->m_bChecked);
    g_bRadioRefillAttachments = false;
}

// ---- filing XML

TEST_F(RadioTest, FilingXmlTextsAndTheirReadingBack)
{
    struct Case
    {
        const char* name;
        QString tagValue, caption;
        bool withEdit;
        QString editValue;
        QString expectedText;
    };
    // A tag value wins over the caption, so "I" is written and not "Igen". In a caption with two
    // texts the second belongs to the ticked state, so "a|b" gives "b". With a connected field the
    // caption is followed by ": " and the field's value, and the separator stays even when the
    // value is empty.
    const std::vector<Case> cases = {
        {"tag value", QStringLiteral("I"), QStringLiteral("Igen"), false, {}, QStringLiteral("I")},
        {"caption", {}, QStringLiteral("Nem"), false, {}, QStringLiteral("Nem")},
        {"two texts", {}, QStringLiteral("a|b"), false, {}, QStringLiteral("b")},
        {"other with text", {}, QStringLiteral("egyéb"), true, QStringLiteral("x y"), QStringLiteral("egyéb: x y")},
        {"other empty text", {}, QStringLiteral("egyéb"), true, QString(), QStringLiteral("egyéb: ")},
    };
    for (const Case& c : cases) {
        auto chain = Chain(2, 1);
        // Only the first option carries the XML name, so it speaks for the chain: the text, the
        // building and the reading back all go through chain[0], although the ticked option is
        // chain[1].
        chain[0]->m_strXmlName = QStringLiteral("Válasz");
        chain[1]->m_strXmlTagValue = c.tagValue;
        chain[1]->m_strCaption = c.caption;
        CVyxCtrlEdit* edit = nullptr;
        if (c.withEdit) {
            edit = Edit(m_page, 30, QString(), c.editValue);
            chain[1]->m_idConnectedEdit = edit->GetControlId();
        }
        chain[1]->OnClicked();
        QString text;
        EXPECT_TRUE(chain[0]->GetXmlText(text)) << c.name;
        EXPECT_EQ(text, c.expectedText) << c.name;
        // The expected text is escaped because it is compared with serialized XML, while
        // GetXmlText above returns it unescaped.
        EXPECT_EQ(Text(chain[0]->BuildXML(m_doc->Xml(), nullptr, false)),
                  QStringLiteral("<Válasz>%1</Válasz>").arg(c.expectedText.toHtmlEscaped()))
            << c.name;

        // Reading the element back ticks the same option (and refills the Edit).
        chain[0]->OnClicked();
        // Option 1 has just been ticked and the field is now emptied, so neither the tick on 2 nor
        // the field's value can be left over from the building half of the case.
        if (edit)
            edit->SetValue(QString());
        XMLNode* el = ParseEl(QStringLiteral("<Válasz>%1</Válasz>").arg(c.expectedText));
        chain[0]->SetFromXML(m_doc->Xml(), el);
        // The element was parsed by the test and is not attached to a document tree, so the test
        // frees it. The expectations below then depend only on what the controls hold.
        m_doc->Xml().DeleteNode(el);
        EXPECT_EQ(States(chain), (std::vector<bool>{false, true})) << c.name;
        // For the empty value there is nothing to compare: the field was emptied above and would
        // match whether or not the reading touched it.
        if (edit && !c.editValue.isEmpty()) {
            EXPECT_EQ(edit->GetValue(), c.editValue) << c.name;
        }
        // Each case uses ids 1, 2 and 30 again. RemoveControl only takes the control off the page
        // and returns it, so the delete is needed to free it.
        for (CVyxCtrlRadio* r : chain)
            delete m_page->RemoveControl(r->GetId());
        if (edit)
            delete m_page->RemoveControl(edit->GetId());
    }
}

TEST_F(RadioTest, WhenAnElementIsBuilt)
{
    struct Case
    {
        const char* name;
        int formDocType;
        int required;
        bool ticked, all;
        int tagType;
        QString expected;
    };
    // Nothing ticked normally builds no element. A required option builds an empty one, except in
    // form type 1, where it is still left out. Asking for all elements also gives an empty one,
    // but not when the name stands for an attribute. "(null)" is the text for no element.
    const std::vector<Case> cases = {
        {"optional, nothing ticked", 5, kNonRequired, false, false, kTagNormal, QStringLiteral("(null)")},
        {"required, nothing ticked", 5, kRequired, false, false, kTagNormal, QStringLiteral("<V/>")},
        {"company request, required, nothing ticked", 1, kRequired, false, false, kTagNormal, QStringLiteral("(null)")},
        {"company request, ticked", 1, kNonRequired, true, false, kTagNormal, QStringLiteral("<V>o1</V>")},
        {"all", 5, kNonRequired, false, true, kTagNormal, QStringLiteral("<V/>")},
        {"all, attribute", 5, kNonRequired, false, true, kTagAttributum, QStringLiteral("(null)")},
    };
    for (const Case& c : cases) {
        // The form type stays on the document from one pass to the next, so each case sets it,
        // including those that want the ordinary value 5.
        m_doc->m_eFormDocType = c.formDocType;
        auto chain = Chain(2);
        chain[0]->m_strXmlName = QStringLiteral("V");
        chain[0]->m_eXmlTagRequired = c.required;
        chain[0]->m_eXmlTagType = c.tagType;
        // Chain() captions its options "o1" and "o2", so ticking the first one gives the text o1
        // expected in the ticked case.
        if (c.ticked)
            chain[0]->OnClicked();
        EXPECT_EQ(Text(chain[0]->BuildXML(m_doc->Xml(), nullptr, c.all)), c.expected) << c.name;
        // An option without a name builds nothing.
        EXPECT_EQ(chain[1]->BuildXML(m_doc->Xml(), nullptr, c.all), nullptr);
        // Both options must leave the page before the next pass, which creates ids 1 and 2 afresh.
        for (CVyxCtrlRadio* r : chain)
            delete m_page->RemoveControl(r->GetId());
    }
}

// ---- definition XML and saved data

TEST_F(RadioTest, DefinitionRoundTripsEveryKind)
{
    // All three kinds get the same caption, font and line width, so the checks can tell which of
    // them a kind writes: kinds 0 and 1 keep the line width, kind 2 keeps the caption, font and
    // alignment.
    for (int kind : {0, 1, 2}) {
        CVyxCtrlRadio* r = Radio(std::uint16_t(10 + kind), QStringLiteral("ki|be"));
        r->m_eKind = kind;
        r->m_nLineWidth = 40;
        // Default and current state are set to opposite values. Reading Default also ticks the
        // option, so the saved value has to be applied afterwards; in the wrong order the copy
        // would end up ticked.
        r->m_bDefault = true;
        r->m_bChecked = false;
        r->m_idNext = CKvrNode::ControlId(7, 1);
        // The backward link is written to the definition but must not come back from it, so it
        // gets a value of its own that would be noticed in the copy.
        r->m_idPrev = CKvrNode::ControlId(6, 1);
        r->m_idConnected = CKvrNode::ControlId(8, 1);
        r->m_idConnectedEdit = CKvrNode::ControlId(9, 1);
        r->m_idCooperate = CKvrNode::ControlId(4, 1);
        r->m_lf.SetFaceName(QStringLiteral("Arial"));
        r->m_nHAlign = 2;
        XMLNode* el = r->WriteDefinition();
        QString xml;
        m_doc->Xml().ToString(el, xml, {}, {}, -1);
        // One long string is searched for, so the order of the attributes is fixed by this test as
        // well as their values. Links are written by their id part alone, without the page number.
        EXPECT_TRUE(xml.contains(QStringLiteral(
            "<States Default=\"1\" ReadOnly=\"0\" NextID=\"7\" PrevID=\"6\" Connected=\"8\" ConnectedEdit=\"9\" Cooperate=\"4\"")))
            << xml.toStdString();
        EXPECT_TRUE(xml.contains(QStringLiteral("<Value ActualBool=\"0\"")));
        EXPECT_EQ(xml.contains(QStringLiteral("<Caption>ki|be</Caption>")), kind == 2) << kind;
        EXPECT_EQ(xml.contains(QStringLiteral("LineWidth=\"40\"")), kind != 2) << kind;

        auto copy = std::make_unique<CVyxCtrlRadio>(nullptr, nullptr, 99, 0);
        // The copy belongs to no page and starts with id 99, so the links it holds afterwards can
        // only have come from the element.
        copy->ReadDefinition(el);
        // The element is freed before the copy is examined, so the copy must have taken its own
        // strings and numbers.
        m_doc->Xml().DeleteNode(el);
        EXPECT_EQ(copy->m_eKind, kind);
        EXPECT_TRUE(copy->m_bDefault);
        EXPECT_FALSE(copy->m_bChecked); // Value after Default
        EXPECT_EQ(copy->m_idNext.ID(), 7);
        EXPECT_EQ(copy->m_idPrev.ID(), 0); // never read: rebuilt by the page
        EXPECT_EQ(copy->m_idConnected.ID(), 8);
        EXPECT_EQ(copy->m_idConnectedEdit.ID(), 9);
        EXPECT_EQ(copy->m_idCooperate.ID(), 4);
        if (kind == 2) {
            EXPECT_EQ(copy->m_strCaption, QStringLiteral("ki|be"));
            EXPECT_EQ(copy->m_lf.FaceName(), QStringLiteral("Arial"));
            EXPECT_EQ(copy->m_nHAlign, 2);
        } else {
            EXPECT_EQ(copy->m_nLineWidth, 40);
        }
    }
}

TEST_F(RadioTest, OddDefinitionsFallBack)
{
    struct Case
    {
        const char* snippet;
        int kind;
    };
    // The kind may be given as a word or as a number. A number outside the known kinds, such as 5,
    // and a missing SubType both end at kind 0 and not at an error.
    const std::vector<Case> cases = {
        {"<Control><SubType Type=\"Text\"/></Control>", 2},
        {"<Control><SubType Type=\"2\"/></Control>", 2},
        {"<Control><SubType Type=\"1\" LineWidth=\"7\"/></Control>", 1},
        {"<Control><SubType Type=\"Kör\"/></Control>", 0},
        {"<Control><SubType Type=\"5\"/></Control>", 0},
        {"<Control/>", 0},
    };
    for (const Case& c : cases) {
        CVyxCtrlRadio r(nullptr, nullptr, 1, 0);
        // The snippets are plain char literals, one with an accented letter, so they are decoded
        // as UTF-8 before parsing.
        XMLNode* el = Parse(QString::fromUtf8(c.snippet));
        r.ReadDefinition(el);
        m_doc->Xml().DeleteNode(el);
        EXPECT_EQ(r.m_eKind, c.kind) << c.snippet;
    }
    CVyxCtrlRadio r(nullptr, nullptr, 1, 0);
    // A face name of 40 letters is cut to 31, the room a Windows LOGFONT has: 32 characters
    // including the terminating zero.
    XMLNode* el = Parse(QStringLiteral("<Control><SubType Type=\"Text\"><Font FaceName=\"%1\"/></SubType></Control>")
                            .arg(QString(40, u'F')));
    r.ReadDefinition(el);
    m_doc->Xml().DeleteNode(el);
    EXPECT_EQ(r.m_lf.FaceName().size(), 31);
}

TEST_F(RadioTest, SavedDataAndCopiesCarryTheState)
{
    auto chain = Chain(2);
    chain[0]->m_bChecked = true;
    XMLNode* data = chain[0]->WriteData();
    QString xml;
    m_doc->Xml().ToString(data, xml, {}, {}, -1);
    EXPECT_TRUE(xml.contains(QStringLiteral("<Value>1</Value>"))) << xml.toStdString();
    // Option 2 is unticked at this point, so the tick it shows afterwards must come from the saved
    // data written by option 1.
    chain[1]->ReadData(data);
    m_doc->Xml().DeleteNode(data);
    EXPECT_TRUE(chain[1]->m_bChecked);
    // The source is unticked so that CopyData has something to change: option 2 was ticked by the
    // data just read and must follow the source back to false.
    chain[0]->m_bChecked = false;
    chain[1]->CopyData(*chain[0]);
    EXPECT_FALSE(chain[1]->m_bChecked);
    // A copy for another page keeps the links, takes the page number and an empty summary map.
    chain[0]->m_mapSummary[5] = true;
    auto* page2 = NewPage(2);
    // This constructor registers the copy on the given page under its old id, which is why
    // FindControlByID(1) on page 2 returns it. Its next link becomes id 2 on page 2; had the page
    // number stayed 1, the copy would point back at the original chain.
    auto* copy = new CVyxCtrlRadio(*chain[0], page2);
    EXPECT_TRUE(copy->m_mapSummary.empty());
    EXPECT_EQ(copy->m_idNext.PageId(), 2);
    EXPECT_EQ(copy->m_idNext.ID(), chain[0]->m_idNext.ID());
    EXPECT_EQ(page2->FindControlByID(1), copy);
}

TEST_F(RadioTest, DesignerChecksAndRenumberingKeepLinksSound)
{
    auto chain = Chain(2);
    // No control on the page has id 77, so this link is dangling. The link on the next line names
    // id 2, which does exist.
    chain[0]->m_idCooperate = CKvrNode::ControlId(77, 1);
    chain[0]->m_idConnectedEdit = CKvrNode::ControlId(2, 1);
    chain[0]->ValidateReferences(); // filling mode: nothing
    EXPECT_EQ(chain[0]->m_idCooperate.ID(), 77);
    {
        // The guard sits in its own block, so designer mode lasts for just this one call and the
        // checks below run in filling mode again.
        testsupport::CFormsModeGuard designer(true, 1.0);
        chain[0]->ValidateReferences();
    }
    // A dropped link is cleared as a whole, id and page part together, so the full value is
    // compared with zero. The next link to the existing option 2 must survive the same pass.
    EXPECT_EQ(chain[0]->m_idCooperate.Value, 0u);
    EXPECT_EQ(chain[0]->m_idNext.ID(), 2);
    // The map goes from old to new full link values. Both the next link and the connected field
    // name id 2, so a single entry 2 → 12 must move both; no control with id 12 needs to exist for
    // it.
    chain[0]->UpdateTreeText({{CKvrNode::ControlId(2, 1).Value, CKvrNode::ControlId(12, 1).Value}}, {});
    EXPECT_EQ(chain[0]->m_idNext.ID(), 12);
    EXPECT_EQ(chain[0]->m_idConnectedEdit.ID(), 12);
}

// ---- drawing

namespace {

// Counts the pixels with a gray value below 100 out of 255, which lets the tests ask for ink
// without fixing exact shapes. Qt weighs the colours 11:16:5 over 32, so pure red (255 × 11 / 32 =
// 87) counts as dark, while pure green (127) does not.
int RadioDarkPixels(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                ++dark;
    return dark;
}

} // namespace

TEST_F(RadioTest, TheFaceFollowsKindAndState)
{
    struct Case
    {
        int kind;
        QString caption;
        bool checked;
        bool inked;
    };
    // A caption with one text shows it only while the option is ticked. With two texts the first
    // is drawn for the unticked state, so "Nem|Igen" leaves ink even when unticked.
    const std::vector<Case> cases = {
        {0, {}, false, false},
        {0, {}, true, true},
        {1, {}, false, false},
        {1, {}, true, true},
        {2, QStringLiteral("Igen"), false, false},
        {2, QStringLiteral("Igen"), true, true},
        {2, QStringLiteral("Nem|Igen"), false, true},
    };
    for (const Case& c : cases) {
        CVyxCtrlRadio* r = Radio(40);
        r->m_eKind = c.kind;
        r->m_strCaption = c.caption;
        r->m_bChecked = c.checked;
        // The text is black so that it falls below the threshold of the pixel count.
        r->m_crText = 0;
        // Page coordinates grow upwards, so the top edge 29000 is the larger number and the bottom
        // is 28500.
        r->m_rcPos = CVyxRect{500, 29000, 1500, 28500}; // 1 cm × 0.5 cm near the top
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The painter lives in its own block, so it has finished with the image before the
            // pixels are read.
            QPainter p(&image);
            r->Draw(p, false, kOutScreen);
        }
        EXPECT_EQ(RadioDarkPixels(image) > 0, c.inked) << c.kind << " " << c.caption.toStdString() << " " << c.checked;
        delete m_page->RemoveControl(r->GetId());
    }
}

TEST_F(RadioTest, TheRequiredMarkSitsOnTheFirstOptionWithAPlace)
{
    auto chain = Chain(2);
    // Only option 2 says where the mark goes, while the required state sits on option 1. Drawing
    // option 1 therefore has to look along the chain for the place.
    chain[1]->m_ePicturePos = kPicRightOf;
    chain[0]->m_nRequiredState = 1;
    for (CVyxCtrlRadio* r : chain)
        r->m_rcPos = CVyxRect{500, 29000, 1000, 28500};
    chain[1]->m_rcPos = CVyxRect{2000, 29000, 2500, 28500};
    // Draws option 1 alone on a fresh white image and counts what is not white from x = 100 on.
    // Option 1 itself ends at 1 cm, far to the left; at 96 dpi option 2 ends near x = 94, so ink
    // in this half is the mark to its right.
    const auto inkRight = [&] {
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            chain[0]->Draw(p, false, kOutScreen);
        }
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 100; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    ++coloured;
        return coloured;
    };
    EXPECT_GT(inkRight(), 0);
    chain[0]->m_bChecked = true; // differs from its default: no mark
    // The state is set to 1 again so that the tick is the only difference from the first drawing.
    chain[0]->m_nRequiredState = 1;
    const int afterTick = inkRight();
    EXPECT_EQ(afterTick, 0);
}

// ---- designer properties

namespace {

class RadioDesignerTest : public RadioTest
{
protected:
    void SetUp() override
    {
        RadioTest::SetUp();
        g_bDesignerMode = true;
        // The services are published as a global pointer to members of this fixture, so TearDown
        // withdraws it before they are destroyed.
        m_services.grid = &m_grid;
        SetDesignerServices(&m_services);
    }
    void TearDown() override
    {
        SetDesignerServices(nullptr);
        RadioTest::TearDown();
    }
    // Rows are looked up by number on each use and not kept, because changing the kind replaces
    // rows in the grid and a stored pointer could outlive its row.
    CMFCPropertyGridPropertyX* Row(std::uintptr_t id) { return m_grid.FindItemByData(id); }
    // Plays a user's edit: the row takes the new value first, then the control is told, since it
    // reads the value from the row. The ASSERT leaves only this helper, so a missing row fails the
    // test without stopping its body.
    void Change(CVyxCtrlRadio* r, std::uintptr_t id, const QVariant& value)
    {
        CMFCPropertyGridPropertyX* p = Row(id);
        ASSERT_NE(p, nullptr) << id;
        p->SetValue(value);
        r->OnTypePropertyChanged(p, true);
    }

    CMFCPropertyGridCtrlX m_grid;
    CDesignerServices m_services;
};

} // namespace

TEST_F(RadioDesignerTest, TheKindDecidesTheRows)
{
    auto chain = Chain(2);
    chain[0]->FillPropertyGrid(nullptr);
    EXPECT_NE(Row(110), nullptr);
    EXPECT_EQ(Row(106), nullptr);
    EXPECT_EQ(Row(113), nullptr);
    // No second FillPropertyGrid call follows: the change of kind itself must swap the rows,
    // taking 110 away and bringing in 106 to 109 and 113.
    Change(chain[0], 104, QStringLiteral("Szöveg"));
    EXPECT_EQ(chain[0]->m_eKind, 2);
    EXPECT_EQ(Row(110), nullptr);
    for (std::uintptr_t id : {106u, 107u, 108u, 109u, 113u})
        EXPECT_NE(Row(id), nullptr) << id;
    Change(chain[0], 104, QStringLiteral("Kocka")); // no such kind: nothing happens
    EXPECT_EQ(chain[0]->m_eKind, 2);
}

TEST_F(RadioDesignerTest, LineWidthReadsCommaAndPoint)
{
    auto chain = Chain(1);
    for (const QString& text : {QStringLiteral("0,5"), QStringLiteral("0.5"), QStringLiteral(" 0,5 ")}) {
        // The width goes back to 25 on each pass, otherwise the second and third texts would find
        // 50 already there and prove nothing. The row shows hundredths of the stored unit: 25
        // appears as "0,25", and "0,5" is stored as 50.
        chain[0]->m_nLineWidth = 25;
        chain[0]->FillPropertyGrid(nullptr);
        EXPECT_EQ(Row(110)->GetValue().toString(), QStringLiteral("0,25"));
        Change(chain[0], 110, text);
        EXPECT_EQ(chain[0]->m_nLineWidth, 50) << text.toStdString();
    }
    Change(chain[0], 110, QString()); // empty: unchanged, the grid shows the value again
    EXPECT_EQ(chain[0]->m_nLineWidth, 50);
    EXPECT_EQ(Row(110)->GetValue().toString(), QStringLiteral("0,50"));
}

TEST_F(RadioDesignerTest, LinksSetBothDirectionsAndUnknownNamesFallBack)
{
    auto* a = Radio(1);
    auto* b = Radio(2);
    auto* edit = Edit(m_page, 3, QString());
    a->FillPropertyGrid(nullptr);
    EXPECT_FALSE(Row(111)->Options().contains(a->GetName())); // never itself
    EXPECT_TRUE(Row(111)->Options().contains(b->GetName()));
    EXPECT_EQ(Row(111)->Options().value(0), QStringLiteral("Nincs"));

    // Choosing a successor in the grid writes both ends, 1's next link and 2's previous link.
    // Going back to "Nincs" must clear both, or option 2 would keep a predecessor that no longer
    // leads to it.
    Change(a, 111, b->GetName());
    EXPECT_EQ(a->m_idNext.ID(), 2);
    EXPECT_EQ(b->m_idPrev.ID(), 1);
    Change(a, 111, QStringLiteral("Nincs"));
    EXPECT_EQ(a->m_idNext.Value, 0u);
    EXPECT_EQ(b->m_idPrev.Value, 0u);

    // A name that no control has is not kept as typed: the link stays zero and the row goes back
    // to the entry for no link.
    Change(a, 112, QStringLiteral("Senki"));
    EXPECT_EQ(a->m_idConnected.Value, 0u);
    EXPECT_EQ(Row(112)->GetValue().toString(), QStringLiteral("Nincs"));
    Change(a, 114, b->GetName()); // a radio is no text field
    EXPECT_EQ(a->m_idConnectedEdit.Value, 0u);
    Change(a, 114, edit->GetName());
    EXPECT_EQ(a->m_idConnectedEdit.ID(), 3);
    // Setting the default also ticks the option at once, so the current state and the default
    // agree after the edit.
    Change(a, 102, true);
    EXPECT_TRUE(a->m_bDefault);
    EXPECT_TRUE(a->m_bChecked);
    EXPECT_FALSE(m_host.pageModified.empty());
}

TEST_F(RadioDesignerTest, CommitAppliesEveryRow)
{
    auto* a = Radio(1);
    a->FillPropertyGrid(nullptr);
    // The values are only placed in the rows, with no change notice, so both fields must be picked
    // up by CommitProperties. The text 1,25 becomes 125.
    Row(110)->SetValue(QStringLiteral("1,25"));
    Row(103)->SetValue(true);
    a->CommitProperties(nullptr);
    EXPECT_EQ(a->m_nLineWidth, 125);
    EXPECT_TRUE(a->m_bReadOnly);
}

// ---- group

namespace {

class GroupTest : public pagetest::CDocFixture
{
protected:
    void SetUp() override
    {
        CDocFixture::SetUp();
        m_doc->m_strXmlName = QStringLiteral("R");
        m_page = NewPage(1);
        // The page has to hang below the document, because Build() starts from the document and
        // its element R.
        m_doc->AddChild(m_page);
        m_host.document = m_doc.get();
        m_host.page = m_page;
    }
    void TearDown() override
    {
        // The pop-up is kept in static state shared by all groups and refers to one of them, so it
        // is closed before the document and its controls go.
        CVyxCtrlGroup::CloseFootNoteDlg();
        CDocFixture::TearDown();
    }
    CVyxCtrlCheck* Check(std::uint16_t id, const QString& xmlName, bool checked)
    {
        auto* c = Make<CVyxCtrlCheck>(m_page, id, xmlName);
        c->m_bChecked = checked;
        c->m_eRequiredInCheck = kRequired;
        return c;
    }

    CDocPageSettings* m_page = nullptr;
    testsupport::CFormsTestHost m_host;
};

} // namespace

TEST_F(GroupTest, AGroupWithoutNameHandsItsChildrenUp)
{
    auto* head = Group(m_page, 1, QStringLiteral("Rovat"), kTagSingleHead);
    m_page->AddChild(head);
    auto* block = Group(m_page, 2, QString());
    head->AddChild(block);
    block->AddChild(Edit(m_page, 3, QStringLiteral("A"), QStringLiteral("1")));
    block->AddChild(Edit(m_page, 4, QStringLiteral("B"), QStringLiteral("2")));
    EXPECT_EQ(Build(false), QStringLiteral("<R><Rovat><A>1</A><B>2</B></Rovat></R>"));
    // The nameless group made no element, so it must not remember one: A and B went straight into
    // Rovat.
    EXPECT_EQ(block->m_pLastElement, nullptr);
    // With nobody above to receive them the group stops and nothing leaks.
    auto* loose = Group(nullptr, 5, QString());
    auto* orphan = Edit(m_page, 6, QStringLiteral("C"), QStringLiteral("3"));
    loose->AddChild(orphan);
    EXPECT_EQ(loose->BuildXML(m_doc->Xml(), nullptr, false), nullptr);
    loose->Clear(true);
    delete loose;

    // A ring through groups (nameless → named → nameless) ends.
    auto* ringA = Group(m_page, 7, QString());
    auto* ringB = Group(m_page, 8, QStringLiteral("Gyűrű"), kTagHead);
    head->AddChild(ringA);
    ringA->AddChild(ringB);
    // The child is pushed into the list directly to close the ring, 7 → 8 → 7. The build must
    // write Gyűrű once and stop when it comes back to a group it is already in.
    ringB->m_Children.push_back(ringA);
    ringB->AddChild(Edit(m_page, 9, QStringLiteral("D"), QStringLiteral("4")));
    EXPECT_EQ(Build(false), QStringLiteral("<R><Rovat><A>1</A><B>2</B><Gyűrű><D>4</D></Gyűrű></Rovat></R>"));
    // The ring-closing child was pushed before D, so begin() is that entry. Removing it opens the
    // ring again before the fixture is torn down.
    ringB->m_Children.erase(ringB->m_Children.begin());
}

TEST_F(GroupTest, ARepeatedHeadIsWrittenOnceAndMarkedRepeatable)
{
    struct Case
    {
        const char* name;
        QString existing; // the element already built under the context
        bool withCheck;
        QString expected;
    };
    // With a new-sub-head box the mark goes to the existing sub-head, also when its name has the
    // suffix 1. If no such child is found, Rovat itself gets the mark. Without the box nothing is
    // marked.
    const std::vector<Case> cases = {
        {"Alrovat", QStringLiteral("<r5:Rovat><r5:Alrovat/></r5:Rovat>"), true,
         QStringLiteral("<C><r5:Rovat><r5:Alrovat repeat=\"1\"/></r5:Rovat></C>")},
        {"Alrovat1", QStringLiteral("<r5:Rovat><r5:Alrovat1/></r5:Rovat>"), true,
         QStringLiteral("<C><r5:Rovat><r5:Alrovat1 repeat=\"1\"/></r5:Rovat></C>")},
        {"the element itself", QStringLiteral("<r5:Rovat><r5:Más/></r5:Rovat>"), true,
         QStringLiteral("<C><r5:Rovat repeat=\"1\"><r5:Más/></r5:Rovat></C>")},
        {"no new-sub-head box", QStringLiteral("<r5:Rovat><r5:Alrovat/></r5:Rovat>"), false,
         QStringLiteral("<C><r5:Rovat><r5:Alrovat/></r5:Rovat></C>")},
    };
    for (const Case& c : cases) {
        // The fixture is renewed by hand for each case, so every pass has a fresh document in
        // which ids 1, 2 and 5 are free.
        SetUp();
        auto* head = Group(m_page, 1, QStringLiteral("r5:Rovat"), kTagHead);
        m_page->AddChild(head);
        head->AddChild(Group(m_page, 2, QStringLiteral("r5:Alrovat")));
        if (c.withCheck) {
            auto* check = Make<CVyxCtrlCheck>(m_page, 5);
            check->m_eHeadType = CVyxCtrlCheck::kHeadNewSubHead;
            // The box is entered in the page's list of head checks as well as among the head's
            // children.
            m_page->m_HeadChecks.push_back(check);
            head->AddChild(check);
        }
        // The context stands in for the parent that has already built something: its last element
        // is where the head looks for an existing Rovat. A null result means that no second
        // element was made, only that the old one may have been changed.
        CKvrNode context(QStringLiteral("C"));
        context.m_pLastElement = Parse(QStringLiteral("<C>%1</C>").arg(c.existing));
        EXPECT_EQ(head->BuildXML(m_doc->Xml(), &context, true), nullptr) << c.name;
        EXPECT_EQ(Text(context.m_pLastElement), c.expected) << c.name;
        TearDown();
    }
}

TEST_F(GroupTest, ChoiceAndCheckGroupsPassTheLevelToTheFilledAlternative)
{
    // Choice: two alternatives, the first filled.
    auto* choice = Group(m_page, 1, QStringLiteral("Választás"), kTagChoice);
    choice->m_eRequiredInCheck = kRequired;
    auto* filled = Group(m_page, 2, QStringLiteral("A"));
    auto* empty = Group(m_page, 3, QStringLiteral("B"));
    auto* a = Edit(m_page, 4, QStringLiteral("a"), QStringLiteral("x"));
    auto* b = Edit(m_page, 5, QStringLiteral("b"));
    for (CVyxCtrlEdit* e : {a, b})
        e->m_eRequiredInCheck = kRequired;
    choice->AddChild(filled);
    choice->AddChild(empty);
    filled->AddChild(a);
    empty->AddChild(b);
    choice->ControlRequired(1, false);
    EXPECT_TRUE(a->m_bEnEdit);
    EXPECT_FALSE(b->m_bEnEdit); // the empty alternative is closed
    // Emptied: both open again and both get the level raised to 2.
    a->m_strValue.clear();
    choice->ControlRequired(1, false);
    EXPECT_TRUE(a->m_bEnEdit);
    EXPECT_TRUE(b->m_bEnEdit);
    EXPECT_EQ(a->m_nRequiredState, 2);
    EXPECT_EQ(b->m_nRequiredState, 2);

    // CheckGroup: only the ticked box gets the level.
    auto* group = Group(m_page, 10, QStringLiteral("Jelölések"), kTagCheckGroup);
    CVyxCtrlCheck* on = Check(11, QStringLiteral("x"), true);
    on->m_bDefault = true; // the mark shows on boxes in their default state
    CVyxCtrlCheck* off = Check(12, QStringLiteral("y"), false);
    group->AddChild(on);
    group->AddChild(off);
    group->ControlRequired(1, false);
    // Unlike in the choice above, the level is passed on unraised: the ticked box gets 1 and the
    // other one stays at 0.
    EXPECT_EQ(off->m_nRequiredState, 0);
    EXPECT_EQ(on->m_nRequiredState, 1);
    // The name is made from the tag type and the id padded to four digits; the XML name plays no
    // part in it.
    EXPECT_EQ(group->GetName(), QStringLiteral("CheckGroup_0010"));
}

TEST_F(GroupTest, NestedGroupsAreWalkedOnce)
{
    // Deep nesting, a group below itself and a field reached twice: the walk ends, each once.
    auto* outer = Group(m_page, 1, QStringLiteral("A"), kTagChoice);
    CVyxCtrlGroup* parent = outer;
    // Builds a chain of 2998 groups, ids 2 to 2999, one inside the other; the field gets id 4000
    // to stay clear of them. At this depth, a walk that entered each group twice from its parent
    // would double its work per level and never finish.
    for (std::uint16_t id = 2; id < 3000; ++id) {
        auto* inner = Group(m_page, id, QStringLiteral("G%1").arg(id));
        parent->AddChild(inner);
        parent = inner;
    }
    auto* field = Edit(m_page, 4000, QStringLiteral("f"), QStringLiteral("x"));
    field->m_eRequiredInCheck = kRequired;
    parent->AddChild(field);
    parent->m_Children.push_back(outer); // a ring
    EXPECT_FALSE(outer->IsEmpty());
    outer->ControlRequired(1, false);
    EXPECT_TRUE(field->m_bEnEdit);
    // Takes out the ring entry, which was pushed last, and so restores a proper tree.
    parent->m_Children.pop_back();
}

TEST_F(GroupTest, NamesDefinitionsAndData)
{
    auto* choice = Group(m_page, 12, QStringLiteral("V"), kTagChoice);
    EXPECT_EQ(choice->GetName(), QStringLiteral("Choice_0012"));
    auto* plain = Group(m_page, 13, QStringLiteral("V"));
    EXPECT_EQ(plain->GetName(), QStringLiteral("Group_0013"));

    // Company requests read "at first tag empty" as "at all tags empty".
    for (int form : {0, 5}) {
        m_doc->m_eFormDocType = form;
        auto g = std::make_unique<CVyxCtrlGroup>(nullptr, m_page, 50, 0);
        XMLNode* el = Parse(QStringLiteral("<Control><XmlProperties XmlTagBreak=\"AtFirstTagEmpty\"/><FootNote>{\\rtf1 x}</FootNote>"
                                           "<States SubType=\"1\"><Path>a/b</Path></States></Control>"));
        g->ReadDefinition(el);
        m_doc->Xml().DeleteNode(el);
        // The same text is read differently by form type: type 0 gives 0, the meaning for all
        // tags, while type 5 gives 1, the first tag.
        EXPECT_EQ(g->m_eXmlTagBreak, form == 0 ? 0 : 1) << form;
        EXPECT_EQ(g->m_eSubType, CVyxCtrlGroup::kControlBlock);
        EXPECT_EQ(g->m_strPath, QStringLiteral("a/b"));
        EXPECT_EQ(g->m_strFootNote, QStringLiteral("{\\rtf1 x}"));
        // The group had registered itself on the page, so it is removed and deleted there. The
        // smart pointer still holds the freed address, and release() on the next line keeps it
        // from deleting the group a second time.
        delete m_page->RemoveControl(50);
        g.release();
    }
    // Round trip and the data's state image.
    plain->m_strFootNote = QStringLiteral("{\\rtf1 megjegyzés}");
    plain->m_strPath = QStringLiteral("p");
    plain->m_eSubType = CVyxCtrlGroup::kControlBlock;
    XMLNode* el = plain->WriteDefinition();
    CVyxCtrlGroup copy(nullptr, nullptr, 1, 0);
    copy.ReadDefinition(el);
    m_doc->Xml().DeleteNode(el);
    EXPECT_EQ(copy.m_strFootNote, plain->m_strFootNote);
    EXPECT_EQ(copy.m_strPath, QStringLiteral("p"));
    EXPECT_EQ(copy.m_eSubType, CVyxCtrlGroup::kControlBlock);
    // The state image belongs to the filled-in data and not to the definition, so it travels
    // through WriteData and ReadData.
    plain->m_nStateImage = 3;
    XMLNode* data = plain->WriteData();
    copy.ReadData(data);
    m_doc->Xml().DeleteNode(data);
    EXPECT_EQ(copy.m_nStateImage, 3);
    // An unknown sub-type text falls back to the information block.
    XMLNode* odd = Parse(QStringLiteral("<Control><States SubType=\"Keret\"/></Control>"));
    // The copy is a control block at this point, so the fallback must actively overwrite the
    // sub-type; skipping an unknown text would leave the old one.
    copy.ReadDefinition(odd);
    m_doc->Xml().DeleteNode(odd);
    EXPECT_EQ(copy.m_eSubType, CVyxCtrlGroup::kInfoBlock);
}

TEST_F(GroupTest, InformationBlocksFollowTheRemarkSetting)
{
    auto* info = Group(m_page, 1, QString());
    info->m_eSubType = CVyxCtrlGroup::kInfoBlock;
    info->m_pParentWnd = &m_host;
    info->m_strFootNote = QStringLiteral("{\\rtf1 Ez egy megjegyz\\'e9s.}");
    info->m_rcPos = CVyxRect{2000, 28000, 6000, 26000};
    QImage image(400, 300, QImage::Format_RGB32);
    image.setDotsPerMeterX(3780); // 96 dpi, as the page window
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        info->Draw(p, false, kOutScreen);
    }
    const QRect r = info->GetRect().Normalized().ToQRect();
    const QRect icon = CVyxCtrlGroup::IconArea(r, QSize(16, 16), 1.0);
    EXPECT_EQ(info->m_icon.size(), QSize(16, 16));
    EXPECT_NE(image.pixel(icon.left() + 3, icon.top() + 8), qRgb(255, 255, 255)); // the icon, top-right
    // The opposite corner, bottom left, must stay white: while filling, an information block
    // paints its icon and no frame or background.
    EXPECT_EQ(image.pixel(r.left() + 2, r.bottom() - 2), qRgb(255, 255, 255));

    // The same split holds for the mouse: only the icon is hit, and a point elsewhere in the
    // rectangle finds nothing.
    EXPECT_EQ(info->HitTest(icon.center().x(), icon.center().y()), info);
    EXPECT_EQ(info->HitTest(r.left() + 1, r.bottom() - 1), nullptr);
    // This switch is global, so it is turned on again below. While it is off the icon cannot be
    // hit and the pop-up does not open.
    g_bGroupShowRemarks = false;
    EXPECT_EQ(info->HitTest(icon.center().x(), icon.center().y()), nullptr);
    info->ShowFootNote(false);
    EXPECT_EQ(CVyxCtrlGroup::FootNoteDlg(), nullptr);
    g_bGroupShowRemarks = true;

    // A click reports that it was handled but has not opened the pop-up by the time it returns:
    // the next ShowFootNote(false) opens it, where a call on an open one would close it.
    EXPECT_TRUE(info->OnClicked());
    info->ShowFootNote(false);
    ASSERT_NE(CVyxCtrlGroup::FootNoteDlg(), nullptr);
    EXPECT_EQ(CVyxCtrlGroup::FootNoteOwner(), info);
    info->ShowFootNote(false); // a second click closes it
    EXPECT_EQ(CVyxCtrlGroup::FootNoteDlg(), nullptr);

    // Printing closes an open pop-up.
    info->ShowFootNote(false);
    ASSERT_NE(CVyxCtrlGroup::FootNoteDlg(), nullptr);
    {
        QImage printed(400, 300, QImage::Format_RGB32);
        // The image is left unfilled because its content is not looked at. The preview drawing
        // matters only for its side effect on the pop-up.
        QPainter p(&printed);
        info->Draw(p, false, kOutPreview);
    }
    EXPECT_EQ(CVyxCtrlGroup::FootNoteDlg(), nullptr);
}

TEST_F(GroupTest, TheFootnotePopUpKeepsRawAccentsAndFitsTheText)
{
    auto* info = Group(m_page, 1, QString());
    info->m_eSubType = CVyxCtrlGroup::kInfoBlock;
    info->m_pParentWnd = &m_host;
    // Letters typed into the RTF as they are, not escaped: ő, ű, Ő and Ű are no Latin-1 letters.
    info->m_strFootNote = QStringLiteral("{\\rtf1\\ansi Kitöltendő: Őr és Űr, fűzőlyuk.\\par}");
    info->m_rcPos = CVyxRect{2000, 28000, 6000, 26000};
    info->ShowFootNote(true);
    auto* popup = qobject_cast<CRtfTextDlg*>(CVyxCtrlGroup::FootNoteDlg());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Owner(), info);
    // The page window is the parent of the pop-up, so Qt destroys the pop-up together with it.
    EXPECT_EQ(popup->parentWidget(), m_host.HostWidget());
    EXPECT_EQ(popup->Text().toPlainText(), QStringLiteral("Kitöltendő: Őr és Űr, fűzőlyuk."));
    EXPECT_EQ(popup->Text().objectName(), QStringLiteral("11126"));
    // The dialog starts from its template height and shrinks to a single line of text, so it must
    // end up lower than the template.
    EXPECT_LT(popup->height(), popup->DialogUnitsY(CRtfTextDlg::kTemplateHeight));
    CVyxCtrlGroup::CloseFootNoteDlg();
}

TEST_F(GroupTest, ThePopUpDiesWithItsPageWindow)
{
    // This test has its own host on the heap, since it must be destroyed in the middle of the
    // body, which the fixture's member cannot be.
    auto host = std::make_unique<testsupport::CFormsTestHost>();
    host->document = m_doc.get();
    host->page = m_page;
    auto* info = Group(m_page, 1, QString());
    info->m_eSubType = CVyxCtrlGroup::kInfoBlock;
    info->m_pParentWnd = host.get();
    info->m_rcPos = CVyxRect{2000, 28000, 6000, 26000};
    info->ShowFootNote(true);
    ASSERT_NE(CVyxCtrlGroup::FootNoteDlg(), nullptr);
    // The group's pointer to the window is cleared first, so that nothing reaches for the host
    // after it is gone.
    info->m_pParentWnd = nullptr;
    host.reset(); // the page window and its child pop-up go
    EXPECT_EQ(CVyxCtrlGroup::FootNoteDlg(), nullptr);
    // The owner has to be forgotten along with the window; otherwise a later click could take the
    // group for one with an open pop-up.
    EXPECT_EQ(CVyxCtrlGroup::FootNoteOwner(), nullptr);
    CVyxCtrlGroup::CloseFootNoteDlg(); // harmless now
}

TEST(GroupPlacement, ThePopUpGoesBelowTheIconOrAboveTheGroup)
{
    struct Case
    {
        const char* name;
        QRect group;
        QSize popup, client;
        QRect expected;
    };
    // The right edge is left + width: 100 + 200 − 150 = 150, and the top is 50 + 16 = 66. In the
    // second case 530 + 16 + 80 = 626 passes the client's 600, so the top is 530 − 80 = 450. In
    // the third 900 is cut to 800 / 2 = 400, giving 600 − 400 = 200. In the last 60 − 150 is
    // negative, so the left edge is the icon's, 60 − 16 = 44. QRect::right() is one less than left
    // + width and would shift these results.
    const std::vector<Case> cases = {
        {"below, right edges aligned", QRect(100, 50, 200, 100), QSize(150, 80), QSize(800, 600),
         QRect(150, 66, 150, 80)},
        {"too low: above the group", QRect(100, 530, 200, 60), QSize(150, 80), QSize(800, 600),
         QRect(150, 450, 150, 80)},
        {"at most half the client width", QRect(100, 50, 500, 100), QSize(900, 40), QSize(800, 600),
         QRect(200, 66, 400, 40)},
        {"off the left edge: from the icon", QRect(0, 50, 60, 100), QSize(150, 40), QSize(800, 600),
         QRect(44, 66, 150, 40)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVyxCtrlGroup::FootNotePlacement(c.group, QSize(16, 16), 1.0, c.popup, c.client), c.expected)
            << c.name;
}

TEST_F(GroupTest, DesignerFramesAndIconSize)
{
    testsupport::CFormsModeGuard designer(true, 1.0);
    auto* block = Group(m_page, 1, QStringLiteral("X"));
    block->m_pParentWnd = &m_host;
    block->m_rcPos = CVyxRect{1000, 28000, 5000, 26000};
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        block->Draw(p, false, kOutScreen); // the groups toggle is off: no frame
    }
    EXPECT_EQ(RadioDarkPixels(image), 0);

    auto* info = Group(m_page, 2, QString());
    info->m_eSubType = CVyxCtrlGroup::kInfoBlock;
    info->m_pParentWnd = &m_host;
    info->m_rcPos = CVyxRect{1000, 28000, 5000, 26000};
    // The rectangle of 4000 × 2000 page units shrinks to the icon's 16 × 16 pixels. It is a change
    // of geometry made by the program, so it must not mark the page as modified.
    info->EnsureIcon(); // snaps to the icon, top-right kept
    const QRect r = info->GetRect().Normalized().ToQRect();
    EXPECT_EQ(r.size(), QSize(16, 16));
    EXPECT_TRUE(m_host.pageModified.empty()) << "the fitting is no change of the user's";
    QImage frame(300, 300, QImage::Format_RGB32);
    frame.fill(Qt::white);
    {
        QPainter p(&frame);
        info->Draw(p, false, kOutScreen);
    }
    // The groups toggle is still off here, yet the information block leaves dark pixels where the
    // control block above left none.
    EXPECT_GT(RadioDarkPixels(frame), 0);
}

// ---- structure-tree labels

namespace {

class TreeLabelTest : public GroupTest
{
protected:
    // A head "r5:Rovat" (section number `number`) with a sub-head "r5:Alrovat" numbered 2 whose
    // NameOnTree lists the fields "Név" and "Cím".
    void Build(const QString& number)
    {
        m_head = Group(m_page, 1, QStringLiteral("r5:Rovat"), kTagHead);
        m_page->AddChild(m_head);
        if (!number.isEmpty()) {
            auto* rovat = Edit(m_page, 2, QStringLiteral("rovat"), QString(), kTagAttributum);
            // The section number is put in the field's default and its value is left empty, while
            // the serial number below is an ordinary value. The label has to find both, giving the
            // prefix "5/2".
            rovat->m_strDefault = number;
            m_head->AddAttributeControl(rovat);
        }
        m_sub = Group(m_page, 3, QStringLiteral("r5:Alrovat"));
        m_head->AddChild(m_sub);
        auto* serial = Edit(m_page, 4, QStringLiteral("sorszám"), QStringLiteral("2"), kTagAttributum);
        m_sub->AddAttributeControl(serial);
        m_name = Edit(m_page, 5, QStringLiteral("Név"));
        m_address = Edit(m_page, 6, QStringLiteral("Cím"));
        m_sub->AddChild(m_name);
        m_sub->AddChild(m_address);
        // The list is separated by bars and its order is the order of preference: the first name
        // whose field is filled supplies the label.
        m_sub->m_strNameOnTree = QStringLiteral("Név|Cím");
    }
    CVyxCtrlGroup* m_head = nullptr;
    CVyxCtrlGroup* m_sub = nullptr;
    CVyxCtrlEdit* m_name = nullptr;
    CVyxCtrlEdit* m_address = nullptr;
};

} // namespace

TEST_F(TreeLabelTest, TheLabelTakesTheFirstFilledField)
{
    Build(QStringLiteral("5"));
    // The name field is still empty, so the search must pass over it and take the address.
    m_address->m_strValue = QStringLiteral("Pécs, Fő u. 1");
    // The return value is the unresolved list of field names. The finished label is left in
    // m_strLabel.
    EXPECT_EQ(m_sub->BuildNameOnTree(false), QStringLiteral("Név|Cím"));
    EXPECT_EQ(UrlDecode(m_sub->m_strLabel), QStringLiteral("5/2 Pécs, Fő u. 1"));
    EXPECT_FALSE(m_sub->m_strLabel.contains(u'/')); // stored encoded
    EXPECT_FALSE(m_sub->m_strLabel.contains(u' '));
    m_name->m_strValue = QStringLiteral("Kiss Anna");
    m_sub->BuildNameOnTree(false);
    EXPECT_EQ(UrlDecode(m_sub->m_strLabel), QStringLiteral("5/2 Kiss Anna"));
    // Nothing filled: the readable label of the XML name.
    m_name->m_strValue.clear();
    m_address->m_strValue.clear();
    m_sub->BuildNameOnTree(false);
    // With no field filled, the text comes from the XML name without its prefix: r5:Alrovat
    // becomes Alrovat.
    EXPECT_EQ(UrlDecode(m_sub->m_strLabel), QStringLiteral("5/2 Alrovat"));
    EXPECT_EQ(m_sub->GetDisplayName(), m_sub->m_strLabel);
}

TEST_F(TreeLabelTest, NoSectionNumberNoLabel)
{
    Build(QString());
    m_name->m_strValue = QStringLiteral("Kiss Anna");
    m_sub->m_strLabel = QStringLiteral("régi");
    m_sub->BuildNameOnTree(false);
    // Without a section number the stored label is left as it was, neither rebuilt nor cleared,
    // but the display name is empty and does not fall back to that old label.
    EXPECT_EQ(m_sub->m_strLabel, QStringLiteral("régi"));
    EXPECT_EQ(m_sub->GetDisplayName(), QString());
}

TEST_F(TreeLabelTest, PageChildrenStopAtTheFirstHead)
{
    auto* parent = Group(m_page, 1, QStringLiteral("P"));
    auto* a = Edit(m_page, 2, QStringLiteral("a"));
    auto* head = Group(m_page, 3, QStringLiteral("H"), kTagHead);
    auto* b = Edit(m_page, 4, QStringLiteral("b"));
    parent->AddChild(a);
    parent->AddChild(head);
    parent->AddChild(b);
    // The caller owns the position of the walk. It is passed to both functions by reference, so
    // the same variable must be used from the first call to the last.
    std::size_t it = 0;
    EXPECT_EQ(CVyxCtrl::GetFirstPageChild(parent, it), a);
    EXPECT_EQ(CVyxCtrl::GetNextPageChild(parent, it), nullptr); // the head ends the walk
    // A child on another page and a group repeating the name end it as well.
    auto* page2 = NewPage(2);
    auto* other = Edit(page2, 9, QStringLiteral("c"));
    auto* repeat = Group(m_page, 5, QStringLiteral("P"));
    for (CKvrNode* stop : std::initializer_list<CKvrNode*>{other, repeat}) {
        // The child list is replaced as a whole, with b behind the stopping node. If that node
        // were merely skipped, the second call would return b and not null.
        parent->m_Children = {a, stop, b};
        it = 0;
        EXPECT_EQ(CVyxCtrl::GetFirstPageChild(parent, it), a);
        EXPECT_EQ(CVyxCtrl::GetNextPageChild(parent, it), nullptr);
    }
    parent->m_Children = {a, b};
    it = 0;
    CVyxCtrl::GetFirstPageChild(parent, it);
    EXPECT_EQ(CVyxCtrl::GetNextPageChild(parent, it), b);
    EXPECT_EQ(CVyxCtrl::GetNextPageChild(parent, it), nullptr);
}

// ---- a page of options and groups

TEST_F(GroupTest, APageOfOptionsAndGroupsPaints)
{
    // 29700 is the height of an A4 sheet in hundredths of a millimetre, the unit of the positions
    // below.
    m_page->m_fPaperHeight = 29700;
    const auto place = [](CVyxCtrl* c, int left, int top, int w, int h) {
        // The bottom is top minus height, because page coordinates grow upwards.
        c->m_rcPos = CVyxRect{left, top, left + w, top - h};
    };
    auto* block = Group(m_page, 1, QStringLiteral("Válasz"));
    place(block, 800, 28500, 9000, 3200);
    auto* info = Group(m_page, 2, QString());
    info->m_eSubType = CVyxCtrlGroup::kInfoBlock;
    place(info, 800, 24800, 9000, 1500);
    std::vector<CVyxCtrlRadio*> options;
    const QStringList captions{QStringLiteral("igen"), QStringLiteral("nem"), QStringLiteral("nem|igen")};
    for (int i = 0; i < 3; ++i) {
        auto* r = Make<CVyxCtrlRadio>(m_page, std::uint16_t(10 + i));
        r->m_eKind = i;
        r->m_strCaption = captions[i];
        r->m_crText = 0;
        // The tops are 28000, 27100 and 26200. With a height of 600 this leaves a gap of 300
        // between the options; the text option is wider to hold its caption.
        place(r, 1200, 28000 - i * 900, i == 2 ? 2500 : 600, 600);
        options.push_back(r);
    }
    options[0]->m_idNext = options[1]->GetControlId();
    options[1]->m_idNext = options[2]->GetControlId();
    m_page->LinkContinuations();
    options[0]->m_pParentWnd = &m_host;
    options[0]->OnClicked();
    // The field is set directly, because a click would clear option 1 and the picture is meant to
    // show both ticked forms.
    options[2]->m_bChecked = true; // a caption option shows its second text when ticked

    QImage image(420, 300, QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        for (CVyxCtrl* c : std::initializer_list<CVyxCtrl*>{block, info, options[0], options[1], options[2]})
            c->Draw(p, false, kOutScreen);
    }
    EXPECT_GT(RadioDarkPixels(image), 0);
    // The pictures are for looking at and are written only when the environment variable names a
    // directory. A normal run relies on the pixel count alone.
    if (const QByteArray dir = qgetenv("QUILLON_SHOT_DIR"); !dir.isEmpty())
        image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/radios-groups.png"));
    {
        testsupport::CFormsModeGuard designer(true, 1.0);
        m_host.page = m_page;
        QImage d(420, 300, QImage::Format_RGB32);
        d.setDotsPerMeterX(3780);
        d.setDotsPerMeterY(3780);
        d.fill(Qt::white);
        QPainter p(&d);
        for (CVyxCtrl* c : std::initializer_list<CVyxCtrl*>{block, options[0], options[1], options[2]})
            c->Draw(p, false, kOutScreen);
        // This painter is still in scope when the image is saved, so it is ended explicitly first.
        p.end();
        if (const QByteArray dir = qgetenv("QUILLON_SHOT_DIR"); !dir.isEmpty())
            d.save(QString::fromLocal8Bit(dir) + QStringLiteral("/radios-groups-designer.png"));
    }
    if (const QByteArray dir = qgetenv("QUILLON_SHOT_DIR"); !dir.isEmpty()) {
        // The footnote pop-up on its page window.
        QWidget* host = m_host.HostWidget();
        ASSERT_NE(host, nullptr);
        host->resize(600, 400);
        info->m_pParentWnd = &m_host;
        info->m_strFootNote = QStringLiteral("{\\rtf1\\ansi {\\b Megjegyz\\'e9s:} a t\\'e1rsas\\'e1g sz\\'e9khely\\'e9t "
                                             "a c\\'e9gjegyz\\'e9kben bejegyzett c\\'edm szerint kell megadni.}");
        info->EnsureIcon();
        info->ShowFootNote(true);
        host->show();
        host->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/footnote.png"));
    }
}

namespace {

// Records the texts, bold flags and colours the controls give their items.
class RadioGroupRecordingTree : public pagetest::CFakeStructureTree
{
public:
    // Each setter keeps the last value per item, so an item that was never given one has no entry
    // in the map.
    void SetItemText(HSTRUCTITEM item, const QString& text) override { texts[item] = text; }
    void SetItemBold(HSTRUCTITEM item, bool bold) override { bolds[item] = bold; }
    void SetItemColor(HSTRUCTITEM item, std::uint32_t color) override { colors[item] = color; }
    std::map<HSTRUCTITEM, QString> texts;
    std::map<HSTRUCTITEM, bool> bolds;
    std::map<HSTRUCTITEM, std::uint32_t> colors;
};

} // namespace

TEST_F(TreeLabelTest, TheTreeItemShowsThePlainLabelAndGroupsTheirLooks)
{
    // While filling, the item is the document's tree's: the designer's tree is left alone.
    RadioGroupRecordingTree tree;
    RadioGroupRecordingTree designerTree;
    CDesignerServices services;
    services.documentTree = &tree;
    services.tree = &designerTree;
    // The services object and both trees are locals of this test, so the global pointer to them is
    // withdrawn further down, before they go out of scope.
    SetDesignerServices(&services);
    Build(QStringLiteral("5"));
    m_name->m_strValue = QStringLiteral("Kiss Anna / Budapest");
    const HSTRUCTITEM item = tree.Add(0, m_sub);
    // The argument true also refreshes the tree item; the calls with false in the other tests are
    // checked only for the stored label.
    m_sub->BuildNameOnTree(true);
    EXPECT_EQ(tree.texts[item], QStringLiteral("5/2 Kiss Anna / Budapest"));
    // The item shows the decoded form of what is stored encoded, so the slashes in the number and
    // in the value both appear as typed.
    EXPECT_EQ(UrlDecode(m_sub->m_strLabel), tree.texts[item]);
    EXPECT_TRUE(designerTree.texts.empty());

    SetDesignerServices(nullptr);

    // Heads are bold; a group without an XML name is red.
    auto* nameless = Group(m_page, 20, QString());
    const HSTRUCTITEM headItem = tree.Add(0, nullptr);
    const HSTRUCTITEM namelessItem = tree.Add(0, nullptr);
    // The global services are gone by now, so the group has to work with the tree passed to it.
    m_head->AttachTreeItem(&tree, headItem);
    nameless->AttachTreeItem(&tree, namelessItem);
    EXPECT_TRUE(tree.bolds[headItem]);
    // A head may leave its colour unset or set it to black. The count is asked first because
    // operator[] would insert an entry for a missing item.
    EXPECT_EQ(tree.colors.count(headItem) ? tree.colors[headItem] : 0u, 0u);
    // The colour is in the Windows COLORREF order, with red in the lowest byte, so 0x0000FF is red
    // and not blue.
    EXPECT_EQ(tree.colors[namelessItem], 0x0000FFu);
    nameless->UpdateTreeItem(&tree);
    EXPECT_EQ(tree.colors[namelessItem], 0x0000FFu);
}

TEST_F(GroupTest, OnlyControlBlocksShowTheXmlRows)
{
    testsupport::CFormsModeGuard designer(true, 1.0);
    CMFCPropertyGridCtrlX grid;
    CDesignerServices services;
    services.grid = &grid;
    SetDesignerServices(&services);
    auto* info = Group(m_page, 1, QString());
    info->m_eSubType = CVyxCtrlGroup::kInfoBlock;
    info->FillPropertyGrid(nullptr);
    // The row count of the information block is the baseline; a control block must show more
    // because of its XML rows.
    const int infoRows = grid.GetPropertyCount();
    auto* block = Group(m_page, 2, QStringLiteral("B"));
    block->FillPropertyGrid(nullptr);
    EXPECT_GT(grid.GetPropertyCount(), infoRows);
    EXPECT_EQ(services.shown, block);
    // Withdrawn before the local grid and services are destroyed, since the pointer is global.
    SetDesignerServices(nullptr);
    // Never activated, never changed, clicks only on information blocks outside the designer.
    EXPECT_FALSE(block->SetActive(true));
    EXPECT_FALSE(block->IsChanged());
    EXPECT_FALSE(info->OnClicked());
}
