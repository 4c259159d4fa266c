// Position tokens, the reference builder, the subject and cross-reference maps, the number
// contraction, the insertion collector, and the run router's branches.

#include "searchengine/ConvToXML/BoriToIndexXMLHandler.h"
#include "searchengine/ConvToXML/PositionTokens.h"
#include "searchengine/ConvToXML/SolrCommand.h"
#include "core/KvrIndexException.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace ConvToXML2 {

namespace {

// Reads exactly Count() characters from the piece, so the text behind it needs no terminating
// zero.
QString TokenText(const TextPiece& p)
{
    return QString::fromUtf16(p.text, p.Count());
}

// Puts "+" after a piece that continues its value and "|" after one that ends it. Two open pieces
// A1 and A2 therefore read "A1+A2+". A "+" or "|" inside a piece looks the same as these marks.
QString TokensJoin(const TextList& list)
{
    QString out;
    for (const TextPiece& p : list)
        out += TokenText(p) + QChar(p.Continues() ? u'+' : u'|');
    return out;
}

class TokensExtensionLookup : public ICrossrefLookup
{
public:
    // The comparison is exact and ignores both numbers, so "notes.doc" below yields a target but
    // no anchor.
    bool IsKnownExtension(int, int, const std::string& extension) override { return extension == "pdf"; }
};

class TokensCollector : public InsertionCollector
{
public:
    // Starts with the types not loaded, so the collector has to call LoadTypes itself. The counter
    // then shows how often it did.
    TokensCollector() { ready = false; }
    // An empty result marks the type as unknown, and AddInsertion then answers -1.
    std::string TypeLookup(const std::string& type) override { return type == "T" || type == "K" ? type : ""; }
    void LoadTypes() override
    {
        ++loads;
        // The value says whether texts of the type are collected: T keeps its pieces, K is known
        // but stores none.
        types["T"] = true;
        types["K"] = false;
    }
    int loads = 0;
};

class TokensSink : public ISolrSink
{
public:
    // The descriptor is destroyed when the call ends, because nothing takes it over from the
    // parameter.
    void Send(std::unique_ptr<SOLRCommandDescriptor>) override {}
};

} // namespace

// The token grows with the fields of the current entry. Without the switch or without a section it
// stays the plain QWE, and section 12, kind T and number 3 give QWE_12_T_3.
TEST(PositionRecordTest, TokensFollowTheCurrentEntry)
{
    PositionRecord pos;
    EXPECT_EQ(TokenText(pos.PositionToken()), u" QWE "_qs) << "switch off";
    pos.m_bSolrMode = true;
    EXPECT_EQ(TokenText(pos.PositionToken()), u" QWE "_qs) << "empty section";
    pos.SetSection(u"12");
    pos.SetKind(u"T");
    pos.SetNumber(3);
    TextPiece token = pos.PositionToken();
    EXPECT_EQ(TokenText(token), u" QWE_12_T_3 "_qs);
    EXPECT_TRUE(token.Continues());

    // Saves the entry before it is changed. The flag and the sequence then add "_f_0" and the
    // level adds "_L2", and the first Pop takes the whole suffix away again.
    pos.Push();
    pos.NextSequence();
    pos.SetSequenceFlag(true);
    pos.SetLevel(2);
    EXPECT_EQ(TokenText(pos.PositionToken()), u" QWE_12_T_3_f_0_L2 "_qs);
    pos.Pop();
    pos.Pop(); // an empty stack changes nothing
    EXPECT_EQ(TokenText(pos.PositionToken()), u" QWE_12_T_3 "_qs);

    // The entry still holds T and 3 from above, so the checks also show that the old kind and
    // number do not survive once the section is emptied.
    pos.SetSection(u"");
    pos.SetKind(u"T"); // no kind without a section
    pos.SetNumber(4);
    EXPECT_TRUE(pos.Current().kind.isEmpty());
    EXPECT_TRUE(pos.Current().number.isEmpty());
}

// The K tokens and the range tokens have counters of their own: after three K tokens (0, 1, 2) the
// first range token still carries 0.
TEST(PositionRecordTest, CounterTokensCountFromZeroUntilReset)
{
    PositionRecord pos;
    pos.KToken();
    pos.KToken();
    EXPECT_EQ(TokenText(pos.KToken()), u" QWE_K2 "_qs);
    EXPECT_EQ(TokenText(pos.RangeToken()), u" QWE_0_999_0 "_qs);
    // The raw length carries a sign, which is why TokenText asks Count() for the number of
    // characters.
    EXPECT_EQ(PositionRecord::Separator().length, -5);
    pos.Reset();
    EXPECT_EQ(TokenText(pos.KToken()), u" QWE_K0 "_qs);
    // Reset leaves the sequence one below the 0 that a first NextSequence gives.
    EXPECT_EQ(pos.Sequence(), -1);
}

TEST(TextPoolTest, ChunksOfOneMillionCharacters)
{
    TextPool pool;
    // A request larger than a whole chunk could never be met. It is refused with null and must not
    // leave a chunk behind, or the count of 2 below would be wrong.
    EXPECT_EQ(pool.Allocate(TextPool::kChunkSize + 1), nullptr);
    // Leaves 10 characters free in the first chunk, too few for the 20 asked for next.
    char16_t* a = pool.Allocate(TextPool::kChunkSize - 10);
    ASSERT_NE(a, nullptr);
    char16_t* b = pool.Allocate(20); // does not fit: a new chunk
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(pool.ChunkCount(), 2);
    // Reset gives up the additional chunk and keeps one for reuse.
    pool.Reset();
    EXPECT_EQ(pool.ChunkCount(), 1);
}

// A letter of the first set replaces what was read before it: F(1)c(2) leaves c(2), and 1(a)P(5)
// leaves P(5). A letter of the second set adds to it, so 1(a)1(b) keeps both items.
TEST(NormRefTest, ItemsWithTheHandlersLetterSets)
{
    struct Case
    {
        const char16_t* items;
        const char16_t* result;
    };
    const Case cases[] = {
        {u"F(1)c(2)~", u"c(2)"},
        {u"1(a)1(b)~", u"1(a)1(b)"},
        {u"1(a)P(5)~", u"P(5)"},
        {u"c(2)x(9)~", u"c(2)"},   // other letters are ignored
        {u"c(2~", u""},            // an item without ")" is not used
        {u"c(2)k~", u"c(2)"},      // a letter without "(" stops the reading
    };
    for (const Case& c : cases) {
        NormRef ref;
        ref.SetLetters(u"FcmklP", u"1", u"");
        ref.ReadItems(QStringView(c.items), u"S1");
        EXPECT_EQ(ref.Result(), QString::fromUtf16(c.result)) << QString::fromUtf16(c.items).toStdString();
        // The L text comes from the second argument alone, so it is the same even for the case
        // whose result is empty.
        EXPECT_EQ(ref.LText(), u"L(S1)"_qs);
    }
    NormRef ref;
    ref.SetLetters(u"FcmklP", u"1", u"");
    // Both calls go to one object. The second finds no item before the "~" and leaves P(3)
    // standing; ReferenceText then puts the L text directly behind it.
    ref.ReadItems(u"P(3)~", u"");
    ref.ReadItems(u"~", u"");
    EXPECT_EQ(ref.ReferenceText(), u"P(3)L()"_qs) << "an empty marker keeps the earlier result";
}

// A link is filed under a number: 1 when it has no prefix, otherwise the number after "!" or "?".
// Its last field may also become an anchor, depending on the lookup and on the form of the name.
TEST(CrossrefMapTest, LinksAnchorsAndFlatten)
{
    TokensExtensionLookup lookup;
    CrossrefMap map;
    map.Configure(0, &lookup, 7);
    EXPECT_EQ(map.AddLink(u"tgt1,a,b,doc-1.pdf#"), 0);
    EXPECT_EQ(map.AddLink(u"!3,tgt2,x,y,http://x.pdf#"), 0);
    EXPECT_EQ(map.AddLink(u"?12,tgt3,2,3,4,5,6,7,8,a b.pdf#"), 0);
    EXPECT_EQ(map.AddLink(u"tgt4,a,b,notes.doc#"), 0);
    // After "?" a number is expected, so this link is refused.
    EXPECT_EQ(map.AddLink(u"?x,y,z#"), -1);
    // The two links without a prefix share the key 1, and the set keeps their targets sorted.
    EXPECT_EQ(map.Targets().at(1), (std::set<QString>{u"tgt1"_qs, u"tgt4"_qs}));
    EXPECT_EQ(map.Targets().at(3), std::set<QString>{u"tgt2"_qs});
    EXPECT_EQ(map.Targets().at(12), std::set<QString>{u"tgt3"_qs});
    // Three of the links end in .pdf, but the web address and the name with a space give no
    // anchor.
    ASSERT_EQ(map.Anchors().size(), 1u);
    EXPECT_EQ(map.Anchors().at(1), std::set<QString>{u"doc-1.pdf"_qs});

    TextList list;
    ASSERT_EQ(map.Flatten(list), 0);
    // Targets come first, ordered by their number, then the anchors. The keys are compared as
    // numbers: TGT2 under 3 stands before TGT3 under 12, which text order would reverse. Names are
    // upper-cased, and a "#" piece ends the value.
    EXPECT_EQ(TokensJoin(list), u"TGT1+#|TGT4+#|TGT2+#|TGT3+#|DOC-1.PDF+#|"_qs);
}

// Links read before the failing one stay in the map. The link after it is not read, otherwise
// "later" would also stand under 1.
TEST(CrossrefMapTest, AFailingLinkStopsTheScan)
{
    CrossrefMap map;
    const QString text = u"a,b,c,d#?x,y,z#later,b,c,d#"_qs;
    const auto* p = reinterpret_cast<const char16_t*>(text.utf16());
    // The end pointer is the last character itself, not the place after it, hence the -1.
    EXPECT_EQ(map.ScanRange(p, p + text.size() - 1), -1);
    EXPECT_EQ(map.Targets().at(1), std::set<QString>{u"a"_qs});
}

// One piece per key, with "#" before each value. P(1) was added twice after P(2) but comes out
// once and first, and the key with an empty value still gets its "#".
TEST(SubjectMapTest, KeysWithTheirValuesInOrder)
{
    SubjectMap map;
    map.Add(u"Adó"_qs, u"P(2)"_qs);
    map.Add(u"Adó"_qs, u"P(1)"_qs);
    map.Add(u"Adó"_qs, u"P(1)"_qs);
    map.Add(u"Bér"_qs, u""_qs);
    TextList list;
    ASSERT_EQ(map.Flatten(list), 0);
    EXPECT_EQ(TokensJoin(list), u"Adó#P(1)#P(2)|Bér#|"_qs);
}

// The text is changed in place and keeps its length: the places of removed separators are made up
// with spaces at the end of the whole text, not behind the number.
TEST(ContractNumbersTest, GroupedNumbersLoseTheirSeparators)
{
    struct Case
    {
        const char16_t* in;
        const char16_t* out;
    };
    // A separator goes only when groups of exactly three digits follow and the number ends there.
    // "1 000 000" loses two characters and gains two spaces; "1 000x", "1 0000" and "12.5" stay as
    // they are. The character U+0096 becomes a plain hyphen.
    const Case cases[] = {
        {u"1 000 000", u"1000000  "},
        {u"1 000x", u"1 000x"},
        {u"12.5", u"12.5"},
        {u"ár: 1.234.567 Ft", u"ár: 1234567 Ft  "},
        {u"12'500,-", u"12500,- "},
        {u"a\u0096b", u"a-b"},
        {u"1 0000", u"1 0000"},
    };
    for (const Case& c : cases) {
        QString text = QString::fromUtf16(c.in);
        // data() gives the string a buffer of its own, so the writing cannot reach another string.
        ContractNumbers(reinterpret_cast<char16_t*>(text.data()), static_cast<int>(text.size()));
        EXPECT_EQ(text, QString::fromUtf16(c.out)) << QString::fromUtf16(c.in).toStdString();
    }
    try {
        // A null text with a length above zero must throw. The message, file and line are compared
        // as fixed strings, so callers see them unchanged wherever the code moves.
        ContractNumbers(nullptr, 3);
        FAIL();
    } catch (const KvrIndexException& e) {
        EXPECT_STREQ(e.what(), "Unified Indexfile Reader");
        EXPECT_STREQ(e.GetFile(), "..\\..\\IndexReader\\kestrinanalyzer");
        EXPECT_STREQ(e.GetLine(), "106");
    }
}

// One insertion is open at a time. A text with the same type, number and dates joins it; a
// different type closes it into finished and opens the next.
TEST(InsertionCollectorTest, InsertionsByTypeNumberAndDates)
{
    TokensCollector collector;
    collector.BeginDocument(u"doc1"_qs, 7);
    EXPECT_EQ(collector.AddInsertion(u"X"_qs, u"v"_qs, 1, 1, 2), -1) << "unknown type";
    // The refused type opened no insertion, so there is none to take a piece.
    EXPECT_EQ(collector.NewPiece(), nullptr);
    ASSERT_EQ(collector.AddInsertion(u"T"_qs, u"A1"_qs, 1, 0x20100101, 0x20200101), 0);
    EXPECT_EQ(collector.loads, 1);
    ASSERT_EQ(collector.AddInsertion(u"T"_qs, u"A2"_qs, 1, 0x20100101, 0x20200101), 0);
    EXPECT_TRUE(collector.finished.empty()) << "same type, number and dates continue the insertion";
    EXPECT_EQ(TokensJoin(collector.current.pieces), u"A1+A2+"_qs);
    // The change from T to K moves the T insertion to finished. K opens an insertion as well, but
    // its text "B" is not kept.
    ASSERT_EQ(collector.AddInsertion(u"K"_qs, u"B"_qs, 1, 0x20100101, 0x20200101), 0);
    ASSERT_EQ(collector.finished.size(), 1u);
    EXPECT_TRUE(collector.current.pieces.IsEmpty()) << "K does not collect";
    // A piece can be had while an insertion is open, even for a type that does not collect.
    EXPECT_NE(collector.NewPiece(), nullptr);
    collector.EndInsertion();
    EXPECT_EQ(collector.finished.size(), 2u);
    EXPECT_EQ(collector.NewPiece(), nullptr);
    // The types were loaded once for the whole run of insertions, not once per type.
    EXPECT_EQ(collector.loads, 1);
    collector.BeginDocument(u"doc2"_qs, 7);
    EXPECT_TRUE(collector.finished.empty());
}

TEST(HandlerHelpersTest, KeyboardDigitsAndFontCharacters)
{
    QString text = u"Qqwáéíóöőúüűab~c"_qs;
    auto* p = reinterpret_cast<char16_t*>(text.data());
    // Source and destination are the same buffer. Q and q both give 9, w gives the point, and á to
    // ű in the order of the text give 0 to 8. Other letters are upper-cased, and from "~" on
    // nothing changes, so the last c stays small.
    BoriToIndexXMLHandler::KeyboardDigits(p, p, static_cast<int>(text.size()));
    EXPECT_EQ(text, u"99.012345678AB~c"_qs);

    struct Case
    {
        const char16_t* text;
        char16_t c;
    };
    // The text is a decimal character code, a comma and a font name. The result is 0 when no
    // character can be given, as for an unknown font or a missing comma.
    const Case cases[] = {
        {u"150,Arial", u'\u2013'},
        {u"150,Times New Roman CE", u'\u2013'},
        {u"150,H-Times-Roman", u'\u2013'},
        {u"150,", u'\u2013'},   // the empty font name uses the text map
        {u"65,Arial", 0},        // letters are not in the text map
        {u"150,Unknown", 0},
        {u"150", 0},             // no ","
        {u"97,Symbol", u'α'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BoriToIndexXMLHandler::FontCharacter(QStringView(c.text)), c.c) << QString::fromUtf16(c.text).toStdString();
    // The stretch from "@" to the next "~" shrinks to the "@", whatever font it names.
    EXPECT_EQ(BoriToIndexXMLHandler::CollapseAtMarkers(u"x@Y64,Symbol~y@Y64,Times New Roman~"), u"x@y@"_qs);
}

// The router's branches on a handler with no document: runs over a text the test owns.
class RouteRunTest : public ::testing::Test
{
protected:
    // Runs a text through the router and hands it back as it is afterwards. The string is kept in
    // the fixture because stored pieces may point into it and are read after this call.
    bool Route(int code, QString& text, TextList* list = nullptr, bool cont = false, bool hash = false)
    {
        texts.push_back(text);
        QString& kept = texts.back();
        auto* first = reinterpret_cast<const char16_t*>(kept.utf16());
        // The last pointer is inclusive, so an empty text passes a last that lies one before
        // first.
        const bool stored = h.RouteRun(code, first, first + kept.size() - 1, list, cont, hash);
        text = kept;
        return stored;
    }
    bool Route(int code, const char16_t* text, TextList* list = nullptr, bool cont = false, bool hash = false)
    {
        QString t = QString::fromUtf16(text);
        return Route(code, t, list, cont, hash);
    }

    BoriToIndexXMLHandler h;
    // A deque, because push_back leaves the strings already in it where they are.
    std::deque<QString> texts;
};

TEST_F(RouteRunTest, CrossReferenceTargets)
{
    struct Case
    {
        const char16_t* run;
        const char16_t* stored;
    };
    // "x#abd#" brings its own closing "#" and is stored as one finished piece; "x#abd" stays open
    // until CloseRun adds the "#". In "xyz12óá9" the sixth to eighth characters ó, á, 9 turn into
    // 3, 0, 9. A leading T or "-" stores nothing.
    const Case cases[] = {
        {u"x#abd#", u"ABD#|"},
        {u"x#abd", u"ABD+#|"},
        {u"T#abd", u""},
        {u"-#abd", u""},
        {u"1,xyabcdef", u"ABCDEF+#|"},     // after the comma, from the third character
        {u"xyz12óá9", u"309+#|"},          // a wide 7th-9th character: keyboard digits from the 6th
        {u"ab", u""},                      // the target start lies past the run
    };
    for (const Case& c : cases) {
        // The handler is shared by the cases, so the list is emptied to keep one case out of the
        // next.
        h.m_Record.CrossrefTargets.Clear();
        Route('D', c.run);
        h.CloseRun('D', false, nullptr, false);
        EXPECT_EQ(TokensJoin(h.m_Record.CrossrefTargets), QString::fromUtf16(c.stored))
            << QString::fromUtf16(c.run).toStdString();
    }
}

TEST_F(RouteRunTest, JurisdictionsSplitAndLowerCase)
{
    EXPECT_FALSE(Route('E', u"HU-BP")) << "only on the envelope line";
    // The line flags decide where a run may go; the same text is refused before this and stored
    // after it.
    h.m_nLineFlags = kLineEnvelope;
    EXPECT_TRUE(Route('E', u"HU-BP"));
    h.CloseRun('E', false, nullptr, false);
    EXPECT_EQ(TokensJoin(h.m_Record.Jurisdictions), u"hu|bp|"_qs);
    // With the hash argument set, the code goes to the other list and keeps its capitals.
    Route('E', u"AT", nullptr, false, true);
    h.CloseRun('E', false, nullptr, true);
    EXPECT_EQ(TokensJoin(h.m_Record.NewJurisdictions), u"AT|"_qs);
}

// The list passed in decides how a value is split and which tokens follow it, so each list has its
// own expectation for similar text.
TEST_F(RouteRunTest, MetadataLists)
{
    IndexRecord& r = h.m_Record;
    h.m_Position.m_bSolrMode = true;
    h.m_Position.SetSection(u"S");
    // "||" separates values. Those before the last get range tokens numbered from 0, and the last
    // one gets the token of the current position, QWE_S.
    Route('M', u"a||b||c", &r.Meta[MetaElviTartalom]);
    h.CloseRun('M', false, &r.Meta[MetaElviTartalom], true);
    EXPECT_EQ(TokensJoin(r.Meta[MetaElviTartalom]), u"a+ QWE_0_999_0 |b+ QWE_0_999_1 |c+ QWE_S |"_qs);

    // Here the last value gets a counted K token too, without a closing call.
    Route('M', u"k1||k2", &r.Meta[MetaKivonat]);
    EXPECT_EQ(TokensJoin(r.Meta[MetaKivonat]), u"k1+ QWE_K0 |k2+ QWE_K1 |"_qs);

    // The part before "|" goes to the set of authors and the list itself stays empty.
    Route('M', u"x|y", &r.Meta[MetaSzerzo]);
    EXPECT_EQ(h.m_Authors, std::set<QString>{u"x"_qs});
    EXPECT_TRUE(r.Meta[MetaSzerzo].IsEmpty());

    // The whole reference is kept in the Full list, and the part after "|" goes to the Ref list.
    // TokensJoin cannot tell the "|" inside the run from its own end mark.
    Route('M', u"Pf.1/2|P.1", &r.Meta[MetaElozmenyUgyszamRef]);
    h.CloseRun('M', false, &r.Meta[MetaElozmenyUgyszamRef], true);
    EXPECT_EQ(TokensJoin(r.Meta[MetaElozmenyUgyszamFull]), u"Pf.1/2|P.1|"_qs);
    EXPECT_EQ(TokensJoin(r.Meta[MetaElozmenyUgyszamRef]), u"P.1|"_qs);

    // A full form without a ref part is still closed, so two values never run together.
    Route('M', u"Kf.5", &r.Meta[MetaAlapugyszamRef]);
    h.CloseRun('M', false, &r.Meta[MetaAlapugyszamRef], true);
    EXPECT_EQ(TokensJoin(r.Meta[MetaAlapugyszamFull]), u"Kf.5|"_qs);

    // The name is followed by the plain QWE although a section is set.
    Route('M', u"Kiss Anna", &r.Meta[MetaBiroNeve]);
    EXPECT_EQ(TokensJoin(r.Meta[MetaBiroNeve]), u"Kiss Anna+ QWE +"_qs);
    // An empty run still counts for this list and is stored as "1".
    Route('M', u"", &r.Meta[MetaErdemi]);
    EXPECT_EQ(TokensJoin(r.Meta[MetaErdemi]), u"1+"_qs);
}

TEST_F(RouteRunTest, TitlesFootnotesAndSuppressedStretches)
{
    IndexRecord& r = h.m_Record;
    h.m_nLineFlags = kLineMainTitle;
    // The line count picks the list: with 2 the text goes to MainTitle2 and MainTitle1 stays
    // empty. A space piece separates the lines there, while the full text gets none.
    h.m_nMainTitleLines = 2;
    Route(0, u"a");
    Route(0, u"b");
    EXPECT_EQ(TokensJoin(r.MainTitle2), u"a+ +b+"_qs);
    EXPECT_TRUE(r.MainTitle1.IsEmpty());
    EXPECT_EQ(TokensJoin(r.FullText), u"a+b+"_qs);

    h.m_nLineFlags = kLineTitle;
    Route(0, u"t", nullptr, true);
    EXPECT_EQ(TokensJoin(r.SubTitles), u"t+ QWE +"_qs);

    // Suppression holds back body text and footnotes alike, until the resume flag is set beside
    // it.
    h.m_nLineFlags = kLineSuppress;
    EXPECT_FALSE(Route(0, u"hidden"));
    EXPECT_FALSE(Route('B', u"hidden"));
    h.m_nLineFlags = kLineSuppress | kLineResume;
    EXPECT_TRUE(Route(0, u"shown"));

    h.m_nLineFlags = 0;
    const char16_t* empty = u"";
    // An empty run has its last one before its first. Without the continue argument it stores
    // nothing, with it the footer list gets the token alone.
    EXPECT_FALSE(h.RouteRun('B', empty, empty - 1, nullptr, false, false));
    EXPECT_TRUE(h.RouteRun('B', empty, empty - 1, nullptr, true, false)) << "an empty footnote gives its token";
    EXPECT_EQ(TokensJoin(r.FooterText), u" QWE +"_qs);
}

// The current kind is looked up in the store. A collecting type takes the text away from the full
// text, a known type that does not collect drops it, and a kind with no entry throws.
TEST_F(RouteRunTest, InsertionLinesNeedAKnownType)
{
    TokensSink sink;
    InsertionStore store;
    store.entries[u"T"_qs].collect = true;
    store.entries[u"N"_qs].collect = false;
    h.m_pSolrSink = &sink;
    h.m_pInsertionMap = &store;
    h.m_nLineFlags = kLineInsertion;
    h.m_Position.SetSection(u"S");
    h.m_Position.SetKind(u"T");
    EXPECT_TRUE(Route(0, u"beszurt"));
    EXPECT_EQ(TokensJoin(store.entries[u"T"_qs].pieces), u"beszurt+"_qs);
    EXPECT_TRUE(h.m_Record.FullText.IsEmpty());
    h.m_Position.SetKind(u"N");
    EXPECT_FALSE(Route(0, u"nem gyujtott"));
    h.m_Position.SetKind(u"Q");
    // The exception names the kind at the end of its message, and it must be catchable as the base
    // type KvrException.
    try {
        Route(0, u"x");
        FAIL();
    } catch (const KvrException& e) {
        EXPECT_STREQ(e.what(), "ismeretlen beszuras tipus: Q");
    }
}

} // namespace ConvToXML2
