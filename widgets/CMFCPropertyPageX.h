#pragma once

// A property page that keeps its own modified state, and the small sheet that shows such pages
// as tabs with "OK", "Mégse" and "Alkalmaz". "Alkalmaz" is enabled while any page is modified;
// a page's state reaches the sheet through a queued notice, also when it was set before the
// page was first shown.

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <set>
#include <vector>

class QDialogButtonBox;
class QPushButton;
class QTabWidget;
class CMFCPropertySheetX;

class CMFCPropertyPageX : public QWidget
{
    Q_OBJECT
public:
    explicit CMFCPropertyPageX(const QString& caption, QWidget* parent = nullptr);

    // Stores the state (true also sets the ever-modified mark); once the page is created the
    // sheet is told, queued.
    void SetModified(bool modified = true);
    bool IsModified() const { return m_bModified; }
    // True once the page was ever modified; never goes back.
    bool WasModified() const { return m_bWasModified; }
    QString GetCaption() const { return m_strCaption; }
    // True once the sheet has created the page (OnInitDialog ran).
    bool IsCreated() const { return m_bCreated; }

    // The page's apply: true when its values were taken; clears the modified state. Derived
    // pages take their values and then call this.
    virtual bool OnApply();
    // Called once by the sheet when the page is first shown: sends the state set so far.
    virtual bool OnInitDialog();
    // Called by the sheet each time the page becomes the active one (after OnInitDialog the
    // first time); true in the base.
    virtual bool OnSetActive() { return true; }

private:
    friend class CMFCPropertySheetX;
    void NotifySheet();

    QString m_strCaption;
    bool m_bModified = false;
    bool m_bWasModified = false;
    bool m_bCreated = false;
    QPointer<CMFCPropertySheetX> m_sheet;
};

class CMFCPropertySheetX : public QDialog
{
    Q_OBJECT
public:
    explicit CMFCPropertySheetX(const QString& title, QWidget* parent = nullptr);

    // Adds the page as the last tab; the sheet owns it. The first page added is created at once,
    // the others when their tab is first chosen.
    void AddPage(CMFCPropertyPageX* page);
    int GetPageCount() const;
    CMFCPropertyPageX* GetPage(int index) const;
    void SetActivePage(int index);
    int GetActiveIndex() const;

    // A page reports its state (PSM_CHANGED / PSM_UNCHANGED); a page not in the sheet is ignored.
    void PageChanged(CMFCPropertyPageX* page, bool modified);
    // Applies every created page; false (and the sheet stays) when one refuses.
    bool Apply();
    // Any page reported modified and not yet applied.
    bool IsApplyEnabled() const;

    QPushButton* ApplyButton() const { return m_applyButton; }

public slots:
    void accept() override;

private:
    // Creates the page when it is shown for the first time, then tells it that it is active.
    void ActivatePage(int index);

    QTabWidget* m_tabs = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    QPushButton* m_applyButton = nullptr;
    std::vector<QPointer<CMFCPropertyPageX>> m_pages;
    std::set<CMFCPropertyPageX*> m_changed;
};
