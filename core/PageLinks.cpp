#include "core/PageLinks.h"

bool IsSafePageLink(const QString& href)
{
    for (const char16_t* prefix : {u"https://", u"http://", u"www."})
        if (href.startsWith(QStringView(prefix), Qt::CaseInsensitive))
            return true;
    // A plain name stays relative to the page: it can name no scheme and no other place.
    for (const QChar c : href)
        if (c == u':' || c == u'/' || c == u'\\')
            return false;
    return true;
}

bool IsSafePageId(const QString& id)
{
    if (id.isEmpty())
        return false;
    for (const QChar c : id)
        if (!(c == u'-' || (c >= u'0' && c <= u'9')))
            return false;
    return true;
}
