#pragma once

// One document-folder pane of the main window's documents page: a caption band over a folder tree
// of the common (347) or the own (348) documents folder. The pane keeps whether it is shown and its
// share of the page's height in percent under "LocalSettings3\CShellTreeDlg-<pane id>" ("Show",
// "Percent": a 4-byte float).

#include "widgets/CBaseDialogEx.h"

class CColorStatic;
class CMFCShellTreeCtrlX;

class CShellTreeDlg : public CBaseDialogEx
{
    Q_OBJECT
public:
    enum : int
    {
        kTemplateId = 349,
        kPaneCommon = 347,
        kPaneOwn = 348,
        kCaptionId = 11119,
        kTreeId = 11164,
    };

    // A pane of the kind (347 or 348) as a child widget of parent; Create builds its contents.
    explicit CShellTreeDlg(int paneId, QWidget* parent = nullptr);

    // Builds the caption and the tree (folders and files, root expanded) and reads the settings.
    // False when the pane id is neither 347 nor 348.
    bool Create();
    // Stores the share of its splitter row (when the parent splitter knows the pane) and writes
    // the settings. The widget stays; its owner deletes it.
    void DestroyWindow();

    int PaneId() const { return m_nPaneId; }
    CMFCShellTreeCtrlX* Tree() const { return m_pTree; }
    CColorStatic* Caption() const { return m_pCaption; }

    // "LocalSettings3\CShellTreeDlg-<pane id>".
    static QString SettingsSection(int paneId);
    // Reads "Show" (default 1, 0 for the common pane) and "Percent" (kept only when it is exactly
    // 4 bytes holding a finite value from 0 to 100; otherwise 50).
    void LoadSettings();
    // Writes "Show" and "Percent"; false when no profile is installed or the write failed.
    bool SaveSettings() const;

    bool m_bShow = true;
    float m_fPercent = 50.0f; // 0: not known

signals:
    // The tree's selection changed / an item was double-clicked; the pane id names the sender.
    void treeSelChanged(int paneId);
    void treeDblClk(int paneId);

private:
    int m_nPaneId;
    CColorStatic* m_pCaption = nullptr;
    CMFCShellTreeCtrlX* m_pTree = nullptr;
};
