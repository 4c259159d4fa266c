// The index document builder: the record becomes one CLucene document (and, with insertions, one
// document per new or changed insertion), written to the full-text index in the handler's index
// folder and handed to the command receiver.

#include "searchengine/ConvToXML/BoriToIndexXMLHandler.h"

#include "searchengine/ConvToXML/PositionTokens.h"
#include "searchengine/ConvToXML/SolrCommand.h"
#include "core/KvrIndexException.h"

#include "core/KvrJournal.h"

#include <CLucene.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace ConvToXML2 {
namespace {

// Builds a CLucene document from the finished record and delivers it to the full-text index, the
// command receiver or both. GenIndex drives the work: short values go in through its own lambdas,
// long texts through AddTextField, which joins pieces in a buffer filled by CopyPieceText. The
// change state left by CompareDigests decides whether the main document gets any fields, so
// FinishDocument has to run first. With the insertions option, new or changed insertions get
// documents of their own, which go to the receiver but not into the index.
constexpr int kBuilderStored = int(lucene::document::Field::STORE_YES) | int(lucene::document::Field::INDEX_UNTOKENIZED); // 65
// These two kinds carry no store flag: the text can be searched but not read back. Tokenized is
// for running text, untokenized for values that must match whole.
constexpr int kBuilderTokenized = lucene::document::Field::INDEX_TOKENIZED;                                      // 32
constexpr int kBuilderUntokenized = lucene::document::Field::INDEX_UNTOKENIZED;                                  // 64
// Counted in UTF-16 units. AddTextField keeps one unit back, so a single field value holds at most
// 63999.
constexpr int kBuilderBuffer = 64000;
// These numbers and kBuilderSource are fixed values handed to exceptions as their source position;
// they do not follow the lines of this file.
constexpr int kBuilderContractLine = 6599;
constexpr int kBuilderDirectoryLine = 5639;
constexpr int kBuilderWriterLine = 5651;
const char* const kBuilderSource = "..\\..\\IndexReader\\indexxml";

bool BuilderHigh(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool BuilderLow(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The wide (32-bit) text of UTF-16: pairs joined, an unpaired surrogate a space.
std::wstring BuilderWide(QStringView text)
{
    std::wstring out;
    out.reserve(std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (BuilderHigh(c) && i + 1 < text.size() && BuilderLow(text[i + 1].unicode())) {
            // D83D followed by DE00 becomes the single character 1F600, which needs a 32-bit
            // wchar_t. The extra increment skips the second half.
            out.push_back(wchar_t(QChar::surrogateToUcs4(c, text[i + 1].unicode())));
            ++i;
        } else if (BuilderHigh(c) || BuilderLow(c)) {
            out.push_back(L' ');
        } else {
            out.push_back(wchar_t(c));
        }
    }
    return out;
}

// CLucene returns null for a field the document does not have, and the journal then shows an empty
// text.
QString BuilderFromWide(const wchar_t* text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

} // namespace

// Copies at most room units and returns how many were written. Each replacement is one unit for
// one, so length and positions stay those of the source. A terminator is written only if space is
// left, so callers must go by the returned count. Missing or empty input gives 0.
int BoriToIndexXMLHandler::CopyPieceText(char16_t* destination, int room, const char16_t* text, int length, bool dot,
                                         bool contract)
{
    if (!destination || room <= 0 || !text || length <= 0) {
        if (destination && room > 0)
            destination[0] = 0;
        return 0;
    }
    int n = std::min(room, length);
    // The cut never splits a surrogate pair.
    if (n < length && n > 0 && BuilderHigh(text[n - 1]) && BuilderLow(text[n]))
        --n;
    for (int i = 0; i < n; ++i) {
        char16_t c = text[i];
        if (dot && c == u'.')
            c = u' ';
        // D810, DAE2, DD2E and DFCE are halves of surrogate pairs. Blanking one leaves its partner
        // unpaired, and BuilderWide later turns that into a space as well.
        switch (c) {
        case 0x0007:
        case 0x0016:
        case 0xD810:
        case 0xDAE2:
        case 0xDD2E:
        case 0xDFCE:
        case 0x8BCE:
            c = u' ';
            break;
        case 0x00AD:
            c = u'-';
            break;
        default:
            break;
        }
        destination[i] = c;
    }
    if (n < room)
        destination[n] = 0;
    if (contract) {
        ContractNumbers(destination, n);
        // The contraction keeps the length: its terminator must still be where it was.
        if (n < room && destination[n] != 0)
            throw KvrIndexException(kBuilderSource, kBuilderContractLine,
                                    "megis valtozott az osszehuzas soran a puffer hossza!");
    }
    return n;
}

// Adds one field value per unit, a unit being a run of pieces up to the first that does not
// continue. Entries of values are indexed whole, entries of pieces are tokenized. The lists are
// read in turn, one unit of values and then one of pieces, until both are used up; either may be
// null.
bool BoriToIndexXMLHandler::AddTextField(lucene::document::Document& doc, const QString& name, const TextList* pieces,
                                         const TextList* values, bool dot, bool contract)
{
    std::vector<char16_t> buffer(kBuilderBuffer);
    const std::wstring wideName = BuilderWide(name);
    int index[2] = {0, 0};
    const TextList* lists[2] = {values, pieces};
    auto tooLong = [&]() {
        if (m_pJournal)
            m_pJournal->Printf(u"CLucene indexer: tul hosszu szoveg(> %i) a '%s' fajl indexelesenel (id = %s).",
                               JOURNAL_ERROR, kBuilderBuffer, BuilderFromWide(doc.get(L"LawID")), name);
    };
    // One unit of a list into the buffer; false when the list is used up.
    auto nextUnit = [&](int which, int& used) {
        const TextList* list = lists[which];
        used = 0;
        if (!list || index[which] >= list->GetCount())
            return false;
        bool full = false;
        while (index[which] < list->GetCount()) {
            const TextPiece& piece = list->At(index[which]++);
            const int room = kBuilderBuffer - 1 - used;
            if (full || room <= 0) {
                if (!piece.Continues())
                    tooLong();
                return true; // the value is closed, this piece left out
            }
            const int n = CopyPieceText(buffer.data() + used, room, piece.text, piece.Count(), dot, contract);
            used += n;
            // A short copy means that the buffer is full or a surrogate pair no longer fitted. The
            // loss is journalled, and the part already copied is still indexed.
            if (n < piece.Count()) {
                tooLong();
                if (!piece.Continues())
                    return true;
                full = true;
                continue;
            }
            if (!piece.Continues())
                return true;
        }
        return true; // a last unit that still continues
    };
    for (;;) {
        bool any = false;
        for (int which = 0; which < 2; ++which) {
            int used = 0;
            if (!nextUnit(which, used))
                continue;
            any = true;
            const int config = which == 0 ? kBuilderUntokenized : kBuilderTokenized;
            const std::wstring value = BuilderWide(QStringView(buffer.data(), used));
            try {
                // The last argument makes the field copy the text, which is needed because value
                // is destroyed at the end of each round. The document takes ownership of the
                // field.
                doc.add(*_CLNEW lucene::document::Field(wideName.c_str(), value.c_str(), config, true));
            } catch (CLuceneError&) {
                if (m_pJournal)
                    m_pJournal->Printf(which == 0 ? u"CLucene Field error(1): ID=%s CONF=%x DATA=%s"
                                                  : u"CLucene Field error(2): ID=%s CONF=%x DATA=%s",
                                       JOURNAL_ERROR, name, config, QString::fromUtf16(buffer.data(), used));
                // Passed on so that GenIndex aborts the writer and returns false.
                throw;
            }
        }
        if (!any)
            break;
    }
    return true;
}

// The index is written only with kOperationIndex set and a folder given, and sending needs a
// receiver. With neither, the document is still built and marked as seen. Failures in the main
// block are journalled and end in false, not in an exception.
bool BoriToIndexXMLHandler::GenIndex(const QString& lawId, const QString& titleIndexId)
{
    using lucene::document::Document;
    using lucene::document::Field;
    IndexRecord& r = m_Record;
    const bool sink = m_pSolrSink != nullptr;
    const bool writeIndex = (m_nOperations & kOperationIndex) && !m_szIndexFolder.empty();
    const bool insertions = m_nLineFlags & kLineFlagInsertions;
    // Holds plain pointers: main stays owned by its unique_ptr, while the insertion documents
    // belong to this list and are deleted at the end.
    std::vector<Document*> documents;
    auto main = std::make_unique<Document>();
    // The list holds only its null terminator, so no word is dropped. By default StandardAnalyzer
    // would remove common English words.
    const TCHAR* noStopWords[] = {nullptr};
    lucene::analysis::standard::StandardAnalyzer analyzer(noStopWords);
    lucene::store::FSDirectory* dir = nullptr;
    lucene::index::IndexWriter* writer = nullptr;
    bool ok = true;

    // Values added here are stored and indexed as one term, so they match only as a whole. The
    // insertion flag changes nothing but the journal text.
    auto stored = [&](Document& doc, const QString& fieldName, const QString& value, bool insertion) {
        const std::wstring n = BuilderWide(fieldName);
        const std::wstring v = BuilderWide(value);
        try {
            doc.add(*_CLNEW Field(n.c_str(), v.c_str(), kBuilderStored, true));
        } catch (CLuceneError&) {
            if (m_pJournal)
                m_pJournal->Printf(insertion ? u"CLucene field error(2): ID=%s CONF=%d TEXT=%s"
                                             : u"CLucene field error(1): ID=%s CONF=%d TEXT=%s",
                                   JOURNAL_ERROR, fieldName, kBuilderStored, value);
            throw;
        }
    };
    auto storedIf = [&](Document& doc, const QString& fieldName, const QString& value) {
        if (!value.isEmpty())
            stored(doc, fieldName, value, false);
    };
    // With evenEmpty set, a value that is present but empty gets an empty field; an absent one
    // never gets a field.
    auto storedOpt = [&](const QString& fieldName, const std::optional<QString>& value, bool evenEmpty) {
        if (value && (evenEmpty || !value->isEmpty()))
            stored(*main, fieldName, *value, false);
    };
    // The writer goes before the directory it writes to, and a writer supplied by the handler is
    // not deleted here. Exceptions are swallowed so that the caller can still journal the original
    // error. Once both pointers are null, the call does nothing.
    auto cleanup = [&](bool abort) {
        if (writer) {
            if (abort) {
                try {
                    writer->abort();
                } catch (...) {
                }
            }
            if (writer != m_pIndexWriter)
                _CLDELETE(writer);
            writer = nullptr;
        }
        if (dir) {
            try {
                dir->close();
            } catch (...) {
            }
            _CLDECDELETE(dir);
            dir = nullptr;
        }
    };
    QString statistics;
    int changeState = ChangeNew;
    try {
        if (writeIndex) {
            const char* folder = m_szIndexFolder.c_str();
            // A missing index is created by a short-lived writer and closed at once. The working
            // writer can then open with create set to false, which needs an existing index; true
            // would replace what is already there.
            if (!lucene::index::IndexReader::indexExists(folder)) {
                lucene::index::IndexWriter created(folder, &analyzer, true);
                created.setMaxFieldLength(256000);
                created.close();
            }
            dir = lucene::store::FSDirectory::getDirectory(folder);
            if (!dir)
                throw KvrException("Lucene::store::FSDirectory::getDirectory returned NULL", kBuilderSource,
                                   kBuilderDirectoryLine);
            // The first false turns automatic commits off, so nothing becomes visible before
            // close, and abort can still drop the document.
            writer = m_pIndexWriter ? m_pIndexWriter : _CLNEW lucene::index::IndexWriter(dir, false, &analyzer, false);
            if (!writer)
                throw KvrException("_CLNEW Lucene::index::IndexWriter( dir, false, &analyzer, false); returned NULL",
                                   kBuilderSource, kBuilderWriterLine);
            writer->setRAMBufferSizeMB(64.0f);
            // Lucene's default limit is 10000 terms per field, and the rest of a longer text would
            // not be searchable.
            writer->setMaxFieldLength(256000);
        }

        // The flag picks the same state that CompareDigests set. Without m_DocData there is
        // nothing to compare, so the record counts as new and is written.
        changeState = insertions ? (m_DocData ? m_DocData->secondChangeState : ChangeNew)
                                           : (m_DocData ? m_DocData->changeState : ChangeNew);
        // An unchanged record is not put into documents, so neither the index nor the receiver
        // gets it. Its insertions are still examined below, because they have change states of
        // their own.
        if (changeState != ChangeUnchanged) {
            Document& d = *main;
            documents.push_back(main.get());
            stored(d, u"ID"_qs, r.ID, false);
            stored(d, u"adatbazis_docid"_qs, r.adatbazis_docid, false);
            stored(d, u"PriorityID"_qs, r.PriorityID, false);
            storedIf(d, u"Database"_qs, r.Database);
            storedIf(d, u"DocType"_qs, r.DocType.value_or(QString()));
            storedIf(d, u"IdoMin"_qs, r.IdoMin.Text().toString());
            storedIf(d, u"IdoMax"_qs, r.IdoMax.Text().toString());
            storedIf(d, u"IdoMinDec"_qs, r.IdoMinDec.value_or(QString()));
            storedIf(d, u"IdoMaxDec"_qs, r.IdoMaxDec.value_or(QString()));
            storedIf(d, u"TimePriority"_qs, r.TimePriority.value_or(QString()));
            storedIf(d, u"Kihirdetes"_qs, r.Kihirdetes.Text().toString());
            storedIf(d, u"HatalybaLepes"_qs, r.HatalybaLepes.Text().toString());
            storedIf(d, u"Hatalytalan"_qs, r.Hatalytalan.Text().toString());
            storedIf(d, u"Idoallapotok"_qs, r.Idoallapotok);
            storedOpt(u"Kibocsato"_qs, r.Kibocsato, false);
            storedOpt(u"KibocsatoTipus"_qs, r.KibocsatoTipus, true);
            storedOpt(u"KibocsatoEv"_qs, r.KibocsatoEv, false);
            storedOpt(u"KibocsatoSorszam"_qs, r.KibocsatoSorszam, false);
            storedOpt(u"KibocsatoFacet"_qs, r.KibocsatoFacet, false);
            storedOpt(u"KibocsatoTeljes"_qs, r.KibocsatoTeljes, true);
            storedOpt(u"KibocsatoCsoport"_qs, r.KibocsatoCsoport, true);
            storedOpt(u"KibocsatoDontvenyTipus"_qs, r.KibocsatoDontvenyTipus, false);
            if (r.KibocsatoSDB == 1)
                stored(d, u"KibocsatoSDB"_qs, u"1"_qs, false);
            storedOpt(u"KibocsatoOsszesitettTipus"_qs, r.KibocsatoOsszesitettTipus, true);
            for (const QString& v : r.Rovidites)
                stored(d, u"Rovidites"_qs, v, false);
            for (const QString& v : r.RoviditesTeljes)
                stored(d, u"RoviditesTeljes"_qs, v, false);
            if (!r.CounterAbbreviations.empty())
                stored(d, u"RoviditesVan"_qs, u"1"_qs, false);
            for (const QString& v : r.PultRovidites)
                stored(d, u"PultRovidites"_qs, v, false);
            for (const QString& v : r.PultRoviditesTeljes)
                stored(d, u"PultRoviditesTeljes"_qs, v, false);
            // The gazette key becomes part of six field names, so key K gives KozlonyEv_K. The
            // three fields without a key collect the values of all gazettes.
            for (const GazetteEntry& g : r.Gazettes) {
                // An absent text is an empty value, never an absent one.
                const QString key = ToWideOwned(g.key);
                stored(d, u"KozlonyID"_qs, ToWideOwned(g.identifier), false);
                stored(d, u"KozlonyNev"_qs, ToWideOwned(g.name), false);
                stored(d, u"KozlonyFullTitle"_qs, ToWideOwned(g.fullTitle), false);
                stored(d, u"KozlonyKiadas_"_qs + key, ToWideOwned(g.edition), false);
                stored(d, u"KozlonyEv_"_qs + key, ToWideOwned(g.year), false);
                stored(d, u"KozlonySorszam_"_qs + key, ToWideOwned(g.number), false);
                stored(d, u"KozlonyDatum_"_qs + key, ToWideOwned(g.date), false);
                stored(d, u"KozlonyHonap_"_qs + key, ToWideOwned(g.month), false);
                stored(d, u"KozlonyMegjelenes_"_qs + key, ToWideOwned(g.appearance), false);
            }
            // AddTextField reads LawID back for its journal messages, so it has to be added before
            // the first text field.
            stored(d, u"LawID"_qs, lawId, false);
            stored(d, u"NorvikCimmutID"_qs, titleIndexId, false);

            // Without a receiver, full stops in titles and body texts become spaces, and footnotes
            // are added again under MainTitles, SubTitles and FullText, so a search there finds
            // them too. With a receiver, footnotes appear only in fields of their own.
            const bool noSink = !sink;
            auto text = [&](const QString& fieldName, const TextList* p, const TextList* v, bool dot, bool contract) {
                if ((p && !p->IsEmpty()) || (v && !v->IsEmpty()))
                    AddTextField(d, fieldName, p, v, dot, contract);
            };
            text(u"MainTitles"_qs, &r.MainTitles, nullptr, noSink, false);
            text(u"MainTitleFootNotes"_qs, &r.MainTitleFootNotes, nullptr, noSink, false);
            if (noSink)
                text(u"MainTitles"_qs, &r.MainTitleFootNotes, nullptr, true, false);
            text(u"SubTitles"_qs, &r.SubTitles, nullptr, noSink, false);
            text(u"SubTitleFootNotes"_qs, &r.SubTitleFootNotes, nullptr, noSink, false);
            if (noSink)
                text(u"SubTitles"_qs, &r.SubTitleFootNotes, nullptr, true, false);
            text(u"FullText"_qs, &r.FullText, nullptr, noSink, false);
            text(u"TableText"_qs, &r.TableText, nullptr, noSink, false);
            if (m_nLineFlags & kLineFlagStoredText) {
                text(u"StoredFullText"_qs, &r.StoredFullText, nullptr, noSink, false);
                text(u"StoredFootnoteText"_qs, &r.FooterText, nullptr, noSink, false);
            }
            if (noSink)
                text(u"FullText"_qs, &r.FooterText, nullptr, true, false);
            // Targets go in as values and texts as pieces, so the first target comes directly
            // before the first text in the same field, and so on.
            text(u"Crossrefs"_qs, &r.CrossrefText, &r.CrossrefTargets, false, false);
            text(u"Crossrefs"_qs, nullptr, &r.SecondCrossrefs, false, false);
            text(u"FooterText"_qs, &r.FooterText, nullptr, noSink, false);
            text(u"MainTitle1"_qs, &r.MainTitle1, nullptr, noSink, false);
            text(u"MainTitle2"_qs, &r.MainTitle2, nullptr, noSink, false);

            auto meta = [&](MetaList list) { return &r.Meta[list]; };
            // The plain field holds the entries whole; the -fulltext twin holds the same list
            // tokenized and with full stops as spaces. Here dot affects only the plain field and
            // contract only the twin. With dot set, a year written as "2012." is indexed as "2012
            // ".
            auto nameField = [&](MetaList list, bool fullText, bool contract = false, bool dot = false) {
                const QString fieldName = QString::fromUtf16(MetaListName(list));
                text(fieldName, nullptr, meta(list), dot, false);
                if (fullText)
                    text(fieldName + u"-fulltext"_qs, meta(list), nullptr, true, contract);
            };
            nameField(MetaBiroNeve, true);
            nameField(MetaJogiKepviseloNeve, true);
            nameField(MetaUgyszam, true, true);
            nameField(MetaBirosagNeve, true);
            nameField(MetaHivatalNeve, true);
            nameField(MetaUgyszak, false);
            nameField(MetaUgycsoport, false);
            nameField(MetaLajstromozasEve, false, false, true);
            nameField(MetaMeghozatalEve, false, false, true);
            nameField(MetaPublikalasEve, false, false, true);
            nameField(MetaJogszabalyhely, false);
            nameField(MetaTanacsvezetoAlkotmanybiro, true);
            nameField(MetaEloadoAlkotmanybiro, true);
            nameField(MetaKulonvelemenyesAlkotmanybiro, true);
            nameField(MetaParhuzamosIndokoloAlkotmanybiro, true);
            for (MetaList list : {MetaAbUgycsoport2012Ig, MetaAbUgycsoport2012Tol, MetaElozmenyUgyszamRef,
                                  MetaElozmenyUgyszamFull, MetaKollegium, MetaPertargy, MetaUjpertargy, MetaPertargyV3,
                                  MetaPertargyfaV3})
                nameField(list, false);
            // Levels count from 0 in the record but from 1 in the field name: SubjectLevels[0]
            // goes to pertargyszint1_v3.
            for (std::size_t level = 0; level < r.SubjectLevels.size(); ++level)
                text(QStringLiteral("pertargyszint%1_v3").arg(level + 1), nullptr, &r.SubjectLevels[level], false,
                     false);
            for (MetaList list : {MetaAlapugyszamRef, MetaAlapugyszamFull, MetaPublikaltDontesRef,
                                  MetaPublikaltDontesFull, MetaIndokolas, MetaErdemi, MetaSdbUgycsoport, MetaSdbKeszito,
                                  MetaSdbKibocsato, MetaSdbSzektor, MetaSdbAlszektor})
                nameField(list, false);
            // MetaKivonat depends on this date: without it, the list is not indexed even if it has
            // entries.
            if (!r.adatbazis_datum.isEmpty()) {
                stored(d, u"adatbazis_datum"_qs, r.adatbazis_datum, false);
                nameField(MetaKivonat, false);
            }
            for (MetaList list : {MetaAbOsszefoglalo, MetaSzerzo, MetaSzerkeszto, MetaIsbn, MetaIdoallapot, MetaKiadas,
                                  MetaElviTartalom})
                nameField(list, false);
            text(u"Jurisdictions"_qs, nullptr, &r.Jurisdictions, false, false);
            text(u"NewJurisdictions"_qs, nullptr, &r.NewJurisdictions, false, false);
            text(u"NewTopic"_qs, nullptr, &r.NewTopic, false, false);
            for (const std::string& keyword : r.Keywords)
                stored(d, u"Keywords"_qs, ToWideOwned(keyword) + u" QWE"_qs, false);
            if (!r.Subjects.IsEmpty()) {
                stored(d, u"SubjectsCount"_qs, QString::number(r.Subjects.GetCount()), false);
                text(u"Subjects"_qs, nullptr, &r.Subjects, false, false);
            }
            text(u"SubjectsFullText"_qs, &r.SubjectsFullText, nullptr, true, false);
            text(u"SubjectsPositions"_qs, nullptr, &r.SubjectsPositions, false, false);
            text(u"Paragraphs"_qs, &r.Paragraphs, nullptr, false, false);
            if (m_DocData && !m_DocData->md5Hex[0].empty())
                stored(d, u"md5"_qs, QString::fromStdString(m_DocData->md5Hex[0]), false);
            nameField(MetaFasttextCalder, false);
            nameField(MetaMinilmSbert, false);
            stored(d, u"Updated"_qs, r.RunStamp, false);
            // Without the insertions option, inserted texts become fields of the main document,
            // named by their type. With it, they get separate documents further down, so the two
            // paths exclude each other.
            if (sink && !insertions && m_pInsertionMap) {
                m_pInsertionMap->Complete();
                for (auto& [type, entry] : m_pInsertionMap->entries)
                    text(type, &entry.pieces, nullptr, true, false);
            }
        }
        // Set whatever the change state, so an unchanged document also counts as met. The index
        // operator creates the entry if the map has none.
        if (m_OldMd5Info)
            (*m_OldMd5Info)[r.ID.toStdString()].seen = true;

        if (sink && insertions && m_pInserter && m_DocData) {
            InsertionCollector& collector = *m_pInserter;
            int notCollected = 0, alreadySeen = 0, unchanged = 0, fresh = 0, changed = 0;
            const int database = collector.documentNumber;
            const QString id = collector.documentId;
            for (const InsertionRecord& entry : collector.finished) {
                const QString type = QString::fromLatin1(collector.TypeLookup(entry.text.toLatin1().toStdString()));
                const QString lawIdText = QStringLiteral("%1_%2").arg(database).arg(id);
                // Database 1, id a, number 26, type T and upperDate 255 give
                // 1_a_1a_T_600-000000ff: the number is in unpadded hex, the date in hex padded to
                // eight digits.
                const QString insertionId = QString::asprintf("%d_", database) + id
                    + QString::asprintf("_%x_", unsigned(entry.number)) + type
                    + QString::asprintf("_%d-%08x", 600, entry.upperDate);
                const QString docIdText = QStringLiteral("600-%1_%2").arg(database).arg(id);
                // The key must equal the one under which insertedDocs keeps the digest and change
                // state. A key not found there throws, and the entire document then ends in
                // failure.
                const std::string key = insertionId.toLatin1().left(255).toStdString();
                const auto found = m_DocData->insertedDocs.find(key);
                if (found == m_DocData->insertedDocs.end())
                    throw KvrException(QStringLiteral("ismeretlen inc hivatkozas: %1").arg(insertionId));
                SIncDocData& inc = found->second;
                inc.adatbazis_docid = docIdText.toStdString();
                inc.lawid = lawIdText.toStdString();
                inc.database = 600;
                inc.doctype = "bfi";
                if (r.TimePriority && !r.TimePriority->isEmpty())
                    inc.timepriority = r.TimePriority->toStdString();
                // In spite of the names, upperDate feeds the minimum and lowerDate the maximum;
                // the document fields below use the same pairing.
                inc.idomin = entry.upperDate;
                inc.idomax = entry.lowerDate;
                inc.idomindec = QString::number(entry.upperDate).toUInt();
                inc.idomaxdec = QString::number(entry.lowerDate).toUInt();
                // With the map, the seen mark outlasts this entry, so an insertion that comes up
                // again is passed over. Without it, each entry starts unseen and a repeated one
                // gets another document.
                OldMd5Entry unmapped;
                OldMd5Entry& seen = m_OldMd5Info ? (*m_OldMd5Info)[key] : unmapped;
                // An entry without the flag gets no document but is still marked as seen, so a
                // later one with the same key is passed over too. Only entries that pass all three
                // tests are built.
                if (!entry.flag) {
                    seen.seen = true;
                    ++notCollected;
                } else if (seen.seen) {
                    ++alreadySeen;
                } else if (inc.changeState == ChangeUnchanged) {
                    seen.seen = true;
                    ++unchanged;
                } else {
                    ++(inc.changeState == ChangeNew ? fresh : changed);
                    auto doc = std::make_unique<Document>();
                    DateField from, to;
                    from.SetValue(static_cast<std::int32_t>(entry.upperDate));
                    to.SetValue(static_cast<std::int32_t>(entry.lowerDate));
                    stored(*doc, u"ID"_qs, insertionId, true);
                    stored(*doc, u"PriorityID"_qs, insertionId, true);
                    stored(*doc, u"LawID"_qs, lawIdText, true);
                    stored(*doc, u"InsertType"_qs, type, true);
                    stored(*doc, u"Database"_qs, u"600"_qs, true);
                    stored(*doc, u"DocType"_qs, u"bfi"_qs, true);
                    stored(*doc, u"adatbazis_docid"_qs, docIdText, true);
                    stored(*doc, u"IdoMin"_qs, from.Text().toString(), true);
                    stored(*doc, u"IdoMinDec"_qs, QString::number(entry.upperDate), true);
                    stored(*doc, u"IdoMax"_qs, to.Text().toString(), true);
                    stored(*doc, u"IdoMaxDec"_qs, QString::number(entry.lowerDate), true);
                    stored(*doc, u"MainTitles"_qs, u"Beszúrt anyag"_qs, true);
                    stored(*doc, u"MainTitle1"_qs, u"Beszúrt anyag"_qs, true);
                    if (r.TimePriority && !r.TimePriority->isEmpty())
                        stored(*doc, u"TimePriority"_qs, *r.TimePriority, true);
                    stored(*doc, u"Updated"_qs, r.RunStamp, true);
                    stored(*doc, u"md5"_qs, QString::fromStdString(inc.md5), true);
                    if (!entry.pieces.IsEmpty())
                        AddTextField(*doc, u"InsertedText"_qs, &entry.pieces, nullptr, !sink, false);
                    if (!entry.values.IsEmpty())
                        AddTextField(*doc, u"ChildLawID"_qs, nullptr, &entry.values, false, false);
                    documents.push_back(doc.release());
                    seen.seen = true;
                }
            }
            // Total first, then not collected, already seen, unchanged, new and changed, which add
            // up to it, as in (10:1/2/3/1/3).
            statistics = QString::asprintf("(%d:%d/%d/%d/%d/%d)", int(collector.finished.size()), notCollected,
                                           alreadySeen, unchanged, fresh, changed);
        }
        if (m_pJournal)
            m_pJournal->Printf(u"GenIndex: %s:%d %s", JOURNAL_INFO, r.ID, changeState, statistics);
        if (writer) {
            // An unchanged record has no fields: its empty document is not written.
            if (changeState != ChangeUnchanged)
                writer->addDocument(main.get());
            // The index is closed before anything is sent. If SendDocuments then throws, the
            // document stays in the index although the method returns false, because cleanup finds
            // no writer left to abort.
            writer->close(true);
            if (writer != m_pIndexWriter)
                _CLDELETE(writer);
            writer = nullptr;
            dir->close();
            _CLDECDELETE(dir);
            dir = nullptr;
        }
        if (sink) {
            // The mapping of the database is tried first, then the one under the empty key. With
            // neither, the receiver gets a null mapping.
            const FieldMapping* mapping = nullptr;
            if (m_pFieldMappings && !r.Database.isEmpty()) {
                auto it = m_pFieldMappings->find(r.Database);
                if (it == m_pFieldMappings->end())
                    it = m_pFieldMappings->find(QString());
                if (it != m_pFieldMappings->end())
                    mapping = &it->second;
            }
            // The copy keeps documents complete for the deletion loop, whatever happens to the
            // vector that is passed. The call is made with an empty vector too, when nothing is
            // new or changed.
            std::vector<Document*> copy = documents;
            SendDocuments(copy, mapping, m_pSolrSink);
        }
    } catch (CLuceneError& e) {
        // Each handler cleans up before it journals, so an open writer is aborted and its document
        // is not committed.
        cleanup(true);
        if (m_pJournal)
            m_pJournal->Printf(u"CLucene hiba(1): %i: (%S) a '%s' fajl irasa kozben.", JOURNAL_ERROR, e.number(),
                               e.what() ? e.what() : "", lawId);
        ok = false;
    } catch (const KvrException& e) {
        cleanup(true);
        if (m_pJournal)
            e.Report(*m_pJournal);
        ok = false;
    } catch (...) {
        cleanup(true);
        if (m_pJournal)
            m_pJournal->Printf(u"Ismeretlen kivetel a '%s' fajl irasa kozben.", JOURNAL_ERROR, lawId);
        ok = false;
    }
    // Also runs after a failure, so insertion documents built before the error are freed. main is
    // skipped because its unique_ptr deletes it.
    for (Document* doc : documents) {
        if (doc != main.get())
            _CLDELETE(doc);
    }
    return ok;
}

} // namespace ConvToXML2
