// The properties pane of the designer.

#include "widgets/CPropertiesBar.h"

#include "widgets/CMFCPropertyGridCtrlX.h"

CPropertiesBar::CPropertiesBar(QWidget* parent) : QDockWidget(QStringLiteral("Tulajdonságok"), parent)
{
    setObjectName(QStringLiteral("pane_%1").arg(kPaneId));
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable | QDockWidget::DockWidgetClosable);
    m_pGrid = new CMFCPropertyGridCtrlX(this);
    m_pGrid->setObjectName(QStringLiteral("propertyGrid"));
    setWidget(m_pGrid);
    // Room for the names and a usable value column.
    setMinimumWidth(340);
}
