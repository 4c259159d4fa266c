#pragma once

// The print information of the views: page range, current page and the print dialog for the
// parent window (print to file offered, collate on, no selection). The printer starts from the
// program's printer choice, and the dialog's accepted choice is kept for the next print.

#include <QByteArray>
#include <QPageRanges>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

class QPrintDialog;
class QPrinter;
class QWidget;

class CPrintInfoEx
{
public:
    explicit CPrintInfoEx(QWidget* parent = nullptr);
    ~CPrintInfoEx();
    CPrintInfoEx(const CPrintInfoEx&) = delete;
    CPrintInfoEx& operator=(const CPrintInfoEx&) = delete;

    QPrinter& Printer() { return *m_printer; }
    // The dialog, created on first use; owned.
    QPrintDialog& Dialog();

    void SetMinPage(int page) { m_minPage = page; }
    void SetMaxPage(int page) { m_maxPage = page; }
    int GetMinPage() const { return m_minPage; }
    int GetMaxPage() const { return m_maxPage; }

    int m_nCurPage = 1;
    bool m_bPreview = false;
    bool m_bDirect = false;
    bool m_bContinuePrinting = true;
    // The views' page buffer (empty at first).
    QByteArray m_pageBuffer;
    // The page ranges (1-based, in order) and the dialog's modes: page ranges, current page.
    QPageRanges m_pageRanges;
    bool m_bPageRangeMode = false;
    bool m_bCurrentPageMode = false;

private:
    QWidget* m_parent;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPrintDialog> m_dialog;
    int m_minPage = 1;
    int m_maxPage = 0xFFFF;
};

// The page numbers (1-based) a print job prints, in order, copies and blank backs included (0
// stands for a blank page). Each range runs downward when its end is below its start; pages
// outside 1 … pageCount are skipped, never clamped into repeats. Collated: each copy goes round
// all ranges, and on a duplex printer a copy of an odd number of pages gets a blank back.
// Uncollated: each page its copies in a row; with sheetPerPage a duplex printer gives every
// printed page a sheet of its own (a blank back after each). Empty when nothing is in range.
std::vector<int> PrintSequence(const std::vector<std::pair<int, int>>& ranges, int pageCount, int copies,
                               bool collate, bool duplex, bool sheetPerPage = false);

// Disables a window while a print job runs, also when an exception leaves the scope; a window
// destroyed meanwhile is left alone.
class CPrintDisableScope
{
public:
    explicit CPrintDisableScope(QWidget* window) : m_window(window)
    {
        if (m_window)
            m_window->setEnabled(false);
    }
    ~CPrintDisableScope()
    {
        if (m_window)
            m_window->setEnabled(true);
    }
    CPrintDisableScope(const CPrintDisableScope&) = delete;
    CPrintDisableScope& operator=(const CPrintDisableScope&) = delete;

private:
    QPointer<QWidget> m_window;
};
