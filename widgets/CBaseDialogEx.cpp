#include "widgets/CBaseDialogEx.h"

#include <QDataStream>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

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

int CBaseDialogEx::DialogUnitsX(int units) const
{
    static const QString sample = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int base = (fontMetrics().horizontalAdvance(sample) / 26 + 1) / 2;
    return units * base / 4;
}

int CBaseDialogEx::DialogUnitsY(int units) const
{
    return units * fontMetrics().height() / 8;
}

bool CBaseDialogEx::IsOnAScreen(const QPoint& topLeft)
{
    // The title strip must be reachable: a corner a little inside the window on some screen.
    const QPoint probe = topLeft + QPoint(8, 8);
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().contains(probe))
            return true;
    return false;
}

bool CBaseDialogEx::RestorePlacement(const QByteArray& placement)
{
    // The stored frame rectangle leads the placement bytes (a 32-bit mark, two 16-bit version
    // numbers, then the rectangle); one on no present screen is not used.
    QDataStream stream(placement);
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 mark = 0;
    quint16 major = 0;
    quint16 minor = 0;
    QRect frame;
    stream >> mark >> major >> minor >> frame;
    if (stream.status() != QDataStream::Ok || mark != 0x1D9D0CB || !frame.isValid()
        || !IsOnAScreen(frame.topLeft()))
        return false;
    const QRect before = geometry();
    if (!restoreGeometry(placement)) {
        setGeometry(before);
        return false;
    }
    return true;
}

QMargins CBaseDialogEx::PlacementFrameMargins(const QByteArray& placement)
{
    // The frame rectangle is followed by the window's own (normal) rectangle.
    QDataStream stream(placement);
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 mark = 0;
    quint16 major = 0;
    quint16 minor = 0;
    QRect frame;
    QRect normal;
    stream >> mark >> major >> minor >> frame >> normal;
    if (stream.status() != QDataStream::Ok || mark != 0x1D9D0CB || !frame.isValid() || !normal.isValid()
        || !frame.contains(normal))
        return {};
    return QMargins(normal.left() - frame.left(), normal.top() - frame.top(), frame.right() - normal.right(),
                    frame.bottom() - normal.bottom());
}

void CBaseDialogEx::CenterOnOwner()
{
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    QRect area;
    if (owner && owner->isVisible())
        area = owner->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (!area.isValid())
        return;
    QRect r = frameGeometry();
    r.moveCenter(area.center());
    move(r.topLeft());
}

CBasePageDlg::CBasePageDlg(int templateId, QWidget* owningView) : CBaseDialogEx(templateId, owningView) {}
