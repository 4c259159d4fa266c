// The legal-database commands of the online client and the contents page built from them: the
// database list, one database's contents tree as HTML (cached per close date), one page of
// full-text hits, one document download, and "contents.html" with its "Documents" rows.

#include "config/CConfig.h"
#include "config/KvrCommonTable.h"
#include "core/Folders.h"
#include "core/GeneralHelpers.h"
#include "core/JsonValue.h"
#include "core/KestrinFileSystem/CIOFileSystem.h"
#include "core/KvrJournal.h"
#include "core/PageLinks.h"
#include "core/Trace.h"
#include "core/XMLEntity.h"
#include "core/XMLTree.h"
#include "integrations/online/CNorvikWq.h"
#include "platform/AppServices.h"
#include "platform/HungarianLocale.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Both the size of a page of hits and the number of page links GetTextResults shows at once, so
// changing it moves both.
constexpr int kContentsHitsPerPage = 20;
// Bytes. GetFile parses a reply shorter than this to see whether it is a JSON answer; one of 1024
// bytes or more is taken as the document without being parsed.
constexpr qint64 kContentsShortReply = 1024;
// The deepest contents level built. Every heading's id repeats its parent's, so the page grows
// with the square of the depth: a broken reply thousands of levels deep would take gigabytes.
// Real contents trees are a few levels deep.
constexpr int kContentsMaxDepth = 500;

// The member, or null when the value has none (or is no object).
JsonValue* ContentsMember(JsonValue& value, QStringView name)
{
    // Find may report a missing name as null or as End(); both become null here, so callers need a
    // single test.
    JsonValue* member = value.Find(name);
    return member && member != value.End() ? member : nullptr;
}

// A missing member and an empty text give the same empty result. Callers that must tell them
// apart, as BuildCenterNode does for "children", "fn" and "type", ask ContentsMember instead.
QString ContentsText(JsonValue& value, QStringView name)
{
    JsonValue* member = ContentsMember(value, name);
    return member ? member->AsString() : QString();
}

// The leading decimal number of a text (0 when none).
int ContentsLeadingNumber(const QString& text)
{
    // "12 x" gives 12, "-3a" gives -3 and "abc" gives 0. Only ASCII digits are counted, and a
    // number too large for int makes toInt fail, which also gives 0.
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    if (end < trimmed.size() && (trimmed[end] == u'-' || trimmed[end] == u'+'))
        ++end;
    while (end < trimmed.size() && trimmed[end].isDigit() && trimmed[end].unicode() < 128)
        ++end;
    bool ok = false;
    const int n = trimmed.left(end).toInt(&ok);
    return ok ? n : 0;
}

// Writes the text as UTF-8 with a byte-order mark through a temporary file renamed over the path.
bool ContentsWritePage(const QString& path, const QString& text)
{
    // Without a successful commit the old file stays as it was, so a failed write never leaves
    // half a page at the path.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The results of the writes need no test of their own: QSaveFile remembers a failed write and
    // commit() then returns false.
    file.write("\xEF\xBB\xBF");
    file.write(text.toUtf8());
    return file.commit();
}

// The block inserted just before "</body>", at the beginning when the template has none.
QString ContentsInsert(const QString& pageTemplate, const QString& block)
{
    QString page = pageTemplate;
    const qsizetype at = page.indexOf(QStringLiteral("</body>"), 0, Qt::CaseInsensitive);
    page.insert(at < 0 ? 0 : at, block);
    return page;
}

// The template's text after its byte-order mark.
QString ContentsTemplateText(const QByteArray& bytes)
{
    // The three bytes are dropped without a look at them, so the template must begin with the
    // mark; without one it would lose its first three characters of text.
    return QString::fromUtf8(bytes.mid(3));
}

// A break element, written "<br/>".
XMLNode* ContentsBreak(const XMLTree& tree)
{
    return tree.CreateNode(QStringLiteral("br"), {}, true, true, true);
}

// The serialised block on one line: the string layout breaks lines before some end tags.
QString ContentsSerialise(const XMLTree& tree, const XMLNode* node)
{
    // Line breaks inside texts go as well, with no space put in their place. Trailing blanks are
    // cut so that the line end added by the page builders is the only one after the block.
    QString text;
    tree.ToString(node, text, {}, {}, -1);
    text.remove(u'\r');
    text.remove(u'\n');
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

// The new node belongs to parent; the returned pointer is only for adding attributes or children.
// An empty text sets no text at all.
XMLNode* ContentsAppend(const XMLTree& tree, XMLNode* parent, const QString& name, const QString& text = {})
{
    XMLNode* node = parent->AppendChild(tree.CreateNode(name));
    if (!text.isEmpty())
        tree.SetText(node, text);
    return node;
}

// True when the "Documents" table has a row of that name.
bool ContentsHasRow(CDokuTbl& documents, const QString& name)
{
    return documents.totalRecordCount(sql::Filter::Equals(QStringLiteral("Name"), name)) > 0;
}

// A row that cannot be added is traced and otherwise ignored: its link stays on the page and the
// build goes on. Callers test ContentsHasRow first, so the first row of a name wins.
void ContentsAddRow(CDokuTbl& documents, const QString& name, int dbId, const QString& description,
                    const QString& type)
{
    // The table object is one reused row buffer, so it is emptied first; otherwise a field not set
    // below would keep the value of the row handled before.
    documents.ClearRow();
    documents.m_Name = name;
    documents.m_DbId = dbId;
    documents.m_Description = description;
    // The lower-case copy is derived here from the description, so code that writes one must write
    // the other too.
    documents.m_LcDescription = description.toLower();
    documents.m_Type = type;
    try {
        documents.AddRow();
    } catch (const std::exception& error) {
        TracePrint(u"Documents row not added: %s (%S)", name, QByteArray(error.what()));
    }
}

// One transaction over the local row writes of a build (thousands of single inserts otherwise
// commit one by one); none when it cannot begin, the writes then commit singly.
std::unique_ptr<sql::Transaction> ContentsTransaction(CDokuTbl& documents)
{
    if (!documents.handle())
        return nullptr;
    try {
        return std::make_unique<sql::Transaction>(documents.handle());
    } catch (const std::exception& error) {
        TracePrint(u"Documents transaction not begun: %S", QByteArray(error.what()));
        return nullptr;
    }
}

// Does nothing for a null transaction, so callers need not ask whether one was begun. A failed
// commit is traced, not reported to the caller.
void ContentsCommit(std::unique_ptr<sql::Transaction>& transaction)
{
    if (!transaction)
        return;
    try {
        transaction->commit();
    } catch (const std::exception& error) {
        TracePrint(u"Documents transaction not committed: %S", QByteArray(error.what()));
    }
    // Released after a failed commit too, so that no later write of the caller falls into this
    // transaction.
    transaction.reset();
}

// The files of the folder matching the mask, names only, case-insensitively.
QStringList ContentsList(const QString& folder, const QString& mask)
{
    // No cache folder (the client not initialised): nothing, never the working folder.
    if (folder.isEmpty())
        return {};
    // The result is a finished list of names, so callers may delete the files while they go
    // through it. They put the folder text in front themselves, without a separator, so that text
    // must end with one.
    QDir dir(folder);
    dir.setNameFilters({mask});
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    return dir.entryList();
}

// One level of the contents walk: the children still to build and where they go.
struct ContentsLevel
{
    // Pointers into the caller's JSON tree, not owned. That tree must stay unchanged as long as
    // the walk runs.
    std::vector<JsonValue*> children;
    std::size_t next = 0;
    // Where the next node is appended: the block of the heading above, or the "ul" opened in that
    // block for a run of links.
    XMLNode* current = nullptr;
    // The heading number of this level's nodes. GetCenter starts at 2, because h1 is the title of
    // the database.
    int depth = 0;
    // The id of the heading above, or the prefix such as "c1" on the first level; the ids of this
    // level are formed from it.
    QString parentId;
};

} // namespace

// Works on the finished text, where a title's own tags appear escaped. An escaped b becomes an
// element again, but one with a class attribute does not match the exact form and stays visible as
// text. Matching ignores case, and the element is written in lower case.
QString CNorvikWq::ContentsMarkup(const QString& serialised)
{
    QString out = serialised;
    // The service puts " <br>" and a few inline styles into its titles; only these exact,
    // attribute-free tags become elements again, everything else stays text.
    static const char* const kTags[] = {"b", "i", "u", "em", "strong", "sub", "sup"};
    for (const char* tag : kTags) {
        const QString name = QString::fromLatin1(tag);
        // The opening and the closing form are replaced separately, each with its own search.
        for (const QString& form : {name, u'/' + name}) {
            out.replace(QStringLiteral("&lt;") + form + QStringLiteral("&gt;"), u'<' + form + u'>', Qt::CaseInsensitive);
        }
    }
    for (const char* br : {"&lt;br&gt;", "&lt;br/&gt;", "&lt;br /&gt;"})
        out.replace(QString::fromLatin1(br), QStringLiteral("<br>"), Qt::CaseInsensitive);
    // This covers the whole block, attribute values included, such as the divOpenClose('c1-1');
    // handlers that BuildCenterNode writes.
    out.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    return out;
}

// The old map survives every failure, since it is cleared only once a result is at hand. The new
// entries start unselected; MakeIndexHtml selects those whose block it could place.
int CNorvikWq::GetDatabases()
{
    CTraceScope scope(u"CNorvikWq::GetDatabases");
    std::lock_guard lock(m_mutex);
    ReloadParams(QStringLiteral("WqParams"));
    PostStatusText(QStringLiteral("GetDatabases"));
    CCmd cmd;
    cmd.Add(QStringLiteral("cmd"), QStringLiteral("GetDatabases"));
    cmd.Add(QStringLiteral("token"), m_token);
    const QByteArray params = cmd.Join();
    JournalLine(JOURNAL_INFO, QStringLiteral("CNorvikWq::GetDatabases"));
    if (Send(params, QString(), false) != WQ_OK) {
        JournalLine(JOURNAL_ERROR, QStringLiteral("GetDatabases: Az adatbázislista beolvasása nem sikerült"));
        return WQ_GETDATABASES_FAILED;
    }
    QString reply;
    ReadReply(reply);
    if (!m_centersFolder.isEmpty()) {
        // QFile::copy does not overwrite, so the old copy has to go first. This copy is made
        // before the reply is checked, and GetCenter does not pick it up, because its masks begin
        // with a database number.
        QFile::remove(m_centersFolder + QStringLiteral("GetDatabases.json"));
        QFile::copy(m_replyFile, m_centersFolder + QStringLiteral("GetDatabases.json"));
    }
    // ParseReply appends to the message, so without this the text of an earlier failure would be
    // journalled again.
    m_errorMessage.clear();
    JsonValue value;
    if (ParseReply(reply, value) != WQ_OK) {
        JournalLine(JOURNAL_ERROR, m_errorMessage);
        return WQ_GETDATABASES_FAILED;
    }
    JsonValue* result = ContentsMember(value, u"result");
    if (!result)
        return WQ_NOT_JSON;
    m_databases.clear();
    for (JsonValue* item = result->Begin(); item && item != result->End(); ++item) {
        const QString number = ContentsText(*item, u"DBNum");
        if (number.isEmpty())
            continue;
        DbInfo info;
        // The number is the key of the map: when the service lists one twice, the later entry
        // replaces the earlier.
        info.dbNum = ContentsLeadingNumber(number);
        info.displayName = ContentsText(*item, u"displayName");
        // An entry with an unreadable date is kept, with an invalid date. GetCenter then finds no
        // cached block for it and asks the service each time.
        if (!ParseDate(ContentsText(*item, u"closeDate"), info.closeDate))
            info.closeDate = QDateTime();
        m_databases[info.dbNum] = info;
    }
    return WQ_OK;
}

// Tries three sources in turn: the finished block, the stored reply, the service. A finished block
// brings no rows for documents; those must already have been loaded from "Documents.csv", as
// MakeIndexHtml does before it calls this.
bool CNorvikWq::GetCenter(DbInfo& db, XMLNode* parent, int ordinal, CDokuTbl& documents)
{
    const QString n = QString::number(db.dbNum);
    CTraceScope scope(u"CNorvikWq::GetCenter", u"%scent_irat.mn1", n);
    std::lock_guard lock(m_mutex);
    PostStatusText(QStringLiteral("GetCenter\n  %1cent_irat.mn1").arg(n));
    // Database 7 closed on 31 January 2024 gives "7-20240131". Without a date it is just "7",
    // which the masks below cannot match because they require the dash. The dash also keeps the
    // files of database 71 out of the search for 7.
    const QString expected =
        db.closeDate.isValid() ? n + db.closeDate.toString(QStringLiteral("-yyyyMMdd")) : n;
    const XMLTree tree(nullptr, true);

    // The finished block of this close date; blocks of other dates are stale.
    for (const QString& file : ContentsList(m_centersFolder, n + QStringLiteral("-*.xml"))) {
        const QString path = m_centersFolder + file;
        if (QFileInfo(file).completeBaseName().compare(expected, Qt::CaseInsensitive) == 0) {
            XMLNode* root = nullptr;
            if (tree.LoadFile(path, root) == 0 && root) {
                std::unique_ptr<XMLNode> owner(root);
                // The cached file holds no leading break, so the same file fits a first block and
                // a later one; the break is added here according to the position.
                if (ordinal >= 1)
                    parent->AppendChild(ContentsBreak(tree));
                // Moving a child shortens the list, so index 0 is the next one each time and the
                // order is kept. The emptied root is then deleted by its owner.
                while (root->GetChildCount() > 0)
                    root->MoveChildTo(parent, parent->GetChildCount(), 0);
                return true;
            }
        }
        // Reached for a block of another date, and also for one of the right date that could not
        // be loaded; the latter is then built anew below.
        QFile::remove(path);
    }

    // The reply of this close date, when there is one.
    QString text;
    bool cached = false;
    for (const QString& file : ContentsList(m_centersFolder, n + QStringLiteral("-*.json"))) {
        if (QFileInfo(file).completeBaseName().compare(expected, Qt::CaseInsensitive) == 0) {
            ReadReply(text, m_centersFolder + file);
            cached = true;
            break;
        }
        QFile::remove(m_centersFolder + file);
    }

    ReloadParams(QStringLiteral("WqParams"));
    if (!cached) {
        CCmd cmd;
        cmd.Add(QStringLiteral("cmd"), QStringLiteral("GetCenter"));
        cmd.Add(QStringLiteral("token"), m_token);
        cmd.Add(QStringLiteral("filename"), n + QStringLiteral("cent_irat.mn1"));
        cmd.Add(QStringLiteral("dbnum"), n);
        const QByteArray params = cmd.Join();
        JournalLine(JOURNAL_INFO, QStringLiteral("CNorvikWq::GetCenter"));
        if (Send(params, QString(), false) != WQ_OK) {
            JournalLine(JOURNAL_ERROR, QStringLiteral("GetCenter: Az center beolvasása nem sikerült"));
            return false;
        }
        ReadReply(text);
    }

    m_errorMessage.clear();
    JsonValue value;
    if (ParseReply(text, value) != WQ_OK) {
        if (!cached)
            JournalLine(JOURNAL_ERROR, m_errorMessage);
        return false;
    }
    JsonValue* result = ContentsMember(value, u"result");
    if (!result)
        return false;
    // Only a reply that passed the check is kept: an error answer in the cache would leave the
    // database out of every later page until its close date changed.
    if (!cached && !m_centersFolder.isEmpty()) {
        const QString copy = m_centersFolder + expected + QStringLiteral(".json");
        QFile::remove(copy);
        QFile::copy(m_replyFile, copy);
    }

    // Begun only after the reply has arrived and passed the check, so the transaction is not held
    // open during the download.
    auto transaction = ContentsTransaction(documents);
    // The rows loaded from "Documents.csv" for this database belong to an older block. If they
    // stayed, ContentsHasRow would find them and the new descriptions would not be stored. A
    // failed request returns before this point and leaves them alone.
    documents.deleteRecords(sql::Filter::Equals(QStringLiteral("DbId"), std::int64_t(db.dbNum)));

    QString title = db.displayName;
    if (db.closeDate.isValid()) {
        const QDate date = db.closeDate.date();
        title += QStringLiteral(" - %1. %2 %3.")
                     .arg(date.year())
                     .arg(platform::HungarianLocale::MonthName(date.month(), true))
                     .arg(date.day());
    }

    std::unique_ptr<XMLNode> div(tree.CreateNode(QStringLiteral("div")));
    tree.SetAttribute(div.get(), u"id", u"content");
    ContentsAppend(tree, div.get(), QStringLiteral("h1"), title);
    // The start of all heading ids in this block: the first block placed has "c1", so its first
    // heading is "c1-1". The ordinal keeps the ids of different blocks apart within one build.
    const QString prefix = QStringLiteral("c%1").arg(ordinal + 1);
    bool built = true;
    if (JsonValue* children = ContentsMember(*result, u"children")) {
        PostStatusText(QStringLiteral("Process Center\n  %1cent_irat.mn1").arg(n));
        // Carried from call to call: after a link it points to the open "ul", so neighbouring
        // links on the top level share one list instead of each opening its own.
        XMLNode* current = div.get();
        int i = 0;
        for (JsonValue* child = children->Begin(); child && child != children->End(); ++child, ++i)
            if (!BuildCenterNode(tree, db, *child, &current, 2, prefix, i, documents))
                built = false;
    }
    // An incomplete block is still used and cached; the missing leaf is only traced.
    if (!built)
        TracePrint(u"Contents of %s: a leaf without a type was left out", n);
    ContentsCommit(transaction);

    // Written before the leading break is inserted and without ContentsMarkup. That function turns
    // escaped breaks into unclosed br tags, which are not well-formed XML, so a block stored after
    // it could not be loaded again.
    if (!m_centersFolder.isEmpty())
        ContentsWritePage(m_centersFolder + expected + QStringLiteral(".xml"), ContentsSerialise(tree, div.get()));
    if (ordinal > 0)
        div->InsertChild(ContentsBreak(tree), 0);
    while (div->GetChildCount() > 0)
        div->MoveChildTo(parent, parent->GetChildCount(), 0);
    return true;
}

// A node with "children", or without "fn", becomes a heading and a hidden block; any other node
// becomes a link. On return *current is where the next sibling belongs, so the caller passes the
// same variable for the whole row of siblings.
bool CNorvikWq::BuildCenterNode(const XMLTree& tree, const DbInfo& db, JsonValue& node, XMLNode** current,
                                int depth, const QString& parentId, int index, CDokuTbl& documents)
{
    std::lock_guard lock(m_mutex);
    const XMLEntity& entity = XMLEntity::Default();
    bool ok = true;

    // The levels of the walk: the first holds the one node given; each heading opens a level
    // for its children. A 10,000-level tree needs no deeper call stack than a flat one.
    std::vector<ContentsLevel> stack;
    stack.push_back(ContentsLevel{{&node}, 0, *current, depth, parentId});
    // The first level holds a single node whose position among its siblings only the caller knows;
    // on deeper levels the position in the vector serves.
    int firstIndex = index;
    while (!stack.empty()) {
        ContentsLevel& level = stack.back();
        // A level is finished when its children are used up. Only the first one reports its place
        // back to the caller; the deeper places lie inside blocks that are complete.
        if (level.next >= level.children.size()) {
            if (stack.size() == 1)
                *current = level.current;
            stack.pop_back();
            continue;
        }
        // Advanced before any of the exits below, so a node that is left out still uses up its
        // number and the walk cannot stay on it.
        const std::size_t position = level.next++;
        const int childIndex = stack.size() == 1 ? firstIndex : int(position);
        JsonValue& item = *level.children[position];

        QString text;
        const QString raw = ContentsText(item, u"text");
        // A decoding that reports an error but yields some text is kept; the raw text is used only
        // when nothing came out.
        if (entity.Decode(raw, text) != 0 && text.isEmpty())
            text = raw;
        JsonValue* children = ContentsMember(item, u"children");
        if (!children && ContentsMember(item, u"fn")) {
            // Lower case is used for both the link and the row name, and GetTextResults does the
            // same with its document ids, so both find the same row.
            const QString file = ContentsText(item, u"fn").toLower();
            JsonValue* type = ContentsMember(item, u"type");
            if (!type) {
                // The remaining nodes are still built; the missing type only turns the final
                // result to false.
                ok = false;
                continue;
            }
            const QString kind = type->AsString();
            if (kind.compare(QStringLiteral("DEMO"), Qt::CaseInsensitive) == 0)
                continue;
            // The name becomes a link of a page that runs script: only a plain name or a web address.
            if (!IsSafePageLink(file)) {
                TracePrint(u"Contents entry left out, its file name is no plain name: %s", file);
                continue;
            }
            // The first link after a heading, or at the start of a block, opens a list and later
            // links join it. The class counts from 0: links directly under the title, at depth 2,
            // get "0szint".
            if (level.current->GetName() != QStringLiteral("ul")) {
                XMLNode* list = ContentsAppend(tree, level.current, QStringLiteral("ul"));
                tree.SetAttribute(list, u"class", QStringLiteral("%1szint").arg(level.depth - 2));
                level.current = list;
            }
            XMLNode* li = ContentsAppend(tree, level.current, QStringLiteral("li"));
            XMLNode* a = ContentsAppend(tree, li, QStringLiteral("a"), text);
            tree.SetAttribute(a, u"href", file);
            // The same file may be linked from several places or databases. Each place gets its
            // link, but there is one row, with the description met first.
            if (!ContentsHasRow(documents, file))
                ContentsAddRow(documents, file, db.dbNum, text, kind);
            continue;
        }

        // A heading with its folding block.
        if (level.current->GetName() == QStringLiteral("ul") && level.current->parent)
            level.current = level.current->parent;
        // HTML knows headings only up to h6. Deeper ones stay h6 and are told apart by their left
        // margin: depth 7 gets 70px, depth 8 gets 80px.
        XMLNode* heading =
            ContentsAppend(tree, level.current, QStringLiteral("h%1").arg(std::min(level.depth, 6)), text);
        if (level.depth > 6)
            tree.SetAttribute(heading, u"style", QStringLiteral("margin: 0px 0px 0px %1px").arg(level.depth * 10));
        // The third node under "c1-2" gets "c1-2-3". The same id goes into the click handler and
        // onto the block, and the two must agree for the heading to open its block.
        const QString id = QStringLiteral("%1-%2").arg(level.parentId).arg(childIndex + 1);
        tree.SetAttribute(heading, u"onClick", QStringLiteral("divOpenClose('%1');").arg(id));
        XMLNode* block = ContentsAppend(tree, level.current, QStringLiteral("div"));
        tree.SetAttribute(block, u"id", id);
        tree.SetAttribute(block, u"style", u"display:none");
        // The heading and its empty block are already in place here; only the children are
        // dropped.
        if (level.depth >= kContentsMaxDepth) {
            if (children && children->Count() > 0)
                TracePrint(u"Contents deeper than %d levels left out under %s", kContentsMaxDepth, id);
            continue;
        }
        ContentsLevel next;
        next.current = block;
        next.depth = level.depth + 1;
        next.parentId = id;
        if (children)
            for (JsonValue* child = children->Begin(); child && child != children->End(); ++child)
                next.children.push_back(child);
        // push_back may move the vector's elements, which would leave the reference pointing at
        // freed memory. The new level is therefore filled in completely first and pushed last.
        stack.push_back(std::move(next)); // level is not used after this
    }
    return ok;
}

// hitCount is written as soon as a count is known, so also for no hits and when the template or
// the page file fails; a failed request leaves it untouched.
int CNorvikWq::GetTextResults(const QString& keyword, int page, int* hitCount, const QString& outputPath)
{
    CTraceScope scope(u"CNorvikWq::GetTextResults");
    std::lock_guard lock(m_mutex);
    constexpr int P = kContentsHitsPerPage;
    QStringList selected;
    for (const auto& [number, info] : m_databases)
        if (info.selected)
            selected << QString::number(number);

    // The page asked for, within the pages there can be (the count is known only afterwards:
    // a negative page is taken as the first, a page past the end as the last).
    page = std::max(page, 0);
    // The settings and the token are read again for each request, so the second attempt does not
    // depend on values held from the first.
    const auto request = [&](int from) {
        ReloadParams(QStringLiteral("WqParams"));
        CCmd cmd;
        cmd.Add(QStringLiteral("cmd"), QStringLiteral("GetTextResults"));
        cmd.Add(QStringLiteral("token"), m_token);
        cmd.Add(QStringLiteral("keyword"), keyword);
        cmd.AddInt(QStringLiteral("from"), from);
        cmd.AddInt(QStringLiteral("pieces"), P);
        cmd.AddInt(QStringLiteral("onlytitle"), 0);
        cmd.AddInt(QStringLiteral("onlyhits"), 0);
        cmd.Add(QStringLiteral("dbnum"), selected.join(u','));
        cmd.Add(QStringLiteral("publisher"), QStringLiteral("VYX0,DOC0,0VYX,0DOC"));
        const QByteArray params = cmd.Join();
        JournalLine(JOURNAL_INFO, QStringLiteral("CNorvikWq::GetTextResults"));
        return Send(params, QString(), false);
    };

    // result points into value, so value is declared outside the loop and has to live until the
    // page is built.
    JsonValue value;
    JsonValue* result = nullptr;
    int hits = 0;
    // The second round is needed only for a page past the end. Asked for page index 5 with 45
    // hits, the first reply shows 3 pages, so page becomes 2 and the hits from 40 are fetched.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (request(page * P) != WQ_OK)
            return WQ_GETTEXTRESULTS_FAILED;
        QString reply;
        ReadReply(reply);
        m_errorMessage.clear();
        value = JsonValue();
        if (ParseReply(reply, value) != WQ_OK) {
            JournalLine(JOURNAL_ERROR, m_errorMessage);
            return WQ_GETTEXTRESULTS_FAILED;
        }
        result = ContentsMember(value, u"result");
        JsonValue* count = result ? ContentsMember(*result, u"hit-count") : nullptr;
        if (!count)
            return WQ_NOT_JSON;
        // The limit keeps the conversion to int, and the rounding up in the next line, within the
        // range of int whatever number the reply holds.
        hits = int(std::clamp(count->AsNumber(), 0.0, 2e9));
        const int pages = (hits + P - 1) / P;
        if (hits == 0 || page < pages)
            break;
        page = pages - 1; // past the last page: the last one is fetched instead
    }
    if (hitCount)
        *hitCount = hits;
    if (hits == 0)
        return WQ_NOTHING_FOUND;
    const int pages = (hits + P - 1) / P;

    const XMLTree tree(nullptr, true);
    std::unique_ptr<XMLNode> div(tree.CreateNode(QStringLiteral("div")));
    tree.SetAttribute(div.get(), u"id", u"content");
    XMLNode* tr = ContentsAppend(tree, div.get(), QStringLiteral("tr"));
    XMLNode* td = ContentsAppend(tree, tr, QStringLiteral("td"));
    ContentsAppend(tree, td, QStringLiteral("h1"), QStringLiteral("Keresés: ") + keyword);
    // The range shown counts from 1: page index 2 of 45 hits reads "45 (41-45)", the upper end
    // being held to the number of hits.
    XMLNode* found = ContentsAppend(
        tree, td, QStringLiteral("p"),
        hits < 1 ? QStringLiteral("Talált dokumentumok száma: %1").arg(hits)
                 : QStringLiteral("Talált dokumentumok száma: %1 (%2-%3)")
                       .arg(hits)
                       .arg(page * P + 1)
                       .arg(std::min(page * P + P, hits)));
    tree.SetAttribute(found, u"class", u"talalt");

    if (pages > 1) {
        XMLNode* links = ContentsAppend(tree, td, QStringLiteral("p"));
        // The window of links puts the current page near its middle but does not run past the end.
        // Page index 15 of 40 gives first = min(5, 20) = 5, so links 6 to 25 appear. With fewer
        // than 20 pages first is negative and the window starts at 0.
        const int first = std::min(page - P / 2, pages - P);
        if (first > 0)
            tree.SetAttribute(ContentsAppend(tree, links, QStringLiteral("a"), QStringLiteral(" << ")), u"href",
                              u"$HOME$");
        const int from = std::max(first, 0);
        const int to = std::min(from + P, pages);
        for (int i = from; i < to; ++i) {
            // Tested against 0 and not against from, so a window that starts later also gets a bar
            // between the jump to the start and its first number.
            if (i > 0)
                tree.SetAttribute(ContentsAppend(tree, links, QStringLiteral("span"), QStringLiteral("|")), u"style",
                                  u"color:#FFF");
            XMLNode* a = ContentsAppend(tree, links, QStringLiteral("a"), QStringLiteral(" %1 ").arg(i + 1));
            // The targets between dollar signs are placeholders that this function does not
            // resolve. Their page numbers count from 1, whereas the page parameter counts from 0.
            tree.SetAttribute(a, u"href", QStringLiteral("$PAGE%1$").arg(i + 1));
            if (i == page)
                tree.SetAttribute(a, u"class", u"active");
        }
        if (to < pages) {
            tree.SetAttribute(ContentsAppend(tree, links, QStringLiteral("span"), QStringLiteral("|")), u"style",
                              u"color:#FFF");
            tree.SetAttribute(ContentsAppend(tree, links, QStringLiteral("a"), QStringLiteral(" >> ")), u"href",
                              u"$END$");
        }
    }

    XMLNode* list = ContentsAppend(tree, td, QStringLiteral("ul"));
    tree.SetAttribute(list, u"class", u"1szint");
    list->AppendChild(ContentsBreak(tree));
    // Without an open definitions database the page is still built; only the rows for the hits are
    // left out.
    std::unique_ptr<CDokuTbl> documents;
    if (theConfig.m_DefinitionsDb.getHandle())
        documents = std::make_unique<CDokuTbl>(theConfig.m_DefinitionsDb.getHandle());
    if (JsonValue* items = ContentsMember(*result, u"items")) {
        for (JsonValue* item = items->Begin(); item && item != items->End(); ++item) {
            QString docId = ContentsText(*item, u"docid").toLower();
            const QString az = ContentsText(*item, u"azcim");
            const QString jsz = ContentsText(*item, u"jszcim");
            // The break is put in as plain text, gets escaped with the rest of the label, and
            // becomes an element again in ContentsMarkup.
            QString label = jsz.isEmpty() ? az : az + QStringLiteral(" <br>") + jsz;
            if (docId.isEmpty())
                docId = QStringLiteral("Ismeretlen.doc");
            if (label.isEmpty())
                label = QStringLiteral("???");
            if (!IsSafePageLink(docId)) {
                TracePrint(u"Search hit left out, its document id is no plain name: %s", docId);
                continue;
            }
            XMLNode* a = ContentsAppend(tree, ContentsAppend(tree, list, QStringLiteral("li")), QStringLiteral("a"), label);
            tree.SetAttribute(a, u"href", docId);
            // A row that the contents page already made is kept, because it has a type, whereas
            // the rows added here have none.
            if (documents && !ContentsHasRow(*documents, docId))
                ContentsAddRow(*documents, docId, ContentsLeadingNumber(ContentsText(*item, u"dbnum")), label, {});
        }
    }

    XMLNode* nav = ContentsAppend(tree, tr, QStringLiteral("p"));
    // The first page gets no link back and the last none forward; the bar stands only between two
    // links, so a single page leaves this paragraph empty.
    if (page > 0) {
        tree.SetAttribute(ContentsAppend(tree, nav, QStringLiteral("a"), QStringLiteral(" << Előző ")), u"href",
                          u"$PREV$");
        if (page < pages - 1)
            ContentsAppend(tree, nav, QStringLiteral("span"), QStringLiteral("|"));
    }
    if (page < pages - 1)
        tree.SetAttribute(ContentsAppend(tree, nav, QStringLiteral("a"), QStringLiteral(" Következő >> ")), u"href",
                          u"$NEXT$");

    QByteArray pageTemplate;
    if (!theConfig.ExtractConfigEntry(QStringLiteral("search.html"), pageTemplate))
        return -1;
    const QString block = ContentsMarkup(ContentsSerialise(tree, div.get())) + QStringLiteral("\r\n");
    if (!ContentsWritePage(outputPath, ContentsInsert(ContentsTemplateText(pageTemplate), block)))
        return -1;
    if (platform::IAppServices* services = platform::AppServices())
        services->AddTempFile(outputPath);
    return WQ_OK;
}

// name is replaced by the full path only on success; after any failure it still holds the name
// asked for.
int CNorvikWq::GetFile(QString& name, int dbNum, QString& errorText)
{
    CTraceScope scope(u"CNorvikWq::GetFile");
    std::lock_guard lock(m_mutex);
    m_errorMessage.clear();
    errorText.clear();

    // The name comes from a page and becomes a path: one plain file name in the temporary folder.
    const QString target = theConfig.m_strTempDir + name;
    // The name must come through the cleaning unchanged, and the path must lie directly in the
    // temporary folder, not in a subfolder. The invented file "x" gives the folder's own path in
    // the same normalised form for the comparison.
    if (name.isEmpty() || theConfig.m_strTempDir.isEmpty() || CleanFileName(name, QString()) != name || !IsPathInFolder(target, theConfig.m_strTempDir)
        || QFileInfo(target).absolutePath() != QFileInfo(theConfig.m_strTempDir + QStringLiteral("x")).absolutePath()) {
        errorText = QStringLiteral("Érvénytelen fájlnév: %1").arg(name);
        JournalLine(JOURNAL_ERROR, errorText);
        return WQ_STATUS_NOT_OK;
    }

    ReloadParams(QStringLiteral("WqParams"));
    CCmd cmd;
    cmd.Add(QStringLiteral("cmd"), QStringLiteral("GetFile"));
    cmd.Add(QStringLiteral("token"), m_token);
    cmd.Add(QStringLiteral("filename"), name);
    cmd.AddInt(QStringLiteral("dbnum"), dbNum);
    cmd.Add(QStringLiteral("officeversion"), name);
    const QByteArray params = cmd.Join();
    JournalLine(JOURNAL_INFO, QStringLiteral("CNorvikWq::GetFile"));
    const int sent = Send(params, QString(), false);
    if (sent != WQ_OK) {
        errorText = QStringLiteral("A dokumentum letöltése sikertelen");
        return sent;
    }
    // The service answers an error with a short JSON text in place of the document, so a small
    // file is parsed before it is accepted.
    if (QFileInfo(m_replyFile).size() < kContentsShortReply) {
        QString reply;
        ReadReply(reply);
        JsonValue value;
        // Any JSON reply counts as a failure here, even one with status "OK", since a document was
        // expected. A short file that is not JSON is a genuine small document.
        if (ParseReply(reply, value) != WQ_NOT_JSON) {
            JournalLine(JOURNAL_ERROR, m_errorMessage);
            errorText = m_errorMessage;
            return WQ_STATUS_NOT_OK;
        }
        // The failed parse may have left a text in the message, though for a document that result
        // is the expected one.
        m_errorMessage.clear();
    }
    if (CIOFileSystem::MoveFileTo(m_replyFile, target) != 0) {
        errorText = QStringLiteral("A dokumentum letöltése sikertelen");
        return WQ_HTTP_FAILED;
    }
    name = target;
    return WQ_OK;
}

bool CNorvikWq::ProcessIndexHtml()
{
    CTraceScope scope(u"CNorvikWq::ProcessIndexHtml");
    std::lock_guard lock(m_mutex);
    if (m_token.isEmpty())
        return false;
    platform::CWaitCursorScope waitCursor;
    // The list is fetched before anything is discarded, so a failed request leaves the rows and
    // the current contents page in use.
    if (GetDatabases() != WQ_OK)
        return false;
    if (!theConfig.m_DefinitionsDb.getHandle())
        return false;
    CDokuTbl documents(theConfig.m_DefinitionsDb.getHandle());
    documents.deleteRecords();
    theConfig.m_strContentsPage.clear();
    // From here on the program has no contents page until MakeIndexHtml has written a new one;
    // every failure in between leaves it that way.
    theConfig.m_bIndexAvailable = false;
    QByteArray pageTemplate;
    if (!theConfig.ExtractConfigEntry(QStringLiteral("index.html"), pageTemplate))
        return false;
    return MakeIndexHtml(pageTemplate, documents);
}

bool CNorvikWq::MakeIndexHtml(const QByteArray& pageTemplate, CDokuTbl& documents)
{
    CTraceScope scope(u"CNorvikWq::MakeIndexHtml");
    std::lock_guard lock(m_mutex);
    const QString templateText = ContentsTemplateText(pageTemplate);
    const QString csvPath = m_centersFolder + QStringLiteral("Documents.csv");

    // The rows of the cached blocks. No quoting in the file: Name and DbId are the first two
    // fields, Type the last, and whatever lies between is the Description.
    bool cacheValid = false;
    QFile csv(csvPath);
    if (!m_centersFolder.isEmpty() && csv.open(QIODevice::ReadOnly)) {
        auto transaction = ContentsTransaction(documents);
        // One broken line is enough to make the cache invalid, but the remaining lines are still
        // read. GetCenter later deletes the rows of each database it rebuilds.
        cacheValid = true;
        QByteArray bytes = csv.readAll();
        csv.close();
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        const QString text = QString::fromUtf8(bytes);
        for (QStringView line : QStringView(text).split(u'\n')) {
            if (line.endsWith(u'\r'))
                line.chop(1);
            if (line.isEmpty())
                continue;
            // In "a.mn1;7;x;y;T" the first two separators and the last one count, so the
            // description is "x;y". A line with fewer than three separators or with an empty type
            // is broken.
            const qsizetype first = line.indexOf(u';');
            const qsizetype second = first < 0 ? -1 : line.indexOf(u';', first + 1);
            const qsizetype last = line.lastIndexOf(u';');
            if (second < 0 || last <= second || last + 1 >= line.size()) {
                cacheValid = false;
                continue;
            }
            const QString name = line.left(first).toString();
            if (name.isEmpty() || ContentsHasRow(documents, name))
                continue;
            ContentsAddRow(documents, name, ContentsLeadingNumber(line.mid(first + 1, second - first - 1).toString()),
                           line.mid(second + 1, last - second - 1).toString(), line.mid(last + 1).toString());
        }
        ContentsCommit(transaction);
    }
    // Cached blocks bring no rows, so with an incomplete or missing row file their links would
    // have none. Dropping blocks and replies makes GetCenter build both from the service.
    if (!cacheValid) {
        for (const QString& mask : {QStringLiteral("*.xml"), QStringLiteral("*.json")})
            for (const QString& file : ContentsList(m_centersFolder, mask))
                QFile::remove(m_centersFolder + file);
    }

    const XMLTree tree(nullptr, true);
    std::unique_ptr<XMLNode> div(tree.CreateNode(QStringLiteral("div")));
    tree.SetAttribute(div.get(), u"id", u"content");
    int placed = 0;
    // The map is ordered by database number, and so is the page. A database that fails gets no
    // ordinal and is not selected, which also keeps it out of GetTextResults.
    for (auto& [number, info] : m_databases) {
        if (GetCenter(info, div.get(), placed, documents)) {
            ++placed;
            info.selected = true;
        }
    }
    PostStatusText(QString());

    const QString block = ContentsMarkup(ContentsSerialise(tree, div.get())) + QStringLiteral("\r\n");
    div.reset();
    const QString page = ContentsInsert(templateText, block);

    // Read back only after every block is placed, so the file holds the rows taken from the old
    // one together with those of the rebuilt databases. The rowid order keeps the sequence in
    // which they were added.
    documents.open(sql::Filter(), sql::Order::By(QStringLiteral("rowid")));
    const int rows = documents.recordCount();
    QString lines;
    for (int i = 0; i < rows; ++i) {
        if (!documents.getRecord(i))
            continue;
        // The arg overload with several strings fills all places in one pass, so a description
        // that itself contains "%1" is not mistaken for a placeholder.
        lines += QStringLiteral("%1;%2;%3;%4\r\n")
                     .arg(documents.m_Name, QString::number(documents.m_DbId), documents.m_Description, documents.m_Type);
    }
    if (!m_centersFolder.isEmpty())
        ContentsWritePage(csvPath, lines);

    // Without a single row there is nothing to link to and no page is written, but the row file
    // above has already been renewed.
    if (rows < 1 || theConfig.m_strTempDir.isEmpty())
        return false;
    const QString pagePath = theConfig.m_strTempDir + QStringLiteral("contents.html");
    if (!ContentsWritePage(pagePath, page))
        return false;
    // Path and flag are set only after the file is in place, so a reader that sees the flag finds
    // a complete page.
    theConfig.m_strContentsPage = pagePath;
    theConfig.m_bIndexAvailable = true;
    if (platform::IAppServices* services = platform::AppServices())
        services->AddTempFile(pagePath);
    return true;
}
