// Metadata markers and the cursor tests of the envelope reader.

#include "searchengine/ConvToXML/MemoryStorage.h"
#include "searchengine/ConvToXML/MetaMarkers.h"

#include "tests/searchengine/CaptureJournal.h"

#include <gtest/gtest.h>

namespace ConvToXML2 {

namespace {

// A storage holding the text with the cursor at offset.
struct MarkerText
{
    MarkerText(const QString& text, qsizetype offset = 0)
    {
        start = storage.Append(text);
        storage.SetPosition(start + offset);
    }
    qsizetype Cursor() const { return storage.Position() - start; }

    MemoryStorage storage;
    const char16_t* start;
};

} // namespace

TEST(MetaMarkersTest, ReliableMarkerThenItsList)
{
    CaptureJournal journal;
    IndexRecord record;
    MarkerText t(u"@#M1A#biro-neve#T value~"_qs, 3);
    EXPECT_TRUE(isMetaReliable(t.storage, &journal));
    EXPECT_EQ(t.Cursor(), 5); // on the first "#"
    t.storage.Advance(1);
    const MetaChoice choice = chooseMetaArray(t.storage, record, &journal);
    EXPECT_EQ(choice.list, &record.Meta[MetaBiroNeve]);
    EXPECT_EQ(t.Cursor(), 15); // on the "#" after the name
    EXPECT_TRUE(journal.lines.isEmpty());
}

TEST(MetaMarkersTest, LevelsAndModes)
{
    struct Case
    {
        const char16_t* text;
        bool reliable;
        const char16_t* warning; // null: none
    };
    const Case cases[] = {
        {u"0K#", true, nullptr},
        {u"2L#", true, nullptr},
        {u"1G#", false, nullptr},
        {u"1T#", false, nullptr},
        {u"3A#", false, u"3 CConvToXML2::isMetaReliable: ismeretlen metaadat szint: ['3']"},
        {u"1X#", false, u"3 CConvToXML2::isMetaReliable: ismeretlen metaadat letrehozasi mod: ['X']"},
        {u"1Ax", false, u"3 CConvToXML2::isMetaReliable: ismeretlen metaadat letrehozasi mod: ['A']"},
    };
    for (const Case& c : cases) {
        CaptureJournal journal;
        MarkerText t(QString::fromUtf16(c.text));
        EXPECT_EQ(isMetaReliable(t.storage, &journal), c.reliable) << QString::fromUtf16(c.text).toStdString();
        if (c.warning)
            EXPECT_EQ(journal.lines, QStringList{QString::fromUtf16(c.warning)});
        else
            EXPECT_TRUE(journal.lines.isEmpty());
    }
    // The cursor does not move past the written text, and no journal is needed.
    MarkerText shortText(u"1A"_qs);
    EXPECT_FALSE(isMetaReliable(shortText.storage, nullptr));
    EXPECT_EQ(shortText.Cursor(), 0);
}

TEST(MetaMarkersTest, NameTableChoosesByPrefixInOrder)
{
    IndexRecord record;
    ASSERT_EQ(MetaNameCount(), 52); // 43 kept or known names and the nine of the last row
    struct Case
    {
        const char16_t* text;
        int list; // -1 none
        bool known;
    };
    const Case cases[] = {
        {u"pertargy_v3x#", MetaPertargyV3, true}, {u"pertargyfa#", MetaPertargy, true},
        {u"dontes-tipusa#", -1, true},            {u"dontes#", -1, true},
        {u"ugyszamok~", MetaUgyszam, true},       {u"elozmeny-ugyszam-ref#", MetaElozmenyUgyszamRef, true},
        {u"alapugyszam#", MetaAlapugyszamRef, true}, {u"publikalt-dontes#", MetaPublikaltDontesRef, true},
        {u"adatbazis-datum#", MetaAdatbazisDatum, true}, {u"metapos#", -1, true},
        {u"ajanlatkero-neve#", -1, true},         {u"elvi_tartalom#", MetaElviTartalom, true},
    };
    for (const Case& c : cases) {
        MarkerText t(QString::fromUtf16(c.text));
        const MetaChoice choice = chooseMetaArray(t.storage, record, nullptr);
        EXPECT_EQ(choice.nameIndex >= 0, c.known) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(choice.list, c.list < 0 ? nullptr : &record.Meta[static_cast<std::size_t>(c.list)]);
        const QChar stop = QStringView(c.text)[t.Cursor()];
        EXPECT_TRUE(stop == u'#' || stop == u'~');
    }
    // Every name with a list selects it.
    for (int i = 0; i < MetaNameCount(); ++i) {
        MarkerText t(MetaNameAt(i).toString() + u'#');
        EXPECT_EQ(chooseMetaArray(t.storage, record, nullptr).nameIndex, i) << MetaNameAt(i).toString().toStdString();
    }
}

TEST(MetaMarkersTest, UnknownNameIsReportedWithItsFirst31Characters)
{
    CaptureJournal journal;
    IndexRecord record;
    const QString name = u"ismeretlen-metaadat-neve-negyven-karakter"_qs.left(40);
    MarkerText t(name + u"#x~"_qs);
    const MetaChoice choice = chooseMetaArray(t.storage, record, &journal);
    EXPECT_EQ(choice.nameIndex, -1);
    EXPECT_EQ(choice.list, nullptr);
    EXPECT_EQ(t.Cursor(), 0);
    EXPECT_EQ(journal.lines,
              QStringList{u"3 CConvToXML2::chooseMetaArray: ismeretlen metaadat altipus ("_qs + name.left(31) + u")"_qs});

    // A known name whose line ends before any "#": the cursor stops at the line end.
    MarkerText cut(u"kivonat\nx#"_qs);
    chooseMetaArray(cut.storage, record, nullptr);
    EXPECT_EQ(cut.Cursor(), 7);
    // ... or at the end of the written text.
    MarkerText end(u"kivonatxyz"_qs);
    chooseMetaArray(end.storage, record, nullptr);
    EXPECT_EQ(end.Cursor(), 10);
}

TEST(MetaMarkersTest, SkipMarker)
{
    const std::pair<const char16_t*, qsizetype> cases[] = {
        {u"@a@b~c~d", 7},      // one nested marker
        {u"@ab\ncd~", 4},      // cut off by LF
        {u"@ab\rcd~", 4},      // by CR
        {u"@ab~", 4},
        {u"@abc", 4},          // the written text ends inside the marker
    };
    for (const auto& [text, cursor] : cases) {
        MarkerText t(QString::fromUtf16(text));
        SkipMarker(t.storage);
        EXPECT_EQ(t.Cursor(), cursor) << QString::fromUtf16(text).toStdString();
    }
    MarkerText withNul(u"@ab"_qs + QChar(0) + u"c~"_qs);
    SkipMarker(withNul.storage);
    EXPECT_EQ(withNul.Cursor(), 4);
}

TEST(MetaMarkersTest, SeparatorAndMatchAt)
{
    EXPECT_TRUE(StartsWithSeparator(u" QWE "));
    EXPECT_TRUE(StartsWithSeparator(u" QWEx"));
    EXPECT_FALSE(StartsWithSeparator(u"QWE "));
    EXPECT_FALSE(StartsWithSeparator(u" QW"));
}

} // namespace ConvToXML2
