#include "app/CMainFrame.h"

#include <QMdiArea>

CMainFrame::CMainFrame(const QString& displayName, QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(displayName);
    auto* area = new QMdiArea(this);
    area->setObjectName(QStringLiteral("MdiArea"));
    setCentralWidget(area);
    resize(1024, 720);
}
