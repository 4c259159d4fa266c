#pragma once

// The page bar of a form document: one button per page with its label, its page command
// (0x4000 + PageId, or + index) and its picture (the bitmap numbers 176/153, 183/182, 190/189,
// 192/191). The model works without a window; once a QApplication exists, Create makes the
// widget: a scrolled column of text-under-icon QToolButtons named "pageButton_<command>". The
// widget scrolls a page's button into view on "RM_SETBUTTONVISIBLE" (wParam the page index),
// hands every key press to the key target (the form's page window) and ignores right clicks on
// its buttons.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class CDocPageSettings;
class CPageBar;

struct CPageBarButton
{
    int command = 0;
    QString label;        // may hold "\r\n" line breaks
    int image = -1;       // bitmap number; -1 = no picture
    bool separator = false;
    CPageBar* bar = nullptr;

    // Sets the picture and refreshes the widget's button.
    void SetImage(int bitmap);
};

class CPageBar
{
public:
    CPageBar();
    // Deletes the widget.
    ~CPageBar();
    CPageBar(const CPageBar&) = delete;
    CPageBar& operator=(const CPageBar&) = delete;

    // The bar "window" exists (the model accepts buttons); the widget too when parent or an
    // application allows one. Nothing when it exists already.
    void Create(QWidget* parent);
    bool HasWindow() const { return m_bCreated; }
    // The widget; null without one.
    QWidget* Widget() const { return m_pWidget; }

    // Window updates: while locked, the widget is brought up to date only at the last unlock.
    void LockUpdates();
    void UnlockUpdates();

    void RemoveAll();
    // At the position (-1 or beyond the end = at the end); the new button.
    CPageBarButton* InsertButton(int position, const QString& label, int command);
    // The button with the command; null.
    CPageBarButton* GetButtonById(int command) const;
    // False when no button has the command.
    bool RemoveButton(int command);
    int GetButtonCount() const { return int(m_Buttons.size()); }
    CPageBarButton* GetButton(int index) const;
    // Scrolls so that the button at the index is visible.
    void SetButtonVisible(int index);
    int VisibleIndex() const { return m_nVisible; }
    // Brings the widget up to date now (unless locked).
    void Refresh();

    // Called with the command of a clicked button.
    std::function<void(int)> onCommand;
    // Where the widget's key presses go (null: the widget handles them itself).
    std::function<QObject*()> keyTarget;

private:
    void SyncWidget();

    bool m_bCreated = false;
    int m_nLock = 0;
    int m_nVisible = -1;
    std::vector<std::unique_ptr<CPageBarButton>> m_Buttons;
    QPointer<QWidget> m_pWidget;
    QWidget* m_pColumn = nullptr;
    QObject* m_pInput = nullptr; // owned by the widget
};

// The bitmap of a page's button: the supplement set for inserted supplement pages of documents
// not older than "1.1.3", the changed flag and the current flag choose within the set.
int PageButtonBitmap(const CDocPageSettings* page, bool older, bool current);
// Sets that picture on the button; nothing without a button.
void SetPageButtonImage(CPageBarButton* button, const CDocPageSettings* page, bool older, bool current);
// The label of a page's button: the name ("$" removed outside designer mode, ", " and "/" as
// line breaks, URL-decoded) or "%d. oldal" with index + 1 (always for older documents).
QString PageButtonLabel(const CDocPageSettings* page, int index, bool older, bool designer);
// The picture of a bitmap number (authored under resources/icons/pagebar); null for others.
class QIcon;
QIcon PageBarIcon(int bitmap);
