#include "searchengine/ConvToXML/IndexRecord.h"

#include "searchengine/ConvToXML/DocData.h"
#include "searchengine/IndexReader/DayNumbers.h"

#include "core/HungarianChars.h"
#include "core/TextConversions.h"

#include <QDateTime>

#include <cstdio>
#include <cstring>

namespace ConvToXML2 {
namespace {

constexpr std::int32_t kRecordUnreadableDate = -14;
constexpr qsizetype kRecordDigestBuffer = 64000;

const char16_t* const kMetaListNames[MetaListCount] = {
    u"biro-neve",
    u"jogi-kepviselo-neve",
    u"ugyszam",
    u"birosag-neve",
    u"hivatal-neve",
    u"ugyszak",
    u"ugycsoport",
    u"lajstromozas-eve",
    u"meghozatal-eve",
    u"publikalas-eve",
    u"jogszabalyhely",
    u"tanacsvezeto-alkotmanybiro-neve",
    u"eloado-alkotmanybiro-neve",
    u"kulonvelemenyes-alkotmanybiro-neve",
    u"parhuzamos-indokolo-alkotmanybiro-neve",
    u"AB-ugycsoport-2012-ig",
    u"AB-ugycsoport-2012-tol",
    u"elozmeny-ugyszam-ref",
    u"elozmeny-ugyszam-full",
    u"kollegium",
    u"pertargy",
    u"ujpertargy",
    u"pertargy_v3",
    u"pertargyfa_v3",
    u"alapugyszam-ref",
    u"alapugyszam-full",
    u"publikalt-dontes-ref",
    u"publikalt-dontes-full",
    u"indokolas",
    u"erdemi",
    u"sdb-ugycsoport",
    u"sdb_keszito",
    u"sdb_kibocsato",
    u"sdb_szektor",
    u"sdb_alszektor",
    u"adatbazis-datum",
    u"kivonat",
    u"ab-osszefoglalo",
    u"szerzo",
    u"szerkeszto",
    u"isbn",
    u"idoallapot",
    u"kiadas",
    u"elvi_tartalom",
    u"fasttext_calder",
    u"minilm_sbert",
};

// The first width characters of the text as ASCII for sscanf; false when the text is shorter.
// Characters outside ASCII become '?', which no conversion accepts.
bool RecordDateCopy(QStringView text, qsizetype width, char* out)
{
    if (text.size() < width)
        return false;
    for (qsizetype i = 0; i < width; ++i) {
        const char16_t c = text[i].unicode();
        out[i] = c < 0x80 ? static_cast<char>(c) : '?';
    }
    out[width] = 0;
    return true;
}

const char16_t* RecordUnreadableDate(DateField& field)
{
    return field.SetValue(kRecordUnreadableDate);
}

void RecordFeedDigests(SDocData& data, const char* bytes, std::size_t count)
{
    if (count == 0)
        return;
    data.md5[0].Update(bytes, count);
    data.md5[1].Update(bytes, count);
}

} // namespace

const char16_t* DateField::SetValue(std::int32_t value)
{
    m_value = value;
    std::uint32_t shown;
    const auto u = static_cast<std::uint32_t>(value);
    if (value == -16)
        shown = 0x10000101u;
    else if (value == -15)
        shown = 0x99991231u;
    else if (value == -14 || value == -1)
        shown = 0x21010101u;
    else if (u > 0x99991231u)
        shown = u;
    else if (u < 0x10000101u)
        shown = 0x21001231u;
    else
        shown = u;
    static const char16_t digits[] = u"0123456789abcdef";
    for (int i = 0; i < 8; ++i)
        m_text[i] = digits[(shown >> (28 - 4 * i)) & 0xF];
    m_text[8] = 0;
    return m_text;
}

void DateField::Reset()
{
    m_value = -1;
    std::memset(m_text, 0, sizeof m_text);
}

void InsertionStore::Complete()
{
    if (!ready) {
        if (completion)
            completion();
        ready = true;
    }
}

void InsertionStore::ClearPieces()
{
    Complete();
    for (auto& entry : entries)
        entry.second.pieces.Clear();
}

bool InsertionStore::CloseOpenPieces(bool force)
{
    Complete();
    bool closed = false;
    for (auto& entry : entries)
        closed = CloseOpenList(entry.second.pieces, force) || closed;
    return closed;
}

bool InsertionStore::HasType(const QString& type)
{
    Complete();
    return entries.count(type) != 0;
}

TextList* InsertionStore::PieceList(const QString& type)
{
    Complete();
    const auto found = entries.find(type);
    return found != entries.end() && found->second.collect ? &found->second.pieces : nullptr;
}

void InsertionStore::DropOpenPiecesOf()
{
    for (auto& entry : entries)
        DropOpenList(entry.second.pieces);
}

void InsertionRecord::Reset()
{
    text.clear();
    number = -1;
    upperDate = 0x99991231u;
    lowerDate = 0x10000101u;
    pieces.Clear();
    values.Clear();
    flag = 1;
}

std::string InsertionCollector::TypeLookup(const std::string&)
{
    return {};
}

void InsertionCollector::LoadTypes() {}

void InsertionCollector::Complete()
{
    if (!ready) {
        LoadTypes();
        if (completion)
            completion();
        ready = true;
    }
}

void InsertionCollector::BeginDocument(const QString& id, int number)
{
    finished.clear();
    current.Reset();
    documentId = id;
    documentNumber = number;
    pool.Reset();
}

int InsertionCollector::AddInsertion(const QString& type, const QString& value, int number, std::uint32_t fromDate,
                                     std::uint32_t toDate)
{
    const std::string name = type.toLatin1().toStdString();
    if (TypeLookup(name).empty())
        return -1;
    if (type != current.text || number != current.number || fromDate != current.upperDate
        || toDate != current.lowerDate) {
        if (!current.text.isEmpty())
            finished.push_back(current);
        current.Reset();
        current.text = type;
        current.number = number;
        current.upperDate = fromDate;
        current.lowerDate = toDate;
        Complete();
        const auto found = types.find(name);
        current.flag = found == types.end() ? 1 : (found->second ? 1 : 0);
    }
    char16_t* copy = pool.Allocate(value.size() + 1);
    if (copy) {
        std::memcpy(copy, value.utf16(), std::size_t(value.size()) * sizeof(char16_t));
        copy[value.size()] = 0;
        if (current.flag)
            current.pieces.Add(TextPiece{copy, -static_cast<std::int32_t>(value.size())});
    }
    return 0;
}

void InsertionCollector::EndInsertion()
{
    Complete();
    if (!current.text.isEmpty()) {
        finished.push_back(current);
        current.Reset();
    }
}

TextList* InsertionCollector::NewPiece()
{
    return current.text.isEmpty() ? nullptr : &current.pieces;
}

bool InsertionCollector::CloseOpenPiece(bool force)
{
    Complete();
    const bool first = CloseOpenList(current.pieces, force);
    const bool second = CloseOpenList(current.values, force);
    return first || second;
}

void InsertionCollector::DropOpenPieces()
{
    DropOpenList(current.pieces);
    DropOpenList(current.values);
}

const char16_t* MetaListName(MetaList list)
{
    return list >= 0 && list < MetaListCount ? kMetaListNames[list] : u"";
}

void IndexRecord::Reset()
{
    *this = IndexRecord();
}

const char16_t* IndexRecord::Own(QString text)
{
    m_ownedTexts.push_back(std::move(text));
    return reinterpret_cast<const char16_t*>(m_ownedTexts.back().utf16());
}

bool TrimBlankTail(TextList& list)
{
    int first = list.GetCount();
    while (first > 0 && list.At(first - 1, kItemArrayTrimLine).Continues())
        --first;
    for (int i = first; i < list.GetCount(); ++i) {
        const TextPiece& piece = list.At(i, kItemArrayTrimLine);
        for (std::int32_t k = 0; k < piece.Count(); ++k) {
            if (piece.text[k] != u' ' && piece.text[k] != u'\t')
                return false;
        }
    }
    while (list.GetCount() > first)
        list.RemoveLast();
    return true;
}

bool CloseOpenList(TextList& list, bool force)
{
    if (list.IsEmpty() || !list.At(list.GetCount() - 1).Continues())
        return false;
    if (!force && TrimBlankTail(list))
        return false;
    TextPiece& last = list.At(list.GetCount() - 1);
    last.length = -last.length;
    return true;
}

void DropOpenList(TextList& list)
{
    while (!list.IsEmpty() && list.At(list.GetCount() - 1).Continues())
        list.RemoveLast();
}

void DropOpenRun(IndexRecord& record, const IndexRecordContext& context, int code, TextList* list)
{
    switch (code) {
    case 0:
        DropOpenList(record.FullText);
        DropOpenList(record.TableText);
        DropOpenList(record.StoredFullText);
        if (context.sinkPresent) {
            if (context.lineFlags & kLineFlagInsertions) {
                if (context.inserter)
                    context.inserter->DropOpenPieces();
            } else if (context.insertionStore) {
                context.insertionStore->DropOpenPiecesOf();
            }
        }
        DropOpenList(record.MainTitles);
        DropOpenList(record.MainTitle1);
        DropOpenList(record.MainTitle2);
        DropOpenList(record.SubTitles);
        break;
    case 'B':
        DropOpenList(record.FooterText);
        DropOpenList(record.MainTitleFootNotes);
        DropOpenList(record.SubTitleFootNotes);
        break;
    case 'C':
        DropOpenList(record.CrossrefText);
        break;
    case 'D':
        DropOpenList(record.CrossrefTargets);
        break;
    case 'E':
        DropOpenList(record.Jurisdictions);
        break;
    case 'M':
        if (list)
            DropOpenList(*list);
        break;
    case 'y':
        DropOpenList(record.Subjects);
        DropOpenList(record.SubjectsFullText);
        DropOpenList(record.SubjectsPositions);
        break;
    default:
        break;
    }
}

const char16_t* ParseDashedDate(QStringView text, DateField& field)
{
    char copy[11];
    unsigned y = 0, m = 0, d = 0;
    if (!RecordDateCopy(text, 10, copy) || std::sscanf(copy, "%4x-%2x-%2x", &y, &m, &d) != 3)
        return RecordUnreadableDate(field);
    return field.SetValue(static_cast<std::int32_t>(((y * 256u) + m) * 256u + d));
}

const char16_t* ParseHexDate(QStringView text, DateField& field)
{
    char copy[9];
    unsigned value = 0;
    if (!RecordDateCopy(text, 8, copy) || std::sscanf(copy, "%8x", &value) != 1)
        return RecordUnreadableDate(field);
    return field.SetValue(static_cast<std::int32_t>(value));
}

const char16_t* ParseHexDayNumber(QStringView text, DateField& field)
{
    char copy[5];
    unsigned value = 0;
    if (!RecordDateCopy(text, 4, copy) || std::sscanf(copy, "%4x", &value) != 1)
        return RecordUnreadableDate(field);
    return DateFromDayNumber(static_cast<std::uint16_t>(value), field);
}

const char16_t* DateFromDayNumber(std::uint16_t dayNumber, DateField& field)
{
    int year, month, day;
    DaysToDate(dayNumber, year, month, day);
    if (year == 0)
        return RecordUnreadableDate(field);
    return field.SetValue(static_cast<std::int32_t>(ToBcdDate(year, month, day)));
}

void SetRunStamp(QString& stamp)
{
    if (stamp.isEmpty())
        stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

int AddDigestText(SDocData& data, QStringView text)
{
    if (text.isEmpty())
        return 0;
    QByteArray bytes = WideToAnsi(text);
    // The bytes up to the first zero, as a C string holds them; at most what the 64000-byte
    // buffer holds before its terminator.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    if (bytes.size() > kRecordDigestBuffer - 1)
        bytes.truncate(kRecordDigestBuffer - 1);
    RecordFeedDigests(data, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return 0;
}

int AddDigestPiece(SDocData& data, const TextPiece& piece)
{
    const std::int32_t count = piece.Count();
    if (count == 0 || !piece.text)
        return 0;
    const QByteArray bytes = WideToLatin2(QStringView(piece.text, count), count);
    RecordFeedDigests(data, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return 0;
}

QString ToWideOwned(const char* text)
{
    if (!text)
        return QString();
    return Latin2ToWide(QByteArrayView(text, qsizetype(std::strlen(text))));
}

QString ToWideOwned(const std::string& text)
{
    return ToWideOwned(text.c_str());
}

void SetUtf8(std::string& target, QStringView text)
{
    target = WideToUtf8(text).toStdString();
}

QString WidenWithCharRefs(const char* text, bool references)
{
    if (!text)
        return QString();
    const QString wide = Latin2ToWide(QByteArrayView(text, qsizetype(std::strlen(text))));
    if (!references)
        return wide;
    QString out;
    out.reserve(wide.size());
    const qsizetype n = wide.size();
    for (qsizetype i = 0; i < n;) {
        if (wide[i] == u'@' && i + 3 < n && wide[i + 1] == u'#' && wide[i + 2] == u'Y' && wide[i + 3] >= u'0'
            && wide[i + 3] <= u'9') {
            qsizetype j = i + 3;
            std::uint32_t code = 0;
            bool tooLarge = false;
            while (j < n && wide[j] >= u'0' && wide[j] <= u'9') {
                code = code * 10 + (wide[j].unicode() - u'0');
                if (code > 0xFFFF) {
                    tooLarge = true;
                    code = 0x10000;
                }
                ++j;
            }
            if (j < n && wide[j] == u'~' && !tooLarge) {
                out += QChar(static_cast<char16_t>(code));
                i = j + 1;
                continue;
            }
        }
        out += wide[i];
        ++i;
    }
    return out;
}

QString DupWideText(const QString& text)
{
    return text.isNull() ? QString() : QString(text.constData(), text.size());
}

} // namespace ConvToXML2
