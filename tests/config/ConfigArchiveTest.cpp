// The archive layout, the worker and the on-demand extraction.

#include "ConfigTestSupport.h"

#include "platform/NamedMessages.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

using namespace configtest;

namespace {

// The first row separates its columns with a tab and the second with a vertical bar, so both
// separators are covered.
const QString kList1 = QStringLiteral(
    "#Caption=Bíróságok\n#Columns=2\n#ColumnName=Kód,Név\n#ColumnWidth=50,200\n"
    "1\tFővárosi Törvényszék\n2|Győri Törvényszék\n");
// Code 9999 is there twice on purpose: the activity lookup has to give no answer for it. This list
// also leaves out the #Columns and #ColumnWidth lines.
const QString kTeaor = QStringLiteral(
    "#Caption=TEÁOR\n#ColumnName=Kód,Megnevezés\n"
    "0111\tGabonaféle termesztése\n6201\tSzámítógépes programozás\n9999\tElső\n9999\tMásodik\n");

// The number of an entry decides how it is handled, not its file name: 1 and 39 are lists, 6 is a
// tree, 17 and 43 are plain files. Lists and trees are packed as UTF-16, plain files as raw bytes.
std::vector<Entry> SampleEntries()
{
    return {
        {1, QStringLiteral("birosag.lst"), Utf16(kList1)},
        {39, QStringLiteral("teaor.lst"), Utf16(kTeaor)},
        {6, QStringLiteral("courts.tree"), Utf16(QStringLiteral("#Caption=Fa\nA\n\tB\n"))},
        {17, QStringLiteral("hirek.txt"), QByteArray("friss hírek")},
        {43, QStringLiteral("schema.XSD"), QByteArray("<xs:schema/>")},
    };
}

} // namespace

TEST(ConfigArchiveLayout, ManifestCipherAndNames)
{
    // Entry names: 32 lower-case hex digits, all different, nothing outside 0..45.
    QSet<QString> names;
    for (int i = 0; i < configarchive::kEntryCount; ++i) {
        const QString name = CConfig::GetEntryName(i);
        EXPECT_EQ(name.size(), 32);
        EXPECT_EQ(name, name.toLower());
        names.insert(name);
    }
    // A set drops duplicates, so equal counts mean that no two entries share a name.
    EXPECT_EQ(names.size(), configarchive::kEntryCount);
    EXPECT_EQ(CConfig::GetEntryName(46), QString());
    EXPECT_EQ(CConfig::GetEntryName(-1), QString());

    const QByteArray key = configarchive::CipherKey();
    ASSERT_EQ(key.size(), 16);
    // The second name has a space and an accented letter, so it also checks that such names
    // survive the round trip.
    const QByteArray manifest = configarchive::BuildManifest({{QStringLiteral("aa"), QStringLiteral("x.lst"), 12},
                                                               {QStringLiteral("bb"), QStringLiteral("y é.txt"), 7}});
    QByteArray plain;
    ASSERT_TRUE(configarchive::Decipher(configarchive::Encipher(manifest, key), key, plain));
    // Deciphering gives back whole 16-byte blocks, so the result can be longer than the manifest
    // that went in. The entry looked up below is the last one, next to whatever fills the final
    // block, and its name and size must still be read exactly.
    EXPECT_EQ(plain.size() % 16, 0);
    const QString text = configarchive::ManifestText(plain);
    configarchive::ManifestLine line;
    ASSERT_TRUE(configarchive::FindManifestLine(text, QStringLiteral("bb"), line));
    EXPECT_EQ(line.fileName, QStringLiteral("y é.txt"));
    EXPECT_EQ(line.size, 7);
    EXPECT_FALSE(configarchive::FindManifestLine(text, QStringLiteral("cc"), line));
    EXPECT_EQ(configarchive::ManifestMap(text).size(), 2u);
    // Without a byte-order mark the text starts at once.
    EXPECT_EQ(configarchive::ManifestText(QByteArray("a\0b\0", 4)), QStringLiteral("ab"));

    // Fifteen bytes are no whole block and an empty input has none; both are refused rather than
    // answered with empty text.
    EXPECT_FALSE(configarchive::Decipher(QByteArray(15, 'x'), key, plain));
    EXPECT_FALSE(configarchive::Decipher(QByteArray(), key, plain));

    // Two dots are refused only as the whole name, so a..b.txt is accepted. Either kind of slash,
    // a colon or a line break rules a name out, because the name is later joined to a folder path.
    struct { const char16_t* name; bool plainName; } cases[] = {
        {u"teaor.lst", true}, {u"a..b.txt", true}, {u"", false}, {u".", false}, {u"..", false},
        {u"../x", false}, {u"a/b", false}, {u"a\\b", false}, {u"/etc/passwd", false}, {u"c:x", false},
        {u"a\nb", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(configarchive::IsPlainFileName(QString::fromUtf16(c.name)), c.plainName)
            << QString::fromUtf16(c.name).toStdString();
}

TEST(ConfigArchiveLayout, ProcessingTable)
{
    // Position and entry number are different things: position 41 holds entry 44, and the last
    // position, 44, holds entry 43.
    const std::vector<int>& order = configarchive::ProcessingOrder();
    ASSERT_EQ(order.size(), 45u);
    EXPECT_EQ(order[41], 44);
    EXPECT_EQ(order[44], 43);
    using K = configarchive::EntryKind;
    EXPECT_EQ(configarchive::KindOfEntry(0), K::CharacterTable);
    for (int tree : {6, 32, 33})
        EXPECT_EQ(configarchive::KindOfEntry(tree), K::Tree);
    for (int plain : {5, 7, 17, 27, 36, 43})
        EXPECT_EQ(configarchive::KindOfEntry(plain), K::Plain);
    for (int list : {1, 39, 41, 42, 44})
        EXPECT_EQ(configarchive::KindOfEntry(list), K::List);
}

using ConfigWorker = ConfigFixture;

TEST_F(ConfigWorker, FillsDatabaseWritesPlainFilesAndAnswersLookups)
{
    // Before any load every reader gets the empty answer.
    CColumnDefinitionTbl columns;
    CListDefinitionTbl list;
    EXPECT_FALSE(m_config->GetListDefinition(columns, list, 1));
    EXPECT_EQ(m_config->GetTevekenyseg(QStringLiteral("6201")), QString());

    // The checks below read the database straight away, so they rely on the worker having finished
    // by the time Load returns.
    Load(Pack(SampleEntries()));
    EXPECT_EQ(PostedConfigErrors(), 0);
    EXPECT_EQ(m_config->ConfigErrorText(), QString());

    ASSERT_TRUE(m_config->GetListDefinition(columns, list, 1));
    EXPECT_EQ(list.m_Caption, QStringLiteral("Bíróságok"));
    // The table of entry 1 is named after its file, birosag.lst, without the extension. Entry 39
    // differs: it comes from teaor.lst, but its table is teaor25.
    EXPECT_EQ(list.m_TableName, QStringLiteral("birosag"));
    sql::Table table;
    ASSERT_TRUE(m_config->GetListTable(table, columns, 1));
    // Sorting by _ID gives the rows in a fixed order, which the record index below depends on.
    ASSERT_TRUE(table.open({}, sql::Order::By(QStringLiteral("_ID"))));
    ASSERT_EQ(table.recordCount(), 2);
    // Records count from 0, so this is the second row, the one split at the vertical bar. Value 2
    // is its Név column.
    EXPECT_EQ(table.getRecord(1)->getValue(2)->asString(), QStringLiteral("Győri Törvényszék"));
    QString tableName;
    EXPECT_TRUE(m_config->GetListTableName(columns, tableName, 39));
    EXPECT_EQ(tableName, QStringLiteral("teaor25"));
    EXPECT_FALSE(m_config->GetListTableName(columns, tableName, 2)); // not in the archive

    // The lookup needs exactly one matching row. It returns the name and also leaves it in
    // m_strTevekenyseg.
    EXPECT_EQ(m_config->GetTevekenyseg(QStringLiteral("6201")), QStringLiteral("Számítógépes programozás"));
    EXPECT_EQ(m_config->m_strTevekenyseg, QStringLiteral("Számítógépes programozás"));
    EXPECT_EQ(m_config->GetTevekenyseg(QStringLiteral("9999")), QString()); // two rows
    EXPECT_EQ(m_config->GetTevekenyseg(QStringLiteral("1234")), QString());
    EXPECT_EQ(m_config->GetTevekenyseg(QStringLiteral("62'01")), QString()); // a quote is no SQL error
    // The member held a name after the first lookup, so an empty value here shows that a failed
    // lookup clears it.
    EXPECT_EQ(m_config->m_strTevekenyseg, QString());

    CTreeDefinitionTbl tree(m_config->m_DefinitionsDb.getHandle());
    ASSERT_TRUE(tree.open(sql::Filter::Equals(QStringLiteral("FileType"), std::int64_t(6))));
    // One definition row for the whole tree file, although the file has two nodes.
    ASSERT_EQ(tree.recordCount(), 1);

    // Plain entries: into the temp folder, schemas into cache/xsd; registered as temporary.
    EXPECT_EQ(testsupport::ReadAll(m_config->m_strTempDir + QStringLiteral("hirek.txt")), QByteArray("friss hírek"));
    // The upper-case extension must still be recognised as a schema, and the file keeps its name
    // as packed. The path is simply concatenated, so the folder members have to end with a
    // separator.
    EXPECT_EQ(testsupport::ReadAll(m_config->m_strCacheDir + QStringLiteral("xsd/schema.XSD")), QByteArray("<xs:schema/>"));
    // Just the two plain files; lists and trees register no temporary file.
    EXPECT_EQ(m_services->TempFiles().Files().size(), 2);
}

TEST_F(ConfigWorker, ArchiveFaultsAreConfigurationFailures)
{
    struct Case
    {
        const char* what;
        Entry bad;
        QString error;
    };
    const QString badConfig = QStringLiteral("Hibás Konfiguráció!");
    // Each entry breaks one rule. The third claims 4096 bytes for a content of one byte. The
    // fourth is stored without enciphering, and its 11 bytes are no multiple of 16, so deciphering
    // refuses them.
    const Case cases[] = {
        {"path in manifest", {17, QStringLiteral("../outside.txt"), QByteArray("x")}, badConfig},
        {"absolute path", {17, QStringLiteral("/tmp/outside.txt"), QByteArray("x")}, badConfig},
        {"size beyond the data", {17, QStringLiteral("a.txt"), QByteArray("x"), 4096}, badConfig},
        {"not enciphered", {17, QStringLiteral("a.txt"), QByteArray("not sixteen"), -1, false}, badConfig},
        // A handler that fails inside (an insert the table refuses) ends the walk the same way.
        {"refused insert", {8, QStringLiteral("ListDescription.lst"), Utf16(QStringLiteral("#ColumnName=Kód\nx\n"))},
         QStringLiteral("RecordSet::query: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_services->ClearMessageBoxes();
        // The cases share one fixture and the count keeps growing, so each case compares with the
        // value before its own load.
        const int before = PostedConfigErrors();
        Load(Pack({{1, QStringLiteral("birosag.lst"), Utf16(kList1)}, c.bad}));
        EXPECT_EQ(PostedConfigErrors(), before + 1);
        // Only the beginning is compared, because the refused insert goes on with further text
        // after this prefix.
        EXPECT_TRUE(m_config->ConfigErrorText().startsWith(c.error)) << m_config->ConfigErrorText().toStdString();
        // The list processed before the failure stays usable.
        CColumnDefinitionTbl columns;
        CListDefinitionTbl list;
        EXPECT_TRUE(m_config->GetListDefinition(columns, list, 1));
        // The places where the first two cases would have landed, had their names been joined to
        // the temp folder or used as they stand.
        EXPECT_FALSE(QFileInfo::exists(m_home.Path(QStringLiteral("outside.txt"))));
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/outside.txt")));
    }
}

TEST_F(ConfigWorker, MissingManifestEndsQuietlyAndWrongPasswordIsReported)
{
    // Packed without a manifest: the load ends with no error message, and the list stays
    // unavailable although its entry is in the archive.
    Load(Pack(SampleEntries(), false));
    EXPECT_EQ(PostedConfigErrors(), 0);
    CColumnDefinitionTbl columns;
    CListDefinitionTbl list;
    EXPECT_FALSE(m_config->GetListDefinition(columns, list, 1));

    // The password is a named setting: a different one cannot open the built archive.
    const QByteArray archive = Pack(SampleEntries());
    // The order matters: the archive is packed before the setting changes, so it still has the
    // earlier password, while the load below already uses the new one.
    m_services->Profile().WriteProfileString(QStringLiteral("ConfigArchive"), QStringLiteral("ContainerPassword"),
                                             QStringLiteral("another"));
    Load(archive);
    EXPECT_EQ(PostedConfigErrors(), 1);
    EXPECT_FALSE(m_config->ConfigErrorText().isEmpty());
    // The error text may be shown or logged, so it must not give the password away.
    EXPECT_FALSE(m_config->ConfigErrorText().contains(QStringLiteral("another")));
}

TEST_F(ConfigWorker, ErrorMessageReachesTheMainThread)
{
    const int id = platform::RegisterNamedMessage(QStringLiteral("RM_CONFIGLISTERROR"));
    // Delivers what is still queued before subscribing; otherwise a leftover error message would
    // be counted as this test's own.
    QCoreApplication::sendPostedEvents(); // messages of earlier tests
    int delivered = 0;
    const int cookie = platform::CMainThreadMessages::Instance().Subscribe(
        id, [&](std::uintptr_t, std::intptr_t) { ++delivered; });
    // A name with a path in it is a sure way to make the worker fail and post its message.
    Load(Pack({{17, QStringLiteral("../x"), QByteArray("x")}}));
    // The handler runs only when the main thread processes events, so the test has to pump them. A
    // plain EXPECT lets the test go on to Unsubscribe even when the message never comes; the
    // handler refers to the local counter, which is gone once the test ends.
    EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return delivered == 1; }));
    platform::CMainThreadMessages::Instance().Unsubscribe(cookie);
}

TEST_F(ConfigWorker, StopAndRestartWhileFilling)
{
    // A long list keeps the worker busy while it is stopped or restarted.
    QString lines = QStringLiteral("#ColumnName=Irsz,Hely\n");
    for (int i = 0; i < 20000; ++i)
        lines += QStringLiteral("%1\tHely %1\n").arg(i);
    std::vector<Entry> entries;
    // Seven lists of 20000 rows each, 140000 rows in all.
    for (int index : {1, 2, 3, 4, 8, 9, 10})
        entries.push_back({index, QStringLiteral("l%1.lst").arg(index), Utf16(lines)});
    m_archive = Pack(entries);
    m_config->SetArchives(m_archive, m_contents);

    ASSERT_EQ(m_config->ProcessList(), 0);
    ASSERT_EQ(m_config->ProcessList(), 0); // stops and joins the first worker before reopening
    // Returns only after the worker has ended, as the next check expects it to be gone at once.
    m_config->StopWorker();
    EXPECT_FALSE(m_config->IsWorkerRunning());
    // Being stopped is not a failure: the two interrupted runs may leave neither a message nor an
    // error text.
    EXPECT_EQ(PostedConfigErrors(), 0);
    EXPECT_EQ(m_config->ConfigErrorText(), QString());

    // A full run afterwards loads everything; a list is seen with all its rows or not at all.
    ASSERT_EQ(m_config->ProcessList(), 0);
    ASSERT_TRUE(m_config->WaitForWorker(60000));
    // The first and the last of the packed lists, each expected with its full 20000 rows.
    for (int index : {1, 10}) {
        CColumnDefinitionTbl columns;
        sql::Table table;
        ASSERT_TRUE(m_config->GetListTable(table, columns, index));
        EXPECT_EQ(table.totalRecordCount(), 20000);
    }
    // Destroying the object with a worker running stops it.
    ASSERT_EQ(m_config->ProcessList(), 0);
    // The fixture's pointer is empty from here on, so nothing after this line may use m_config.
    m_config.reset();
}

TEST_F(ConfigWorker, ExtractsEntriesOnDemand)
{
    // The first archive holds the configuration, addressed by entry number, and the second the
    // contents, addressed by file name. No worker is started, so extraction has to work without a
    // load.
    m_config->SetArchives(Pack(SampleEntries()),
                          Pack({{0, QStringLiteral("oldal.HTML"), QByteArray("<html/>")},
                                {1, QStringLiteral("kep.png"), QByteArray("\x89PNG")}}));
    EXPECT_TRUE(m_config->ExtractConfigEntryByIndex(17));
    EXPECT_EQ(testsupport::ReadAll(m_config->m_strTempDir + QStringLiteral("hirek.txt")), QByteArray("friss hírek"));
    // A missing entry gives false without a message box, unlike the broken entry further down.
    EXPECT_FALSE(m_config->ExtractConfigEntryByIndex(20)); // no such entry
    EXPECT_TRUE(m_services->MessageBoxes().empty());

    QByteArray content;
    EXPECT_TRUE(m_config->ExtractConfigEntry(QStringLiteral("kep.png"), content));
    EXPECT_EQ(content, QByteArray("\x89PNG"));
    EXPECT_TRUE(QFileInfo::exists(m_config->m_strTempDir + QStringLiteral("images/kep.png")));
    // The archive holds oldal.HTML, so the name is matched without regard to case.
    EXPECT_TRUE(m_config->ExtractConfigEntry(QStringLiteral("oldal.html"), content));
    EXPECT_EQ(content, QByteArray("<html/>"));
    // The last part would match a packed file, but the path in front must not be stripped to find
    // it.
    EXPECT_FALSE(m_config->ExtractConfigEntry(QStringLiteral("../oldal.html"), content));

    // A broken entry: the error text and a message box with the Close button and error icon.
    m_config->SetArchives(Pack({{17, QStringLiteral("h.txt"), QByteArray("0123456789"), 99}}), {});
    // The manifest claims 99 bytes for an entry of 10, more than its deciphered data can supply.
    EXPECT_FALSE(m_config->ExtractConfigEntryByIndex(17));
    ASSERT_EQ(m_services->MessageBoxes().size(), 1u);
    EXPECT_EQ(m_services->MessageBoxes()[0].content, QStringLiteral("Hibás Konfiguráció!"));
    EXPECT_EQ(m_services->MessageBoxes()[0].commonButtons, platform::TDCBF_CLOSE_BUTTON);
    EXPECT_EQ(m_services->MessageBoxes()[0].icon, platform::TD_ERROR_ICON);
}

TEST_F(ConfigWorker, BuiltInArchivesOpen)
{
    // The archives the build packed from resources/: both open and hold their manifest.
    for (const QByteArray& data : {configarchive::EmbeddedConfigArchive(), configarchive::EmbeddedContentsArchive()}) {
        CZipArchive zip;
        zip.SetPassword(configarchive::ContainerPassword());
        ASSERT_TRUE(zip.OpenFromMemory(data.constData(), std::size_t(data.size())));
        // FindFile gives a position, and 0 is a valid one; only a negative result means that the
        // manifest is missing.
        EXPECT_GE(zip.FindFile(CConfig::GetEntryName(configarchive::kManifestIndex)), 0);
    }
    // No archives are set on this object, so it falls back on the built-in ones. The temp folder
    // has to be set first, because extraction writes there.
    CConfig config;
    config.m_strTempDir = m_config->m_strTempDir;
    QByteArray page;
    EXPECT_TRUE(config.ExtractConfigEntry(QStringLiteral("tartalom.html"), page));
    EXPECT_TRUE(page.contains("Tartalom"));
    // The image was never asked for by name: extracting the HTML page is what puts it into the
    // images folder.
    EXPECT_TRUE(QFileInfo::exists(config.m_strTempDir + QStringLiteral("images/logo.png")));

    // The whole built-in configuration loads without a failure.
    config.m_strCacheDir = m_config->m_strCacheDir;
    ASSERT_EQ(config.ProcessList(), 0);
    // The error text is complete only once the worker has finished, so the wait must succeed
    // before it is read.
    ASSERT_TRUE(config.WaitForWorker(60000));
    EXPECT_EQ(config.ConfigErrorText(), QString());
}
