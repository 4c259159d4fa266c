/*
 * Appends levelled, time-stamped lines to a journal file named after the day, with folder, name
 * and level taken from a configuration file. Init comes first: it stores the configuration's name,
 * opens the journal and loads the message catalog. A write then checks the enabled flag and the
 * level, formats the line behind a prefix and appends it, opening and closing the file for that
 * one line. Building the prefix also moves the file name on to the current day, so formatting has
 * to precede writing. A line that cannot be written turns the journal off.
 */
#include "core/KvrJournal.h"

#include "core/HungarianChars.h"
#include "platform/CodePages.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kExtensionLimit = 15;
// The folder keeps at most this many characters of its value and of each expansion, before the
// trailing '/' is added.
constexpr int kFolderLimit = 240;
// The configuration file's name keeps at most this many characters.
constexpr int kConfigNameLimit = 254;
// A variable whose value refers to itself would expand forever.
constexpr int kMaxExpansionPasses = 16;

// The configuration file is 8-bit text: UTF-8 when it is valid UTF-8, else Windows-1250.
QString DecodeConfigLine(const QByteArray& bytes)
{
    // Stateless makes a sequence broken off at the end of the line count as an error, instead of
    // being held back for a next call. The choice is made line by line, so one file may mix both
    // encodings.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return platform::Cp1250ToWide(bytes);
}

// Every line of the file without its line end; false when it cannot be opened. A long line stays
// one line: read in pieces, its tail would count as a setting of its own (a long folder whose
// 256th character begins "JOURNALLEVEL=" would set the level). The values are cut where they
// are used instead.
bool ReadConfigLines(const QString& path, QStringList& lines)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = file.readAll();
    for (QByteArray line : all.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(DecodeConfigLine(line));
    }
    // A final line end makes split yield one empty piece too many: "a\nb\n" gives "a", "b" and "".
    if (all.endsWith('\n'))
        lines.removeLast();
    return true;
}

bool KeyMatches(const QString& line, QStringView key)
{
    // The key only has to begin the line and '=' may stand anywhere after it, so "JOURNALPATH =
    // /x" matches too, and its value keeps the leading blank.
    return line.startsWith(key, Qt::CaseInsensitive) && line.contains(u'=');
}

QString ValueOf(const QString& line)
{
    // Cuts at the first '=', so later ones stay part of the value.
    return line.mid(line.indexOf(u'=') + 1);
}

// '0' gives 1, '1' 2, '2' 3, '3' 4, '4'..'9' 5; -1 for anything else.
int LevelFromValue(const QString& value)
{
    if (value.isEmpty())
        return -1;
    const char16_t c = value.at(0).unicode();
    if (c < u'0' || c > u'9')
        return -1;
    // Only the first character counts: "25" gives 3, and '7' gives 8, which is lowered to 5.
    return std::min(c - u'0' + 1, 5);
}

QString WithTrailingSlash(QString folder)
{
    if (!folder.endsWith(u'/'))
        folder.append(u'/');
    return folder;
}

bool IsRefMark(QChar c)
{
    return c == u'$' || c == u'%';
}

// One expansion pass over the folder: the first variable named between '$' or '%' marks is
// replaced wherever it stands enclosed in either pair. False when nothing was replaced.
bool ExpandOnce(QString& folder)
{
    // The name is found by cutting: "/var/$APP$/" becomes "APP$/" and then "APP". Where a '%'
    // follows the first '$', the cut goes on behind it, so "$A$/%B%/" yields B first and leaves A
    // to the next pass. A folder without marks stays whole as the name and normally ends at the
    // environment check.
    QString name = folder;
    qsizetype at = name.indexOf(u'$');
    if (at >= 0)
        name = name.mid(at + 1);
    at = name.indexOf(u'%');
    if (at >= 0)
        name = name.mid(at + 1);
    while (!name.isEmpty() && IsRefMark(name.front()))
        name.remove(0, 1);
    at = name.indexOf(u'$');
    if (at >= 0)
        name.truncate(at);
    at = name.indexOf(u'%');
    if (at >= 0)
        name.truncate(at);
    while (!name.isEmpty() && IsRefMark(name.back()))
        name.chop(1);
    if (name.isEmpty())
        return false;
    const QByteArray key = name.toLocal8Bit();
    // An unset variable ends the expansion and leaves its reference in the folder; one that is set
    // but empty is replaced by nothing.
    if (!qEnvironmentVariableIsSet(key.constData()))
        return false;
    const QString value = qEnvironmentVariable(key.constData());
    const QString before = folder;
    folder.replace(u'$' + name + u'$', value);
    folder.replace(u'%' + name + u'%', value);
    // The cut comes before the slash, so the folder has at most 241 characters.
    folder = WithTrailingSlash(folder.left(kFolderLimit));
    // Comparing the texts ends the caller's loop when a value is its own reference, such as "$A$"
    // for A.
    return folder != before;
}

} // namespace

const char16_t* JournalLevelTag(int level)
{
    // The underscores fill the shorter tags up to the same seven characters.
    switch (level) {
    case JOURNAL_START: return u"START: ";
    case JOURNAL_FATAL: return u"FATAL: ";
    case JOURNAL_ERROR: return u"ERROR: ";
    case JOURNAL_WARNING: return u"WARN_: ";
    case JOURNAL_INFO: return u"INFO_: ";
    case JOURNAL_DATA: return u"DATA_: ";
    default: return u"OTHER: ";
    }
}

// ---------------------------------------------------------------------------------------------
// KvrAbstractJournal

KvrAbstractJournal::KvrAbstractJournal() = default;
KvrAbstractJournal::~KvrAbstractJournal() = default;

void KvrAbstractJournal::Init(const QString& configFile, const QString& catalogFile)
{
    // The name must be stored before Open, which reads the configuration through it.
    m_configFile = configFile.left(kConfigNameLimit);
    Open();
    if (!catalogFile.isEmpty())
        LoadCatalog(catalogFile);
}

void KvrAbstractJournal::Emit(const QString& line)
{
    // After a failed write the later calls return at their first check, before any formatting.
    if (!WriteLine(line))
        m_enabled = false;
}

void KvrAbstractJournal::Write(const QString& text, int level)
{
    // A higher number means more detail: a message of level 3 passes while the journal's level is
    // 3 or more. The enabled flag is tested first, so a disabled journal does not query the level.
    if (!m_enabled || GetLevel() < level)
        return;
    Emit(FormatText(text, level));
}

void KvrAbstractJournal::VPrintf(QStringView format, int level, platform::FormatArgs args)
{
    if (!m_enabled || GetLevel() < level)
        return;
    Emit(FormatV(format, level, args));
}

void KvrAbstractJournal::PrintfById(int messageId, int level, const QStringList& args)
{
    if (!m_enabled || GetLevel() < level)
        return;
    const QString* text = GetCatalogText(messageId);
    if (!text)
        return;
    Emit(FormatById(*text, level, args));
}

void KvrAbstractJournal::WriteBanner(const QString& appName, const QString& version, const QString& build,
                                     const QString& startTime)
{
    // Only null strings suppress the banner; an empty one that is not null is printed as nothing.
    if (appName.isNull() || version.isNull() || build.isNull())
        return;
    if (!startTime.isNull())
        Printf(u"***** ! JOURNAL STARTED, APP:%s VER:%s BUILD:%s at:%s ! *****", JOURNAL_START, appName, version,
               build, startTime);
    else
        Printf(u"***** ! JOURNAL STARTED, APP:%s VER:%s BUILD:%s ! *****", JOURNAL_START, appName, version, build);
}

// Takes lines such as "#define ID_OPEN 12 //Opened %1", which stores "Opened %1" under 12. The
// symbolic name is only stepped over. Entries read before a line that ends the catalog are kept,
// and an unreadable file adds none.
void KvrAbstractJournal::LoadCatalog(const QString& fileName)
{
    QStringList lines;
    if (!ReadConfigLines(fileName, lines))
        return;
    static const QString define = QStringLiteral("#define");
    for (const QString& raw : lines) {
        // "#define %63s %d //text": the first line that does not scan ends the catalog.
        QStringView line(raw);
        if (!line.startsWith(define))
            break;
        line = line.mid(define.size());
        qsizetype i = 0;
        auto skipBlanks = [&] {
            while (i < line.size() && line.at(i).isSpace())
                ++i;
        };
        skipBlanks();
        const qsizetype nameStart = i;
        while (i < line.size() && !line.at(i).isSpace() && i - nameStart < 63)
            ++i;
        if (i == nameStart)
            break;
        skipBlanks();
        const qsizetype numStart = i;
        if (i < line.size() && (line.at(i) == u'-' || line.at(i) == u'+'))
            ++i;
        while (i < line.size() && line.at(i).isDigit())
            ++i;
        bool ok = false;
        const int id = line.mid(numStart, i - numStart).toInt(&ok);
        // A missing or overflowing number fails the conversion, and 0 is not accepted as an id.
        if (!ok || id == 0)
            break;
        const qsizetype slashes = line.indexOf(u"//", i);
        if (slashes < 0)
            break;
        // A repeated id replaces the earlier text. The text is copied because the view points into
        // the lines read here.
        m_catalog[id] = line.mid(slashes + 2).toString();
    }
}

const QString* KvrAbstractJournal::GetCatalogText(int messageId) const
{
    const auto it = m_catalog.find(messageId);
    return it == m_catalog.end() ? nullptr : &it->second;
}

void KvrAbstractJournal::SetLevel(int level)
{
    // In a file journal this holds only until GetLevel next reads a valid level from the
    // configuration.
    m_level = level;
}

// ---------------------------------------------------------------------------------------------
// KvrFileJournal

KvrFileJournal::KvrFileJournal() = default;
KvrFileJournal::~KvrFileJournal() = default;

QDateTime KvrFileJournal::Now() const
{
    // A clock set in m_clock takes the place of the system time.
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

void KvrFileJournal::Open()
{
    m_levelQueries = 0;
    m_level = JOURNAL_ERROR;
    m_fileName.clear();
    m_folder.clear();
    m_baseName.clear();
    m_extension.clear();
    m_date = QDate();

    QStringList lines;
    // Without a readable configuration the level stays JOURNAL_ERROR and the enabled flag is left
    // as it was.
    if (m_configFile.isEmpty() || !ReadConfigLines(m_configFile, lines))
        return;

    bool havePath = false, haveFile = false, haveLevel = false;
    for (const QString& line : lines) {
        if (KeyMatches(line, u"JOURNALPATH")) {
            m_folder = WithTrailingSlash(ValueOf(line).left(kFolderLimit).replace(u'\\', u'/'));
            // The work is done in the loop's condition: each pass expands one variable, until
            // nothing changes or the pass limit is reached.
            for (int pass = 0; pass < kMaxExpansionPasses && ExpandOnce(m_folder); ++pass) {
            }
            havePath = true;
        } else if (KeyMatches(line, u"JOURNALFILE")) {
            QString rest = ValueOf(line).replace(u'\\', u'/');
            // A folder given with the name is dropped, since the folder comes from JOURNALPATH or
            // the current directory.
            rest = rest.mid(rest.lastIndexOf(u'/') + 1);
            if (!rest.isEmpty() && rest.front() != u'.') {
                const qsizetype firstDot = rest.indexOf(u'.');
                if (firstDot < 0) {
                    m_baseName = rest;
                    m_extension = QStringLiteral("log");
                } else {
                    m_baseName = rest.left(firstDot);
                    // The base name ends at the first dot and the extension starts after the last,
                    // so "app.old.txt" gives "app" and "txt".
                    m_extension = rest.mid(rest.lastIndexOf(u'.') + 1).left(kExtensionLimit);
                }
            } else {
                // An empty name or one starting with a dot gets the default base: ".txt" gives
                // "kvr" and "txt".
                m_baseName = QStringLiteral("kvr");
                m_extension = rest.mid(1).left(kExtensionLimit);
            }
            // Reached with an empty value or a name ending in a dot, such as "app.".
            if (m_extension.isEmpty())
                m_extension = QStringLiteral("log");
            haveFile = true;
        } else if (KeyMatches(line, u"JOURNALLEVEL")) {
            const int level = LevelFromValue(ValueOf(line));
            // An unusable level counts as not given, so JOURNAL_FATAL applies below unless another
            // line sets one.
            if (level >= 0) {
                m_level = level;
                haveLevel = true;
            }
        } else if (havePath && haveFile && haveLevel) {
            // Reading stops at the first line with none of the three keys once all are found;
            // until then a repeated key replaces the earlier value.
            break;
        }
    }
    if (!havePath)
        m_folder = WithTrailingSlash(QDir::currentPath());
    if (!haveFile) {
        m_baseName = QStringLiteral("kvr");
        m_extension = QStringLiteral("log");
    }
    if (!haveLevel)
        m_level = JOURNAL_FATAL;
    // No file has been touched yet; a folder that cannot be written shows at the first line.
    m_enabled = true;
}

int KvrFileJournal::GetLevel()
{
    // Every sixteenth query reads the configuration again, so a changed level takes effect while
    // the program runs without a file read for each message. If the file cannot be read, the level
    // stays.
    if (++m_levelQueries >= 16) {
        m_levelQueries = 0;
        QStringList lines;
        if (ReadConfigLines(m_configFile, lines)) {
            for (const QString& line : lines) {
                if (KeyMatches(line, u"JOURNALLEVEL")) {
                    const int level = LevelFromValue(ValueOf(line));
                    if (level >= 0)
                        m_level = level;
                    // The first JOURNALLEVEL line decides, even when its value is unusable.
                    break;
                }
            }
        }
    }
    return m_level;
}

void KvrFileJournal::UpdateFileName(QString* timeStamp)
{
    const QDateTime now = Now();
    const QDate date = now.date();
    // The whole date decides: a day of the month alone would keep writing into last month's
    // file when the journal is used again on the same day of a later month.
    if (date != m_date || m_fileName.isEmpty()) {
        m_date = date;
        // With folder "/var/log/", base "kvr" and extension "log", 7 March 2024 gives
        // "/var/log/kvr20240307.log".
        m_fileName = platform::FormatW(u"%s%s%4d%02d%02d.%s", m_folder, m_baseName, date.year(), date.month(),
                                       date.day(), m_extension);
    }
    if (timeStamp) {
        // The stamp uses the same moment as the file name, so a line written around midnight lands
        // in the file of its own date.
        const QTime t = now.time();
        *timeStamp = platform::FormatW(u"%4d%02d%02d %02d%02d%02d", date.year(), date.month(), date.day(), t.hour(),
                                       t.minute(), t.second());
    }
}

namespace {

QString LinePrefix(KvrFileJournal& journal, int level)
{
    QString stamp;
    journal.UpdateFileName(&stamp);
    // The line break leads the line, so the file's last line has no end of its own. Thread 6699
    // logging an error gives "20240307 140509 1a2b,ERROR: " after the break.
    return platform::FormatW(u"\r\n%s %x,", stamp, static_cast<unsigned>(gettid())) + QString::fromUtf16(JournalLevelTag(level));
}

} // namespace

QString KvrFileJournal::FormatText(const QString& text, int level)
{
    // The text is appended as it is, so a '%' in it is not taken for a conversion.
    return LinePrefix(*this, level) + text;
}

QString KvrFileJournal::FormatV(QStringView format, int level, platform::FormatArgs args)
{
    const QString prefix = LinePrefix(*this, level);
    // The limit grows with the format and leaves the prefix out: a format of 20 characters allows
    // 530 characters of message.
    return prefix + platform::VFormatW(format, args).left(format.size() + 510);
}

QString KvrFileJournal::SubstituteArgs(const QString& text, const QStringList& args)
{
    QString out = text;
    for (int n = 1; n <= 9; ++n) {
        const QString placeholder = u'%' + QString::number(n);
        // Numbers must run on from 1 without a gap: in "%1 %3" the %3 stays as it is. A
        // placeholder without an argument becomes empty.
        if (!out.contains(placeholder))
            break;
        out.replace(placeholder, n - 1 < args.size() ? args.at(n - 1) : QString());
    }
    return out;
}

QString KvrFileJournal::FormatById(const QString& catalogText, int level, const QStringList& args)
{
    return LinePrefix(*this, level) + SubstituteArgs(catalogText, args);
}

bool KvrFileJournal::WriteLine(const QString& line)
{
    // Formatting has normally set the name already; this covers a line that arrives without it.
    if (m_fileName.isEmpty())
        UpdateFileName(nullptr);
    const QByteArray bytes = WideToLatin2(line);
    const QByteArray path = QFile::encodeName(m_fileName);
    // Opening by name for each line creates the file anew if it was removed or renamed in between.
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // One write per line, so that several writers appending to the same file keep whole lines.
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    bool ok = true;
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing counts as a failure too, or the loop would not end.
        if (n <= 0) {
            ok = false;
            break;
        }
        data += n;
        left -= n;
    }
    // Close can report an error that write did not, and the false result makes Emit turn the
    // journal off.
    if (::close(fd) != 0)
        ok = false;
    return ok;
}
