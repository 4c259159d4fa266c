/*
 * Converts between percent texts and zoom factors, steps along the fixed list of entries, and
 * applies or restores the factor held in the global g_dZoom. ApplyZoom is the path of a change:
 * the text becomes a factor, the global is set, the text is saved, and only then are the windows
 * told, so a handler that reads g_dZoom finds the new value. LoadZoom reads the same profile entry
 * back into the global but sends no message.
 */
#include "pages/PageZoom.h"

#include "pages/FormGlobals.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "platform/AppServices.h"
#include "platform/NamedMessages.h"
#include "platform/ProfileStore.h"

#include <QCoreApplication>
#include <QWidget>

#include <cmath>

namespace pagezoom {

const QStringList& Entries()
{
    static const QStringList entries{QStringLiteral("500%"), QStringLiteral("200%"), QStringLiteral("150%"),
                                     QStringLiteral("125%"), QStringLiteral("100%"), QStringLiteral("75%")};
    return entries;
}

double ZoomOfEntry(const QString& entry)
{
    if (!Entries().contains(entry))
        return 0;
    // The list check above guarantees digits followed by one percent sign. Dividing by 100.0
    // rather than 100 keeps "75%" at 0.75 instead of 0.
    return entry.chopped(1).toInt() / 100.0;
}

QString EntryOfZoom(double zoom)
{
    for (const QString& entry : Entries())
        if (std::abs(ZoomOfEntry(entry) - zoom) < 1e-9)
            return entry;
    return QStringLiteral("100%");
}

bool ZoomInEnabled(double zoom)
{
    return zoom < 5.0;
}

bool ZoomOutEnabled(double zoom)
{
    return zoom > 0.75;
}

double NextZoom(double zoom, bool in)
{
    double best = zoom;
    for (const QString& entry : Entries()) {
        const double z = ZoomOfEntry(entry);
        // While best still equals zoom nothing has been found, so the first entry on the wanted
        // side is taken, and later ones only if nearer. Zooming in from 1.0 moves best through
        // 5.0, 2.0 and 1.5 to 1.25. A factor between entries works too: 1.1 goes in to 1.25 and
        // out to 1.0.
        if (in ? (z > zoom + 1e-9 && (best == zoom || z < best)) : (z < zoom - 1e-9 && (best == zoom || z > best)))
            best = z;
    }
    return best;
}

bool ApplyZoom(const QString& entry, QWidget* root)
{
    const double zoom = ZoomOfEntry(entry);
    // An unknown text is refused before the global, the profile or a window has been touched.
    if (zoom <= 0)
        return false;
    g_dZoom = zoom;
    if (platform::IAppServices* services = platform::AppServices())
        services->Profile().WriteProfileString(QStringLiteral("LocalSettings3"), QStringLiteral("Zoom"), entry);
    if (root) {
        static const int message = platform::RegisterNamedMessage(QStringLiteral("RM_CHANGEENLARGE"));
        for (CKvrEditorPageDlg* page : root->findChildren<CKvrEditorPageDlg*>()) {
            platform::CNamedMessageEvent event(message, 0, 0);
            QCoreApplication::sendEvent(page, &event);
        }
        // The block documents' views zoom their pages themselves (the form view's page window
        // had it above).
        for (CBaseView* view : root->findChildren<CBaseView*>()) {
            if (qobject_cast<CKvrEditorView*>(view))
                continue;
            platform::CNamedMessageEvent event(message, 0, 0);
            QCoreApplication::sendEvent(view, &event);
        }
        // Views that show pages of other programs (the PDF and Word views) follow the zoom too;
        // they say so with the property "followsPageZoom" and get the factor in percent.
        for (QWidget* view : root->findChildren<QWidget*>()) {
            if (!view->property("followsPageZoom").toBool())
                continue;
            // lround keeps a product such as 1.25 * 100 from being cut to a lower whole number. A
            // CBaseView that also carries the property gets this message after the one with 0
            // above.
            platform::CNamedMessageEvent event(message, std::uintptr_t(std::lround(zoom * 100)), 0);
            QCoreApplication::sendEvent(view, &event);
        }
    }
    return true;
}

void LoadZoom()
{
    double zoom = 1.0;
    if (platform::IAppServices* services = platform::AppServices()) {
        const double stored = ZoomOfEntry(
            services->Profile().GetProfileString(QStringLiteral("LocalSettings3"), QStringLiteral("Zoom")));
        if (stored > 0)
            zoom = stored;
    }
    g_dZoom = zoom;
}

} // namespace pagezoom
