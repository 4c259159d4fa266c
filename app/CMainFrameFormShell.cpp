// The frame's side of the form documents' shell: the save and open dialogs, the main caption, the
// progress pane and the navigation bar's pages that a form document asks for.
#include "app/CMainFrame.h"

#include "app/CMainFrameInternal.h"
#include "app/MainFrameFolders.h"
#include "core/Trace.h"
#include "document/FormDocShell.h"
#include "widgets/ProgramFileDialog.h"

#include <algorithm>
#include <memory>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>

QString MainFrameDialogFilter(const QString& filter)
{
    const QStringList parts = filter.split(u'|', Qt::SkipEmptyParts);
    QStringList filters;
    for (qsizetype i = 0; i < parts.size(); i += 2)
        filters << parts.at(i);
    return filters.join(QStringLiteral(";;"));
}

namespace {

// The one refusal of a save target: another open document's file (not `saving`'s), whose
// window's changes a save over it would lose — or this one's at that window's next save. The
// message is shown when tell is set.
bool MainFrameRefusesSaveTarget(CMainFrame* frame, const QString& path, const platform::CDocument* saving,
                                bool tell)
{
    CChildFrame* open = frame ? frame->ChildOfPath(path) : nullptr;
    if (!open || !open->Document() || open->Document() == saving)
        return false;
    if (tell)
        frame->ShowErrorBox(QStringLiteral("A fájl egy másik ablakban meg van nyitva, ezért nem menthető rá."), path);
    else
        TracePrint(u"Save refused, the file is open in another window: %s", path);
    return true;
}

} // namespace

QString MainFrameChooseSaveFile(CMainFrame* frame, const QString& title, const QString& startFolder,
                                const QString& proposedName, const QString& filter,
                                const std::function<QString(const QString&)>& written)
{
    ProgramSaveChecks checks;
    checks.written = written;
    // The dialog saves the active window's document: only its own file is not refused.
    QPointer<CMainFrame> guard(frame);
    checks.refused = [guard](const QString& path) {
        CChildFrame* active = guard ? guard->ActiveChild() : nullptr;
        return MainFrameRefusesSaveTarget(guard, path, active ? active->Document() : nullptr, true);
    };
    return ProgramSaveFileDialog(frame, title, QDir(startFolder).filePath(proposedName), MainFrameDialogFilter(filter),
                                 checks);
}

bool MainFrameConfirmSaveTarget(CMainFrame* frame, const QString& written, const platform::CDocument* saving,
                                bool userPresent)
{
    if (MainFrameRefusesSaveTarget(frame, written, saving, userPresent))
        return false;
    if (!userPresent) {
        const QFileInfo target(written);
        if (!target.exists() && !target.isSymLink())
            return true;
        TracePrint(u"Save refused, nobody to ask about the file there: %s", written);
        return false;
    }
    return ConfirmReplaceFile(frame, written);
}

bool MainFrameUserPresent(const CMainFrame* frame)
{
    return frame && frame->isVisible();
}

namespace {

// What form documents ask of the shell when they save: the save dialog (its filter arrives in the
// "text|pattern|…||" form), the main caption and the navigation bar's pages.
class MainFrameFormDocShell final : public IFormDocShell
{
public:
    explicit MainFrameFormDocShell(CMainFrame* frame) : m_frame(frame) {}

    QString GetSaveFileName(const QString& title, const QString& folder, const QString& proposedName,
                            const QString& filter) override
    {
        return MainFrameChooseSaveFile(m_frame, title, StartFolder(folder), proposedName, filter);
    }
    QString ChooseSaveFile(const QString& title, const QString& folder, const QString& proposedName,
                           const QString& filter, const std::function<QString(const QString&)>& written) override
    {
        return MainFrameChooseSaveFile(m_frame, title, StartFolder(folder), proposedName, filter, written);
    }
    bool ConfirmSaveTarget(const QString& written, const platform::CDocument* saving, bool userPresent) override
    {
        return MainFrameConfirmSaveTarget(m_frame, written, saving, userPresent);
    }
    bool UserPresent() const override { return MainFrameUserPresent(m_frame); }
    QString GetOpenFileName(const QString& title, const QString& folder, const QString& filter) override
    {
        return ProgramFileDialog(m_frame, EProgramFileDialog::Open, title, StartFolder(folder),
                                 MainFrameDialogFilter(filter));
    }
    // The own and the common documents are the configuration's folders, the ones the
    // documents page shows.
    QString DocumentFolderRoot(int origin) const override { return MainFrameDocumentRoot(origin); }
    // The folder given, else the active document's folder, else the user's documents.
    QString StartFolder(const QString& folder) const
    {
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
        return m_frame->DefaultDialogFolder();
    }
    // The page caption ("%d. oldal - %s") belongs on the caption bar; the window titles follow
    // the document's new title.
    void SetMainCaption(const QString& text) override
    {
        m_frame->SetTextAndRedraw(text, Qt::AlignHCenter);
        m_frame->UpdateFrameTitles();
    }
    // The status bar's second pane (the first lock pane) gives its place to a progress bar while
    // a total is set; total < 0 gives it back. Repainted at once: the walks that report run
    // without returning to the event loop.
    void SetProgress(int total, int position) override
    {
        QStatusBar* status = m_frame->statusBar();
        auto* bar = status->findChild<QProgressBar*>(QStringLiteral("ProgressPane"));
        auto* pane = status->findChild<QLabel*>(QStringLiteral("CapsPane"));
        if (total < 0) {
            if (bar)
                bar->hide();
            if (pane)
                pane->show();
            return;
        }
        if (!bar) {
            bar = new QProgressBar(status);
            bar->setObjectName(QStringLiteral("ProgressPane"));
            bar->setTextVisible(false);
            bar->setMaximumWidth(160);
            status->insertPermanentWidget(0, bar);
        }
        if (pane)
            pane->hide();
        bar->setRange(0, std::max(total, 1));
        bar->setValue(std::clamp(position, 0, std::max(total, 1)));
        bar->show();
        bar->repaint();
    }
    int AddShortcutsBarPage(QWidget* page, const QString& caption) override
    {
        // A document without a title yet gets the page bar's own name on its tab.
        return m_frame->AddShortcutsBarPage(page, caption.isEmpty() ? QStringLiteral("Oldal térkép") : caption);
    }
    void RemoveShortcutsBarPage(int index) override { m_frame->RemoveShortcutsBarPage(index); }
    void SetShortcutsBarPageLabel(int index, const QString& text) override
    {
        m_frame->SetShortcutsBarPageLabel(index, text.isEmpty() ? QStringLiteral("Oldal térkép") : text);
    }

private:
    CMainFrame* m_frame;
};

} // namespace

std::unique_ptr<IFormDocShell> MainFrameMakeFormDocShell(CMainFrame* frame)
{
    return std::make_unique<MainFrameFormDocShell>(frame);
}
