#pragma once
// The owner of the program's temporary folder: which folder the program made as its temporary
// folder (and so may empty), which empty folder of the user's it took as one (written into, never
// emptied), which folder a setting names that the program must not write into (and the folder it
// uses instead), and the record that leaves a folder when the temporary folder moves elsewhere.
// The start and the relocation both ask it; the running copies' hold on the folder is
// CTempFolderLock's.
//
// The one source of "may empty" is the record ".quillon-temp" in the folder: it names the folder
// it was written for by device and inode, so a record copied into another folder, or one an earlier
// version wrote, names no folder and counts for nothing.

#include <QString>
#include <QStringList>

class CTempFolderOwner
{
public:
    // The record's file name in the folder.
    static constexpr char16_t kRecordName[] = u".quillon-temp";

    enum class Kind {
        None,  // no record of this folder: not the program's
        Made,  // the program made the folder as its temporary folder: a lone start empties it
        Taken, // an empty folder of the user's chosen as the temporary folder: used, never emptied
    };

    // Why the program does not write its files into a folder a setting names.
    enum class Unsafe {
        No,             // it may
        Overlaps,       // it is, holds or lies inside a documents or database folder
        Link,           // the folder itself is a symbolic link
        OtherOwner,     // another user owns it
        OthersMayWrite, // its group or everybody may write into it
        NotRecorded,    // a folder of the user's with entries the program did not record as its own
        NotAFolder,     // something else stands under the name
        PathShared,     // another user may rename or replace a folder on its path (PathSafe)
    };

    // What the start uses: the folder, whether a lone start may empty it and, when the setting's
    // folder is not safe, the Hungarian notice naming both folders. folder is empty when no
    // folder could be made (the start's error).
    struct Choice
    {
        QString folder;
        bool mayEmpty = false;
        QString notice;
    };

    // The record in the folder when it names this very folder; None for a missing, copied,
    // foreign or earlier version's record, and for a folder that is a link.
    static Kind RecordOf(const QString& folder);
    // Writes the record of the folder (its device and inode) as the kind; never through a link.
    static bool Record(const QString& folder, Kind kind);
    // Takes the record out of a folder the temporary folder leaves (nothing else of it goes:
    // another copy may still run there).
    static void Leave(const QString& folder);
    // Makes the folder by one mkdir (its parents as needed), mode 0700, checks that what stands
    // there is this user's own folder and records it as made. False when the folder was there
    // already or could not be made.
    static bool Make(const QString& folder);
    // True for the default temporary folder (the program's by its place, when no link) and for a
    // folder recorded as made.
    static bool MayEmpty(const QString& folder, const QString& defaultFolder);
    // Whether the program may write its fixed-name files into the existing folder (one it recorded
    // as made or taken); guarded are the documents and database folders.
    static Unsafe Judge(const QString& folder, const QStringList& guarded);
    // True when no other user can rename or replace the folder nor any folder above it: each one,
    // by its path as written and as resolved, is this user's or root's, and one its group or
    // everybody may write is root's and sticky (as /tmp). A missing folder is judged by the
    // nearest existing one up its path.
    static bool PathSafe(const QString& folder);
    // True when the folder holds nothing but the running copies' lock file and the record.
    static bool HoldsNothing(const QString& folder);
    // The folder the start uses for the setting: the setting's own when it is safe (made when
    // missing), else a private subfolder of the program's in it (0700, one mkdir, checked without
    // following links), else the default folder. A folder of the user's taken empty is never
    // written into by fixed name: the program works in its private subfolder there. A folder
    // whose path another user can change (PathSafe) is neither made nor used.
    static Choice Choose(const QString& setting, const QString& defaultFolder, const QStringList& guarded);
    // The private subfolder's name in a folder not safe to write into.
    static QString PrivateSubfolder(const QString& folder);
    // Empties the program's own folder: its files (the running copies' lock file and the record
    // excepted) and the contents of "sign/" and "images/".
    static void Empty(const QString& folder);

    // True when the two folders are the same folder or one lies inside the other: compared by the
    // identity (device and inode) of the nearest existing folder up each path and the names below
    // it, so links, "..", "//" and bind-mounted aliases name the folder they reach.
    static bool FoldersOverlap(const QString& a, const QString& b);
    // True when folder is holder or lies inside it, compared as FoldersOverlap compares.
    static bool FolderInside(const QString& folder, const QString& holder);
};
