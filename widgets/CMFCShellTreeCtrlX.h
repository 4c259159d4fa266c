#pragma once

// CMFCShellTreeCtrlX: the folder tree of the document panes and of the folder-choice dialog. The
// root is the common documents folder (347, "Közös dokumentumok"), the user's own documents
// folder (348, "Saját dokumentumok") or the desktop folder. A folder's children are listed when
// it is expanded and dropped when it collapses; the expanded folders are kept in the profile
// ("LocalSettings3", "ShellTree-%d") when the tree goes away and restored by LoadState.

#include "widgets/CTreeCtrlEx.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

class QFileInfo;

class CMFCShellTreeCtrlX : public CTreeCtrlEx
{
    Q_OBJECT
public:
    enum : int
    {
        kRootCommon = 347,
        kRootUser = 348,
    };
    // Enumeration flags: folders, files too, hidden entries too.
    enum : unsigned
    {
        SHCONTF_FOLDERS = 0x20,
        SHCONTF_NONFOLDERS = 0x40,
        SHCONTF_INCLUDEHIDDEN = 0x80,
    };

    explicit CMFCShellTreeCtrlX(QWidget* parent = nullptr);
    // Saves the expanded folders ("LocalSettings3", "ShellTree-<root id>").
    ~CMFCShellTreeCtrlX() override;

    // Builds the tree from its root when it was not yet built (the first show does it too).
    void Initialize();
    // Rebuilds the tree from its root; with keepExpanded the expanded folders open again.
    void Refresh(bool keepExpanded);
    // The enumeration flags; with refresh (and a built tree) Refresh(true).
    void SetFlags(unsigned flags, bool refresh);
    unsigned GetFlags() const { return m_nFlags; }
    // The path of the item (the selected one when null); false with an empty result for no item
    // and for the root item.
    bool GetItemPath(QString& result, HTREEITEM item = nullptr) const;
    // The expanded folders as lines of lower-case paths relative to the root, UTF-16, into the
    // profile; an empty value when none. False when no profile is installed.
    bool SaveState(const QString& section, const QString& entry);
    // Reads that value and expands the folders again; true once the value has been read.
    bool LoadState(const QString& section, const QString& entry);
    // The right-click menu with its one item "Megnyitás"; on by default.
    void EnableShellContextMenu(bool enable) { m_bContextMenu = enable; }
    bool IsShellContextMenuEnabled() const { return m_bContextMenu; }

    // The root folder's path: the common or own documents folder of the configuration, else the
    // desktop; and the root caption.
    QString RootPath() const;
    QString RootCaption() const;
    // Lists the item's children now when it has none listed yet; the number listed.
    int ListChildren(HTREEITEM item);
    // The expanded folders, relative to the root in lower case (what SaveState writes).
    QSet<QString> CollectExpanded() const;
    // The value SaveState writes for a set, and the set LoadState reads from a value (an odd
    // last byte and empty lines are dropped).
    static QByteArray EncodeState(const QStringList& folders);
    static QStringList DecodeState(const QByteArray& bytes);

    int m_nRootId = 0;

signals:
    // "AFX_WM_ON_AFTER_SHELL_COMMAND": the menu's command was carried out (the parent is told).
    void afterShellCommand(int commandId);
    // Refresh rebuilt the tree from its root.
    void rebuilt();

protected:
    void showEvent(QShowEvent* event) override;
    void OnItemExpanded(HTREEITEM item, bool expanded) override;
    bool OnRClick(const QPoint& point) override;
    bool OnContextMenu(const QPoint& globalPos) override;

private:
    HTREEITEM InsertRoot();
    void ExpandAgain(const QSet<QString>& folders);
    QString RelativeLower(const QString& path) const;
    int ImageOf(const QFileInfo& info, bool open);
    static QString ItemAbsolutePath(HTREEITEM item);

    unsigned m_nFlags = SHCONTF_FOLDERS;
    bool m_bContextMenu = true;
    bool m_bInitialised = false;
    bool m_bCollapsing = false;
    QList<QPixmap> m_iconList;
    QHash<QString, int> m_iconIndex;
};
