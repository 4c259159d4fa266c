#pragma once

// The text search over the pages of a block document: the find dialog of the page window and the
// search through the pages' body texts, page by page, wrapping past the last (or first) page.
// The footnotes and page numbers are not searched; hidden markers are text like any other.

#include "pages/PageDialogs.h"

#include <QObject>
#include <QPointer>
#include <QString>

class CRichEditCtrlX;
class IBlockPageWindow;
class QTextCursor;

class CBlockPageFind : public QObject
{
    Q_OBJECT
public:
    // What one search looks for.
    struct Options
    {
        QString text;
        bool wholeWord = false;
        bool matchCase = false;
    };

    // Searches the pages of the window, which must outlive this object.
    explicit CBlockPageFind(IBlockPageWindow& window, QObject* parent = nullptr);
    // Closes an open find dialog.
    ~CBlockPageFind() override;

    // 57636: opens the find dialog (owned by the page window) unless one is open. The dialog's
    // requests reach OnFindDialogMessage through the page window's events.
    void OnEditFind();
    // The dialog closed (it goes) or asked for the next match (searched and shown).
    void OnFindDialogMessage();
    // One find-next step in a direction: the shown page is laid out again, the pages searched from
    // the kept position, the match shown and selected in the body. The page of the match; -1
    // after the "not found" message, with the position reset.
    int FindNext(const Options& options, bool up);

    // Forward from m_nFindStart (to m_nFindEnd, -1: the end) on the shown page, then from the
    // start of each next page, page count + 1 pages in all (the shown page twice). The page of
    // the match with [m_nFindStart, m_nFindEnd) set to it; -1.
    int FindDown(const Options& options);
    // Backward before m_nFindStart (-1: the text's end) on the shown page, then from the end of
    // each previous page, page count + 1 pages in all. The page of the match; -1.
    int FindUp(const Options& options);

    // The open find dialog; null when none.
    CFindDlg* FindDialog() const { return m_pFindDlg.data(); }

    // The last match, or where the next search runs; (-1, -1) before the first.
    int m_nFindStart = -1;
    int m_nFindEnd = -1;

protected:
    // Takes the find dialog's posted messages off the page window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Scrolls the page window's view so that the hit selected in the body is visible.
    void ShowHit(CRichEditCtrlX& body, const QTextCursor& hit);

    IBlockPageWindow& m_window;
    QPointer<CFindDlg> m_pFindDlg;
    bool m_bFiltering = false;
};
