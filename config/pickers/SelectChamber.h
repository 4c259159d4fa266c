#pragma once

// CSelectChamber: the bar-chamber picker, a list of chambers over a filter edit. The owner
// hands it the entries ("name" or "name|address"), the name to preselect and an apply handler
// that writes the chosen name and address into the form; the picker then posts "RM_ENDEDIT".

#include <QDialog>
#include <QStringList>

#include <functional>

class QLineEdit;
class QListWidget;

class CSelectChamber : public QDialog
{
    Q_OBJECT
public:
    using ApplyHandler = std::function<void(const QString& name, const QString& address)>;

    explicit CSelectChamber(QWidget* owner);
    // Before showing: the entries, the name to preselect, the handler (null: nothing written).
    void SetEntries(const QStringList& entries);
    void SetCurrentName(const QString& name);
    const QString& CurrentName() const { return m_strCurrentName; }
    void SetApplyHandler(ApplyHandler handler) { m_apply = std::move(handler); }
    // Fills the list and marks the row of the current name.
    void Populate();

    QListWidget* List() const { return m_pList; }
    QLineEdit* FilterEdit() const { return m_pFilter; }
    // The filter typed: the one row beginning with it is selected and the list focused; two or
    // more clear the selection.
    void OnFilterChanged(const QString& text);
    // Applies the selected row (also Enter).
    void OnItemChanged();
    void accept() override { OnItemChanged(); }

    // The text a field gets from a chamber name: for a "ChamberWithBtn" field the part before
    // " kamara" (any case), nothing when it has none; else the whole name.
    static QString InsertText(const QString& name, bool chamberWithBtn);
    // Name and address of an entry ("name|address").
    static QString EntryName(const QString& entry);
    static QString EntryAddress(const QString& entry);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* m_pOwner;
    QListWidget* m_pList;
    QLineEdit* m_pFilter;
    QStringList m_entries;
    QString m_strCurrentName;
    ApplyHandler m_apply;
    bool m_bNotify = true;
};
