// The shared marks: head state icons, required marks, tab numbers and the text's font height.

#include "controls/VyxCtrlCombo.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlTypes.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "tests/support/FormsTestHost.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

TEST(ControlMarks, StateIconSize)
{
    const struct
    {
        int height;
        double zoom;
        bool company;
        int size;
    } cases[] = {
        {20, 1.0, false, 16}, {40, 2.0, false, 32}, {64, 2.0, false, 64}, {5, 1.0, false, 16},
        {20, 1.0, true, 32},  {20, 1.5, true, 48},  {40, 1.5, false, 24}, {15, 0.5, false, 16},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vyxgeom::StateIconSize(c.height, c.zoom, c.company), c.size)
            << c.height << ' ' << c.zoom << ' ' << c.company;
}

TEST(ControlMarks, RequiredMarkPlaces)
{
    const CVyxRect r{100, 10, 150, 30}; // 50 pixels wide
    const struct
    {
        int pos;
        bool drawn;
        CVyxRect mark;
    } cases[] = {
        {kPicNone, false, {}},
        {kPicLeftOf, true, {84, 10, 100, 26}},
        {kPicRightOf, true, {150, 10, 166, 26}},
        {kPicLeftIn, true, {100, 10, 116, 26}},
        {kPicCenterIn, true, {117, 10, 133, 26}},
        {kPicRightIn, true, {134, 10, 150, 26}},
        {6, false, {}},
    };
    for (const auto& c : cases) {
        CVyxRect mark;
        EXPECT_EQ(vyxgeom::RequiredMarkRect(r, c.pos, 16, mark), c.drawn) << c.pos;
        if (c.drawn) {
            EXPECT_EQ(mark, c.mark) << c.pos;
        }
    }
    const CVyxRect keep{1, 2, 3, 4};
    EXPECT_EQ(vyxgeom::TabNumberRect(r, kTabBottomRight, 20, 12, keep), (CVyxRect{130, 18, 150, 30}));
    EXPECT_EQ(vyxgeom::TabNumberRect(r, kTabBottomLeft, 20, 12, keep), (CVyxRect{100, 18, 120, 30}));
    EXPECT_EQ(vyxgeom::TabNumberRect(r, 7, 20, 12, keep), keep);
}

// A white 96-dpi canvas; the box of every pixel that is not white.
struct CCanvas
{
    CCanvas() : image(300, 200, QImage::Format_ARGB32) { image.fill(Qt::white); }
    CVyxRect Ink() const
    {
        CVyxRect box{image.width(), image.height(), -1, -1};
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != 0xFFFFFFFFu) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x + 1);
                    box.bottom = std::max(box.bottom, y + 1);
                }
        return box.right < 0 ? CVyxRect{} : box;
    }
    bool HasColour(bool (*test)(QRgb)) const
    {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (test(image.pixel(x, y)))
                    return true;
        return false;
    }
    QImage image;
};

bool InsideSquare(const CVyxRect& ink, int x, int y, int side)
{
    return ink.left >= x && ink.top >= y && ink.right <= x + side && ink.bottom <= y + side;
}

// A page at 2540 dpi units: one HIMETRIC unit is one pixel of a 2540-dpi device; the canvases here
// are 96 dpi, so positions are given in HIMETRIC that fall on whole pixels.
class ControlDraw : public testing::Test
{
protected:
    ControlDraw()
    {
        page = new CDocPageSettings(0, &doc, nullptr);
        page->m_fPaperHeight = 2540 * 2; // two inches: 192 pixels
        doc.AddDocumentPage(page);
    }
    testsupport::CFormsModeGuard mode{false, 1.0};
    testsupport::CFormsTestHost host{96};
    CKvrEditorDoc doc;
    CDocPageSettings* page;
};

// A head that paints only the base part (the state icon): the dialog field without its box.
struct CIconOnlyHead : CVyxCtrlDialog
{
    using CVyxCtrlDialog::CVyxCtrlDialog;
    void Draw(QPainter& painter, bool showTabNumbers, int outputKind) override
    {
        CVyxCtrl::Draw(painter, showTabNumbers, outputKind);
    }
};

TEST_F(ControlDraw, HeadStateIconOnlyInFillingModeForNamedHeads)
{
    CIconOnlyHead head(&host, page, 1, 0);
    head.m_rcPos = {2540, 5080 - 1270, 5080, 5080 - 1270 - 529}; // device {96, 48, 192, 68}: 20 px high
    head.m_strXmlName = QStringLiteral("Rovat");
    head.m_eXmlTagType = kTagHead;
    head.m_nStateImage = 3; // red cross

    CCanvas canvas;
    {
        QPainter p(&canvas.image);
        head.Draw(p, false, kOutScreen);
    }
    const CVyxRect ink = canvas.Ink();
    EXPECT_TRUE(InsideSquare(ink, 50, 48, 16)) << ink; // x = 50 × zoom, 32 halved to 16
    EXPECT_TRUE(canvas.HasColour([](QRgb c) { return qRed(c) > 150 && qGreen(c) < 100 && qBlue(c) < 100; }));

    for (auto change : {+[](CVyxCtrl& c) { c.m_eXmlTagType = kTagNormal; },
                        +[](CVyxCtrl& c) { c.m_strXmlName.clear(); }}) {
        CIconOnlyHead other(&host, page, 2, 0);
        other.m_rcPos = head.m_rcPos;
        other.m_strXmlName = QStringLiteral("Rovat");
        other.m_eXmlTagType = kTagHead;
        other.m_nStateImage = 3;
        change(other);
        CCanvas blank;
        QPainter p(&blank.image);
        other.Draw(p, false, kOutScreen);
        p.end();
        EXPECT_EQ(blank.Ink(), CVyxRect{});
    }
    mode.Set(true, 1.0);
    CCanvas designer;
    {
        QPainter p(&designer.image);
        head.Draw(p, false, kOutScreen);
    }
    EXPECT_EQ(designer.Ink(), CVyxRect{});

    // The document can suppress the icons: the blank one is drawn.
    mode.Set(false, 1.0);
    doc.m_bSuppressIcons = true;
    CCanvas suppressed;
    {
        QPainter p(&suppressed.image);
        head.Draw(p, false, kOutScreen);
    }
    EXPECT_EQ(suppressed.Ink(), CVyxRect{});
}

TEST_F(ControlDraw, CompanyRequestFormsKeepTheFullIcon)
{
    doc.m_eFormDocType = kFormChangeRegistration;
    CIconOnlyHead head(&host, page, 1, 0);
    head.m_rcPos = {2540, 5080 - 1270, 5080, 5080 - 1270 - 529};
    head.m_strXmlName = QStringLiteral("Rovat");
    head.m_eXmlTagType = kTagSingleHead;
    head.m_nStateImage = 1;
    CCanvas canvas;
    {
        QPainter p(&canvas.image);
        head.Draw(p, false, kOutScreen);
    }
    const CVyxRect ink = canvas.Ink();
    EXPECT_TRUE(InsideSquare(ink, 50, 48, 32)) << ink;
    EXPECT_GT(ink.bottom, 48 + 16) << ink; // larger than the halved icon
}

TEST_F(ControlDraw, RequiredMarkOnlyForEditableControls)
{
    CVyxCtrlEdit edit(&host, page, 1, 0);
    edit.m_rcPos = {2540, 5080 - 1270, 2540 + 1323, 5080 - 1270 - 529}; // device {96, 48, 146, 68}
    edit.m_ePicturePos = kPicCenterIn;
    CCanvas required;
    {
        QPainter p(&required.image);
        edit.DrawRequiredMark(p, 1, false);
    }
    const CVyxRect ink = required.Ink();
    EXPECT_TRUE(InsideSquare(ink, 96 + 17, 48, 16)) << ink;
    EXPECT_TRUE(required.HasColour([](QRgb c) { return qRed(c) > 150 && qGreen(c) < 80 && qBlue(c) < 80; }));

    CCanvas conditional;
    {
        QPainter p(&conditional.image);
        edit.DrawRequiredMark(p, 2, false);
    }
    EXPECT_TRUE(conditional.HasColour([](QRgb c) { return qRed(c) > 150 && qGreen(c) > 100 && qBlue(c) < 80; }));

    edit.m_ePicturePos = kPicLeftOf;
    CCanvas left;
    {
        QPainter p(&left.image);
        edit.DrawRequiredMark(p, 1, false);
    }
    EXPECT_LE(left.Ink().right, 96);

    for (auto setup : {+[](CVyxCtrlEdit& e) { e.m_bReadOnly = true; }, +[](CVyxCtrlEdit& e) { e.m_bEnEdit = false; },
                       +[](CVyxCtrlEdit& e) { e.m_ePicturePos = kPicNone; }}) {
        CVyxCtrlEdit other(&host, page, 2, 0);
        other.m_rcPos = edit.m_rcPos;
        other.m_ePicturePos = kPicCenterIn;
        setup(other);
        CCanvas none;
        QPainter p(&none.image);
        other.DrawRequiredMark(p, 1, false);
        other.DrawRequiredMark(p, 2, false);
        p.end();
        EXPECT_EQ(none.Ink(), CVyxRect{});
    }
    CCanvas state3;
    {
        QPainter p(&state3.image);
        edit.DrawRequiredMark(p, 3, false);
    }
    EXPECT_EQ(state3.Ink(), CVyxRect{});
}

TEST_F(ControlDraw, TabNumberInItsCorner)
{
    CVyxCtrlEdit edit(&host, page, 1, 0);
    edit.m_rcPos = {2540, 5080 - 1270, 2540 + 2646, 5080 - 1270 - 1058}; // device {96, 48, 196, 88}
    edit.m_eTabnumPos = kTabBottomRight;
    CCanvas canvas;
    {
        QPainter p(&canvas.image);
        edit.DrawTabNumber(p, false);
    }
    EXPECT_EQ(edit.m_rcTabNum.right, 196);
    EXPECT_EQ(edit.m_rcTabNum.bottom, 88);
    EXPECT_GT(edit.m_rcTabNum.Width(), 0);
    EXPECT_EQ(canvas.Ink(), edit.m_rcTabNum);

    edit.SetTabIndex(-1);
    CCanvas none;
    {
        QPainter p(&none.image);
        edit.DrawTabNumber(p, false);
    }
    EXPECT_EQ(none.Ink(), CVyxRect{});
}

TEST_F(ControlDraw, FontHeightOnScreenAndPrinter)
{
    host.scaleFontHeight = [](int h, bool) { return h - 2; }; // a larger text size
    CVyxCtrlEdit edit(&host, page, 1, 0);
    QImage printer(10, 10, QImage::Format_ARGB32);
    printer.setDotsPerMeterX(23622); // 600 dpi
    printer.setDotsPerMeterY(23622);
    QPainter p(&printer);
    EXPECT_EQ(edit.GetFontHeight(p, false, 1.5), -21);
    // Printing scales from the screen's dpi (read once from the screen, 96 offscreen), also for a
    // control without a page window.
    EXPECT_EQ(edit.GetFontHeight(p, true, 1.0), -88);
    CVyxCtrlEdit loose(nullptr, nullptr, 2, 0);
    EXPECT_EQ(loose.GetFontHeight(p, true, 1.0), -75);
    EXPECT_EQ(loose.GetScaledFontHeight(p, kOutPreview, 1.0), -75);
}

// Printed (paper, preview, PDF alike), a text takes the chosen text size only where its box holds
// it at that size; otherwise the normal size. A chain goes by its widest line: when one line would
// not fit, every line prints at the normal size. The screen keeps the chosen size.
TEST_F(ControlDraw, PrintedTextTakesTheNormalSizeWhereTheChosenSizeWouldNotFit)
{
    host.scaleFontHeight = [](int h, bool textSize) { return textSize ? 2 * h : h; }; // a much larger size
    const auto edit = [&](std::uint16_t id, const QString& value, int top) {
        auto* f = new CVyxCtrlEdit(&host, page, id, 0);
        page->AddControl(f);
        f->m_lf.lfHeight = -12;
        f->m_strValue = value;
        f->SetWindowRect(CVyxRect{10, top, 260, top + 30}); // 250 pixels wide
        return f;
    };
    CVyxCtrlEdit* shortText = edit(1, QStringLiteral("Kft."), 0);
    CVyxCtrlEdit* longText = edit(2, QStringLiteral("Árvíztűrő Tükörfúrógép Kft."), 40);
    CVyxCtrlEdit* chainFirst = edit(3, QStringLiteral("Árvíztűrő"), 80);
    CVyxCtrlEdit* chainSecond = edit(4, QStringLiteral("Tükörfúrógép Korlátolt Felelősségű"), 120);
    chainFirst->m_idConnectedNext = CKvrNode::ControlId(chainSecond->GetId(), page->m_nPageId);
    chainSecond->m_idConnectedPrev = CKvrNode::ControlId(chainFirst->GetId(), page->m_nPageId);
    auto* combo = new CVyxCtrlCombo(&host, page, 5, 0);
    page->AddControl(combo);
    combo->m_lf.lfHeight = -12;
    combo->m_strValue = QStringLiteral("Korlátolt felelősségű társaság");
    combo->SetWindowRect(CVyxRect{10, 160, 260, 190});

    QImage paper(400, 400, QImage::Format_ARGB32);
    paper.setDotsPerMeterX(3780); // 96 dpi
    paper.setDotsPerMeterY(3780);
    QPainter p(&paper);
    const struct
    {
        const char* name;
        CVyxCtrl* field;
        QString text;
        bool normal;
    } rows[] = {
        {"a short text", shortText, shortText->m_strValue, false},
        {"a text too wide at the chosen size", longText, longText->m_strValue, true},
        {"a chain's short line beside a long one", chainFirst, {}, true},
        {"the chain's long line", chainSecond, {}, true},
        {"a choice too wide", combo, combo->m_strValue, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int sized = row.field->GetFontHeight(p, true, 1.0);
        const int normal = row.field->GetFontHeight(p, true, 1.0, false);
        ASSERT_EQ(sized, 2 * normal);
        if (auto* f = dynamic_cast<CVyxCtrlEdit*>(row.field)) {
            EXPECT_EQ(f->PrintFontHeight(p), row.normal ? normal : sized);
        } else {
            const CVyxRect r = row.field->GetDrawRect(p, true);
            const QRect box(r.left, r.top, r.right - r.left, r.bottom - r.top);
            EXPECT_EQ(row.field->PrintFontHeightFor(p, row.text, box, false), row.normal ? normal : sized);
        }
    }
    // What a printed field draws stays inside its box's width.
    for (CVyxCtrlEdit* f : {longText, chainSecond}) {
        QImage sheet(400, 400, QImage::Format_ARGB32);
        sheet.setDotsPerMeterX(3780);
        sheet.setDotsPerMeterY(3780);
        sheet.fill(Qt::white);
        {
            QPainter q(&sheet);
            f->Draw(q, false, kOutPreview);
        }
        const CVyxRect r = f->GetDrawRect(p, true);
        int right = 0;
        for (int y = 0; y < sheet.height(); ++y)
            for (int x = 0; x < sheet.width(); ++x)
                if (sheet.pixel(x, y) != 0xFFFFFFFFu)
                    right = std::max(right, x + 1);
        EXPECT_LE(right, r.right + 1) << f->m_strValue.toStdString();
    }
}

} // namespace
