// Hand-overs to the desktop's own programs: the opener's exit is watched from the event loop, and
// when the desktop has no program for the file (or the opener is missing) a message box names it;
// the help command through the real frame, with the help file missing or unopenable.

#include "app/CGuiAppServices.h"
#include "app/CMainFrame.h"
#include "app/HelpCommand.h"
#include "app/MainFrameWord.h"
#include "config/CConfig.h"
#include "integrations/word/CMsWordDoc.h"
#include "integrations/word/CMsWordView.h"
#include "pages/FormGlobals.h"
#include "platform/AppServices.h"
#include "platform/ContainerKey.h"
#include "platform/LibreOfficeRunner.h"
#include "tests/integrations/WordTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/widgets/TaskDialogDriver.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

namespace {

// The texts a task dialog shows (every label, expanded or not), joined by new lines.
QString DialogText(CXTaskDialog& dialog)
{
    QStringList texts;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    // Break opportunities inside long words are not part of the text.
    return texts.join(u'\n').remove(QChar(0x200B));
}

class DesktopHandOver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = platform::SetAppServices(&m_services);
        g_bDesignerMode = false;
    }
    void TearDown() override { platform::SetAppServices(m_previous); }

    // An opener script that records its arguments and ends with the exit code.
    QString Opener(int exitCode)
    {
        const QString path = m_folder.Write(QStringLiteral("opener%1.sh").arg(exitCode),
                                            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\nexit %2\n")
                                                .arg(Log())
                                                .arg(exitCode)
                                                .toUtf8());
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        return path;
    }
    QString Log() const { return m_folder.Path(QStringLiteral("opened.log")); }
    // Runs the event loop a while, so that an opener's end and its message are handled.
    static void Wait(const std::function<bool()>& done, int ms = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    testsupport::CTempFolder m_folder;
    CGuiAppServices m_services;
    platform::IAppServices* m_previous = nullptr;
};

TEST_F(DesktopHandOver, AFileTheDesktopCannotOpenIsNamedInAMessage)
{
    const QString longFolder = m_folder.Path(QString(200, u'k'));
    ASSERT_TRUE(QDir().mkpath(longFolder));
    const QString document = longFolder + QStringLiteral("/Szerződés tervezet.docx");
    QFile(document).open(QIODevice::WriteOnly);
    const struct
    {
        const char* name;
        QString opener;
        QString target;
        const char* shown; // part of the message; null: no message
    } rows[] = {
        {"no program for the type", Opener(3), document, "Szerződés tervezet.docx"},
        {"no opener at all", m_folder.Path(QStringLiteral("nincs-ilyen")), document, "Szerződés tervezet.docx"},
        {"no browser", Opener(4), QStringLiteral("https://example.invalid/a"), "https://example.invalid/a"},
        {"opened", Opener(0), document, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(Log());
        m_services.SetDesktopOpener(row.opener);
        CDialogDriver driver;
        QString text;
        if (row.shown)
            driver.OnNext([&text](CXTaskDialog& dialog) {
                text = DialogText(dialog);
                dialog.done(platform::IDCLOSE);
            });
        // Started: the answer does not wait for the opener.
        EXPECT_TRUE(m_services.OpenWithDesktop(row.target));
        Wait([&] { return row.shown ? !text.isEmpty() : QFile::exists(Log()); });
        if (!row.shown) {
            Wait([] { return false; }, 300); // a message would come now
            EXPECT_EQ(driver.Unexpected(), 0);
            EXPECT_EQ(testsupport::ReadAll(Log()), document.toUtf8() + "\n");
            continue;
        }
        EXPECT_TRUE(text.contains(QString::fromUtf8(row.shown))) << text.toStdString();
        // The whole path is in the expanded text.
        EXPECT_TRUE(text.contains(row.target)) << text.toStdString();
    }
    // Nothing that is no file nor web address goes to the opener.
    EXPECT_FALSE(m_services.OpenWithDesktop(m_folder.Path(QStringLiteral("nincs.docx"))));
}

TEST_F(DesktopHandOver, HelpNamesTheFileAndTheFolderWhenItCannotBeShown)
{
    CMainFrame frame(QStringLiteral("Quillon"), false);
    ASSERT_TRUE(frame.OnCreate());
    InstallHelpCommand(frame);
    const QString programFolder = m_folder.Path(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkpath(programFolder));

    auto helpText = [&](bool withFile) {
        CDialogDriver driver;
        QString text;
        driver.OnNext([&text](CXTaskDialog& dialog) {
            text = DialogText(dialog);
            dialog.done(platform::IDCLOSE);
        });
        if (withFile)
            ShowProgramHelp(&frame, programFolder + u'/');
        else
            ShowProgramHelp(&frame, programFolder);
        Wait([&] { return !text.isEmpty(); });
        return text;
    };
    m_services.SetDesktopOpener(Opener(3));
    const QString missing = helpText(false);
    EXPECT_TRUE(missing.contains(QStringLiteral("KvrEditorSugo.chm"))) << missing.toStdString();
    EXPECT_TRUE(missing.contains(programFolder)) << missing.toStdString();
    EXPECT_TRUE(missing.contains(QStringLiteral("nem található")));

    m_folder.Write(QStringLiteral("program/KvrEditorSugo.chm"), "ITSF");
    const QString unopenable = helpText(true);
    EXPECT_TRUE(unopenable.contains(QStringLiteral("KvrEditorSugo.chm"))) << unopenable.toStdString();
    EXPECT_TRUE(unopenable.contains(programFolder));
    EXPECT_TRUE(unopenable.contains(QStringLiteral("nincs program")));
    EXPECT_EQ(testsupport::ReadAll(Log()), (programFolder + QStringLiteral("/KvrEditorSugo.chm\n")).toUtf8());
}

TEST_F(DesktopHandOver, TheHelpCommandOfTheFrameTakesTheHelpFile)
{
    CMainFrame frame(QStringLiteral("Quillon"), false);
    ASSERT_TRUE(frame.OnCreate());
    InstallHelpCommand(frame);
    m_services.SetDesktopOpener(Opener(0));
    CDialogDriver driver;
    QString text;
    driver.OnNext([&text](CXTaskDialog& dialog) {
        text = DialogText(dialog);
        dialog.done(platform::IDCLOSE);
    });
    // The menu command (F1 and the toolbar's "?" are the same action).
    ASSERT_NE(frame.Action(CMainFrame::kCmdHelp), nullptr);
    frame.Action(CMainFrame::kCmdHelp)->trigger();
    Wait([&] { return !text.isEmpty() || QFile::exists(Log()); });
    // No help file ships beside the test program: the message tells so.
    EXPECT_TRUE(text.contains(QStringLiteral("KvrEditorSugo.chm"))) << text.toStdString();
    EXPECT_FALSE(QFile::exists(Log()));
}

} // namespace

// "Szerkesztés" on the toolbar of a Word document's window in the frame: when the desktop finds
// no program for the file, the other program (LibreOffice) edits the working copy and nothing is
// said; when that cannot start either, the usual message names the file.
TEST_F(DesktopHandOver, AWordFileTheDesktopCannotOpenGoesToTheOtherProgram)
{
    wordtest::CFakeSoffice soffice;
    platform::CLibreOfficeRunner::SetProgramOverride(soffice.Program());
    const QString own = m_folder.Path(QStringLiteral("own/"));
    QDir().mkpath(own);
    QDir().mkpath(m_folder.Path(QStringLiteral("temp")));
    const auto saved = std::make_tuple(theConfig.m_strUserDocumentsDir, theConfig.m_strTempDir,
                                       theConfig.m_bEmbeddingWord, theConfig.m_bWordAvailable);
    theConfig.m_strUserDocumentsDir = own;
    theConfig.m_strTempDir = m_folder.Path(QStringLiteral("temp/"));
    theConfig.m_bWordAvailable = true;
    theConfig.m_bEmbeddingWord = true;
    {
        auto frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"), false);
        ASSERT_TRUE(frame->OnCreate());
        frame->show();
        InstallWordDocuments(*frame);
        CZipWriter writer(platform::ContainerObfuscation());
        writer.Add(QStringLiteral("bérlet.docx"), wordtest::CFakeSoffice::MakeDocx({}));
        writer.Add(QStringLiteral("Meta.data"), "<MetaDatas/>");
        const QString container = own + QStringLiteral("Bérlet.vyx");
        QFile file(container);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(writer.Finish());
        file.close();
        auto* doc = dynamic_cast<CMsWordDoc*>(frame->FileOpen(container, QStringLiteral("Bérlet"), platform::eDocOriginPrivate));
        ASSERT_NE(doc, nullptr);
        auto* view = frame->ActiveChild() ? qobject_cast<CMsWordView*>(frame->ActiveChild()->ViewWidget()) : nullptr;
        ASSERT_NE(view, nullptr);
        QAction* edit = view->findChild<QAction*>(QStringLiteral("MsWordEdit"));
        ASSERT_NE(edit, nullptr);
        const QString work = doc->WorkingFile();
        // A run of the other program on the working copy that is no conversion (the preview's).
        const auto editedByOther = [&] {
            for (const QStringList& run : soffice.Runs())
                if (run.contains(work) && !run.contains(QStringLiteral("--convert-to")))
                    return true;
            return false;
        };
        m_services.SetDesktopOpener(Opener(3));
        for (const bool otherStarts : {true, false}) {
            SCOPED_TRACE(otherStarts ? "the other program starts" : "no other program");
            QFile::remove(Log());
            if (!otherStarts)
                platform::CLibreOfficeRunner::SetProgramOverride(m_folder.Path(QStringLiteral("nincs-soffice")));
            CDialogDriver driver;
            QString text;
            if (!otherStarts)
                driver.OnNext([&text](CXTaskDialog& dialog) {
                    text = DialogText(dialog);
                    dialog.done(platform::IDCLOSE);
                });
            edit->trigger();
            if (otherStarts) {
                // The other program runs on the copy once the desktop's opener gave up; had a
                // message been due, it would have come before that start.
                EXPECT_TRUE(testsupport::ProcessEventsUntil(editedByOther));
                EXPECT_EQ(driver.Unexpected(), 0);
                EXPECT_EQ(driver.Driven(), 0);
            } else {
                EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return !text.isEmpty(); }));
                EXPECT_TRUE(text.contains(QFileInfo(work).fileName())) << text.toStdString();
            }
            // The desktop was asked first, with the working copy.
            EXPECT_EQ(testsupport::ReadAll(Log()), work.toUtf8() + "\n");
        }
        for (CChildFrame* child : frame->Children())
            child->SetCloseWithoutAsking(true);
    }
    std::tie(theConfig.m_strUserDocumentsDir, theConfig.m_strTempDir, theConfig.m_bEmbeddingWord,
             theConfig.m_bWordAvailable) = saved;
    platform::CLibreOfficeRunner::SetProgramOverride({});
    SetMsWordHost(nullptr);
}
