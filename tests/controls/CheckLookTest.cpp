// A page of check boxes and the box's designer grid as the user sees them. The pictures are
// saved into $QUILLON_SHOT_DIR when it is set (for looking at them); the checks here are the
// ones a picture shows at once.

#include "controls/IDesignerServices.h"
#include "controls/VyxCtrlCheck.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "tests/support/FormsTestHost.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Does nothing while the variable is unset or empty, so an ordinary run writes no pictures. The
// result of the save is not checked: a directory that cannot be written costs the picture, not the
// test.
void CheckLookSave(const QImage& image, const QString& name)
{
    const QString dir = qEnvironmentVariable("QUILLON_SHOT_DIR");
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(name));
}

// Counts the pixels of the area with a grey value below 160, so white paper and pale tints are not
// ink. The area is clipped to the image first, because QImage::pixel needs coordinates inside it;
// an area wholly outside gives 0.
int CheckLookInk(const QImage& image, const QRect& area)
{
    int ink = 0;
    // QRect::bottom() and right() are the last row and column inside the rectangle, hence the
    // inclusive ends. Rows 370 to 389 of a 380-pixel image are cut to 370 to 379.
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            if (qGray(image.pixel(x, y)) < 160)
                ++ink;
    return ink;
}

} // namespace

TEST(CheckLook, PageOfBoxes)
{
    // Guard, host, document, page and boxes are built anew for each mode, so nothing set in the
    // first pass reaches the designer pass.
    for (const bool designer : {false, true}) {
        testsupport::CFormsModeGuard mode(designer, 1.0);
        testsupport::CFormsTestHost host(96);
        CKvrEditorDoc doc;
        auto* page = new CDocPageSettings(0, &doc, nullptr);
        page->m_fPaperHeight = 10000;
        page->m_fPaperWidth = 21000;
        page->m_nPageId = 1;
        doc.AddDocumentPage(page);
        host.page = page;
        host.document = &doc;
        struct BoxLook
        {
            int subType;
            bool checked, isVirtual, required;
            QString caption;
        };
        // The order matters: the checks below pick boxes by their index in this table, so a row
        // put in the middle shifts the numbers they use.
        const std::vector<BoxLook> looks = {
            {CVyxCtrlCheck::kCheckStandard, true, false, false, {}},
            {CVyxCtrlCheck::kCheckStandard, false, false, true, {}},
            {CVyxCtrlCheck::kCheckStandard, false, true, false, {}},
            {CVyxCtrlCheck::kCheckStandard, true, true, true, {}},
            {CVyxCtrlCheck::kCheckUnderscore, true, false, false, {}},
            {CVyxCtrlCheck::kCheckUnderscore, false, false, false, {}},
            {CVyxCtrlCheck::kCheckText, true, false, false, QStringLiteral("nem|igen")},
            {CVyxCtrlCheck::kCheckText, false, false, false, QStringLiteral("nem|igen")},
            {CVyxCtrlCheck::kCheckText, false, false, false, QStringLiteral("csak bejelölve")},
            {CVyxCtrlCheck::kCheckBailiffDelivery, true, false, false, {}},
        };
        std::vector<CVyxCtrlCheck*> boxes;
        for (size_t i = 0; i < looks.size(); ++i) {
            const BoxLook& s = looks[i];
            auto* box = new CVyxCtrlCheck(&host, page, std::uint16_t(10 + i), int(i));
            // Five boxes to a row. Box 7 gets left 500 + 2 * 4000 = 8500 and top 9000 - 1 * 3000 =
            // 6000.
            const int left = 500 + int(i % 5) * 4000;
            const int top = 9000 - int(i / 5) * 3000;
            const bool wide = s.subType == CVyxCtrlCheck::kCheckUnderscore || s.subType == CVyxCtrlCheck::kCheckText;
            // Vertical page coordinates shrink downwards, so the bottom is the top minus 600: box
            // 7 runs from 6000 to 5400.
            box->m_rcPos = CVyxRect{left, top, left + (wide ? 3000 : 600), top - 600};
            box->m_eSubType = s.subType;
            box->m_bChecked = s.checked;
            box->m_bVirtual = s.isVirtual;
            box->m_strCaption = s.caption;
            box->m_nVAlign = 4;
            // True for one box, index 6 in the designer pass. The designer check below leaves it
            // out, as it is about unselected boxes.
            box->m_bSelected = designer && s.subType == CVyxCtrlCheck::kCheckText && s.checked;
            if (s.required) {
                box->m_eRequiredInCheck = kRequired;
                box->m_nRequiredState = 1;
                box->m_ePicturePos = kPicRightOf;
            }
            page->AddControl(box);
            boxes.push_back(box);
        }
        QImage image(800, 380, QImage::Format_RGB32);
        // 3780 dots per metre is 96 per inch (3780 * 0.0254), matching the 96 the host was made
        // with.
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        // A new QImage has uninitialised pixels, which could be counted as ink without this fill.
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the image is saved and its pixels are read.
            QPainter painter(&image);
            for (CVyxCtrlCheck* box : boxes)
                box->Draw(painter, false, kOutScreen);
        }
        CheckLookSave(image, designer ? QStringLiteral("check-page-designer.png") : QStringLiteral("check-page.png"));
        const auto inkOf = [&](int i) { return CheckLookInk(image, boxes[size_t(i)]->GetRect().ToQRect()); };
        if (!designer) {
            EXPECT_GT(inkOf(0), 0) << "checked Standard";
            EXPECT_GT(inkOf(2), 0) << "a Virtual box shows its frame also when unchecked";
            EXPECT_EQ(inkOf(5), 0) << "unchecked Underscore";
            // Boxes 7 and 8 differ in their caption alone: the bar in "nem|igen" gives a text for
            // the unchecked state, while a caption without a bar shows nothing until the box is
            // checked.
            EXPECT_GT(inkOf(7), 0) << "unchecked Text with two halves";
            EXPECT_EQ(inkOf(8), 0) << "unchecked Text without halves";
        } else {
            // These three are unchecked, and 5 and 8 draw nothing in the other pass, so their ink
            // here has to come from the designer look.
            for (int i : {1, 5, 8})
                EXPECT_GT(inkOf(i), 0) << "every unselected box is grey with a cross: " << i;
        }
    }
}

TEST(CheckLook, DesignerGrid)
{
    testsupport::CFormsModeGuard mode(true, 1.0);
    testsupport::CFormsTestHost host(96);
    CKvrEditorDoc doc;
    auto* page = new CDocPageSettings(0, &doc, nullptr);
    doc.AddDesignerPage(page, std::make_unique<PageBackgrounds>());
    CMFCPropertyGridCtrlX grid;
    grid.resize(420, 820);
    CDesignerServices services;
    services.grid = &grid;
    // The registered object and its grid are locals of this test, so the pointer has to be
    // withdrawn before they go out of scope.
    SetDesignerServices(&services);
    auto* box = new CVyxCtrlCheck(&host, page, 1, 0);
    box->SetName(QStringLiteral("Fejdoboz"));
    page->AddControl(box);
    auto* other = new CVyxCtrlCheck(&host, page, 2, 1);
    other->SetName(QStringLiteral("Társ"));
    page->AddControl(other);
    box->m_eHeadType = CVyxCtrlCheck::kHeadInsertInHead;
    box->m_strXmlHeadName = QStringLiteral("KézbesítésiMegbízott");
    box->m_strNextPageIds = QStringLiteral("Pótlap1|Pótlap2");
    box->m_strSummary = QStringLiteral("Összesítő");
    // No grid is passed, yet row 42 is looked for in the local one below, so the rows have to
    // reach it through the registered services.
    box->FillPropertyGrid(nullptr);
    grid.show();
    const QImage shot = grid.grab().toImage();
    CheckLookSave(shot, QStringLiteral("check-grid.png"));
    EXPECT_FALSE(shot.isNull());
    // $QUILLON_SHOT_HOLD_MS keeps the grid on screen (for a screenshot under Xvfb).
    if (const int hold = qEnvironmentVariableIntValue("QUILLON_SHOT_HOLD_MS"); hold > 0) {
        grid.move(0, 0);
        // qWait keeps the event loop running, so the grid goes on painting; a plain sleep would
        // freeze it. An unset variable reads as 0 and skips the wait.
        QTest::qWait(hold);
    }
    EXPECT_NE(grid.FindItemByData(42), nullptr);
    SetDesignerServices(nullptr);
}
