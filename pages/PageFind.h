#pragma once

// The find dialog's search over a document's pages: which controls match a request and where the
// next match lies, forward or backward with wrap-around; the messages shown when nothing is found.

#include <QString>

#include <vector>

class CDocPageSettings;
class CVyxCtrl;

// What the find dialog asks for.
struct PageFindRequest
{
    enum SearchType : int {
        kText = -1,       // the value of Edit, multi-line Edit and Date controls (filling mode only)
        kTypeName = 0,
        kControlId = 1,   // "0x" + hexadecimal (any case) or decimal; below 1000 never
        kName = 2,
        kXmlName = 3,
        kToolTip = 4,
        kDefault = 5,
    };
    QString text;
    int searchType = kText;
    bool down = true;
    bool matchCase = false;
    bool wholeWord = false;
};

// The position of the last match: control index and page index; both -1 = no search under way.
struct PageFindPosition
{
    int control = -1;
    int page = -1;
    bool Active() const { return control != -1 || page != -1; }
};

// Whether the control matches the request (designer tells the mode: text searches find nothing
// there).
bool PageFindMatches(CVyxCtrl& control, const PageFindRequest& request, bool designer);
// The text comparison: lower case unless matchCase; with wholeWord some occurrence must have no
// letter or digit just before or after it. An empty haystack never matches.
bool PageFindTextMatches(const QString& haystack, const QString& needle, bool matchCase, bool wholeWord);
// The search text as a control id: "0x…" hexadecimal, else decimal; -1 when unreadable or below 1000.
int PageFindParseId(const QString& text);
// Moves from the position (one step in the request's direction first) to the next match over the
// pages, wrapping, at most page count + 1 pages; true with the position of the match, false (the
// position untouched) when there is none.
bool PageFindNext(const std::vector<CDocPageSettings*>& pages, const PageFindRequest& request, bool designer,
                  PageFindPosition& position);
// The message when nothing is found, and its string id.
QString PageFindNotFoundMessage(int searchType);
int PageFindNotFoundStringId(int searchType);
// The title of the message box.
inline QString PageFindTitle() { return QStringLiteral("Keresés"); }
