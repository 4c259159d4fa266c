// A stand-in for the document manager's library. Its behaviour comes from "behaviour.txt" beside
// the loaded file (lines "Key=value": InitServer, Login, UserId, Result = the numbers returned;
// Reply = the text Cif_Request hands back, "$SELF" = the loaded file's name; Reply.<command> =
// the reply to that command only); every call is
// appended to "calls.log" there, one line each.

#include "integrations/sarnet/KvrSarnetApi.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTextStream>

#include <dlfcn.h>

namespace {

// The address of this very function is given to dladdr, which names the file it was loaded from.
// Each copy of the library thus finds the folder it was copied to, and two copies in two folders
// keep separate settings and logs.
QString SelfPath()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&SelfPath), &info) == 0 || !info.dli_fname)
        return {};
    return QString::fromLocal8Bit(info.dli_fname);
}

// The file is read again on every call, so a test can change the behaviour while the library stays
// loaded. The first matching line wins. A missing file or key gives the fallback, but "Key=" with
// nothing after it gives an empty text.
QString Setting(const char* key, const QString& fallback)
{
    QFile file(QFileInfo(SelfPath()).absolutePath() + QStringLiteral("/behaviour.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return fallback;
    // The "=" belongs to the prefix, so a search for "Reply" does not stop at a line such as
    // "Reply.Who=x".
    const QString prefix = QString::fromLatin1(key) + u'=';
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    return fallback;
}

int Number(const char* key, int fallback)
{
    bool ok = false;
    // An empty text is no number, so a missing key and an unreadable value both end in the
    // fallback.
    const int value = Setting(key, QString()).toInt(&ok);
    return ok ? value : fallback;
}

QString Text(const KvrSarnetChar* text)
{
    return text ? QString::fromUtf16(reinterpret_cast<const char16_t*>(text)) : QStringLiteral("(null)");
}

void Log(const QString& line)
{
    QFile file(QFileInfo(SelfPath()).absolutePath() + QStringLiteral("/calls.log"));
    // Opened and closed for each line, so a test can read the log between two calls.
    if (file.open(QIODevice::Append))
        file.write((line + u'\n').toUtf8());
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int Cif_Execute(const KvrSarnetChar* interfaceName, const KvrSarnetChar* command)
{
    // Both texts go into one arg call, so a "%2" inside the first is not taken for a place marker.
    Log(QStringLiteral("Cif_Execute %1|%2").arg(Text(interfaceName), Text(command)));
    return Number("Result", 1);
}

__attribute__((visibility("default"))) int Cif_Request(const KvrSarnetChar* interfaceName, const KvrSarnetChar* command,
                                                       KvrSarnetReplyFn reply, void* context)
{
    Log(QStringLiteral("Cif_Request %1|%2").arg(Text(interfaceName), Text(command)));
    // "FileOpen !d!a!r" gives "FileOpen", so "Reply.FileOpen" is looked up first and plain "Reply"
    // is its fallback.
    const QString name = Text(command).section(u' ', 0, 0);
    QString text = Setting(("Reply." + name.toStdString()).c_str(), Setting("Reply", QString()));
    text.replace(QStringLiteral("$SELF"), QFileInfo(SelfPath()).fileName());
    // The pointer belongs to the local text and is good only during the callback, so the receiver
    // has to copy what it keeps. The length counts UTF-16 units, not bytes.
    if (reply)
        reply(context, reinterpret_cast<const KvrSarnetChar*>(text.utf16()), size_t(text.size()));
    return Number("Result", 1);
}

__attribute__((visibility("default"))) void Cif_SetTopWindow(uint64_t window)
{
    Log(QStringLiteral("Cif_SetTopWindow %1").arg(window));
}

__attribute__((visibility("default"))) int Doc_InitServer(const KvrSarnetChar* account, const KvrSarnetChar* folder)
{
    Log(QStringLiteral("Doc_InitServer %1|%2").arg(Text(account), Text(folder)));
    return Number("InitServer", 0);
}

__attribute__((visibility("default"))) int Doc_Login(const KvrSarnetChar* user, const KvrSarnetChar* password, int flag)
{
    Log(QStringLiteral("Doc_Login %1|%2|%3").arg(Text(user), Text(password)).arg(flag));
    return Number("Login", 0);
}

__attribute__((visibility("default"))) int Doc_GetLoggedUserId(void)
{
    Log(QStringLiteral("Doc_GetLoggedUserId"));
    return Number("UserId", 7);
}

#ifndef FAKE_SARNET_WITHOUT_INITDB
// Left out of the build when FAKE_SARNET_WITHOUT_INITDB is defined, which gives the tests a
// library where looking up this one export fails.
__attribute__((visibility("default"))) void Doc_InitDB(void)
{
    Log(QStringLiteral("Doc_InitDB"));
}
#endif

__attribute__((visibility("default"))) void Doc_Logout(void)
{
    Log(QStringLiteral("Doc_Logout"));
}

__attribute__((visibility("default"))) int Doc_Close(void)
{
    Log(QStringLiteral("Doc_Close"));
    return 0;
}

} // extern "C"
