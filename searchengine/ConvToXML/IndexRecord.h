#pragma once
// The index record: the per-document data of the indexer, filled while a document is read and
// completed at its end. Long texts are lists of pieces that point into the handler's text
// buffer or into texts the record owns; the record never copies text when it adds a piece.
// Beside the record: the date fields, the gazette entries, the insertion store and collector,
// the list helpers, the date parsers and the digest feeders.

#include "searchengine/ConvToXML/TextPool.h"
#include "searchengine/IndexReader/ItemArray.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class KvrAbstractJournal;

namespace ConvToXML2 {

struct SDocData;

// A BCD date 0xYYYYMMDD (or one of the codes -16, -15, -14, -12, -1) and its "%08x" text.
class DateField
{
public:
    // Sets the value and writes the text of the substituted value: -16 "10000101", -15
    // "99991231", -14 and -1 "21010101", other values above 0x99991231 (unsigned) themselves,
    // values below 0x10000101 "21001231". Returns the text.
    const char16_t* SetValue(std::int32_t value);
    // Value -1, empty text.
    void Reset();
    std::int32_t Value() const { return m_value; }
    QStringView Text() const { return QStringView(m_text); }
    bool HasText() const { return m_text[0] != 0; }

private:
    std::int32_t m_value = -1;
    char16_t m_text[10] = {};
};

// One gazette of the document: ten 8-bit texts, each present (possibly empty).
struct GazetteEntry
{
    std::string key, identifier, name, edition, fullTitle, year, month, number, date, appearance;
};

// One abbreviation of the abbreviation lookup.
struct AbbreviationEntry
{
    std::string shortForm;
    std::string fullForm;
};

// One insertion type of the insertion store: its three element texts and its piece list.
struct InsertionEntry
{
    QString openText;
    QString closeText;
    QString emptyText;
    TextList pieces;
    bool collect = true; // the type's runs are collected into pieces
};

// The insertion types of a document in key order, with a ready flag and a completion step that
// runs before the entries are used when the flag is clear.
class InsertionStore
{
public:
    // Runs the completion step when not ready; the store is ready afterwards.
    void Complete();
    // Completes, then empties the piece list of every entry, in key order.
    void ClearPieces();
    // Completes, then closes the open last piece of every entry; true when a piece was made final.
    bool CloseOpenPieces(bool force);
    // Drops the trailing continuing pieces of every entry.
    void DropOpenPiecesOf();
    // Completes, then true when the type is in the store.
    bool HasType(const QString& type);
    // Completes, then the piece list of a collecting type; null otherwise.
    TextList* PieceList(const QString& type);

    bool ready = true;
    std::function<void()> completion;
    std::map<QString, InsertionEntry> entries;
};

// The insertion collector's current record.
struct InsertionRecord
{
    // Text empty, number -1, upper date 0x99991231, lower date 0x10000101, lists empty, flag 1.
    void Reset();

    QString text;
    int number = -1;
    std::uint32_t upperDate = 0x99991231u;
    std::uint32_t lowerDate = 0x10000101u;
    TextList pieces;
    TextList values;
    int flag = 1;
};

// The collector of insertion documents. A driver derives it and provides the type lookup and
// the load of the type table; the collector gathers the insertions of one document in order.
class InsertionCollector
{
public:
    virtual ~InsertionCollector() = default;
    // The 8-bit answer of the type lookup for a type name; empty for an unknown type.
    virtual std::string TypeLookup(const std::string& type);
    // Fills the type table (name to collect flag).
    virtual void LoadTypes();
    // Loads the type table (and runs the completion step) when not ready.
    virtual void Complete();
    // Completes, then closes both lists of the current record; true when a piece was made final.
    bool CloseOpenPiece(bool force);
    // Drops the trailing continuing pieces of both lists of the current record.
    void DropOpenPieces();

    // Drops the finished insertions, clears the current one, keeps the id and number, resets the pool.
    void BeginDocument(const QString& id, int number);
    // Opens (or continues) the insertion of a type, number and dates and adds a copy of the value
    // to its pieces when the type collects; -1 for a type the lookup does not know.
    int AddInsertion(const QString& type, const QString& value, int number, std::uint32_t fromDate,
                     std::uint32_t toDate);
    // Appends the current insertion (when it has a type) to the finished ones and clears it.
    void EndInsertion();
    // The piece list of the open insertion; null when none is open or its type is empty.
    TextList* NewPiece();

    bool ready = true;
    std::function<void()> completion;
    std::map<std::string, bool> types; // type name to collect flag
    InsertionRecord current;
    std::vector<InsertionRecord> finished;
    QString documentId;
    int documentNumber = 0;
    TextPool pool;
};

// The court-decision and book lists of the record, in the order of the record file.
enum MetaList : int {
    MetaBiroNeve,
    MetaJogiKepviseloNeve,
    MetaUgyszam,
    MetaBirosagNeve,
    MetaHivatalNeve,
    MetaUgyszak,
    MetaUgycsoport,
    MetaLajstromozasEve,
    MetaMeghozatalEve,
    MetaPublikalasEve,
    MetaJogszabalyhely,
    MetaTanacsvezetoAlkotmanybiro,
    MetaEloadoAlkotmanybiro,
    MetaKulonvelemenyesAlkotmanybiro,
    MetaParhuzamosIndokoloAlkotmanybiro,
    MetaAbUgycsoport2012Ig,
    MetaAbUgycsoport2012Tol,
    MetaElozmenyUgyszamRef,
    MetaElozmenyUgyszamFull,
    MetaKollegium,
    MetaPertargy,
    MetaUjpertargy,
    MetaPertargyV3,
    MetaPertargyfaV3,
    MetaAlapugyszamRef,
    MetaAlapugyszamFull,
    MetaPublikaltDontesRef,
    MetaPublikaltDontesFull,
    MetaIndokolas,
    MetaErdemi,
    MetaSdbUgycsoport,
    MetaSdbKeszito,
    MetaSdbKibocsato,
    MetaSdbSzektor,
    MetaSdbAlszektor,
    MetaAdatbazisDatum,
    MetaKivonat,
    MetaAbOsszefoglalo,
    MetaSzerzo,
    MetaSzerkeszto,
    MetaIsbn,
    MetaIdoallapot,
    MetaKiadas,
    MetaElviTartalom,
    MetaFasttextCalder,
    MetaMinilmSbert,
    MetaListCount
};

// The element name of a list ("biro-neve", …).
const char16_t* MetaListName(MetaList list);

struct IndexRecord
{
    // Owned texts freed, lists emptied, dates -1 with empty texts, inline texts empty.
    void Reset();
    // Keeps a text for the record's life (until Reset) and returns its stable characters, for
    // pieces that point into texts the record owns.
    const char16_t* Own(QString text);

    QString ID;
    QString adatbazis_docid;
    QString PriorityID;
    QString Database; // at most 10 characters
    std::optional<QString> DocType;
    DateField IdoMin;
    DateField IdoMax;
    std::uint32_t IdoMinDecValue = 0;
    std::uint32_t IdoMaxDecValue = 0;
    std::optional<QString> IdoMinDec;
    std::optional<QString> IdoMaxDec;
    DateField SortDate;
    std::optional<QString> TimePriority;
    DateField Kihirdetes;
    DateField HatalybaLepes;
    DateField Hatalytalan;
    QString RunStamp;     // at most 32 characters
    QString Idoallapotok; // at most 16 characters
    std::optional<QString> Kibocsato;
    std::optional<QString> KibocsatoTipus;
    std::optional<QString> KibocsatoEv;
    std::optional<QString> KibocsatoSorszam;
    std::optional<QString> KibocsatoFacet;
    std::optional<QString> KibocsatoTeljes;
    std::optional<QString> KibocsatoCsoport;
    std::optional<QString> KibocsatoDontvenyTipus;
    int KibocsatoSDB = 0;
    std::optional<QString> KibocsatoOsszesitettTipus;
    QStringList Rovidites;
    QStringList RoviditesTeljes;
    // The abbreviation lookup's results: the first pair, and the second (counter) pair.
    std::vector<AbbreviationEntry> Abbreviations;
    std::vector<std::string> Keywords;
    std::vector<AbbreviationEntry> CounterAbbreviations;
    std::vector<std::string> CounterKeywords;
    QStringList PultRovidites;
    QStringList PultRoviditesTeljes;
    // The gazette list, in list order.
    std::vector<GazetteEntry> Gazettes;

    TextList Jurisdictions;   // V
    TextList FullText;        // P
    TextList TableText;       // P
    TextList StoredFullText;  // P
    TextList SubTitles;       // P
    TextList MainTitles;      // P
    TextList CrossrefText;    // P
    TextList CrossrefTargets; // V
    TextList Subjects;        // V
    TextList SubjectsFullText;  // P
    TextList SubjectsPositions; // V
    TextList FooterText;      // P
    TextList MainTitle1;      // P
    TextList MainTitle2;      // P
    TextList MainTitleFootNotes; // P
    TextList SubTitleFootNotes;  // P
    TextList SecondCrossrefs; // V
    TextList NewJurisdictions; // V
    TextList NewTopic;        // V
    TextList Paragraphs;      // V
    std::array<TextList, MetaListCount> Meta; // V
    std::vector<TextList> SubjectLevels;      // V, level 1 first
    QString adatbazis_datum; // at most 16 characters

private:
    std::deque<QString> m_ownedTexts;
};

// The handler members that the record's writers and helpers read.
struct IndexRecordContext
{
    KvrAbstractJournal* journal = nullptr;
    int lineFlags = 0;        // 0x200 insertions go to the collector; 0x400 stored text
    bool sinkPresent = false; // a command receiver is attached
    InsertionStore* insertionStore = nullptr;
    InsertionCollector* inserter = nullptr;
    SDocData* docData = nullptr;
};

constexpr int kLineFlagInsertions = 0x200;
constexpr int kLineFlagStoredText = 0x400;

// Removes the trailing continuing pieces when all of them hold only spaces and TABs (true);
// false and nothing removed when one holds another character. A list ending in a final piece,
// or empty, gives true.
bool TrimBlankTail(TextList& list);
// Closes an open last piece: with force it is made final; without, the blank tail is trimmed
// and, when that fails, the last piece is made final. True when a piece was made final.
bool CloseOpenList(TextList& list, bool force);
// Removes the trailing continuing pieces, whatever they hold.
void DropOpenList(TextList& list);
// Drops the open pieces of the lists of one run code (0, 'B', 'C', 'D', 'E', 'M' with the
// given list, 'y'); other codes drop nothing.
void DropOpenRun(IndexRecord& record, const IndexRecordContext& context, int code, TextList* list);

// Date parsers over a bounded copy of the text (nothing is written into it); a text too short
// or unreadable gives -14 with "21010101". Each returns the field's text.
const char16_t* ParseDashedDate(QStringView text, DateField& field);
const char16_t* ParseHexDate(QStringView text, DateField& field);
const char16_t* ParseHexDayNumber(QStringView text, DateField& field);
const char16_t* DateFromDayNumber(std::uint16_t dayNumber, DateField& field);

// Sets the stamp to the local time "yyyyMMdd-HHmmss" when it is empty.
void SetRunStamp(QString& stamp);

// Feeds the text in Windows-1250 (at most 63,999 bytes) to both digests; 0.
int AddDigestText(SDocData& data, QStringView text);
// Feeds the piece's characters in the Latin-2 form to both digests; 0.
int AddDigestPiece(SDocData& data, const TextPiece& piece);

// The 8-bit Latin-2 text as wide text; null for null.
QString ToWideOwned(const char* text);
QString ToWideOwned(const std::string& text);
// The UTF-8 form of the text.
void SetUtf8(std::string& target, QStringView text);

// The wide text of 8-bit text through the Latin-2 table; with references, every "@#Y<digits>~"
// becomes the character of that decimal code (codes above 0xFFFF are given up). Null for null.
QString WidenWithCharRefs(const char* text, bool references);
// A copy of the text; null for null.
QString DupWideText(const QString& text);

// Writes the "TextForIndexing" file of the record through a temporary file beside it, renamed
// over xmlFileName only when every write succeeded. False (with the journal message) on any
// failure; no exception leaves it and no half-written file is left.
bool WriteTextForIndexing(const IndexRecord& record, const IndexRecordContext& context, const QString& docId,
                          const QString& xmlFileName, QString titleIndexId);

} // namespace ConvToXML2
