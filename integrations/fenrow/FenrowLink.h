#pragma once

// The two ways documents talk to the older document program: the exchange through the shared
// block (write the block, send the command, read the block's answer) and a plain request.

#include "platform/HostLink.h"

#include <QDBusConnection>
#include <QString>

#include <functional>
#include <optional>

struct FenrowLinkOptions
{
    // The bus of the peer; none: the session bus (reached only when a request is made).
    std::optional<QDBusConnection> bus;
    int timeoutMs = 600000;
    // The shared block's name (the same one the documents' commands carry).
    QString blockName = QString::fromUtf16(platform::kSharedBlockName);
    // Called after every request that was sent (brings the main window to the front).
    std::function<void()> afterRequest;
};

// The service and topic of the older program.
inline constexpr char16_t kFenrowService[] = u"Fenrow";
inline constexpr char16_t kFenrowTopic[] = u"Pemdor";

// Writes blockText into the shared block, sends the command and reads the block as the answer.
// NotAvailable when the program is not there (the block was written); Failed when the block
// cannot be used, the request fails or the answer has no end.
platform::IHostLink::ExchangeResult FenrowExchange(const QString& blockText, const QString& command, QString& answer,
                                                   const FenrowLinkOptions& options = {});
// Sends the command; the request's own reply when asked for. False when the program is not
// there or the request fails.
bool FenrowRequest(const QString& command, QString* reply, const FenrowLinkOptions& options = {});
