/*
 * Serves the program's automation objects over D-Bus and carries each member call through to the
 * main frame. A message enters at the virtual bus object, HandleCall admits it once the caller's
 * uid is known to be the program's own, and Dispatch runs the member and sends the reply. Dispatch
 * alone makes automation objects; their lifetime follows the set of clients holding them, and ends
 * through Release, the client leaving the bus, or Unregister. Document events travel the other
 * way, from the host link through the owning object to its sinks. Members may run nested event
 * loops, so frames and objects are held by QPointer and an object in use is deleted only after its
 * last running member returns.
 */
#include "app/CQuillonApplication.h"

#include "app/CAppHostLink.h"
#include "app/CCommandLine.h"
#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"
#include "core/Trace.h"
#include "document/FormContext.h"
#include "platform/BaseDoc.h"
#include "platform/Document.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <utility>

#include <unistd.h>

// Raw bytes of the service description. The size comes separately, so InterfaceXml relies on no
// terminating zero.
extern const unsigned char kAutomationInterfaceXml[];
extern const std::size_t kAutomationInterfaceXmlSize;

namespace {

// Standard D-Bus error names, so that a caller can tell a refusal from a wrong path, member or
// argument list whatever binding it uses.
const QString kAutomationDenied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
const QString kAutomationUnknownObject = QStringLiteral("org.freedesktop.DBus.Error.UnknownObject");
const QString kAutomationUnknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
const QString kAutomationInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");

// The members of an automation object and the signature of their arguments.
struct AutomationMember
{
    // Compared with the member name of the message exactly, case included.
    const char* name;
    // D-Bus type codes: "s" is a string, "i" a 32-bit integer, empty means no arguments. "ssi" is
    // thus two strings followed by an integer.
    const char* signature;
};
// Dispatch checks a call against this table before running anything. A new member needs an entry
// here and a branch in Dispatch: without the entry it is answered as unknown, without the branch
// it is answered with an empty success reply. The argument positions read in the branch must agree
// with the signature.
constexpr AutomationMember kAutomationMembers[] = {
    {"GetShow", ""},           {"SetShow", "i"},         {"Close", ""},
    {"OpenFile", "ss"},        {"OpenXmlFile", "s"},     {"OpenFromTovik", "ssi"},
    {"SetFilenameAndTitle", "sss"}, {"OpenAndFillFromTovik", "ssss"},
    {"Advise", ""},            {"Unadvise", ""},         {"Release", ""},
};

// The <interface> element of the given name in the service's description, with its indentation.
QString AutomationInterfaceElement(const QString& xml, const QString& name)
{
    // The search is literal, closing quote and bracket included, so the element is found only if
    // name is its sole attribute and is written exactly this way in the description.
    const QString open = QStringLiteral("<interface name=\"%1\">").arg(name);
    const qsizetype at = xml.indexOf(open);
    if (at < 0)
        return {};
    const QString close = QStringLiteral("</interface>");
    const qsizetype end = xml.indexOf(close, at);
    if (end < 0)
        return {};
    // The closing tag is part of the result: with the element at 100 and its closing tag at 400,
    // 400 + 12 - 100 = 312 characters are taken. The two leading spaces restore the indentation
    // that lies before the match.
    return QStringLiteral("  ") + xml.mid(at, end + close.size() - at) + u'\n';
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The object on the bus

class CQuillonAutomation::BusObject final : public QDBusVirtualObject
{
public:
    explicit BusObject(CQuillonAutomation& server) : m_server(server) {}
    QString introspect(const QString& path) const override { return m_server.Introspect(path); }
    // The return value tells the library who answers: false leaves the message to it, true
    // promises a reply from the service. The reply may come long after this returns, since the uid
    // lookup is asynchronous; a refused call is also claimed, because its error reply is sent by
    // HandleCall.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        // Introspection and the other standard interfaces are the library's.
        const QString iface = message.interface();
        // D-Bus lets a caller leave out the interface; such a call is accepted, and path and
        // member alone decide what it means.
        if (!iface.isEmpty() && iface != QString::fromUtf16(kFactoryInterface) &&
            iface != QString::fromUtf16(kInterface))
            return false;
        m_server.HandleCall(message);
        return true;
    }

private:
    CQuillonAutomation& m_server;
};

// ---------------------------------------------------------------------------------------------
// CQuillonApplication

CQuillonApplication::CQuillonApplication(CQuillonAutomation& server, const QString& path)
    : QObject(&server), m_server(server), m_path(path)
{
    setObjectName(path);
}

CQuillonApplication::~CQuillonApplication()
{
    // The documents it opened stay open without an owner: they send no more events. A window
    // closed but not yet deleted still closes its document later, so every child is looked at.
    if (CMainFrame* frame = Frame())
        for (CChildFrame* child : frame->findChildren<CChildFrame*>())
            if (auto* base = dynamic_cast<platform::CBaseDoc*>(child->Document()); base && base->m_pOwner == this)
                base->m_pOwner = nullptr;
}

CMainFrame* CQuillonApplication::Frame() const
{
    return m_server.Frame();
}

void CQuillonApplication::ShowMaximised() const
{
    CMainFrame* frame = Frame();
    if (!frame)
        return;
    // Without a window manager "maximised" means nothing: the window takes the screen itself.
    if (QScreen* screen = frame->screen())
        frame->setGeometry(screen->availableGeometry());
    frame->showMaximized();
}

// A window already visible keeps its size and state; Qt counts a minimised one as visible, so it
// stays minimised.
void CQuillonApplication::ShowIfHidden() const
{
    CMainFrame* frame = Frame();
    if (frame && !frame->isVisible())
        ShowMaximised();
}

bool CQuillonApplication::GetShow() const
{
    CMainFrame* frame = Frame();
    return frame && frame->isVisible();
}

// Only -1 shows the window; every other value hides it, 1 as well as 0. Showing also maximises a
// window that is already visible.
void CQuillonApplication::SetShow(int value)
{
    if (value == -1) {
        ShowMaximised();
    } else if (CMainFrame* frame = Frame()) {
        frame->hide();
    }
}

void CQuillonApplication::Close()
{
    CMainFrame* frame = Frame();
    if (!frame)
        return;
    // Read before close(), since a closed window is hidden in any case and the two situations
    // could no longer be told apart. If the close is refused, close() returns false and the
    // program runs on. The quit is queued, so the running member can return and its reply be sent
    // first.
    const bool wasVisible = frame->isVisible();
    // A hidden window's close does not end the main loop by itself: the program ends as if its
    // window had been closed by the user.
    if (frame->close() && !wasVisible)
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

namespace {

// The owner of a document opened for this object; the frame records it too.
// A document that has an owner already keeps it (one opened before by another call or host).
void AutomationSetOwner(platform::CDocument* document, QObject* owner)
{
    // A null document from a failed open fails the cast and is passed over, so callers need not
    // test first.
    if (auto* base = dynamic_cast<platform::CBaseDoc*>(document); base && !base->m_pOwner)
        base->m_pOwner = owner;
}

} // namespace

// Takes the title and the origin from params, read as command line text, while the file opened is
// always fileName. With no application instance the text is split and parsed here instead. Unlike
// the two Tovik open members, this one does not make the object the document's owner.
bool CQuillonApplication::OpenFile(const QString& fileName, const QString& params)
{
    ShowIfHidden();
    QPointer<CMainFrame> frame = Frame();
    if (!frame)
        return false;
    QString path;
    QString title;
    int origin = eDocOriginSystem;
    if (CKvrEditorApp* app = CKvrEditorApp::Instance()) {
        app->ProcessCmdParam(path, title, &origin, &params, true);
    } else {
        const CCmdParams parsed = ParseCmdParams(SplitCommandLine(params), true);
        title = parsed.title;
        origin = parsed.origin;
    }
    return frame->FileOpen(fileName, title, origin, {}, nullptr) != nullptr;
}

bool CQuillonApplication::OpenXmlFile(const QString& fileName)
{
    ShowIfHidden();
    CMainFrame* frame = Frame();
    return frame && frame->FileOpenThrowXml(fileName) != 0;
}

// Booleans cross this member as integers with -1 for true: editable -1 opens for editing, any
// other value, 1 included, requests read-only, and the result is -1 for an opened document and 0
// otherwise. The text in fejlec becomes the document's title.
int CQuillonApplication::OpenFromTovik(const QString& fejlec, const QString& documentFile, int editable)
{
    ShowIfHidden();
    QPointer<CMainFrame> frame = Frame();
    if (!frame)
        return 0;
    // The next document made takes the switch over; one that is never made (a failed open, a
    // kind that ignores it) must not leave it set for a later form.
    CFormContext::Get().RequestOpenReadOnly(editable != -1);
    platform::CDocument* doc = frame->FileOpen(documentFile, fejlec, eDocOriginAutomation, {}, this);
    CFormContext::Get().RequestOpenReadOnly(false);
    AutomationSetOwner(doc, this);
    return doc ? -1 : 0;
}

void CQuillonApplication::SetFilenameAndTitle(const QString& oldFileName, const QString& newFileName,
                                              const QString& title)
{
    ShowIfHidden();
    if (CMainFrame* frame = Frame())
        frame->SetFilenameAndTitle(oldFileName, newFileName, title);
}

// Opens the form under its own path, fills it, and only then gives it the result's file name and
// title. The order matters: the filling addresses the document by urlapFile, the name it loses in
// the last step.
bool CQuillonApplication::OpenAndFillFromTovik(const QString& fejlec, const QString& urlapFile,
                                               const QString& eredmenyFile, const QString& ertekek)
{
    ShowIfHidden();
    QPointer<CMainFrame> frame = Frame();
    if (!frame)
        return false;
    // A form open already is not filled over: its own values would be lost.
    if (frame->ChildOfPath(urlapFile))
        return false;
    platform::CDocument* doc = frame->FileOpen(urlapFile, {}, eDocOriginAutomation, {}, this);
    // The frame is tested again because opening may run an event loop in which the main window
    // goes away; the QPointer is then null.
    if (!doc || !frame)
        return false;
    AutomationSetOwner(doc, this);
    frame->FillDocumentFromValues(urlapFile, ertekek);
    // Filling may outlive the window in the same way, so the renaming is done only if the frame is
    // still there.
    if (frame)
        frame->SetFilenameAndTitle(urlapFile, eredmenyFile, fejlec);
    return true;
}

// Sends one signal per sink, addressed to that connection alone, so other programs on the bus do
// not receive it. The signal comes from this object's path and carries the document path as its
// only argument; a client with several objects can tell them apart by the sender path.
void CQuillonApplication::Fire(Event event, const QString& path)
{
    const char* name = event == Event::CloseDoc ? "CloseDocToTovik"
                       : event == Event::SaveAsDoc ? "SaveAsDocToTovik"
                                                   : "SaveDocToTovik";
    // A copy: nothing that sending does may change the list walked.
    const std::vector<QString> sinks = m_sinks;
    for (const QString& sink : sinks) {
        QDBusMessage signal = QDBusMessage::createTargetedSignal(
            sink, m_path, QString::fromUtf16(CQuillonAutomation::kEventsInterface), QString::fromLatin1(name));
        signal << path;
        if (!m_server.Connection().send(signal))
            TracePrint(u"Event %S not sent to %s", QByteArray(name), sink);
    }
}

// ---------------------------------------------------------------------------------------------
// CQuillonAutomation

CQuillonAutomation::CQuillonAutomation(const QDBusConnection& connection, std::function<CMainFrame*()> frame)
    : m_connection(connection), m_frame(std::move(frame)), m_busObject(std::make_unique<BusObject>(*this))
{
    // The default lookup asks the bus daemon without blocking, so the window stays responsive
    // while the answer is awaited. The watcher is a child of the service and the service is the
    // connection's context, so an answer arriving after its destruction calls nothing.
    m_uidLookup = [this](const QString& name, std::function<void(bool, uint)> done) {
        QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("/org/freedesktop/DBus"),
                                                          QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("GetConnectionUnixUser"));
        ask << name;
        auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(ask), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                    const QDBusPendingReply<uint> reply = *finished;
                    finished->deleteLater();
                    // The callback runs for a failure too, with false and uid 0; otherwise the
                    // waiting call would never be answered.
                    done(!reply.isError(), reply.isError() ? 0u : reply.value());
                });
    };
}

// The objects must end here, while m_frame still exists: their destructors ask the service for the
// frame. Left to the child deletion in QObject's destructor, they would run after the members of
// this class are gone.
CQuillonAutomation::~CQuillonAutomation()
{
    Unregister();
}

QString CQuillonAutomation::InterfaceXml()
{
    return QString::fromUtf8(reinterpret_cast<const char*>(kAutomationInterfaceXml),
                             qsizetype(kAutomationInterfaceXmlSize));
}

// The object goes up before the name is taken, so a client that sees the name appear finds the
// root object ready. A second call on a registered service changes nothing and returns true.
bool CQuillonAutomation::Register()
{
    CTraceScope scope(u"CQuillonAutomation::Register");
    if (m_registered)
        return true;
    // Only a bus: a peer-to-peer connection has no bus daemon to name the callers.
    if (!m_connection.isConnected() || !m_connection.interface()) {
        TracePrint(u"No session bus");
        return false;
    }
    const QString root = QString::fromUtf16(kRootPath);
    // SubPath routes every path below the root to the same bus object, so the automation objects
    // made later need no registration of their own.
    if (!m_connection.registerVirtualObject(root, m_busObject.get(), QDBusConnection::SubPath)) {
        TracePrint(u"Object path taken: %s", root);
        return false;
    }
    if (!m_connection.registerService(QString::fromUtf16(kServiceName))) {
        TracePrint(u"Bus name taken: %s", QString::fromUtf16(kServiceName));
        // Takes the object down again, so that a failed start leaves nothing behind and Register
        // can be tried anew.
        m_connection.unregisterObject(root, QDBusConnection::UnregisterTree);
        return false;
    }
    m_nameTaken = true;
    m_watcher = std::make_unique<QDBusServiceWatcher>();
    m_watcher->setConnection(m_connection);
    // A client's unique name vanishes when its connection ends, so this also catches a client that
    // crashes or quits without Release.
    m_watcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(m_watcher.get(), &QDBusServiceWatcher::serviceUnregistered, this,
            [this](const QString& name) { OnClientGone(name); });
    m_registered = true;
    return true;
}

// Can be called repeatedly or after a failed Register, since each part is undone only if its flag
// is set. Without the watcher, AddClient records clients but no longer watches them.
void CQuillonAutomation::Unregister()
{
    if (m_registered)
        m_connection.unregisterObject(QString::fromUtf16(kRootPath), QDBusConnection::UnregisterTree);
    if (m_nameTaken)
        m_connection.unregisterService(QString::fromUtf16(kServiceName));
    m_registered = false;
    m_nameTaken = false;
    m_watcher.reset();
    // The map is emptied before the first object is deleted, so anything run by the destructors
    // finds no half-deleted entries. A QPointer whose object has already gone gives null, which
    // delete accepts.
    const auto objects = std::exchange(m_objects, {});
    for (const auto& [path, object] : objects)
        delete object.data();
}

// The root lists one child node per object, which lets a browsing tool walk from the root to each
// of them; an object path gives its call and event interfaces.
QString CQuillonAutomation::Introspect(const QString& path) const
{
    const QString xml = InterfaceXml();
    const QString root = QString::fromUtf16(kRootPath);
    if (path == root) {
        QString text = AutomationInterfaceElement(xml, QString::fromUtf16(kFactoryInterface));
        // Child nodes are named relative to the root: with the 20 characters of
        // "/Quillon/Application", mid(21) turns "/Quillon/Application/3" into "3".
        for (const auto& [objectPath, object] : m_objects)
            text += QStringLiteral("  <node name=\"%1\"/>\n").arg(objectPath.mid(root.size() + 1));
        return text;
    }
    if (m_objects.count(path) == 0)
        return {};
    return AutomationInterfaceElement(xml, QString::fromUtf16(kInterface)) +
           AutomationInterfaceElement(xml, QString::fromUtf16(kEventsInterface));
}

void CQuillonAutomation::Reply(const QDBusMessage& reply)
{
    // A caller that left meanwhile gets nothing; that is no error of ours.
    m_connection.send(reply);
}

// Admits a call only when the bus vouches for a caller of the program's own uid, then passes it to
// Dispatch. Every path through here ends in a reply, unless the service is destroyed while the
// lookup is pending.
void CQuillonAutomation::HandleCall(const QDBusMessage& message)
{
    const QString sender = message.service();
    if (sender.isEmpty()) {
        Reply(message.createErrorReply(kAutomationDenied, QStringLiteral("Unknown caller")));
        return;
    }
    QPointer<CQuillonAutomation> self(this);
    // The message is captured by value because the answer may come after the delivery has
    // returned. The guard covers both ways of arriving here, lookup and timer.
    auto decide = [self, message](bool ok, uint uid) {
        if (!self)
            return;
        // The ok flag must be tested besides the uid: a failed lookup reports uid 0, which would
        // match when the program itself runs as root.
        if (!ok || uid != uint(::getuid())) {
            TracePrint(u"Automation call refused: %s (uid %d)", message.service(), int(uid));
            self->Reply(message.createErrorReply(kAutomationDenied, QStringLiteral("Caller of another user")));
            return;
        }
        self->Dispatch(message);
    };
    const auto known = m_uidCache.find(sender);
    if (known != m_uidCache.end()) {
        // Answered from the main loop, never inside the bus library's delivery.
        const uint uid = known->second;
        QTimer::singleShot(0, this, [decide, uid] { decide(true, uid); });
        return;
    }
    m_uidLookup(sender, [self, sender, decide](bool ok, uint uid) {
        // A foreign uid is remembered as well, so further calls of that caller are refused without
        // asking again. A failed lookup is not stored, and the next call asks anew.
        if (self && ok)
            self->m_uidCache[sender] = uid;
        decide(ok, uid);
    });
}

// Runs one admitted call. The root knows only CreateObject; every other path must be a living
// object, and member and signature are checked before anything is executed.
void CQuillonAutomation::Dispatch(const QDBusMessage& message)
{
    // Done on each call because the main frame may have been created or replaced since the last
    // one, and its showing must not be missed.
    WatchFrame();
    const QString path = message.path();
    const QString member = message.member();
    const QString sender = message.service();
    if (path == QString::fromUtf16(kRootPath)) {
        if (member != u"CreateObject") {
            Reply(message.createErrorReply(kAutomationUnknownMethod, member));
            return;
        }
        if (!message.signature().isEmpty()) {
            Reply(message.createErrorReply(kAutomationInvalidArgs, message.signature()));
            return;
        }
        // Numbers rise and are not given out again, so a client still using the path of an ended
        // object gets an unknown object error instead of reaching somebody else's newer one.
        const QString objectPath = QStringLiteral("%1/%2").arg(QString::fromUtf16(kRootPath)).arg(m_nextObject++);
        auto* object = new CQuillonApplication(*this, objectPath);
        m_objects[objectPath] = object;
        // The creator becomes the first client before it learns the path, so the object is held
        // from the start.
        AddClient(*object, sender);
        Reply(message.createReply(QVariant::fromValue(QDBusObjectPath(objectPath))));
        return;
    }
    const auto found = m_objects.find(path);
    if (found == m_objects.end() || !found->second) {
        Reply(message.createErrorReply(kAutomationUnknownObject, path));
        return;
    }
    const AutomationMember* known = nullptr;
    for (const AutomationMember& candidate : kAutomationMembers)
        if (member == QLatin1String(candidate.name))
            known = &candidate;
    if (!known) {
        Reply(message.createErrorReply(kAutomationUnknownMethod, member));
        return;
    }
    // Without this check a wrongly typed argument would be converted quietly: SetShow with the
    // string "x" would read as 0 and hide the window.
    if (message.signature() != QLatin1String(known->signature)) {
        Reply(message.createErrorReply(kAutomationInvalidArgs,
                                       QStringLiteral("%1 takes (%2)").arg(member, QLatin1String(known->signature))));
        return;
    }

    // The object can be deleted while its member runs, for instance by Unregister from a nested
    // loop, so it is looked at again before m_busy is touched.
    QPointer<CQuillonApplication> object = found->second;
    const QVariantList in = message.arguments();
    auto text = [&in](int i) { return in.value(i).toString(); };
    QVariantList out;
    // From here until the matching decrement, DropClient only marks the object as ending. A sole
    // client's Release shows it: the count is 1, so m_ending is set, the count falls to 0 below
    // and EndObject runs, all before the reply goes out.
    ++object->m_busy;
    if (member == u"GetShow") {
        out << object->GetShow();
    } else if (member == u"SetShow") {
        object->SetShow(in.value(0).toInt());
    } else if (member == u"Close") {
        object->Close();
    } else if (member == u"OpenFile") {
        out << object->OpenFile(text(0), text(1));
    } else if (member == u"OpenXmlFile") {
        out << object->OpenXmlFile(text(0));
    } else if (member == u"OpenFromTovik") {
        out << object->OpenFromTovik(text(0), text(1), in.value(2).toInt());
    } else if (member == u"SetFilenameAndTitle") {
        object->SetFilenameAndTitle(text(0), text(1), text(2));
    } else if (member == u"OpenAndFillFromTovik") {
        out << object->OpenAndFillFromTovik(text(0), text(1), text(2), text(3));
    } else if (member == u"Advise") {
        std::vector<QString>& sinks = object->m_sinks;
        // A caller that advises twice is stored once and so gets each event once.
        if (std::find(sinks.begin(), sinks.end(), sender) == sinks.end())
            sinks.push_back(sender);
        // Advising also holds the object, even for a caller that did not create it. Unadvise ends
        // only the events; the hold stays until Release or the client's departure.
        AddClient(*object, sender);
    } else if (member == u"Unadvise") {
        std::erase(object->m_sinks, sender);
    } else if (member == u"Release") {
        DropClient(*object, sender);
    }
    // A member may have run a nested loop in which the last client went: the object ends now.
    if (object) {
        --object->m_busy;
        if (object->m_ending && object->m_busy == 0)
            EndObject(*object);
    }
    // Sent even if the object has ended, since the message holds all that the reply needs. Members
    // without a result leave the list empty.
    Reply(message.createReply(out));
}

// Holding is a set, not a count: however often a client creates or advises, one Release lets go of
// the object.
void CQuillonAutomation::AddClient(CQuillonApplication& object, const QString& client)
{
    object.m_clients.insert(client);
    if (m_watcher && !m_watcher->watchedServices().contains(client))
        m_watcher->addWatchedService(client);
}

// Must be the caller's last use of the object unless it holds a QPointer, because the object may
// be deleted here.
void CQuillonAutomation::DropClient(CQuillonApplication& object, const QString& client)
{
    object.m_clients.erase(client);
    std::erase(object.m_sinks, client);
    if (!object.m_clients.empty())
        return;
    if (object.m_busy > 0)
        object.m_ending = true;
    else
        EndObject(object);
}

void CQuillonAutomation::OnClientGone(const QString& client)
{
    // Unique names are not reused, so the entry could never serve again and the cache would only
    // grow.
    m_uidCache.erase(client);
    if (m_watcher)
        m_watcher->removeWatchedService(client);
    // Collected first, because DropClient may end an object and erase it from m_objects, which
    // would break a loop over the map. The weak pointers cover an object that goes while another
    // is being dropped.
    std::vector<QPointer<CQuillonApplication>> held;
    for (const auto& [path, object] : m_objects)
        if (object && object->m_clients.count(client))
            held.push_back(object);
    for (const QPointer<CQuillonApplication>& object : held)
        if (object)
            DropClient(*object, client);
}

// The reference is dead on return. The map entry goes before the object, while its path can still
// be read.
void CQuillonAutomation::EndObject(CQuillonApplication& object)
{
    TracePrint(u"Automation object ends: %s", object.Path());
    m_objects.erase(object.Path());
    // Documents it opened hold it weakly: they send no more events.
    delete &object;
    if (!m_objects.empty() || !m_endWhenUnused)
        return;
    // Decided again from the main loop: a new object or a shown window meanwhile keeps it.
    QTimer::singleShot(0, this, [this] {
        if (m_endWhenUnused && Unused()) {
            TracePrint(u"Automation start unused: the program ends");
            m_endWhenUnused();
        }
    });
}

// Setting the callback ends nothing by itself: the check is made after an object ends. The frame
// is watched from now on, so a showing before the first automation call counts too.
void CQuillonAutomation::SetEndWhenUnused(std::function<void()> end)
{
    m_endWhenUnused = std::move(end);
    WatchFrame();
}

void CQuillonAutomation::WatchFrame()
{
    CMainFrame* frame = Frame();
    // Installs the filter once per frame; m_watchedFrame turns null when the frame is destroyed,
    // so a successor is watched in its turn.
    if (!frame || m_watchedFrame == frame)
        return;
    m_watchedFrame = frame;
    // A window already visible sends no further Show event for this, so its state is taken over
    // here.
    if (frame->isVisible())
        m_windowShown = true;
    frame->installEventFilter(this);
}

bool CQuillonAutomation::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedFrame && event->type() == QEvent::Show)
        m_windowShown = true;
    // The event is only observed; the base class returns false and the window handles it as usual.
    return QObject::eventFilter(watched, event);
}

// Once the window has been shown the answer stays false, even if it is hidden again, as
// m_windowShown is never reset. Without a frame it is false as well, so the program is not ended
// on that ground.
bool CQuillonAutomation::Unused() const
{
    if (!m_objects.empty() || m_windowShown)
        return false;
    CMainFrame* frame = Frame();
    return frame && !frame->isVisible() && frame->Children().empty();
}

void CQuillonAutomation::InstallEventSender(CAppHostLink& link)
{
    // Only an automation object receives events, and only while it lives (the documents hold
    // their owner weakly); anything else named as owner gets nothing.
    link.SetEventSender([](CAppHostLink::Event event, QObject* owner, const QString& path) {
        // Gives null for a missing owner as well as for one of another class, so both are passed
        // over by the same test.
        auto* object = qobject_cast<CQuillonApplication*>(owner);
        if (!object)
            return;
        // The two enumerations are mapped by name, not by number; whatever is neither Save nor
        // SaveAs is reported as a close.
        object->Fire(event == CAppHostLink::Event::Save     ? CQuillonApplication::Event::SaveDoc
                     : event == CAppHostLink::Event::SaveAs ? CQuillonApplication::Event::SaveAsDoc
                                                            : CQuillonApplication::Event::CloseDoc,
                     path);
    });
}
