#pragma once

// The base of the program's dialogs: a QDialog that Esc never closes (closing through the close
// box or a Cancel button is unaffected). The dialog's template id is kept for the dialogs that
// derive from it.

#include <QDialog>
#include <QMargins>

class CBaseDialogEx : public QDialog
{
    Q_OBJECT
public:
    CBaseDialogEx(int templateId, QWidget* parent = nullptr);

    int TemplateId() const { return m_templateId; }

    // A dialog whose own behaviour is to close on Esc turns this on; off by default.
    void SetCloseOnEsc(bool close) { m_bCloseOnEsc = close; }

    // Template dialog units in pixels of the dialog's font: horizontally a quarter of the average
    // letter width, vertically an eighth of the line height.
    int DialogUnitsX(int units) const;
    int DialogUnitsY(int units) const;

    // Applies a stored placement (saveGeometry bytes); false, with nothing changed, for bytes
    // that are no placement or that lie on no present screen.
    bool RestorePlacement(const QByteArray& placement);
    // The window frame's margins as a stored placement recorded them (the frame rectangle around
    // the window's own); null margins for bytes that are no placement.
    static QMargins PlacementFrameMargins(const QByteArray& placement);
    // True when a window whose top-left corner is at the point can be seen on some screen.
    static bool IsOnAScreen(const QPoint& topLeft);
    // Centres the dialog on its owner (the parent's window), or on its screen without one.
    void CenterOnOwner();

protected:
    // Esc is swallowed; every other key goes to QDialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_templateId;
    bool m_bCloseOnEsc = false;
};

class CSzerCtrl;

// The base of the block documents' page dialogs: the operations through which the document view
// and the page's rich-edit controls reach the control under the caret.
class CBasePageDlg : public CBaseDialogEx
{
    Q_OBJECT
public:
    CBasePageDlg(int templateId, QWidget* owningView = nullptr);

    // False while the page's own code moves the selection on the tree: the selected control is
    // then not processed (entered) by the page.
    bool m_bProcessControl = true;

    // The page's selected control; null in the base.
    virtual CSzerCtrl* GetSelControl() { return nullptr; }
    // Makes a control the selected one; nothing in the base.
    virtual void SetSelControl(CSzerCtrl* control) { (void)control; }
    // The control whose opening marker begins at start of the full range start..end; null in the base.
    virtual CSzerCtrl* GetControl(int start, int end)
    {
        (void)start;
        (void)end;
        return nullptr;
    }
    // Rewrites the text of one control in the page; nothing in the base.
    virtual void UpdateControlValue(CSzerCtrl* control) { (void)control; }
    // Pastes the clipboard's text into the selected control; -1 (nothing pasted) in the base.
    virtual int PasteIntoControl(int selStart, int selEnd, bool fromKeyboard)
    {
        (void)selStart;
        (void)selEnd;
        (void)fromKeyboard;
        return -1;
    }
    // The body control moved the selection to a block (and the caret); nothing in the base.
    virtual void OnSetSelOnTree(int blockId, int caret)
    {
        (void)blockId;
        (void)caret;
    }
    // A key for the selected control; nonzero when the page used it up. 0 in the base.
    virtual int OnChangeControl(int key, Qt::KeyboardModifiers modifiers)
    {
        (void)key;
        (void)modifiers;
        return 0;
    }
    // A page key (Page Up/Down, Home, End) for the view that shows the page; nothing in the base.
    virtual void PassKeyToView(int key, Qt::KeyboardModifiers modifiers)
    {
        (void)key;
        (void)modifiers;
    }
    // A wheel turn over the page's rich-edit controls, for the view that scrolls the page;
    // nothing in the base.
    virtual void PassWheelToView(const QPoint& angleDelta, Qt::KeyboardModifiers modifiers)
    {
        (void)angleDelta;
        (void)modifiers;
    }
    // A copy of the left-button release in the body control, at a point of the page window;
    // nothing in the base.
    virtual void OnLButtonUp(const QPoint& point) { (void)point; }
    // Rebuilds the page text from the document's blocks.
    virtual void RebuildPage() = 0;
};
