// The find dialog's search over the pages of a document.

#include "pages/PageFind.h"

#include "controls/VyxCtrl.h"
#include "pages/DocPageSettings.h"

#include <QChar>
#include <QString>

// Decides which controls of a document match a find request and steps from match to match across
// the pages. PageFindNext walks the controls in the request's direction and puts them to
// PageFindMatches, which picks the property to compare by the search type; ids go through
// PageFindParseId, the text properties through PageFindTextMatches. Nothing is remembered between
// calls: the caller keeps the PageFindPosition and hands it back to go on from there. The two
// not-found functions map the same search types to a message and its string id.
bool PageFindTextMatches(const QString& haystack, const QString& needle, bool matchCase, bool wholeWord)
{
    if (haystack.isEmpty())
        return false;
    const QString hay = matchCase ? haystack : haystack.toLower();
    const QString pin = matchCase ? needle : needle.toLower();
    qsizetype at = hay.indexOf(pin);
    if (at < 0)
        return false;
    if (!wholeWord)
        return true;
    // Any occurrence that stands as a whole word will do: "ab" is found in "abc ab".
    for (; at >= 0; at = hay.indexOf(pin, at + 1)) {
        // end is one past the occurrence, and the two ends of the text count as word borders. For
        // "ab" in "abc ab" the hit at 0 has end 2 and fails on the "c"; the next hit at 4 has end
        // 6, the text's length, and passes.
        const qsizetype end = at + pin.size();
        if ((at == 0 || !hay.at(at - 1).isLetterOrNumber()) && (end >= hay.size() || !hay.at(end).isLetterOrNumber()))
            return true;
    }
    return false;
}

int PageFindParseId(const QString& text)
{
    bool ok = false;
    qlonglong value = 0;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toLongLong(&ok, 16);
    else
        value = text.toLongLong(&ok, 10);
    // The bounds keep the result within 16 bits: "0x3E8" gives 1000, while "999" and "65536" give
    // -1.
    if (!ok || value < 1000 || value > 0xFFFF)
        return -1;
    return int(value);
}

bool PageFindMatches(CVyxCtrl& control, const PageFindRequest& request, bool designer)
{
    const auto text = [&](const QString& haystack) {
        return PageFindTextMatches(haystack, request.text, request.matchCase, request.wholeWord);
    };
    switch (request.searchType) {
    case PageFindRequest::kTypeName:
        return text(control.GetTypeName());
    case PageFindRequest::kControlId: {
        const int id = PageFindParseId(request.text);
        // An unreadable number arrives as -1 and matches nothing. The case and whole-word flags
        // play no part in an id search.
        return id >= 0 && id == int(control.GetId());
    }
    case PageFindRequest::kName:
        return text(control.GetName());
    case PageFindRequest::kXmlName:
        return text(control.m_strXmlName);
    case PageFindRequest::kToolTip:
        return text(control.m_strToolTip);
    case PageFindRequest::kDefault:
        return text(control.GetDefault());
    case PageFindRequest::kText:
        if (designer)
            return false;
        if (control.m_nType != kVyxEdit && control.m_nType != kVyxMultiEdit && control.m_nType != kVyxDate)
            return false;
        return text(control.GetValue());
    default:
        return false;
    }
}

bool PageFindNext(const std::vector<CDocPageSettings*>& pages, const PageFindRequest& request, bool designer,
                  PageFindPosition& position)
{
    const int count = int(pages.size());
    if (count == 0)
        return false;
    int page = (position.page >= 0 && position.page < count) ? position.page : 0;
    if (request.down) {
        int index = position.control + 1;
        // The extra visit returns to the start page for the controls skipped at first. With one
        // page and the last match at control 3, visit 0 tests from 4 up and visit 1 from 0 up, so
        // a sole match is found again.
        for (int visited = 0; visited <= count; ++visited) {
            CDocPageSettings* p = pages[size_t(page)];
            for (int i = qMax(index, 0); i < p->GetControlCount(); ++i) {
                if (PageFindMatches(*p->GetControl(i), request, designer)) {
                    position = {i, page};
                    return true;
                }
            }
            page = (page + 1) % count;
            index = 0;
        }
    } else {
        // A fresh position gives -2 here with page set to 0, so the step back below wraps to the
        // last page.
        int index = position.control - 1;
        if (index < 0) {
            // A negative index starts at the previous page's last control.
            page = (page - 1 + count) % count;
            index = pages[size_t(page)]->GetControlCount() - 1;
        }
        for (int visited = 0; visited <= count; ++visited) {
            CDocPageSettings* p = pages[size_t(page)];
            // The index is cut to the page's last control, as the page may hold fewer controls
            // than when the position was taken; an empty page gives -1 and is passed over.
            for (int i = qMin(index, p->GetControlCount() - 1); i >= 0; --i) {
                if (PageFindMatches(*p->GetControl(i), request, designer)) {
                    position = {i, page};
                    return true;
                }
            }
            page = (page - 1 + count) % count;
            index = pages[size_t(page)]->GetControlCount() - 1;
        }
    }
    return false;
}

QString PageFindNotFoundMessage(int searchType)
{
    switch (searchType) {
    case PageFindRequest::kTypeName:
        return QStringLiteral("A keresett objektumtípus nem található!");
    case PageFindRequest::kControlId:
        return QStringLiteral("A keresett ID nem található!");
    case PageFindRequest::kName:
    case PageFindRequest::kXmlName:
        return QStringLiteral("A keresett objektumnév nem található!");
    case PageFindRequest::kToolTip:
        return QStringLiteral("A keresett tooltip szöveg nem található!");
    case PageFindRequest::kDefault:
        return QStringLiteral("A keresett alapértelmezett szöveg nem található!");
    default:
        return QStringLiteral("A keresett szöveg nem található!");
    }
}

int PageFindNotFoundStringId(int searchType)
{
    switch (searchType) {
    case PageFindRequest::kTypeName:
        return 59492;
    case PageFindRequest::kControlId:
        return 59493;
    case PageFindRequest::kName:
        return 59494;
    case PageFindRequest::kXmlName:
        return 59648;
    case PageFindRequest::kToolTip:
        return 59495;
    case PageFindRequest::kDefault:
        return 59496;
    default:
        return 59491;
    }
}
