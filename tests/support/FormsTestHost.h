#pragma once

// Test helpers of the form library: a page window that records what the controls ask of it, with
// a fixed DPI, and a guard that sets and restores the designer flag and the zoom.

#include "controls/IPageWindow.h"
#include "controls/VyxRect.h"

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

class CDocPageSettings;
class QWidget;

namespace testsupport {

class CFormsTestHost : public IPageWindow
{
public:
    // A host of dpi × dpi dots per inch; its widget exists when a GUI application runs.
    explicit CFormsTestHost(int dpi = 96);
    ~CFormsTestHost() override;

    QWidget* HostWidget() const override;
    CKvrEditorDoc* GetDocument() const override { return document; }
    // The control of `page` with the id; null without a page.
    CVyxCtrl* GetControl(std::uint16_t id) const override;
    CVyxCtrl* GetCurrentControl() const override { return current; }
    void SetCurrentControl(CVyxCtrl* control) override { current = control; }
    bool EndEdit(bool cancel) override;
    void SetCurrentPageModified(bool modified) override;
    // scaleFontHeight when set, else the height unchanged.
    int ScaleFontHeight(int height, bool applyTextSize) const override;
    int LogicalDpiX() const override { return dpiX; }
    int LogicalDpiY() const override { return dpiY; }
    void InvalidateRect(const CVyxRect& rect, bool erase) override;
    void SendCommand(int commandId) override { commands.push_back(commandId); }
    void OnKeyDown(int key, int repeat, int flags) override;
    void ChangeRect(CVyxCtrl* control) override { changedRects.push_back(control); }

    struct Invalidation
    {
        CVyxRect rect;
        bool erase;
    };
    struct Key
    {
        int key, repeat, flags;
    };

    int dpiX;
    int dpiY;
    CKvrEditorDoc* document = nullptr;
    CDocPageSettings* page = nullptr;
    CVyxCtrl* current = nullptr;
    bool endEditResult = true;
    std::function<int(int height, bool applyTextSize)> scaleFontHeight;
    // Called by EndEdit after recording (the page window's own ending of the edit); may be empty.
    std::function<void(bool cancel)> endEditHook;
    // What was asked.
    std::vector<bool> endEdits; // the cancel flags
    std::vector<bool> pageModified;
    std::vector<Invalidation> invalidated;
    std::vector<int> commands;
    std::vector<Key> keys;
    std::vector<CVyxCtrl*> changedRects;

private:
    std::unique_ptr<QWidget> m_widget;
};

// Sets the designer flag and the program-wide zoom for its lifetime and restores both after.
class CFormsModeGuard
{
public:
    CFormsModeGuard(bool designerMode = false, double zoom = 1.0);
    ~CFormsModeGuard();
    CFormsModeGuard(const CFormsModeGuard&) = delete;
    CFormsModeGuard& operator=(const CFormsModeGuard&) = delete;

    void Set(bool designerMode, double zoom);

private:
    bool m_oldDesigner;
    double m_oldZoom;
};

} // namespace testsupport

// Readable rectangles in test messages.
inline std::ostream& operator<<(std::ostream& os, const CVyxRect& r)
{
    return os << '{' << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom << '}';
}
