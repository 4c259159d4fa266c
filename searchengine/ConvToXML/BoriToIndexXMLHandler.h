#pragma once
// The entry of the indexing layer: reads one legal-database document (its envelope line and its
// marked-up body lines) into the index record and writes the outputs its options ask for.
// A driver sets the members, calls Process once per file and reads the results.

#include "searchengine/ConvToXML/DocData.h"
#include "searchengine/ConvToXML/DocDatabase.h"
#include "searchengine/ConvToXML/IndexRecord.h"
#include "searchengine/ConvToXML/IndexerLookups.h"
#include "searchengine/ConvToXML/MemoryStorage.h"
#include "searchengine/ConvToXML/PositionTokens.h"

#include "core/ConvToXML2Files.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class KvrAbstractJournal;

namespace lucene::index {
class IndexWriter;
}
namespace lucene::document {
class Document;
}

namespace ConvToXML2 {

class ISolrSink;
class FieldMapping;

// Operation bits of m_nOperations.
constexpr unsigned kOperationXml = 1;
constexpr unsigned kOperationIndex = 2;
constexpr unsigned kOperationDat = 4;
constexpr unsigned kOperationEndFlag = 8;

// Call flags of Process.
constexpr unsigned kCallIndexUnchanged = 0x08;
constexpr unsigned kCallSkipUnchanged = 0x10;
constexpr unsigned kCallTableText = 0x40;
constexpr unsigned kCallInsertions = 0x80;
constexpr unsigned kCallStoredText = 0x200;
constexpr unsigned kCallLevels = 0x400;

// Line flags of m_nLineFlags.
constexpr int kLineMainTitle = 0x01;
constexpr int kLineTitle = 0x02;
constexpr int kLineCrossref = 0x04;
constexpr int kLineSuppress = 0x08;
constexpr int kLineResume = 0x10;
constexpr int kLineFontChar = 0x20;
constexpr int kLineEnvelope = 0x40;
constexpr int kLineInsertion = 0x80;
constexpr int kLineTableText = 0x100;

class BoriToIndexXMLHandler
{
public:
    BoriToIndexXMLHandler();
    virtual ~BoriToIndexXMLHandler();
    BoriToIndexXMLHandler(const BoriToIndexXMLHandler&) = delete;
    BoriToIndexXMLHandler& operator=(const BoriToIndexXMLHandler&) = delete;

    // Reads one document into the record and writes the asked outputs. True on success and when
    // there was nothing to do; false (after Reset) on failure. Throws KvrException when
    // m_DocData or m_OldMd5Info is missing.
    virtual bool Process(const QString& fileName, std::uint16_t asOfDay, bool includeUnbounded, const QString& docId,
                         const QString& xmlFileName, int docNumber, unsigned callFlags);
    // One plain marked-up text file as one document (docId is also its main title); Reset at the end.
    virtual bool ProcessTextFile(const QString& fileName, const QString& docId, const QString& xmlFileName);
    // Clears every per-document state.
    void Reset();
    // The subject paths and levels of the record's subjects (with a command receiver).
    void BuildSubjectPaths();

    // The marker reader: reads the marker at the cursor (or, for code 0, the text there) with its
    // nested markers and returns the number of runs it closed.
    int AddBori(int code, bool hash);
    // Closes the open run of a code; true when a run was made final.
    bool CloseRun(int code, bool endFlag, TextList* list, bool hash);
    // The character of a font-character marker text ("<code>,<font>"); 0 for none.
    static char16_t FontCharacter(QStringView text);
    // Each of the four fixed font markers of a literal "@" becomes "@".
    static QString CollapseAtMarkers(QStringView text);
    // Hands one run [first, last] to the record under a code; true when something was stored.
    bool RouteRun(int code, const char16_t* first, const char16_t* last, TextList* list, bool cont, bool hash);
    // Decodes keyboard digits in place ("Q" "9", "w" ".", "á" "0" … "ű" "8", others upper case)
    // up to count characters, stopping at NUL and '~'.
    static void KeyboardDigits(char16_t* text, char16_t* out, int count);

    // Output files of WriteDat.
    static constexpr int kDataFile = 0;
    static constexpr int kPointerFile = 1;
    // Names the output file at an index (0 data, 1 pointer, 2 and 3 extra) with its open mode;
    // for a mode that does not create ("r+b") a missing file is created empty. False when it
    // cannot be created.
    bool SetOutputFile(int index, const QString& name, const QString& mode);
    // Appends the input file, deflated (level 9) through the scrambling reader, to the data file
    // and writes pointer entry n. True when the entry was written; false with the journal message
    // (and the data file as it was) otherwise. Throws std::invalid_argument for an "@x" first line
    // when an extra output file is open.
    virtual bool WriteDat(int n, const QString& name);
    // Entry n at n × 13: offset, packed length, size (little-endian 32-bit each) and 0xFF; true
    // when the seek and the four writes succeeded.
    static bool WritePointerEntry(CIOFileBase& file, int n, std::int32_t offset, std::uint32_t length,
                                  std::uint32_t size);
    // Closes every open output file and clears the keep-open flag; false when a flush or close failed.
    bool CloseOutputFiles();

    // Splits a document identifier into its issuer parts (any output may be null). False (with
    // the level-2 message) for a null identifier.
    bool getKibocsatoFormID(const QString* id, QString* extension, QString* form, QString* year, QString* serial,
                            QString* combined) const;
    // Both digests' texts from their contexts.
    void FinalizeDigests();
    // The change state of the document (or, with the insertion option, the second state) and of
    // every inserted document not yet seen, against the stored digests.
    void CompareDigests(const QString& id, bool insertionOption, const OldMd5Info& old);

    // Document identity, issuer, abbreviations and gazettes from the lookups; the authors; the
    // related documents; the derived values with the digests and change state; the store row.
    virtual bool SetDocumentId(const QString& docId);
    virtual bool CollectAuthors();
    virtual bool FetchRelatedDocuments(const QString& docId);
    virtual bool FinishDocument(const QString& docId);
    virtual bool SaveDocumentRow(const QString& docId);
    // The record as CLucene documents: written to the index in m_szIndexFolder (operation 2) and
    // handed to the command receiver. False, with the message, on any error; nothing leaves it.
    virtual bool GenIndex(const QString& lawId, const QString& titleIndexId);
    // Each unit of the value and piece lists (alternating, a value unit first) as one field of
    // the name (64 and 32); a unit holds at most 63,999 characters. True.
    bool AddTextField(lucene::document::Document& doc, const QString& name, const TextList* pieces,
                      const TextList* values, bool dot, bool contract);
    // Copies min(room, length) characters (never splitting a surrogate pair) with the dot,
    // control-character and contract rules; the count copied. Throws KvrIndexException when the
    // contraction changed the length.
    static int CopyPieceText(char16_t* destination, int room, const char16_t* text, int length, bool dot,
                             bool contract);

    // Options and services, set by the driver.
    KvrAbstractJournal* m_pJournal = nullptr;
    int m_nInputEncoding = 1;
    std::string m_szIndexFolder;
    TextFile m_InputFile;
    MemoryStorage m_Text;
    unsigned m_nOperations = 0;
    int m_nMainTitleLines = 0;
    BinFile m_OutputFiles[4];
    QString m_OutputNames[4];
    QString m_OutputModes[4];
    bool m_bKeepOpen = false;
    lucene::index::IndexWriter* m_pIndexWriter = nullptr;

    IndexRecord m_Record;
    TextPiece m_TitlePiece[2];
    std::set<QString> m_Authors;
    std::set<QString> m_SubjectPaths;
    std::map<int, std::set<QString>> m_SubjectLevels;

    int m_nLineFlags = 0;
    const char16_t* m_pRunStart = nullptr;
    unsigned char m_RunByte = 0;
    bool m_bSecondC = false;

    DownloadRow* m_pDownloadRow = nullptr;
    ISolrSink* m_pSolrSink = nullptr;
    IAbbrevLookup* m_pAbbrevLookup = nullptr;
    IIssuerGroupLookup* m_pIssuerGroupLookup = nullptr;
    IGazetteLookup* m_pGazetteLookup = nullptr;
    ICrossrefLookup* m_pCrossrefLookup = nullptr;
    ISubjectLookup* m_pSubjectLookup = nullptr;
    ILinkLookup* m_pLinkLookupIn = nullptr;
    ILinkLookup* m_pLinkLookupOut = nullptr;
    InsertionStore* m_pInsertionMap = nullptr;
    InsertionCollector* m_pInserter = nullptr;
    const std::map<QString, FieldMapping>* m_pFieldMappings = nullptr;
    int m_nLookupContext = 0;
    int m_nFileCount = 0;
    bool m_bDefaultRepealPast = false;
    NormRef m_NormRef;
    SubjectMap m_SubjectMap;
    CrossrefMap m_CrossrefMap;
    PositionRecord m_Position;
    int m_nFileIndex = 0;
    DocDatabaseForUpdate m_Update;
    SDocData* m_DocData = nullptr;
    OldMd5Info* m_OldMd5Info = nullptr;
    TitleRow* m_pTitleRow = nullptr;
    int m_Counters[6] = {};
    // The joined texts of Rovidites, RoviditesTeljes, PultRovidites, PultRoviditesTeljes
    // (";a;b;", empty for an empty list) and the two title texts.
    QString m_JoinedAbbreviations[4];
    QString m_TitleText[2];

    // The record context the writers read (journal, line flags, receiver, insertion objects).
    IndexRecordContext Context() const;

private:
    struct BoriFrame;
    // The operations of one call: without an XML file name the XML step is left out where the
    // index is made; 0 when none is left. Each is told to the journal as a warning.
    unsigned CallOperations(const QString& xmlFileName) const;
    bool ProcessBody(const QString& fileName, std::uint16_t asOfDay, bool includeUnbounded, const QString& docId,
                     const QString& xmlFileName, int docNumber, unsigned callFlags, unsigned operations);
    void ClearRecordLists();
    bool ReadHex(std::int64_t at, int width, std::uint32_t& value) const;
    int ReadDecimal(std::int64_t at) const;
    QString TextUntil(std::int64_t at, char16_t stop, bool& found) const;
    bool IsMainTitleDatabase() const;
    QStringView ViewFrom(std::int64_t at) const;
    bool ReadLineInto(std::int64_t& start, std::int64_t& count);
    bool InputAtEnd();
    int EnvelopeLine(std::int64_t start);
    int BodyLine(std::int64_t start, bool includeUnbounded, unsigned callFlags, std::int32_t asOf);
    bool BeginFrame(std::vector<BoriFrame>& stack, int code, bool hash, int& immediate);
    void SkipFrom(std::int64_t depthStart, int depth);
    void SkipMarkerAt();
    void RouteText(int code, const char16_t* text, std::int32_t count, TextList* list, bool cont, bool hash);
    void StoreRun(TextList& list, const char16_t* first, const char16_t* last);
    void StoreRunOrToken(TextList& list, const char16_t* first, const char16_t* last, bool tokenRun);
    bool RouteMeta(TextList* list, const char16_t* first, const char16_t* last);
    bool RouteCrossrefTarget(char16_t* first, char16_t* last);
    char16_t* WritableRun(const char16_t* first, const char16_t* last);
    void Warn(QStringView format, int level, const QString& arg);
    static QString BaseName(const QString& fileName);

    // The text buffer as the readers see it: the current chunk and the written end.
    char16_t* Buf() const;
    std::int64_t End() const;
    char16_t Ch(std::int64_t i) const;
    bool IsLineEnd(std::int64_t i) const;
    bool MatchHere(std::int64_t at, QStringView text) const;
    void SyncFromStorage();
    void SyncToStorage();

    std::int64_t m_cur = 0;
    int m_LineChars = 0;
    int m_LineNonBlank = 0;
    QString m_KeptText;    // "@0"
    QString m_SectionText; // "@1"
    QString m_AltText;
    QString m_InsertionType;
    QString m_InsertionValue;
};

} // namespace ConvToXML2
