// The web-browser and PDF views in the main frame: their documents and views for templates 137,
// 203 and 204, their commands on the menu and the "IE Toolbar", and the host through which the
// views reach the frame, the application, the online client and the installed legal database.
#include "app/CMainFrame.h"

#include "app/CAppSettings.h"
#include "app/CKvrEditorApp.h"
#include "config/CConfig.h"
#include "config/KvrCommonTable.h"
#include "core/Trace.h"
#include "integrations/http/DownloadFile.h"
#include "integrations/http/OnlineUpdate.h"
#include "integrations/online/CNorvikWq.h"
#include "integrations/views/CAdobeReaderView.h"
#include "integrations/views/CWebBrowserDoc.h"
#include "integrations/views/CWebBrowserView.h"
#include "integrations/views/IWebViewHost.h"
#include "legaldb/COffline.h"
#include "pages/FormGlobals.h"
#include "platform/AppServices.h"
#include "platform/ProfileStore.h"
#include "widgets/CMFCCaptionBarX.h"

#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace {

// The hosts whose pages may make the program act: the "WebLinkHosts" setting of
// "LocalSettings3" (comma-separated), else the online service's and the update server's.
QStringList MainFrameViewsTrustedHosts(platform::CProfileStore* profile)
{
    const QString stored = profile ? profile->GetProfileString(CAppSettings::Section(), QStringLiteral("WebLinkHosts"))
                                   : QString();
    QStringList hosts;
    if (!stored.trimmed().isEmpty()) {
        for (const QString& host : stored.split(u',', Qt::SkipEmptyParts))
            if (!host.trimmed().isEmpty())
                hosts << host.trimmed().toLower();
        return hosts;
    }
    for (QString server : {theNorvikWq.m_server, OnlineUpdateServer()}) {
        if (!server.contains(QStringLiteral("://")))
            server.prepend(QStringLiteral("https://"));
        const QString host = QUrl(server).host().toLower();
        if (!host.isEmpty() && !hosts.contains(host))
            hosts << host;
    }
    return hosts;
}

// The address a link of the program's pages is fetched from: over https only. "www." addresses
// and plain-http ones are asked for over https (a download over http could be changed on the
// way); when that fails the browser is given the link as the page had it.
QString MainFrameSecureAddress(const QString& url)
{
    if (url.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive))
        return QStringLiteral("https://") + url.mid(7);
    if (!url.contains(QStringLiteral("://")))
        return QStringLiteral("https://") + url;
    return url;
}

class MainFrameWebHost final : public QObject, public IWebViewHost
{
public:
    using MessageBox = std::function<void(const QString& mainInstruction, const QString& content)>;
    using HostList = std::function<QStringList()>;
    MainFrameWebHost(CMainFrame* frame, MessageBox message, HostList hosts)
        : QObject(frame), m_frame(frame), m_message(std::move(message)), m_hosts(std::move(hosts))
    {
    }
    ~MainFrameWebHost() override
    {
        if (WebViewHost() == this)
            SetWebViewHost(nullptr);
    }

    platform::CDocument* FileOpen(const QString& path, const QString& title, int origin) override
    {
        return m_frame->FileOpen(path, title, origin);
    }
    void AddTempFile(const QString& path) override
    {
        if (CKvrEditorApp* app = CKvrEditorApp::Instance())
            app->AddTempFile(path);
        else if (platform::AppServices())
            platform::AppServices()->AddTempFile(path);
    }
    QStringList PageFolders() const override { return {theConfig.m_strTempDir, CMainFrame::WorkingFolder()}; }
    void SetCaption(const QString& text) override { m_frame->SetTextAndRedraw(text, Qt::AlignHCenter); }
    bool IsActiveFrame(const QWidget* frame) const override
    {
        return frame && m_frame->ActiveChild() == frame;
    }
    void RemoveCaptionButton() override
    {
        if (CMFCCaptionBarX* bar = m_frame->CaptionBar(); bar && bar->HasButton())
            bar->RemoveButtonAndRedraw();
    }
    void SetStatusText(const QString& text) override
    {
        if (CKvrEditorApp* app = CKvrEditorApp::Instance())
            app->SetStatusText(text);
    }
    void SetStatusIdle() override { SetStatusText(QStringLiteral("Kész")); }
    void CreateSplash() override
    {
        if (CKvrEditorApp* app = CKvrEditorApp::Instance())
            app->CreateSplash();
    }
    void CloseSplash() override
    {
        if (CKvrEditorApp* app = CKvrEditorApp::Instance())
            app->CloseSplash();
    }
    void ShowMessage(const QString& mainInstruction, const QString& content) override
    {
        m_message(mainInstruction, content);
    }
    bool DesignerMode() const override { return g_bDesignerMode; }
    bool WordAvailable() const override
    {
        CKvrEditorApp* app = CKvrEditorApp::Instance();
        return theConfig.m_bWordAvailable && app && app->Settings().Flag(CAppSettings::optEmbeddingWord);
    }
    bool IsOnline() const override { return theNorvikWq.m_loggedIn; }
    QStringList TrustedHosts() const override { return m_hosts(); }
    int Download(const QString& url, QString& localPath) override
    {
        return DownloadFile(MainFrameSecureAddress(url), localPath, theConfig.m_strTempDir, 60);
    }
    int BuildResultPage(const QString& term, int page, const QString& path) override
    {
        return theNorvikWq.m_loggedIn ? theNorvikWq.GetTextResults(term, page, nullptr, path)
                                      : theOffline.MakeSearchHtml(term, page, nullptr, path);
    }
    bool LookupForm(const QString& name, QString& description, int& dbId) override
    {
        try {
            CDokuTbl table(theConfig.m_DefinitionsDb.getHandle());
            if (!table.open(sql::Filter::Equals(QStringLiteral("Name"), name)) || table.recordCount() < 1)
                return false;
            table.getRecord(0);
            description = table.m_Description;
            dbId = table.m_DbId;
            return true;
        } catch (const std::exception& error) {
            TracePrint(u"Documents row of %s not read: %S", name, QByteArray(error.what()));
            return false;
        }
    }
    int FetchForm(QString& name, int dbId, QString& errorText) override
    {
        if (theNorvikWq.m_loggedIn)
            return theNorvikWq.GetFile(name, dbId, errorText);
        return theOffline.ExportDocument(name, dbId);
    }
    // The search box follows the rebuilt rows (it comes, or goes when none are left).
    bool RebuildContents() override
    {
        const bool rebuilt = RebuildContentsRows();
        m_frame->UpdateCaptionAndSearchBox();
        return rebuilt;
    }
    bool RebuildContentsRows()
    {
        if (!theNorvikWq.m_loggedIn)
            return theOffline.ProcessIndexHtml();
        // The cached contents blocks go (the folder stays), so every block is asked again.
        const QString cache = theNorvikWq.m_centersFolder;
        if (!cache.isEmpty() && QFileInfo(cache).isDir()) {
            QDir dir(cache);
            for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
                if (entry.isDir() && !entry.isSymLink())
                    QDir(entry.absoluteFilePath()).removeRecursively();
                else
                    QFile::remove(entry.absoluteFilePath());
            }
        }
        return theNorvikWq.ProcessIndexHtml();
    }

private:
    CMainFrame* m_frame;
    MessageBox m_message;
    HostList m_hosts;
};

// The view of a child when it is one of ours.
CWebBrowserView* MainFrameWebViewOf(CChildFrame* child)
{
    return child ? qobject_cast<CWebBrowserView*>(child->ViewWidget()) : nullptr;
}

CAdobeReaderView* MainFramePdfViewOf(CChildFrame* child)
{
    return child ? qobject_cast<CAdobeReaderView*>(child->ViewWidget()) : nullptr;
}

} // namespace

void CMainFrame::InstallViews()
{
    SetWebViewHost(new MainFrameWebHost(
        this, [this](const QString& main, const QString& content) { ShowErrorBox(main, content); },
        [this] { return MainFrameViewsTrustedHosts(Profile()); }));

    SetDocumentFactory(kTplPdf, [](int, int, const QString&) -> std::unique_ptr<platform::CDocument> {
        return std::make_unique<CAdobeReaderDoc>();
    });
    for (int tpl : {kTplWeb, kTplWebChild})
        SetDocumentFactory(tpl, [](int, int, const QString&) -> std::unique_ptr<platform::CDocument> {
            return std::make_unique<CWebBrowserDoc>();
        });
    SetViewFactory(kTplPdf, [this](CChildFrame* child) -> QWidget* {
        auto* view = new CAdobeReaderView(dynamic_cast<CAdobeReaderDoc*>(child->Document()), child);
        if (!view->HasViewer()) {
            delete view;
            ShowErrorBox(QString::fromUtf16(CAdobeReaderView::kNoViewer));
            QTimer::singleShot(0, child, [child] { child->close(); });
            return nullptr;
        }
        // The window in front before this one opened (the new one is not among the tabs yet).
        const QPointer<CChildFrame> previous = ActiveChild();
        if (!view->OnInitialUpdate() && (view->PasswordRefused() || view->OpenCancelled() || view->Rejected())) {
            // "Mégse" in the password question or while the file was prepared, or a file refused:
            // the document's window goes, and the tab that was in front comes back to the front.
            delete view;
            QTimer::singleShot(0, child, [this, child, previous] {
                child->close();
                if (previous && previous != child)
                    ActivateChild(previous);
            });
            return nullptr;
        }
        return view;
    });
    for (int tpl : {kTplWeb, kTplWebChild})
        SetViewFactory(tpl, [](CChildFrame* child) -> QWidget* {
            auto* view = new CWebBrowserView(dynamic_cast<CWebBrowserDoc*>(child->Document()), child);
            view->OnInitialUpdate();
            return view;
        });

    // The views' commands, before the frame's own.
    AddCommandTarget([this](int id) {
        if (CWebBrowserView* web = MainFrameWebViewOf(ActiveChild()))
            return web->OnCommand(id);
        if (CAdobeReaderView* pdf = MainFramePdfViewOf(ActiveChild()))
            return pdf->OnCommand(id);
        return false;
    });
    AddUpdateTarget([this](int id, CommandState& state) {
        bool enabled = false;
        bool known = false;
        if (CWebBrowserView* web = MainFrameWebViewOf(ActiveChild()))
            known = web->UpdateCommand(id, enabled);
        else if (CAdobeReaderView* pdf = MainFramePdfViewOf(ActiveChild()))
            known = pdf->UpdateCommand(id, enabled);
        // The browser's own commands are off without a browser.
        if (!known && ((id >= CWebBrowserView::kCmdBack && id <= CWebBrowserView::kCmdRefresh) ||
                       id == CWebBrowserView::kCmdRebuildContents)) {
            known = true;
            enabled = false;
        }
        if (known)
            state.enabled = enabled;
        return known;
    });

    // The browser's commands: on the "IE Toolbar" and in the view menu.
    struct ViewsCommand
    {
        int id;
        const char16_t* text;
        QStyle::StandardPixmap icon;
    };
    const ViewsCommand commands[] = {
        {CWebBrowserView::kCmdBack, u"&Vissza", QStyle::SP_ArrowBack},
        {CWebBrowserView::kCmdForward, u"&Előre", QStyle::SP_ArrowForward},
        {CWebBrowserView::kCmdStop, u"&Leállítás", QStyle::SP_BrowserStop},
        {CWebBrowserView::kCmdRefresh, u"&Frissítés", QStyle::SP_BrowserReload},
    };
    // In the view menu they stand in a submenu of their own, where each keeps its letter: in the
    // view menu itself the frame's items have V, E, L and F.
    QMenu* viewMenu = nullptr;
    if (QMenuBar* bar = menuBar())
        if (QMenu* view = bar->findChild<QMenu*>(QStringLiteral("MenuNézet"))) {
            view->addSeparator();
            viewMenu = view->addMenu(QStringLiteral("&Böngésző"));
            viewMenu->setObjectName(QStringLiteral("MenuBöngésző"));
            connect(viewMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
        }
    for (const ViewsCommand& command : commands) {
        QAction* action = MakeAction(command.id, QString::fromUtf16(command.text));
        action->setIcon(style()->standardIcon(command.icon));
        action->setToolTip(QString(QString::fromUtf16(command.text)).remove(u'&'));
        if (viewMenu)
            viewMenu->addAction(action);
        if (m_ieBar && command.id != CWebBrowserView::kCmdRefresh)
            m_ieBar->addAction(action);
    }
    QAction* rebuild = MakeAction(CWebBrowserView::kCmdRebuildContents, QStringLiteral("&Tartalomjegyzék újragenerálása"));
    if (viewMenu)
        viewMenu->addAction(rebuild);
    if (m_ieBar) {
        // The refresh button drops down the rebuild of the contents and its refresh.
        auto* menu = new QMenu(m_ieBar);
        menu->setObjectName(QStringLiteral("MenuContentsRefresh"));
        menu->addAction(rebuild);
        QAction* refresh = Action(CWebBrowserView::kCmdRefresh);
        auto* again = menu->addAction(QStringLiteral("Tartalomjegyzék &frissítése"));
        connect(again, &QAction::triggered, refresh, &QAction::trigger);
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
        auto* button = new QToolButton(m_ieBar);
        button->setObjectName(QStringLiteral("ButtonRefresh"));
        button->setDefaultAction(refresh);
        button->setMenu(menu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
        m_ieBar->addWidget(button);
    }
    UpdateCommandUI();
}

void CMainFrame::RefreshChild(CChildFrame* child)
{
    if (CWebBrowserView* web = MainFrameWebViewOf(child))
        web->reload();
}
