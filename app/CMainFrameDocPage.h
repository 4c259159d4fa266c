#pragma once

// The main window's documents page: the splitter "Kitöltött dokumentumok" (351) with the own (348)
// and the common (347) documents folder panes, and the folder watcher that keeps them current.

#include "platform/CFileChangeEvent.h"
#include "widgets/CShellTreeDlg.h"
#include "widgets/CSplitterCtrl.h"

#include <QElapsedTimer>
#include <QPointer>

#include <memory>

class QTimer;

struct CMainFrameDocPage
{
    enum : int
    {
        kSplitterId = 351,
        kPageIcon = 333,
    };
    QPointer<CSplitterCtrl> splitter;
    std::unique_ptr<CSplitterCtrlCustom1> splitterLook; // the splitter's drawing object
    QPointer<CShellTreeDlg> ownTree;                    // 348
    QPointer<CShellTreeDlg> commonTree;                 // 347
    int tabId = -1;                                     // the page's navigation tab (-1 before creation)
    bool sized = false;                                 // the rows were sized once
    int minRowHeight = 0;
    std::unique_ptr<platform::CFileChangeEvent> watcher;
    // The watcher's messages merged: the trees waiting for a rebuild (bit 0 common, bit 1 own),
    // since when the first of them waits, and the timer that runs the rebuild.
    int pendingTrees = 0;
    QElapsedTimer pendingSince;
    QPointer<QTimer> refreshTimer;
    // The wait before a burst's rebuild, given the time since its first message: a short quiet
    // spell, never past the latest time after the first message (0 once that has passed).
    static int RefreshDelayMs(qint64 sinceFirstMs);
    static constexpr int kRefreshQuietMs = 100;
    static constexpr int kRefreshLatestMs = 1000;
    QObject* sizer = nullptr; // sizes the rows at the splitter's first real height (child of the splitter)
};
