// The filing-XML commands: the error choice after a check (scripted answers, answers outside
// the buttons), the remembered notices, the file names and paths they write to, the
// byte-order mark per command, and what happens when no bytes of this check exist.

#include "config/CConfig.h"
#include "config/MessageBoxValues.h"
#include "core/KestrinFileSystem/CTargetFile.h"
#include "document/FilingCommands.h"

#include "document/FormDocShell.h"
#include "document/KvrEditorDoc.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/pages/PageViewTestSupport.h"
#include "tests/support/TestSupport.h"
#include "integrations/http/FilingPdfRequest.h"
#include "tests/support/FakeHttpServer.h"
#include "validation/CXmlChecker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

namespace {

using platform::TaskDialogAnswer;
using testsupport::FakeHttpReply;
using testsupport::FakeHttpRequest;
using testsupport::FakeHttpServer;

const QByteArray kFilingTestSchema =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"Urlap\"><xs:complexType>"
    "<xs:sequence><xs:any processContents=\"skip\" minOccurs=\"0\" maxOccurs=\"unbounded\"/></xs:sequence>"
    "</xs:complexType></xs:element></xs:schema>";

// A report dialog that records whether it was shown and lists content rows.
class CFakeFilingReport : public IFilingReportDialog, public ITestReportDlg, public ICheckListControl
{
public:
    explicit CFakeFilingReport(int& shown, int& destroyed) : m_shown(shown), m_destroyed(destroyed) {}
    ~CFakeFilingReport() override
    {
        if (!m_bShown)
            ++m_destroyed;
    }
    ITestReportDlg* Report() override { return this; }
    void ShowModeless() override
    {
        m_bShown = true;
        ++m_shown;
        delete this; // stands for the dialog that lives on and is closed later by the user
    }
    SAX2XMLHandler& Handler() override { return m_handler; }
    void SetXml(const QString&) override {}
    void ShowFirstError() override {}
    ICheckListControl* ContentList() override { return this; }
    void DeleteAllItems() override { m_nRows = 0; }
    void AppendRow(const CCheckListRow&) override { ++m_nRows; }
    void Redraw() override {}
    int GetItemCount() const override { return m_nRows; }
    bool DeleteItem(int) override { return false; }

private:
    int& m_shown;
    int& m_destroyed;
    bool m_bShown = false;
    int m_nRows = 0;
    SAX2XMLHandler m_handler;
};

class CFakeFilingShell : public IFormDocShell
{
public:
    QString GetSaveFileName(const QString& title, const QString& folder, const QString& proposedName,
                            const QString& filter) override
    {
        asked << (title + u'|' + folder + u'|' + proposedName + u'|' + filter);
        return answer;
    }
    QString ProfileFolder() const override { return profile; }
    QString answer;
    QString profile;
    QStringList asked;
};

// Records what is handed to the desktop's programs.
class CFilingDesktopServices : public platform::CHeadlessAppServices
{
public:
    bool OpenWithDesktop(const QString& pathOrUrl) override
    {
        desktop << pathOrUrl;
        return true;
    }
    QStringList desktop;
};

class FilingCommandsTest : public pagetest::CDocFixture
{
protected:
    void SetUp() override
    {
        CDocFixture::SetUp();
        platform::SetAppServices(&m_desktop);
        ASSERT_TRUE(theXmlChecker.Init());
        m_previousShell = SetFormDocShell(&m_shell);
        m_shell.profile = m_folder.Path(QStringLiteral("home"));
        CFilingCommandHooks hooks;
        hooks.openInProgramWindow = [this](const QString& path, const QString& title, int origin) {
            opened << QStringLiteral("%1|%2|%3").arg(path, title).arg(origin);
            return true;
        };
        hooks.showDeletedRovatNotice = [this](bool schemaNote) { notices += schemaNote ? 1 : 100; };
        hooks.showPdfError = [this] { ++pdfErrors; };
        hooks.tempFolder = m_folder.Path(QStringLiteral("tmp"));
        m_previousHooks = SetFilingCommandHooks(hooks);
        QDir().mkpath(m_folder.Path(QStringLiteral("xsd")));
        m_folder.Write(QStringLiteral("xsd/barmi.xsd"), kFilingTestSchema);
        // Remembered answers start unset in every test.
        m_desktop.Profile().Remove(QStringLiteral("LocalSettings3\\MessageBox"));
        XsdImport::SetSchemaFolder(m_folder.Path(QStringLiteral("xsd/")));
        MakeDocument(kFormPaymentOrder);
    }
    void TearDown() override
    {
        XsdImport::SetSchemaFolder({});
        SetFilingCommandHooks(m_previousHooks);
        SetFormDocShell(m_previousShell);
        theXmlChecker.Terminate();
        CDocFixture::TearDown();
    }
    // A well-formed document of the type with one value ("kőszál") and the title "Beadvány".
    void MakeDocument(int type)
    {
        m_doc = std::make_unique<CKvrEditorDoc>();
        m_doc->m_eFormDocType = type;
        m_doc->m_strVersion = QStringLiteral("4.5.0");
        // Checked against a schema that takes any content, named by the root.
        m_doc->m_strXmlName = QStringLiteral("Urlap");
        m_doc->SetAttribute(QStringLiteral("xmlns:xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
        m_doc->SetAttribute(QStringLiteral("xsi:noNamespaceSchemaLocation"), QStringLiteral("barmi.xsd"));
        m_doc->SetTitle(QStringLiteral("Beadvány.vyx"));
        m_doc->m_strFullTitle = QStringLiteral("Beadvány.vyx");
        CDocPageSettings* page = NewPage(1);
        m_doc->AddChild(page);
        page->AddChild(Edit(page, 100, QStringLiteral("megjegyzes"), QStringLiteral("kőszál")));
    }
    // The content rules list findings for a payment order with a report: the check fails.
    void FailingChecks()
    {
        CFilingCommandHooks hooks = FilingCommandHooks();
        hooks.reportDialog = [this](CKvrEditorDoc&, const QString& caption) {
            captions << caption;
            return std::unique_ptr<IFilingReportDialog>(new CFakeFilingReport(reportsShown, reportsDestroyed));
        };
        SetFilingCommandHooks(hooks);
    }
    int Remembered(const QString& key, int def)
    {
        return m_desktop.Profile().GetProfileInt(QStringLiteral("LocalSettings3\\MessageBox"), key, def);
    }
    QStringList Boxes()
    {
        QStringList texts;
        for (const auto& box : m_desktop.MessageBoxes())
            texts << box.mainInstruction.left(20);
        m_desktop.ClearMessageBoxes();
        return texts;
    }

    // A founding deed of a known kind with its filler block and deed, checked against the
    // schema that takes anything.
    void MakeDeed()
    {
        MakeDocument(kFormFoundingDeed);
        m_doc->m_strBusinessType = QStringLiteral("1");
        m_doc->m_strSchemaPath = m_folder.Path(QStringLiteral("xsd/barmi.xsd"));
        m_doc->AddChild(new CKvrNode(QStringLiteral("NyomtatványkitöltőAdatok")));
        m_doc->AddChild(new CKvrNode(QStringLiteral("KftTársaságiSzerződés")));
    }

    CFilingDesktopServices m_desktop;
    testsupport::CTempFolder m_folder;
    CFakeFilingShell m_shell;
    IFormDocShell* m_previousShell = nullptr;
    CFilingCommandHooks m_previousHooks;
    QStringList opened;
    QStringList captions;
    int notices = 0;
    int pdfErrors = 0;
    int reportsShown = 0;
    int reportsDestroyed = 0;
};

const QString kFilingTestCourt = QStringLiteral("A benyújtott kérelmek először").left(20);
const QString kFilingTestClosing = QStringLiteral("Kérjük, ellenőrizze az elkészül").left(20);

TEST(FilingPathsTest, TargetPathsAndTitles)
{
    struct Case
    {
        const char* path;
        const char* ext;
        const char* expected;
    } const cases[] = {
        {"/d/Beadvány.XML.xml", "xml", "/d/Beadvány.xml"},
        {"/d/Beadvány.txt", "xml", "/d/Beadvány.xml"},
        {"/d/Beadvány", "xml", "/d/Beadvány.xml"},
        {"/d/ügyek.2025/a", "xml", "/d/ügyek.2025/a.xml"},
        {"/d/x/../Szerződés.xml", "pdf", "/d/Szerződés.pdf"},
        {"/d/Szerződés.PDF.pdf", "pdf", "/d/Szerződés.pdf"},
        {"C:\\d\\a.b.c", "xml", "C:/d/a.b.xml"},
        {"/d/.xml", "xml", ""},
        {"", "xml", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormaliseFilingTargetPath(QString::fromUtf8(c.path), QString::fromUtf8(c.ext)),
                  QString::fromUtf8(c.expected))
            << c.path;

    EXPECT_EQ(FilingFileInFolder(QStringLiteral("/t"), QStringLiteral("a/../../b"), QStringLiteral("xml")),
              QStringLiteral("/t/a_.._.._b.xml"));
    EXPECT_EQ(FilingFileInFolder(QStringLiteral("/t"), QStringLiteral(".."), QStringLiteral("xml")),
              QStringLiteral("/t/dokumentum.xml"));
    EXPECT_EQ(FilingFileInFolder(QStringLiteral("/t"), QStringLiteral("  "), QStringLiteral("xml")),
              QStringLiteral("/t/dokumentum.xml"));
    EXPECT_EQ(FilingFileInFolder(QString(), QStringLiteral("a"), QStringLiteral("xml")), QString());
}

// A clean check: the notice (remembered by its check box), the save dialog, the path made fit,
// the UTF-8 mark and this check's bytes, the file shown, the closing message until ticked.
TEST_F(FilingCommandsTest, MakeXmlWritesTheCheckedBytes)
{
    m_shell.answer = m_folder.Path(QStringLiteral("Beadvány.XML.xml"));
    m_desktop.ScriptAnswer({platform::IDOK, true});  // court notice: do not show again
    m_desktop.ScriptAnswer({platform::IDOK, false}); // closing message
    m_doc->OnFileMakingXmlDocument();
    const QString written = m_folder.Path(QStringLiteral("Beadvány.xml"));
    const QByteArray bytes = testsupport::ReadAll(written);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<!--")) << bytes.left(60).toStdString();
    EXPECT_EQ(bytes.mid(3), theXmlChecker.m_strLastXml);
    EXPECT_TRUE(bytes.contains(QStringLiteral("kőszál").toUtf8()));
    EXPECT_EQ(m_shell.asked, QStringList{QStringLiteral("Mentés másként||Beadvány|XML Fájlok (*.xml)|*.xml||")});
    EXPECT_EQ(opened, QStringList{written + QStringLiteral("|Beadvány.vyx|12011")});
    EXPECT_EQ(Boxes(), (QStringList{kFilingTestCourt, kFilingTestClosing}));
    EXPECT_EQ(Remembered(QString::fromUtf16(messagebox::kCourtNotice), -1), 1);
    EXPECT_EQ(Remembered(QString::fromLatin1(filingkeys::kMakeXmlClosing), -1), -1);

    // Again: no notice; the closing message ticked this time, and never shown after.
    m_desktop.ScriptAnswer({platform::IDOK, true});
    m_doc->OnFileMakingXmlDocument();
    EXPECT_EQ(Boxes(), QStringList{kFilingTestClosing});
    EXPECT_EQ(Remembered(QString::fromLatin1(filingkeys::kMakeXmlClosing), -1), 0);
    m_doc->OnFileMakingXmlDocument();
    EXPECT_EQ(Boxes(), QStringList());

    // Cancelled save dialog: nothing written or shown.
    m_shell.answer.clear();
    opened.clear();
    QFile::remove(written);
    m_doc->OnFileMakingXmlDocument();
    EXPECT_FALSE(QFile::exists(written));
    EXPECT_TRUE(opened.isEmpty());
}

// The notice about the court's own checks has one "Ne jelenjen meg többet ez az üzenet!" for the
// page window's "Rovat ellenőrzése" and "XML fájl készítése": ticked at either, the other is
// silent too. A value an earlier build wrote in upper case silences each notice as well.
TEST_F(FilingCommandsTest, CourtNoticeTickedAtOneCommandIsSilentAtTheOther)
{
    const QString section = QStringLiteral("LocalSettings3\\MessageBox");
    const QString state = QStringLiteral("A rovat nincs kitöltve!").left(20);
    CDocPageSettings* page = m_doc->m_DocumentPages.front();
    auto* head = Group(page, 1001, QStringLiteral("r13:Képviselők"), kTagHead);
    head->m_rcPos = CVyxRect{1000, 28000, 15000, 20000};
    page->AddChild(head);
    std::unique_ptr<CKvrEditorView> view;
    CKvrEditorPageDlg& window = pagetest::ShowDocumentView(view, *m_doc);
    // "Rovat ellenőrzése" from the head's menu; "XML fájl készítése" up to its save dialog (closed).
    // Unscripted boxes are answered with OK, their check box left as shown (not ticked).
    const auto checkSection = [&](bool tick) {
        if (tick) {
            m_desktop.ScriptAnswer({platform::IDOK, false});
            m_desktop.ScriptAnswer({platform::IDOK, true});
        }
        window.SetContextControl(head);
        window.OnCommand(33192);
        return Boxes();
    };
    const auto makeXml = [&](bool tick) {
        if (tick)
            m_desktop.ScriptAnswer({platform::IDOK, true});
        m_shell.answer.clear();
        m_doc->OnFileMakingXmlDocument();
        return Boxes();
    };

    // Ticked at the section check.
    EXPECT_EQ(makeXml(false), QStringList{kFilingTestCourt});
    EXPECT_EQ(checkSection(true), (QStringList{state, kFilingTestCourt}));
    EXPECT_EQ(makeXml(false), QStringList());
    // Ticked at "XML fájl készítése".
    m_desktop.Profile().Remove(section);
    EXPECT_EQ(checkSection(false), (QStringList{state, kFilingTestCourt}));
    EXPECT_EQ(makeXml(true), QStringList{kFilingTestCourt});
    EXPECT_EQ(checkSection(false), QStringList{state});
    // Ticked in an earlier build, which stored the value in upper case.
    m_desktop.Profile().Remove(section);
    m_desktop.Profile().WriteProfileInt(section, QStringLiteral("3026AE27-7379-4CBE-9752-25AF2E5D1061"), 1);
    EXPECT_EQ(checkSection(false), QStringList{state});
    EXPECT_EQ(makeXml(false), QStringList());
    // The value under its own name decides when both are there.
    m_desktop.Profile().WriteProfileInt(section, QString::fromUtf16(messagebox::kCourtNotice), 0);
    EXPECT_EQ(makeXml(false), QStringList{kFilingTestCourt});
    view.reset();

    // The PDF commands' and "Dokumentum ellenőrzése"'s own values, in upper case by an earlier build.
    const struct
    {
        const char* name;
        const char* earlier;
        std::function<void()> run;
    } commands[] = {
        {"PDF", "3026AE27-7379-4CBE-9752-25AF2E5D1062",
         [&] {
             MakeDeed();
             m_shell.answer.clear();
             m_doc->OnFileMakingPDFDocument();
         }},
        {"Dokumentum ellenőrzése", "2510E398-C37B-4284-9A1C-EB8A63EF2317",
         [&] {
             MakeDocument(kFormCompanyLegality);
             m_doc->OnFileTestDocument();
         }},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        m_desktop.Profile().Remove(section);
        m_desktop.Profile().WriteProfileInt(section, QString::fromLatin1(c.earlier), 1);
        c.run();
        EXPECT_EQ(Boxes(), QStringList());
        m_desktop.Profile().Remove(section);
        c.run();
        EXPECT_EQ(Boxes(), QStringList{kFilingTestCourt});
    }
}

// Findings: each answer of the error choice, and answers outside the buttons.
TEST_F(FilingCommandsTest, ErrorChoiceAfterFindings)
{
    FailingChecks();
    m_desktop.Profile().WriteProfileInt(QStringLiteral("LocalSettings3\\MessageBox"),
                                         QString::fromUtf16(messagebox::kCourtNotice), 1);
    m_desktop.Profile().WriteProfileInt(QStringLiteral("LocalSettings3\\MessageBox"),
                                         QString::fromLatin1(filingkeys::kMakeXmlClosing), 0);
    m_shell.answer = m_folder.Path(QStringLiteral("out.xml"));
    struct Case
    {
        int answer;
        int shown;
        int destroyed;
        int notices;
        bool written;
    } const cases[] = {
        {platform::IDNO, 1, 0, 1, false},     // 7: the error list, then back to editing
        {platform::IDCANCEL, 0, 1, 0, false}, // 2: back to editing
        {42, 0, 1, 0, false},                 // outside the buttons: as 2
        {platform::IDCLOSE, 0, 1, 0, false},  // the box closed
        {platform::IDYES, 0, 1, 0, true},     // 6: the file is written despite the findings
    };
    for (const Case& c : cases) {
        reportsShown = reportsDestroyed = notices = 0;
        QFile::remove(m_shell.answer);
        m_desktop.ScriptAnswer({c.answer, false});
        m_doc->OnFileMakingXmlDocument();
        EXPECT_EQ(reportsShown, c.shown) << c.answer;
        EXPECT_EQ(reportsDestroyed, c.destroyed) << c.answer;
        EXPECT_EQ(notices, c.notices) << c.answer;
        EXPECT_EQ(QFile::exists(m_shell.answer), c.written) << c.answer;
        const auto boxes = m_desktop.MessageBoxes();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.front().mainInstruction, QStringLiteral("Az Xml fájl létrehozása közben a program hibát talált!"));
        EXPECT_EQ(boxes.front().buttons.size(), 3u);
        m_desktop.ClearMessageBoxes();
    }
    EXPECT_EQ(captions.value(0), QStringLiteral("Beadvány"));
    EXPECT_EQ(testsupport::ReadAll(m_shell.answer).mid(3), theXmlChecker.m_strLastXml);
}

// No bytes of this check (designer mode, a type without filing XML): nothing written, an
// earlier check's bytes never; a refused deed is not even checked.
TEST_F(FilingCommandsTest, NothingFromThisCheckNothingWritten)
{
    m_shell.answer = m_folder.Path(QStringLiteral("out.xml"));
    theXmlChecker.m_strLastXml = "<earlier/>";
    g_bDesignerMode = true;
    m_doc->OnFileMakingXmlDocument();
    g_bDesignerMode = false;
    EXPECT_FALSE(QFile::exists(m_shell.answer));
    EXPECT_TRUE(m_shell.asked.isEmpty());
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Ebből a dokumentumból most nem").left(20)});

    MakeDocument(kFormPaymentOrderOld);
    theXmlChecker.m_strLastXml = "<earlier/>";
    m_doc->OnFileMakingXmlDocument();
    EXPECT_FALSE(QFile::exists(m_shell.answer));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Ebből a dokumentumból nem kés").left(20)});

    MakeDocument(kFormFoundingDeed);
    m_doc->m_strBusinessType = QStringLiteral("1");
    m_doc->OnFileMakingXmlDocument();
    EXPECT_FALSE(QFile::exists(m_shell.answer));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("A létesítő okirat hiányos, ez").left(20)});
}

// A target that cannot be written: the message, the old content whole, nothing shown.
TEST_F(FilingCommandsTest, FailedWriteKeepsTheOldFile)
{
    QDir().mkpath(m_folder.Path(QStringLiteral("dir.xml")));
    m_desktop.Profile().WriteProfileInt(QStringLiteral("LocalSettings3\\MessageBox"),
                                         QString::fromUtf16(messagebox::kCourtNotice), 1);
    for (const QString& target : {m_folder.Path(QStringLiteral("dir.xml")), m_folder.Path(QStringLiteral("no/such/a.xml"))}) {
        m_shell.answer = target;
        m_doc->OnFileMakingXmlDocument();
        EXPECT_EQ(Boxes().value(0), QStringLiteral("Az xml fájlt nem sikerült létr").left(20));
    }
    EXPECT_TRUE(QFileInfo(m_folder.Path(QStringLiteral("dir.xml"))).isDir());
    EXPECT_TRUE(opened.isEmpty());
}

// The filing XML saved onto a link planted in the common documents folder: the link message,
// and the file the link names stays as it was.
TEST_F(FilingCommandsTest, MakeXmlNeverWritesThroughALinkInTheCommonFolder)
{
    const QString saved = theConfig.m_strCommonDocumentsDir;
    theConfig.m_strCommonDocumentsDir = m_folder.Path(QStringLiteral("kozos/"));
    QDir().mkpath(theConfig.m_strCommonDocumentsDir);
    const QString secret = m_folder.Write(QStringLiteral("titok.xml"), "titok");
    const QString planted = m_folder.Path(QStringLiteral("kozos/Beadvány.xml"));
    ASSERT_EQ(::symlink(QFile::encodeName(secret).constData(), QFile::encodeName(planted).constData()), 0);
    m_desktop.Profile().WriteProfileInt(QStringLiteral("LocalSettings3\\MessageBox"),
                                         QString::fromUtf16(messagebox::kCourtNotice), 1);
    m_shell.answer = planted;
    m_doc->OnFileMakingXmlDocument();
    theConfig.m_strCommonDocumentsDir = saved;
    EXPECT_EQ(Boxes(), QStringList{LinkRefusedMessage().left(20)});
    EXPECT_EQ(testsupport::ReadAll(secret), QByteArray("titok"));
    EXPECT_TRUE(QFileInfo(planted).isSymLink());
    EXPECT_TRUE(opened.isEmpty());
}

// The portal's PDF saved where links lead elsewhere: a link at the name or a folder link on the
// way in the common documents folder, and another user's link at the name outside it. The link
// message is shown, the link stays, nothing outside changes, nothing is opened.
TEST_F(FilingCommandsTest, PdfNeverWritesThroughALink)
{
    const QString saved = theConfig.m_strCommonDocumentsDir;
    const QString common = m_folder.Path(QStringLiteral("kozos"));
    theConfig.m_strCommonDocumentsDir = common + u'/';
    const QString elsewhere = m_folder.Path(QStringLiteral("masutt"));
    const QString hidden = m_folder.Path(QStringLiteral("titkos"));
    for (const QString& dir : {common, elsewhere, hidden})
        QDir().mkpath(dir);
    const QString secret = m_folder.Write(QStringLiteral("titkos/titok.pdf"), "titok");
    const auto link = [](const QString& target, const QString& at, bool anotherUser) {
        QFile::remove(at);
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
        // Root makes another user's link; an ordinary user cannot, and that row then has the
        // user's own link, which leads to its target by the writer's rule: skipped.
        if (anotherUser)
            ASSERT_EQ(::lchown(QFile::encodeName(at).constData(), 65534, 65534), 0);
    };
    struct Row
    {
        const char* name;
        QString link;      // where the link is planted
        QString target;    // what it names
        QString chosen;    // the name chosen in the dialog
        bool anotherUser;
    };
    const Row rows[] = {
        {"a link at the name in the common folder", common + QStringLiteral("/Szerződés.pdf"), secret,
         common + QStringLiteral("/Szerződés.pdf"), false},
        {"a folder link on the way in the common folder", common + QStringLiteral("/Ugyfelek"), hidden,
         common + QStringLiteral("/Ugyfelek/titok.pdf"), false},
        {"another user's link at the name elsewhere", elsewhere + QStringLiteral("/Szerződés.pdf"), secret,
         elsewhere + QStringLiteral("/Szerződés.pdf"), true},
    };
    MakeDeed();
    m_doc->m_strFullTitle = QStringLiteral("Szerződés");
    m_desktop.Profile().WriteProfileInt(QStringLiteral("LocalSettings3\\MessageBox"),
                                        QString::fromUtf16(messagebox::kPdfCourtNotice), 1);
    CFilingCommandHooks hooks = FilingCommandHooks();
    hooks.pdfRequest = [](const QByteArray&, const QString& reply, const QString&) {
        QFile file(reply);
        return file.open(QIODevice::WriteOnly) && file.write("%PDF-1.4\n%%EOF\n") > 0 ? 0 : 2;
    };
    const CFilingCommandHooks previous = SetFilingCommandHooks(hooks);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.anotherUser && testsupport::SkipRowWithoutRoot(row.name))
            continue;
        link(row.target, row.link, row.anotherUser);
        m_shell.answer = row.chosen;
        m_desktop.desktop.clear();
        m_doc->OnFileMakingPDFDocument();
        EXPECT_EQ(Boxes(), QStringList{LinkRefusedMessage().left(20)});
        EXPECT_EQ(testsupport::ReadAll(secret), QByteArray("titok"));
        EXPECT_EQ(QDir(hidden).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("titok.pdf")});
        EXPECT_TRUE(QFileInfo(row.link).isSymLink());
        EXPECT_TRUE(m_desktop.desktop.isEmpty());
        QFile::remove(row.link);
    }
    SetFilingCommandHooks(previous);
    theConfig.m_strCommonDocumentsDir = saved;
}

// 32880: a clean court-supervision form goes to the temporary folder as ISO-8859-2 without a
// mark and is shown; findings show the report at once, with no box.
TEST_F(FilingCommandsTest, CheckCommand)
{
    MakeDocument(kFormCompanyLegality);
    m_doc->m_strFullTitle = QStringLiteral("../Beadvány");
    m_desktop.ScriptAnswer({platform::IDOK, false});
    m_doc->OnFileTestDocument();
    const QString written = m_folder.Path(QStringLiteral("tmp/.._Beadvány.xml"));
    EXPECT_EQ(testsupport::ReadAll(written), theXmlChecker.m_strLastXml);
    EXPECT_TRUE(testsupport::ReadAll(written).contains("k\xF5sz\xE1l"));
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(Boxes(), QStringList{kFilingTestCourt});
    // The value as the profile holds it, spelt out: not through the constant the command reads.
    EXPECT_EQ(Remembered(QStringLiteral("2510e398-c37b-4284-9a1c-eb8a63ef2317"), -1), 0);

    MakeDocument(kFormPaymentOrder);
    FailingChecks();
    opened.clear();
    m_desktop.ScriptAnswer({platform::IDOK, true});
    m_doc->OnFileTestDocument();
    EXPECT_EQ(reportsShown, 1);
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(Boxes(), QStringList{kFilingTestCourt});
    EXPECT_EQ(Remembered(QStringLiteral("2510e398-c37b-4284-9a1c-eb8a63ef2317"), -1), 1);
}

// The PDF command's court notice: ticked, it is remembered under the lower-case value the profile
// holds, and a profile holding that value keeps the notice away. The key is spelt out here, not
// read through the constant the command uses.
TEST_F(FilingCommandsTest, PdfCourtNoticeIsRememberedUnderTheProfilesOwnKey)
{
    const QString key = QStringLiteral("3026ae27-7379-4cbe-9752-25af2e5d1062");
    MakeDeed();
    m_shell.answer.clear(); // the save dialog cancelled after the notice
    m_desktop.ScriptAnswer({platform::IDOK, true});
    m_doc->OnFileMakingPDFDocument();
    EXPECT_EQ(Boxes(), QStringList{kFilingTestCourt});
    EXPECT_EQ(Remembered(key, -1), 1);
    EXPECT_EQ(Remembered(key.toUpper(), -1), -1);

    m_desktop.Profile().WriteProfileInt(QStringLiteral("LocalSettings3\\MessageBox"), key, 1);
    m_doc->OnFileMakingPDFDocument();
    EXPECT_EQ(Boxes(), QStringList{});
}

// 59689: the Dorvan folder + title, UTF-8 with a mark; nothing without the folder; the title
// never leaves the folder.
TEST_F(FilingCommandsTest, XmlToDorvan)
{
    MakeDocument(kFormChangeRegistration);
    m_doc->m_strFullTitle = QStringLiteral("../../Beadvány");
    m_doc->OnFileSendXML2Dorvan();
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("A Dorvan nincs telepítve!").left(20)});

    const QString folder = m_shell.profile + QStringLiteral("/.dorvan/SaveAs");
    QDir().mkpath(folder);
    m_doc->OnFileSendXML2Dorvan();
    const QByteArray bytes = testsupport::ReadAll(folder + QStringLiteral("/.._.._Beadvány.xml"));
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<Urlap ")) << bytes.left(40).toStdString();
    EXPECT_EQ(bytes.mid(3), theXmlChecker.m_strLastXml);
    EXPECT_EQ(Boxes(), QStringList());
    EXPECT_TRUE(opened.isEmpty());
}

// The PDF request: the checked bytes posted to the portal over TLS; only a PDF reply replaces
// the target (then opened), anything else leaves the old file whole and shows the error dialog;
// no connection gets its own message.
TEST_F(FilingCommandsTest, PdfFromThePortal)
{
    qputenv("QUILLON_CA_FILE", FakeHttpServer::CaFile());
    const QByteArray pdf = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF\n";
    struct Case
    {
        const char* name;
        FakeHttpReply reply;
        bool pdf;
        const char* message; // the box after the request; empty: none
    } const cases[] = {
        {"pdf", FakeHttpReply::Make(200, pdf), true, ""},
        {"html page", FakeHttpReply::Make(200, "<html><body>Hiba</body></html>"), false, ""},
        {"server error", FakeHttpReply::Make(500, pdf), false, ""},
        {"closed early", {"HTTP/1.1 200 OK\r\nContent-Length: 900\r\n\r\n%PDF-1.4 csonka", false, true, 0}, false, ""},
        {"silence", {{}, true, false, 0}, false, "Nem sikerült kapcsolódni a cégportálhoz, a PDF nem készült el."},
    };
    MakeDeed();
    m_doc->m_strFullTitle = QStringLiteral("Szerződés");
    const QString target = m_folder.Path(QStringLiteral("Szerződés.pdf"));
    m_shell.answer = m_folder.Path(QStringLiteral("Szerződés.xml"));
    m_desktop.Profile().WriteProfileInt(QStringLiteral("LocalSettings3\\MessageBox"),
                                        QString::fromUtf16(messagebox::kPdfCourtNotice), 1);
    for (const Case& c : cases) {
        FakeHttpServer server([&c](const FakeHttpRequest&) { return c.reply; }, true);
        CFilingCommandHooks hooks = FilingCommandHooks();
        int errors = 0;
        hooks.showPdfError = [&errors] { ++errors; };
        const QString host = QStringLiteral("127.0.0.1:%1").arg(server.Port());
        hooks.pdfRequest = [host](const QByteArray& body, const QString& reply, const QString& journal) {
            return PostFilingPdfRequest(host, body, reply, journal, 1500);
        };
        const CFilingCommandHooks saved = SetFilingCommandHooks(hooks);
        m_folder.Write(QStringLiteral("Szerződés.pdf"), "old");
        m_desktop.desktop.clear();
        m_desktop.ClearMessageBoxes();
        m_doc->OnFileMakingPDFDocument();
        SetFilingCommandHooks(saved);

        const auto requests = server.Requests();
        ASSERT_FALSE(requests.empty()) << c.name;
        EXPECT_EQ(requests.front().requestLine, "POST /api/creationDocument HTTP/1.1");
        EXPECT_EQ(requests.front().Header("Content-Type"), "application/xml");
        EXPECT_EQ(requests.front().body, theXmlChecker.m_strLastXml);
        EXPECT_EQ(testsupport::ReadAll(target), c.pdf ? pdf : QByteArray("old")) << c.name;
        EXPECT_EQ(m_desktop.desktop, c.pdf ? QStringList{target} : QStringList()) << c.name;
        EXPECT_EQ(errors, c.pdf || *c.message ? 0 : 1) << c.name;
        const auto boxes = m_desktop.MessageBoxes();
        EXPECT_EQ(boxes.empty() ? QString() : boxes.back().mainInstruction, QString::fromUtf8(c.message)) << c.name;
        // Nothing but the target is left in its folder.
        EXPECT_TRUE(QDir(m_folder.Path(QString())).entryList(QStringList{QStringLiteral(".quillon-pdf-*")},
                                                              QDir::Files | QDir::Hidden).isEmpty()) << c.name;
    }
    EXPECT_TRUE(QFile::exists(m_folder.Path(QStringLiteral("dnljournal.ini"))) ||
                QFile::exists(m_folder.Path(QStringLiteral("tmp/dnljournal.ini"))));
    EXPECT_EQ(m_shell.asked.value(0), QStringLiteral("Mentés másként||Szerződés|Pdf Fájlok (*.pdf)|*.pdf||"));
    qunsetenv("QUILLON_CA_FILE");
}

// No listening portal at all, and the Dorvan variant without the filing program: nothing sent,
// nothing written.
TEST_F(FilingCommandsTest, PdfWithoutPortalOrDorvan)
{
    MakeDeed();
    m_desktop.Profile().WriteProfileInt(QStringLiteral("LocalSettings3\\MessageBox"),
                                        QString::fromUtf16(messagebox::kPdfCourtNotice), 1);
    m_shell.answer = m_folder.Path(QStringLiteral("a.pdf"));
    unsigned short port = 0;
    {
        FakeHttpServer closed([](const FakeHttpRequest&) { return FakeHttpReply::Make(200, "x"); }, true);
        port = closed.Port();
    }
    CFilingCommandHooks hooks = FilingCommandHooks();
    hooks.pdfRequest = [port](const QByteArray& body, const QString& reply, const QString& journal) {
        return PostFilingPdfRequest(QStringLiteral("127.0.0.1:%1").arg(port), body, reply, journal, 1500);
    };
    const CFilingCommandHooks saved = SetFilingCommandHooks(hooks);
    m_doc->OnFileMakingPDFDocument();
    EXPECT_FALSE(QFile::exists(m_shell.answer));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Nem sikerült kapcsolódni a cégportálhoz").left(20)});

    m_shell.asked.clear();
    m_doc->OnFileSendPDF2Dorvan();
    EXPECT_TRUE(m_shell.asked.isEmpty());
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("A Dorvan nincs telepítve!").left(20)});
    // With the folder: the save dialog starts there.
    const QString folder = m_shell.profile + QStringLiteral("/.dorvan/SaveAs");
    QDir().mkpath(folder);
    m_shell.answer.clear();
    m_doc->OnFileSendPDF2Dorvan();
    EXPECT_EQ(m_shell.asked.value(0).section(u'|', 1, 1), folder);
    SetFilingCommandHooks(saved);
}

} // namespace
