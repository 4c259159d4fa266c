// The Word road in the program's frame, over a fake "soffice": the desktop's program while
// embedding is off; a Word document inside a container in the own documents folder opens in
// the Word view under the container's path, an edit enables Save, and Save writes the container
// back.
#include "app/CMainFrame.h"
#include "app/MainFrameWord.h"

#include "config/CConfig.h"
#include "integrations/word/CMsWordDoc.h"
#include "integrations/word/CMsWordView.h"
#include "pages/FormGlobals.h"
#include "platform/ContainerKey.h"
#include "platform/HeadlessAppServices.h"
#include "platform/LibreOfficeRunner.h"
#include "tests/integrations/WordTestSupport.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "widgets/CAppPrinter.h"
#include "tests/widgets/FileDialogDriver.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPushButton>
#include <QToolBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using wordtest::CFakeSoffice;

namespace {

class WordRoadServices : public platform::CHeadlessAppServices
{
public:
    using CHeadlessAppServices::CHeadlessAppServices;
    bool OpenWithDesktop(const QString& pathOrUrl) override
    {
        shellOpened << pathOrUrl;
        return desktopHasProgram;
    }
    QStringList shellOpened;
    bool desktopHasProgram = true;
};

} // namespace

TEST(WordRoadTest, ContainerOpensInTheWordViewAndSavesBack)
{
    testsupport::CTempFolder folder;
    WordRoadServices services(folder.Path(QStringLiteral("profile.ini")));
    platform::IAppServices* previous = platform::SetAppServices(&services);
    CFakeSoffice soffice;
    platform::CLibreOfficeRunner::SetProgramOverride(soffice.Program());
    g_bDesignerMode = false;
    const QString own = folder.Path(QStringLiteral("own/"));
    QDir().mkpath(own);
    QDir().mkpath(folder.Path(QStringLiteral("temp")));
    const auto saved = std::make_tuple(theConfig.m_strUserDocumentsDir, theConfig.m_strTempDir,
                                       theConfig.m_bEmbeddingWord, theConfig.m_bWordAvailable);
    theConfig.m_strUserDocumentsDir = own;
    theConfig.m_strTempDir = folder.Path(QStringLiteral("temp/"));
    {
        auto frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"), true);
        ASSERT_TRUE(frame->OnCreate());
        frame->show();
        InstallWordDocuments(*frame);

        CZipWriter writer(platform::ContainerObfuscation());
        writer.Add(QStringLiteral("bérlet.docx"),
                   CFakeSoffice::MakeDocx(CFakeSoffice::CustomXml(CFakeSoffice::Property("KvrDocID", "id-road", 2))));
        writer.Add(QStringLiteral("Meta.data"), "<MetaDatas/>");
        const QString container = own + QStringLiteral("Bérlet.vyx");
        QFile file(container);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(writer.Finish());
        file.close();

        // Embedding off: the desktop's program gets the file.
        theConfig.m_bWordAvailable = true;
        theConfig.m_bEmbeddingWord = false;
        EXPECT_EQ(frame->FileOpen(container, QStringLiteral("Bérlet"), platform::eDocOriginPrivate), nullptr);
        ASSERT_EQ(services.shellOpened.size(), 1);
        EXPECT_TRUE(services.shellOpened.front().endsWith(QStringLiteral("bérlet.docx")));

        theConfig.m_bEmbeddingWord = true;
        auto* doc = dynamic_cast<CMsWordDoc*>(
            frame->FileOpen(container, QStringLiteral("Bérlet"), platform::eDocOriginPrivate));
        ASSERT_NE(doc, nullptr);
        CChildFrame* child = frame->ActiveChild();
        ASSERT_NE(child, nullptr);
        EXPECT_NE(qobject_cast<CMsWordView*>(child->ViewWidget()), nullptr);
        EXPECT_EQ(doc->GetPathName(), container);
        EXPECT_EQ(doc->m_strDocId, QStringLiteral("id-road"));
        EXPECT_EQ(frame->CaptionText(), QStringLiteral("Bérlet"));
        EXPECT_FALSE(frame->QueryCommand(CMainFrame::kCmdFileSave).enabled);

        // The desktop's program saved an edit of the working copy.
        QFile work(doc->WorkingFile());
        ASSERT_TRUE(work.open(QIODevice::WriteOnly));
        work.write(CFakeSoffice::MakeDocx(CFakeSoffice::CustomXml(CFakeSoffice::Property("KvrDocID", "id-road", 2)),
                                          "Új bekezdés"));
        work.close();
        doc->CheckWorkingFile();
        EXPECT_TRUE(frame->QueryCommand(CMainFrame::kCmdFileSave).enabled);
        EXPECT_TRUE(frame->OnCmdMsg(CMainFrame::kCmdFileSave));
        EXPECT_FALSE(doc->IsModified());
        const auto entries = wordtest::ZipEntries(container, platform::ContainerObfuscation());
        EXPECT_EQ(entries.size(), 3u);
        EXPECT_EQ(entries.count(QStringLiteral("bérlet.doc")), 1u);
        EXPECT_EQ(entries.at(QStringLiteral("KvrDocID.txt")), QByteArray("id-road"));
        EXPECT_EQ(entries.at(QStringLiteral("Meta.data")), QByteArray("<MetaDatas/>"));
        EXPECT_FALSE(frame->QueryCommand(CMainFrame::kCmdFileSave).enabled);

        // Save As, the own documents (the dialog opens there), "x" typed without an extension: the dialog's default
        // "vyx" makes it the container x.vyx; its title is "x".
        doc->SetModifiedFlag(true);
        services.ClearMessageBoxes();
        services.ScriptAnswer({platform::eDocOriginPrivate, false});
        testsupport::TypeIntoFileDialogs({QStringLiteral("x")});
        EXPECT_TRUE(frame->OnCmdMsg(CMainFrame::kCmdFileSaveAs));
        const QString typed = own + QStringLiteral("x.vyx");
        ASSERT_TRUE(QFile::exists(typed)) << QDir(own).entryList().join(u' ').toStdString();
        EXPECT_FALSE(QFile::exists(own + QStringLiteral("x")));
        EXPECT_EQ(wordtest::ZipEntries(typed, platform::ContainerObfuscation()).count(QStringLiteral("x.doc")), 1u);
        EXPECT_EQ(doc->GetPathName(), typed);
        EXPECT_EQ(doc->FullName(), QStringLiteral("x"));
        EXPECT_FALSE(doc->IsModified());
        // Asked about once more: the file is there now.
        doc->SetModifiedFlag(true);
        services.ClearMessageBoxes();
        services.ScriptAnswer({platform::eDocOriginPrivate, false});
        services.ScriptAnswer({platform::IDNO, false});
        testsupport::TypeIntoFileDialogs({QStringLiteral("x"), QString()});
        frame->OnCmdMsg(CMainFrame::kCmdFileSaveAs);
        ASSERT_GE(services.MessageBoxes().size(), 2u);
        EXPECT_EQ(services.MessageBoxes()[1].mainInstruction, QStringLiteral("A(z) 'x.vyx' fájl már létezik. Felülírja?"));
        EXPECT_TRUE(doc->IsModified());

        // "Szerkesztés" without a program of the desktop for Word files: LibreOffice edits the copy.
        services.desktopHasProgram = false;
        soffice.SetMode("nothing");
        auto* view = qobject_cast<CMsWordView*>(child->ViewWidget());
        ASSERT_NE(view, nullptr);
        QAction* edit = view->findChild<QAction*>(QStringLiteral("MsWordEdit"));
        ASSERT_NE(edit, nullptr);
        edit->trigger();
        EXPECT_TRUE(testsupport::ProcessEventsUntil([&] {
            for (const QStringList& run : soffice.Runs())
                if (run.contains(doc->WorkingFile()))
                    return true;
            return false;
        }));
        soffice.SetMode("");
        doc->SetModifiedFlag(false);

        // Closing an unmodified document asks nothing.
        services.ClearMessageBoxes();
        child->close();
        EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return frame->Children().empty(); }));
        EXPECT_TRUE(services.MessageBoxes().empty());
    }
    std::tie(theConfig.m_strUserDocumentsDir, theConfig.m_strTempDir, theConfig.m_bEmbeddingWord,
             theConfig.m_bWordAvailable) = saved;
    platform::CLibreOfficeRunner::SetProgramOverride({});
    SetMsWordHost(nullptr);
    platform::SetAppServices(previous);
}

// Whether Word documents show in the program is settled at start by the mode: only the document
// server's copy ("-d") looks for the office program, so only there a Word document opens in the
// program, as its preview. An ordinary copy hands it to the desktop's program, "MS Word
// beépítése" on or not; so does the document server's copy with the option off.
TEST(WordRoadTest, WordDocumentShowsInTheProgramOnlyInTheDocumentServerMode)
{
    testsupport::CTempFolder folder;
    WordRoadServices services(folder.Path(QStringLiteral("profile.ini")));
    platform::IAppServices* previous = platform::SetAppServices(&services);
    CFakeSoffice soffice;
    platform::CLibreOfficeRunner::SetProgramOverride(soffice.Program());
    g_bDesignerMode = false;
    QDir().mkpath(folder.Path(QStringLiteral("temp")));
    const auto saved = std::make_tuple(theConfig.m_strTempDir, theConfig.m_bEmbeddingWord, theConfig.m_bWordAvailable,
                                       theConfig.m_bDocumentServerMode);
    theConfig.m_strTempDir = folder.Path(QStringLiteral("temp/"));
    const QString file = folder.Path(QStringLiteral("levél.docx"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(CFakeSoffice::MakeDocx(CFakeSoffice::CustomXml(CFakeSoffice::Property("KvrDocID", "id-levél", 2))));
    }
    const struct
    {
        const char* what;
        bool server;
        bool embedding;
        bool inProgram;
    } rows[] = {
        {"ordinary copy, embedding on", false, true, false},
        {"document server, embedding on", true, true, true},
        {"document server, embedding off", true, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        services.shellOpened.clear();
        auto frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"), row.server);
        ASSERT_TRUE(frame->OnCreate());
        frame->show();
        InstallWordDocuments(*frame);
        // What the start settles: the mode, the user's option, then whether Word counts as present.
        theConfig.m_bDocumentServerMode = row.server;
        theConfig.m_bEmbeddingWord = row.embedding;
        theConfig.m_bWordAvailable = false;
        theConfig.InitFeatures();
        EXPECT_EQ(theConfig.m_bWordAvailable, row.server);
        platform::CDocument* doc = frame->FileOpen(file, {}, platform::eDocOriginSystem);
        EXPECT_EQ(doc != nullptr, row.inProgram);
        if (row.inProgram) {
            ASSERT_NE(dynamic_cast<CMsWordDoc*>(doc), nullptr);
            CChildFrame* child = frame->ActiveChild();
            ASSERT_NE(child, nullptr);
            EXPECT_NE(qobject_cast<CMsWordView*>(child->ViewWidget()), nullptr);
            EXPECT_TRUE(services.shellOpened.isEmpty());
            child->close();
            EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return frame->Children().empty(); }));
        } else {
            EXPECT_TRUE(frame->Children().empty());
            EXPECT_EQ(services.shellOpened, QStringList{file});
        }
        frame.reset();
        SetMsWordHost(nullptr);
    }
    std::tie(theConfig.m_strTempDir, theConfig.m_bEmbeddingWord, theConfig.m_bWordAvailable,
             theConfig.m_bDocumentServerMode) = saved;
    platform::CLibreOfficeRunner::SetProgramOverride({});
    platform::SetAppServices(previous);
}

// The Word view's own "Nyomtatás" button prints where the last print dialog chose, with no dialog
// of its own: a PDF file there is replaced only after "Igen" to the question every save asks.
TEST(WordRoadTest, ThePrintButtonAsksBeforeItReplacesTheChosenFile)
{
    testsupport::CTempFolder folder;
    WordRoadServices services(folder.Path(QStringLiteral("profile.ini")));
    platform::IAppServices* previous = platform::SetAppServices(&services);
    CFakeSoffice soffice;
    platform::CLibreOfficeRunner::SetProgramOverride(soffice.Program());
    g_bDesignerMode = false;
    AppPrinter::Forget();
    QDir().mkpath(folder.Path(QStringLiteral("temp")));
    const auto saved = std::make_tuple(theConfig.m_strTempDir, theConfig.m_bEmbeddingWord, theConfig.m_bWordAvailable,
                                       theConfig.m_bDocumentServerMode);
    theConfig.m_strTempDir = folder.Path(QStringLiteral("temp/"));
    const QString file = folder.Path(QStringLiteral("levél.docx"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(CFakeSoffice::MakeDocx(CFakeSoffice::CustomXml(CFakeSoffice::Property("KvrDocID", "id-levél", 2))));
    }
    {
        auto frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"), true);
        ASSERT_TRUE(frame->OnCreate());
        frame->show();
        InstallWordDocuments(*frame);
        theConfig.m_bDocumentServerMode = true;
        theConfig.m_bEmbeddingWord = true;
        theConfig.m_bWordAvailable = true;
        ASSERT_NE(dynamic_cast<CMsWordDoc*>(frame->FileOpen(file, {}, platform::eDocOriginSystem)), nullptr);
        auto* view = qobject_cast<CMsWordView*>(frame->ActiveChild()->ViewWidget());
        ASSERT_NE(view, nullptr);

        // Fájl > Nyomtatás into a PDF file, as a user of a machine without printers chooses it.
        const QString chosen = folder.Path(QStringLiteral("nyomtatott.pdf"));
        testsupport::AnswerNextModal<QPrintDialog>([chosen](QPrintDialog& dialog) {
            auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            ASSERT_TRUE(printers && name && buttons);
            printers->setCurrentIndex(printers->count() - 1);
            name->setText(chosen);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        EXPECT_TRUE(frame->OnCmdMsg(57607));
        QPdfDocument printed;
        ASSERT_EQ(printed.load(chosen), QPdfDocument::Error::None);
        EXPECT_EQ(printed.pageCount(), 2);
        printed.close();

        // The button: the same file, asked about first. "Nem" keeps it as it is.
        const QByteArray mark("a felhasználó fájlja");
        {
            QFile mine(chosen);
            ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
            mine.write(mark);
        }
        services.ClearMessageBoxes();
        services.ScriptAnswer({platform::IDNO, false});
        view->PrintAction()->trigger();
        ASSERT_EQ(services.MessageBoxes().size(), 1u);
        EXPECT_EQ(services.MessageBoxes()[0].mainInstruction,
                  QStringLiteral("A(z) 'nyomtatott.pdf' fájl már létezik. Felülírja?"));
        EXPECT_EQ(testsupport::ReadAll(chosen), mark);

        // "Igen": the document's pages replace it (the button clicked where it shows this time).
        services.ClearMessageBoxes();
        services.ScriptAnswer({platform::IDYES, false});
        auto* bar = view->findChild<QToolBar*>();
        ASSERT_NE(bar, nullptr);
        QWidget* button = bar->widgetForAction(view->PrintAction());
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(services.MessageBoxes().size(), 1u);
        ASSERT_EQ(printed.load(chosen), QPdfDocument::Error::None);
        EXPECT_EQ(printed.pageCount(), 2);
        printed.close();

        // No file there: printed without a question.
        ASSERT_TRUE(QFile::remove(chosen));
        services.ClearMessageBoxes();
        view->PrintAction()->trigger();
        EXPECT_TRUE(services.MessageBoxes().empty());
        EXPECT_TRUE(QFile::exists(chosen));

        frame->ActiveChild()->close();
        EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return frame->Children().empty(); }));
    }
    SetMsWordHost(nullptr);
    AppPrinter::Forget();
    std::tie(theConfig.m_strTempDir, theConfig.m_bEmbeddingWord, theConfig.m_bWordAvailable,
             theConfig.m_bDocumentServerMode) = saved;
    platform::CLibreOfficeRunner::SetProgramOverride({});
    platform::SetAppServices(previous);
}
