#include "patterns/TaggedAddress.h"

#include "core/XMLTree.h"
#include "patterns/CAddressSplitter.h"
#include "platform/Paths.h"

#include <QMutex>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString kTagoltCim = u"tc:TagoltCím"_s;
const QString kOrszag = u"orszag:Ország"_s;
const QString kSzint = u"tc:Szint"_s;

// Element names of the ten parts, in the order of CTagoltcimParts.
const QString kPartNames[CTagoltcimParts::Count] = {
    u"tc:Irsz"_s, u"tc:Hely"_s, u"tc:Ker"_s, u"tc:Terület"_s, u"tc:Jelleg"_s,
    u"tc:Hsz"_s, u"tc:Épület"_s, u"tc:Lépcsőház"_s, u"tc:Szint"_s, u"tc:Ajtó"_s,
};

const QString kTemplateHead =
    u"[%orszag:Ország%-][%tc:Irsz% ]%tc:Hely%[ %tc:Ker%. ker.][ %tc:Terület%][ %tc:Jelleg%][ %tc:Hsz%.]"
    u"[ %tc:Épület% ép.][ %tc:Lépcsőház% lh.]"_s;
const QString kTemplateGround = kTemplateHead + u"[ %tc:Szint%][ %tc:Ajtó%.]"_s;
const QString kTemplateF = kTemplateHead + u"[ %tc:Szint%.][ %tc:Ajtó%.]"_s;
const QString kTemplateFloor = kTemplateHead + u"[ %tc:Szint%. em.][ %tc:Ajtó%.]"_s;

QMutex g_folderMutex;
QString g_folder;

// The element's text by path; false when no node is found.
bool PathText(const XMLNode* node, QStringView path, QString& out)
{
    out.clear();
    XMLNode* found = nullptr;
    if (XMLTree::Shared().FindNode(node, found, path) != 0 || !found)
        return false;
    XMLTree::Shared().GetText(found, out);
    return true;
}

// The first direct child element of that name; null when none.
XMLNode* ChildNamed(XMLNode* node, const QString& name)
{
    for (int i = 0; i < node->GetChildCount(); ++i) {
        XMLNode* child = node->GetChild(i);
        if (child->IsElement() && child->GetName() == name)
            return child;
    }
    return nullptr;
}

void AppendElement(XMLNode* parent, const QString& name, const QString& value)
{
    XMLNodeData element;
    element.name = name;
    element.isElement = true;
    XMLNode* child = parent->AddChild(element);
    XMLNodeData text;
    text.name = value;
    text.isElement = false;
    child->AddChild(text);
}

// The floor words: the abbreviations take their dot, the words written out take nothing; neither
// takes the level word " em.". Both one-line addresses (FormatTagoltCim and the lawyer's address
// of the form documents) read this table, and it holds every floor word the address splitter
// recognises, so that a split address prints as it was written.
struct FloorWord
{
    QStringView word;
    FloorEnding ending;
};
constexpr FloorWord kFloorWords[] = {
    {u"em", FloorEnding::Dot},
    {u"fsz", FloorEnding::Dot},
    {u"fszt", FloorEnding::Dot},
    {u"mfsz", FloorEnding::Dot},
    {u"mfszt", FloorEnding::Dot},
    {u"emelet", FloorEnding::Nothing},
    {u"földszint", FloorEnding::Nothing},
    {u"magasföldszint", FloorEnding::Nothing},
    {u"mélyföldszint", FloorEnding::Nothing},
    {u"félemelet", FloorEnding::Nothing},
    {u"tetőtér", FloorEnding::Nothing},
    {u"alagsor", FloorEnding::Nothing},
    {u"szuterén", FloorEnding::Nothing},
    {u"pince", FloorEnding::Nothing},
};

// The template position after a value: past the template's "." that follows the value when the
// value ends with one already ("7." makes "7.", not "7..").
qsizetype SkipDoubledDot(const QString& t, qsizetype at, qsizetype end, const QString& value)
{
    return at + SuffixStart(value, QStringView(t).mid(at, end - at));
}

// Every " /" and then every "/ " becomes "/", until none is left.
void TightenSlashes(QString& text)
{
    while (text.contains(u" /"_s))
        text.replace(u" /"_s, u"/"_s);
    while (text.contains(u"/ "_s))
        text.replace(u"/ "_s, u"/"_s);
}

// The splitter's mark of a part it did not recognise.
const QString kUnrecognised = u"??"_s;

// The same part in another spelling: blanks, case and final dots aside ("7." and "7", "5 / B" and
// "5/B").
bool SamePart(const QString& given, const QString& split)
{
    auto bare = [](const QString& value) {
        QString out;
        for (QChar c : value)
            if (!c.isSpace())
                out += c;
        while (out.endsWith(u'.'))
            out.chop(1);
        return out.toCaseFolded();
    };
    return bare(given) == bare(split);
}

// The parts that a split of an address given in parts must give back the same: the postal code,
// settlement, district, public place's name, house number, building, staircase, floor and door.
// Only the kind of public place may come back in the splitter's spelling ("u." as "utca"). A
// settlement of two words ("Kecskemét Hetényegyháza") split as one word and a public place's name
// that took the second would carry the wrong settlement into every filing made from the address.
constexpr bool kKeptPart[CTagoltcimParts::Count] = {true, true, true, true, false, true, true, true, true, true};
// The names among them, compared case aside only; the numbers and marks compare blanks and final
// dots aside too ("7." and "7", "5 / B" and "5/B").
constexpr bool kNamePart[CTagoltcimParts::Count] = {false, true, false, true, false, false, false, false, false, false};

// The same name, case and runs of blanks aside.
bool SameName(const QString& given, const QString& split)
{
    return given.simplified().compare(split.simplified(), Qt::CaseInsensitive) == 0;
}

// True when the split keeps what an address given in parts says: every part given comes back,
// the kept parts the same.
bool SplitKeepsGivenParts(const CTagoltcimParts& given, const CTagoltcimParts& split)
{
    const QString* g = given.Parts();
    const QString* s = split.Parts();
    for (int i = 0; i < CTagoltcimParts::Count; ++i) {
        if (g[i].isEmpty())
            continue;
        if (s[i].isEmpty())
            return false;
        if (kKeptPart[i] && !(kNamePart[i] ? SameName(g[i], s[i]) : SamePart(g[i], s[i])))
            return false;
    }
    return true;
}

// Rebuilds one tagged-address element; see SplitTaggedAddressNode.
void RebuildAddress(XMLNode* node, CAddressSplitter& splitter)
{
    XMLNode* country = ChildNamed(node, kOrszag);
    QString countryText;
    if (country) {
        XMLTree::Shared().GetText(country, countryText);
        if (!countryText.isEmpty() && countryText != u"HU"_s)
            return;
    }
    // The country stays out of the address text while it is formatted.
    const int countryIndex = country ? node->IndexOfChild(country) : -1;
    if (country)
        node->DetachChild(country);
    std::unique_ptr<XMLNode> countryOwner(country);
    auto putBack = [&]() {
        if (countryOwner)
            node->InsertChild(countryOwner.release(), countryIndex);
    };

    // The parts as given; more than one given part is a structured address.
    CTagoltcimParts given;
    int givenCount = 0;
    for (int i = 0; i < CTagoltcimParts::Count; ++i) {
        if (XMLNode* child = ChildNamed(node, kPartNames[i]))
            XMLTree::Shared().GetText(child, given.Parts()[i]);
        if (!given.Parts()[i].isEmpty())
            ++givenCount;
    }

    QString text;
    if (!FormatTagoltCim(node, text) || text.isEmpty()) {
        putBack();
        return;
    }
    TightenSlashes(text);
    CTagoltcimParts parts;
    if (!splitter.SplitAddress(text, parts)) {
        putBack();
        return;
    }
    // A part the splitter did not recognise is no part ("1052 Budapest" has no street).
    for (int i = 0; i < CTagoltcimParts::Count; ++i)
        if (parts.Parts()[i] == kUnrecognised)
            parts.Parts()[i].clear();
    // A structured address is only rebuilt when the split keeps what it says ("7." and "em."
    // split as "7. em." would lose the house number); the parts compared keep their own text.
    if (givenCount > 1) {
        if (!SplitKeepsGivenParts(given, parts)) {
            putBack();
            return;
        }
        for (int i = 0; i < CTagoltcimParts::Count; ++i)
            if (kKeptPart[i] && !given.Parts()[i].isEmpty())
                parts.Parts()[i] = given.Parts()[i];
    }
    node->DeleteChildren();
    if (!countryText.isEmpty())
        AppendElement(node, kOrszag, countryText);
    const QString* values = parts.Parts();
    for (int i = 0; i < CTagoltcimParts::Count; ++i)
        if (!values[i].isEmpty())
            AppendElement(node, kPartNames[i], values[i]);
}

} // namespace

QString AddressPatternFolder()
{
    QMutexLocker lock(&g_folderMutex);
    return g_folder.isEmpty() ? platform::ProgramFolder() : g_folder;
}

void SetAddressPatternFolder(const QString& folder)
{
    QMutexLocker lock(&g_folderMutex);
    g_folder = platform::ToSlashes(folder);
}

FloorEnding FloorEndingOf(QStringView floor)
{
    // The last word: the run of letters before any trailing dots and blanks ("1.em." gives "em").
    qsizetype end = floor.size();
    while (end > 0 && (floor[end - 1] == u'.' || floor[end - 1].isSpace()))
        --end;
    qsizetype start = end;
    while (start > 0 && floor[start - 1].isLetter())
        --start;
    const QStringView word = floor.mid(start, end - start);
    for (const FloorWord& known : kFloorWords)
        if (word.compare(known.word, Qt::CaseInsensitive) == 0)
            return known.ending;
    return floor.startsWith(u'f', Qt::CaseInsensitive) ? FloorEnding::Dot : FloorEnding::Level;
}

qsizetype SuffixStart(QStringView value, QStringView suffix)
{
    return suffix.startsWith(u'.') && value.endsWith(u'.') ? 1 : 0;
}

bool FormatTagoltCim(const XMLNode* node, QString& result)
{
    result.clear();
    if (!node)
        return false;
    QString floor;
    const QString* pattern = &kTemplateFloor;
    if (PathText(node, kSzint, floor)) {
        switch (FloorEndingOf(floor)) {
        case FloorEnding::Nothing:
            pattern = &kTemplateGround;
            break;
        case FloorEnding::Dot:
            pattern = &kTemplateF;
            break;
        case FloorEnding::Level:
            break;
        }
    }
    const QString& t = *pattern;

    qsizetype i = 0;
    while (i < t.size()) {
        const QChar c = t[i];
        if (c == u'%') {
            qsizetype close = t.indexOf(u'%', i + 1);
            if (close < 0)
                close = t.size();
            QString value;
            if (!PathText(node, QStringView(t).mid(i + 1, close - i - 1), value))
                return false;
            result += value;
            i = SkipDoubledDot(t, close + 1, t.size(), value);
        } else if (c == u'[') {
            qsizetype close = t.indexOf(u']', i + 1);
            if (close < 0)
                close = t.size();
            QString group;
            QString lastValue;
            qsizetype j = i + 1;
            while (j < close) {
                if (t[j] == u'%') {
                    qsizetype pathEnd = t.indexOf(u'%', j + 1);
                    if (pathEnd < 0 || pathEnd > close)
                        pathEnd = close;
                    PathText(node, QStringView(t).mid(j + 1, pathEnd - j - 1), lastValue);
                    group += lastValue;
                    j = SkipDoubledDot(t, pathEnd + 1, close, lastValue);
                } else {
                    group += t[j];
                    ++j;
                }
            }
            if (!lastValue.isEmpty())
                result += group;
            i = close + 1;
        } else {
            result += c;
            ++i;
        }
    }
    return true;
}

void SplitTaggedAddressNode(XMLNode* node, CAddressSplitter& splitter)
{
    // Depth-first over the tree with an explicit stack, children in document order.
    std::vector<XMLNode*> stack;
    if (node)
        stack.push_back(node);
    while (!stack.empty()) {
        XMLNode* n = stack.back();
        stack.pop_back();
        if (n->IsElement() && n->GetName() == kTagoltCim) {
            RebuildAddress(n, splitter);
            continue;
        }
        for (int i = n->GetChildCount() - 1; i >= 0; --i)
            stack.push_back(n->GetChild(i));
    }
}

void SplitTaggedAddresses(XMLNode* node)
{
    CAddressSplitter splitter(AddressPatternFolder());
    SplitTaggedAddressNode(node, splitter);
}

bool SplitAddressText(const QString& text, CTagoltcimParts& parts)
{
    CAddressSplitter splitter(AddressPatternFolder());
    return splitter.SplitAddress(text, parts);
}
