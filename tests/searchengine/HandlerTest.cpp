// The indexer handler reading whole documents: envelope, body markers, titles, outputs, faults.

#include "searchengine/ConvToXML/BoriToIndexXMLHandler.h"
#include "searchengine/ConvToXML/IndexerDriver.h"
#include "searchengine/ConvToXML/SolrCommand.h"
#include "searchengine/IndexReader/DayNumbers.h"

#include "tests/searchengine/CaptureJournal.h"
#include "tests/support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <string>

namespace ConvToXML2 {
using testsupport::CTempFolder;

namespace {

// Renders a text list so that one comparison covers both the texts and the unit limits: '+'
// follows a piece whose unit goes on in the next piece, '|' a piece that ends its unit. "Kiss
// Anna+ QWE |" is thus one unit made of two pieces, the name and the separator.
QString HandlerJoin(const TextList& list)
{
    QString out;
    for (const TextPiece& p : list)
        out += QString::fromUtf16(p.text, p.Count()) + QChar(p.Continues() ? u'+' : u'|');
    return out;
}

QByteArray HandlerUtf8(const QString& text)
{
    // The mark at the front selects the UTF-8 reader whatever input encoding the driver was given,
    // so a test of the encoding setting itself must write its file without this helper.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

class HandlerSink : public ISolrSink
{
public:
    // The descriptor is discarded when the parameter goes out of scope. What matters to these
    // tests is that a receiver is attached, since insertion lines and subject paths are treated
    // differently without one.
    void Send(std::unique_ptr<SOLRCommandDescriptor>) override {}
};

class HandlerSubjects : public ISubjectLookup
{
public:
    // Returns the number of path levels, which must agree with the size of the list. For "Adó" in
    // database 7 the path is Jog, 7, Adó, so three levels come back.
    int Lookup(int, int database, const QString& subject, QStringList& out) override
    {
        out = QStringList{u"Jog"_qs, QString::number(database), subject};
        return static_cast<int>(out.size());
    }
};

class HandlerCollector : public InsertionCollector
{
public:
    HandlerCollector() { ready = false; }
    // Accepts exactly two types and returns them unchanged; the empty string is the answer for a
    // type that is not known.
    std::string TypeLookup(const std::string& type) override { return type == "T" || type == "MELL" ? type : ""; }
    void LoadTypes() override { types["T"] = true; }
};

// A handler with a recording journal, run through the driver on UTF-8 documents.
class HandlerFixture : public ::testing::Test
{
protected:
    HandlerFixture()
        : driver(handler)
    {
        handler.m_pJournal = &journal;
        driver.inputEncoding = EncodingUtf8;
    }

    // Writes to the same doc.txt on each call, so a second job replaces the text of the first. The
    // first line of a text is the envelope; texts that begin with a line break leave it empty, and
    // their markers are then read as body.
    IndexerJob Job(const QString& text, const QString& database = QStringLiteral("7"))
    {
        IndexerJob job;
        job.fileName = folder.Write(QStringLiteral("doc.txt"), HandlerUtf8(text));
        job.docId = QStringLiteral("doc1");
        job.docNumber = 12;
        job.database = database;
        job.runStamp = QStringLiteral("20260101-120000");
        return job;
    }
    // The journal is emptied first, so Has() and lines.last() see the messages of this run alone.
    // Tests that call driver.Run directly must clear it themselves when older lines would disturb
    // them.
    bool RunText(const QString& text, const QString& database = QStringLiteral("7"))
    {
        journal.lines.clear();
        return driver.Run(Job(text, database), 1, 1);
    }

    bool Has(const QString& line) const { return journal.lines.contains(line); }
    // Gives the live record, not a copy: the next run changes what the reference shows, so results
    // must be checked before another document is read.
    IndexRecord& Rec() { return handler.m_Record; }

    // The order of declaration matters. The handler holds a pointer to the journal and the driver
    // is built on the handler, so each is constructed after, and destroyed before, the object it
    // uses.
    CTempFolder folder;
    CaptureJournal journal;
    BoriToIndexXMLHandler handler;
    CIndexerDriver driver;
};

} // namespace

TEST_F(HandlerFixture, EmptyDocumentIsUntitled)
{
    // The file holds nothing but the byte-order mark. The run still succeeds: both title lists get
    // the placeholder and SortDate falls back to 10000101.
    EXPECT_TRUE(RunText(QString()));
    EXPECT_EQ(HandlerJoin(Rec().MainTitle1), u"Cím nélküli dokumentum.|"_qs);
    EXPECT_EQ(HandlerJoin(Rec().MainTitles), u"Cím nélküli dokumentum.|"_qs);
    EXPECT_TRUE(Has(u"3 nincs MainTitle1 a 'doc1' fajlban."_qs));
    EXPECT_TRUE(Has(u"3 nincs MainTitles a 'doc1' fajlban."_qs));
    EXPECT_EQ(Rec().SortDate.Text().toString(), u"10000101"_qs);
    EXPECT_EQ(Rec().RunStamp, u"20260101-120000"_qs);
}

TEST_F(HandlerFixture, MissingDocumentDataThrowsBeforeAnythingOpens)
{
    handler.m_DocData = nullptr;
    SDocData data;
    OldMd5Info old;
    // Round 0 leaves out the document data and supplies the digests, round 1 does the reverse, so
    // each check is reached by itself. The path does not exist, and getting the exception instead
    // of a message about an unreadable file shows that the checks come before the opening.
    for (int missing = 0; missing < 2; ++missing) {
        handler.m_DocData = missing == 0 ? nullptr : &data;
        handler.m_OldMd5Info = missing == 0 ? &old : nullptr;
        try {
            handler.Process(u"/nonexistent"_qs, 0xFFFF, false, u"d"_qs, {}, 1, 0);
            FAIL();
        } catch (const KvrException& e) {
            EXPECT_STREQ(e.what(), missing == 0 ? "BoriToIndexXMLHandler::Process m_DocData is NULL"
                                                : "BoriToIndexXMLHandler::Process m_OldMd5Info is NULL");
            EXPECT_STREQ(e.GetFile(), "..\\..\\IndexReader\\indexxml");
            EXPECT_STREQ(e.GetLine(), missing == 0 ? "1450" : "1452");
        }
    }
}

TEST_F(HandlerFixture, OperationsAndUnreadableFiles)
{
    // Having nothing to do is reported but is no failure, so Run returns true.
    driver.operations = 0;
    EXPECT_TRUE(RunText(u"x"_qs));
    EXPECT_TRUE(Has(u"3 CConvToXML2: nincs vegrehajtando muvelet."_qs));

    // A missing record file name switches the XML off for this call only.
    driver.operations = kOperationXml | kOperationIndex;
    EXPECT_TRUE(RunText(u"x"_qs));
    EXPECT_TRUE(Has(u"3 CConvToXML2: hianyzo XML fajlnev: XML generalas kikapcsolva."_qs));
    // The handler's own setting must keep both bits; otherwise one job without a record file name
    // would switch the XML off for the jobs after it.
    EXPECT_EQ(handler.m_nOperations, kOperationXml | kOperationIndex);

    IndexerJob job = Job(u"x"_qs);
    // Job() has written a readable doc.txt; pointing the job at another name is what makes the
    // opening fail. Unlike the two cases above, this one makes Run return false.
    job.fileName = folder.Path(u"missing.txt"_qs);
    journal.lines.clear();
    EXPECT_FALSE(driver.Run(job, 1, 1));
    EXPECT_TRUE(Has(u"2 A '"_qs + job.fileName + u"' fajlt nem lehet olvasasra megnyitni."_qs));
}

TEST_F(HandlerFixture, DefaultEncodingNamesNoReader)
{
    // Encoding 1 has no reader: a file without a byte-order mark fails with the file's exception.
    IndexerJob job = Job(u"x"_qs);
    job.fileName = folder.Write(u"plain.txt"_qs, "@A1~Cim\r\n");
    driver.inputEncoding = 1;
    EXPECT_FALSE(driver.Run(job, 1, 1));
    ASSERT_FALSE(journal.lines.isEmpty());
    EXPECT_TRUE(journal.lines.last().contains(u"EXCEPTION: Nem támogatott vagy ismeretlen kódolás"_qs))
        << journal.lines.last().toStdString();
    // A run that fails while opening does not reach the step that fills in the placeholder title,
    // so the list stays empty, unlike that of an empty document.
    EXPECT_TRUE(Rec().MainTitles.IsEmpty());
    // With a byte-order mark the mark chooses the reader.
    job.fileName = folder.Write(u"marked.txt"_qs, HandlerUtf8(u"\n@A1~Cím\n"_qs));
    EXPECT_TRUE(driver.Run(job, 1, 1));
    EXPECT_EQ(HandlerJoin(Rec().MainTitle1), u"Cím|"_qs);
}

TEST_F(HandlerFixture, ProcessingMessageShowsTheBaseName)
{
    // '\' in a path is read as '/': the file lies in a/b/c.
    ASSERT_TRUE(QDir().mkpath(folder.Path(u"a/b/c"_qs)));
    IndexerJob job = Job(u"x"_qs);
    folder.Write(u"a/b/c/doc.txt"_qs, HandlerUtf8(u"x"_qs));
    job.fileName = folder.Path(u"a\\b/c/doc.txt"_qs);
    job.idoMin = 0x20100101;
    // A digest set before the run must not show up in the message: the expected line has just two
    // blanks between the "(3/9)" and the path.
    driver.DocData().md5Hex[0] = "abc";
    EXPECT_TRUE(driver.Run(job, 3, 9));
    // The date is idoMin printed as hexadecimal, 0x20100101 giving 20100101, and 3/9 are the last
    // two arguments of Run. Of the path only the last folder and the file name are shown.
    EXPECT_EQ(journal.lines.value(0), u"4 doc1 20100101 (3/9)  c/doc.txt"_qs);
}

TEST_F(HandlerFixture, EnvelopeDatesAndMarkers)
{
    // "@#W" wins over a later "@#9"; "@@" is passed over.
    EXPECT_TRUE(RunText(u"@@#W201001012010020120201231~@#90001~@#M1A#biro-neve#SZOVEG#Kiss Anna~@EHU-BP~@#y1,Adójog~\n"_qs));
    EXPECT_EQ(Rec().Kihirdetes.Text().toString(), u"20100101"_qs);
    EXPECT_EQ(Rec().HatalybaLepes.Text().toString(), u"20100201"_qs);
    EXPECT_EQ(Rec().Hatalytalan.Text().toString(), u"20201231"_qs);
    EXPECT_EQ(Rec().SortDate.Text().toString(), u"20100101"_qs);
    EXPECT_EQ(HandlerJoin(Rec().Meta[MetaBiroNeve]), u"Kiss Anna+ QWE |"_qs);
    // The marker's text is split at the hyphen and lower-cased, so "HU-BP" becomes the two units
    // hu and bp.
    EXPECT_EQ(HandlerJoin(Rec().Jurisdictions), u"hu|bp|"_qs);
    EXPECT_EQ(HandlerJoin(Rec().NewTopic), u"Adójog|"_qs);
    EXPECT_EQ(driver.DocData().counters.cc, 0) << "the envelope line is never counted";

    // Day numbers of "@9": the third only when no repeal date is set yet.
    int y, m, d;
    DaysToDate(0x100, y, m, d);
    const QString day100 = QString::asprintf("%04d%02d%02d", y, m, d);
    // "@9" carries three groups of four hexadecimal digits, here 0100 each, which is day number
    // 0x100. The expected date is computed with DaysToDate, so the test does not depend on where
    // the day count starts.
    EXPECT_TRUE(RunText(u"@9010001000100~\n"_qs));
    EXPECT_EQ(Rec().Kihirdetes.Text().toString(), day100);
    EXPECT_EQ(Rec().Hatalytalan.Text().toString(), day100);
}

TEST_F(HandlerFixture, MetadataMarkersOfTheEnvelope)
{
    struct Case
    {
        const char16_t* marker;
        const char16_t* message; // empty: none
        const char16_t* judges;
    };
    // Only the first and last rows give a value. The letter G and a wrong character in place of
    // '#' are passed over silently, while level 3 and a kind other than SZOVEG are reported. The
    // last row shows that the value runs to the '~': the '#' and '@' inside it are ordinary text.
    const Case cases[] = {
        {u"@#M1A#biro-neve#SZOVEG#Kiss Anna~", u"", u"Kiss Anna+ QWE |"},
        {u"@#M1G#biro-neve#SZOVEG#Kiss Anna~", u"", u""},
        {u"@#M3A#biro-neve#SZOVEG#Kiss Anna~", u"3 CConvToXML2::isMetaReliable: ismeretlen metaadat szint: ['3']", u""},
        {u"@#M1AXbiro-neve#SZOVEG#x~", u"", u""},
        {u"@#M1A#biro-neve#KEP#x~", u"2 CConvToXML2::AddBori: rossz metaadat formatum (2).", u""},
        {u"@#M1A#biro-neve#SZOVEG#a#@b~", u"", u"a#@b+ QWE |"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(RunText(QString::fromUtf16(c.marker) + u"\n"_qs));
        const QString message = QString::fromUtf16(c.message);
        if (!message.isEmpty()) {
            EXPECT_TRUE(Has(message)) << journal.lines.join(u'\n').toStdString();
        }
        // Rows expecting an empty list follow a row that filled it, so this also shows that values
        // do not carry over from one document to the next.
        EXPECT_EQ(HandlerJoin(Rec().Meta[MetaBiroNeve]), QString::fromUtf16(c.judges))
            << QString::fromUtf16(c.marker).toStdString();
    }
}

TEST_F(HandlerFixture, RangeMarkersDecideWhatIsKept)
{
    const std::uint16_t day = 0x4000;
    // The range markers hold dates as eight digits, one per hexadecimal digit. Once the day is in
    // that form, "%08x" prints it ready for the marker.
    const std::uint32_t asOf = static_cast<std::uint32_t>(DaysToBcdDate(day));
    driver.asOfDay = day;
    auto hex = [](std::uint32_t v) { return QString::asprintf("%08x", v); };
    struct Case
    {
        QString line;
        bool unbounded;
        QString fullText;
    };
    // The first two rows fix the limit of a range: an end equal to the as-of date is already over
    // and drops the line, while an end greater by one keeps it. The third and fourth rows are the
    // same line, decided by includeUnbounded alone.
    const std::vector<Case> cases = {
        {u"@W10000101"_qs + hex(asOf) + u"~old"_qs, false, u""_qs},
        {u"@W10000101"_qs + hex(asOf + 1) + u"~new"_qs, false, u"new+ QWE |"_qs},
        {u"@Wfffffff4fffffff4~open"_qs, false, u""_qs},
        {u"@Wfffffff4fffffff4~open"_qs, true, u"open+ QWE |"_qs},
        {u"@WXYZ~kept"_qs, false, u"kept+ QWE |"_qs},  // a malformed "@W" is only skipped
        {u"@2XYZ~gone"_qs, false, u""_qs},             // a malformed "@2" drops the line
        {u"@#2ZZ~kept"_qs, false, u"kept+ QWE |"_qs},
        {u"@1S~@Zfocim~text"_qs, false, u"text+ QWE |"_qs}, // leading markers are cut off
    };
    for (const Case& c : cases) {
        driver.includeUnbounded = c.unbounded;
        // The line break in front makes the envelope empty, so the line under test is read as body
        // text.
        EXPECT_TRUE(RunText(u"\n"_qs + c.line + u"\n"_qs));
        EXPECT_EQ(HandlerJoin(Rec().FullText), c.fullText) << c.line.toStdString();
    }
    // With this value the end of a range is not held against any date, so even a range from
    // 10000101 to 10000102 is kept.
    driver.asOfDay = 0xFFFF; // every time state
    driver.includeUnbounded = false;
    EXPECT_TRUE(RunText(u"\n@W1000010110000102~any\n"_qs));
    EXPECT_EQ(HandlerJoin(Rec().FullText), u"any+ QWE |"_qs);
}

TEST_F(HandlerFixture, UnbalancedLinesAreDropped)
{
    EXPECT_TRUE(RunText(u"@#M1A#biro-neve#SZOVEG#Kiss Anna\n@Bopen\nplain @ text\n@Bx~@C\nkept~\n"_qs));
    // The first line with one unclosed '@' is kept; its value runs to the line end.
    EXPECT_EQ(HandlerJoin(Rec().Meta[MetaBiroNeve]), u"Kiss Anna+ QWE |"_qs);
    // Three lines begin with '@' and have fewer '~' than '@': the first one, "@Bopen" and
    // "@Bx~@C". The first is reported like the others, although its content is kept.
    EXPECT_EQ(journal.lines.filter(u"hibas boritek formatum"_qs).size(), 3);
    // Either form of the message is accepted, with the line break of the quoted line or without
    // it.
    EXPECT_TRUE(Has(u"3 hibas boritek formatum (eltero nyito/zaro karakter/hosszu sor) (doc1) @Bopen\n"_qs) ||
                Has(u"3 hibas boritek formatum (eltero nyito/zaro karakter/hosszu sor) (doc1) @Bopen"_qs))
        << journal.lines.join(u'\n').toStdString();
    // A line that does not begin with '@' is not checked.
    EXPECT_TRUE(HandlerJoin(Rec().FullText).startsWith(u"plain "_qs)) << HandlerJoin(Rec().FullText).toStdString();
    EXPECT_TRUE(HandlerJoin(Rec().FullText).endsWith(u"kept|"_qs)) << HandlerJoin(Rec().FullText).toStdString();
}

TEST_F(HandlerFixture, CharacterCountsSkipMarkersAndInsertionLines)
{
    EXPECT_TRUE(RunText(u"\nab c@Bxx~d\n@Tinsert~zz\n@T~yy\n@j1,x~ww\n"_qs));
    // "ab cd" and the line end: 6 characters, 3 of them not blank; insertion lines are not counted.
    EXPECT_EQ(driver.DocData().counters.cc, 6 + 3);
    EXPECT_EQ(driver.DocData().counters.ccws, 4 + 2);
    EXPECT_FALSE(HandlerJoin(Rec().FullText).contains(u"yy"_qs)) << "no receiver: insertion lines leave nothing";
    EXPECT_FALSE(HandlerJoin(Rec().FullText).contains(u"ww"_qs));
}

TEST_F(HandlerFixture, MainTitleLinesOfTheTitleDatabases)
{
    // Database 15 is given here in place of the default 7; the second run below uses 7 again to
    // show that the line counter behaves alike in both.
    EXPECT_TRUE(RunText(u"\n@A1~Első\n@A1~Második\n@#A1~Harmadik\n@A2~Alcím\n"_qs, u"15"_qs));
    EXPECT_EQ(handler.m_nMainTitleLines, 2) << "\"@#A1\" sets 1, the kept line raises it";
    // The first title line goes to MainTitle1 and the later ones to MainTitle2, with a one-blank
    // piece put in before each further line. MainTitles takes every main title line as a unit of
    // its own, and SubTitles holds these as well as the "@A2" line.
    EXPECT_EQ(HandlerJoin(Rec().MainTitle1), u"Első|"_qs);
    EXPECT_EQ(HandlerJoin(Rec().MainTitle2), u"Második| +Harmadik|"_qs);
    EXPECT_EQ(HandlerJoin(Rec().MainTitles), u"Első+ QWE |Második+ QWE |Harmadik+ QWE |"_qs);
    EXPECT_EQ(HandlerJoin(Rec().SubTitles), u"Első+ QWE |Második+ QWE |Harmadik+ QWE |Alcím+ QWE |"_qs);
    EXPECT_TRUE(RunText(u"\n@A1~Első\n@#A1~Más\n"_qs, u"7"_qs));
    EXPECT_EQ(handler.m_nMainTitleLines, 2);
}

TEST_F(HandlerFixture, BodyMarkersFillTheirLists)
{
    // The position set on the first line by "@1" and "@N" stays in force on the lines after it,
    // which is why the subject two lines further down is recorded with P(12) and L(S1).
    EXPECT_TRUE(RunText(u"\n@1S1~@NP(12)~@0Első rész~Text @Bnote~ more.\n"
                        u"@hdocX,a,b,melleklet.pdf#~Lásd @Ddoc#abc#~ itt.\n"
                        u"@ySzerződés~\n"
                        u"@Y64,Times New Roman~ jel\n"_qs));
    IndexRecord& r = Rec();
    EXPECT_EQ(HandlerJoin(r.Paragraphs), u"12+ |"_qs);
    EXPECT_EQ(HandlerJoin(r.FooterText), u"note+ QWE |"_qs);
    // The target is the part after the first '#', upper-cased and with its closing '#'. "@h" is
    // treated likewise: its first and fourth comma-separated parts become targets, while a and b
    // leave nothing.
    EXPECT_EQ(HandlerJoin(r.CrossrefTargets), u"ABC#|"_qs);
    EXPECT_EQ(HandlerJoin(r.SecondCrossrefs), u"DOCX+#|MELLEKLET.PDF+#|"_qs);
    EXPECT_EQ(HandlerJoin(r.Subjects), u"Szerződés|"_qs);
    EXPECT_EQ(HandlerJoin(r.SubjectsPositions), u"Szerződés#P(12)L(S1)|"_qs);
    // The number in "@Y" is a character code: 64 is '@', which enters the text as a plain
    // character and does not open a marker.
    EXPECT_TRUE(HandlerJoin(r.FullText).contains(u"@ jel"_qs)) << HandlerJoin(r.FullText).toStdString();
    // The footnote is taken out of the sentence, and the text on either side stays one unit: "Text
    // " is continued by " more.".
    EXPECT_TRUE(HandlerJoin(r.FullText).startsWith(u"Text + more.+ QWE |"_qs)) << HandlerJoin(r.FullText).toStdString();
}

TEST_F(HandlerFixture, UMarkerClosedByItsOwnTildeKeepsTheEnclosingText)
{
    // The first '~' ends only "@u,0", so "more" still belongs to the footnote; the second '~'
    // closes the footnote, and " after" returns to the body. The second line checks the same for
    // "@u" without a number.
    EXPECT_TRUE(RunText(u"\n@Bfoot @u,0~more~ after\n@Bx @u~y~\n"_qs));
    EXPECT_EQ(HandlerJoin(Rec().FooterText), u"foot +more+ QWE |x +y+ QWE |"_qs);
    EXPECT_TRUE(HandlerJoin(Rec().FullText).contains(u" after"_qs));
}

TEST_F(HandlerFixture, DeeplyNestedMarkersUseNoRecursion)
{
    QString line;
    // Large enough that one call frame per open marker would be likely to exhaust the stack. The
    // line has 3 * 200000 + 4 = 600004 characters, which stays below the 1000000 that
    // OverlongLineIsDropped shows being refused.
    const int depth = 200000;
    line.reserve(depth * 3 + 8);
    for (int i = 0; i < depth; ++i)
        line += u"@B"_qs;
    line += u"deep"_qs;
    line += QString(depth, u'~');
    EXPECT_TRUE(RunText(u"\n"_qs + line + u"\n"_qs));
    ASSERT_FALSE(Rec().FooterText.IsEmpty());
    // The assertion before this guards At(0). Only the first four characters are compared, so
    // whatever follows them in the list does not matter.
    EXPECT_EQ(QString::fromUtf16(Rec().FooterText.At(0).text, 4), u"deep"_qs);
    // Markers cut off by the end of the file: the reader stops at the end of the written text.
    EXPECT_TRUE(RunText(u"\n@B@Y12,Symbol\n@D@"_qs));
    EXPECT_TRUE(RunText(u"\n@#M1A#biro-neve#SZOVEG#a#b"_qs));
}

TEST_F(HandlerFixture, ARecordStaysUntilTheNextDocumentEvenWithoutReset)
{
    SDocData data;
    OldMd5Info old;
    // Process is called here without the driver, so the test must supply both data objects, the
    // operations and the encoding. The handler is given the addresses, so the two objects have to
    // outlive both calls.
    handler.m_DocData = &data;
    handler.m_OldMd5Info = &old;
    handler.m_nOperations = kOperationIndex;
    handler.m_nInputEncoding = EncodingUtf8;
    const QString first = folder.Write(u"a.txt"_qs, HandlerUtf8(u"\nelső szöveg\n"_qs));
    const QString second = folder.Write(u"b.txt"_qs, HandlerUtf8(u"\nmásik\n"_qs));
    ASSERT_TRUE(handler.Process(first, 0xFFFF, false, u"a"_qs, {}, 1, 0));
    EXPECT_EQ(HandlerJoin(Rec().FullText), u"első szöveg+ QWE |"_qs);
    ASSERT_TRUE(handler.Process(second, 0xFFFF, false, u"b"_qs, {}, 2, 0));
    // Only the second document's text is left, so the record is emptied when the next document
    // begins. Until then it can be read, as the check after the first call shows.
    EXPECT_EQ(HandlerJoin(Rec().FullText), u"másik+ QWE |"_qs);
}

TEST_F(HandlerFixture, TextFileEarlyReturnClosesTheFile)
{
    // With this operation alone ProcessTextFile opens the file and returns true early, without a
    // record file name being needed.
    handler.m_nOperations = kOperationDat;
    const QString text = folder.Write(u"t.txt"_qs, HandlerUtf8(u"x#Cím\n"_qs));
    handler.m_nInputEncoding = EncodingUtf8;
    EXPECT_TRUE(handler.ProcessTextFile(text, u"doc"_qs, {}));
    EXPECT_TRUE(Has(u"4 '"_qs + text + u"' fajl olvasasra megnyitva."_qs));
    // The next document opens its file: the early return left nothing open.
    EXPECT_TRUE(RunText(u"\nszöveg\n"_qs));
}

TEST_F(HandlerFixture, TextFileWritesItsRecord)
{
    handler.m_nOperations = kOperationXml | kOperationIndex;
    handler.m_nInputEncoding = EncodingUtf8;
    const QString text = folder.Write(u"t.txt"_qs, HandlerUtf8(u"@Zx~fej#Első sor@Bx~vége\nmásodik#sor\nnincs jel\n"_qs));
    const QString xml = folder.Path(u"t.xml"_qs);
    EXPECT_TRUE(handler.ProcessTextFile(text, u"A dokumentum"_qs, xml));
    const QString written = QString::fromUtf8(testsupport::ReadAll(xml));
    EXPECT_TRUE(written.contains(u"mn1</LeaveAlone>"_qs)) << written.toStdString();
    EXPECT_TRUE(written.contains(u"A dokumentum"_qs));
    EXPECT_TRUE(written.contains(u"Első sor"_qs));
    EXPECT_TRUE(written.contains(u"vége"_qs));
    // Only lines with a '#' contribute to the record; the third line has none and leaves no trace
    // in the output.
    EXPECT_FALSE(written.contains(u"nincs jel"_qs));
    // This differs from Process, whose record can still be read after the call. After
    // ProcessTextFile the written file is the place to look for results.
    EXPECT_TRUE(Rec().FullText.IsEmpty()) << "Reset at the end";
}

TEST_F(HandlerFixture, InsertionsGoToTheCollectorOrTheTypeMap)
{
    HandlerSink sink;
    HandlerCollector collector;
    // A receiver has to be attached, because without one insertion lines leave nothing behind.
    handler.m_pSolrSink = &sink;
    handler.m_pInserter = &collector;
    driver.callFlags = kCallInsertions;
    // The insertion's id must be among the inserted documents. operator[] creates an empty entry,
    // and the presence of the key is enough. The id contains the database 7, the document id, the
    // type T and the date 10000101.
    driver.prepareDocData = [](SDocData& data) { data.insertedDocs["7_doc1_0_T_600-10000101"]; };
    // The insertion's section is the alternative text, the "@0" text of an "@R inc" line.
    EXPECT_TRUE(RunText(u"\n@1S1~bevezető\n@0Melléklet~@Rinc~\n@#jMell,x~@T~beszúrt szöveg\n"_qs));
    ASSERT_EQ(collector.finished.size(), 1u);
    EXPECT_EQ(collector.finished[0].text, u"T"_qs);
    // The separator of an insertion carries its origin: the text of "@0", the type and a number,
    // here 0. In the second part "@0M", type T and "@#05" give " QWE_M_T_5 " in the same way.
    EXPECT_EQ(HandlerJoin(collector.finished[0].pieces), u"MELL+beszúrt szöveg+ QWE_Melléklet_T_0 |"_qs);

    // Without the insertion option the type map decides; an unknown type gives up the document.
    InsertionStore store;
    store.entries[u"T"_qs].collect = true;
    handler.m_pInsertionMap = &store;
    // The collector is still attached; clearing the flag is what sends the insertion to the map
    // instead. The entry for T must have collect set for its pieces to be kept there.
    driver.callFlags = 0;
    EXPECT_TRUE(RunText(u"\n@0M~@Rinc~\n@#05~@T~beszúrt\n"_qs));
    EXPECT_EQ(HandlerJoin(store.entries[u"T"_qs].pieces), u"beszúrt+ QWE_M_T_5 |"_qs);
    // An insertion of a type that is not in the map is not skipped: the whole document fails, and
    // the reason is the last journal line.
    EXPECT_FALSE(RunText(u"\n@0M~@Rinc~\n@jIsmeretlen,~szöveg\n"_qs));
    EXPECT_TRUE(journal.lines.last().contains(u"ismeretlen beszuras tipus: Ismeretlen"_qs))
        << journal.lines.join(u'\n').toStdString();
}

TEST_F(HandlerFixture, CompletionStepsAndDownloadRow)
{
    DownloadRow row;
    handler.m_pDownloadRow = &row;
    driver.defaultRepealPast = true;
    driver.asOfDay = 0x100;
    IndexerJob job = Job(u"@#M1A#adatbazis-datum#DATUM#2009-05-06~\nszöveg\n"_qs);
    job.idoMin = 0x20090101;
    job.idoMax = 0x20091231;
    EXPECT_TRUE(driver.Run(job, 1, 1));
    // The document gives no repeal date; with defaultRepealPast it gets 10000101 instead of
    // staying without one.
    EXPECT_EQ(Rec().Hatalytalan.Text().toString(), u"10000101"_qs);
    EXPECT_EQ(Rec().SortDate.Text().toString(), u"20090506"_qs) << "from the first database date";
    EXPECT_EQ(row.status, "LETOLTVE");
    EXPECT_EQ(row.document, "doc1");
    EXPECT_EQ(row.database, "7");
    // Both limits are printed as hexadecimal, so 0x20090101 and 0x20091231 read as dates.
    EXPECT_EQ(row.period, "20090101-20091231");
    int y, m, d;
    DaysToDate(0x100, y, m, d);
    // The row's date comes from asOfDay, not from the document: day 0x100 written as year, month
    // and day.
    EXPECT_EQ(row.date, QString::asprintf("%4i%02i%02i", y, m, d).toStdString());
}

TEST_F(HandlerFixture, UnchangedDigestWritesNoRecordFile)
{
    driver.operations = kOperationXml | kOperationIndex;
    driver.callFlags = kCallSkipUnchanged;
    IndexerJob job = Job(u"\n@A1~Cím\nszöveg\n"_qs);
    job.xmlFileName = folder.Path(u"r.xml"_qs);
    EXPECT_TRUE(driver.Run(job, 1, 1));
    EXPECT_EQ(driver.DocData().changeState, ChangeNew);
    EXPECT_TRUE(QFile::exists(job.xmlFileName));
    // Without this removal the file of the first run would still be there, and the check after the
    // second run could not tell whether a new one was written.
    QFile::remove(job.xmlFileName);
    // Stores the digest just computed as the old one, under the record's id. This works only
    // because the record and the document data still hold the first run's values, so it must come
    // before the next Run.
    driver.OldMd5()[Rec().ID.toStdString()].md5 = driver.DocData().md5Hex[0];

    EXPECT_TRUE(driver.Run(job, 1, 1));
    EXPECT_EQ(driver.DocData().changeState, ChangeUnchanged);
    EXPECT_TRUE(Has(u"4 Md5 ok, not indexed"_qs));
    EXPECT_FALSE(QFile::exists(job.xmlFileName));
    // The added flag has the record file written although the digest is unchanged. No removal is
    // needed before this run, since the file was just shown to be absent.
    driver.callFlags = kCallSkipUnchanged | kCallIndexUnchanged;
    EXPECT_TRUE(driver.Run(job, 1, 1));
    EXPECT_TRUE(QFile::exists(job.xmlFileName));

    // Another title changes the digest.
    job.fileName = folder.Write(u"doc.txt"_qs, HandlerUtf8(u"\n@A1~Más cím\nszöveg\n"_qs));
    EXPECT_TRUE(driver.Run(job, 1, 1));
    EXPECT_EQ(driver.DocData().changeState, ChangeChanged);
}

TEST_F(HandlerFixture, CwiDocumentMatchesTheGoldenRecordFile)
{
    driver.inputEncoding = EncodingCwi2;
    driver.operations = kOperationXml | kOperationIndex;
    IndexerJob job;
    job.fileName = testsupport::DataPath(u"searchengine/HandlerDocument.cwi"_qs);
    job.docId = u"997T0123.TV"_qs;
    job.docNumber = 12;
    job.database = u"7"_qs;
    // The stamp is fixed so that the output can be the same on every run and be compared with a
    // stored file.
    job.runStamp = u"20260101-120000"_qs;
    job.xmlFileName = folder.Path(u"HandlerDocument.xml"_qs);
    ASSERT_TRUE(driver.Run(job, 1, 1)) << journal.lines.join(u'\n').toStdString();
    const QByteArray written = testsupport::ReadAll(job.xmlFileName);
    const QByteArray golden = testsupport::ReadAll(testsupport::DataPath(u"searchengine/HandlerDocument.xml"_qs));
    // Setting the variable to a path saves the new output there for use as the expected file. This
    // stands before the check for an empty golden file, so it also works when there is none yet.
    // QFile::copy does not overwrite, so the target must not exist.
    if (qEnvironmentVariableIsSet("QUILLON_WRITE_GOLDEN"))
        QFile::copy(job.xmlFileName, qEnvironmentVariable("QUILLON_WRITE_GOLDEN"));
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(QString::fromUtf8(written), QString::fromUtf8(golden));
    EXPECT_EQ(journal.lines.filter(u"hibas boritek formatum"_qs).size(), 1);
}


TEST_F(HandlerFixture, SuppressedStretchAndTableText)
{
    // "u" with a positive number hides the runs up to "v", which drops the open body text.
    EXPECT_TRUE(RunText(u"\ntext @u,5~hidden @v~shown\n"_qs));
    EXPECT_EQ(HandlerJoin(Rec().FullText), u"shown+ QWE |"_qs);
    driver.callFlags = kCallTableText;
    // With this flag the text after "@v" is collected in TableText.
    EXPECT_TRUE(RunText(u"\nbody @u,5~@v~cell\n"_qs));
    EXPECT_EQ(HandlerJoin(Rec().TableText), u"cell+ QWE |"_qs);
}

TEST_F(HandlerFixture, OverlongLineIsDropped)
{
    const QString line = QString(1000000, u'x');
    EXPECT_TRUE(RunText(u"\n"_qs + line + u"\nrövid\n"_qs));
    // The line begins with 'x', so the check for balanced markers does not concern it; its length
    // alone causes the message. Reading goes on with the next line.
    EXPECT_EQ(journal.lines.filter(u"hibas boritek formatum"_qs).size(), 1);
    EXPECT_EQ(HandlerJoin(Rec().FullText), u"rövid+ QWE |"_qs);
}

TEST_F(HandlerFixture, SubjectPathsWithACommandReceiver)
{
    EXPECT_TRUE(RunText(u"@#M1A#pertargy_v3#SZOVEG#Adó~@#M1A#pertargy_v3#SZOVEG#Bér~\n"_qs));
    EXPECT_TRUE(Rec().Meta[MetaPertargyV3].IsEmpty()) << "without a receiver the subjects are emptied";
    HandlerSink sink;
    HandlerSubjects subjects;
    handler.m_pSolrSink = &sink;
    handler.m_pSubjectLookup = &subjects;
    EXPECT_TRUE(RunText(u"@#M1A#pertargy_v3#SZOVEG#Adó~@#M1A#pertargy_v3#SZOVEG#Bér~\n"_qs));
    // Each subject is replaced by its path from the lookup, with the levels joined by '#'.
    EXPECT_EQ(HandlerJoin(Rec().Meta[MetaPertargyfaV3]), u"Jog#7#Adó|Jog#7#Bér|"_qs);
    ASSERT_EQ(Rec().SubjectLevels.size(), 3u);
    // SubjectLevels keeps one list per depth. Both paths start with Jog, yet it is listed once,
    // while the last level holds both subjects.
    EXPECT_EQ(HandlerJoin(Rec().SubjectLevels[0]), u"Jog|"_qs);
    EXPECT_EQ(HandlerJoin(Rec().SubjectLevels[2]), u"Adó|Bér|"_qs);
}


TEST_F(HandlerFixture, EmptyMarkersAtTheLineEndChangeNoTokenText)
{
    // An "E" or "D" marker cut off by the line end routes the position token, which the
    // jurisdiction and cross-reference branches change: they change a copy, never the token.
    HandlerSink sink;
    handler.m_pSolrSink = &sink;
    EXPECT_TRUE(RunText(u"@E\n@1S~@D\n@D\n"_qs));
    // The expected text is the separator " QWE " in lower case, because the empty marker routes
    // that token through the jurisdiction branch, which lower-cases its text.
    EXPECT_EQ(HandlerJoin(Rec().Jurisdictions), u" qwe |"_qs);
    // Index 0 is the blank, so index 1 is the Q. A lower-case q here would mean the shared
    // separator itself had been changed, which would spoil the lists of later documents.
    EXPECT_EQ(PositionRecord::Separator().text[1], u'Q');
    EXPECT_TRUE(RunText(u"@E\n"_qs));
}

} // namespace ConvToXML2
