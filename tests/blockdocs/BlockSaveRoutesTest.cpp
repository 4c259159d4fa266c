// The save routes of block documents in the program's frame that write another file than the
// document's own (a contract template's ".vyx2" and a nonprofit form's ".vyx3" are written as
// ".vyx"): Mentés, the close question and Kilépés ask before replacing a file there and refuse
// another open document's file; the automation host's save asks only while a user is at the
// program. A Save As that writes nothing leaves every name as it was and says why.

#include "tests/blockdocs/BlockFrameFixture.h"
#include "tests/widgets/FileDialogDriver.h"
#include "tests/widgets/TaskDialogDriver.h"

#include "app/CKvrEditorApp.h"
#include "app/CWindowsDlg.h"

#include <QDir>
#include <QDockWidget>
#include <QMenuBar>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>

#include <cerrno>
#include <functional>
#include <unistd.h>

// core/Folders.h (its origin names clash with the application's): the last folder of a kind and
// the write probe's hook.
bool SetOpenFileFolder(int kind, const QString& folder);
bool GetOpenFileFolder(int kind, QString& folder);
void SetFolderProbeHook(std::function<void(const QString& probePath)> hook);
void SetFolderProbeWriteError(int error);

using namespace Qt::Literals::StringLiterals;
using blockframetest::BlockFrameFixture;

namespace {

// A nonprofit form of one block with one field.
const QString kNonprofitXml = uR"(<?xml version="1.0" encoding="UTF-8"?>
<Document Created="2024.02.01" Version="3.17" DocType="Nonprofit nyomtatvány" PaperHeight="29700" PaperWidth="21000" LeftMargin="2500" TopMargin="2000" RightMargin="2000" BottomMargin="2000">
<Template><Block ID="0" Type="0"><Settings><Name>Nyomtatvány</Name><TextOnTree>Kérelem</TextOnTree><Header>{\rtf1\ansi\ansicpg1250\deff0{\fonttbl{\f0 Times New Roman;}}\f0\fs24 K\'c9RELEM\par {\v\protect @B0000~}}</Header></Settings><Controls></Controls><Blocks><Block ID="1" Type="0"><Settings><Name>Szervezet</Name><TextOnTree>Szervezet</TextOnTree><Header>{\rtf1\ansi\ansicpg1250\deff0{\fonttbl{\f0 Times New Roman;}}\f0\fs24 N\'e9v: {\v\protect @C00010000[}......{\v\protect ]C~}\par {\v\protect @B0001~}}</Header></Settings><Controls><Control ID="0" Name="Név" Length="0" Type="1" LPARAM="0"><Text>......</Text></Control></Controls></Block></Blocks></Block></Template>
<Data><Block ID="0" TemplateID="0"><Controls></Controls><Blocks><Block ID="1" TemplateID="1"><Controls><Control ID="0" Name="Név" Length="0" Type="1" LPARAM="0"><Text>......</Text></Control></Controls></Block></Blocks></Block></Data>
</Document>
)"_s;

constexpr int kAnyPlace = 12011; // "Mentés tetszőleges helyre"

const QString kReplaceQuestion = u"A(z) 'egyesulet.vyx' fájl már létezik. Felülírja?"_s;
const QString kOpenElsewhere = u"A fájl egy másik ablakban meg van nyitva, ezért nem menthető rá."_s;

// A host link that records the automation events; the older program is never there.
class RecordingHostLink final : public platform::IHostLink
{
public:
    QStringList events;
    void FireSaveDoc(QObject*, const QString& path) override { events << u"SaveDoc "_s + path; }
    void FireSaveAsDoc(QObject*, const QString& path) override { events << u"SaveAsDoc "_s + path; }
    void FireCloseDoc(QObject*, const QString& path) override { events << u"CloseDoc "_s + path; }
    ExchangeResult Exchange(const QString&, const QString&, QString&) override { return ExchangeResult::NotAvailable; }
    bool Request(const QString&, QString*) override { return false; }
    bool ManagerConnected() const override { return false; }
    bool ManagerExecute(int, const QString&, QString*) override { return false; }
};

class BlockSaveRoutes : public BlockFrameFixture
{
protected:
    // A file of the user's standing where a save would write "egyesulet.vyx"; its path.
    QString UsersFileAtTheVyx() const { return m_folder.Write(u"egyesulet.vyx"_s, "a user's file"); }
    QStringList Instructions() const
    {
        QStringList out;
        for (const auto& box : m_services.MessageBoxes())
            out << box.mainInstruction;
        return out;
    }
    // The document of the kind under its own extension, opened and modified.
    CBlockTreeDoc* OpenModified(bool nonprofit)
    {
        const QString path = nonprofit ? WriteDocument(u"egyesulet.vyx3"_s, kNonprofitXml, true)
                                       : Sample(u"egyesulet.vyx2"_s);
        CBlockTreeDoc* doc = Open(path);
        if (doc) {
            if (doc->m_strDocId.isEmpty())
                doc->m_strDocId = u"doc-1"_s;
            doc->SetModifiedFlag(true);
        }
        return doc;
    }
    void ActivateDocumentOf(const QString& path)
    {
        if (CChildFrame* child = m_frame->ChildOfPath(path))
            m_frame->ActivateChild(child);
        QCoreApplication::processEvents();
    }
};

} // namespace

// One table over the routes that save under the document's path: a file at the ".vyx" it writes
// is asked about ("Nem" keeps it byte for byte and the document open, modified, under its name),
// another open document's file is refused with the save dialog's message.
TEST_F(BlockSaveRoutes, DirectSavesAskBeforeReplacingAFileThatIsNotTheDocumentsOwn)
{
    enum Route { Save, WindowsDialog, CloseQuestion, Exit };
    const char* routes[] = {"Mentés", "the windows dialog's Mentés", "close question", "Kilépés"};
    for (bool nonprofit : {false, true}) {
        for (Route route : {Save, WindowsDialog, CloseQuestion, Exit}) {
            for (bool openElsewhere : {false, true}) {
                SCOPED_TRACE(nonprofit ? "vyx3" : "vyx2");
                SCOPED_TRACE(routes[route]);
                SCOPED_TRACE(openElsewhere ? "open in another tab" : "closed");
                for (CChildFrame* child : m_frame->Children()) {
                    child->SetCloseWithoutAsking(true);
                    child->close();
                }
                QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QCoreApplication::processEvents();
                ASSERT_TRUE(m_frame->Children().empty());
                if (!m_frame->isVisible())
                    m_frame->show();
                QDir(m_folder.Path({})).removeRecursively();
                QDir().mkpath(m_folder.Path({}));
                ASSERT_TRUE(SetOpenFileFolder(kAnyPlace, m_folder.Path({}) + u'/'));

                // The document first (Kilépés asks the windows in their order), then at
                // "egyesulet.vyx" a file of the user, or a document open in another tab.
                CBlockTreeDoc* doc = OpenModified(nonprofit);
                ASSERT_NE(doc, nullptr);
                const QString own = doc->GetPathName();
                const QString title = doc->GetTitle();
                const QString existing = m_folder.Path(u"egyesulet.vyx"_s);
                if (openElsewhere) {
                    const QString other = nonprofit ? Sample(u"egyesulet.vyx"_s)
                                                    : WriteDocument(u"egyesulet.vyx"_s, kNonprofitXml, true);
                    ASSERT_NE(Open(other), nullptr);
                } else {
                    UsersFileAtTheVyx();
                }
                const QByteArray before = testsupport::ReadAll(existing);
                ActivateDocumentOf(own);
                m_services.ClearMessageBoxes();

                // A nonprofit form's ".vyx3" is no path the close question saves under: the save
                // dialog asks, its name typed; "Nem" shows the dialog again, Mégse ends it.
                const bool direct = route == Save || route == WindowsDialog;
                const bool throughDialog = nonprofit && !direct;
                if (!direct)
                    m_services.ScriptAnswer({kAnyPlace, false});
                if (!openElsewhere)
                    m_services.ScriptAnswer({platform::IDNO, false});
                if (throughDialog)
                    testsupport::TypeIntoFileDialogs(openElsewhere ? QStringList{u"egyesulet"_s}
                                                                   : QStringList{u"egyesulet"_s, QString()});
                switch (route) {
                case Save:
                    ASSERT_TRUE(doc->CanFileSave());
                    ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSave));
                    break;
                case WindowsDialog: {
                    CWindowsDlg windows(m_frame.get());
                    auto* save = windows.findChild<QPushButton*>(u"Save"_s);
                    ASSERT_TRUE(save && save->isEnabled());
                    save->click();
                    break;
                }
                case CloseQuestion:
                    ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdCloseWindow));
                    break;
                case Exit:
                    ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdAppExit));
                    break;
                }
                QCoreApplication::processEvents();

                QStringList expected;
                if (!direct)
                    expected << u"Menti a(z) '%1' változtatásait?"_s.arg(doc->m_strBaseTitle);
                expected << (openElsewhere ? kOpenElsewhere : kReplaceQuestion);
                EXPECT_EQ(Instructions(), expected);
                if (const auto boxes = m_services.MessageBoxes(); !openElsewhere && !boxes.empty())
                    EXPECT_EQ(boxes.back().defaultButton, platform::IDNO);
                EXPECT_EQ(testsupport::ReadAll(existing), before);
                // Nothing written: the document stays open, modified, under its own name.
                ASSERT_NE(m_frame->ChildOfPath(own), nullptr);
                EXPECT_TRUE(m_frame->isVisible());
                EXPECT_TRUE(doc->IsModified());
                EXPECT_EQ(doc->GetPathName(), own);
                EXPECT_EQ(doc->GetTitle(), title);
                EXPECT_EQ(doc->GetOrigin(), kAnyPlace);
            }
        }
    }
}

// Save As to a Word or RTF file gives the document that file's path. Its window keeps a block
// document's bars, as before the export and after another window was in front: the menus, the
// caption bar, "Standard" and its tree's page in the navigation pane.
TEST_F(BlockSaveRoutes, AnExportLeavesTheWindowTheBarsOfABlockDocument)
{
    // The converter's stand-in writes the file it is given.
    const CBlockTreeDoc::ExportHook wordHook = CBlockTreeDoc::WordExportHook();
    const auto restore = qScopeGuard([wordHook] { CBlockTreeDoc::WordExportHook() = wordHook; });
    CBlockTreeDoc::WordExportHook() = [](CBlockTreeDoc&, const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("WORD") == 4;
    };
    auto* standard = m_frame->findChild<QToolBar*>(u"Standard"_s);
    auto* ie = m_frame->findChild<QToolBar*>(u"IEToolbar"_s);
    auto* caption = m_frame->findChild<QDockWidget*>(u"CaptionBar"_s);
    auto* nav = m_frame->findChild<QTabWidget*>(u"OutlookBar"_s);
    ASSERT_TRUE(standard && ie && caption && nav);
    CBlockTreeDoc* other = Open(Sample(u"masik.vyx"_s));
    ASSERT_NE(other, nullptr);
    const QString otherPath = other->GetPathName();
    ASSERT_TRUE(SetOpenFileFolder(kAnyPlace, m_folder.Path({}) + u'/'));
    int round = 0;
    for (bool nonprofit : {false, true}) {
        for (const char* extension : {"docx", "doc", "rtf"}) {
            SCOPED_TRACE(nonprofit ? "nonprofit form" : "contract template");
            SCOPED_TRACE(extension);
            ++round;
            const QString own = nonprofit ? WriteDocument(u"egyesulet%1.vyx3"_s.arg(round), kNonprofitXml, true)
                                          : Sample(u"szerzodes%1.vyx2"_s.arg(round));
            CBlockTreeDoc* doc = Open(own);
            ASSERT_NE(doc, nullptr);
            const QString exported = m_folder.Path(u"kiadvany%1.%2"_s.arg(round).arg(QLatin1String(extension)));
            m_services.ScriptAnswer({kAnyPlace, false});
            testsupport::TypeIntoFileDialogs({exported});
            ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSaveAs));
            ASSERT_TRUE(QFile::exists(exported));
            ASSERT_EQ(doc->GetPathName(), exported);
            for (const QString& front : {otherPath, exported}) {
                ActivateDocumentOf(front);
                SCOPED_TRACE(front == exported ? "the exported document in front" : "the other document in front");
                EXPECT_TRUE(m_frame->menuBar()->isVisible());
                EXPECT_TRUE(caption->isVisible());
                EXPECT_TRUE(standard->isVisible());
                EXPECT_FALSE(ie->isVisible());
                EXPECT_EQ(nav->currentWidget(), static_cast<QWidget*>((front == exported ? doc : other)->BlockTreeWindow()));
            }
        }
    }
}

// "Igen" to the question writes the ".vyx", which is the document's own file from then on.
TEST_F(BlockSaveRoutes, YesToTheQuestionWritesTheVyxThatBecomesTheDocumentsFile)
{
    const QString existing = UsersFileAtTheVyx();
    CBlockTreeDoc* doc = OpenModified(false);
    ASSERT_NE(doc, nullptr);
    m_services.ScriptAnswer({platform::IDYES, false});
    ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSave));
    EXPECT_EQ(Instructions(), QStringList{kReplaceQuestion});
    EXPECT_NE(testsupport::ReadAll(existing), QByteArray("a user's file"));
    EXPECT_EQ(doc->GetPathName(), existing);
    EXPECT_FALSE(doc->IsModified());
    m_services.ClearMessageBoxes();
    doc->SetModifiedFlag(true);
    ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSave));
    EXPECT_TRUE(Instructions().isEmpty());
    EXPECT_FALSE(doc->IsModified());
}

// The program's own question answered with Return, as a user does: "Nem" is its default on
// Mentés and after the close question's place button alike; the file stays byte for byte and the
// document open, modified, under its name.
TEST_F(BlockSaveRoutes, ReturnAtTheRealOverwriteQuestionKeepsTheFile)
{
    // The program's own message boxes in place of the scripted ones; the profile stays the test's.
    struct RealQuestions final : platform::CHeadlessAppServices
    {
        using CHeadlessAppServices::CHeadlessAppServices;
        platform::TaskDialogAnswer TaskDialog(const platform::TaskDialogParams& params) override
        {
            platform::TaskDialogParams shown = params;
            if (shown.title.isEmpty())
                shown.title = DisplayName();
            return CKvrEditorApp::ShowTaskDialog(shown, nullptr);
        }
    } real(m_folder.Path(u"profile.ini"_s));
    for (bool closeQuestion : {false, true}) {
        SCOPED_TRACE(closeQuestion ? "close question" : "Mentés");
        for (CChildFrame* child : m_frame->Children()) {
            child->SetCloseWithoutAsking(true);
            child->close();
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QFile::remove(m_folder.Path(u"egyesulet.vyx2"_s));
        CBlockTreeDoc* doc = OpenModified(false);
        ASSERT_NE(doc, nullptr);
        const QString own = doc->GetPathName();
        const QString existing = UsersFileAtTheVyx();
        platform::SetAppServices(&real);
        CDialogDriver driver;
        if (closeQuestion)
            driver.OnNext([](CXTaskDialog& d) {
                auto* place = d.findChild<QPushButton*>(u"Button%1"_s.arg(kAnyPlace));
                ASSERT_NE(place, nullptr);
                QTest::mouseClick(place, Qt::LeftButton);
            });
        bool noIsDefault = false;
        driver.OnNext([&](CXTaskDialog& d) {
            auto* no = d.findChild<QPushButton*>(u"Button%1"_s.arg(platform::IDNO));
            noIsDefault = no && no->isDefault();
            CDialogDriver::Key(d, Qt::Key_Return);
        });
        ASSERT_TRUE(m_frame->OnCmdMsg(closeQuestion ? CMainFrame::kCmdCloseWindow : CMainFrame::kCmdFileSave));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        platform::SetAppServices(&m_services);
        EXPECT_EQ(driver.Driven(), closeQuestion ? 2 : 1);
        EXPECT_EQ(driver.Unexpected(), 0);
        EXPECT_TRUE(noIsDefault);
        EXPECT_EQ(testsupport::ReadAll(existing), QByteArray("a user's file"));
        ASSERT_NE(m_frame->ChildOfPath(own), nullptr);
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(doc->GetPathName(), own);
    }
}

// The automation host's save of its document: with the main window shown a user answers the
// question; hidden (a start made by the bus) nobody is asked and the save is refused, so the host
// never waits behind a question.
TEST_F(BlockSaveRoutes, HostsSaveAsksOnlyWhileAUserIsAtTheProgram)
{
    RecordingHostLink link;
    platform::SetHostLink(&link);
    const QString existing = UsersFileAtTheVyx();
    CBlockTreeDoc* doc = OpenModified(false);
    ASSERT_NE(doc, nullptr);
    doc->SetOrigin(platform::eDocOriginAutomation);
    const QString own = doc->GetPathName();

    m_frame->hide();
    EXPECT_FALSE(doc->DoSave(own, true));
    EXPECT_TRUE(Instructions().isEmpty());
    EXPECT_EQ(testsupport::ReadAll(existing), QByteArray("a user's file"));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetPathName(), own);

    m_frame->show();
    m_services.ScriptAnswer({platform::IDNO, false});
    EXPECT_FALSE(doc->DoSave(own, true));
    EXPECT_EQ(Instructions(), QStringList{kReplaceQuestion});
    EXPECT_EQ(testsupport::ReadAll(existing), QByteArray("a user's file"));
    EXPECT_TRUE(doc->IsModified());
}

// Save As through the frame's command and the real file dialog into places that write nothing:
// each failure is told, and the title, path, origin and remembered folder stay; no file appears.
// Root writes everywhere: the unwritable folder is one whose write probe fails (the probe hook
// takes the probe away), "Hibás fájlnév!" a folder that is a regular file.
TEST_F(BlockSaveRoutes, FailedSaveAsKeepsEveryNameAndSaysWhy)
{
    const QString start = m_folder.Path(u"start"_s);
    const QString locked = m_folder.Path(u"zárt"_s);
    QDir().mkpath(start);
    QDir().mkpath(locked);
    {
        QFile file(m_folder.Path(u"akta.txt"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The disk fills up in "tele" between the probe's write and its append.
    const QString full = m_folder.Path(u"tele"_s);
    QDir().mkpath(full);
    SetFolderProbeHook([locked, full](const QString& probe) {
        if (QFileInfo(probe).absolutePath() == locked)
            QFile::remove(probe);
        if (QFileInfo(probe).absolutePath() == full)
            SetFolderProbeWriteError(ENOSPC);
    });
    CBlockTreeDoc* doc = OpenModified(false);
    ASSERT_NE(doc, nullptr);
    const QString own = doc->GetPathName();
    const QString title = doc->GetTitle();
    ASSERT_TRUE(SetOpenFileFolder(kAnyPlace, start + u'/'));
    struct Case
    {
        QString typed;
        QString message;
    } cases[] = {
        {locked + u"/Új név"_s, u"A program nem rendelkezik a szükséges jogosítványokkal az adott könyvtárban!"_s},
        {full + u"/Új név"_s, u"Nincs elég szabad hely a lemezen."_s},
        {m_folder.Path(u"akta.txt/Új név"_s), u"Hibás fájlnév!"_s},
        {u"Szerződés 2025.05.05"_s, u"A(z) '.05' kiterjesztéssel a dokumentum nem menthető!"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        m_services.ClearMessageBoxes();
        m_services.ScriptAnswer({kAnyPlace, false});
        testsupport::TypeIntoFileDialogs({c.typed});
        ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSaveAs));
        SetFolderProbeWriteError(0);
        EXPECT_EQ(Instructions(), (QStringList{u"Hová mentse a fájlt?"_s, c.message}));
        EXPECT_EQ(doc->GetPathName(), own);
        EXPECT_EQ(doc->GetTitle(), title);
        EXPECT_EQ(doc->GetOrigin(), kAnyPlace);
        EXPECT_TRUE(doc->IsModified());
        QString remembered;
        GetOpenFileFolder(kAnyPlace, remembered);
        EXPECT_EQ(remembered, start + u'/');
        // The caption bar and the window show the old title.
        ASSERT_NE(m_frame->ActiveChild(), nullptr);
        EXPECT_TRUE(m_frame->ActiveChild()->windowTitle().startsWith(title)) << m_frame->ActiveChild()->windowTitle().toStdString();
    }
    SetFolderProbeHook(nullptr);
    EXPECT_TRUE(QDir(locked).isEmpty());
    EXPECT_TRUE(QDir(full).isEmpty());
    EXPECT_TRUE(QDir(start).isEmpty());

    // A name typed in capitals keeps them in the title.
    m_services.ScriptAnswer({kAnyPlace, false});
    testsupport::TypeIntoFileDialogs({u"Próba Mentés őű"_s});
    ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSaveAs));
    EXPECT_EQ(doc->GetPathName(), start + u"/Próba Mentés őű.vyx"_s);
    EXPECT_EQ(doc->m_strBaseTitle, u"Próba Mentés őű"_s);
    EXPECT_FALSE(doc->IsModified());
}

// The user's own read-only ".vyx", and an ".rtf" the export writes, is replaced after "Igen" and
// stays writable for its owner; another user's file the user may not write is refused and stays
// as it was. Run as an ordinary user (root writes everything).
TEST_F(BlockSaveRoutes, OwnReadOnlyFileIsReplacedAfterYesAnotherUsersIsRefused)
{
    if (testsupport::RunAsOrdinaryUser([](const QString& shared) {
            QFile file(shared + u"/Idegen.vyx"_s);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("another user's file");
            file.close();
            ASSERT_EQ(::chown(QFile::encodeName(file.fileName()).constData(), 4242, 4242), 0);
        }))
        return;
    CBlockTreeDoc* doc = OpenModified(false);
    ASSERT_NE(doc, nullptr);
    const QString readOnly = m_folder.Write(u"Írásvédett.vyx"_s, "old");
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const auto saveAs = [&](const QString& typed) {
        doc->SetModifiedFlag(true);
        m_services.ClearMessageBoxes();
        m_services.ScriptAnswer({kAnyPlace, false});
        m_services.ScriptAnswer({platform::IDYES, false});
        testsupport::TypeIntoFileDialogs({typed});
        ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSaveAs));
    };
    saveAs(readOnly);
    EXPECT_TRUE(Instructions().contains(u"A(z) 'Írásvédett.vyx' fájl írásvédett. Felülírja?"_s))
        << Instructions().join(u" | "_s).toStdString();
    EXPECT_EQ(doc->GetPathName(), readOnly);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(testsupport::ReadAll(readOnly).startsWith("PK"));
    EXPECT_EQ(QFile::permissions(readOnly) & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

    // The RTF export takes the same road: asked, then the user's own read-only file replaced and
    // writable for its owner.
    const QString readOnlyRtf = m_folder.Write(u"Írásvédett.rtf"_s, "old");
    ASSERT_TRUE(QFile::setPermissions(readOnlyRtf, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    saveAs(readOnlyRtf);
    EXPECT_TRUE(Instructions().contains(u"A(z) 'Írásvédett.rtf' fájl írásvédett. Felülírja?"_s))
        << Instructions().join(u" | "_s).toStdString();
    EXPECT_TRUE(testsupport::ReadAll(readOnlyRtf).startsWith("{\\rtf1"));
    EXPECT_EQ(QFile::permissions(readOnlyRtf) & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                   QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

    const QString shared = testsupport::OrdinaryUserFixture();
    if (shared.isEmpty())
        GTEST_SKIP() << "another user's file needs root to make";
    const QString lastPath = doc->GetPathName();
    saveAs(shared + u"/Idegen.vyx"_s);
    EXPECT_EQ(testsupport::ReadAll(shared + u"/Idegen.vyx"_s), QByteArray("another user's file"));
    EXPECT_EQ(doc->GetPathName(), lastPath);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(QDir(shared).entryList(QDir::Files | QDir::Hidden), QStringList{u"Idegen.vyx"_s});
}

// The close question's "Mentés tetszőleges helyre" on the document's own read-only file asks
// first, saying that the file is read-only: "Nem" keeps the file byte for byte with its mode and
// the document open and modified; "Igen" replaces it, writable for its owner from then on. Run as
// an ordinary user (root writes everything).
TEST_F(BlockSaveRoutes, CloseQuestionAsksBeforeReplacingItsOwnReadOnlyFile)
{
    if (testsupport::RunAsOrdinaryUser())
        return;
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                        QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                                        QFile::ExeOther;
    for (const int answer : {platform::IDNO, platform::IDYES}) {
        SCOPED_TRACE(answer == platform::IDNO ? "Nem" : "Igen");
        for (CChildFrame* child : m_frame->Children()) {
            child->SetCloseWithoutAsking(true);
            child->close();
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QString path = m_folder.Path(u"ro_kft.vyx"_s);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(path);
        Sample(u"ro_kft.vyx"_s);
        ASSERT_TRUE(QFile::setPermissions(path, readOnly));
        const QByteArray before = testsupport::ReadAll(path);
        CBlockTreeDoc* doc = Open(path);
        ASSERT_NE(doc, nullptr);
        doc->SetModifiedFlag(true);
        const QString title = doc->m_strBaseTitle;
        m_services.ClearMessageBoxes();
        m_services.ScriptAnswer({kAnyPlace, false});
        m_services.ScriptAnswer({answer, false});
        ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdCloseWindow));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();

        EXPECT_EQ(Instructions(), (QStringList{u"Menti a(z) '%1' változtatásait?"_s.arg(title),
                                               u"A(z) 'ro_kft.vyx' fájl írásvédett. Felülírja?"_s}));
        if (const auto boxes = m_services.MessageBoxes(); boxes.size() == 2) {
            EXPECT_EQ(boxes[1].content,
                      QFileInfo(path).absolutePath() + u"\nFelülírás után a fájl már nem lesz írásvédett."_s);
            EXPECT_EQ(boxes[1].defaultButton, platform::IDNO);
        }
        if (answer == platform::IDNO) {
            EXPECT_EQ(testsupport::ReadAll(path), before);
            EXPECT_EQ(QFile::permissions(path) & modeBits, readOnly);
            ASSERT_NE(m_frame->ChildOfPath(path), nullptr);
            EXPECT_TRUE(doc->IsModified());
        } else {
            EXPECT_NE(testsupport::ReadAll(path), before);
            EXPECT_TRUE(testsupport::ReadAll(path).startsWith("PK"));
            EXPECT_EQ(QFile::permissions(path) & modeBits, readOnly | QFile::WriteOwner);
            EXPECT_EQ(m_frame->ChildOfPath(path), nullptr);
        }
    }
}
