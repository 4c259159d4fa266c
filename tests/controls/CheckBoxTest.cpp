// The check box: mirror chains, clicks and the head hand-off to the document, the definition
// XML, and its drawing.

#include "controls/VyxCtrlCheck.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "tests/support/FormsTestHost.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A document that records the boxes it hears of and answers as told.
class CCheckRecordingDoc : public CKvrEditorDoc
{
public:
    // Keeps the state as it was at the moment of the call, because the box may toggle back right
    // after it. The returned answer decides about the change: 0, the default here, lets it stand
    // and -1 makes the box go back.
    int OnHeadCheckChanged(CVyxCtrlCheck* check) override
    {
        heard.push_back(check);
        stateWhenHeard.push_back(check->m_bChecked);
        return answer;
    }
    std::vector<CVyxCtrlCheck*> heard;
    std::vector<bool> stateWhenHeard;
    int answer = 0;
};

// A page of the document with boxes 1..n (owned by the page).
struct CheckPageFixture
{
    explicit CheckPageFixture(int count, const QString& version = QStringLiteral("3.0.0"))
    {
        doc.m_strVersion = version;
        page = new CDocPageSettings(0, &doc, nullptr);
        page->m_nPageId = 1;
        doc.AddDocumentPage(page);
        for (int i = 1; i <= count; ++i) {
            auto* box = new CVyxCtrlCheck(nullptr, page, std::uint16_t(i), i);
            box->SetPageNumber(1);
            box->RegisterWithPage(); // the page owns it now
            boxes.push_back(box);
        }
    }
    // Sets the link and checks nothing: from must lie within 1..count, because the vector counts
    // from 0, while to may be a number without a box, as in the missing link case.
    void Link(int from, int to) { boxes[from - 1]->m_idConnected = CKvrNode::ControlId(std::uint16_t(to), 1); }

    CCheckRecordingDoc doc;
    CDocPageSettings* page = nullptr;
    std::vector<CVyxCtrlCheck*> boxes;
};

// Parses a snippet into a box of the fixture's page and frees the element.
void ReadSnippet(CVyxCtrlCheck& box, const QString& text)
{
    XMLNode* parsed = nullptr;
    // A failed parse leaves only this helper, not the calling test, whose checks would then run on
    // a box that has read nothing.
    ASSERT_EQ(box.Xml().Parse(text, parsed), 0) << text.toStdString();
    box.ReadDefinition(parsed);
    box.Xml().DeleteNode(parsed);
}

} // namespace

// SetChainState follows the links from its box, sets the boxes it meets and returns how many there
// were. The walk has to stop at any box already met, not just at the first one: in the lasso
// 1-2-3-2 box 1 never comes round again, and the second meeting with box 2 ends the walk at 3.
TEST(CheckChain, EveryShapeOfChainVisitsEachBoxOnce)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> links;
        int expectedVisited; // from box 1
    };
    const std::vector<Case> cases = {
        {"alone", {}, 1},
        {"open chain", {{1, 2}, {2, 3}}, 3},
        {"ring K-L-M-K", {{1, 2}, {2, 3}, {3, 1}}, 3},
        {"lasso K-L-M-L", {{1, 2}, {2, 3}, {3, 2}}, 3},
        {"self link", {{1, 1}}, 1},
        {"missing link", {{1, 2}, {2, 9}}, 2},
    };
    for (const Case& c : cases) {
        testsupport::CFormsModeGuard mode(false, 1.0);
        CheckPageFixture f(3);
        for (const auto& [from, to] : c.links)
            f.Link(from, to);
        EXPECT_EQ(f.boxes[0]->SetChainState(true), c.expectedVisited) << c.name;
        for (int i = 0; i < c.expectedVisited; ++i)
            EXPECT_TRUE(f.boxes[i]->m_bChecked) << c.name << " box " << i + 1;
        EXPECT_EQ(f.boxes[0]->SetChainState(false), c.expectedVisited) << c.name;
        for (CVyxCtrlCheck* box : f.boxes)
            EXPECT_FALSE(box->m_bChecked) << c.name;
    }
}

TEST(CheckChain, ARadioButtonEndsTheChain)
{
    testsupport::CFormsModeGuard mode(false, 1.0);
    CheckPageFixture f(1);
    auto* radio = new CVyxCtrlRadio(nullptr, f.page, 5, 5);
    radio->SetPageNumber(1);
    // A radio button that failed to register would look like a missing link, which also gives a
    // count of 1, so the test would pass without ever meeting one.
    ASSERT_GE(radio->RegisterWithPage(), 0);
    f.boxes[0]->m_idConnected = CKvrNode::ControlId(std::uint16_t(5), 1);
    EXPECT_EQ(f.boxes[0]->SetChainState(true), 1);
}

// A click toggles the box, carries the state along the chain and, where InsertsHead is true, asks
// the document. In these cases that takes both a Standard sub type and head type NewSubHead or
// InsertInHead.
TEST(CheckClick, HeadBoxesTellTheDocumentAndARefusalTogglesBack)
{
    struct Case
    {
        int subType, headType;
        bool insertsHead;
    };
    const std::vector<Case> cases = {
        {CVyxCtrlCheck::kCheckStandard, CVyxCtrlCheck::kHeadNormal, false},
        {CVyxCtrlCheck::kCheckStandard, CVyxCtrlCheck::kHeadContinue, false},
        {CVyxCtrlCheck::kCheckStandard, CVyxCtrlCheck::kHeadNewSubHead, true},
        {CVyxCtrlCheck::kCheckStandard, CVyxCtrlCheck::kHeadInsertInHead, true},
        {CVyxCtrlCheck::kCheckText, CVyxCtrlCheck::kHeadNewSubHead, false},
        {CVyxCtrlCheck::kCheckUnderscore, CVyxCtrlCheck::kHeadInsertInHead, false},
    };
    for (const Case& c : cases) {
        testsupport::CFormsModeGuard mode(false, 1.0);
        CheckPageFixture f(2);
        f.Link(1, 2);
        CVyxCtrlCheck* box = f.boxes[0];
        box->m_eSubType = c.subType;
        box->m_eHeadType = c.headType;
        EXPECT_EQ(box->InsertsHead(), c.insertsHead);
        ASSERT_TRUE(box->OnClicked());
        EXPECT_TRUE(box->m_bChecked);
        EXPECT_TRUE(f.boxes[1]->m_bChecked); // mirrored
        // The mirror changes as well but is not reported: one click gives one call, for the
        // clicked box. The assertion also protects heard[0] below from being read out of an empty
        // list.
        ASSERT_EQ(f.doc.heard.size(), c.insertsHead ? 1u : 0u);
        if (c.insertsHead) {
            EXPECT_EQ(f.doc.heard[0], box);
            EXPECT_TRUE(f.doc.stateWhenHeard[0]); // told after the toggle
            // The document refuses the next change: the box and its mirror go back.
            f.doc.answer = -1;
            // This click would uncheck the box, and the answer -1 brings both boxes back to true.
            // OnClicked still returns true, so its result says that the click was handled, not
            // that the state changed.
            ASSERT_TRUE(box->OnClicked());
            EXPECT_TRUE(box->m_bChecked);
            EXPECT_TRUE(f.boxes[1]->m_bChecked);
        }
    }
}

TEST(CheckClick, DesignerModeAndReadOnlyBoxesDoNotToggle)
{
    {
        testsupport::CFormsModeGuard mode(true, 1.0);
        CheckPageFixture f(1);
        EXPECT_FALSE(f.boxes[0]->OnClicked());
        EXPECT_FALSE(f.boxes[0]->m_bChecked);
    }
    testsupport::CFormsModeGuard mode(false, 1.0);
    CheckPageFixture f(1);
    f.boxes[0]->m_bReadOnly = true;
    EXPECT_FALSE(f.boxes[0]->OnClicked());
    EXPECT_FALSE(f.boxes[0]->m_bChecked);
    EXPECT_TRUE(f.doc.heard.empty());
}

// Writes box 1 and reads the element into box 2, which shows what each sub type carries. A
// property that a sub type leaves out must come back as a default, not as the source's value.
TEST(CheckDefinition, WrittenDefinitionsReadBackPerSubType)
{
    testsupport::CFormsModeGuard mode(false, 1.0);
    for (int subType : {0, 1, 2, 3}) {
        CheckPageFixture f(2);
        CVyxCtrlCheck* source = f.boxes[0];
        source->m_eSubType = subType;
        // Default and state have to differ here: if the state were not written, or Default were
        // applied last, box 2 would come back checked.
        source->m_bDefault = true;
        source->m_bChecked = false;
        source->m_idConnected = CKvrNode::ControlId(std::uint16_t(2), 1);
        source->m_strSummary = QStringLiteral("Össz");
        source->m_strSummaryPage = QStringLiteral("P2");
        source->m_nLineWidth = 50;
        source->m_strCaption = QStringLiteral("nem|igen");
        source->m_strNextPageIds = QStringLiteral("7|8");
        source->m_strXmlHeadName = QStringLiteral("Fej");
        source->m_nHeadNum = 2;
        source->m_eHeadType = CVyxCtrlCheck::kHeadInsertInHead;
        source->m_bVirtual = true;
        XMLNode* written = source->WriteDefinition();
        CVyxCtrlCheck* back = f.boxes[1];
        back->ReadDefinition(written);
        source->Xml().DeleteNode(written);

        SCOPED_TRACE(subType);
        EXPECT_EQ(back->m_eSubType, subType);
        EXPECT_TRUE(back->m_bDefault);
        EXPECT_FALSE(back->m_bChecked); // Value wins over Default
        EXPECT_TRUE(back->IsChanged());
        EXPECT_EQ(back->m_idConnected.ID(), 2);
        EXPECT_EQ(back->m_strSummary, source->m_strSummary);
        EXPECT_EQ(back->m_strSummaryPage, source->m_strSummaryPage);
        // Sub type 2 carries the caption in place of the line width, so the written 50 is lost and
        // box 2 has 25.
        EXPECT_EQ(back->m_nLineWidth, subType == 2 ? 25 : 50);
        EXPECT_EQ(back->m_strCaption, subType == 2 ? source->m_strCaption : QString());
        // Next pages, head name, head type and the virtual flag survive for sub types 0 and 3. For
        // 1 and 2 they come back empty, Normal or false, although the source had them set.
        const bool head = subType == 0 || subType == 3;
        EXPECT_EQ(back->m_strNextPageIds, head ? source->m_strNextPageIds : QString());
        EXPECT_EQ(back->m_strXmlHeadName, head ? source->m_strXmlHeadName : QString());
        EXPECT_EQ(back->m_eHeadType, head ? CVyxCtrlCheck::kHeadInsertInHead : CVyxCtrlCheck::kHeadNormal);
        EXPECT_EQ(back->m_bVirtual, head);
    }
}

TEST(CheckDefinition, ReadingSnippets)
{
    struct Case
    {
        const char* version;
        const char* snippet;
        int subType, headType;
        bool checked;
        const char* nextPages;
        const char* summary;
    };
    // Type 2 is read as sub type 2, but Type 3 ends as 0, like an unknown name. In version 3.0.0 a
    // head type given by name counts, while the number 3 gives 0. Older forms with a head name
    // derive the head type: Continue 0 gives 1, HeadType 1 gives 3, neither gives 2. Without a
    // Value, Default 1 checks the box, and Summary 0 means no summary. NextPageId is stored one
    // higher, so 2147483647 becomes 2147483648, which no longer fits a signed 32-bit integer.
    const std::vector<Case> cases = {
        {"3.0.0", R"(<Control Type="Check" ID="1"><States Default="1" Summary="0"/><SubType Type="2"/></Control>)",
         2, 0, true, "", ""},
        {"3.0.0", R"(<Control Type="Check" ID="1"><SubType Type="3" HeadType="NewSubHead"/></Control>)", 0, 2,
         false, "", ""},
        {"3.0.0", R"(<Control Type="Check" ID="1"><SubType Type="Standard" HeadType="3"/></Control>)", 0, 0,
         false, "", ""},
        {"3.0.0", R"(<Control Type="Check" ID="1"><SubType Type="Standard" NextPageId="2147483647"/></Control>)",
         0, 0, false, "2147483648", ""},
        {"3.0.0", R"(<Control Type="Check" ID="1"><SubType Type="Bogus"/></Control>)", 0, 0, false, "", ""},
        {"2.9.0",
         R"(<Control Type="Check" ID="1"><SubType Type="Standard" XmlHeadName="H" Continue="0"/></Control>)",
         0, 1, false, "", ""},
        {"2.9.0",
         R"(<Control Type="Check" ID="1"><SubType Type="Standard" XmlHeadName="H" HeadType="1"/></Control>)",
         0, 3, false, "", ""},
        {"1.1.2", R"(<Control Type="Check" ID="1"><SubType Type="Standard" XmlHeadName="H"/></Control>)", 0, 2,
         false, "", ""},
        // An older form without filing XML: the numbers decide (no Continue = 1, no HeadType = 0).
        {"1.1.2", R"(<Control Type="Check" ID="1"><States Summary="S"/><SubType Type="Standard"/></Control>)", 0,
         2, false, "", "S"},
    };
    testsupport::CFormsModeGuard mode(false, 1.0);
    for (const Case& c : cases) {
        CheckPageFixture f(1, QString::fromLatin1(c.version));
        CVyxCtrlCheck* box = f.boxes[0];
        box->m_eXmlTagType = kTagNormal;
        ReadSnippet(*box, QString::fromUtf8(c.snippet));
        SCOPED_TRACE(c.snippet);
        EXPECT_EQ(box->m_eSubType, c.subType);
        EXPECT_EQ(box->m_eHeadType, c.headType);
        EXPECT_EQ(box->m_bChecked, c.checked);
        EXPECT_EQ(box->m_strNextPageIds, QString::fromLatin1(c.nextPages));
        EXPECT_EQ(box->m_strSummary, QString::fromLatin1(c.summary));
    }
}

TEST(CheckReferences, RenumberingValidationAndOldPageLists)
{
    testsupport::CFormsModeGuard mode(true, 1.0);
    CheckPageFixture f(3);
    CVyxCtrlCheck* box = f.boxes[0];
    box->m_idConnected = CKvrNode::ControlId(std::uint16_t(2), 1);
    box->m_nHeadNum = 3;
    box->m_nSubheadNum = 9;
    box->m_strSummary = QStringLiteral("Régi");
    // The first map leads from old to new control ids, page included, the second from old to new
    // summary names. Link 2 becomes 20 on the same page; head number 3 is not in the map and
    // stays.
    box->UpdateTreeText({{CKvrNode::ControlId(std::uint16_t(2), 1).Value, CKvrNode::ControlId(std::uint16_t(20), 1).Value}},
                        {{QStringLiteral("Régi"), QStringLiteral("Új")}});
    EXPECT_EQ(box->m_idConnected.ID(), 20);
    EXPECT_EQ(box->m_idConnected.PageId(), 1);
    EXPECT_EQ(box->m_nHeadNum, 3);
    EXPECT_EQ(box->m_strSummary, QStringLiteral("Új"));

    // 20 and 9 are on no page; 3 is.
    box->m_strSummary.clear();
    box->m_strSummaryPage = QStringLiteral("P");
    box->ValidateReferences();
    EXPECT_EQ(box->m_idConnected.Value, 0u);
    EXPECT_EQ(box->m_nHeadNum, 3);
    EXPECT_EQ(box->m_nSubheadNum, 0);
    EXPECT_TRUE(box->m_strSummaryPage.isEmpty());

    struct Case
    {
        const char* version;
        int headType;
        const char* before;
        const char* after;
    };
    for (const Case& c : std::vector<Case>{{"1.1.2", 2, " 3, 4 ,5 ", "3|4|5"},
                                          {"1.1.2", 3, "3,4", "3|4"},
                                          {"1.1.2", 0, "3,4", "3,4"},
                                          {"1.1.3", 2, "3,4", "3,4"}}) {
        // The box and document are shared by the cases, so version, head type and list are set
        // anew for each. Version 1.1.2 with head type 2 or 3 turns commas into bars and trims the
        // blanks; head type 0 or version 1.1.3 leaves the text alone.
        f.doc.m_strVersion = QString::fromLatin1(c.version);
        box->m_eHeadType = c.headType;
        box->m_strNextPageIds = QString::fromLatin1(c.before);
        box->ConvertOldVersion(&f.doc);
        EXPECT_EQ(box->m_strNextPageIds, QString::fromLatin1(c.after)) << c.version << " " << c.before;
    }
}

TEST(CheckDrawing, PenWidthAndCrossGeometry)
{
    // The width is in hundredths of a millimetre: 0.25 mm is 0.94 pixels at 96 dpi, 1.89 at zoom 2
    // and 5.9 at 600 dpi. Cutting off the fractions would give 0, 1 and 5.
    EXPECT_EQ(CVyxCtrlCheck::PenWidth(25, 1.0, 96), 1);
    EXPECT_EQ(CVyxCtrlCheck::PenWidth(25, 2.0, 96), 2);
    EXPECT_EQ(CVyxCtrlCheck::PenWidth(25, 1.0, 600), 6);
    // The right edge is left plus width, 50, where QRect::right() would return 49. Half the pen of
    // 4 moves the ends in by 2 in x and out by 2 in y: 10 and 50 become 12 and 48, 20 and 40
    // become 18 and 42.
    const auto g = CVyxCtrlCheck::ComputeCross(QRect(10, 20, 40, 20), 4); // right 50, bottom 40
    EXPECT_EQ(g.first, QLine(12, 18, 48, 42));
    EXPECT_EQ(g.second, QLine(48, 18, 12, 42));
    EXPECT_EQ(g.underline, QLine(48, 35, 12, 35));
}

TEST(CheckDrawing, OffscreenRenderPerSubType)
{
    struct Case
    {
        int subType;
        bool checked;
        bool designer;
        bool expectInk;
    };
    const std::vector<Case> cases = {
        {0, true, false, true},  {0, false, false, false}, {1, true, false, true}, {1, false, false, false},
        {2, true, false, true},  {2, false, false, false}, {3, true, false, true}, {0, false, true, true},
    };
    for (const Case& c : cases) {
        testsupport::CFormsModeGuard mode(c.designer, 1.0);
        testsupport::CFormsTestHost host(96);
        CheckPageFixture f(1);
        // Vertical positions count up from the foot of the paper, so drawing needs its height to
        // find the distance from the top. The units are hundredths of a millimetre: 254 is 2.54
        // mm, or 9.6 pixels at 96 dpi.
        f.page->m_fPaperHeight = 5080;
        CVyxCtrlCheck* box = f.boxes[0];
        box->m_pParentWnd = &host;
        box->m_rcPos = {254, 5080 - 254, 1016, 5080 - 762}; // about 10,10 to 40,30 px
        box->m_eSubType = c.subType;
        box->m_strCaption = QStringLiteral("igen");
        box->m_bChecked = c.checked;
        QImage image(60, 50, QImage::Format_RGB32);
        // 3780 dots per metre is 96 dpi, which matches the resolution given to the host.
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        image.fill(Qt::white);
        {
            // The block destroys the painter, which ends the painting before the pixels are read.
            QPainter painter(&image);
            box->Draw(painter, false, kOutScreen);
        }
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 200)
                    ++ink;
        EXPECT_EQ(ink > 0, c.expectInk) << "subType " << c.subType << " checked " << c.checked << " ink " << ink;
    }
}
