/*
 * Drives a find dialog and runs its requests against the stored pages rather than the visible
 * control. A dialog message caught on the page widget leads to one search step, which walks the
 * page records, loading each into a scratch document until one holds the text. The kept start and
 * end carry the state between steps: they go in as the place to search from and come out as the
 * match, or as an equal pair that makes the next step start afresh. The window is then turned to
 * that page and the match selected and scrolled into view.
 */
#include "blockdocs/BlockPageFind.h"

#include "blockdocs/BlockPageWindow.h"
#include "blockdocs/RichEditCtrlX.h"
#include "core/HungarianChars.h"
#include "pages/PageDialogs.h"
#include "platform/AppServices.h"
#include "platform/NamedMessages.h"
#include "widgets/RtfCodec.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// The body text of a page as the body control holds it: the record's RTF through the program's
// 8-bit table. Null for a missing page.
bool LoadPageBody(const IBlockPageWindow& window, int page, QTextDocument& document)
{
    const CBlockPageData* data = window.PageAt(page);
    // A false result makes the searches go on to the next page, with the position reset as after a
    // page without a match.
    if (!data)
        return false;
    QTextCursor cursor(&document);
    CRtfReader::Read(WideToLatin2(data->m_strBody), cursor);
    return true;
}

QTextDocument::FindFlags PageFindFlags(const CBlockPageFind::Options& options)
{
    QTextDocument::FindFlags flags;
    if (options.matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (options.wholeWord)
        flags |= QTextDocument::FindWholeWords;
    return flags;
}

} // namespace

CBlockPageFind::CBlockPageFind(IBlockPageWindow& window, QObject* parent) : QObject(parent), m_window(window) {}

CBlockPageFind::~CBlockPageFind()
{
    // The guarded pointer is null if the page widget has already destroyed the dialog, so nothing
    // is deleted twice.
    delete m_pFindDlg.data();
}

void CBlockPageFind::OnEditFind()
{
    if (m_pFindDlg)
        return;
    QWidget* page = m_window.PageWidget();
    // The filter goes on at the first opening and stays for later dialogs; the flag keeps it from
    // being installed again.
    if (page && !m_bFiltering) {
        page->installEventFilter(this);
        m_bFiltering = true;
    }
    m_pFindDlg = new CFindDlg(page, {});
    m_pFindDlg->show();
}

bool CBlockPageFind::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested first because the cast is valid for this event class alone.
    if (event->type() == platform::CNamedMessageEvent::EventType() &&
        static_cast<platform::CNamedMessageEvent*>(event)->Message() == CFindDlg::Message()) {
        OnFindDialogMessage();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void CBlockPageFind::OnFindDialogMessage()
{
    CFindDlg* dialog = m_pFindDlg.data();
    if (!dialog)
        return;
    if (dialog->IsClosed()) {
        // Cleared before the delete, so that FindDialog gives null while the dialog is being
        // destroyed and OnEditFind can open a new one.
        m_pFindDlg = nullptr;
        delete dialog;
        return;
    }
    if (!dialog->IsFindNextRequested())
        return;
    // The braces fill Options by position: text, wholeWord, matchCase. Swapping the two flags
    // would still compile.
    FindNext({dialog->Text(), dialog->WholeWord(), dialog->MatchCase()}, dialog->Backwards());
}

int CBlockPageFind::FindNext(const Options& options, bool up)
{
    // The shown page's edits are stored and the page laid out again before it is searched.
    m_window.ChangePage(m_window.CurPage(), true);
    CRichEditCtrlX* body = m_window.BodyCtrl();
    if (m_nFindStart == m_nFindEnd) {
        // A new search: the whole shown page.
        m_nFindStart = up ? (body ? body->document()->characterCount() - 1 : -1) : 0;
        m_nFindEnd = up ? 0 : -1;
    } else if (!up) {
        // After the last match (one character further on); upward it goes on before it.
        m_nFindStart = m_nFindEnd + 1;
        // After a match at [5, 8) the next downward search runs from 9 to the end of the text.
        m_nFindEnd = -1;
    }
    const int page = up ? FindUp(options) : FindDown(options);
    if (page < 0) {
        // Equal values mark a new search, so the next request starts from the shown page's edge
        // again.
        m_nFindStart = m_nFindEnd = -1;
        if (platform::IAppServices* services = platform::AppServices()) {
            platform::TaskDialogParams params;
            params.title = QStringLiteral("Keresés");
            params.mainInstruction = QStringLiteral("A keresett szöveg(rész) nem található a dokumentumban");
            params.icon = platform::TD_ERROR_ICON;
            params.commonButtons = platform::TDCBF_CLOSE_BUTTON;
            services->TaskDialog(params);
        }
        return -1;
    }
    const int start = m_nFindStart;
    const int end = m_nFindEnd;
    m_window.ChangePage(page, false);
    // The body may have been rebuilt by the page change: asked for again.
    if ((body = m_window.BodyCtrl())) {
        const int last = body->document()->characterCount() - 1;
        QTextCursor cursor = body->textCursor();
        // Anchor at the match's start, caret at its end; the clamp keeps both inside the text
        // should the control hold fewer characters than the searched copy.
        cursor.setPosition(std::clamp(start, 0, last));
        cursor.setPosition(std::clamp(end, 0, last), QTextCursor::KeepAnchor);
        body->setTextCursor(cursor);
        ShowHit(*body, cursor);
    }
    return page;
}

void CBlockPageFind::ShowHit(CRichEditCtrlX& body, const QTextCursor& hit)
{
    // A page of several sheets is taller than the view, and the page change scrolled it to its
    // top: the view is moved so that the selected hit is seen.
    IBlockPageView* view = m_window.View();
    QWidget* page = m_window.PageWidget();
    // mapTo below needs the page widget to be an ancestor of the body.
    if (!view || !page || !page->isAncestorOf(&body))
        return;
    QTextCursor end(body.document());
    end.setPosition(hit.selectionEnd());
    // The cursor rectangle is unzoomed: a height of 15 at zoom 1.5 gives 22.5, rounded up to 23,
    // so the last line is covered whole.
    const int lineHeight = int(std::ceil(body.cursorRect(end).height() * body.EffectiveZoom()));
    const QPoint from = body.PosFromChar(hit.selectionStart());
    const QPoint to = body.PosFromChar(hit.selectionEnd()) + QPoint(0, lineHeight);
    // A match that wraps can end further left than it starts; normalizing turns the negative width
    // into a proper rectangle.
    const QRect onBody = QRect(from, to).normalized();
    view->EnsurePageRectVisible(QRect(body.viewport()->mapTo(page, onBody.topLeft()), onBody.size()));
}

int CBlockPageFind::FindDown(const Options& options)
{
    const int count = m_window.PageCount();
    if (count <= 0 || options.text.isEmpty())
        return -1;
    const QTextDocument::FindFlags flags = PageFindFlags(options);
    int page = std::clamp(m_window.CurPage(), 0, count - 1);
    // With three pages and page 1 shown the order is 1, 2, 0, 1; the second visit finds matches
    // that lie before the starting position.
    for (int attempt = 0; attempt <= count; ++attempt) {
        QTextDocument document;
        if (LoadPageBody(m_window, page, document)) {
            const int length = document.characterCount() - 1;
            const int from = std::clamp(m_nFindStart, 0, length);
            // FindNext passes -1 here, so the limit matters to callers that set m_nFindEnd
            // themselves.
            const int to = m_nFindEnd < 0 ? length : std::min(m_nFindEnd, length);
            const QTextCursor hit = from < length ? document.find(options.text, from, flags) : QTextCursor();
            if (!hit.isNull() && hit.selectionEnd() <= to) {
                m_nFindStart = hit.selectionStart();
                m_nFindEnd = hit.selectionEnd();
                return page;
            }
        }
        m_nFindStart = 0;
        m_nFindEnd = -1;
        page = (page + 1) % count;
    }
    return -1;
}

int CBlockPageFind::FindUp(const Options& options)
{
    const int count = m_window.PageCount();
    if (count <= 0 || options.text.isEmpty())
        return -1;
    const QTextDocument::FindFlags flags = PageFindFlags(options) | QTextDocument::FindBackward;
    const int size = int(options.text.size());
    int page = std::clamp(m_window.CurPage(), 0, count - 1);
    for (int attempt = 0; attempt <= count; ++attempt) {
        QTextDocument document;
        if (LoadPageBody(m_window, page, document)) {
            const int length = document.characterCount() - 1;
            // Resolved page by page, since each text has its own length.
            if (m_nFindStart < 0)
                m_nFindStart = length;
            // A match lies wholly before the start: it begins at or before start - size (a
            // backward search from a position skips the character at it).
            const int before = std::min(m_nFindStart, length);
            // With before 10 and a text of 3 characters the call gets 8, so the match begins at 7
            // or earlier and ends by 10. With fewer than 3 characters before the start there is no
            // room for a match.
            const QTextCursor hit = before - size >= 0 ? document.find(options.text, before - size + 1, flags)
                                                       : QTextCursor();
            if (!hit.isNull()) {
                m_nFindStart = hit.selectionStart();
                m_nFindEnd = hit.selectionEnd();
                return page;
            }
        }
        m_nFindStart = -1;
        m_nFindEnd = 0;
        // Adding count keeps the remainder from going negative: from page 0 of 3 the search goes
        // to page 2.
        page = (page - 1 + count) % count;
    }
    return -1;
}
