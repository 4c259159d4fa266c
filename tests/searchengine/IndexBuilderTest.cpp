// The index document builder: text units into fields, the CLucene index read back, the command
// receiver, unchanged records and failures.

#include "searchengine/ConvToXML/BoriToIndexXMLHandler.h"
#include "searchengine/ConvToXML/IndexerDriver.h"
#include "searchengine/ConvToXML/SolrCommand.h"

#include "tests/searchengine/CaptureJournal.h"
#include "tests/support/TestSupport.h"

#include <CLucene.h>

#include <QFile>

#include <gtest/gtest.h>

#if defined(__has_include)
#if __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
// Defined only when the compiler can test for the header and finds it. The test for __has_include
// stands in an outer #if of its own, because a preprocessor without it could not parse the inner
// line.
#define BUILDER_HAS_LSAN 1
#endif
#endif

namespace ConvToXML2 {
using testsupport::CTempFolder;

namespace {

// Records what would be sent: the number of sends, the number of documents in them and the XML
// text. The text has to be taken inside Send, because the descriptor is destroyed when the call
// returns.
class BuilderSink : public ISolrSink
{
public:
    void Send(std::unique_ptr<SOLRCommandDescriptor> descriptor) override
    {
        auto* multi = dynamic_cast<SOLRMultiDocumentCommandDescriptor*>(descriptor.get());
        // A descriptor of another kind makes the cast give null; it then adds no documents but
        // still counts as sent, and its XML is still collected.
        documents += multi ? multi->DocumentCount() : 0;
        std::string out;
        descriptor->Write(out, "");
        xml += QString::fromUtf8(out);
        ++sent;
    }
    int sent = 0;
    int documents = 0;
    QString xml;
};

// Returns the values of all fields with this name in document order, since one name can occur
// several times. Wrapping the field's name in a wstring makes the comparison one of characters,
// not of pointers.
std::vector<QString> BuilderValues(lucene::document::Document& doc, const wchar_t* name)
{
    std::vector<QString> out;
    const auto* fields = doc.getFields();
    for (auto it = fields->begin(); it != fields->end(); ++it) {
        if (std::wstring((*it)->name()) == name)
            out.push_back(QString::fromWCharArray((*it)->stringValue()));
    }
    return out;
}

// Counts the documents that contain exactly this term, not its occurrences. The term must be given
// as it was indexed, so lower case for an analysed field. A new reader is opened on each call
// because a CLucene reader shows the index as it was when opened.
int BuilderTermCount(const std::string& folder, const wchar_t* field, const wchar_t* text)
{
    lucene::index::IndexReader* reader = lucene::index::IndexReader::open(folder.c_str());
    lucene::index::Term term(field, text);
    lucene::index::TermDocs* docs = reader->termDocs(&term);
    int n = 0;
    while (docs->next())
        ++n;
    // The caller owns the object returned by termDocs, and it reads through the reader, so it is
    // closed and deleted first.
    docs->close();
    _CLDELETE(docs);
    reader->close();
    _CLDELETE(reader);
    return n;
}

class BuilderFixture : public ::testing::Test
{
protected:
    BuilderFixture()
        : driver(handler)
    {
        handler.m_pJournal = &journal;
        driver.inputEncoding = EncodingUtf8;
        // The folder holds no index at this point; the first run creates one. Clearing the
        // handler's folder name later, as the mapping test does, leaves the receiver as the only
        // output.
        index = folder.Path(u"lucene"_qs).toStdString();
        handler.m_szIndexFolder = index;
    }
    IndexerJob Job(const QString& text)
    {
        IndexerJob job;
        job.fileName = folder.Write(u"doc.txt"_qs, QByteArray("\xEF\xBB\xBF") + text.toUtf8());
        job.docId = u"997T0123.TV"_qs;
        job.docNumber = 4;
        job.database = u"7"_qs;
        // This date becomes the last part of the record id, so with the document id and the
        // database the id is 997T0123.TV-7-20100101.
        job.idoMin = 0x20100101;
        job.runStamp = u"20260101-120000"_qs;
        return job;
    }

    CTempFolder folder;
    CaptureJournal journal;
    BoriToIndexXMLHandler handler;
    CIndexerDriver driver;
    std::string index;
};

} // namespace

TEST(IndexBuilderTest, CopyPieceTextRules)
{
    struct Case
    {
        const char16_t* in;
        bool dot;
        bool contract;
        const char16_t* out;
    };
    // The rows show a dot turned into a blank on request, control characters and U+8BCE blanked, a
    // soft hyphen made a plain one, and digit groups joined. Each result is as long as its input:
    // "1 000 000 Ft" has 12 characters, and the joined form of 10 is filled up with two blanks.
    const Case cases[] = {
        {u"a.b", false, false, u"a.b"},
        {u"a.b", true, false, u"a b"},
        {u"x\u0007y\u0016z\u8BCE", false, false, u"x y z "},
        {u"ma\u00ADgyar", false, false, u"ma-gyar"},
        {u"1 000 000 Ft", false, true, u"1000000 Ft  "},
    };
    for (const Case& c : cases) {
        const QString in = QString::fromUtf16(c.in);
        char16_t out[64] = {};
        const int n = BoriToIndexXMLHandler::CopyPieceText(out, 63, reinterpret_cast<const char16_t*>(in.utf16()),
                                                           int(in.size()), c.dot, c.contract);
        EXPECT_EQ(QString::fromUtf16(out, n), QString::fromUtf16(c.out)) << in.toStdString();
    }
    // The cut never splits a surrogate pair.
    const QString pair = u"ab\U0001F600"_qs;
    char16_t out[8] = {};
    // The input has four units, two letters and a surrogate pair. A limit of 3 would cut the pair
    // in half, so only the two letters are copied and 2 is returned.
    EXPECT_EQ(BoriToIndexXMLHandler::CopyPieceText(out, 3, reinterpret_cast<const char16_t*>(pair.utf16()), 4, false,
                                                   false),
              2);
}

TEST(IndexBuilderTest, UnitsBecomeFieldsAndLongUnitsAreCut)
{
    CaptureJournal journal;
    BoriToIndexXMLHandler h;
    h.m_pJournal = &journal;
    lucene::document::Document doc;
    // The id must be in the document beforehand, because the message about an overlong text names
    // the file by it. The document takes ownership of the field.
    doc.add(*_CLNEW lucene::document::Field(L"LawID", L"law1", 65, true));
    const QString longText(70000, u'x');
    const QString a = u"első"_qs, b = u"második"_qs, v = u"érték"_qs;
    TextList pieces, values;
    pieces.Add(TextPiece{reinterpret_cast<const char16_t*>(longText.utf16()), 70000});
    // A negative length marks a piece whose unit continues. The two pieces are therefore joined
    // into "elsőmásodik", and the unit is still written although no closing piece follows.
    pieces.Add(TextPiece{reinterpret_cast<const char16_t*>(a.utf16()), -int(a.size())});
    pieces.Add(TextPiece{reinterpret_cast<const char16_t*>(b.utf16()), -int(b.size())}); // a last open unit
    values.Add(TextPiece{reinterpret_cast<const char16_t*>(v.utf16()), int(v.size())});
    EXPECT_TRUE(h.AddTextField(doc, u"FullText"_qs, &pieces, &values, false, false));
    const auto fields = BuilderValues(doc, L"FullText");
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0], u"érték"_qs) << "a value unit first";
    // The unit of 70000 characters is over the limit of 64000 and is cut to 63999. The rest is
    // dropped with a message, and the call still returns true.
    EXPECT_EQ(fields[1].size(), 63999);
    EXPECT_EQ(fields[2], u"elsőmásodik"_qs);
    EXPECT_EQ(journal.lines,
              QStringList{u"2 CLucene indexer: tul hosszu szoveg(> 64000) a 'law1' fajl indexelesenel (id = FullText)."_qs});
}

TEST_F(BuilderFixture, MainDocumentIsIndexedAndSent)
{
    BuilderSink sink;
    handler.m_pSolrSink = &sink;
    ASSERT_TRUE(driver.Run(Job(u"@#M1A#biro-neve#SZOVEG#Kiss Anna~\n@A1~Munka törvénye\nA munkavállaló joga.\n"_qs), 1, 1))
        << journal.lines.join(u'\n').toStdString();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(index) + u"/segments.gen"_qs)) << "an empty index was made first";
    lucene::index::IndexReader* reader = lucene::index::IndexReader::open(index.c_str());
    ASSERT_EQ(reader->numDocs(), 1);
    lucene::document::Document stored;
    ASSERT_TRUE(reader->document(0, stored));
    lucene::document::Document* doc = &stored;
    EXPECT_EQ(QString::fromWCharArray(doc->get(L"ID")), u"997T0123.TV-7-20100101"_qs);
    EXPECT_EQ(QString::fromWCharArray(doc->get(L"LawID")), u"997T0123.TV"_qs);
    EXPECT_EQ(QString::fromWCharArray(doc->get(L"NorvikCimmutID")), u"4"_qs);
    // The year is taken from the three digits at the front of the document id: 997 gives 1997.
    EXPECT_EQ(QString::fromWCharArray(doc->get(L"KibocsatoEv")), u"1997"_qs);
    EXPECT_EQ(doc->get(L"FullText"), nullptr) << "text fields are not stored";
    reader->close();
    _CLDELETE(reader);
    EXPECT_EQ(BuilderTermCount(index, L"FullText", L"munkavállaló"), 1);
    // The name is indexed twice: as one unsplit term with its separator, for exact matches, and in
    // the "-fulltext" field split into lower-case words.
    EXPECT_EQ(BuilderTermCount(index, L"biro-neve", L"Kiss Anna QWE "), 1) << "a value field keeps its separator";
    EXPECT_EQ(BuilderTermCount(index, L"biro-neve-fulltext", L"kiss"), 1);
    EXPECT_EQ(sink.sent, 1);
    EXPECT_EQ(sink.documents, 1);
    EXPECT_TRUE(sink.xml.contains(u"Munka törvénye"_qs)) << sink.xml.toStdString();
    EXPECT_TRUE(std::any_of(journal.lines.begin(), journal.lines.end(),
                            [](const QString& l) { return l.startsWith(u"4 GenIndex: 997T0123.TV-7-20100101:1 "_qs); }));

    // Unchanged: no document is added or sent; the id is marked as seen.
    driver.OldMd5()["997T0123.TV-7-20100101"].md5 = driver.DocData().md5Hex[0];
    sink.sent = 0;
    ASSERT_TRUE(driver.Run(Job(u"@#M1A#biro-neve#SZOVEG#Kiss Anna~\n@A1~Munka törvénye\nA munkavállaló joga.\n"_qs), 1, 1));
    EXPECT_EQ(driver.DocData().changeState, ChangeUnchanged);
    EXPECT_TRUE(driver.OldMd5()["997T0123.TV-7-20100101"].seen);
    EXPECT_EQ(sink.sent, 0);
    // The earlier reader was closed, and this one opens the index afresh, so a second copy added
    // by the last run would show up in the count.
    reader = lucene::index::IndexReader::open(index.c_str());
    EXPECT_EQ(reader->numDocs(), 1);
    reader->close();
    _CLDELETE(reader);
}

TEST_F(BuilderFixture, LockedIndexFailsAndSendsNothing)
{
    BuilderSink sink;
    handler.m_pSolrSink = &sink;
    // This run creates the index, which the writer below needs, since it is opened with create set
    // to false.
    ASSERT_TRUE(driver.Run(Job(u"\nszöveg\n"_qs), 1, 1));
    // Another writer holds the index.
    lucene::analysis::standard::StandardAnalyzer analyzer;
    lucene::index::IndexWriter holder(index.c_str(), &analyzer, false);
    sink.sent = 0;
    // With no old digests the next document cannot pass as unchanged, so it has to reach the
    // locked index.
    driver.OldMd5().clear();
    {
#ifdef BUILDER_HAS_LSAN
        // CLucene's writer constructor leaks its lock object when the lock is taken.
        __lsan::ScopedDisabler clucene;
#endif
        EXPECT_FALSE(driver.Run(Job(u"\nmásik szöveg\n"_qs), 1, 1));
    }
    EXPECT_TRUE(std::any_of(journal.lines.begin(), journal.lines.end(),
                            [](const QString& l) { return l.startsWith(u"2 CLucene hiba(1): "_qs); }))
        << journal.lines.join(u'\n').toStdString();
    // A document that could not be indexed is not sent either, so the receiver does not get ahead
    // of the index.
    EXPECT_EQ(sink.sent, 0);
    // Closing the writer gives up its lock while the temporary folder still exists.
    holder.close();
}

TEST_F(BuilderFixture, InsertionDocumentsNeedTheirIds)
{
    class Collector : public InsertionCollector
    {
    public:
        // Accepts any type, so the run below can fail only over the missing id, not over the type.
        std::string TypeLookup(const std::string& type) override { return type; }
    } collector;
    BuilderSink sink;
    handler.m_pSolrSink = &sink;
    handler.m_pInserter = &collector;
    driver.callFlags = kCallInsertions;
    const QString text = u"\n@0M~@Rinc~\n@#jMell,x~@T~beszúrt szöveg\n"_qs;
    {
#ifdef BUILDER_HAS_LSAN
        // CLucene's writer abort leaks a small object of its own.
        __lsan::ScopedDisabler clucene;
#endif
        // One insertion without a known id fails the whole document: the main document is not sent
        // either.
        EXPECT_FALSE(driver.Run(Job(text), 1, 1));
    }
    EXPECT_TRUE(std::any_of(journal.lines.begin(), journal.lines.end(),
                            [](const QString& l) { return l.contains(u"ismeretlen inc hivatkozas: 7_997T0123.TV_0_T_600-"_qs); }))
        << journal.lines.join(u'\n').toStdString();
    EXPECT_EQ(sink.sent, 0);

    // With its id among the inserted documents the insertion becomes a document of its own.
    driver.prepareDocData = [](SDocData& data) { data.insertedDocs["7_997T0123.TV_0_T_600-10000101"].md5 = "x"; };
    ASSERT_TRUE(driver.Run(Job(text), 1, 1)) << journal.lines.join(u'\n').toStdString();
    // The main document and the insertion are counted separately.
    EXPECT_EQ(sink.documents, 2);
    EXPECT_TRUE(sink.xml.contains(u"Beszúrt anyag"_qs));
    EXPECT_TRUE(sink.xml.contains(u"beszúrt szöveg"_qs)) << sink.xml.toStdString();
    EXPECT_TRUE(std::any_of(journal.lines.begin(), journal.lines.end(),
                            [](const QString& l) { return l.endsWith(u"(1:0/0/0/1/0)"_qs); }))
        << journal.lines.join(u'\n').toStdString();
}


TEST_F(BuilderFixture, FieldMappingOfTheDatabaseAndNoDatabaseText)
{
    BuilderSink sink;
    handler.m_pSolrSink = &sink;
    handler.m_szIndexFolder.clear(); // only the receiver
    // The handler is given only the address, so the map must outlive all the runs below.
    std::map<QString, FieldMapping> mappings;
    // For database 7 its own mapping applies and LawID is sent under the name law_id. Database 8
    // has no entry and falls back to the one with the empty key.
    mappings[u"7"_qs].Add(u"LawID"_qs, u"law_id"_qs, MappingEachValue);
    mappings[QString()].Add(u"LawID"_qs, u"any_law"_qs, MappingEachValue);
    handler.m_pFieldMappings = &mappings;
    ASSERT_TRUE(driver.Run(Job(u"\nszöveg\n"_qs), 1, 1));
    EXPECT_TRUE(sink.xml.contains(u"law_id"_qs)) << sink.xml.toStdString();

    IndexerJob job = Job(u"\nszöveg\n"_qs);
    job.database = u"8"_qs;
    // The sink appends to its text, so it is emptied before each run; otherwise a name from an
    // earlier document could satisfy or spoil the checks.
    sink.xml.clear();
    ASSERT_TRUE(driver.Run(job, 1, 1));
    EXPECT_TRUE(sink.xml.contains(u"any_law"_qs)) << "the empty key's mapping";

    job.database.clear();
    sink.xml.clear();
    ASSERT_TRUE(driver.Run(job, 1, 1));
    EXPECT_FALSE(sink.xml.contains(u"any_law"_qs)) << "no Database text: no mapping";
    EXPECT_FALSE(sink.xml.contains(u"\"Database\""_qs)) << sink.xml.toStdString();
    EXPECT_TRUE(sink.xml.contains(u"9999"_qs)) << "the priority code of an empty Database";
}

} // namespace ConvToXML2
