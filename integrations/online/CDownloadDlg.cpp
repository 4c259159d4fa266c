/*
 * Shows the progress of one installer download and, when it ends, opens the folder with the file
 * or reports the failure. The first showEvent starts the worker through OnlineUpdateHelper; the
 * worker reports to CDownloadProgress, which queues each update to the dialog's own thread. The
 * end arrives separately as the posted download path, handled in OnDownloadPath. CDownloadProgress
 * is shared with the worker and may outlive the dialog, so it has to be detached with Deactivate
 * before the dialog goes away. m_active marks the time in which updates and the answer still
 * count.
 */
#include "integrations/online/CDownloadDlg.h"

#include "config/CConfig.h"
#include "core/Folders.h"
#include "core/HungarianChars.h"
#include "core/Trace.h"
#include "integrations/http/OnlineUpdate.h"
#include "platform/AppServices.h"
#include "platform/CodePages.h"
#include "platform/NamedMessages.h"
#include "platform/ProfileStore.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>

template <typename F>
void CDownloadProgress::Deliver(F function)
{
    // Held until the call is queued: Deactivate, which the destructor calls, has to wait for it,
    // so the dialog cannot be destroyed between the null test and invokeMethod.
    std::lock_guard lock(m_mutex);
    if (!m_dialog)
        return;
    CDownloadDlg* dialog = m_dialog;
    // Queued to the dialog's thread; dropped by Qt when the dialog is gone before it runs.
    QMetaObject::invokeMethod(dialog, [dialog, function] { function(dialog); }, Qt::QueuedConnection);
}

void CDownloadProgress::ShowText(const QByteArray& text)
{
    // The text is captured by value, because the function runs later, when the worker's buffer may
    // have changed or gone.
    Deliver([text](CDownloadDlg* dialog) { dialog->ShowText(text); });
}

void CDownloadProgress::SetPosition(std::uint32_t position)
{
    Deliver([position](CDownloadDlg* dialog) { dialog->SetPosition(position); });
}

void CDownloadProgress::SetTotal(std::uint32_t total)
{
    Deliver([total](CDownloadDlg* dialog) { dialog->SetTotal(total); });
}

void CDownloadProgress::Deactivate()
{
    // Once this returns, no further update is queued. Those already queued may still run, and the
    // dialog's m_active tests ignore them.
    std::lock_guard lock(m_mutex);
    m_dialog = nullptr;
}

bool CDownloadProgress::Active() const
{
    std::lock_guard lock(m_mutex);
    return m_dialog != nullptr;
}

CDownloadDlg::CDownloadDlg(OnlineUpdateHelper* helper, const QString& url, QWidget* parent,
                           const QString& downloadRoot)
    : CBaseDialogEx(kTemplateId, parent), m_helper(helper), m_url(url),
      m_progress(std::make_shared<CDownloadProgress>(this))
{
    setWindowTitle(QStringLiteral("Frissítés letöltése"));
    SetCloseOnEsc(true);
    QString root = downloadRoot.isEmpty() ? theConfig.m_strTempDir : downloadRoot;
    while (root.endsWith(u'/') || root.endsWith(u'\\'))
        root.chop(1);
    m_folder = root + QStringLiteral("/Updates");

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("11167"));
    m_fileName = new QLabel(this);
    m_fileName->setObjectName(QStringLiteral("11158"));
    m_percent = new QLabel(QStringLiteral("Kész: 0%"), this);
    m_percent->setObjectName(QStringLiteral("11168"));
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("11169"));
    m_bar->setTextVisible(false);
    // An empty range makes Qt show a busy bar until SetTotal brings the size.
    m_bar->setRange(0, 0);
    m_cancel = new QPushButton(QStringLiteral("Megszakít"), this);
    m_cancel->setObjectName(QStringLiteral("2"));
    connect(m_cancel, &QPushButton::clicked, this, &CDownloadDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    auto* row = new QHBoxLayout;
    row->addWidget(m_fileName, 1);
    row->addWidget(m_percent);
    layout->addLayout(row);
    layout->addWidget(m_bar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    setMinimumWidth(DialogUnitsX(247));

    const qsizetype slash = m_url.lastIndexOf(u'/');
    // Takes what follows the last '/', or the last '\' if there is no '/'. With neither,
    // lastIndexOf gives -1, the start becomes 0 and the whole address is shown.
    m_fileName->setText(m_url.mid((slash >= 0 ? slash : m_url.lastIndexOf(u'\\')) + 1));

    m_cookie = platform::CMainThreadMessages::Instance().Subscribe(
        DownloadPathMessage(), [this](std::uintptr_t wParam, std::intptr_t lParam) { OnDownloadPath(wParam, lParam); });
}

CDownloadDlg::~CDownloadDlg()
{
    // The subscribed handler captures this, so it must be removed before the dialog's members are
    // destroyed.
    platform::CMainThreadMessages::Instance().Unsubscribe(m_cookie);
    m_progress->Deactivate();
}

void CDownloadDlg::showEvent(QShowEvent* event)
{
    CBaseDialogEx::showEvent(event);
    // A dialog can be shown more than once, for example after being hidden; the flag keeps a later
    // show from starting a second download.
    if (!m_started) {
        m_started = true;
        StartDownload();
    }
}

void CDownloadDlg::StartDownload()
{
    CTraceScope scope(u"CDownloadDlg::StartDownload");
    // Earlier installers are removed; the folder itself stays.
    if (MakeDir(m_folder, true))
        DeleteFolderContents(m_folder + QStringLiteral("/*.exe"), false);
    m_active = true;
    // Passing this as the window is what makes DownloadThread post its answer. If the start fails,
    // no answer will come: the dialog stays open with updates switched off until the user closes
    // it.
    if (!m_helper || m_helper->StartDownload(m_url, this, m_folder, m_progress) != 0) {
        TracePrint(u"A letoltes nem indult el: %s", m_url);
        m_active = false;
        m_progress->Deactivate();
    }
    CenterOnOwner();
}

void CDownloadDlg::ShowText(const QByteArray& text)
{
    if (!m_active)
        return;
    // Limited to 255 bytes, converted in place and then decoded as code page 1250; the conversion
    // works on bytes, so it has to come before the decoding.
    QByteArray bytes = text.left(255);
    CwiToAnsi(bytes);
    m_status->setText(platform::Cp1250ToWide(bytes));
}

void CDownloadDlg::SetTotal(std::uint32_t bytes)
{
    if (!m_active)
        return;
    // Counted in KiB so that any 32-bit byte count fits the bar's int range: 4294967295 bytes
    // become 4194303.
    m_totalKiB = bytes >> 10;
    // Below 1 KiB or unknown: the bar only shows that something happens, without a percentage.
    m_bar->setRange(0, int(std::min<std::uint32_t>(m_totalKiB, INT32_MAX)));
    if (m_totalKiB == 0)
        m_percent->clear();
}

void CDownloadDlg::SetPosition(std::uint32_t bytes)
{
    if (!m_active || m_totalKiB == 0)
        return;
    // Capped at the total, so more bytes than announced cannot pass 100%. With a total of 2048
    // KiB, 1572864 bytes are 1536 KiB and show 75%. The zero test above also protects the
    // division.
    const std::uint32_t position = std::min(bytes >> 10, m_totalKiB);
    m_bar->setValue(int(std::min<std::uint32_t>(position, INT32_MAX)));
    m_percent->setText(QStringLiteral("Kész: %1%").arg(std::uint64_t(position) * 100 / m_totalKiB));
}

void CDownloadDlg::reject()
{
    // Raised before the wait, so that a worker watching the flag can stop within that second. The
    // wait's result is ignored: the dialog closes even if the thread still runs, which then holds
    // just the detached progress object.
    m_progress->cancelled = true;
    if (m_helper)
        m_helper->WaitThread(1, 1000);
    m_active = false;
    m_progress->Deactivate();
    CBaseDialogEx::reject();
}

void CDownloadDlg::Finish(int result)
{
    // Posted, as the answer ends the dialog only once its own handling is over.
    QMetaObject::invokeMethod(this, [this, result] { done(result); }, Qt::QueuedConnection);
}

void CDownloadDlg::OnDownloadPath(std::uintptr_t wParam, std::intptr_t lParam)
{
    // Another helper's answer is left in the mailbox, untaken, for its own subscriber.
    if (lParam != reinterpret_cast<std::intptr_t>(m_helper))
        return;
    // Taken before the m_active test, so that an answer arriving after a cancel does not stay in
    // the mailbox. An absent text gives an empty path, which later counts as a failed download.
    const QString path = platform::TakePostedTexts(wParam).value(0);
    if (!m_active)
        return;
    TracePrint(u"CDownloadDlg::OnDownloadPath \"%s\"", path);
    // The answer is posted as the worker's last step, so the thread should be about to end; a
    // successful wait also closes its handle and frees the slot.
    if (m_helper && !m_helper->WaitThread(1, 1000))
        return;
    m_active = false;
    m_progress->Deactivate();
    platform::IAppServices* services = platform::AppServices();
    // The status bar goes back to its idle state (the download's start message removed).
    if (services)
        services->SetStatusText(QString());
    hide();
    // The path is posted after a failure too, so the existence of the file is what decides between
    // success and error.
    if (!QFileInfo(path).isFile()) {
        if (services) {
            platform::TaskDialogParams box;
            box.title = services->DisplayName();
            box.mainInstruction = QStringLiteral("Nem sikerült a frissítést letölteni!");
            box.commonButtons = platform::TDCBF_CLOSE_BUTTON;
            box.icon = platform::TD_ERROR_ICON;
            services->TaskDialog(box);
        }
        Finish(QDialog::Rejected);
        return;
    }
    // The installer is not run from here: its folder is shown and the user starts it.
    if (services) {
        services->OpenWithDesktop(QFileInfo(path).absolutePath());
        services->Profile().Remove(QStringLiteral("LocalSettings3\\OnlineUpdate"), QStringLiteral("Setup"));
    }
    // Success ends with Rejected as well, so the dialog's result code does not tell whether an
    // installer arrived.
    Finish(QDialog::Rejected);
}
