// The toolbox bar: dragging a control type from its button onto the owner window.

#include "widgets/CMFCDraggedToolBar.h"

#include "platform/NamedMessages.h"

#include <QActionEvent>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

// Turns presses on certain toolbar buttons into a drag that ends in a message to an owner window.
// actionEvent puts the bar as event filter on each tool button it gains, and eventFilter then runs
// the drag: a press is remembered, a far enough move calls BeginDrag, further moves go to
// MoveDrag, and the release calls EndDrag before the owner is told. The pressed button, its
// command and the press point carry the state between these events. While a drag runs the bar owns
// a floating picture and one application-wide override cursor, and EndDrag gives back both.
CMFCDraggedToolBar::CMFCDraggedToolBar(const QString& title, QWidget* parent) : QToolBar(title, parent) {}

CMFCDraggedToolBar::~CMFCDraggedToolBar()
{
    // The picture has no parent to delete it and the override cursor belongs to the application,
    // so both would outlive a bar destroyed during a drag.
    EndDrag();
}

bool CMFCDraggedToolBar::IsControlTypeCommand(int commandId)
{
    return (commandId >= 32838 && commandId <= 32846) || commandId == 33128;
}

int CMFCDraggedToolBar::DragIconResource(int commandId)
{
    // The cases must match IsControlTypeCommand: a command accepted there but absent here asks the
    // icon provider for resource 0.
    switch (commandId) {
    case 32838: return 327; // Edit Control
    case 32839: return 330; // Multiline Edit Control
    case 32840: return 329; // Static Text
    case 32841: return 324; // Combobox
    case 32842: return 323; // Check Box
    case 32843: return 331; // Radio Button
    case 32844: return 325; // Date Control
    case 32845: return 328; // Infobox
    case 32846:             // Picture
    case 33128: return 326; // Dialog Box
    default: return 0;
    }
}

std::intptr_t CMFCDraggedToolBar::PackScreenPoint(const QPoint& screen)
{
    // The 16-bit casts keep a negative x from spilling into the half of y. On a screen left of the
    // main one, (−10, 20) packs to 0x0014FFF6, so a receiver must read each half as a signed
    // 16-bit number.
    return std::intptr_t((std::uint32_t(std::uint16_t(screen.y())) << 16) | std::uint16_t(screen.x()));
}

QWidget* CMFCDraggedToolBar::OwnerWindow() const
{
    // A finder that is set has the last word: its null answer does not fall back to the parent,
    // and no drop is then possible.
    if (m_ownerFinder)
        return m_ownerFinder();
    return parentWidget();
}

void CMFCDraggedToolBar::actionEvent(QActionEvent* event)
{
    // The base class comes first because it creates the button that widgetForAction looks up
    // below.
    QToolBar::actionEvent(event);
    if (event->type() != QEvent::ActionAdded)
        return;
    if (auto* button = qobject_cast<QToolButton*>(widgetForAction(event->action())))
        button->installEventFilter(this);
}

int CMFCDraggedToolBar::CommandOf(QToolButton* button) const
{
    QAction* action = button ? button->defaultAction() : nullptr;
    // 0 stands for no action or no number in its data; it is no control type, so such a button
    // never starts a drag.
    return action ? action->data().toInt() : 0;
}

bool CMFCDraggedToolBar::IsOverOwner(const QPoint& screen) const
{
    QWidget* owner = OwnerWindow();
    // Null over another program's window, which counts as outside the owner.
    QWidget* under = QApplication::widgetAt(screen);
    // The owner's child widgets are parts of it (the system draws them inside it).
    return owner && under && (under == owner || owner->isAncestorOf(under));
}

bool CMFCDraggedToolBar::eventFilter(QObject* watched, QEvent* event)
{
    auto* button = qobject_cast<QToolButton*>(watched);
    if (!button)
        return QToolBar::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        const int command = CommandOf(button);
        if (IsControlTypeCommand(command)) {
            m_pPressed = button;
            m_nPressedCommand = command;
            m_ptPress = mouse->globalPosition().toPoint();
        } else {
            // Forgets an earlier press, so that a move on this button cannot drag the other one's
            // control type.
            m_pPressed = nullptr;
            m_nPressedCommand = 0;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint screen = mouse->globalPosition().toPoint();
        if (!m_bDragging) {
            // The button was let go without a release arriving here, so the remembered press is
            // stale.
            if (!(mouse->buttons() & Qt::LeftButton)) {
                m_pPressed = nullptr;
                m_nPressedCommand = 0;
                break;
            }
            // A click that trembles stays a click.
            if (!m_pPressed || (screen - m_ptPress).manhattanLength() < QApplication::startDragDistance())
                break;
            // Reached once the horizontal and vertical distances add up to the limit: with 10, a
            // move of (6, 3) is still a click and (6, 4) starts the drag.
            BeginDrag(screen);
        }
        MoveDrag(screen);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        if (!m_bDragging) {
            m_pPressed = nullptr;
            m_nPressedCommand = 0;
            break;
        }
        const QPoint screen = mouse->globalPosition().toPoint();
        const bool over = IsOverOwner(screen);
        // Owner and command are taken before the state is cleared; the guarded pointer turns null
        // if the owner is destroyed meanwhile.
        QPointer<QWidget> owner = OwnerWindow();
        const int command = m_nPressedCommand;
        // Cursor and picture go before the message, since sendEvent returns only when the owner
        // has handled it, and a dialog opened there would otherwise show under the drag cursor.
        EndDrag();
        // The release is swallowed below, so the button would stay drawn as pressed.
        button->setDown(false);
        m_pPressed = nullptr;
        m_nPressedCommand = 0;
        if (over && owner) {
            static const int addControl = platform::RegisterNamedMessage(QStringLiteral("RM_ADDCONTROL"));
            platform::CNamedMessageEvent message(addControl, std::uintptr_t(command), PackScreenPoint(screen));
            QCoreApplication::sendEvent(owner, &message);
        }
        // The drop is no click of the button.
        return true;
    }
    default:
        break;
    }
    return QToolBar::eventFilter(watched, event);
}

void CMFCDraggedToolBar::BeginDrag(const QPoint& screen)
{
    QPixmap picture = m_iconProvider ? m_iconProvider(DragIconResource(m_nPressedCommand)) : QPixmap();
    if (picture.isNull()) {
        picture = QPixmap(32, 32);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setPen(QColor(0x2B, 0x57, 0x97));
        // The outline covers pixels 1 to 30, leaving a clear border of one pixel in the 32 × 32
        // picture.
        painter.drawRect(1, 1, 29, 29);
    } else if (picture.size() != QSize(32, 32)) {
        picture = picture.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // Without a parent the label is a window of its own that can leave the bar; taking no input,
    // it does not catch the mouse.
    m_pDragImage = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
    m_pDragImage->setObjectName(QStringLiteral("DragImage"));
    // The window takes the picture's shape: no compositor is needed for its clear pixels.
    m_pDragImage->setMask(picture.mask());
    m_pDragImage->setAttribute(Qt::WA_ShowWithoutActivating);
    m_pDragImage->setPixmap(picture);
    m_pDragImage->resize(32, 32);
    m_bDragging = true;
    m_bOverOwner = IsOverOwner(screen);
    QApplication::setOverrideCursor(m_bOverOwner ? Qt::ArrowCursor : Qt::ForbiddenCursor);
    // Records the one cursor pushed on the application's stack, so that EndDrag pops exactly that
    // one.
    m_bCursorSet = true;
    m_pDragImage->move(screen + QPoint(0, 4));
    m_pDragImage->show();
}

void CMFCDraggedToolBar::MoveDrag(const QPoint& screen)
{
    if (!m_pDragImage)
        return;
    // The hot spot (0, −4) of the picture is the cursor's point.
    m_pDragImage->move(screen + QPoint(0, 4));
    const bool over = IsOverOwner(screen);
    if (over != m_bOverOwner) {
        m_bOverOwner = over;
        // The picture hides while the cursor changes, so that neither leaves a trace of the other.
        m_pDragImage->hide();
        // Replaces the pushed cursor; pushing another would need a second restore at the end.
        QApplication::changeOverrideCursor(over ? Qt::ArrowCursor : Qt::ForbiddenCursor);
        m_pDragImage->show();
    }
}

void CMFCDraggedToolBar::EndDrag()
{
    m_bDragging = false;
    // A repeated call, as from the destructor after a finished drag, restores no foreign cursor
    // and deletes only a null pointer.
    if (m_bCursorSet) {
        QApplication::restoreOverrideCursor();
        m_bCursorSet = false;
    }
    delete m_pDragImage;
    m_pDragImage = nullptr;
}
