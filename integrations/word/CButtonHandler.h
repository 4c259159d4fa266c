#pragma once

// The sink of one toolbar button: each click is sent (not posted) to the owner view as the
// named message "RM_BUTTONCLICK", its wParam pointing to the button's caption, which lives
// until the send returns.

#include <QObject>
#include <QPointer>

class QAction;
class QWidget;

class CButtonHandler : public QObject
{
    Q_OBJECT
public:
    // The owner view may be null: clicks are then accepted and nothing is sent.
    explicit CButtonHandler(QWidget* ownerView, QObject* parent = nullptr);
    ~CButtonHandler() override;

    // Connects to the button's clicks; false for a null button. A held button is let go first.
    bool Advise(QAction* button);
    // Lets the button go; nothing when none is held.
    void Unadvise();
    // One click of the button: the caption to the owner view.
    void Click(QAction* button);

    // The number of "RM_BUTTONCLICK".
    static int ButtonClickMessage();

private:
    QPointer<QWidget> m_ownerView;
    QPointer<QAction> m_button;
    QMetaObject::Connection m_connection;
};
