// The main frame's zoom: the six levels of the zoom box, the stored level and the zoom commands.
#include "app/CMainFrame.h"

#include "app/CMainFrameInternal.h"
#include "pages/FormGlobals.h"
#include "pages/PageZoom.h"
#include "platform/ProfileStore.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QStringList>

const QStringList& CMainFrame::ZoomTexts()
{
    static const QStringList texts = {QStringLiteral("500%"), QStringLiteral("200%"), QStringLiteral("150%"),
                                      QStringLiteral("125%"), QStringLiteral("100%"), QStringLiteral("75%")};
    return texts;
}

QString CMainFrame::SetZoomText(const QString& wanted)
{
    // Any text outside the list, an empty one included, becomes "100%", so the stored level, the
    // box and the factor agree.
    QString text = ZoomTexts().contains(wanted) ? wanted : QStringLiteral("100%");
    if (platform::CProfileStore* profile = Profile()) {
        if (profile->GetProfileString(MainFrameSection(), QStringLiteral("Zoom")) != text)
            profile->WriteProfileString(MainFrameSection(), QStringLiteral("Zoom"), text);
    }
    if (m_zoomCombo) {
        // Setting the index would otherwise emit the box's change signals and could lead back into
        // this method.
        const QSignalBlocker block(m_zoomCombo);
        m_zoomCombo->setCurrentIndex(int(ZoomTexts().indexOf(text)));
    }
    // Drops the percent sign and divides: "125%" becomes 125 and then 1.25. The same text gives
    // the same double, so the exact comparison below is reliable and an unchanged zoom sends
    // nothing to the pages.
    const double factor = QStringView(text).chopped(1).toInt() / 100.0;
    if (factor != g_dZoom) {
        // g_dZoom, and "RM_CHANGEENLARGE" to every page window of the frame.
        pagezoom::ApplyZoom(text, this);
        g_dZoom = factor;
    }
    // Focus goes back to the page, since choosing from the box takes it away.
    if (CChildFrame* child = ActiveChild())
        if (child->ViewWidget())
            child->ViewWidget()->setFocus();
    return text;
}

double CMainFrame::ZoomFactor() const
{
    return g_dZoom;
}

void CMainFrame::OnZoomIn()
{
    // The list runs from large to small, so zooming in moves to a lower index: "100%" at 4 goes to
    // "125%" at 3. At "500%" nothing happens.
    const int index = int(ZoomTexts().indexOf(m_zoomCombo ? m_zoomCombo->currentText() : QStringLiteral("100%")));
    if (index > 0)
        SetZoomText(ZoomTexts()[index - 1]);
}

void CMainFrame::OnZoomOut()
{
    const int index = int(ZoomTexts().indexOf(m_zoomCombo ? m_zoomCombo->currentText() : QStringLiteral("100%")));
    // The test for 0 matters: an unknown text gives -1, and -1 + 1 would jump to "500%". At "75%",
    // index 5 of six, there is no further step.
    if (index >= 0 && index + 1 < ZoomTexts().size())
        SetZoomText(ZoomTexts()[index + 1]);
}
