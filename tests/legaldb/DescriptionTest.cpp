// Description files and the day-number calendar.
#include "LegalDbTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using legaldbtest::CInstall;

namespace {

// Day numbers count from 1 January 1945 as day 0, and 0xFFEF is the last one that stands for a
// real date. The values above it are codes without a calendar date. The sweep below proves both
// conversions are inverses over the whole real range, so a change to one needs the matching change
// to the other.
TEST(LegalDbCalendar, DayNumbersAndDates)
{
    struct Case { unsigned day; int year, month, dayOfMonth; };
    // Day 59 is 31 + 28, so it lands on 1 March 1945. The fourth case adds three ordinary years
    // and 59 days, which in the leap year 1948 gives 29 February instead.
    const Case cases[] = {
        {0, 1945, 1, 1}, {59, 1945, 3, 1}, {365, 1946, 1, 1}, {365 + 365 + 365 + 31 + 28, 1948, 2, 29},
        {0xFFEF, 2124, 5, 21},
    };
    for (const Case& c : cases) {
        int y = -1, m = -1, d = -1;
        EXPECT_EQ(xl_day_to_date(c.day, &y, &m, &d), 0) << c.day;
        EXPECT_EQ(y, c.year) << c.day;
        EXPECT_EQ(m, c.month) << c.day;
        EXPECT_EQ(d, c.dayOfMonth) << c.day;
        EXPECT_EQ(xl_date_to_day(c.year, c.month, c.dayOfMonth, 0), c.day);
    }
    // Every day converts back to itself.
    for (unsigned day = 0; day <= 0xFFEF; ++day) {
        int y, m, d;
        ASSERT_EQ(xl_day_to_date(day, &y, &m, &d), 0);
        ASSERT_EQ(xl_date_to_day(y, m, d, 0), day);
    }
    // Starting from ones makes the zero sum show that the outputs were really overwritten. 0xFFF0
    // and 0xFFF1 still return 0 as accepted codes, while 0xFFF5 returns 1, with its date zeroed as
    // well.
    int y = 1, m = 1, d = 1;
    EXPECT_EQ(xl_day_to_date(0xFFF0, &y, &m, &d), 0);
    EXPECT_EQ(y + m + d, 0);
    EXPECT_EQ(xl_day_to_date(0xFFF1, &y, &m, &d), 0);
    EXPECT_EQ(xl_day_to_date(0xFFF5, &y, &m, &d), 1);
    EXPECT_EQ(y + m + d, 0);
    // The last argument picks the code for an all-zero date: 0xFFF1 when it is 0, 0xFFF0 when it
    // is 1. A real date before 1945 also gives 0xFFF0, and an impossible date such as 29 February
    // 1945 gives 0xFFFF.
    EXPECT_EQ(xl_date_to_day(0, 0, 0, 0), 0xFFF1u);
    EXPECT_EQ(xl_date_to_day(0, 0, 0, 1), 0xFFF0u);
    EXPECT_EQ(xl_date_to_day(1900, 1, 1, 0), 0xFFF0u);
    EXPECT_EQ(xl_date_to_day(1945, 13, 1, 0), 0xFFFFu);
    EXPECT_EQ(xl_date_to_day(1945, 2, 29, 0), 0xFFFFu);
    EXPECT_EQ(xl_date_to_day(1945, 4, 0, 0), 0xFFFFu);
    // 1900 and 2000 pin the century rule: a year divisible by 100 is a leap year only if 400
    // divides it too.
    EXPECT_EQ(xl_is_leap(1900), 0);
    EXPECT_EQ(xl_is_leap(2000), 1);
    EXPECT_EQ(xl_is_leap(1948), 1);
}

// The packed date holds its decimal digits as hex digits, so 1 February 1946 is 0x19460201. The
// codes 0xFFF1 to 0xFFF4 become the value minus 0x10000, for example 0xFFF2 gives -14; 0xFFF5
// gives -1, not -11.
TEST(LegalDbCalendar, BcdDatesAndCodes)
{
    struct Case { unsigned day; int64_t bcd; int year, month, dayOfMonth; };
    // 0xFFEF is treated differently here than in xl_day_to_date: it means the open end 9999-12-31,
    // not 21 May 2124. 0xFFF1 fills in the same far date but returns -15.
    const Case cases[] = {
        {0, 0x19450101, 1945, 1, 1},      {0xFFEF, 0x99991231, 9999, 12, 31}, {0xFFF0, 0, 0, 0, 0},
        {0xFFF1, -15, 9999, 12, 31},      {0xFFF2, -14, 0, 0, 0},             {0xFFF3, -13, 0, 0, 0},
        {0xFFF4, -12, 0, 0, 0},           {0xFFF5, -1, 0, 0, 0},              {0xFFFF, -1, 0, 0, 0},
        {365 + 31, 0x19460201, 1946, 2, 1},
    };
    for (const Case& c : cases) {
        // The sevens match no expected value in the table except by a write, so a zero result
        // proves the output was set.
        int y = 7, m = 7, d = 7;
        EXPECT_EQ(xl_day_to_bcd(c.day, &y, &m, &d), c.bcd) << std::hex << c.day;
        EXPECT_EQ(y, c.year) << std::hex << c.day;
        EXPECT_EQ(m, c.month);
        EXPECT_EQ(d, c.dayOfMonth);
    }
}

// A fresh, sized catalog with no slot filled yet.
class LegalDbDescription : public ::testing::Test
{
protected:
    void SetUp() override { Reset(0); }
    void TearDown() override { xl_shutdown(0); }

    // Tests also call this midway to drop what an earlier Read left behind. The position goes to
    // -1 because it is advanced before use, so the first DATABASENO lands in slot 0. The mode
    // chooses the catalog size.
    void Reset(int mode)
    {
        xl_shutdown(0);
        xl_init();
        ASSERT_EQ(xl_setup_memory(mode), 0);
        xl_reset_catalog();
        xl_fill_pos = -1;
    }

    // Writes the lines (CR LF) as the description file and reads it.
    int Read(const std::vector<std::string>& lines, int low = 1, int high = 9999, int force = 0, int special = 0,
             int ignoreCd = 0, int deselect = 0, const char* start = "/inst")
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\r\n";
        // The text goes out as raw bytes, so names with bytes such as 0xE1 reach the reader
        // unchanged. The file stays in m_dir, where a test can read it a second time under the
        // same name.
        const std::string path = m_dir.Write("database.ini", QByteArray::fromStdString(text));
        return xl_read_description(path.c_str(), low, high, force, special, ignoreCd, deselect, 0, nullptr, start);
    }

    xl_catalog_entry& Entry(int index) { return *xl_catalog[index]; }
    std::vector<int> References(int index)
    {
        return std::vector<int>(Entry(index).references, Entry(index).references + Entry(index).reference_count);
    }

    CInstall m_dir;
};

TEST_F(LegalDbDescription, LibraryFolders)
{
    setenv("LEGALDB_TEST_HOME", "/home/u", 1);
    // Keys may have blanks before the equals sign but not at the line start. For REGDIR the first
    // line wins, while PROGDIR lines add up, with xl_prog_dir holding the first. STARTDRIVE
    // becomes "/" here because "/inst" has no drive letter.
    ASSERT_EQ(Read({"CDDRIVE=E", "PROGDIR = STARTDIR\\prog", "PROGDIR=/second", "REGDIR=STARTDRIVEreg",
                    "REGDIR=/ignored", "TMPDIR=$LEGALDB_TEST_HOME$\\kuka", "INIDIR=STARTDIR\\ini",
                    "BITMAPDIR4=/pic4", "BITMAPDIR3=/pic3", "BITMAPDIR0=/pic0", "; PROGDIR=/comment",
                    "# REGDIR=/comment", " PROGDIR=/leading-blank"}),
              0);
    // The variable can go now, since $NAME$ was replaced while the file was being read.
    unsetenv("LEGALDB_TEST_HOME");
    EXPECT_STREQ(xl_cd_dir, "E:/");
    EXPECT_STREQ(xl_prog_dir, "/inst/prog/");
    ASSERT_EQ(xl_prog_dir_count, 2);
    EXPECT_STREQ(xl_prog_dirs[1], "/second/");
    EXPECT_STREQ(xl_reg_dir, "/reg/");
    EXPECT_STREQ(xl_tmp_dir, "/home/u/kuka"); // no separator added
    EXPECT_STREQ(xl_ini_dir, "/inst/ini");
    // No line sets this folder; it is derived from TMPDIR, and gets the separator that TMPDIR
    // itself lacks.
    EXPECT_STREQ(xl_fontos_dir, "/home/u/kuka/fontos/");
    EXPECT_STREQ(xl_bitmap_dir4, "/pic4/");
    EXPECT_STREQ(xl_bitmap_dir3, "/pic3/");
    EXPECT_STREQ(xl_bitmap_dir0, "/pic0/");
}

TEST_F(LegalDbDescription, DriveFormsAndDefaults)
{
    struct Case { const char* line; const char* cd; };
    const Case cases[] = {{"CDDRIVE=E", "E:/"}, {"CDDRIVE=E:", "E:/"}, {"CDDRIVE=E:\\data", "E:/data/"},
                          {"cddrive = /mnt/cd", "/mnt/cd/"}};
    for (const Case& c : cases) {
        // Without a fresh start, the folder from the previous case could hide a line that was not
        // taken.
        Reset(0);
        ASSERT_EQ(Read({c.line}), 0);
        EXPECT_STREQ(xl_cd_dir, c.cd) << c.line;
    }
    Reset(0);
    // The last argument is ignoreCd, which leaves the CD folder empty despite the CDDRIVE line.
    ASSERT_EQ(Read({"CDDRIVE=E", "PROGDIR=/p"}, 1, 9999, 0, 0, 1), 0);
    EXPECT_STREQ(xl_cd_dir, "");
    EXPECT_STREQ(xl_reg_dir, "/p/"); // defaults to the program folder
    // Ten program folders at most.
    Reset(0);
    std::vector<std::string> lines;
    for (int i = 0; i < 12; ++i)
        lines.push_back("PROGDIR=/p" + std::to_string(i));
    ASSERT_EQ(Read(lines), 0);
    EXPECT_EQ(xl_prog_dir_count, 10);
    EXPECT_STREQ(xl_prog_dir, "/p0/");
}

TEST_F(LegalDbDescription, DatabaseBlocksTakeSlotsAndRanges)
{
    // Each DATABASENO line uses up a slot even when its number is refused: 120 lies outside 1 to
    // 80 and "abc" is no number, so slots 1 and 3 keep -1. 705 is accepted although it is outside
    // the range. 81 ends the reading, so database 6 is never reached.
    ASSERT_EQ(Read({"DATABASENO=5", "DATABASENAME=Jogszab\xE1lyok", "DATABASESORTNAME=Jsz\\A", "CIMDIR=\\db\\05",
                    "CIMDIR=/db/other", "DATDIR=STARTDIR\\data", "DATABASENO=120", "DATABASENAME=Kimarad",
                    "DATABASENO=705", "DATABASESHORTNAME=Hetszazot", "DATABASENO = abc", "DATABASENO=81",
                    "DATABASENO=6"},
                   1, 80),
              0);
    EXPECT_EQ(Entry(0).number, 5);
    EXPECT_STREQ(Entry(0).name, "Jogszab\xE1lyok");
    EXPECT_STREQ(Entry(0).short_name, "Jsz\\A"); // names keep their backslashes
    EXPECT_STREQ(Entry(0).cim_dir, "/db/05/"); // the first CIMDIR wins
    EXPECT_STREQ(Entry(0).dat_dir, "/inst/data/");
    EXPECT_EQ(Entry(0).deregula, -1);
    EXPECT_EQ(Entry(0).selected, 1);
    EXPECT_EQ(Entry(1).number, -1); // taken, not accepted
    EXPECT_EQ(Entry(2).number, 705);
    EXPECT_EQ(Entry(3).number, -1);
    EXPECT_EQ(xl_fill_pos, 4); // 81 stopped the reading in slot 4
    EXPECT_EQ(Entry(5).number, -1);
    EXPECT_EQ(xl_count_databases(), 2);

    Reset(0);
    // With special set, 81 no longer ends the reading: its slot is marked as a special range
    // without a number, and database 6 behind it carries the special flag.
    ASSERT_EQ(Read({"DATABASENO=81", "DATABASENAME=Kulonleges", "DATABASENO=6"}, 1, 80, 0, 1), 0);
    EXPECT_EQ(Entry(0).special_range, 1);
    EXPECT_EQ(Entry(0).number, -1);
    EXPECT_EQ(Entry(1).number, 6);
    EXPECT_EQ(Entry(1).special_flag, 1);
}

TEST_F(LegalDbDescription, FlagsDatesAndOnline)
{
    // CLOSEDAT is a hex day number, stored in the form xl_day_to_bcd returns: FFEF becomes
    // 0x99991231 and FFF2 becomes -14. RANK needs the full word, so "Y" does not count. A later
    // line without a usable value leaves the field as it was.
    ASSERT_EQ(Read({"DATABASENO=1", "RANK=yes", "CDROM=NO", "SELECT=NO", "CLOSEDAT=0", "ONLINE=YES, 12",
                    "DEREGULA=44", "DATABASENO=2", "RANK=Y", "CLOSEDAT=FFEF", "ONLINE=NO", "DATABASENO=3",
                    "CLOSEDAT=FFF2", "ONLINE=YES", "CLOSEDAT", "DEREGULA=x", "DATABASENO=333",
                    "DATABASENAME=Anything"}),
              0);
    EXPECT_EQ(Entry(0).ranked, 1);
    EXPECT_EQ(Entry(0).cdrom, 0);
    EXPECT_EQ(Entry(0).selected, 0);
    EXPECT_EQ(Entry(0).close_date, 0x19450101);
    EXPECT_EQ(Entry(0).online, 1);
    EXPECT_EQ(Entry(0).online_number, 12);
    EXPECT_EQ(Entry(0).deregula, 44);
    EXPECT_EQ(Entry(1).ranked, 0);
    EXPECT_EQ(Entry(1).close_date, 0x99991231);
    EXPECT_EQ(Entry(1).online, 0);
    EXPECT_EQ(Entry(1).online_number, -1);
    EXPECT_EQ(Entry(2).close_date, -14);
    EXPECT_EQ(Entry(2).online, 1);
    EXPECT_EQ(Entry(2).online_number, -1);
    EXPECT_EQ(Entry(2).deregula, -1);
    // Number 333 gets a fixed name, whatever its DATABASENAME line says.
    EXPECT_STREQ(Entry(3).name, "Quillon Jogt\xE1r");

    Reset(0);
    // The force and deselect arguments outrank the CDROM and SELECT lines of the file.
    ASSERT_EQ(Read({"DATABASENO=1", "CDROM=NO", "SELECT=YES"}, 1, 9999, 1, 0, 0, 1), 0);
    EXPECT_EQ(Entry(0).cdrom, 1);    // forced
    EXPECT_EQ(Entry(0).selected, 0); // deselected
}

TEST_F(LegalDbDescription, CloseDateIsTodayWithCurrentFlag)
{
    // With this flag on, CLOSEDAT=0 means the current date instead of day 0. The flag is global,
    // so it is cleared again right after the read.
    xl_flag_current = 1;
    ASSERT_EQ(Read({"DATABASENO=1", "CLOSEDAT=0"}), 0);
    xl_flag_current = 0;
    io_datetime now;
    io_now(&now);
    char expected[16];
    std::snprintf(expected, sizeof expected, "%04d%02d%02d", now.year, now.month, now.day);
    // Parsing the decimal digits as base 16 gives the packed form, so "19460201" becomes
    // 0x19460201.
    EXPECT_EQ(Entry(0).close_date, std::strtoll(expected, nullptr, 16));
}

TEST_F(LegalDbDescription, ReferencesAndLinks)
{
    xl_flag_current = 1;
    xl_flag_concat = 1;
    // Slots follow the order of the blocks, not their numbers: database 50 is slot 0 and database
    // 10 is slot 6. The neighbours 104,105 and 804,805 change places, while 1104,1055 stays
    // although it contains the text "104,105".
    ASSERT_EQ(Read({"DATABASENO=50", "CONCAT=51", "DATABASENO=7", "REFERENCE=3,104,105",
                    "DATABASENO=8", "REFERENCE=1104,1055, 804,805", "DATABASENO=9", "REFERENCE = 3",
                    "DATABASENO=1", "REFERENCE=2, x ,50", "DATABASENO=805", "REFERENCE=", "DATABASENO=10",
                    "LINK=4, 5 ,z,6"}),
              0);
    xl_flag_current = 0;
    xl_flag_concat = 0;
    EXPECT_EQ(Entry(0).concat_number, 51);
    EXPECT_EQ(References(1), (std::vector<int>{3, 105, 104}));
    // Only whole numbers are swapped.
    EXPECT_EQ(References(2), (std::vector<int>{1104, 1055, 805, 804}));
    EXPECT_EQ(References(3), (std::vector<int>{3}));
    // "x" is dropped, and nine numbers that the line does not name follow 2 and 50.
    EXPECT_EQ(References(4), (std::vector<int>{2, 50, 51, 20, 30, 32, 40, 505, 506, 507, 77}));
    // The empty REFERENCE line of database 805 still yields one entry.
    EXPECT_EQ(References(5), (std::vector<int>{105}));
    EXPECT_EQ(std::vector<int>(Entry(6).links, Entry(6).links + Entry(6).link_count), (std::vector<int>{4, 5, 6}));
}

TEST_F(LegalDbDescription, ConcatNeedsBothFlags)
{
    // Only one of the two flags is set, so the CONCAT line has no effect and the number keeps its
    // unset value -1.
    xl_flag_current = 1;
    ASSERT_EQ(Read({"DATABASENO=50", "CONCAT=51"}), 0);
    xl_flag_current = 0;
    EXPECT_EQ(Entry(0).concat_number, -1);
}

TEST_F(LegalDbDescription, BadInputIsSkipped)
{
    // 520 entries are more than a slot can hold; the surplus is dropped and the read still
    // succeeds.
    std::string many = "REFERENCE=";
    for (int i = 0; i < 520; ++i)
        many += "1,";
    // The second key sits past the point where the line is cut, so a reader that took the rest as
    // a new line would open a slot for 77.
    const std::string longComment = "DATABASENAME=" + std::string(1100, 'a') + "DATABASENO=77";
    const std::string longFolder = "CDDRIVE=" + std::string(1024, 'c');
    ASSERT_EQ(Read({"no equals sign", "=5", "DATABASENO", "DATABASENO=1", many, longComment, "CIMDIR",
                    std::string("\x01\x02\xff\xfe", 4), "DEREGULA=", "ONLINE=", "LINK=a,b", longFolder}),
              0);
    EXPECT_EQ(Entry(0).number, -1); // "DATABASENO" without a number took slot 0
    EXPECT_EQ(Entry(1).number, 1);
    EXPECT_EQ(Entry(1).reference_count, XL_MAX_REFS);
    EXPECT_EQ(Entry(1).references[510], 1);
    EXPECT_EQ(std::strlen(Entry(1).name), 99u);
    EXPECT_EQ(xl_fill_pos, 1); // the tail of the over-long line is no line of its own
    EXPECT_EQ(Entry(1).cim_dir, nullptr);
    EXPECT_EQ(Entry(1).link_count, 0);
    EXPECT_STREQ(xl_cd_dir, ""); // no room for its separator: refused
}

TEST_F(LegalDbDescription, MissingFileAndFullCatalog)
{
    int missing = 0;
    // A missing file is no error: the result stays 0 and only the output flag reports it.
    EXPECT_EQ(xl_read_description(m_dir.Path("none.ini").c_str(), 1, 80, 0, 0, 0, 0, 0, &missing, "/"), 0);
    EXPECT_EQ(missing, 1);

    Reset(1); // 18 slots
    std::vector<std::string> lines = {"TMPDIR=/t"};
    // 25 blocks meet 18 slots, so the reading ends at the nineteenth and the PROGDIR line behind
    // them is not seen.
    for (int i = 1; i <= 25; ++i)
        lines.push_back("DATABASENO=" + std::to_string(i));
    lines.push_back("PROGDIR=/after");
    ASSERT_EQ(Read(lines), 0);
    EXPECT_EQ(xl_fill_pos, 17);
    EXPECT_EQ(xl_count_databases(), 18);
    EXPECT_STREQ(xl_prog_dir, "");            // reading stopped before it
    EXPECT_STREQ(xl_fontos_dir, "/t/fontos/"); // the defaults still apply
}

TEST_F(LegalDbDescription, TitleDirsGiveBaseFolders)
{
    // No line here sets CDDRIVE, so the CD folder is filled in by hand; the base folders are built
    // on it.
    std::strcpy(xl_cd_dir, "/cd/");
    const std::vector<std::string> lines = {"DATABASENO=5", "CIMDIR=\\Kestrin\\DB05", "DATABASENO=6",
                                            "CIMDIR=no-separator", "DATABASENO=7", "CIMDIR=\\First",
                                            "CIMDIR=\\Second"};
    ASSERT_EQ(Read(lines), 0);
    // This second pass over the same file needs the slots that Read has just filled. It joins the
    // CD folder and the first CIMDIR, in lower case and with forward slashes: "\Kestrin\DB05"
    // gives "/cd/kestrin/db05/". A CIMDIR without a separator gives no base folder.
    ASSERT_EQ(xl_read_title_dirs(m_dir.Path("database.ini").c_str()), 0);
    EXPECT_STREQ(Entry(0).base_dir, "/cd/kestrin/db05/");
    EXPECT_EQ(Entry(1).base_dir, nullptr);
    EXPECT_STREQ(Entry(2).base_dir, "/cd/first/");
    EXPECT_EQ(xl_read_title_dirs(m_dir.Path("none.ini").c_str()), 0);
}

TEST(LegalDbStartDir, Substitution)
{
    struct Case { const char* in; const char* start; const char* out; };
    // The replacement is plain text: a start folder ending in "/" leaves a double slash, and
    // unlike the keys of the file the words must be in capitals. STARTDRIVE keeps only the drive
    // and root, so "C:/inst" gives "C:/".
    const Case cases[] = {
        {"STARTDIR/prog", "/inst", "/inst/prog"},
        {"STARTDIR/prog", "/inst/", "/inst//prog"},
        {"STARTDRIVEx", "C:/inst", "C:/x"},
        {"STARTDRIVEx", "/inst", "/x"},
        {"startdir/x", "/inst", "startdir/x"},
    };
    for (const Case& c : cases) {
        char buffer[IO_PATH_CAP];
        std::strcpy(buffer, c.in);
        EXPECT_TRUE(xl_subst_startdir(buffer, c.start));
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
    // The result would need 1023 + 2 characters, more than the buffer takes. The refusal must
    // leave the text untouched, not half replaced.
    char buffer[IO_PATH_CAP] = "STARTDIR/x";
    const std::string longStart(1023, 'a');
    EXPECT_FALSE(xl_subst_startdir(buffer, longStart.c_str())); // would be cut: refused
    EXPECT_STREQ(buffer, "STARTDIR/x");
}

} // namespace
