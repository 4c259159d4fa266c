#include "integrations/views/WebEngineSandbox.h"

#include <QByteArray>
#include <QList>

#include <unistd.h>

namespace {

const char kDisableSandboxVariable[] = "QTWEBENGINE_DISABLE_SANDBOX";
const char kChromiumFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";

} // namespace

bool WebSandboxMustBeSwitchedOff(bool runsAsRoot, bool alreadyOff)
{
    return runsAsRoot && !alreadyOff;
}

bool WebSandboxAlreadyOff()
{
    // The engine looks only at whether its variable is set, whatever its value.
    if (qEnvironmentVariableIsSet(kDisableSandboxVariable))
        return true;
    const QList<QByteArray> flags = qgetenv(kChromiumFlagsVariable).split(' ');
    return flags.contains(QByteArrayLiteral("--no-sandbox"));
}

bool PrepareWebEngineSandbox()
{
    // The effective user decides: a root run of a set-uid or sudo start is root too.
    if (!WebSandboxMustBeSwitchedOff(::geteuid() == 0, WebSandboxAlreadyOff()))
        return false;
    return qputenv(kDisableSandboxVariable, "1");
}
