// Saving a form in the program's frame as a user does: Save As into places that write nothing
// keeps every name and says why; the real save dialog and the real question answered with keys
// ("Nem" is the default, a typed folder survives "Nem", the designer's question looks at the
// ".vyx" it writes).

#include "tests/app/FormRoadSupport.h"
#include "tests/widgets/FileDialogDriver.h"
#include "tests/widgets/TaskDialogDriver.h"

#include "app/CKvrEditorApp.h"
#include "config/CConfig.h"
#include "core/KestrinFileSystem/CTargetFile.h"
#include "platform/ContainerKey.h"
#include "platform/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <cerrno>
#include <functional>
#include <unistd.h>
#include <memory>

// core/Folders.h (its origin names clash with the application's): the last folder of a kind and
// the write probe's hook.
bool SetOpenFileFolder(int kind, const QString& folder);
bool GetOpenFileFolder(int kind, QString& folder);
void SetFolderProbeHook(std::function<void(const QString& probePath)> hook);
void SetFolderProbeWriteError(int error);

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kAnyPlace = 12011; // "Mentés tetszőleges helyre"

// The DocTitle attribute of a form container's Document XML; "<none>" when the file or the
// attribute is missing.
QString ContainerDocTitle(const QString& path)
{
    CZipArchive archive;
    archive.SetPassword(platform::ContainerObfuscation());
    if (!archive.OpenFile(path))
        return u"<none>"_s;
    QByteArray bytes;
    for (int i = 0; i < archive.Count(); ++i)
        if (archive.GetFileName(i).endsWith(u".xml"_s, Qt::CaseInsensitive))
            archive.ExtractToMemory(i, bytes);
    const QRegularExpressionMatch match =
        QRegularExpression(uR"re(<Document\b[^>]*\bDocTitle="([^"]*)")re"_s).match(QString::fromUtf8(bytes));
    return match.hasMatch() ? match.captured(1) : u"<none>"_s;
}

void ClickButton(CXTaskDialog& dialog, int id)
{
    auto* button = dialog.findChild<QPushButton*>(u"Button%1"_s.arg(id));
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

class SaveRoutes : public CFormRoadFixture
{
protected:
    void TearDown() override
    {
        SetFolderProbeHook(nullptr);
        SetTargetWriteHook({});
        if (m_frame)
            for (CChildFrame* child : m_frame->Children())
                child->SetCloseWithoutAsking(true);
        if (m_gui)
            platform::SetAppServices(&m_services);
        CFormRoadFixture::TearDown();
        m_gui.reset();
    }
    CKvrEditorDoc* OpenSample(const QString& name)
    {
        const QString path = m_folder.Path(name);
        EXPECT_TRUE(QFile::copy(QStringLiteral(QUILLON_MINTA_VYX), path));
        QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
        auto* doc = dynamic_cast<CKvrEditorDoc*>(m_frame->FileOpen(path, {}, kAnyPlace));
        EXPECT_NE(doc, nullptr);
        return doc;
    }
    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QStringList Instructions() const
    {
        QStringList out;
        for (const auto& box : m_services.MessageBoxes())
            out << box.mainInstruction;
        return out;
    }
    // The program's own message boxes (the task dialog) in place of the scripted ones; the
    // profile stays the test's.
    struct RealQuestions final : platform::CHeadlessAppServices
    {
        using CHeadlessAppServices::CHeadlessAppServices;
        platform::TaskDialogAnswer TaskDialog(const platform::TaskDialogParams& params) override
        {
            platform::TaskDialogParams shown = params;
            if (shown.title.isEmpty())
                shown.title = DisplayName();
            asked.push_back(shown);
            return CKvrEditorApp::ShowTaskDialog(shown, nullptr);
        }
        // What each question was asked with (the dialog shortens a long path for the eye).
        std::vector<platform::TaskDialogParams> asked;
    };
    void UseRealQuestions()
    {
        m_gui = std::make_unique<RealQuestions>(m_folder.Path(u"profile.ini"_s));
        platform::SetAppServices(m_gui.get());
    }

    void CloseAllWithoutAsking()
    {
        if (!m_frame)
            return;
        for (CChildFrame* child : m_frame->Children()) {
            child->SetCloseWithoutAsking(true);
            child->close();
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<RealQuestions> m_gui;
};

} // namespace

// Save As into places that write nothing: each failure is told, and the title, DocTitle, path,
// origin and remembered folder stay; no file appears. Root writes everywhere: the unwritable
// folder is one whose write probe fails (the probe hook takes the probe away), "Hibás fájlnév!"
// a folder that is a regular file. A dotted name keeps its dots.
TEST_F(SaveRoutes, FormSaveAsThatWritesNothingKeepsEveryName)
{
    MakeFrame();
    CKvrEditorDoc* doc = OpenSample(u"Kérelem.vyx"_s);
    ASSERT_NE(doc, nullptr);
    const QString start = m_folder.Path(u"start"_s);
    const QString locked = m_folder.Path(u"zárt"_s);
    QDir().mkpath(start);
    QDir().mkpath(locked);
    WriteFile(m_folder.Path(u"akta.txt"_s), "nem mappa");
    // The disk fills up in "tele" between the probe's write and its append.
    const QString full = m_folder.Path(u"tele"_s);
    QDir().mkpath(full);
    SetFolderProbeHook([locked, full](const QString& probe) {
        if (QFileInfo(probe).absolutePath() == locked)
            QFile::remove(probe);
        if (QFileInfo(probe).absolutePath() == full)
            SetFolderProbeWriteError(ENOSPC);
    });
    ASSERT_TRUE(SetOpenFileFolder(kAnyPlace, start + u'/'));
    const QString path = doc->GetPathName();
    const QString title = doc->GetTitle();
    const QString docTitle = doc->m_strDocTitle;
    const int origin = doc->GetDocOrigin();
    struct Case
    {
        QString typed;
        QString message;
    } cases[] = {
        {locked + u"/Új név"_s, u"A program nem rendelkezik a szükséges jogosítványokkal az adott könyvtárban!"_s},
        {full + u"/Új név"_s, u"Nincs elég szabad hely a lemezen."_s},
        {m_folder.Path(u"akta.txt/Új név"_s), u"Hibás fájlnév!"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        doc->SetModifiedFlag(true);
        m_services.ClearMessageBoxes();
        m_services.ScriptAnswer({kAnyPlace, false});
        testsupport::TypeIntoFileDialogs({c.typed});
        ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSaveAs));
        SetFolderProbeWriteError(0);
        EXPECT_EQ(Instructions(), (QStringList{u"Hová mentse a fájlt?"_s, c.message}));
        EXPECT_EQ(doc->GetPathName(), path);
        EXPECT_EQ(doc->GetTitle(), title);
        EXPECT_EQ(doc->m_strDocTitle, docTitle);
        EXPECT_EQ(doc->GetDocOrigin(), origin);
        EXPECT_TRUE(doc->IsModified());
        QString remembered;
        GetOpenFileFolder(kAnyPlace, remembered);
        EXPECT_EQ(remembered, start + u'/');
        ASSERT_NE(m_frame->ActiveChild(), nullptr);
        EXPECT_TRUE(m_frame->ActiveChild()->windowTitle().startsWith(title))
            << m_frame->ActiveChild()->windowTitle().toStdString();
    }
    SetFolderProbeHook(nullptr);
    EXPECT_TRUE(QDir(locked).isEmpty());
    EXPECT_TRUE(QDir(full).isEmpty());
    EXPECT_TRUE(QDir(start).isEmpty());

    // A dotted name whose last part is a number (a date, a version) is a name, not an
    // extension: the form's ".vyx" follows it, and the title is the name as typed.
    m_services.ScriptAnswer({kAnyPlace, false});
    testsupport::TypeIntoFileDialogs({u"Szerződés 2025.05.05"_s});
    ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSaveAs));
    EXPECT_EQ(doc->GetPathName(), start + u"/Szerződés 2025.05.05.vyx"_s);
    EXPECT_EQ(doc->GetTitle(), u"Szerződés 2025.05.05"_s);
    EXPECT_EQ(QDir(start).entryList(QDir::Files), QStringList{u"Szerződés 2025.05.05.vyx"_s});
    EXPECT_FALSE(doc->IsModified());
}

// The file carries the title it is saved under: two Save As in a row and a designer Save As,
// each read back from the written container. A Save As whose write fails (its folder gone under
// it) leaves DocTitle, title and path as they were.
TEST_F(SaveRoutes, SaveAsWritesTheTitleItIsSavedUnder)
{
    MakeFrame();
    CKvrEditorDoc* doc = OpenSample(u"Kérelem.vyx"_s);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(SetOpenFileFolder(kAnyPlace, m_folder.Path({}) + u'/'));
    const auto saveAs = [&](const QString& typed) {
        doc->SetModifiedFlag(true);
        m_services.ScriptAnswer({kAnyPlace, false});
        testsupport::TypeIntoFileDialogs({typed});
        ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSaveAs));
    };
    for (const QString& name : {u"Próba"_s, u"Második"_s}) {
        SCOPED_TRACE(name.toStdString());
        saveAs(m_folder.Path(name));
        EXPECT_EQ(doc->GetPathName(), m_folder.Path(name + u".vyx"_s));
        EXPECT_EQ(ContainerDocTitle(m_folder.Path(name + u".vyx"_s)), name);
        EXPECT_EQ(doc->m_strDocTitle, name);
    }

    const QString gone = m_folder.Path(u"eltűnő"_s);
    QDir().mkpath(gone);
    SetTargetWriteHook([gone](const QString& path) {
        if (QFileInfo(path).absolutePath() == gone)
            QDir().rmdir(gone);
    });
    m_services.ClearMessageBoxes();
    saveAs(gone + u"/Harmadik"_s);
    SetTargetWriteHook({});
    EXPECT_FALSE(QDir(gone).exists());
    EXPECT_EQ(Instructions().size(), 2) << Instructions().join(u" | "_s).toStdString(); // where, and the failure
    EXPECT_EQ(doc->GetPathName(), m_folder.Path(u"Második.vyx"_s));
    EXPECT_EQ(doc->GetTitle(), u"Második"_s);
    EXPECT_EQ(doc->m_strDocTitle, u"Második"_s);
    EXPECT_TRUE(doc->IsModified());
    CloseAllWithoutAsking();

    g_bDesignerMode = true;
    MakeFrame();
    CKvrEditorDoc* design = OpenSample(u"Terv.vyx"_s);
    ASSERT_NE(design, nullptr);
    design->SetModifiedFlag(true);
    testsupport::TypeIntoFileDialogs({m_folder.Path(u"Sablon2"_s)});
    ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSaveAs));
    EXPECT_EQ(design->GetPathName(), m_folder.Path(u"Sablon2.vyx"_s));
    EXPECT_EQ(ContainerDocTitle(m_folder.Path(u"Sablon2.vyx"_s)), u"Sablon2"_s);
    CloseAllWithoutAsking();
    g_bDesignerMode = false;
}

// The real question over the real dialog: Return at "Felülírja?" keeps the file ("Nem" is the
// default), and the dialog comes back with the name as typed.
TEST_F(SaveRoutes, ReturnAtTheOverwriteQuestionKeepsTheFile)
{
    MakeFrame();
    CKvrEditorDoc* doc = OpenSample(u"Kérelem.vyx"_s);
    ASSERT_NE(doc, nullptr);
    const QString existing = m_folder.Path(u"Minta Kft.vyx"_s);
    WriteFile(existing, "régi");
    ASSERT_TRUE(SetOpenFileFolder(kAnyPlace, m_folder.Path({}) + u'/'));
    doc->SetModifiedFlag(true);
    UseRealQuestions();
    CDialogDriver driver;
    QString asked;
    bool noIsDefault = false;
    driver.OnNext([](CXTaskDialog& d) { ClickButton(d, kAnyPlace); });
    driver.OnNext([&](CXTaskDialog& d) {
        auto* no = d.findChild<QPushButton*>(u"Button%1"_s.arg(platform::IDNO));
        noIsDefault = no && no->isDefault();
        // A picture of the question for the eye (QUILLON_SHOTS names its folder).
        if (const QByteArray shots = qgetenv("QUILLON_SHOTS"); !shots.isEmpty())
            d.grab().save(QString::fromLocal8Bit(shots) + u"/overwrite-question.png"_s);
        asked = d.findChild<QLabel*>(u"MainInstruction"_s) ? d.findChild<QLabel*>(u"MainInstruction"_s)->text() : QString();
        CDialogDriver::Key(d, Qt::Key_Return);
    });
    // The dialog again after "Nem": the name box holds the name as typed; Mégse.
    // (The state outlives the test when a dialog never comes: shared, not on the stack.)
    auto shownAgain = std::make_shared<QString>();
    auto shown = std::make_shared<int>(0);
    testsupport::TypeIntoFileDialogs({u"Minta Kft"_s, QString()}, [shownAgain, shown](QFileDialog& dialog) {
        if (++*shown == 2)
            if (auto* edit = dialog.findChild<QLineEdit*>(u"fileNameEdit"_s))
                *shownAgain = edit->text();
    });
    ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSaveAs));
    EXPECT_EQ(driver.Driven(), 2);
    EXPECT_EQ(driver.Unexpected(), 0);
    EXPECT_TRUE(noIsDefault);
    EXPECT_TRUE(asked.contains(u"Minta Kft.vyx"_s)) << asked.toStdString();
    EXPECT_EQ(*shownAgain, u"Minta Kft"_s);
    EXPECT_EQ(testsupport::ReadAll(existing), QByteArray("régi"));
    EXPECT_EQ(doc->GetPathName(), m_folder.Path(u"Kérelem.vyx"_s));
    EXPECT_TRUE(doc->IsModified());
}

// A full path typed into the dialog, "Nem" at the question, then Enter: the dialog is back in
// the typed folder, so the same file is asked about again, and "Igen" writes it there — not in
// the dialog's first folder.
TEST_F(SaveRoutes, TypedFolderSurvivesNo)
{
    MakeFrame();
    CKvrEditorDoc* doc = OpenSample(u"Kérelem.vyx"_s);
    ASSERT_NE(doc, nullptr);
    const QString first = m_folder.Path(u"első"_s);
    const QString typed = m_folder.Path(u"másik"_s);
    QDir().mkpath(first);
    const QString existing = typed + u"/cél.vyx"_s;
    WriteFile(existing, "régi");
    ASSERT_TRUE(SetOpenFileFolder(kAnyPlace, first + u'/'));
    doc->SetModifiedFlag(true);
    UseRealQuestions();
    CDialogDriver driver;
    driver.OnNext([](CXTaskDialog& d) { ClickButton(d, kAnyPlace); });
    driver.OnNext([](CXTaskDialog& d) { ClickButton(d, platform::IDNO); });
    driver.OnNext([](CXTaskDialog& d) { ClickButton(d, platform::IDYES); });
    // The whole path typed, then after "Nem" Enter on the dialog as it comes back.
    auto shownIn = std::make_shared<QString>();
    auto shown = std::make_shared<int>(0);
    testsupport::TypeIntoFileDialogs({existing.chopped(4), u"\n"_s}, [shownIn, shown](QFileDialog& dialog) {
        if (++*shown == 2)
            *shownIn = dialog.directory().absolutePath();
    });
    ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSaveAs));
    EXPECT_EQ(driver.Driven(), 3);
    EXPECT_EQ(driver.Unexpected(), 0);
    EXPECT_EQ(*shownIn, typed);
    ASSERT_EQ(m_gui->asked.size(), 3u);
    EXPECT_EQ(m_gui->asked.back().content, typed);
    EXPECT_FALSE(QFileInfo::exists(first + u"/cél.vyx"_s));
    EXPECT_NE(testsupport::ReadAll(existing), QByteArray("régi"));
    EXPECT_EQ(doc->GetPathName(), existing);
    EXPECT_EQ(doc->GetTitle(), u"cél"_s);
}

// In the designer "cel.txt" is saved as "cel.vyx": the question is about that file, and Return
// keeps it.
TEST_F(SaveRoutes, DesignerSaveAsAsksAboutTheVyxItWrites)
{
    g_bDesignerMode = true;
    MakeFrame();
    CKvrEditorDoc* doc = OpenSample(u"Terv.vyx"_s);
    ASSERT_NE(doc, nullptr);
    const QString existing = m_folder.Path(u"cel.vyx"_s);
    WriteFile(existing, "régi");
    doc->SetModifiedFlag(true);
    UseRealQuestions();
    CDialogDriver driver;
    QString asked;
    driver.OnNext([&](CXTaskDialog& d) {
        if (auto* main = d.findChild<QLabel*>(u"MainInstruction"_s))
            asked = main->text();
        CDialogDriver::Key(d, Qt::Key_Return);
    });
    testsupport::TypeIntoFileDialogs({m_folder.Path(u"cel.txt"_s), QString()});
    ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSaveAs));
    EXPECT_EQ(driver.Driven(), 1);
    EXPECT_EQ(driver.Unexpected(), 0);
    EXPECT_TRUE(asked.contains(u"cel.vyx"_s)) << asked.toStdString();
    EXPECT_EQ(testsupport::ReadAll(existing), QByteArray("régi"));
    EXPECT_FALSE(QFileInfo::exists(m_folder.Path(u"cel.txt"_s)));
    EXPECT_EQ(doc->GetPathName(), m_folder.Path(u"Terv.vyx"_s));
    EXPECT_TRUE(doc->IsModified());
    g_bDesignerMode = false;
}

// The user's own read-only form is replaced after "Igen" and stays writable for its owner;
// another user's file the user may not write is refused and stays as it was. Run as an ordinary
// user (root writes everything).
TEST_F(SaveRoutes, OwnReadOnlyFileIsReplacedAfterYesAnotherUsersIsRefused)
{
    if (testsupport::RunAsOrdinaryUser([](const QString& shared) {
            WriteFile(shared + u"/Idegen.vyx"_s, "another user's file");
            ASSERT_EQ(::chown(QFile::encodeName(shared + u"/Idegen.vyx"_s).constData(), 4242, 4242), 0);
        }))
        return;
    MakeFrame();
    CKvrEditorDoc* doc = OpenSample(u"Kérelem.vyx"_s);
    ASSERT_NE(doc, nullptr);
    const QString readOnly = m_folder.Path(u"Írásvédett.vyx"_s);
    WriteFile(readOnly, "old");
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
    // The question says that the file is read-only and will not stay so.
    const qsizetype asked = Instructions().indexOf(u"A(z) 'Írásvédett.vyx' fájl írásvédett. Felülírja?"_s);
    ASSERT_GE(asked, 0) << Instructions().join(u" | "_s).toStdString();
    EXPECT_EQ(m_services.MessageBoxes()[std::size_t(asked)].content,
              QFileInfo(readOnly).absolutePath() + u"\nFelülírás után a fájl már nem lesz írásvédett."_s);
    EXPECT_EQ(m_services.MessageBoxes()[std::size_t(asked)].defaultButton, platform::IDNO);
    EXPECT_EQ(doc->GetPathName(), readOnly);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(testsupport::ReadAll(readOnly).startsWith("PK"));
    EXPECT_EQ(QFile::permissions(readOnly) & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

    const QString shared = testsupport::OrdinaryUserFixture();
    if (shared.isEmpty())
        GTEST_SKIP() << "another user's file needs root to make";
    saveAs(shared + u"/Idegen.vyx"_s);
    EXPECT_EQ(testsupport::ReadAll(shared + u"/Idegen.vyx"_s), QByteArray("another user's file"));
    EXPECT_EQ(doc->GetPathName(), readOnly);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(QDir(shared).entryList(QDir::Files | QDir::Hidden), QStringList{u"Idegen.vyx"_s});
}

// The close question's "Mentés" on the user's own read-only form asks first, as Save As onto it
// does: "Nem" keeps the file byte for byte with its mode and the document open and modified;
// "Igen" replaces it. Every road that closes: Ctrl+F4, the window's close, Fájl > Kilépés, and
// the exit with a second document open. Run as an ordinary user (root writes everything).
TEST_F(SaveRoutes, CloseQuestionAsksBeforeReplacingTheOwnReadOnlyForm)
{
    if (testsupport::RunAsOrdinaryUser())
        return;
    MakeFrame();
    enum Route { CloseWindow, WindowClose, Exit, ExitSeveral };
    const struct
    {
        const char* name;
        Route route;
        int answer;
    } rows[] = {
        {"Ctrl+F4, Nem", CloseWindow, platform::IDNO},
        {"Ctrl+F4, Igen", CloseWindow, platform::IDYES},
        {"the window's close, Nem", WindowClose, platform::IDNO},
        {"Kilépés, Nem", Exit, platform::IDNO},
        {"Kilépés with two documents, Nem", ExitSeveral, platform::IDNO},
        {"Kilépés, Igen", Exit, platform::IDYES},
    };
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                        QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                                        QFile::ExeOther;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CloseAllWithoutAsking();
        if (!m_frame->isVisible())
            m_frame->show();
        const QString path = m_folder.Path(u"Saját.vyx"_s);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_MINTA_VYX), path));
        ASSERT_TRUE(QFile::setPermissions(path, readOnly));
        const QByteArray before = testsupport::ReadAll(path);
        if (row.route == ExitSeveral) {
            ASSERT_NE(OpenSample(u"Másik%1.vyx"_s.arg(int(&row - rows))), nullptr);
        }
        auto* doc = dynamic_cast<CKvrEditorDoc*>(m_frame->FileOpen(path, {}, kAnyPlace));
        ASSERT_NE(doc, nullptr);
        doc->SetModifiedFlag(true);
        ASSERT_TRUE(doc->IsModified());
        const QString title = doc->m_strFullTitle;
        m_services.ClearMessageBoxes();
        m_services.ScriptAnswer({1003, false}); // "&Mentés"
        m_services.ScriptAnswer({row.answer, false});
        switch (row.route) {
        case CloseWindow:
            ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdCloseWindow));
            break;
        case WindowClose:
            ASSERT_NE(m_frame->ChildOfPath(path), nullptr);
            m_frame->ChildOfPath(path)->close();
            break;
        case Exit:
        case ExitSeveral:
            ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdAppExit));
            break;
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();

        const QStringList asked{u"Menti a(z) '%1' változtatásait?"_s.arg(title),
                                u"A(z) 'Saját.vyx' fájl írásvédett. Felülírja?"_s};
        EXPECT_EQ(Instructions().mid(0, 2), asked);
        if (row.answer == platform::IDNO) {
            EXPECT_EQ(Instructions().size(), 2) << Instructions().join(u" | "_s).toStdString();
            EXPECT_EQ(testsupport::ReadAll(path), before);
            EXPECT_EQ(QFile::permissions(path) & modeBits, readOnly);
            ASSERT_NE(m_frame->ChildOfPath(path), nullptr);
            EXPECT_TRUE(doc->IsModified());
        } else {
            EXPECT_NE(testsupport::ReadAll(path), before);
            EXPECT_TRUE(testsupport::ReadAll(path).startsWith("PK"));
            EXPECT_TRUE(QFile::permissions(path) & QFile::WriteOwner);
            EXPECT_EQ(m_frame->ChildOfPath(path), nullptr);
        }
    }
    CloseAllWithoutAsking();
}

// The defaults of the form's own questions, answered with Return as a user does: at the close
// question Return continues the editing (the document stays open, modified, its file as it was);
// at the folder question Return saves at the place chosen in the dialog.
TEST_F(SaveRoutes, ReturnAtTheFormsQuestionsTakesTheirDefaults)
{
    const QString ownFolder = m_folder.Path(u"Saját"_s);
    QDir().mkpath(ownFolder);
    const QString savedOwn = theConfig.m_strUserDocumentsDir;
    theConfig.m_strUserDocumentsDir = ownFolder + u'/';
    struct Restore
    {
        QString value;
        ~Restore() { theConfig.m_strUserDocumentsDir = value; }
    } restore{savedOwn};
    MakeFrame();
    CKvrEditorDoc* doc = OpenSample(u"Kérelem.vyx"_s);
    ASSERT_NE(doc, nullptr);
    const QString path = doc->GetPathName();
    const QByteArray before = testsupport::ReadAll(path);
    UseRealQuestions();

    {
        SCOPED_TRACE("close question");
        doc->SetModifiedFlag(true);
        CDialogDriver driver;
        bool keepEditingIsDefault = false;
        driver.OnNext([&](CXTaskDialog& d) {
            auto* keep = d.findChild<QPushButton*>(u"Button%1"_s.arg(1004));
            keepEditingIsDefault = keep && keep->isDefault() && keep->text().contains(u"szerkesztés folytatása"_s);
            CDialogDriver::Key(d, Qt::Key_Return);
        });
        ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdCloseWindow));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        EXPECT_EQ(driver.Driven(), 1);
        EXPECT_EQ(driver.Unexpected(), 0);
        EXPECT_TRUE(keepEditingIsDefault);
        ASSERT_NE(m_frame->ChildOfPath(path), nullptr);
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(testsupport::ReadAll(path), before);
    }
    {
        SCOPED_TRACE("folder question");
        const QString elsewhere = m_folder.Path(u"máshol"_s);
        QDir().mkpath(elsewhere);
        CDialogDriver driver;
        driver.OnNext([](CXTaskDialog& d) { ClickButton(d, 12010); }); // "Mentés a 'Saját dokumentumok' közé"
        QString asked;
        driver.OnNext([&](CXTaskDialog& d) {
            if (auto* main = d.findChild<QLabel*>(u"MainInstruction"_s))
                asked = main->text();
            CDialogDriver::Key(d, Qt::Key_Return);
        });
        // Mégse for a dialog shown again (the folder button), so that a fault ends.
        const QPointer<QTimer> dialogs = testsupport::TypeIntoFileDialogs({elsewhere + u"/Ügyfél"_s, QString()});
        ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSaveAs));
        delete dialogs.data();
        EXPECT_EQ(driver.Driven(), 2);
        EXPECT_EQ(driver.Unexpected(), 0);
        EXPECT_TRUE(asked.contains(u"nem tartozik"_s)) << asked.toStdString();
        EXPECT_EQ(doc->GetPathName(), elsewhere + u"/Ügyfél.vyx"_s);
        EXPECT_TRUE(QFileInfo(elsewhere + u"/Ügyfél.vyx"_s).isFile());
        EXPECT_EQ(QDir(ownFolder).entryList(QDir::Files), QStringList{});
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(doc->GetDocOrigin(), kAnyPlace);
    }
}

// A form read from a filing XML is saved under the ".vyx" beside that file. Where a file of the
// user's stands there, Mentés, the close question and Kilépés ask before replacing it; "Nem"
// keeps it byte for byte and the document open, modified, under that name.
TEST_F(SaveRoutes, DirectSavesAskBeforeReplacingAnotherFile)
{
    MakeFrame();
    enum Route { Save, CloseQuestion, Exit };
    const char* names[] = {"Mentés", "close question", "Kilépés"};
    for (Route route : {Save, CloseQuestion, Exit}) {
        SCOPED_TRACE(names[route]);
        for (CChildFrame* child : m_frame->Children()) {
            child->SetCloseWithoutAsking(true);
            child->close();
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!m_frame->isVisible())
            m_frame->show();
        for (const QString& name : {u"Kérelem.vyx"_s, u"Kérelem2.vyx"_s})
            QFile::remove(m_folder.Path(name));
        CKvrEditorDoc* doc = OpenSample(u"Kérelem.vyx"_s);
        ASSERT_NE(doc, nullptr);
        // A document filled from a template is saved once under a name of its own, as a user
        // does, so that Mentés is offered for it.
        doc->SetModifiedFlag(true);
        m_services.ScriptAnswer({kAnyPlace, false});
        testsupport::TypeIntoFileDialogs({m_folder.Path(u"Kérelem2"_s)});
        ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSaveAs));
        ASSERT_EQ(doc->GetPathName(), m_folder.Path(u"Kérelem2.vyx"_s));
        const QString xml = m_folder.Write(u"Ügyfél.xml"_s, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                                            "<!-- Creator=Pradix --><Nyomtatvány><Kérelem/></Nyomtatvány>");
        const QString existing = m_folder.Write(u"Ügyfél.vyx"_s, "a user's file");
        doc->OnFileReadXmlDocument(xml);
        ASSERT_EQ(doc->GetPathName(), existing);
        ASSERT_TRUE(doc->IsModified());
        m_services.ClearMessageBoxes();
        if (route != Save)
            m_services.ScriptAnswer({1003, false}); // "&Mentés"
        m_services.ScriptAnswer({platform::IDNO, false});
        switch (route) {
        case Save:
            // The command's state follows the document at the idle update, as for a user's edit.
            ASSERT_TRUE(testsupport::ProcessEventsUntil(
                [&] { return m_frame->QueryCommand(CMainFrame::kCmdFileSave).enabled; }));
            ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSave));
            break;
        case CloseQuestion:
            ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdCloseWindow));
            break;
        case Exit:
            ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdAppExit));
            break;
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();

        QStringList expected;
        if (route != Save)
            expected << u"Menti a(z) '%1' változtatásait?"_s.arg(doc->m_strFullTitle);
        expected << u"A(z) 'Ügyfél.vyx' fájl már létezik. Felülírja?"_s;
        EXPECT_EQ(Instructions(), expected);
        EXPECT_EQ(testsupport::ReadAll(existing), QByteArray("a user's file"));
        // Still open (a path the read only proposes names no window of its own).
        ASSERT_EQ(m_frame->Children().size(), 1u);
        EXPECT_TRUE(m_frame->isVisible());
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(doc->GetPathName(), existing);
    }
}

// A file of another user that this user may write through its group, but that its owner made
// read-only: Save As replaces it after "Igen" and it comes out writable for its owner (and the
// user's), so the question must say that it is read-only, as it does for the user's own file.
TEST_F(SaveRoutes, ReadOnlyFileOfAnotherUserWritableThroughTheGroupIsAskedAboutAsReadOnly)
{
    if (testsupport::RunAsOrdinaryUser([](const QString& shared) {
            const QString path = shared + u"/Csoport.vyx"_s;
            WriteFile(path, "group file");
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 4242, 65534), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0464), 0);
        }))
        return;
    const QString shared = testsupport::OrdinaryUserFixture();
    if (shared.isEmpty())
        GTEST_SKIP() << "another user's file needs root to make";
    MakeFrame();
    CKvrEditorDoc* doc = OpenSample(u"Kérelem.vyx"_s);
    ASSERT_NE(doc, nullptr);
    const QString path = shared + u"/Csoport.vyx"_s;
    doc->SetModifiedFlag(true);
    m_services.ClearMessageBoxes();
    m_services.ScriptAnswer({kAnyPlace, false});
    m_services.ScriptAnswer({platform::IDYES, false});
    testsupport::TypeIntoFileDialogs({path});
    ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSaveAs));
    const bool replaced = testsupport::ReadAll(path).startsWith("PK");
    const QFile::Permissions owner = QFile::permissions(path) & QFile::WriteOwner;
    EXPECT_TRUE(!replaced || Instructions().contains(u"A(z) 'Csoport.vyx' fájl írásvédett. Felülírja?"_s))
        << "replaced (owner now " << QFileInfo(path).ownerId() << ", owner write now " << bool(owner) << ") after: " << Instructions().join(u" | "_s).toStdString();
}
