#pragma once

// "Keresés metaadatok között" (337): finds documents in the own or the common documents folder
// by their file names and by their metadata, and opens the chosen one. The grid (11137) holds
// one criterion per metadata name, usable while the switch (11159) is on; "Keresés indítása"
// (11047) lists the matching files relative to the folder; a click on a listed file shows its
// metadata in the grid; "Megnyit" (11130) opens it.

#include "widgets/CBaseDialogEx.h"
#include "widgets/CMetaGridHandler.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <utility>
#include <vector>

class CMFCPropertyGridCtrlX;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class CMetaFindDlg : public CBaseDialogEx, public CMetaGridHandler
{
    Q_OBJECT
public:
    // kind: 12009 common documents, 12010 own documents. The known names come from the common
    // database at commonDbPath (empty: the configuration's); a database that cannot be opened
    // throws sql::Exception.
    CMetaFindDlg(int kind, QWidget* parent = nullptr, const QString& commonDbPath = {});
    ~CMetaFindDlg() override;

    bool OnInitDialog();
    // The switch: every grid property follows it.
    void OnMetaSwitch();
    // "Keresés indítása".
    void OnSearch();
    // A click on a listed file: its metadata into the grid.
    void OnListClick();
    // "Megnyit": the selected file through the main frame, then OK.
    void OnOpen();

    // The files of the folder (and its subfolders) that are listed: those the metadata matcher
    // takes, and, with a non-empty name filter, those whose lower-cased name without extension
    // contains it ("*" takes every file). Paths relative to the folder, each once, ordered by
    // UTF-16 units.
    static QStringList FindFiles(const QString& folder, const QString& nameFilter,
                                 const std::function<bool(const QString& path)>& metaMatch);
    // Whether a document's metadata rows read from it (name, value) meet the criteria: a
    // document without rows meets any; otherwise each row with a criterion must hold it
    // (lower-cased substring).
    static bool RowsMatch(const std::vector<std::pair<QString, QString>>& rows,
                          const std::map<QString, QString>& criteria);
    // Matching one file by metadata: switch on, criteria set, extension "vyx", its metadata
    // read and matched; an unreadable document does not match.
    bool MatchesMetaData(const QString& path);

    // Opens a found document (path, title, origin); default: the main frame's FileOpen.
    using Opener = std::function<void(const QString& path, const QString& title, int origin)>;
    void SetOpener(Opener opener) { m_opener = std::move(opener); }

    int m_nFolderKind;
    QString m_strSearchFolder;
    QString m_strFileFilter;
    bool m_bMetaSwitch = false;
    std::map<QString, QString> m_criteria;

protected:
    void showEvent(QShowEvent* event) override;
    // Enter ends a grid edit in progress and never closes the dialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A document's rows read from it (name, value of the rows read from the document); false,
    // after the handler showed why, when the document could not be read.
    bool ReadMetaRows(const QString& path, std::vector<std::pair<QString, QString>>& rows);
    void TakeFields();
    void UpdateOpenButton();

    bool m_initialised = false;
    CMFCPropertyGridCtrlX* m_grid = nullptr;
    QCheckBox* m_switch = nullptr;
    QLineEdit* m_filter = nullptr;
    QLabel* m_caption = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_search = nullptr;
    QPushButton* m_open = nullptr;
    Opener m_opener;
};
