#include "widgets/CBaseDialogEx.h"

#include <QKeyEvent>

CBaseDialogEx::CBaseDialogEx(int templateId, QWidget* parent)
    : QDialog(parent), m_templateId(templateId)
{
}

void CBaseDialogEx::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !m_bCloseOnEsc) {
        event->accept(); // no dialog of the program closes on Esc
        return;
    }
    QDialog::keyPressEvent(event);
}

CBasePageDlg::CBasePageDlg(int templateId, QWidget* owningView) : CBaseDialogEx(templateId, owningView) {}
