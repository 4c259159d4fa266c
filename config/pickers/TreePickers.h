#pragma once

// The tree pickers: CTreeDlg (a pick-from-tree window driven by a "TreeDescription" row or by
// definition lines), CSelectCourt and CSelectNotary. Each is a modeless window of its owner
// (the form page) and reports by posting a named message to it; the owner reads the chosen
// and closed flags and the result, and destroys the picker.

#include "widgets/CBaseDialogEx.h"

#include <QString>
#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;
class XMLNode;
struct sqlite3;

// The output format applied to an item text: %L<n> the first n characters, %R<n> the last n,
// %M<a>…<b> b characters from position a; other characters copied, "%x" copied as it stands.
QString TreeDlgFormat(const QString& format, const QString& text);

// Fills the tree under the parent (null: the top level) from the children of the node: each
// child element's name, percent-decoded, becomes an item whose data (Qt::UserRole) is its
// depth. Walks with an explicit stack.
void FillTreeFromXml(QTreeWidget* tree, const XMLNode* node, QTreeWidgetItem* parent, int depth, bool withData = true);

// The one "TreeDescription" row of the FileType; false (fields untouched) when there is no row
// or more than one, or no database.
struct TreeDescriptionRow
{
    QString caption;
    int outLevel = 0;
    QString outFormat;
    QString xml;
};
bool LoadTreeDescription(sqlite3* db, int fileType, TreeDescriptionRow& row);

// The named messages of the pickers.
int TreeDlgMessage();   // "RM_TREEDLGMESSAGE"
int CourtDlgMessage();  // "RM_COURTDLGMESSAGE"
int NotaryDlgMessage(); // "RM_NOTARYDLGMESSAGE"
int EndEditMessage();   // "RM_ENDEDIT"

// The common frame of the tree pickers: a tree filling the window; the window's close is the
// picker's cancel (closed flag, message, the window stays open). Esc does nothing. A click on a
// row or Return chooses it (OnSelChanged); keys only move the highlight.
class CTreePickerBase : public CBaseDialogEx
{
    Q_OBJECT
public:
    QTreeWidget* Tree() const { return m_pTree; }
    bool IsClosed() const { return m_bClosed; }
    // The chosen flag, cleared at the same time.
    bool TakeSelectedFlag();
    const QString& Result() const { return m_strResult; }
    int Level() const { return m_nLevel; }
    // The cancel: the position kept (court and notary), closed flag, message to the owner.
    virtual void OnCancel();
    void reject() override { OnCancel(); }

protected:
    CTreePickerBase(QWidget* owner, int message, const QString& objectName, int templateId);
    void closeEvent(QCloseEvent* event) override;
    virtual void OnSelChanged() = 0;
    void Post();
    // Restores and keeps the window's position under the profile section (empty: none).
    void RestorePosition();
    void SavePosition();

    QWidget* m_pOwner;
    QTreeWidget* m_pTree;
    int m_nMessage;
    std::uintptr_t m_nMessageValue = 0;
    QString m_strProfileSection;
    QString m_strResult;
    int m_nLevel = 0;
    bool m_bChosen = false;
    bool m_bClosed = false;
};

class CTreeDlg : public CTreePickerBase
{
    Q_OBJECT
public:
    // owner receives "RM_TREEDLGMESSAGE"; treeNumber is the "TreeDescription" FileType.
    CTreeDlg(QWidget* owner, int treeNumber);
    // The caption, out level, format and items of the tree's "TreeDescription" row; false
    // (tree left empty) when the row is missing or duplicated or its XML is bad.
    bool LoadDefinition(sqlite3* db);
    // Header lines ("#Key=value": Caption, OutLevel, OutFormat) then TAB-indented items.
    void SetDefinitionLines(const QStringList& lines);
    void SetMessageValue(std::uintptr_t value) { m_nMessageValue = value; }
    // Runs the picker modally: a choice ends it with QDialog::Accepted (IDOK), the close box
    // or a cancel with QDialog::Rejected (IDCANCEL); nothing is posted to the owner.
    int DoModal();
    bool IsModal() const { return m_bModal; }
    void OnCancel() override;
    std::uintptr_t MessageValue() const { return m_nMessageValue; }
    int TreeNumber() const { return m_nTreeNumber; }
    int OutLevel() const { return m_nOutLevel; }
    const QString& OutFormat() const { return m_strOutFormat; }
    const QString& Caption() const { return m_strCaption; }
    void OnSelChanged() override;

private:
    int m_nTreeNumber;
    bool m_bModal = false;
    int m_nOutLevel = 0;
    QString m_strCaption;
    QString m_strOutFormat;
};

class CSelectCourt : public CTreePickerBase
{
    Q_OBJECT
public:
    explicit CSelectCourt(QWidget* owner);
    // The court tree (FileType 6); the tree stays empty without exactly one row.
    bool LoadTree(sqlite3* db);
    void SetKeepWholeName(bool keep) { m_bKeepWholeName = keep; }
    // The court's name as chosen at the depth: a depth-1 name ending in the word "Bíróság"
    // (any case) loses it unless kept whole.
    static QString CourtName(const QString& text, int depth, bool keepWhole);
    void OnSelChanged() override;

private:
    bool m_bKeepWholeName = false;
};

class CSelectNotary : public CTreePickerBase
{
    Q_OBJECT
public:
    explicit CSelectNotary(QWidget* owner);
    // The notary tree (FileType 33).
    bool LoadTree(sqlite3* db);
    const QString& Address() const { return m_strAddress; }
    void OnSelChanged() override;

private:
    QString m_strAddress;
};
