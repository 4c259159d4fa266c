/*
 * Holds the nodes of an XML tree of company data, takes in their values and writes them out as
 * elements or attributes. Setters on text, date and enumeration leaves store a string and call
 * MarkData, which flags the leaf and its ancestors. WriteElement later reads those flags to decide
 * which branches appear, and calls back into each node's virtual WriteAttributes and
 * WriteChildren. Nodes therefore have to be bound to their parents before values are set, and
 * values set before writing. Enumeration leaves take their strings from the constant tables at the
 * end.
 */
#include "companydata/cgTag.h"

#include "companydata/cgWriter.h"
#include "core/GeneralHelpers.h"
#include "patterns/CRegSearch.h"

#include <QDateTime>
#include <QTextStream>

#include <memory>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace tamrel {

// ---------------------------------------------------------------------------------------------
// cgTag

cgTag::~cgTag() = default;

// Neither passes on nor resets the has-data mark: a value set before its node is bound marks only
// that node, and the later parent would not learn of it.
void cgTag::Bind(const QString& tagName, cgTag* tagParent, bool write)
{
    name = tagName;
    parent = tagParent;
    alwaysWrite = write;
}

bool cgTag::IsRoot() const
{
    return false;
}

// Builds the path backwards from this node, so each ancestor goes in front. A leaf "c" in "b" in
// section "a" gives "c", "b/c", then "a/b/c".
QString cgTag::GetPath() const
{
    QString path;
    for (const cgTag* node = this; node; node = node->parent) {
        if (!path.isEmpty())
            path.prepend(u'/');
        path.prepend(node->name);
        // Tested after the name is added, so the section's own name is part of the path and
        // nothing above it is.
        if (node->IsRoot())
            break;
    }
    return path;
}

void cgTag::MarkData()
{
    // The walk goes past sections up to the document root: the request parts and the root
    // decide by this mark whether they are written.
    for (cgTag* node = this; node; node = node->parent)
        node->hasData = true;
}

void cgTag::WriteElement(QTextStream& stream, const QString& indent) const
{
    // Skipping a node skips its whole subtree, so an always-write child does not appear when its
    // parent has neither flag.
    if (!alwaysWrite && !hasData)
        return;
    stream << indent << u'<' << name;
    WriteAttributes(stream, QString());
    stream << ">\n";
    WriteChildren(stream, indent + u' ');
    stream << indent << "</" << name << ">\n";
}

// If the node has neither write flag, only the two header lines come out.
void cgTag::WriteDocument(QTextStream& stream, const QString& indent) const
{
    // Lines end in a bare LF because WriteCompanyDataFile turns each LF into CR LF; a CR written
    // here would be doubled. The declared encoding has to match the toUtf8 call there.
    stream << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    stream << "<?xml-stylesheet type=\"text/xsl\" href=\"Pemdor.xslt\"?>\n";
    WriteElement(stream, indent);
}

QString EscapeXmlText(const QString& text)
{
    // The entity encoder of the XML tree, with the company-data file's entity set.
    return EncodeCompanyDataText(text);
}

// ---------------------------------------------------------------------------------------------
// cgItem

void cgItem::WriteAttributes(QTextStream&, const QString&) const {}

// A leaf has no children, and its value is written by WriteTag. WriteElement on a leaf would give
// an element without the value.
void cgItem::WriteChildren(QTextStream&, const QString&) const {}

void cgItem::SetValue(int number)
{
    value = QString::number(number);
    MarkData();
}

// Text stored without the mark can still be written by WriteTag, but it does not cause the
// enclosing elements to be written.
void cgItem::SetValue(const QString& text, bool markModified)
{
    value = text;
    if (markModified)
        MarkData();
}

void cgItem::WriteTag(QTextStream& stream, const QString& indent, int mode) const
{
    if (mode == 1) {
        // Attributes are written exactly when they have a value; the flags play no part.
        if (!value.isEmpty())
            stream << u' ' << name << "=\"" << EscapeXmlText(value) << u'"';
        return;
    }
    if (mode != 0)
        return;
    // A marked or always-write item with an empty value passes this test and becomes "<name/>"; an
    // unmarked one with text is written too.
    if (!hasData && !alwaysWrite && value.isEmpty())
        return;
    stream << indent << u'<' << name;
    if (value.isEmpty())
        stream << u'/';
    else
        stream << u'>' << EscapeXmlText(value) << "</" << name;
    stream << ">\n";
}

// ---------------------------------------------------------------------------------------------
// cgDate

void cgDate::SetDate(const QString& text)
{
    QDateTime date;
    // A recognised text whose parts form no real day ("2012.02.30") is ignored like any other
    // non-date: writing it would put an impossible date into the file.
    if (!ParseDate(text, date) || !date.isValid())
        return;
    // Only the calendar day is kept; a time of day in the parsed value is dropped.
    const QDate day = date.date();
    value = QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
    MarkData();
}

// ---------------------------------------------------------------------------------------------
// cgEnum

namespace {

// Compiled recognisers, one per pattern entry, built on first use. The cache is per thread
// because a search keeps its state in the compiled object; trees themselves are never shared
// between threads.
CRegSearch* CompiledPattern(const cgEnumPattern& entry)
{
    // Keyed by the entry's address, so entries must live as long as the thread, as the constant
    // tables below do. The cache owns the recognisers; callers must not delete them.
    thread_local std::unordered_map<const cgEnumPattern*, std::unique_ptr<CRegSearch>> cache;
    auto it = cache.find(&entry);
    if (it == cache.end())
        it = cache.emplace(&entry, std::make_unique<CRegSearch>(entry.pattern.toString(), false)).first;
    return it->second.get();
}

} // namespace

// Copies only the spans, not the strings: the table's arrays must outlive the item.
cgEnum::cgEnum(const cgEnumTable& table)
    : values(table.values)
    , patterns(table.patterns)
{
}

// Replaces the base version, which would store the number's decimal text instead of a table value.
void cgEnum::SetValue(int number)
{
    SetIndex(number);
}

// Counts from 0: with MonthValues, 2 selects "03", while 12 is outside the table and leaves index
// -1 with an empty value.
void cgEnum::SetIndex(int i)
{
    value.clear();
    index = -1;
    if (i >= 0 && static_cast<size_t>(i) < values.size()) {
        index = i;
        value = values[static_cast<size_t>(i)].toString();
    }
    // An index outside the table still marks data: the element is then written empty.
    MarkData();
}

void cgEnum::SetText(const QString& text)
{
    value.clear();
    index = -1;
    if (!patterns.empty()) {
        for (const cgEnumPattern& entry : patterns) {
            if (text.isEmpty())
                break;
            CRegSearch* search = CompiledPattern(entry);
            // A pattern that does not compile is passed over and the later ones are still tried.
            if (!search->IsCompiled())
                continue;
            int matchStart = 0;
            int matchEnd = 0;
            if (search->Search(QStringView(text), 0, static_cast<int>(text.size()), matchStart, matchEnd,
                               false, false)) {
                // The first pattern found ends the search even if its index lies outside the
                // table; the item then stays without a value.
                if (entry.index >= 0 && static_cast<size_t>(entry.index) < values.size()) {
                    index = entry.index;
                    value = values[static_cast<size_t>(entry.index)].toString();
                }
                break;
            }
        }
    } else {
        for (size_t i = 0; i < values.size(); ++i) {
            if (QStringView(text).compare(values[i], Qt::CaseInsensitive) == 0) {
                index = static_cast<int>(i);
                value = values[i].toString();
                break;
            }
        }
    }
    // A failed match does not withdraw an earlier mark: an item that had a value before is then
    // written as an empty element.
    if (index != -1)
        MarkData();
}

cgEnumBool::cgEnumBool()
    : cgEnum(BoolValues)
{
}

// ---------------------------------------------------------------------------------------------
// Value tables

namespace {

// Positions in these arrays are what SetIndex takes and what the pattern entries refer to, so
// inserting or reordering values means adjusting both.
constexpr QStringView kBool[] = {u"nem", u"igen"};
constexpr QStringView kTrueOnly[] = {u"true"};
constexpr QStringView kVezetoTisztsegviselo[] = {
    u"intézőbizottsági tag", u"igazgatósági tag", u"igazgató elnök", u"igazgatóság elnöke",
    u"ügyvezető", u"igazgatótanácsi tag", u"vezérigazgató", u"egyéb"};
constexpr QStringView kTisztsegviselo[] = {
    u"cégvezető", u"tag", u"végelszámoló", u"más munkavállaló", u"felügyelőbiztos", u"felszámoló",
    u"egyéb"};
constexpr QStringView kKepviseletModja[] = {u"önálló", u"együttes"};
constexpr QStringView kVallalatcsoportiTagsag[] = {u"nem uralkodó tag", u"uralkodó tag"};
constexpr QStringView kAnyavallalat[] = {
    u"A cég összevont (konszolidált) éves beszámolót készítő anyavállalat"};
// The word anywhere in the text selects the full sentence above as the value.
constexpr cgEnumPattern kAnyavallalatPatterns[] = {{u"anyavállalat", 0}};
constexpr QStringView kLeanyvallalat[] = {
    u"A cég összevont (konszolidált) éves beszámolóba bevont leányvállalat"};
constexpr cgEnumPattern kLeanyvallalatPatterns[] = {{u"leányvállalat", 0}};
constexpr QStringView kMonth[] = {u"01", u"02", u"03", u"04", u"05", u"06",
                                  u"07", u"08", u"09", u"10", u"11", u"12"};
// Without patterns the whole value must match: "03" selects index 2, but "3" selects nothing.
constexpr QStringView kDay[] = {u"01", u"02", u"03", u"04", u"05", u"06", u"07", u"08",
                                u"09", u"10", u"11", u"12", u"13", u"14", u"15", u"16",
                                u"17", u"18", u"19", u"20", u"21", u"22", u"23", u"24",
                                u"25", u"26", u"27", u"28", u"29", u"30", u"31"};
constexpr QStringView kNyelv[] = {
    u"angol", u"bolgár", u"cseh", u"dán", u"észt", u"finn", u"francia", u"görög",
    u"holland", u"ír", u"lengyel", u"lett", u"litván", u"magyar", u"máltai", u"német",
    u"olasz", u"portugál", u"román", u"spanyol", u"svéd", u"szlovák", u"szlovén"};
constexpr QStringView kSzavazatiJog[] = {
    u"A szavazati jog mértéke meghaladja az 50%-ot",
    u"A szavazati jog mértéke minősített többségű befolyást biztosít",
    u"A részvényes egyedüli részvényes"};
// Entry order decides when a text fits several: one with both "50%" and "minősített" gets value 0.
constexpr cgEnumPattern kSzavazatiJogPatterns[] = {
    {u"50%", 0}, {u"minősített", 1}, {u"egyedüli", 2}};
// The longer phrase comes first: "egyszemélyes igazgatóság" also contains "igazgatóság".
constexpr QStringView kUgyvezetesTipusa[] = {
    u"igazgatóság", u"igazgatótanács", u"egyszemélyes igazgatóság"};
constexpr cgEnumPattern kUgyvezetesTipusaPatterns[] = {
    {u"egyszemélyes", 2}, {u"igazgatótanács", 1}, {u"igazgatóság", 0}};
// The first two values stand in the opposite order to kUgyvezetesTipusa, so an index or pattern
// list of one table does not fit the other.
constexpr QStringView kEuRtUgyvezetesTipusa[] = {
    u"igazgatótanács", u"igazgatóság", u"egyszemélyes igazgatóság"};
constexpr cgEnumPattern kEuRtUgyvezetesTipusaPatterns[] = {
    {u"egyszemélyes", 2}, {u"igazgatótanács", 0}, {u"igazgatóság", 1}};
constexpr QStringView kEuSzovUgyvezetesTipusa[] = {
    u"igazgatótanács", u"igazgatóság", u"ügyvezető elnök", u"igazgató elnök"};
constexpr QStringView kCegtulajdonos[] = {
    u"Az egyéni cég tagja a cégtulajdonos",
    u"Az egyéni cég tagja törvényes képviselője a cégtulajdonosnak"};
constexpr QStringView kVizgazdalkodasiTarsulatTipusa[] = {u"Vízitársulat", u"Víziközmű-társulat"};
// Two spellings, with "í" and with "i", lead to index 0, so either is written as "Vízitársulat".
constexpr cgEnumPattern kVizgazdalkodasiTarsulatTipusaPatterns[] = {
    {u"Vízitársulat", 0}, {u"Vizitársulat", 0}, {u"Víziközmű-társulat", 1}};

} // namespace

// Constant initialisation makes the tables ready before any dynamic initialiser runs, so even a
// static item in another source file can be built from them.
constinit const cgEnumTable BoolValues{kBool, {}};
constinit const cgEnumTable TrueOnlyValues{kTrueOnly, {}};
constinit const cgEnumTable VezetoTisztsegviseloValues{kVezetoTisztsegviselo, {}};
constinit const cgEnumTable TisztsegviseloValues{kTisztsegviselo, {}};
constinit const cgEnumTable KepviseletModjaValues{kKepviseletModja, {}};
constinit const cgEnumTable VallalatcsoportiTagsagValues{kVallalatcsoportiTagsag, {}};
constinit const cgEnumTable AnyavallalatValues{kAnyavallalat, kAnyavallalatPatterns};
constinit const cgEnumTable LeanyvallalatValues{kLeanyvallalat, kLeanyvallalatPatterns};
constinit const cgEnumTable MonthValues{kMonth, {}};
constinit const cgEnumTable DayValues{kDay, {}};
constinit const cgEnumTable NyelvValues{kNyelv, {}};
constinit const cgEnumTable SzavazatiJogValues{kSzavazatiJog, kSzavazatiJogPatterns};
constinit const cgEnumTable UgyvezetesTipusaValues{kUgyvezetesTipusa, kUgyvezetesTipusaPatterns};
constinit const cgEnumTable EuRtUgyvezetesTipusaValues{kEuRtUgyvezetesTipusa, kEuRtUgyvezetesTipusaPatterns};
constinit const cgEnumTable EuSzovUgyvezetesTipusaValues{kEuSzovUgyvezetesTipusa, {}};
constinit const cgEnumTable CegtulajdonosValues{kCegtulajdonos, {}};
constinit const cgEnumTable VizgazdalkodasiTarsulatTipusaValues{kVizgazdalkodasiTarsulatTipusa,
                                                      kVizgazdalkodasiTarsulatTipusaPatterns};

} // namespace tamrel
