#pragma once

// What documents need of the programs and services that open them from outside: the automation
// host (events to the object that opened a document), the older document program (its exchange
// through the shared block, and plain requests) and the document manager (its commands). The
// application installs one implementation at start; with none installed every call fails
// quietly, so documents and tests work without any of those peers.

#include <QObject>
#include <QPointer>
#include <QString>

namespace platform {

class IHostLink
{
public:
    virtual ~IHostLink() = default;

    // Automation events, sent to the sinks of the automation object `owner` (the document's
    // `m_pOwner`); a vanished owner or one without sinks sends nothing.
    virtual void FireSaveDoc(QObject* owner, const QString& path) = 0;
    virtual void FireSaveAsDoc(QObject* owner, const QString& path) = 0;
    virtual void FireCloseDoc(QObject* owner, const QString& path) = 0;

    // The older document program.
    enum class ExchangeResult { Ok, NotAvailable, Failed };
    // Writes `blockText` into the shared block, sends `command` (e.g. "SaveDoc \"<block name>\"")
    // and on success reads the block's text after it into `answer`. NotAvailable: no connection
    // (the save paths show their message); Failed: the request failed.
    virtual ExchangeResult Exchange(const QString& blockText, const QString& command, QString& answer) = 0;
    // A plain request ("CloseDoc %s", a Word document's "SaveDoc %s"); the reply when asked for.
    virtual bool Request(const QString& command, QString* reply) = 0;

    // The document manager: whether its library is loaded and logged in, and one command
    // (code as in the manager's command table, parameter text, reply when asked for).
    virtual bool ManagerConnected() const = 0;
    virtual bool ManagerExecute(int code, const QString& parameters, QString* reply) = 0;
};

// The program-wide link; null when none is installed. Not owned.
IHostLink* HostLink();
void SetHostLink(IHostLink* link);

// The name of the shared block of the exchange with the older document program.
inline constexpr char16_t kSharedBlockName[] = u"D7C6E11D-BB3D-2291-C9D8-6CBA8E909D16";

} // namespace platform
