// Sections and subsections: subsection naming, attribute writing, and the numbering and ordering
// of subsections shared by the readers.

#include "companydata/cgAlrovatok.h"
#include "companydata/cgNyomtatvany.h"
#include "tests/companydata/ModelTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tamrel;
using modeltest::Written;
using modeltest::WrittenAttributes;

namespace {

// A section's source as a list of entry numbers (nullopt: no number), read through ReadEntries.
// Each subsection records which entry filled it in its "nev:Név" item.
struct CReading
{
    // An entry is known by its index in this list, and the other lists hold such indexes. nullopt
    // stands for a missing number and QString() for an empty one; the two are numbered by
    // different rules.
    std::vector<std::optional<QString>> numbers;
    std::vector<int> failing;       // entries whose read answers false
    std::vector<int> readOrder;     // entries in the order they were read
    std::vector<int> dated;         // entries that got their change date

    // formData switches three things together: the change date step, numbering a missing number by
    // count, and stopping at a failed read. The section must be the company name section, because
    // the read callback casts its subsections to that type.
    void Run(cgRovat& section, bool formData = true)
    {
        cgEntryReading reading;
        reading.number = [this](int entry) { return numbers[size_t(entry)]; };
        reading.read = [this](int entry, cgAlrovat& alrovat) {
            // The entry is recorded and its index stored before the answer is given, so a failing
            // entry can still be recognised in the section afterwards.
            readOrder.push_back(entry);
            static_cast<cgCegnevAlrovat&>(alrovat).nev.SetValue(QString::number(entry), true);
            return std::find(failing.begin(), failing.end(), entry) == failing.end();
        };
        // Left unset for the other vocabulary, so dated stays empty in that mode.
        if (formData)
            reading.afterRead = [this](int entry, cgAlrovat&) { dated.push_back(entry); };
        reading.numberMissingByCount = formData;
        reading.stopOnFailure = formData;
        section.ReadEntries(int(numbers.size()), reading);
    }
};

// "sorszám" values and filling entries of the section's subsections, in order.
std::vector<std::pair<QString, QString>> Contents(const cgRovat& section)
{
    // Pairs the number text with the index of the entry that filled the subsection. When two
    // entries share a number, the index shows which one was kept.
    std::vector<std::pair<QString, QString>> out;
    for (const auto& alrovat : section.alrovats)
        out.emplace_back(alrovat->sorszam.value, static_cast<const cgCegnevAlrovat&>(*alrovat).nev.value);
    return out;
}

using Contents_t = std::vector<std::pair<QString, QString>>;

} // namespace

TEST(cgAlrovatTest, NamedAfterTheSectionPrefix)
{
    cgNyomtatvany root;
    struct Case { cgRovat* section; QString expected; };
    // The subsection takes over its section's prefix. A section without a prefix, or no section at
    // all, gives the plain name "Alrovat".
    const Case cases[] = {
        {&root.request.altalanosAdatok.kepviseletreJogosultak, u"r13:Alrovat"_s},
        {&root.request.altalanosAdatok.cegnev, u"r2:Alrovat"_s},
        {&root.request.cegformatolFuggoAdatok.reszvenyekSzamaNeverteke, u"r1010:Alrovat"_s},
        {&root.request.altalanosAdatok.cegHivatalosElektronikusElerhetosege, u"Alrovat"_s},
        {nullptr, u"Alrovat"_s},
    };
    for (const Case& c : cases) {
        // Creating a subsection needs a section, so the null case borrows the company name
        // section. The name expected there has no "r2:" prefix, which shows that it comes from
        // Bind and not from the section that created the object.
        std::unique_ptr<cgAlrovat> alrovat =
            (c.section ? c.section : &root.request.altalanosAdatok.cegnev)->CreateAlrovat();
        alrovat->Bind(c.section, false);
        EXPECT_EQ(alrovat->name, c.expected);
        EXPECT_EQ(alrovat->parent, c.section);
        EXPECT_FALSE(alrovat->alwaysWrite);
        EXPECT_EQ(alrovat->sorszam.name, u"sorszám"_s);
        EXPECT_TRUE(alrovat->sorszam.alwaysWrite);
        EXPECT_EQ(alrovat->valtozasIdopontja.name, u"vi:VáltozásIdőpontja"_s);
        EXPECT_EQ(alrovat->valtozasIdopontja.parent, alrovat.get());
    }
}

TEST(cgAlrovatTest, AttributesAreWrittenExactlyWhenTheyHaveValues)
{
    // Attributes go by a different rule than elements: having a value is enough, and the data mark
    // plays no part.
    cgNyomtatvany root;
    cgRovat& section = root.request.altalanosAdatok.cegnev;
    cgAlrovat& alrovat = section.AppendAlrovat(section.CreateAlrovat());
    alrovat.Bind(&section, false);
    // The number is flagged as always written, yet without a value it does not appear as an
    // attribute.
    EXPECT_EQ(WrittenAttributes(alrovat), QString());

    alrovat.sorszam.SetValue(u"3"_s, false);
    EXPECT_EQ(WrittenAttributes(alrovat), u" sorszám=\"3\""_s);
    // Set in another order than the expected text shows, to prove that the written order is fixed.
    // Index 1 is written as "igen" and index 0 as "nem".
    alrovat.modositva.SetIndex(1);
    alrovat.aktualisSorszam.SetValue(u"7"_s, true);
    alrovat.torolve.SetIndex(0);
    EXPECT_EQ(WrittenAttributes(alrovat),
              u" sorszám=\"3\" AktuálisSorszám=\"7\" Törölve=\"nem\" Módosítva=\"igen\""_s);

    // The section's number and heading are there without being set here; they come with the newly
    // built root.
    EXPECT_EQ(WrittenAttributes(section), u" rovat=\"2\" fejléc=\"A cég elnevezése\""_s);
}

TEST(cgAlrovatTest, SubsectionWritesItsChildrenInOrder)
{
    cgNyomtatvany root;
    cgRovat& section = root.request.altalanosAdatok.cegnev;
    auto& alrovat = static_cast<cgCegnevAlrovat&>(section.AppendAlrovat(section.CreateAlrovat()));
    alrovat.Bind(&section, false);
    alrovat.sorszam.SetValue(u"1"_s, false);
    // Nothing marked: the section is not written although "rovat" and "fejléc" have values.
    EXPECT_EQ(Written(section), QString());

    // Setting the date converts the dots to hyphens and also marks the item, which is what makes
    // the subsection and its section get written.
    alrovat.valtozasIdopontja.SetDate(u"2020.01.02"_s);
    // The given indent applies to the section, and each level below adds one space. Once the
    // subsection is written, its empty name appears too, as a closed element.
    EXPECT_EQ(Written(section, u"   "_s),
              u"   <r2:Cégnév rovat=\"2\" fejléc=\"A cég elnevezése\">\n"
              u"    <r2:Alrovat sorszám=\"1\">\n"
              u"     <nev:Név/>\n"
              u"     <vi:VáltozásIdőpontja>2020-01-02</vi:VáltozásIdőpontja>\n"
              u"    </r2:Alrovat>\n"
              u"   </r2:Cégnév>\n"_s);
}

TEST(cgRovatTest, NumberingAndOrdering)
{
    struct Case
    {
        const char* what;
        std::vector<std::optional<QString>> numbers;
        Contents_t expected;   // (sorszám, entry) in subsection order
    };
    const auto none = std::optional<QString>();
    // Order follows the integer at the start of the text, but the text itself is kept: "+2" sorts
    // as 2 and stays "+2". " 12abc" counts as 12, so it comes after "x", "0" and "-1", which are
    // unnumbered and keep their source order. With "3", "1" and a missing number, two are held, so
    // the missing one becomes 3 and replaces entry 0.
    const Case cases[] = {
        {"numbered entries are ordered", {u"3"_s, u"1"_s, u"2"_s},
         {{u"1"_s, u"1"_s}, {u"2"_s, u"2"_s}, {u"3"_s, u"0"_s}}},
        {"a later equal number replaces", {u"2"_s, u"2"_s}, {{u"2"_s, u"1"_s}}},
        {"unnumbered entries come first", {u"3"_s, QString(), u"1"_s},
         {{QString(), u"1"_s}, {u"1"_s, u"2"_s}, {u"3"_s, u"0"_s}}},
        {"a missing number counts on", {u"1"_s, u"2"_s, none},
         {{u"1"_s, u"0"_s}, {u"2"_s, u"1"_s}, {u"3"_s, u"2"_s}}},
        {"a missing number replaces an equal one", {u"3"_s, u"1"_s, none},
         {{u"1"_s, u"1"_s}, {u"3"_s, u"2"_s}}},
        {"text and zero numbers are unnumbered", {u"x"_s, u"0"_s, u" 12abc"_s, u"-1"_s},
         {{u"x"_s, u"0"_s}, {u"0"_s, u"1"_s}, {u"-1"_s, u"3"_s}, {u" 12abc"_s, u"2"_s}}},
        {"numbers compare as integers", {u"10"_s, u"9"_s, u"+2"_s},
         {{u"+2"_s, u"2"_s}, {u"9"_s, u"1"_s}, {u"10"_s, u"0"_s}}},
    };
    for (const Case& c : cases) {
        // A new root for each case, because a second read into the same section would append to
        // the first.
        cgNyomtatvany root;
        cgRovat& section = root.request.altalanosAdatok.cegnev;
        CReading reading;
        reading.numbers = c.numbers;
        reading.Run(section);
        EXPECT_EQ(Contents(section), c.expected) << c.what;
        for (const auto& alrovat : section.alrovats) {
            EXPECT_EQ(alrovat->parent, &section) << c.what;
            EXPECT_EQ(alrovat->name, u"r2:Alrovat"_s) << c.what;
            EXPECT_FALSE(alrovat->sorszam.hasData) << c.what;   // the number is set unmarked
        }
    }
}

TEST(cgRovatTest, FailingNumberedReadEndsTheSection)
{
    cgNyomtatvany root;
    cgRovat& section = root.request.altalanosAdatok.cegnev;
    CReading reading;
    // Numbers "" and "0" make entries 1 and 4 unnumbered, so they are read first. Then come number
    // 1 (entry 2) and number 2 (entry 3), whose failure ends the reading before number 3 (entry 0)
    // is reached.
    reading.numbers = {u"3"_s, QString(), u"1"_s, u"2"_s, u"0"_s};
    reading.failing = {1, 3};   // the unnumbered entry 1 and the number 2 answer false
    reading.Run(section);
    // Unnumbered entries are all read and dated whatever their answers; numbered 2 fails, stays
    // appended without a date, and 3 is dropped unread.
    EXPECT_EQ(Contents(section), (Contents_t{{QString(), u"1"_s}, {u"0"_s, u"4"_s}, {u"1"_s, u"2"_s}, {u"2"_s, u"3"_s}}));
    EXPECT_EQ(reading.readOrder, (std::vector<int>{1, 4, 2, 3}));
    EXPECT_EQ(reading.dated, (std::vector<int>{1, 4, 2}));
}

TEST(cgRovatTest, CompanyDataVocabularyNumbering)
{
    // The "a:" reader: a missing number stays empty, and every numbered entry is read.
    cgNyomtatvany root;
    cgRovat& section = root.request.altalanosAdatok.cegnev;
    CReading reading;
    // The entry without a number goes to the front with an empty number; counting would have made
    // it 2. Entry 2 fails although it is the first numbered one, and numbers 2 and 3 must still
    // follow it.
    reading.numbers = {u"2"_s, std::nullopt, u"1"_s, u"3"_s};
    reading.failing = {2};
    reading.Run(section, false);
    EXPECT_EQ(Contents(section),
              (Contents_t{{QString(), u"1"_s}, {u"1"_s, u"2"_s}, {u"2"_s, u"0"_s}, {u"3"_s, u"3"_s}}));
}

TEST(cgRovatTest, ReadingTwiceAppends)
{
    // Sorting and replacing work within one read only. The second read's "1" is put at the end,
    // after "2", and does not replace the "1" that is already there.
    cgNyomtatvany root;
    cgRovat& section = root.request.altalanosAdatok.cegnev;
    CReading first;
    first.numbers = {u"2"_s, u"1"_s};
    first.Run(section);
    CReading second;
    second.numbers = {u"1"_s};
    second.Run(section);
    EXPECT_EQ(Contents(section), (Contents_t{{u"1"_s, u"1"_s}, {u"2"_s, u"0"_s}, {u"1"_s, u"0"_s}}));
}

TEST(cgRovatTest, LeadingIntegers)
{
    struct Case { QString text; int value; };
    // Leading spaces and one sign are accepted, and reading stops at the first character that is
    // not a digit, so "  7x" gives 7. Text without leading digits gives 0, the same as a real
    // zero. Values out of range are held at the nearest int limit instead of wrapping round, and
    // the last two cases hit the limits exactly.
    const Case cases[] = {
        {u"12"_s, 12}, {u"  7x"_s, 7}, {u"-4"_s, -4}, {u"+5"_s, 5}, {u"x5"_s, 0}, {QString(), 0},
        {u"-"_s, 0}, {u"99999999999"_s, INT_MAX}, {u"-99999999999"_s, INT_MIN}, {u"2147483647"_s, INT_MAX},
        {u"-2147483648"_s, INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadLeadingInt(c.text), c.value) << c.text.toStdString();
}
