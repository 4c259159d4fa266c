#include "config/CTempFolderOwner.h"

#include "config/CTempFolderLock.h"
#include "core/KestrinFileSystem/CIOFileSystem.h"
#include "core/Trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

const QString kRecord = QString::fromUtf16(CTempFolderOwner::kRecordName);

QString Slashed(QString path)
{
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path += u'/';
    return path;
}

QString Clean(const QString& folder)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(folder));
}

// A descriptor closed with its scope.
struct Fd
{
    int fd = -1;
    explicit Fd(int value) : fd(value) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// The folder opened without following a link at its own name.
int OpenFolder(const QString& folder)
{
    return ::open(QFile::encodeName(Clean(folder)).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

const char* KindWord(CTempFolderOwner::Kind kind)
{
    return kind == CTempFolderOwner::Kind::Made ? "made" : "taken";
}

QByteArray RecordText(const struct stat& folder, CTempFolderOwner::Kind kind)
{
    return QByteArray("Quillon ") + KindWord(kind) + ' ' + QByteArray::number(qulonglong(folder.st_dev)) + ' '
           + QByteArray::number(qulonglong(folder.st_ino)) + '\n';
}

using Identity = std::pair<dev_t, ino_t>;

// Where a folder lies: the identities of the nearest existing folder up its path and of every
// folder above that one, and the names below it that do not exist (yet).
struct Place
{
    std::vector<Identity> chain;
    QStringList missing;
};

Place PlaceOf(const QString& folder)
{
    Place place;
    QString path = Clean(folder);
    while (!QFileInfo(path).isDir()) {
        const qsizetype slash = path.lastIndexOf(u'/');
        if (slash < 0 || path == QStringLiteral("/"))
            return place;
        place.missing.prepend(path.mid(slash + 1));
        path = slash == 0 ? QStringLiteral("/") : path.left(slash);
    }
    QString step = QFileInfo(path).canonicalFilePath();
    if (step.isEmpty())
        step = path;
    for (;;) {
        struct stat st {};
        if (::stat(QFile::encodeName(step).constData(), &st) == 0)
            place.chain.emplace_back(st.st_dev, st.st_ino);
        else if (place.chain.empty())
            return place;
        if (step == QStringLiteral("/") || step.isEmpty())
            break;
        const qsizetype slash = step.lastIndexOf(u'/');
        step = slash <= 0 ? QStringLiteral("/") : step.left(slash);
    }
    return place;
}

bool StartsWith(const QStringList& names, const QStringList& start)
{
    return names.size() >= start.size() && std::equal(start.cbegin(), start.cend(), names.cbegin());
}

} // namespace

CTempFolderOwner::Kind CTempFolderOwner::RecordOf(const QString& folder)
{
    const Fd dir(OpenFolder(folder));
    struct stat self {};
    if (dir.fd < 0 || ::fstat(dir.fd, &self) != 0)
        return Kind::None;
    const Fd file(::openat(dir.fd, QFile::encodeName(kRecord).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return Kind::None;
    char buffer[128] = {};
    const ssize_t got = ::read(file.fd, buffer, sizeof buffer - 1);
    if (got <= 0)
        return Kind::None;
    const QByteArray text(buffer, int(got));
    for (const Kind kind : {Kind::Made, Kind::Taken})
        if (text == RecordText(self, kind))
            return kind;
    return Kind::None;
}

bool CTempFolderOwner::Record(const QString& folder, Kind kind)
{
    if (kind == Kind::None) {
        Leave(folder);
        return true;
    }
    const Fd dir(OpenFolder(folder));
    struct stat self {};
    if (dir.fd < 0 || ::fstat(dir.fd, &self) != 0)
        return false;
    const Fd file(::openat(dir.fd, QFile::encodeName(kRecord).constData(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const QByteArray text = RecordText(self, kind);
    return ::write(file.fd, text.constData(), size_t(text.size())) == text.size();
}

void CTempFolderOwner::Leave(const QString& folder)
{
    const Fd dir(OpenFolder(folder));
    struct stat st {};
    if (dir.fd >= 0 && ::fstatat(dir.fd, QFile::encodeName(kRecord).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(st.st_mode))
        ::unlinkat(dir.fd, QFile::encodeName(kRecord).constData(), 0);
}

bool CTempFolderOwner::Make(const QString& folder)
{
    const QString clean = Clean(folder);
    const QString parent = QFileInfo(clean).path();
    if (!QDir().mkpath(parent))
        return false;
    if (::mkdir(QFile::encodeName(clean).constData(), 0700) != 0)
        return false;
    const Fd dir(OpenFolder(clean));
    struct stat st {};
    if (dir.fd < 0 || ::fstat(dir.fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        return false;
    return Record(clean, Kind::Made);
}

bool CTempFolderOwner::MayEmpty(const QString& folder, const QString& defaultFolder)
{
    const QFileInfo info(Clean(folder));
    if (!info.isDir() || info.isSymLink())
        return false;
    return Clean(folder) == Clean(defaultFolder) || RecordOf(folder) == Kind::Made;
}

CTempFolderOwner::Unsafe CTempFolderOwner::Judge(const QString& folder, const QStringList& guarded)
{
    if (std::any_of(guarded.cbegin(), guarded.cend(), [&](const QString& other) { return FoldersOverlap(folder, other); }))
        return Unsafe::Overlaps;
    struct stat st {};
    if (::lstat(QFile::encodeName(Clean(folder)).constData(), &st) != 0)
        return Unsafe::NotAFolder;
    if (S_ISLNK(st.st_mode))
        return Unsafe::Link;
    if (!S_ISDIR(st.st_mode))
        return Unsafe::NotAFolder;
    if (st.st_uid != ::geteuid())
        return Unsafe::OtherOwner;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return Unsafe::OthersMayWrite;
    if (!PathSafe(folder))
        return Unsafe::PathShared;
    return RecordOf(folder) != Kind::None ? Unsafe::No : Unsafe::NotRecorded;
}

bool CTempFolderOwner::PathSafe(const QString& folder)
{
    const uid_t self = ::geteuid();
    // One folder on the way: nobody else may rename or replace what lies in it.
    const auto safeFolder = [&](const struct stat& st) {
        if (st.st_uid != self && st.st_uid != 0)
            return false;
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0)
            return true;
        return st.st_uid == 0 && (st.st_mode & S_ISVTX) != 0;
    };
    QString path = Clean(folder);
    while (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink()) {
        if (path == QStringLiteral("/"))
            return false;
        path = QFileInfo(path).path();
    }
    // The path as written: a link on it lies in a folder judged here, so it cannot be swapped.
    for (QString step = path;; step = QFileInfo(step).path()) {
        struct stat st {};
        if (::lstat(QFile::encodeName(step).constData(), &st) != 0)
            return false;
        if (S_ISLNK(st.st_mode)) {
            if (st.st_uid != self && st.st_uid != 0)
                return false;
        } else if (!S_ISDIR(st.st_mode) || !safeFolder(st)) {
            return false;
        }
        if (step == QStringLiteral("/"))
            break;
    }
    // And where its links lead.
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty())
        return false;
    for (QString step = real;; step = QFileInfo(step).path()) {
        struct stat st {};
        if (::stat(QFile::encodeName(step).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || !safeFolder(st))
            return false;
        if (step == QStringLiteral("/"))
            break;
    }
    return true;
}

bool CTempFolderOwner::HoldsNothing(const QString& folder)
{
    const QStringList marks{QString::fromUtf16(CTempFolderLock::kFileName), kRecord};
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return std::all_of(entries.cbegin(), entries.cend(), [&](const QString& name) { return marks.contains(name); });
}

QString CTempFolderOwner::PrivateSubfolder(const QString& folder)
{
    return Slashed(Clean(folder)) + QStringLiteral("quillon-temp-%1/").arg(::geteuid());
}

CTempFolderOwner::Choice CTempFolderOwner::Choose(const QString& setting, const QString& defaultFolder,
                                                  const QStringList& guarded)
{
    Choice choice;
    const QString wanted = Slashed(Clean(setting));
    const QString fallback = Slashed(Clean(defaultFolder));
    const auto useDefault = [&] {
        choice.folder = fallback;
        const QFileInfo info(fallback);
        if (!info.exists() && !info.isSymLink() && !Make(fallback) && !QFileInfo(fallback).isDir())
            choice.folder.clear();
        // The default folder is the program's by its place; one that overlaps a documents or
        // database folder (a documents folder set around the program's data folder) is not emptied.
        choice.mayEmpty = !choice.folder.isEmpty() && MayEmpty(fallback, fallback)
                          && std::none_of(guarded.cbegin(), guarded.cend(),
                                          [&](const QString& other) { return FoldersOverlap(fallback, other); });
    };
    if (wanted == fallback) {
        useDefault();
        return choice;
    }
    // Where another user may rename or replace a folder on the way, the program's folder could be
    // swapped for a link while it runs: nothing is made or used there.
    const bool pathSafe = PathSafe(wanted);
    const QFileInfo info(wanted);
    Unsafe unsafe = Unsafe::No;
    if (!info.exists() && !info.isSymLink()) {
        unsafe = std::any_of(guarded.cbegin(), guarded.cend(),
                             [&](const QString& other) { return FoldersOverlap(wanted, other); })
                     ? Unsafe::Overlaps
                 : pathSafe ? Unsafe::No
                            : Unsafe::PathShared;
        if (unsafe == Unsafe::No) {
            if (Make(wanted)) {
                choice.folder = wanted;
                choice.mayEmpty = true;
                return choice;
            }
            if (!QFileInfo(wanted).exists())
                return choice; // cannot be made: the start's error
        }
    }
    if (unsafe == Unsafe::No)
        unsafe = Judge(wanted, guarded);
    // A folder of the user's that holds nothing (a hand edit, an earlier version's empty folder):
    // taken as the dialog takes one, and worked in through the program's private subfolder there.
    if (unsafe == Unsafe::NotRecorded && HoldsNothing(wanted) && Record(wanted, Kind::Taken))
        unsafe = Unsafe::No;
    const Kind kind = unsafe == Unsafe::No ? RecordOf(wanted) : Kind::None;
    if (unsafe == Unsafe::No && kind != Kind::Taken) {
        choice.folder = wanted;
        choice.mayEmpty = kind == Kind::Made;
        return choice;
    }

    // Not written into by fixed name: a private subfolder of the program's there, unless the
    // folder is a documents or database folder (its tree would show the program's folder), a link
    // (its place is elsewhere), no folder, or on a path others may change; else the default folder.
    const bool subfolderAllowed =
        pathSafe
        && (unsafe == Unsafe::No || unsafe == Unsafe::OthersMayWrite || unsafe == Unsafe::NotRecorded);
    bool usable = false;
    const QString subfolder = PrivateSubfolder(wanted);
    if (subfolderAllowed) {
        const QFileInfo sub(subfolder);
        if (!sub.exists() && !sub.isSymLink()) {
            usable = Make(subfolder);
        } else {
            const Fd dir(OpenFolder(subfolder));
            struct stat st {};
            usable = dir.fd >= 0 && ::fstat(dir.fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0
                     && RecordOf(subfolder) == Kind::Made;
        }
    }
    if (usable) {
        choice.folder = subfolder;
        choice.mayEmpty = true;
        if (unsafe == Unsafe::No)
            return choice; // a folder of the user's taken empty: the way the program uses it
    } else {
        useDefault();
    }
    QString why;
    switch (unsafe) {
    case Unsafe::Overlaps:
        why = QStringLiteral("egy dokumentum- vagy adatbázis-könyvtár, vagy azt tartalmazza, vagy abban van");
        break;
    case Unsafe::Link: why = QStringLiteral("szimbolikus hivatkozás (link)"); break;
    case Unsafe::OtherOwner: why = QStringLiteral("más felhasználó tulajdona"); break;
    case Unsafe::OthersMayWrite: why = QStringLiteral("mások is írhatnak bele"); break;
    case Unsafe::NotRecorded:
        why = QStringLiteral("nem a program hozta létre átmeneti könyvtárnak, és már vannak benne fájlok");
        break;
    case Unsafe::PathShared:
        why = QStringLiteral("az útvonalán lévő valamelyik könyvtárat más felhasználó is átnevezheti vagy kicserélheti");
        break;
    case Unsafe::No:
        why = QStringLiteral("a program saját alkönyvtárát nem sikerült benne létrehozni");
        break;
    case Unsafe::NotAFolder: why = QStringLiteral("nem könyvtár"); break;
    }
    choice.notice = QStringLiteral("A beállított átmeneti könyvtárba (%1) a program nem ír, mert %2. A program "
                                   "átmeneti fájljai ebben a könyvtárban lesznek: %3")
                        .arg(wanted, why, choice.folder);
    TracePrint(u"Temp Dir=%s not written into: %s", wanted, choice.folder);
    return choice;
}

void CTempFolderOwner::Empty(const QString& folder)
{
    // Through the folder's own descriptor, opened without following a link and checked as this
    // user's folder: a name swapped meanwhile leads nowhere else. The running copies' lock file
    // stays (removing it would let the next start take a fresh lock while this copy runs), and so
    // does the record.
    const Fd dir(OpenFolder(folder));
    struct stat self {};
    if (dir.fd < 0 || ::fstat(dir.fd, &self) != 0 || !S_ISDIR(self.st_mode) || self.st_uid != ::geteuid())
        return;
    const QList<QByteArray> kept{QFile::encodeName(QString::fromUtf16(CTempFolderLock::kFileName)),
                                 QFile::encodeName(kRecord)};
    std::vector<QByteArray> names;
    if (const int listing = ::dup(dir.fd); listing >= 0) {
        if (DIR* entries = ::fdopendir(listing)) {
            while (const dirent* entry = ::readdir(entries))
                names.emplace_back(entry->d_name);
            ::closedir(entries);
        } else {
            ::close(listing);
        }
    }
    for (const QByteArray& name : names) {
        if (name == "." || name == ".." || kept.contains(name))
            continue;
        struct stat st {};
        if (::fstatat(dir.fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode))
            continue;
        struct stat target {};
        if (S_ISLNK(st.st_mode) && ::fstatat(dir.fd, name.constData(), &target, 0) == 0 && S_ISDIR(target.st_mode))
            continue; // a link to a folder stays, as a folder does
        ::unlinkat(dir.fd, name.constData(), 0);
    }
    for (const char* name : {"sign", "images"}) {
        const Fd sub(::openat(dir.fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (sub.fd >= 0)
            EmptyFolderAt(sub.fd);
    }
}

bool CTempFolderOwner::FolderInside(const QString& folder, const QString& holder)
{
    if (folder.trimmed().isEmpty() || holder.trimmed().isEmpty())
        return false;
    const Place inner = PlaceOf(folder);
    const Place outer = PlaceOf(holder);
    if (inner.chain.empty() || outer.chain.empty())
        return false;
    if (inner.chain.front() == outer.chain.front())
        return StartsWith(inner.missing, outer.missing);
    // The holder's nearest existing folder above the folder's: the holder is that folder itself
    // (a missing name below it cannot lie on the folder's existing path).
    return outer.missing.isEmpty()
           && std::find(inner.chain.cbegin() + 1, inner.chain.cend(), outer.chain.front()) != inner.chain.cend();
}

bool CTempFolderOwner::FoldersOverlap(const QString& a, const QString& b)
{
    return FolderInside(a, b) || FolderInside(b, a);
}
