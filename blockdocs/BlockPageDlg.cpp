/*
 * Shows a block document one page at a time: page records hold each page's range of blocks, its
 * texts and its highlight. OnInitDialog must run first, since it creates the controls and
 * paginates the document by calling InitBlocks repeatedly. ChangePage then stores the outgoing
 * page, lays the target out in the hidden measuring controls, copies it to the visible ones and
 * ends with ApplyZoom, which sets positions and sizes. m_pCurPage ties the visible text to its
 * record, so code that has laid the shown page out again clears it before calling ChangePage, or
 * the old text would be stored over the new layout. Records may briefly name deleted blocks, which
 * is why lookups compare IDs and addresses with the document's own map.
 */
#include "blockdocs/BlockPageDlg.h"
#include "blockdocs/BlockPageFind.h"

#include "blockdocs/Block.h"
#include "blockdocs/BlockTreeDoc.h"
#include "blockdocs/BlockTreeModel.h"
#include "blockdocs/RichEditCtrlX.h"
#include "core/Folders.h"
#include "core/Trace.h"
#include "platform/Format.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QTextCursor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

// The visible controls draw at the page's zoom and the measuring controls lay out at 100 % once
// the rich-edit base has its display zoom (SetZoom, SetZoomIgnored). Until then every control
// draws at 100 % and only the page's frame follows the zoom.
#define QUILLON_BLOCKPAGE_RICHEDIT_ZOOM 1

namespace {

// The class name only feeds the trace output. The last member is the nonprofit flag, which decides
// where the two buttons stand, whether the body wants Return, and which of the re-entry guards
// applies.
constexpr CBlockPageFamily kSzerzodesmintaFamily{119, u"CSzerzodesmintaPageDlg", false};
constexpr CBlockPageFamily kNonprofitFamily{120, u"CNonprofitNyomtatvanyPageDlg", true};

std::function<bool(int)>& FootnotesHiddenGetter()
{
    // A function-local static is constructed at first use, so a setter called during another
    // file's static initialisation still finds a valid object.
    static std::function<bool(int)> getter;
    return getter;
}

std::function<void(const QString&)>& CaptionHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// Re-entry guards of CalculateColorBlockRect's add-button step and of CanDeleteBlock, one per
// family (program-wide, as the buttons' update handlers of every window share them).
bool g_addButtonGuard[2] = {false, false};
bool g_canDeleteGuard[2] = {false, false};

// The right and bottom edges here are exclusive, unlike QRect::right() and bottom(), which are one
// less. For x 10 and width 5 this gives 15, where right() gives 14. BPRectLTRB expects the same
// exclusive edges, so the three belong together.
int BPRight(const QRect& r) { return r.x() + r.width(); }
int BPBottom(const QRect& r) { return r.y() + r.height(); }
QRect BPRectLTRB(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }

// The page's two button images: a green plus (add) and a red cross (delete).
QIcon BPButtonIcon(bool add)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(add ? QColor(0, 140, 0) : QColor(200, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
    if (add) {
        painter.drawLine(QPointF(8, 2.5), QPointF(8, 13.5));
        painter.drawLine(QPointF(2.5, 8), QPointF(13.5, 8));
    } else {
        painter.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        painter.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    }
    // Painting must be finished before the icon takes its copy of the pixmap.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Settings, hooks and the factory

void SetBlockFootnotesHiddenGetter(std::function<bool(int templateId)> getter)
{
    FootnotesHiddenGetter() = std::move(getter);
}

// Without a getter the footnotes count as shown.
bool BlockFootnotesHidden(int templateId)
{
    const auto& getter = FootnotesHiddenGetter();
    return getter ? getter(templateId) : false;
}

void SetBlockPageCaptionHook(std::function<void(const QString& text)> hook)
{
    CaptionHook() = std::move(hook);
}

void InstallBlockPageWindows()
{
    // The templates' fonts draw in the metric-compatible free serif.
    CBaseRichEditCtrl::InstallFontSubstitutions();
    // Template 120 gets the nonprofit page, and every other ID gets the contract page. A null
    // document yields no page, because the page reads m_pDoc without checking it.
    SetBlockPageWindowFactory(
        [](int templateId, CBlockTreeDoc* document, IBlockPageView* view, QWidget* parent) -> IBlockPageWindow* {
            if (!document)
                return nullptr;
            CBlockPageDlg* page = templateId == kNonprofitFamily.templateId
                                      ? static_cast<CBlockPageDlg*>(new CNonprofitNyomtatvanyPageDlg(document, view, parent))
                                      : new CSzerzodesmintaPageDlg(document, view, parent);
            // The controls are made here and not in the constructor, so a page must pass through
            // this call before anything else is asked of it.
            page->OnInitDialog();
            return page;
        });
}

// ---------------------------------------------------------------------------------------------
// Geometry

CBlockPageGeometry ComputeBlockPageGeometry(double paperWidth, double paperHeight, double leftMargin,
                                            double topMargin, double rightMargin, double bottomMargin, int dpiX,
                                            int dpiY)
{
    // Sizes are in hundredths of a millimetre, so 21000 by 29700 is 210 by 297 mm.
    constexpr double kA4Width = 21000, kA4Height = 29700, kMaxSize = 500000; // 5 m
    constexpr int kMinText = 1000;                                          // 1 cm of text at least
    // A side that is NaN, infinite, zero or negative falls back to the A4 side on its own, and
    // larger values are cut to the maximum. Width 0 with height 20000 gives 21000 by 20000.
    const auto size = [&](double value, double a4) {
        if (!std::isfinite(value) || value <= 0)
            return a4;
        return std::min(value, kMaxSize);
    };
    double width = paperWidth, height = paperHeight;
    if (width == 0 && height == 0) {
        width = kA4Width;
        height = kA4Height;
    }
    const int w = int(std::lround(size(width, kA4Width)));
    const int h = int(std::lround(size(height, kA4Height)));
    const auto margin = [&](double value) {
        return std::isfinite(value) && value > 0 ? std::min(value, kMaxSize) : 0.0;
    };
    int left = int(std::lround(margin(leftMargin)));
    int right = int(std::lround(margin(rightMargin)));
    const int top = int(std::lround(margin(topMargin)));
    int bottom = int(std::trunc(margin(bottomMargin)));
    // The larger of the top and bottom margins is used at both ends, which centres the text area
    // vertically. With top 2000 and bottom 2500 on A4 the text runs from 2500 to 27200. The
    // separate bottom value only sizes the page-number strip.
    int v = std::max(top, int(std::lround(margin(bottomMargin))));
    // Margins wider than the paper leave a narrow text area instead of a negative one.
    left = std::min(left, std::max(0, w - kMinText));
    // The left margin is served first and the right one gets what remains. On a width of 21000,
    // left 15000 and right 10000 become 15000 and 5000, which leaves exactly the minimum of 1000.
    right = std::min(right, std::max(0, w - kMinText - left));
    // Half of what is left after the minimum text height is the most that v may take, as it is
    // applied twice: 14350 on a height of 29700.
    v = std::min(v, std::max(0, (h - kMinText) / 2));
    bottom = std::min(bottom, v);

    CBlockPageGeometry geometry;
    geometry.page = HimetricToDP(dpiX, dpiY, QSize(w, h));
    const QPoint topLeft = HimetricToDP(dpiX, dpiY, QPoint(left, v));
    // The far corner is converted as a position, not as a width and height, so both corners are
    // rounded on the same device grid.
    const QPoint bottomRight = HimetricToDP(dpiX, dpiY, QPoint(w - right, h - v));
    geometry.text = BPRectLTRB(topLeft.x(), topLeft.y(), bottomRight.x(), bottomRight.y());
    // The page-number strip starts directly under the text and is half the bottom margin high. It
    // keeps the text's left and right edges.
    const int b = HimetricToDP(dpiX, dpiY, QPoint(0, bottom)).y();
    geometry.pageNumber = BPRectLTRB(geometry.text.x(), BPBottom(geometry.text), BPRight(geometry.text),
                                     BPBottom(geometry.text) + b / 2);
    return geometry;
}

// Edges are rounded outwards, so the zoomed rectangle never cuts off part of the area, and below
// 100 % two more pixels are added on either side. At 75 % the edges 95 and 700 become 71.25 and
// 525, then 71 and 525, and finally 69 and 527.
QRect ZoomBlockPageRect(const QRect& rect, int zoomPercent)
{
    const double z = zoomPercent / 100.0;
    int left = int(std::floor(rect.x() * z));
    const int top = int(std::floor(rect.y() * z));
    int right = int(std::ceil(BPRight(rect) * z));
    const int bottom = int(std::ceil(BPBottom(rect) * z));
    if (zoomPercent < 100) {
        left -= 2;
        right += 2;
    }
    return BPRectLTRB(left, top, right, bottom);
}

// ---------------------------------------------------------------------------------------------
// Construction

CBlockPageDlg::CBlockPageDlg(const CBlockPageFamily& family, CBlockTreeDoc* document, IBlockPageView* view,
                             QWidget* parent)
    : CBasePageDlg(276, parent), m_family(family), m_pDoc(document), m_pView(view)
{
    // Embedded in its view, not a window of its own.
    setWindowFlags(Qt::Widget);
    // paintEvent fills the whole window itself, so Qt need not paint a background first.
    setAutoFillBackground(false);
}

CBlockPageDlg::~CBlockPageDlg()
{
    // The controls are children and go with the window; the records go with m_Pages.
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
}

CSzerzodesmintaPageDlg::CSzerzodesmintaPageDlg(CBlockTreeDoc* document, IBlockPageView* view, QWidget* parent)
    : CBlockPageDlg(kSzerzodesmintaFamily, document, view, parent)
{
}

CNonprofitNyomtatvanyPageDlg::CNonprofitNyomtatvanyPageDlg(CBlockTreeDoc* document, IBlockPageView* view,
                                                           QWidget* parent)
    : CBlockPageDlg(kNonprofitFamily, document, view, parent)
{
}

// Both page classes run the same methods, so the family's class name in the trace tells which kind
// of page was at work, as in "CNonprofitNyomtatvanyPageDlg::ChangePage".
QString CBlockPageDlg::TraceName(const char16_t* operation) const
{
    return QString::fromUtf16(m_family.className) + QStringLiteral("::") + QString::fromUtf16(operation);
}

// An exception ends the step at the point where it was thrown: what the step had already changed
// stays changed, and the caller goes on after Guarded as if the step had finished. State that must
// be restored therefore needs its own scope guard or catch inside the step.
void CBlockPageDlg::Guarded(const char16_t* operation, const std::function<void()>& step)
{
    // A broken page never takes the program down: the step is skipped and traced.
    try {
        step();
    } catch (const std::exception& error) {
        TracePrint(u"%s: step skipped: %s\n", TraceName(operation), QString::fromUtf8(error.what()));
    } catch (...) {
        TracePrint(u"%s: step skipped\n", TraceName(operation));
    }
}

bool CBlockPageDlg::FootnotesHidden() const
{
    return BlockFootnotesHidden(m_family.templateId);
}

CRichEditCtrlX* CBlockPageDlg::CreateControl(int id, bool multiline, bool visible)
{
    auto* control = new CRichEditCtrlX(this);
    control->setObjectName(QString::number(id));
    control->SetDocument(m_pDoc);
    // The body's markers are the ones the layout tagged; typed look-alikes are text.
    control->SetMarkersTagged(id == kIdBody || id == kIdMeasureBody);
    control->setFrameShape(QFrame::NoFrame);
    control->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    control->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Qt's default document margin would shift the text inward and narrow its lines, so that they
    // no longer matched the text rectangle.
    control->document()->setDocumentMargin(0);
    // Every control lays out at the width it is given, also while hidden.
    control->setLineWrapMode(multiline ? QTextEdit::FixedPixelWidth : QTextEdit::NoWrap);
    if (visible) {
        // The page window paints the white page and the highlight behind the text.
        control->viewport()->setAutoFillBackground(false);
        // Only the control itself: its context menu keeps the normal colours (a transparent
        // menu is drawn black).
        control->setStyleSheet(QStringLiteral("CRichEditCtrlX { background: transparent }"));
    }
#if QUILLON_BLOCKPAGE_RICHEDIT_ZOOM
    // ApplyZoom sets the zoom on the measuring controls as well; this flag keeps them at 100 %, so
    // that page breaks do not depend on the display zoom.
    if (!visible)
        control->SetZoomIgnored(true);
#endif
    // Controls stay hidden until ChangePage has a page to put into them.
    control->hide();
    return control;
}

// The rectangle is in screen pixels, but the wrap width of the body and footnotes is in 100 %
// pixels. A width of 908 at 150 % wraps at 605, so lines break where they did during measuring.
// m_nZoom must therefore be set before a control is placed.
void CBlockPageDlg::PlaceControl(CRichEditCtrlX& control, const QRect& rect)
{
    control.setGeometry(rect);
    if (control.lineWrapMode() == QTextEdit::FixedPixelWidth) {
        int width = std::max(1, rect.width());
#if QUILLON_BLOCKPAGE_RICHEDIT_ZOOM
        // Visible controls lay out at 100 % and draw scaled.
        if (&control == m_Body || &control == m_Footnotes)
            width = std::max(1, width * 100 / std::max(1, m_nZoom));
#endif
        // Setting the wrap width lays the document out again, so an unchanged width is left alone.
        if (control.lineWrapColumnOrWidth() != width)
            control.setLineWrapColumnOrWidth(width);
    }
}

void CBlockPageDlg::SetControlZoom(CRichEditCtrlX& control, int percent)
{
#if QUILLON_BLOCKPAGE_RICHEDIT_ZOOM
    control.SetZoom(percent, 100);
#else
    (void)control;
    (void)percent;
#endif
}

int CBlockPageDlg::PageGap() const
{
    // 3 mm between the view's edge and the page.
    return HimetricToDP(m_dpiX, m_dpiY, QPoint(300, 0)).x();
}

bool CBlockPageDlg::OnInitDialog()
{
    CTraceScope scope(TraceName(u"OnInitDialog"));
    if (m_bInitialised)
        return true;
    // Set before the work starts, so an initialisation that fails halfway is not repeated and
    // cannot create a second set of controls.
    m_bInitialised = true;
    Guarded(u"OnInitDialog", [&] {
        // The client DC's resolution, taken once.
        m_dpiX = logicalDpiX();
        m_dpiY = logicalDpiY();
        const CBlockTreeDoc& doc = *m_pDoc;
        m_geometry = ComputeBlockPageGeometry(doc.m_PaperWidth, doc.m_PaperHeight, doc.m_LeftMargin, doc.m_TopMargin,
                                              doc.m_RightMargin, doc.m_BottomMargin, m_dpiX, m_dpiY);
        m_rcText = m_geometry.text;
        m_rcPageNumber = m_geometry.pageNumber;
        const double zoom = m_pView ? m_pView->Zoom() : 1.0;
        // The view gives a factor and the page keeps a whole percentage: 1.25 becomes 125. Values
        // are held between 10 and 1000, and an unusable factor counts as 100.
        m_nZoom = std::isfinite(zoom) && zoom > 0 ? int(std::clamp(std::floor(zoom * 100 + 0.5), 10.0, 1000.0)) : 100;
        resize(m_geometry.page);

        m_Body = CreateControl(kIdBody, true, true);
        m_Footnotes = CreateControl(kIdFootnotes, true, true);
        m_PageNumber = CreateControl(kIdPageNumber, false, true);
        m_MeasureBody = CreateControl(kIdMeasureBody, true, false);
        m_MeasureFootnotes = CreateControl(kIdMeasureFootnotes, true, false);
        m_MeasurePageNumber = CreateControl(kIdMeasurePageNumber, false, false);
        m_Body->MakeBody();
        // The footnotes are the template's text, never stored from the page: the user may select
        // and copy them, and every change (keys, paste, cut, drop, input method) is refused.
        m_Footnotes->setReadOnly(true);
        m_Footnotes->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        if (m_family.nonprofit)
            m_Body->SetWantReturn(true);
        const int width = m_rcText.width();
        // Only the position and width matter at this point, because the width decides the line
        // breaks. ChangePage and ApplyZoom set the real heights later.
        PlaceControl(*m_Body, QRect(m_rcText.topLeft(), QSize(width, 1)));
        PlaceControl(*m_MeasureBody, QRect(m_rcText.topLeft(), QSize(width, 1)));
        PlaceControl(*m_Footnotes, QRect(m_rcText.x(), BPBottom(m_rcText) - 1, width, 1));
        PlaceControl(*m_MeasureFootnotes, QRect(m_rcText.x(), BPBottom(m_rcText) - 1, width, 1));
        PlaceControl(*m_PageNumber, QRect(m_rcText.x(), BPBottom(m_rcText), width, 1));
        PlaceControl(*m_MeasurePageNumber, QRect(m_rcText.x(), BPBottom(m_rcText), width, 1));
        for (CRichEditCtrlX* control : {m_Body, m_Footnotes, m_PageNumber})
            SetControlZoom(*control, m_nZoom);

        int number = 1;
        // InitBlocks fills one page starting at block i and returns the index at which the next
        // page begins. The loop ends only because that index moves forward with each page.
        for (int i = 0; i < int(m_pDoc->m_DataBlocks.size());) {
            m_Pages.push_back(std::make_unique<CBlockPageData>());
            m_Pages.back()->m_nPageNumber = number++;
            i = InitBlocks(i, *m_Pages.back());
        }
        // The numbers given in the loop assume one sheet per page. The sheet counts are known only
        // after the layout, so the final numbers are set here.
        RenumberPages();
        for (CRichEditCtrlX* control : {m_Body, m_Footnotes, m_PageNumber})
            control->clear();

        m_btnAddBlock = new QToolButton(this);
        m_btnAddBlock->setObjectName(QString::number(kIdAddBlock));
        m_btnAddBlock->setIcon(BPButtonIcon(true));
        m_btnAddBlock->setToolTip(QStringLiteral("Új blokk hozzáadása"));
        m_btnDeleteBlock = new QToolButton(this);
        m_btnDeleteBlock->setObjectName(QString::number(kIdDeleteBlock));
        m_btnDeleteBlock->setIcon(BPButtonIcon(false));
        m_btnDeleteBlock->setToolTip(QStringLiteral("A kijelölt blokk törlése"));
        for (QToolButton* button : {m_btnAddBlock, m_btnDeleteBlock}) {
            button->setAutoRaise(true);
            // A click on a button leaves the keyboard focus, and with it the caret, in the body.
            button->setFocusPolicy(Qt::NoFocus);
            button->setIconSize(QSize(16, 16));
            button->resize(button->sizeHint());
            button->hide();
        }
        m_btnAddBlock->move(m_geometry.page.width() - m_btnAddBlock->width(), 0);
        m_btnDeleteBlock->move(m_geometry.page.width() - m_btnDeleteBlock->width(), m_btnAddBlock->height());
        // The signals are connected last, so that filling and clearing the controls above is not
        // taken for the user's editing.
        ConnectEditing();
        ConnectCommands();
    });
    return true;
}

// ---------------------------------------------------------------------------------------------
// Pages

CBlockPageData* CBlockPageDlg::PageAt(int index) const
{
    // An index out of range gives null, so callers may pass -1 for "no page".
    return index >= 0 && index < int(m_Pages.size()) ? m_Pages[std::size_t(index)].get() : nullptr;
}

int CBlockPageDlg::PageOfBlock(const CDataBlock* block) const
{
    // Only the ID is read: a stale record may still name a deleted block.
    if (!block)
        return -1;
    // The block passed in must itself still exist, as its ID is read through the pointer. The page
    // records are searched by key alone.
    const int id = block->ID;
    for (std::size_t i = 0; i < m_Pages.size(); ++i)
        if (m_Pages[i]->m_BlockMap.contains(id))
            return int(i);
    return -1;
}

CDataBlock* CBlockPageDlg::ShownBlock(int id) const
{
    // The live block of that ID, when the shown page holds it.
    if (!m_pCurPage || !m_pCurPage->m_BlockMap.contains(id))
        return nullptr;
    return m_pDoc->m_DataMap.value(id, nullptr);
}

CDataBlock* CBlockPageDlg::LiveSelBlock() const
{
    // The shown page's selected block while the document still has it under its ID; the record
    // is never read through a pointer that may have been deleted.
    if (!m_pCurPage || !m_pCurPage->m_pSelBlock)
        return nullptr;
    // Two matches are needed: the page's record must list the selected pointer, and the document
    // must have the same pointer under that record's key. The ID comes from the map key, because
    // reading it from the selected block would follow a pointer that may be gone.
    for (auto it = m_pCurPage->m_BlockMap.cbegin(); it != m_pCurPage->m_BlockMap.cend(); ++it)
        if (it.value() == m_pCurPage->m_pSelBlock && m_pDoc->m_DataMap.value(it.key(), nullptr) == it.value())
            return it.value();
    return nullptr;
}

QString CBlockPageDlg::GetPageNumberRtf(const CBlockPageData& page) const
{
    static const QString format = QStringLiteral(
        R"({\rtf1\fbidis\ansi\ansicpg1250\deff0\deflang1038\deflangfe1038\deftab708{\fonttbl{\f0\froman\fprq2\fcharset238{\*\fname Times New Roman;}Times New Roman CE;}}\viewkind4\uc1\pard\ltrpar\keep\qc\protect\f0\fs24 %d\par})");
    // The shared format is constant, and replace() works in place, so each call changes a copy.
    return QString(format).replace(QStringLiteral("%d"), QString::number(page.m_nPageNumber));
}

// The visible text overwrites the record's, so m_pCurPage must be the page that the controls
// really show. Code that has laid this page out again sets m_pCurPage to null first, which turns
// this call into a no-op.
void CBlockPageDlg::StorePageText()
{
    if (!m_pCurPage)
        return;
    m_Body->StreamOutString(m_pCurPage->m_strBody, SF_RTF);
    m_Footnotes->StreamOutString(m_pCurPage->m_strFootnotes, SF_RTF);
}

void CBlockPageDlg::SetCaption(int index)
{
    // Pages count sheets: a page after one of several sheets shows its own first sheet's number.
    const auto& hook = CaptionHook();
    const CBlockPageData* page = PageAt(index);
    // A missing page or one without a number is named by its position, so index 4 reads as page 5.
    const int number = page && page->m_nPageNumber > 0 ? page->m_nPageNumber : index + 1;
    if (hook)
        hook(platform::FormatW(u"%d. oldal - %s", number, m_pDoc->GetTitle()));
}

// Each page starts after all the sheets of those before it. Pages of 1, 3 and 1 sheets get the
// numbers 1, 2 and 5. A sheet count below one still counts as one sheet. Call this after every
// layout, since InitBlocks may change a page's sheet count.
void CBlockPageDlg::RenumberPages()
{
    int sheet = 1;
    for (auto& page : m_Pages) {
        page->m_nPageNumber = sheet;
        sheet += std::max(1, page->m_nSheets);
    }
}

// Each sheet beyond the first adds one zoomed text height, not a whole paper height. Three sheets
// with a zoomed text area 900 pixels high give 1800. The factor is rounded to a percentage first,
// so the result matches the rectangles ApplyZoom uses.
int CBlockPageDlg::ExtraPageHeight(double zoom) const
{
    if (!m_pCurPage || m_pCurPage->m_nSheets <= 1 || !std::isfinite(zoom) || zoom <= 0)
        return 0;
    const int percent = int(std::clamp(std::floor(zoom * 100 + 0.5), 10.0, 1000.0));
    return (m_pCurPage->m_nSheets - 1) * ZoomBlockPageRect(m_rcText, percent).height();
}

void CBlockPageDlg::ShowMeasuredBody()
{
    // The measuring body holds the page as just laid out: its text goes over whole, with the
    // tags of its markers (which the page's RTF does not carry).
    const QTextDocumentFragment page(m_MeasureBody->document());
    // The first paragraph's formats are fetched separately because insertFragment merges that
    // paragraph into the one already in the target.
    const QTextBlockFormat firstFormat = m_MeasureBody->document()->begin().blockFormat();
    const QTextCharFormat firstCharFormat = m_MeasureBody->document()->begin().charFormat();
    QTextCursor cursor(m_Body->document());
    // One edit block makes the removal, insertion and formatting a single change, reported when
    // the block ends.
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cursor.setBlockFormat(firstFormat);
    cursor.setBlockCharFormat(firstCharFormat);
    cursor.insertFragment(page);
    // The fragment's first paragraph joins the empty one and would keep its format.
    QTextCursor first(m_Body->document());
    first.setBlockFormat(firstFormat);
    cursor.endEditBlock();
    // A new cursor stands at position 0, so the page opens with the caret at its beginning.
    QTextCursor start(m_Body->document());
    m_Body->setTextCursor(start);
}

// Without force, asking for the page already shown only stores its text and returns the focus to
// the body. In all other cases the outgoing page is stored, the target is laid out afresh and
// shown, and the index is clamped to the existing pages. A non-null m_pCurPage on entry means that
// its text is still worth storing.
void CBlockPageDlg::ChangePage(int index, bool force)
{
    CTraceScope scope(TraceName(u"ChangePage"), u"Params: %d, %s", index,
                      force ? QStringLiteral("true") : QStringLiteral("false"));
    Guarded(u"ChangePage", [&] {
        if (m_Pages.empty())
            return;
        if (!force && index == m_nCurPage) {
            if (m_pCurPage) {
                SetCaption(m_nCurPage);
                StorePageText();
                m_Body->setFocus();
            }
            return;
        }
        if (m_pCurPage) {
            StorePageText();
            if (CSzerCtrl* selected = GetSelControl()) {
                // This must come before the page switch, because ShownBlock finds the field's
                // block only while the outgoing page is current.
                if (auto* contract = dynamic_cast<CSzerzodesmintaDoc*>(m_pDoc); contract && !m_family.nonprofit)
                    if (CDataBlock* block = ShownBlock(selected->BlockID))
                        contract->UpdateMemberBlocks(block);
                // The field lets go of its list before the text around it is replaced. ClearOwner
                // needs the pointer, so it is called before the pointer is cleared.
                if (selected->Type == 4 && selected->ListCtrl) {
                    selected->ListCtrl->ClearOwner(selected);
                    selected->ListCtrl = nullptr;
                    selected->EditWnd = nullptr;
                }
            }
        }
        // With five pages, index 9 shows the last one and -1 the first.
        index = std::clamp(index, 0, int(m_Pages.size()) - 1);
        m_nCurPage = index;
        m_pCurPage = m_Pages[std::size_t(index)].get();
        // The page is laid out again from its first block, which leaves the text in the measuring
        // body for ShowMeasuredBody to copy.
        InitBlocks(m_pCurPage->m_nFirstBlock, *m_pCurPage);
        RenumberPages(); // the page may take more or fewer sheets than when it was paginated

        const int dpiX = m_dpiX, dpiY = m_dpiY;
        PlaceControl(*m_Body, QRect(m_rcText.topLeft(), HimetricToDP(dpiX, dpiY, m_pCurPage->m_BodySize)));
        // The edit blocks report their change when they end, after the streaming: the page
        // counts as writing itself until then, so that no change reads as the user's typing.
        ++m_nPageWrites;
        // The guard lowers the counter even when a later statement throws; otherwise all later
        // typing would count as the page's own writing. A counter, unlike a flag, also survives
        // nested calls.
        const auto written = qScopeGuard([this] { --m_nPageWrites; });
        ShowMeasuredBody();
        const QSize footnoteSize = HimetricToDP(dpiX, dpiY, m_pCurPage->m_FootnoteSize);
        // Footnotes are aligned to the bottom of the text area and grow upwards from it.
        PlaceControl(*m_Footnotes, QRect(QPoint(m_rcText.x(), BPBottom(m_rcText) - footnoteSize.height()), footnoteSize));
        {
            QTextCursor group(m_Footnotes->document());
            group.beginEditBlock();
            m_Footnotes->StreamInString(m_pCurPage->m_strFootnotes, SF_RTF);
            group.endEditBlock();
        }
        // The number at the page's foot is its last sheet's.
        CBlockPageData lastSheet;
        // A page numbered 4 with three sheets covers 4, 5 and 6, so its foot shows 6. The
        // temporary record only carries that number to GetPageNumberRtf.
        lastSheet.m_nPageNumber = m_pCurPage->m_nPageNumber + std::max(1, m_pCurPage->m_nSheets) - 1;
        m_PageNumber->StreamInString(GetPageNumberRtf(lastSheet), SF_RTF);

        // ApplyZoom works on m_pCurPage and measures the visible controls, so it has to follow the
        // filling of the texts.
        ApplyZoom();
        SetCaption(index);

        m_Body->show();
        m_Footnotes->setVisible(!FootnotesHidden());
        m_PageNumber->setVisible(m_pDoc->m_bPageNumbering != 0);
        for (CRichEditCtrlX* control : {m_MeasureBody, m_MeasureFootnotes, m_MeasurePageNumber})
            control->hide();
        update();
        m_Body->setFocus();
    });
}

void CBlockPageDlg::GoToBlock(CDataBlock* block)
{
    CTraceScope scope(TraceName(u"GoToBlock"));
    Guarded(u"GoToBlock", [&] {
        if (!block)
            return;
        CSzerCtrl* selected = GetSelControl();
        // A selected field outside the target block is released first, so that it does not stay
        // selected while another block is highlighted.
        if (selected && !block->HasControl(selected))
            SetSelControl(nullptr);
        const int page = PageOfBlock(block);
        if (page >= 0) {
            // Not forced: a block on the page already shown needs no new layout.
            ChangePage(page, false);
            if (m_pCurPage) {
                m_pCurPage->m_pSelBlock = block;
                CalculateColorBlockRect(block);
            }
            KeepCaretInBlock(block);
            m_Body->setFocus();
            return;
        }
        // The block is on no page, so the caret goes back to the first line of the block that is
        // still selected, if there is one.
        m_Body->setFocus();
        if (CDataBlock* selectedBlock = LiveSelBlock()) {
            const int start = m_Body->LineIndex(selectedBlock->FirstLine);
            if (start >= 0) {
                QTextCursor cursor = m_Body->textCursor();
                cursor.setPosition(start);
                m_Body->setTextCursor(cursor);
            }
        }
    });
}

void CBlockPageDlg::KeepCaretInBlock(const CDataBlock* block)
{
    // The next key goes to the value the caret stands at; a caret left beside the field selected
    // before (or anywhere outside the block) would change another block's value. A caret already
    // in the block stays; otherwise it goes to the start of the block's first value the user types
    // into (not a sequence number, an address or an option), or, in a block without one, to the
    // first character of the block's text, where keys are refused.
    const TextRange marker = m_Body->FindBlockMarkerById(block);
    const int start = m_Body->LineIndex(block->FirstLine);
    // The block's text runs from the start of its first line to its own marker. If either end
    // cannot be found, or they are in the wrong order, the caret is left where it is.
    if (marker.first < 0 || start < 0 || start > marker.first)
        return;
    const QTextCursor caret = m_Body->textCursor();
    if (caret.selectionStart() >= start && caret.selectionEnd() <= marker.first)
        return;
    int place = start;
    // The fields are visited in text order up to the block's marker. A range too short to hold
    // both the opening and the closing mark ends the search, and the caret then goes to the start
    // of the block.
    for (TextRange field = m_Body->FindControlMarker(start, true);
         field.first >= 0 && field.second <= marker.first &&
         field.second - field.first >= CRichEditCtrlX::kOpeningLength + CRichEditCtrlX::kClosingLength;
         field = m_Body->FindControlMarker(field.second, true)) {
        const CSzerCtrl* control = GetControl(field.first, field.second);
        if (control && control->Type != 0 && control->Type != 11 && !CRichEditCtrlX::TakesNoKeys(control)) {
            // Skipping the opening mark puts the caret before the first character of the value,
            // inside the field.
            place = field.first + CRichEditCtrlX::kOpeningLength;
            break;
        }
    }
    QTextCursor cursor = m_Body->textCursor();
    cursor.setPosition(place);
    m_Body->setTextCursor(cursor);
}

void CBlockPageDlg::RepaginateAll()
{
    CTraceScope scope(TraceName(u"RepaginateAll"));
    Guarded(u"RepaginateAll", [&] {
        m_Pages.clear();
        // The records have just been destroyed, so the pointer must go before ChangePage could
        // store text through it.
        m_pCurPage = nullptr;
        int number = 1;
        for (int i = 0; i < int(m_pDoc->m_DataBlocks.size());) {
            m_Pages.push_back(std::make_unique<CBlockPageData>());
            m_Pages.back()->m_nPageNumber = number++;
            i = InitBlocks(i, *m_Pages.back());
        }
        RenumberPages();
        m_nCurPage = -1;
        ChangePage(0, true);
    });
}

// Lays pages out from firstPage on, but keeps later ones whose content has merely moved. Say the
// pages start at blocks 0, 5 and 9 and a block is added on the second. That page is laid out from
// 5 and now ends before 10. The third page's first block is also at 10 now, so its record stays
// and only its start index changes.
void CBlockPageDlg::RepaginateFrom(int firstPage, int lastChangedPage)
{
    CTraceScope scope(TraceName(u"RepaginateFrom"), u"Params: %d, %d", firstPage, lastChangedPage);
    Guarded(u"RepaginateFrom", [&] {
        if (firstPage < 0 || firstPage >= int(m_Pages.size()))
            return;
        const auto& blocks = m_pDoc->m_DataBlocks;
        const int count = int(blocks.size());
        int a = std::max(0, m_Pages[std::size_t(firstPage)]->m_nFirstBlock);
        int i = firstPage;
        // Pages up to the last changed one are laid out again even if their first block is the
        // same, as a change further down the page would not show there.
        const int keepAfter = std::max(firstPage, lastChangedPage);
        while (a < count) {
            if (i == int(m_Pages.size())) {
                m_Pages.push_back(std::make_unique<CBlockPageData>());
                m_Pages.back()->m_nPageNumber = i + 1;
                a = InitBlocks(a, *m_Pages.back());
            } else {
                CBlockPageData& page = *m_Pages[std::size_t(i)];
                // The record's first block by ID and address, without touching it: it may be gone.
                bool same = false;
                if (i > keepAfter && !page.m_Blocks.empty()) {
                    const CDataBlock* first = page.m_Blocks.front();
                    const CDataBlock* at = blocks[std::size_t(a)];
                    // An address alone proves little, since a new block may occupy a deleted one's
                    // memory. The live block's ID must therefore also lead to the same pointer in
                    // the record.
                    same = first == at && page.m_BlockMap.value(at->ID, nullptr) == first;
                }
                if (same) {
                    page.m_nFirstBlock = a;
                    a += int(page.m_Blocks.size());
                } else {
                    a = InitBlocks(a, page);
                }
            }
            ++i;
        }
        // Fewer pages may be needed than before. The surplus records are removed from the end, and
        // m_pCurPage is cleared if its record is among them.
        for (int k = int(m_Pages.size()) - 1; k >= i; --k) {
            if (m_Pages[std::size_t(k)].get() == m_pCurPage)
                m_pCurPage = nullptr;
            m_Pages.erase(m_Pages.begin() + k);
        }
        RenumberPages();
    });
}

void CBlockPageDlg::SelectTreeItem(CBlockTreeItem* item)
{
    QTreeView* tree = m_pDoc->BlockTreeWindow();
    auto* model = tree ? qobject_cast<CBlockTreeModel*>(tree->model()) : nullptr;
    if (!model)
        return;
    // Without an item both the selection and the current index are cleared. Without a tree window
    // or its model nothing happens.
    if (item)
        tree->setCurrentIndex(model->IndexFromItem(item));
    else if (tree->selectionModel())
        tree->selectionModel()->clear();
}

void CBlockPageDlg::ShowPageAgain()
{
    if (m_Pages.empty())
        return;
    // Forgetting the record first means that the body's present text is dropped and the page is
    // shown from its blocks. RebuildPage, by contrast, stores the text before the new layout.
    m_pCurPage = nullptr;
    ChangePage(std::max(0, m_nCurPage), true);
}

void CBlockPageDlg::CommonAddDeleteBlock(bool showPage)
{
    CTraceScope scope(TraceName(u"CommonAddDeleteBlock"));
    Guarded(u"CommonAddDeleteBlock", [&] {
        int changed = m_pView ? m_pView->GetChangedPage() : -1;
        if (changed < 0)
            changed = m_nCurPage;
        // Layout starts at the earlier of the changed and the shown page. With page 4 changed and
        // page 2 shown, pages 2 to 4 are laid out again, and from 5 on they may be kept.
        int first = std::min(changed, m_nCurPage);
        if (first < 0)
            first = 0;
        RepaginateFrom(first, changed);
        m_pDoc->RelinkTreeItems(nullptr);
        // A shown page laid out again (or gone) no longer matches the body: it is shown anew
        // from its record before anything could store the old text over the new layout.
        CBlockPageData* shown = PageAt(m_nCurPage);
        // The pointers differ when the shown record was removed. An index from first onwards means
        // that the record may have been filled anew.
        if (shown != m_pCurPage || m_nCurPage >= first) {
            m_pCurPage = nullptr;
            if (!m_Pages.empty())
                ChangePage(std::max(0, m_nCurPage), true);
        }
        // The selected block is looked up again by ID: it may have been the deleted one.
        CDataBlock* selected = LiveSelBlock();
        // The selection could not be confirmed as live, so the pointer is dropped before other
        // code can use it.
        if (m_pCurPage && !selected)
            m_pCurPage->m_pSelBlock = nullptr;
        if (selected) {
            SelectTreeItem(selected->TreeItem);
            if (m_pView)
                m_pView->TreeSelChanged();
        } else {
            SelectTreeItem(nullptr);
            CalculateColorBlockRect(nullptr);
            // With no block left selected, the caller may ask for the first page that was laid out
            // again to be shown.
            if (showPage)
                ChangePage(first, true);
        }
        m_pDoc->SetModifiedFlag(true);
    });
}

// Every page is laid out again into the existing records; missing ones are added and surplus ones
// dropped. The view then returns to the first page.
void CBlockPageDlg::OnShowFootnotes()
{
    CTraceScope scope(TraceName(u"OnShowFootnotes"));
    Guarded(u"OnShowFootnotes", [&] {
        const int count = int(m_pDoc->m_DataBlocks.size());
        int i = 0;
        for (int a = 0; a < count; ++i) {
            if (i == int(m_Pages.size())) {
                m_Pages.push_back(std::make_unique<CBlockPageData>());
                m_Pages.back()->m_nPageNumber = i + 1;
            }
            a = InitBlocks(a, *m_Pages[std::size_t(i)]);
        }
        while (int(m_Pages.size()) > i)
            m_Pages.pop_back();
        RenumberPages();
        // The body still holds the text of the earlier layout, which must not be stored into the
        // new record.
        m_pCurPage = nullptr;
        ChangePage(0, true);
    });
}

// ---------------------------------------------------------------------------------------------
// Zoom

void CBlockPageDlg::ApplyZoom()
{
    if (!m_pCurPage)
        return;
    // The position computed below takes no account of a scroll offset, so the view goes back to
    // its origin first.
    if (m_pView)
        m_pView->ScrollTo(QPoint(0, 0));
    for (CRichEditCtrlX* control : {m_Body, m_Footnotes, m_PageNumber, m_MeasureBody, m_MeasureFootnotes,
                                    m_MeasurePageNumber})
        SetControlZoom(*control, m_nZoom);

    // A page of several sheets is as many text-area heights taller.
    const int extra = ExtraPageHeight(m_nZoom / 100.0);
    const int w = int(std::lround(m_geometry.page.width() * (m_nZoom / 100.0)));
    const int h = int(std::lround(m_geometry.page.height() * (m_nZoom / 100.0))) + extra;
    const QSize before = size();
    const int gap = PageGap();
    const QSize client = m_pView ? m_pView->ClientSize() : QSize(w + 2 * gap, h + 2 * gap);
    // The page is centred when there is room, otherwise it starts one gap from the edge. With a
    // gap of 11 and a page 800 wide, a client width of 1000 gives x = 94, and one of 805 gives 11.
    // Without a view the client size is made up from the page and its gaps.
    const int x = client.width() < w + gap ? gap : (client.width() - w - gap) / 2;
    const int y = client.height() < h + gap ? gap : (client.height() - h - gap) / 2;
    setGeometry(x, y, w, h);

    m_rcTextZoomed = ZoomBlockPageRect(m_rcText, m_nZoom);
    m_rcPageNumberZoomed = ZoomBlockPageRect(m_rcPageNumber, m_nZoom);
    QRect body = m_rcTextZoomed;
    MeasureBody(*m_Body, body, *m_pCurPage);
    // The footnotes and the page number stand at the foot of the last sheet; the body runs
    // down to them, never clipped.
    QRect footnotes = m_rcTextZoomed.adjusted(0, 0, 0, extra);
    MeasureFootnotes(*m_Footnotes, footnotes, *m_pCurPage);
    QRect pageNumber = m_rcPageNumberZoomed.translated(0, extra);
    MeasurePageNumber(*m_PageNumber, pageNumber, *m_pCurPage);
    // The extents are worked out before the highlight, which is built from the blocks' Top and
    // Height.
    CalcBlockExtents(*m_pCurPage, *m_Body, *m_Footnotes, body.height());
    CalculateColorBlockRect(LiveSelBlock());
    // The view is told only about a real change of size.
    if (size() != before && m_pView)
        m_pView->PageResized();
}

void CBlockPageDlg::SetEnlarge(double zoom)
{
    CTraceScope scope(TraceName(u"SetEnlarge"));
    Guarded(u"SetEnlarge", [&] {
        if (!std::isfinite(zoom) || zoom <= 0)
            return;
        // Adding a half before the conversion rounds to the nearest percent: 1.25 gives 125, while
        // 0.05 is raised to 10 and 20 is cut to 1000. A zoom that is not finite and positive was
        // refused above, so the old one stays.
        m_nZoom = int(std::clamp(zoom * 100 + 0.5, 10.0, 1000.0));
        ApplyZoom();
    });
}

// ---------------------------------------------------------------------------------------------
// Highlight

void CBlockPageDlg::CalculateColorBlockRect(CDataBlock* block)
{
    CTraceScope scope(TraceName(u"CalculateColorBlockRect"));
    Guarded(u"CalculateColorBlockRect", [&] {
        // The highlight may reach over several pages, so the old one is removed from all records,
        // not just from the shown page.
        for (auto& page : m_Pages)
            page->m_rcColor = QRect();
        const CBlockItemTree& tree = m_pDoc->m_BlockTree;
        const auto* rootBlock = static_cast<const CDataBlock*>(tree.GetItemData(tree.GetRootItem()));
        // The root block gets no highlight, and neither does a null block; in both cases the
        // buttons are still brought up to date below.
        if (tree.GetRootItem() && block && block != rootBlock) {
            const QRect client = rect();
            const int page = PageOfBlock(block);
            if (page >= 0)
                m_Pages[std::size_t(page)]->m_rcColor =
                    BPRectLTRB(client.x(), block->Top, BPRight(client), block->Top + block->Height);
            ExtendColorRect(block->TreeItem, client);
            // Top is measured from the body control, while paintEvent draws in page coordinates,
            // so the rectangles move down by the body's position. This comes after
            // ExtendColorRect, which still compares them with unshifted Top values.
            const int bodyTop = m_Body ? m_Body->y() : 0;
            for (auto& record : m_Pages)
                if (!record->m_rcColor.isEmpty())
                    record->m_rcColor.translate(0, bodyTop);
        }
        CDataBlock* selected = LiveSelBlock();
        // OnUpdateAddBlock holds this guard while it calls here. It has then already set the
        // button's visibility, so the step is skipped.
        bool& addGuard = AddButtonGuard(m_family.nonprofit);
        if (m_btnAddBlock && !addGuard) {
            addGuard = true;
            const bool copyable = selected && selected->Template && selected->Template->EnableCopy;
            m_btnAddBlock->setVisible(copyable);
            addGuard = false;
        }
        // With false, the button is updated without a call back to this method, which would
        // otherwise recurse.
        CanDeleteBlock(false);
        // Placement depends on which buttons are visible, so it follows both visibility steps.
        PlaceButtons();
        update();
    });
}

void CBlockPageDlg::ExtendColorRect(CBlockTreeItem* item, const QRect& client)
{
    // Pre-order over the subtree with a work list: the tree may be as deep as the document.
    if (!item)
        return;
    const CBlockItemTree& tree = m_pDoc->m_BlockTree;
    // Children are pushed in reverse, so the first child is taken first. For children A and B,
    // where A has a child A1, the order is A, A1, B.
    std::vector<CBlockTreeItem*> work(item->children.rbegin(), item->children.rend());
    while (!work.empty()) {
        CBlockTreeItem* current = work.back();
        work.pop_back();
        if (const auto* block = static_cast<const CDataBlock*>(tree.GetItemData(current))) {
            const int page = PageOfBlock(block);
            if (page >= 0) {
                QRect& color = m_Pages[std::size_t(page)]->m_rcColor;
                // A page that the selected block itself does not reach starts its highlight at the
                // first descendant found there, with no height yet.
                if (color.isEmpty())
                    color = BPRectLTRB(client.x(), block->Top, BPRight(client), block->Top);
                // The bottom edge only moves down. A highlight from 100 to 180 and a block from
                // 170 to 220 give a height of 120.
                color.setHeight(std::max(BPBottom(color), block->Top + block->Height) - color.y());
            }
        }
        work.insert(work.end(), current->children.rbegin(), current->children.rend());
    }
}

// Returned by reference so that the caller can both test and set it. OnUpdateAddBlock and
// CalculateColorBlockRect share it to keep out of each other's way.
bool& CBlockPageDlg::AddButtonGuard(bool nonprofit)
{
    return g_addButtonGuard[nonprofit ? 1 : 0];
}

void CBlockPageDlg::PlaceButtons()
{
    if (!m_pCurPage || !m_btnAddBlock)
        return;
    const QRect color = m_pCurPage->m_rcColor;
    // The buttons stand side by side to the right of the text, delete first, and a hidden one
    // takes up no room. With the text ending at 700 and a delete button 22 wide, the add button
    // stands at 722. They line up with the top of the highlight on nonprofit pages and with its
    // bottom on the others.
    int x = BPRight(m_rcTextZoomed);
    if (!m_btnDeleteBlock->isHidden()) {
        const int y = m_family.nonprofit ? color.y() : BPBottom(color) - m_btnDeleteBlock->height();
        m_btnDeleteBlock->move(x, y);
        x += m_btnDeleteBlock->width();
    }
    if (!m_btnAddBlock->isHidden()) {
        const int y = m_family.nonprofit ? color.y() : BPBottom(color) - m_btnAddBlock->height();
        m_btnAddBlock->move(x, y);
    }
}

// Tells whether the selected block may be deleted and shows or hides the button to match. With
// recalculate set, a change of visibility also refreshes the highlight and the button positions. A
// nested call answers false and leaves the button alone.
bool CBlockPageDlg::CanDeleteBlock(bool recalculate)
{
    bool& guard = g_canDeleteGuard[m_family.nonprofit ? 1 : 0];
    if (guard)
        return false;
    guard = true;
    bool result = false;
    CDataBlock* selected = nullptr;
    try {
        selected = LiveSelBlock();
        // Only blocks of type 2 qualify. One marked AddOn always does; another does once a field's
        // EditText differs from its Text, where fields of types 2 and 3 are not counted.
        if (selected && selected->GetType() == 2) {
            result = selected->AddOn;
            for (const CSzerCtrl* control : selected->Controls)
                if (!result && control && control->Type != 2 && control->Type != 3 &&
                    control->EditText != control->Text)
                    result = true;
        }
        // Equality here means that the button is in the wrong state: deletable but hidden, or not
        // deletable but shown.
        if (m_btnDeleteBlock && result == m_btnDeleteBlock->isHidden()) {
            m_btnDeleteBlock->setVisible(result);
            if (recalculate) {
                // The guard is opened because CalculateColorBlockRect calls this method again. The
                // recursion ends there: that call passes false, and the button already has the
                // right state.
                guard = false;
                CalculateColorBlockRect(selected);
                guard = true;
            }
        }
    } catch (...) {
        // The guard is shared by all windows of the family, so leaving it set would make every
        // later call answer false.
        guard = false;
        throw;
    }
    guard = false;
    return result;
}

void CBlockPageDlg::RefreshBlockRects()
{
    CTraceScope scope(TraceName(u"RefreshBlockRects"));
    Guarded(u"RefreshBlockRects", [&] {
        QPoint scroll;
        // Nonprofit pages are paginated again, which scrolls the view through ApplyZoom, so the
        // scroll position is saved here and restored at the end. Other pages only have their block
        // extents measured again.
        if (m_family.nonprofit) {
            if (m_pView)
                scroll = m_pView->ScrollPosition();
            CommonAddDeleteBlock(false);
        }
        if (m_pCurPage) {
            CalcBlockExtents(*m_pCurPage, *m_Body, *m_Footnotes, -1);
            CalculateColorBlockRect(LiveSelBlock());
        }
        if (m_family.nonprofit && m_pView)
            m_pView->ScrollTo(scroll);
    });
}

void CBlockPageDlg::paintEvent(QPaintEvent* event)
{
    (void)event;
    QPainter painter(this);
    // The visible controls have transparent backgrounds, so the white and the highlight drawn here
    // show through behind their text.
    painter.fillRect(rect(), Qt::white);
    if (m_pCurPage && !m_pCurPage->m_rcColor.isEmpty())
        painter.fillRect(m_pCurPage->m_rcColor, HighlightColor());
}

void CBlockPageDlg::OnEditFind()
{
    CTraceScope scope(TraceName(u"OnEditFind"));
    // The search object is made at the first search and kept for later ones. The page is passed as
    // its parent.
    if (!m_pFind)
        m_pFind = new CBlockPageFind(*this, this);
    m_pFind->OnEditFind();
}

void CBlockPageDlg::RebuildPage()
{
    // As m_pCurPage is still set, ChangePage stores the edited text before it lays the page out
    // again.
    ChangePage(m_nCurPage, true);
}

void CBlockPageDlg::PassKeyToView(int key, Qt::KeyboardModifiers modifiers)
{
    // The view turns the pages; the key reaches it as if typed there.
    QWidget* view = m_pView ? m_pView->ViewWidget() : nullptr;
    if (!view)
        return;
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    QCoreApplication::sendEvent(view, &event);
}

void CBlockPageDlg::PassWheelToView(const QPoint& angleDelta, Qt::KeyboardModifiers modifiers)
{
    // The view scrolls the page: the turn goes to its viewport as if made there.
    QWidget* view = m_pView ? m_pView->ViewWidget() : nullptr;
    if (!view)
        return;
    QWidget* target = view;
    // A scroll area receives wheel turns through its viewport, so that is the widget to address.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(view))
        target = area->viewport();
    // The position passed on is the middle of the target, not the pointer's real place.
    const QPointF local(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(local, target->mapToGlobal(local), QPoint(), angleDelta, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
}
