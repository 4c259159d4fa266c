// The document-metadata handler over a temporary common database: the entry's exact bytes,
// names the installation lacks, the names rewrite, and the container entry read and replaced.

#include "config/CMetaHandler.h"

#include "config/KvrCommonTable.h"
#include "platform/ContainerKey.h"
#include "platform/HeadlessAppServices.h"
#include "platform/ZipArchive.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

class MetaHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous = platform::SetAppServices(&services);
        dbPath = folder.Path(u"common.db"_s);
        sql::Database db;
        db.open(dbPath);
        CMetaTypeDefinitionTbl defs(db.getHandle());
        ASSERT_TRUE(defs.CheckTable(db));
    }
    void TearDown() override { platform::SetAppServices(previous); }

    // The names of "MetaTypeDescription" in Position order, each as "name@position".
    QStringList Definitions()
    {
        sql::Database db;
        db.open(dbPath);
        sql::RecordSet rs(db.getHandle(), sql::FieldList{sql::Field(u"v"_s, sql::ftText)});
        rs.query(u"select MetaTypeName || '@' || Position from MetaTypeDescription order by Position, _ID"_s);
        QStringList out;
        for (int i = 0; i < rs.count(); ++i)
            out << rs.getRecord(i)->getValue(0)->asString();
        return out;
    }

    void AddDefinition(const QString& name, int position)
    {
        sql::Database db;
        db.open(dbPath);
        CMetaTypeDefinitionTbl defs(db.getHandle());
        defs.ClearRow();
        defs.m_MetaTypeName = name;
        defs.m_Position = position;
        ASSERT_TRUE(defs.AddRow());
    }

    // A container with a document entry, a page picture and, when given, "Meta.data".
    QString Container(const QString& name, const QByteArray& meta, const QByteArray& key = {})
    {
        CZipWriter writer(key.isEmpty() ? platform::ContainerObfuscation() : key);
        writer.Add(u"Minta.xml"_s, QByteArray("<Document DocType=\"x\">") + QByteArray(3000, 'a') + "</Document>");
        writer.Add(u"Page1.emf"_s, QByteArray(5000, '\x17'));
        if (!meta.isNull())
            writer.Add(CMetaHandler::EntryName(), meta);
        writer.Add(u"KvrDocID.txt"_s, "1234");
        return folder.Write(name, writer.Finish());
    }

    static QByteArray Entry(const QString& path, const QString& name)
    {
        CZipArchive archive;
        archive.SetPassword(platform::ContainerObfuscation());
        EXPECT_TRUE(archive.OpenFile(path));
        QByteArray out;
        archive.ExtractToMemory(archive.FindFile(name), out);
        return out;
    }

    static std::map<QString, QString> Values(CMetaHandler& handler)
    {
        std::map<QString, QString> out;
        for (const auto& row : handler.Rows())
            out[row.name] = row.value;
        return out;
    }

    platform::CHeadlessAppServices services;
    platform::IAppServices* previous = nullptr;
    testsupport::CTempFolder folder;
    QString dbPath;
};

const QByteArray kTwoItems = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                             "<MetaDatas>\r\n"
                             " <Meta Name=\"Irat típusa\">Szerződés</Meta>\r\n"
                             " <Meta Name=\"X\">x érték</Meta>\r\n"
                             "</MetaDatas>\r\n";

} // namespace

// The entry byte for byte: declaration, CR LF, one blank before each item, position order,
// references in the text, a quoted name in single quotes, an empty value as a start and an
// end tag; it reads back into the same values, also a name holding both quote kinds.
TEST_F(MetaHandlerTest, EntryBytesAndRoundTrip)
{
    const QString both = u"Az \"A\" és a 'B'"_s;
    QByteArray bytes;
    {
        CMetaHandler handler(dbPath);
        ASSERT_TRUE(handler.SetValue(u"Irat dátuma"_s, u"2024. 05. 06."_s));
        ASSERT_TRUE(handler.SetValue(u"Ügyfél neve"_s, u"Kiss & <Nagy>\r\nKft. \"és\" 'társa'"_s));
        handler.ApplyDescNames({u"Irat dátuma"_s, u"Irat típusa"_s, u"Ügyfél neve"_s, u"A \"jel\""_s, both});
        ASSERT_TRUE(handler.SetValue(both, u"mindkettő"_s));
        bytes = handler.EntryBytes();
        // A file longer than the entry ends with it.
        QBuffer file;
        file.open(QIODevice::ReadWrite);
        file.write(QByteArray(2000, 'z'));
        EXPECT_TRUE(handler.SaveMetaData(&file));
        EXPECT_EQ(file.data(), bytes);
        EXPECT_FALSE(handler.SaveMetaData(nullptr));
    }
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                "<MetaDatas>\r\n"
                                " <Meta Name=\"Irat dátuma\">2024. 05. 06.</Meta>\r\n"
                                " <Meta Name=\"Irat típusa\"></Meta>\r\n"
                                " <Meta Name=\"Ügyfél neve\">Kiss &amp; &lt;Nagy&gt;&cr;&lf;Kft. &quot;és&quot; &apos;társa&apos;</Meta>\r\n"
                                " <Meta Name='A \"jel\"'></Meta>\r\n"
                                " <Meta Name=\"Az &quot;A&quot; és a 'B'\">mindkettő</Meta>\r\n"
                                "</MetaDatas>\r\n";
    EXPECT_EQ(bytes, expected) << bytes.toStdString();

    CMetaHandler reader(dbPath);
    EXPECT_FALSE(reader.LoadMetaData(bytes)); // every name is known by now
    auto values = Values(reader);
    EXPECT_EQ(values[u"Ügyfél neve"_s], u"Kiss & <Nagy>\r\nKft. \"és\" 'társa'"_s);
    EXPECT_EQ(values[both], u"mindkettő"_s);
    EXPECT_EQ(values[u"A \"jel\""_s], QString());
    EXPECT_EQ(reader.EntryBytes(), bytes);
}

// A name the installation lacks follows the known ones and is marked; the handler's end writes
// it into the definitions. A second document without it keeps its row with an empty value.
TEST_F(MetaHandlerTest, UnknownNameIsAddedAndWrittenBack)
{
    {
        CMetaHandler handler(dbPath);
        EXPECT_FALSE(handler.NeedsRewrite());
        EXPECT_TRUE(handler.LoadMetaData(kTwoItems));
        const auto rows = handler.Rows();
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[3].name, u"X"_s);
        EXPECT_EQ(rows[3].position, 3);
        EXPECT_FALSE(rows[3].fromDesc);
        EXPECT_TRUE(rows[3].fromData);
        EXPECT_EQ(rows[1].value, u"Szerződés"_s);
        EXPECT_TRUE(rows[1].fromData);
        EXPECT_FALSE(rows[0].fromData);
        EXPECT_TRUE(handler.NeedsRewrite());

        // The next document lacks X: its row stays, empty, and is written as an empty item.
        handler.LoadMetaData(QByteArray("<MetaDatas><Meta Name=\"Irat dátuma\">ma</Meta></MetaDatas>"));
        const auto again = handler.Rows();
        ASSERT_EQ(again.size(), 4u);
        EXPECT_EQ(again[3].value, QString());
        EXPECT_FALSE(again[3].fromData);
        EXPECT_EQ(again[1].value, QString());
        EXPECT_TRUE(handler.EntryBytes().contains(" <Meta Name=\"X\"></Meta>\r\n"));
    }
    EXPECT_EQ(Definitions(), QStringList({u"Irat dátuma@0"_s, u"Irat típusa@1"_s, u"Ügyfél neve@2"_s, u"X@3"_s}));
    EXPECT_TRUE(services.MessageBoxes().empty());
}

// What a reader takes: any root and child names, items without a name skipped, a later
// duplicate wins, the text up to a zero byte; what it refuses changes nothing.
TEST_F(MetaHandlerTest, ReaderRulesAndBadEntries)
{
    CMetaHandler handler(dbPath);
    static const char entry[] = "<Gyoker><Elem Name=\"Irat típusa\">első</Elem><Elem>névtelen</Elem>"
                                "<Elem Name=\"\">üres</Elem><Elem Name=\"Irat típusa\">második</Elem>"
                                "<Elem Name=\"Irat dátuma\"/></Gyoker>\0<szemét";
    ASSERT_FALSE(handler.LoadMetaData(QByteArray(entry, sizeof entry - 1)));
    EXPECT_EQ(handler.Rows().size(), 3u);
    EXPECT_EQ(Values(handler)[u"Irat típusa"_s], u"második"_s);

    const QByteArray bad[] = {QByteArray(), QByteArray("nem XML"), QByteArray("<MetaDatas><Meta Name=\"a\">"),
                              QByteArray("\xEF\xBB\xBF<")};
    for (const QByteArray& entry : bad) {
        EXPECT_FALSE(handler.LoadMetaData(entry)) << entry.toStdString();
        EXPECT_EQ(Values(handler)[u"Irat típusa"_s], u"második"_s) << entry.toStdString();
        EXPECT_EQ(handler.Rows().size(), 3u);
    }
    // No file: only the values are cleared.
    EXPECT_FALSE(handler.LoadMetaData(static_cast<QIODevice*>(nullptr)));
    EXPECT_EQ(Values(handler)[u"Irat típusa"_s], QString());
}

// Names with quotes, apostrophes and SQL text are found by their exact text, never by SQL.
TEST_F(MetaHandlerTest, NamesAreLookedUpExactly)
{
    CMetaHandler handler(dbPath);
    const QString names[] = {u"Ügyvéd's név"_s, u"x' OR '1'='1"_s, u"\"; drop table Meta; --"_s, u"irat típusa"_s};
    for (const QString& name : names) {
        EXPECT_FALSE(handler.SetValue(name, u"v"_s)) << name.toStdString();
        handler.LoadMetaData(QByteArray("<MetaDatas><Meta Name=\"") + name.toHtmlEscaped().toUtf8() + "\">"
                             + name.toHtmlEscaped().toUtf8() + "</Meta></MetaDatas>");
        EXPECT_TRUE(handler.SetValue(name, name + u"!"_s)) << name.toStdString();
        EXPECT_EQ(Values(handler)[name], name + u"!"_s);
    }
    EXPECT_EQ(handler.Rows().size(), 7u);
    EXPECT_EQ(Values(handler)[u"Irat típusa"_s], QString());
}

// The names list applied: positions follow the list; the rewrite is due only when a position
// changed or a name was added.
TEST_F(MetaHandlerTest, ApplyingTheNamesList)
{
    struct Case
    {
        QStringList names;
        bool rewrite;
        QStringList order;
    };
    const Case cases[] = {
        {{u"Irat dátuma"_s, u"Irat típusa"_s, u"Ügyfél neve"_s}, false, {u"Irat dátuma"_s, u"Irat típusa"_s, u"Ügyfél neve"_s}},
        {{u"Ügyfél neve"_s, u"Irat dátuma"_s, u"Irat típusa"_s}, true, {u"Ügyfél neve"_s, u"Irat dátuma"_s, u"Irat típusa"_s}},
        {{u"Irat dátuma"_s, u"Irat típusa"_s, u"Ügyfél neve"_s, u"Új"_s}, true,
         {u"Irat dátuma"_s, u"Irat típusa"_s, u"Ügyfél neve"_s, u"Új"_s}},
    };
    for (const Case& c : cases) {
        auto handler = std::make_unique<CMetaHandler>(dbPath);
        handler->ApplyDescNames(c.names);
        EXPECT_EQ(handler->NeedsRewrite(), c.rewrite) << c.names.join(u',').toStdString();
        QStringList order;
        for (const auto& row : handler->Rows()) {
            order << row.name;
            EXPECT_TRUE(row.fromDesc);
        }
        EXPECT_EQ(order, c.order);
        handler.reset();
        QStringList stored;
        for (int i = 0; i < c.order.size(); ++i)
            stored << c.order[i] + u'@' + QString::number(i);
        EXPECT_EQ(Definitions(), stored);
        // Back to the defaults for the next case.
        CMetaHandler restore(dbPath);
        restore.ApplyDescNames({u"Irat dátuma"_s, u"Irat típusa"_s, u"Ügyfél neve"_s});
    }
}

// Two handlers: the one ending last keeps the names the other one added; a rewrite that fails
// leaves the database as it was and is shown, not thrown.
TEST_F(MetaHandlerTest, RewriteKeepsOthersNamesAndReportsFailures)
{
    {
        CMetaHandler first(dbPath);
        first.ApplyDescNames({u"Ügyfél neve"_s, u"Irat dátuma"_s, u"Irat típusa"_s});
        {
            CMetaHandler second(dbPath);
            second.LoadMetaData(QByteArray("<MetaDatas><Meta Name=\"Y\">y</Meta></MetaDatas>"));
        }
        EXPECT_EQ(Definitions().last(), u"Y@3"_s);
        AddDefinition(u"Z"_s, 9);
    }
    EXPECT_EQ(Definitions(), QStringList({u"Ügyfél neve@0"_s, u"Irat dátuma@1"_s, u"Irat típusa@2"_s, u"Y@3"_s,
                                          u"Z@4"_s}));
    EXPECT_TRUE(services.MessageBoxes().empty());

    const QByteArray garbage(4096, 'g');
    {
        CMetaHandler handler(dbPath);
        handler.LoadMetaData(QByteArray("<MetaDatas><Meta Name=\"W\">w</Meta></MetaDatas>"));
        folder.Write(u"common.db"_s, garbage);
    }
    EXPECT_EQ(testsupport::ReadAll(dbPath), garbage);
    ASSERT_EQ(services.MessageBoxes().size(), 1u);
    EXPECT_TRUE(services.MessageBoxes()[0].mainInstruction.startsWith(u"Hiba a 'MetaTypeDefinition' tábla"_s));
}

// The container's entry: read, replaced with the other entries' stored bytes untouched, and
// appended where there was none.
TEST_F(MetaHandlerTest, ReadAndWriteTheContainerEntry)
{
    const QString path = Container(u"doc.vyx"_s, kTwoItems);
    const QByteArray before = testsupport::ReadAll(path);
    CMetaHandler handler(dbPath);
    EXPECT_TRUE(handler.ReadFromDocument(path));
    EXPECT_EQ(Values(handler)[u"X"_s], u"x érték"_s);
    ASSERT_TRUE(handler.SetValue(u"X"_s, u"új érték"_s));
    ASSERT_TRUE(handler.WriteToDocument(path));

    const QByteArray after = testsupport::ReadAll(path);
    EXPECT_EQ(Entry(path, CMetaHandler::EntryName()), handler.EntryBytes());
    for (const QString& name : {u"Minta.xml"_s, u"Page1.emf"_s, u"KvrDocID.txt"_s}) {
        EXPECT_EQ(Entry(path, name), Entry(folder.Write(u"old.vyx"_s, before), name)) << name.toStdString();
    }
    // The stored (packed, enciphered) bytes of the other entries are copied as they were.
    const qsizetype docStart = before.indexOf("Minta.xml");
    const qsizetype metaStart = before.indexOf("Meta.data");
    ASSERT_GT(metaStart, docStart);
    EXPECT_TRUE(after.contains(before.mid(docStart, metaStart - docStart - 30)));

    // A document without the entry: values cleared, false, and writing appends it.
    CZipWriter noMeta(platform::ContainerObfuscation());
    noMeta.Add(u"Minta.xml"_s, "<Document/>");
    const QString bare = folder.Write(u"bare.vyx"_s, noMeta.Finish());
    EXPECT_FALSE(handler.ReadFromDocument(bare));
    EXPECT_EQ(Values(handler)[u"X"_s], QString());
    ASSERT_TRUE(handler.SetValue(u"Irat típusa"_s, u"Kérelem"_s));
    ASSERT_TRUE(handler.WriteToDocument(bare));
    EXPECT_EQ(Entry(bare, u"Minta.xml"_s), QByteArray("<Document/>"));
    CMetaHandler reader(dbPath);
    reader.ReadFromDocument(bare);
    EXPECT_EQ(Values(reader)[u"Irat típusa"_s], u"Kérelem"_s);
    EXPECT_TRUE(services.MessageBoxes().empty());
}

// Containers that cannot be read or written: the message, false, and the file unchanged.
TEST_F(MetaHandlerTest, BadContainersAreLeftUnchanged)
{
    struct Case
    {
        const char16_t* name;
        QByteArray bytes;   // empty: the file is missing
        bool readOnly;
        const char16_t* readMessage;  // start of the message when reading
        const char16_t* writeMessage; // start of the message when writing
    };
    CZipWriter other("masik kulcs");
    other.Add(CMetaHandler::EntryName(), kTwoItems);
    const QByteArray foreignKey = other.Finish();
    const Case cases[] = {
        {u"missing.vyx", QByteArray(), false, u"A(z) '", u"A(z) '"},
        {u"text.vyx", QByteArray("nem ZIP fájl"), false, u"Fájl megnyitási hiba", u"A(z) '"},
        {u"foreign.vyx", foreignKey, false, u"Fájl megnyitási hiba", u"A(z) '"},
        {u"readonly.vyx", QByteArray(), true, nullptr, u"A(z) '"},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        QString path = folder.Path(name);
        QByteArray bytes = c.bytes;
        if (c.readOnly) {
            path = Container(name, kTwoItems);
            bytes = testsupport::ReadAll(path);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser);
        } else if (!bytes.isEmpty()) {
            folder.Write(name, bytes);
        }
        CMetaHandler handler(dbPath);
        handler.SetValue(u"Irat típusa"_s, u"marad?"_s);
        services.ClearMessageBoxes();
        const bool read = handler.ReadFromDocument(path);
        EXPECT_EQ(read, c.readOnly) << name.toStdString(); // only the read-only one reads (it has X)
        EXPECT_EQ(Values(handler)[u"Irat típusa"_s], c.readOnly ? u"Szerződés"_s : QString());
        if (c.readMessage) {
            ASSERT_EQ(services.MessageBoxes().size(), 1u) << name.toStdString();
            EXPECT_TRUE(services.MessageBoxes()[0].mainInstruction.startsWith(QString::fromUtf16(c.readMessage)))
                << services.MessageBoxes()[0].mainInstruction.toStdString();
            EXPECT_EQ(services.MessageBoxes()[0].icon, platform::TD_ERROR_ICON);
        }
        services.ClearMessageBoxes();
        EXPECT_FALSE(handler.WriteToDocument(path)) << name.toStdString();
        ASSERT_EQ(services.MessageBoxes().size(), 1u) << name.toStdString();
        EXPECT_TRUE(services.MessageBoxes()[0].mainInstruction.startsWith(QString::fromUtf16(c.writeMessage)));
        EXPECT_EQ(testsupport::ReadAll(path), bytes) << name.toStdString();
        EXPECT_EQ(QFile::exists(path), !bytes.isEmpty());
    }
}
