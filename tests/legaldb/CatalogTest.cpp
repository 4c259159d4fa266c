// The library start over installation trees written by the tests: product loaders, update
// folders, the title pass and its pair rules, the library state and its shutdown.
#include "ContentsTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using legaldbtest::CInstall;
using legaldbtest::TitleHeader;

namespace {

// One database of an installation tree.
struct DbSpec
{
    // Braces with a bare number, such as {16}, are enough for a test that cares just about
    // numbers. The default version 75 is high enough for WriteDbFiles to write a title count and a
    // numbered .dat date file.
    DbSpec(int n, int v = 75, std::string e = {}, bool upper = false, bool date = true)
        : number(n), version(v), extra(std::move(e)), upperCase(upper), dateFile(date)
    {
    }
    int number;
    int version;
    std::string extra; // further description lines, "\r\n"-separated
    bool upperCase;
    bool dateFile;
    // Not a constructor parameter, so a database written through DbSpec declares 10 titles, the
    // count the tests expect. It reaches the file from version 74 on.
    int titles = 10;
};

// The folder number is not padded while the file names inside are: database 5 lies in db5/ as
// 05cimmut.mn1.
std::string DbFolder(int number)
{
    return "db" + std::to_string(number) + "/";
}

// Writes the title index and date file of the database into folder (relative to the root).
void WriteDbFiles(const CInstall& dir, const std::string& folder, const DbSpec& db)
{
    char name[64];
    // "%.2d" pads to at least two digits and does not cut longer numbers: 5 gives 05cimmut.mn1,
    // 150 gives 150cimmut.mn1.
    std::snprintf(name, sizeof name, db.upperCase ? "%.2dCIMMUT.MN1" : "%.2dcimmut.mn1", db.number);
    // Below version 74 the header gets -1 instead of a title count. The text after the header is 8
    // bytes long, and TitleHeaders relies on that length when it expects the file size as the
    // count of a version 70 database.
    dir.Write(folder + name, TitleHeader(db.version, db.version >= 74 ? db.titles : -1) + "titles\r\n");
    // Returning here leaves a date file from an earlier call in place. A test that wants the file
    // missing must therefore use a number whose folder never had one, as PairRules does with
    // database 4.
    if (!db.dateFile)
        return;
    // The date file's name depends on the version: for database 5, versions up to 9 use "datum",
    // 10 to 15 use "05datum", and from 16 on "05datum.dat". FileNames expects the same names from
    // xl_datum_name for versions 5, 12 and 20.
    if (db.version <= 9)
        std::strcpy(name, db.upperCase ? "DATUM" : "datum");
    else if (db.version <= 15)
        std::snprintf(name, sizeof name, "%.2ddatum", db.number);
    else
        std::snprintf(name, sizeof name, db.upperCase ? "%.2dDATUM.DAT" : "%.2ddatum.dat", db.number);
    // The part from "#" on must not reach the label: the tests expect a date_label of
    // "2024.03.01".
    dir.Write(folder + name, "2024.03.01#release\r\n");
}

// The description block of the database, its folder under the root.
std::string DbBlock(const CInstall& dir, const DbSpec& db)
{
    // The extra lines come after the generated ones, so a DATABASENAME in extra follows the
    // default name. PairRules names database 98 that way.
    std::string block = "DATABASENO=" + std::to_string(db.number) + "\r\nDATABASENAME=Adatbazis " +
                        std::to_string(db.number) + "\r\nCIMDIR=" + dir.Path(DbFolder(db.number)) + "\r\n";
    if (!db.extra.empty())
        block += db.extra + "\r\n";
    return block;
}

// Lists the numbers in catalog order, so a comparison checks the order as well as the contents.
// Entries with number -1 are empty slots. It reads xl_catalog directly and needs an allocated
// catalog, which a start with an unknown product code does not leave behind.
std::vector<int> Numbers()
{
    std::vector<int> numbers;
    for (int i = 0; i < xl_catalog_size; ++i) {
        if (xl_catalog[i]->number != -1)
            numbers.push_back(xl_catalog[i]->number);
    }
    return numbers;
}

// The library keeps its state in globals, so each test is framed by xl_init and xl_shutdown. Flags
// such as xl_flag_current that a test sets by hand are put back within the test where later steps
// depend on them.
class LegalDbCatalog : public ::testing::Test
{
protected:
    void SetUp() override { xl_init(); }
    // Runs even when the test has already shut the library down; RowCacheAndRowFiles checks that a
    // second shutdown does no harm.
    void TearDown() override { xl_shutdown(0); }

    // Writes the databases and a description file naming them; returns its path.
    std::string Install(const std::string& file, const std::vector<DbSpec>& dbs, const std::string& head = {})
    {
        // The medium and the temporary folder are both placed inside the test's own tree, so a
        // test puts files "on the CD" by writing below cd/.
        std::string text = "CDDRIVE=" + m_dir.Path("cd") + "\r\nTMPDIR=" + m_dir.Path("tmp") + "\r\n" + head;
        for (const DbSpec& db : dbs) {
            // The order of dbs becomes the order of the blocks in the file, and so the order
            // Numbers() reports for the entries that stay.
            WriteDbFiles(m_dir, DbFolder(db.number), db);
            text += DbBlock(m_dir, db);
        }
        return m_dir.Write("prog/" + file, QByteArray::fromStdString(text));
    }

    // Starts the library with the same folder as program and data folder, so the main file is not
    // read a second time from a data folder. Tests that need two folders, null output pointers or
    // another last argument call xl_begin_ini themselves.
    int Start(int code, const std::string& arg = "database.ini", int current = 0, int edition = 0)
    {
        const std::string prog = m_dir.Path("prog");
        return xl_begin_ini(code, 1000, 0, arg.c_str(), prog.c_str(), prog.c_str(), &m_pictures4, &m_pictures3,
                            &m_current, edition, 0, "", current, 1, 0);
    }

    // Reads one description file (tag as given, special flag 0) and runs the title pass.
    int Pass(const std::vector<DbSpec>& dbs, int skip66 = 0, int tag = 0, int special = 0)
    {
        // Carries out by hand the part of a start that reads one file and applies the pair rules,
        // without product files or placeholders. The result is that of xl_title_pass; -9 means
        // that a step before it failed, and cannot be mistaken for the 0 or 1 the tests expect.
        const std::string path = Install("pass.ini", dbs);
        xl_max_format_version = 1000;
        if (xl_setup_memory(0) != 0)
            return -9;
        xl_reset_catalog();
        // The fill position is the last used slot, so -1 puts the first database into slot 0.
        // MissingEntriesStopAtAFullCatalog shows the same step: from 16 the next entry goes to 17.
        xl_fill_pos = -1;
        if (xl_read_description(path.c_str(), 1, 9999, 0, special, 0, 0, tag, nullptr, "/") != 0)
            return -9;
        return xl_title_pass(skip66, 0);
    }

    CInstall m_dir;
    // Started at -1 so that a test can tell a 0 written by the start from a value left untouched.
    int m_pictures4 = -1, m_pictures3 = -1, m_current = -1;
};

TEST_F(LegalDbCatalog, UnknownProductCodes)
{
    for (int code : {99, 128, 0, -1})
        EXPECT_EQ(Start(code), -1) << code;
    EXPECT_EQ(xl_catalog, nullptr);
    EXPECT_STREQ(xl_lock_name, "kestrin.lck");
    // The code is still unknown, yet the lock name and the output values are set: edition 1
    // selects the "dvd" name and reports the current flag as 1 although 0 was passed.
    Start(99, "database.ini", 0, 1);
    EXPECT_STREQ(xl_lock_name, "dvdkestrin.lck");
    EXPECT_EQ(m_current, 1);
    EXPECT_EQ(m_pictures4, 0);
}

TEST_F(LegalDbCatalog, CatalogOfTheMainProduct)
{
    // Databases 1 and 3 share version 81 because 3 is dropped when its version differs from that
    // of 1. Database 5 has an old version and SELECT=NO, 7 has upper-case file names, and 8 lacks
    // its date file.
    Install("database.ini",
            {{1, 81}, {3, 81}, {5, 20, "SELECT=NO"}, {7, 75, "", true}, {8, 75, "", false, false}, {90, 75}});
    // Product files: one present, one falling back to its demonstration variant.
    WriteDbFiles(m_dir, DbFolder(40), {40, 75});
    m_dir.Write("prog/jogszabaly.ini", QByteArray::fromStdString(DbBlock(m_dir, {40, 75})));
    WriteDbFiles(m_dir, DbFolder(150), {150, 75});
    // No kommentar.ini is written, so the loader has to take the demonstration file. Its database
    // is then marked with load_tag 1, which is checked below.
    m_dir.Write("prog/kommentar_demo.ini", QByteArray::fromStdString(DbBlock(m_dir, {150, 75})));
    WriteDbFiles(m_dir, DbFolder(315), {315, 75});
    m_dir.Write("prog/ceg314.ini", QByteArray::fromStdString(DbBlock(m_dir, {315, 75})));
    WriteDbFiles(m_dir, DbFolder(85), {85, 75});
    m_dir.Write("prog/sajat.ini", QByteArray::fromStdString(DbBlock(m_dir, {85, 75})));
    m_dir.Write("prog/kepek.ini", QByteArray::fromStdString("BITMAPDIR4=" + m_dir.Path("pic4")));
    // The medium holds the collection as database 0.
    m_dir.Write("cd/torvtar/cimmut.mn1", TitleHeader(5));
    m_dir.Write("cd/torvtar/torvtar/cimmut.mn1", TitleHeader(5));
    // The header of database 0 says version 5, so its date file is the plain "datum" without
    // number or extension. The text is in a single-byte code page, where \xE1 is one character,
    // and this matters for the cut label below.
    m_dir.Write("cd/torvtar/torvtar/datum", "2024. m\xE1rcius 1. kiad\xE1s#x\r\n");

    ASSERT_EQ(Start(100), 0);
    // kepek.ini names a folder for BITMAPDIR4 alone, so one picture flag is 1 and the other 0.
    EXPECT_EQ(m_pictures4, 1);
    EXPECT_EQ(m_pictures3, 0);
    // Database 8 has no date file; 90 (80..98) comes from the second reading of the main file.
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 3, 5, 7, 40, 55, 150, 11, 315, 90, 85, 0}));
    // Slots are looked up by number, since dropped databases and placeholders shift the positions.
    const int five = xl_find_index(5);
    EXPECT_EQ(xl_catalog[five]->format_version, 20);
    EXPECT_EQ(xl_catalog[five]->selected, 0);
    EXPECT_STREQ(xl_catalog[five]->date_label, "2024.03.01");
    EXPECT_EQ(xl_catalog[xl_find_index(7)]->title_count, 10); // upper-case files found
    EXPECT_EQ(xl_catalog[xl_find_index(150)]->load_tag, 1);
    const xl_catalog_entry* placeholder = xl_catalog[xl_find_index(55)];
    EXPECT_STREQ(placeholder->name, "Birosagi hatarozatok");
    EXPECT_STREQ(placeholder->date_label, "Nincs telepitve");
    EXPECT_EQ(placeholder->install_state, 1);
    const xl_catalog_entry* eleven = xl_catalog[xl_find_index(11)];
    // The two placeholders differ: 55 has state 1 and a "not installed" label, 11 has state 2 and
    // an empty label.
    EXPECT_EQ(eleven->install_state, 2);
    EXPECT_STREQ(eleven->date_label, "");
    const xl_catalog_entry* zero = xl_catalog[xl_find_index(0)];
    EXPECT_STREQ(zero->name, "CD-lemez 2024. m\xE1rciu"); // twelve characters of the label
    EXPECT_STREQ(zero->short_name, "CD-lemez");
    EXPECT_STREQ(xl_get_cim_dir(xl_find_index(0)), m_dir.Path("cd/torvtar/torvtar/").c_str());
    // Library folders.
    EXPECT_STREQ(xl_prog_dir, m_dir.Path("prog/").c_str());
    EXPECT_STREQ(xl_tmp_dir, m_dir.Path("tmp/").c_str());
    // The test wrote none of these; the start creates the comment files and the fontos entry in
    // the temporary folder.
    EXPECT_TRUE(m_dir.Exists("tmp/comment/comment16.idx"));
    EXPECT_TRUE(m_dir.Exists("tmp/comment/comment16.dat"));
    EXPECT_TRUE(m_dir.Exists("tmp/fontos"));
}

TEST_F(LegalDbCatalog, StartOpensSubjectListsAndSwitchesTheIndexCacheOff)
{
    Install("database.ini", {{5, 75}});
    for (const std::string ext : {"lst", "ptr", "abc"})
        m_dir.Write(DbFolder(5) + "05mutato." + ext, legaldbtest::ReadAll(legaldbtest::Fixture("subjects/05mutato." + ext)));
    // An old cache file is put in place first, so that the check at the end proves the start
    // removed the folder.
    m_dir.Write("tmp/idxcache/old.idx", "x");
    const std::string prog = m_dir.Path("prog");
    // Called directly because Start passes 0 as the last argument, and this test needs 1.
    ASSERT_EQ(xl_begin_ini(100, 1000, 0, "database.ini", prog.c_str(), prog.c_str(), &m_pictures4, &m_pictures3,
                           &m_current, 0, 0, "", 0, 1, 1),
              0);
    const xl_catalog_entry* five = xl_catalog[xl_find_index(5)];
    ASSERT_EQ(five->subject_list.size(), 3u);
    EXPECT_EQ(five->subject_list[1].text, "Csod");
    EXPECT_EQ(five->lst_list.size(), 3u);
    EXPECT_FALSE(m_dir.Exists("tmp/idxcache"));
}

TEST_F(LegalDbCatalog, DatabasesReadFromTheMedium)
{
    // Product 101 forces every "CDROM" line to YES: such a database is read from the medium
    // unless the installed copy matches it.
    Install("kestrin101.ini", {{5, 75, "CDROM=NO"}, {6, 75, "CDROM=NO"}, {7, 75, "CDROM=NO"}, {8, 75}});
    // The medium has its own description with backslash paths relative to its root. The library
    // must join them to the CD folder and turn the separators round.
    m_dir.Write("cd/kestrin101.ini", "DATABASENO=5\r\nCIMDIR=\\DB05\r\nDATABASENO=6\r\nCIMDIR=\\DB06\r\n"
                                     "DATABASENO=7\r\nCIMDIR=\\DB07\r\n");
    // Version 80 with 3 titles and a longer text differs from the installed version 75, so
    // database 5 must be taken from the medium with the medium's version, count and date.
    m_dir.Write("cd/DB05/05CIMMUT.MN1", TitleHeader(80, 3) + "more titles on the medium\r\n");
    m_dir.Write("cd/DB05/05DATUM.DAT", "2025.01.01#medium\r\n");
    // Written by the same helper from the same values as the installed copy, so the two match and
    // database 6 stays in its installed folder.
    WriteDbFiles(m_dir, "cd/DB06/", {6, 75});
    ASSERT_EQ(Start(101), 0);
    EXPECT_EQ(Numbers(), (std::vector<int>{5, 6, 8})); // 7 is missing on the medium, 8 has no CDROM line
    const int five = xl_find_index(5);
    // The path comes out in lower case although the folder was created as DB05, so the files must
    // have been found without regard to case.
    EXPECT_STREQ(xl_get_cim_dir(five), m_dir.Path("cd/db05/").c_str());
    EXPECT_STREQ(xl_get_dat_dir(five), m_dir.Path("cd/db05/").c_str());
    EXPECT_EQ(xl_catalog[five]->format_version, 80);
    EXPECT_EQ(xl_catalog[five]->title_count, 3);
    EXPECT_STREQ(xl_catalog[five]->date_label, "2025.01.01");
    EXPECT_STREQ(xl_get_cim_dir(xl_find_index(6)), m_dir.Path(DbFolder(6)).c_str());
}

TEST_F(LegalDbCatalog, MissingMarkerForcesReadingFromTheMedium)
{
    // Without the marker file the database counts as one on the medium, where it is missing.
    Install("kestrin103.ini", {{5, 75, "CDROM=NO"}});
    // Nothing was written below cd/ in this test, so a database looked for on the medium is
    // dropped.
    ASSERT_EQ(Start(103), 0);
    EXPECT_EQ(Numbers(), (std::vector<int>{}));
    // An empty marker is enough, as its presence is what counts. The CDROM=NO line then holds, and
    // the entry's cdrom flag is 0.
    m_dir.Write("prog/kestrin103.jel", "");
    ASSERT_EQ(Start(103), 0);
    EXPECT_EQ(Numbers(), (std::vector<int>{5}));
    EXPECT_EQ(xl_catalog[0]->cdrom, 0);
    // Product 122 reads the file named by the argument.
    Install("sajat_termek.ini", {{7, 75}});
    ASSERT_EQ(Start(122, "sajat_termek.ini"), 0);
    EXPECT_EQ(Numbers(), (std::vector<int>{7}));
}

TEST_F(LegalDbCatalog, MainFileOfTheDataFolder)
{
    Install("database.ini", {{1, 81}});
    WriteDbFiles(m_dir, DbFolder(60), {60, 75});
    m_dir.Write("data/database.ini", QByteArray::fromStdString(DbBlock(m_dir, {60, 75})));
    const std::string prog = m_dir.Path("prog/");
    const std::string data = m_dir.Path("data");
    // Program and data folder each hold a database.ini and both are read; the data folder's
    // database 60 follows the placeholders. The null output pointers must be accepted.
    ASSERT_EQ(xl_begin_ini(100, 1000, 0, "database.ini", prog.c_str(), data.c_str(), nullptr, nullptr, nullptr, 0, 0,
                           nullptr, 0, 0, 0),
              0);
    // Edition 0 without product files: four placeholders.
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 55, 55, 55, 11, 60}));
    // The same folder written in another case is not read twice.
    const std::string sameData = m_dir.Path("PROG");
    ASSERT_EQ(xl_begin_ini(100, 1000, 0, "database.ini", prog.c_str(), sameData.c_str(), nullptr, nullptr, nullptr, 0,
                           0, nullptr, 0, 0, 0),
              0);
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 55, 55, 55, 11}));
    // An argument with a folder is taken as it stands.
    const std::string full = m_dir.Path("data/database.ini");
    // The full path replaces the program folder's main file: database 1 is gone and 60 stands in
    // its place at the front.
    ASSERT_EQ(xl_begin_ini(100, 1000, 0, full.c_str(), prog.c_str(), prog.c_str(), nullptr, nullptr, nullptr, 0, 0,
                           nullptr, 0, 0, 0),
              0);
    EXPECT_EQ(Numbers(), (std::vector<int>{60, 55, 55, 55, 11}));
}

TEST_F(LegalDbCatalog, PlaceholdersNeedTheEditionAndNoCurrentFlag)
{
    Install("database.ini", {{1, 81}});
    // Edition 2: only the first product row has a placeholder; database 0 has no files.
    ASSERT_EQ(Start(100, "database.ini", 0, 2), 0);
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 55}));
    EXPECT_STREQ(xl_get_name(1), "Jogszabalyok");
    xl_shutdown(0);
    // The same edition 0 that gave four placeholders in MainFileOfTheDataFolder gives none once
    // the current flag is set.
    ASSERT_EQ(Start(100, "database.ini", 1, 0), 0);
    EXPECT_EQ(Numbers(), (std::vector<int>{1}));
}

TEST_F(LegalDbCatalog, TooNewTitleIndexFailsTheStart)
{
    Install("database.ini", {{1, 1001}});
    // A start reports a version above the limit as 2, while the title pass itself reports 1, as
    // VersionLimitSparesSpecialDatabases shows.
    EXPECT_EQ(Start(100), 2);
    Install("kestrin101.ini", {{1, 1001}});
    EXPECT_EQ(Start(101), 2);
    Install("kestrin103.ini", {{1, 1001}});
    EXPECT_EQ(Start(103), 2);
    // Product 119 reads its file with the special flag, which the limit spares.
    Install("kestrin119.ini", {{75, 1001}});
    EXPECT_EQ(Start(119), 0);
}

TEST_F(LegalDbCatalog, ProductWithUpdateFolders)
{
    // The index folder is given as well, to check that the name of the chosen update folder is
    // appended to it.
    const std::string online = "ONLINE=YES\r\nIDXDIR=" + m_dir.Path("idx5");
    Install("kestrin102.ini", {{5, 75, online}, {6, 75}, {66, 75}});
    // Database 5 is online: its update folders lie in its title folder.
    for (const char* update : {"20230101_0001", "20230401_0001", "20230701_0001"}) {
        const std::string folder = DbFolder(5) + update + "/";
        WriteDbFiles(m_dir, folder, {5, 75, "", true});
        m_dir.Write(folder + "05DATA.DAT", "d");
    }
    // An update folder needs its lock file to be usable. 20230701_0001 gets none, so it is passed
    // over although it is the newest. The two lock files differ in case to show that both
    // spellings are found.
    m_dir.Write(DbFolder(5) + "20230101_0001/TUSKE.LCK", "lock");
    m_dir.Write(DbFolder(5) + "20230401_0001/tuske.lck", "lock");
    m_dir.MakeDir(DbFolder(5) + "notanupdate");
    m_dir.Write(DbFolder(5) + "20239999_0001", "a file, no folder");
    // The newest complete one is locked by another program.
    const int other = open(m_dir.Path(DbFolder(5) + "20230401_0001/tuske.lck").c_str(), O_RDWR);
    // The lock belongs to the open file and not to the process, so a second descriptor in this
    // test can stand in for another program. LockFile checks the same behaviour.
    ASSERT_EQ(io_lock_range(other, 0, 4), 0);

    ASSERT_EQ(Start(102, "database.ini", 1), 0);
    EXPECT_EQ(Numbers(), (std::vector<int>{5, 6, 66})); // rule 9 is skipped for product 102
    const int five = xl_find_index(5);
    // 20230701_0001 has no lock file and 20230401_0001 is locked, so the oldest of the three is
    // chosen. The entry keeps the parent folder in update_dir and holds its own lock through
    // lock_fd.
    EXPECT_STREQ(xl_get_cim_dir(five), m_dir.Path(DbFolder(5) + "20230101_0001/").c_str());
    EXPECT_STREQ(xl_get_idx_dir(five), m_dir.Path("idx5/20230101_0001/").c_str());
    EXPECT_EQ(xl_catalog[five]->update_dir, m_dir.Path(DbFolder(5)));
    EXPECT_NE(xl_catalog[five]->lock_fd, -1);
    // Database 6 is not online: its folders stay.
    EXPECT_STREQ(xl_get_cim_dir(xl_find_index(6)), m_dir.Path(DbFolder(6)).c_str());
    // Closing the descriptor gives up the lock, so the next start can move on to 20230401_0001.
    close(other);

    // A second start releases the first one's lock before it takes it again.
    ASSERT_EQ(Start(102, "database.ini", 1), 0);
    EXPECT_STREQ(xl_get_cim_dir(xl_find_index(5)), m_dir.Path(DbFolder(5) + "20230401_0001/").c_str());
    const int probe = open(m_dir.Path(DbFolder(5) + "20230101_0001/TUSKE.LCK").c_str(), O_RDWR);
    // Success here proves that the first start's lock on the older folder is gone.
    EXPECT_EQ(io_lock_range(probe, 0, 1), 0);
    xl_shutdown(0);
    const int probe2 = open(m_dir.Path(DbFolder(5) + "20230401_0001/tuske.lck").c_str(), O_RDWR);
    EXPECT_EQ(io_lock_range(probe2, 0, 1), 0); // shutdown released the lock
    close(probe);
    close(probe2);
}

TEST_F(LegalDbCatalog, UpdateFolderSearchFallsBackToBase)
{
    // Database 5 has an empty update folder and a filled base folder, so it falls back to base.
    // Database 700 has neither and keeps its own title folder.
    Install("database.ini", {{5, 75, "ONLINE=YES"}, {700, 75, "ONLINE=YES"}});
    m_dir.MakeDir(DbFolder(5) + "20230101_0001");
    WriteDbFiles(m_dir, DbFolder(5) + "base/", {5, 75});
    ASSERT_EQ(Start(100, "database.ini", 1), 0);
    EXPECT_STREQ(xl_get_cim_dir(xl_find_index(5)), m_dir.Path(DbFolder(5) + "base/").c_str());
    EXPECT_STREQ(xl_get_cim_dir(xl_find_index(700)), m_dir.Path(DbFolder(700)).c_str());
    char name[32];
    int defaultUsed = 0;
    // Slot -1 names no database, so no update folder can fit; the search still succeeds, hands
    // back "base" and says so through defaultUsed.
    EXPECT_EQ(xl_find_update_folder(-1, 0, name, sizeof name, &defaultUsed), 0);
    EXPECT_STREQ(name, "base");
    EXPECT_EQ(defaultUsed, 1);
    EXPECT_EQ(xl_test_update_folder(-1, m_dir.Root().c_str(), 0), 1);
    std::set<std::string> names;
    m_dir.MakeDir("u/20230101_0001");
    m_dir.MakeDir("u/20221231_9999");
    // This name is as long as a proper one, 13 characters, but has its underscore after seven
    // digits instead of eight. The next one has a letter in front. Neither may be listed.
    m_dir.MakeDir("u/2023010_00001");
    m_dir.MakeDir("u/x20230101_0001");
    xl_list_update_folders(m_dir.Path("u").c_str(), names);
    EXPECT_EQ(names, (std::set<std::string>{"20221231_9999", "20230101_0001"}));
}

TEST_F(LegalDbCatalog, FullTextIndexNeedsTheCurrentFlag)
{
    Install("kestrin102.ini", {{5, 75}});
    m_dir.Write(DbFolder(5) + "lucene/segments.gen", "x");
    ASSERT_EQ(Start(102), 0);
    const int five = xl_find_index(5);
    EXPECT_EQ(xl_has_lucene_index(five, 0), 0);
    // The flag is read when the question is asked, so setting it after the start is enough to
    // change the answer.
    xl_flag_current = 1;
    EXPECT_EQ(xl_has_lucene_index(five, 0), 1);
    EXPECT_EQ(xl_has_lucene_index(five, 1), 0); // no index folder: the base folder, which has none
    // Slot 400 is empty; -1 sets this apart from 0, a database without an index.
    EXPECT_EQ(xl_has_lucene_index(400, 1), -1);
}

TEST_F(LegalDbCatalog, ProductForOwnDatabasesNeedsALocalOne)
{
    Install("kestrin119.ini", {{75, 75}, {76, 75, "ONLINE=YES"}, {5, 75}});
    ASSERT_EQ(Start(119), 0);
    // Database 5 is left out for this product. Database 76 is online and stays because the local
    // 75 is there; alone, as below, it makes the start return 1.
    EXPECT_EQ(Numbers(), (std::vector<int>{75, 76}));
    xl_shutdown(0);
    Install("kestrin119.ini", {{76, 75, "ONLINE=YES"}});
    EXPECT_EQ(Start(119), 1);
    xl_shutdown(0);
    Install("kestrin119.ini", {});
    EXPECT_EQ(Start(119), 1);
}

TEST_F(LegalDbCatalog, TitleHeaders)
{
    ASSERT_EQ(Pass({{5, 75}, {6, 70}, {7, 140}, {8, 140}}), 0);
    const xl_catalog_entry* five = xl_catalog[xl_find_index(5)];
    EXPECT_EQ(five->format_version, 75);
    EXPECT_EQ(five->title_count, 10);
    const xl_catalog_entry* six = xl_catalog[xl_find_index(6)];
    EXPECT_EQ(six->format_version, 70);
    // Version 70 is below 74, so the header carries no count and title_count holds the size of the
    // whole file: the header plus the 8 bytes of "titles" and its line end.
    EXPECT_EQ(six->title_count, TitleHeader(70).size() + 8); // the file size
    EXPECT_EQ(five->has_second_pair, 0);
    // Without a second index the alternative number equals the database's own.
    EXPECT_EQ(five->alt_number, 5);
}

TEST_F(LegalDbCatalog, SecondTitleIndex)
{
    // Databases 7 and 8 keep their second parts in their own folders.
    WriteDbFiles(m_dir, DbFolder(7), {7, 140});
    WriteDbFiles(m_dir, DbFolder(8), {8, 140});
    WriteDbFiles(m_dir, DbFolder(9), {9, 139});
    // The second index has the number plus 20, so database 7 uses 27cimmut.mn1. Its third value
    // decides: at version 140 a value of 172 gives no second pair and 173 gives one, while at
    // version 139 a value of 5 is enough.
    m_dir.Write(DbFolder(7) + "27cimmut.mn1", "1 2 172\r\n");
    m_dir.Write(DbFolder(8) + "28cimmut.mn1", "1 2 173\r\n");
    m_dir.Write(DbFolder(9) + "29cimmut.mn1", "1 2 5\r\n");
    ASSERT_EQ(Pass({{7, 140}, {8, 140}, {9, 139}}), 0);
    const xl_catalog_entry* seven = xl_catalog[xl_find_index(7)];
    EXPECT_EQ(seven->has_second_pair, 0);
    EXPECT_EQ(seven->alt_number, 7);
    EXPECT_EQ(seven->alt_header_value, 172);
    const xl_catalog_entry* eight = xl_catalog[xl_find_index(8)];
    EXPECT_EQ(eight->has_second_pair, 1);
    EXPECT_EQ(eight->alt_number, 28);
    const xl_catalog_entry* nine = xl_catalog[xl_find_index(9)];
    EXPECT_EQ(nine->has_second_pair, 1);
    char name[32];
    // Part 2 takes its prefix from alt_number, 29, and part 1 from the number itself, 09.
    EXPECT_STREQ(xl_data_name(xl_find_index(9), 2, name), "29data");
    EXPECT_STREQ(xl_data_name(xl_find_index(9), 1, name), "09data");
}

TEST_F(LegalDbCatalog, BadTitleHeadersAndDateFiles)
{
    struct Case { QByteArray header; int version; };
    // In a good header the third field is the version and the number after "#" the title count.
    // Headers that cannot be read count as version 69. The byte array needs its explicit length
    // because it starts with a zero byte.
    const Case cases[] = {{"", 69}, {"\r\n", 69}, {QByteArray("\x00\xff\x01", 3), 69}, {"zz 1", 69},
                          {"1A 3 75 # 1234\r\n", 75}, {"1A 3 75\r\n", 75}, {"1A 3 75 # x\r\n", 75}};
    std::vector<DbSpec> dbs;
    for (int i = 0; i < int(std::size(cases)); ++i)
        dbs.push_back({40 + i, 75});
    const std::string path = Install("pass.ini", dbs);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%.2dcimmut.mn1", 40 + i);
        // Install has just written valid headers, so the bad ones must replace them after it and
        // before the title pass. That is why this test repeats the steps of Pass instead of
        // calling it.
        m_dir.Write(DbFolder(40 + i) + name, cases[i].header);
    }
    m_dir.Write(DbFolder(40) + "40datum.dat", "\xff\xfe binary"); // no line end, no "#"
    m_dir.Write(DbFolder(41) + "41datum.dat", "");
    xl_max_format_version = 1000;
    ASSERT_EQ(xl_setup_memory(0), 0);
    xl_reset_catalog();
    xl_fill_pos = -1;
    ASSERT_EQ(xl_read_description(path.c_str(), 1, 9999, 0, 0, 0, 0, 0, nullptr, "/"), 0);
    ASSERT_EQ(xl_title_pass(0, 0), 0);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const int index = xl_find_index(40 + i);
        // A header that cannot be read must not drop the database; the entry has to be there
        // still.
        ASSERT_GE(index, 0) << i;
        EXPECT_EQ(xl_catalog[index]->format_version, cases[i].version) << i;
    }
    EXPECT_EQ(xl_catalog[xl_find_index(44)]->title_count, 1234);
    EXPECT_EQ(xl_catalog[xl_find_index(45)]->title_count, 0); // version 75 without "#"
    EXPECT_EQ(xl_catalog[xl_find_index(46)]->title_count, 0);
    // Without a line end or "#" the whole content becomes the label. An empty date file gives an
    // empty label and keeps the database, unlike a missing one.
    EXPECT_STREQ(xl_catalog[xl_find_index(40)]->date_label, "\xff\xfe binary");
    EXPECT_STREQ(xl_catalog[xl_find_index(41)]->date_label, "");
}

TEST_F(LegalDbCatalog, VersionLimitSparesSpecialDatabases)
{
    // Version 1001 is one above the limit of 1000 set in Pass; the second call differs in the
    // special flag alone.
    EXPECT_EQ(Pass({{5, 1001}}), 1);
    EXPECT_EQ(Pass({{5, 1001}}, 0, 0, 1), 0);
}

TEST_F(LegalDbCatalog, PairRules)
{
    struct Case
    {
        const char* what;
        std::vector<DbSpec> dbs;
        std::vector<int> kept;
        int current = 0;
        int skip66 = 0;
    };
    // \x99 and \xA0 are the DOS codes of the accented capital O and small a; in a Windows code
    // page the same name has other bytes and would not test the conversion.
    const std::string onkormanyzat = "DATABASENAME=\x99nkorm\xA0nyzat";
    // Each row gives the databases, the numbers that must remain and, where needed, the current
    // flag and skip66. Entries without a version have 75, so rules that compare versions see equal
    // ones unless a row says otherwise.
    const Case cases[] = {
        {"3 without 1", {{3, 80}}, {}},
        {"3 with another version of 1", {{1, 81}, {3, 80}}, {1}},
        {"3 with the version of 1", {{1, 81}, {3, 81}}, {1, 3}},
        {"16 without 1", {{16}, {57}, {18}}, {57, 18}},
        {"18 without 57", {{1}, {16}, {18}}, {1, 16}},
        {"30 newer than 1", {{1, 80}, {30, 81}, {32, 80}}, {1, 32}},
        {"30 and 32 with the current flag", {{30, 81}, {32, 80}}, {30, 32}, 1},
        {"61 over 13, 62 over 14", {{13}, {14}, {61}, {62}}, {61, 62}},
        {"66 without 1", {{66}, {2}}, {2}},
        {"66 kept when skipped", {{66}}, {66}, 0, 1},
        {"305 over 301, 307 over 303, 304 over 302", {{301}, {302}, {303}, {304}, {305}, {307}}, {304, 305, 307}},
        {"missing date file", {{4, 75, "", false, false}, {5}}, {5}},
    };
    for (const Case& c : cases) {
        // Pass has no parameter for this flag, so the global is set before the call and cleared
        // after it; otherwise it would carry over to the checks after the loop.
        xl_flag_current = c.current;
        ASSERT_EQ(Pass(c.dbs, c.skip66), 0) << c.what;
        EXPECT_EQ(Numbers(), c.kept) << c.what;
        xl_flag_current = 0;
    }
    // Rule 6 reads the name in the DOS code page; 98 needs the special flag to be read.
    WriteDbFiles(m_dir, DbFolder(98), {98});
    // The current flag is 0, so the rule drops database 98 and 97 remains. With the flag set
    // below, 98 stays.
    ASSERT_EQ(Pass({{98, 75, onkormanyzat}, {97, 75}}, 0, 0, 1), 0);
    EXPECT_EQ(Numbers(), (std::vector<int>{97}));
    xl_flag_current = 1;
    ASSERT_EQ(Pass({{98, 75, onkormanyzat}}, 0, 0, 1), 0);
    EXPECT_EQ(Numbers(), (std::vector<int>{98}));
    xl_flag_current = 0;
    // A newer database read from a fall-back file does not replace the older one.
    ASSERT_EQ(Pass({{305}, {301}}, 0, 1), 0);
    EXPECT_EQ(Numbers(), (std::vector<int>{305, 301}));
}

TEST_F(LegalDbCatalog, CompactionKeepsOrderAndResetsDroppedEntries)
{
    // Three entries go for different reasons: 16 because 1 is missing, 4 for its missing date
    // file, and 13 because 61 replaces it. The gaps lie between kept entries, so the rest must
    // move up.
    ASSERT_EQ(Pass({{9}, {16}, {4, 75, "", false, false}, {2}, {13}, {61}, {7}}), 0);
    EXPECT_EQ(Numbers(), (std::vector<int>{9, 2, 61, 7}));
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(xl_catalog[i]->number, -1);
    // The slots freed at the end must be fully reset, not just renumbered: a path left behind
    // there would still belong to an entry that has moved.
    for (int i = 4; i < xl_catalog_size; ++i) {
        EXPECT_EQ(xl_catalog[i]->number, -1);
        EXPECT_EQ(xl_catalog[i]->cim_dir, nullptr);
        EXPECT_EQ(xl_catalog[i]->concat_number, -1);
    }
}

TEST_F(LegalDbCatalog, FileNames)
{
    // No files are needed here: the names follow from the fields of the entries, which are set by
    // hand.
    ASSERT_EQ(xl_setup_memory(0), 0);
    xl_reset_catalog();
    xl_catalog[1]->number = 5;
    xl_catalog[2]->number = 61;
    xl_catalog[2]->format_version = 20;
    xl_catalog[1]->alt_number = 25;
    struct Case { int version; int online; const char* datum; const char* picture; };
    // "pictbml" is expected for versions 26, 100 and 163, and the numbered name for 20 and 164. An
    // online database has the numbered name even at version 100.
    const Case cases[] = {{5, 0, "datum", "05pict"}, {12, 0, "05datum", "05pict"}, {20, 0, "05datum.dat", "05pict"}, {26, 0, "05datum.dat", "pictbml"}, {163, 0, "05datum.dat", "pictbml"},
                          {100, 0, "05datum.dat", "pictbml"}, {100, 1, "05datum.dat", "05pict"},
                          {164, 0, "05datum.dat", "05pict"}};
    char buffer[32];
    for (const Case& c : cases) {
        xl_catalog[1]->format_version = c.version;
        xl_catalog[1]->online = c.online;
        EXPECT_STREQ(xl_datum_name(1, 1, buffer), c.datum) << c.version;
        EXPECT_STREQ(xl_picture_pair_name(1, buffer), c.picture) << c.version;
    }
    EXPECT_STREQ(xl_datum_name(1, 2, buffer), "05datum.dat"); // 5 is no split-date database
    EXPECT_STREQ(xl_datum_name(2, 2, buffer), "61datum.da2");
    EXPECT_STREQ(xl_datum_name(2, 3, buffer), "61datum.da3");
    EXPECT_STREQ(xl_cimmut_name(1, 1, buffer), "05cimmut");
    EXPECT_STREQ(xl_cimmut_name(1, 2, buffer), "25cimmut");
    // Slot 0 holds database 0, whose files have no number prefix.
    EXPECT_STREQ(xl_cimmut_name(0, 1, buffer), "cimmut");
    EXPECT_STREQ(xl_data_name(0, 1, buffer), "data");
    EXPECT_STREQ(xl_picture_pair_name(0, buffer), "");
    EXPECT_STREQ(xl_mutato_name(1, buffer), "05mutato");
    EXPECT_STREQ(xl_datum_ver_name(1, buffer), "05datum.ver");
    EXPECT_STREQ(xl_comment_name(), "comment16");
    // Three kinds of bad index: negative, an empty slot (3), and one beyond the 511 slots. The
    // name functions answer with an empty string and xl_get_number with -1.
    for (int invalid : {-1, 3, 600}) {
        EXPECT_STREQ(xl_cimmut_name(invalid, 1, buffer), "");
        EXPECT_STREQ(xl_datum_name(invalid, 1, buffer), "");
        EXPECT_STREQ(xl_get_name(invalid), "");
        EXPECT_STREQ(xl_get_cim_dir(invalid), "");
        EXPECT_EQ(xl_get_number(invalid), -1);
    }
}

TEST_F(LegalDbCatalog, QueriesAndSetters)
{
    ASSERT_EQ(xl_setup_memory(0), 0);
    xl_reset_catalog();
    // After a reset the catalog is not empty: slot 0 holds database 0.
    EXPECT_EQ(xl_count_databases(), 1);
    EXPECT_EQ(xl_find_index(0), 0);
    // Empty slots carry -1 as their number, yet searching for -1 must not find one of them.
    EXPECT_EQ(xl_find_index(-1), -1);
    EXPECT_STREQ(xl_get_dat_dir(0), "");
    xl_catalog[0]->base_dir = static_cast<char*>(io_malloc(8));
    std::strcpy(xl_catalog[0]->base_dir, "/base/");
    // Without a data folder of its own the database answers with its base folder; setting one
    // below takes precedence.
    EXPECT_STREQ(xl_get_dat_dir(0), "/base/");
    EXPECT_STREQ(xl_set_dat_dir(0, "/data/"), "/data/");
    EXPECT_STREQ(xl_get_dat_dir(0), "/data/");
    // The label ends at the first line end. Without one, a longer text is cut: the 40 characters
    // below become 31.
    xl_set_date_label(0, "2024.01.01 rel\r\nnext line that is long enough to be cut");
    char label[XL_LABEL_CAP];
    EXPECT_STREQ(xl_get_date_label(0, label), "2024.01.01 rel");
    xl_set_date_label(0, "0123456789012345678901234567890123456789");
    EXPECT_EQ(std::strlen(xl_get_date_label(0, label)), 31u);
    xl_catalog[0]->online_number = 7;
    // The online partner is reported once the catalog holds a database with that number, which
    // happens when slot 1 becomes 7.
    EXPECT_EQ(xl_online_partner(0), -1);
    xl_catalog[1]->number = 7;
    EXPECT_EQ(xl_online_partner(0), 7);
    xl_catalog[0]->concat_number = 9;
    EXPECT_EQ(xl_concat_partner(0), -1);
    // The concatenated partner is reported with these flags set, although the catalog has no
    // database 9; unlike the online partner it need not be present.
    xl_flag_current = xl_flag_concat = 1;
    EXPECT_EQ(xl_concat_partner(0), 9);
    xl_flag_current = xl_flag_concat = 0;
    xl_catalog[1]->number = 762;
    EXPECT_EQ(xl_is_split_datum(1), 1);
    EXPECT_EQ(xl_select_database(1), 0);
    EXPECT_EQ(xl_current_db, 1);
    // An invalid index is refused with -1.
    EXPECT_EQ(xl_select_database(-1), -1);
    EXPECT_EQ(xl_close_slot(3, 1), -2);
}

TEST_F(LegalDbCatalog, SameSize)
{
    m_dir.Write("a", "123");
    m_dir.Write("b", "456");
    m_dir.Write("c", "7");
    // Contents are not compared: "123" and "456" have the same length and count as equal. A
    // missing second file gives -1 like a different size, and -2 comes back when neither file
    // exists.
    EXPECT_EQ(xl_same_size(m_dir.Path("a").c_str(), m_dir.Path("b").c_str()), 0);
    EXPECT_EQ(xl_same_size(m_dir.Path("a").c_str(), m_dir.Path("c").c_str()), -1);
    EXPECT_EQ(xl_same_size(m_dir.Path("a").c_str(), m_dir.Path("none").c_str()), -1);
    EXPECT_EQ(xl_same_size(m_dir.Path("none").c_str(), m_dir.Path("none2").c_str()), -2);
}

TEST_F(LegalDbCatalog, MissingEntriesStopAtAFullCatalog)
{
    // Argument 1 sets up the small installation with 18 slots, so 17 is the last index. Starting
    // at 16, the first entry takes the last slot.
    ASSERT_EQ(xl_setup_memory(1), 0);
    EXPECT_EQ(xl_get_capacities().catalog, 18);
    EXPECT_EQ(xl_get_capacities().table[4], 128);
    xl_reset_catalog();
    xl_fill_pos = 16;
    EXPECT_EQ(xl_add_missing_entry("Hianyzo", 55), 0);
    EXPECT_EQ(xl_fill_pos, 17);
    EXPECT_EQ(xl_catalog[17]->number, 55);
    // With the catalog full the call still returns 0 and drops the entry, so a caller cannot tell
    // from the result that it is missing.
    EXPECT_EQ(xl_add_missing_entry("Tul sok", 56), 0);
    EXPECT_EQ(xl_find_index(56), -1);
    ASSERT_EQ(xl_setup_memory(0), 0);
    EXPECT_EQ(xl_get_capacities().catalog, 511);
    EXPECT_EQ(xl_get_capacities().table[0], 8192);
    // Puts the capacities back to their starting values, which differ from those of both
    // xl_setup_memory calls.
    xl_init();
    EXPECT_EQ(xl_get_capacities().table[3], 800);
}

TEST_F(LegalDbCatalog, DateFileOfAnOnlineDatabase)
{
    ASSERT_EQ(xl_setup_memory(0), 0);
    xl_reset_catalog();
    xl_catalog[1]->number = 5;
    xl_catalog[1]->format_version = 20;
    xl_catalog[1]->online = 1;
    // The second line serves as the version of an online database and is cut to five characters:
    // "v1234567" becomes "v1234".
    m_dir.Write("05datum.dat", "2024.05.01 kiadas\r\nv1234567\r\n");
    ASSERT_EQ(xl_read_date_file(1, m_dir.Root().c_str(), 1), 0);
    EXPECT_STREQ(xl_catalog[1]->date_label, "2024.05.01 kiadas");
    EXPECT_STREQ(xl_catalog[1]->datum_version, "v1234");
    // The .ver file goes before the date file as soon as it exists: an empty one gives an empty
    // version and does not fall back to "v1234".
    m_dir.Write("05datum.ver", "");
    ASSERT_EQ(xl_read_date_file(1, m_dir.Root().c_str(), 1), 0);
    EXPECT_STREQ(xl_catalog[1]->datum_version, "");
    m_dir.Write("05datum.ver", "ver99\r\n");
    ASSERT_EQ(xl_read_date_file(1, m_dir.Root().c_str(), 1), 0);
    EXPECT_STREQ(xl_catalog[1]->datum_version, "ver99");
    // A missing date file is reported with -1 and leaves the earlier label as it was.
    EXPECT_EQ(xl_read_date_file(1, m_dir.Path("none/").c_str(), 1), -1);
    EXPECT_STREQ(xl_catalog[1]->date_label, "2024.05.01 kiadas");
}

TEST_F(LegalDbCatalog, LockFile)
{
    const std::string path = m_dir.Write("tuske.lck", "abcd");
    xl_catalog_entry entry;
    // The results: 0 when the lock is taken, 2 when this entry already holds one, and 1 when it
    // cannot be had, because another open file holds it or the file is missing.
    EXPECT_EQ(xl_lock_database(&entry, path.c_str()), 0);
    EXPECT_NE(entry.lock_fd, -1);
    EXPECT_EQ(xl_lock_database(&entry, path.c_str()), 2);
    xl_catalog_entry second;
    EXPECT_EQ(xl_lock_database(&second, path.c_str()), 1); // held by another open file
    EXPECT_EQ(second.lock_fd, -1);
    EXPECT_EQ(xl_lock_database(&second, m_dir.Path("none.lck").c_str()), 1);
}

TEST_F(LegalDbCatalog, PrepareFoldersWithoutInstallationFile)
{
    ASSERT_EQ(xl_setup_memory(0), 0);
    xl_reset_catalog();
    xl_fill_pos = -1;
    const std::string cd = m_dir.Path("cd/");
    // No description file is read in this test, so the medium's folder is set by hand.
    std::strcpy(xl_cd_dir, cd.c_str());
    const std::string prog = m_dir.Path("prog/");
    ASSERT_EQ(xl_prepare_folders(prog.c_str()), 0);
    // Nothing exists below cd/, and still database 0 is entered, marked as on the medium, with its
    // paths built from the CD folder alone.
    EXPECT_EQ(xl_catalog[0]->number, 0);
    EXPECT_STREQ(xl_collection_dir, (cd + "torvtar/").c_str());
    EXPECT_STREQ(xl_catalog[0]->cim_dir, (cd + "torvtar/torvtar/").c_str());
    EXPECT_EQ(xl_catalog[0]->cdrom, 1);
    EXPECT_EQ(xl_catalog[0]->close_date, -14);
    // Without a TMPDIR the temporary folder becomes kuka/ under the program folder, and the ini
    // folder is the same.
    EXPECT_STREQ(xl_tmp_dir, (prog + "kuka/").c_str());
    EXPECT_STREQ(xl_ini_dir, xl_tmp_dir);
    EXPECT_TRUE(m_dir.Exists("prog/kuka/comment/comment16.idx"));
    EXPECT_TRUE(m_dir.Exists("prog/kuka/fontos"));

    // With the installation file the collection is "kestrin" on the medium.
    m_dir.Write("cd/database.ini", "");
    xl_init();
    ASSERT_EQ(xl_setup_memory(0), 0);
    // Set again after xl_init, which starts the library's state afresh.
    std::strcpy(xl_cd_dir, cd.c_str());
    ASSERT_EQ(xl_prepare_folders(prog.c_str()), 0);
    EXPECT_STREQ(xl_collection_dir, (cd + "kestrin/").c_str());
    // With the installation file on the medium no entry for database 0 is made.
    EXPECT_EQ(xl_catalog[0]->number, -1);
}

TEST_F(LegalDbCatalog, RowCacheAndRowFiles)
{
    ASSERT_EQ(xl_setup_memory(0), 0);
    xl_row_record* record = xl_row_cache_record(3, 999);
    ASSERT_NE(record, nullptr);
    // The block comes from io_malloc because the library releases it, here in xl_reset_current.
    record->block = static_cast<unsigned char*>(io_malloc(100));
    record->size = 100;
    xl_reset_current(3);
    EXPECT_EQ(record->block, nullptr);
    EXPECT_EQ(record->size, 0u);
    EXPECT_EQ(xl_current_pos[15], -1);
    xl_row_cache_record(4, 0)->block = static_cast<unsigned char*>(io_malloc(10)); // freed by the shutdown
    EXPECT_EQ(xl_row_cache_record(64, 0), nullptr);

    const std::string a = m_dir.Write("a.$$$", "");
    const std::string b = m_dir.Write("b.$$$", "");
    xl_register_row_file(1, a.c_str());
    xl_register_row_file(2, b.c_str());
    // Row files are registered under a number, and removing 1 must leave the file of 2 alone. The
    // shutdown deletes those still registered.
    xl_remove_row_files(1);
    EXPECT_FALSE(m_dir.Exists("a.$$$"));
    EXPECT_TRUE(m_dir.Exists("b.$$$"));
    xl_shutdown(0);
    EXPECT_FALSE(m_dir.Exists("b.$$$"));
    EXPECT_EQ(xl_catalog, nullptr);
    xl_shutdown(0); // twice is harmless
    ASSERT_EQ(xl_setup_memory(1), 0);
    EXPECT_EQ(xl_row_cache_record(0, 0), nullptr); // no row cache in a small installation
}

} // namespace
