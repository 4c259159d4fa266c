// Saving a form document of the older document program: the block text and command it hands over,
// the answer read as a command line, and what a missing program, a failed request or an unusable
// answer leave behind.

#include "document/DocSaving.h"
#include "platform/CommandLineWords.h"
#include "platform/ContainerKey.h"
#include "platform/HostLink.h"
#include "platform/ZipArchive.h"
#include "tests/pages/PageTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using pagetest::CDocFixture;

// The DocTitle attribute of a written container's Document XML; "<none>" without one.
QString WrittenDocTitle(const QString& path)
{
    CZipArchive archive;
    archive.SetPassword(platform::ContainerObfuscation());
    if (!archive.OpenFile(path))
        return QStringLiteral("<none>");
    QByteArray bytes;
    for (int i = 0; i < archive.Count(); ++i)
        if (archive.GetFileName(i).endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive))
            archive.ExtractToMemory(i, bytes);
    // [^>]* keeps the search inside the Document start tag, so a DocTitle on a later element does
    // not count. The capture is the raw attribute text, with any XML entities left undecoded.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral(R"re(<Document\b[^>]*\bDocTitle="([^"]*)")re")).match(QString::fromUtf8(bytes));
    return match.hasMatch() ? match.captured(1) : QStringLiteral("<none>");
}

// The host link as the older program would answer it.
class CScriptedFenrow : public platform::IHostLink
{
public:
    void FireSaveDoc(QObject*, const QString&) override {}
    void FireSaveAsDoc(QObject*, const QString&) override {}
    void FireCloseDoc(QObject*, const QString&) override {}
    // Each call is recorded before the scripted result is returned, so blocks and commands also
    // count requests that are scripted to fail. The answer is handed over whatever the result is.
    ExchangeResult Exchange(const QString& blockText, const QString& command, QString& answerOut) override
    {
        blocks << blockText;
        commands << command;
        answerOut = answer;
        return result;
    }
    bool Request(const QString&, QString*) override { return false; }
    bool ManagerConnected() const override { return false; }
    bool ManagerExecute(int, const QString&, QString*) override { return false; }

    ExchangeResult result = ExchangeResult::Ok;
    QString answer;
    QStringList blocks;
    QStringList commands;
};

// Puts the scripted link in place of the global host link and prepares a modified document that
// came from the older program. The link is a member of the fixture, so the global must stop
// pointing to it before the fixture is destroyed.
class FenrowSaveTest : public CDocFixture
{
protected:
    void SetUp() override
    {
        CDocFixture::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        // Kept so that TearDown can put it back, even after a test has installed another link or
        // none.
        m_previousLink = platform::HostLink();
        platform::SetHostLink(&m_fenrow);
        m_doc->m_eFormDocType = kFormPaymentOrderOld;
        TemplatePage(QStringLiteral("A"));
        m_doc->ResetToDefault();
        // The origin, path and titles are set after ResetToDefault, so the reset cannot touch
        // them. The opened path and title are what the requests are expected to quote.
        m_doc->SetDocOrigin(kDocOriginFenrow);
        m_doc->m_strOpenedPath = QStringLiteral("C:/Fenrow/régi.vyx");
        m_doc->m_strOpenedTitle = QStringLiteral("Régi irat");
        m_doc->SetTitle(QStringLiteral("Régi irat"));
        // Starts as modified, so a successful save can be seen to clear the flag and a failed one
        // to keep it.
        m_doc->SetModifiedFlag(true);
    }
    void TearDown() override
    {
        platform::SetHostLink(m_previousLink);
        CDocFixture::TearDown();
    }

    QTemporaryDir m_dir;
    CScriptedFenrow m_fenrow;
    platform::IHostLink* m_previousLink = nullptr;
};

// The command carries just this name in quotes, while the path and title travel in the block text.
const QString kBlockName = QString::fromUtf16(platform::kSharedBlockName);

TEST_F(FenrowSaveTest, SaveAsTakesThePathAndTitleOfTheAnswer)
{
    const QString target = m_dir.filePath(QStringLiteral("új irat.vyx"));
    // Leading blanks, an extra -x option and a line end surround the two useful words. The blank
    // inside the file name also shows that the quotes hold the path together.
    m_fenrow.answer = QStringLiteral("  \"%1\" -t\"Új irat\" -x\r\n").arg(target);
    // The save command of the document routes it here (no file dialog).
    ASSERT_TRUE(m_doc->DoSave({}, true));
    // The empty path given to DoSave selects SaveAsDoc, and the block still names the old path and
    // title because the new ones come back in the answer.
    EXPECT_EQ(m_fenrow.blocks, QStringList{QStringLiteral("SaveAsDoc \"C:/Fenrow/régi.vyx\" -t\"Régi irat\"")});
    EXPECT_EQ(m_fenrow.commands, QStringList{QStringLiteral("SaveAsDoc \"%1\"").arg(kBlockName)});
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_EQ(WrittenDocTitle(target), QStringLiteral("Új irat")); // the file carries the answered title
    EXPECT_EQ(m_doc->GetPathName(), target);
    EXPECT_EQ(m_doc->m_strOpenedPath, target);
    EXPECT_EQ(m_doc->m_strOpenedTitle, QStringLiteral("Új irat"));
    EXPECT_EQ(m_doc->m_strDocTitle, QStringLiteral("Új irat"));
    EXPECT_EQ(m_doc->m_strFullTitle, QStringLiteral("Új irat"));
    EXPECT_TRUE(m_doc->m_bSaved);
    EXPECT_FALSE(m_doc->IsModified());
    EXPECT_TRUE(m_services.MessageBoxes().empty());
}

TEST_F(FenrowSaveTest, SaveWithAPathAndTheAnswersThatChangeIt)
{
    struct Case
    {
        const char* name;
        QString answer;   // %1: the test folder
        QString saved;    // where the file lands (relative to the folder)
        QString title;
    };
    // The rows run on one document, so each starts from the state the row before left: the third
    // request quotes the title "masik" that the second save set. The last row also covers an
    // upper-case -T and the trimming of blanks around the title.
    const Case cases[] = {
        {"empty answer: the given path", QStringLiteral(" \t"), QStringLiteral("adott.vyx"), QStringLiteral("Régi irat")},
        {"no title: the file's name", QStringLiteral("%1/masik.vyx"), QStringLiteral("masik.vyx"), QStringLiteral("masik")},
        {"quoted title with a blank", QStringLiteral("\"%1/harmadik.vyx\" -T\" Kft. irat \""),
         QStringLiteral("harmadik.vyx"), QStringLiteral("Kft. irat")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_fenrow.blocks.clear();
        m_fenrow.commands.clear();
        m_doc->SetModifiedFlag(true);
        // Only answers with a place marker go through arg(), which warns when there is nothing to
        // replace.
        m_fenrow.answer = c.answer.contains(u"%1") ? c.answer.arg(m_dir.path()) : c.answer;
        const QString given = m_dir.filePath(QStringLiteral("adott.vyx"));
        // Built before DoSave, because a successful save replaces the opened title it quotes. The
        // path in it is the opened one, not the path given to DoSave.
        const QString block =
            QStringLiteral("SaveDoc \"%1\" -t\"%2\"").arg(m_doc->m_strOpenedPath, m_doc->m_strOpenedTitle);
        ASSERT_TRUE(m_doc->DoSave(given, true));
        EXPECT_EQ(m_fenrow.blocks, QStringList{block});
        EXPECT_EQ(m_fenrow.commands, QStringList{QStringLiteral("SaveDoc \"%1\"").arg(kBlockName)});
        EXPECT_EQ(m_doc->GetPathName(), m_dir.filePath(c.saved));
        EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(c.saved)));
        // The titles in the table are all shorter than 20 characters, so a file extension left on
        // the window title would still fail here.
        EXPECT_EQ(m_doc->GetTitle().left(20), c.title.left(20));
        EXPECT_EQ(m_doc->m_strOpenedTitle, c.title);
        EXPECT_FALSE(m_doc->IsModified());
    }
}

TEST_F(FenrowSaveTest, NothingIsSavedWhenTheProgramOrItsAnswerFails)
{
    struct Case
    {
        const char* name;
        platform::IHostLink::ExchangeResult result;
        QString answer;
        bool message;
    };
    const Case cases[] = {
        {"program missing", platform::IHostLink::ExchangeResult::NotAvailable, {}, true},
        {"request failed", platform::IHostLink::ExchangeResult::Failed, {}, false},
        {"folder missing", platform::IHostLink::ExchangeResult::Ok, QStringLiteral("\"%1/nincs/x.vyx\""), false},
        {"options only", platform::IHostLink::ExchangeResult::Ok, QStringLiteral("-tCím"), false},
        {"relative path", platform::IHostLink::ExchangeResult::Ok, QStringLiteral("\"x.vyx\" -tCím"), false},
        {"parent steps", platform::IHostLink::ExchangeResult::Ok, QStringLiteral("..\\x.vyx"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_services.ClearMessageBoxes();
        m_doc->SetModifiedFlag(true);
        // Reset in each round, so the check below shows what this save did and not what an earlier
        // one left.
        m_doc->m_bSaved = false;
        const QString pathBefore = m_doc->GetPathName();
        m_fenrow.result = c.result;
        m_fenrow.answer = c.answer.contains(u"%1") ? c.answer.arg(m_dir.path()) : c.answer;
        EXPECT_FALSE(m_doc->DoSave({}, true));
        EXPECT_TRUE(m_doc->IsModified());
        EXPECT_FALSE(m_doc->m_bSaved);
        EXPECT_EQ(m_doc->GetPathName(), pathBefore);
        // No row may write a file, so the folder stays empty through the whole loop.
        EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
        const std::vector<platform::TaskDialogParams> boxes = m_services.MessageBoxes();
        // Looks for this one message among the boxes, so a row that expects false may still show a
        // different one.
        const bool told = std::any_of(boxes.begin(), boxes.end(),
                                      [](const platform::TaskDialogParams& box) {
                                          return box.mainInstruction
                                                     == QStringLiteral("Nem sikerült a kapcsolódás az Fenrow.exe programhoz!")
                                                 && box.icon == platform::TD_ERROR_ICON
                                                 && box.commonButtons == platform::TDCBF_CLOSE_BUTTON;
                                      });
        EXPECT_EQ(told, c.message);
    }
    // Without any link installed the program counts as missing.
    platform::SetHostLink(nullptr);
    m_services.ClearMessageBoxes();
    EXPECT_FALSE(m_doc->DoSave({}, true));
    ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
}

TEST_F(FenrowSaveTest, TheRequestQuotesPathAndTitleAsOneWordEach)
{
    // A title with quotes and a path ending in a backslash stay one word each on the other side.
    m_doc->m_strOpenedPath = QStringLiteral("C:\\Fenrow\\");
    m_doc->m_strOpenedTitle = QStringLiteral("Cím \" -tx \"vége");
    // The scripted failure ends the save after the request has been recorded, so the block can be
    // examined without a file being written.
    m_fenrow.result = platform::IHostLink::ExchangeResult::Failed;
    EXPECT_FALSE(m_doc->DoSave({}, true));
    ASSERT_EQ(m_fenrow.blocks.size(), 1u);
    const QString block = m_fenrow.blocks[0];
    // The backslash before the closing quote is doubled, since a single one would escape that
    // quote, while the one inside the path stays single. The quotes in the title are escaped, or
    // -tx would become an option of its own.
    EXPECT_EQ(block, QStringLiteral("SaveAsDoc \"C:\\Fenrow\\\\\" -t\"Cím \\\" -tx \\\"vége\""));
    const QStringList words = platform::SplitCommandLine(block);
    EXPECT_EQ(words, (QStringList{QStringLiteral("SaveAsDoc"), QStringLiteral("C:\\Fenrow\\"),
                                  QStringLiteral("-tCím \" -tx \"vége")}));
}

TEST_F(FenrowSaveTest, ARequestLongerThanTheBlockIsNotSent)
{
    // 2047 bytes of Windows-1250 fit with the closing zero; one more does not.
    const QString prefix = QStringLiteral("SaveAsDoc \"\" -t\"");
    m_doc->m_strOpenedPath.clear();
    // The prefix has 16 characters and the closing quote is one more, so 2030 letters bring the
    // text to 2047. The letter é takes one byte in Windows-1250 but two in UTF-8, so a length
    // counted in UTF-8 would refuse this request.
    m_doc->m_strOpenedTitle = QString(2047 - prefix.size() - 1, u'é');
    m_fenrow.result = platform::IHostLink::ExchangeResult::Failed;
    EXPECT_FALSE(m_doc->DoSave({}, true));
    EXPECT_EQ(m_fenrow.blocks.size(), 1u);
    m_doc->m_strOpenedTitle += u'é';
    EXPECT_FALSE(m_doc->DoSave({}, true));
    // DoSave returns false in both calls, so only the unchanged count shows that the second
    // request never reached the link.
    EXPECT_EQ(m_fenrow.blocks.size(), 1u);
    EXPECT_TRUE(m_doc->IsModified());
}

} // namespace
