/*
 * Keeps a brush and shows it by giving the viewport a Window palette entry with automatic fill;
 * without a brush the fill is turned off and that palette dropped.
 */
#include "widgets/CBaseView.h"

#include <QPalette>

CBaseView::CBaseView(QWidget* parent) : QScrollArea(parent) {}

CBaseView::~CBaseView() = default;

void CBaseView::SetBackgroundBrush(const QBrush& brush)
{
    m_brush = brush;
    QWidget* area = viewport();
    if (!area)
        return;
    if (brush.style() == Qt::NoBrush) {
        area->setAutoFillBackground(false);
        area->setPalette(QPalette());
        return;
    }
    QPalette palette = area->palette();
    palette.setBrush(QPalette::Window, brush);
    area->setPalette(palette);
    area->setAutoFillBackground(true);
}
