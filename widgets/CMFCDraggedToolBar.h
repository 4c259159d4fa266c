#pragma once

// A toolbar whose control-type buttons (32838–32846, 33128) are dragged onto a form page: a
// press on such a button and a move with the left button held start a drag that shows the
// type's 32 × 32 icon under the cursor (hot spot 0, −4), the arrow over the owner window and the
// "no" cursor elsewhere. Released over the owner, the owner gets "RM_ADDCONTROL" with the command
// and the drop point in screen coordinates (x in the low, y in the high word). Other buttons
// work as on any toolbar.

#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QToolBar>

#include <functional>

#include <QLabel>
class QToolButton;

class CMFCDraggedToolBar : public QToolBar
{
    Q_OBJECT
public:
    explicit CMFCDraggedToolBar(const QString& title, QWidget* parent = nullptr);
    ~CMFCDraggedToolBar() override;

    // True for the command of a control type.
    static bool IsControlTypeCommand(int commandId);
    // The icon resource of a control type (323–331; Picture and Dialog Box share 326); 0 for
    // other commands.
    static int DragIconResource(int commandId);
    // The "RM_ADDCONTROL" lParam of a screen point: x in the low, y in the high 16 bits.
    static std::intptr_t PackScreenPoint(const QPoint& screen);

    // The window drops go to: the finder's answer, else the bar's parent.
    void SetOwnerFinder(std::function<QWidget*()> finder) { m_ownerFinder = std::move(finder); }
    QWidget* OwnerWindow() const;
    // The picture of an icon resource (32 × 32); a null picture draws a plain frame.
    void SetIconProvider(std::function<QPixmap(int resourceId)> provider) { m_iconProvider = std::move(provider); }

    bool IsDragging() const { return m_bDragging; }
    // The floating drag picture while dragging; null otherwise.
    QWidget* DragImage() const { return m_pDragImage; }

protected:
    void actionEvent(QActionEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int CommandOf(QToolButton* button) const;
    bool IsOverOwner(const QPoint& screen) const;
    void BeginDrag(const QPoint& screen);
    void MoveDrag(const QPoint& screen);
    // Ends the drag: the picture goes, the cursor comes back.
    void EndDrag();

    QPointer<QToolButton> m_pPressed; // the pressed control-type button
    int m_nPressedCommand = 0;
    bool m_bDragging = false;
    QLabel* m_pDragImage = nullptr;
    bool m_bOverOwner = false;
    bool m_bCursorSet = false;
    QPoint m_ptPress;
    std::function<QWidget*()> m_ownerFinder;
    std::function<QPixmap(int)> m_iconProvider;
};
