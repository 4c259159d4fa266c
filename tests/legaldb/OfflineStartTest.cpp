// The program's start with the local legal database that the profile's setting names: the real
// application object starts, the start-up worker builds the contents page from that installation
// (never from a "norvik.ini" of the working folder), the page opens and the search box comes.
#include "LegalDbTestSupport.h"

#include "app/CGuiAppServices.h"
#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"
#include "app/CSplashWnd.h"
#include "config/CConfig.h"
#include "integrations/views/CWebBrowserDoc.h"
#include "integrations/online/CNorvikWq.h"
#include "integrations/views/CWebBrowserView.h"
#include "legaldb/COffline.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestSupport.h"
#include "widgets/CMFCMenuBarX.h"
#include "widgets/CXEditPrompt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using legaldbtest::CInstall;

namespace {

// A modal box during the start is a failure of this test: its texts are kept and it is closed at
// once, so that a failing start fails at once instead of waiting for an answer nobody gives.
class COfflineStartBoxWatch
{
public:
    COfflineStartBoxWatch()
    {
        m_poll.setInterval(20);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
        m_poll.start();
    }
    const QStringList& Boxes() const { return m_boxes; }

private:
    void Poll()
    {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || !box->isVisible())
            return;
        QStringList texts{box->windowTitle()};
        for (QLabel* label : box->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                texts << label->text();
        m_boxes << texts.join(QStringLiteral(" | "));
        if (auto* dialog = qobject_cast<QDialog*>(box))
            dialog->done(-99);
        else
            box->close();
    }

    QTimer m_poll;
    QStringList m_boxes;
};

TEST(OfflineStart, TheSettingsInstallationGivesTheContentsPageAndTheSearchBox)
{
    CInstall dir;
    legaldbtest::WriteStartInstallation(dir, "install/", "Jogszabalyok",
                                  "1 FEJLEC 0 ~Szerzodesek\r\n"
                                  "1.1 IRAT 0 BERLET.HTM ~Berleti szerzodes minta\r\n"
                                  "1.2 IRAT 0 ADAS.HTM ~Adasveteli szerzodes minta\r\n");
    // The working folder holds an installation of its own, which the program must not take.
    legaldbtest::WriteStartInstallation(dir, "work/decoy/", "Csali", "1 IRAT 0 CSALI.HTM ~Csali irat\r\n");
    dir.Write("work/norvik.ini", QByteArray::fromStdString("[Norvik]\r\nRegdir=" + dir.Path("work/decoy/prog") +
                                                           "\r\nProgdir=" + dir.Path("work/decoy/prog") + "\r\n"));
    // No session bus for the automation service of this start.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    const QString savedWork = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir.Path("work")));
    {
        COfflineStartBoxWatch boxes;
        CGuiAppServices services;
        services.Profile().WriteProfileString(QStringLiteral("LegalDb"), QStringLiteral("IniFolder"),
                                              QString::fromStdString(dir.Path("install/ini")));
        CKvrEditorApp app(services);
        ASSERT_TRUE(app.InitInstance()) << boxes.Boxes().join(u'\n').toStdString();
        auto* frame = qobject_cast<CMainFrame*>(app.MainWindow());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(theConfig.LegalDbFolder(), QString::fromStdString(dir.Path("install/ini/")));

        // The worker's report opens the contents page and brings the search box.
        auto contentsView = [&]() -> CWebBrowserView* {
            for (CWebBrowserView* view : frame->findChildren<CWebBrowserView*>())
                if (view->url().isLocalFile() && view->url().toLocalFile() == theConfig.m_strContentsPage)
                    return view;
            return nullptr;
        };
        auto box = [&] { return frame->MenuBarX()->GetHelpCombobox(); };
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return (contentsView() && box()) || !boxes.Boxes().isEmpty(); }) &&
                    boxes.Boxes().isEmpty())
            << theConfig.m_strContentsPage.toStdString() << "; views: " << [&] {
                   QStringList urls;
                   for (CWebBrowserView* view : frame->findChildren<CWebBrowserView*>())
                       urls << view->url().toString();
                   return urls.join(u' ').toStdString();
               }() << "; search box: " << (box() != nullptr) << "; boxes: " << boxes.Boxes().join(u'\n').toStdString();
        EXPECT_TRUE(theConfig.m_bIndexAvailable);
        EXPECT_TRUE(theOffline.FindInstallation());
        const QByteArray page = testsupport::ReadAll(theConfig.m_strContentsPage);
        EXPECT_TRUE(page.contains("<h1>Jogszabalyok - 2024.03.01</h1>")) << page.toStdString();
        EXPECT_TRUE(page.contains("<a href=\"berlet.htm\">Berleti szerzodes minta</a>"));
        EXPECT_FALSE(page.contains("Csali"));
        EXPECT_TRUE(box()->isEnabled());
        EXPECT_EQ(box()->GetPrompt(), QStringLiteral("Keresés a tartalomjegyzékben"));

        // A word with Enter opens the result page over the installation's documents.
        const int viewsBefore = int(frame->findChildren<CWebBrowserView*>().size());
        box()->PromptEdit()->setFocus();
        QTest::keyClicks(box()->PromptEdit(), QStringLiteral("szerzodes"));
        QTest::keyClick(box()->PromptEdit(), Qt::Key_Return);
        CWebBrowserView* result = nullptr;
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] {
            const QList<CWebBrowserView*> views = frame->findChildren<CWebBrowserView*>();
            result = int(views.size()) > viewsBefore ? views.back() : nullptr;
            return result && result->Document() && !result->Document()->GetPathName().isEmpty();
        }));
        EXPECT_EQ(result->PageState().hitCount, 2);
        const QByteArray results = testsupport::ReadAll(result->Document()->GetPathName());
        EXPECT_TRUE(results.contains("Talált dokumentumok száma: 2 (1-2)")) << results.toStdString();
        EXPECT_TRUE(results.contains("href=\"adas.htm\"") && results.contains("href=\"berlet.htm\""));

        EXPECT_TRUE(boxes.Boxes().isEmpty()) << boxes.Boxes().join(u'\n').toStdString();
        for (CChildFrame* child : frame->Children())
            child->SetCloseWithoutAsking(true);
        app.ExitInstance(0);
    }
    QDir::setCurrent(savedWork);
}


// A named pipe standing in for a file on a share that stopped answering: a reader's open waits
// until the test lets the lines come, or they come by themselves after a while, so a window that
// hangs on it fails the test instead of stopping it. Once the lines come, the name holds an
// ordinary file with them: a pipe cannot give every later open the whole file, and a reader
// that opens the file again (the library reads a description file twice) must not find it
// empty. The pipe keeps a second name, through which the waiting reader is answered.
class CSilentFile
{
public:
    CSilentFile(std::string path, QByteArray lines)
        : m_path(std::move(path)), m_pipe(m_path + ".pipe"), m_lines(std::move(lines))
    {
        m_made = ::unlink(m_path.c_str()) == 0 && ::mkfifo(m_pipe.c_str(), 0600) == 0 &&
                 ::link(m_pipe.c_str(), m_path.c_str()) == 0;
        if (m_made)
            m_writer = std::thread([this] { Serve(); });
    }
    ~CSilentFile()
    {
        m_stop = true;
        Answer();
        // When no reader waits, a reader of our own lets the writer's open through.
        const int reader = ::open(m_pipe.c_str(), O_RDONLY | O_NONBLOCK);
        if (m_writer.joinable())
            m_writer.join();
        if (reader >= 0)
            ::close(reader);
        ::unlink(m_pipe.c_str());
    }
    bool Made() const { return m_made; }
    // A reader waited in the pipe and was answered.
    bool Opened() const { return m_opened; }
    bool AnsweredByItself() const { return m_byItself; }
    void Answer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_answer = true;
        }
        m_wake.notify_all();
    }

private:
    void Serve()
    {
        // A reader gone before the lines are written gives an error here, not the end of the test.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        {
            std::unique_lock lock(m_mutex);
            if (!m_wake.wait_for(lock, std::chrono::seconds(20), [this] { return m_answer; }))
                m_byItself = true;
        }
        // Later opens find the ordinary file.
        const std::string ordinary = m_path + ".new";
        {
            QFile file(QString::fromStdString(ordinary));
            if (file.open(QIODevice::WriteOnly))
                file.write(m_lines);
        }
        ::rename(ordinary.c_str(), m_path.c_str());
        // The reader waiting in the pipe's open (or the test's own at the end) gets the lines and
        // the end of the file.
        const int fd = ::open(m_pipe.c_str(), O_WRONLY);
        if (fd < 0)
            return;
        if (!m_stop)
            m_opened = true;
        [[maybe_unused]] const ssize_t written = ::write(fd, m_lines.constData(), std::size_t(m_lines.size()));
        ::close(fd);
    }

    std::string m_path;
    std::string m_pipe;
    QByteArray m_lines;
    bool m_made = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_answer = false;
    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_byItself{false};
    std::thread m_writer;
};

// The start-up worker builds the contents page from a centre file that does not answer: the
// window goes on handling its events, its command update included, before and after the user
// logs in to the online service, and the page comes once the file answers.
TEST(OfflineStart, ACentreFileThatDoesNotAnswerLeavesTheWindowWorking)
{
    CInstall dir;
    const QByteArray lines = "1 IRAT 0 BERLET.HTM ~Berleti szerzodes minta\r\n";
    legaldbtest::WriteStartInstallation(dir, "install/", "Jogszabalyok", lines);
    CSilentFile centre(dir.Path("install/db05/05cent_irat.mn1"), lines);
    ASSERT_TRUE(centre.Made());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    {
        CGuiAppServices services;
        services.Profile().WriteProfileString(QStringLiteral("LegalDb"), QStringLiteral("IniFolder"),
                                              QString::fromStdString(dir.Path("install/ini")));
        CKvrEditorApp app(services);
        ASSERT_TRUE(app.InitInstance());
        auto* frame = qobject_cast<CMainFrame*>(app.MainWindow());
        ASSERT_NE(frame, nullptr);

        // A timer of the window's thread counts its turns while the worker waits; 25 turns of
        // 40 ms hold several of the window's command updates (every 250 ms).
        int turns = 0;
        QTimer ticker;
        ticker.setInterval(40);
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
        ticker.start();
        const auto turnsGo = [&] {
            const int from = turns;
            testsupport::ProcessEventsUntil([&] { return turns >= from + 25 || centre.AnsweredByItself(); });
            return !centre.AnsweredByItself();
        };
        // The worker tells that it opens the centre file, and waits in the open.
        const auto opening = [&] {
            QString shown;
            if (CSplashThread* splash = app.Splash(); splash && splash->Window())
                shown = splash->Window()->StatusText();
            if (auto* bar = frame->findChild<QStatusBar*>())
                shown += bar->currentMessage();
            return shown.contains(QStringLiteral("Process Center"));
        };
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return opening() || centre.AnsweredByItself(); }) &&
                    !centre.AnsweredByItself())
            << "the window stood still before the worker opened the file";
        EXPECT_TRUE(turnsGo()) << "logged out: the window stood still while the worker waited";
        theNorvikWq.m_loggedIn = true;
        EXPECT_TRUE(turnsGo()) << "logged in: the window stood still while the worker waited";
        theNorvikWq.m_loggedIn = false;
        centre.Answer();

        // The file answers: the contents page opens with its link.
        auto contentsView = [&]() -> CWebBrowserView* {
            for (CWebBrowserView* view : frame->findChildren<CWebBrowserView*>())
                if (view->url().isLocalFile() && view->url().toLocalFile() == theConfig.m_strContentsPage)
                    return view;
            return nullptr;
        };
        EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return contentsView() != nullptr; }));
        EXPECT_TRUE(centre.Opened());
        EXPECT_TRUE(testsupport::ReadAll(theConfig.m_strContentsPage).contains("<a href=\"berlet.htm\">"));
        ticker.stop();
        for (CChildFrame* child : frame->Children())
            child->SetCloseWithoutAsking(true);
        app.ExitInstance(0);
    }
}

// The same with the database description file, which the library reads while the program's
// lock of the legal database is held: logged in, the window's command update asks whether a
// local installation exists, and goes on without waiting for that lock.
TEST(OfflineStart, ADescriptionFileThatDoesNotAnswerLeavesTheWindowWorking)
{
    CInstall dir;
    legaldbtest::WriteStartInstallation(dir, "install/", "Jogszabalyok", "1 IRAT 0 BERLET.HTM ~Berleti szerzodes minta\r\n");
    const std::string description = dir.Path("install/prog/dvddatabase.ini");
    CSilentFile silent(description, testsupport::ReadAll(QString::fromStdString(description)));
    ASSERT_TRUE(silent.Made());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    {
        CGuiAppServices services;
        services.Profile().WriteProfileString(QStringLiteral("LegalDb"), QStringLiteral("IniFolder"),
                                              QString::fromStdString(dir.Path("install/ini")));
        COfflineStartBoxWatch boxes;
        CKvrEditorApp app(services);
        ASSERT_TRUE(app.InitInstance());
        auto* frame = qobject_cast<CMainFrame*>(app.MainWindow());
        ASSERT_NE(frame, nullptr);
        // The worker chooses the local database only while nobody is logged in: the login comes
        // once it waits in the description file.
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return theOffline.InFileRead() || silent.AnsweredByItself(); }) &&
                    !silent.AnsweredByItself())
            << "the worker never read the description file; boxes: " << boxes.Boxes().join(u'\n').toStdString();
        theNorvikWq.m_loggedIn = true;
        int turns = 0;
        QTimer ticker;
        ticker.setInterval(40);
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
        ticker.start();
        testsupport::ProcessEventsUntil([&] { return turns >= 25 || silent.AnsweredByItself(); });
        EXPECT_FALSE(silent.AnsweredByItself()) << "the window stood still while the worker waited";
        theNorvikWq.m_loggedIn = false;
        silent.Answer();
        EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return silent.Opened(); }));
        // The file answers: the worker ends with the contents page (a worker still running at the
        // exit would report to whatever comes after this test).
        EXPECT_TRUE(testsupport::ProcessEventsUntil([&] {
            for (CWebBrowserView* view : frame->findChildren<CWebBrowserView*>())
                if (view->url().isLocalFile() && view->url().toLocalFile() == theConfig.m_strContentsPage)
                    return true;
            return !boxes.Boxes().isEmpty();
        }));
        EXPECT_TRUE(boxes.Boxes().isEmpty()) << boxes.Boxes().join(u'\n').toStdString();
        ticker.stop();
        for (CChildFrame* child : frame->Children())
            child->SetCloseWithoutAsking(true);
        app.ExitInstance(0);
    }
}

} // namespace
