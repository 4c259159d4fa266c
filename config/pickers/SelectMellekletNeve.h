#pragma once

// CSelectMellekletNeve: the attachment-name picker. A tree of attachment names (tree 32) and
// the list of names chosen; the form's current attachments come in as an XML element and go
// back out by GetSelectionXml. "Betöltés a sablonba" hands command 986 back to the owner.

#include "widgets/CBaseDialogEx.h"

#include <QPixmap>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class CVSListBox;
class QListWidget;
class QMimeData;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class XMLNode;
class XMLTree;
struct sqlite3;

// The drag image of a name dragged from the tree: the text in the font, black on a white box
// two pixels larger than the text each way, drawn 3 pixels from the left, "&" shown as it is.
QPixmap MellekletDragPixmap(const QString& text, const QFont& font);
// Where the mouse holds the drag image: 10 pixels right and 14 below its corner.
QPoint MellekletDragHotSpot();

class CSelectMellekletNeve : public CBaseDialogEx
{
    Q_OBJECT
public:
    // data: the form's attachment element (taken over and deleted after reading; may be null).
    CSelectMellekletNeve(QWidget* owner, XMLNode* data, const QString& elementName);
    ~CSelectMellekletNeve() override;
    // The tree 32 and its caption; the tree stays empty without exactly one row.
    bool LoadTree(sqlite3* db);
    // The command handed to the owner by "Betöltés a sablonba" (986).
    void SetCommandSink(std::function<void(int)> sink) { m_sink = std::move(sink); }

    // Adds a leaf item's text once; selects it.
    void AddSelected(QTreeWidgetItem* item);
    void ClearSelected();
    // The selected list's own buttons (and keys Insert, Delete, Alt+Up, Alt+Down): a new name
    // typed in place (left empty, it is dropped), the current entry deleted or moved one row.
    void NewEntry();
    void DeleteEntry();
    void MoveEntryUp();
    void MoveEntryDown();
    // A new element named after the heads with the chosen names; the caller owns it.
    XMLNode* GetSelectionXml(XMLTree& tree) const;

    // The window was closed without "Betöltés a sablonba": the owner takes nothing over.
    bool IsClosed() const { return m_bClosed; }
    QTreeWidget* Tree() const { return m_pTree; }
    QListWidget* Selected() const;
    CVSListBox* SelectedBox() const { return m_pSelected; }

    // The profile key of the remembered placement.
    static QString ProfileSection() { return QStringLiteral("LocalSettings3\\SelectMellekletNeve"); }

protected:
    // Names dragged from the tree are added when dropped on the list; over the tree a drag
    // shows the arrow but drops nothing.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ReadData(XMLNode* data);
    void SavePlacement();
    // The name item of the tree that a drag carries; null for anything else or a group.
    QTreeWidgetItem* DroppedItem(const QMimeData* mime) const;

    QString m_strElementName;
    QTreeWidget* m_pTree;
    CVSListBox* m_pSelected;
    std::vector<std::pair<QString, QString>> m_extras; // (count, language) per entry read
    std::function<void(int)> m_sink;
    bool m_bClosed = false;
};
