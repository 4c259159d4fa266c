// The shared marks: head state icons, required marks, tab numbers and the text's font height.

#include "controls/VyxCtrlCombo.h"
#include "controls/VyxCtrlDate.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlEditMulti.h"
#include "controls/VyxCtrlTypes.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "tests/support/FormsTestHost.h"
#include "tests/support/TestSupport.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRegularExpression>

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

// A 96-dpi page that keeps every piece of text drawn on it, where it stands and how wide it is,
// clipped or not: what a clipping field would hide is seen.
class CTextRecorder : public QPaintDevice
{
public:
    struct Piece
    {
        QString text;
        QRectF rect;
        int pixelSize; // the font's
    };
    QPaintEngine* paintEngine() const override { return &m_engine; }
    const std::vector<Piece>& Pieces() const { return m_engine.pieces; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 800;
        case PdmWidthMM:
        case PdmHeightMM:
            return 212;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return 1 << 24;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    struct Engine : QPaintEngine
    {
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            const QPointF at = painter()->transform().map(p);
            pieces.push_back({item.text(),
                              QRectF(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent()),
                              item.font().pixelSize()});
        }
        Type type() const override { return QPaintEngine::User; }
        std::vector<Piece> pieces;
    };
    mutable Engine m_engine;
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

// Printed at the doubled text size (paper, preview and PDF alike), and on the screen: a combo, a
// multi-line field and a whole date that fit their boxes only at the normal size, and text fields
// and a combo too wide even at the normal size (set from outside, or an older save), are drawn
// whole, every piece of text inside its box. The combo and the multi-line field clip their text,
// so what is drawn is read from the pieces of text, not from the ink.
TEST_F(ControlDraw, TextIsDrawnWholeInsideItsBoxWhateverTheTextSize)
{
    host.scaleFontHeight = [](int h, bool textSize) { return textSize ? 2 * h : h; };
    page->m_fPaperHeight = 2540 * 6; // room for every row
    const auto place = [&](CVyxCtrl* c, const QString& value, int top, int width, int height) {
        page->AddControl(c);
        c->m_lf.lfHeight = -12;
        c->SetWindowRect(CVyxRect{10, top, 10 + width, top + height});
        return value;
    };
    const auto edit = [&](std::uint16_t id, const QString& value, int top) {
        auto* f = new CVyxCtrlEdit(&host, page, id, 0);
        f->m_strValue = place(f, value, top, 250, 30);
        return f;
    };
    auto* combo = new CVyxCtrlCombo(&host, page, 1, 0);
    combo->m_strValue = place(combo, QStringLiteral("Korlátolt felelősségű társaság"), 0, 250, 30);
    auto* multi = new CVyxCtrlEditMulti(&host, page, 2, 0);
    multi->m_strValue = place(multi, QStringLiteral("Szoftverfejlesztés, informatikai tanácsadás, adatfeldolgozás, "
                                                     "webhoszting és egyéb információs szolgáltatás"),
                              40, 250, 90);
    auto* date = new CVyxCtrlDate(&host, page, 3, 0);
    date->m_eSubType = kDateTotal;
    date->m_eDrawType = kDateNormalText;
    date->m_strValue = place(date, QStringLiteral("2024. szeptember 15."), 140, 160, 30);
    CVyxCtrlEdit* fits = edit(4, QStringLiteral("Árvíztűrő Tükörfúrógép Kft."), 180);
    CVyxCtrlEdit* tooWide = edit(5, QStringLiteral("Árvíztűrő Tükörfúrógép Korlátolt Felelősségű Társaság és Társai "
                                                   "Nagyon Hosszú Név Kft."), 220);
    CVyxCtrlEdit* chainFirst = edit(6, QStringLiteral("Árvíztűrő"), 260);
    CVyxCtrlEdit* chainSecond = edit(7, QStringLiteral("Tükörfúrógép Korlátolt Felelősségű Társaság és Társai Kft."), 300);
    chainFirst->m_idConnectedNext = CKvrNode::ControlId(chainSecond->GetId(), page->m_nPageId);
    chainSecond->m_idConnectedPrev = CKvrNode::ControlId(chainFirst->GetId(), page->m_nPageId);
    auto* wideCombo = new CVyxCtrlCombo(&host, page, 8, 0);
    wideCombo->m_strValue = place(wideCombo, QStringLiteral("Korlátolt felelősségű társaság, amely egy nagyon hosszú "
                                                            "nevű választás a listában"),
                                  340, 250, 30);
    // One word with nowhere to break it ("-", "@" or "."), wider than the box though its height
    // holds one line of it.
    auto* oneWord = new CVyxCtrlEditMulti(&host, page, 9, 0);
    oneWord->m_strValue = place(oneWord, QStringLiteral("Árvíztűrőtükörfúrógépkorlátoltfelelősségűtársaság"), 380, 250, 90);
    const auto letters = [](QString t) { return t.remove(QRegularExpression(QStringLiteral("\\s"))); };
    const struct
    {
        const char* name;
        CVyxCtrl* field;
        bool fitsNormal; // the box holds the text at the normal size
    } rows[] = {
        {"a combo", combo, true},
        {"a multi-line field", multi, true},
        {"a whole date", date, true},
        {"a text field", fits, true},
        {"a text field too wide even at the normal size", tooWide, false},
        {"a chain's short line", chainFirst, false},
        {"a chain's line too wide even at the normal size", chainSecond, false},
        {"a combo too wide even at the normal size", wideCombo, false},
        {"a multi-line field holding one word wider than its box", oneWord, false},
    };
    for (int output : {int(kOutPreview), int(kOutScreen)}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            SCOPED_TRACE(output == kOutScreen ? "screen" : "printed");
            if (output == kOutScreen && (row.field == combo || row.field == multi || row.field == date ||
                                         row.field == wideCombo || row.field == oneWord))
                continue; // on the screen only the text field's rule
            CTextRecorder sheet;
            {
                QPainter p(&sheet);
                const int normal = row.field->GetFontHeight(p, output != kOutScreen, 1.0, false);
                const CVyxRect r = row.field->GetDrawRect(p, output != kOutScreen);
                const QRect box(r.left, r.top, r.right - r.left, r.bottom - r.top);
                if (row.field == oneWord) {
                    // Its height holds a line of the word at the normal size, its width does not.
                    const QFontMetricsF metrics(row.field->MakeFont(normal), p.device());
                    ASSERT_LE(metrics.height(), box.height());
                    ASSERT_GT(metrics.horizontalAdvance(row.field->GetValue()), box.width());
                } else if (row.field != chainFirst) { // it fits; its chain's other line does not
                    ASSERT_FALSE(row.field->TextFitsBox(p, 2 * normal, row.field->GetValue(), box, row.field == multi))
                        << "the doubled size does not fit";
                    ASSERT_EQ(row.field->TextFitsBox(p, normal, row.field->GetValue(), box, row.field == multi),
                              row.fitsNormal);
                }
                row.field->Draw(p, false, output);
            }
            QString drawn;
            QPainter p(&sheet);
            const CVyxRect r = row.field->GetDrawRect(p, output != kOutScreen);
            for (const CTextRecorder::Piece& piece : sheet.Pieces()) {
                drawn += piece.text;
                EXPECT_GE(piece.rect.left(), r.left - 0.5) << piece.text.toStdString();
                EXPECT_LE(piece.rect.right(), r.right + 0.5) << piece.text.toStdString();
                EXPECT_LE(piece.rect.bottom(), r.bottom + 0.5) << piece.text.toStdString();
            }
            EXPECT_EQ(letters(drawn), letters(row.field->GetValue()));
        }
    }

    // The chain's two lines are drawn at one size, the size its tightest line needs, on the
    // screen and on paper.
    for (int output : {int(kOutPreview), int(kOutScreen)}) {
        SCOPED_TRACE(output == kOutScreen ? "screen" : "printed");
        CTextRecorder sheet;
        {
            QPainter p(&sheet);
            chainFirst->Draw(p, false, output);
            chainSecond->Draw(p, false, output);
        }
        ASSERT_FALSE(sheet.Pieces().empty());
        for (const CTextRecorder::Piece& piece : sheet.Pieces())
            EXPECT_EQ(piece.pixelSize, sheet.Pieces().front().pixelSize) << piece.text.toStdString();
    }
}

} // namespace
