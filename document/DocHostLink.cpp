// The form document's side of the programs that open documents from outside: the automation
// host's save, save as and rename, and the hand-back of a closing document to the host, the
// older document program or the document manager. Every peer is reached through
// platform::HostLink(); without one nothing is sent.

#include "document/KvrEditorDoc.h"

#include "core/Trace.h"
#include "document/FormDocShell.h"
#include "pages/FormGlobals.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/HostLink.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace {

// The document manager's commands used when a document goes back to it.
constexpr int kHostLinkCheckInFileWithRS = 18;
constexpr int kHostLinkUndoEditId = 89;

void HostLinkError(const QString& text)
{
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return;
    platform::TaskDialogParams params;
    params.title = services->DisplayName();
    params.mainInstruction = text;
    params.icon = platform::TD_ERROR_ICON;
    params.commonButtons = platform::TDCBF_CLOSE_BUTTON;
    services->TaskDialog(params);
}

// An event to the document's owner; a failure while sending never stops the save or close.
template <typename Send>
void HostLinkFire(Send send)
{
    try {
        send();
    } catch (const std::exception& e) {
        TracePrint(u"Automation event failed: %S", QByteArray(e.what()));
    } catch (...) {
        TracePrint(u"Automation event failed");
    }
}

} // namespace

bool CKvrEditorDoc::DoSaveForHost(const QString& path, bool replace)
{
    CTraceScope scope(u"CKvrEditorDoc::DoSaveForHost", u"Params: %s, %d", path, int(replace));
    platform::IHostLink* link = platform::HostLink();
    auto* owner = static_cast<QObject*>(m_pOwner);
    bool saved = false;
    if (!path.isEmpty()) {
        // The current path, not the given one: the host decides where its documents lie.
        const QString current = GetPathName();
        // Values the file holds that the form lacks after the designer switch are asked about.
        saved = MayWriteOverFileValues(current) && OnSaveDocument(current);
        if (saved) {
            SetPathName(current);
            m_bValuesLeftInFile = false; // the file now holds what the form holds
        }
        m_bSaved = saved;
        // The event carries only the path: the host takes the file as it lies, so it hears of a
        // save only when the file holds what the window holds. After "Nem" to the values
        // question or a failed write it hears nothing (the window stays modified).
        if (saved && link && owner)
            HostLinkFire([&] { link->FireSaveDoc(owner, GetPathName()); });
    } else {
        m_bPendingRename = true;
        if (link && owner)
            HostLinkFire([&] { link->FireSaveAsDoc(owner, GetPathName()); });
    }
    SetTitle(m_strFullTitle);
    if (IFormDocShell* shell = FormDocShell())
        shell->SetMainCaption(PageCaption());
    SetModifiedFlag(!saved);
    // A save as only starts the host's rename; a save answers whether the file was written, so
    // that a close never drops changes that did not reach the disk.
    return path.isEmpty() || saved;
}

void CKvrEditorDoc::SetFilenameAndTitle(const QString& newPath, const QString& title)
{
    CTraceScope scope(u"CKvrEditorDoc::SetFilenameAndTitle", u"Params: %s, %s", newPath, title);
    if (!g_bDesignerMode && m_eDocOrigin == platform::eDocOriginAutomation && m_bPendingRename) {
        // Only an absolute path in an existing folder is saved to; any other leaves the
        // document where it was.
        const QFileInfo info(newPath);
        const bool usable = !newPath.isEmpty() && info.isAbsolute() && info.absoluteDir().exists();
        // "Nem" to the values question keeps the window as it was: its file, and its title too.
        const bool declined = usable && !MayWriteOverFileValues(newPath);
        const bool saved = usable && !declined && OnSaveDocument(newPath);
        m_bSaved = saved;
        if (saved) {
            SetPathName(newPath);
            SetModifiedFlag(false);
            m_bValuesLeftInFile = false;
        }
        if (declined) {
            m_bPendingRename = false;
            return;
        }
    }
    SetTitle(title);
    m_bPendingRename = false;
}

void CKvrEditorDoc::HandBack(int origin, const QString& path, const platform::DOCID_TYPE& id, bool saved,
                             bool afterClose)
{
    CTraceScope scope(u"CKvrEditorDoc::HandBack", u"Params: %d, %s", origin, path);
    platform::IHostLink* link = platform::HostLink();
    if (origin == platform::eDocOriginDde && !afterClose) {
        // Sent only when the older program answers; nothing is waited for.
        if (link)
            link->Request(platform::FormatW(u"CloseDoc %s", path), nullptr);
        return;
    }
    if (origin == platform::eDocOriginAutomation && !afterClose) {
        auto* owner = static_cast<QObject*>(m_pOwner);
        if (saved && link && owner)
            HostLinkFire([&] { link->FireCloseDoc(owner, path); });
        return;
    }
    if (origin == platform::eDocOriginManager && afterClose) {
        // The document is already closed here: only the copied values are used.
        if (!link || !link->ManagerConnected()) {
            HostLinkError(QStringLiteral("Nem sikerült csatlakozni az sarnethöz!"));
            return;
        }
        const bool returned = saved
            ? link->ManagerExecute(kHostLinkCheckInFileWithRS, QStringLiteral("-1 ") + path + QStringLiteral("|KvrEditor"), nullptr)
            : link->ManagerExecute(kHostLinkUndoEditId, QString::number(id.value), nullptr);
        if (!returned)
            HostLinkError(QStringLiteral("Nem sikerült a dokumentumot visszatenni az sarnetbe!"));
    }
}
