/*
 * Reads the program's arguments into one CCmdParams record, lists the configured download folders
 * and tests whether a path lies inside a folder. Parsing has no side effects: a "-d" is noted in
 * the record, and the process-wide flag changes when SetDocumentServerMode is called. Paths are
 * brought to '/' separators before they are stored or compared.
 */
#include "app/CCommandLine.h"

#include "platform/Paths.h"
#include "platform/ProfileStore.h"

#include <QFileInfo>

#include <atomic>

namespace {

std::atomic<bool> g_cmdLineDocumentServer{false};

// The path with '/' separators and without trailing '/' (the root stays "/").
QString CmdLineNormalFolder(const QString& path)
{
    QString p = platform::ToSlashes(path);
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

} // namespace

bool IsRegisterSwitch(const QString& arg, bool* unregister)
{
    const QString a = arg.toLower();
    // The automation server's switches "Regserver" and "Unregserver" do the same.
    const bool reg = a == u"/register" || a == u"-register" || a == u"/regserver" || a == u"-regserver";
    const bool unreg = a == u"/unregister" || a == u"-unregister" || a == u"/unregserver" || a == u"-unregserver";
    // Written for unrelated arguments too, as false, so the caller need not preset it.
    if (unregister)
        *unregister = unreg;
    return reg || unreg;
}

CCmdParams ParseCmdParams(const QStringList& args, bool originWanted)
{
    CCmdParams p;
    p.traceHost = QStringLiteral("127.0.0.1");
    for (const QString& arg : args) {
        // This test comes first because "-unregister" and "-unregserver" would otherwise pass for
        // the origin option "-u".
        if (IsRegisterSwitch(arg))
            continue;
        if (!arg.startsWith(QLatin1Char('-'))) {
            p.filePath = platform::ToSlashes(arg);
            continue;
        }
        // "-WHost" splits into "-w" and "Host": the option letter is lower-cased, the rest keeps
        // its case. A repeated "-t" or file path overwrites the earlier one.
        const QString prefix = arg.left(2).toLower();
        const QString rest = arg.mid(2);
        if (prefix == u"-d") {
            p.documentServer = true;
        } else if (prefix == u"-i") {
            if (originWanted)
                p.origin = eDocOriginDde;
        } else if (prefix == u"-u") {
            if (originWanted)
                p.origin = eDocOriginAutomation;
        } else if (prefix == u"-j") {
            if (originWanted)
                p.origin = eDocOriginDownload;
        } else if (prefix == u"-t") {
            p.title = rest.trimmed();
        } else if (prefix == u"-w") {
            p.traceConnect = true;
            if (!rest.isEmpty())
                p.traceHost = rest;
        } else if (prefix == u"-f") {
            p.traceFile = true;
            p.traceFilePath = platform::ToSlashes(rest);
        }
    }
    // A blank "-t" text counts as no title. "/a/b.c.txt" gives "b.c", since completeBaseName cuts
    // at the last dot.
    if (!p.filePath.isEmpty() && p.title.isEmpty())
        p.title = QFileInfo(p.filePath).completeBaseName().left(kMaxTitleLength);
    return p;
}

QStringList DownloadFolders(const platform::CProfileStore& localIni)
{
    QStringList folders;
    for (int i = 0;; ++i) {
        const QString value =
            localIni.GetProfileString(QStringLiteral("DownloadDirectories"), QStringLiteral("DownloadDir%1").arg(i));
        if (value.isEmpty())
            break;
        const QString folder = CmdLineNormalFolder(value.left(4096));
        if (!folders.contains(folder))
            folders << folder;
    }
    return folders;
}

bool IsPathInsideFolder(const QString& path, const QString& folder)
{
    const QString f = CmdLineNormalFolder(folder);
    const QString p = platform::ToSlashes(path);
    if (f.isEmpty() || p.isEmpty())
        return false;
    // With the root as folder, the character checked below would be a name's first letter instead
    // of a separator, so the root needs its own test.
    if (f == u"/")
        return p.startsWith(QLatin1Char('/'));
    // Whole components: the folder, then a separator (a path equal to the folder is inside).
    return p == f || (p.startsWith(f) && p.at(f.size()) == QLatin1Char('/'));
}

bool IsDocumentServerMode()
{
    return g_cmdLineDocumentServer.load();
}

void SetDocumentServerMode()
{
    g_cmdLineDocumentServer.store(true);
}
