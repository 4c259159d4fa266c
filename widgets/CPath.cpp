/*
 * Splits a path text into drive, directory, file title, extension and argument text when the
 * object is built, with backslashes turned into slashes. The directory's parts and the single
 * arguments are split off only when first asked for, and flags keep that work from being repeated.
 * The getters join the pieces again, while the original text is kept apart. Only the existence
 * check and the file times query the file system.
 */
#include "widgets/CPath.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool IsSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// The argument text behind a path: after the first blank that is not inside double quotes.
qsizetype ArgsStart(const QString& s)
{
    // For the text "a b" c, with the quotes, the blank inside is passed over and the result is 5.
    // An unclosed quote hides the blanks after it, so there are no arguments then.
    bool quoted = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('"'))
            quoted = !quoted;
        else if (s[i] == QLatin1Char(' ') && !quoted)
            return i;
    }
    return -1;
}

// A word taken as an option name: it starts with '-' or '/'; a word with a further '/' is a
// Linux path given as a value, not an option.
bool IsOptionWord(const QString& word)
{
    if (word.startsWith(QLatin1Char('-')))
        return true;
    return word.startsWith(QLatin1Char('/')) && word.indexOf(QLatin1Char('/'), 1) < 0;
}

QString TrimFront(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    return s.mid(i);
}

} // namespace

QString WithTrailingSeparator(const QString& text, bool bSlash)
{
    // An empty text stays empty; adding a separator would turn it into the root.
    if (text.isEmpty() || IsSeparator(text.back()))
        return text;
    return text + (bSlash ? QLatin1Char('/') : QLatin1Char('\\'));
}

// Takes the separator out of the name: "-out" becomes the name "out" with '-'. If both signs
// occur, the dash wins; if neither does, the separator stays as it was.
void CPath::CArgument::SetName(const QString& name)
{
    QString out;
    for (QChar c : name) {
        if (c == QLatin1Char('/'))
            m_cSeparator = QLatin1Char('/');
        else if (c != QLatin1Char('-') && c != QLatin1Char(' '))
            out += c;
    }
    if (name.contains(QLatin1Char('-')))
        m_cSeparator = QLatin1Char('-');
    m_strArgName = out;
}

// The name "out" with '-' and the value a b give -out "a b"; the quotes let the value be read back
// as one piece.
QString CPath::CArgument::GetString() const
{
    QString s;
    if (!m_strArgName.isEmpty())
        s += m_cSeparator + m_strArgName;
    if (!m_strArgValue.isEmpty()) {
        if (!s.isEmpty())
            s += QLatin1Char(' ');
        s += m_strArgValue.contains(QLatin1Char(' ')) ? QLatin1Char('"') + m_strArgValue + QLatin1Char('"')
                                                      : m_strArgValue;
    }
    return s;
}

// With arguments allowed, C:\Docs\a.b.txt /p gives the arguments "/p", drive "C:", directory
// "/Docs/", title "a.b" and extension "txt". The arguments are cut off before the outer quotes are
// removed, because the quotes protect blanks in the path.
CPath::CPath(const QString& text, bool bIsFolder, bool bHasArgs)
    : m_strOriginal(text)
{
    QString path = text;
    if (bHasArgs) {
        const qsizetype start = ArgsStart(path);
        if (start >= 0) {
            m_strArgs = path.mid(start + 1).trimmed();
            path = path.left(start);
        }
    }
    path = path.trimmed();
    if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        path = path.mid(1, path.size() - 2);
    if (path.isEmpty())
        return;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));

    if (path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter()) {
        m_strDrive = path.left(2);
        path = path.mid(2);
    }
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Without a slash the index is -1, so the directory is empty and the whole text is the name.
    // Otherwise the directory keeps its closing slash, which SplitDirParts relies on.
    m_strDir = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString namePart = dot < 0 ? name : name.left(dot);
    const QString extPart = dot < 0 ? QString() : name.mid(dot);

    if (bIsFolder) {
        // A folder's last name belongs to the directory, dot included: "/home/v1.2" becomes
        // "/home/v1.2/", and "docs" becomes "docs/". With a closing slash already there the name
        // is empty and nothing is added.
        m_strDir = WithTrailingSeparator(WithTrailingSeparator(m_strDir) + namePart + extPart);
        // A drive alone, such as "C:", means its root.
        if (m_strDir.isEmpty() && !m_strDrive.isEmpty())
            m_strDir = QStringLiteral("/");
    } else {
        m_strFileTitle = namePart;
        if (!m_strFileTitle.isEmpty())
            m_strExt = QString(extPart).remove(QLatin1Char('.'));
    }
    // After the folder's own name is appended, so that a bare folder name is relative too.
    m_bRelative = !m_strDir.isEmpty() && m_strDir[0] != QLatin1Char('/');
}

QString CPath::GetPath(bool bWithArgs, bool bAsGiven) const
{
    // The text exactly as passed in, with its quotes, backslashes and arguments; bWithArgs has no
    // effect then.
    if (bAsGiven)
        return m_strOriginal;
    QString path = GetLocation() + GetFileName();
    if (bWithArgs) {
        const QString args = GetArgument(-1);
        if (!args.isEmpty())
            path += QLatin1Char(' ') + args;
    }
    return path;
}

QString CPath::GetLocation() const
{
    return m_strDrive + m_strDir;
}

bool CPath::LocationExists() const
{
    const QString location = GetLocation();
    return !location.isEmpty() && QFileInfo::exists(location);
}

QString CPath::GetFileName() const
{
    return m_strFileTitle + GetExtension();
}

QString CPath::GetExtension() const
{
    return m_strExt.isEmpty() ? QString() : QLatin1Char('.') + m_strExt;
}

void CPath::SplitDirParts() const
{
    if (m_dirPartsDone || m_strDir.isEmpty())
        return;
    m_dirPartsDone = true;
    // Skip the root: nothing for a relative directory, "/" for an absolute one, "//" for a
    // network path.
    qsizetype pos = 0;
    if (!m_bRelative) {
        pos = 1;
        if (m_strDrive.isEmpty() && m_strDir.startsWith(QStringLiteral("//")))
            pos = 2;
    }
    // Each part ends at a slash, so "//srv/share/" starts at 2 and gives "srv" and "share".
    for (;;) {
        const qsizetype next = m_strDir.indexOf(QLatin1Char('/'), pos);
        if (next < 0)
            break;
        m_arrDirParts.append(m_strDir.mid(pos, next - pos));
        pos = next + 1;
    }
}

QString CPath::GetDirPart(int index) const
{
    if (index < 0)
        return m_strDir;
    SplitDirParts();
    return index < m_arrDirParts.size() ? m_arrDirParts[index] : QString();
}

// Walks through the text with at most one option name waiting for its value. From /o "a b" -v x
// come two arguments, o with a b and v with x; /a /b gives two names without values, and a word
// with no option before it is stored with an empty name.
void CPath::ParseArguments() const
{
    if (m_argsDone || m_strArgs.isEmpty())
        return;
    m_argsDone = true;
    // The added blank lets the last word end like the others.
    QString rest = m_strArgs.trimmed() + QLatin1Char(' ');
    QString name, value;
    QChar lastSeparator = QLatin1Char('/');
    auto store = [&] {
        CArgument arg;
        arg.m_cSeparator = lastSeparator;
        arg.SetName(name);
        arg.m_strArgValue = value;
        // Carried over, so a value without an option name gets the separator of the argument
        // before it.
        lastSeparator = arg.m_cSeparator;
        m_arrArgs.push_back(arg);
        name.clear();
        value.clear();
    };
    while (!rest.isEmpty()) {
        const qsizetype blank = rest.indexOf(QLatin1Char(' '));
        const qsizetype quote = rest.indexOf(QLatin1Char('"'));
        if (quote >= 0 && (blank < 0 || quote < blank)) {
            const qsizetype end = rest.indexOf(QLatin1Char('"'), quote + 1);
            if (end < 0)
                break; // no closing quote: the parsing ends
            value = rest.mid(quote + 1, end - quote - 1);
            rest = TrimFront(rest.mid(end + 1));
        } else if (blank >= 0) {
            const QString word = rest.left(blank);
            if (IsOptionWord(word)) {
                // A new option while another waits means that the earlier one has no value.
                if (!name.isEmpty())
                    store();
                name = word;
            } else {
                value = word;
            }
            rest = TrimFront(rest.mid(blank + 1));
        } else {
            break;
        }
        // An empty pair of quotes stores nothing here; the name goes on waiting for the next value
        // or the end.
        if (!value.isEmpty())
            store();
    }
    // Also saves an option left waiting when a missing closing quote ended the loop.
    if (!name.isEmpty())
        store();
}

int CPath::GetArgumentCount() const
{
    ParseArguments();
    return int(m_arrArgs.size());
}

QString CPath::GetArgument(int index, bool bName) const
{
    // A negative index asks for the whole text: the stored argument text if there is one, else the
    // list joined with blanks.
    if (index < 0) {
        if (!m_strArgs.isEmpty())
            return m_strArgs;
        QString s;
        for (const CArgument& arg : m_arrArgs)
            s += QLatin1Char(' ') + arg.GetString();
        return TrimFront(s);
    }
    ParseArguments();
    if (size_t(index) >= m_arrArgs.size())
        return {};
    return bName ? m_arrArgs[size_t(index)].m_strArgName : m_arrArgs[size_t(index)].m_strArgValue;
}

// From "/home/b" the file "/home/a/x.txt" becomes "../a/x.txt". A relative path has no fixed place
// to start from and gives an empty text.
QString CPath::GetRelativePathFrom(const QString& folder) const
{
    if (m_bRelative)
        return {};
    QString base = folder;
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString rel = QDir(base).relativeFilePath(GetPath());
    // relativeFilePath drops a folder's closing slash, so it is put back. The folder compared with
    // itself goes from "." to "./" and ends up empty.
    if (m_strFileTitle.isEmpty() && !rel.isEmpty() && !rel.endsWith(QLatin1Char('/')))
        rel += QLatin1Char('/');
    if (rel.startsWith(QStringLiteral("./")))
        rel = rel.mid(2);
    return rel;
}

// Queries the disk on each call. For a missing file the stored times stay untouched and
// m_infoValid is false.
bool CPath::GetFileInfo()
{
    const QFileInfo info(GetPath());
    m_infoValid = info.exists();
    if (!m_infoValid)
        return false;
    // Not every file system records a creation time; the time of the last metadata change stands
    // in for it.
    m_created = info.birthTime().isValid() ? info.birthTime() : info.metadataChangeTime();
    m_accessed = info.lastRead();
    m_written = info.lastModified();
    return true;
}

// True means that the file exists. The time can still be null: for a which outside 0 to 2, for an
// invalid time or for a year before 1900.
bool CPath::GetFileTime(QDateTime& time, int which)
{
    const bool ok = GetFileInfo();
    time = QDateTime();
    if (!ok)
        return false;
    const QDateTime t = which == 0 ? m_created : which == 1 ? m_accessed : which == 2 ? m_written : QDateTime();
    if (t.isValid() && t.date().year() >= 1900)
        time = t.toLocalTime();
    return true;
}
