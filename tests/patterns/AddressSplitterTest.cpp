// The address splitter with the shipped pattern files: a table of real-world address forms,
// the final check, and robustness against hostile input.

#include "patterns/CAddressSplitter.h"
#include "patterns/CharClasses.h"
#include "platform/AppServices.h"
#include "platform/HeadlessAppServices.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One row of the table: an address, the return value expected for it and its ten expected parts.
// The parts stand in the order of the array from CTagoltcimParts::Parts(), because ExpectCase
// compares them index by index.
struct AddressCase
{
    const char16_t* address;
    // The parts are compared whatever this says, so a row with false still pins the partial split:
    // "Duna promenád 5." keeps the postal code, the town and the number 5, while the street name
    // and its kind stay empty.
    bool understood;
    // Irsz, Hely, Ker, Terület, Jelleg, Hsz, Épület, Lépcsőház, Szint, Ajtó
    const char16_t* parts[10];
};

const AddressCase kCases[] = {
    {u"1055 Budapest, Falk Miksa utca 1.", true, {u"1055", u"Budapest", u"", u"Falk Miksa", u"utca", u"1", u"", u"", u"", u""}},
    {u"1137 Budapest, Szent István krt. 12. II. em. 5.", true, {u"1137", u"Budapest", u"", u"Szent István", u"körút", u"12", u"", u"", u"II", u"5"}},
    {u"1137 Budapest XIII. kerület, Pozsonyi út 3.", true, {u"1137", u"Budapest", u"XIII", u"Pozsonyi", u"út", u"3", u"", u"", u"", u""}},
    {u"Budapest V. ker., Kossuth Lajos tér 1-3.", true, {u"", u"Budapest", u"V", u"Kossuth Lajos", u"tér", u"1-3", u"", u"", u"", u""}},
    {u"Budapest XIII., Váci út 45/B", true, {u"", u"Budapest", u"XIII", u"Váci", u"út", u"45/B", u"", u"", u"", u""}},
    {u"Budapest, 13. kerület, Hegedűs Gyula u. 7/b", true, {u"", u"Budapest", u"13", u"Hegedűs Gyula", u"utca", u"7/b", u"", u"", u"", u""}},
    {u"6720 Szeged, Tisza Lajos krt. 54.", true, {u"6720", u"Szeged", u"", u"Tisza Lajos", u"körút", u"54", u"", u"", u"", u""}},
    {u"H-4024 Debrecen, Piac utca 20. fsz. 2.", true, {u"4024", u"Debrecen", u"", u"Piac", u"utca", u"20", u"", u"", u"fsz", u"2"}},
    {u"7621 Pécs, Király u. 12. 3. em. 4.", true, {u"7621", u"Pécs", u"", u"Király", u"utca", u"12", u"", u"", u"3", u"4"}},
    {u"9021 Győr, Baross Gábor út 8. földszint 1.", true, {u"9021", u"Győr", u"", u"Baross Gábor", u"út", u"8", u"", u"", u"földszint", u"1"}},
    {u"2400 Dunaújváros, Béke ltp. 4. B ép. II. lph. 3. em. 12.", true, {u"2400", u"Dunaújváros", u"", u"Béke", u"lakótelep", u"4", u"B", u"II", u"3", u"12"}},
    {u"3525 Miskolc, Széchenyi István út 3-5. 2. em. 7. ajtó", true, {u"3525", u"Miskolc", u"", u"Széchenyi István", u"út", u"3-5", u"", u"", u"2", u"7"}},
    {u"1011 Budapest, Fő utca 2. 1/3.", true, {u"1011", u"Budapest", u"", u"Fő", u"utca", u"2", u"", u"", u"1", u"3"}},
    {u"8000 Székesfehérvár, hrsz. 1234/5", true, {u"8000", u"Székesfehérvár", u"", u"", u"hrsz.", u"1234/5", u"", u"", u"", u""}},
    {u"8000 Székesfehérvár, 1234/5. hrsz.", true, {u"8000", u"Székesfehérvár", u"", u"1234/5", u"hrsz.", u"??", u"", u"", u"", u""}},
    {u"1364 Budapest, Pf. 123", true, {u"1364", u"Budapest", u"", u"Pf.", u"", u"123", u"", u"", u"", u""}},
    {u"1364 Pf. 123", true, {u"1364", u"", u"", u"Pf.", u"", u"123", u"", u"", u"", u""}},
    {u"5600 Békéscsaba, Andrássy út 12/A. B lépcsőház 3. emelet 9.", true, {u"5600", u"Békéscsaba", u"", u"Andrássy", u"út", u"12/A", u"", u"B", u"3", u"9"}},
    {u"8200 Veszprém, Óváros tér 9.", true, {u"8200", u"Veszprém", u"", u"Óváros", u"tér", u"9", u"", u"", u"", u""}},
    {u"1021 Budapest, Hűvösvölgyi út 54.", true, {u"1021", u"Budapest", u"", u"Hűvösvölgyi", u"út", u"54", u"", u"", u"", u""}},
    {u"1146 Budapest, Dózsa György út 1", true, {u"1146", u"Budapest", u"", u"Dózsa György", u"út", u"1", u"", u"", u"", u""}},
    {u"1051 Budapest, Széchenyi István tér 7-8.", true, {u"1051", u"Budapest", u"", u"Széchenyi István", u"tér", u"7-8", u"", u"", u"", u""}},
    {u"1054 Budapest, Szabadság tér 7. III. emelet", true, {u"1054", u"Budapest", u"", u"Szabadság", u"tér", u"7", u"", u"", u"III", u""}},
    {u"1093 Budapest, Közraktár utca 4-6. félemelet 2.", true, {u"1093", u"Budapest", u"", u"Közraktár", u"utca", u"4-6", u"", u"", u"félemelet", u"2"}},
    {u"1122 Budapest, Városmajor utca 12. mfsz. 1.", true, {u"1122", u"Budapest", u"", u"Városmajor", u"utca", u"12", u"", u"", u"mfsz", u"1"}},
    {u"2000 Szentendre, Dumtsa Jenő utca 5.", true, {u"2000", u"Szentendre", u"", u"Dumtsa Jenő", u"utca", u"5", u"", u"", u"", u""}},
    // Kinds from the complete list of public-place kinds.
    {u"2000 Szentendre, Duna korzó 5.", true, {u"2000", u"Szentendre", u"", u"Duna", u"korzó", u"5", u"", u"", u"", u""}},
    {u"1087 Budapest, Kerepesi út 2-6. pályaudvar", false, {u"1087", u"Budapest", u"", u"Kerepesi", u"út", u"2-6", u"", u"", u"", u""}},
    {u"6725 Szeged, Kálvária sugárút 3.", true, {u"6725", u"Szeged", u"", u"Kálvária", u"sugárút", u"3", u"", u"", u"", u""}},
    {u"3300 Eger, Egészségház lakónegyed 4.", true, {u"3300", u"Eger", u"", u"Egészségház", u"lakónegyed", u"4", u"", u"", u"", u""}},
    // An unknown public-place type: the name stays uncovered, so the address is not understood.
    {u"2000 Szentendre, Duna promenád 5.", false, {u"2000", u"Szentendre", u"", u"", u"", u"5", u"", u"", u"", u""}},
    // A street address with a land-registry number behind it splits into its street parts;
    // the number is left over, so the address is not taken as understood.
    {u"8000 Székesfehérvár, Budai út 12. hrsz. 3456/7", false, {u"8000", u"Székesfehérvár", u"", u"Budai", u"út", u"12", u"", u"", u"", u""}},
    {u"4400 Nyíregyháza, Kossuth tér 1.", true, {u"4400", u"Nyíregyháza", u"", u"Kossuth", u"tér", u"1", u"", u"", u"", u""}},
    {u"6000 Kecskemét, Széchenyi sétány 2.", true, {u"6000", u"Kecskemét", u"", u"Széchenyi", u"sétány", u"2", u"", u"", u"", u""}},
    {u"6000 Kecskemét, Katona József tér 3. 2. ép. 1. lh. fszt. 3.", true, {u"6000", u"Kecskemét", u"", u"Katona József", u"tér", u"3", u"2", u"1", u"fszt", u"3"}},
    {u"1112 Budapest, Budaörsi út 153. A épület", true, {u"1112", u"Budapest", u"", u"Budaörsi", u"út", u"153", u"A", u"", u"", u""}},
    {u"1024 Budapest, Margit krt. 43-45. 4. em. 15", true, {u"1024", u"Budapest", u"", u"Margit", u"körút", u"43-45", u"", u"", u"4", u"15"}},
    {u"1051 Budapest, Belgrád rakpart 3.", true, {u"1051", u"Budapest", u"", u"Belgrád", u"rakpart", u"3", u"", u"", u"", u""}},
    {u"1016 Budapest, Krisztina krt. 99.", true, {u"1016", u"Budapest", u"", u"Krisztina", u"körút", u"99", u"", u"", u"", u""}},
    {u"1121 Budapest, Normafa út 12/C", true, {u"1121", u"Budapest", u"", u"Normafa", u"út", u"12/C", u"", u"", u"", u""}},
    {u"1143 Budapest, Stefánia út 12. 1. emelet 1.", true, {u"1143", u"Budapest", u"", u"Stefánia", u"út", u"12", u"", u"", u"1", u"1"}},
    {u"1071 Budapest, Városligeti fasor 3.", true, {u"1071", u"Budapest", u"", u"Városligeti", u"fasor", u"3", u"", u"", u"", u""}},
    {u"6640 Csongrád, Bokros dűlő 12.", true, {u"6640", u"Csongrád", u"", u"Bokros", u"dűlő", u"12", u"", u"", u"", u""}},
    {u"6100 Kiskunfélegyháza, Galambos tanya 15.", true, {u"6100", u"Kiskunfélegyháza", u"", u"Galambos", u"tanya", u"15", u"", u"", u"", u""}},
    {u"2030 Érd, Fácán köz 4.", true, {u"2030", u"Érd", u"", u"Fácán", u"köz", u"4", u"", u"", u"", u""}},
    {u"2083 Solymár, Hősök sora 2", true, {u"2083", u"Solymár", u"", u"Hősök", u"sora", u"2", u"", u"", u"", u""}},
    {u"9400 Sopron, Várkerület 5.", false, {u"9400", u"Sopron", u"", u"", u"", u"5", u"", u"", u"", u""}},
    {u"9400 Sopron, 5.", true, {u"9400", u"Sopron", u"", u"", u"", u"5", u"", u"", u"", u""}},
    {u"Fő utca 1.", true, {u"", u"??", u"", u"Fő", u"utca", u"1", u"", u"", u"", u""}},
    {u"H-1137 Bp. XIII., Pannónia u. 10. 2/7.", true, {u"1137", u"Bp.", u"XIII", u"Pannónia", u"utca", u"10", u"", u"", u"2", u"7"}},
    {u"ABC 1055 Budapest", false, {u"", u"ABC", u"", u"", u"", u"1055", u"", u"", u"", u""}},
    {u"3300 Eger, Dobó István tér 2. I. emelet 3/A", true, {u"3300", u"Eger", u"", u"Dobó István", u"tér", u"2", u"", u"", u"I", u"3/A"}},
    {u"1106 Budapest, Jászberényi út 24-36. C épület II. lépcsőház 4. em. 12.", true, {u"1106", u"Budapest", u"", u"Jászberényi", u"út", u"24-36", u"C", u"II", u"4", u"12"}},
    {u"7400 Kaposvár, Fő utca", true, {u"7400", u"Kaposvár", u"", u"Fő", u"utca", u"??", u"", u"", u"", u""}},
    {u"Szeged", true, {u"", u"Szeged", u"", u"??", u"??", u"??", u"", u"", u"", u""}},
    {u"1134 Budapest, Dévai utca 26-28. 5. em. 17.", true, {u"1134", u"Budapest", u"", u"Dévai", u"utca", u"26-28", u"", u"", u"5", u"17"}},
    {u"8230 Balatonfüred, Tagore sétány 1.", true, {u"8230", u"Balatonfüred", u"", u"Tagore", u"sétány", u"1", u"", u"", u"", u""}},
    {u"1139 Budapest, Váci út 99. ép. B", true, {u"1139", u"Budapest", u"", u"Váci", u"út", u"99", u"B", u"", u"", u""}},
    {u"  1052 Budapest,   Párizsi   utca 6/A  ", true, {u"1052", u"Budapest", u"", u"Párizsi", u"utca", u"6/A", u"", u"", u"", u""}},
    {u"1052 Budapest, Párizsi utca 6. valami", false, {u"1052", u"Budapest", u"", u"Párizsi", u"utca", u"6", u"", u"", u"", u""}},
};

// Runs each test with its own headless application services and puts the former ones back
// afterwards. gtest builds a new fixture for each test, so message boxes recorded in one test
// cannot show up in another.
class AddressSplitterTest : public ::testing::Test
{
protected:
    void SetUp() override { m_previous = platform::SetAppServices(&m_services); }
    void TearDown() override
    {
        // Has to happen before the fixture is destroyed, as the program-wide pointer would
        // otherwise point to the dead m_services.
        platform::SetAppServices(m_previous);
        // Undoes the separators set by SameResultsWithTabAsBlank; the test that expects TAB to be
        // no blank would otherwise depend on the order of the tests.
        ResetCharClasses();
    }
    platform::CHeadlessAppServices m_services;
    platform::IAppServices* m_previous = nullptr;
};

// Splits one address and compares the return value and the ten parts. The checks are EXPECT ones,
// so a wrong return value does not hide the parts, and a failing row does not stop the rows behind
// it.
void ExpectCase(CAddressSplitter& splitter, const AddressCase& c)
{
    // A new object for each row, so nothing left from the previous address can pass for a result.
    CTagoltcimParts parts;
    const QString address = QString::fromUtf16(c.address);
    SCOPED_TRACE(address.toStdString());
    EXPECT_EQ(splitter.SplitAddress(address, parts), c.understood);
    const QString* got = parts.Parts();
    static const char* names[] = {"Irsz", "Hely", "Ker", "Terulet", "Jelleg", "Hsz", "Epulet", "Lepcsohaz", "Szint", "Ajto"};
    // Count may not exceed ten here: the names and the expected parts both hold ten entries and
    // would be read past their end. Whoever adds a part has to extend both, and the rows of the
    // table.
    for (int i = 0; i < CTagoltcimParts::Count; ++i)
        EXPECT_EQ(got[i], QString::fromUtf16(c.parts[i])) << names[i];
}

} // namespace

// A message box during loading would be recorded by the headless services, so an empty record
// shows that reading the files raised no complaint.
TEST_F(AddressSplitterTest, ShippedFilesLoadWithoutMessages)
{
    CAddressSplitter splitter(QStringLiteral(QUILLON_PATTERN_FOLDER));
    // Lower bounds and not exact counts, so patterns and conversions can be added to the files
    // without touching this test.
    EXPECT_GT(splitter.PatternCount(), 10);
    EXPECT_GT(splitter.Conversions().Count(), 10);
    EXPECT_TRUE(m_services.MessageBoxes().empty());
}

TEST_F(AddressSplitterTest, RealWorldAddresses)
{
    // One splitter serves the whole table, so a row also fails if an earlier address leaves
    // something behind in it that changes the result.
    CAddressSplitter splitter(QStringLiteral(QUILLON_PATTERN_FOLDER));
    for (const AddressCase& c : kCases)
        ExpectCase(splitter, c);
}

// The result must not depend on whether TAB is one of the program-wide blanks.
TEST_F(AddressSplitterTest, SameResultsWithTabAsBlank)
{
    // Set before the splitter is built: an expression with \s in brackets takes the blanks at the
    // moment it is compiled, and a later change would not reach it.
    CSearchPatterns::SetSeparators(CAddressSplitter::kSeparators);
    CAddressSplitter splitter(QStringLiteral(QUILLON_PATTERN_FOLDER));
    for (const AddressCase& c : kCases)
        ExpectCase(splitter, c);
    CTagoltcimParts parts;
    // A TAB separates words here as a space does, so the street name ends before "utca" and comes
    // out without the TAB.
    EXPECT_TRUE(splitter.SplitAddress(u"1055 Budapest,\tFalk Miksa\tutca 1.", parts));
    EXPECT_EQ(parts.Terulet, u"Falk Miksa"_s);
}

TEST_F(AddressSplitterTest, ConstructingDoesNotChangeProgramWideBlanks)
{
    const QString before = BlankChars();
    const unsigned generation = CharClassGeneration();
    CAddressSplitter splitter(QStringLiteral(QUILLON_PATTERN_FOLDER));
    EXPECT_EQ(BlankChars(), before);
    EXPECT_EQ(CharClassGeneration(), generation);
    // Holds only with the initial tables, where TAB is no blank, so the tests before this one have
    // to leave them reset.
    EXPECT_FALSE(IsBlankChar(u'\t'));
}

TEST_F(AddressSplitterTest, EmptyAndSeparatorOnlyAddresses)
{
    CAddressSplitter splitter(QStringLiteral(QUILLON_PATTERN_FOLDER));
    CTagoltcimParts parts;
    EXPECT_TRUE(splitter.SplitAddress(u"", parts));
    EXPECT_EQ(parts.Hely, u"??"_s);
    EXPECT_TRUE(parts.Irsz.isEmpty());
    EXPECT_TRUE(splitter.SplitAddress(u", .", parts));
    EXPECT_EQ(parts.Terulet, u"??"_s);
}

TEST_F(AddressSplitterTest, MissingFilesRecogniseNothing)
{
    testsupport::CTempFolder folder;
    // The temporary folder exists but nothing creates "nincs" in it, so the splitter looks for its
    // files in a folder that is not there.
    CAddressSplitter splitter(folder.Path(u"nincs"_s));
    EXPECT_EQ(splitter.PatternCount(), 0);
    CTagoltcimParts parts;
    EXPECT_FALSE(splitter.SplitAddress(u"1055 Budapest, Fő utca 1.", parts));
    EXPECT_EQ(parts.Hely, u"??"_s);
    // Understood even with no patterns: the answer depends on text left over, and separators leave
    // none.
    EXPECT_TRUE(splitter.SplitAddress(u" , ", parts));
}

// Long and hostile input runs through without crashing and is refused or split.
TEST_F(AddressSplitterTest, HostileInput)
{
    CAddressSplitter splitter(QStringLiteral(QUILLON_PATTERN_FOLDER));
    CTagoltcimParts parts;
    // A street name of 5000 letters, which has to come back whole and not cut at some buffer size.
    const QString longStreet = u"1055 Budapest, "_s + QString(5000, u'A') + u" utca 1."_s;
    EXPECT_TRUE(splitter.SplitAddress(longStreet, parts));
    EXPECT_EQ(parts.Terulet.size(), 5000);
    // 4000 characters of numbers joined by slashes and hyphens, which can be grouped in many ways.
    // The outcome is not checked, only that the call comes back.
    const QString repeated = QString(u"1/2-3/4 "_s).repeated(500);
    splitter.SplitAddress(repeated, parts);
    QString binary = u"?\uFFFF?x? utca 1."_s;
    // The question marks at 0, 2 and 4 are placeholders. After the replacements the text begins
    // with U+0000, U+FFFF, U+D800, "x" and U+0000; the high surrogate is followed by "x" and so
    // stays unpaired.
    binary[0] = QChar(0);
    binary[2] = QChar(0xD800);
    binary[4] = QChar(0);
    splitter.SplitAddress(binary, parts);
    const QString dots = QString(3000, u'.');
    EXPECT_TRUE(splitter.SplitAddress(dots, parts));
}
