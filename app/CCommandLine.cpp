#include "app/CCommandLine.h"

#include "platform/Paths.h"
#include "platform/ProfileStore.h"

#include <QFileInfo>

#include <atomic>

namespace {

std::atomic<bool> g_cmdLineDocumentServer{false};

bool CmdLineIsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The path with '/' separators and without trailing '/' (the root stays "/").
QString CmdLineNormalFolder(const QString& path)
{
    QString p = platform::ToSlashes(path);
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

} // namespace

QStringList SplitCommandLine(QStringView text)
{
    QStringList out;
    QString current;
    bool inArg = false;
    bool inQuote = false;
    const qsizetype n = std::min<qsizetype>(text.size(), kMaxCommandLineLength);
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (!inQuote && CmdLineIsBlank(c)) {
            if (inArg) {
                out << current;
                current.clear();
                inArg = false;
            }
            ++i;
            continue;
        }
        inArg = true;
        if (c == QLatin1Char('\\')) {
            qsizetype j = i;
            while (j < n && text[j] == QLatin1Char('\\'))
                ++j;
            const qsizetype count = j - i;
            if (j < n && text[j] == QLatin1Char('"')) {
                current += QString(count / 2, QLatin1Char('\\'));
                if (count % 2 == 1) {
                    current += QLatin1Char('"');
                    i = j + 1;
                } else {
                    i = j; // the quote is a delimiter, handled next
                }
            } else {
                current += QString(count, QLatin1Char('\\'));
                i = j;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            if (inQuote && i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                current += QLatin1Char('"');
                i += 2;
                continue;
            }
            inQuote = !inQuote;
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    if (inArg)
        out << current;
    return out;
}

QString JoinCommandLine(const QStringList& args)
{
    QString out;
    for (const QString& arg : args) {
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        const bool plain = !arg.isEmpty() && !arg.contains(QLatin1Char(' ')) && !arg.contains(QLatin1Char('\t'))
                           && !arg.contains(QLatin1Char('"'));
        if (plain) {
            out += arg;
            continue;
        }
        out += QLatin1Char('"');
        qsizetype i = 0;
        while (i < arg.size()) {
            qsizetype j = i;
            while (j < arg.size() && arg[j] == QLatin1Char('\\'))
                ++j;
            const qsizetype count = j - i;
            if (j == arg.size()) {
                out += QString(count * 2, QLatin1Char('\\'));
                i = j;
            } else if (arg[j] == QLatin1Char('"')) {
                out += QString(count * 2 + 1, QLatin1Char('\\'));
                out += QLatin1Char('"');
                i = j + 1;
            } else {
                out += QString(count, QLatin1Char('\\'));
                out += arg[j];
                i = j + 1;
            }
        }
        out += QLatin1Char('"');
    }
    return out;
}

bool IsRegisterSwitch(const QString& arg, bool* unregister)
{
    const QString a = arg.toLower();
    // The automation server's switches "Regserver" and "Unregserver" do the same.
    const bool reg = a == u"/register" || a == u"-register" || a == u"/regserver" || a == u"-regserver";
    const bool unreg = a == u"/unregister" || a == u"-unregister" || a == u"/unregserver" || a == u"-unregserver";
    if (unregister)
        *unregister = unreg;
    return reg || unreg;
}

CCmdParams ParseCmdParams(const QStringList& args, bool originWanted)
{
    CCmdParams p;
    p.traceHost = QStringLiteral("127.0.0.1");
    for (const QString& arg : args) {
        if (IsRegisterSwitch(arg))
            continue;
        if (!arg.startsWith(QLatin1Char('-'))) {
            p.filePath = platform::ToSlashes(arg);
            continue;
        }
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
