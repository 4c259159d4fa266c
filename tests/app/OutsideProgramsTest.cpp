// The document manager as the program uses it: signed in from the install folder at start, the
// open-from-manager command offered only while its library is loaded, signed out at exit.

#include "app/CAppHostLink.h"
#include "app/CMainFrame.h"
#include "app/OutsidePrograms.h"
#include "pages/FormGlobals.h"
#include "platform/HeadlessAppServices.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the start and stop of the document manager against a fake library placed in a temporary
// install folder, and checks what reaches that library and what the frame and host link then
// offer. A test writes the fake's answers to behaviour.txt and reads back the calls it received
// from calls.log. The library has to be in the folder before StartDocumentManager is called, and a
// test deletes the log between steps so that the next comparison sees only the calls of its own
// step.
class OutsideProgramsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_install.isValid());
        // Put in place before the frame exists, so that message boxes raised from its creation on
        // land in m_services.
        m_previous = platform::SetAppServices(&m_services);
        g_bDesignerMode = false;
        m_frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"), true);
        ASSERT_TRUE(m_frame->OnCreate());
    }
    void TearDown() override
    {
        // Runs after every test, also where the manager was already stopped or never started. The
        // frame goes next, while m_services is still installed, and the earlier services come back
        // before that member is destroyed.
        StopDocumentManager(m_frame.get());
        m_frame.reset();
        platform::SetAppServices(m_previous);
    }
    // Good for one call per test: QFile::copy does not overwrite, so a second call would fail its
    // assertion. To change the answers later, rewrite behaviour.txt alone. The file is closed, and
    // so flushed, when the function returns.
    void Install(const QString& behaviour)
    {
        ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(FAKE_SARNET_FULL), m_install.filePath("KvrSarnetDll.so")));
        QFile file(m_install.filePath(QStringLiteral("behaviour.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(behaviour.toUtf8());
    }
    // One entry per logged line. A missing log gives an empty list, and the empty piece after the
    // last newline is dropped.
    QStringList Calls() const
    {
        QFile file(m_install.filePath(QStringLiteral("calls.log")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        lines.removeAll(QString());
        return lines;
    }
    QStringList Boxes() const
    {
        QStringList out;
        for (const auto& box : m_services.MessageBoxes())
            out << box.mainInstruction;
        return out;
    }

    QTemporaryDir m_install;
    testsupport::CTempFolder m_folder;
    // Declared after m_folder because its initialiser asks that folder for the profile path.
    platform::CHeadlessAppServices m_services{m_folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* m_previous = nullptr;
    std::unique_ptr<CMainFrame> m_frame;
    CAppHostLink m_link;
};

TEST_F(OutsideProgramsTest, SignedInManagerOpensItsDocumentsAndIsSignedOutAtExit)
{
    Install(QStringLiteral("Reply.FileOpen=4711\n"));
    platform::CProfileStore profile(m_folder.Write(QStringLiteral("settings.ini"),
                                                   "[Sarnet]\nServerFolder=/srv/sarnet\nAccount=iroda\n"));
    ASSERT_TRUE(StartDocumentManager(m_link, *m_frame, profile, m_install.path()));
    EXPECT_TRUE(m_link.ManagerConnected());
    EXPECT_TRUE(m_frame->QueryCommand(CMainFrame::kCmdFileOpenSarnet).enabled);
    // Guards the index below; the first call is left unchecked.
    ASSERT_GE(Calls().size(), 2);
    EXPECT_EQ(Calls()[1], QStringLiteral("Doc_InitServer iroda|/srv/sarnet"));

    // The document was chosen but could not be fetched: the message, nothing opened.
    QFile::remove(m_install.filePath(QStringLiteral("calls.log")));
    // Only FileOpen has a scripted reply, 4711. The id is passed on to CheckOut, which gets no
    // answer, hence the message.
    m_frame->OnCmdMsg(CMainFrame::kCmdFileOpenSarnet);
    EXPECT_EQ(Calls(), (QStringList{QStringLiteral("Cif_Request Interface|FileOpen !d!a!r"),
                                    QStringLiteral("Cif_Request Interface|CheckOut 4711")}));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Nem sikerült a fájlt letölteni az sarnetből!")});
    EXPECT_TRUE(m_frame->Children().empty());

    // The host link's commands reach the manager with their parameters.
    QFile::remove(m_install.filePath(QStringLiteral("calls.log")));
    // Command 89 with "4711" arrives in the log as UndoEditId 4711.
    EXPECT_TRUE(m_link.ManagerExecute(89, QStringLiteral("4711"), nullptr));
    EXPECT_EQ(Calls(), QStringList{QStringLiteral("Cif_Execute Interface|UndoEditId 4711")});

    QFile::remove(m_install.filePath(QStringLiteral("calls.log")));
    // Stopped here rather than left to TearDown, so that the order of logout and close can be read
    // from the log.
    StopDocumentManager(m_frame.get());
    EXPECT_EQ(Calls(), (QStringList{QStringLiteral("Doc_Logout"), QStringLiteral("Doc_Close")}));
    EXPECT_FALSE(m_link.ManagerConnected());
    EXPECT_FALSE(m_link.ManagerExecute(89, QStringLiteral("4711"), nullptr));
    EXPECT_FALSE(m_frame->QueryCommand(CMainFrame::kCmdFileOpenSarnet).enabled);
}

// Ids that name no document (0, negative, bit 59 set: the manager's marked entries) end the
// command before the check-out, without a message; an ordinary id is checked out.
TEST_F(OutsideProgramsTest, OpenFromTheManagerStopsBeforeTheCheckOutForIdsThatNameNoDocument)
{
    Install(QString());
    platform::CProfileStore profile(m_folder.Write(QStringLiteral("settings.ini"),
                                                   "[Sarnet]\nServerFolder=/srv/sarnet\nAccount=iroda\n"));
    ASSERT_TRUE(StartDocumentManager(m_link, *m_frame, profile, m_install.path()));
    const struct
    {
        const char* id;
        bool checkedOut;
    } rows[] = {
        {"0", false},
        {"-1", false},
        {"576460752303423488", false}, // 2^59
        {"576460752303423493", false}, // 2^59 + 5
        {"4711", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        QFile behaviour(m_install.filePath(QStringLiteral("behaviour.txt")));
        // The manager stays started across the rows; only its scripted reply is replaced.
        ASSERT_TRUE(behaviour.open(QIODevice::WriteOnly | QIODevice::Truncate));
        behaviour.write(QByteArray("Reply.FileOpen=") + row.id + '\n');
        // Closed by hand so that the reply is on disk before the command runs.
        behaviour.close();
        QFile::remove(m_install.filePath(QStringLiteral("calls.log")));
        // Boxes pile up over the rows, so each row counts only its own.
        const std::size_t boxes = m_services.MessageBoxes().size();
        m_frame->OnCmdMsg(CMainFrame::kCmdFileOpenSarnet);
        QStringList expected{QStringLiteral("Cif_Request Interface|FileOpen !d!a!r")};
        if (row.checkedOut)
            expected << QStringLiteral("Cif_Request Interface|CheckOut %1").arg(QString::fromLatin1(row.id));
        EXPECT_EQ(Calls(), expected);
        // The ordinary id's check-out answers nothing here: the one message is about that.
        EXPECT_EQ(m_services.MessageBoxes().size() - boxes, row.checkedOut ? 1u : 0u);
        EXPECT_TRUE(m_frame->Children().empty());
    }
}

TEST_F(OutsideProgramsTest, WithoutTheLibraryOrItsSignInTheCommandIsNotOffered)
{
    // This settings.ini is never written, so the profile has no Sarnet section to offer.
    const platform::CProfileStore profile(m_folder.Path(QStringLiteral("settings.ini")));
    EXPECT_FALSE(StartDocumentManager(m_link, *m_frame, profile, m_install.path()));
    EXPECT_FALSE(m_link.ManagerConnected());
    EXPECT_FALSE(m_frame->QueryCommand(CMainFrame::kCmdFileOpenSarnet).enabled);

    // The library is now present, but its scripted login reply makes the start fail.
    Install(QStringLiteral("Login=5\n"));
    EXPECT_FALSE(StartDocumentManager(m_link, *m_frame, profile, m_install.path()));
    EXPECT_FALSE(m_link.ManagerConnected());
    EXPECT_FALSE(m_frame->QueryCommand(CMainFrame::kCmdFileOpenSarnet).enabled);
    // A failed sign-in still closes the library that was loaded for it.
    EXPECT_TRUE(Calls().contains(QStringLiteral("Doc_Close")));
}

} // namespace
