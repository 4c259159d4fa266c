#pragma once

// The error pane "Talált hibák" of a form frame: the findings of one section's content check as
// rows "Rovat megnevezés", "Rovat/Alrovat", "Leírás" with their severity icons; a click on a row
// brings the user to the field concerned. The checked control is kept by its key, and only while
// the pane is shown; the document is reached through a test-report navigator, which the
// document's destructor makes inert, so a click after the document closed does nothing.

#include "document/TestReportNavigator.h"
#include "pages/PageDialogs.h"
#include "widgets/CListPaneDialog.h"

#include <cstdint>
#include <memory>

struct CCheckListRow;
class ICheckListControl;

// What a click on an error row does, over the navigator of the row's document: columns are the
// row's "Rovat megnevezés", "Rovat/Alrovat" and "Leírás" texts.
void NavigateErrorRow(ITestReportNavigator& navigator, const QString& section, const QString& position,
                      const QString& description);

class CErrorListPane : public CListPaneDialog, public IErrorPane
{
    Q_OBJECT
public:
    static constexpr int kPaneId = 377;

    explicit CErrorListPane(QWidget* parent = nullptr);
    ~CErrorListPane() override;

    // IErrorPane: empties the rows and runs the control's check into them (the control is
    // remembered while the pane is visible); true when rows were listed.
    bool CheckControl(CVyxCtrl* control) override;
    int ItemCount() const override;
    void ShowFor(CVyxCtrl* control) override;

    // The rows as the checker fills them.
    ICheckListControl* Rows() const;
    // The whole ControlId of the control shown (0 while hidden or none).
    std::uint32_t RememberedKey() const { return m_nControlKey; }
    // What the navigator adds (bringing the frame forward, page commands through the main frame).
    void SetNavigatorHooks(CTestReportNavigator::Hooks hooks) { m_hooks = std::move(hooks); }
    // A click on a row (item index): navigation over the document of the last check.
    void OnRowClicked(int item);

    // Nothing can be dropped from this pane.
    void* GetDropTarget(QWidget*, const QPoint&) override { return nullptr; }

protected:
    QString StateName() const override { return QStringLiteral("ErrorList"); }
    bool DesignerMode() const override;
    void LayoutBody(const QSize& size) override;
    void hideEvent(QHideEvent* event) override;

private:
    class RowsAdapter;
    std::unique_ptr<RowsAdapter> m_pRows;
    std::unique_ptr<CTestReportNavigator> m_pNavigator;
    CTestReportNavigator::Hooks m_hooks;
    std::uint32_t m_nControlKey = 0;
};
