// The program's start with the local legal database that the profile's setting names: the real
// application object starts, the start-up worker builds the contents page from that installation
// (never from a "norvik.ini" of the working folder), the page opens and the search box comes.
#include "LegalDbTestSupport.h"

#include "app/CGuiAppServices.h"
#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"
#include "config/CConfig.h"
#include "integrations/views/CWebBrowserDoc.h"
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
#include <QTest>
#include <QTimer>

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

// One installation: "norvik.ini" in ini/, the description file in prog/, one database in db05/
// whose centre file lists the given lines.
void OfflineStartWriteInstallation(const CInstall& dir, const std::string& root, const QByteArray& name,
                                   const QByteArray& centre)
{
    dir.Write(root + "ini/norvik.ini", QByteArray::fromStdString("[Norvik]\r\nRegdir=" + dir.Path(root + "prog") +
                                                                 "\r\nProgdir=" + dir.Path(root + "prog") + "\r\n"));
    dir.Write(root + "prog/dvddatabase.ini",
              QByteArray::fromStdString("TMPDIR=" + dir.Path(root + "tmp/") + "\r\nDATABASENO=5\r\nDATABASENAME=") + name +
                  QByteArray::fromStdString("\r\nCIMDIR=" + dir.Path(root + "db05/") + "\r\n"));
    dir.Write(root + "db05/05cimmut.mn1", legaldbtest::TitleHeader(75, 10) + "titles\r\n");
    dir.Write(root + "db05/05datum.dat", "2024.03.01#release\r\n");
    dir.Write(root + "db05/05cent_irat.mn1", centre);
}

TEST(OfflineStart, TheSettingsInstallationGivesTheContentsPageAndTheSearchBox)
{
    CInstall dir;
    OfflineStartWriteInstallation(dir, "install/", "Jogszabalyok",
                                  "1 FEJLEC 0 ~Szerzodesek\r\n"
                                  "1.1 IRAT 0 BERLET.HTM ~Berleti szerzodes minta\r\n"
                                  "1.2 IRAT 0 ADAS.HTM ~Adasveteli szerzodes minta\r\n");
    // The working folder holds an installation of its own, which the program must not take.
    OfflineStartWriteInstallation(dir, "work/decoy/", "Csali", "1 IRAT 0 CSALI.HTM ~Csali irat\r\n");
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
            << theConfig.m_strContentsPage.toStdString() << "; boxes: " << boxes.Boxes().join(u'\n').toStdString();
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

} // namespace
