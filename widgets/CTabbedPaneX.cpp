/*
 * Routes tab changes, whether clicked or set by code, through OnActivateTab, which hands the focus
 * to the page.
 */
#include "widgets/CTabbedPaneX.h"

#include <algorithm>

CTabbedPaneX::CTabbedPaneX(QWidget* parent) : QTabWidget(parent)
{
    setObjectName(QString::number(kPaneId));
    setTabPosition(QTabWidget::North);
    setDocumentMode(true);
    setTabsClosable(false);
    setMovable(false);
    connect(this, &QTabWidget::currentChanged, this, [this](int index) { OnActivateTab(index); });
}

CTabbedPaneX::~CTabbedPaneX() = default;

int CTabbedPaneX::SetActiveTab(int index)
{
    if (count() == 0)
        return -1;
    // A stored index from another layout (or a hand-edited profile) still names a tab.
    const int clamped = std::clamp(index, 0, count() - 1);
    // QTabWidget emits currentChanged only when the index really changes, so a request for the tab
    // already showing calls OnActivateTab directly to move the focus.
    if (clamped == currentIndex())
        OnActivateTab(clamped);
    else
        setCurrentIndex(clamped);
    return clamped;
}

void CTabbedPaneX::OnActivateTab(int index)
{
    if (QWidget* page = widget(index))
        page->setFocus(Qt::OtherFocusReason);
}
