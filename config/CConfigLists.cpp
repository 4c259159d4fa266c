// The list and tree definition formats of the configuration archive.

#include "config/CConfig.h"

#include "config/CConfigArchive.h"
#include "core/UrlEncoding.h"
#include "core/XMLTree.h"

#include <QStringList>

namespace {

// List keyword ids.
enum ListKeyword {
    // The ids index the values array in ParseListDefinition and kwCount is its size, so they must
    // run from 0 without gaps and kwCount must stay last.
    kwCaption = 0, kwColumns, kwColumnName, kwColumnWidth, kwOutFormat, kwVisibleColumn, kwHeader,
    kwSortColumn, kwSortBy, kwAligment, kwTitleBar, kwEditCtrl, kwIgnoreCase, kwCount
};

// The UTF-16LE text of an entry; a first unit above 255 is a byte-order mark and is dropped.
QString EntryText(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size() / 2);
    // Two bytes make one unit, low byte first: 41 00 gives "A". A single byte left at the end is
    // ignored.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text.append(QChar(char16_t(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8))));
    // A file that starts with "#" (35) or a tab (9) has no mark to lose and keeps its first
    // character.
    if (!text.isEmpty() && text[0].unicode() > 255)
        text.remove(0, 1);
    return text;
}

// The sequence that a mis-decoded "ő" left in older data files.
const QString kMisdecodedO = QString::fromUtf16(u"\u010F\u017C\u02DD");

// The leading decimal integer (blanks and a sign allowed before it); 0 when none.
int AtoI(QStringView text)
{
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    // The 64-bit value is capped after each digit, so the next multiplication by ten cannot
    // overflow. "12px" gives 12, "abc" gives 0, and "99999999999" stops at 2147483647.
    qint64 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > INT32_MAX)
            value = INT32_MAX;
    }
    return int(negative ? -value : value);
}

// The items of a comma list; empty items do not count.
QStringList CommaList(const QString& value)
{
    // Dropping empty items moves the later ones forward: "a,,b" gives "b" at position 1, not 2.
    // The column settings are matched by position, so a column cannot be skipped by leaving its
    // place empty.
    QStringList items;
    for (QStringView item : QStringView(value).split(u',', Qt::SkipEmptyParts)) {
        item = item.trimmed();
        if (!item.isEmpty())
            items.append(item.toString());
    }
    return items;
}

bool IsSeparator(QChar c)
{
    // A blank is not a separator, so a cell may consist of several words.
    return c == u'\t' || c == u'|';
}

} // namespace

const std::map<QString, int>& CConfig::ListKeywordMap()
{
    // Keywords are matched exactly, with the "#" and in this letter case. "#Aligment" is spelled
    // as the lookup expects it in the files; a changed spelling here would make such header lines
    // count as unknown and be skipped.
    static const std::map<QString, int> map = {
        {QStringLiteral("#Caption"), kwCaption},         {QStringLiteral("#Columns"), kwColumns},
        {QStringLiteral("#ColumnName"), kwColumnName},   {QStringLiteral("#ColumnWidth"), kwColumnWidth},
        {QStringLiteral("#OutFormat"), kwOutFormat},     {QStringLiteral("#VisibleColumn"), kwVisibleColumn},
        {QStringLiteral("#Header"), kwHeader},           {QStringLiteral("#SortColumn"), kwSortColumn},
        {QStringLiteral("#SortBy"), kwSortBy},           {QStringLiteral("#Aligment"), kwAligment},
        {QStringLiteral("#TitleBar"), kwTitleBar},       {QStringLiteral("#EditCtrl"), kwEditCtrl},
        {QStringLiteral("#IgnoreCase"), kwIgnoreCase},
    };
    return map;
}

const std::map<QString, int>& CConfig::ListFormatMap()
{
    // The numbers are those of the Windows list-view constants of the same names, and they are
    // stored unchanged in m_Aligment.
    static const std::map<QString, int> map = {
        {QStringLiteral("LVCFMT_LEFT"), 0}, {QStringLiteral("LVCFMT_RIGHT"), 1}, {QStringLiteral("LVCFMT_CENTER"), 2}};
    return map;
}

QString CConfig::GetEntryName(int index)
{
    return configarchive::EntryName(index);
}

// On false the id is left as it was, so a caller may use it only after true.
bool CConfig::FindListKeyword(const QString& keyword, int& id)
{
    const auto it = ListKeywordMap().find(keyword);
    if (it == ListKeywordMap().end())
        return false;
    id = it->second;
    return true;
}

bool CConfig::FindListFormat(const QString& name, int& value)
{
    const auto it = ListFormatMap().find(name);
    if (it == ListFormatMap().end())
        return false;
    value = it->second;
    return true;
}

// ParseTreeDefinition uses the result only as a yes or no: a setting whose name is not a tree
// definition column gives -1 and is skipped.
int CConfig::FindTreeColumn(const QString& name)
{
    const auto& columns = GetTreeDefinitionColumns();
    const auto it = columns.find(name);
    return it == columns.end() ? -1 : it->second;
}

// Turns a column name from the definition file into the field name of the data table. The parser
// uses it to create the table and the look-ups use it to address the table, so both must go
// through this one method. Each run of blanks disappears and raises a lower-case letter after it:
// "kód 2" becomes "kód2", "fő  szám" becomes "főSzám".
QString CConfig::DataColumnName(const QString& name)
{
    // Only a lower-case letter is raised: lowering any other character's code by 32 would turn
    // digits and accented letters into control or unrelated characters.
    QString out;
    out.reserve(name.size());
    bool raise = false;
    for (QChar c : name) {
        if (c == u' ') {
            raise = true;
            continue;
        }
        out.append(raise && c.isLower() ? c.toUpper() : c);
        raise = false;
    }
    return out;
}

// Reads the "#" header first, then stores one list row, one row for each column and a data table
// with the remaining lines. A header that gives no column count and no column names ends the
// method before anything is written.
void CConfig::ParseListDefinition(CConfig& config, const QByteArray& file, const QString& fileName, int index)
{
    const QString text = EntryText(file);
    // Entry 39 gets a fixed table name whatever its file is called. Other tables take the file
    // name up to its last dot, so "a.b.txt" gives "a.b"; a name without a dot is kept whole.
    const QString tableName = index == 39 ? QStringLiteral("teaor25") : fileName.left(fileName.lastIndexOf(u'.') < 0 ? fileName.size() : fileName.lastIndexOf(u'.'));

    QString values[kwCount];
    // This default holds only while the header has no "#OutFormat" line; such a line without a
    // value replaces it with an empty string.
    values[kwOutFormat] = QStringLiteral("%0");
    int columnCount = 0;

    const QList<QStringView> rawLines = QStringView(text).split(u'\n', Qt::SkipEmptyParts);
    qsizetype lineIndex = 0;
    auto cleanLine = [&](QStringView raw) {
        QString line = raw.trimmed().toString();
        if (line.contains(kMisdecodedO))
            line.replace(kMisdecodedO, QStringLiteral("ő"));
        return line;
    };
    // Header lines.
    QString firstData;
    // The header ends at the first line that does not start with "#". That line is already data,
    // so it is kept in firstData and the index moves past it; otherwise it would be lost or added
    // twice. Later lines starting with "#" are data too.
    for (; lineIndex < rawLines.size(); ++lineIndex) {
        const QString line = cleanLine(rawLines[lineIndex]);
        if (line.isEmpty())
            continue;
        if (!line.startsWith(u'#')) {
            firstData = line;
            ++lineIndex;
            break;
        }
        // Only the first "=" splits the line, so a value may contain further ones.
        const qsizetype eq = line.indexOf(u'=');
        const QString keyword = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        int id = -1;
        if (!FindListKeyword(keyword, id))
            continue;
        values[id] = value;
        // The order of the header lines counts. "#Columns=3" followed by four names gives 4,
        // because names can only raise the count; the same lines in reverse order give 3.
        if (id == kwColumns)
            columnCount = AtoI(value);
        else if (id == kwColumnName)
            columnCount = std::max<int>(columnCount, int(CommaList(value).size()));
    }
    if (columnCount <= 0)
        return;

    sqlite3* db = config.m_DefinitionsDb.getHandle();
    // One transaction per list: the definition and every data row become visible together.
    sql::Transaction transaction(db);

    CListDefinitionTbl list(db);
    list.create();
    list.ClearRow();
    list.m_FileType = index;
    list.m_TableName = tableName;
    list.m_Caption = values[kwCaption];
    list.m_Columns = columnCount;
    list.m_OutFormat = values[kwOutFormat];
    // The flags look only at the first character of the value, and their defaults differ: without
    // a header line, Header and TitleBar are off while SortBy and EditCtrl are on.
    list.m_Header = values[kwHeader].startsWith(u'1');
    list.m_SortColumn = AtoI(values[kwSortColumn]);
    list.m_SortBy = values[kwSortBy].isEmpty() || values[kwSortBy].startsWith(u'1');
    list.m_TitleBar = !values[kwTitleBar].isEmpty() && values[kwTitleBar].startsWith(u'1');
    list.m_EditCtrl = values[kwEditCtrl].isEmpty() || values[kwEditCtrl].startsWith(u'1');
    list.AddRow();
    // The column rows below refer to the list row by this id, so the list row has to be added
    // first.
    const int listId = list.m_ID;

    sql::FieldList dataFields;
    dataFields.add(sql::Field(sql::fkKeyId));
    const QStringList names = CommaList(values[kwColumnName]);
    const QStringList widths = CommaList(values[kwColumnWidth]);
    const QStringList visible = CommaList(values[kwVisibleColumn]);
    const QStringList aligns = CommaList(values[kwAligment]);
    const QStringList ignoreCase = CommaList(values[kwIgnoreCase]);
    CColumnDefinitionTbl columns(db);
    columns.create();
    // One row is added for each column, even one without a name, since GetListDefinition refuses a
    // list whose number of column rows differs from m_Columns. It reads them back by _ID, so the
    // order of adding is the column order.
    for (int k = 0; k < columnCount; ++k) {
        columns.ClearRow();
        columns.m_FileType = index;
        columns.m_TableName = tableName;
        columns.m_ListIdx = listId;
        columns.m_Name = names.value(k);
        columns.m_Width = k < widths.size() ? AtoI(widths[k]) : 0;
        columns.m_Visible = k < visible.size() ? AtoI(visible[k]) == 1 : true;
        int align = 0;
        if (k >= aligns.size() || !FindListFormat(aligns[k], align))
            align = 0;
        columns.m_Aligment = align;
        columns.AddRow();
        // Nameless columns get no data field. They can only come last, because CommaList drops
        // empty names, so column k keeps field k + 1 behind the key at position 0.
        if (!columns.m_Name.isEmpty()) {
            const bool noCase = !(k < ignoreCase.size() && ignoreCase[k] == u"0");
            dataFields.add(DataColumnName(columns.m_Name), sql::ftText, noCase ? sql::ffNoCase : sql::ffNone);
        }
    }

    sql::Table data(db, tableName, dataFields);
    data.create();
    sql::Record record(&data.fields());
    const int width = record.count();
    auto addLine = [&](const QString& line) {
        // The same record serves all lines, so it is emptied first; cells lacking in a short line
        // then stay NULL instead of keeping the previous line's values.
        for (int j = 0; j < width; ++j)
            record.setNull(j);
        int field = 0;
        qsizetype i = 0;
        while (i < line.size()) {
            // A run of separators counts as one: "a||b" puts "a" in field 1 and "b" in field 2.
            while (i < line.size() && IsSeparator(line[i]))
                ++i;
            if (i >= line.size())
                break;
            qsizetype end = i;
            while (end < line.size() && !IsSeparator(line[end]))
                ++end;
            ++field;
            // Surplus cells are dropped. With three columns of which two are named, width is 3, so
            // "x|y|z" stores "x" and "y" and leaves out "z".
            if (field <= columnCount && field < width)
                record.setString(field, line.mid(i, end - i));
            i = end;
        }
        data.addRecord(&record);
    };
    if (!firstData.isEmpty())
        addLine(firstData);
    for (; lineIndex < rawLines.size(); ++lineIndex) {
        // A stop request abandons the list at hand (rolled back) so that the worker ends soon.
        if ((lineIndex & 255) == 0 && config.StopRequested())
            return;
        const QString line = cleanLine(rawLines[lineIndex]);
        if (!line.isEmpty())
            addLine(line);
    }
    transaction.commit();
}

// Turns lines indented with tabs into nested XML elements and stores the whole tree as one string
// in one row. "#" lines are settings and may stand anywhere in the text.
void CConfig::ParseTreeDefinition(CConfig& config, const QByteArray& file, const QString& fileName, int index)
{
    const QString text = EntryText(file);
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString tableName = dot < 0 ? fileName : fileName.left(dot);

    sqlite3* db = config.m_DefinitionsDb.getHandle();
    CTreeDefinitionTbl tree(db);
    tree.ClearRow();
    tree.m_FileType = index;
    tree.m_TableName = tableName;

    XMLTree& xml = XMLTree::Shared();
    std::unique_ptr<XMLNode> root(xml.CreateNode(tableName, {}, true, false, true));
    XMLNode* parent = root.get();
    XMLNode* last = nullptr;
    int level = 0;

    for (QStringView raw : QStringView(text).split(u'\n')) {
        QString line = raw.toString();
        // Only the end of the line is trimmed in full, because leading tabs carry the item's
        // level.
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (line.contains(kMisdecodedO))
            line.replace(kMisdecodedO, QStringLiteral("ő"));
        // Blanks before the tabs do not count as indentation: two blanks and two tabs still mean
        // level 2.
        qsizetype start = 0;
        while (start < line.size() && line[start] == u' ')
            ++start;
        line.remove(0, start);
        if (line.isEmpty())
            continue;
        if (line.startsWith(u'#')) {
            qsizetype hashes = 0;
            while (hashes < line.size() && line[hashes] == u'#')
                ++hashes;
            const QString setting = line.mid(hashes);
            const qsizetype eq = setting.indexOf(u'=');
            const QString name = eq < 0 ? setting : setting.left(eq);
            const QString value = eq < 0 ? QString() : setting.mid(eq + 1);
            if (FindTreeColumn(name) < 0)
                continue;
            if (name == u"Caption")
                tree.m_Caption = value;
            else if (name == u"OutLevel")
                tree.m_OutLevel = AtoI(value);
            else if (name == u"OutFormat")
                tree.m_OutFormat = value;
            continue;
        }
        int itemLevel = 0;
        while (itemLevel < line.size() && line[itemLevel] == u'\t')
            ++itemLevel;
        const QString itemText = line.mid(itemLevel);
        // Climbs one parent for each tab fewer than before. A jump down adds just one node however
        // many tabs it has, so the climb can run past the root: levels 0, 2, 0 go down one node
        // and up two. The null check below then puts the item back under the root.
        if (itemLevel < level) {
            for (int up = level - itemLevel; up > 0 && parent; --up)
                parent = parent->parent;
            level = itemLevel;
        }
        if (!parent)
            parent = root.get();
        // The first item has no predecessor, so it goes directly under the root whatever its
        // indentation.
        if (itemLevel > level && last) {
            parent = last; // one level down, however deep the item is written
            level = itemLevel;
        }
        // The item's text becomes the element's name, not its content, so a reader of the XML must
        // URL-decode the names to get the texts back.
        XMLNode* node = xml.CreateNode(UrlEncode(itemText, true), {}, true, false, true);
        parent->AppendChild(node);
        last = node;
    }

    QString out;
    xml.ToString(root.get(), out, {}, {}, -1);
    // The writer still breaks lines before end tags; element names are URL-encoded and there
    // are no text nodes, so every line break is layout.
    out.remove(QStringLiteral("\r\n"));
    // The row is written once, after the last line, so a look-up finds the whole tree or none.
    // There is no stop check in this method; a stop request takes effect before the next entry.
    tree.m_Xml = out;
    tree.create();
    tree.AddRow();
}
