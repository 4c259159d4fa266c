/*
 * Forwards document events, block exchanges and manager commands to callbacks that are installed
 * one by one at run time. Each call first tests its callback, so parts may be installed in any
 * order, replaced later or left out. Without its callback an event is dropped, an exchange answers
 * NotAvailable and the remaining calls answer false. The object keeps no other state than these
 * callbacks, so whatever they capture must live as long as they stay installed.
 */
#pragma once

// The program's link to the peers that open documents from outside (see platform/HostLink.h):
// each part is installed by the code that speaks to that peer (the automation service, the
// exchange with the older document program, the document manager); a part not installed fails
// quietly.

#include "platform/HostLink.h"

#include <functional>

class CAppHostLink : public platform::IHostLink
{
public:
    enum class Event { Save, SaveAs, Close };
    using EventSender = std::function<void(Event event, QObject* owner, const QString& path)>;
    using Exchanger = std::function<ExchangeResult(const QString& blockText, const QString& command, QString& answer)>;
    using Requester = std::function<bool(const QString& command, QString* reply)>;
    using ManagerState = std::function<bool()>;
    using ManagerCommand = std::function<bool(int code, const QString& parameters, QString* reply)>;

    void SetEventSender(EventSender sender) { m_events = std::move(sender); }
    void SetExchanger(Exchanger exchanger) { m_exchange = std::move(exchanger); }
    void SetRequester(Requester requester) { m_request = std::move(requester); }
    // The state query and the command are set together, so both speak of the same manager.
    void SetManager(ManagerState connected, ManagerCommand command)
    {
        m_managerConnected = std::move(connected);
        m_managerCommand = std::move(command);
    }

    void FireSaveDoc(QObject* owner, const QString& path) override { Send(Event::Save, owner, path); }
    void FireSaveAsDoc(QObject* owner, const QString& path) override { Send(Event::SaveAs, owner, path); }
    void FireCloseDoc(QObject* owner, const QString& path) override { Send(Event::Close, owner, path); }
    ExchangeResult Exchange(const QString& blockText, const QString& command, QString& answer) override
    {
        // Cleared before the callback is tested, so the caller never reads an old answer after
        // NotAvailable.
        answer.clear();
        return m_exchange ? m_exchange(blockText, command, answer) : ExchangeResult::NotAvailable;
    }
    bool Request(const QString& command, QString* reply) override
    {
        if (reply)
            reply->clear();
        // The reply is optional and already empty here, even when no requester is installed.
        return m_request && m_request(command, reply);
    }
    bool ManagerConnected() const override { return m_managerConnected && m_managerConnected(); }
    bool ManagerExecute(int code, const QString& parameters, QString* reply) override
    {
        // The reply is handed through as it is; with no command installed it keeps what the caller
        // put in it.
        return m_managerCommand && m_managerCommand(code, parameters, reply);
    }

private:
    void Send(Event event, QObject* owner, const QString& path)
    {
        // An event without an owner is dropped, so the installed sender can rely on a non-null
        // owner.
        if (owner && m_events)
            m_events(event, owner, path);
    }

    EventSender m_events;
    Exchanger m_exchange;
    Requester m_request;
    ManagerState m_managerConnected;
    ManagerCommand m_managerCommand;
};
