/*
 * Joins the shared block and the D-Bus client into the two ways of talking to the older program.
 * The exchange puts its text in the block, sends the command and takes the answer from the same
 * block; the plain request uses the reply of the call itself. Each call makes its own client, so
 * the peer is looked up anew every time.
 */
#include "integrations/fenrow/FenrowLink.h"

#include "core/Trace.h"
#include "integrations/fenrow/CDdeClient.h"
#include "integrations/fenrow/CSharedBlock.h"

namespace {

QDBusConnection FenrowBus(const FenrowLinkOptions& options)
{
    return options.bus ? *options.bus : QDBusConnection::sessionBus();
}

} // namespace

platform::IHostLink::ExchangeResult FenrowExchange(const QString& blockText, const QString& command, QString& answer,
                                                   const FenrowLinkOptions& options)
{
    using Result = platform::IHostLink::ExchangeResult;
    CTraceScope scope(u"FenrowExchange", u"Params: %s", command);
    answer.clear();
    CSharedBlock block;
    // The block has to be filled before the command goes out, because the peer may read it as soon
    // as the command arrives.
    if (!block.Open(options.blockName) || !block.Write(blockText)) {
        TracePrint(u"%s", block.Error());
        return Result::Failed;
    }
    // The block stays open (and so in place) until the answer has been read.
    CDdeClient client(QString::fromUtf16(kFenrowService), QString::fromUtf16(kFenrowTopic), FenrowBus(options));
    if (!client.IsAvailable())
        return Result::NotAvailable;
    // No reply is asked for, as the answer comes through the block.
    const bool sent = client.Request(QString::fromUtf16(kFenrowTopic), command, nullptr, options.timeoutMs);
    // Runs after a failed or timed-out request too, but not when the peer was unavailable.
    if (options.afterRequest)
        options.afterRequest();
    if (!sent)
        return Result::Failed;
    // If the peer left the block alone, this reads back the text written above.
    if (!block.Read(answer)) {
        TracePrint(u"%s", block.Error());
        return Result::Failed;
    }
    return Result::Ok;
}

bool FenrowRequest(const QString& command, QString* reply, const FenrowLinkOptions& options)
{
    CTraceScope scope(u"FenrowRequest", u"Params: %s", command);
    // Emptied here as well, because the return for an unavailable peer comes before Request could
    // do it.
    if (reply)
        reply->clear();
    CDdeClient client(QString::fromUtf16(kFenrowService), QString::fromUtf16(kFenrowTopic), FenrowBus(options));
    if (!client.IsAvailable())
        return false;
    const bool sent = client.Request(QString::fromUtf16(kFenrowTopic), command, reply, options.timeoutMs);
    if (options.afterRequest)
        options.afterRequest();
    return sent;
}
