/*
 * A push button that shows a colour and opens a popup with a grid of colours and optional default
 * and custom boxes. Mouse and keys both go through ChangeSelection, which reports each newly
 * highlighted item, and end in EndSelection, which reports the result once and closes the popup.
 * The picker takes these reports in OnPopupNotify, stores the colour and passes them on to its own
 * listeners. Cells are numbered by their index in the colour table, and the two boxes and
 * "nothing" have codes of their own, so drawing, hit testing and key movement share one numbering.
 */
#include "widgets/CColourPicker.h"

#include <QApplication>
#include <QColorDialog>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>

namespace {

// One hook for the whole program, kept in a function so that it exists at first use. While it is
// empty, EndSelection opens Qt's colour dialog instead.
std::function<std::optional<COLORREF>(COLORREF)>& ColourPickerDialogHook()
{
    static std::function<std::optional<COLORREF>(COLORREF)> hook;
    return hook;
}

COLORREF ColourPickerSystemColour(QPalette::ColorRole role)
{
    return ColourToRef(QApplication::palette().color(role));
}

// The popup's edges: SM_CXEDGE.
constexpr int kColourPopupEdge = 2;

// Light comes from the top left: a raised edge has its light lines at the top and left, and a
// sunken one swaps the two colours.
void ColourPickerRaisedEdge(QPainter& p, const QRect& r, bool raised)
{
    const QPalette pal = QApplication::palette();
    const QColor light = raised ? pal.color(QPalette::Light) : pal.color(QPalette::Dark);
    const QColor dark = raised ? pal.color(QPalette::Dark) : pal.color(QPalette::Light);
    p.setPen(light);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(dark);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

} // namespace

// The order is the grid's, row by row, and an index here is the item number used throughout the
// popup; moving an entry moves its cell. The names are shown as tool tips.
const std::array<ColourTableEntry, 40>& ColourTable()
{
    static const std::array<ColourTableEntry, 40> table = {{
        {ColourRef(0, 0, 0), "Black"},
        {ColourRef(165, 42, 0), "Brown"},
        {ColourRef(0, 64, 64), "Dark Olive Green"},
        {ColourRef(0, 85, 0), "Dark Green"},
        {ColourRef(0, 0, 94), "Dark Teal"},
        {ColourRef(0, 0, 139), "Dark blue"},
        {ColourRef(75, 0, 130), "Indigo"},
        {ColourRef(40, 40, 40), "Dark grey"},
        {ColourRef(139, 0, 0), "Dark red"},
        {ColourRef(255, 104, 32), "Orange"},
        {ColourRef(139, 139, 0), "Dark yellow"},
        {ColourRef(0, 147, 0), "Green"},
        {ColourRef(56, 142, 142), "Teal"},
        {ColourRef(0, 0, 255), "Blue"},
        {ColourRef(123, 123, 192), "Blue-grey"},
        {ColourRef(102, 102, 102), "Grey - 40"},
        {ColourRef(255, 0, 0), "Red"},
        {ColourRef(255, 173, 91), "Light orange"},
        {ColourRef(50, 205, 50), "Lime"},
        {ColourRef(60, 179, 113), "Sea green"},
        {ColourRef(127, 255, 212), "Aqua"},
        {ColourRef(125, 158, 192), "Light blue"},
        {ColourRef(128, 0, 128), "Violet"},
        {ColourRef(127, 127, 127), "Grey - 50"},
        {ColourRef(255, 192, 203), "Pink"},
        {ColourRef(255, 215, 0), "Gold"},
        {ColourRef(255, 255, 0), "Yellow"},
        {ColourRef(0, 255, 0), "Bright green"},
        {ColourRef(64, 224, 208), "Turquoise"},
        {ColourRef(192, 255, 255), "Skyblue"},
        {ColourRef(72, 0, 72), "Plum"},
        {ColourRef(192, 192, 192), "Light grey"},
        {ColourRef(255, 228, 225), "Rose"},
        {ColourRef(210, 180, 140), "Tan"},
        {ColourRef(255, 255, 224), "Light yellow"},
        {ColourRef(152, 251, 152), "Pale green "},
        {ColourRef(175, 238, 238), "Pale turquoise"},
        {ColourRef(104, 131, 139), "Pale blue"},
        {ColourRef(230, 230, 250), "Lavender"},
        {ColourRef(255, 255, 255), "White"},
    }};
    return table;
}

QColor ColourFromRef(COLORREF colour)
{
    // The marker for "automatic" has to be caught before the masks below, which would turn it into
    // an ordinary colour. It becomes an invalid QColor, and ColourToRef turns that back into the
    // marker.
    if (colour == CLR_DEFAULT)
        return QColor();
    // Red sits in the lowest byte: 0x002068FF gives red 255, green 104 and blue 32.
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

// Alpha is dropped, so a half-transparent colour comes back opaque.
COLORREF ColourToRef(const QColor& colour)
{
    if (!colour.isValid())
        return CLR_DEFAULT;
    return ColourRef(colour.red(), colour.green(), colour.blue());
}

// ---------------------------------------------------------------------------------------------
// CColourPopup

void CColourPopup::SetColourDialogHook(std::function<std::optional<COLORREF>(COLORREF)> hook)
{
    // The hook gets the initial colour and returns the chosen one; an empty result counts as a
    // cancel, and an empty hook restores Qt's dialog.
    ColourPickerDialogHook() = std::move(hook);
}

// The popup shows itself and is deleted once closed, so it must be created with new. The initial
// colour is stored twice: m_crInitialColour stays as it is for a cancel, while m_crColour follows
// the selection.
CColourPopup::CColourPopup(const QPoint& at, COLORREF initial, CColourPicker* picker, const QString& defaultText,
                           const QString& customText)
    : QWidget(picker, Qt::Popup | Qt::FramelessWindowHint)
    , m_strDefaultText(defaultText)
    , m_strCustomText(customText)
    , m_crInitialColour(initial)
    , m_crColour(initial)
    , m_pParent(picker)
{
    setObjectName(QStringLiteral("ColourPopup"));
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    setFont(QApplication::font("QMessageBox"));
    m_nMargin = kColourPopupEdge;
    // With a margin of 2 a cell is at least 11 pixels wide; paintEvent takes 3 off each side,
    // which leaves a swatch of 5.
    m_nBoxSize = std::max(m_nBoxSize, 2 * m_nMargin + 7);
    // Rounds up, so a last row that is only partly filled counts too: 41 colours in rows of 8
    // would give (41 + 7) / 8 = 6.
    m_nNumRows = (m_nNumColours + m_nNumColumns - 1) / m_nNumColumns;
    // Needs the font, cell size and row count set above, as it measures the texts and the grid.
    SetWindowSize(at);
    m_nChosenColourSel = FindInitialItem(initial, !m_strDefaultText.isEmpty(), !m_strCustomText.isEmpty());
    // Set directly and not through ChangeSelection, so opening the popup reports no selection
    // change.
    m_nCurrentSel = m_nChosenColourSel;
    show();
    setFocus();
}

CColourPopup::~CColourPopup() = default;

// The first table entry that matches wins. A colour outside the table highlights the custom box
// when there is one, and otherwise nothing; the same holds for the default marker when the default
// box is missing.
int CColourPopup::FindInitialItem(COLORREF colour, bool hasDefault, bool hasCustom)
{
    if (colour == CLR_DEFAULT && hasDefault)
        return kItemDefault;
    const auto& table = ColourTable();
    for (int i = 0; i < int(table.size()); ++i)
        if (table[size_t(i)].colour == colour)
            return i;
    return hasCustom ? kItemCustom : kItemNone;
}

// Walks a ring: with both boxes, forwards goes default box, first cell to last cell, custom box
// and round again, and backwards the reverse. A missing box is skipped.
int CColourPopup::NextItem(int current, int key, bool hasDefault, bool hasCustom)
{
    const int last = kNumColours - 1;
    // Going backwards leaves the grid to the default box, else the custom box, else the last
    // cell; going forwards to the custom box, else the default box, else the first cell.
    const int backOut = hasDefault ? kItemDefault : (hasCustom ? kItemCustom : last);
    const int forwardOut = hasCustom ? kItemCustom : (hasDefault ? kItemDefault : 0);
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up: {
        if (current == kItemNone)
            return backOut;
        if (current == kItemDefault)
            return hasCustom ? kItemCustom : last;
        if (current == kItemCustom)
            return last;
        // Left runs on across row ends, while Up keeps the column. In rows of 8, Up from cell 10
        // gives 2, and Up from cell 5 would give -3 and so leaves the grid.
        const int step = key == Qt::Key_Left ? 1 : kNumColumns;
        return current - step >= 0 ? current - step : backOut;
    }
    case Qt::Key_Right:
    case Qt::Key_Down: {
        if (current == kItemNone)
            return forwardOut;
        if (current == kItemDefault)
            return 0;
        if (current == kItemCustom)
            return hasDefault ? kItemDefault : 0;
        const int step = key == Qt::Key_Right ? 1 : kNumColumns;
        // With 40 cells in rows of 8, Down from 30 gives 38, while Down from 35 would give 43,
        // past 39, and leaves the grid.
        return current + step <= last ? current + step : forwardOut;
    }
    default:
        return current;
    }
}

// The left edge is checked after the right one, so a popup wider than the screen shows its left
// part. At the bottom the popup is not pushed up but put above the picker, which stays uncovered:
// a picker with its top at 900 gets a popup ending at 899.
QRect CColourPopup::KeepOnScreen(QRect popup, const QRect& pickerOnScreen, const QRect& screen)
{
    if (popup.right() > screen.right())
        popup.moveRight(screen.right());
    if (popup.left() < screen.left())
        popup.moveLeft(screen.left());
    if (popup.bottom() > screen.bottom())
        popup.moveBottom(pickerOnScreen.top() - 1);
    return popup;
}

// Stacks default box, grid and custom box, and records the rectangles that ItemRect, ItemAt and
// paintEvent rely on. An empty text leaves its rectangle empty, which is how the others know that
// the box is missing.
void CColourPopup::SetWindowSize(const QPoint& at)
{
    const int m = m_nMargin;
    int width = m_nNumColumns * m_nBoxSize + 2 * m;
    int height = m_nNumRows * m_nBoxSize + 2 * m;
    m_nGridTop = 0;
    if (!m_strDefaultText.isEmpty() || !m_strCustomText.isEmpty()) {
        const QFontMetrics fm(font());
        const QSize d = fm.size(Qt::TextSingleLine, m_strDefaultText);
        const QSize c = fm.size(Qt::TextSingleLine, m_strCustomText);
        // The taller text sets the height for both boxes. With a margin of 2 and text 16 high, h
        // is 26 and each box 28 high.
        const int h = std::max(d.height(), c.height()) + 4 * m + 2;
        width = std::max(width, std::max(d.width(), c.width()) + 2 * m);
        if (!m_strDefaultText.isEmpty()) {
            m_rcDefaultText = QRect(m, m, width - 2 * m, m + h);
            height += 2 * m + m_rcDefaultText.height();
            // The grid's extra offset below the default box; ItemRect adds one more margin. For a
            // box 28 high it is 30, so the cells start at 32, two pixels below the box.
            m_nGridTop = m_rcDefaultText.height() + m;
        }
        if (!m_strCustomText.isEmpty()) {
            const int top = m_nGridTop + m + m_nNumRows * m_nBoxSize + m;
            m_rcCustomText = QRect(m, top, width - 2 * m, m + h);
            height += 2 * m + m_rcCustomText.height();
        }
    }
    QRect window(at, QSize(width, height));
    QRect screen(0, 0, 1 << 20, 1 << 20);
    if (QScreen* s = QGuiApplication::screenAt(at))
        screen = s->geometry();
    else if (QScreen* p = QGuiApplication::primaryScreen())
        screen = p->geometry();
    QRect picker = m_pParent ? QRect(m_pParent->mapToGlobal(QPoint(0, 0)), m_pParent->size()) : QRect(at, QSize(0, 0));
    m_rcWindow = KeepOnScreen(window, picker, screen);
    setGeometry(m_rcWindow);
}

// A code that is neither a box nor a cell gives an empty rectangle, which callers can pass to
// update() without effect.
QRect CColourPopup::ItemRect(int item) const
{
    if (item == kItemDefault)
        return m_rcDefaultText;
    if (item == kItemCustom)
        return m_rcCustomText;
    if (item < 0 || item >= m_nNumColours)
        return {};
    // In rows of 8, item 11 is in column 3 of row 1.
    const int column = item % m_nNumColumns;
    const int row = item / m_nNumColumns;
    return QRect(column * m_nBoxSize + m_nMargin, row * m_nBoxSize + m_nMargin + m_nGridTop, m_nBoxSize, m_nBoxSize);
}

// The reverse of ItemRect: a point on the margins or in the unused end of the last row gives
// kItemNone.
int CColourPopup::ItemAt(const QPoint& point) const
{
    if (!m_rcCustomText.isEmpty() && m_rcCustomText.contains(point))
        return kItemCustom;
    if (!m_rcDefaultText.isEmpty() && m_rcDefaultText.contains(point))
        return kItemDefault;
    const int x = point.x() - m_nMargin;
    const int y = point.y() - m_nMargin - m_nGridTop;
    // Must come before the divisions: they round towards zero, so a point just left of or above
    // the grid would otherwise count as the first column or row.
    if (x < 0 || y < 0)
        return kItemNone;
    const int column = x / m_nBoxSize;
    const int row = y / m_nBoxSize;
    if (column >= m_nNumColumns || row >= m_nNumRows)
        return kItemNone;
    const int item = row * m_nNumColumns + column;
    return item < m_nNumColours ? item : kItemNone;
}

// The custom box and "nothing" have no colour of their own and give the initial one.
COLORREF CColourPopup::ItemColour(int item) const
{
    if (item >= 0 && item < m_nNumColours)
        return ColourTable()[size_t(item)].colour;
    if (item == kItemDefault)
        return CLR_DEFAULT;
    return m_crInitialColour;
}

void CColourPopup::ChangeSelection(int item)
{
    // Mouse moves within one cell end here, so listeners hear of an item once and not at every
    // move.
    if (item == m_nCurrentSel)
        return;
    const QRect old = ItemRect(m_nCurrentSel);
    m_nCurrentSel = item;
    update(old);
    update(ItemRect(item));
    if (item == kItemNone)
        return;
    // The custom box reports the initial colour without making it the colour to report.
    const COLORREF colour = ItemColour(item);
    if (item != kItemCustom)
        m_crColour = colour;
    emit notify(CPN_SELCHANGE, colour);
}

// Every way of closing the popup comes through here, and listeners get exactly one closing code.
// With nothing highlighted an OK reports m_crColour, which is the initial colour until a selection
// changes it.
void CColourPopup::EndSelection(int code)
{
    // Both flags guard against re-entry through hideEvent: the first for the close() below, the
    // second for the hide() before the colour dialog.
    if (m_bEnded || m_bChildWindowVisible)
        return;
    if (code == CPN_SELENDOK && m_nCurrentSel == kItemCustom) {
        m_bChildWindowVisible = true;
        hide();
        std::optional<COLORREF> chosen;
        if (ColourPickerDialogHook()) {
            chosen = ColourPickerDialogHook()(m_crInitialColour);
        } else {
            // The picker is the dialog's parent because the popup is hidden by now.
            const QColor c = QColorDialog::getColor(ColourFromRef(m_crInitialColour), m_pParent);
            if (c.isValid())
                chosen = ColourToRef(c);
        }
        m_bChildWindowVisible = false;
        if (chosen)
            m_crColour = *chosen;
        else
            code = CPN_SELENDCANCEL;
    }
    if (code == CPN_SELENDCANCEL)
        m_crColour = m_crInitialColour;
    // Has to be set before the signal and close(), since either may lead back into this method.
    m_bEnded = true;
    // Sent before close(), which leads to the popup's deletion, so the receivers still find it
    // alive.
    emit notify(code, m_crColour);
    close();
}

void CColourPopup::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Button));
    const int m = m_nMargin;
    // Draws either text box; an empty rectangle means that the popup has no such box. The item
    // chosen at opening looks pressed in and the highlighted one raised, and raised wins when they
    // are the same. The grid below follows the same rule.
    const auto drawBox = [&](const QRect& r, const QString& text, bool custom, int item) {
        if (r.isEmpty())
            return;
        QRect inner = r;
        if (custom) {
            // A shadow and a highlight line separate the box from the grid.
            p.setPen(pal.color(QPalette::Dark));
            p.drawLine(r.left() + 2 * m, r.top() + m, r.right() - 2 * m, r.top() + m);
            p.setPen(pal.color(QPalette::Light));
            p.drawLine(r.left() + 2 * m, r.top() + m + 1, r.right() - 2 * m, r.top() + m + 1);
            // Starts the box proper below the two separator lines: with a margin of 2 they lie at
            // 2 and 3 and the box begins at 4.
            inner.setTop(r.top() + 2 * m);
        }
        if (item == m_nChosenColourSel && item != m_nCurrentSel)
            p.fillRect(inner, pal.color(QPalette::Midlight));
        if (!custom) {
            p.setPen(pal.color(QPalette::Dark));
            p.drawRect(inner.adjusted(2 * m, 2 * m, -2 * m - 1, -2 * m - 1));
        }
        if (item == m_nCurrentSel)
            ColourPickerRaisedEdge(p, inner.adjusted(0, 0, -1, -1), true);
        else if (item == m_nChosenColourSel)
            ColourPickerRaisedEdge(p, inner.adjusted(0, 0, -1, -1), false);
        p.setPen(pal.color(QPalette::ButtonText));
        p.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, text);
    };
    drawBox(m_rcDefaultText, m_strDefaultText, false, kItemDefault);
    for (int i = 0; i < m_nNumColours; ++i) {
        const QRect r = ItemRect(i);
        if (i == m_nChosenColourSel && i != m_nCurrentSel)
            p.fillRect(r, pal.color(QPalette::Light));
        if (i == m_nCurrentSel)
            ColourPickerRaisedEdge(p, r.adjusted(0, 0, -1, -1), true);
        else if (i == m_nChosenColourSel)
            ColourPickerRaisedEdge(p, r.adjusted(0, 0, -1, -1), false);
        const QRect swatch = r.adjusted(m + 1, m + 1, -(m + 1), -(m + 1));
        p.fillRect(swatch, ColourFromRef(ColourTable()[size_t(i)].colour));
        p.setPen(pal.color(QPalette::Dark));
        // A one-pixel outline reaches one pixel beyond the rectangle's size, so it is shrunk to
        // stay on the swatch.
        p.drawRect(swatch.adjusted(0, 0, -1, -1));
    }
    drawBox(m_rcCustomText, m_strCustomText, true, kItemCustom);
    ColourPickerRaisedEdge(p, rect().adjusted(0, 0, -1, -1), true);
}

void CColourPopup::mouseMoveEvent(QMouseEvent* event)
{
    const int item = ItemAt(event->position().toPoint());
    // Over a gap or margin the last item stays highlighted.
    if (item != kItemNone)
        ChangeSelection(item);
}

void CColourPopup::mousePressEvent(QMouseEvent* event)
{
    // A press outside ends the popup as a cancel.
    if (!rect().contains(event->position().toPoint())) {
        EndSelection(CPN_SELENDCANCEL);
        return;
    }
    QWidget::mousePressEvent(event);
}

void CColourPopup::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (!rect().contains(at)) {
        EndSelection(CPN_SELENDCANCEL);
        return;
    }
    const int item = ItemAt(at);
    // Selects the item under the release even if no move came before it. A release on a gap inside
    // the popup still ends with OK, on the item highlighted last.
    if (item != kItemNone)
        ChangeSelection(item);
    EndSelection(CPN_SELENDOK);
}

void CColourPopup::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        EndSelection(CPN_SELENDOK);
        return;
    case Qt::Key_Escape:
        EndSelection(CPN_SELENDCANCEL);
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        ChangeSelection(NextItem(m_nCurrentSel, event->key(), !m_strDefaultText.isEmpty(), !m_strCustomText.isEmpty()));
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

bool CColourPopup::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int item = ItemAt(help->pos());
        if (item >= 0 && item < m_nNumColours)
            QToolTip::showText(help->globalPos(), QString::fromLatin1(ColourTable()[size_t(item)].name), this,
                               ItemRect(item));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// EndSelection hides the popup itself in two places, with one of the flags set each time; without
// the test those would be taken for a cancel.
void CColourPopup::hideEvent(QHideEvent* event)
{
    // Closed from outside (a click elsewhere, the application deactivated): a cancel.
    if (!m_bEnded && !m_bChildWindowVisible)
        EndSelection(CPN_SELENDCANCEL);
    QWidget::hideEvent(event);
}

// ---------------------------------------------------------------------------------------------
// CColourPicker

CColourPicker::CColourPicker(QWidget* parent)
    : QPushButton(parent)
    , m_crColourBk(ColourPickerSystemColour(QPalette::Button))
    , m_crColourText(ColourPickerSystemColour(QPalette::ButtonText))
    , m_strDefaultText(QStringLiteral("Automatic"))
    , m_strCustomText(QStringLiteral("More Colours..."))
{
    // clicked also comes from the keyboard, so Space opens the popup as the mouse does.
    connect(this, &QPushButton::clicked, this, [this] { OpenPopup(); });
}

// The popup goes first, while the picker is still whole. Left to Qt's deletion of child widgets it
// would die after this class's members, and its destroyed signal would run the handler from
// OpenPopup on them.
CColourPicker::~CColourPicker()
{
    if (CColourPopup* popup = m_pPopup) {
        m_pPopup = nullptr;
        disconnect(popup, nullptr, this, nullptr);
        delete popup;
    }
}

// Selection mode 1 edits the text colour, any other value the background; SetColour makes the same
// choice.
COLORREF CColourPicker::GetColour() const
{
    return m_nSelectionMode == 1 ? m_crColourText : m_crColourBk;
}

void CColourPicker::SetColour(COLORREF colour)
{
    if (m_nSelectionMode == 1)
        SetTextColour(colour);
    else
        SetBkColour(colour);
}

// Setting a colour from code only repaints: notify is raised for the popup's actions alone.
void CColourPicker::SetBkColour(COLORREF colour)
{
    m_crColourBk = colour;
    update();
}

void CColourPicker::SetTextColour(COLORREF colour)
{
    m_crColourText = colour;
    update();
}

// The text goes to the popup when it is created, so a change shows at the next opening. An empty
// text leaves the box out.
void CColourPicker::SetDefaultText(const QString& text)
{
    m_strDefaultText = text;
    update();
}

void CColourPicker::SetCustomText(const QString& text)
{
    m_strCustomText = text;
    update();
}

CColourPopup* CColourPicker::OpenPopup()
{
    // At most one popup per picker: a second call returns the one already there.
    if (m_pPopup)
        return m_pPopup;
    m_bActive = true;
    update();
    // Opens at the picker's lower left corner; the popup moves itself if it would leave the
    // screen.
    m_pPopup = new CColourPopup(mapToGlobal(QPoint(0, height())), GetColour(), this, m_strDefaultText, m_strCustomText);
    connect(m_pPopup, &CColourPopup::notify, this, &CColourPicker::OnPopupNotify);
    // Runs however the popup came to its end, so the arrow does not stay pressed and the next call
    // can open a new popup.
    connect(m_pPopup, &QObject::destroyed, this, [this] {
        m_pPopup = nullptr;
        m_bActive = false;
        update();
    });
    emit notify(CPN_DROPDOWN, GetColour());
    return m_pPopup;
}

// The colour is stored before the signals go out, so a listener that calls GetColour() on
// CPN_CLOSEUP already sees the final one.
void CColourPicker::OnPopupNotify(int code, COLORREF colour)
{
    switch (code) {
    case CPN_SELENDOK:
    case CPN_SELENDCANCEL:
        m_bActive = false;
        // Needed for a cancel too. With tracking on, moving from red over blue has already set
        // blue; the cancel reports the initial red, and this puts it back.
        SetColour(colour);
        emit notify(CPN_CLOSEUP, colour);
        emit notify(code, colour);
        break;
    case CPN_SELCHANGE:
        // Without tracking the picker keeps its colour, and only the signal carries the
        // highlighted one.
        if (m_bTrackSelection)
            SetColour(colour);
        emit notify(CPN_SELCHANGE, colour);
        break;
    default:
        break;
    }
}

// The arrow is as wide as a scroll bar but no wider than the inner height, and at least 10 pixels.
// With a scroll bar of 16, a picker 24 high gets 16, and one 12 high gets max(10, 8) = 10.
QRect CColourPicker::ArrowRect() const
{
    const int edge = kColourPopupEdge;
    const int thumb = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int arrow = std::max(5 * edge, std::min(thumb, height() - 2 * edge));
    return QRect(width() - edge - arrow, edge, arrow, height() - 2 * edge);
}

// Room for the arrow and a swatch about as wide: a scroll bar of 16 gives 36 by 20.
QSize CColourPicker::minimumSizeHint() const
{
    const int edge = kColourPopupEdge;
    const int arrow = std::max(5 * edge, style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
    return QSize(2 * arrow + 2 * edge, arrow + 2 * edge);
}

void CColourPicker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Button));
    // A sunken edge round the item.
    ColourPickerRaisedEdge(p, rect().adjusted(0, 0, -1, -1), false);
    const QRect arrow = ArrowRect();
    QStyleOption arrowOption;
    arrowOption.initFrom(this);
    arrowOption.rect = arrow;
    if (m_bActive)
        arrowOption.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrowOption, &p, this);
    // The swatch left of the arrow, and the window text in it.
    const QRect swatch(3, 3, arrow.left() - 4, height() - 6);
    const bool automatic = GetColour() == CLR_DEFAULT;
    // A disabled picker hides its colour behind the button face, as an automatic background does.
    const QColor back = (!isEnabled() || m_crColourBk == CLR_DEFAULT) ? pal.color(QPalette::Button)
                                                                        : ColourFromRef(m_crColourBk);
    p.fillRect(swatch, back);
    if (!text().isEmpty()) {
        if (!isEnabled()) {
            p.setPen(pal.color(QPalette::Light));
            // The light copy, one pixel down and right, goes under the dark text drawn below and
            // makes it look engraved.
            p.drawText(swatch.translated(1, 1), Qt::AlignCenter | Qt::TextSingleLine, text());
            p.setPen(pal.color(QPalette::Dark));
        } else {
            const COLORREF fore = automatic || m_crColourText == CLR_DEFAULT ? ColourRef(0, 0, 0) : m_crColourText;
            QColor pen = ColourFromRef(fore);
            // The label stays readable on a swatch of about its own colour.
            if (m_nSelectionMode != 1 && std::abs(back.lightness() - pen.lightness()) < 80)
                pen = back.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black);
            p.setPen(pen);
        }
        p.drawText(swatch, Qt::AlignCenter | Qt::TextSingleLine, text());
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = swatch.adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}
