#pragma once
// The one way a file the user chose, or a documents folder holds, lands on disk: the target's
// folder is opened once when the target is accepted and kept until the write, the name is looked
// at through that descriptor, and the file is written new beside its place and renamed onto the
// name (which replaces a link there and never follows it).
//
// The folder is reached one component at a time and a link on the way is followed by hand:
// at or below the common documents folder's real folder (device and inode, whichever name
// reached it) no link is followed, and a link owned by another user (neither the user nor root)
// is followed nowhere, so a link planted by another user never leads a write elsewhere. A link
// at the name itself is refused below the common folder, and anywhere when it is not the
// user's own. A user's own link elsewhere (a document opened through a link the user made) is
// resolved once and its target written by the same rules.

#include <QByteArray>
#include <QString>

#include <functional>
#include <sys/types.h>

class CTargetFile
{
public:
    // Permission choices for Write: keep the bits of the file standing at the name (made writable
    // by its owner; a new file gets 0666 less the umask), or the umask default, or exact bits (>= 0).
    static constexpr int kKeepMode = -2;
    static constexpr int kDefaultMode = -1;
    // What Write does with a read-only file at the name: the user's own is replaced (a save the
    // user agreed to), or every file the user may not write as it stands (without its owner's
    // write bit, or not writable for the user) is refused.
    enum EReadOnlyTarget { kReplaceOwnReadOnly, kRefuseReadOnly };

    CTargetFile() = default;
    ~CTargetFile();
    CTargetFile(CTargetFile&& other) noexcept;
    CTargetFile& operator=(CTargetFile&& other) noexcept;
    CTargetFile(const CTargetFile&) = delete;
    CTargetFile& operator=(const CTargetFile&) = delete;

    // What Open does with a symbolic link standing at the name: refuse it or, when it is the
    // user's own and lies outside the common documents folder, resolve it once (a save); or keep
    // it there for the caller to look at (IsLink) — Write refuses it then (a copy into a folder).
    enum ELinkAtName { kResolveOwnLink, kKeepLink };

    // Opens the folder of path by the rules above. False with the reason in error (the link
    // message when a link refused it, the system's reason in Hungarian otherwise).
    bool Open(const QString& path, QString& error, ELinkAtName links = kResolveOwnLink);
    bool IsOpen() const { return m_dir >= 0; }
    // The file that will be written: the path given, or the target of the user's own link.
    const QString& Path() const { return m_path; }
    // The path Open was given (cleaned), before a link was resolved.
    const QString& RequestedPath() const { return m_requested; }
    // Whether something stands at the name now (a link, dangling or not, counts), looked at
    // through the kept folder; false when not open.
    bool Exists() const;
    // Whether a symbolic link stands at the name now.
    bool IsLink() const;
    // Writes the bytes: the folder is opened again by its path the same way and must be the kept
    // one, a link at the name is refused, and so is another user's file the user may not write
    // (the user's own read-only file is replaced, unless readOnly refuses it); then a new file is
    // renamed onto the name.
    // False with the reason in error; nothing stays behind and the old file is as it was.
    bool Write(const QByteArray& bytes, QString& error, int permissions = kKeepMode,
               EReadOnlyTarget readOnly = kReplaceOwnReadOnly);
    // The writability probe (IsFolderWritable's) made in the kept folder: 0, or the errno of
    // its failure (EBADF when not open).
    int ProbeFolder() const;
    // The same for what read yields (bytes into the buffer, 0 at the end, < 0 on failure).
    bool Write(const std::function<qint64(char*, qint64)>& read, QString& error, int permissions = kKeepMode,
               EReadOnlyTarget readOnly = kReplaceOwnReadOnly);

private:
    bool OpenResolved(const QString& path, ELinkAtName links, bool mayResolve, QString& error);
    void Close();

    QString m_requested; // the path Open was given, cleaned
    int m_dir = -1;
    dev_t m_dev = 0;
    ino_t m_ino = 0;
    QString m_path;
    QString m_folder;
    QByteArray m_name;
};

// Keeps the target a save dialog accepted (its folder opened when the user agreed to the name)
// for the write that follows: WriteFileSafely of the same path then writes through that folder
// instead of opening it again. Only the last accepted target is kept.
void KeepAcceptedTarget(CTargetFile&& target);

// Writes the bytes to path through CTargetFile in one go (through the kept accepted target when
// it is the same path); false with the reason in error.
bool WriteFileSafely(const QString& path, const QByteArray& bytes, QString& error,
                     int permissions = CTargetFile::kKeepMode,
                     CTargetFile::EReadOnlyTarget readOnly = CTargetFile::kReplaceOwnReadOnly);

// What the writability probe found in the folder a save would write in.
enum class EFolderProbe { kWritable, kLinkRefused, kDiskFull, kNotWritable };
// The writability probe made in the folder the writer keeps for path: the accepted target's
// when it is the path's folder, else the folder opened by the rules above (a link refusing it
// gives kLinkRefused, and nothing is created anywhere).
EFolderProbe ProbeTargetFolder(const QString& path);
// That probe for a save of path, told as a save tells it: true when the folder takes the file;
// otherwise false with the message's main instruction (the link message, "Nincs elég szabad hely
// a lemezen." or the missing permissions) and its content.
bool CheckSaveTargetFolder(const QString& path, QString& instruction, QString& content);

// Opens a folder itself by the same rules (no link on the way below the common documents folder,
// nor another user's anywhere). The descriptor (the caller closes it) or -1; linkRefused tells
// whether a link refused it.
int OpenFolderByRule(const QString& folder, bool* linkRefused = nullptr);

// Whether the path, cleaned of "." and "..", lies textually at or below the common documents
// folder (its configured path or its canonical form); links are not resolved.
bool IsBelowCommonDocuments(const QString& path);

// "A cél szimbolikus hivatkozás (link), rajta keresztül a program nem ír."
QString LinkRefusedMessage();

// The common documents folder the rule guards, asked for at each use (empty: none). The
// configuration installs it.
void SetCommonDocumentsFolderSource(std::function<QString()> source);

// For tests: called with the path after the last check, just before the new file is written
// (empty: none).
void SetTargetWriteHook(std::function<void(const QString& path)> hook);
