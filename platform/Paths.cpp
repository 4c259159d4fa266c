/*
 * Works out where the per-user folders lie and offers small helpers for joining, converting and
 * creating paths. KnownFolderPath first looks at QUILLON_HOME, which overrides everything else;
 * without it the XDG variables, the user-dirs file and fixed defaults below the home folder
 * decide. Results pass through Normalized, so callers get one absolute form to compare or extend.
 * Nothing is cached and no folder is created until EnsureFolder is called.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {

// The environment is read on every call, so that a change (a test's qputenv) is seen at once.
QString Env(const char* name)
{
    // An unset variable and one set to nothing both come back empty, and callers treat them alike.
    return QString::fromLocal8Bit(qgetenv(name));
}

// An absolute, cleaned path without a trailing '/' ("/" stays "/").
QString Normalized(const QString& path)
{
    // A relative path is resolved against the current directory, then "." and ".." parts are
    // folded: "/a/./b/../c/" becomes "/a/c".
    QString result = QDir::cleanPath(QDir(path).absolutePath());
    while (result.size() > 1 && result.endsWith(QLatin1Char('/')))
        result.chop(1);
    return result;
}

QString Home()
{
    const QString home = Env("HOME");
    return home.isEmpty() ? QDir::homePath() : home;
}

// An XDG base folder from its variable; the variable counts only when it holds an absolute path.
QString XdgBase(const char* variable, const char* fallbackBelowHome)
{
    const QString value = Env(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    return Home() + QLatin1Char('/') + QLatin1String(fallbackBelowHome);
}

// Expands "$HOME" at the start of a value from the user-dirs file.
QString ExpandHome(QString value)
{
    // The slash in the second test keeps a name such as "$HOMEDIR" from matching. With
    // HOME=/home/u, "$HOME/Iratok" becomes "/home/u/Iratok".
    if (value == QLatin1String("$HOME") || value.startsWith(QLatin1String("$HOME/")))
        value.replace(0, 5, Home());
    return value;
}

// XDG_DOCUMENTS_DIR from the environment or from the user's "user-dirs.dirs" (where desktops keep
// the localised folder name, such as "Dokumentumok"); empty when neither gives an absolute path.
QString XdgDocuments()
{
    QString value = ExpandHome(Env("XDG_DOCUMENTS_DIR"));
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;

    QFile file(XdgBase("XDG_CONFIG_HOME", ".config") + QStringLiteral("/user-dirs.dirs"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        static const QLatin1String prefix("XDG_DOCUMENTS_DIR=");
        // Commented-out lines start with '#' and so fail this test too. The first matching line
        // decides, even when its path turns out not to be absolute.
        if (!line.startsWith(prefix))
            continue;
        value = line.mid(prefix.size());
        // The quotes must go before ExpandHome, which looks for "$HOME" at the very start. The
        // size test stops a single quote character from counting as both ends.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        value = ExpandHome(value);
        return QDir::isAbsolutePath(value) ? value : QString();
    }
    return {};
}

} // namespace

QString KnownFolderPath(KnownFolder folder)
{
    const QString home = Env("QUILLON_HOME");
    if (!home.isEmpty()) {
        const char* below = "data";
        switch (folder) {
        case KnownFolder::AppData: below = "data"; break;
        case KnownFolder::CommonData: below = "common"; break;
        case KnownFolder::Documents:
        case KnownFolder::CommonDocuments: below = "documents"; break;
        case KnownFolder::Config: below = "config"; break;
        case KnownFolder::Temp: below = "tmp"; break;
        }
        // A relative QUILLON_HOME is accepted, unlike the XDG variables, and then follows the
        // current directory.
        return Normalized(home + QLatin1Char('/') + QLatin1String(below));
    }

    switch (folder) {
    case KnownFolder::AppData:
        return Normalized(XdgBase("XDG_DATA_HOME", ".local/share") + QStringLiteral("/quillon"));
    case KnownFolder::CommonData:
        return Normalized(XdgBase("XDG_DATA_HOME", ".local/share") + QStringLiteral("/quillon/common"));
    case KnownFolder::Documents:
    case KnownFolder::CommonDocuments: {
        const QString documents = XdgDocuments();
        return Normalized(documents.isEmpty() ? Home() + QStringLiteral("/Documents") : documents);
    }
    case KnownFolder::Config:
        return Normalized(XdgBase("XDG_CONFIG_HOME", ".config") + QStringLiteral("/quillon"));
    case KnownFolder::Temp: {
        const QString tmp = Env("TMPDIR");
        // As with the XDG folders, a relative TMPDIR is ignored.
        return Normalized(tmp.isEmpty() || !QDir::isAbsolutePath(tmp) ? QStringLiteral("/tmp") : tmp);
    }
    }
    // Reached only with a value outside the enumerators, so that even then a path is returned.
    return Normalized(QDir::tempPath());
}

QString ToSlashes(QStringView path)
{
    QString result = path.toString();
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return result;
}

QString JoinPath(QStringView folder, QStringView name)
{
    if (folder.isEmpty())
        return name.toString();
    if (name.isEmpty())
        return folder.toString();
    // The root folder "/" shrinks to nothing here and gets its slash back below, so "/" and "tmp"
    // give "/tmp"; "/a//" and "//b" give "/a/b".
    while (folder.endsWith(u'/'))
        folder.chop(1);
    while (name.startsWith(u'/'))
        name = name.mid(1);
    QString result;
    result.reserve(folder.size() + 1 + name.size());
    result += folder;
    result += QLatin1Char('/');
    result += name;
    return result;
}

bool EnsureFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    // The result of mkpath is not used; the check afterwards decides, so a folder made meanwhile
    // by another process counts as success and a plain file of that name as failure.
    QDir().mkpath(path);
    return QFileInfo(path).isDir();
}

QString ProgramFolder()
{
    // applicationDirPath needs an application object. Before one exists, the link to the running
    // executable is read instead, and the current directory is the last resort.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    const QString target = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (!target.isEmpty())
        return QFileInfo(target).absolutePath();
    return Normalized(QDir::currentPath());
}

} // namespace platform
