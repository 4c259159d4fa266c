#pragma once

// The program's automation service on the user's session bus: the bus name
// "Quillon.Application", the root object "/Quillon/Application" that makes one automation object
// (`CQuillonApplication`) per CreateObject call, the members of "Quillon.IQuillonApplication" on
// each object and the events of "Quillon._IQuillonApplicationEvents", sent only to the object's
// advised callers. Every call is answered from the main loop after the member ran, so the window
// keeps painting while a caller waits; only callers of the program's own user are served. The
// interfaces are described in resources/dbus/Quillon.Application.xml, which introspection returns.

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class CAppHostLink;
class CMainFrame;
class CQuillonAutomation;
class QDBusMessage;
class QDBusServiceWatcher;

// One automation object: no state of its own besides its clients and sinks; every member works
// on the main frame and its documents. Documents it opened name it as their owner.
class CQuillonApplication : public QObject
{
    Q_OBJECT
public:
    enum class Event { CloseDoc = 1, SaveAsDoc = 2, SaveDoc = 3 };

    CQuillonApplication(CQuillonAutomation& server, const QString& path);
    ~CQuillonApplication() override;

    const QString& Path() const { return m_path; }

    // The members (all but GetShow, SetShow and Close first show a hidden main window maximised).
    bool GetShow() const;
    void SetShow(int value);
    void Close();
    bool OpenFile(const QString& fileName, const QString& params);
    bool OpenXmlFile(const QString& fileName);
    int OpenFromTovik(const QString& fejlec, const QString& documentFile, int editable);
    void SetFilenameAndTitle(const QString& oldFileName, const QString& newFileName, const QString& title);
    bool OpenAndFillFromTovik(const QString& fejlec, const QString& urlapFile, const QString& eredmenyFile,
                              const QString& ertekek);

    // The event to each advised caller once, in the order they advised; failures are ignored.
    void Fire(Event event, const QString& path);

    // Clients (unique bus names) that hold the object, and the advised ones in their order.
    const std::set<QString>& Clients() const { return m_clients; }
    const std::vector<QString>& Sinks() const { return m_sinks; }

private:
    friend class CQuillonAutomation;
    CMainFrame* Frame() const;
    void ShowMaximised() const;
    // The members that open or rename first show a hidden main window maximised.
    void ShowIfHidden() const;

    CQuillonAutomation& m_server;
    QString m_path;
    std::set<QString> m_clients;
    std::vector<QString> m_sinks;
    int m_busy = 0;        // members running (a nested loop may run another call meanwhile)
    bool m_ending = false; // the last client went while a member ran: ends when it returns
};

class CQuillonAutomation : public QObject
{
    Q_OBJECT
public:
    static constexpr char16_t kServiceName[] = u"Quillon.Application";
    static constexpr char16_t kRootPath[] = u"/Quillon/Application";
    static constexpr char16_t kFactoryInterface[] = u"Quillon.Application";
    static constexpr char16_t kInterface[] = u"Quillon.IQuillonApplication";
    static constexpr char16_t kEventsInterface[] = u"Quillon._IQuillonApplicationEvents";

    // The service over a bus connection (the program passes the session bus); frame gives the
    // main frame the members work on (null: members that need it report failure).
    CQuillonAutomation(const QDBusConnection& connection, std::function<CMainFrame*()> frame);
    ~CQuillonAutomation() override;

    // Registers the root object and takes the bus name. False (nothing left registered) when the
    // connection is no bus connection or the name or path is taken.
    bool Register();
    // Gives the name back and removes every object; the objects end.
    void Unregister();
    bool IsRegistered() const { return m_registered; }

    // The uid of a caller, asked of the bus; tests replace it. A failed lookup refuses the call.
    using UidLookup = std::function<void(const QString& uniqueName, std::function<void(bool ok, uint uid)> done)>;
    void SetUidLookup(UidLookup lookup) { m_uidLookup = std::move(lookup); }

    // Called (from the main loop) once the last object has ended while the main window was never
    // shown and no document is open: an automation start that nobody uses any more ends. Unset:
    // the program runs on.
    void SetEndWhenUnused(std::function<void()> end);
    // True once the main window has been shown (by a member, by SetShow, by a second start).
    bool WindowEverShown() const { return m_windowShown; }

    // The living objects by path.
    const std::map<QString, QPointer<CQuillonApplication>>& Objects() const { return m_objects; }
    CMainFrame* Frame() const { return m_frame ? m_frame() : nullptr; }
    QDBusConnection& Connection() { return m_connection; }

    // The interface description of a path (the <interface> elements and child nodes); empty for
    // a path that is not ours.
    QString Introspect(const QString& path) const;
    // Handles one call to the root or an object path; the answer goes out when the member ran.
    void HandleCall(const QDBusMessage& message);

    // Documents' events (platform::HostLink()) go to the automation object that owns them.
    static void InstallEventSender(CAppHostLink& link);

    // The introspection text of the whole service (resources/dbus/Quillon.Application.xml).
    static QString InterfaceXml();

private:
    class BusObject;
    void Dispatch(const QDBusMessage& message);
    void Reply(const QDBusMessage& reply);
    void AddClient(CQuillonApplication& object, const QString& client);
    // The client no longer holds the object (Release, or it left the bus).
    void DropClient(CQuillonApplication& object, const QString& client);
    void OnClientGone(const QString& client);
    void EndObject(CQuillonApplication& object);
    // Watches the main window for its first showing.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void WatchFrame();
    // Whether the program is unused: no object, window never shown, no document.
    bool Unused() const;

    QDBusConnection m_connection;
    std::function<CMainFrame*()> m_frame;
    std::unique_ptr<BusObject> m_busObject;
    std::unique_ptr<QDBusServiceWatcher> m_watcher;
    std::map<QString, QPointer<CQuillonApplication>> m_objects;
    std::map<QString, uint> m_uidCache; // unique names are never reused on a bus
    UidLookup m_uidLookup;
    int m_nextObject = 1;
    bool m_registered = false;
    bool m_nameTaken = false;
    std::function<void()> m_endWhenUnused;
    QPointer<QObject> m_watchedFrame;
    bool m_windowShown = false;
};
