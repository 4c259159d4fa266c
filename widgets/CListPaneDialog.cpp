// The list pane base: the pane's body with the list, its profile state and the row drag.

#include "widgets/CListPaneDialog.h"

#include "platform/AppServices.h"
#include "platform/ProfileStore.h"
#include "widgets/CMFCListCtrlX.h"

#include <QApplication>
#include <QBitmap>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>

#include <cstddef>

// PNG data of the icon strip that SeverityIcons cuts up. The array is declared without a length,
// so the size comes separately.
extern const unsigned char kSeverityIconStrip358[];
extern const std::size_t kSeverityIconStrip358Size;

namespace {

// Null when there are no application services; SaveState and LoadState then return false.
platform::CProfileStore* ListPaneProfile()
{
    platform::IAppServices* services = platform::AppServices();
    return services ? &services->Profile() : nullptr;
}

// SaveState and LoadState address these names by position, 0 to 4, without a range check. Changing
// a name would orphan the values already stored under it.
const QString& ListPaneValueNames(int index)
{
    static const QString names[] = {QStringLiteral("SortColumn"), QStringLiteral("SortAscending"),
                                    QStringLiteral("Placement"), QStringLiteral("Floating"),
                                    QStringLiteral("DockArea")};
    return names[index];
}

// Only one single area passes; 0 and combinations of areas do not.
bool ListPaneIsDockArea(int area)
{
    return area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea || area == Qt::TopDockWidgetArea ||
           area == Qt::BottomDockWidgetArea;
}

} // namespace

CListPaneDialog::CListPaneDialog(QWidget* parent) : QDockWidget(parent)
{
    m_pBody = new QWidget(this);
    m_pBody->setObjectName(QStringLiteral("368"));
    m_pList = new CMFCListCtrlX(nullptr, m_pBody);
    m_pList->setObjectName(QString::number(kListId));
    m_pList->setFrameShape(QFrame::Box);
    m_pList->setLineWidth(1);
    // A scroll area gets its mouse events on the viewport, so the drag gesture has to be watched
    // there. The filter on the body serves the layout.
    m_pList->viewport()->installEventFilter(this);
    m_pBody->installEventFilter(this);
    setWidget(m_pBody);
}

CListPaneDialog::~CListPaneDialog()
{
    // The override cursor belongs to the whole application and the drag image has no parent, so
    // both would outlive a pane destroyed during a drag.
    EndDrag();
}

bool CListPaneDialog::Create(const QString& caption, int id)
{
    if (!m_pList)
        return false;
    setWindowTitle(caption);
    m_nPaneId = id;
    // QMainWindow identifies dock widgets by object name when it saves and restores its layout.
    // The id is also the default number in StateKey.
    setObjectName(QString::number(id));
    return true;
}

// ---- profile state

QString CListPaneDialog::StatePath(const QString& profilePath) const
{
    QString path = profilePath.isEmpty() ? QStringLiteral("LocalSettings3\\") : profilePath;
    if (!path.endsWith(u'\\') && !path.endsWith(u'/'))
        path += u'\\';
    return path;
}

// With index -1, pane id 12 and id -1 the key ends in "Pane-12"; with id 255 it ends in
// "Pane-12ff", as the id is added in hexadecimal.
QString CListPaneDialog::StateKey(const QString& profilePath, int index, int id) const
{
    const QString path = StatePath(profilePath) + StateName();
    const int number = index == -1 ? m_nPaneId : index;
    if (id == -1)
        return QStringLiteral("%1Pane-%2").arg(path).arg(number);
    return QStringLiteral("%1Pane-%2%3").arg(path).arg(number).arg(unsigned(id), 0, 16);
}

bool CListPaneDialog::SaveState(const QString& profilePath, int index, int id)
{
    // In designer mode nothing is written, yet this counts as success.
    if (DesignerMode())
        return true;
    platform::CProfileStore* profile = ListPaneProfile();
    if (!profile)
        return false;
    const QString key = StateKey(profilePath, index, id);
    // An unsorted list is stored as column 0.
    bool ok = profile->WriteProfileInt(key, ListPaneValueNames(0), std::max(0, m_pList->SortColumnIndex()));
    // The write stands before "&& ok" so that it runs even when an earlier one failed; the result
    // is true only if all succeeded.
    ok = profile->WriteProfileInt(key, ListPaneValueNames(1), m_pList->SortAscending() ? 1 : 0) && ok;
    ok = profile->WriteProfileBinary(key, ListPaneValueNames(2), saveGeometry()) && ok;
    ok = profile->WriteProfileInt(key, ListPaneValueNames(3), isFloating() ? 1 : 0) && ok;
    // Stays 0 when the parent is not a QMainWindow.
    int area = 0;
    if (auto* main = qobject_cast<QMainWindow*>(parentWidget()))
        area = int(main->dockWidgetArea(this));
    ok = profile->WriteProfileInt(key, ListPaneValueNames(4), area) && ok;
    return ok;
}

// Restores the placement and sort mark directly, but only records the floating state and dock area
// in members. Returns false, with the pane unchanged, when none of the five values exists.
bool CListPaneDialog::LoadState(const QString& profilePath, int index, int id)
{
    platform::CProfileStore* profile = ListPaneProfile();
    if (!profile)
        return false;
    const QString key = StateKey(profilePath, index, id);
    bool any = false;
    for (int i = 0; i < 5; ++i)
        any = any || profile->HasValue(key, ListPaneValueNames(i));
    if (!any)
        return false;
    QByteArray placement;
    if (profile->GetProfileBinary(key, ListPaneValueNames(2), placement) && !placement.isEmpty()) {
        // restoreGeometry checks what it reads: garbage leaves the pane as it was.
        const QRect before = geometry();
        if (restoreGeometry(placement))
            m_rectFloat = geometry();
        else
            setGeometry(before);
    }
    // The stored column is checked against the columns the list has now, so they must be inserted
    // before this call; without columns it always becomes 0.
    int column = profile->GetProfileInt(key, ListPaneValueNames(0), 0);
    if (column < 0 || column >= m_pList->GetColumnCount())
        column = 0;
    const bool ascending = profile->GetProfileInt(key, ListPaneValueNames(1), 1) != 0;
    m_pList->SetSortState(column, ascending);
    m_bLoadedFloating = profile->GetProfileInt(key, ListPaneValueNames(3), 0) == 1;
    const int area = profile->GetProfileInt(key, ListPaneValueNames(4), 0);
    // 0 stands for no usable dock area.
    m_nLoadedDockArea = ListPaneIsDockArea(area) ? area : 0;
    return true;
}

// ---- layout

void CListPaneDialog::LayoutBody(const QSize& size)
{
    // Leaves a rim of one pixel: a body of 200 x 100 gives a list of 198 x 98. A body smaller than
    // the rim gives 0, not a negative size.
    m_pList->setGeometry(1, 1, std::max(0, size.width() - 2), std::max(0, size.height() - 2));
}

// Returning false lets the list handle the event too, so a press still selects its row before a
// drag can begin. Moves and the release are kept from the list once a drag is running.
bool CListPaneDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pBody) {
        if (event->type() == QEvent::Resize)
            LayoutBody(m_pBody->size());
        return false;
    }
    if (watched != m_pList->viewport())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* e = static_cast<QMouseEvent*>(event);
        m_bPressed = e->button() == Qt::LeftButton;
        m_pressPos = e->position().toPoint();
        return false;
    }
    case QEvent::MouseMove: {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (m_bDragging) {
            DragMove(e->globalPosition().toPoint());
            return true;
        }
        // The list's drag gesture: the left button held beyond the drag distance.
        if (m_bPressed && (e->buttons() & Qt::LeftButton) && m_bDragEnabled &&
            (e->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared before the attempt, so one press starts at most one drag, even when
            // BeginDrag refuses.
            m_bPressed = false;
            if (BeginDrag(e->globalPosition().toPoint()))
                return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        m_bPressed = false;
        if (!m_bDragging)
            return false;
        Drop(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
    }
    default:
        return false;
    }
}

// While the pane holds the mouse grab, moves arrive here and not at the viewport. Both ways lead
// to DragMove.
void CListPaneDialog::mouseMoveEvent(QMouseEvent* event)
{
    if (m_bDragging) {
        DragMove(event->globalPosition().toPoint());
        return;
    }
    QDockWidget::mouseMoveEvent(event);
}

void CListPaneDialog::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_bDragging) {
        Drop(event->globalPosition().toPoint());
        return;
    }
    QDockWidget::mouseReleaseEvent(event);
}

void CListPaneDialog::keyPressEvent(QKeyEvent* event)
{
    if (m_bDragging && event->key() == Qt::Key_Escape) {
        CancelDrag();
        return;
    }
    QDockWidget::keyPressEvent(event);
}

// ---- row drag

QString CListPaneDialog::DragText() const
{
    QStringList rows;
    // One line per selected row, columns two spaces apart: two rows of two columns give "A  1" and
    // "B  2".
    for (int item : m_pList->GetSelectedItems()) {
        QStringList columns;
        for (int c = 0; c < std::max(1, m_pList->GetColumnCount()); ++c)
            columns << m_pList->GetItemText(item, c);
        rows << columns.join(QStringLiteral("  "));
    }
    return rows.join(u'\n');
}

QPixmap CListPaneDialog::MakeDragImage(const QString& text, const QFont& font)
{
    const QFontMetrics fm(font);
    const QRect extent = fm.boundingRect(QRect(0, 0, 4000, 4000), Qt::AlignLeft | Qt::AlignTop, text);
    // Leaves 3 pixels to the left of the text, 2 to the right and 1 above and below: a text of 100
    // x 30 makes an image of 105 x 32.
    QImage image(extent.width() + 3 + 2, extent.height() + 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter ends with this block, before the image is turned into a pixmap.
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRect(3, 1, extent.width() + 2, extent.height()), Qt::AlignLeft | Qt::AlignTop, text);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    // White becomes transparent, so only the letters float over the screen.
    pixmap.setMask(pixmap.createMaskFromColor(Qt::white));
    return pixmap;
}

QWidget* CListPaneDialog::DragImageWindow() const
{
    return m_pDragImage.data();
}

// Ends a drag still running first, so there is one image and one cursor override at a time.
// Returns false when dragging is disabled or no row is selected.
bool CListPaneDialog::BeginDrag(const QPoint& globalPos)
{
    EndDrag();
    if (!m_bDragEnabled || m_pList->GetSelectedItems().empty())
        return false;
    // The label lets input through, as it follows the cursor closely. It has no parent, so EndDrag
    // must delete it.
    auto* image = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
    image->setObjectName(QStringLiteral("DragImage"));
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    image->setAttribute(Qt::WA_ShowWithoutActivating);
    image->setPixmap(MakeDragImage(DragText(), m_pList->font()));
    image->adjustSize();
    image->move(globalPos + QPoint(kDragOffsetX, kDragOffsetY));
    image->show();
    m_pDragImage = image;
    m_bDragging = true;
    m_nDropIndex = -1;
    m_pDropWnd = m_pList;
    SetDragCursor(Qt::ForbiddenCursor);
    // Qt lets only a visible widget grab the mouse. Without the grab, the event filter on the
    // viewport carries the drag.
    if (isVisible())
        grabMouse(); // the moves and the release come to the pane wherever the cursor is
    return true;
}

void CListPaneDialog::DragMove(const QPoint& globalPos)
{
    if (!m_bDragging)
        return;
    if (m_pDragImage)
        m_pDragImage->move(globalPos + QPoint(kDragOffsetX, kDragOffsetY));
    QWidget* window = QApplication::widgetAt(globalPos);
    if (window == m_pDragImage.data())
        window = nullptr;
    // The window just left is repainted to remove any drop mark, and the index that belonged to it
    // is dropped.
    if (window != m_pDropWnd.data()) {
        if (m_pDropWnd)
            m_pDropWnd->update();
        m_nDropIndex = -1;
        m_pDropWnd = window;
    }
    // A null result means no drop is possible at this point; it changes only the cursor.
    void* target = window ? GetDropTarget(window, window->mapFromGlobal(globalPos)) : nullptr;
    SetDragCursor(target ? Qt::WhatsThisCursor : Qt::ForbiddenCursor);
}

void CListPaneDialog::Drop(const QPoint& globalPos)
{
    if (!m_bDragging)
        return;
    // The window is found while the drag still runs, because EndDrag clears the image pointer this
    // check needs.
    QWidget* window = QApplication::widgetAt(globalPos);
    if (window == m_pDragImage.data())
        window = nullptr;
    // The drag ends before the drop is handled: a message the drop shows ("not enough empty
    // blocks") gets the mouse, which the pane's grab would keep from it, and no drag image.
    EndDrag();
    // OnDrop is called for any window under the cursor, whatever GetDropTarget said during the
    // move, so an override has to check the window itself. EndDrag has already reset m_nDropIndex
    // to -1.
    if (window)
        OnDrop(window, window->mapFromGlobal(globalPos));
}

void CListPaneDialog::CancelDrag()
{
    EndDrag();
}

void CListPaneDialog::OnDrop(QWidget*, const QPoint&) {}

// inTarget is written only when the result is true. With a viewport at (1, 21) inside the target,
// the point (10, 5) becomes (11, 26).
bool CListPaneDialog::DropPointIn(const QWidget* target, const QWidget* window, const QPoint& point, QPoint& inTarget)
{
    if (!target || !window)
        return false;
    if (window == target) {
        inTarget = point;
        return true;
    }
    // The widget under the cursor is often a child of the target (a scroll area's viewport):
    // the point counts in the target's own coordinates.
    if (!target->isAncestorOf(window))
        return false;
    inTarget = window->mapTo(target, point);
    return true;
}

// May be called with no drag running: each step checks its own state, which the destructor and
// BeginDrag rely on.
void CListPaneDialog::EndDrag()
{
    // Releases the mouse only if this pane holds it, so another widget's grab is left alone.
    if (m_bDragging && QWidget::mouseGrabber() == this)
        releaseMouse();
    m_bDragging = false;
    m_bPressed = false;
    if (m_pDragImage) {
        QLabel* image = m_pDragImage.data();
        m_pDragImage.clear();
        image->hide();
        image->deleteLater();
    }
    m_pDropWnd.clear();
    m_nDropIndex = -1;
    SetDragCursor(Qt::ArrowCursor);
}

// Keeps at most one entry on the application's stack of override cursors, tracked by
// m_bOverrideCursor. Setting a new one on every move would pile up entries that a single restore
// could not remove.
void CListPaneDialog::SetDragCursor(Qt::CursorShape shape)
{
    m_dragCursor = shape;
    if (shape == Qt::ArrowCursor) {
        if (m_bOverrideCursor) {
            QApplication::restoreOverrideCursor();
            m_bOverrideCursor = false;
        }
        return;
    }
    if (m_bOverrideCursor) {
        QApplication::changeOverrideCursor(QCursor(shape));
    } else {
        QApplication::setOverrideCursor(QCursor(shape));
        m_bOverrideCursor = true;
    }
}

// ---- severity icons

const std::vector<QIcon>& CListPaneDialog::SeverityIcons()
{
    // Built on the first call and shared afterwards. Pixmaps need the running GUI application, so
    // this must not be called earlier.
    static const std::vector<QIcon> icons = [] {
        std::vector<QIcon> out;
        QImage strip;
        strip.loadFromData(kSeverityIconStrip358, int(kSeverityIconStrip358Size), "PNG");
        for (int i = 0; i < 5; ++i) {
            // Icon i is cut at x = 16 * i, so icon 2 covers 32 to 47. If the strip cannot be
            // decoded, white squares take its place and the mask makes them fully transparent; the
            // vector has five entries either way.
            QPixmap pixmap = strip.isNull() ? QPixmap(16, 16) : QPixmap::fromImage(strip.copy(i * 16, 0, 16, 16));
            if (strip.isNull())
                pixmap.fill(Qt::white);
            pixmap.setMask(pixmap.createMaskFromColor(Qt::white));
            out.emplace_back(pixmap);
        }
        return out;
    }();
    return icons;
}
