#pragma once

// The small windows the page commands open: the find dialog, the sub-head deletion dialog and
// the error pane's check interface. Each modeless dialog reports to its owner by a named message
// and stays open until the owner destroys it; Esc closes neither.

#include "widgets/CBaseDialogEx.h"

#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <vector>

class CHistoryCombo;
class CVyxCtrl;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// The find-field captions of the designer (index = search type 0–5); empty for another index.
const QStringList& GetFindFieldNames();
QString GetFindFieldName(int index);

class CFindDlg : public CBaseDialogEx
{
    Q_OBJECT
public:
    enum : int
    {
        IDD = 181,
        kHistoryItems = 16,
    };
    // Reads "SearchType" (2), "SearchWord", "SearchCase", "SearchUpDown" of "LocalSettings3\FindDlg",
    // the text history and the placement (one on no present screen is ignored: the dialog is
    // centred on its owner). captions: the search-field captions (designer only; empty hides the list).
    CFindDlg(QWidget* owner, const QStringList& captions);
    // Writes the four settings, the history and the placement back.
    ~CFindDlg() override;

    static int Message(); // "RM_FINDDIALOGMESSAGE"
    static QString ProfileSection() { return QStringLiteral("LocalSettings3\\FindDlg"); }

    bool IsFindNextRequested();
    // The search field: 0–5, or -1 (text) outside the designer.
    int GetSearchType() const;
    QString Text() const;
    bool WholeWord() const;
    bool MatchCase() const;
    bool Backwards() const;
    bool IsClosed() const { return m_bClosed; }

    // "&Következő" and F3: the text goes into the history, the owner is told.
    void OnFindNext();
    void reject() override; // "Kilépés" and the close box: closed, message (Esc does nothing)

    CHistoryCombo* TextCombo() const { return m_pText; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The text box takes the focus whenever the dialog is shown.
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_pOwner;
    CHistoryCombo* m_pText;
    QCheckBox* m_pWord;
    QCheckBox* m_pCase;
    QCheckBox* m_pUp;
    QComboBox* m_pField;
    int m_nSearchType = 2;
    bool m_bFindNext = false;
    bool m_bClosed = false;
};

class CDeleteSubheadDlg : public CBaseDialogEx
{
    Q_OBJECT
public:
    enum : int
    {
        IDD = 200,
    };
    struct Record
    {
        QString name;
        int first = 0;
        int last = 0;
    };
    // Placed at the stored "PosX"/"PosY" when that is on a present screen, else on its owner.
    CDeleteSubheadDlg(QWidget* owner, const QStringList& names, const std::vector<Record>& records);
    static int Message(); // "DeleteSubheadDlgMessage"

    bool IsDeleteRequested();
    // The selected record; null without a selection.
    const Record* GetSelectedSubhead() const;
    // The number typed (digits before the first "/"; 0 without one) when it lies in the
    // selected record's range; -1 otherwise.
    int GetEnteredNumber() const;
    bool IsClosed() const { return m_bClosed; }
    // The number of "n/…": the leading digits of the text up to its first "/"; 0 without "/".
    static int NumberOfText(const QString& text);
    // The width of the dropped list: the widest name + "0" in the combo's font and a scroll bar.
    int DroppedWidth() const;

    QComboBox* Sections() const { return m_pSections; }
    QLineEdit* NumberEdit() const { return m_pNumber; }
    QPushButton* DeleteButton() const { return m_pDelete; }
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void UpdateDeleteButton();

    QWidget* m_pOwner;
    QComboBox* m_pSections;
    QLineEdit* m_pNumber;
    QPushButton* m_pDelete;
    std::vector<Record> m_records;
    bool m_bDelete = false;
    bool m_bClosed = false;
};

// The error pane as the section check drives it.
class IErrorPane
{
public:
    virtual ~IErrorPane() = default;
    // Empties the list and runs the control's check into it; true when errors were listed.
    virtual bool CheckControl(CVyxCtrl* control) = 0;
    virtual int ItemCount() const = 0;
    // Shows the pane, remembering the control.
    virtual void ShowFor(CVyxCtrl* control) = 0;
};

// The plain error pane until the frame's own lands: a "Talált hibák" list.
class CErrorListPane : public QWidget, public IErrorPane
{
    Q_OBJECT
public:
    explicit CErrorListPane(QWidget* parent = nullptr);
    ~CErrorListPane() override;
    bool CheckControl(CVyxCtrl* control) override;
    int ItemCount() const override;
    void ShowFor(CVyxCtrl* control) override;
    QListWidget* List() const { return m_pList; }
    // The whole ControlId of the control shown (an id, not a pointer: the control may go).
    std::uint32_t RememberedKey() const { return m_nControlKey; }

private:
    class ListAdapter;
    QListWidget* m_pList;
    ListAdapter* m_pAdapter;
    std::uint32_t m_nControlKey = 0;
};
