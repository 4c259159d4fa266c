/*
 * Writes, checks and removes the desktop integration files below one data folder. Register turns
 * the program path into an Exec value with ExecLine and then XdgEscapeString; Check undoes both in
 * reverse, with XdgUnescapeString and then ParseExecLine, so the two sides must change together.
 * Check also looks for the very strings Register puts into the mime package. Register does not
 * call RefreshCaches; a caller runs it afterwards so that the desktop's databases take in the new
 * files.
 */
#include "platform/CXdgFileTypes.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <map>

namespace platform {

namespace {

// The result of write is not tested because QSaveFile remembers a write error and commit then
// returns false. On failure a file already at the path keeps its old content.
bool XdgWriteFile(const QString& path, const QString& text)
{
    if (!EnsureFolder(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

// The keys of the "[Desktop Entry]" group (string escapes not yet undone); empty when the
// file cannot be read.
std::map<QString, QString> XdgReadDesktopGroup(const QString& path)
{
    std::map<QString, QString> keys;
    QFile file(path);
    // A file above 1 MiB is treated like an unreadable one, so Check fails on the missing Name.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024)
        return keys;
    bool inGroup = false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header, such as one for a desktop action, switches collecting off
            // again, so its Name or Exec cannot be mistaken for the main one.
            inGroup = line == u"[Desktop Entry]";
            continue;
        }
        if (!inGroup || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The first '=' splits the line, so a value may contain more of them. A line without a key
        // is dropped, and emplace keeps the first of two equal keys.
        if (eq > 0)
            keys.emplace(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return keys;
}

// Undoes the string escapes of a desktop-entry value (\\, \s, \n, \t, \r).
QString XdgUnescapeString(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar c = value[++i];
        if (c == QLatin1Char('s'))
            out += QLatin1Char(' ');
        else if (c == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (c == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (c == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else
            out += c;
    }
    return out;
}

// The counterpart of XdgUnescapeString for the characters it changes: a backslash becomes two, so
// the \$ made by ExecLine is stored as \\$. A line break must be escaped, as it would end the
// entry's line.
QString XdgEscapeString(const QString& value)
{
    QString out;
    for (QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out;
}

// Dotted versions: the leading numbers compared one by one; a text that runs out first is the
// smaller one.
int XdgCompareVersions(const QString& a, const QString& b)
{
    QString x = a.trimmed();
    QString y = b.trimmed();
    if (x == y)
        return 0;
    // Takes the leading number and drops it together with the one character after it: "10.2" gives
    // 10 and leaves "2". A part without digits counts as 0. At most 18 digits are read, so the
    // qint64 cannot overflow.
    auto take = [](QString& text, bool& any) -> qint64 {
        qsizetype i = 0;
        qint64 n = 0;
        while (i < text.size() && text[i].isDigit() && i < 18)
            n = n * 10 + text[i++].digitValue();
        any = !text.isEmpty();
        text = text.mid(i + 1);
        return n;
    };
    // Each round shortens both texts by at least one character. "1.10" against "1.9" ties on 1 and
    // then gives 1, as 10 is more than 9; "1.2" against "1.2.0" runs out first and gives -1.
    for (int guard = 0; guard < 1000; ++guard) {
        if (x.isEmpty() || y.isEmpty())
            return x.isEmpty() == y.isEmpty() ? 0 : (x.isEmpty() ? -1 : 1);
        bool ax = false, ay = false;
        const qint64 nx = take(x, ax);
        const qint64 ny = take(y, ay);
        if (nx != ny)
            return nx < ny ? -1 : 1;
    }
    return 0;
}

} // namespace

// Only settles the root path; folders are created when Register writes into them.
CXdgFileTypes::CXdgFileTypes(const QString& dataHome)
    : m_dataHome(dataHome.isEmpty() ? DefaultDataHome() : ToSlashes(dataHome))
{
}

QString CXdgFileTypes::DefaultDataHome()
{
    const QString home = qEnvironmentVariable("QUILLON_HOME");
    if (!home.isEmpty())
        return JoinPath(ToSlashes(home), u"xdg-data");
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the base directory specification demands.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

QString CXdgFileTypes::MimePackagePath() const
{
    return m_dataHome + QStringLiteral("/mime/packages/quillon-vyx.xml");
}

QString CXdgFileTypes::DesktopEntryPath(const QString& typeId) const
{
    return m_dataHome + QStringLiteral("/applications/") + typeId + QStringLiteral(".desktop");
}

// The file is named after the bus name that Register also writes as its Name key; both come from
// kServiceName.
QString CXdgFileTypes::DBusServicePath() const
{
    return m_dataHome + QStringLiteral("/dbus-1/services/") + QString::fromUtf16(kServiceName) +
           QStringLiteral(".service");
}

QString CXdgFileTypes::ServiceExecLine(const QString& programPath)
{
    // The bus splits Exec like a shell: single quotes keep every character but the quote
    // itself, which is closed, escaped and reopened. A line break cannot stand in the file.
    if (programPath.isEmpty() || programPath.contains(QLatin1Char('\n')) || programPath.contains(QLatin1Char('\r')))
        return {};
    QString quoted = programPath;
    // The path /opt/it's/q becomes '/opt/it'\''s/q' in the finished line.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QStringLiteral("'%1' -Automation").arg(quoted);
}

bool CXdgFileTypes::UnregisterAutomation()
{
    bool ok = true;
    // A failed removal does not stop the loop, and a file that does not exist counts as removed.
    for (const QString& path : {DBusServicePath(), LegacyServicePath()})
        if (QFileInfo::exists(path) && !QFile::remove(path))
            ok = false;
    return ok;
}

// The older service file; the code here only deletes it, in Register and UnregisterAutomation.
QString CXdgFileTypes::LegacyServicePath() const
{
    return m_dataHome + QStringLiteral("/dbus-1/services/org.quillon.KvrEditor.service");
}

QString CXdgFileTypes::ExecLine(const QString& programPath, const QString& argument)
{
    // Inside the quotes '"', '`', '$' and '\' take a backslash; '%' is doubled. The string
    // escapes of the file come on top (XdgEscapeString, when the line is written).
    QString quoted = QStringLiteral("\"");
    // The path /opt/a$b/5% comes out as "/opt/a\$b/5%%", still without the string escapes of the
    // file.
    for (QChar c : programPath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // The argument stays outside the quotes, because a field code such as %f is not to be used
    // inside them.
    return argument.isEmpty() ? quoted : quoted + QLatin1Char(' ') + argument;
}

// Splits at spaces outside quotes and undoes the quoting of ExecLine. Field codes are not
// expanded, so Check can compare the second argument with "%f".
QStringList CXdgFileTypes::ParseExecLine(const QString& value)
{
    QStringList args;
    QString current;
    // Tells an empty quoted argument from none at all: "" followed by a space still adds an empty
    // string to the list.
    bool inArg = false;
    bool inQuote = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (inQuote) {
            // Inside quotes a backslash makes the next character literal, so an escaped quote does
            // not end the argument.
            if (c == QLatin1Char('\\') && i + 1 < value.size()) {
                current += value[++i];
            } else if (c == QLatin1Char('"')) {
                inQuote = false;
            } else if (c == QLatin1Char('%') && i + 1 < value.size() && value[i + 1] == QLatin1Char('%')) {
                current += c;
                ++i;
            } else {
                current += c;
            }
            continue;
        }
        if (c == QLatin1Char(' ')) {
            if (inArg)
                args << current;
            current.clear();
            inArg = false;
            continue;
        }
        // A closing quote does not end the argument; only a space does, so "a"b is read as ab.
        inArg = true;
        if (c == QLatin1Char('"'))
            inQuote = true;
        else
            current += c;
    }
    if (inQuote)
        return {};
    if (inArg)
        args << current;
    return args;
}

// Goes on after a failed write so that as many files as possible are in place; the result is true
// only if every write succeeded.
bool CXdgFileTypes::Register(const QString& programPath, const QString& version)
{
    const QString mime = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"%1\">\n"
        "    <comment>%2</comment>\n"
        "    <glob pattern=\"*.vyx\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n").arg(QString::fromUtf16(kMimeType), QString::fromUtf16(kTypeName));
    bool ok = XdgWriteFile(MimePackagePath(), mime);
    for (const char16_t* typeId : {kTypeId, kSecondTypeId}) {
        // The arg call with several strings replaces all places in one pass, so a '%' and digit
        // inside the program path are not taken for a placeholder.
        const QString entry = QStringLiteral("[Desktop Entry]\n"
                                             "Type=Application\n"
                                             "Name=%1\n"
                                             "Exec=%2\n"
                                             "Icon=%3\n"
                                             "MimeType=%4;\n"
                                             "NoDisplay=true\n"
                                             "%5=%6\n")
                                  .arg(QString::fromUtf16(kTypeName), XdgEscapeString(ExecLine(programPath)),
                                       QString::fromUtf16(kIconName), QString::fromUtf16(kMimeType),
                                       QString::fromUtf16(kVersionKey), version);
        // The write stands before "&& ok"; the other way round, an earlier failure would skip it.
        ok = XdgWriteFile(DesktopEntryPath(QString::fromUtf16(typeId)), entry) && ok;
    }
    // The bus starts the program for its automation service; it takes the name once its main
    // frame exists. An older file under another name started a window that never took it.
    const QString exec = ServiceExecLine(programPath);
    const QString service = QStringLiteral("# Automation object of the program, AppID %1\n"
                                           "[D-BUS Service]\n"
                                           "Name=%2\n"
                                           "Exec=%3\n")
                                .arg(QString::fromUtf16(kAppId), QString::fromUtf16(kServiceName), exec);
    // A path with a line break gives an empty exec: no service file is written and the result is
    // false, though the files above have been written already.
    ok = !exec.isEmpty() && XdgWriteFile(DBusServicePath(), service) && ok;
    if (QFileInfo::exists(LegacyServicePath()))
        QFile::remove(LegacyServicePath());
    return ok;
}

// Each tool runs to its end before this returns, so the caller waits. A tool that is not installed
// is skipped.
void CXdgFileTypes::RefreshCaches() const
{
    const QString mimeTool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (!mimeTool.isEmpty())
        QProcess::execute(mimeTool, {m_dataHome + QStringLiteral("/mime")});
    const QString desktopTool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (!desktopTool.isEmpty())
        QProcess::execute(desktopTool, {m_dataHome + QStringLiteral("/applications")});
}

// Looks at the entry of kTypeId, not the second one, and stops at the first mismatch.
// registeredPath is filled only together with the result 1. registeredVersion is left untouched
// when Name or Icon already fails.
int CXdgFileTypes::Check(const QString& version, QString& registeredPath, QString* traceLine,
                         QString* registeredVersion) const
{
    auto fail = [&](const QString& line) {
        if (traceLine)
            *traceLine = line;
        return -1;
    };
    registeredPath.clear();
    const QString typeId = QString::fromUtf16(kTypeId);
    const QString typeName = QString::fromUtf16(kTypeName);
    const auto keys = XdgReadDesktopGroup(DesktopEntryPath(typeId));
    // The pointer leads into keys and holds as long as that map; null means the key is missing,
    // which is not the same as an empty value.
    auto value = [&](const QString& key) -> const QString* {
        auto it = keys.find(key);
        return it == keys.end() ? nullptr : &it->second;
    };
    const QString* name = value(QStringLiteral("Name"));
    if (!name || name->compare(typeName, Qt::CaseInsensitive) != 0)
        return fail(QStringLiteral("Invalid filetype: %1 -> %2").arg(typeId, name ? *name : QString()));
    const QString* icon = value(QStringLiteral("Icon"));
    if (!icon)
        return fail(QStringLiteral("Invalid DocTemplate"));
    if (*icon != QString::fromUtf16(kIconName))
        return fail(QStringLiteral("Different iconindex: %1 -> %2").arg(*icon, QString::fromUtf16(kIconName)));
    const QString* exec = value(QStringLiteral("Exec"));
    // String escapes go first and quoting second, the reverse of the order in Register.
    const QStringList args = exec ? ParseExecLine(XdgUnescapeString(*exec)) : QStringList();
    const QString* storedVersion = value(QString::fromUtf16(kVersionKey));
    if (registeredVersion)
        *registeredVersion = storedVersion ? *storedVersion : QString();
    // Comes before the checks of the arguments and mime type, so a newer program is reported even
    // if those differ. Stored "2.0" against "1.9" returns 1; an equal or older version goes on to
    // the checks below.
    if (!args.isEmpty() && storedVersion && XdgCompareVersions(*storedVersion, version) > 0) {
        registeredPath = args.first();
        return 1;
    }
    if (!exec)
        return fail(QStringLiteral("Missing open command"));
    // ParseExecLine also accepts an unquoted path, so the quote is looked for in the raw value.
    if (args.size() != 2 || args[1] != u"%f" || !exec->startsWith(QLatin1Char('"')))
        return fail(QStringLiteral("Different or missing arg for open"));
    const QString* mimeTypes = value(QStringLiteral("MimeType"));
    // Whole items are compared, so a longer type name that merely begins with kMimeType does not
    // match. The empty item after the closing ';' does no harm.
    if (!mimeTypes || !mimeTypes->split(QLatin1Char(';')).contains(QString::fromUtf16(kMimeType)))
        return fail(QStringLiteral("%1 - %2").arg(QStringLiteral(".vyx"), mimeTypes ? *mimeTypes : QString()));
    QFile mime(MimePackagePath());
    if (!mime.open(QIODevice::ReadOnly) || mime.size() > 1024 * 1024)
        return fail(QStringLiteral("cRegKey.QueryStringValue Content Type"));
    const QString package = QString::fromUtf8(mime.readAll());
    const QString typeTag = QStringLiteral("<mime-type type=\"%1\">").arg(QString::fromUtf16(kMimeType));
    const qsizetype at = package.indexOf(typeTag);
    const qsizetype end = package.indexOf(QStringLiteral("</mime-type>"), at);
    // The glob must stand inside the element of this type; the same pattern under another type in
    // the package does not count.
    if (at < 0 || end < 0 || !package.mid(at, end - at).contains(QStringLiteral("<glob pattern=\"*.vyx\"/>")))
        return fail(QStringLiteral("%1 - %2").arg(QStringLiteral(".vyx"), QString::fromUtf16(kMimeType)));
    return 0;
}

} // namespace platform
