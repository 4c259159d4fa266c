// The index record's list helpers and its "TextForIndexing" file.

#include "searchengine/ConvToXML/DocData.h"
#include "searchengine/ConvToXML/IndexRecord.h"

#include "tests/searchengine/CaptureJournal.h"
#include "tests/support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace ConvToXML2 {
using testsupport::CTempFolder;

namespace {

// A piece over a text the record owns.
TextPiece RecordPiece(IndexRecord& r, const QString& text, bool continues = false)
{
    // The sign of the count carries the state: negative for a piece that the next one continues,
    // positive for a final one, so an open abc has -3. A length of 0 has no sign and cannot be
    // marked open. The record has to outlive the lists that hold its pieces, since they point into
    // its texts.
    const auto n = static_cast<std::int32_t>(text.size());
    return TextPiece{r.Own(text), continues ? -n : n};
}

QString JoinPieces(const TextList& list)
{
    // Shows the piece borders as well as the text: + follows an open piece and | a final one, so a
    // final x and an open y read as x|y+.
    QString out;
    for (const TextPiece& p : list)
        out += QString::fromUtf16(p.text, p.Count()) + QChar(p.Continues() ? u'+' : u'|');
    return out;
}

void FillEmptyRecord(IndexRecord& r)
{
    r.ID = u"doc1-7-"_qs;
    r.adatbazis_docid = u"7-doc1"_qs;
    r.PriorityID = u"doc1-7-"_qs;
    r.Database = u"7"_qs;
    // A fixed stamp keeps the written file the same on every run, as the golden comparison needs.
    r.RunStamp = u"20260101-120000"_qs;
}

} // namespace

TEST(ItemArrayTest, OutOfRangeThrowsWithItsSourceLine)
{
    TextList list;
    try {
        (void)list[0];
        FAIL();
    } catch (const PremiumException& e) {
        EXPECT_STREQ(e.what(), "TSimpleArray: Out of range");
        EXPECT_STREQ(e.GetFile(), "d:\\project\\searchengine\\indexreader\\itemarray");
        EXPECT_STREQ(e.GetLine(), "59");
    }
    list.Add(TextPiece{u"a", 1});
    EXPECT_THROW(list.At(-1), PremiumException);
    try {
        list.At(3, kItemArrayTrimLine);
        FAIL();
    } catch (const PremiumException& e) {
        EXPECT_STREQ(e.GetLine(), "69");
    }
}

// TrimBlankTail removes blank open pieces from the end and returns whether nothing open remains,
// so an empty list gives true. CloseOpenList trims first, then makes the open end final and
// returns whether it did so; force skips the trimming. DropOpenList removes the whole open run,
// whatever its text.
TEST(ListHelpersTest, TrimCloseAndDrop)
{
    IndexRecord r;
    TextList list;
    list.Add(RecordPiece(r, u"x"_qs));
    list.Add(RecordPiece(r, u" "_qs, true));
    list.Add(RecordPiece(r, u"\t"_qs, true));
    EXPECT_TRUE(TrimBlankTail(list));
    EXPECT_EQ(JoinPieces(list), u"x|"_qs);
    EXPECT_TRUE(TrimBlankTail(list)); // a final last piece stays
    TextList empty;
    EXPECT_TRUE(TrimBlankTail(empty));

    list.Add(RecordPiece(r, u" y"_qs, true));
    EXPECT_FALSE(TrimBlankTail(list));
    EXPECT_EQ(JoinPieces(list), u"x| y+"_qs);
    EXPECT_TRUE(CloseOpenList(list, false)); // not blank: made final
    EXPECT_EQ(JoinPieces(list), u"x| y|"_qs);
    EXPECT_FALSE(CloseOpenList(list, false)); // nothing open

    list.Add(RecordPiece(r, u"  "_qs, true));
    EXPECT_FALSE(CloseOpenList(list, false)); // a blank tail is trimmed, nothing made final
    EXPECT_EQ(JoinPieces(list), u"x| y|"_qs);
    list.Add(RecordPiece(r, u"  "_qs, true));
    EXPECT_TRUE(CloseOpenList(list, true)); // force keeps the blanks
    EXPECT_EQ(JoinPieces(list), u"x| y|  |"_qs);

    list.Add(RecordPiece(r, u"a"_qs, true));
    list.Add(RecordPiece(r, u"b"_qs, true));
    DropOpenList(list);
    EXPECT_EQ(JoinPieces(list), u"x| y|  |"_qs);
}

TEST(ListHelpersTest, DropOpenRunDropsTheListsOfItsCode)
{
    IndexRecord r;
    InsertionStore store;
    store.entries[u"a"_qs].pieces.Add(RecordPiece(r, u"s"_qs, true));
    InsertionCollector collector;
    collector.current.pieces.Add(RecordPiece(r, u"c"_qs, true));
    TextList given;
    // The order matters: the numbers in dropped below are positions in this array, from 0 for
    // FullText to 16 for the list handed in by the caller.
    TextList* lists[] = {&r.FullText, &r.TableText, &r.StoredFullText, &r.MainTitles, &r.MainTitle1,
                         &r.MainTitle2, &r.SubTitles, &r.FooterText, &r.MainTitleFootNotes, &r.SubTitleFootNotes,
                         &r.CrossrefText, &r.CrossrefTargets, &r.Jurisdictions, &r.Subjects,
                         &r.SubjectsFullText, &r.SubjectsPositions, &given};
    struct Case
    {
        int code;
        std::vector<int> dropped; // indices into lists
        bool storeDropped, collectorDropped;
        int lineFlags;
    };
    // Code 0 drops from the body and title lists and from the insertions, where
    // kLineFlagInsertions decides whether the collector loses its open run instead of the store.
    // The other codes touch only their own lists, M just the list passed in, and Z, which has no
    // lists, changes nothing.
    const Case cases[] = {
        {0, {0, 1, 2, 3, 4, 5, 6}, true, false, 0},
        {0, {0, 1, 2, 3, 4, 5, 6}, false, true, kLineFlagInsertions},
        {'B', {7, 8, 9}, false, false, 0},
        {'C', {10}, false, false, 0},
        {'D', {11}, false, false, 0},
        {'E', {12}, false, false, 0},
        {'M', {16}, false, false, 0},
        {'y', {13, 14, 15}, false, false, 0},
        {'Z', {}, false, false, 0},
    };
    for (const Case& c : cases) {
        // Each list starts with one final and one open piece, so a count of 1 afterwards means
        // that only the open run went, and 2 that the list was left alone. The refill is needed
        // because the row before has emptied part of them.
        for (TextList* l : lists) {
            l->Clear();
            l->Add(RecordPiece(r, u"k"_qs));
            l->Add(RecordPiece(r, u"o"_qs, true));
        }
        store.entries[u"a"_qs].pieces.Clear();
        store.entries[u"a"_qs].pieces.Add(RecordPiece(r, u"s"_qs, true));
        collector.current.pieces.Clear();
        collector.current.pieces.Add(RecordPiece(r, u"c"_qs, true));
        IndexRecordContext context;
        context.sinkPresent = true;
        context.lineFlags = c.lineFlags;
        context.insertionStore = &store;
        context.inserter = &collector;
        DropOpenRun(r, context, c.code, &given);
        for (std::size_t i = 0; i < std::size(lists); ++i) {
            const bool dropped = std::find(c.dropped.begin(), c.dropped.end(), int(i)) != c.dropped.end();
            EXPECT_EQ(lists[i]->GetCount(), dropped ? 1 : 2) << c.code << " list " << i;
        }
        EXPECT_EQ(store.entries[u"a"_qs].pieces.IsEmpty(), c.storeDropped) << c.code;
        EXPECT_EQ(collector.current.pieces.IsEmpty(), c.collectorDropped) << c.code;
    }
    // Without a receiver the insertions are left alone.
    IndexRecordContext noSink;
    noSink.insertionStore = &store;
    store.entries[u"a"_qs].pieces.Clear();
    store.entries[u"a"_qs].pieces.Add(RecordPiece(r, u"s"_qs, true));
    DropOpenRun(r, noSink, 0, nullptr);
    EXPECT_FALSE(store.entries[u"a"_qs].pieces.IsEmpty());
}

TEST(InsertionStoreTest, CompletionRunsOnceBeforeUse)
{
    IndexRecord r;
    InsertionStore store;
    int completions = 0;
    // Clearing ready arms the completion: CloseOpenPieces runs it before touching the entries, so
    // the piece of b that the callback adds is already closed by the same call. ClearPieces then
    // finds the store ready and does not run it again.
    store.ready = false;
    store.completion = [&] {
        ++completions;
        store.entries[u"b"_qs].pieces.Add(RecordPiece(r, u"x"_qs, true));
    };
    EXPECT_TRUE(store.CloseOpenPieces(true));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(JoinPieces(store.entries[u"b"_qs].pieces), u"x|"_qs);
    store.ClearPieces();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(store.entries[u"b"_qs].pieces.IsEmpty());

    InsertionCollector collector;
    // A piece with some text keeps its trailing blank when it is closed, while the blank one in
    // values is trimmed away.
    collector.current.pieces.Add(RecordPiece(r, u"a "_qs, true));
    collector.current.values.Add(RecordPiece(r, u" "_qs, true));
    EXPECT_TRUE(collector.CloseOpenPiece(false));
    EXPECT_EQ(JoinPieces(collector.current.pieces), u"a |"_qs);
    EXPECT_TRUE(collector.current.values.IsEmpty());
    // Values unlike the defaults show that Reset restores them. Afterwards the date limits span
    // the widest range, 0x10000101 to 0x99991231.
    collector.current.text = u"t"_qs;
    collector.current.number = 4;
    collector.current.flag = 0;
    collector.current.Reset();
    EXPECT_TRUE(collector.current.text.isEmpty());
    EXPECT_EQ(collector.current.number, -1);
    EXPECT_EQ(collector.current.upperDate, 0x99991231u);
    EXPECT_EQ(collector.current.lowerDate, 0x10000101u);
    EXPECT_TRUE(collector.current.pieces.IsEmpty());
    EXPECT_EQ(collector.current.flag, 1);
}

TEST(TextForIndexingTest, EmptyRecordMatchesTheGoldenFile)
{
    CTempFolder dir;
    IndexRecord r;
    FillEmptyRecord(r);
    SDocData data;
    IndexRecordContext context;
    context.docData = &data;
    const QString path = dir.Path(u"empty.xml"_qs);
    ASSERT_TRUE(WriteTextForIndexing(r, context, u"doc1"_qs, path, u"EMPTY"_qs));
    EXPECT_EQ(testsupport::ReadAll(path), testsupport::ReadAll(testsupport::DataPath(u"searchengine/TextForIndexingEmpty.xml"_qs)));
    // The folder holds the target alone, so the writer leaves no helper file behind.
    EXPECT_EQ(QDir(dir.Path({})).entryList(QDir::Files), QStringList{u"empty.xml"_qs});
}

TEST(TextForIndexingTest, FolderNamesAreTakenAsTheyStand)
{
    // A folder whose name looks like an encoding marker.
    CTempFolder dir;
    ASSERT_TRUE(QDir(dir.Path({})).mkdir(u"a$utf8:b"_qs));
    IndexRecord r;
    FillEmptyRecord(r);
    const QString path = dir.Path(u"a$utf8:b/x.xml"_qs);
    // A default context has to give the same bytes as the one with an empty SDocData in the test
    // above.
    ASSERT_TRUE(WriteTextForIndexing(r, IndexRecordContext{}, u"doc1"_qs, path, u"EMPTY"_qs));
    EXPECT_EQ(testsupport::ReadAll(path), testsupport::ReadAll(testsupport::DataPath(u"searchengine/TextForIndexingEmpty.xml"_qs)));
    EXPECT_EQ(QDir(dir.Path({})).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList{u"a$utf8:b"_qs});
}

TEST(TextForIndexingTest, FilledRecordMatchesTheGoldenFile)
{
    CTempFolder dir;
    IndexRecord r;
    // Holds all five characters that XML reserves, so the golden file pins how each is written.
    r.ID = u"a<b&c\"d'e>f"_qs;
    r.adatbazis_docid = u"7-a"_qs;
    r.PriorityID = u"p"_qs;
    r.Database = u"7"_qs;
    r.DocType = u"bfi"_qs;
    r.IdoMin.SetValue(0x20240101);
    r.Kibocsato = QString(); // present but empty: no element
    r.KibocsatoTeljes = QString(); // present but empty: an element with an empty value
    r.KibocsatoSDB = 1;
    r.Rovidites = QStringList{u"Ptk."_qs};
    r.CounterAbbreviations.push_back({"Ptk.", "Polg\xE1ri"});
    r.Gazettes.push_back({"A", "MK1", "Magyar K\xF6zl\xF6ny", "eA", "Magyar K\xF6zl\xF6ny 2024/A", "2024", "mA", "nA",
                          "dA", "aA"});
    // The literal is split after the escape because a hex escape takes all the hex digits that
    // follow: \xC92 would be read as one character, too large for a byte.
    r.Gazettes.push_back({"B", "H\xC9" "2", "Hivatalos \xC9rtes\xEDt\xF5", "eB", "Hivatalos \xC9rtes\xEDt\xF5 2024/B",
                          "2024", "mB", "nB", "dB", "aB"});
    r.FooterText.Add(RecordPiece(r, u"lábjegyzet"_qs));
    r.CrossrefText.Add(RecordPiece(r, u"f"_qs));
    // An open piece and the final one after it form one value, so these three pieces are two
    // targets, abcd and e.
    r.CrossrefTargets.Add(RecordPiece(r, u"ab"_qs, true));
    r.CrossrefTargets.Add(RecordPiece(r, u"cd"_qs));
    r.CrossrefTargets.Add(RecordPiece(r, u"e"_qs));
    r.SecondCrossrefs.Add(RecordPiece(r, u"x  \t y\rz"_qs));
    r.Meta[MetaBiroNeve].Add(RecordPiece(r, u"Kovács Béla"_qs));
    r.Meta[MetaUgyszak].Add(RecordPiece(r, u"sortörés\r\nsel"_qs));
    r.Meta[MetaTanacsvezetoAlkotmanybiro].Add(RecordPiece(r, u"Dr. X"_qs));
    // Level 0 stays empty, so the golden file also covers a gap before a filled level.
    r.SubjectLevels.resize(2);
    r.SubjectLevels[1].Add(RecordPiece(r, u"szint"_qs));
    r.Meta[MetaIndokolas].Add(RecordPiece(r, u"ind"_qs));
    r.adatbazis_datum = u"2024.01.01"_qs;
    r.Keywords = {"kw", "jog"};
    r.Subjects.Add(RecordPiece(r, u"s1"_qs));
    r.RunStamp = u"20260101-120000"_qs;
    SDocData data;
    data.md5Hex[0] = "0123456789abcdef0123456789abcdef";
    IndexRecordContext context;
    context.docData = &data;
    context.lineFlags = kLineFlagStoredText;
    const QString path = dir.Path(u"filled.xml"_qs);
    ASSERT_TRUE(WriteTextForIndexing(r, context, u"a"_qs, path, u"12"_qs));
    const QByteArray written = testsupport::ReadAll(path);
    const QByteArray golden = testsupport::ReadAll(testsupport::DataPath(u"searchengine/TextForIndexingFilled.xml"_qs));
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(QString::fromUtf8(written), QString::fromUtf8(golden));
}

TEST(TextForIndexingTest, ReceiverDecidesFootnotesAndInsertions)
{
    CTempFolder dir;
    IndexRecord r;
    FillEmptyRecord(r);
    r.FooterText.Add(RecordPiece(r, u"foot"_qs));
    InsertionStore store;
    store.ready = false;
    // WriteTextForIndexing runs this itself before it writes the entries. The two pieces of a join
    // to beszúrt inside a single Tokenize element, and b has no pieces at all.
    store.completion = [&] {
        InsertionEntry& a = store.entries[u"a"_qs];
        a.openText = u"\t<Ins type=\"a\">"_qs;
        a.closeText = u"\t</Ins>"_qs;
        a.emptyText = u"\t<Ins type=\"a\"/>"_qs;
        a.pieces.Add(RecordPiece(r, u"be"_qs, true));
        a.pieces.Add(RecordPiece(r, u"szúrt"_qs));
        InsertionEntry& b = store.entries[u"b"_qs];
        b.emptyText = QString(); // a text of length 0: only its line end
    };
    IndexRecordContext context;
    context.sinkPresent = true;
    context.insertionStore = &store;
    const QString path = dir.Path(u"sink.xml"_qs);
    ASSERT_TRUE(WriteTextForIndexing(r, context, u"doc1"_qs, path, u"EMPTY"_qs));
    const QString text = QString::fromUtf8(testsupport::ReadAll(path));
    EXPECT_FALSE(text.contains(u"<FullText"_qs)); // no element at all with a receiver
    // The store's entries come between FooterText and MainTitle1; the empty line before MainTitle1
    // is all that b adds.
    EXPECT_TRUE(text.contains(u"\t<FooterText>\r\n\t\t<Tokenize>foot</Tokenize>\r\n\t</FooterText>\r\n"
                              "\t<Ins type=\"a\">\r\n\t\t<Tokenize>beszúrt</Tokenize>\r\n\t</Ins>\r\n\r\n\t<MainTitle1/>"_qs))
        << text.toStdString();
    EXPECT_TRUE(store.ready);

    // Insertions going to the collector are not written from the store.
    context.lineFlags = kLineFlagInsertions;
    // The store still holds both entries from the first write, so their absence comes from the
    // flag alone.
    ASSERT_TRUE(WriteTextForIndexing(r, context, u"doc1"_qs, path, u"EMPTY"_qs));
    EXPECT_FALSE(QString::fromUtf8(testsupport::ReadAll(path)).contains(u"<Ins"_qs));
}

TEST(TextForIndexingTest, FailuresKeepTheOldFileAndReport)
{
    CTempFolder dir;
    const QString path = dir.Write(u"old.xml"_qs, "old content");
    IndexRecord r;
    FillEmptyRecord(r);
    InsertionStore store;
    IndexRecordContext context;
    CaptureJournal journal;
    context.journal = &journal;
    context.sinkPresent = true;
    context.insertionStore = &store;

    store.ready = false;
    // The exception is raised in the middle of the write; the writer catches it, returns false,
    // and puts its message, source and line into the journal.
    store.completion = [] { throw PremiumException("broken store", "store.cpp", 7); };
    EXPECT_FALSE(WriteTextForIndexing(r, context, u"d"_qs, path, u"1"_qs));
    EXPECT_EQ(testsupport::ReadAll(path), QByteArray("old content"));
    ASSERT_EQ(journal.lines.size(), 1);
    EXPECT_TRUE(journal.lines[0].contains(u"EXCEPTION: broken store caused by store.cpp:7!"_qs)) << journal.lines[0].toStdString();

    // Set again so that the new completion runs whatever state the failed call left. An exception
    // that is no PremiumException is reported as unknown, without its text.
    store.ready = false;
    store.completion = [] { throw std::runtime_error("x"); };
    EXPECT_FALSE(WriteTextForIndexing(r, context, u"d"_qs, path, u"1"_qs));
    EXPECT_EQ(journal.lines.value(1), u"2 Ismeretlen kivetel a '"_qs + path + u"' fajl irasa kozben."_qs);
    EXPECT_EQ(testsupport::ReadAll(path), QByteArray("old content"));
    // Neither failed write may leave a partial file next to the old one.
    EXPECT_EQ(QDir(dir.Path({})).entryList(QDir::Files), QStringList{u"old.xml"_qs});

    const QString missing = dir.Path(u"no/such/folder/x.xml"_qs);
    // Only the journal is set here, so the store and its throwing completion play no part and the
    // failure comes from the missing folder, which the writer does not create.
    EXPECT_FALSE(WriteTextForIndexing(r, IndexRecordContext{&journal}, u"d"_qs, missing, u"1"_qs));
    EXPECT_EQ(journal.lines.value(2), u"2 Hiba a '"_qs + missing + u"' fajl irasa kozben."_qs);
}

} // namespace ConvToXML2
