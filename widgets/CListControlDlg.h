#pragma once

// Child panes that stack a caption band over one view and fill their parent's area with them
// (their common frame: CTitledPaneDlg):
// CListControlDlg over a report list (template 360: band 11119, list 11065) and CRtfControlDlg
// over a read-only text (template 359: band 11119, text 11172). The owner sets the title, creates
// the pane on its window and fills the view through the member.

#include "widgets/CBaseDialogEx.h"

class CColorStatic;
class QPlainTextEdit;
class QTableWidget;

// The band's colours as the palette gives them now: light on top, dark shadow at the bottom, the
// highlighted-text colour for the text.
void SetPaneTitleColors(CColorStatic* title, const QPalette& palette);

// The pane's frame: the caption band over one view, both filling the pane. Create makes the band
// and the view the first time and afterwards only renews the band's text; the band follows the
// palette.
class CTitledPaneDlg : public CBaseDialogEx
{
    Q_OBJECT
public:
    // Makes the pane a child of parent with m_strTitle in its band; false without a parent.
    bool Create(QWidget* parent);

    QString m_strTitle;                  // set before Create
    CColorStatic* m_wndTitle = nullptr;  // the band, object name "11119"

protected:
    // A child widget (no window of its own) of the dialog template, a child of parent when given.
    CTitledPaneDlg(int templateId, QWidget* parent);
    // Makes the view below the band (once, by the first Create).
    virtual QWidget* CreateView() = 0;
    // Places the band over the whole width at the top and the view below it.
    virtual void LayoutChildren();

    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* m_view = nullptr;
};

class CListControlDlg : public CTitledPaneDlg
{
    Q_OBJECT
public:
    // The control id names the pane (its object name) and every click it reports.
    explicit CListControlDlg(int controlId, QWidget* parent = nullptr);

    int ControlId() const { return m_nControlId; }

    // Sizes the last column to fill the list's remaining width (done on the next layout when the
    // list is not yet visible).
    void FitLastColumn();

    QTableWidget* m_wndList = nullptr;   // the report list, object name "11065": full rows, grid lines

Q_SIGNALS:
    // A click in the list: this pane's control id and the row (-1 outside the rows).
    void ListClicked(int controlId, int row);

protected:
    QWidget* CreateView() override;
    // The band and the list placed, then the last column fitted.
    void LayoutChildren() override;

private:
    int m_nControlId;
};

class CRtfControlDlg : public CTitledPaneDlg
{
    Q_OBJECT
public:
    explicit CRtfControlDlg(QWidget* parent = nullptr);

    QPlainTextEdit* m_wndText = nullptr;  // read-only, no line wrap, object name "11172"

protected:
    QWidget* CreateView() override;
};
