#pragma once

// CTabbedPaneX: the tabbed pane that a company-form document shows as one page of the main
// frame's navigation bar: its structure tree and its page bar as tabs on top. When a tab is
// activated, that tab's widget takes the keyboard focus.

#include <QTabWidget>

class CTabbedPaneX : public QTabWidget
{
    Q_OBJECT

public:
    // Object name "372", tabs on top, document-mode tabs; no tab can be closed.
    explicit CTabbedPaneX(QWidget* parent = nullptr);
    ~CTabbedPaneX() override;

    // The control id of the pane.
    static constexpr int kPaneId = 372;

    // The active tab's index; -1 without tabs.
    int GetActiveTab() const { return currentIndex(); }
    // Activates the tab at the index clamped into the tabs (nothing without tabs); the index
    // activated, -1 without tabs.
    int SetActiveTab(int index);

protected:
    // The activated tab's widget receives the focus.
    virtual void OnActivateTab(int index);
};
