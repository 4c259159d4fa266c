// The block-document container: encipherment, reading with its gates and failures, writing
// with its entries and its safe replacement of the target, the nonprofit probe, titles and the
// file kinds a document writes.

#include "BlockDocTestSupport.h"

#include "core/XMLTree.h"
#include "platform/CodePages.h"
#include "platform/DocExt.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QTreeView>
#include <QXmlStreamReader>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace blockdoctest;

namespace {

// Shared root attributes. Version 3.12.21 is just high enough for the contract gate, so files
// built with them open without a question in the contract classes. FilledWith 4.0 lies below the
// program's own 5.0.0, so a save visibly changes it. The half in PaperHeight shows that fractions
// survive.
const QString kAttributes =
    uR"(Created="2024.01.15" Version="3.12.21" DocType="Szerződésminta" BusinessType="Kft" FilledWith="4.0" PaperHeight="29700.5" PaperWidth="21000" LeftMargin="2500" TopMargin="2000" RightMargin="1500" BottomMargin="1000")"_s;

// Adds nothing to the base fixture but gives these tests their own suite name. The pure text and
// name functions are tested with plain TEST, because they need neither the fixture's folder nor
// its services.
class BlockDocFileTest : public BlockDocFixture
{
};

} // namespace

TEST(BlockDocCipher, PadsTheTerminatedTextToSixteenAndReadsPlainEntriesBack)
{
    // The key is pinned byte for byte: with another key the program could no longer read the
    // entries it has already written, while a round trip inside one run would still pass.
    const QByteArray key = platform::BlockDocumentKey();
    ASSERT_EQ(key.size(), 16);
    EXPECT_EQ(key.toHex(), "5e21c8f04b9a7d3612e8f5a0c47b9d13");
    // 31 characters + terminator = 32 bytes stay 32; 32 + terminator = 33 become 48.
    const QString exact(31, u'a'), over(32, u'b');
    EXPECT_EQ(blockfile::EncipherText(exact, key).size(), 32);
    EXPECT_EQ(blockfile::EncipherText(over, key).size(), 48);
    // The text has to come back exactly, with nothing left of the terminator or the padding, and
    // with its dash and accented letters whole.
    EXPECT_EQ(blockfile::DecipherText(blockfile::EncipherText(u"Kft – árvíztűrő"_s, key), key), u"Kft – árvíztűrő"_s);
    // A length that is not a multiple of 16 is plain UTF-8 (31 bytes); 32 plain bytes are
    // deciphered into something else.
    EXPECT_EQ(blockfile::DecipherText(exact.toUtf8(), key), exact);
    EXPECT_NE(blockfile::DecipherText(QString(32, u'c').toUtf8(), key), QString(32, u'c'));
}

TEST(BlockDocCipher, EntryNamesAndWrittenTargets)
{
    // What counts is the part after the last "]", slash or backslash, in lower case:
    // "x]y]Alap_Bt.xml" drops "x]y]" and becomes "alap_bt.xml". Folder parts go too, "../"
    // included, so the kept name is a bare file name.
    const std::pair<QString, QString> entries[] = {
        {u"]Minta_KFT.XML"_s, u"minta_kft.xml"_s},
        {u"x]y]Alap_Bt.xml"_s, u"alap_bt.xml"_s},
        {u"../a_kft.xml"_s, u"a_kft.xml"_s},
        {u"dir\\sub/b_zrt.xml"_s, u"b_zrt.xml"_s},
    };
    for (const auto& [name, kept] : entries)
        EXPECT_EQ(blockfile::XmlEntryNameOf(name), kept) << name.toStdString();
    // Only the last extension is exchanged: "a.VYX3" becomes "a.vyx" whatever its case, while
    // "a.b.vyx" keeps its inner dot. The dot in the folder "/d.x" is not taken for an extension,
    // so "a" there gets ".vyx" added. "sub/.." is resolved away.
    const std::pair<QString, QString> targets[] = {
        {u"/d/a.vyx2"_s, u"/d/a.vyx"_s},
        {u"/d/a.VYX3"_s, u"/d/a.vyx"_s},
        {u"/d.x/a"_s, u"/d.x/a.vyx"_s},
        {u"/d/sub/../a.b.vyx"_s, u"/d/a.b.vyx"_s},
    };
    for (const auto& [path, written] : targets)
        EXPECT_EQ(blockfile::VyxTargetOf(path), written) << path.toStdString();
}

TEST_F(BlockDocFileTest, OpensAndSavesKeepingEntryMetadataIdAndAttributes)
{
    // The package holds an accented letter and has to come out of the save byte for byte, since
    // the document carries it as raw bytes and does not rebuild it.
    const QByteArray meta = "<MetaDatas><Meta Name=\"Ügyszám\">12/2024</Meta></MetaDatas>";
    const QString path = WriteDocument(u"minta.vyx"_s, u"]Minta_KFT.XML"_s, DocumentXml(kAttributes, true),
                                       {{u"Meta.data"_s, meta}, {u"KvrDocID.txt"_s, platform::WideToCp1250(u"őz-1"_s)}});
    CKftSzerzodesmintaDoc doc;
    // The opener records the origin and hands over the probe's package before reading.
    doc.SetOrigin(platform::eDocOriginPrivate);
    doc.m_MetaData = meta;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_TRUE(Instructions().empty());
    // The path is the one given to the opener, but the entry name is already the normalised one,
    // and the later save writes it under that name.
    EXPECT_EQ(doc.GetPathName(), path);
    EXPECT_EQ(doc.m_strXmlEntry, u"minta_kft.xml"_s);
    EXPECT_EQ(doc.m_strDocId, u"őz-1"_s);
    EXPECT_EQ(doc.m_strBusinessType, u"Kft"_s);
    EXPECT_EQ(doc.m_strFilledWith, u"4.0"_s);
    EXPECT_FLOAT_EQ(doc.m_PaperHeight, 29700.5f);
    EXPECT_FLOAT_EQ(doc.m_BottomMargin, 1000.f);
    // The root path ends in a slash because it is the front part of the block paths; the lookup in
    // the next check takes the full path from the root name down.
    EXPECT_EQ(doc.m_strRootPath, u"TársaságiSzerződés/"_s);
    ASSERT_TRUE(doc.FindBlockByPath(u"TársaságiSzerződés/Tagok/TagAdatai"_s));
    // m_DataMap is keyed by the block's ID in the file, not by its position.
    EXPECT_EQ(doc.m_DataMap.value(9)->Controls.front()->Text, u"Második"_s);
    // The counter has to stand above the IDs read, here at least above 9. A new block that reused
    // one would make a file the loader refuses as having a duplicate ID.
    EXPECT_GT(doc.m_nLastBlockID, 9);
    ASSERT_TRUE(doc.BlockTreeWindow());
    EXPECT_EQ(doc.BlockTreeWindow()->objectName(), u"800"_s);
    EXPECT_EQ(doc.TemplateTreeWindow()->objectName(), u"244"_s);

    doc.SetModifiedFlag(true);
    // The caller asks for ".vyx2", but the container is written as "mentett.vyx". Nothing may
    // appear under the requested name.
    const QString saved = Path(u"mentett.vyx2"_s);
    ASSERT_TRUE(doc.OnSaveDocument(saved));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(QFileInfo::exists(saved));
    const auto entries = ReadEntries(Path(u"mentett.vyx"_s));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].first, u"minta_kft.xml"_s);
    // A multiple of 16 shows that the entry was written enciphered; the reader would take another
    // length for plain text.
    EXPECT_EQ(entries[0].second.size() % 16, 0);
    EXPECT_EQ(entries[1], std::make_pair(u"Meta.data"_s, meta));
    EXPECT_EQ(entries[2], std::make_pair(u"KvrDocID.txt"_s, platform::WideToCp1250(u"őz-1"_s)));
    // Saving stamps the document in memory as well as the file: 4.0 from the opened file becomes
    // 5.0.0. Version stays as it was read, so the legal gate judges the saved file as it did the
    // old one.
    EXPECT_EQ(doc.m_strFilledWith, u"5.0.0"_s);

    const QString text = blockfile::DecipherText(entries[0].second, platform::BlockDocumentKey());
    // The start of the text is compared literally, so the CR LF after the declaration, the order
    // of the attributes and the six decimals (29700.5 becomes 29700.500000) are all part of the
    // format under test.
    EXPECT_TRUE(text.startsWith(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Document Created=\"2024.01.15\" "
                                "Version=\"3.12.21\" DocType=\"Szerződésminta\" BusinessType=\"Kft\" "
                                "FilledWith=\"5.0.0\" PaperHeight=\"29700.500000\""_s))
        << text.left(300).toStdString();
    EXPECT_TRUE(text.contains(u"Kovács &amp; Társa"_s));

    // Read back: the same blocks, the same id, the origin untouched by the reader.
    CKftSzerzodesmintaDoc again;
    again.SetOrigin(platform::eDocOriginPrivate);
    ASSERT_TRUE(again.OnOpenDocument(Path(u"mentett.vyx"_s)));
    EXPECT_EQ(again.m_strDocId, u"őz-1"_s);
    EXPECT_EQ(again.GetOrigin(), platform::eDocOriginPrivate);
    EXPECT_EQ(again.m_DataMap.value(9)->Controls.front()->Text, u"Második"_s);
    // Block 9 alone would not show a block lost or doubled on the way, so the number of blocks is
    // compared too.
    EXPECT_EQ(again.m_DataBlocks.size(), doc.m_DataBlocks.size());
}

TEST_F(BlockDocFileTest, SavedFilesAreWellFormedXmlAndKeepLineBreaksTabsAndMarkup)
{
    // Values with LF, CR LF, a tab, "&" and "<"; and a file written before with "&lf;"/"&cr;".
    QString older = DocumentXml(kAttributes, true);
    // Puts the older private marks into block 9. They are still understood on reading, as CR and
    // LF, although a save no longer writes them.
    older.replace(u"<Text>Második</Text>"_s, u"<Text>Régi&cr;&lf;sor</Text>"_s);
    const QString path = WriteDocument(u"sorok.vyx"_s, u"sorok_kft.xml"_s, older);
    CKftSzerzodesmintaDoc doc;
    ASSERT_TRUE(doc.LoadVyx(path, false));
    EXPECT_EQ(doc.m_DataMap.value(9)->Controls.front()->Text, u"Régi\r\nsor"_s);
    // The second value matters most: an XML reader turns a bare CR LF into LF, so the CR survives
    // only if it is written as a character reference.
    const QString values[] = {u"Első sor\nMásodik sor"_s, u"Első\r\nMásodik\tharmadik & <negyedik>"_s};
    doc.m_DataMap.value(3)->Controls.front()->SetValue(values[0]);
    doc.m_DataMap.value(9)->Controls.front()->SetValue(values[1]);

    const QString samplePath = Path(u"minta.vyx"_s);
    // The sample is loaded from a copy in the test's own folder, so the source file is never the
    // one a save could touch.
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_BLOCKDOC_SAMPLE), samplePath));
    CKftSzerzodesmintaDoc sample;
    ASSERT_TRUE(sample.LoadVyx(samplePath, false));

    // Both documents pass the same checks; the comparisons with &doc pick out what holds only for
    // the one whose values were set above.
    for (CBlockTreeDoc* saved : {static_cast<CBlockTreeDoc*>(&doc), static_cast<CBlockTreeDoc*>(&sample)}) {
        const QString target = Path(saved == &doc ? u"sorok2.vyx"_s : u"minta2.vyx"_s);
        ASSERT_TRUE(saved->SaveVyx2(target));
        const auto entries = ReadEntries(target);
        ASSERT_FALSE(entries.empty());
        const QString text = blockfile::DecipherText(entries[0].second, platform::BlockDocumentKey());
        EXPECT_FALSE(text.contains(u"&lf;"_s) || text.contains(u"&cr;"_s));
        QXmlStreamReader reader(text);
        // The sample's address fields keep their filing-XML element ("tc:TagoltCím") whose prefix
        // the block file does not declare: the sample is read as plain XML.
        reader.setNamespaceProcessing(saved == &doc);
        // atEnd() also turns true on an error, so the loop ends for broken text too. Only
        // hasError() afterwards tells a finished document from a broken one.
        while (!reader.atEnd())
            reader.readNext();
        EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString() << " at line " << reader.lineNumber();
        if (saved == &doc) {
            // A standard reader sees the very values.
            EXPECT_TRUE(text.contains(u"Első sor&#10;Második sor"_s));
            // A second reader is needed because the first has been read to its end.
            QXmlStreamReader values_reader(text);
            QStringList edits;
            while (!values_reader.atEnd())
                if (values_reader.readNext() == QXmlStreamReader::StartElement && values_reader.name() == u"EditText")
                    edits << values_reader.readElementText();
            EXPECT_TRUE(edits.contains(values[0]));
            EXPECT_TRUE(edits.contains(values[1]));
        }
    }
    CKftSzerzodesmintaDoc again;
    ASSERT_TRUE(again.LoadVyx(Path(u"sorok2.vyx"_s), false));
    // The program's own reader has to agree with the standard one: the values set in blocks 3 and
    // 9 come back with the same line breaks, tab and markup characters.
    EXPECT_EQ(again.m_DataMap.value(3)->Controls.front()->GetDisplayText(), values[0]);
    EXPECT_EQ(again.m_DataMap.value(9)->Controls.front()->GetDisplayText(), values[1]);
}

TEST_F(BlockDocFileTest, EmptyIdAndPackageWriteAnEmptyIdAndNoMetadata)
{
    const QString path = WriteDocument(u"a.vyx"_s, u"a_bt.xml"_s, DocumentXml(kAttributes, true));
    // The attributes name "Kft" as the business type, yet the Bt class opens the file: the reader
    // does not match that attribute against the class.
    CBtSzerzodesmintaDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    ASSERT_TRUE(doc.SaveVyx2(Path(u"b.vyx"_s)));
    const auto entries = ReadEntries(Path(u"b.vyx"_s));
    // The two empty values are treated differently. The ID entry is written even when empty, while
    // the metadata entry is left out altogether.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1], std::make_pair(u"KvrDocID.txt"_s, QByteArray()));
}

TEST_F(BlockDocFileTest, WithoutDataTheDataTreeIsBuiltFromTheTemplate)
{
    // Without the second argument the XML holds the template but no data blocks.
    const QString path = WriteDocument(u"ures.vyx"_s, u"ures_kft.xml"_s, DocumentXml(kAttributes));
    CKftSzerzodesmintaDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    ASSERT_EQ(doc.m_DataBlocks.size(), 5u);
    // The text here is the template's own, since the file has no data that could have replaced it.
    // m_bEmpty then marks the document as not filled in yet.
    EXPECT_EQ(doc.FindBlockByPath(u"TársaságiSzerződés/Tagok/TagAdatai"_s)->Controls.front()->Text, u"Kovács & Társa"_s);
    EXPECT_TRUE(doc.m_bEmpty);
}

TEST_F(BlockDocFileTest, BrokenFilesGiveTheirMessageOrNoneAndLeaveTheOldTextAlone)
{
    // One good entry is reused in several cases, so each of those can fail only through its
    // container, password or entry name.
    const QByteArray good = Enciphered(DocumentXml(kAttributes, true));
    QByteArray truncated = Container({{u"t_kft.xml"_s, good}});
    // Cutting the file in half loses the zip directory, which stands at the end of an archive.
    truncated.truncate(truncated.size() / 2);
    // This key has the right length, so deciphering runs and yields nonsense. The archive opens
    // normally, and therefore the message is the one for a bad document, not the one for a file
    // that could not be opened.
    QByteArray wrongKey = blockfile::EncipherText(DocumentXml(kAttributes, true), QByteArray(16, 'k'));
    // 29 characters of XML and three spaces make 32 bytes, a multiple of 16, so the plain text is
    // deciphered and ruined. Cutting one space leaves 31 bytes, which are read as plain XML and
    // fail only later, for want of a template.
    QByteArray plain32 = QByteArray("<Document Version=\"3.12.21\"/>   ");
    ASSERT_EQ(plain32.size(), 32);
    QByteArray plain31 = plain32.left(31);
    QString orphan = DocumentXml(kAttributes, true);
    // Data block 4 now points to a template ID that no template block has, so it cannot be tied to
    // its description.
    orphan.replace(uR"(<Block ID="4" TemplateID="4">)"_s, uR"(<Block ID="4" TemplateID="44">)"_s);
    QString duplicate = DocumentXml(kAttributes, true);
    // Block 9 takes the ID 3, which another data block already has. IDs are the keys of the data
    // map, so two equal ones cannot both be kept.
    duplicate.replace(uR"(<Block ID="9" TemplateID="3">)"_s, uR"(<Block ID="3" TemplateID="3">)"_s);
    struct Case
    {
        const char* what;
        QByteArray file;
        bool opens;
        QString message; // empty: none
        bool loaded = false; // a file that fails only in the tree loaders stays marked loaded
    } cases[] = {
        {"truncated archive", truncated, false, u"Fájl megnyitási hiba"_s},
        {"wrong password", Container({{u"t_kft.xml"_s, good}}, "masik"), false, u"Fájl megnyitási hiba"_s},
        {"not an archive", "PK\x03\x04 nonsense", false, u"Fájl megnyitási hiba"_s},
        {"wrong key", Container({{u"t_kft.xml"_s, wrongKey}}), false, u"Hibás Szerződésminta fájl!"_s},
        {"no xml entry", Container({{u"t_kft.txt"_s, good}}), false, {}},
        {"another root", Container({{u"t_kft.xml"_s, Enciphered(DocumentXml(kAttributes, true, u"Form"_s))}}), false,
         u"Hibás Szerződésminta fájl!"_s},
        {"plain 32 bytes", Container({{u"t_kft.xml"_s, plain32}}), false, u"Hibás Szerződésminta fájl!"_s},
        // Refused by the tree loaders: a bad file like one that does not parse.
        {"plain 31 bytes (no template)", Container({{u"t_kft.xml"_s, plain31}}), false, u"Hibás Szerződésminta fájl!"_s,
         true},
        {"data block without its template", Container({{u"t_kft.xml"_s, Enciphered(orphan)}}), false,
         u"Hibás Szerződésminta fájl!"_s, true},
        {"duplicate block ID", Container({{u"t_kft.xml"_s, Enciphered(duplicate)}}), false,
         u"Hibás Szerződésminta fájl!"_s, true},
        {"entry ../a_kft.xml", Container({{u"../a_kft.xml"_s, good}}), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case counts only its own message boxes, and the file name is shared, so both are
        // renewed in every round.
        m_services->ClearMessageBoxes();
        const QString path = Path(u"rossz.vyx"_s);
        ASSERT_TRUE(WriteBytes(path, c.file));
        CKftSzerzodesmintaDoc doc;
        EXPECT_EQ(doc.LoadVyx(path, true), c.opens);
        // m_bLoaded alone does not mean that a document is usable. For a missing template, an
        // orphan block or a duplicate ID it is true although LoadVyx returned false; callers have
        // to go by the return value.
        EXPECT_EQ(doc.m_bLoaded, c.opens || c.loaded);
        const std::vector<QString> shown = Instructions();
        // A container without an XML entry fails with no message at all, even with messages on.
        if (c.message.isEmpty()) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0], c.message);
            EXPECT_EQ(m_services->MessageBoxes()[0].icon, platform::TD_ERROR_ICON);
        }
        if (c.opens) {
            EXPECT_EQ(doc.m_strXmlEntry, u"a_kft.xml"_s);
        }
        // Without messages the same files fail silently.
        m_services->ClearMessageBoxes();
        // A fresh document is used, so nothing left by the first load can influence the second
        // one.
        CKftSzerzodesmintaDoc quiet;
        EXPECT_EQ(quiet.LoadVyx(path, false), c.opens);
        EXPECT_TRUE(Instructions().empty());
    }
    CKftSzerzodesmintaDoc missing;
    // A path with no file behind it is an ordinary failure and gives false.
    EXPECT_FALSE(missing.LoadVyx(Path(u"nincs.vyx"_s), false));
}

TEST_F(BlockDocFileTest, VersionGatesAskWithTheirRememberedAnswer)
{
    const QString section = u"LocalSettings3\\MessageBox"_s;
    const QString key = u"7ACB73C3-B625-4D88-BB6B-3BDA57B80464"_s;
    const QString legal = u"A dokumentum a hatályos jogszabályok alapján nem használható fel!"_s;
    struct Case
    {
        bool nonprofit;
        QString version; // "-" for none
        // The stored number is the button's value, 6 for yes and 7 for no, and its sign carries
        // the tick. A positive one is only the last answer and the question comes again; a
        // negative one answers in its place. So -7 refuses without a box, while 7 still asks.
        int remembered;  // 0: nothing stored
        int answer;      // 0: no question expected
        bool ticked;
        bool opens;
        // Zero means that the stored value is not checked for that row.
        int storedAfter;
    } cases[] = {
        {false, u"3.12.20"_s, 0, platform::IDYES, false, true, 6},
        {false, u"3.12.20"_s, 0, platform::IDNO, true, false, -7},
        {false, u"3.12.21"_s, 0, 0, false, true, 0},
        {false, u"-"_s, 0, platform::IDYES, true, true, -6},
        {false, u""_s, 7, platform::IDNO, false, false, 7},
        {false, u"3.12.20"_s, -6, 0, false, true, -6},
        {false, u"3.12.20"_s, -7, 0, false, false, -7},
        {true, u"3.16.9"_s, 0, platform::IDYES, false, true, 6},
        {true, u"3.17"_s, 0, 0, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.version + u' ' + QString::number(c.remembered)).toStdString());
        m_services->ClearMessageBoxes();
        // A remembered 0 is written as 6, a positive value that leaves the question on. This also
        // clears what the row before left: the second row ends with -7, which would otherwise
        // refuse the following ones silently.
        m_services->Profile().WriteProfileInt(section, key, c.remembered ? c.remembered : 6);
        // "-" leaves the attribute out, while an empty string writes it with no value. Both count
        // as too old and lead to the question.
        const QString version = c.version == u"-" ? QString() : u" Version=\"%1\""_s.arg(c.version);
        const QString path = WriteDocument(u"v.vyx"_s, u"v_kft.xml"_s,
                                           DocumentXml(u"DocType=\"x\""_s + version, true));
        // The answer has to be queued before the load, because the box opens inside LoadVyx.
        if (c.answer)
            Answer(c.answer, c.ticked);
        std::unique_ptr<CBlockTreeDoc> doc;
        // The limit depends on the class: contracts ask at 3.12.20 and pass at 3.12.21, the
        // nonprofit form asks at 3.16.9 and passes at 3.17.
        if (c.nonprofit)
            doc = std::make_unique<CNonprofitNyomtatvanyDoc>();
        else
            doc = std::make_unique<CKftSzerzodesmintaDoc>();
        // The gate asks also when messages are off.
        EXPECT_EQ(doc->LoadVyx(path, false), c.opens);
        const std::vector<QString> shown = Instructions();
        if (c.answer) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0], legal);
            EXPECT_EQ(m_services->MessageBoxes()[0].content, u"Folytatja a beolvasást?"_s);
            EXPECT_EQ(m_services->MessageBoxes()[0].verificationText, u"Ne jelenjen meg többet ez az üzenet!"_s);
        } else {
            EXPECT_TRUE(shown.empty());
        }
        if (c.storedAfter) {
            EXPECT_EQ(m_services->Profile().GetProfileInt(section, key, 0), c.storedAfter);
        }
    }
}

TEST_F(BlockDocFileTest, NewerProgramQuestionWithMessagesRefusalWithout)
{
    // FilledWith 5.0.1 is just above the 5.0.0 that this program writes, while Version passes the
    // legal gate, so only the newer-program check can act.
    const QString path = WriteDocument(u"uj.vyx"_s, u"uj_kft.xml"_s,
                                       DocumentXml(u"Version=\"3.12.21\" FilledWith=\"5.0.1\""_s, true));
    CKftSzerzodesmintaDoc quiet;
    // Unlike the legal gate, this one does not ask when messages are off: it refuses at once.
    EXPECT_FALSE(quiet.LoadVyx(path, false));
    EXPECT_TRUE(Instructions().empty());

    Answer(platform::IDNO);
    CKftSzerzodesmintaDoc refused;
    EXPECT_FALSE(refused.LoadVyx(path, true));
    ASSERT_EQ(Instructions().size(), 1u);
    EXPECT_TRUE(Instructions()[0].startsWith(u"Az adatfájl a program egy újabb verziójával"_s));

    Answer(platform::IDYES);
    CKftSzerzodesmintaDoc accepted;
    EXPECT_TRUE(accepted.LoadVyx(path, true));

    m_services->ClearMessageBoxes();
    // A file filled with the same version is not newer and opens without a question, otherwise the
    // program would ask about its own files.
    const QString same = WriteDocument(u"azonos.vyx"_s, u"a_kft.xml"_s,
                                       DocumentXml(u"Version=\"3.12.21\" FilledWith=\"5.0.0\""_s, true));
    CKftSzerzodesmintaDoc equal;
    EXPECT_TRUE(equal.LoadVyx(same, true));
    EXPECT_TRUE(Instructions().empty());
}

// Run as an ordinary user: root writes into read-only folders and over read-only files.
TEST_F(BlockDocFileTest, FailedWriteKeepsOldFileAndModifiedFlagReadOnlyTargetIsReplaced)
{
    if (testsupport::RunAsOrdinaryUser())
        return;
    const QString path = WriteDocument(u"r.vyx"_s, u"r_kft.xml"_s, DocumentXml(kAttributes, true));
    CKftSzerzodesmintaDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));

    // A read-only target is replaced and keeps its mode, now writable by its owner.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // The save succeeds because the new file takes the old one's place, which needs write
    // permission on the folder, not on the file.
    doc.SetModifiedFlag(true);
    ASSERT_TRUE(doc.SaveVyx2(path));
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup |
                                          QFile::ReadOther | QFile::WriteOther),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

    // The target's folder refuses the new file: the old file stays whole and the document
    // stays modified.
    const QByteArray before = ReadBytes(path);
    doc.SetModifiedFlag(true);
    // The folder can still be entered and read but takes no new file. The target itself became
    // writable in the step before, so a save that wrote straight into it would succeed here and
    // show up in the checks.
    ASSERT_TRUE(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    const bool saved = doc.SaveVyx2(path);
    // The permissions come back before anything is checked, so that a failed check cannot leave
    // behind a folder that the clean-up is unable to empty.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(ReadBytes(path), before);
    ASSERT_FALSE(Instructions().empty());
    EXPECT_EQ(Instructions().back(), u"CFileException"_s);
    EXPECT_TRUE(m_services->MessageBoxes().back().content.endsWith(u"' Error detected"_s));
}

TEST_F(BlockDocFileTest, TargetThatCannotBeReplacedReportsAndKeepsModified)
{
    const QString path = WriteDocument(u"k.vyx"_s, u"k_kft.xml"_s, DocumentXml(kAttributes, true));
    CKftSzerzodesmintaDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    doc.SetModifiedFlag(true);
    // A folder stands where the file would go.
    ASSERT_TRUE(QDir().mkpath(Path(u"mappa.vyx"_s)));
    // The requested ".vyx2" name leads to "mappa.vyx", where the directory stands. This time the
    // surrounding folder is writable, so it is the target alone that stops the save.
    EXPECT_FALSE(doc.SaveVyx2(Path(u"mappa.vyx2"_s)));
    EXPECT_TRUE(doc.IsModified());
    ASSERT_FALSE(Instructions().empty());
    EXPECT_EQ(Instructions().back(), u"CFileException"_s);
}

TEST_F(BlockDocFileTest, NonprofitProbeByDocTypeWithMetadata)
{
    struct Case
    {
        // DocType decides whether the probe recognises the file. For the version OrigVersion comes
        // first, 3.16 over 3.17 in the first row, and Version is used where it is absent.
        QString attributes;
        bool found;
        QString version;
    } cases[] = {
        {u"DocType=\"Nonprofit nyomtatvány\" Version=\"3.17\" OrigVersion=\"3.16\""_s, true, u"3.16"_s},
        {u"DocType=\"Nonprofit nyomtatvány\" Version=\"3.18\""_s, true, u"3.18"_s},
        {u"DocType=\"Szerződésminta\" Version=\"3.18\""_s, false, {}},
    };
    for (const Case& c : cases) {
        const QString path = WriteDocument(u"np.vyx"_s, u"civil.xml"_s, DocumentXml(c.attributes),
                                           {{u"Meta.data"_s, "<MetaDatas/>"}});
        CZipArchive archive;
        // The probe works on an archive that its caller has already opened, so the password has to
        // be set here.
        archive.SetPassword(platform::ContainerObfuscation());
        ASSERT_TRUE(archive.OpenFile(path));
        int kind = 0, formCode = 0;
        QByteArray package;
        QString version;
        EXPECT_EQ(GetNonprofitDocType(archive, kind, &package, formCode, version), c.found);
        if (c.found) {
            EXPECT_EQ(kind, eDocExtNonprofitNyomtatvany);
            EXPECT_EQ(formCode, 23);
            EXPECT_EQ(version, c.version);
            EXPECT_EQ(package, QByteArray("<MetaDatas/>"));
        }
    }
    CZipArchive empty;
    ASSERT_TRUE(WriteBytes(Path(u"e.vyx"_s), Container({{u"a.txt"_s, "x"}})));
    ASSERT_TRUE(empty.OpenFile(Path(u"e.vyx"_s)));
    int kind = 0, formCode = 0;
    QString version;
    // The package pointer may be null when the caller does not want the metadata. An archive with
    // no XML entry is simply not recognised.
    EXPECT_FALSE(GetNonprofitDocType(empty, kind, nullptr, formCode, version));
}

TEST_F(BlockDocFileTest, TitlesCutVyxKeepTheBaseAndShortenToTwenty)
{
    struct Case
    {
        // Only ".vyx" is cut, in either case; ".vyx2" stays. The shown title keeps 20 characters
        // and adds dots: "Nagyon hosszú társas" is exactly 20. "Pontosan húsz betű" has 18 and
        // stays whole. The base title is never shortened.
        QString title, base, shown;
    } cases[] = {
        {u"Szerződés.vyx"_s, u"Szerződés"_s, u"Szerződés"_s},
        {u"Szerződés.VYX"_s, u"Szerződés"_s, u"Szerződés"_s},
        {u"Szerződés.vyx2"_s, u"Szerződés.vyx2"_s, u"Szerződés.vyx2"_s},
        {u"Nagyon hosszú társasági szerződés.vyx"_s, u"Nagyon hosszú társasági szerződés"_s,
         u"Nagyon hosszú társas..."_s},
        {u"Pontosan húsz betű.vyx"_s, u"Pontosan húsz betű"_s, u"Pontosan húsz betű"_s},
    };
    CNonprofitNyomtatvanyDoc doc;
    for (const Case& c : cases) {
        doc.SetTitle(c.title);
        EXPECT_EQ(doc.m_strBaseTitle, c.base);
        EXPECT_EQ(doc.GetTitle(), c.shown);
    }
    // The navigation page follows the title once the tree is shown.
    const QString path = WriteDocument(u"t.vyx"_s, u"t_kft.xml"_s, DocumentXml(kAttributes, true));
    // A contract file of version 3.12.21 lies below the nonprofit limit, so the gate asks here. No
    // answer is queued, and the services' default one lets the reading go on.
    ASSERT_TRUE(doc.OnOpenDocument(path));
    doc.ShowBlockTree();
    ASSERT_EQ(m_shell.pages.size(), 1u);
    // The window shows the root and its first child open, as the tree records them.
    QAbstractItemModel* model = doc.BlockTreeWindow()->model();
    const QModelIndex top = model->index(0, 0);
    EXPECT_TRUE(doc.BlockTreeWindow()->isExpanded(top));
    EXPECT_TRUE(doc.BlockTreeWindow()->isExpanded(model->index(0, 0, top)));
    doc.SetTitle(u"Új név.vyx"_s);
    ASSERT_FALSE(m_shell.labels.empty());
    // The label goes to page 0, the one added by ShowBlockTree, and carries the title without its
    // extension.
    EXPECT_EQ(m_shell.labels.back(), std::make_pair(0, u"Új név"_s));
    // Closing takes the page out of the shell and gives up the tree window as well, so a pointer
    // to that window must not be kept beyond this call.
    doc.OnCloseDocument();
    EXPECT_EQ(m_shell.removed, std::vector<int>{0});
    EXPECT_FALSE(doc.BlockTreeWindow());
}

TEST_F(BlockDocFileTest, FileKindsWrittenByEachFamily)
{
    const QString path = WriteDocument(u"f.vyx"_s, u"f_kft.xml"_s, DocumentXml(kAttributes, true));
    CKftSzerzodesmintaDoc contract;
    CNonprofitNyomtatvanyDoc nonprofit;
    ASSERT_TRUE(contract.OnOpenDocument(path));
    ASSERT_TRUE(nonprofit.OnOpenDocument(path)); // a contract version: the gate asks once
    // Drops the gate's question, so that the loop sees only the boxes raised by saving.
    m_services->ClearMessageBoxes();
    int rtfCalls = 0;
    struct Case
    {
        QString name;
        bool contractWrites, nonprofitWrites;
    } cases[] = {
        {u"a.vyx"_s, true, true},     {u"b.vyx2"_s, true, false}, {u"c.vyx3"_s, false, true},
        {u"d.xml"_s, false, false},   {u"e.rtf"_s, false, false}, {u"f.docx"_s, false, false},
        {u"noext"_s, false, false},   {u".vyx"_s, false, false},
    };
    // A kind the family does not write is told, with the extension and the kinds it writes.
    const auto told = [&](const QString& name, const QString& kinds) {
        // A dot in first place does not begin an extension: ".vyx" gives 0 and "noext" gives -1,
        // and both expect the message about a missing extension.
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString instruction = dot > 0 ? u"A(z) '%1' kiterjesztéssel a dokumentum nem menthető!"_s.arg(name.mid(dot))
                                            : u"Kiterjesztés nélkül a dokumentum nem menthető!"_s;
        const auto boxes = m_services->MessageBoxes();
        m_services->ClearMessageBoxes();
        return boxes.size() == 1 && boxes[0].mainInstruction == instruction
               && boxes[0].content.startsWith(u"A dokumentum ezekbe a fájltípusokba menthető: "_s + kinds + u"."_s);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(contract.OnSaveDocument(Path(c.name)), c.contractWrites);
        // For a kind that is written no box may appear; for a refused one there must be exactly
        // one, with the matching text. Boxes are cleared before the other family's turn, so the
        // two are judged apart.
        EXPECT_EQ(c.contractWrites ? Instructions().empty() : told(c.name, u".vyx, .vyx2"_s), true);
        m_services->ClearMessageBoxes();
        EXPECT_EQ(nonprofit.OnSaveDocument(Path(c.name)), c.nonprofitWrites);
        EXPECT_EQ(c.nonprofitWrites ? Instructions().empty() : told(c.name, u".vyx, .vyx3"_s), true);
        m_services->ClearMessageBoxes();
    }
    // RTF depends on this hook: "e.rtf" was refused in the loop above, while none was set here.
    // Its result becomes the result of the save, so it returns true. Setting it before the loop
    // would change that row.
    CBlockTreeDoc::RtfExportHook() = [&](CBlockTreeDoc&, const QString&) { return ++rtfCalls > 0; };
    EXPECT_TRUE(contract.OnSaveDocument(Path(u"g.rtf"_s)));
    EXPECT_EQ(rtfCalls, 1);

    // The extension is a valid one, so the refusal comes from the missing folder. The save does
    // not create it but names it in the message.
    EXPECT_FALSE(contract.OnSaveDocument(Path(u"nincs/a.vyx"_s)));
    ASSERT_EQ(Instructions().size(), 1u);
    EXPECT_EQ(Instructions()[0], u"Hibás fájlnév!"_s);
    EXPECT_TRUE(m_services->MessageBoxes()[0].content.startsWith(u"A(z) \""_s + Path(u"nincs"_s) + u"\" könyvtár nem létezik!"_s));
}

TEST_F(BlockDocFileTest, TreeHelpersFollowTheItems)
{
    const QString path = WriteDocument(u"h.vyx"_s, u"h_kft.xml"_s, DocumentXml(kAttributes, true));
    CKftSzerzodesmintaDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    CDataBlock* root = doc.GetBlockFromItem(doc.m_BlockTree.GetRootItem());
    ASSERT_TRUE(root);
    // Depth is counted from 1 at the root, so block 9 with depth 4 lies three levels below it.
    EXPECT_EQ(doc.GetItemDepth(root), 1);
    CDataBlock* member = doc.m_DataMap.value(9);
    EXPECT_EQ(doc.GetItemDepth(member), 4);
    EXPECT_EQ(doc.GetBlockFromItem(nullptr), nullptr);
    // Clears only the links from blocks to items. The items still know their blocks, and that is
    // what the relinking goes by.
    for (CDataBlock* block : doc.m_DataBlocks)
        block->TreeItem = nullptr;
    // A null start means the whole tree; afterwards following block to item and back must end at
    // the same block for each one.
    doc.RelinkTreeItems(nullptr);
    for (CDataBlock* block : doc.m_DataBlocks)
        EXPECT_EQ(doc.GetBlockFromItem(block->TreeItem), block);
}

TEST(BlockDocClasses, FormCodesAndRoots)
{
    // The range runs past both ends on purpose: 12, 23 and 24 are no contract codes and fall back
    // to 13. Code 23 belongs to the nonprofit class, which this factory does not create.
    for (int code = 12; code <= 24; ++code) {
        const std::unique_ptr<CSzerzodesmintaDoc> doc = CreateSzerzodesmintaDoc(code);
        EXPECT_EQ(doc->m_nFormCode, code >= 13 && code <= 22 ? code : 13);
        EXPECT_EQ(doc->m_strRootPath,
                  code == 21 || code == 22 ? u"AlapítóOkirat/"_s : u"TársaságiSzerződés/"_s);
    }
    // The factory returns the common base type, so the trace name is what shows which class was
    // really created.
    EXPECT_EQ(CreateSzerzodesmintaDoc(16)->GetTraceClassName(), u"CEkftSzerzodesmintaDoc"_s);
    EXPECT_EQ(CNonprofitNyomtatvanyDoc().m_nFormCode, 23);
}
