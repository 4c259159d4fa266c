#include "legaldb/COffline.h"

#include "config/CConfig.h"
#include "config/KvrCommonTable.h"
#include "core/Folders.h"
#include "core/GeneralHelpers.h"
#include "core/HungarianChars.h"
#include "core/PageLinks.h"
#include "core/ThrownText.h"
#include "core/Trace.h"
#include "legaldb/LegalDb.h"
#include "legaldb/LegalDbContents.h"
#include "legaldb/LegalDbIo.h"
#include "patterns/CharClasses.h"
#include "platform/AppServices.h"
#include "platform/CodePages.h"
#include "platform/NamedMessages.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

COffline theOffline;

namespace {

constexpr int kOfflinePageSize = 20;
// The centre files are read in blocks of this size.
constexpr qint64 kOfflineReadBlock = 1 << 20;

// A small HTML element tree for the generated blocks; serialised without recursion.
struct OfflineNode
{
    QString tag; // empty: a text node (text), or a raw "<br>" when raw is set
    QString text;
    std::vector<std::pair<QString, QString>> attributes;
    std::vector<std::unique_ptr<OfflineNode>> children;
    OfflineNode* parent = nullptr;

    OfflineNode() = default;
    OfflineNode(const OfflineNode&) = delete;
    OfflineNode& operator=(const OfflineNode&) = delete;
    // Frees the subtree without recursion (a centre file can nest headings very deep).
    ~OfflineNode()
    {
        std::vector<std::unique_ptr<OfflineNode>> pending = std::move(children);
        while (!pending.empty()) {
            std::unique_ptr<OfflineNode> node = std::move(pending.back());
            pending.pop_back();
            for (auto& child : node->children)
                pending.push_back(std::move(child));
            node->children.clear();
        }
    }

    OfflineNode* Add(const QString& name)
    {
        auto node = std::make_unique<OfflineNode>();
        node->tag = name;
        node->parent = this;
        children.push_back(std::move(node));
        return children.back().get();
    }
    void AddText(const QString& value)
    {
        auto node = std::make_unique<OfflineNode>();
        node->text = value;
        node->parent = this;
        children.push_back(std::move(node));
    }
    OfflineNode* Set(const QString& name, const QString& value)
    {
        attributes.emplace_back(name, value);
        return this;
    }
};

QString OfflineEscape(const QString& text, bool attribute)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"':
            if (attribute) {
                out += QLatin1String("&quot;");
                break;
            }
            out += c;
            break;
        default: out += c;
        }
    }
    return out;
}

// Serialises the tree with an explicit stack (the nesting comes from outside files).
QString OfflineSerialise(const OfflineNode& root)
{
    QString out;
    struct Frame
    {
        const OfflineNode* node;
        std::size_t next;
    };
    std::vector<Frame> stack;
    auto open = [&](const OfflineNode* node) {
        if (node->tag.isEmpty()) {
            out += OfflineEscape(node->text, false);
            return false;
        }
        out += u'<' + node->tag;
        for (const auto& [name, value] : node->attributes)
            out += u' ' + name + QLatin1String("=\"") + OfflineEscape(value, true) + u'"';
        if (node->tag == QLatin1String("br")) {
            out += QLatin1String(" />");
            return false;
        }
        out += u'>';
        return true;
    };
    if (open(&root))
        stack.push_back({&root, 0});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next < top.node->children.size()) {
            const OfflineNode* child = top.node->children[top.next++].get();
            if (open(child))
                stack.push_back({child, 0});
            continue;
        }
        out += QLatin1String("</") + top.node->tag + u'>';
        stack.pop_back();
    }
    return out;
}

// Posts a status text to the main thread ("RM_SETSTATUSTEXT" with the text in the mailbox).
void OfflineStatus(const QString& text)
{
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return;
    static const int message = platform::RegisterNamedMessage(QStringLiteral("RM_SETSTATUSTEXT"));
    services->PostToMainThread(message, platform::PutPostedTexts({text}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The template's text: UTF-8 after its byte-order mark.
QString OfflineTemplateText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    return QString::fromUtf8(bytes);
}

// The serialised content block of a page, in UTF-8.
QByteArray OfflinePageBlock(const OfflineNode& content)
{
    QString block = OfflineSerialise(content);
    while (!block.isEmpty() && block.back().isSpace())
        block.chop(1);
    block += QLatin1String("\r\n");
    return block.toUtf8();
}

// Writes the template as UTF-8 with a byte-order mark and the block (written by writeBlock) before
// its "</body>", at the beginning when there is none; piece by piece, so a large block is never
// held or copied whole.
bool OfflineWriteAroundBlock(QIODevice& file, const QString& templateText,
                             const std::function<bool(QIODevice&)>& writeBlock)
{
    const qsizetype body = templateText.indexOf(QLatin1String("</body>"));
    const qsizetype at = body < 0 ? 0 : body;
    const QByteArray before = templateText.left(at).toUtf8();
    const QByteArray after = templateText.mid(at).toUtf8();
    return file.write("\xEF\xBB\xBF") == 3 && file.write(before) == before.size() && writeBlock(file) &&
           file.write(after) == after.size();
}

// Writes the page through a temporary file.
bool OfflineWritePage(const QString& templateText, const OfflineNode& content, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block = OfflinePageBlock(content);
    return OfflineWriteAroundBlock(file, templateText,
                                   [&](QIODevice& out) { return out.write(block) == block.size(); }) &&
           file.commit();
}

// The contents page's element tree, kept small: a centre file of a million lines gives a million
// links. Only the blocks and lists that lines are added to are nodes; the finished HTML of
// everything else (headings, links) is kept as UTF-8 in one buffer, and the links added one after
// another to the same list share one piece of it.
class OfflineContentsTree
{
public:
    using Id = std::int32_t;
    enum class Kind : std::uint8_t { Html, Div, List };

    OfflineContentsTree()
    {
        // The root: the "content" block.
        m_nodes.push_back({-1, -1, -1, -1, 0, 0, Kind::Div});
        AppendBytes(m_nodes[0], "<div id=\"content\">");
    }

    static constexpr Id Root() { return 0; }
    Id Parent(Id node) const { return m_nodes[std::size_t(node)].parent; }
    bool IsList(Id node) const { return m_nodes[std::size_t(node)].kind == Kind::List; }

    // A block or list under parent, with its opening tag's HTML.
    Id AddElement(Id parent, Kind kind, const QByteArray& openTag)
    {
        const Id id = Id(m_nodes.size());
        m_nodes.push_back({parent, -1, -1, -1, 0, 0, kind});
        AppendBytes(m_nodes.back(), openTag);
        Link(parent, id);
        return id;
    }

    // Finished HTML under parent.
    void AddHtml(Id parent, const QByteArray& html)
    {
        const Id last = m_nodes[std::size_t(parent)].lastChild;
        if (last >= 0) {
            Node& piece = m_nodes[std::size_t(last)];
            if (piece.kind == Kind::Html && piece.offset + piece.length == m_html.size()) {
                m_html += html;
                piece.length += html.size();
                return;
            }
        }
        const Id id = Id(m_nodes.size());
        m_nodes.push_back({parent, -1, -1, -1, 0, 0, Kind::Html});
        AppendBytes(m_nodes.back(), html);
        Link(parent, id);
    }

    // Writes the tree's HTML, without recursion (the nesting comes from outside files).
    bool Write(QIODevice& out) const
    {
        std::vector<Id> stack{Root()};
        bool ok = WriteOpen(out, Root());
        Id next = m_nodes[0].firstChild;
        while (ok && !stack.empty()) {
            if (next < 0) {
                const Id done = stack.back();
                stack.pop_back();
                const QByteArrayView close = m_nodes[std::size_t(done)].kind == Kind::List ? "</ul>" : "</div>";
                ok = out.write(close.data(), close.size()) == close.size();
                next = m_nodes[std::size_t(done)].next;
                continue;
            }
            ok = WriteOpen(out, next);
            if (m_nodes[std::size_t(next)].kind == Kind::Html) {
                next = m_nodes[std::size_t(next)].next;
            } else {
                stack.push_back(next);
                next = m_nodes[std::size_t(next)].firstChild;
            }
        }
        return ok;
    }

private:
    struct Node
    {
        Id parent;
        Id firstChild;
        Id lastChild;
        Id next;
        qsizetype offset; // of the HTML (the opening tag of a block or list) in m_html
        qsizetype length;
        Kind kind;
    };

    void AppendBytes(Node& node, const QByteArray& bytes)
    {
        node.offset = m_html.size();
        node.length = bytes.size();
        m_html += bytes;
    }
    void Link(Id parent, Id child)
    {
        Node& p = m_nodes[std::size_t(parent)];
        if (p.lastChild >= 0)
            m_nodes[std::size_t(p.lastChild)].next = child;
        else
            p.firstChild = child;
        p.lastChild = child;
    }
    bool WriteOpen(QIODevice& out, Id id) const
    {
        const Node& node = m_nodes[std::size_t(id)];
        return out.write(m_html.constData() + node.offset, node.length) == node.length;
    }

    std::vector<Node> m_nodes;
    QByteArray m_html;
};

// The rows a contents build adds to the documents table, kept as UTF-8 one after another: the
// database number, then the name, the description and the kind, each after its length.
class OfflineContentsRows
{
public:
    struct Row
    {
        int dbNum = 0;
        QByteArrayView name;
        QByteArrayView description;
        QByteArrayView kind;
    };

    void Add(int dbNum, const QByteArray& name, const QByteArray& description, const QByteArray& kind)
    {
        AppendInt(dbNum);
        for (const QByteArray* field : {&name, &description, &kind}) {
            AppendInt(std::int32_t(field->size()));
            m_bytes += *field;
        }
    }
    // The row at *position, which then moves to the next one; false after the last.
    bool Next(qsizetype* position, Row* row) const
    {
        if (*position >= m_bytes.size())
            return false;
        row->dbNum = ReadInt(position);
        for (QByteArrayView* field : {&row->name, &row->description, &row->kind}) {
            const std::int32_t length = ReadInt(position);
            *field = QByteArrayView(m_bytes.constData() + *position, length);
            *position += length;
        }
        return true;
    }
    void Clear() { m_bytes = QByteArray(); }

private:
    void AppendInt(std::int32_t value) { m_bytes.append(reinterpret_cast<const char*>(&value), sizeof value); }
    std::int32_t ReadInt(qsizetype* position) const
    {
        std::int32_t value = 0;
        std::memcpy(&value, m_bytes.constData() + *position, sizeof value);
        *position += qsizetype(sizeof value);
        return value;
    }

    QByteArray m_bytes;
};

// An 8-bit text from the library: UTF-8 when it is valid, else ISO-8859-2.
QString OfflineDecodePath(const char* text)
{
    const QByteArray bytes(text ? text : "");
    const QString utf8 = QString::fromUtf8(bytes);
    if (!utf8.contains(QChar::ReplacementCharacter))
        return utf8;
    return Latin2ToWide(bytes);
}

QString OfflineFromCwi(const char* text)
{
    QByteArray bytes(text ? text : "");
    CwiToAnsi(bytes);
    return Latin2ToWide(bytes);
}

// The first `count` blank-separated tokens of the line.
QStringList OfflineTokens(const QString& line, int count)
{
    QStringList tokens;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n && tokens.size() < count) {
        while (i < n && (line[i] == u' ' || line[i] == u'\t'))
            ++i;
        const qsizetype start = i;
        while (i < n && line[i] != u' ' && line[i] != u'\t')
            ++i;
        if (i > start)
            tokens.append(line.mid(start, i - start));
    }
    return tokens;
}

QString OfflineWithSlash(const QString& folder)
{
    return folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
}

// The file-system path of a path of the library, through the library's own mapping (drives of
// the profile, names in any case). Empty when the mapping refuses it, and for anything that is not
// absolute afterwards: a library path never names a place under the working folder.
QString OfflineNativePath(const char* libraryPath)
{
    std::string native;
    if (!libraryPath || !*libraryPath || !io_native_path(libraryPath, native) || native.empty() || native[0] != '/')
        return {};
    return QString::fromStdString(native);
}

// A folder as the program hands it to the library: '/' separators, a closing '/', 8-bit
// (Windows-1250) text.
QByteArray OfflineLibraryFolder(const QString& folder)
{
    return platform::WideToCp1250(OfflineWithSlash(platform::ToSlashes(folder)));
}

// Whether a folder named in the installation's ini file (which may carry a mapped drive)
// exists.
bool OfflineFolderExists(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString native = OfflineNativePath(OfflineLibraryFolder(folder).constData());
    return !native.isEmpty() && QFileInfo(native).isDir();
}

// The files of the folder (a file-system path) named `name` in any letter case.
QStringList OfflineFindInFolder(const QString& folder, const QString& name)
{
    QStringList found;
    if (folder.isEmpty())
        return found;
    const QDir dir(folder);
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            found.append(dir.filePath(entry));
    return found;
}

// Reads a key of an ini section, section and key in any case; empty when missing.
QString OfflineIniValue(const QString& path, const QString& section, const QString& key, int maxLength)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    bool inSection = false;
    while (!file.atEnd()) {
        QByteArray raw = file.readLine(64 * 1024).trimmed();
        const QString line = OfflineDecodePath(raw.constData());
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            inSection = close > 0 && line.mid(1, close - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0 || line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        return line.mid(eq + 1).trimmed().left(maxLength);
    }
    return {};
}

// "norvik.ini" in the configuration's legal-database folder; empty while that folder is not set
// or not absolute (never the working folder).
QString OfflineIniPath()
{
    const QString folder = theConfig.LegalDbFolder();
    if (folder.isEmpty() || QDir::isRelativePath(folder))
        return {};
    return OfflineWithSlash(folder) + QStringLiteral("norvik.ini");
}

// The order of the last search of a connection, as far as it has been read: the row ids of its
// first hits in the "Documents" table, by the Hungarian sort keys of their descriptions (the
// order of the "STRINGCOMP" collation; equal keys in the table's order), and the number of all
// hits. A page reads the order only as far as it shows, each time from where the last read
// ended, and then only its own rows. The order stands while the connection and its rows are the
// ones it was made from: the connection's change counters, and a function registered on the
// connection whose end forgets it.
struct OfflineSearchCache
{
    std::mutex mutex;
    sqlite3* db = nullptr;
    sqlite3_int64 changes = -1;
    sqlite3_int64 dataVersion = -1;
    QString keyword;
    int count = 0;
    std::vector<sqlite3_int64> order;
    QByteArray lastKey; // the sort key of order.back()
    bool complete = false;
};

// Never destroyed: a connection closed while the program ends still finds it.
OfflineSearchCache& OfflineSearchCacheOf()
{
    static auto* cache = new OfflineSearchCache;
    return *cache;
}

void OfflineSearchForget(void* db)
{
    OfflineSearchCache& cache = OfflineSearchCacheOf();
    std::lock_guard lock(cache.mutex);
    if (cache.db == db) {
        cache.db = nullptr;
        cache.order = {};
    }
}

void OfflineSearchProbe(sqlite3_context* context, int, sqlite3_value**)
{
    sqlite3_result_null(context);
}

sqlite3_int64 OfflineDataVersion(sqlite3* db)
{
    sqlite3_int64 version = -1;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        version = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return version;
}

// The Hungarian sort key of a description, for the "SortKey" column.
void OfflineSortKeyFunction(sqlite3_context* context, int, sqlite3_value** values)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    const QByteArray key =
        HungarianSortKey(QString::fromUtf8(text ? text : "", sqlite3_value_bytes(values[0])), false);
    // An empty key is an empty blob, not null: null marks a row whose key is still to be made.
    if (key.isEmpty())
        sqlite3_result_zeroblob(context, 0);
    else
        sqlite3_result_blob(context, key.constData(), int(key.size()), SQLITE_TRANSIENT);
}

bool OfflineExec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

bool COffline::EnsureSortKeyColumn(sqlite3* db)
{
    if (!db)
        return false;
    bool hasColumn = false;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA table_info(\"Documents\")", -1, &statement, nullptr) == SQLITE_OK)
        while (sqlite3_step(statement) == SQLITE_ROW)
            if (std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)), "SortKey") == 0)
                hasColumn = true;
    sqlite3_finalize(statement);
    return hasColumn || OfflineExec(db, "ALTER TABLE \"Documents\" ADD COLUMN \"SortKey\" BLOB");
}

// The "Documents" rows carry the Hungarian sort key of their description in a "SortKey" column,
// made once when the rows are written, and an index on the key (and the lower-case description
// the search matches) gives a search's hits in their order without reading any row or sorting.
// Rows written without a key (by other writers of the table) get theirs here.
bool COffline::EnsureSortKeys(sqlite3* db)
{
    if (!EnsureSortKeyColumn(db))
        return false;
    if (sqlite3_create_function_v2(db, "quillon_offline_sort_key", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   OfflineSortKeyFunction, nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    // Keys first, the index after: one sort of the finished keys instead of an index update per row.
    return OfflineExec(db, "UPDATE \"Documents\" SET \"SortKey\" = quillon_offline_sort_key(\"Description\") "
                           "WHERE \"SortKey\" IS NULL") &&
           OfflineExec(db, "CREATE INDEX IF NOT EXISTS \"DocumentsBySortKey\" "
                           "ON \"Documents\" (\"SortKey\", \"LcDescription\")");
}

namespace {

// The LIKE pattern of a keyword: a literal part of the lower-case description.
QByteArray OfflineLikePattern(const QString& keyword)
{
    QString pattern = keyword.toLower();
    pattern.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    return (u'%' + pattern + u'%').toUtf8();
}

int OfflineCountHits(sqlite3* db, const QByteArray& like)
{
    int count = 0;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM \"Documents\" WHERE \"LcDescription\" LIKE ?1 ESCAPE '\\'", -1,
                           &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(statement, 1, like.constData(), int(like.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
    return count;
}

// Reads the order on from where the cache's read ended until it holds `wanted` hits (or all).
void OfflineExtendOrder(sqlite3* db, OfflineSearchCache& cache, std::size_t wanted)
{
    if (cache.complete || cache.order.size() >= wanted)
        return;
    // A few pages more than asked for: "Következő >>" then needs no read.
    const std::size_t limit = wanted - cache.order.size() + std::size_t(kOfflinePageSize) * 10;
    const QByteArray like = OfflineLikePattern(cache.keyword);
    const bool resume = !cache.order.empty();
    const char* sql = resume ? "SELECT rowid, \"SortKey\" FROM \"Documents\" INDEXED BY \"DocumentsBySortKey\" "
                               "WHERE \"SortKey\" >= ?3 AND (\"SortKey\" > ?3 OR rowid > ?4) "
                               "AND \"LcDescription\" LIKE ?1 ESCAPE '\\' ORDER BY \"SortKey\", rowid LIMIT ?2"
                             : "SELECT rowid, \"SortKey\" FROM \"Documents\" INDEXED BY \"DocumentsBySortKey\" "
                               "WHERE \"LcDescription\" LIKE ?1 ESCAPE '\\' ORDER BY \"SortKey\", rowid LIMIT ?2";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        cache.complete = true;
        return;
    }
    sqlite3_bind_text(statement, 1, like.constData(), int(like.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(statement, 2, sqlite3_int64(limit));
    if (resume) {
        // An empty key is bound as an empty blob (a null pointer would bind null).
        if (cache.lastKey.isEmpty())
            sqlite3_bind_zeroblob(statement, 3, 0);
        else
            sqlite3_bind_blob(statement, 3, cache.lastKey.constData(), int(cache.lastKey.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(statement, 4, cache.order.back());
    }
    std::size_t read = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        cache.order.push_back(sqlite3_column_int64(statement, 0));
        ++read;
        if (read == limit)
            cache.lastKey = QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, 1)),
                                       sqlite3_column_bytes(statement, 1));
    }
    sqlite3_finalize(statement);
    if (read < limit)
        cache.complete = true;
}

// The row ids of the hits [first, end) of the keyword's order; hits receives the number of all.
// The order kept for the keyword serves when it still stands, else a new one is begun.
std::vector<sqlite3_int64> OfflineSearchRows(sqlite3* db, const QString& keyword, int page, int* hits, int* shownPage)
{
    *hits = 0;
    *shownPage = 0;
    // Rows added since the last search get their keys before the counters are read.
    if (!db || !COffline::EnsureSortKeys(db))
        return {};
    OfflineSearchCache& cache = OfflineSearchCacheOf();
    const sqlite3_int64 changes = sqlite3_total_changes64(db);
    const sqlite3_int64 dataVersion = OfflineDataVersion(db);
    std::unique_lock lock(cache.mutex);
    if (cache.db != db || cache.changes != changes || cache.dataVersion != dataVersion || cache.keyword != keyword) {
        lock.unlock();
        const int count = OfflineCountHits(db, OfflineLikePattern(keyword));
        // Registered again for each new order (the former registration's end forgets the former
        // order); outside the cache's lock, since that end takes it.
        const bool registered = sqlite3_create_function_v2(db, "quillon_offline_search", 0, SQLITE_UTF8, db,
                                                           OfflineSearchProbe, nullptr, nullptr,
                                                           OfflineSearchForget) == SQLITE_OK;
        lock.lock();
        cache.db = registered ? db : nullptr;
        cache.changes = changes;
        cache.dataVersion = dataVersion;
        cache.keyword = keyword;
        cache.count = count;
        cache.order = {};
        cache.lastKey.clear();
        cache.complete = false;
    }
    const int P = kOfflinePageSize;
    const int pages = (cache.count + P - 1) / P;
    page = std::clamp(page, 0, std::max(pages - 1, 0));
    const std::size_t first = std::size_t(page) * P;
    OfflineExtendOrder(db, cache, std::min<std::size_t>(first + P, std::size_t(cache.count)));
    *hits = cache.count;
    *shownPage = page;
    std::vector<sqlite3_int64> rows;
    for (std::size_t i = first; i < first + P && i < cache.order.size(); ++i)
        rows.push_back(cache.order[i]);
    // An order that no registration forgets is not kept.
    if (!cache.db)
        cache.order = {};
    return rows;
}

struct OfflineHit
{
    QString name;
    QString description;
};

// The rows [first, end) of the order, read by their ids.
std::vector<OfflineHit> OfflinePageHits(sqlite3* db, const std::vector<sqlite3_int64>& rows)
{
    std::vector<OfflineHit> hits;
    sqlite3_stmt* statement = nullptr;
    if (!db || sqlite3_prepare_v2(db, "SELECT \"Name\", \"Description\" FROM \"Documents\" WHERE rowid = ?1", -1,
                                  &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return hits;
    }
    for (const sqlite3_int64 rowId : rows) {
        sqlite3_reset(statement);
        sqlite3_bind_int64(statement, 1, rowId);
        if (sqlite3_step(statement) != SQLITE_ROW)
            continue;
        hits.push_back({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                                          sqlite3_column_bytes(statement, 0)),
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)),
                                          sqlite3_column_bytes(statement, 1))});
    }
    sqlite3_finalize(statement);
    return hits;
}

} // namespace

// While it lives, a file read of a build is counted, so that the exit can tell a build that waits
// on a file that never answers from one that is working. A read the exit has left never returns
// to its caller: the thread stays here, idle, until the process ends, so nothing the exit has
// taken down is touched by it.
class COffline::CFileRead
{
public:
    explicit CFileRead(COffline& offline) : m_offline(offline)
    {
        std::lock_guard lock(m_offline.m_readMutex);
        ++m_offline.m_reads;
    }
    ~CFileRead()
    {
        std::unique_lock lock(m_offline.m_readMutex);
        if (m_offline.m_readsLeft) {
            lock.unlock();
            // No condition variable here: one destroyed with a waiter at the process's end
            // could block that end.
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
        }
        --m_offline.m_reads;
    }
    CFileRead(const CFileRead&) = delete;
    CFileRead& operator=(const CFileRead&) = delete;

private:
    COffline& m_offline;
};

COffline::~COffline() = default;

void COffline::Init()
{
    std::lock_guard lock(m_mutex);
    m_stop = false;
    {
        std::lock_guard reads(m_readMutex);
        if (m_reads == 0)
            m_readsLeft = false;
    }
    if (m_initialised)
        return;
    xl_init();
    m_initialised = true;
}

void COffline::Exit()
{
    // A build left waiting in the description file holds the library: it is not shut down
    // under it (the files are open for reading only, nothing is lost).
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        TracePrint(u"Legal database not shut down: a contents build still holds it");
        return;
    }
    if (!m_initialised)
        return;
    xl_shutdown(0);
    m_initialised = false;
}

void COffline::RequestStop()
{
    m_stop = true;
}

bool COffline::StopRequested() const
{
    return m_stop;
}

bool COffline::LeaveStuckRead()
{
    std::lock_guard lock(m_readMutex);
    if (m_reads == 0)
        return false;
    m_readsLeft = true;
    return true;
}

bool COffline::InFileRead() const
{
    std::lock_guard lock(m_readMutex);
    return m_reads > 0;
}

bool COffline::IsInitialised() const
{
    std::lock_guard lock(m_mutex);
    return m_initialised;
}

void COffline::SetDesignerModeProbe(std::function<bool()> probe)
{
    std::lock_guard lock(m_mutex);
    m_designerMode = std::move(probe);
}

bool COffline::FindInstallation(QString* progDir)
{
    // The window's command update asks this while the program runs; a contents build may hold the
    // library (whose path mapping it uses) for as long as a slow disk makes it: then the answer
    // found last stands instead of a wait.
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        std::lock_guard known(m_installationMutex);
        if (m_installationFound && progDir)
            *progDir = m_installationProgDir;
        return m_installationFound;
    }
    QString prog;
    const bool found = FindInstallationLocked(&prog);
    {
        std::lock_guard known(m_installationMutex);
        m_installationFound = found;
        m_installationProgDir = prog;
    }
    if (found && progDir)
        *progDir = prog;
    return found;
}

bool COffline::FindInstallationLocked(QString* progDir) const
{
    const QString ini = OfflineIniPath();
    if (ini.isEmpty() || !QFileInfo(ini).isFile())
        return false;
    const QString regDir = OfflineIniValue(ini, QStringLiteral("norvik"), QStringLiteral("Regdir"), 259);
    if (!OfflineFolderExists(regDir))
        return false;
    const QString prog = OfflineIniValue(ini, QStringLiteral("norvik"), QStringLiteral("Progdir"), 259);
    if (!OfflineFolderExists(prog))
        return false;
    if (progDir)
        *progDir = prog;
    return true;
}

bool COffline::ProcessIndexHtml()
{
    if (m_stop)
        return false;
    {
        // The library is started under the lock; the centre files are read after it is left.
        std::lock_guard lock(m_mutex);
        if (m_designerMode && m_designerMode())
            return false;
        const QString ini = OfflineIniPath();
        const QString prog =
            ini.isEmpty() ? QString() : OfflineIniValue(ini, QStringLiteral("Norvik"), QStringLiteral("Progdir"), 1023);
        if (!OfflineFolderExists(prog)) {
            TracePrint(u"Nem létező könyvtár: \"%s\", függvény abort", prog);
            return false;
        }
        const QByteArray progBytes = OfflineLibraryFolder(prog);
        const QByteArray description = progBytes + "dvddatabase.ini";
        int pictures4 = 0;
        int pictures3 = 0;
        int current = 1;
        // Product 100 (the catalog loader) of the DVD edition, normal installation, no subject lists.
        int result = -1;
        {
            // The library reads the description file: a share that stopped answering keeps it
            // here, with the lock held.
            CFileRead read(*this);
            result = xl_begin_ini(100, 1000, 0, description.constData(), progBytes.constData(), progBytes.constData(),
                                  &pictures4, &pictures3, &current, 1, 0, "", 1, 1, 0);
        }
        if (result != 0) {
            TracePrint(u"xl_begin_ini visszatérési érték: %d, függvény abort", result);
            return false;
        }
    }
    CDokuTbl documents(theConfig.m_DefinitionsDb.getHandle());
    QByteArray templateBytes;
    try {
        documents.create();
        documents.deleteRecords();
        if (theConfig.ExtractConfigEntry(QStringLiteral("index.html"), templateBytes)
            && MakeIndexHtml(templateBytes, documents))
            return true;
    } catch (const std::exception& error) {
        TracePrint(u"Contents page not built: %S", QByteArray(error.what()));
    }
    theConfig.m_strContentsPage.clear();
    theConfig.m_bIndexAvailable = false;
    return false;
}

bool COffline::MakeIndexHtml(const QByteArray& templateBytes, CDokuTbl& documents)
{
    platform::CWaitCursorScope wait;
    const std::vector<CenterFile> centres = CentreFiles();
    const QString output = theConfig.m_strTempDir + QStringLiteral("contents.html");
    if (!BuildIndexPage(templateBytes, centres, documents, output))
        return false;
    theConfig.m_strContentsPage = output;
    theConfig.m_bIndexAvailable = true;
    if (platform::IAppServices* services = platform::AppServices())
        services->AddTempFile(output);
    return true;
}

std::vector<COffline::CenterFile> COffline::CentreFiles()
{
    std::lock_guard lock(m_mutex);
    std::vector<CenterFile> centres;
    // Every database of the catalog, in ascending number.
    std::vector<int> numbers;
    for (int i = 0; xl_catalog && i < xl_catalog_size; ++i)
        if (xl_catalog[i] && xl_catalog[i]->number >= 0)
            numbers.push_back(xl_catalog[i]->number);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    for (const int n : numbers) {
        const int index = xl_find_index(n);
        if (index < 0)
            continue;
        const QString fileName = QString::asprintf("%02dcent_irat.mn1", n);
        OfflineStatus(QStringLiteral("CheckCenter\n  ") + fileName);
        // The title folder as the library names it (a mapped drive, any case), looked for
        // through the library's mapping.
        const char* titleFolder = xl_get_cim_dir(index);
        const QStringList found = OfflineFindInFolder(OfflineNativePath(titleFolder), fileName);
        if (found.size() != 1) {
            TracePrint(u"%s center nincs a %s könyvtárban", fileName, OfflineDecodePath(titleFolder));
            continue;
        }
        TracePrint(u"%s center feldolgozása", fileName);
        OfflineStatus(QStringLiteral("GetCenter\n  ") + fileName);
        QString title = OfflineFromCwi(xl_get_name(index));
        char label[XL_LABEL_CAP] = {};
        xl_get_date_label(index, label);
        if (label[0])
            title += QStringLiteral(" - ") + OfflineFromCwi(label);
        centres.push_back({n, title, found.front()});
    }
    return centres;
}

bool COffline::BuildIndexPage(const QByteArray& templateBytes, const std::vector<CenterFile>& centres,
                              CDokuTbl& documents, const QString& outputPath)
{
    using Tree = OfflineContentsTree;
    Tree tree;
    std::vector<Tree::Id> levels{Tree::Root()};
    // The centre files are read and parsed before the table is touched: a slow or stuck file
    // (a share that stopped answering) holds no lock of the program. The rows follow in one
    // transaction; of rows with the same name the first is kept (the insert ignores the others).
    OfflineContentsRows rows;
    const auto escaped = [](const QString& text, bool attribute) { return OfflineEscape(text, attribute).toUtf8(); };
    for (std::size_t k = 0; k < centres.size(); ++k) {
        const CenterFile& centre = centres[k];
        if (m_stop)
            return false;
        OfflineStatus(QStringLiteral("Process Center\n  ") + centre.path);
        QFile file(centre.path);
        bool opened = false;
        {
            CFileRead read(*this);
            opened = file.open(QIODevice::ReadOnly);
        }
        if (!opened)
            return false;
        const QString prefix = QString::asprintf("%d-", int(k + 1));
        if (k > 0)
            tree.AddHtml(Tree::Root(), "<br />");
        tree.AddHtml(Tree::Root(), "<h1>" + escaped(centre.title, false) + "</h1>");
        // Line by line until the end (an empty read), which also serves a file that arrives as a
        // stream. The file is read in blocks, each one counted as a file read.
        QByteArray pending;
        qsizetype next = 0;
        bool atEnd = false;
        const auto nextLine = [&](QByteArray& line) {
            for (;;) {
                if (m_stop)
                    return false;
                const qsizetype end = pending.indexOf('\n', next);
                if (end >= 0) {
                    line = pending.mid(next, end - next);
                    next = end + 1;
                    return true;
                }
                if (atEnd) {
                    if (next >= pending.size())
                        return false;
                    line = pending.mid(next);
                    next = pending.size();
                    return true;
                }
                pending.remove(0, next);
                next = 0;
                QByteArray block;
                {
                    CFileRead read(*this);
                    block = file.read(kOfflineReadBlock);
                }
                if (block.isEmpty())
                    atEnd = true;
                pending += block;
            }
        };
        for (QByteArray raw; nextLine(raw);) {
            while (raw.endsWith('\n') || raw.endsWith('\r'))
                raw.chop(1);
            // A trailing "@…~" part is dropped; a "~" line without "@" is empty.
            while (raw.endsWith('~')) {
                const qsizetype at = raw.lastIndexOf('@');
                raw = at < 0 ? QByteArray() : raw.left(at);
            }
            CwiToAnsi(raw);
            const QString line = Latin2ToWide(raw);
            const QStringList tokens = OfflineTokens(line, 4);
            if (tokens.size() < 2)
                continue;
            const QString& kind = tokens[1];
            const bool heading = kind == QLatin1String("FEJLEC");
            const bool document = kind == QLatin1String("IRAT") || kind == QLatin1String("SZOVEG");
            if (!heading && !document)
                continue;
            const QString title = line.mid(line.lastIndexOf(u'~') + 1);
            const int level = int(tokens[0].count(u'.'));
            QString id = prefix + tokens[0];
            id.replace(u'.', u'-');
            // The id goes into a heading's script call: a code that gives anything but digits and
            // '-' could end the call's quotes.
            if (heading && !IsSafePageId(id)) {
                TracePrint(u"Fejléc kihagyva, hibás kód: %s", tokens[0]);
                continue;
            }
            int slot = level;
            if (slot >= int(levels.size())) {
                // A line deeper than the last heading allows goes under the deepest block.
                TracePrint(u"Szintugrás: %s (%d. szint), a legmélyebb szint alá kerül", id, level);
                slot = int(levels.size()) - 1;
            }
            Tree::Id node = levels[slot];
            if (heading) {
                if (tree.IsList(node) && tree.Parent(node) >= 0) {
                    node = tree.Parent(node);
                    levels[slot] = node;
                }
                QString text = title.trimmed();
                FoldChars(text);
                if (!text.isEmpty())
                    text[0] = text[0].toUpper();
                const QByteArray tag = "h" + QByteArray::number(level + 2);
                tree.AddHtml(node, "<" + tag + " onClick=\"" +
                                       escaped(QStringLiteral("divOpenClose('c%1');").arg(id), true) + "\">" +
                                       escaped(text, false) + "</" + tag + ">");
                const Tree::Id block = tree.AddElement(
                    node, Tree::Kind::Div,
                    "<div id=\"" + escaped(QStringLiteral("c") + id, true) + "\" style=\"display:none\">");
                if (int(levels.size()) < slot + 2)
                    levels.resize(std::size_t(slot) + 2, -1);
                levels[std::size_t(slot) + 1] = block;
                continue;
            }
            if (tokens.size() < 4)
                continue;
            if (!tree.IsList(node)) {
                node = tree.AddElement(node, Tree::Kind::List, "<ul class=\"" + QByteArray::number(level) + "szint\">");
                levels[slot] = node;
            }
            const QString name = tokens[3].toLower();
            // The name becomes a link of a page that runs script: only a plain name or a web address.
            if (!IsSafePageLink(name)) {
                TracePrint(u"Dokumentum kihagyva, a neve nem egyszerű fájlnév: %s", name);
                continue;
            }
            tree.AddHtml(node, "<li><a href=\"" + escaped(name, true) + "\">" + escaped(title, false) + "</a></li>");
            rows.Add(centre.dbNum, name.toUtf8(), title.toUtf8(), kind.toUtf8());
        }
        // A build told to stop writes nothing.
        if (m_stop)
            return false;
    }
    // The page is written now, into a file that becomes the page only when the rows are in the
    // table, and its tree is freed before the rows go in.
    QSaveFile page(outputPath);
    bool written = false;
    if (page.open(QIODevice::WriteOnly)) {
        written = OfflineWriteAroundBlock(page, OfflineTemplateText(templateBytes), [&](QIODevice& out) {
            return tree.Write(out) && out.write("\r\n") == 2;
        });
    }
    tree = Tree();
    // A name the table holds already is left as it is (also one that a second build at the same
    // time added in between): the insert ignores it.
    sqlite3* db = documents.handle();
    sql::Transaction transaction(db);
    if (!EnsureSortKeyColumn(db))
        throw CThrownText(QStringLiteral("Documents: ") + QString::fromUtf8(sqlite3_errmsg(db)));
    // The key index goes while the rows are added and comes back over their finished keys.
    OfflineExec(db, "DROP INDEX IF EXISTS \"DocumentsBySortKey\"");
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db,
                           "INSERT OR IGNORE INTO \"Documents\" (\"Name\", \"DbId\", \"Description\", "
                           "\"LcDescription\", \"Type\", \"SortKey\") VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                           -1, &insert, nullptr) != SQLITE_OK) {
        sqlite3_finalize(insert);
        throw CThrownText(QStringLiteral("Documents: ") + QString::fromUtf8(sqlite3_errmsg(db)));
    }
    OfflineContentsRows::Row row;
    for (qsizetype position = 0; rows.Next(&position, &row);) {
        const QString description = QString::fromUtf8(row.description);
        const QByteArray lower = description.toLower().toUtf8();
        const QByteArray key = HungarianSortKey(description, false);
        sqlite3_reset(insert);
        sqlite3_bind_text(insert, 1, row.name.data(), int(row.name.size()), SQLITE_STATIC);
        sqlite3_bind_int(insert, 2, row.dbNum);
        sqlite3_bind_text(insert, 3, row.description.data(), int(row.description.size()), SQLITE_STATIC);
        // The row's own bytes live until the statement ends; the made ones are copied.
        sqlite3_bind_text(insert, 4, lower.constData(), int(lower.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, row.kind.data(), int(row.kind.size()), SQLITE_STATIC);
        // An empty key is an empty blob, not null: null marks a row whose key is still to be made.
        if (key.isEmpty())
            sqlite3_bind_zeroblob(insert, 6, 0);
        else
            sqlite3_bind_blob(insert, 6, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            const QString error = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(insert);
            throw CThrownText(QStringLiteral("Documents: ") + error);
        }
    }
    sqlite3_finalize(insert);
    rows.Clear();
    if (!EnsureSortKeys(db))
        return false;
    bool any = false;
    sqlite3_stmt* probe = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM \"Documents\" LIMIT 1", -1, &probe, nullptr) == SQLITE_OK)
        any = sqlite3_step(probe) == SQLITE_ROW;
    sqlite3_finalize(probe);
    transaction.commit();
    OfflineStatus(QString());
    // Without rows, or when the page could not be written, no page (the unfinished file goes).
    return any && written && page.commit();
}

int COffline::MakeSearchHtml(const QString& keyword, int page, int* count, const QString& outputPath)
{
    std::lock_guard lock(m_mutex);
    QByteArray templateBytes;
    if (!theConfig.ExtractConfigEntry(QStringLiteral("search.html"), templateBytes))
        templateBytes.clear();
    return BuildSearchPage(templateBytes, theConfig.m_DefinitionsDb.getHandle(), keyword, page, count, outputPath);
}

int COffline::BuildSearchPage(const QByteArray& templateBytes, sqlite3* db, const QString& keyword, int page,
                              int* count, const QString& outputPath)
{
    // The hits in their order, read from the key index as far as the page needs them and kept
    // for the pages that follow.
    int hits = 0;
    const std::vector<sqlite3_int64> pageRows = OfflineSearchRows(db, keyword, page, &hits, &page);
    if (count)
        *count = hits;
    const int P = kOfflinePageSize;
    const int pages = (hits + P - 1) / P;

    OfflineNode content;
    content.tag = QStringLiteral("div");
    content.Set(QStringLiteral("id"), QStringLiteral("content"));
    OfflineNode* row = content.Add(QStringLiteral("tr"));
    OfflineNode* cell = row->Add(QStringLiteral("td"));
    cell->Add(QStringLiteral("h1"))->AddText(QStringLiteral("Keresés: ") + keyword);
    const int firstHit = page * P;
    const int endHit = std::min(firstHit + P, hits);
    cell->Add(QStringLiteral("p"))
        ->Set(QStringLiteral("class"), QStringLiteral("talalt"))
        ->AddText(hits < 1 ? QStringLiteral("Talált dokumentumok száma: %1").arg(hits)
                           : QStringLiteral("Talált dokumentumok száma: %1 (%2-%3)").arg(hits).arg(firstHit + 1).arg(endHit));
    if (pages > 1) {
        OfflineNode* links = cell->Add(QStringLiteral("p"));
        const int first = std::min(page - P / 2, pages - P);
        if (first > 0)
            links->Add(QStringLiteral("a"))->Set(QStringLiteral("href"), QStringLiteral("$HOME$"))->AddText(QStringLiteral(" << "));
        const int from = std::max(first, 0);
        const int to = std::min(from + P, pages);
        for (int i = from; i < to; ++i) {
            if (i != 0)
                links->Add(QStringLiteral("span"))->Set(QStringLiteral("style"), QStringLiteral("color:#FFF"))->AddText(QStringLiteral("|"));
            OfflineNode* link = links->Add(QStringLiteral("a"));
            link->Set(QStringLiteral("href"), QStringLiteral("$PAGE%1$").arg(i + 1));
            if (i == page)
                link->Set(QStringLiteral("class"), QStringLiteral("active"));
            link->AddText(QStringLiteral(" %1 ").arg(i + 1));
        }
        if (to - 1 < pages - 1) {
            links->Add(QStringLiteral("span"))->Set(QStringLiteral("style"), QStringLiteral("color:#FFF"))->AddText(QStringLiteral("|"));
            links->Add(QStringLiteral("a"))->Set(QStringLiteral("href"), QStringLiteral("$END$"))->AddText(QStringLiteral(" >> "));
        }
    }
    OfflineNode* list = cell->Add(QStringLiteral("ul"));
    list->Set(QStringLiteral("class"), QStringLiteral("1szint"));
    list->Add(QStringLiteral("br"));
    const std::vector<OfflineHit> shown = OfflinePageHits(db, pageRows);
    for (const OfflineHit& hit : shown) {
        if (!IsSafePageLink(hit.name)) {
            TracePrint(u"Találat kihagyva, a neve nem egyszerű fájlnév: %s", hit.name);
            continue;
        }
        OfflineNode* link = list->Add(QStringLiteral("li"))->Add(QStringLiteral("a"));
        link->Set(QStringLiteral("href"), hit.name.toLower());
        if (!hit.description.isEmpty()) {
            link->AddText(QStringLiteral(" "));
            link->Add(QStringLiteral("br"));
            link->AddText(hit.description);
        }
    }
    OfflineNode* navigation = row->Add(QStringLiteral("p"));
    if (page > 0) {
        navigation->Add(QStringLiteral("a"))->Set(QStringLiteral("href"), QStringLiteral("$PREV$"))->AddText(QStringLiteral(" << Előző "));
        if (page < pages - 1)
            navigation->Add(QStringLiteral("span"))->Set(QStringLiteral("style"), QStringLiteral("color:#FFF"))->AddText(QStringLiteral("|"));
    }
    if (page < pages - 1)
        navigation->Add(QStringLiteral("a"))->Set(QStringLiteral("href"), QStringLiteral("$NEXT$"))->AddText(QStringLiteral(" Következő >> "));

    if (templateBytes.isEmpty())
        return -1;
    if (OfflineWritePage(OfflineTemplateText(templateBytes), content, outputPath)) {
        if (platform::IAppServices* services = platform::AppServices())
            services->AddTempFile(outputPath);
    }
    return 0;
}

int COffline::ExportDocument(QString& name, int dbNum)
{
    std::lock_guard lock(m_mutex);
    // Only one plain file name of the temporary folder; anything that names a folder fails.
    if (name.isEmpty() || CleanFileName(name, QString()) != name)
        return -1;
    const int index = xl_find_index(dbNum);
    if (index < 0)
        return -1;
    const QByteArray member = platform::WideToCp1250(name);
    if (member.size() >= IO_PATH_CAP)
        return -1;
    XlPictureFinder finder;
    if (!finder.SetFolder(xl_get_dat_dir(index)))
        return -1;
    char fileName[IO_PATH_CAP] = {};
    std::copy(member.begin(), member.end(), fileName);
    char extracted[IO_PATH_CAP] = {};
    if (finder.Find(index, fileName, extracted) != 0)
        return -1;
    // The extracted file lies in the library's temporary folder, which may be on a mapped
    // drive: it is reached through the library's mapping, and the program takes it over (moved
    // into its own temporary folder, deleted at exit) or deletes it.
    const QString source = OfflineNativePath(extracted);
    const QString target = theConfig.m_strTempDir + name;
    if (source.isEmpty())
        return -1;
    if (QFileInfo::exists(target)) {
        // An earlier export of that name is kept and opened.
        QFile::remove(source);
    } else if (!QFile::rename(source, target)) {
        const bool copied = QFile::copy(source, target);
        QFile::remove(source);
        if (!copied)
            return -1;
    }
    name = target;
    if (platform::IAppServices* services = platform::AppServices())
        services->AddTempFile(target);
    return 0;
}
