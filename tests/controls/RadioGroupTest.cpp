// The radio option (chains, clicks, filing XML, definition XML, drawing, designer properties),
// the group (XML building, required state, drawing, footnote pop-up) and the structure-tree labels.

#include "controls/IDesignerServices.h"
#include "controls/VyxCtrlGroup.h"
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
        for (int i = 0; i + 1 < count; ++i)
            chain[i]->m_idNext = chain[i + 1]->GetControlId();
        m_page->LinkContinuations();
        return chain;
    }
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
    auto second = Chain(2, 5); // 5 → 6
    // 6 mirrors option 2: clicking 2 ticks 6's chain through its master 6, and 2 through the link.
    second[1]->m_idConnected = first[1]->GetControlId();
    m_page->LinkContinuations();
    ASSERT_EQ(first[1]->m_idConnectedFrom.ID(), 6);
    second[0]->OnClicked();
    ASSERT_TRUE(first[1]->OnClicked());
    EXPECT_EQ(States(second), (std::vector<bool>{false, true}));
    EXPECT_EQ(States(first), (std::vector<bool>{false, true}));
}

TEST_F(RadioTest, RingsOfEveryLinkEnd)
{
    // next ring 1 → 2 → 3 → 1, connected ring 1 ↔ 3, cooperating ring 2 ↔ 3, connected-from ring.
    auto chain = Chain(3);
    chain[2]->m_idNext = chain[0]->GetControlId();
    m_page->LinkContinuations();
    chain[0]->m_idConnected = chain[2]->GetControlId();
    chain[2]->m_idConnected = chain[0]->GetControlId();
    chain[1]->m_idCooperate = chain[2]->GetControlId();
    chain[2]->m_idCooperate = chain[1]->GetControlId();
    chain[0]->m_idConnectedFrom = chain[2]->GetControlId();
    chain[2]->m_idConnectedFrom = chain[0]->GetControlId();
    chain[0]->m_strXmlName = QStringLiteral("V");

    EXPECT_TRUE(chain[1]->OnClicked());
    EXPECT_EQ(chain[0]->ChainFrom(false).size(), 3u);
    EXPECT_NE(chain[0]->FirstOfChain(), nullptr);
    EXPECT_NE(chain[0]->Master(), nullptr);
    chain[0]->SetChecked(true, true);
    EXPECT_TRUE(chain[2]->m_bChecked); // mirrored once, and the walk ended
    QString text;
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
    chain[1]->ClearValue();
    EXPECT_TRUE(chain[0]->m_bChecked);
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
    chain[2]->m_strXmlName = QStringLiteral("Other"); // a new part starts at 3
    EXPECT_TRUE(chain[0]->IsDefault());
    chain[2]->m_bChecked = true;
    EXPECT_TRUE(chain[0]->IsDefault()); // 3 belongs to another part
    EXPECT_FALSE(chain[2]->IsDefault());
    chain[1]->m_bChecked = true;
    EXPECT_FALSE(chain[0]->IsDefault());
    EXPECT_TRUE(chain[1]->IsChanged());
    EXPECT_FALSE(chain[0]->IsChanged());
}

TEST_F(RadioTest, SummariesTickOnlyWhileTheAttachmentsAreRefilled)
{
    auto chain = Chain(2);
    CVyxCtrlEdit* a = Edit(m_page, 20, QString());
    CVyxCtrlEdit* b = Edit(m_page, 21, QString());
    chain[1]->ModifySummary(a, 5.0);
    EXPECT_FALSE(chain[1]->m_bChecked);
    g_bRadioRefillAttachments = true;
    chain[1]->ModifySummary(a, 5.0);
    chain[1]->ModifySummary(b, 0.0);
    EXPECT_TRUE(chain[1]->m_bChecked);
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
    const std::vector<Case> cases = {
        {"tag value", QStringLiteral("I"), QStringLiteral("Igen"), false, {}, QStringLiteral("I")},
        {"caption", {}, QStringLiteral("Nem"), false, {}, QStringLiteral("Nem")},
        {"two texts", {}, QStringLiteral("a|b"), false, {}, QStringLiteral("b")},
        {"other with text", {}, QStringLiteral("egyéb"), true, QStringLiteral("x y"), QStringLiteral("egyéb: x y")},
        {"other empty text", {}, QStringLiteral("egyéb"), true, QString(), QStringLiteral("egyéb: ")},
    };
    for (const Case& c : cases) {
        auto chain = Chain(2, 1);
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
        EXPECT_EQ(Text(chain[0]->BuildXML(m_doc->Xml(), nullptr, false)),
                  QStringLiteral("<Válasz>%1</Válasz>").arg(c.expectedText.toHtmlEscaped()))
            << c.name;

        // Reading the element back ticks the same option (and refills the Edit).
        chain[0]->OnClicked();
        if (edit)
            edit->SetValue(QString());
        XMLNode* el = ParseEl(QStringLiteral("<Válasz>%1</Válasz>").arg(c.expectedText));
        chain[0]->SetFromXML(m_doc->Xml(), el);
        m_doc->Xml().DeleteNode(el);
        EXPECT_EQ(States(chain), (std::vector<bool>{false, true})) << c.name;
        if (edit && !c.editValue.isEmpty())
            EXPECT_EQ(edit->GetValue(), c.editValue) << c.name;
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
    const std::vector<Case> cases = {
        {"optional, nothing ticked", 5, kNonRequired, false, false, kTagNormal, QStringLiteral("(null)")},
        {"required, nothing ticked", 5, kRequired, false, false, kTagNormal, QStringLiteral("<V/>")},
        {"company request, required, nothing ticked", 1, kRequired, false, false, kTagNormal, QStringLiteral("(null)")},
        {"company request, ticked", 1, kNonRequired, true, false, kTagNormal, QStringLiteral("<V>o1</V>")},
        {"all", 5, kNonRequired, false, true, kTagNormal, QStringLiteral("<V/>")},
        {"all, attribute", 5, kNonRequired, false, true, kTagAttributum, QStringLiteral("(null)")},
    };
    for (const Case& c : cases) {
        m_doc->m_eFormDocType = c.formDocType;
        auto chain = Chain(2);
        chain[0]->m_strXmlName = QStringLiteral("V");
        chain[0]->m_eXmlTagRequired = c.required;
        chain[0]->m_eXmlTagType = c.tagType;
        if (c.ticked)
            chain[0]->OnClicked();
        EXPECT_EQ(Text(chain[0]->BuildXML(m_doc->Xml(), nullptr, c.all)), c.expected) << c.name;
        // An option without a name builds nothing.
        EXPECT_EQ(chain[1]->BuildXML(m_doc->Xml(), nullptr, c.all), nullptr);
        for (CVyxCtrlRadio* r : chain)
            delete m_page->RemoveControl(r->GetId());
    }
}

// ---- definition XML and saved data

TEST_F(RadioTest, DefinitionRoundTripsEveryKind)
{
    for (int kind : {0, 1, 2}) {
        CVyxCtrlRadio* r = Radio(std::uint16_t(10 + kind), QStringLiteral("ki|be"));
        r->m_eKind = kind;
        r->m_nLineWidth = 40;
        r->m_bDefault = true;
        r->m_bChecked = false;
        r->m_idNext = CKvrNode::ControlId(7, 1);
        r->m_idPrev = CKvrNode::ControlId(6, 1);
        r->m_idConnected = CKvrNode::ControlId(8, 1);
        r->m_idConnectedEdit = CKvrNode::ControlId(9, 1);
        r->m_idCooperate = CKvrNode::ControlId(4, 1);
        r->m_lf.SetFaceName(QStringLiteral("Arial"));
        r->m_nHAlign = 2;
        XMLNode* el = r->WriteDefinition();
        QString xml;
        m_doc->Xml().ToString(el, xml, {}, {}, -1);
        EXPECT_TRUE(xml.contains(QStringLiteral(
            "<States Default=\"1\" ReadOnly=\"0\" NextID=\"7\" PrevID=\"6\" Connected=\"8\" ConnectedEdit=\"9\" Cooperate=\"4\"")))
            << xml.toStdString();
        EXPECT_TRUE(xml.contains(QStringLiteral("<Value ActualBool=\"0\"")));
        EXPECT_EQ(xml.contains(QStringLiteral("<Caption>ki|be</Caption>")), kind == 2) << kind;
        EXPECT_EQ(xml.contains(QStringLiteral("LineWidth=\"40\"")), kind != 2) << kind;

        auto copy = std::make_unique<CVyxCtrlRadio>(nullptr, nullptr, 99, 0);
        copy->ReadDefinition(el);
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
        XMLNode* el = Parse(QString::fromUtf8(c.snippet));
        r.ReadDefinition(el);
        m_doc->Xml().DeleteNode(el);
        EXPECT_EQ(r.m_eKind, c.kind) << c.snippet;
    }
    CVyxCtrlRadio r(nullptr, nullptr, 1, 0);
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
    chain[1]->ReadData(data);
    m_doc->Xml().DeleteNode(data);
    EXPECT_TRUE(chain[1]->m_bChecked);
    chain[0]->m_bChecked = false;
    chain[1]->CopyData(*chain[0]);
    EXPECT_FALSE(chain[1]->m_bChecked);
    // A copy for another page keeps the links, takes the page number and an empty summary map.
    chain[0]->m_mapSummary[5] = true;
    auto* page2 = NewPage(2);
    auto* copy = new CVyxCtrlRadio(*chain[0], page2);
    EXPECT_TRUE(copy->m_mapSummary.empty());
    EXPECT_EQ(copy->m_idNext.PageId(), 2);
    EXPECT_EQ(copy->m_idNext.ID(), chain[0]->m_idNext.ID());
    EXPECT_EQ(page2->FindControlByID(1), copy);
}

TEST_F(RadioTest, DesignerChecksAndRenumberingKeepLinksSound)
{
    auto chain = Chain(2);
    chain[0]->m_idCooperate = CKvrNode::ControlId(77, 1);
    chain[0]->m_idConnectedEdit = CKvrNode::ControlId(2, 1);
    chain[0]->ValidateReferences(); // filling mode: nothing
    EXPECT_EQ(chain[0]->m_idCooperate.ID(), 77);
    {
        testsupport::CFormsModeGuard designer(true, 1.0);
        chain[0]->ValidateReferences();
    }
    EXPECT_EQ(chain[0]->m_idCooperate.Value, 0u);
    EXPECT_EQ(chain[0]->m_idNext.ID(), 2);
    chain[0]->UpdateTreeText({{CKvrNode::ControlId(2, 1).Value, CKvrNode::ControlId(12, 1).Value}}, {});
    EXPECT_EQ(chain[0]->m_idNext.ID(), 12);
    EXPECT_EQ(chain[0]->m_idConnectedEdit.ID(), 12);
}

// ---- drawing

namespace {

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
        r->m_crText = 0;
        r->m_rcPos = CVyxRect{500, 29000, 1500, 28500}; // 1 cm × 0.5 cm near the top
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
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
    chain[1]->m_ePicturePos = kPicRightOf;
    chain[0]->m_nRequiredState = 1;
    for (CVyxCtrlRadio* r : chain)
        r->m_rcPos = CVyxRect{500, 29000, 1000, 28500};
    chain[1]->m_rcPos = CVyxRect{2000, 29000, 2500, 28500};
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
        m_services.grid = &m_grid;
        SetDesignerServices(&m_services);
    }
    void TearDown() override
    {
        SetDesignerServices(nullptr);
        RadioTest::TearDown();
    }
    CMFCPropertyGridPropertyX* Row(std::uintptr_t id) { return m_grid.FindItemByData(id); }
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

    Change(a, 111, b->GetName());
    EXPECT_EQ(a->m_idNext.ID(), 2);
    EXPECT_EQ(b->m_idPrev.ID(), 1);
    Change(a, 111, QStringLiteral("Nincs"));
    EXPECT_EQ(a->m_idNext.Value, 0u);
    EXPECT_EQ(b->m_idPrev.Value, 0u);

    Change(a, 112, QStringLiteral("Senki"));
    EXPECT_EQ(a->m_idConnected.Value, 0u);
    EXPECT_EQ(Row(112)->GetValue().toString(), QStringLiteral("Nincs"));
    Change(a, 114, b->GetName()); // a radio is no text field
    EXPECT_EQ(a->m_idConnectedEdit.Value, 0u);
    Change(a, 114, edit->GetName());
    EXPECT_EQ(a->m_idConnectedEdit.ID(), 3);
    Change(a, 102, true);
    EXPECT_TRUE(a->m_bDefault);
    EXPECT_TRUE(a->m_bChecked);
    EXPECT_FALSE(m_host.pageModified.empty());
}

TEST_F(RadioDesignerTest, CommitAppliesEveryRow)
{
    auto* a = Radio(1);
    a->FillPropertyGrid(nullptr);
    Row(110)->SetValue(QStringLiteral("1,25"));
    Row(103)->SetValue(true);
    a->CommitProperties(nullptr);
    EXPECT_EQ(a->m_nLineWidth, 125);
    EXPECT_TRUE(a->m_bReadOnly);
}
