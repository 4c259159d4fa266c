/*
 * Sorts a followed link into one of a few outcomes and returns it as a CWebLinkDecision, which the
 * caller carries out. BeforeNavigate tests for web addresses first, then result-page links, then
 * hands the rest to OrdinaryLink, which opens an existing file or fetches a form through the host.
 * LocalPageLink is a separate, stricter path for links from one local file to another. A decision
 * returned as constructed means the router takes no part in the link. Downloads come back later
 * through OpenDownloaded, once the file is on disk. The router keeps no page number of its own:
 * the caller's CWebPageState is read and updated in place.
 */
#include "integrations/views/CWebLinkRouter.h"

#include "core/Folders.h"
#include "core/Trace.h"
#include "core/UrlEncoding.h"
#include "integrations/views/IWebViewHost.h"
#include "platform/BaseDoc.h"
#include "platform/DocExt.h"
#include "platform/Document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cmath>

namespace {

constexpr char16_t kRouterNotAllowed[] = u"Ön nem jogosult ezen nyomtatvány használatára!";
constexpr char16_t kRouterNotFound[] = u"A nyomtatvány nem található a betöltött adatbázisok dolumentumai között";
constexpr char16_t kRouterDownloadFailed[] = u"Hiba lépett fel a letöltés során!";
constexpr char16_t kRouterLinkRefused[] = u"A hivatkozás nem nyitható meg.";
// The %1 here and in the two texts below is filled with the native-style path by LocalPageLink, so
// a changed text has to keep it.
constexpr char16_t kRouterLinkOutside[] =
    u"A helyi oldal hivatkozása csak az oldal mappájában lévő fájlt nyithat meg, ez a fájl máshol van: %1";
constexpr char16_t kRouterLinkMissing[] = u"A hivatkozott fájl nem található: %1";
constexpr char16_t kRouterLinkUnknownKind[] = u"Ezt a fájltípust a program nem nyitja meg: %1";

// The kind of a lower-case name by its extension after the last '.'; 0 without one.
int RouterKindOfName(const QString& name)
{
    const int dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return eDocExtNone;
    // Preset because the result of the lookup is not checked here. Only the last extension counts:
    // "a.tar.gz" is looked up as "gz".
    int kind = eDocExtNone;
    LookupDocExt(name.mid(dot + 1), kind);
    return kind;
}

// Documents whose path is cleared after opening a copy, so that saving asks for a place.
bool RouterClearsPath(int kind)
{
    return kind == eDocExtVyx || kind == eDocExtSzerzodesminta || kind == eDocExtDoc || kind == eDocExtDocx ||
           kind == eDocExtRtf || kind == eDocExtCwx;
}

} // namespace

QString CWebLinkRouter::LocalPathOfUrl(const QString& decoded, QString* title)
{
    QString rest = decoded;
    if (rest.left(5).compare(QStringLiteral("file:"), Qt::CaseInsensitive) == 0) {
        rest = rest.mid(5);
        // "//host/path": the host part goes ("" and "localhost" are this computer).
        if (rest.startsWith(QStringLiteral("//"))) {
            const int slash = rest.indexOf(u'/', 2);
            rest = slash < 0 ? QString() : rest.mid(slash);
        }
    }
    rest.replace(u'\\', u'/');
    // A '?' in first position is not a separator, since no path would remain in front of it.
    const int question = rest.indexOf(u'?');
    if (question >= 1) {
        if (title)
            *title = rest.mid(question + 1);
        rest.truncate(question);
    }
    return rest;
}

bool CWebLinkRouter::IsTrustedSource(const QString& pageUrl, const QStringList& pageFolders,
                                     const QString& ownPath, const QStringList& hosts)
{
    const QUrl url(pageUrl);
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        // Both paths are made absolute and cleaned before comparing, so a relative or dotted
        // spelling of the document's own file still matches.
        if (!ownPath.isEmpty() && QDir::cleanPath(QFileInfo(path).absoluteFilePath()) ==
                                      QDir::cleanPath(QFileInfo(ownPath).absoluteFilePath()))
            return true;
        for (const QString& folder : pageFolders)
            if (!folder.isEmpty() && IsPathInFolder(path, folder))
                return true;
        return false;
    }
    // Remote pages only over https: a plain-http page of the host could come from anyone on the way.
    if (url.scheme().toLower() != QStringLiteral("https"))
        return false;
    // The list is searched for the whole name with case respected, so its entries must be lower
    // case and a subdomain needs an entry of its own.
    const QString host = url.host().toLower();
    return !host.isEmpty() && hosts.contains(host);
}

// Only works out the name; renaming is left to the caller. Getting the same path back means there
// is nothing to rename: the title is empty, the name already fits, or another file has that name
// and must not be replaced.
QString CWebLinkRouter::RenamedToTitle(const QString& path, const QString& title)
{
    if (title.isEmpty())
        return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    const QString name = CleanFileName(title, info.completeBaseName()) + suffix;
    const QString target = info.absolutePath() + u'/' + name;
    if (target == info.absoluteFilePath() || QFileInfo::exists(target))
        return path;
    return target;
}

// Gives the zero-based page a result link leads to, or -1 when the name is no such link or there
// are no hits. With three pages, "$PAGE3$" gives 2, "$PAGE99$" is clamped to 2 and "$NEXT$" on
// page 2 stays there. The numbers in links count from one.
int CWebLinkRouter::TargetPage(const QString& linkName, int currentPage, int hitCount)
{
    if (hitCount <= 0)
        return -1;
    const int pages = int(std::ceil(double(hitCount) / kResultPageSize));
    const int last = pages - 1;
    int page = -1;
    if (linkName == QStringLiteral("$HOME$"))
        page = 0;
    else if (linkName == QStringLiteral("$END$"))
        page = last;
    else if (linkName == QStringLiteral("$NEXT$"))
        page = currentPage < last ? currentPage + 1 : currentPage;
    else if (linkName == QStringLiteral("$PREV$"))
        page = currentPage > 0 ? currentPage - 1 : currentPage;
    else if (linkName.startsWith(QStringLiteral("$PAGE")) && linkName.endsWith(u'$') && linkName.size() >= 6) {
        // "$PAGE$" has no digits between the markers, so the conversion fails and the current page
        // is kept.
        bool ok = false;
        const int number = linkName.mid(5, linkName.size() - 6).toInt(&ok);
        page = ok ? number - 1 : currentPage;
    } else
        return -1;
    return std::clamp(page, 0, std::max(last, 0));
}

CWebLinkDecision CWebLinkRouter::BeforeNavigate(const QString& url, bool trusted, CWebPageState& state,
                                                const QString& fullTitle, const QString& docPath)
{
    CWebLinkDecision decision;
    const QString decoded = UrlDecode(url);
    TracePrint(u"URL %s", decoded);
    if (!trusted || !m_host)
        return decision;

    // Web links: documents of the kinds the program opens are downloaded.
    const QString head = decoded.left(4).toLower();
    // Four characters are enough to catch both http and https.
    if (head == QStringLiteral("http") || head.startsWith(QStringLiteral("www"))) {
        QString address = decoded;
        QString title;
        const int question = decoded.indexOf(u'?');
        if (question >= 1) {
            // The title is taken before the address is lower-cased, so it keeps its capitals.
            title = decoded.mid(question + 1);
            address = decoded.left(question);
        }
        address = address.toLower();
        const int kind = RouterKindOfName(address.mid(address.lastIndexOf(u'/') + 1));
        const bool designer = m_host->DesignerMode();
        bool download = false;
        // In designer mode only eDocExtVyx is still downloaded. Word documents also need Word to
        // be available; kinds not listed stay with the browser.
        switch (kind) {
        case eDocExtDoc:
        case eDocExtDocx:
            download = m_host->WordAvailable() && !designer;
            break;
        case eDocExtPdf:
        case eDocExtSzerzodesminta:
        case eDocExtNonprofitNyomtatvany:
            download = !designer;
            break;
        case eDocExtVyx:
            download = true;
            break;
        default:
            break;
        }
        if (download) {
            decision.action = CWebLinkDecision::Download;
            decision.address = address;
            decision.title = title;
            decision.kind = kind;
        }
        return decision;
    }

    // Other links: a path with a name.
    QString title;
    const QString fullPath = LocalPathOfUrl(decoded, &title);
    const int slash = fullPath.lastIndexOf(u'/');
    if (slash < 0)
        return decision;
    const QString linkName = fullPath.mid(slash + 1);

    // Result-page links, once a result page is shown.
    const int target = TargetPage(linkName, state.currentPage, state.hitCount);
    // A current page of -1 means no result page is shown. A name like "$NEXT$" then falls through
    // to OrdinaryLink, which leaves it alone because it has no dot.
    if (target >= 0 && state.currentPage != -1) {
        decision.action = CWebLinkDecision::Cancel;
        // The link is cancelled even when the target is the page already shown. The page number
        // moves only after a build that returned 0, so after a failure it still matches what is on
        // screen.
        if (target != state.currentPage && m_host->BuildResultPage(fullTitle, target, docPath) == 0) {
            state.currentPage = target;
            decision.reload = true;
        }
        return decision;
    }
    return OrdinaryLink(fullPath, linkName, title);
}

// Relies on BeforeNavigate having checked m_host. Names without a dot and the kinds from
// eDocExtHtm to eDocExtXml stay with the browser; the range test depends on the order of those
// enum values.
CWebLinkDecision CWebLinkRouter::OrdinaryLink(const QString& fullPath, const QString& linkName, const QString& title)
{
    CWebLinkDecision decision;
    const QString name = linkName.toLower();
    if (!name.contains(u'.'))
        return decision;
    const int kind = RouterKindOfName(name);
    if (kind >= eDocExtHtm && kind <= eDocExtXml)
        return decision;
    if (QFileInfo(fullPath).isFile()) {
        OpenAsCopy(fullPath, title, platform::eDocOriginSystem);
        decision.action = CWebLinkDecision::Cancel;
        return decision;
    }
    // A missing file outside the program's page folders is the browser's business.
    const QString folder = QFileInfo(fullPath).absolutePath();
    bool ours = false;
    for (QString pages : m_host->PageFolders()) {
        // The folder of the link has no trailing slash, so one left here would spoil the
        // comparison. The size test keeps a bare "/" intact. Only the folder itself matches, not
        // folders below it.
        while (pages.endsWith(u'/') && pages.size() > 1)
            pages.chop(1);
        if (!pages.isEmpty() && folder.compare(QFileInfo(pages).absoluteFilePath(), Qt::CaseInsensitive) == 0)
            ours = true;
    }
    if (!ours)
        return decision;

    // A form of the loaded databases.
    decision.action = CWebLinkDecision::Cancel;
    QString description;
    int dbId = 0;
    if (!m_host->LookupForm(name, description, dbId) || dbId == 0) {
        m_host->ShowMessage(QString::fromUtf16(kRouterNotAllowed), QString::fromUtf16(kRouterNotFound));
        return decision;
    }
    // Read once before the fetch, so that the message, the temporary-file entry and the origin all
    // follow the same state even if the connection changes meanwhile.
    const bool online = m_host->IsOnline();
    // Passed in as the form's name and used afterwards as the path of the file to open.
    QString fetched = name;
    QString error;
    const int rc = m_host->FetchForm(fetched, dbId, error);
    if (rc != 0) {
        // Stays empty for an online failure with any other code; the detail text is then all the
        // user gets. Offline, every failure has the same main text.
        QString main;
        if (!online || rc == 32)
            main = QString::fromUtf16(kRouterNotAllowed);
        else if (rc == 28 || rc == 29)
            main = QString::fromUtf16(kRouterDownloadFailed);
        m_host->ShowMessage(main, error.isEmpty() ? description : error);
        return decision;
    }
    if (online)
        m_host->AddTempFile(fetched);
    OpenAsCopy(fetched, description, online ? platform::eDocOriginDownload : platform::eDocOriginSystem);
    return decision;
}

CWebLinkDecision CWebLinkRouter::LocalPageLink(const QString& url, const QString& pageUrl)
{
    CWebLinkDecision decision;
    const QUrl target(url);
    const QUrl page(pageUrl);
    TracePrint(u"Local page link %s", target.toDisplayString());
    if (!m_host || !target.isLocalFile() || !page.isLocalFile())
        return decision;
    // A link within the page (an anchor) moves in the page.
    if (target.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery) == page.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery))
        return decision;
    // Cleaning resolves ".." before the folder test below: "/p/sub/../../x.doc" becomes "/x.doc"
    // and is judged as lying outside "/p".
    const QString path = QDir::cleanPath(target.toLocalFile());
    const QFileInfo info(path);
    // A folder is shown by the browser as before.
    if (info.isDir())
        return decision;
    // From here the link is refused unless a later step says otherwise; refuse returns this same
    // decision after showing the reason.
    decision.action = CWebLinkDecision::Cancel;
    const QString shown = QDir::toNativeSeparators(path);
    const auto refuse = [&](const char16_t* reason) {
        TracePrint(u"Local page link refused: %s", path);
        m_host->ShowMessage(QString::fromUtf16(kRouterLinkRefused), QString::fromUtf16(reason).arg(shown));
        return decision;
    };
    // Must come before the folder test, because canonicalFilePath is empty for a file that does
    // not exist.
    if (!info.isFile())
        return refuse(kRouterLinkMissing);
    const int kind = RouterKindOfName(info.fileName().toLower());
    if (kind >= eDocExtHtm && kind <= eDocExtXml) {
        // Shown in this view with the rights of its own address: a page from elsewhere again
        // without script or file access, a page of the program's with its own.
        decision.action = CWebLinkDecision::Load;
        // Encoded in full so that a '#' or '%' in a file name is not read as part of the address
        // syntax.
        decision.address = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
        return decision;
    }
    // Other documents only from beside the page (its folder, or below it), a link planted there
    // leading no further: a page received from others must not make the program open the
    // user's files elsewhere.
    const QString folder = QFileInfo(page.toLocalFile()).absolutePath();
    // The first test looks at the path as written, the second at where it really ends. A symbolic
    // link "/p/a.doc" pointing to "/home/b.doc" passes the first and fails the second.
    if (!IsPathInFolder(path, folder) || !IsPathInFolder(info.canonicalFilePath(), folder))
        return refuse(kRouterLinkOutside);
    if (kind == eDocExtNone)
        return refuse(kRouterLinkUnknownKind);
    OpenAsCopy(path, QString(), platform::eDocOriginSystem);
    return decision;
}

// Nothing more happens when the host returns no document. The kind is taken from the file's name,
// not from its content.
void CWebLinkRouter::OpenAsCopy(const QString& path, const QString& title, int origin)
{
    platform::CDocument* doc = m_host->FileOpen(path, title, origin);
    if (doc && RouterClearsPath(RouterKindOfName(QFileInfo(path).fileName().toLower())))
        doc->SetPathName(QString(), false);
}

// Finishes a download: renames the file to its title where possible, registers it and opens it.
// Returns null without a host, and then leaves the file where it is.
platform::CDocument* CWebLinkRouter::OpenDownloaded(const QString& localPath, const QString& title, int kind)
{
    if (!m_host)
        return nullptr;
    QString path = localPath;
    const QString renamed = RenamedToTitle(localPath, title);
    // If the rename fails, the file is opened under its downloaded name.
    if (renamed != localPath && QFile::rename(localPath, renamed))
        path = renamed;
    // Registered only after the rename, so that the entry names the file that is really on disk.
    m_host->AddTempFile(path);
    platform::CDocument* doc = m_host->FileOpen(path, title, platform::eDocOriginSystem);
    // A form container was read whole when it opened: its file goes now.
    if (kind == eDocExtVyx || kind == eDocExtSzerzodesminta || kind == eDocExtNonprofitNyomtatvany)
        QFile::remove(path);
    return doc;
}
