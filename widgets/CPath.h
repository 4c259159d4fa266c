#pragma once

// A file or folder path, optionally followed by command-line arguments, split into drive,
// directory, title and extension, with the arguments parsed into name/value pairs; and put
// back together. Paths use '/'; a '\' in a given path is read as '/'. A drive ("C:") is kept
// when a stored path carries one.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

class CPath
{
public:
    // One argument: "/name value" or "-name value"; the separator is the option character.
    class CArgument
    {
    public:
        virtual ~CArgument() = default;
        // Stores the name without "/", "-" and blanks; the separator becomes the removed
        // option character ('-' wins when both were present), else stays.
        void SetName(const QString& name);
        // The argument as written: separator + name (when any), a blank and the value (quoted
        // when it holds a blank) when there is a value.
        QString GetString() const;

        QChar m_cSeparator = QLatin1Char('/');
        QString m_strArgName;
        QString m_strArgValue;
    };

    CPath(const QString& text = {}, bool bIsFolder = false, bool bHasArgs = false);
    virtual ~CPath() = default;

    // The text as given (with its arguments), or location + file name; with bWithArgs a blank
    // and the argument string follow when there are arguments.
    QString GetPath(bool bWithArgs = false, bool bAsGiven = false) const;
    // Drive + directory ("" for a bare file name).
    QString GetLocation() const;
    bool LocationExists() const;
    QString GetFileName() const;
    QString GetFileTitle() const { return m_strFileTitle; }
    // "." + extension, empty when there is none.
    QString GetExtension() const;
    QString GetExt() const { return m_strExt; }
    // -1: the whole directory; 0, 1, ...: the folder names; past the end: empty.
    QString GetDirPart(int index = -1) const;
    // -1: the argument string; an index: the argument's name (bName) or value; past the end: empty.
    QString GetArgument(int index = -1, bool bName = false) const;
    int GetArgumentCount() const;
    // The path relative to the folder; empty when the path itself is relative.
    QString GetRelativePathFrom(const QString& folder) const;
    // Refreshes the file's information; false when the file does not exist.
    bool GetFileInfo();
    // 0 creation, 1 last access, 2 last write, in local time; an invalid time before 1900 or
    // when unknown. Returns the refresh result.
    bool GetFileTime(QDateTime& time, int which);
    bool IsRelative() const { return m_bRelative; }
    QString GetDrive() const { return m_strDrive; }

    QString m_strOriginal;
    QString m_strDrive;
    QString m_strDir;
    QString m_strFileTitle;
    QString m_strExt;
    QString m_strArgs;
    bool m_bRelative = false;

private:
    void SplitDirParts() const;
    void ParseArguments() const;

    mutable QStringList m_arrDirParts;
    mutable bool m_dirPartsDone = false;
    mutable std::vector<CArgument> m_arrArgs;
    mutable bool m_argsDone = false;
    bool m_infoValid = false;
    QDateTime m_created, m_accessed, m_written;
};

// A copy of text that ends in a separator ('/' with bSlash, else '\') unless it already ends
// in one; an empty text stays empty.
QString WithTrailingSeparator(const QString& text, bool bSlash = true);
