#pragma once

// CSelectChamber: the bar-chamber picker, a list of chambers over a filter edit. The owner
// hands it the entries ("name" or "name|address"), the name to preselect and an apply handler
// that writes the chosen name and address into the form; the picker then posts "RM_ENDEDIT".

#include "widgets/CBaseDialogEx.h"

#include <QStringList>

#include <functional>

class QLineEdit;
class QListWidget;

class CSelectChamber : public CBaseDialogEx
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

    // The window was closed by its close box: the owner frees it and writes nothing.
    bool IsClosed() const { return m_bClosed; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Letters typed while the list has the focus go to the filter, not to the list's own search.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The close box tells the owner ("RM_ENDEDIT", closed flag); the owner destroys the window.
    void closeEvent(QCloseEvent* event) override;
    // The picker takes the keyboard when it shows: letters typed at once reach the filter.
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_pOwner;
    QListWidget* m_pList;
    QLineEdit* m_pFilter;
    QStringList m_entries;
    QString m_strCurrentName;
    ApplyHandler m_apply;
    bool m_bNotify = true;
    bool m_bClosed = false;
};
