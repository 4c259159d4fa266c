#pragma once

// The decisions of the web-browser view before it follows a link: result-page links rebuild the
// result page, links to forms and documents are downloaded or fetched and opened as program
// documents, everything else is left to the browser. Headless: it acts through IWebViewHost,
// and the view runs the one slow step (the download) on a worker.

#include <QString>
#include <QStringList>

class IWebViewHost;

namespace platform {
class CDocument;
}

// The result page a view shows: page index (-1 none) and the search's hit count (-1 none).
struct CWebPageState
{
    int currentPage = -1;
    int hitCount = -1;
};

struct CWebLinkDecision
{
    // Load: the view loads the address itself (the page's own navigation is refused).
    enum Action { Follow, Cancel, Download, Load };
    Action action = Follow;
    // Download: the lower-cased address, the title after '?' and the document kind.
    QString address;
    QString title;
    int kind = 0;
    // The result page was rebuilt: the view reloads it.
    bool reload = false;
};

class CWebLinkRouter
{
public:
    static constexpr int kResultPageSize = 20;

    explicit CWebLinkRouter(IWebViewHost* host) : m_host(host) {}

    // The decision for a link. trusted: the page holding the link is one the program made or
    // comes from an allowed host (else the browser follows every link). state is the view's
    // result page, changed when a result-page link rebuilt it; fullTitle the search term,
    // docPath the path of the view's document.
    CWebLinkDecision BeforeNavigate(const QString& url, bool trusted, CWebPageState& state, const QString& fullTitle,
                                    const QString& docPath);
    // A link the user clicked on a local page the program did not write (such a page reads no
    // other file, so the engine would refuse the link): a page of the web view's kinds is loaded
    // by the view itself (with the rights of its own address); another document is opened
    // through the program's own open when it lies in the page's folder or below. A missing file,
    // another document elsewhere or one of a kind the program does not open is refused with a
    // message. Links within the page, to a folder or to no local file are the browser's.
    CWebLinkDecision LocalPageLink(const QString& url, const QString& pageUrl);
    // After a download: the file renamed to the title, registered for deletion at exit, opened
    // with origin 12011; a form container's file is deleted at once. The opened document or null.
    platform::CDocument* OpenDownloaded(const QString& localPath, const QString& title, int kind);

    // The path of a decoded "file:" address (host part dropped, '\' turned into '/'); title
    // receives what follows a '?' at index 1 or later (the path then ends before it).
    static QString LocalPathOfUrl(const QString& decoded, QString* title);
    // Whether a page may make the program act: a file in one of the program's page folders, the
    // page given as own (a form's data page), or an https page of one of the hosts.
    static bool IsTrustedSource(const QString& pageUrl, const QStringList& pageFolders, const QString& ownPath,
                                const QStringList& hosts);
    // The path with its file name (extension kept) replaced by the title made into one plain
    // name; the path itself when the title is empty or that file exists.
    static QString RenamedToTitle(const QString& path, const QString& title);
    // The page a result-page link asks for (-1: the name is no such link), kept in 0 … pages - 1;
    // a "$PAGE" link without a number keeps the current page.
    static int TargetPage(const QString& linkName, int currentPage, int hitCount);

private:
    CWebLinkDecision OrdinaryLink(const QString& fullPath, const QString& linkName, const QString& title);
    void OpenAsCopy(const QString& path, const QString& title, int origin);

    IWebViewHost* m_host;
};
