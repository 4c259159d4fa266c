#include "integrations/views/CWebBrowserView.h"

#include "core/KestrinFileSystem/CTargetFile.h"
#include "core/Trace.h"
#include "core/UrlEncoding.h"
#include "integrations/views/CViewFrames.h"
#include "integrations/views/CWebBrowserDoc.h"
#include "integrations/views/IWebViewHost.h"
#include "widgets/CBaseFrame.h"

#include "widgets/CAppPrinter.h"
#include "widgets/ProgramFileDialog.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMdiArea>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStyle>
#include <QTemporaryDir>
#include <QThread>
#include <QWebChannel>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <memory>

namespace {

// The program's click script: runs in its own script world, so page scripts neither see the
// channel nor can call it; only clicks and moves of the user (trusted events) are passed on.
constexpr char kWebViewClickScript[] = R"JS(
(function () {
  if (window.__quillonClicks) return;
  window.__quillonClicks = true;
  new QWebChannel(qt.webChannelTransport, function (channel) {
    var bridge = channel.objects.quillonBridge;
    bridge.channelReady();
    window.addEventListener('click', function (e) {
      if (!e.isTrusted) return;
      for (var el = e.target; el; el = el.parentElement) {
        if (el.tagName && el.tagName.toLowerCase() === 'input' &&
            String(el.type || '').toLowerCase() === 'checkbox') {
          bridge.htmlClicked(String(el.name || ''), !!el.checked);
          break;
        }
      }
    }, true);
    var last = 0;
    window.addEventListener('mousemove', function (e) {
      if (!e.isTrusted) return;
      var now = Date.now();
      if (now - last < 300) return;
      last = now;
      bridge.mouseMove();
    }, true);
  });
})();
)JS";

QString WebViewChannelScript()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString source;
    if (file.open(QIODevice::ReadOnly))
        source = QString::fromUtf8(file.readAll());
    else
        TracePrint(u"qwebchannel.js not found: check boxes are not reported");
    return source + QString::fromUtf8(kWebViewClickScript);
}

// Restores the cursor when the scope ends.
struct WebViewWaitCursor
{
    WebViewWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WebViewWaitCursor() { QApplication::restoreOverrideCursor(); }
    WebViewWaitCursor(const WebViewWaitCursor&) = delete;
    WebViewWaitCursor& operator=(const WebViewWaitCursor&) = delete;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Bridge and page

bool CWebViewBridge::SendsClick(const QString& name)
{
    const QStringList tokens = name.split(u'.', Qt::SkipEmptyParts);
    return tokens.size() >= 2 && tokens[1].toInt() > 0;
}

void CWebViewBridge::htmlClicked(const QString& name, bool checked)
{
    if (SendsClick(name))
        emit checkBoxClicked(name, checked);
}

CWebBrowserPage::CWebBrowserPage(QObject* parent) : QWebEnginePage(parent) {}

bool CWebBrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (m_hook && !m_hook(url, type, isMainFrame))
        return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

// ---------------------------------------------------------------------------------------------
// View

CWebBrowserView::CWebBrowserView(CWebBrowserDoc* document, CBaseFrame* frame, QWidget* parent)
    : QWebEngineView(parent), m_document(document), m_frame(frame), m_router(WebViewHost())
{
    setObjectName(QStringLiteral("WebBrowserView"));
    m_page = new CWebBrowserPage(this);
    setPage(m_page);
    m_page->SetNavigationHook([this](const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame) {
        return OnBeforeNavigate(url, type, isMainFrame);
    });

    m_bridge = new CWebViewBridge(this);
    m_channel = new QWebChannel(this);
    m_channel->registerObject(QStringLiteral("quillonBridge"), m_bridge);
    m_page->setWebChannel(m_channel, QWebEngineScript::ApplicationWorld);
    QWebEngineScript script;
    script.setName(QStringLiteral("quillon-clicks"));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(WebViewChannelScript());
    m_page->scripts().insert(script);

    connect(m_bridge, &CWebViewBridge::checkBoxClicked, this, &CWebBrowserView::OnCheckBoxClicked);
    connect(m_bridge, &CWebViewBridge::mouseMoved, this, &CWebBrowserView::OnMouseMoved);
    connect(this, &QWebEngineView::loadStarted, this, [this] {
        m_loading = true;
        m_bridge->Reset();
    });
    // The end of each load: first the shown document's rights; a page loaded again for them is
    // complete when that load ends.
    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus || OnLoadEnded(info.url()))
            return;
        OnDocumentComplete(info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
    });
    m_frameLink = new CWebBrowserFrame(
        frame, [this] { return m_document ? m_document->FullTitle() : QString(); }, this);
}

CWebBrowserView::~CWebBrowserView()
{
    m_page->SetNavigationHook({});
}

void CWebBrowserView::OnInitialUpdate()
{
    if (m_document && !m_document->GetPathName().isEmpty())
        load(QUrl::fromUserInput(m_document->GetPathName(), QString(), QUrl::AssumeLocalFile));
    // Shown maximised in its tab group; a frame not yet in one is shown by the one that adds it
    // (shown before, it would be a window of its own and upset the group's other windows).
    if (m_frame && m_frame->mdiArea())
        m_frame->showMaximized();
}

void CWebBrowserView::SetPageState(int currentPage, int hitCount)
{
    m_pageState.currentPage = currentPage;
    m_pageState.hitCount = hitCount;
}

bool CWebBrowserView::ShowResultPage(QWidget* view, int hits, bool refreshed)
{
    auto* web = qobject_cast<CWebBrowserView*>(view);
    if (!web)
        return false;
    web->SetPageState(0, hits);
    if (refreshed)
        web->reload();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Navigation

bool CWebBrowserView::IsTrustedLocalPage(const QUrl& url) const
{
    if (!url.isLocalFile())
        return false;
    IWebViewHost* host = WebViewHost();
    if (!host)
        return false;
    const QString own =
        m_document && m_document->GetOrigin() == platform::eDocOriginChild ? m_document->GetPathName() : QString();
    return CWebLinkRouter::IsTrustedSource(url.toString(QUrl::FullyEncoded), host->PageFolders(), own, {});
}

bool CWebBrowserView::IsRestrictedUrl(const QUrl& url) const
{
    return url.isLocalFile() && !IsTrustedLocalPage(url);
}

// Whether a main-frame navigation to the address may put a new document into the frame; the
// others (mail and phone links, schemes the engine hands to other programs) leave the shown
// document where it is. A 204 answer or a download leaves it too: that is only known at the end.
static bool WebViewMayReplaceDocument(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"file" || scheme == u"http" || scheme == u"https" || scheme == u"qrc" || scheme == u"data" ||
           scheme == u"about";
}

void CWebBrowserView::ApplyPageTrust(const QUrl& url, bool restricted)
{
    // A local file the program did not write (a page received from others, a planted .xml with
    // its stylesheet) runs no script and reads neither other files nor remote addresses: it
    // could otherwise read any file of the user and send it away. Its own local images go too.
    // The program's own pages keep script, file access and the channel; remote pages keep script.
    // The settings are the page's: every frame of a restricted page is restricted with it.
    QWebEngineSettings* settings = m_page->settings();
    if (restricted) {
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    } else {
        settings->resetAttribute(QWebEngineSettings::JavascriptEnabled);
        settings->resetAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls);
        settings->resetAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls);
    }
    if (restricted != m_restricted)
        TracePrint(restricted ? u"Page shown without script and file access: %s" : u"Page shown with script: %s",
                   url.toDisplayString());
    m_restricted = restricted;
}

bool CWebBrowserView::OnBeforeNavigate(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame)
{
    // Frames below the main one take the page's settings: never relaxed for them.
    if (!isMainFrame)
        return true;
    const bool follow = DecideNavigation(url, type);
    if (!follow || !WebViewMayReplaceDocument(url))
        return follow;
    // Every page the frame goes on to show, however it came (first load, reload, history, link),
    // gets the rights of its address. Restricting happens at once, so the new document never
    // runs script. Relaxing waits while the shown document is restricted: that document stays
    // in the frame until the new one replaces it, and may never be replaced (a 204 answer, a
    // download, a stopped load); it is relaxed once the load ended with the new document shown
    // (OnLoadEnded).
    const bool restricted = IsRestrictedUrl(url);
    m_pendingUrl = url;
    m_pendingRestricted = m_restricted || restricted;
    if (restricted)
        ApplyPageTrust(url, true);
    return true;
}

bool CWebBrowserView::OnLoadEnded(const QUrl& ended)
{
    const auto same = [](const QUrl& a, const QUrl& b) {
        const auto plain = QUrl::RemoveFragment | QUrl::StripTrailingSlash | QUrl::NormalizePathSegments;
        return a.adjusted(plain) == b.adjusted(plain);
    };
    // An earlier load cut short by the one under way: that one decides when it ends.
    if (!m_pendingUrl.isEmpty() && !same(ended, m_pendingUrl))
        return true;
    // The shown document's rights, whatever the navigation did: one that replaced nothing
    // leaves the old document with its own rights again.
    const QUrl shown = m_page->url();
    const bool loadedRestricted = !m_pendingUrl.isEmpty() && m_pendingRestricted && same(shown, m_pendingUrl);
    m_pendingUrl.clear();
    m_pendingRestricted = false;
    const bool restricted = IsRestrictedUrl(shown);
    ApplyPageTrust(shown, restricted);
    if (!loadedRestricted || restricted)
        return false;
    // A page with rights that came in while the settings were still restricted (after a
    // restricted page) ran without its script: loaded again, it runs from its first line.
    TracePrint(u"Page loaded again with its script: %s", shown.toDisplayString());
    m_pendingUrl = shown;
    triggerPageAction(QWebEnginePage::Reload);
    return true;
}

bool CWebBrowserView::DecideNavigation(const QUrl& url, QWebEnginePage::NavigationType type)
{
    if (!m_followOnce.isEmpty() && url == m_followOnce) {
        m_followOnce.clear();
        return true;
    }
    // The program's own loads (the document's path, reloads, history) are followed.
    if (type != QWebEnginePage::NavigationTypeLinkClicked && type != QWebEnginePage::NavigationTypeOther &&
        type != QWebEnginePage::NavigationTypeRedirect)
        return true;
    IWebViewHost* host = WebViewHost();
    if (!host || !m_document)
        return true;
    WebViewWaitCursor wait;
    const QString own = m_document->GetOrigin() == platform::eDocOriginChild ? m_document->GetPathName() : QString();
    const bool trusted =
        CWebLinkRouter::IsTrustedSource(m_page->url().toString(), host->PageFolders(), own, host->TrustedHosts());
    // The user's click on a link of a local page from elsewhere: the program opens what it names
    // (the page itself may read no file, and the engine would refuse the link with it).
    const CWebLinkDecision decision =
        !trusted && type == QWebEnginePage::NavigationTypeLinkClicked && m_page->url().isLocalFile()
            ? m_router.LocalPageLink(url.toString(QUrl::FullyEncoded), m_page->url().toString(QUrl::FullyEncoded))
            : m_router.BeforeNavigate(url.toString(QUrl::FullyEncoded), trusted, m_pageState, m_document->FullTitle(),
                                      m_document->GetPathName());
    switch (decision.action) {
    case CWebLinkDecision::Follow:
        return true;
    case CWebLinkDecision::Download:
        StartDownload(decision, url);
        return false;
    case CWebLinkDecision::Load: {
        // Loaded by the view once the page's own navigation is refused.
        QPointer<CWebBrowserView> self(this);
        const QUrl address(decision.address);
        QMetaObject::invokeMethod(
            this,
            [self, address] {
                if (self)
                    self->load(address);
            },
            Qt::QueuedConnection);
        return false;
    }
    case CWebLinkDecision::Cancel:
        if (decision.reload)
            // The page file was rewritten: shown again once this navigation is refused.
            QMetaObject::invokeMethod(this, [this] { reload(); }, Qt::QueuedConnection);
        return false;
    }
    return true;
}

void CWebBrowserView::StartDownload(const CWebLinkDecision& decision, const QUrl& original)
{
    IWebViewHost* host = WebViewHost();
    m_downloading = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QPointer<CWebBrowserView> self(this);
    const QString address = decision.address;
    // The download runs on a worker; the result comes back through the view's event queue (or
    // is dropped with the view).
    QThread* worker = QThread::create([self, host, address, decision, original] {
        QString localPath;
        const bool ok = host && host->Download(address, localPath) == 0;
        QMetaObject::invokeMethod(
            qApp,
            [self, ok, localPath, decision, original] {
                QApplication::restoreOverrideCursor();
                if (self)
                    self->OnDownloadDone(ok, localPath, decision, original);
            },
            Qt::QueuedConnection);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void CWebBrowserView::OnDownloadDone(bool ok, const QString& localPath, const CWebLinkDecision& decision,
                                     const QUrl& original)
{
    m_downloading = false;
    if (!ok) {
        // The browser gets the address itself, once.
        TracePrint(u"Download failed: %s", decision.address);
        m_followOnce = original;
        load(original);
        emit downloadFinished(false);
        return;
    }
    const bool opened = m_router.OpenDownloaded(localPath, decision.title, decision.kind) != nullptr;
    emit downloadFinished(opened);
}

void CWebBrowserView::OnDocumentComplete(bool)
{
    m_loading = false;
    IWebViewHost* host = WebViewHost();
    WebViewWaitCursor wait;
    if (host)
        host->SetStatusIdle();
    if (!m_document)
        return;
    const QString decoded = UrlDecode(url().toString(QUrl::FullyEncoded));
    if (decoded.left(5).compare(QStringLiteral("file:"), Qt::CaseInsensitive) != 0) {
        QString title = m_document->FullTitle();
        if (title.isEmpty())
            title = this->title();
        if (title.isEmpty())
            title = url().toDisplayString();
        m_document->SetTitle(title);
    } else {
        QString title;
        CWebLinkRouter::LocalPathOfUrl(decoded, &title);
        if (!title.isEmpty())
            m_document->SetTitle(title);
    }
    if (m_frameLink->IsActive() || !m_frame)
        m_frameLink->ShowCaption();
    if (m_frame)
        m_frame->setWindowTitle(m_document->GetTitle());
}

// ---------------------------------------------------------------------------------------------
// Clicks on the page

void CWebBrowserView::OnCheckBoxClicked(const QString& name, bool checked)
{
    WebViewWaitCursor wait;
    if (m_document)
        if (platform::CHtmlChildParent* parent = m_document->HtmlParent())
            parent->OnHtmlClicked(name, checked);
}

void CWebBrowserView::OnMouseMoved()
{
    if (!m_frame)
        return;
    QMdiArea* area = m_frame->mdiArea();
    if (area && area->activeSubWindow() != m_frame)
        area->setActiveSubWindow(m_frame);
}

// ---------------------------------------------------------------------------------------------
// Commands

bool CWebBrowserView::UpdateCommand(int id, bool& enabled) const
{
    QWebEngineHistory* history = m_page->history();
    switch (id) {
    case kCmdContents:
        enabled = history->canGoBack() || history->canGoForward();
        return true;
    case kCmdBack:
        enabled = history->canGoBack();
        return true;
    case kCmdForward:
        enabled = history->canGoForward();
        return true;
    case kCmdStop:
        enabled = m_loading || m_downloading;
        return true;
    case kCmdRefresh:
    case kCmdFileSaveAs:
    case kCmdPrint:
    case kCmdPrintPreview:
        enabled = true;
        return true;
    case kCmdFileSave:
        enabled = false;
        return true;
    case kCmdRebuildContents:
        enabled = WebViewHost() && WebViewHost()->IsOnline();
        return true;
    default:
        return false;
    }
}

bool CWebBrowserView::OnCommand(int id)
{
    bool enabled = false;
    if (!UpdateCommand(id, enabled))
        return false;
    if (!enabled)
        return true;
    switch (id) {
    case kCmdContents: {
        CTraceScope scope(u"CWebBrowserView::OnContents");
        if (m_document && !m_document->GetPathName().isEmpty())
            load(QUrl::fromUserInput(m_document->GetPathName(), QString(), QUrl::AssumeLocalFile));
        break;
    }
    case kCmdBack: {
        CTraceScope scope(u"CWebBrowserView::OnBack");
        back();
        break;
    }
    case kCmdForward: {
        CTraceScope scope(u"CWebBrowserView::OnForward");
        forward();
        break;
    }
    case kCmdStop: {
        CTraceScope scope(u"CWebBrowserView::OnStop");
        stop();
        break;
    }
    case kCmdRefresh: {
        CTraceScope scope(u"CWebBrowserView::OnRefresh");
        reload();
        break;
    }
    case kCmdFileSaveAs: {
        CTraceScope scope(u"CWebBrowserView::OnFileSaveAs");
        OnSaveAs();
        break;
    }
    case kCmdPrint: {
        CTraceScope scope(u"CWebBrowserView::OnFilePrint");
        OnPrint(false);
        break;
    }
    case kCmdPrintPreview: {
        CTraceScope scope(u"CWebBrowserView::OnFilePrintPreview");
        OnPrint(true);
        break;
    }
    case kCmdRebuildContents: {
        CTraceScope scope(u"CWebBrowserView::OnRebuildContents");
        OnRebuildContents();
        break;
    }
    default:
        break;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Right-click menu

void CWebBrowserView::contextMenuEvent(QContextMenuEvent* event)
{
    // The engine's own menu is English and offers items that do nothing here; this one runs
    // the view's commands, as their menu items do.
    struct MenuItem
    {
        int id;
        const char16_t* text;
        QStyle::StandardPixmap icon;
    };
    static const MenuItem items[] = {
        {kCmdBack, u"&Vissza", QStyle::SP_ArrowBack},
        {kCmdForward, u"&Előre", QStyle::SP_ArrowForward},
        {kCmdRefresh, u"&Frissítés", QStyle::SP_BrowserReload},
        {kCmdPrint, u"&Nyomtatás...", QStyle::SP_CustomBase},
    };
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("WebBrowserContextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const MenuItem& item : items) {
        if (item.id == kCmdPrint)
            menu->addSeparator();
        // Printing has no picture of the style's own: the desktop theme's, when it has one.
        const QIcon icon = item.id == kCmdPrint ? QIcon::fromTheme(QStringLiteral("document-print"))
                                                : style()->standardIcon(item.icon);
        QAction* action = menu->addAction(icon, QString::fromUtf16(item.text));
        bool enabled = false;
        UpdateCommand(item.id, enabled);
        action->setEnabled(enabled);
        action->setData(item.id);
        // The menu is the view's child and the view is the connection's context: the action
        // never fires for a view that is gone.
        connect(action, &QAction::triggered, this, [this, id = item.id] { OnCommand(id); });
    }
    menu->popup(event->globalPos());
    event->accept();
}

void CWebBrowserView::OnRebuildContents()
{
    IWebViewHost* host = WebViewHost();
    if (!host)
        return;
    host->CreateSplash();
    bool ok = false;
    {
        WebViewWaitCursor wait;
        ok = host->RebuildContents();
    }
    if (ok) {
        host->SetStatusText(QStringLiteral("Index frissítése"));
        reload();
    }
    host->CloseSplash();
    if (!ok)
        host->ShowMessage(QStringLiteral("Az index frissítése nem sikerült!"), QString());
}

void CWebBrowserView::OnSaveAs()
{
    QString name = m_document ? m_document->GetTitle() : QString();
    if (name.isEmpty())
        name = QStringLiteral("oldal");
    const QString path = ProgramSaveFileDialog(this, QStringLiteral("Mentés másként"), name + QStringLiteral(".html"),
                                               QStringLiteral("Weblap (*.html *.htm);;Webarchívum (*.mht)"), {});
    if (path.isEmpty())
        return;
    // The engine writes the page into a private folder; the program's one writer then puts it in
    // place (a new file renamed onto the name, never through a link planted there).
    auto folder = std::make_shared<QTemporaryDir>();
    if (!folder->isValid())
        return;
    const QString temporary = folder->filePath(QStringLiteral("oldal.") + QFileInfo(path).suffix());
    QWebEngineProfile* profile = page()->profile();
    auto requested = std::make_shared<QMetaObject::Connection>();
    *requested = connect(profile, &QWebEngineProfile::downloadRequested, this,
                         [this, requested, folder, temporary, path](QWebEngineDownloadRequest* download) {
        if (!download->isSavePageDownload() ||
            QDir(download->downloadDirectory()).filePath(download->downloadFileName()) != temporary)
            return;
        disconnect(*requested);
        connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, download, folder, temporary, path] {
            if (!download->isFinished())
                return;
            QString error;
            QFile written(temporary);
            if (download->state() != QWebEngineDownloadRequest::DownloadCompleted || !written.open(QIODevice::ReadOnly))
                error = download->interruptReasonString();
            else if (WriteFileSafely(path, written.readAll(), error))
                return;
            TracePrint(u"CWebBrowserView: the page was not saved: %s", error);
            if (IWebViewHost* host = WebViewHost())
                host->ShowMessage(QStringLiteral("A weblap mentése nem sikerült!"), error);
        });
    });
    page()->save(temporary, path.endsWith(QStringLiteral(".mht"), Qt::CaseInsensitive)
                                ? QWebEngineDownloadRequest::MimeHtmlSaveFormat
                                : QWebEngineDownloadRequest::SingleHtmlSaveFormat);
}

bool CWebBrowserView::PrintTo(QPrinter* printer)
{
    if (!printer)
        return false;
    bool result = false;
    QEventLoop loop;
    auto connection = connect(this, &QWebEngineView::printFinished, &loop, [&](bool ok) {
        result = ok;
        loop.quit();
    });
    print(printer);
    loop.exec();
    disconnect(connection);
    return result;
}

void CWebBrowserView::OnPrint(bool preview)
{
    QPrinter printer(QPrinter::HighResolution);
    AppPrinter::ApplyTo(printer);
    if (preview) {
        QPrintPreviewDialog dialog(&printer, this);
        connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintTo(p); });
        dialog.exec();
        return;
    }
    QPrintDialog dialog(&printer, this);
    if (AppPrinter::ExecDialog(dialog))
        PrintTo(&printer);
}
