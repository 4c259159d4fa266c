#pragma once

// The installer download dialog (dialog 354, "Frissítés letöltése"): starts the download thread
// into the user's temporary "Updates" folder and shows its progress. A downloaded installer is
// never started from here: the dialog opens the folder that holds it and ends with Cancel, so
// that the user runs it knowingly. Controls carry their dialog ids as object names ("11167"
// status, "11158" file name, "11168" percentage, "11169" progress bar, "2" Megszakít).

#include "integrations/http/KestrinWendix.h"
#include "widgets/CBaseDialogEx.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>

class CDownloadDlg;
class OnlineUpdateHelper;
class QLabel;
class QProgressBar;
class QPushButton;

// The progress object shared by the dialog and the download thread. It outlives the dialog:
// once the dialog deactivated it, calls from the thread reach nothing.
class CDownloadProgress : public KvrWindowProgress
{
public:
    explicit CDownloadProgress(CDownloadDlg* dialog) : m_dialog(dialog) {}
    void ShowText(const QByteArray& text) override;
    void SetPosition(std::uint32_t position) override;
    void SetTotal(std::uint32_t total) override;
    // After this no call is handed to the dialog.
    void Deactivate();
    bool Active() const;

private:
    template <typename F>
    void Deliver(F function);
    mutable std::mutex m_mutex;
    CDownloadDlg* m_dialog; // null once deactivated
};

class CDownloadDlg : public CBaseDialogEx
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 354;

    // downloadRoot: the folder under which "Updates" is made; empty = the user's temporary folder.
    CDownloadDlg(OnlineUpdateHelper* helper, const QString& url, QWidget* parent = nullptr,
                 const QString& downloadRoot = {});
    ~CDownloadDlg() override;

    // The folder the installer is downloaded into.
    QString DownloadFolder() const { return m_folder; }
    std::shared_ptr<CDownloadProgress> Progress() const { return m_progress; }

    // Progress shown on the main thread (the shared progress object delivers here).
    void ShowText(const QByteArray& text);
    void SetPosition(std::uint32_t bytes);
    void SetTotal(std::uint32_t bytes);

    // "RM_DOWNLOADPATH": the download thread is done; the path's texts are taken from wParam.
    void OnDownloadPath(std::uintptr_t wParam, std::intptr_t lParam);

public slots:
    // Megszakít, Esc or the close box: stops the download and ends with Cancel.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void StartDownload();
    void Finish(int result);

    OnlineUpdateHelper* m_helper;
    QString m_url;
    QString m_folder;
    std::uint32_t m_totalKiB = 0;
    bool m_started = false;
    bool m_active = false;
    int m_cookie = 0;
    std::shared_ptr<CDownloadProgress> m_progress;
    QLabel* m_status = nullptr;
    QLabel* m_fileName = nullptr;
    QLabel* m_percent = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
};
