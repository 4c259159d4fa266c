#pragma once
// The journal: the program's plain-text operations log. A component owns a KvrFileJournal,
// points it at a small configuration file ("JOURNALPATH", "JOURNALFILE", "JOURNALLEVEL") and
// writes lines at a level; each line goes to a file named after the day. The journal never
// reports a failure to its caller: the first line it cannot append switches it off.

#include "platform/Format.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <map>

// The level of a line; a line is written when the journal's level is at least the line's.
enum JournalLevel : int {
    JOURNAL_START = 0,
    JOURNAL_FATAL = 1,
    JOURNAL_ERROR = 2,
    JOURNAL_WARNING = 3,
    JOURNAL_INFO = 4,
    JOURNAL_DATA = 5,
};

// The tag of a level ("START: ", "FATAL: ", …, "OTHER: " for any other level).
const char16_t* JournalLevelTag(int level);

class KvrAbstractJournal
{
public:
    KvrAbstractJournal();
    virtual ~KvrAbstractJournal();
    KvrAbstractJournal(const KvrAbstractJournal&) = delete;
    KvrAbstractJournal& operator=(const KvrAbstractJournal&) = delete;

    // Stores the configuration file name (empty = none), opens the journal and loads the
    // catalog when one is named. Whether the journal is enabled afterwards depends on Open.
    void Init(const QString& configFile, const QString& catalogFile = {});
    // Writes the text as one line at the level.
    void Write(const QString& text, int level);
    // Formats the message ("%s" wide, "%S" 8-bit) and writes it at the level.
    template <typename... A>
    void Printf(QStringView format, int level, const A&... args)
    {
        const platform::CFormatArg list[] = {platform::CFormatArg(args)..., platform::CFormatArg(0)};
        VPrintf(format, level, platform::FormatArgs(list, sizeof...(A)));
    }
    void VPrintf(QStringView format, int level, platform::FormatArgs args);
    // Writes the catalog text of the id with "%1".."%9" replaced by the arguments; nothing when
    // the catalog has no text for the id.
    void PrintfById(int messageId, int level, const QStringList& args);
    // Writes the start banner at level 0; nothing when name, version or build is null.
    void WriteBanner(const QString& appName, const QString& version, const QString& build,
                     const QString& startTime = QString());
    // Adds the messages of a catalog file ("#define NAME id //text"); nothing when unreadable.
    void LoadCatalog(const QString& fileName);
    // The catalog text of the id; null when there is none. Owned by the journal.
    const QString* GetCatalogText(int messageId) const;
    // Stores the level it is given.
    virtual void SetLevel(int level);

    bool IsEnabled() const { return m_enabled; }
    const QString& ConfigFile() const { return m_configFile; }

    virtual QString GetFolder() const = 0;
    virtual QString GetBaseName() const = 0;
    virtual QString GetExtension() const = 0;
    // Reads the configuration file and enables the journal when it could be read.
    virtual void Open() = 0;
    // The current level (the configuration is re-read on every sixteenth call).
    virtual int GetLevel() = 0;
    // Whole lines: prefix, tag and message.
    virtual QString FormatText(const QString& text, int level) = 0;
    virtual QString FormatV(QStringView format, int level, platform::FormatArgs args) = 0;
    virtual QString FormatById(const QString& catalogText, int level, const QStringList& args) = 0;
    // Appends the line; true on success.
    virtual bool WriteLine(const QString& line) = 0;

protected:
    // Hands a built line to WriteLine and disables the journal for good when it fails.
    void Emit(const QString& line);

    bool m_enabled = false;
    int m_level = JOURNAL_ERROR;
    QString m_configFile;
    std::map<int, QString> m_catalog;
};

// The journal over daily files "<folder><base><yyyymmdd>.<ext>".
class KvrFileJournal : public KvrAbstractJournal
{
public:
    KvrFileJournal();
    ~KvrFileJournal() override;

    QString GetFolder() const override { return m_folder; }
    QString GetBaseName() const override { return m_baseName; }
    QString GetExtension() const override { return m_extension; }
    void Open() override;
    int GetLevel() override;
    QString FormatText(const QString& text, int level) override;
    QString FormatV(QStringView format, int level, platform::FormatArgs args) override;
    QString FormatById(const QString& catalogText, int level, const QStringList& args) override;
    bool WriteLine(const QString& line) override;
    // Renews the file name when the date changed; timeStamp (when given) gets
    // "yyyymmdd hhmmss" of the current local time.
    virtual void UpdateFileName(QString* timeStamp);

    // The full name of the current day's file; empty before the first line.
    const QString& FileName() const { return m_fileName; }
    // Replaces the clock (local time) for tests; an empty function restores the real one.
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // "%1".."%9" replaced in order; the first absent placeholder ends the substitution.
    static QString SubstituteArgs(const QString& text, const QStringList& args);

private:
    QDateTime Now() const;

    QDate m_date;
    QString m_folder;
    QString m_baseName;
    QString m_extension;
    QString m_fileName;
    int m_levelQueries = 0;
    std::function<QDateTime()> m_clock;
};
