// The web-browser view's right-click menu: the view's own commands in Hungarian, each doing what
// its menu command does.

#include "integrations/views/CWebBrowserDoc.h"
#include "integrations/views/CWebBrowserView.h"
#include "tests/integrations/views/FakeWebViewHost.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QUrl>

using viewstest::FakeWebViewHost;

namespace {

class WebViewMenuTest : public ::testing::Test
{
protected:
    WebViewMenuTest() : temp(folder.Path(QString()) + u'/'), host(temp) {}
    ~WebViewMenuTest() override { delete view; }

    // The view over the first page, then the second page loaded: one step back is possible.
    void OpenTwoPages()
    {
        first = folder.Write(QStringLiteral("elso.html"), "<html><body><h1>Első</h1></body></html>");
        second = folder.Write(QStringLiteral("masodik.html"), "<html><body><h1>Második</h1></body></html>");
        doc = std::make_unique<CWebBrowserDoc>();
        doc->SetOrigin(12011);
        doc->OnOpenDocument(first);
        doc->SetTitle(QStringLiteral("Első"));
        view = new CWebBrowserView(doc.get(), nullptr);
        view->resize(800, 600);
        view->show();
        QObject::connect(view, &QWebEngineView::loadFinished, [this] { ++loads; });
        view->OnInitialUpdate();
        ASSERT_TRUE(testsupport::ProcessEventsUntil([this] { return loads == 1; }));
        view->load(QUrl::fromLocalFile(second));
        ASSERT_TRUE(testsupport::ProcessEventsUntil([this] { return loads == 2; }));
    }

    QMenu* Menu() const { return view->findChild<QMenu*>(QStringLiteral("WebBrowserContextMenu")); }
    // The view's widget that takes the mouse input.
    QWidget* Target() const { return view->focusProxy() ? view->focusProxy() : view; }
    // The context-menu event as the engine hands it to the view after a right click in the page
    // (the view swallows such events sent to it directly and waits for the engine's request).
    void RightClickEvent()
    {
        struct Handler : CWebBrowserView
        {
            using CWebBrowserView::contextMenuEvent;
        };
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(100, 100), view->mapToGlobal(QPoint(100, 100)));
        (view->*&Handler::contextMenuEvent)(&event);
        EXPECT_TRUE(event.isAccepted());
    }

    testsupport::CTempFolder folder;
    QString temp;
    FakeWebViewHost host;
    std::unique_ptr<CWebBrowserDoc> doc;
    CWebBrowserView* view = nullptr;
    QString first;
    QString second;
    int loads = 0;
};

TEST_F(WebViewMenuTest, RightClickShowsTheViewsCommandsAndBackGoesBack)
{
    OpenTwoPages();
    RightClickEvent();
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return Menu() && Menu()->isVisible(); }));
    QMenu* menu = Menu();
    QStringList texts;
    QList<bool> enabled;
    QAction* back = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        texts << action->text();
        enabled << action->isEnabled();
        if (action->text() == QStringLiteral("&Vissza"))
            back = action;
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("&Vissza"), QStringLiteral("&Előre"), QStringLiteral("&Frissítés"),
                                  QStringLiteral("&Nyomtatás...")}));
    // Back as the browser allows, forward not yet; refresh and print always.
    EXPECT_EQ(enabled, (QList<bool>{true, false, true, true}));

    ASSERT_NE(back, nullptr);
    back->trigger();
    menu->close();
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return loads == 3; }));
    EXPECT_EQ(view->url(), QUrl::fromLocalFile(first));
    // The menu deletes itself once closed; the next one offers forward.
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return Menu() == nullptr;
    }));
    RightClickEvent();
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return Menu() && Menu()->isVisible(); }));
    menu = Menu();
    const QList<QAction*> actions = menu->actions();
    ASSERT_GE(actions.size(), 2);
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isEnabled());
    menu->close();
}

TEST_F(WebViewMenuTest, ARightClickOnThePageOpensTheSameMenu)
{
    OpenTwoPages();
    // The engine's own request (a right click inside the page) reaches the same menu.
    QTest::mouseClick(Target(), Qt::RightButton, {}, QPoint(200, 200));
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return Menu() && Menu()->isVisible(); }));
    EXPECT_EQ(Menu()->actions().first()->text(), QStringLiteral("&Vissza"));
    Menu()->close();
}

} // namespace
