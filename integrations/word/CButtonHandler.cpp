/*
 * Forwards the clicks of at most one QAction to the owner view. Advise makes the connection, Click
 * sends the message and waits for its handling, and Unadvise ends the link, also on destruction.
 */
#include "integrations/word/CButtonHandler.h"

#include "platform/NamedMessages.h"

#include <QAction>
#include <QCoreApplication>
#include <QWidget>

CButtonHandler::CButtonHandler(QWidget* ownerView, QObject* parent) : QObject(parent), m_ownerView(ownerView) {}

CButtonHandler::~CButtonHandler()
{
    Unadvise();
}

int CButtonHandler::ButtonClickMessage()
{
    // Registered at the first call; later calls reuse the number.
    static const int message = platform::RegisterNamedMessage(QStringLiteral("RM_BUTTONCLICK"));
    return message;
}

bool CButtonHandler::Advise(QAction* button)
{
    if (!button)
        return false;
    // Without this, advising the same button twice would send each click twice.
    Unadvise();
    m_button = button;
    m_connection = connect(button, &QAction::triggered, this, [this] {
        if (m_button)
            Click(m_button);
    });
    return true;
}

void CButtonHandler::Unadvise()
{
    if (m_connection)
        disconnect(m_connection);
    m_connection = {};
    m_button = nullptr;
}

void CButtonHandler::Click(QAction* button)
{
    // The guarded pointer turns null when the view is destroyed, so late clicks are dropped.
    if (!button || !m_ownerView)
        return;
    // Sent, so the caption on this stack outlives the handling.
    const QString caption = button->text();
    platform::CNamedMessageEvent event(ButtonClickMessage(), reinterpret_cast<std::uintptr_t>(&caption), 0);
    QCoreApplication::sendEvent(m_ownerView, &event);
}
