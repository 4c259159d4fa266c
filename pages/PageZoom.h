#pragma once

// The page zoom of the main frame: the zoom list, the "Zoom" setting under "LocalSettings3" and
// the zoom message to every page window.

#include <QString>
#include <QStringList>

class QWidget;

namespace pagezoom {

// "500%", "200%", "150%", "125%", "100%", "75%".
const QStringList& Entries();
// The factor of an entry ("150%" → 1.5); 0 for a text that is no entry.
double ZoomOfEntry(const QString& entry);
// The entry of a factor; "100%" when none has it.
QString EntryOfZoom(double zoom);
// The rules of "Nagyítás" (33151) and "Kicsinyítés" (33152).
bool ZoomInEnabled(double zoom);
bool ZoomOutEnabled(double zoom);
// The next larger (in) or smaller entry's factor; the zoom itself at either end.
double NextZoom(double zoom, bool in);
// Sets g_dZoom from the entry, stores it as "Zoom" under "LocalSettings3" (with services) and
// sends "RM_CHANGEENLARGE" to every page window below root. False for a text that is no entry.
bool ApplyZoom(const QString& entry, QWidget* root);
// g_dZoom from the stored "Zoom" (100 % when unset or not an entry).
void LoadZoom();

} // namespace pagezoom
