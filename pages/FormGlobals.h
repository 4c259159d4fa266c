#pragma once

// Program-wide values of the form library: the designer flag, the page zoom and the page's
// margin and shadow in the view, and the words written for booleans into filing XML.

#include <QString>

// True while the form designer is on.
extern bool g_bDesignerMode;
// True while the filling mode's inspection (the document server's Shift+Ctrl right click) fills
// the properties pane; the pane then shows the properties read only.
extern bool g_bPropertyInspection;
// The property grids may be filled: in designer mode, or for the inspection.
inline bool PropertyGridsFillable() { return g_bDesignerMode || g_bPropertyInspection; }
// The page zoom of the page windows (1.0 = 100 %).
extern double g_dZoom;
// Margin and shadow round a page in its view, in screen pixels (set by the main frame).
extern int g_nPageMargin;
extern int g_nPageShadow;
// Texts check boxes write and recognise for true and false ("igen" / "nem" by default).
extern QString g_strXmlTrue;
extern QString g_strXmlFalse;
