// Block subtrees rendered without markers, the RTF export and the converted kinds: marker-free
// text with the values as the pages show them, copies renumbered, deep trees, the suffix table,
// a fake "soffice" (argument vector, failures, hang) and targets that must stay whole.

#include "BlockTestSupport.h"

#include "blockdocs/BlockRender.h"
#include "blockdocs/BlockRtfExport.h"
#include "blockdocs/BlockTreeDoc.h"
#include "blockdocs/RichEditCtrlX.h"
#include "config/CConfig.h"
#include "core/KestrinFileSystem/CTargetFile.h"
#include "platform/HeadlessAppServices.h"
#include "platform/LibreOfficeRunner.h"
#include "tests/integrations/WordTestSupport.h"
#include "widgets/RtfCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

using namespace Qt::StringLiterals;
using blocktest::ParseBlockXml;
using blocktest::XmlPtr;
using wordtest::CFakeSoffice;

namespace {

// Root 0 (heading with footnote 1) > Tagok 1 > TagAdatai 2 (copyable: number, name, address,
// the first line indented by blanks), Záró 3 (two optional texts, the first with the second as
// partner, footnote 2). Every marker hidden and protected, as the templates carry them.
const QString kExportTemplate = uR"(<Template><Block ID="0" Type="0"><Settings><Name>Gyökér</Name>
<Header>{\rtf1\ansi\pard\qc{\b TÁRSASÁGI SZERZŐDÉS}{\super 1}{\v\protect @B0000~}\par}</Header></Settings><Controls/><Blocks>
<Block ID="1" Type="1"><Settings><Name>Tagok</Name><Header>{\rtf1\ansi\pard A tagok:{\v\protect @B0001~}\par}</Header></Settings><Controls/><Blocks>
<Block ID="2" Type="2" EnableCopy="1"><Settings><Name>TagAdatai</Name>
<Header>{\rtf1\ansi\pard   {\v\protect @C00020000[}1.{\v\protect ]C~} {\v\protect @C00020001[}Név{\v\protect ]C~} lakik: {\v\protect @C00020002[}cím{\v\protect ]C~}.{\v\protect @B0002~}\par}</Header></Settings>
<Controls><Control ID="0" Name="Szám" Type="2"><Text>1.</Text></Control><Control ID="1" Name="Név" Type="1"><Text>Név</Text></Control>
<Control ID="2" Name="Cím" Type="1"><Text>cím</Text></Control></Controls></Block></Blocks></Block>
<Block ID="3" Type="0"><Settings><Name>Záró</Name>
<Header>{\rtf1\ansi\pard Záró {\v\protect @C00030000[}rendelkezés{\v\protect ]C~} és {\v\protect @C00030001[}megjegyzés{\v\protect ]C~}{\super 2}{\v\protect @B0003~}\par}</Header></Settings>
<Controls><Control ID="0" Name="Opció" Type="0"><Text>rendelkezés</Text><Collaborated>1</Collaborated></Control>
<Control ID="1" Name="Pár" Type="0"><Text>megjegyzés</Text></Control></Controls></Block>
</Blocks></Block></Template>)"_s;

class BlockExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_previousServices = platform::SetAppServices(&m_services);
        XmlPtr templ = ParseBlockXml(kExportTemplate);
        ASSERT_TRUE(m_doc.LoadTemplateFromXML(templ.get()));
        m_doc.OnDeleteWholeDocument();
        m_doc.m_PaperWidth = 21000;
        m_doc.m_PaperHeight = 29700;
        m_doc.m_LeftMargin = m_doc.m_RightMargin = 2500;
        m_doc.m_TopMargin = m_doc.m_BottomMargin = 2000;
    }
    void TearDown() override
    {
        platform::SetAppServices(m_previousServices);
        blockexport::SetDocConverter(nullptr);
        platform::CLibreOfficeRunner::SetProgramOverride({});
    }

    CDataBlock* Block(const QString& path) const { return m_doc.FindBlockByPath(path); }
    // A second member with its own values.
    CDataBlock* AddMember()
    {
        CDataBlock* copy = m_doc.AddBlock(Block(u"Tagok/TagAdatai"_s));
        EXPECT_NE(copy, nullptr);
        if (copy) {
            copy->Controls[0]->EditText = u"2."_s;
            copy->Controls[1]->EditText = u"Nagy Anna"_s;
            copy->Controls[2]->EditText = u"Budapest"_s;
        }
        return copy;
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The paragraphs of an RTF file, read back.
    static QStringList Paragraphs(const QByteArray& rtf, QTextDocument& doc)
    {
        EXPECT_TRUE(CRtfReader::Read(rtf, doc));
        QStringList lines;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            lines << b.text();
        while (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
        return lines;
    }
    // The character format of the first occurrence of the text.
    static QTextCharFormat FormatOf(const QTextDocument& doc, const QString& text)
    {
        const QTextCursor found = doc.find(text);
        EXPECT_FALSE(found.isNull()) << text.toStdString();
        QTextCursor at(found);
        at.setPosition(found.selectionStart() + 1);
        return at.charFormat();
    }

    QTemporaryDir m_dir;
    platform::CHeadlessAppServices m_services;
    platform::IAppServices* m_previousServices = nullptr;
    CSzerzodesmintaDoc m_doc;
};

TEST_F(BlockExportTest, RtfHasNoMarkersProtectionHiddenTextOrFootnotesAndShowsTheValues)
{
    AddMember();
    Block(u"Záró"_s)->Controls[0]->Underline = true;
    const QString path = Path(u"szerződés.rtf"_s);
    ASSERT_TRUE(blockexport::SaveRtf(m_doc, path));

    const QByteArray rtf = Read(path);
    for (const char* banned : {"@B", "@C", "]C~", "\\protect", "\\v ", "\\super"})
        EXPECT_FALSE(rtf.contains(banned)) << banned;
    QTextDocument doc;
    // Unchanged blocks give their template texts; the first line's blanks are gone; the footnote
    // numbers are not in the text.
    EXPECT_EQ(Paragraphs(rtf, doc), (QStringList{u"TÁRSASÁGI SZERZŐDÉS"_s, u"A tagok:"_s, u"1. Név lakik: cím."_s,
                                                u"2. Nagy Anna lakik: Budapest."_s, u"Záró rendelkezés és megjegyzés"_s}));
    EXPECT_EQ(doc.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // Changed values are bold, except the number; unchanged template texts are not.
    EXPECT_EQ(FormatOf(doc, u"Nagy Anna"_s).fontWeight(), QFont::Bold);
    EXPECT_EQ(FormatOf(doc, u"Budapest"_s).fontWeight(), QFont::Bold);
    EXPECT_NE(FormatOf(doc, u"2."_s).fontWeight(), QFont::Bold);
    EXPECT_NE(FormatOf(doc, u"Név"_s).fontWeight(), QFont::Bold);
    // The chosen optional text is underlined together with its partner.
    EXPECT_TRUE(FormatOf(doc, u"rendelkezés"_s).fontUnderline());
    EXPECT_TRUE(FormatOf(doc, u"megjegyzés"_s).fontUnderline());
    EXPECT_FALSE(FormatOf(doc, u"Záró"_s).fontUnderline());
}

TEST_F(BlockExportTest, ValuesThatLookLikeMarkersStayAndEveryBlockKeepsItsAlignment)
{
    Block(u"Tagok/TagAdatai"_s)->Controls[1]->SetValue(u"@C00020002[x]C~ @B0003~"_s);
    // A later block that starts centred, after a left-aligned one.
    Block(u"Záró"_s)->Template->Header = uR"({\rtf1\ansi\pard\qc Vége{\v\protect @B0003~}\par})"_s;
    const QString path = Path(u"jelek.rtf"_s);
    ASSERT_TRUE(blockexport::SaveRtf(m_doc, path));
    QTextDocument doc;
    EXPECT_EQ(Paragraphs(Read(path), doc), (QStringList{u"TÁRSASÁGI SZERZŐDÉS"_s, u"A tagok:"_s,
                                                        u"1. @C00020002[x]C~ @B0003~ lakik: cím."_s, u"Vége"_s}));
    const auto alignment = [&doc](int paragraph) {
        return doc.findBlockByNumber(paragraph).blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(alignment(0), Qt::AlignHCenter);
    EXPECT_NE(alignment(1), Qt::AlignHCenter);
    EXPECT_EQ(alignment(3), Qt::AlignHCenter);
}

TEST_F(BlockExportTest, CopiesCarryTheirOwnMarkersAndTextAfterTheLastMarkerGivesWay)
{
    CDataBlock* copy = AddMember();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->ID, copy->TemplateID);
    CRichEditCtrlX edit;
    edit.StreamInString(u"előző@B0fff~ maradék"_s, SF_TEXT);
    blockrender::RenderBlockTree(&m_doc, Block(u"Tagok"_s)->TreeItem, &edit);

    const QString text = edit.document()->toPlainText();
    EXPECT_TRUE(text.startsWith(u"előző@B0fff~\nA tagok:@B0001~\n"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"maradék"_s));
    EXPECT_EQ(text.count(u"@B0002~"_s), 1);
    const QString copyMarker = QString::asprintf("@B%04x~", unsigned(copy->ID));
    EXPECT_TRUE(text.contains(copyMarker));
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(text.contains(QString::asprintf("@C%04x%04x[", unsigned(copy->ID), unsigned(k))));
    // The copy's value is found by its own marker and made bold there.
    const TextRange value = edit.FindControlMarkerOf(0, copy->Controls[1]);
    ASSERT_GE(value.first, 0);
    EXPECT_EQ(text.mid(value.first + 11, value.second - value.first - 14), u"Nagy Anna"_s);
}

TEST_F(BlockExportTest, CopyOfASubtreeHoldsOnlyThatSubtree)
{
    AddMember();
    QWidget view; // outlives its child
    CRichEditCtrlX edit;
    ASSERT_TRUE(blockrender::PrepareTmpEdit(&m_doc, Block(u"Tagok"_s), &edit, &view));
    EXPECT_EQ(edit.parentWidget(), &view);
    EXPECT_EQ(edit.objectName(), u"11121"_s);
    EXPECT_FALSE(edit.isVisibleTo(&view));
    // Outside the view, to its left and above.
    EXPECT_LT(edit.geometry().right(), 0);
    QStringList lines = edit.document()->toPlainText().split(u'\n');
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    EXPECT_EQ(lines, (QStringList{u"A tagok:"_s, u"1. Név lakik: cím."_s, u"2. Nagy Anna lakik: Budapest."_s}));

    // Nothing to render: false, the edit untouched.
    CRichEditCtrlX untouched;
    EXPECT_FALSE(blockrender::PrepareTmpEdit(&m_doc, nullptr, &untouched, &view));
    EXPECT_TRUE(untouched.objectName().isEmpty());
}

TEST_F(BlockExportTest, DeepSubtreeRendersWithoutRecursion)
{
    CTemplateBlock templ;
    templ.ID = 7;
    templ.Header = uR"({\rtf1\ansi x{\v\protect @B0007~}\par})"_s;
    CDataBlock top(7, nullptr, &templ);
    CDataBlock bottom(7, nullptr, &templ);
    CSzerzodesmintaDoc doc;
    HBLOCKITEM item = doc.m_BlockTree.InsertItem(u"0"_s, nullptr);
    doc.m_BlockTree.SetItemData(item, &top);
    top.TreeItem = item;
    // Items without blocks in between: only the walk's depth matters.
    for (int depth = 1; depth < 100000; ++depth)
        item = doc.m_BlockTree.InsertItem(QString(), item);
    doc.m_BlockTree.SetItemData(item, &bottom);
    bottom.TreeItem = item;

    CRichEditCtrlX edit;
    ASSERT_TRUE(blockrender::PrepareTmpEdit(&doc, &top, &edit, nullptr));
    EXPECT_EQ(edit.document()->toPlainText().trimmed(), u"x\nx"_s);
}

TEST(BlockExportFormat, SuffixOfTheFileNameSelectsTheFormat)
{
    const struct
    {
        const char16_t* target;
        int format;
    } cases[] = {
        {u"/a/b.txt", 2},
        {u"/a/b.html", 8},
        {u"/a/b.HTML", 8},
        {u"/a/b.rtf", 6},
        {u"/a/b.DOCX", 12},
        {u"/a/b.doc", 0},
        {u"/a/b.odt", 0},
        {u"/a/b.htm", 0},
        {u"/a/szerződés.2025.docx", 12},
        // The dot of a folder is no suffix of the file name.
        {u"/home/ügyek.2025/szerződés", -1},
        {u"/a/.docx", -1},
        {u"/a/b.", -1},
        {u"noext", -1},
        {u"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(blockexport::WordSaveFormat(QString::fromUtf16(c.target)), c.format)
            << QString::fromUtf16(c.target).toStdString();
}

TEST_F(BlockExportTest, TextHtmlAndRtfAreMadeWithoutTheOfficeProgram)
{
    CFakeSoffice soffice;
    platform::CLibreOfficeRunner::SetProgramOverride(soffice.Program());
    AddMember();
    const QString source = Path(u"TempRtf.rtf"_s);
    ASSERT_TRUE(blockexport::SaveRtf(m_doc, source));

    ASSERT_TRUE(blockexport::ExportWithWord(source, Path(u"k.txt"_s)));
    const QString text = QString::fromUtf8(Read(Path(u"k.txt"_s)));
    EXPECT_TRUE(text.contains(u"TÁRSASÁGI SZERZŐDÉS\r\nA tagok:\r\n"_s)) << text.toStdString();
    ASSERT_TRUE(blockexport::ExportWithWord(source, Path(u"k.html"_s)));
    EXPECT_TRUE(QString::fromUtf8(Read(Path(u"k.html"_s))).contains(u"Nagy Anna"_s));
    ASSERT_TRUE(blockexport::ExportWithWord(source, Path(u"k.rtf"_s)));
    QTextDocument doc;
    EXPECT_TRUE(Paragraphs(Read(Path(u"k.rtf"_s)), doc).contains(u"2. Nagy Anna lakik: Budapest."_s));
    EXPECT_TRUE(soffice.Runs().empty());
}

// The office program converts in a private folder of the program, never in the target's folder
// (where a link could lead it elsewhere); the result is put in place by the one writer.
TEST_F(BlockExportTest, WordKindsGoThroughTheOfficeProgramInAPrivateFolder)
{
    CFakeSoffice soffice;
    soffice.Write(u"fixed.odt"_s, "ODT-BYTES");
    platform::CLibreOfficeRunner::SetProgramOverride(soffice.Program());
    const QString source = Path(u"TempRtf.rtf"_s);
    ASSERT_TRUE(blockexport::SaveRtf(m_doc, source));
    const QString folder = Path(u"ügyek.2025"_s);
    ASSERT_TRUE(QDir().mkpath(folder));

    const struct
    {
        QString name, format;
        QByteArray bytes;
    } cases[] = {
        {u"szerződés.DOCX"_s, u"docx:MS Word 2007 XML"_s, CFakeSoffice::MakeDocx({})},
        {u"szerződés.doc"_s, u"doc:MS Word 97"_s, "DOC-BYTES"},
        {u"szerződés.odt"_s, u"odt"_s, "ODT-BYTES"},
        {u"szerződés.wri"_s, u"doc:MS Word 97"_s, "DOC-BYTES"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString target = QDir(folder).filePath(c.name);
        QString error;
        ASSERT_TRUE(blockexport::ExportWithWord(source, target, &error)) << error.toStdString();
        EXPECT_EQ(Read(target), c.bytes);
        EXPECT_EQ(soffice.Formats().back(), c.format);
        // The source is one absolute argument, last.
        const QStringList run = soffice.Runs().back();
        EXPECT_EQ(run.back(), QFileInfo(source).absoluteFilePath());
        // The office program's output folder: outside the target's folder, gone afterwards.
        const qsizetype at = run.indexOf(u"--outdir"_s);
        ASSERT_TRUE(at >= 0 && at + 1 < run.size());
        const QString outdir = QDir::cleanPath(run.at(at + 1));
        EXPECT_FALSE(outdir.startsWith(QDir::cleanPath(m_dir.path()) + u'/')) << outdir.toStdString();
        EXPECT_FALSE(QFileInfo::exists(outdir)) << outdir.toStdString();
    }
    // Only the results stand in the folder: nothing staged is left behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 4);
}

// Called onto a link at the name or through a folder link in the common documents folder (the
// save dialog refuses both before; the export refuses them all the same), the Word kinds show
// the link message: the link stays and nothing behind it changes.
TEST_F(BlockExportTest, WordKindsNeverWriteThroughALink)
{
    CFakeSoffice soffice;
    platform::CLibreOfficeRunner::SetProgramOverride(soffice.Program());
    const QString common = Path(u"kozos"_s);
    const QString hidden = Path(u"titkos"_s);
    ASSERT_TRUE(QDir().mkpath(common));
    ASSERT_TRUE(QDir().mkpath(hidden));
    // The configured common folder, as the program sets it; the old setting back at the end.
    struct CommonFolder
    {
        QString saved = theConfig.m_strCommonDocumentsDir;
        ~CommonFolder() { theConfig.m_strCommonDocumentsDir = saved; }
    } restore;
    theConfig.m_strCommonDocumentsDir = common + u'/';
    const QString secret = hidden + u"/titok.docx"_s;
    Write(secret, "TITOK");
    const auto link = [](const QString& target, const QString& at) {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
    };
    link(secret, common + u"/Cel.docx"_s);
    link(secret, common + u"/Cel.doc"_s);
    link(hidden, common + u"/almappa"_s);

    for (const QString& target : {common + u"/Cel.docx"_s, common + u"/Cel.doc"_s, common + u"/almappa/Uj.docx"_s,
                                  common + u"/almappa/Uj.doc"_s}) {
        SCOPED_TRACE(target.toStdString());
        m_services.ClearMessageBoxes();
        EXPECT_FALSE(blockexport::SaveWithWord(m_doc, target));
        ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
        EXPECT_EQ(m_services.MessageBoxes()[0].mainInstruction, u"A dokumentum mentése nem sikerült!"_s);
        EXPECT_EQ(m_services.MessageBoxes()[0].content, LinkRefusedMessage());
        EXPECT_EQ(Read(secret), "TITOK");
        EXPECT_EQ(QDir(hidden).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{u"titok.docx"_s});
    }
    for (const char* name : {"Cel.docx", "Cel.doc", "almappa"})
        EXPECT_TRUE(QFileInfo(common + u'/' + QString::fromUtf8(name)).isSymLink()) << name;
    EXPECT_EQ(QDir(common).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3);
}

TEST_F(BlockExportTest, OfficeFailuresLeaveTheTargetWholeAndSaySo)
{
    CFakeSoffice soffice;
    platform::CLibreOfficeRunner::SetProgramOverride(soffice.Program());
    blockexport::CLibreOfficeDocConverter converter(1500);
    blockexport::SetDocConverter(&converter);
    ASSERT_TRUE(converter.Available()); // answered once, remembered
    const QString source = Path(u"TempRtf.rtf"_s);
    ASSERT_TRUE(blockexport::SaveRtf(m_doc, source));
    const QString target = Path(u"kesz.docx"_s);
    Write(target, "OLD");

    for (const QByteArray mode : {"fail", "nothing", "hang"}) {
        SCOPED_TRACE(mode.constData());
        soffice.SetMode(mode);
        QString error;
        EXPECT_FALSE(blockexport::ExportWithWord(source, target, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(Read(target), "OLD");
    }
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{u"TempRtf.rtf"_s, u"kesz.docx"_s}));

    // A target without suffix: refused before anything runs. (The user's own read-only target
    // is replaced and another user's refused before the office program runs: the save routes.)
    soffice.SetMode({});
    const std::size_t runs = soffice.Runs().size();
    EXPECT_FALSE(blockexport::ExportWithWord(source, Path(u"ügyek.2025/szerződés"_s)));
    EXPECT_EQ(soffice.Runs().size(), runs);
    EXPECT_EQ(Read(target), "OLD");
}

TEST_F(BlockExportTest, WithoutTheOfficeProgramTheWordKindsFailAsTheyDid)
{
    platform::CLibreOfficeRunner::SetProgramOverride(Path(u"nincs/soffice"_s));
    EXPECT_FALSE(blockexport::WordExportOffered());
    const QString source = Path(u"TempRtf.rtf"_s);
    ASSERT_TRUE(blockexport::SaveRtf(m_doc, source));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(blockexport::ExportWithWord(source, Path(u"a.docx"_s)));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Fatal Error: CreateInstance failed\n");
    EXPECT_FALSE(QFileInfo::exists(Path(u"a.docx"_s)));
    // The plain kinds still work.
    EXPECT_TRUE(blockexport::ExportWithWord(source, Path(u"a.txt"_s)));
}

// The document's save routes: RTF written directly; the Word kinds through "TempRtf.rtf" in a
// private folder that is gone afterwards; failures shown, the old file whole. Run as an ordinary
// user: root writes every file, read-only or another user's.
TEST_F(BlockExportTest, DocumentSaveRoutesUseAPrivateTemporaryRtf)
{
    if (testsupport::RunAsOrdinaryUser([](const QString& shared) {
            for (const QString& name : {u"idegen.rtf"_s, u"idegen.docx"_s}) {
                const QString path = shared + u'/' + name;
                Write(path, "IDEGEN");
                ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 4242, 4242), 0);
                ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ReadGroup | QFileDevice::ReadOther));
            }
        }))
        return;
    class CInspectingConverter : public blockexport::IBlockDocConverter
    {
    public:
        bool Available() override { return true; }
        QString Convert(const QString& source, const QString& format, const QString& folder,
                        const QString& name) override
        {
            sources << source;
            formats << format;
            const QFileInfo info(source);
            privateFolder = QFileInfo(info.absolutePath()).permissions() ==
                            (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                             QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
            rtf = Read(source);
            QFile out(QDir(folder).filePath(name));
            if (!out.open(QIODevice::WriteOnly))
                return u"nem írható"_s;
            out.write("WORD");
            return {};
        }
        QStringList sources, formats;
        bool privateFolder = false;
        QByteArray rtf;
    } converter;
    blockexport::SetDocConverter(&converter);
    EXPECT_TRUE(blockexport::WordExportOffered());

    const QString docx = Path(u"kesz.docx"_s);
    ASSERT_TRUE(m_doc.OnSaveDocument(docx));
    EXPECT_EQ(Read(docx), "WORD");
    ASSERT_EQ(converter.sources.size(), 1);
    EXPECT_EQ(QFileInfo(converter.sources[0]).fileName(), u"TempRtf.rtf"_s);
    EXPECT_TRUE(converter.privateFolder);
    EXPECT_TRUE(converter.rtf.startsWith("{\\rtf1"));
    EXPECT_FALSE(converter.rtf.contains("@B"));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(converter.sources[0]).absolutePath()));

    const QString rtf = Path(u"kesz.rtf"_s);
    ASSERT_TRUE(m_doc.OnSaveDocument(rtf));
    EXPECT_TRUE(Read(rtf).startsWith("{\\rtf1"));
    EXPECT_TRUE(m_services.MessageBoxes().empty());

    // A target that cannot be written (a folder of that name): refused with a message, what
    // stood there as it was.
    const QString folder = Path(u"mappa.rtf"_s);
    ASSERT_TRUE(QDir().mkpath(folder + u"/benne"_s));
    EXPECT_FALSE(m_doc.OnSaveDocument(folder));
    EXPECT_TRUE(QFileInfo::exists(folder + u"/benne"_s));
    ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
    EXPECT_EQ(m_services.MessageBoxes()[0].mainInstruction, u"A dokumentum mentése nem sikerült!"_s);

    // The save dialog asked "Felülírja?" before the save runs: the user's own read-only file is
    // replaced, as a ".vyx" is, by RTF and the Word kinds alike, and stays writable for its owner.
    const auto modeOf = [](const QString& path) {
        return QFile::permissions(path) & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                           QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
    };
    for (const QString& name : {u"sajat.rtf"_s, u"sajat.docx"_s}) {
        SCOPED_TRACE(name.toStdString());
        const QString own = Path(name);
        Write(own, "OLD");
        ASSERT_TRUE(QFile::setPermissions(own, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        m_services.ClearMessageBoxes();
        EXPECT_TRUE(m_doc.OnSaveDocument(own));
        EXPECT_TRUE(m_services.MessageBoxes().empty());
        EXPECT_NE(Read(own), "OLD");
        EXPECT_EQ(modeOf(own), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                   QFileDevice::ReadOther);
    }
    EXPECT_EQ(converter.sources.size(), 2);

    // Another user's file the user may not write: refused with a message (the Word kinds before
    // the converter runs), the file as it was.
    const QString shared = testsupport::OrdinaryUserFixture();
    if (shared.isEmpty() && testsupport::SkipRowWithoutRoot("another user's read-only file"))
        return;
    for (const QString& name : {u"idegen.rtf"_s, u"idegen.docx"_s}) {
        SCOPED_TRACE(name.toStdString());
        const QString foreign = shared + u'/' + name;
        m_services.ClearMessageBoxes();
        EXPECT_FALSE(m_doc.OnSaveDocument(foreign));
        EXPECT_EQ(Read(foreign), "IDEGEN");
        ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
        EXPECT_EQ(m_services.MessageBoxes()[0].mainInstruction, u"A dokumentum mentése nem sikerült!"_s);
    }
    EXPECT_EQ(converter.sources.size(), 2);
    EXPECT_EQ(QDir(shared).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{u"idegen.docx"_s, u"idegen.rtf"_s}));
}

} // namespace
