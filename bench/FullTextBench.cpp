// The full-text index beside SQLite FTS5: 1,000 generated documents indexed through the indexer's
// driver (the index opened and closed per document) against FTS5 inserts, then term queries and
// the prefix listing of the subjects on a 10,000-document index built once.

#include "searchengine/ConvToXML/IndexerDriver.h"
#include "searchengine/ConvToXML/SolrCommand.h"

#include <CLucene.h>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

// One generated document, the common input of both engines, so their times refer to the same text.
struct FullTextDoc
{
    QString title;
    QString subject;
    QString text;
};

// The texts are drawn from these 20 words and the queries cycle through the same list, so 1,000
// queries ask for each word 50 times.
const char16_t* const kFullTextWords[] = {u"törvény", u"szerződés", u"bíróság", u"határidő", u"kötelezettség",
                                          u"jogosult", u"bekezdés", u"rendelkezés", u"állam", u"kár", u"hatály",
                                          u"munkavállaló", u"munkáltató", u"fizetés", u"ügyfél", u"eljárás",
                                          u"végrehajtás", u"öröklés", u"tulajdon", u"szolgáltatás"};
const char16_t* const kFullTextSubjects[] = {u"adójog", u"munkajog", u"polgári jog", u"büntetőjog", u"családjog",
                                             u"közigazgatás", u"társasági jog", u"versenyjog"};

// 10,000 documents of 1-4 KB, always the same (fixed seed).
const std::vector<FullTextDoc>& FullTextDocuments()
{
    // Built on the first call and kept for the whole run; the benchmarks make that call before
    // their timed loops.
    static const std::vector<FullTextDoc> docs = [] {
        // The standard fixes the sequence of mt19937, and plain remainders are used instead of
        // library distributions, whose results may differ between implementations. A draw added or
        // moved changes all the documents after it.
        std::mt19937 random(42);
        std::vector<FullTextDoc> out;
        for (int i = 0; i < 10000; ++i) {
            FullTextDoc d;
            // Eight subjects with a number from 0 to 49 give at most 8 * 50 = 400 different
            // values.
            d.subject = QString::fromUtf16(kFullTextSubjects[random() % std::size(kFullTextSubjects)]) + u' '
                + QString::number(i % 50);
            d.title = QStringLiteral("%1. törvény a %2 szabályairól")
                          .arg(i)
                          .arg(QString::fromUtf16(kFullTextWords[random() % std::size(kFullTextWords)]));
            // The target is 1000 to 3999 characters; the loop stops after the word that reaches
            // it, so a text can run over by part of a word and its separator.
            const int size = 1000 + int(random() % 3000);
            while (d.text.size() < size) {
                d.text += QString::fromUtf16(kFullTextWords[random() % std::size(kFullTextWords)]);
                d.text += (random() % 12 == 0) ? QStringLiteral(".\n") : QStringLiteral(" ");
            }
            out.push_back(std::move(d));
        }
        return out;
    }();
    return docs;
}

void FullTextCheck(sqlite3* db, const char* sql)
{
    // SQLite allocates the message, so it has to go back through sqlite3_free, which does nothing
    // when the pointer is still null.
    char* error = nullptr;
    sqlite3_exec(db, sql, nullptr, nullptr, &error);
    sqlite3_free(error);
}

void BM_DriverIndex1000(benchmark::State& state)
{
    const auto& docs = FullTextDocuments();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        std::vector<ConvToXML2::IndexerJob> jobs;
        for (int i = 0; i < 1000; ++i) {
            const FullTextDoc& d = docs[std::size_t(i)];
            // Line breaks inside the text become spaces, so subject, title and text each keep to
            // one line of the input file.
            const QString body = u"@#M1A#pertargy#SZOVEG#"_qs + d.subject + u"~\n@A1~"_qs + d.title + u'\n'
                + QString(d.text).replace(u'\n', u' ') + u'\n';
            const QString name = dir.filePath(QStringLiteral("d%1.txt").arg(i));
            QFile file(name);
            file.open(QIODevice::WriteOnly);
            // The bytes in front are the UTF-8 byte order mark, in keeping with the driver's input
            // encoding below.
            file.write(QByteArray("\xEF\xBB\xBF") + body.toUtf8());
            ConvToXML2::IndexerJob job;
            job.fileName = name;
            // The zero-padded i keeps the ids distinct while the first part repeats after 99
            // documents: i = 100 gives "901T0100.TV".
            job.docId = QStringLiteral("%1T%2.TV").arg(900 + i % 99).arg(i, 4, 10, QChar(u'0'));
            job.docNumber = i;
            job.database = QStringLiteral("7");
            jobs.push_back(job);
        }
        ConvToXML2::BoriToIndexXMLHandler handler;
        // The index lies in this pass's temporary folder, so each pass starts without an earlier
        // index.
        handler.m_szIndexFolder = dir.filePath(QStringLiteral("lucene")).toStdString();
        ConvToXML2::CIndexerDriver driver(handler);
        driver.operations = ConvToXML2::kOperationIndex;
        driver.inputEncoding = ConvToXML2::EncodingUtf8;
        state.ResumeTiming();
        if (driver.RunAll(jobs) != 1000)
            state.SkipWithError("a document failed");
    }
    // The 1,000 documents of a pass become a rate per second, and kInvert turns that into seconds
    // per document: 2 s for the pass gives 0.002.
    state.counters["ms_per_doc"] = benchmark::Counter(1000.0, benchmark::Counter::kIsIterationInvariantRate
                                                                   | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DriverIndex1000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Fts5Insert1000(benchmark::State& state)
{
    const auto& docs = FullTextDocuments();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        sqlite3* db = nullptr;
        sqlite3_open(dir.filePath(QStringLiteral("fts.db")).toUtf8().constData(), &db);
        FullTextCheck(db, "create virtual table docs using fts5(title, text, subject)");
        state.ResumeTiming();
        // One transaction spans all the inserts; without it SQLite would commit each row
        // separately and the commits would dominate the time.
        FullTextCheck(db, "begin");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "insert into docs values(?,?,?)", -1, &st, nullptr);
        for (int i = 0; i < 1000; ++i) {
            const FullTextDoc& d = docs[std::size_t(i)];
            const QByteArray t = d.title.toUtf8(), x = d.text.toUtf8(), s = d.subject.toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so the arrays may go out of scope
            // after each round. The lengths are in bytes, and the parameters follow the column
            // order title, text, subject.
            sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, x.constData(), int(x.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, s.constData(), int(s.size()), SQLITE_TRANSIENT);
            sqlite3_step(st);
            // A stepped statement must be reset before new values can be bound to it.
            sqlite3_reset(st);
        }
        // The statement goes before the connection, since sqlite3_close refuses to close while a
        // prepared statement is open.
        sqlite3_finalize(st);
        FullTextCheck(db, "commit");
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Fts5Insert1000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The 10,000-document index (one writer) and FTS5 table, built once.
struct FullTextIndexes
{
    // Declared first and so destroyed last: the destructor body closes the database before the
    // folder with its files is removed.
    QTemporaryDir dir;
    // The member shares its name with the CLucene namespace; a name in front of "::" is not looked
    // up among variables, so lucene::index below still means the namespace.
    std::string lucene;
    sqlite3* db = nullptr;

    FullTextIndexes()
    {
        lucene = dir.filePath(QStringLiteral("lucene")).toStdString();
        // A stop word list with nothing before its terminating null, so the analyzer drops no
        // words.
        const TCHAR* none[] = {nullptr};
        lucene::analysis::standard::StandardAnalyzer analyzer(none);
        lucene::index::IndexWriter writer(lucene.c_str(), &analyzer, true);
        writer.setRAMBufferSizeMB(64);
        // The limit counts terms, and a text here has only about 4,000 characters at most, so
        // nothing is cut off.
        writer.setMaxFieldLength(256000);
        sqlite3_open(dir.filePath(QStringLiteral("fts.db")).toUtf8().constData(), &db);
        FullTextCheck(db, "create virtual table docs using fts5(title, text, subject)");
        // The 'col' form has one row for each term and column, which lets the vocabulary query
        // pick out the subjects.
        FullTextCheck(db, "create virtual table vocab using fts5vocab(docs, 'col')");
        FullTextCheck(db, "begin");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "insert into docs values(?,?,?)", -1, &st, nullptr);
        for (const FullTextDoc& d : FullTextDocuments()) {
            lucene::document::Document doc;
            // The document takes over the new field and deletes it. The last argument has the
            // field copy its value, which is needed because the wide string is a temporary that
            // ends with the statement.
            doc.add(*_CLNEW lucene::document::Field(L"MainTitles", d.title.toStdWString().c_str(), 32, true));
            doc.add(*_CLNEW lucene::document::Field(L"FullText", d.text.toStdWString().c_str(), 32, true));
            doc.add(*_CLNEW lucene::document::Field(L"Subjects", d.subject.toStdWString().c_str(), 64, true));
            writer.addDocument(&doc);
            const QByteArray t = d.title.toUtf8(), x = d.text.toUtf8(), s = d.subject.toUtf8();
            sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, x.constData(), int(x.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, s.constData(), int(s.size()), SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        FullTextCheck(db, "commit");
        // Closing writes out the remaining documents; a searcher or reader opened on the folder
        // before this would miss them.
        writer.close();
    }
    ~FullTextIndexes() { sqlite3_close(db); }
};

// The first query benchmark to run pays for the build, but outside its timed loop; the others
// reuse the result.
FullTextIndexes& FullTextShared()
{
    static FullTextIndexes indexes;
    return indexes;
}

void BM_LuceneTermQuery1000(benchmark::State& state)
{
    FullTextIndexes& ix = FullTextShared();
    lucene::search::IndexSearcher searcher(ix.lucene.c_str());
    std::int64_t hits = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            // A TermQuery is not analyzed, so the word must equal the indexed token; the list is
            // already in lower case, as the analyzer leaves its tokens.
            lucene::index::Term term(L"FullText", QString::fromUtf16(kFullTextWords[i % std::size(kFullTextWords)])
                                                     .toStdWString()
                                                     .c_str());
            lucene::search::TermQuery query(&term);
            lucene::search::Hits* result = searcher.search(&query);
            hits += result->length();
            // The caller owns the hits, and they are deleted while the query and the searcher
            // still exist.
            _CLDELETE(result);
        }
    }
    searcher.close();
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_LuceneTermQuery1000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Fts5Match1000(benchmark::State& state)
{
    FullTextIndexes& ix = FullTextShared();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(ix.db, "select count(*) from docs where text match ?", -1, &st, nullptr);
    std::int64_t hits = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            // The quotes make the word a plain FTS5 string, so it cannot be read as query syntax.
            const QByteArray word = "\"" + QString::fromUtf16(kFullTextWords[i % std::size(kFullTextWords)]).toUtf8() + "\"";
            sqlite3_bind_text(st, 1, word.constData(), int(word.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW)
                hits += sqlite3_column_int64(st, 0);
            sqlite3_reset(st);
        }
    }
    sqlite3_finalize(st);
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_Fts5Match1000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LuceneSubjectTerms(benchmark::State& state)
{
    FullTextIndexes& ix = FullTextShared();
    lucene::index::IndexReader* reader = lucene::index::IndexReader::open(ix.lucene.c_str());
    int count = 0;
    for (auto _ : state) {
        lucene::index::Term start(L"Subjects", L"");
        lucene::index::TermEnum* terms = reader->terms(&start);
        count = 0;
        // The enumeration already stands on its first term, so the body runs before next();
        // calling next() first would lose that term.
        do {
            lucene::index::Term* t = terms->term(false);
            // Terms are sorted by field first, so another field name means the subjects are
            // finished; null means the index has no further term. With false, term() adds no
            // reference, so nothing is released here.
            if (!t || std::wstring(t->field()) != L"Subjects")
                break;
            ++count;
        } while (terms->next());
        terms->close();
        _CLDELETE(terms);
    }
    reader->close();
    _CLDELETE(reader);
    state.counters["terms"] = count;
}
BENCHMARK(BM_LuceneSubjectTerms)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Fts5SubjectVocabulary(benchmark::State& state)
{
    FullTextIndexes& ix = FullTextShared();
    int count = 0;
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        // FTS5 splits the subjects into words: 9 different ones in the eight names ("jog" occurs
        // in two) plus the numbers 0 to 49, so at most 59 rows come back.
        sqlite3_prepare_v2(ix.db, "select term, doc from vocab where col = 'subject'", -1, &st, nullptr);
        count = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            ++count;
        sqlite3_finalize(st);
    }
    state.counters["terms"] = count;
}
BENCHMARK(BM_Fts5SubjectVocabulary)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
