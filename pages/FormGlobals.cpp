/*
 * Gives the shared form settings their start values, before other code changes them.
 */
#include "pages/FormGlobals.h"

bool g_bDesignerMode = false;
bool g_bPropertyInspection = false;
double g_dZoom = 1.0;
int g_nPageMargin = 0;
int g_nPageShadow = 0;
QString g_strXmlTrue = QStringLiteral("igen");
QString g_strXmlFalse = QStringLiteral("nem");
