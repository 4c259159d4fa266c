#pragma once

// The base of every document's MDI child frame: whether the frame shows a print preview, the
// popup-menu hook every view's context menu passes through, and a signal when the frame becomes
// the active one (views set the caption bar then).

#include <QMdiSubWindow>

class QMenu;

class CBaseFrame : public QMdiSubWindow
{
    Q_OBJECT
public:
    explicit CBaseFrame(QWidget* parent = nullptr);
    ~CBaseFrame() override;

    // Called before a popup menu of the frame's view shows; the base removes 33143 (an item
    // carries its command as its data or as its object name).
    virtual void OnShowPopupMenu(QMenu* menu);

    // The frame a widget lies in (the widget itself when it is one); null outside any frame.
    static CBaseFrame* FrameOf(const QWidget* widget);
    // A view's popup menu, just before it shows: passed through the frame's OnShowPopupMenu
    // (nothing happens outside a frame).
    static void PreparePopupMenu(const QWidget* view, QMenu* menu);
    // The print-preview flag of the frame the view lies in (nothing outside a frame).
    static void SetPrintPreviewOf(const QWidget* view, bool on);

    // Set while the frame's view shows its print preview.
    bool m_bInPrintPreview = false;

signals:
    // The frame became (true) or stopped being (false) the active MDI child.
    void frameActivated(bool active);

private:
    void OnWindowStateChanged(Qt::WindowStates oldState, Qt::WindowStates newState);
};
