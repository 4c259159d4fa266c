#include "core/GeneralHelpers.h"

// Placeholder bodies; the real ones follow.
int CollateStringComp(void*, int lengthA, const void* textA, int lengthB, const void* textB)
{
    const QString a = QString::fromUtf8(static_cast<const char*>(textA), lengthA);
    const QString b = QString::fromUtf8(static_cast<const char*>(textB), lengthB);
    const int r = a.compare(b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CollateStringCompNoCase(void*, int lengthA, const void* textA, int lengthB, const void* textB)
{
    const QString a = QString::fromUtf8(static_cast<const char*>(textA), lengthA);
    const QString b = QString::fromUtf8(static_cast<const char*>(textB), lengthB);
    const int r = a.compare(b, Qt::CaseInsensitive);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

QString GetLocalName(const QString& qualifiedName)
{
    const qsizetype colon = qualifiedName.indexOf(u':');
    return colon < 0 ? qualifiedName : qualifiedName.mid(colon + 1);
}
