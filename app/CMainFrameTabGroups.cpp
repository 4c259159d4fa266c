// The main frame's second tab group: a tabbed area right of the first in a splitter, made when a
// child is placed beside a form and removed when its last child goes.

#include "app/CMainFrame.h"

#include <QMdiArea>
#include <QSplitter>

#include <algorithm>

namespace {

// The width the second group takes beside a form's group of that width.
int TabGroupsSecondWidth(int formGroupWidth)
{
    return formGroupWidth >= 1360 ? 680 : formGroupWidth / 2;
}

} // namespace

int CMainFrame::TabGroupOf(const CChildFrame* child) const
{
    if (!child)
        return -1;
    if (child->mdiArea() == m_mdi)
        return 0;
    if (m_mdiSecond && child->mdiArea() == m_mdiSecond)
        return 1;
    return -1;
}

void CMainFrame::PlaceBesideForm(CChildFrame* child, CChildFrame* form)
{
    if (!child || !form || child == form)
        return;
    const int formGroup = TabGroupOf(form);
    const int childGroup = TabGroupOf(child);
    if (formGroup < 0 || childGroup < 0)
        return;
    auto* splitter = qobject_cast<QSplitter*>(m_mdi->parentWidget());
    if (!splitter)
        return;
    if (!m_mdiSecond) {
        // One group: a new group at the right edge of the form's.
        const int width = m_mdi->width();
        auto* second = new QMdiArea;
        second->setObjectName(QStringLiteral("MdiArea2"));
        second->setViewMode(QMdiArea::TabbedView);
        second->setTabsClosable(true);
        second->setTabsMovable(true);
        second->setDocumentMode(true);
        second->setTabPosition(QTabWidget::North);
        splitter->addWidget(second);
        m_mdiSecond = second;
        // The form's group takes later growth; the new one its share now.
        splitter->setStretchFactor(0, 1);
        splitter->setStretchFactor(1, 0);
        const int right = TabGroupsSecondWidth(width);
        splitter->setSizes({std::max(1, width - right - splitter->handleWidth()), right});
        // The group goes when its last child has gone.
        connect(second, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!m_mdiSecond || !m_mdiSecond->subWindowList().isEmpty())
                        return;
                    QMdiArea* gone = m_mdiSecond;
                    m_mdiSecond = nullptr;
                    gone->hide();
                    gone->deleteLater();
                },
                Qt::QueuedConnection);
        });
    }
    // The child goes to the group the form is not in.
    QMdiArea* target = formGroup == 0 ? m_mdiSecond : m_mdi;
    if (childGroup == (formGroup == 0 ? 1 : 0))
        return;
    QMdiArea* source = child->mdiArea();
    source->removeSubWindow(child);
    target->addSubWindow(child);
    child->showMaximized();
    target->setActiveSubWindow(child);
    // The form stays the active child of its group.
    if (QMdiArea* formArea = form->mdiArea())
        formArea->setActiveSubWindow(form);
}
