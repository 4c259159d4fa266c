// Subject lists: the list-file reader, the collation, the text conversions, the term searcher
// over a CLucene index built here, and the merge of both into the catalog entries' lists.
#include "ContentsTestSupport.h"

#include "core/KvrIndexException.h"

#include <CLucene.h>

#include <QDir>

#include <cstring>

// CLucene keeps a few statics of its own until its shutdown; only those are not leaks.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer calls this hook by name at start-up. Each "leak:" line is matched against the
    // frames of a leak's stack, so a leak allocated through either library is left out, while
    // leaks whose stack does not pass through them are still reported.
    return "leak:libclucene-core.so\nleak:libclucene-shared.so\n";
}

using legaldbtest::ContentsTest;
using legaldbtest::Fixture;

namespace {

// Writes a CLucene index: one document per (field, term) pair, so each term's frequency is
// the number of times it is listed.
void SubjectsBuildIndex(const std::string& folder, const std::vector<std::pair<const wchar_t*, const wchar_t*>>& terms)
{
    QDir().mkpath(QString::fromStdString(folder));
    lucene::analysis::WhitespaceAnalyzer analyzer;
    // The last argument creates a new index rather than adding to one, so the frequencies count
    // just the terms passed in this call.
    lucene::index::IndexWriter writer(folder.c_str(), &analyzer, true);
    for (const auto& [field, term] : terms) {
        lucene::document::Document doc;
        // The document takes ownership of the field and deletes it. INDEX_UNTOKENIZED keeps each
        // term whole and bypasses the analyzer, so a term such as "&#34xIdezet&#34y" reaches the
        // index exactly as written.
        doc.add(*_CLNEW lucene::document::Field(field, term, int(lucene::document::Field::STORE_NO) |
                                                                 int(lucene::document::Field::INDEX_UNTOKENIZED)));
        writer.addDocument(&doc);
    }
    // Closing flushes the buffered documents to disk. A searcher has to be opened after this to
    // see them.
    writer.close();
}

// Copies the texts into strings of its own, so the result stays valid after FreeTermList. A null
// text is shown as an empty string.
std::vector<std::pair<std::u16string, int>> SubjectsTerms(const xl_term_list& list)
{
    std::vector<std::pair<std::u16string, int>> out;
    for (const xl_term& term : list)
        out.emplace_back(term.text ? term.text : u"", term.frequency);
    return out;
}

// Formats each item as "text=number". fromLatin1 turns each byte into the code point of the same
// value, so converted bytes can be compared exactly: byte 0x8F becomes U+008F.
QStringList SubjectsItems(const std::vector<subject_item>& items)
{
    QStringList out;
    for (const subject_item& item : items)
        out << QString::fromLatin1(item.text.c_str()) + "=" + QString::number(item.number);
    return out;
}

// Counts the seeks of the list reader.
int g_subjectsSeeks = 0;
long SubjectsCountingSeek(io_file* file, long offset)
{
    ++g_subjectsSeeks;
    // The real seek still runs, so the reader's position and results are the same as without the
    // counter.
    return xl_default_file_ops().seek(file, offset);
}

class LegalDbSubjects : public ContentsTest
{
protected:
    // xl_lst_ops is global. The default operations are put back after each test, or a counting
    // seek installed by one test would stay active in the next.
    void TearDown() override
    {
        xl_lst_ops = xl_default_file_ops();
        ContentsTest::TearDown();
    }
};

TEST_F(LegalDbSubjects, UnscrambleKeepsExemptBytesAndStops)
{
    // The scrambled form of "Ab\xA5" + the bytes whose masked value would be CR or LF.
    const unsigned char exemptCr = XL_LST_MASK ^ '\r', exemptLf = XL_LST_MASK ^ '\n';
    // The third byte equals the mask and would unmask to 0, cutting the string short, so it must
    // stay as it is. The '\n' is kept, the place of the '\r' becomes the terminator, and the 'x'
    // after it is outside the result.
    unsigned char line[] = {'A' ^ XL_LST_MASK, 'b' ^ XL_LST_MASK, XL_LST_MASK, exemptCr, exemptLf, '\n',
                            '\r', 'x' ^ XL_LST_MASK, 0};
    xl_lst_unscramble(reinterpret_cast<char*>(line), sizeof line - 1);
    const unsigned char expected[] = {'A', 'b', XL_LST_MASK, exemptCr, exemptLf, '\n', 0};
    // Seven bytes are compared, terminator included. What lies behind the terminator is not
    // checked.
    EXPECT_EQ(std::memcmp(line, expected, sizeof expected), 0);
}

TEST_F(LegalDbSubjects, ReaderReadsSequentiallyWithoutSeeking)
{
    xl_lst_ops.seek = SubjectsCountingSeek;
    const std::string folder = Fixture("subjects/");
    unsigned char collation[256] = {};
    ASSERT_EQ(xl_open_lst(folder.c_str(), "05mutato", collation), 0);
    // Opening the list also fills the caller's table with weights. 'a' weighs the same as 'A',
    // which is what makes comparisons ignore case.
    EXPECT_EQ(collation['a'], 'A');
    EXPECT_EQ(xl_lst_count(folder.c_str(), "05mutato"), 3);
    char entry[512];
    struct Step
    {
        int line;
        const char* text;
        int seeks;
    } const steps[] = {{0, "Ado", 2}, {1, "Csod", 0}, {1, "Csod", 0}, {0, "Ado", 2}, {2, "Zalog", 0},
                       {1, "Csod", 2}, {3, "", 0}};
    for (const Step& step : steps) {
        g_subjectsSeeks = 0;
        const int rc = xl_lst_entry(step.line, entry, sizeof entry);
        // An empty expected text marks the step that must fail. The buffer is checked there too,
        // so a failed read has to leave an empty string rather than the previous entry.
        EXPECT_EQ(rc, step.text[0] ? 0 : -1) << step.line;
        EXPECT_STREQ(entry, step.text) << step.line;
        EXPECT_EQ(g_subjectsSeeks, step.seeks) << step.line;
    }
    // Capacity: at most capacity - 1 characters.
    ASSERT_EQ(xl_lst_entry(2, entry, 3), 0);
    EXPECT_STREQ(entry, "Za");
    xl_close_lst();
    EXPECT_EQ(xl_lst_entry(0, entry, sizeof entry), -1);
}

TEST_F(LegalDbSubjects, BadListFiles)
{
    const std::string bad = Fixture("subjects/bad/");
    unsigned char collation[256];
    EXPECT_EQ(xl_open_lst(bad.c_str(), "nothere", collation), -1);
    EXPECT_EQ(xl_lst_count(bad.c_str(), "nothere"), -1);
    EXPECT_EQ(xl_open_lst(bad.c_str(), "09mutato", collation), -1); // ".abc" under 256 bytes
    ASSERT_EQ(xl_open_lst(bad.c_str(), "08mutato", collation), 0);
    char entry[512];
    // The bad offset shows up when its entry is read, not when the list is opened, and the reader
    // stays usable: entry 0 still reads afterwards.
    EXPECT_EQ(xl_lst_entry(2, entry, sizeof entry), -1); // its offset lies past the ".lst"
    EXPECT_EQ(xl_lst_entry(0, entry, sizeof entry), 0);
    EXPECT_STREQ(entry, "Egy");

    // A line over 1,024,000 bytes is cut there; the next line still reads as itself.
    QByteArray lst(1'100'000, char('L' ^ XL_LST_MASK));
    // The line break is stored unmasked, since it has to be recognised before the line is
    // unscrambled.
    lst += '\n';
    // The second line starts at 1,100,001: 1,100,000 masked letters plus one line break.
    const int second = lst.size();
    lst += char('O' ^ XL_LST_MASK);
    lst += char('K' ^ XL_LST_MASK);
    lst += '\n';
    const std::string folder = m_dir.Path("long/");
    m_dir.Write("long/10mutato.lst", lst);
    // The ".ptr" file holds one four-byte offset for each line, here 0 and 1,100,001. fromRawData
    // only refers to the bytes of second, but the concatenation copies them before the write.
    m_dir.Write("long/10mutato.ptr", QByteArray("\0\0\0\0", 4) + QByteArray::fromRawData(
                                                                   reinterpret_cast<const char*>(&second), 4));
    // The weights come from the fixture because a list does not open without a full 256-byte
    // ".abc" file.
    m_dir.Write("long/10mutato.abc", legaldbtest::ReadAll(Fixture("subjects/05mutato.abc")));
    ASSERT_EQ(xl_open_lst(folder.c_str(), "10mutato", collation), 0);
    // The buffer is ten bytes larger than the line limit, so the cut checked below comes from the
    // reader and not from the caller's capacity.
    std::vector<char> big(XL_LST_LINE + 10);
    ASSERT_EQ(xl_lst_entry(0, big.data(), int(big.size())), 0);
    EXPECT_EQ(std::strlen(big.data()), size_t(XL_LST_LINE));
    ASSERT_EQ(xl_lst_entry(1, entry, sizeof entry), 0);
    EXPECT_STREQ(entry, "OK");
}

TEST_F(LegalDbSubjects, CollateCompare)
{
    unsigned char collation[256];
    // The list is opened for its weights alone. xl_collate_compare takes no table argument, and
    // the weights remain in effect after the close.
    ASSERT_EQ(xl_open_lst(Fixture("subjects/").c_str(), "05mutato", collation), 0);
    xl_close_lst();
    // A count of -1 compares the whole strings, while a positive count limits the characters
    // weighed. With 2, "abx" and "aby" tie because the third letter is not looked at, yet "ab"
    // still comes before the longer "abc".
    struct Case
    {
        const char* a;
        const char* b;
        int count;
        int sign;
    } const cases[] = {
        {"Ado", "ado", -1, 0},   {"a-b", "ab", -1, 0},   // weight-0 characters are ignored
        {"ab", "a-b", -1, -1},                           // equal by weight: the shorter first
        {"Ado", "Csod", -1, -1}, {"Csod", "Ado", -1, 1}, {"abc", "ab", -1, 1},
        {"ab", "abc", -1, -1},   {"abx", "aby", 2, 0},   {"ab", "abc", 2, -1},
        {"", "", -1, 0},         {"", "a", -1, -1},
    };
    for (const Case& c : cases) {
        const int result = xl_collate_compare(c.a, c.b, c.count);
        // Only the sign of the result is part of the contract, so it is reduced to -1, 0 or 1: a
        // result of 7 gives 1 - 0 = 1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " " << c.b;
    }
    EXPECT_TRUE(xl_text_less({0, "Ado", {}}, {0, "berlet", {}}));
    // A sort predicate must return false for equal items. "ado" and "ADO" have the same weights,
    // so neither comes before the other.
    EXPECT_FALSE(xl_text_less({0, "ado", {}}, {0, "ADO", {}}));
    subject_item record{1, "old", {}};
    xl_set_record_text(&record, "new");
    EXPECT_EQ(record.text, "new");
    // A null text must be turned into an empty one, because a std::string cannot be assigned from
    // a null pointer.
    xl_set_record_text(&record, nullptr);
    EXPECT_EQ(record.text, "");
}

TEST_F(LegalDbSubjects, TextConversions)
{
    // Each pair is an input byte and the byte it turns into. Bytes that are not listed must come
    // out unchanged, which is why the expected table starts as the identity and is then
    // overwritten.
    const unsigned char mapped[][2] = {
        {0x84, 0x22}, {0x87, 0xE7}, {0x93, 0x22}, {0x96, 0x2D}, {0x9F, 0x98}, {0xA3, 0x9C}, {0xA5, 0x9D},
        {0xA7, 0x15}, {0xAB, 0xAE}, {0xB0, 0xF8}, {0xB1, 0xF1}, {0xB5, 0xE6}, {0xBA, 0xA7}, {0xBB, 0xAF},
        {0xC1, 0x8F}, {0xC4, 0x8E}, {0xC5, 0x8F}, {0xC9, 0x90}, {0xCD, 0x8D}, {0xD1, 0xA5}, {0xD3, 0x95},
        {0xD4, 0xA7}, {0xD5, 0xA7}, {0xD6, 0x99}, {0xDA, 0x97}, {0xDB, 0x98}, {0xDC, 0x9A}, {0xDF, 0xE1},
        {0xE1, 0xA0}, {0xE4, 0x84}, {0xE9, 0x82}, {0xEC, 0x8D}, {0xED, 0xA1}, {0xF1, 0xA4}, {0xF2, 0x95},
        {0xF3, 0xA2}, {0xF4, 0x93}, {0xF5, 0x93}, {0xF6, 0x94}, {0xF7, 0xF6}, {0xF9, 0x97}, {0xFA, 0xA3},
        {0xFB, 0x96}, {0xFC, 0x81}, {0xFF, 0x98}};
    unsigned char expected[256];
    for (int i = 0; i < 256; ++i)
        expected[i] = static_cast<unsigned char>(i);
    for (const auto& entry : mapped)
        expected[entry[0]] = entry[1];
    char all[256];
    // Byte 0 is left out since it would end the string. Value i therefore sits at index i - 1, and
    // index 255 holds the terminator.
    for (int i = 1; i < 256; ++i)
        all[i - 1] = char(i);
    all[255] = '\0';
    xl_map_chars(all);
    for (int i = 1; i < 256; ++i)
        EXPECT_EQ(static_cast<unsigned char>(all[i - 1]), expected[i]) << std::hex << i;

    char out[64];
    // Letters that exist in code page 1250 keep their byte there, such as U+0151 as 0xF5. Curly
    // and low quotes become plain ones, and both dashes become '-'.
    xl_wide_to_cp1250(u"\u0151\u0170 \u2018a\u2019 \u201Eb\u201D \u2013\u2015 \u00E1", out, sizeof out);
    EXPECT_STREQ(out, "\xF5\xDB 'a' \"b\" -- \xE1");
    // The capacity includes the terminator, so 4 leaves room for three characters.
    xl_wide_to_cp1250(u"abcdef", out, 4);
    EXPECT_STREQ(out, "abc");

    // "&#34" becomes a quote and the x or y marker behind it is dropped, so "&#34xszo&#34y" ends
    // as "szo" in quotes. At the end of the text there is no marker to drop, and the incomplete
    // "&#3" is left alone.
    struct Case
    {
        const char* in;
        const char* out;
    } const quotes[] = {{"&#34xszo&#34y", "\"szo\""}, {"abc&#34", "abc\""}, {"&#3", "&#3"}, {"a&#34", "a\""},
                        {"", ""}};
    for (const Case& c : quotes) {
        char text[32];
        std::strcpy(text, c.in);
        xl_unquote_term(text);
        EXPECT_STREQ(text, c.out) << c.in;
    }
}

TEST_F(LegalDbSubjects, SearcherListsTermsOfOneField)
{
    const std::string index = m_dir.Path("idx/lucene");
    // "Ado" is listed twice to get frequency 2. CLucene orders terms by field and then by text, so
    // Body lies before Subjects and Title after it, and a listing that overran its field would
    // pick up "Aaa".
    SubjectsBuildIndex(index, {{L"Subjects", L"Ado"}, {L"Subjects", L"Berlet"}, {L"Subjects", L"Ado"},
                       {L"Subjects", L"Bizomany"}, {L"Subjects", L"\u0170r"}, {L"Title", L"Aaa"},
                       {L"Body", L"Zzz"}});
    KestrinSearcher searcher(index.c_str(), true);
    xl_term_list all = searcher.ListTerms(u"Subjects", u"");
    const std::vector<std::pair<std::u16string, int>> expected = {
        {u"Ado", 2}, {u"Berlet", 1}, {u"Bizomany", 1}, {u"\u0170r", 1}};
    EXPECT_EQ(SubjectsTerms(all), expected);
    // The list owns its texts until this call, which also empties it. A second call on the empty
    // list must do nothing.
    FreeTermList(all);
    EXPECT_TRUE(all.empty());
    FreeTermList(all);

    xl_term_list b = searcher.ListTerms(u"Subjects", u"B");
    EXPECT_EQ(SubjectsTerms(b), (std::vector<std::pair<std::u16string, int>>{{u"Berlet", 1}, {u"Bizomany", 1}}));
    FreeTermList(b);
    for (const char16_t* prefix : {u"Q", u"\xD800"}) { // no term; a lone surrogate reaches CLucene as U+FFFD
        xl_term_list none = searcher.ListTerms(u"Subjects", prefix);
        EXPECT_TRUE(none.empty());
    }
    // "Nincs" sorts between Body and Subjects, so a search for it lands on the first Subjects
    // term. The field name has to be compared before a term is accepted.
    EXPECT_TRUE(searcher.ListTerms(u"Nincs", u"").empty());
    // The first Body term at or after "A" is "Zzz", which has to be refused because it does not
    // start with the prefix.
    EXPECT_TRUE(searcher.ListTerms(u"Body", u"A").empty());
    KestrinSearcher keyword(index.c_str(), false);
    xl_term_list titles = keyword.ListTerms(u"Title", u"");
    EXPECT_EQ(titles.size(), 1u);
    FreeTermList(titles);
}

TEST_F(LegalDbSubjects, IndexErrors)
{
    struct Case
    {
        int number;
        int code;
    } const cases[] = {{1, -3}, {8, -3}, {4, -7}, {5, -7}, {10, -7}, {9, -2}, {13, -2}, {6, -9}, {0, -9}};
    for (const Case& c : cases)
        EXPECT_EQ(IndexException::CodeOf(c.number), c.code) << c.number;
    IndexException error(13, "uzenet");
    IndexException copy(error);
    EXPECT_EQ(copy.Code(), -2);
    EXPECT_STREQ(copy.Message(), "uzenet");
    // A missing message stays null instead of turning into an empty string, so callers of
    // Message() have to allow for it.
    EXPECT_EQ(IndexException(1, nullptr).Message(), nullptr);
    const KvrIndexException thrown("Reader.cpp", 12, "not kept");
    // what() returns a fixed text whatever message was passed in. The place of the throw is
    // available separately, with the line number as text.
    EXPECT_STREQ(thrown.what(), "Unified Indexfile Reader");
    EXPECT_STREQ(thrown.GetFile(), "Reader.cpp");
    EXPECT_STREQ(thrown.GetLine(), "12");

    m_dir.Write("notindex/segments", "no index here");
    for (const std::string& folder : {m_dir.Path("missing"), m_dir.Path("notindex")}) {
        try {
            KestrinSearcher searcher(folder.c_str(), true);
            // Reached only if the constructor did not throw. An exception of another type is not
            // caught here and fails the test as well.
            ADD_FAILURE() << folder;
        } catch (const IndexException& e) {
            EXPECT_LT(e.Code(), 0);
        }
    }
}

TEST_F(LegalDbSubjects, ShutdownDeletesTheSearcherAndClosesTheList)
{
    const std::string index = m_dir.Path("idx/lucene");
    SubjectsBuildIndex(index, {{L"Subjects", L"Ado"}});
    // Ownership passes to the global. xl_shutdown deletes the searcher and clears the pointer, so
    // the test must not delete it.
    xl_searcher = new KestrinSearcher(index.c_str(), true);
    unsigned char collation[256];
    ASSERT_EQ(xl_open_lst(Fixture("subjects/").c_str(), "05mutato", collation), 0);
    EXPECT_EQ(xl_shutdown(0), 0);
    EXPECT_EQ(xl_searcher, nullptr);
    char entry[16];
    EXPECT_EQ(xl_lst_entry(0, entry, sizeof entry), -1);
}

class LegalDbSubjectLists : public LegalDbSubjects
{
protected:
    // The flags are set after the base set-up, so nothing done there can override them.
    void SetUp() override
    {
        LegalDbSubjects::SetUp();
        xl_flag_current = 1;
        xl_flag_concat = 1;
    }
};

TEST_F(LegalDbSubjectLists, MergeWithTheFullTextTermsOfThePartner)
{
    const int db = AddDb(5, Fixture("subjects/"));
    const int partner = AddDb(55, m_dir.Path("p/"), {}, {}, m_dir.Path("p/"));
    // The partner is named by its database number, 55, and not by the catalog index that AddDb
    // returned.
    xl_catalog[db]->concat_number = 55;
    // List: Ado, Csod, Zalog. Terms: Ado (both), Berlet, a quoted word, Zzz after the list.
    SubjectsBuildIndex(m_dir.Path("p/lucene"), {{L"Subjects", L"Ado"}, {L"Subjects", L"Berlet"},
                                        {L"Subjects", L"&#34xIdezet&#34y"}, {L"Subjects", L"\u00C1ll\u00F3"},
                                        {L"Title", L"Cim"}});
    EXPECT_EQ(xl_open_subject_lists(), 0);
    // The number is the line in the list file, or -1 for a term found only in the index. "Ado" is
    // in both, appears once and keeps its 0. Index terms are unquoted and converted first: U+00C1
    // becomes 0x8F and U+00F3 becomes 0xA2. "Cim" is absent because it belongs to Title.
    EXPECT_EQ(SubjectsItems(xl_catalog[db]->subject_list),
              QStringList({"\"Idezet\"=-1", "Ado=0", "Berlet=-1", "Csod=1", "Zalog=2",
                           QString::fromLatin1("\x8F\x6C\x6C\xA2=-1")}));
    // lst_list keeps the list file's own entries, without the terms merged in from the index.
    EXPECT_EQ(SubjectsItems(xl_catalog[db]->lst_list), QStringList({"Ado=0", "Csod=1", "Zalog=2"}));
    EXPECT_TRUE(xl_catalog[partner]->subject_list.empty());
    EXPECT_EQ(xl_searcher, nullptr);
}

TEST_F(LegalDbSubjectLists, WithoutIndexTheListStaysInItsOrder)
{
    const int db = AddDb(5, Fixture("subjects/"));
    EXPECT_EQ(xl_open_subject_lists(), 0);
    EXPECT_EQ(SubjectsItems(xl_catalog[db]->subject_list), QStringList({"Ado=0", "Csod=1", "Zalog=2"}));

    // Without a partner no ".mix" is looked up, not even one in the working folder.
    const QString previous = QDir::currentPath();
    // This text would not scan as a merged list, so reading the file by mistake would show up as a
    // changed result.
    m_dir.Write("cwd/.mix", "not a merged list\n");
    QDir::setCurrent(QString::fromStdString(m_dir.Path("cwd")));
    EXPECT_EQ(xl_open_subject_lists(), 0);
    // The working folder belongs to the whole process, so it is restored before anything else
    // runs.
    QDir::setCurrent(previous);
    EXPECT_EQ(SubjectsItems(xl_catalog[db]->subject_list), QStringList({"Ado=0", "Csod=1", "Zalog=2"}));
}

TEST_F(LegalDbSubjectLists, MergedListFile)
{
    const int db = AddDb(6, Fixture("subjects/"));
    AddDb(7, Fixture("subjects/"));
    xl_catalog[db]->concat_number = 7;
    EXPECT_EQ(xl_open_subject_lists(), 0);
    // "Haszonber" has -1 because it comes from the merged file alone. The other two keep their
    // line numbers from the list file.
    EXPECT_EQ(SubjectsItems(xl_catalog[db]->subject_list), QStringList({"Berlet=0", "Haszonber=-1", "Ingatlan=1"}));
    EXPECT_EQ(SubjectsItems(xl_catalog[db]->lst_list), QStringList({"Berlet=0", "Ingatlan=1"}));

    // A line that does not scan ends the step with -1; what was read stays.
    xl_set_cim_dir(1, Fixture("subjects/bad/").c_str());
    EXPECT_EQ(xl_open_subject_lists(), -1);
    EXPECT_EQ(SubjectsItems(xl_catalog[db]->subject_list), QStringList({"Berlet=0"}));
}

TEST_F(LegalDbSubjectLists, AFolderThatIsNoIndexFailsTheStep)
{
    const int db = AddDb(5, Fixture("subjects/"));
    AddDb(55, m_dir.Path("p/"), {}, {}, m_dir.Path("p/"));
    xl_catalog[db]->concat_number = 55;
    m_dir.Write("p/lucene/segments", "garbage");
    EXPECT_EQ(xl_open_subject_lists(), -1);
    // The global must be null after a failure too, not just after a successful merge.
    EXPECT_EQ(xl_searcher, nullptr);
    // The list files were closed: a new open works.
    unsigned char collation[256];
    EXPECT_EQ(xl_open_lst(Fixture("subjects/").c_str(), "05mutato", collation), 0);
}

TEST_F(LegalDbSubjectLists, OpenListOfADatabase)
{
    const int own = AddDb(5, Fixture("subjects/"));
    const int online = AddDb(300, m_dir.Path("o/"));
    xl_catalog[online]->online = 1;
    xl_catalog[online]->online_number = 5;
    // Database 300 is online and refers to number 5, so the list of database 5 is opened and its
    // catalog index is reported as the owner.
    EXPECT_EQ(xl_open_db_lst(online), 0);
    EXPECT_EQ(xl_lst_owner(), own);
    char entry[64];
    EXPECT_EQ(xl_lst_entry(1, entry, sizeof entry), 0);
    EXPECT_STREQ(entry, "Csod");
    // The weights go into the entry that was asked for, although the list belongs to another one.
    EXPECT_EQ(xl_catalog[online]->collation['b'], 'B');
}

} // namespace
