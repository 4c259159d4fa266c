/*
 * Stands in for the page window around form controls. Calls from the controls are appended to
 * public lists that a test reads afterwards, while public fields and hooks decide the answers. The
 * mode guard handles the global designer flag and zoom separately.
 */
#include "tests/support/FormsTestHost.h"

#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"

#include <QApplication>
#include <QWidget>

namespace testsupport {

CFormsTestHost::CFormsTestHost(int dpi) : dpiX(dpi), dpiY(dpi)
{
    // A QWidget needs a QApplication; under a plain QCoreApplication, or none, HostWidget returns
    // null.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        m_widget = std::make_unique<QWidget>();
}

// Defined here, where QWidget is a complete type, as the unique_ptr needs to delete it.
CFormsTestHost::~CFormsTestHost() = default;

QWidget* CFormsTestHost::HostWidget() const
{
    return m_widget.get();
}

CVyxCtrl* CFormsTestHost::GetControl(std::uint16_t id) const
{
    return page ? page->FindControlByID(id) : nullptr;
}

bool CFormsTestHost::EndEdit(bool cancel)
{
    endEdits.push_back(cancel);
    if (endEditHook)
        endEditHook(cancel);
    return endEditResult;
}

void CFormsTestHost::SetCurrentPageModified(bool modified)
{
    pageModified.push_back(modified);
}

int CFormsTestHost::ScaleFontHeight(int height, bool applyTextSize) const
{
    return scaleFontHeight ? scaleFontHeight(height, applyTextSize) : height;
}

void CFormsTestHost::InvalidateRect(const CVyxRect& rect, bool erase)
{
    invalidated.push_back({rect, erase});
}

void CFormsTestHost::OnKeyDown(int key, int repeat, int flags)
{
    keys.push_back({key, repeat, flags});
}

// The old values are saved before Set overwrites them; later Set calls leave them alone, so nested
// guards unwind correctly.
CFormsModeGuard::CFormsModeGuard(bool designerMode, double zoom)
    : m_oldDesigner(g_bDesignerMode)
    , m_oldZoom(g_dZoom)
{
    Set(designerMode, zoom);
}

CFormsModeGuard::~CFormsModeGuard()
{
    g_bDesignerMode = m_oldDesigner;
    g_dZoom = m_oldZoom;
}

void CFormsModeGuard::Set(bool designerMode, double zoom)
{
    g_bDesignerMode = designerMode;
    g_dZoom = zoom;
}

} // namespace testsupport
