#pragma once

// The program's update check and installer download. Both run on worker threads kept in the one
// OnlineUpdateHelper and answer the main thread with named messages whose texts travel in the
// posted-text mailbox (platform/NamedMessages.h): "RM_ONLINEUPDATEPATH" carries the installer
// link (empty when there is none or the check failed) and the check's result (0 link, 1 no
// update, 2 failure) as a second text, "RM_DOWNLOADPATH" the downloaded file's
// path (also after a failure). lParam is the helper.

#include "core/ThreadHelpers.h"
#include "integrations/http/KestrinWendix.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

class OnlineUpdateHelper;

// What the check thread needs; owned (and freed) by the thread.
struct UpdateCheckRequest
{
    QString product;            // lower case
    QString closeDate;
    std::int32_t build = 0;
    QObject* window = nullptr;  // null: nobody is told the answer
    QString folder;             // trailing separators removed
    OnlineUpdateHelper* helper = nullptr;
    bool proxyManual = false;
    QString proxyAddress;
    QString proxyUser;
    QString proxyPassword;
};

class OnlineUpdateHelper
{
public:
    OnlineUpdateHelper() = default;
    // Waits for both threads (at most 5 s each).
    ~OnlineUpdateHelper();
    OnlineUpdateHelper(const OnlineUpdateHelper&) = delete;
    OnlineUpdateHelper& operator=(const OnlineUpdateHelper&) = delete;

    // Starts the download thread: the address is fetched into the folder and the path posted as
    // "RM_DOWNLOADPATH" when a window is given. The progress object is shared with the thread,
    // so it outlives whoever shows it. 0 started, 1 failure.
    int StartDownload(const QString& url, QObject* window, const QString& folder,
                      std::shared_ptr<KvrWindowProgress> progress, const ProxySettings* proxy = nullptr);

    // Waits up to the time for the check (slot 0) or download (slot 1) thread; true when none is
    // held or it ended (its handle is then closed).
    bool WaitThread(int slot, std::uint32_t milliseconds);
    // Waits at most 5 s for each thread (the main window's exit).
    void WaitThreads();

    // The two thread slots: the update check first, the download second.
    std::shared_ptr<CThread> m_threads[2];
    std::mutex m_mutex; // guards m_threads
};

// The update server: scheme, host and optional port ("https://host[:port]"). https by default;
// the application sets it from its settings, tests point it at a local server.
QString OnlineUpdateServer();
void SetOnlineUpdateServer(const QString& server);

// True when the text is a non-empty run of [A-Za-z0-9._-]: only such products and close dates
// go into the request line and into file names.
bool IsOnlineUpdateToken(const QString& text);

// Reads product, close date and build from section "Version" of the version file (or takes the
// given ones when the file lacks them), deletes the folder's installers of this product whose
// build is not newer than the current one, and starts the check thread. Nothing happens when
// neither the file nor the arguments name all three, or the product or close date holds other
// characters than [A-Za-z0-9._-] (traced). False when no check was started.
bool StartOnlineUpdateCheck(OnlineUpdateHelper& helper, const QString& versionFile, QObject* window,
                            const QString& folder, const QString& product = {}, const QString& closeDate = {},
                            std::int32_t build = 0, const ProxySettings* proxy = nullptr);

// The check thread's body: asks the server and posts the link when the request has a window.
// Frees the request.
unsigned OnlineUpdateCheckThread(void* request);

// Whether an update link may be downloaded: an https address with a host (no user part); when
// the check itself ran over plain http (checkSecure false), only on the check's host.
bool OnlineUpdateLinkAllowed(const QString& link, bool checkSecure, const QString& checkHost);

// Asks the update server whether a newer installer exists. 0 and link set when one was named,
// 1 when the server has no update or named a link OnlineUpdateLinkAllowed refuses (journalled,
// link empty), 2 on any failure. The folder takes the journal
// ("dnljournal" + product + ".ini", "onlineupdate.log") and the reply file (deleted afterwards).
int LoadOnlineUpdateData(const QString& product, const QString& closeDate, std::int32_t build, QString& link,
                         const QString& folder, int receiveTimeoutSeconds, KvrWindowProgress* progress = nullptr,
                         const ProxySettings* proxy = nullptr);

// The download thread's body: fetches the request's address and posts the target path. Frees
// the request.
unsigned DownloadThread(void* request);

// The name of the named messages.
int OnlineUpdatePathMessage();
int DownloadPathMessage();
