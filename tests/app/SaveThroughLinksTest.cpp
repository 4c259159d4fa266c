// Saving documents in the common documents folder, where other users may plant links: a form, a
// block document (also its RTF export) and a Word document, saved through the frame's commands
// and the real save dialog. A file swapped for a link, a link planted at the name chosen, a folder
// link on the way and a folder swapped while "Felülírja?" is open: the link message is shown,
// nothing outside changes, and the document stays modified under its old name.

#include "app/CMainFrame.h"
#include "app/CMainFrameBlockDocs.h"
#include "app/MainFrameWord.h"

#include "blockdocs/BlockTreeDoc.h"
#include "config/CConfig.h"
#include "core/KestrinFileSystem/CTargetFile.h"
#include "integrations/word/CMsWordDoc.h"
#include "pages/FormGlobals.h"
#include "platform/Document.h"
#include "platform/ContainerKey.h"
#include "platform/HeadlessAppServices.h"
#include "platform/LibreOfficeRunner.h"
#include "platform/ZipArchive.h"
#include "tests/integrations/WordTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/widgets/FileDialogDriver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kAnyPlace = 12011; // "Mentés tetszőleges helyre"

// Headless services that run an action when the overwrite question shows, before it is answered.
class QuestionServices : public platform::CHeadlessAppServices
{
public:
    using CHeadlessAppServices::CHeadlessAppServices;
    platform::TaskDialogAnswer TaskDialog(const platform::TaskDialogParams& params) override
    {
        if (onQuestion && params.mainInstruction.contains(QStringLiteral("Felülírja?"))) {
            const auto act = std::move(onQuestion);
            onQuestion = {};
            act();
        }
        return CHeadlessAppServices::TaskDialog(params);
    }
    std::function<void()> onQuestion;
};

void Link(const QString& target, const QString& at)
{
    QFile::remove(at);
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0)
        << at.toStdString();
}

enum class Kind { Form, Block, Word };

class SaveThroughLinks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = platform::SetAppServices(&m_services);
        g_bDesignerMode = false;
        m_saved = {theConfig.m_strCommonDocumentsDir, theConfig.m_strTempDir, theConfig.m_bEmbeddingWord,
                   theConfig.m_bWordAvailable};
        m_common = m_folder.Path(QStringLiteral("Kozos"));
        QDir().mkpath(m_common + QStringLiteral("/alma"));
        QDir().mkpath(m_folder.Path(QStringLiteral("sajat")));
        QDir().mkpath(m_folder.Path(QStringLiteral("temp")));
        theConfig.m_strCommonDocumentsDir = m_common + u'/';
        theConfig.m_strTempDir = m_folder.Path(QStringLiteral("temp/"));
        theConfig.m_bWordAvailable = true;
        theConfig.m_bEmbeddingWord = true;
        platform::CLibreOfficeRunner::SetProgramOverride(m_soffice.Program());
        m_frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"), false);
        ASSERT_TRUE(m_frame->OnCreate());
        InstallBlockDocuments(*m_frame);
        InstallWordDocuments(*m_frame);
        m_frame->resize(1200, 900);
        m_frame->show();
    }
    void TearDown() override
    {
        for (CChildFrame* child : m_frame->Children())
            child->SetCloseWithoutAsking(true);
        m_frame.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::CLibreOfficeRunner::SetProgramOverride({});
        std::tie(theConfig.m_strCommonDocumentsDir, theConfig.m_strTempDir, theConfig.m_bEmbeddingWord,
                 theConfig.m_bWordAvailable) = m_saved;
        platform::SetAppServices(m_previous);
    }
    // A document of the kind in the common folder under the name, opened in the frame.
    platform::CDocument* OpenInCommon(Kind kind, const QString& name)
    {
        const QString path = m_common + u'/' + name;
        QFile::remove(path);
        if (kind == Kind::Word) {
            CZipWriter writer(platform::ContainerObfuscation());
            writer.Add(QStringLiteral("bérlet.docx"), wordtest::CFakeSoffice::MakeDocx(wordtest::CFakeSoffice::CustomXml(
                                                          wordtest::CFakeSoffice::Property("KvrDocID", "id-1", 2))));
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(writer.Finish());
        } else {
            EXPECT_TRUE(QFile::copy(kind == Kind::Form ? QStringLiteral(QUILLON_MINTA_VYX)
                                                       : QStringLiteral(QUILLON_BLOCKDOC_SAMPLE),
                                    path));
            QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
        }
        platform::CDocument* doc = m_frame->FileOpen(path, {}, platform::eDocOriginCommon);
        QCoreApplication::processEvents();
        EXPECT_NE(doc, nullptr) << name.toStdString();
        if (doc && kind != Kind::Word) {
            // A document filled from a template is saved once under its own name, as a user
            // does, so that Mentés is offered for it.
            doc->SetModifiedFlag(true);
            SaveAsTyping(path, true);
            EXPECT_EQ(doc->GetPathName(), path);
            EXPECT_FALSE(doc->IsModified());
        }
        return doc;
    }
    // Save As through the real dialog, the name typed; "Felülírja?", when asked, answered Igen.
    void SaveAsTyping(const QString& typed, bool asked = true)
    {
        m_services.ScriptAnswer({kAnyPlace, false});
        if (asked)
            m_services.ScriptAnswer({platform::IDYES, false});
        testsupport::TypeIntoFileDialogs({typed});
        m_frame->OnCmdMsg(CMainFrame::kCmdFileSaveAs);
        QCoreApplication::processEvents();
    }
    QStringList Shown() const
    {
        QStringList out;
        for (const auto& box : m_services.MessageBoxes())
            out << box.mainInstruction + (box.content.isEmpty() ? QString() : QStringLiteral(" / ") + box.content);
        return out;
    }

    testsupport::CTempFolder m_folder;
    QuestionServices m_services{m_folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* m_previous = nullptr;
    wordtest::CFakeSoffice m_soffice;
    std::tuple<QString, QString, bool, bool> m_saved;
    QString m_common;
    std::unique_ptr<CMainFrame> m_frame;
};

} // namespace

TEST_F(SaveThroughLinks, NoSaveRouteWritesThroughALinkInTheCommonFolder)
{
    struct Row
    {
        const char* name;
        Kind kind;
        const char* file;                        // the document opened from the common folder
        std::function<void(platform::CDocument*)> save;    // plants what the row needs and saves
        bool needsRoot = false;                            // it plants another user's links
    };
    // Every link a row plants stays as it was; links of another owner need root to make.
    QStringList planted;
    const auto plant = [&](const QString& target, const QString& at, uid_t owner) {
        Link(target, at);
        planted << at;
        if (owner != ::geteuid()) {
            ASSERT_EQ(::lchown(QFile::encodeName(at).constData(), owner, owner), 0);
        }
    };
    constexpr uid_t kOtherUser = 4242;
    const QString secret = m_folder.Path(QStringLiteral("sajat/titok.vyx"));
    const auto swapOwnFile = [&](platform::CDocument* doc) {
        Link(secret, doc->GetPathName());
        m_frame->OnCmdMsg(CMainFrame::kCmdFileSave);
    };
    const auto plantedName = [&](const QString& typed) {
        return [&, typed](platform::CDocument*) {
            Link(secret, m_common + QStringLiteral("/Ugyfel2.vyx"));
            Link(secret, m_common + QStringLiteral("/Ugyfel2.rtf"));
            SaveAsTyping(m_common + u'/' + typed);
        };
    };
    const auto folderLink = [&](platform::CDocument*) {
        Link(m_folder.Path(QStringLiteral("sajat")), m_common + QStringLiteral("/Ugyfelek"));
        SaveAsTyping(m_common + QStringLiteral("/Ugyfelek/titok.vyx"));
    };
    // The folder of the name asked about renamed away and a link put in its place while the
    // question is open: in the common folder, and in a folder of the user's own (where the folder
    // opened for the question is the one written, not what its path names later).
    const auto folderSwappedAtTheQuestion = [&](const QString& root) {
        return [&, root](platform::CDocument*) {
            QDir().mkpath(root + QStringLiteral("/alma"));
            QFile::copy(secret, root + QStringLiteral("/alma/titok.vyx"));
            m_services.onQuestion = [&, root] {
                ASSERT_TRUE(QDir().rename(root + QStringLiteral("/alma"), root + QStringLiteral("/alma2")));
                Link(m_folder.Path(QStringLiteral("sajat")), root + QStringLiteral("/alma"));
            };
            SaveAsTyping(root + QStringLiteral("/alma/titok.vyx"));
        };
    };
    const QString elsewhere = m_folder.Path(QStringLiteral("masutt"));
    // The Word kinds of a block document and the Word view's ".doc": a link at the name and a
    // folder link on the way, in the common folder (where any link is refused) and elsewhere
    // (where another user's is).
    const uid_t self = ::geteuid();
    const auto linkAtTheName = [&](const QString& root, const QString& name, uid_t owner) {
        return [&, root, name, owner](platform::CDocument*) {
            QDir().mkpath(root);
            plant(secret, root + u'/' + name, owner);
            SaveAsTyping(root + u'/' + name);
        };
    };
    const auto throughAFolderLink = [&](const QString& root, const QString& name, uid_t owner) {
        return [&, root, name, owner](platform::CDocument*) {
            QDir().mkpath(root);
            plant(m_folder.Path(QStringLiteral("sajat")), root + QStringLiteral("/almappa"), owner);
            SaveAsTyping(root + QStringLiteral("/almappa/") + name, false);
        };
    };
    const Row rows[] = {
        {"form, Mentés: its file swapped for a link", Kind::Form, "Ugyfel.vyx", swapOwnFile},
        {"form, Mentés másként onto a planted link", Kind::Form, "Ugyfel.vyx", plantedName(QStringLiteral("Ugyfel2"))},
        {"form, Mentés másként through a folder link", Kind::Form, "Ugyfel.vyx", folderLink},
        {"form, Mentés másként: the folder swapped at the question", Kind::Form, "Ugyfel.vyx",
         folderSwappedAtTheQuestion(m_common)},
        {"form, Mentés másként elsewhere: the folder swapped at the question", Kind::Form, "Ugyfel.vyx",
         folderSwappedAtTheQuestion(elsewhere)},
        {"block, Mentés: its file swapped for a link", Kind::Block, "Szerzodes.vyx", swapOwnFile},
        {"block, Mentés másként onto a planted link", Kind::Block, "Szerzodes.vyx", plantedName(QStringLiteral("Ugyfel2"))},
        {"block, RTF onto a planted link", Kind::Block, "Szerzodes.vyx", plantedName(QStringLiteral("Ugyfel2.rtf"))},
        {"block, Mentés másként through a folder link", Kind::Block, "Szerzodes.vyx", folderLink},
        {"Word, Mentés: its container swapped for a link", Kind::Word, "Berlet.vyx",
         [&](platform::CDocument* doc) {
             auto* word = dynamic_cast<CMsWordDoc*>(doc);
             ASSERT_NE(word, nullptr);
             QFile work(word->WorkingFile());
             ASSERT_TRUE(work.open(QIODevice::WriteOnly));
             work.write(wordtest::CFakeSoffice::MakeDocx(
                 wordtest::CFakeSoffice::CustomXml(wordtest::CFakeSoffice::Property("KvrDocID", "id-1", 2)), "Új"));
             work.close();
             word->CheckWorkingFile();
             swapOwnFile(doc);
         }},
        {"Word, Mentés másként onto a planted link", Kind::Word, "Berlet.vyx", plantedName(QStringLiteral("Ugyfel2"))},
        {"block, Word export onto a planted link", Kind::Block, "Szerzodes.vyx",
         linkAtTheName(m_common, QStringLiteral("Cel masik.docx"), self)},
        {"block, Word 97 export onto a planted link", Kind::Block, "Szerzodes.vyx",
         linkAtTheName(m_common, QStringLiteral("Cel masik.doc"), self)},
        {"block, Word export through a folder link", Kind::Block, "Szerzodes.vyx",
         throughAFolderLink(m_common, QStringLiteral("Uj2.docx"), self)},
        {"block, Word 97 export through a folder link", Kind::Block, "Szerzodes.vyx",
         throughAFolderLink(m_common, QStringLiteral("Uj2.doc"), self)},
        {"block, Word export elsewhere onto another user's link", Kind::Block, "Szerzodes.vyx",
         linkAtTheName(elsewhere, QStringLiteral("Cel masik.docx"), kOtherUser), true},
        {"block, Word 97 export elsewhere through another user's folder link", Kind::Block, "Szerzodes.vyx",
         throughAFolderLink(elsewhere, QStringLiteral("Uj2.doc"), kOtherUser), true},
        {"Word, .doc elsewhere onto another user's link", Kind::Word, "Berlet.vyx",
         linkAtTheName(elsewhere, QStringLiteral("Cel masik.doc"), kOtherUser), true},
        {"Word, .doc elsewhere through another user's folder link", Kind::Word, "Berlet.vyx",
         throughAFolderLink(elsewhere, QStringLiteral("Uj2.doc"), kOtherUser), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needsRoot && testsupport::SkipRowWithoutRoot(row.name))
            continue;
        // Each row from its own files.
        m_folder.Write(QStringLiteral("sajat/titok.vyx"), "titok");
        for (const char* gone : {"Ugyfel2.vyx", "Ugyfel2.rtf", "Ugyfelek"})
            QFile::remove(m_common + u'/' + QString::fromUtf8(gone));
        for (const QString& at : std::as_const(planted))
            QFile::remove(at);
        planted.clear();
        for (const QString& root : {m_common, elsewhere}) {
            QFile::remove(root + QStringLiteral("/alma"));
            QDir(root + QStringLiteral("/alma")).removeRecursively();
            QDir(root + QStringLiteral("/alma2")).removeRecursively();
        }
        for (CChildFrame* child : m_frame->Children()) {
            child->SetCloseWithoutAsking(true);
            child->close();
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        platform::CDocument* doc = OpenInCommon(row.kind, QString::fromUtf8(row.file));
        ASSERT_NE(doc, nullptr);
        const QString path = doc->GetPathName();
        const QString title = doc->GetTitle();
        doc->SetModifiedFlag(true);
        // The command's state follows the document at the idle update, as for a user's edit.
        ASSERT_TRUE(testsupport::ProcessEventsUntil(
            [&] { return m_frame->QueryCommand(CMainFrame::kCmdFileSave).enabled; }));
        m_services.ClearMessageBoxes();
        // Not even the write probe goes into the folder behind a link.
        const auto modified = [&] {
            struct stat st {};
            ::stat(QFile::encodeName(m_folder.Path(QStringLiteral("sajat"))).constData(), &st);
            return std::pair(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        };
        const auto before = modified();
        row.save(doc);
        EXPECT_EQ(modified(), before);
        for (const QString& at : std::as_const(planted))
            EXPECT_TRUE(QFileInfo(at).isSymLink()) << at.toStdString();

        EXPECT_EQ(testsupport::ReadAll(secret), QByteArray("titok"));
        EXPECT_EQ(QDir(m_folder.Path(QStringLiteral("sajat"))).entryList(QDir::Files),
                  QStringList{QStringLiteral("titok.vyx")});
        EXPECT_TRUE(Shown().join(u'\n').contains(LinkRefusedMessage())) << Shown().join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(doc->GetPathName(), path);
        EXPECT_EQ(doc->GetTitle(), title);
    }
}

// A form of the old format (its XML entry named ".vyx") is rewritten in place when it opens.
// Opened through a link at its name or a folder link on the way in the common folder, or through
// another user's link at its name elsewhere: the link message is shown, the link stays, the file
// behind it is as it was, and the form opens all the same.
TEST_F(SaveThroughLinks, TheOldFormatFormIsNeverRewrittenThroughALink)
{
    // The sample with its XML entry renamed to the old extension.
    QByteArray old;
    {
        const QByteArray sample = testsupport::ReadAll(QStringLiteral(QUILLON_MINTA_VYX));
        CZipArchive zip;
        zip.SetPassword(platform::ContainerObfuscation());
        ASSERT_TRUE(zip.OpenFromMemory(sample.constData(), std::size_t(sample.size())));
        const std::vector<int> xml = zip.FindMatches(QStringLiteral("*.xml"));
        ASSERT_EQ(xml.size(), 1u);
        QString error;
        ASSERT_TRUE(CZipArchive::RenameEntryInMemory(sample, xml.front(), QStringLiteral("minta.vyx"),
                                                     platform::ContainerObfuscation(), old, error))
            << error.toStdString();
    }
    const QString hidden = m_folder.Path(QStringLiteral("sajat"));
    const QString elsewhere = m_folder.Path(QStringLiteral("masutt"));
    QDir().mkpath(elsewhere);
    const QString secret = m_folder.Write(QStringLiteral("sajat/regi.vyx"), old);
    struct Row
    {
        const char* name;
        QString link;   // where the link is planted
        QString target; // what it names
        QString opened; // the path opened
        bool anotherUser;
    };
    const Row rows[] = {
        {"a link at the name in the common folder", m_common + QStringLiteral("/Regi.vyx"), secret,
         m_common + QStringLiteral("/Regi.vyx"), false},
        {"a folder link on the way in the common folder", m_common + QStringLiteral("/Ugyfelek"), hidden,
         m_common + QStringLiteral("/Ugyfelek/regi.vyx"), false},
        {"another user's link at the name elsewhere", elsewhere + QStringLiteral("/Regi.vyx"), secret,
         elsewhere + QStringLiteral("/Regi.vyx"), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Only root makes another user's link; an ordinary user's own link elsewhere leads to its
        // target by the writer's rule.
        if (row.anotherUser && testsupport::SkipRowWithoutRoot(row.name))
            continue;
        Link(row.target, row.link);
        if (row.anotherUser)
            ASSERT_EQ(::lchown(QFile::encodeName(row.link).constData(), 65534, 65534), 0);
        m_services.ClearMessageBoxes();
        platform::CDocument* doc = m_frame->FileOpen(row.opened, {}, platform::eDocOriginCommon);
        QCoreApplication::processEvents();
        EXPECT_NE(doc, nullptr);
        EXPECT_TRUE(Shown().join(u'\n').contains(LinkRefusedMessage())) << Shown().join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(QFileInfo(row.link).isSymLink());
        EXPECT_TRUE(testsupport::ReadAll(secret) == old);
        EXPECT_EQ(QDir(hidden).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("regi.vyx")});
        for (CChildFrame* child : m_frame->Children()) {
            child->SetCloseWithoutAsking(true);
            child->close();
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QFile::remove(row.link);
    }
}

// Save As into the common folder (the document's place) with a name that is a link, or lies
// behind a folder link: the link message comes at once, before the overwrite question and before
// the question whether the folder belongs to the common folder; nothing is written anywhere.
TEST_F(SaveThroughLinks, ALinkTypedInTheCommonFolderIsToldBeforeAnyQuestion)
{
    constexpr int kCommonPlace = 12009; // "Mentés a 'Közös dokumentumok' közé"
    const QString secret = m_folder.Path(QStringLiteral("sajat/titok.vyx"));
    struct Row
    {
        const char* name;
        Kind kind;
        const char* file;
        bool folderLink;
    };
    const Row rows[] = {
        {"form, a link at the name", Kind::Form, "Ugyfel.vyx", false},
        {"form, a folder link on the way", Kind::Form, "Ugyfel.vyx", true},
        {"block, a link at the name", Kind::Block, "Szerzodes.vyx", false},
        {"block, a folder link on the way", Kind::Block, "Szerzodes.vyx", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_folder.Write(QStringLiteral("sajat/titok.vyx"), "titok");
        for (CChildFrame* child : m_frame->Children()) {
            child->SetCloseWithoutAsking(true);
            child->close();
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::CDocument* doc = OpenInCommon(row.kind, QString::fromUtf8(row.file));
        ASSERT_NE(doc, nullptr);
        const QString path = doc->GetPathName();
        const QString title = doc->GetTitle();
        doc->SetModifiedFlag(true);
        QString typed;
        if (row.folderLink) {
            Link(m_folder.Path(QStringLiteral("sajat")), m_common + QStringLiteral("/Ugyfelek"));
            typed = m_common + QStringLiteral("/Ugyfelek/titok");
        } else {
            Link(secret, m_common + QStringLiteral("/Masik.vyx"));
            typed = m_common + QStringLiteral("/Masik");
        }
        m_services.ClearMessageBoxes();
        m_services.ScriptAnswer({kCommonPlace, false});
        // Mégse for a dialog shown again (after the folder question), so that a fault ends.
        const QPointer<QTimer> dialogs = testsupport::TypeIntoFileDialogs({typed, QString()});
        m_frame->OnCmdMsg(CMainFrame::kCmdFileSaveAs);
        QCoreApplication::processEvents();
        delete dialogs.data();

        const QStringList shown = Shown();
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_TRUE(shown.last().startsWith(LinkRefusedMessage())) << shown.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(shown.filter(LinkRefusedMessage()).size(), 1);
        EXPECT_TRUE(shown.filter(QStringLiteral("nem tartozik")).isEmpty());
        EXPECT_TRUE(shown.filter(QStringLiteral("Felülírja?")).isEmpty());
        EXPECT_EQ(testsupport::ReadAll(secret), QByteArray("titok"));
        EXPECT_EQ(QDir(m_folder.Path(QStringLiteral("sajat"))).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("titok.vyx")});
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(doc->GetPathName(), path);
        EXPECT_EQ(doc->GetTitle(), title);
        QFile::remove(m_common + QStringLiteral("/Ugyfelek"));
        QFile::remove(m_common + QStringLiteral("/Masik.vyx"));
    }
}
