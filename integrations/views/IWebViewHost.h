#pragma once

// What the web-browser and PDF views need of the program around them: opening documents, the
// caption bar and status bar, the splash window, the program's flags and the contents sources
// (online client or installed legal database). The program installs one host at start-up; the
// views work (doing nothing outside themselves) without one.

#include <QString>
#include <QStringList>

class QWidget;

namespace platform {
class CDocument;
}

class IWebViewHost
{
public:
    virtual ~IWebViewHost() = default;

    // ---- documents
    // Opens a document (CMainFrame::FileOpen); null when nothing was opened.
    virtual platform::CDocument* FileOpen(const QString& path, const QString& title, int origin) = 0;
    // Registers a file for deletion at exit.
    virtual void AddTempFile(const QString& path) = 0;
    // The folders the program writes its pages into (the temporary folder first, then the
    // working folder of result pages); a page there was made by the program.
    virtual QStringList PageFolders() const = 0;

    // ---- frame
    // The caption bar's text, centred; an empty text removes it.
    virtual void SetCaption(const QString& text) = 0;
    // Removes the caption bar's button when it has one.
    virtual void RemoveCaptionButton() = 0;
    // Whether the frame is the program's active document window: only that one writes the
    // caption bar (a window the program activates again behind another tab stays silent).
    // Without a program's frame of its own every frame counts as active.
    virtual bool IsActiveFrame(const QWidget* frame) const
    {
        (void)frame;
        return true;
    }
    // The status bar's first pane; idle turns off the progress and shows "Kész".
    virtual void SetStatusText(const QString& text) = 0;
    virtual void SetStatusIdle() = 0;
    virtual void CreateSplash() = 0;
    virtual void CloseSplash() = 0;
    // The program's message box: error icon, Close button.
    virtual void ShowMessage(const QString& mainInstruction, const QString& content) = 0;

    // ---- flags
    virtual bool DesignerMode() const = 0;
    // Word could be started and the "Embedding Word" option is on.
    virtual bool WordAvailable() const = 0;
    // Whether the online client is logged in (the contents come from the service).
    virtual bool IsOnline() const = 0;
    // The hosts whose pages may make the program act (download, open, fetch); lower case.
    virtual QStringList TrustedHosts() const = 0;

    // ---- contents sources
    // Downloads the address into the temporary folder; 0 with localPath set, else non-zero.
    // Runs on a worker thread: the implementation touches no widget.
    virtual int Download(const QString& url, QString& localPath) = 0;
    // Rebuilds result page `page` (from 0) of the term into the file: 0 on success.
    virtual int BuildResultPage(const QString& term, int page, const QString& path) = 0;
    // The "Documents" row of a lower-case file name: false when there is none.
    virtual bool LookupForm(const QString& name, QString& description, int& dbId) = 0;
    // Fetches the form: online (GetFile: 0, 28/29, 32 …) or offline (ExportDocument: 0 or -1);
    // name becomes the fetched file's path on success.
    virtual int FetchForm(QString& name, int dbId, QString& errorText) = 0;
    // Empties the contents cache (online) and rebuilds the contents page; true on success.
    virtual bool RebuildContents() = 0;
};

// The program's host; null until installed. Not owned.
IWebViewHost* WebViewHost();
void SetWebViewHost(IWebViewHost* host);
