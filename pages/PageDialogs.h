#pragma once

// The small windows the page commands open: the find dialog, the sub-head deletion dialog, the
// read-only footnote pop-up of a group and the error pane's check interface (the pane itself is
// CErrorListPane, pages/ErrorListPane.h). Each modeless
// dialog reports to its owner by a named message and stays open until the owner destroys it.

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <vector>

class CVyxCtrl;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextBrowser;

// The find-field captions of the designer (index = search type 0–5); empty for another index.
const QStringList& GetFindFieldNames();
QString GetFindFieldName(int index);

class CFindDlg : public QDialog
{
    Q_OBJECT
public:
    // Reads "SearchType" (2), "SearchWord", "SearchCase", "SearchUpDown" of "LocalSettings3\FindDlg".
    // captions: the search-field captions (designer only; empty hides the list).
    CFindDlg(QWidget* owner, const QStringList& captions);
    ~CFindDlg() override; // writes the four settings back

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

    // "&Következő" and F3.
    void OnFindNext();
    void reject() override; // "Kilépés", Escape and the close box: closed, message

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* m_pOwner;
    QLineEdit* m_pText;
    QCheckBox* m_pWord;
    QCheckBox* m_pCase;
    QCheckBox* m_pUp;
    QComboBox* m_pField;
    int m_nSearchType = 2;
    bool m_bFindNext = false;
    bool m_bClosed = false;
};

class CDeleteSubheadDlg : public QDialog
{
    Q_OBJECT
public:
    struct Record
    {
        QString name;
        int first = 0;
        int last = 0;
    };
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

// The read-only pop-up of a group's footnote: a child of the page window sized to its RTF text;
// links are shown but inert. One pop-up serves the program; its holder keeps a QPointer, so a
// pop-up destroyed with its page window is simply gone.
class CFootNotePopup : public QWidget
{
    Q_OBJECT
public:
    // owner: the group the pop-up belongs to (compared to toggle it).
    CFootNotePopup(QWidget* pageWindow, const CVyxCtrl* owner, const QByteArray& rtf);
    const CVyxCtrl* Owner() const { return m_pOwner; }
    QString PlainText() const;
    // The program-wide pop-up; null when none is open (or its page window went).
    static CFootNotePopup* Current();
    // Opens it for the group at the point (closing another first); the one open for the same
    // group closes instead. Returns the open pop-up or null.
    static CFootNotePopup* Toggle(QWidget* pageWindow, const CVyxCtrl* owner, const QByteArray& rtf, const QPoint& at);
    static void CloseCurrent();

private:
    const CVyxCtrl* m_pOwner;
    QTextBrowser* m_pText;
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
