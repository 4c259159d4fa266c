#pragma once

// The web-browser view: a Qt WebEngine view on a page of ours. Before the browser follows a link
// the link router may take it over (result pages, downloads, forms); after a page loaded the
// title and caption follow it; check-box clicks of a form's data page reach the form through a
// web channel bound to a script world of its own.

#include "integrations/views/CWebLinkRouter.h"

#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>

class CBaseFrame;
class CWebBrowserFrame;
class CWebBrowserDoc;
class QPrinter;
class QWebChannel;

// What page scripts of the program's own world call (the click script).
class CWebViewBridge : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Whether a check box of that name sends its click: "section.n" with n > 0.
    static bool SendsClick(const QString& name);
    // Whether the click script of the shown page has connected.
    bool IsConnected() const { return m_connected; }
    void Reset() { m_connected = false; }
signals:
    void checkBoxClicked(const QString& name, bool checked);
    void mouseMoved();
public slots:
    void htmlClicked(const QString& name, bool checked);
    void mouseMove() { emit mouseMoved(); }
    void channelReady() { m_connected = true; }

private:
    bool m_connected = false;
};

class CWebBrowserPage : public QWebEnginePage
{
    Q_OBJECT
public:
    using NavigationHook = std::function<bool(const QUrl& url, NavigationType type, bool isMainFrame)>;
    explicit CWebBrowserPage(QObject* parent = nullptr);
    void SetNavigationHook(NavigationHook hook) { m_hook = std::move(hook); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    NavigationHook m_hook;
};

class CWebBrowserView : public QWebEngineView
{
    Q_OBJECT
public:
    // Command ids of the view.
    enum Command : int {
        kCmdContents = 32891,
        kCmdBack = 32892,
        kCmdForward = 32893,
        kCmdStop = 32894,
        kCmdRefresh = 32895,
        kCmdRebuildContents = 33207,
        kCmdFileSave = 57603,
        kCmdFileSaveAs = 57604,
        kCmdPrint = 57607,
        kCmdPrintPreview = 57609,
    };

    // The view of the document in the frame (neither owned); frame may be null (tests).
    CWebBrowserView(CWebBrowserDoc* document, CBaseFrame* frame, QWidget* parent = nullptr);
    ~CWebBrowserView() override;

    // Navigates to the document's path (when set) and maximises the frame.
    void OnInitialUpdate();
    // Runs a command of the view; false when it is not one of the view's.
    bool OnCommand(int id);
    // The update rule of a command; false when it is not one of the view's.
    bool UpdateCommand(int id, bool& enabled) const;

    // The result page shown: set by the main frame's search, changed by result-page links.
    const CWebPageState& PageState() const { return m_pageState; }
    void SetPageState(int currentPage, int hitCount);
    // A search opened (refreshed = false) or rewrote (true) this result page: page 0 of hits,
    // reloaded when rewritten. False when the widget is no web-browser view.
    static bool ShowResultPage(QWidget* view, int hits, bool refreshed);

    CWebBrowserDoc* Document() const { return m_document; }
    CWebViewBridge* Bridge() const { return m_bridge; }
    bool IsLoading() const { return m_loading; }
    bool IsDownloading() const { return m_downloading; }
    // Prints the shown page (waits until the engine has printed); false on failure.
    bool PrintTo(QPrinter* printer);

    // The navigation decision (public for the page; tests call it too). A main-frame navigation
    // that goes ahead and may replace the document restricts the page at once for a restricted
    // address; rights are given back only once a new document is shown (see OnLoadEnded).
    bool OnBeforeNavigate(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame);
    // Whether the page runs restricted (no script, no file or remote access): the shown page, or
    // the one loading, is a local file outside the program's page folders and not the
    // document's own data page; also while a page with rights loads after a restricted one.
    bool IsRestricted() const { return m_restricted; }

signals:
    // A link download ended (ok: the document was opened).
    void downloadFinished(bool ok);

protected:
    // The right-click menu: the view's own commands (Vissza, Előre, Frissítés, Nyomtatás) in
    // place of the engine's menu; it pops up and deletes itself when closed.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool DecideNavigation(const QUrl& url, QWebEnginePage::NavigationType type);
    // A local file in one of the host's page folders or the child's own data page; false
    // without a host.
    bool IsTrustedLocalPage(const QUrl& url) const;
    // A local file that is no trusted page: shown without script, file or remote access.
    bool IsRestrictedUrl(const QUrl& url) const;
    // Sets the page's settings for a restricted or a trusted document at url.
    void ApplyPageTrust(const QUrl& url, bool restricted);
    // At the end of the load of ended: the shown document's rights again. True when the page is
    // not complete yet: the load was cut short by another one under way, or the page is being
    // loaded again to run its script (it came while the settings were restricted).
    bool OnLoadEnded(const QUrl& ended);
    void OnDocumentComplete(bool ok);
    void OnCheckBoxClicked(const QString& name, bool checked);
    void OnMouseMoved();
    void StartDownload(const CWebLinkDecision& decision, const QUrl& original);
    void OnDownloadDone(bool ok, const QString& localPath, const CWebLinkDecision& decision, const QUrl& original);
    void OnRebuildContents();
    void OnSaveAs();
    void OnPrint(bool preview);

    CWebBrowserDoc* m_document;
    QPointer<CBaseFrame> m_frame;
    CWebBrowserPage* m_page = nullptr;
    QWebChannel* m_channel = nullptr;
    CWebViewBridge* m_bridge = nullptr;
    CWebLinkRouter m_router;
    CWebPageState m_pageState;
    bool m_loading = false;
    bool m_downloading = false;
    bool m_restricted = false;
    // The last main-frame navigation that may replace the document, and whether the settings
    // were restricted while it loaded.
    QUrl m_pendingUrl;
    bool m_pendingRestricted = false;
    CWebBrowserFrame* m_frameLink = nullptr;
    // An address the browser follows once without asking the router (a failed download).
    QUrl m_followOnce;
};
