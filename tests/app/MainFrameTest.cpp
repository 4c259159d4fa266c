/*
 * Drives a real main frame under headless services and checks how it opens, arranges, saves and
 * closes documents, and how its menus, bars, captions and options follow the active one. Most
 * cases share one fixture: a temporary folder holds the profile and the containers a test writes,
 * and recording services catch message boxes and files handed to the desktop. A typical case
 * builds a container, calls FileOpen or OnCmdMsg, lets queued events run where closing or layout
 * is deferred, and then reads the frame's state back. Designer mode, zoom, theConfig and the
 * installed services are process-wide, so what a case leaves in them reaches the next one.
 */
#include "app/CMainFrame.h"

#include "app/CAppSettings.h"
#include "app/CKvrEditorApp.h"
#include "document/PageBackgrounds.h"
#include "app/CWindowsDlg.h"
#include "config/CConfig.h"
#include "controls/IDesignerServices.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlGroup.h"
#include "document/FormDocShell.h"
#include "document/KvrEditorDoc.h"
#include "document/KvrEditorDocCbVb.h"
#include "widgets/CTreeCtrlEx.h"
#include "document/PageBar.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/IStructureTree.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorTreeCtrl.h"
#include "pages/KvrEditorView.h"
#include "platform/ContainerKey.h"
#include "platform/Document.h"
#include "platform/HeadlessAppServices.h"
#include "platform/ProfileStore.h"
#include "platform/ZipArchive.h"
#include "tests/support/TestSupport.h"
#include "tests/support/DialogLook.h"
#include "widgets/ScreenDesignerClipboard.h"

#include <QAction>
#include <functional>
#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <gtest/gtest.h>

#include <map>

#include <unistd.h>

using testsupport::CTempFolder;

namespace {

// Headless services that also record what was handed to the desktop.
class RecordingServices : public platform::CHeadlessAppServices
{
public:
    using CHeadlessAppServices::CHeadlessAppServices;
    // Records the target and reports success without starting a program, so the frame goes on as
    // if the hand-off had worked. Targets are kept in call order, which lets a test compare the
    // whole list and so also prove that nothing else was handed over.
    bool OpenWithDesktop(const QString& pathOrUrl) override
    {
        shellOpened << pathOrUrl;
        return true;
    }
    // Grows for the whole life of one test. Clearing the message boxes does not empty it, so a
    // test that checks a second hand-off clears this list itself first.
    QStringList shellOpened;
};

// A document whose save question is answered by the test.
class ScriptedDoc : public platform::CDocument
{
public:
    // The counter may be null, in which case nobody counts. It belongs to the test and not to the
    // document, so it can still be read after the document has gone with its window.
    explicit ScriptedDoc(bool agree, int* asked = nullptr) : m_agree(agree), m_asked(asked) {}
    // Takes over the path and reads nothing, so a test may name a file that does not exist.
    bool OnOpenDocument(const QString& path) override
    {
        SetPathName(path);
        return true;
    }
    // Reports a successful save without writing, so a file found on disk in a test was not put
    // there by this document.
    bool OnSaveDocument(const QString&) override { return true; }
    // Counts the question before answering it. A refusal therefore still shows as asked, which
    // lets the closing test tell a document that said no (count 1) from one that was not reached
    // (count 0). False means the user cancelled.
    bool SaveModified() override
    {
        if (m_asked)
            ++*m_asked;
        return m_agree;
    }

private:
    bool m_agree;
    int* m_asked;
};

// The order of the members matters: the services are built from a path inside the folder, so the
// folder has to be declared first and is destroyed last. TearDown puts the former services back
// before the members go, so the global pointer does not outlive this object. Frames are locals of
// the test body and are destroyed before TearDown, while these services are still installed.
struct MainFrameFixture : ::testing::Test
{
    CTempFolder folder;
    RecordingServices services{folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* previous = nullptr;

    void SetUp() override
    {
        previous = platform::SetAppServices(&services);
        // Both values are global and survive from one test to the next. A test that leaves early
        // through a failed ASSERT skips the reset at its own end, so the start of each test sets
        // them again.
        g_bDesignerMode = false;
        g_dZoom = 1.0;
    }
    void TearDown() override { platform::SetAppServices(previous); }

    // EXPECT is used because ASSERT returns without a value and would not compile in a function
    // that returns one. The frame is shown because Qt reports a child widget as visible only when
    // its window is visible too, and many tests ask isVisible() of bars and panes. The caller owns
    // the frame.
    std::unique_ptr<CMainFrame> MakeFrame(bool server = false)
    {
        auto frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"), server);
        EXPECT_TRUE(frame->OnCreate());
        frame->show();
        return frame;
    }

    // A container written with the program's key: entries by name.
    QString Container(const QString& name, const std::vector<std::pair<QString, QByteArray>>& entries,
                      const QByteArray& key = platform::ContainerObfuscation())
    {
        // The entries go in with the order given, and the key applies to the whole archive. The
        // bytes exist only after Finish, so the file is written in one piece. A test that needs a
        // container the program cannot read passes a different key.
        CZipWriter writer(key);
        for (const auto& [entry, bytes] : entries)
            writer.Add(entry, bytes);
        return folder.Write(name, writer.Finish());
    }

    // A root element with a type and a version and no children. That is enough for the probe,
    // which reads just these two, but not for opening a form: a Document without content is
    // treated as a broken file. The arguments are pasted in unescaped, so they must not hold
    // quotes or markup.
    static QByteArray FormXml(const char* docType, const char* version)
    {
        return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Document DocType=\"") + docType +
               "\" Version=\"" + version + "\"></Document>";
    }

    // Main instructions only, in the order shown. Comparing the whole list also proves that no
    // further box appeared; a test that needs the content or the buttons reads the services' boxes
    // directly.
    QStringList Boxes() const
    {
        QStringList out;
        for (const auto& box : services.MessageBoxes())
            out << box.mainInstruction;
        return out;
    }
};

} // namespace

TEST(MainFrame, PathKindsTable)
{
    const struct
    {
        const char* path;
        int kind;
    } rows[] = {
        {"HTTP://example.hu/a", eDocExtHtm}, {"https://example.hu", eDocExtHtm}, {"www.example.hu", eDocExtHtm},
        {"/d/Lap.HTML", eDocExtHtml},        {"/d/a.txt", eDocExtNone},          {"/d/a.mdb", eDocExtMdb},
        {"/d/a.vyx", eDocExtVyx},            {"/d/a.vyx2", eDocExtSzerzodesminta},
        {"/d/a.vyx3", eDocExtNonprofitNyomtatvany},                              {"../x.docx", eDocExtDocx},
        {"/d/a.b/noext", eDocExtNone},       {"/d/a.PDF", eDocExtPdf},           {"/d/a.cwx", eDocExtCwx},
    };
    for (const auto& row : rows)
        EXPECT_EQ(DocKindOfPath(QString::fromUtf8(row.path)), row.kind) << row.path;
}

// The class depends on the form code and the version together. For code 1 the change lies between
// 1.1.2 and 1.1.3, while code 2 keeps the plain class even at 4.5.0. A version must therefore not
// be judged without its code.
TEST(MainFrame, DocumentClassesByFormCodeAndVersion)
{
    EXPECT_EQ(CMainFrame::FormDocClassFor(1, QStringLiteral("1.1.2")), QStringLiteral("CKvrEditorDoc"));
    EXPECT_EQ(CMainFrame::FormDocClassFor(1, QStringLiteral("1.1.3")), QStringLiteral("CKvrEditorDocCbVb"));
    EXPECT_EQ(CMainFrame::FormDocClassFor(0, QStringLiteral("1.2")), QStringLiteral("CKvrEditorDocCbVb"));
    EXPECT_EQ(CMainFrame::FormDocClassFor(2, QStringLiteral("4.5.0")), QStringLiteral("CKvrEditorDoc"));
    EXPECT_EQ(CMainFrame::SzerzodesmintaClassFor(18), QStringLiteral("CKftSzerzodesmintaDoc"));
    EXPECT_EQ(CMainFrame::SzerzodesmintaClassFor(9), QStringLiteral("CSzerzodesmintaDoc"));
    // The two steps chain: the ending of an entry name gives the code, and the code gives the
    // class. Alapito_KFT.xml ends in _kft.xml in another letter case and gives 18, which the check
    // above maps to CKftSzerzodesmintaDoc.
    EXPECT_EQ(CMainFrame::SzerzodesmintaCodeOfEntry(QStringLiteral("Alapito_KFT.xml")), 18);
    // "_vi.xml" must not take "_evi.xml": the longer ending is tested first.
    EXPECT_EQ(CMainFrame::SzerzodesmintaCodeOfEntry(QStringLiteral("a_evi.xml")), 21);
    EXPECT_EQ(CMainFrame::SzerzodesmintaCodeOfEntry(QStringLiteral("a_vi.xml")), 22);
    // No known ending gives 0, which callers can tell from the codes of the known ones.
    EXPECT_EQ(CMainFrame::SzerzodesmintaCodeOfEntry(QStringLiteral("a.xml")), 0);
}

// The four files share the ending .vyx, so the name cannot decide between them. What differs is
// inside: a root with a type and version makes a form, while an entry ending in _kft.xml makes a
// contract template. In the form rows the picture entry comes before the XML, so the probe has to
// look past the first entry.
TEST_F(MainFrameFixture, ContainersAreProbedByContent)
{
    auto frame = MakeFrame();
    struct Case
    {
        QString file;
        int kind;
        int formCode;
        // Left empty for the contract template, whose class is not chosen by FormDocClassFor; the
        // loop then skips that check.
        QString cls;
    };
    const std::vector<Case> cases = {
        {Container(QStringLiteral("v112.vyx"), {{QStringLiteral("p1.emf"), "x"},
                                                {QStringLiteral("doc.xml"), FormXml("vk:VáltozásbejegyzésiKérelem", "1.1.2")}}),
         eDocExtVyx, 1, QStringLiteral("CKvrEditorDoc")},
        {Container(QStringLiteral("v113.vyx"), {{QStringLiteral("p1.emf"), "x"},
                                                {QStringLiteral("doc.xml"), FormXml("vk:VáltozásbejegyzésiKérelem", "1.1.3")}}),
         eDocExtVyx, 1, QStringLiteral("CKvrEditorDocCbVb")},
        {Container(QStringLiteral("t2.vyx"), {{QStringLiteral("p1.emf"), "x"},
                                              {QStringLiteral("doc.xml"), FormXml("nk:NévfoglalásiKérelem", "1.2")}}),
         eDocExtVyx, 2, QStringLiteral("CKvrEditorDoc")},
        {Container(QStringLiteral("kft.vyx"), {{QStringLiteral("Alapito_kft.xml"), "<a/>"},
                                               {QStringLiteral("Meta.data"), "META"}}),
         eDocExtSzerzodesminta, 18, {}},
    };
    for (const Case& c : cases) {
        // A copy, because the probe may replace the path, as it does for an embedded Word file.
        // For the rows here it has to come back unchanged.
        QString path = c.file;
        int kind = -1;
        // Starts at a code that no row expects, so a probe that forgets to set it does not pass by
        // accident.
        int code = 9;
        QString version;
        QByteArray package;
        ASSERT_TRUE(frame->GetDocType(path, kind, &package, code, version)) << c.file.toStdString();
        EXPECT_EQ(kind, c.kind) << c.file.toStdString();
        EXPECT_EQ(code, c.formCode) << c.file.toStdString();
        EXPECT_EQ(path, c.file) << "a form is opened where it is";
        if (!c.cls.isEmpty()) {
            EXPECT_EQ(CMainFrame::FormDocClassFor(code, version), c.cls) << c.file.toStdString();
        }
        // The template's Meta.data comes back through the package argument. The form rows hold no
        // such entry, so nothing is checked for them.
        if (c.kind == eDocExtSzerzodesminta) {
            EXPECT_EQ(package, QByteArray("META"));
        }
    }
    EXPECT_TRUE(Boxes().isEmpty());
}

TEST_F(MainFrameFixture, EmbeddedWordIsExtractedIntoThePrivateFolderOnly)
{
    auto frame = MakeFrame();
    // ".docx" only, with an entry name that climbs out of any folder.
    const QString outside = QFileInfo(folder.Path(QStringLiteral("x.docx"))).absoluteFilePath();
    // Keeps the container's own path. The probe overwrites its path argument with that of the
    // extracted copy, and both the second probe and the full open below have to start from the
    // container again.
    const QString path0 = Container(QStringLiteral("w.vyx"), {{QStringLiteral("../x.docx"), "WORD"}});
    QString path = path0;
    int kind = 0;
    int code = 9;
    QString version;
    ASSERT_TRUE(frame->GetDocType(path, kind, nullptr, code, version));
    EXPECT_EQ(kind, eDocExtDocx);
    EXPECT_TRUE(path.startsWith(CMainFrame::WorkingFolder())) << path.toStdString();
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("x.docx"));
    EXPECT_EQ(testsupport::ReadAll(path), QByteArray("WORD"));
    EXPECT_FALSE(QFileInfo::exists(outside));
    // A second probe never overwrites the first copy.
    QString again = path0;
    ASSERT_TRUE(frame->GetDocType(again, kind, nullptr, code, version));
    // The entry has the same name both times, so the second copy needs a path of its own. Without
    // that, a copy the user still has open in a word processor could be replaced under it.
    EXPECT_NE(again, path);
    // The whole open hands the extracted copy to the desktop, nothing else.
    services.shellOpened.clear();
    // Null is not a failure here: a file handed to the desktop has no document in the frame. A
    // caller that must tell this from an error has to look at the message boxes and not at the
    // result.
    EXPECT_EQ(frame->FileOpen(path0, {}, 12011), nullptr);
    ASSERT_EQ(services.shellOpened.size(), 1);
    EXPECT_TRUE(services.shellOpened[0].startsWith(CMainFrame::WorkingFolder()));
}

TEST_F(MainFrameFixture, UnreadableContainersShowTheOpenMessageAndStayUnchanged)
{
    auto frame = MakeFrame();
    const QString garbage = folder.Write(QStringLiteral("garbage.vyx"), "not a zip at all");
    // Sixty bytes keep the start of a real archive and lose its directory, which a zip file keeps
    // at the end. The file therefore begins convincingly and fails later than plain garbage does.
    const QString truncated = folder.Write(
        QStringLiteral("cut.vyx"),
        testsupport::ReadAll(Container(QStringLiteral("full.vyx"), {{QStringLiteral("a.docx"), QByteArray(4000, 'w')}}))
            .left(60));
    // Well formed in every respect except the key, so this case tests the key alone.
    const QString wrongKey =
        Container(QStringLiteral("key.vyx"), {{QStringLiteral("a.docx"), QByteArray(300, 'w')}}, QByteArray("other-key"));
    for (const QString& file : {garbage, truncated, wrongKey, folder.Path(QStringLiteral("missing.vyx"))}) {
        // Cleared in each pass, so that the single box counted below belongs to this file.
        services.ClearMessageBoxes();
        // Read before the open and compared after it: a failed open must not repair, convert or
        // truncate the user's file.
        const QByteArray before = testsupport::ReadAll(file);
        EXPECT_EQ(frame->FileOpen(file, {}, 12011), nullptr) << file.toStdString();
        const QStringList boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1) << file.toStdString();
        EXPECT_EQ(boxes[0], QStringLiteral("A \"%1\" fájlt nem sikerült megnyitni!").arg(file));
        EXPECT_EQ(testsupport::ReadAll(file), before);
    }
    EXPECT_TRUE(frame->Children().empty());
}

TEST_F(MainFrameFixture, KindsWithoutAViewAndShellHandOffs)
{
    auto frame = MakeFrame();
    const QString mdb = folder.Write(QStringLiteral("a.mdb"), "db");
    const QString txt = folder.Write(QStringLiteral("a.txt"), "t");
    const QString pdf = folder.Write(QStringLiteral("a.pdf"), "%PDF");
    // A database file is both refused with a message and passed to the desktop, so both lists are
    // checked. They are cleared afterwards, because the next group expects them to be empty.
    EXPECT_EQ(frame->FileOpen(mdb, {}, 12011), nullptr);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("A megadott fájltípust a program nem tudja kezelni!")});
    EXPECT_EQ(services.shellOpened, QStringList{mdb});
    services.ClearMessageBoxes();
    services.shellOpened.clear();
    // Text, web address and PDF all end in null with no message and no hand-off. This test sets no
    // document factory, as the contents page test does for web pages, and so no window appears
    // either.
    EXPECT_EQ(frame->FileOpen(txt, {}, 12011), nullptr);
    EXPECT_EQ(frame->FileOpen(QStringLiteral("https://example.hu/lap"), {}, 12011), nullptr);
    EXPECT_EQ(frame->FileOpen(pdf, {}, 12011), nullptr);
    EXPECT_TRUE(Boxes().isEmpty());
    EXPECT_TRUE(services.shellOpened.isEmpty());
    EXPECT_TRUE(frame->Children().empty());
    // In the document-server mode a PDF goes to the desktop; contract templates are refused.
    auto server = MakeFrame(true);
    // The ordinary frame is still alive and shares the services with this one. Both lists were
    // just found empty, so what they hold from here on comes from the server frame.
    EXPECT_EQ(server->FileOpen(pdf, {}, 12011), nullptr);
    EXPECT_EQ(services.shellOpened, QStringList{pdf});
    const QString kft = Container(QStringLiteral("k.vyx2"), {{QStringLiteral("a_kft.xml"), "<a/>"}});
    EXPECT_EQ(server->FileOpen(kft, {}, 12011), nullptr);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("A program szerkesztéséhez használja a 'Tyvol.exe' programot!")});
}

TEST_F(MainFrameFixture, FormThatFailsToOpenLeavesNoWindow)
{
    auto frame = MakeFrame();
    const QString file = Container(QStringLiteral("broken.vyx"), {{QStringLiteral("p1.emf"), "x"},
                                                                  {QStringLiteral("doc.xml"), "<Document"}});
    QString asked;
    // The factory receives the name of the class the frame has chosen and returns nothing, as if
    // the form could not be made. The XML breaks off inside its root tag and offers neither type
    // nor version, and the plain class is asked for in that case. What matters is that no empty
    // window stays behind.
    frame->SetFormDocFactory([&](const QString& cls) {
        asked = cls;
        return std::unique_ptr<CKvrEditorDoc>();
    });
    EXPECT_EQ(frame->FileOpen(file, {}, 12011), nullptr);
    EXPECT_EQ(asked, QStringLiteral("CKvrEditorDoc"));
    EXPECT_TRUE(frame->Children().empty());
}

// A container whose Document XML is empty opens nothing and says the file is broken, as every
// other broken file does.
TEST_F(MainFrameFixture, EmptyDocumentXmlIsABrokenFile)
{
    auto frame = MakeFrame();
    // Three ways to be empty: a self-closed root, a root with a type but no children, and a
    // differently named root whose only child is itself empty. A check for a missing root alone
    // would let the last two through.
    for (const char* xml : {"<Document/>", "<?xml version=\"1.0\"?><Document DocType=\"x\"></Document>",
                            "<Dokumentum><Templates/></Dokumentum>"}) {
        services.ClearMessageBoxes();
        const QString file = Container(QStringLiteral("ures.vyx"), {{QStringLiteral("Page00.emf"), "e"},
                                                                     {QStringLiteral("ures.xml"), QByteArray(xml)}});
        EXPECT_EQ(frame->FileOpen(file, {}, 12011), nullptr) << xml;
        EXPECT_TRUE(frame->Children().empty()) << xml;
        EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Hibás vagy sérült fájl.")}) << xml;
    }
}

// Only company form 10 gets a suffix. A child with rovat 4 turns it into 10/Ny, the children with
// 3 and 8 give 10/Z, and rovat 2 leaves plain 10. With form 09 even rovat 4 adds nothing. The
// leading zero of 09 shows that the value is text and must not pass through a number.
TEST(MainFrame, CompanyFormOfXml)
{
    const auto xml = [](const char* form, const char* children) {
        return QString::fromUtf8(QByteArray("<?xml version=\"1.0\"?><Nyomtatvány Cégforma=\"") + form +
                                 "\"><JogiKépviselőAdatai><Név>X</Név></JogiKépviselőAdatai>"
                                 "<CégformátólFüggőAdatok>" + children + "</CégformátólFüggőAdatok></Nyomtatvány>");
    };
    EXPECT_EQ(CMainFrame::CompanyFormOfXml(xml("10", "<A/><B rovat=\"4\"/><C rovat=\"1\"/>")), QStringLiteral("10/Ny"));
    EXPECT_EQ(CMainFrame::CompanyFormOfXml(xml("10", "<B rovat=\"3\"/><C rovat=\"8\"/>")), QStringLiteral("10/Z"));
    EXPECT_EQ(CMainFrame::CompanyFormOfXml(xml("10", "<B rovat=\"2\"/>")), QStringLiteral("10"));
    EXPECT_EQ(CMainFrame::CompanyFormOfXml(xml("09", "<B rovat=\"4\"/>")), QStringLiteral("09"));
    // A wrong root and a mismatched tag both give an empty string. In the second case the
    // attribute stands before the error, so a reader that stopped at the attribute would wrongly
    // answer 10.
    EXPECT_EQ(CMainFrame::CompanyFormOfXml(QStringLiteral("<Más Cégforma=\"10\"/>")), QString());
    EXPECT_EQ(CMainFrame::CompanyFormOfXml(QStringLiteral("<Nyomtatvány Cégforma=\"10\"><a></b></Nyomtatvány>")), QString());
    // Optional second result: the same XML written anew with a UTF-8 prolog and without the
    // representative's element. The input prolog names no encoding, so the one found below was
    // added by the call.
    QByteArray cleaned;
    CMainFrame::CompanyFormOfXml(xml("09", ""), &cleaned);
    EXPECT_TRUE(cleaned.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE(cleaned.contains("JogiKépviselőAdatai"));
}

TEST_F(MainFrameFixture, CompanyXmlIsReadFromACopyAndTheUsersFileKept)
{
    auto frame = MakeFrame();
    QStringList asked;
    // Records each key asked for. It knows only 06, and that at a path which does not exist, so no
    // window can come of it. The XML holds form 10 with rovat 4, so the keys asked are 06 and then
    // 10/Ny; the recorded list checks both the keys and their order.
    frame->SetSablonLookup([&](const QString& key) {
        asked << key;
        return key == QStringLiteral("06") ? QStringLiteral("/nowhere/06.vyx") : QString();
    });
    // ISO-8859-2 prolog: the user's file keeps its bytes and encoding.
    const QByteArray latin2 = QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><Nyomtatv\xe1ny C\xe9gforma=\"10\">"
                                         "<C\xe9gform\xe1t\xf3lF\xfcgg\xf5" "Adatok><X rovat=\"4\"/>"
                                         "</C\xe9gform\xe1t\xf3lF\xfcgg\xf5" "Adatok></Nyomtatv\xe1ny>");
    // In the bytes above, the literal is split before Adatok because a hex escape takes all hex
    // digits that follow it. Without the split, the A, d and a would become part of the escape
    // after F\xfcgg.
    const QString file = folder.Write(QStringLiteral("ceg.xml"), latin2);
    EXPECT_EQ(frame->FileOpenThrowXml(file), 0);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("06"), QStringLiteral("10/Ny")}));
    EXPECT_EQ(testsupport::ReadAll(file), latin2);
    // Not a company XML: the read message, nothing opened.
    services.ClearMessageBoxes();
    // Well-formed XML with another root and a missing file below it end alike: result 0 and the
    // same message. The result is also 0 for the valid file above, where nothing could be opened,
    // so only the box tells these cases apart.
    EXPECT_EQ(frame->FileOpenThrowXml(folder.Write(QStringLiteral("x.xml"), "<a/>")), 0);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Az adatok beolvasása nem sikerült!")});
    services.ClearMessageBoxes();
    EXPECT_EQ(frame->FileOpenThrowXml(folder.Path(QStringLiteral("none.xml"))), 0);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Az adatok beolvasása nem sikerült!")});
}

TEST_F(MainFrameFixture, PanesFollowTheKindOfTheActiveDocument)
{
    auto frame = MakeFrame();
    QToolBar* standard = frame->findChild<QToolBar*>(QStringLiteral("Standard"));
    QToolBar* ie = frame->findChild<QToolBar*>(QStringLiteral("IEToolbar"));
    QDockWidget* caption = frame->findChild<QDockWidget*>(QStringLiteral("CaptionBar"));
    QDockWidget* props = frame->findChild<QDockWidget*>(QStringLiteral("PropertiesBar"));
    ASSERT_TRUE(standard && ie && caption && props);
    // Each window is added with the form template whatever its path is, so the rows can differ
    // only through the path. This shows that the panes are chosen by the kind of the path and not
    // by the template.
    const auto open = [&](const QString& path) {
        auto doc = std::make_unique<ScriptedDoc>(true);
        doc->SetPathName(path);
        return frame->AddDocumentWindow(CMainFrame::kTplForm, std::move(doc), QFileInfo(path).fileName());
    };
    struct Row
    {
        QString path;
        bool menu, caption, standard, ie;
    };
    // The order is part of the test. The Standard bar goes off, on, off, off and on again, and the
    // web page's bar comes and goes once. The last row repeats the form kind to show that its bar
    // returns after a web page has hidden it.
    const Row rows[] = {
        {QStringLiteral("/d/a.docx"), true, true, false, false},
        {QStringLiteral("/d/a.vyx"), true, true, true, false},
        {QStringLiteral("/d/a.pdf"), true, true, false, false},
        {QStringLiteral("http://x.hu"), true, true, false, true},
        {QStringLiteral("/d/b.vyx"), true, true, true, false},
    };
    for (const Row& row : rows) {
        CChildFrame* child = open(row.path);
        frame->UpdatePanesForActiveChild(child, false);
        EXPECT_EQ(frame->menuBar()->isVisible(), row.menu) << row.path.toStdString();
        EXPECT_EQ(caption->isVisible(), row.caption) << row.path.toStdString();
        EXPECT_EQ(standard->isVisible(), row.standard) << row.path.toStdString();
        EXPECT_EQ(ie->isVisible(), row.ie) << row.path.toStdString();
        // Checked in every row: outside designer mode the properties pane stays hidden for each of
        // these kinds.
        EXPECT_FALSE(props->isVisible());
        // The same child again changes nothing and returns at once.
        const int runs = frame->PaneUpdateCount();
        frame->UpdatePanesForActiveChild(child, false);
        EXPECT_EQ(frame->PaneUpdateCount(), runs);
    }
    // Toolbar switched off: a form shows no "Standard".
    frame->OnCmdMsg(CMainFrame::kCmdViewToolbar);
    // The same child was handled in the last pass, and with false the call would return at once,
    // as just shown. True makes the update run although the child has not changed, which is needed
    // after a switch that alters the rules and not the window.
    frame->UpdatePanesForActiveChild(frame->ActiveChild(), true);
    EXPECT_FALSE(standard->isVisible());
}

// A run that ended with a web page in front (and the designer's toolbox up) saved a layout that
// shows "IE Toolbar" and the toolbox but not "Standard". The next start, with no window, sets the
// bars by the row for no window before the frame is first shown: the saved bars that row hides
// are hidden once the frame is up, the others shown.
TEST_F(MainFrameFixture, StartWithoutAWindowHidesTheBarsTheSavedLayoutShowed)
{
    const QString section = QStringLiteral("LocalSettings3");
    // Document-server frames: they have the designer's toolbox.
    {
        auto frame = MakeFrame(true);
        g_bDesignerMode = true;
        // The form is opened first and the web page last, so the page is in front when the layout
        // is saved. The toolbox stays up from the form, which gives the mixture of bars the next
        // start has to sort out.
        for (const QString& path : {QStringLiteral("/d/a.vyx"), QStringLiteral("http://x.hu")}) {
            auto doc = std::make_unique<ScriptedDoc>(true);
            doc->SetPathName(path);
            frame->UpdatePanesForActiveChild(frame->AddDocumentWindow(CMainFrame::kTplForm, std::move(doc), path), false);
        }
        // Preconditions, hence ASSERT: if the saved layout did not show these two bars and hide
        // the third, the checks on the second frame would prove nothing.
        ASSERT_TRUE(frame->findChild<QToolBar*>(QStringLiteral("IEToolbar"))->isVisible());
        ASSERT_TRUE(frame->findChild<QToolBar*>(QStringLiteral("DesignerToolbar"))->isVisible());
        ASSERT_FALSE(frame->findChild<QToolBar*>(QStringLiteral("Standard"))->isVisible());
        frame->SaveLayout();
        // The next start is in filling mode, so the toolbox that the layout stores as shown has to
        // be hidden. The block then ends and destroys the first frame before the second one is
        // made.
        g_bDesignerMode = false;
    }
    // Written before the second frame is made, since the frame reads the profile while it is being
    // created. The other test that wants a stored layout read back writes the same value first.
    services.Profile().WriteProfileInt(section, QStringLiteral("CleanState"), 0);

    auto frame = MakeFrame(true);
    // The saved bars are hidden only once the frame is up, so the queued work must run before
    // anything is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(frame->ActiveChild(), nullptr);
    const struct
    {
        const char* name;
        bool shown;
    } bars[] = {{"IEToolbar", false}, {"DesignerToolbar", false}, {"Standard", true}};
    for (const auto& bar : bars) {
        QToolBar* toolbar = frame->findChild<QToolBar*>(QString::fromUtf8(bar.name));
        ASSERT_NE(toolbar, nullptr) << bar.name;
        EXPECT_EQ(toolbar->isVisible(), bar.shown) << bar.name;
    }
    EXPECT_TRUE(frame->menuBar()->isVisible());
    EXPECT_TRUE(frame->statusBar()->isVisible());
    EXPECT_TRUE(frame->findChild<QDockWidget*>(QStringLiteral("CaptionBar"))->isVisible());
    EXPECT_TRUE(frame->findChild<QDockWidget*>(QStringLiteral("NavigationBar"))->isVisible());
    EXPECT_FALSE(frame->findChild<QDockWidget*>(QStringLiteral("PropertiesBar"))->isVisible());
    // The idle update of the running frame changes nothing after that.
    const int runs = frame->PaneUpdateCount();
    frame->UpdatePanesForActiveChild(nullptr, false);
    EXPECT_EQ(frame->PaneUpdateCount(), runs);
}

// The walk over the windows stops at the first refusal. A agrees and is closed, B refuses, and C
// is not asked: three windows become two, and the frame stays open and is not left in its closing
// state. Documents closed before the refusal do not come back.
TEST_F(MainFrameFixture, CloseAsksEveryDocumentAndCancelKeepsTheRest)
{
    auto frame = MakeFrame();
    int askedA = 0, askedB = 0, askedC = 0;
    auto a = std::make_unique<ScriptedDoc>(true, &askedA);
    auto b = std::make_unique<ScriptedDoc>(false, &askedB);
    auto c = std::make_unique<ScriptedDoc>(true, &askedC);
    // A user's form titled like the contents page is asked as well.
    a->SetTitle(QStringLiteral("Tartalomjegyzék"));
    a->SetPathName(folder.Path(QStringLiteral("sajat.vyx")));
    frame->AddDocumentWindow(CMainFrame::kTplForm, std::move(a), QStringLiteral("Tartalomjegyzék"));
    frame->AddDocumentWindow(CMainFrame::kTplForm, std::move(b), QStringLiteral("B"));
    frame->AddDocumentWindow(CMainFrame::kTplForm, std::move(c), QStringLiteral("C"));
    EXPECT_FALSE(frame->close());
    // A closed window leaves the list only when its events have been handled, so the test waits
    // for the count before checking it.
    testsupport::ProcessEventsUntil([&] { return frame->Children().size() == 2; });
    EXPECT_EQ(askedA, 1);
    EXPECT_EQ(askedB, 1);
    EXPECT_EQ(askedC, 0);
    EXPECT_EQ(frame->Children().size(), 2u);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(frame->IsClosing());
}

// Bad stored values must not reach the frame. A zoom of 300% lies between the limits of 75% and
// 500% but is still not accepted: the frame falls back to 100% and writes that back. A negative
// pane width gives a pane of normal positive width. Both are written before the frame exists,
// because it reads them on creation.
TEST_F(MainFrameFixture, ZoomSettingsAndCommandRules)
{
    services.Profile().WriteProfileString(QStringLiteral("LocalSettings3"), QStringLiteral("Zoom"), QStringLiteral("300%"));
    services.Profile().WriteProfileInt(QStringLiteral("LocalSettings3"), QStringLiteral("OutlookBarWidth"), -40);
    auto frame = MakeFrame();
    auto* combo = frame->findChild<QComboBox*>(QStringLiteral("ZoomCombo"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), QStringLiteral("100%"));
    EXPECT_EQ(services.Profile().GetProfileString(QStringLiteral("LocalSettings3"), QStringLiteral("Zoom")),
              QStringLiteral("100%"));
    EXPECT_GT(frame->findChild<QDockWidget*>(QStringLiteral("NavigationBar"))->width(), 0);
    // Ten steps are enough to run from 1.0 into the upper limit; a press at the limit changes
    // nothing, and the command is then disabled. The second loop does the same downwards and ends
    // at 0.75, with 75% stored. The profile therefore follows each change and is not written only
    // on exit.
    for (int i = 0; i < 10; ++i)
        frame->OnCmdMsg(CMainFrame::kCmdZoomIn);
    EXPECT_DOUBLE_EQ(g_dZoom, 5.0);
    EXPECT_FALSE(frame->QueryCommand(CMainFrame::kCmdZoomIn).enabled);
    EXPECT_TRUE(frame->QueryCommand(CMainFrame::kCmdZoomOut).enabled);
    for (int i = 0; i < 10; ++i)
        frame->OnCmdMsg(CMainFrame::kCmdZoomOut);
    EXPECT_DOUBLE_EQ(g_dZoom, 0.75);
    EXPECT_FALSE(frame->QueryCommand(CMainFrame::kCmdZoomOut).enabled);
    EXPECT_EQ(services.Profile().GetProfileString(QStringLiteral("LocalSettings3"), QStringLiteral("Zoom")),
              QStringLiteral("75%"));
    // One tab group: the group commands stay disabled; the document-server commands too.
    for (int id = CMainFrame::kCmdTabFirst; id <= CMainFrame::kCmdTabLast; ++id)
        EXPECT_FALSE(frame->QueryCommand(id).enabled) << id;
    // QueryCommand also answers for commands that this frame's menus do not hold: it reports them
    // disabled. Action, used below, returns null for them instead, so its result has to be checked
    // before use.
    EXPECT_FALSE(frame->QueryCommand(CMainFrame::kCmdFileNew).enabled);
    EXPECT_FALSE(frame->QueryCommand(CMainFrame::kCmdDesignerMode).enabled);
    // The menus come from the table: the ordinary set has no "&Új", the server set has.
    EXPECT_EQ(frame->Action(CMainFrame::kCmdFileNew), nullptr);
    ASSERT_NE(frame->Action(CMainFrame::kCmdLogin), nullptr);
    EXPECT_EQ(frame->Action(CMainFrame::kCmdLogin)->text(), QStringLiteral("&Bejelentkezés az Új Norvik® rendszerbe"));
    // Made while the ordinary frame is still alive: which menu set and which pane title apply is a
    // property of each frame and not a global mode.
    auto server = MakeFrame(true);
    ASSERT_NE(server->Action(CMainFrame::kCmdFileNew), nullptr);
    EXPECT_TRUE(server->QueryCommand(CMainFrame::kCmdDesignerMode).enabled);
    EXPECT_EQ(server->findChild<QDockWidget*>(QStringLiteral("PropertiesBar"))->windowTitle(),
              QStringLiteral("Tulajdonságok"));
    EXPECT_EQ(frame->findChild<QDockWidget*>(QStringLiteral("PropertiesBar"))->windowTitle(),
              QStringLiteral("A jogi képviselő adatai"));
}

// At the pane's default width each navigation caption has a full-width row of its own, and a click
// on a row shows its page.
TEST_F(MainFrameFixture, NavigationCaptionsAreWholeAtTheDefaultWidth)
{
    auto frame = MakeFrame();
    frame->resize(1024, 700);
    // The result is the index of the new page. The frame already has one page of its own, so the
    // bar holds two afterwards.
    const int pageMap = frame->AddShortcutsBarPage(new QWidget, QStringLiteral("Oldal térkép"));
    ASSERT_GE(pageMap, 0);
    testsupport::ProcessEventsUntil([] { return true; });
    auto* tabs = frame->findChild<QTabWidget*>(QStringLiteral("OutlookBar"));
    ASSERT_TRUE(tabs);
    QTabBar* bar = tabs->tabBar();
    ASSERT_EQ(bar->count(), 2);
    EXPECT_LE(frame->findChild<QDockWidget*>(QStringLiteral("NavigationBar"))->width(), 200);
    const QFontMetrics fm(bar->font());
    // Captions standing one above the other need at least two text lines of height. The loop below
    // adds that the bar is wider than each caption, so none is cut off.
    EXPECT_GE(bar->height(), 2 * fm.height());
    for (int i = 0; i < bar->count(); ++i)
        EXPECT_GT(bar->width(), fm.horizontalAdvance(bar->tabText(i))) << bar->tabText(i).toStdString();
    for (int row : {0, 1}) {
        // Aims at the middle of each half of the bar. With a height of 60, row 0 gives 60 * 1 / 4
        // = 15 and row 1 gives 60 * 3 / 4 = 45. Multiplying before dividing keeps the integer
        // division from losing the position.
        const QPoint at(bar->width() / 2, bar->height() * (2 * row + 1) / 4);
        QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &press);
        EXPECT_EQ(tabs->currentIndex(), row);
    }
    // Up and Down move between the rows.
    for (const auto& [key, row] : {std::pair{Qt::Key_Up, 0}, std::pair{Qt::Key_Up, 0}, std::pair{Qt::Key_Down, 1}}) {
        // The clicks above end on row 1. The first Up moves to row 0, the second stays there and
        // does not wrap round, and Down returns to row 1.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &press);
        EXPECT_EQ(tabs->currentIndex(), row);
    }
}

// The main window's bars and panes, as the right-click menu of its tool bars lists them, all have
// names: the tool bars their own window texts, the caption bar a Hungarian one.
TEST_F(MainFrameFixture, BarsAndPanesAreNamedInTheMenuOfTheToolBars)
{
    for (bool server : {false, true}) {
        auto frame = MakeFrame(server);
        // Qt hands the popup menu over to the caller, so the test must delete it.
        std::unique_ptr<QMenu> menu(frame->createPopupMenu());
        ASSERT_TRUE(menu);
        QStringList texts;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                texts << action->text();
        // Qt treats a null string and an empty one as equal, so this finds any bar or pane without
        // a caption. Such a bar would show as a blank line that the user can still click.
        EXPECT_FALSE(texts.contains(QString())) << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("Standard"))) << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("Fejléc"))) << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("IE Toolbar"))) << texts.join(u'|').toStdString();
    }
}

// Every item of the main menu (both sets) has an Alt-key letter of its own within its menu,
// always under a letter or digit, and "Kilépés" ends the file menu.
TEST_F(MainFrameFixture, MenuItemsHaveAltKeyLettersAndExitEndsTheFileMenu)
{
    // The problems of one menu's captions: no letter, a letter used twice, an underlined mark.
    const auto check = [](const QString& menu, const QList<QAction*>& actions, QStringList& problems) {
        // Letters taken so far, each with the caption that took it, so that a clash can name both
        // items. It starts empty for each menu, because a letter has to be unique only within its
        // own menu. Problems are collected and not asserted one by one, so that one run lists them
        // all.
        QHash<QChar, QString> used;
        for (QAction* action : actions) {
            if (action->isSeparator() || action->text().isEmpty())
                continue;
            const QString text = action->text();
            const QChar letter = testsupport::MnemonicOf(text);
            if (letter.isNull())
                problems << menu + QStringLiteral(": no letter in ") + text;
            else if (!letter.isLetterOrNumber())
                problems << menu + QStringLiteral(": mark underlined in ") + text;
            else if (used.contains(letter))
                problems << menu + QStringLiteral(": ") + letter + QStringLiteral(" twice: ") + used[letter] +
                                QStringLiteral(" / ") + text;
            else
                used.insert(letter, text);
        }
    };
    for (bool server : {false, true}) {
        auto frame = MakeFrame(server);
        QStringList problems;
        check(QStringLiteral("menu bar"), frame->menuBar()->actions(), problems);
        std::vector<QMenu*> open;
        for (QAction* top : frame->menuBar()->actions())
            if (top->menu())
                open.push_back(top->menu());
        // Walks the submenus with a stack of its own: each menu taken off is checked and its
        // submenus are put on. The order does not matter, since the menus are judged separately.
        while (!open.empty()) {
            QMenu* menu = open.back();
            open.pop_back();
            // The caption of the recent files menu is still checked here as an item of its parent;
            // only its contents are left out below.
            check(menu->objectName(), menu->actions(), problems);
            for (QAction* action : menu->actions())
                // The recent files are the user's file names.
                if (action->menu() && action->text() != QStringLiteral("&Legutóbbiak"))
                    open.push_back(action->menu());
        }
        EXPECT_EQ(problems.join(u'\n').toStdString(), "") << "server " << server;
        const QList<QAction*> file = frame->menuBar()->actions().value(0)->menu()->actions();
        ASSERT_FALSE(file.isEmpty());
        EXPECT_EQ(file.back()->text(), QStringLiteral("&Kilépés"));
    }
}

TEST_F(MainFrameFixture, ForeignDockStateIsIgnoredAndLayoutSaved)
{
    services.Profile().WriteProfileInt(QStringLiteral("LocalSettings3"), QStringLiteral("CleanState"), 0);
    // The length is given because the first byte is zero: without it the array would end there and
    // be empty. Nine is the two leading bytes plus the seven letters.
    services.Profile().WriteProfileBinary(QStringLiteral("LocalSettings3"), QStringLiteral("DockState"),
                                          QByteArray("\x00\x01garbage", 9));
    {
        auto frame = MakeFrame();
        EXPECT_TRUE(frame->findChild<QToolBar*>(QStringLiteral("Standard"))->isVisible());
        // Closing is what saves the layout. The block ends after it, so the profile is read only
        // when the frame has gone.
        frame->close();
    }
    QByteArray state;
    EXPECT_TRUE(services.Profile().GetProfileBinary(QStringLiteral("LocalSettings3"), QStringLiteral("DockState"), state));
    // Longer than the nine bytes written above, so the foreign state has been replaced and not
    // merely left in place.
    EXPECT_GT(state.size(), 9);
    EXPECT_GT(services.Profile().GetProfileInt(QStringLiteral("LocalSettings3"), QStringLiteral("OutlookBarWidth"), 0), 0);
}

// The document itself knows where it came from: origin, outside id, owner, opened path and title
// and the container's "Meta.data".
TEST_F(MainFrameFixture, FormOpensInAChildWithTitleCaptionAndItsOrigin)
{
    auto frame = MakeFrame();
    frame->resize(1100, 720);
    const QString file = Container(QStringLiteral("Kérelem.vyx"),
                                   {{QStringLiteral("Page00.emf"), "e"},
                                    {QStringLiteral("Kerelem.xml"), testsupport::ReadAll(testsupport::DataPath(
                                                                        QStringLiteral("document/v450.xml")))},
                                    {QStringLiteral("Meta.data"), "META"}});
    QObject owner;
    // Origin, outside id and owner go in through the call and are found on the document
    // afterwards. The id is passed as text, "42", and held as the number 42; the owner is kept as
    // the very pointer given.
    platform::CDocument* doc = frame->FileOpen(file, {}, 12010, QStringLiteral("42"), &owner);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(frame->Children().size(), 1u);
    CChildFrame* child = frame->ActiveChild();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->TemplateId(), CMainFrame::kTplForm);
    auto* form = dynamic_cast<CKvrEditorDoc*>(doc);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(child->BaseDoc(), static_cast<platform::CBaseDoc*>(form));
    EXPECT_EQ(form->GetOrigin(), 12010);
    EXPECT_EQ(form->m_DocId.value, 42);
    EXPECT_EQ(form->m_pOwner, &owner);
    EXPECT_EQ(form->m_MetaData, QByteArray("META"));
    // Path and title as they were at opening are kept in fields of their own, beside the current
    // ones, which a later rename or Save As changes.
    EXPECT_EQ(form->m_strOpenedPath, file);
    EXPECT_EQ(form->m_strOpenedTitle, doc->GetTitle());
    EXPECT_EQ(frame->GetActiveDocOrigin(), 12010);
    EXPECT_FALSE(doc->GetTitle().isEmpty());
    // The caption counts pages from one: the first page, with index 0, is shown as 1.
    EXPECT_EQ(frame->CaptionText(), QStringLiteral("1. oldal - %1").arg(doc->GetTitle()));
    // The caller's title wins over the document's own (a second file: an open one keeps its title).
    const QString second = folder.Path(QStringLiteral("Második.vyx"));
    ASSERT_TRUE(QFile::copy(file, second));
    platform::CDocument* titled = frame->FileOpen(second, QStringLiteral("Saját cím"), 12011);
    ASSERT_NE(titled, nullptr);
    EXPECT_EQ(titled->GetTitle(), QStringLiteral("Saját cím"));
    // The pictures are for the eye only. They are made after the checks, and without the variable
    // nothing is written.
    if (qEnvironmentVariableIsSet("QUILLON_SHOTS"))
        frame->grab().save(qEnvironmentVariable("QUILLON_SHOTS") + QStringLiteral("/mainframe-form.png"));
    if (qEnvironmentVariableIsSet("QUILLON_SHOTS")) {
        QFile::copy(file, qEnvironmentVariable("QUILLON_SHOTS") + QStringLiteral("/Kérelem.vyx"));
        // Each drop-down menu as the user sees it.
        for (QAction* top : frame->menuBar()->actions()) {
            QMenu* menu = top->menu();
            if (!menu)
                continue;
            menu->popup(frame->mapToGlobal(frame->menuBar()->actionGeometry(top).bottomLeft()));
            QCoreApplication::processEvents();
            menu->grab().save(qEnvironmentVariable("QUILLON_SHOTS") + QStringLiteral("/menu-") +
                              menu->objectName() + QStringLiteral(".png"));
            menu->hide();
        }
    }
}

TEST_F(MainFrameFixture, SaveCommandReachesTheActiveFormWhileTheFrameIsItsShell)
{
    {
        auto frame = MakeFrame();
        // The frame makes itself the form shell while it lives and withdraws when it is destroyed.
        // This is why it has a block of its own, with the last check of the test standing outside
        // it.
        EXPECT_NE(FormDocShell(), nullptr);
        EXPECT_FALSE(frame->QueryCommand(CMainFrame::kCmdFileSave).enabled);
        EXPECT_FALSE(frame->QueryCommand(CMainFrame::kCmdFileSaveAs).enabled);
        // A saved form (it has its identifier) without a filing XML: its empty pages do not make
        // it a read-only old form.
        const QString file = Container(QStringLiteral("Mentendő.vyx"),
                                       {{QStringLiteral("Page00.emf"), "e"},
                                        {QStringLiteral("KvrDocID.txt"), "0f2c4a9e-5b1d-4c3e-9a7f-1d2e3f4a5b6c"},
                                        {QStringLiteral("Urlap.xml"), testsupport::ReadAll(testsupport::DataPath(
                                                                          QStringLiteral("document/unknown-doctype.xml")))}});
        platform::CDocument* doc = frame->FileOpen(file, {}, 12011);
        ASSERT_NE(doc, nullptr);
        // Nothing to save yet; the form's own rules decide.
        EXPECT_FALSE(frame->QueryCommand(CMainFrame::kCmdFileSave).enabled);
        // Save As needs only an open form, while Save also follows the modified flag: it is off
        // just after opening and comes on once the flag is set below.
        EXPECT_TRUE(frame->QueryCommand(CMainFrame::kCmdFileSaveAs).enabled);
        doc->SetModifiedFlag(true);
        EXPECT_TRUE(frame->QueryCommand(CMainFrame::kCmdFileSave).enabled);
        // No field was changed, only the flag set, so a difference in the bytes shows that the
        // container was really rewritten and not just the flag cleared.
        const QByteArray before = testsupport::ReadAll(file);
        EXPECT_TRUE(frame->OnCmdMsg(CMainFrame::kCmdFileSave));
        EXPECT_FALSE(doc->IsModified());
        EXPECT_NE(testsupport::ReadAll(file), before); // written anew in the container format
    }
    EXPECT_EQ(FormDocShell(), nullptr);
}

// The frame has no say of its own in these commands: it passes the question to the active form.
// Without a form they are all disabled, and that includes the three that have no menu item in an
// ordinary frame.
TEST_F(MainFrameFixture, DocumentCommandsFollowTheActiveFormsRules)
{
    auto frame = MakeFrame();
    const int ids[] = {59691, 32898, 32899, 32900, 32859, 32874, 32880, 59685, 59690, 59689, 32882};
    for (int id : ids) {
        // The designer's page commands are on the document server's menus only.
        const bool serverOnly = id >= 32898 && id <= 32900;
        EXPECT_EQ(frame->findChild<QAction*>(QStringLiteral("Cmd%1").arg(id)) != nullptr, !serverOnly) << id;
        EXPECT_FALSE(frame->QueryCommand(id).enabled) << id; // no form open
    }
    const QString file = Container(QStringLiteral("Parancsok.vyx"),
                                   {{QStringLiteral("Page00.emf"), "e"},
                                    {QStringLiteral("Kerelem.xml"), testsupport::ReadAll(testsupport::DataPath(
                                                                        QStringLiteral("document/v450.xml")))}});
    auto* doc = dynamic_cast<CKvrEditorDoc*>(frame->FileOpen(file, {}, 12011));
    ASSERT_NE(doc, nullptr);
    // Compared with the form's own answer and not with fixed values, so the rules can change in
    // the form without this test having to follow.
    for (int id : ids)
        EXPECT_EQ(frame->QueryCommand(id).enabled, doc->IsCommandEnabled(id, {true, false})) << id;
    // Founding-deed commands stay off for another form outside the designer.
    EXPECT_FALSE(frame->QueryCommand(59685).enabled);
    // Remembered and not assumed, because the rules of this form may give either answer. Read-only
    // must force the command off, and lifting it must bring back exactly the earlier state.
    const bool makeXml = frame->QueryCommand(32874).enabled;
    doc->m_bReadOnly = true;
    EXPECT_FALSE(frame->QueryCommand(32874).enabled);
    // A disabled command is swallowed: nothing runs.
    EXPECT_TRUE(frame->OnCmdMsg(32874));
    doc->m_bReadOnly = false;
    EXPECT_EQ(frame->QueryCommand(32874).enabled, makeXml);
}

TEST_F(MainFrameFixture, FileOpenCommandAsksTheSourceAndChecksTheFolder)
{
    auto frame = MakeFrame();
    const QString form = Container(QStringLiteral("Kérelem.vyx"),
                                   {{QStringLiteral("Page00.emf"), "e"},
                                    {QStringLiteral("Kerelem.xml"), testsupport::ReadAll(testsupport::DataPath(
                                                                        QStringLiteral("document/v450.xml")))}});
    QStringList filters;
    int chooserCalls = 0;
    // Answers with the form on the first call and with an empty path, which is a cancelled dialog,
    // on later calls. The counter therefore does two jobs: it is checked by the test and it steers
    // the answers.
    frame->SetFileChooser([&](const QString&, const QString& filter) {
        ++chooserCalls;
        filters << filter;
        return chooserCalls == 1 ? form : QString();
    });
    // Cancel: nothing.
    services.ScriptAnswer({platform::IDCANCEL, false});
    // The answer has to be scripted before this call, because the question is asked while the
    // command runs. Cancelling at this point must end it before the file chooser is reached.
    frame->OnFileOpen();
    EXPECT_EQ(chooserCalls, 0);
    ASSERT_EQ(services.MessageBoxes().size(), 1u);
    EXPECT_EQ(services.MessageBoxes()[0].mainInstruction, QStringLiteral("Fájl beolvasása"));
    ASSERT_EQ(services.MessageBoxes()[0].buttons.size(), 2u);
    EXPECT_EQ(services.MessageBoxes()[0].buttons[0].id, 12010);
    EXPECT_EQ(services.MessageBoxes()[0].buttons[1].text, QStringLiteral("Beolvasás &tetszőleges helyről"));
    // Any place: the extra filters, the file opened with its base name.
    services.ScriptAnswer({12011, false});
    frame->OnFileOpen();
    ASSERT_EQ(filters.size(), 1);
    EXPECT_TRUE(filters[0].contains(QStringLiteral("PDF dokumentum (*.pdf)")));
    EXPECT_TRUE(filters[0].contains(QStringLiteral("Weblap (*.htm *.html *.mht)")));
    EXPECT_TRUE(filters[0].endsWith(QStringLiteral("Minden Fájl (*.*)")));
    ASSERT_EQ(frame->Children().size(), 1u);
    // The number of the button pressed becomes the origin of the document: button 12011 gives
    // origin 12011.
    EXPECT_EQ(frame->ActiveChild()->DocOrigin(), 12011);
    // Own documents: a file outside the folder asks; No shows the dialog again, Cancel ends.
    CTempFolder own;
    const QString savedRoot = theConfig.m_strUserDocumentsDir;
    // An empty folder of its own, so the form in the fixture's folder certainly lies outside it.
    theConfig.m_strUserDocumentsDir = own.Path(QString());
    // Starting from zero again makes the first call offer the form once more. The run is then: the
    // form is chosen, lies outside the folder and is asked about; the answer is No, so the chooser
    // comes a second time, returns nothing and ends the command. That makes two calls, two boxes
    // and no new window.
    chooserCalls = 0;
    services.ClearMessageBoxes();
    services.ScriptAnswer({12010, false});
    services.ScriptAnswer({platform::IDNO, false});
    frame->OnFileOpen();
    // Put back before the checks, since a failed ASSERT would leave the test here and pass the
    // changed folder on to later ones.
    theConfig.m_strUserDocumentsDir = savedRoot;
    EXPECT_EQ(chooserCalls, 2);
    ASSERT_EQ(services.MessageBoxes().size(), 2u);
    EXPECT_EQ(services.MessageBoxes()[1].mainInstruction,
              QStringLiteral("A kiválasztott fájl nem tartozik a 'Saját dokumentumok' közé! "));
    EXPECT_EQ(services.MessageBoxes()[1].content, QStringLiteral("Folytatja a beolvasást?"));
    EXPECT_EQ(frame->Children().size(), 1u);
}

TEST_F(MainFrameFixture, AutomationRenameAndValues)
{
    auto frame = MakeFrame();
    const QString form = Container(QStringLiteral("Kérelem.vyx"),
                                   {{QStringLiteral("Page00.emf"), "e"},
                                    {QStringLiteral("Kerelem.xml"), testsupport::ReadAll(testsupport::DataPath(
                                                                        QStringLiteral("document/v450.xml")))}});
    platform::CDocument* doc = frame->FileOpen(form, {}, 12007);
    ASSERT_NE(doc, nullptr);
    // The host renames after a save as: saved under the new path, which becomes the document's.
    dynamic_cast<CKvrEditorDoc*>(doc)->m_bPendingRename = true;
    const QString renamed = folder.Path(QStringLiteral("hely.vyx"));
    // The first path finds the document, the second becomes its new one. From here on it has to be
    // addressed by the new path, as the fill call below does.
    frame->SetFilenameAndTitle(form, renamed, QStringLiteral("Új cím"));
    EXPECT_EQ(doc->GetPathName(), renamed);
    EXPECT_TRUE(QFileInfo::exists(renamed));
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("Új cím"));
    QString filled;
    // The filler only records what it was given. The frame's part is to find the document by its
    // path and to pass the text on unchanged; a path that belongs to no open document gives false.
    frame->SetValuesFiller([&](CKvrEditorDoc*, const QString& values) {
        filled = values;
        return true;
    });
    EXPECT_TRUE(frame->FillDocumentFromValues(renamed, QStringLiteral("<Values/>")));
    EXPECT_EQ(filled, QStringLiteral("<Values/>"));
    EXPECT_FALSE(frame->FillDocumentFromValues(QStringLiteral("/mas/hely.vyx"), QStringLiteral("<Values/>")));
    // The File Open command is off while an automation document is active.
    EXPECT_FALSE(frame->QueryCommand(CMainFrame::kCmdFileOpen).enabled);
}

// Both windows use the web template, so form and view are only roles given by the order of the
// arguments to PlaceBesideForm. The two widths lead to the two branches of the width rule, and
// each pass makes a fresh frame because the split changes the one it works on.
TEST_F(MainFrameFixture, ADataViewBesideAFormOpensASecondTabGroup)
{
    // A wide group gives 680 pixels, a narrower one half its width.
    for (int frameWidth : {1700, 1000}) {
        SCOPED_TRACE(frameWidth);
        auto frame = MakeFrame();
        frame->resize(frameWidth, 700);
        QCoreApplication::processEvents();
        CChildFrame* form = frame->AddDocumentWindow(CMainFrame::kTplWeb, std::make_unique<ScriptedDoc>(true), QStringLiteral("Űrlap"));
        CChildFrame* view = frame->AddDocumentWindow(CMainFrame::kTplWeb, std::make_unique<ScriptedDoc>(true), QStringLiteral("Cégadatok"));
        // Measured before the split, since afterwards the first group is only what remains of it.
        // The events handled above make sure that the new frame size has reached the area.
        const int groupWidth = frame->MdiArea()->width();
        frame->PlaceBesideForm(view, form);
        ASSERT_NE(frame->SecondMdiArea(), nullptr);
        EXPECT_EQ(frame->TabGroupOf(form), 0);
        EXPECT_EQ(frame->TabGroupOf(view), 1);
        EXPECT_EQ(frame->Children().size(), 2u);
        // The limit of 1360 is twice 680, so the new group gets no more than half. A group 1600
        // wide gives 680, one 900 wide gives 450. The check allows 8 pixels of difference.
        const int expected = groupWidth >= 1360 ? 680 : groupWidth / 2;
        QCoreApplication::processEvents();
        EXPECT_NEAR(frame->SecondMdiArea()->width(), expected, 8);
        // Placed again: it stays; the form's group keeps the form active.
        frame->PlaceBesideForm(view, form);
        EXPECT_EQ(frame->TabGroupOf(view), 1);
        // With two groups a child in the form's group moves to the other one.
        CChildFrame* third = frame->AddDocumentWindow(CMainFrame::kTplWeb, std::make_unique<ScriptedDoc>(true), QStringLiteral("Másik"));
        frame->PlaceBesideForm(third, form);
        EXPECT_EQ(frame->TabGroupOf(third), 1);
        // Closing the second group's children removes the group.
        third->close();
        view->close();
        // The group goes away in a later event, so a few rounds are allowed. The bound of five
        // makes a group that stays show up as a failure in the next check and not as an endless
        // loop.
        for (int i = 0; i < 5 && frame->SecondMdiArea(); ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(frame->SecondMdiArea(), nullptr);
        EXPECT_EQ(frame->TabGroupOf(form), 0);
        EXPECT_EQ(frame->Children().size(), 1u);
    }
}

TEST_F(MainFrameFixture, DesignerSwitchKeepsTheFormWhenItsCopyCannotBeSaved)
{
    auto frame = MakeFrame(true);
    // Refuses to be saved, so the switch cannot make the private copy it would reopen from. It
    // must then give up as a whole: the mode stays as it was, the window stays open, the change is
    // still marked as unsaved, and nothing is written to the user's path.
    class RefusingDoc : public ScriptedDoc
    {
    public:
        RefusingDoc() : ScriptedDoc(true) {}
        bool OnSaveDocument(const QString&) override { return false; }
    };
    auto doc = std::make_unique<RefusingDoc>();
    doc->SetPathName(folder.Path(QStringLiteral("a.vyx")));
    doc->SetModifiedFlag(true);
    frame->AddDocumentWindow(CMainFrame::kTplForm, std::move(doc), QStringLiteral("A"));
    frame->OnCmdMsg(CMainFrame::kCmdDesignerMode);
    EXPECT_FALSE(g_bDesignerMode);
    ASSERT_EQ(frame->Children().size(), 1u);
    EXPECT_TRUE(frame->Children()[0]->Document()->IsModified());
    EXPECT_FALSE(QFileInfo::exists(folder.Path(QStringLiteral("a.vyx"))));
}

TEST_F(MainFrameFixture, DesignerSwitchReopensFromAPrivateCopy)
{
    auto frame = MakeFrame(true);
    // A form without a filing XML: one that takes changes (a filing form without a head opens
    // view only).
    const QString form = Container(QStringLiteral("Kérelem.vyx"),
                                   {{QStringLiteral("Page00.emf"), "e"},
                                    {QStringLiteral("Kerelem.xml"),
                                     testsupport::ReadAll(testsupport::DataPath(QStringLiteral("document/v450.xml")))
                                         .replace("ck:CégbejegyzésiKérelem", "Egyéb")}});
    const QByteArray before = testsupport::ReadAll(form);
    platform::CDocument* doc = frame->FileOpen(form, {}, 12011);
    ASSERT_NE(doc, nullptr);
    doc->SetModifiedFlag(true);
    // The form is closed and opened again as a new document, so the old pointer is not used after
    // this call; the checks go through the frame's children. Path and modified flag have to be
    // carried over by hand, because the new document is read from a private copy.
    frame->OnCmdMsg(CMainFrame::kCmdDesignerMode);
    EXPECT_TRUE(g_bDesignerMode);
    // The user's file is untouched; the reopened form keeps its path and modified flag.
    EXPECT_EQ(testsupport::ReadAll(form), before);
    EXPECT_EQ(frame->Children().size(), 1u);
    for (CChildFrame* child : frame->Children()) {
        EXPECT_EQ(child->Document()->GetPathName(), form);
        EXPECT_TRUE(child->Document()->IsModified());
    }
    g_bDesignerMode = false;
}

// No main window and no start-up, as when the start breaks off early. The exit code must come back
// unchanged. The application gets the profile by reference, so the profile is declared first and
// destroyed last.
TEST(AppStartPartial, ExitInstanceSurvivesAnAppThatNeverStarted)
{
    CTempFolder folder;
    platform::CProfileStore profile(folder.Path(QStringLiteral("profile.ini")));
    CKvrEditorApp app(profile);
    EXPECT_EQ(app.ExitInstance(7), 7);
    EXPECT_EQ(app.MainFrame(), nullptr);
}

TEST_F(MainFrameFixture, OptionCommandsAreTheApplicationsAndCarryTheirMarks)
{
    CKvrEditorApp app(services.Profile());
    app.LoadSettings(true);
    auto frame = MakeFrame();
    const int remark = 32886; // "&Megjegyzések", on by default
    CMainFrame::CommandState s = frame->QueryCommand(remark);
    EXPECT_TRUE(s.checkable);
    EXPECT_TRUE(s.checked);
    EXPECT_TRUE(frame->OnCmdMsg(remark));
    EXPECT_FALSE(frame->QueryCommand(remark).checked);
    // The default given here is 1, so a value that was not written at all would fail this check as
    // well.
    EXPECT_EQ(services.Profile().GetProfileInt(QStringLiteral("LocalSettings3"), QStringLiteral("Remark"), 1), 0);
    // QueryCommand works the state out when asked, while the menu item keeps its old mark until
    // this update copies the state over.
    frame->UpdateCommandUI();
    EXPECT_FALSE(frame->Action(remark)->isChecked());
    // Without Word the embedding option is off and disabled.
    EXPECT_FALSE(frame->QueryCommand(33160).enabled);
    // Extra targets are asked first.
    int seen = 0;
    // A target that returns true takes the command and stops it there. It claims only this one
    // command and lets others through.
    frame->AddCommandTarget([&](int id) {
        seen = id;
        return id == remark;
    });
    EXPECT_TRUE(frame->OnCmdMsg(remark));
    EXPECT_EQ(seen, remark);
    // Still off from the switch above. Had the command passed on to the application as well, it
    // would have been turned on again.
    EXPECT_FALSE(frame->QueryCommand(remark).checked);
}

TEST_F(MainFrameFixture, ShotOfTheSampleFormInTheFrame)
{
    // Only for looking at: QUILLON_SHOTS names a folder holding the sample template "Minta.vyx".
    const QString shots = qEnvironmentVariable("QUILLON_SHOTS");
    if (shots.isEmpty() || !QFileInfo::exists(shots + QStringLiteral("/Minta.vyx")))
        GTEST_SKIP() << "QUILLON_SHOTS with Minta.vyx not given";
    auto frame = MakeFrame();
    frame->resize(1280, 860);
    platform::CDocument* doc = frame->FileOpen(shots + QStringLiteral("/Minta.vyx"), {}, 12011);
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(frame->ActiveFormView(), nullptr);
    frame->UpdateCommandUI();
    testsupport::ProcessEventsUntil([] { return true; });
    frame->grab().save(shots + QStringLiteral("/mainframe-minta.png"));
    // Page navigation reaches the page window through the frame.
    frame->OnCmdMsg(33187);
    frame->grab().save(shots + QStringLiteral("/mainframe-minta-next.png"));
}

namespace {

// A structure tree whose deleted items are gone (their handles answer nothing any more).
class DeletingStructureTree : public IStructureTree
{
public:
    void SetItemImage(HSTRUCTITEM, int, int) override {}
    int GetItemImage(HSTRUCTITEM) const override { return 0; }
    // Handles are positions counted from one, and 0 means no item, so the item with handle n
    // stands at index n - 1. The same 0 serves as the parent of top-level items.
    HSTRUCTITEM GetParentItem(HSTRUCTITEM item) const override { return Live(item) ? m_items[item - 1].parent : 0; }
    // Needs no check of its own: deleting an item also deletes what is below it, so a dead handle
    // has no live children and gives 0.
    HSTRUCTITEM GetChildItem(HSTRUCTITEM item) const override { return Next(item, 0); }
    HSTRUCTITEM GetNextSiblingItem(HSTRUCTITEM item) const override
    {
        return Live(item) ? Next(m_items[item - 1].parent, item) : 0;
    }
    CKvrNode* GetItemNode(HSTRUCTITEM item) const override { return Live(item) ? m_items[item - 1].node : nullptr; }
    HSTRUCTITEM InsertItem(const QString&, HSTRUCTITEM parent, HSTRUCTITEM, CKvrNode* node) override
    {
        // Items are appended and not erased later, so a handle keeps its meaning and a dead one is
        // not given out again. The first item gets 1. The caption and the wanted place among the
        // siblings are ignored; siblings stand in the order of insertion.
        m_items.push_back({parent, node, true});
        return m_items.size();
    }
    void SetItemText(HSTRUCTITEM, const QString&) override {}
    void DeleteItem(HSTRUCTITEM item) override
    {
        if (!Live(item))
            return;
        // Marked dead before its children are looked for. The test at the top then ends the
        // recursion for items already gone, so a second delete of the same handle does no harm.
        m_items[item - 1].live = false;
        for (HSTRUCTITEM i = 1; i <= m_items.size(); ++i)
            if (m_items[i - 1].parent == item)
                DeleteItem(i);
    }
    // The nodes of the live items.
    std::vector<CKvrNode*> Nodes() const
    {
        std::vector<CKvrNode*> nodes;
        for (const Item& item : m_items)
            if (item.live)
                nodes.push_back(item.node);
        return nodes;
    }

private:
    struct Item
    {
        HSTRUCTITEM parent;
        CKvrNode* node;
        bool live;
    };
    // False for 0, for a handle past the end and for a deleted item. The order of the tests
    // matters, since the index must be known to be in range before it is used.
    bool Live(HSTRUCTITEM item) const { return item && item <= m_items.size() && m_items[item - 1].live; }
    HSTRUCTITEM Next(HSTRUCTITEM parent, HSTRUCTITEM after) const
    {
        // Starts just behind the given sibling, or at the first item when that is 0. With item 1
        // at the top, 2 below it and 3 at the top, the search for the sibling after 1 passes over
        // 2, whose parent is 1, and returns 3.
        for (HSTRUCTITEM i = after + 1; i <= m_items.size(); ++i)
            if (m_items[i - 1].live && m_items[i - 1].parent == parent)
                return i;
        return 0;
    }
    std::vector<Item> m_items;
};

} // namespace

TEST_F(MainFrameFixture, StructureTreeFollowsTheActiveFormDocument)
{
    auto frame = MakeFrame(true);
    DeletingStructureTree tree;
    CDesignerServices designer;
    designer.tree = &tree;
    IDesignerServices* previousServices = DesignerServices();
    // Set before the first window is added, because the tree is filled when a form becomes active.
    // The earlier services are kept so that they can be put back at the end.
    SetDesignerServices(&designer);
    g_bDesignerMode = true;
    // Two form documents with one designer page and one field each.
    const auto makeDoc = [](std::uint16_t id, CVyxCtrl*& field) {
        // Builds a form in memory without a file. The field is also handed out through the
        // reference, so the test can compare it with the nodes in the tree; the pointer is good
        // only as long as the document is open.
        auto doc = std::make_unique<CKvrEditorDoc>();
        doc->m_eFormDocType = 0;
        auto* page = new CDocPageSettings(0, doc.get(), doc->NewBackgrounds());
        page->m_nPageId = 1;
        page->m_fPaperHeight = 29700;
        page->m_fPaperWidth = 21000;
        doc->AddDesignerPage(page, nullptr);
        field = new CVyxCtrlEdit(nullptr, page, id, 0);
        field->m_strXmlName = QStringLiteral("mező");
        // Entered twice, once among the page's controls and once among its child nodes, since the
        // tree shows nodes. The designer tests further down need no tree and make only the first
        // entry.
        page->AddControl(field);
        page->AddChild(field);
        return doc;
    };
    CVyxCtrl* fieldA = nullptr;
    CVyxCtrl* fieldB = nullptr;
    CChildFrame* childA = frame->AddDocumentWindow(CMainFrame::kTplForm, makeDoc(1000, fieldA), QStringLiteral("A"));
    ASSERT_NE(childA, nullptr);
    EXPECT_EQ(tree.Nodes(), (std::vector<CKvrNode*>{fieldA}));
    CChildFrame* childB = frame->AddDocumentWindow(CMainFrame::kTplForm, makeDoc(2000, fieldB), QStringLiteral("B"));
    ASSERT_NE(childB, nullptr);
    // Exactly the field of B: the items of A must be gone and not merely followed by new ones.
    EXPECT_EQ(tree.Nodes(), (std::vector<CKvrNode*>{fieldB}));
    // Back to A: B's items are gone, A's page fills the tree again.
    frame->findChild<QMdiArea*>()->setActiveSubWindow(childA);
    EXPECT_EQ(tree.Nodes(), (std::vector<CKvrNode*>{fieldA}));
    // Closing every form leaves no item pointing at a closed document's controls.
    for (CChildFrame* child : frame->Children())
        child->SetCloseWithoutAsking(true);
    // The tree and the services are declared after the frame and so are destroyed before it. The
    // forms must therefore be closed while the tree still exists, or they would clear their items
    // in an object that has gone.
    frame->findChild<QMdiArea*>()->closeAllSubWindows();
    testsupport::ProcessEventsUntil([&] { return frame->Children().empty(); });
    EXPECT_TRUE(tree.Nodes().empty());
    g_bDesignerMode = false;
    SetDesignerServices(previousServices);
}

TEST_F(MainFrameFixture, ShotOfTheDesignerStructureTree)
{
    // Only for looking at: QUILLON_SHOTS names a folder holding the sample template "Minta.vyx".
    const QString shots = qEnvironmentVariable("QUILLON_SHOTS");
    if (shots.isEmpty() || !QFileInfo::exists(shots + QStringLiteral("/Minta.vyx")))
        GTEST_SKIP() << "QUILLON_SHOTS with Minta.vyx not given";
    CKvrEditorApp app(services.Profile());
    CKvrEditorApp::InstallFormServices();
    auto frame = MakeFrame(true);
    frame->resize(1280, 860);
    // The grid is given a way to ask for the page window and not the window itself, so it follows
    // the active form and gets null when there is none. The lambda holds a bare frame pointer,
    // which is valid only while the frame lives.
    CKvrEditorApp::AttachDesignerGrid(frame->PropertiesHost(), [f = frame.get()]() -> CKvrEditorPageDlg* {
        CKvrEditorView* view = f->ActiveFormView();
        return view ? view->PageWindow() : nullptr;
    });
    ASSERT_NE(frame->FileOpen(shots + QStringLiteral("/Minta.vyx"), {}, 12011), nullptr);
    frame->OnCmdMsg(CMainFrame::kCmdDesignerMode);
    ASSERT_TRUE(g_bDesignerMode);
    testsupport::ProcessEventsUntil([] { return true; });
    auto* tabs = frame->findChild<QTabWidget*>(QStringLiteral("PropertiesTabs"));
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(1);
    auto* tree = frame->findChild<CKvrEditorTreeCtrl*>(QStringLiteral("11136"));
    ASSERT_NE(tree, nullptr);
    // The sample has no filing XML and so no structure: as a company form (type 0) the page builds
    // one, and the tree's "Refresh struct" shows it.
    CKvrEditorView* view = frame->ActiveFormView();
    ASSERT_NE(view, nullptr);
    CDocPageSettings* shownPage = view->PageWindow()->GetCurrentPage();
    ASSERT_NE(shownPage, nullptr);
    if (auto* doc = dynamic_cast<CKvrEditorDoc*>(shownPage->GetDocument()))
        doc->m_eFormDocType = 0;
    // As a designer would: XML names on the fields, the framed group a section of them.
    int named = 0;
    // Fields are numbered in the order of the page: mező1, mező2 and so on. Groups, static texts
    // and pictures do not use up a number, and the last two get no name at all.
    for (CVyxCtrl* control : shownPage->m_Controls) {
        if (auto* group = dynamic_cast<CVyxCtrlGroup*>(control)) {
            group->m_eSubType = CVyxCtrlGroup::kControlBlock;
            control->m_strXmlName = QStringLiteral("Cégadatok");
        } else if (control->m_nType != kVyxStatic && control->m_nType != kVyxPicture) {
            control->m_strXmlName = QStringLiteral("mező%1").arg(++named);
        }
    }
    EXPECT_TRUE(tree->OnCommand(kTreeCmdRefresh));
    EXPECT_GT(tree->topLevelItemCount(), 0);
    // Two items selected in the tree: their fields are selected on the page.
    if (tree->topLevelItemCount() > 2) {
        tree->SelectItem(tree->topLevelItem(1));
        tree->SelectItemEx(tree->topLevelItem(2));
    }
    frame->UpdateCommandUI();
    testsupport::ProcessEventsUntil([] { return true; });
    frame->grab().save(shots + QStringLiteral("/structtree-designer.png"));
    // With QUILLON_SHOT_WAIT the window stays up that many seconds (for a screen grab).
    QElapsedTimer shown;
    shown.start();
    // An unset variable reads as 0, so the loop then ends at once and the test does not wait.
    while (shown.elapsed() < qEnvironmentVariableIntValue("QUILLON_SHOT_WAIT") * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    frame->OnCmdMsg(CMainFrame::kCmdDesignerMode);
    for (CChildFrame* child : frame->Children())
        child->SetCloseWithoutAsking(true);
    frame->findChild<QMdiArea*>()->closeAllSubWindows();
    testsupport::ProcessEventsUntil([&] { return frame->Children().empty(); });
    // The order of the end matters: first leave designer mode, close the forms and destroy the
    // frame, and only then remove the form services that the forms use.
    frame.reset();
    CKvrEditorApp::RemoveFormServices();
    g_bDesignerMode = false;
    app.ExitInstance(0);
}

namespace {

// The pictures of a form's page buttons in bar order.
std::vector<int> ButtonImages(const CKvrEditorDoc& doc)
{
    std::vector<int> images;
    // A document without a page bar fails the condition at once and gives an empty list, so
    // callers need not test for the bar first.
    for (int i = 0; doc.PageBar() && i < doc.PageBar()->GetButtonCount(); ++i)
        images.push_back(doc.PageBar()->GetButton(i)->image);
    return images;
}

} // namespace

// A saved document (it carries its DocTitle) opens with its page bar as a page of the navigation
// bar: one button per page captioned with the page names, the current page marked and kept
// marked as the page keys move, the tab captioned with the title and renamed with it.
TEST_F(MainFrameFixture, SavedFormOpensWithItsPageBarThatFollowsThePage)
{
    auto frame = MakeFrame();
    frame->resize(1200, 800);
    const QString saved = folder.Path(QStringLiteral("Mentett minta.vyx"));
    {
        platform::CDocument* doc = frame->FileOpen(QStringLiteral(QUILLON_MINTA_VYX), {}, 12011);
        auto* form = dynamic_cast<CKvrEditorDoc*>(doc);
        ASSERT_NE(form, nullptr);
        // The title is what makes this a saved document for the next open. It is set before the
        // save, so that it is written into the new file, and the sample itself is not changed.
        form->m_strDocTitle = QStringLiteral("Mentett kérelem");
        ASSERT_TRUE(form->DoSave(saved, true));
        frame->OnCmdMsg(CMainFrame::kCmdCloseAll);
        ASSERT_TRUE(frame->Children().empty());
    }
    auto* form = dynamic_cast<CKvrEditorDoc*>(frame->FileOpen(saved, {}, 12011));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->m_strDocTitle, QStringLiteral("Mentett kérelem"));
    ASSERT_NE(form->PageBar(), nullptr);
    QWidget* bar = form->PageBar()->Widget();
    ASSERT_NE(bar, nullptr);
    auto* nav = frame->findChild<QTabWidget*>(QStringLiteral("OutlookBar"));
    ASSERT_NE(nav, nullptr);
    // Gives -1 when the bar is not a page of the navigation bar, which the next line rules out
    // before the index is used.
    const int tab = nav->indexOf(bar);
    ASSERT_GE(tab, 0);
    EXPECT_EQ(form->m_strFullTitle, QStringLiteral("Mentett kérelem"));
    EXPECT_EQ(nav->tabText(tab), form->m_strFullTitle);
    QStringList labels;
    for (int i = 0; i < form->PageBar()->GetButtonCount(); ++i)
        labels << form->PageBar()->GetButton(i)->label;
    EXPECT_EQ(labels.join(u','), QStringLiteral("Adatlap,Fekvő oldal,Méret nélkül"));
    // Image 176 marks the current page and 153 the others, so the first of the three pages is
    // marked after opening.
    EXPECT_EQ(ButtonImages(*form), (std::vector<int>{176, 153, 153}));

    CKvrEditorView* view = frame->ActiveFormView();
    ASSERT_NE(view, nullptr);
    QWidget* page = view->PageWindow();
    const struct
    {
        Qt::Key key;
        int current;
    } steps[] = {{Qt::Key_PageDown, 1}, {Qt::Key_End, 2}, {Qt::Key_PageUp, 1}, {Qt::Key_Home, 0}};
    for (const auto& step : steps) {
        QKeyEvent press(QEvent::KeyPress, step.key, Qt::NoModifier);
        // Sent to the page window, where the user's keys arrive. From page 0 the steps lead to 1,
        // 2, 1 and 0. After End, for instance, the images must be 153, 153, 176 and the caption
        // must begin with 3, since it counts from one.
        QCoreApplication::sendEvent(page, &press);
        std::vector<int> expected(3, 153);
        expected[size_t(step.current)] = 176;
        EXPECT_EQ(ButtonImages(*form), expected) << step.key;
        EXPECT_EQ(form->m_nCurrentPage, step.current);
        EXPECT_EQ(frame->CaptionText(), QStringLiteral("%1. oldal - %2").arg(step.current + 1).arg(form->GetTitle()));
    }
    // A rebuilt bar (as after a head box inserted pages) marks the page shown.
    view->OnCommand(33187); // next page
    // Home left page 0 in front and the command above moved on to page 1, so the rebuilt bar has
    // to mark the middle button. A rebuild that fell back to the first page would be noticed here.
    form->ResetOutlookBar(1);
    EXPECT_EQ(ButtonImages(*form), (std::vector<int>{153, 176, 153}));

    form->SetTitle(QStringLiteral("Átnevezett kérelem"));
    // Looks the tab up by the widget taken before the rebuild. The rebuild must therefore refill
    // that widget and not replace it, or the tab would not be found.
    EXPECT_EQ(nav->tabText(nav->indexOf(bar)), QStringLiteral("Átnevezett kérelem"));
    if (qEnvironmentVariableIsSet("QUILLON_SHOTS")) {
        frame->grab().save(qEnvironmentVariable("QUILLON_SHOTS") + QStringLiteral("/mainframe-pagebar.png"));
        QFile::copy(saved, qEnvironmentVariable("QUILLON_SHOTS") + QStringLiteral("/Mentett minta.vyx"));
    }
}

// The caption bar and the window title follow the active document: switching tabs, a page
// change, a save under a new title (also the tab's text), and no stale page caption once the
// last document is closed.
TEST_F(MainFrameFixture, CaptionAndTitlesFollowTheActiveDocument)
{
    auto frame = MakeFrame();
    const QString minta = QStringLiteral(QUILLON_MINTA_VYX);
    auto* first = dynamic_cast<CKvrEditorDoc*>(frame->FileOpen(minta, QStringLiteral("Első"), 12011));
    ASSERT_NE(first, nullptr);
    CChildFrame* firstChild = frame->ActiveChild();
    const QString copy = folder.Path(QStringLiteral("Minta2.vyx"));
    // A second file is needed: opening the same path again would only bring the first window
    // forward.
    ASSERT_TRUE(QFile::copy(minta, copy));
    auto* second = dynamic_cast<CKvrEditorDoc*>(frame->FileOpen(copy, QStringLiteral("Második"), 12011));
    ASSERT_NE(second, nullptr);
    CChildFrame* secondChild = frame->ActiveChild();
    ASSERT_NE(firstChild, secondChild);
    EXPECT_EQ(frame->CaptionText(), QStringLiteral("1. oldal - Második"));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Második - Quillon"));

    firstChild->mdiArea()->setActiveSubWindow(firstChild);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->CaptionText(), QStringLiteral("1. oldal - Első"));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Első - Quillon"));
    frame->OnCmdMsg(33187); // next page
    EXPECT_EQ(frame->CaptionText(), QStringLiteral("2. oldal - Első"));
    secondChild->mdiArea()->setActiveSubWindow(secondChild);
    QCoreApplication::processEvents();
    // Only the first document was turned to its second page. Coming back shows page 1 here, so
    // each document keeps a page of its own and the caption is worked out anew on each switch.
    EXPECT_EQ(frame->CaptionText(), QStringLiteral("1. oldal - Második"));

    // Saved under a new title: the tab, the window title and the caption take it at once.
    second->SetTitle(QStringLiteral("Harmadik"));
    ASSERT_TRUE(second->DoSave(folder.Path(QStringLiteral("harmadik.vyx")), true));
    // Checked without letting events run in between, so the titles must be set during the save
    // itself and not by a later update.
    EXPECT_EQ(secondChild->windowTitle(), QStringLiteral("Harmadik"));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Harmadik - Quillon"));
    EXPECT_EQ(frame->CaptionText(), QStringLiteral("1. oldal - Harmadik"));

    frame->OnCmdMsg(CMainFrame::kCmdCloseAll);
    ASSERT_TRUE(frame->Children().empty());
    QCoreApplication::processEvents();
    // Empty, and not a page number without a title, which is what a caption left over from the
    // last page change would show.
    EXPECT_EQ(frame->CaptionText(), QString());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Quillon"));
}

// Every open and every Save As lands in the recent-file list, which the next start shows again;
// garbage in the stored list (missing files, too many entries, bytes that are no UTF-8) is dropped.
// Run as an ordinary user: for root no file is read-only.
TEST_F(MainFrameFixture, RecentFilesRecordOpensAndSavesAndOutliveTheRun)
{
    if (testsupport::RunAsOrdinaryUser())
        return;
    const QByteArray xml = testsupport::ReadAll(testsupport::DataPath(QStringLiteral("document/v450.xml")));
    const QString file = Container(QStringLiteral("Első.vyx"), {{QStringLiteral("Page00.emf"), "e"},
                                                               {QStringLiteral("Kerelem.xml"), xml}});
    const QString saved = folder.Path(QStringLiteral("Másodszor.vyx"));
    {
        CKvrEditorApp app(services.Profile());
        auto frame = MakeFrame();
        auto* doc = dynamic_cast<CKvrEditorDoc*>(frame->FileOpen(file, {}, 12011));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(app.RecentFiles(), QStringList{file});
        // Save As under a new name (the path the dialog would give).
        ASSERT_TRUE(doc->DoSave(saved, true));
        // The newest entry comes first. Save As adds the new path in front and keeps the old one
        // behind it.
        EXPECT_EQ(app.RecentFiles(), (QStringList{saved, file}));
        // A read-only file and a downloaded one stay out of the list.
        const QString readOnly = Container(QStringLiteral("Csak.vyx"), {{QStringLiteral("Page00.emf"), "e"},
                                                                       {QStringLiteral("Kerelem.xml"), xml}});
        QFile::setPermissions(readOnly, QFile::ReadOwner);
        ASSERT_NE(frame->FileOpen(readOnly, {}, 12011), nullptr);
        EXPECT_EQ(app.RecentFiles().size(), 2);
        // The document that was opened from this path now belongs to the other one, so this is a
        // real open and not a return to an existing window. An ordinary open would move the file
        // to the front of the list; origin 12012 leaves the order as it was.
        ASSERT_NE(frame->FileOpen(file, {}, 12012), nullptr);
        EXPECT_EQ(app.RecentFiles(), (QStringList{saved, file}));
        for (CChildFrame* child : frame->Children())
            child->SetCloseWithoutAsking(true);
    }
    // Garbage beside the real entries, written into the profile file by hand.
    const QString iniPath = services.Profile().Path();
    {
        // In a block of its own, because the settings object writes what is pending when it is
        // destroyed. Only after that can the file be read as bytes.
        QSettings ini(iniPath, QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("Recent File List"));
        ini.setValue(QStringLiteral("File3"), folder.Path(QStringLiteral("nincs.vyx")));
        // A plain marker that passes through the settings writer unchanged. The real bytes are put
        // in its place in the file afterwards, because the writer would encode them and not store
        // them raw.
        ini.setValue(QStringLiteral("File4"), QStringLiteral("/tmp/RAWBYTES.vyx"));
        // Nearly ten thousand entries that all name the same existing file. Dropping missing files
        // would not shorten this list, so the cap and the handling of repeated paths are really
        // put to work.
        for (int i = 5; i <= 10000; ++i)
            ini.setValue(QStringLiteral("File%1").arg(i), file);
    }
    QByteArray bytes = testsupport::ReadAll(iniPath);
    // None of these bytes can form valid UTF-8: FF and FE do not occur in it at all, and 80 cannot
    // begin a character.
    bytes.replace("RAWBYTES", "\xff\xfe\x80");
    {
        QFile out(iniPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    // Reads the edited file from disk; the store of the first run was loaded before the edit.
    platform::CProfileStore reread(iniPath);
    {
        // The next start: the list is cleaned, capped at 16, and fills Fájl > Legutóbbiak.
        CKvrEditorApp app(reread);
        app.CleanRecentFiles();
        const QStringList files = app.RecentFiles();
        EXPECT_EQ(files.value(0), saved);
        EXPECT_EQ(files.value(1), file);
        EXPECT_LE(files.size(), 16);
        for (const QString& entry : files)
            EXPECT_TRUE(QFileInfo(entry).isFile()) << entry.toStdString();
        auto frame = MakeFrame();
        frame->RebuildRecentMenu(files);
        auto* recent = frame->findChild<QMenu*>(QStringLiteral("MenuRecent"));
        ASSERT_NE(recent, nullptr);
        ASSERT_FALSE(recent->actions().isEmpty());
        // Compared by its end only, since the menu text may carry something in front of the path.
        EXPECT_TRUE(recent->actions().first()->text().endsWith(QDir::toNativeSeparators(saved)));
    }
}

// The designer's commands through the "Tervezés" menu, the designer tool bar (157) and the
// page's popup: each enabled by the number of selected controls, alike on all three roads.
TEST_F(MainFrameFixture, DesignerCommandsOfMenuToolbarAndPopupFollowTheSelection)
{
    auto frame = MakeFrame(true);
    frame->resize(1200, 800);
    g_bDesignerMode = true;
    auto doc = std::make_unique<CKvrEditorDoc>();
    doc->m_eFormDocType = kFormUnknown;
    auto* page = new CDocPageSettings(0, doc.get(), doc->NewBackgrounds());
    page->m_nPageId = 1;
    page->m_fPaperHeight = 29700;
    page->m_fPaperWidth = 21000;
    doc->AddDesignerPage(page, nullptr);
    std::vector<CVyxCtrl*> fields;
    for (int i = 0; i < 3; ++i) {
        auto* field = new CVyxCtrlEdit(nullptr, page, std::uint16_t(1000 + i), i);
        // Each field starts 3000 further on than the one before, at 1000, 4000 and 7000. The left
        // edges differ, so the alignment at the end of the test has something to change.
        field->m_rcPos = CVyxRect{1000 + 3000 * i, 28000, 3500 + 3000 * i, 27400};
        page->AddControl(field);
        fields.push_back(field);
    }
    ASSERT_NE(frame->AddDocumentWindow(CMainFrame::kTplForm, std::move(doc), QStringLiteral("Terv")), nullptr);
    frame->UpdatePanesForActiveChild(frame->ActiveChild(), true);
    CKvrEditorView* view = frame->ActiveFormView();
    ASSERT_NE(view, nullptr);
    CKvrEditorPageDlg* window = view->PageWindow();
    auto* bar = frame->findChild<QToolBar*>(QStringLiteral("DesignerToolbar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->property("resourceId").toInt(), 157);
    EXPECT_TRUE(bar->isVisible());

    // The popup's states, submenus included.
    std::map<int, bool> popup;
    // Takes the place of showing the popup, which would wait for a click. It walks the menu and
    // its submenus and notes each command with its state. The map is emptied first, so an item
    // missing this time does not keep its state from the last round.
    window->SetDesignerMenuRunner([&](QMenu& menu, const QPoint&) {
        popup.clear();
        std::vector<QMenu*> menus{&menu};
        while (!menus.empty()) {
            QMenu* m = menus.back();
            menus.pop_back();
            for (QAction* action : m->actions()) {
                if (action->menu())
                    menus.push_back(action->menu());
                else if (action->data().toInt())
                    popup[action->data().toInt()] = action->isEnabled();
            }
        }
        return 0;
    });
    // Command, the fewest selected controls that enable it, and where it is offered.
    const struct
    {
        int id;
        int fewest;
        bool toolbar;
        bool inPopup;
    } rows[] = {
        {32838, 0, true, true}, {32839, 0, true, true}, {32840, 0, true, true}, {32841, 0, true, true},
        {32842, 0, true, true}, {32843, 0, true, true}, {32844, 0, true, true}, {32845, 0, true, true},
        {32846, 0, true, true}, {33128, 0, true, true}, {32847, 2, true, true}, {32848, 2, true, true},
        {32849, 2, true, true}, {32850, 2, true, true}, {32851, 2, true, true}, {32852, 2, true, true},
        {32853, 2, true, true}, {32860, 3, true, true}, {32861, 3, true, true}, {32876, 1, true, true},
        {32856, 0, true, true}, {33144, 0, true, true}, {32884, 0, false, false},
    };
    // Each round starts from an empty selection and adds as many fields as the round's number. The
    // limits are thus crossed one at a time: a command that needs two fields must be off in rounds
    // 0 and 1 and on in rounds 2 and 3, and one that needs three comes on only in the last.
    for (int selected = 0; selected <= 3; ++selected) {
        window->Tracker().ClearSelection(true);
        for (int i = 0; i < selected; ++i)
            window->Tracker().AddControl(window, fields[size_t(i)]);
        frame->UpdateCommandUI();
        // Opens the popup in each round, as its states are worked out at that moment. Menu and
        // tool bar are brought up to date by the call above instead, so the three roads are filled
        // separately and compared with the same expectation.
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(600, 900), window->mapToGlobal(QPoint(600, 900)));
        QApplication::sendEvent(window, &click);
        for (const auto& row : rows) {
            SCOPED_TRACE(testing::Message() << "command " << row.id << ", " << selected << " selected");
            const bool expected = selected >= row.fewest;
            QAction* item = frame->findChild<QAction*>(QStringLiteral("Cmd%1").arg(row.id));
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->isEnabled(), expected);
            EXPECT_FALSE(item->text().isEmpty());
            QWidget* button = bar->findChild<QWidget*>(QStringLiteral("DesignerButton%1").arg(row.id));
            EXPECT_EQ(button != nullptr, row.toolbar);
            if (button) {
                EXPECT_EQ(button->isEnabled(), expected);
            }
            // Counted before the map is read by index, because the index operator would add a
            // missing command as a disabled one.
            EXPECT_EQ(popup.count(row.id) == 1, row.inPopup);
            if (row.inPopup) {
                EXPECT_EQ(popup[row.id], expected);
            }
        }
    }
    // A command from the tool bar reaches the page: three controls aligned left on the first.
    frame->OnCmdMsg(32847);
    // The last round left all three fields selected, in the order 0, 1, 2. The first of them gives
    // the edge, so the other two move to its left side at 1000.
    EXPECT_EQ(fields[1]->GetRect().Normalized().left, fields[0]->GetRect().Normalized().left);
    EXPECT_EQ(fields[2]->GetRect().Normalized().left, fields[0]->GetRect().Normalized().left);
    // Outside designer mode the tool bar goes and the commands are off.
    g_bDesignerMode = false;
    // The window is the same as before and only the mode has changed, so the update has to be
    // forced with true.
    frame->UpdatePanesForActiveChild(frame->ActiveChild(), true);
    frame->UpdateCommandUI();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(frame->findChild<QAction*>(QStringLiteral("Cmd32838"))->isEnabled());
    for (CChildFrame* child : frame->Children())
        child->SetCloseWithoutAsking(true);
}

// The page copy (Ctrl+Shift+C) and the same-XML copy reach the active form's page window through
// the frame; the background replacement sits in the designer's edit menu.
TEST_F(MainFrameFixture, PageCopyAndSameXmlPropertiesReachTheActiveForm)
{
    auto frame = MakeFrame(true);
    g_bDesignerMode = true;
    auto doc = std::make_unique<CKvrEditorDoc>();
    doc->m_eFormDocType = kFormUnknown;
    auto* page = new CDocPageSettings(0, doc.get(), doc->NewBackgrounds());
    page->m_nPageId = 1;
    page->m_fPaperHeight = 29700;
    page->m_fPaperWidth = 21000;
    doc->AddDesignerPage(page, nullptr);
    std::vector<CVyxCtrl*> fields;
    for (int i = 0; i < 2; ++i) {
        auto* field = new CVyxCtrlEdit(nullptr, page, std::uint16_t(1000 + i), i);
        field->m_rcPos = CVyxRect{1000 + 3000 * i, 28000, 3500 + 3000 * i, 27400};
        field->m_strXmlName = QStringLiteral("mező%1").arg(i);
        page->AddControl(field);
        fields.push_back(field);
    }
    ASSERT_NE(frame->AddDocumentWindow(CMainFrame::kTplForm, std::move(doc), QStringLiteral("Terv")), nullptr);
    CKvrEditorPageDlg* window = frame->ActiveFormView()->PageWindow();
    // The item must exist in the menu as well, because the shortcut hangs on it.
    QAction* copyPage = frame->Action(32883);
    ASSERT_NE(copyPage, nullptr);
    EXPECT_EQ(copyPage->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+C")));

    const struct
    {
        bool designer;
        int id;
        bool enabled;
    } rows[] = {{true, 32883, true}, {false, 32883, true}, {true, 33165, true}, {false, 33165, false}};
    // The mode is changed under an open form, and QueryCommand reads it at the time of the call.
    // Copying the page works in both modes, while copying the XML name is for the designer alone.
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.id << (row.designer ? " designer" : " filling"));
        g_bDesignerMode = row.designer;
        EXPECT_EQ(frame->QueryCommand(row.id).enabled, row.enabled);
    }
    g_bDesignerMode = true;
    // Emptied first, so that the text found below can only come from this command.
    QApplication::clipboard()->clear();
    frame->OnCmdMsg(32883);
    EXPECT_TRUE(DesignerClipboardText().contains(QStringLiteral("Mode=\"2\"")));
    window->Tracker().AddControl(window, fields[0]);
    window->Tracker().AddControl(window, fields[1]);
    frame->OnCmdMsg(33165);
    // The field selected first gives the name and the later one takes it, so mező1 becomes mező0.
    // The order of the two AddControl calls is therefore part of the test.
    EXPECT_EQ(fields[1]->m_strXmlName, QStringLiteral("mező0"));

    // Szerkesztés > Háttér dokumentum lecserélése: both items, the designer's commands.
    QMenu* edit = frame->menuBar()->actions().value(1)->menu();
    ASSERT_NE(edit, nullptr);
    QMenu* backgrounds = nullptr;
    for (QAction* action : edit->actions())
        if (action->text() == QStringLiteral("&Háttér dokumentum lecserélése"))
            backgrounds = action->menu();
    ASSERT_NE(backgrounds, nullptr);
    QStringList items;
    // Caption and command number are joined into one string, so a swapped pair of commands fails
    // as clearly as a wrong caption.
    for (QAction* action : backgrounds->actions())
        items << action->text() + u'=' + QString::number(action->data().toInt());
    EXPECT_EQ(items, (QStringList{QStringLiteral("&Összes oldal=32865"), QStringLiteral("&Kiválasztott oldal=32879")}));
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->Action(32865)->isEnabled());
    g_bDesignerMode = false;
    frame->UpdateCommandUI();
    EXPECT_FALSE(frame->Action(32879)->isEnabled());
    for (CChildFrame* child : frame->Children())
        child->SetCloseWithoutAsking(true);
}

// Nézet > Szövegméret: one radio item per size, the steps enabled inside the range; the size
// chosen goes with the document and comes back when it is opened again.
TEST_F(MainFrameFixture, TextSizeMenuSetsTheViewsSizeAndTheDocumentKeepsIt)
{
    auto frame = MakeFrame();
    const QByteArray xml = testsupport::ReadAll(testsupport::DataPath(QStringLiteral("document/v450.xml")));
    const QString file = Container(QStringLiteral("Méret.vyx"), {{QStringLiteral("Page00.emf"), "e"},
                                                                {QStringLiteral("Kerelem.xml"), xml}});
    auto* doc = dynamic_cast<CKvrEditorDoc*>(frame->FileOpen(file, {}, 12011));
    ASSERT_NE(doc, nullptr);
    CKvrEditorPageDlg* window = frame->ActiveFormView()->PageWindow();
    QAction* largest = frame->findChild<QAction*>(QStringLiteral("Cmd33139"));
    QAction* grow = frame->findChild<QAction*>(QStringLiteral("Cmd33140"));
    QAction* shrink = frame->findChild<QAction*>(QStringLiteral("Cmd33141"));
    ASSERT_TRUE(largest && grow && shrink);
    ASSERT_NE(largest->actionGroup(), nullptr);
    EXPECT_TRUE(largest->actionGroup()->isExclusive());
    const struct
    {
        int command;
        int size;
        bool growOn;
        bool shrinkOn;
    } steps[] = {
        {33139, 33139, false, true}, {33141, 33138, true, true}, {33135, 33135, true, false},
        {33141, 33135, true, false}, {33140, 33136, true, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        frame->OnCmdMsg(step.command);
        frame->UpdateCommandUI();
        EXPECT_EQ(window->TextSizeCommand(), step.size);
        EXPECT_TRUE(frame->findChild<QAction*>(QStringLiteral("Cmd%1").arg(step.size))->isChecked());
        EXPECT_EQ(grow->isEnabled(), step.growOn);
        EXPECT_EQ(shrink->isEnabled(), step.shrinkOn);
    }
    // Saved last on the root in filling mode, read back into the view of the reopened document.
    const QString xmlText = doc->BuildDocumentXml();
    // The last size of the steps above. Writing it into a new container and opening that proves
    // that the size travels with the document and is not remembered by the frame.
    EXPECT_TRUE(xmlText.contains(QStringLiteral("TextSize=\"33136\""))) << xmlText.left(400).toStdString();
    const QString again = Container(QStringLiteral("Újra.vyx"), {{QStringLiteral("Page00.emf"), "e"},
                                                                {QStringLiteral("Kerelem.xml"), xmlText.toUtf8()}});
    for (CChildFrame* child : frame->Children())
        child->SetCloseWithoutAsking(true);
    frame->findChild<QMdiArea*>()->closeAllSubWindows();
    testsupport::ProcessEventsUntil([&] { return frame->Children().empty(); });
    ASSERT_NE(frame->FileOpen(again, {}, 12011), nullptr);
    EXPECT_EQ(frame->ActiveFormView()->PageWindow()->TextSizeCommand(), 33136);
    for (CChildFrame* child : frame->Children())
        child->SetCloseWithoutAsking(true);
}

// Ablakok > "Ablakok...": the open documents listed, the chosen one activated, saved or closed.
TEST_F(MainFrameFixture, WindowsDialogListsActivatesSavesAndClosesDocuments)
{
    auto frame = MakeFrame();
    const QByteArray xml = testsupport::ReadAll(testsupport::DataPath(QStringLiteral("document/v450.xml")));
    const QString first = Container(QStringLiteral("Egyik.vyx"), {{QStringLiteral("Page00.emf"), "e"},
                                                                 {QStringLiteral("Kerelem.xml"), xml}});
    const QString second = Container(QStringLiteral("Másik.vyx"), {{QStringLiteral("Page00.emf"), "e"},
                                                                  {QStringLiteral("Kerelem.xml"), xml}});
    platform::CDocument* docA = frame->FileOpen(first, QStringLiteral("Egyik"), 12011);
    platform::CDocument* docB = frame->FileOpen(second, QStringLiteral("Másik"), 12011);
    ASSERT_TRUE(docA && docB);
    // Made after both files are open, so that the list holds both. The second was opened last and
    // is the active window, which is why its row is the selected one.
    CWindowsDlg dialog(frame.get());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Ablakok"));
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("WindowsList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("Egyik")));
    EXPECT_TRUE(list->item(1)->isSelected()); // the active window
    EXPECT_EQ(testsupport::MnemonicProblems(dialog, {QStringLiteral("OK"), QStringLiteral("Mégse")}), QString());
    // Activate the first.
    list->clearSelection();
    // The dialog's commands work on the rows selected in the list and not on the active window, so
    // each step clears the old selection and sets its own.
    list->item(0)->setSelected(true);
    dialog.OnActivate();
    EXPECT_EQ(frame->ActiveChild()->Document(), docA);
    // Save both: the changes are written.
    docA->SetModifiedFlag(true);
    docB->SetModifiedFlag(true);
    list->selectAll();
    dialog.OnSave();
    EXPECT_FALSE(docA->IsModified());
    EXPECT_FALSE(docB->IsModified());
    // Close the second: one window is left, and the list follows.
    list->clearSelection();
    // Finds the row by its caption, so the test does not depend on where the earlier steps have
    // left it.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().startsWith(QStringLiteral("Másik")))
            list->item(i)->setSelected(true);
    dialog.OnCloseWindows();
    // The window leaves the frame's list only once its events are handled; the dialog's list must
    // have followed by then without being built again.
    testsupport::ProcessEventsUntil([&] { return frame->Children().size() == 1; });
    ASSERT_EQ(frame->Children().size(), 1u);
    EXPECT_EQ(list->count(), 1);
    if (qEnvironmentVariableIsSet("QUILLON_SHOTS")) {
        dialog.show();
        QCoreApplication::processEvents();
        dialog.grab().save(qEnvironmentVariable("QUILLON_SHOTS") + QStringLiteral("/windows-dialog.png"));
    }
    for (CChildFrame* child : frame->Children())
        child->SetCloseWithoutAsking(true);
}

// A file that is open already is brought forward, whether a second start hands it over or it is
// opened directly, however its path is spelled (a second spelling, a link): one window, the
// document as it was (title, origin).
TEST_F(MainFrameFixture, OneFileOpenedTwiceGivesOneWindow)
{
    CKvrEditorApp app(services.Profile());
    auto frame = MakeFrame();
    const QString file = folder.Path(QStringLiteral("Alapító.vyx"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_MINTA_VYX), file));
    // The folder has to exist, because the second spelling leads through it and back with "..",
    // and the file system resolves such a path only through a real folder.
    QDir().mkpath(folder.Path(QStringLiteral("al")));
    const QString link = folder.Path(QStringLiteral("link.vyx"));
    ASSERT_TRUE(QFile::link(file, link));
    platform::CDocument* doc = frame->FileOpen(file, QStringLiteral("Első"), 12010);
    ASSERT_NE(doc, nullptr);
    CChildFrame* window = frame->ActiveChild();
    // Another window to have in front, so that bringing the form forward is a visible change.
    auto other = std::make_unique<ScriptedDoc>(true);
    other->SetPathName(folder.Path(QStringLiteral("más.pdf")));
    frame->AddDocumentWindow(CMainFrame::kTplPdf, std::move(other), QStringLiteral("Más"));
    ASSERT_NE(frame->ActiveChild(), window);

    const QString spellings[] = {file, folder.Path(QStringLiteral("al/../Alapító.vyx")), link};
    for (const QString& path : spellings) {
        // Handed over by a second start.
        frame->MdiArea()->setActiveSubWindow(frame->Children().back());
        ASSERT_NE(frame->ActiveChild(), window);
        // The path is quoted as on a command line, so that blanks in it do not split it; the last
        // argument is the folder from which the second start was made. The window count stays at
        // two: the form and the PDF.
        EXPECT_TRUE(frame->OnCopyData(QStringLiteral("RM_SENDCOMMANDLINE"), u'"' + path + u'"', folder.Path({})));
        EXPECT_EQ(frame->Children().size(), 2u);
        EXPECT_EQ(frame->ActiveChild(), window);
        // Called directly, as automation does: the same document, unchanged.
        EXPECT_EQ(frame->FileOpen(path, QStringLiteral("Más cím"), 12009), doc);
        // The title and origin of the repeated call are dropped. An open document keeps Első and
        // 12010, although Más cím and 12009 were passed.
        EXPECT_EQ(doc->GetTitle(), QStringLiteral("Első"));
        EXPECT_EQ(window->DocOrigin(), 12010);
    }
    for (CChildFrame* child : frame->Children())
        child->SetCloseWithoutAsking(true);
}

// The options that act on open windows, switched by their commands: each takes effect at once
// and switches back.
TEST_F(MainFrameFixture, OptionCommandsTakeEffectAtOnce)
{
    CKvrEditorApp app(services.Profile());
    auto frame = MakeFrame();
    const bool wordBefore = theConfig.m_bWordAvailable;
    // Set before the settings are loaded and the commands used, since the embedding option is off
    // and disabled without Word.
    theConfig.m_bWordAvailable = true;
    app.LoadSettings(false);
    auto doc = std::make_unique<ScriptedDoc>(true);
    doc->SetPathName(folder.Path(QStringLiteral("a.vyx")));
    frame->AddDocumentWindow(CMainFrame::kTplForm, std::move(doc), QStringLiteral("A"));
    const struct
    {
        int command;
        // A function and not a value, because it has to be read again after each switch. The four
        // options are kept in different places: the configuration, a global flag and the
        // application's settings.
        std::function<bool()> effect; // what the option changed, read after the command
    } rows[] = {
        {33160, [] { return theConfig.m_bEmbeddingWord; }},
        {32886, [] { return g_bGroupShowRemarks; }},
        {33172, [&] { return app.Settings().Flag(CAppSettings::optCheckHead); }},
        {33208, [&] { return app.Settings().Flag(CAppSettings::optShowWarning); }},
    };
    for (const auto& row : rows) {
        // The starting state is read and not assumed, so the row holds for options that are on by
        // default as well as for those that are off. Two switches must then lead back to it.
        const bool before = row.effect();
        EXPECT_TRUE(frame->OnCmdMsg(row.command));
        EXPECT_EQ(row.effect(), !before) << row.command;
        EXPECT_EQ(frame->QueryCommand(row.command).checked, !before) << row.command;
        EXPECT_TRUE(frame->OnCmdMsg(row.command));
        EXPECT_EQ(row.effect(), before) << row.command;
    }
    // 33172 reaches an open company form: its structure tree shows the heads' check states
    // while the option is on, and none while it is off.
    auto company = std::make_unique<CKvrEditorDocCbVb>();
    company->m_eFormDocType = kFormCompanyRegistration;
    company->SetPathName(folder.Path(QStringLiteral("ceg.vyx")));
    CKvrEditorDocCbVb* form = company.get();
    // The structure tree is made together with the pane, which a form not opened from a file has
    // to be given by hand, before its window is added.
    form->CreateShortcutsPane(nullptr);
    frame->AddDocumentWindow(CMainFrame::kTplForm, std::move(company), QStringLiteral("Cég"));
    ASSERT_NE(form->StructureTreeCtrl(), nullptr);
    // Two rounds see the option once on and once off, whichever state it starts in, and leave it
    // as it was.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(frame->OnCmdMsg(33172));
        const bool on = app.Settings().Flag(CAppSettings::optCheckHead);
        EXPECT_EQ(form->StructureTreeCtrl()->GetImageList().isEmpty(), !on) << "check-state images while " << on;
    }
    // Without Word the next Word document never opens embedded, whatever was switched.
    theConfig.m_bWordAvailable = false;
    EXPECT_FALSE(frame->QueryCommand(33160).enabled);
    EXPECT_FALSE(frame->QueryCommand(33160).checked);
    theConfig.m_bWordAvailable = wordBefore;
    for (CChildFrame* child : frame->Children())
        child->SetCloseWithoutAsking(true);
}

// The designer switch asks only contract templates and nonprofit forms and closes them; web
// pages, the contents page, PDF and Word documents stay open, unasked.
TEST_F(MainFrameFixture, DesignerSwitchLeavesPagesPdfAndWordOpen)
{
    auto frame = MakeFrame(true);
    const struct
    {
        int templateId;
        const char* title;
        bool stays;
    } rows[] = {
        {CMainFrame::kTplPdf, "Irat.pdf", true},         {CMainFrame::kTplWeb, "Lap", true},
        {CMainFrame::kTplWeb, "Tartalomjegyzék", true},  {CMainFrame::kTplWord, "Levél", true},
        {CMainFrame::kTplSzerzodesminta, "Minta", false}, {CMainFrame::kTplNonprofit, "Alapítvány", false},
    };
    // Given its full size at once, because each document holds a pointer to its own counter. A
    // vector that grew in the loop would move the counters and leave those pointers behind.
    std::vector<int> asked(std::size(rows), 0);
    for (size_t i = 0; i < std::size(rows); ++i) {
        auto doc = std::make_unique<ScriptedDoc>(true, &asked[i]);
        doc->SetPathName(folder.Path(QStringLiteral("d%1").arg(i)));
        doc->SetTitle(QString::fromUtf8(rows[i].title));
        frame->AddDocumentWindow(rows[i].templateId, std::move(doc), QString::fromUtf8(rows[i].title));
    }
    frame->OnCmdMsg(CMainFrame::kCmdDesignerMode);
    EXPECT_TRUE(g_bDesignerMode);
    QStringList open;
    for (CChildFrame* child : frame->Children())
        open << child->Document()->GetTitle();
    // The rows are matched by title, since the windows of the closed ones no longer exist.
    // Documents that stay must have been asked 0 times and the two that go exactly once, so a
    // needless question fails just as a missing one does.
    for (size_t i = 0; i < std::size(rows); ++i) {
        const QString title = QString::fromUtf8(rows[i].title);
        EXPECT_EQ(open.contains(title), rows[i].stays) << rows[i].title;
        EXPECT_EQ(asked[i], rows[i].stays ? 0 : 1) << rows[i].title;
    }
    g_bDesignerMode = false;
    for (CChildFrame* child : frame->Children())
        child->SetCloseWithoutAsking(true);
}

// The contents page: opened again, one tab; a contents page of another path gives its place; it
// opens behind the current document with its tab first.
TEST_F(MainFrameFixture, ContentsPageIsOneTabBehindTheCurrentDocument)
{
    auto frame = MakeFrame();
    // Gives web pages a scripted document, so the contents page opens without a browser and its
    // file is not read.
    frame->SetDocumentFactory(CMainFrame::kTplWeb, [](int, int, const QString&) { return std::make_unique<ScriptedDoc>(true); });
    auto form = std::make_unique<ScriptedDoc>(true);
    form->SetPathName(folder.Path(QStringLiteral("a.vyx")));
    frame->AddDocumentWindow(CMainFrame::kTplForm, std::move(form), QStringLiteral("A"));
    CChildFrame* current = frame->ActiveChild();
    const QString local = folder.Write(QStringLiteral("helyi.html"), "<html/>");
    const QString online = folder.Write(QStringLiteral("online.html"), "<html/>");
    const QString saved = theConfig.m_strContentsPage;
    // Each comparison adds 0 or 1, so the sum is the number of tabs with the contents page's
    // title. One is right after every step: neither a second opening nor another path may leave
    // two.
    auto contentsTabs = [&] {
        int n = 0;
        for (CChildFrame* child : frame->Children())
            n += child->Document()->GetTitle() == QStringLiteral("Tartalomjegyzék");
        return n;
    };
    const struct
    {
        QString path;
        bool again; // open already: refreshed and brought forward
    } rows[] = {{local, false}, {local, true}, {online, false}};
    for (const auto& row : rows) {
        const QString& path = row.path;
        // The form is brought to the front in each pass, so that the window in front after the
        // call shows what the call did. A new contents page leaves the form there; one that was
        // open already comes forward.
        frame->ActivateChild(current);
        theConfig.m_strContentsPage = path;
        frame->OnOpenContents();
        EXPECT_EQ(contentsTabs(), 1);
        if (row.again)
            EXPECT_EQ(frame->ActiveChild()->Document()->GetTitle(), QStringLiteral("Tartalomjegyzék"));
        else
            EXPECT_EQ(frame->ActiveChild(), current) << "the current document stays in front";
        // The contents page is opened after the form and must still be listed before it, so the
        // frame has to move it to the front of this order.
        const QList<QMdiSubWindow*> tabs = frame->MdiArea()->subWindowList(QMdiArea::CreationOrder);
        ASSERT_FALSE(tabs.isEmpty());
        auto* first = qobject_cast<CChildFrame*>(tabs.front());
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->Document()->GetTitle(), QStringLiteral("Tartalomjegyzék"));
        EXPECT_TRUE(CMainFrame::SameDocumentPath(first->Document()->GetPathName(), path));
    }
    theConfig.m_strContentsPage = saved;
    for (CChildFrame* child : frame->Children())
        child->SetCloseWithoutAsking(true);
}

// The tabs' menu: a new group beside the first for one of two tabs, back and forth between the
// groups; never a docking pane or a horizontal group; a contents page moved in goes first.
TEST_F(MainFrameFixture, TabMenuMovesTabsBetweenGroups)
{
    auto frame = MakeFrame();
    for (const char* title : {"Tartalomjegyzék", "A", "B"}) {
        auto doc = std::make_unique<ScriptedDoc>(true);
        doc->SetPathName(folder.Path(QString::fromUtf8(title)));
        doc->SetTitle(QString::fromUtf8(title));
        frame->AddDocumentWindow(CMainFrame::kTplWeb, std::move(doc), QString::fromUtf8(title));
    }
    // Taken once, in the order of adding: contents page, A, B. No window is closed during the
    // test, so these pointers and indexes stay valid although the tabs change groups.
    const std::vector<CChildFrame*> children = frame->Children();
    CChildFrame* b = children[2];
    EXPECT_FALSE(frame->CanMoveTab(33195));
    EXPECT_FALSE(frame->CanMoveTab(33196));
    // With a single group only the split is possible. Moving to the next or previous group has no
    // target until a second one exists.
    EXPECT_TRUE(frame->CanMoveTab(CMainFrame::kCmdTabVertical));
    EXPECT_FALSE(frame->CanMoveTab(CMainFrame::kCmdTabNext));
    EXPECT_FALSE(frame->CanMoveTab(CMainFrame::kCmdTabPrevious));
    ASSERT_TRUE(frame->OnCmdMsg(CMainFrame::kCmdTabVertical));
    ASSERT_NE(frame->SecondMdiArea(), nullptr);
    // The command works on the active tab, which is B because it was added last.
    EXPECT_EQ(frame->TabGroupOf(b), 1);
    // The contents page follows into the second group, where it goes before B.
    frame->ActivateChild(children[0]);
    EXPECT_TRUE(frame->CanMoveTab(CMainFrame::kCmdTabNext));
    ASSERT_TRUE(frame->OnCmdMsg(CMainFrame::kCmdTabNext));
    EXPECT_EQ(frame->TabGroupOf(children[0]), 1);
    // B was in this group first, yet the contents page takes the place before it.
    EXPECT_EQ(frame->SecondMdiArea()->subWindowList(QMdiArea::CreationOrder).front(), children[0]);
    // The first group keeps its last tab.
    frame->ActivateChild(children[1]);
    // B and the contents page have moved, so A is alone in the first group. Moving it too would
    // empty that group, and the command is refused although a second group exists.
    EXPECT_FALSE(frame->CanMoveTab(CMainFrame::kCmdTabNext));
    for (CChildFrame* child : frame->Children())
        child->SetCloseWithoutAsking(true);
}
