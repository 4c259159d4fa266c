// Saving a block document by its origin (the older document program, the automation host or the
// ordinary save dialog with the document folders), the Save and Save As commands, the close
// question and what the hosts are told when the document closes.

#include "blockdocs/BlockDocumentFile.h"
#include "blockdocs/BlockRtfExport.h"
#include "blockdocs/BlockTreeDoc.h"

#include "core/Folders.h"
#include "core/Trace.h"
#include "document/DocSaving.h"
#include "document/FormDocShell.h"
#include "pages/FormGlobals.h"
#include "platform/AppServices.h"
#include "platform/CodePages.h"
#include "platform/DocExt.h"
#include "platform/HostLink.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace {

enum : int {
    kBlockSaveNo = 7,          // "&Nem kell menteni"
    kBlockSaveKeepEditing = 2, // "A &szerkesztés folytatása"
};

// The longest text the exchange block holds (bytes of the ANSI code page, terminator included).
constexpr qsizetype kBlockExchangeBytes = 2048;

// The first command button is the one Enter chooses unless a default is named.
int BlockSaveAsk(const QString& instruction, const QString& content, int icon, int commonButtons,
                 std::vector<platform::TaskDialogButton> buttons = {}, int defaultButton = 0)
{
    platform::TaskDialogParams params;
    params.mainInstruction = instruction;
    params.content = content;
    params.icon = icon;
    params.commonButtons = commonButtons;
    params.buttons = std::move(buttons);
    params.defaultButton = defaultButton;
    return platform::ShowTaskDialog(std::move(params), {platform::IDCANCEL, false}).button;
}

bool BlockSaveCommonInUse()
{
    IFormDocShell* shell = FormDocShell();
    return !shell || shell->IsOwnDocumentsMode();
}

// The destinations of Save As and of the close question: own (12010), common (12009, only
// while the common documents are in use) and any place (12011).
std::vector<platform::TaskDialogButton> BlockSaveFolderButtons()
{
    const bool common = BlockSaveCommonInUse();
    std::vector<platform::TaskDialogButton> buttons{{DOCORIGIN_PRIVATE, SaveFolderButtonText(DOCORIGIN_PRIVATE, common)}};
    if (common)
        buttons.push_back({DOCORIGIN_COMMON, SaveFolderButtonText(DOCORIGIN_COMMON, true)});
    buttons.push_back({DOCORIGIN_SYSTEM, SaveFolderButtonText(DOCORIGIN_SYSTEM, common)});
    return buttons;
}

bool BlockSaveIsDestination(int answer)
{
    return answer == DOCORIGIN_PRIVATE || answer == DOCORIGIN_SYSTEM
           || (answer == DOCORIGIN_COMMON && BlockSaveCommonInUse());
}

QString BlockSaveNewGuid()
{
    if (IFormDocShell* shell = FormDocShell())
        return shell->CreateGuidString();
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

// The lower-case extension of the path's file name (empty when none).
QString BlockSaveExtension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}

// The file a save of the path leaves on disk: the container kinds are written as ".vyx".
QString BlockSaveWrittenPath(const QString& path)
{
    const QString extension = BlockSaveExtension(path);
    if (extension == u"vyx" || extension == u"vyx2" || extension == u"vyx3")
        return blockfile::VyxTargetOf(path);
    return QDir::cleanPath(path);
}

// The path a save-dialog choice stands for: cleaned, ".vyx" added to a name without an
// extension (the dialog's default), ".." in the name made "." ("Minta Kft." is "Minta Kft.vyx"),
// an extension typed twice cut once.
QString BlockSaveChosenTarget(const QString& chosen)
{
    QString target = QDir::cleanPath(chosen);
    if (BlockSaveExtension(target).isEmpty())
        target += QStringLiteral(".vyx");
    const qsizetype slash = target.lastIndexOf(u'/');
    QString name = target.mid(slash + 1);
    while (name.contains(QStringLiteral("..")))
        name.replace(QStringLiteral(".."), QStringLiteral("."));
    target = target.left(slash + 1) + name;
    const QFileInfo info(target);
    const QString extension = info.suffix().toLower();
    if (!extension.isEmpty() && info.completeBaseName().endsWith(u'.' + extension, Qt::CaseInsensitive))
        target.chop(extension.size() + 1);
    return target;
}

// A command line: quoted or plain words are the path (joined by blanks), "-t" takes the next
// word as the title.
void BlockSaveParseAnswer(const QString& text, QString& path, QString& title)
{
    QStringList words;
    QString word;
    bool quoted = false, any = false;
    for (QChar c : text) {
        if (c == u'"') {
            quoted = !quoted;
            any = true;
        } else if (c.isSpace() && !quoted) {
            if (any)
                words << word;
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any)
        words << word;
    QStringList pathWords;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words[i] == u"-t" && i + 1 < words.size())
            title = words[++i];
        else
            pathWords << words[i];
    }
    path = pathWords.join(u' ');
}

// The host's answer is taken only when it fits the exchange block in the ANSI code page and
// names an absolute path in an existing folder.
bool BlockSaveAnswerUsable(const QString& answer, const QString& path)
{
    const QByteArray bytes = platform::WideToCp1250(answer);
    if (bytes.size() >= kBlockExchangeBytes || platform::Cp1250ToWide(bytes) != answer)
        return false;
    const QFileInfo info(path);
    return !path.isEmpty() && info.isAbsolute() && QFileInfo(info.absolutePath()).isDir()
           && !info.fileName().isEmpty();
}

// One plain file name for the save dialog's proposal.
QString BlockSavePlainName(const QString& text)
{
    return CleanFileName(text, QStringLiteral("dokumentum"));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The owner

QObject* CBlockTreeDoc::LiveOwner()
{
    if (m_pOwner != m_ownerSeen) {
        m_ownerSeen = m_pOwner;
        m_ownerGuard = static_cast<QObject*>(m_pOwner);
    }
    return m_ownerGuard.data();
}

// ---------------------------------------------------------------------------------------------
// Saving

bool CBlockTreeDoc::DoSave(const QString& path, bool replace)
{
    CTraceScope scope(TraceName(u"DoSave"), u"Params: %s", path);
    Q_UNUSED(replace);
    m_bLastSaveWrote = false;
    platform::IHostLink* link = platform::HostLink();

    if (m_eDocOrigin == platform::eDocOriginDde && link) {
        const QString verb = path.isEmpty() ? QStringLiteral("SaveAsDoc") : QStringLiteral("SaveDoc");
        const QString block = QStringLiteral("%1 \"%2\" -t \"%3\"").arg(verb, m_strOpenedPath, m_strOpenedTitle);
        QString command = QStringLiteral("%1 \"%2\"").arg(verb, QString::fromUtf16(platform::kSharedBlockName));
        if (command.size() > 255)
            command = command.left(254) + u'"';
        QString answer;
        const platform::IHostLink::ExchangeResult exchanged = link->Exchange(block, command, answer);
        if (exchanged == platform::IHostLink::ExchangeResult::Failed)
            return false;
        if (exchanged == platform::IHostLink::ExchangeResult::Ok) {
            QString target = path;
            QString title = m_strBaseTitle;
            if (!answer.isEmpty()) {
                QString answerTitle;
                BlockSaveParseAnswer(answer, target, answerTitle);
                if (!BlockSaveAnswerUsable(answer, target))
                    return false;
                // The family's own kind: a nonprofit form is no contract template.
                const QFileInfo info(target);
                const QString own = OwnFileKind() == eDocExtNonprofitNyomtatvany ? QStringLiteral(".vyx3")
                                                                                 : QStringLiteral(".vyx2");
                target = info.absolutePath() + u'/' + info.completeBaseName() + own;
                title = answerTitle;
            }
            if (target.isEmpty())
                return DoSaveOrdinary({});
            // The answer names a file that is not the document's own: asked as the dialog asks.
            const QString written = BlockSaveWrittenPath(target);
            if (!SaveTargetAllowed(written, GetPathName(), this))
                return false;
            EditMetaData();
            const bool saved = OnSaveDocument(target);
            m_bSaved = m_bLastSaveWrote = saved;
            // The names follow only a save that wrote its file.
            if (saved) {
                SetPathName(written, true);
                m_strOpenedPath = written;
                SetTitle(title);
                m_strOpenedTitle = title;
            }
            SetModifiedFlag(!saved);
            return saved;
        }
    }
    if (m_eDocOrigin == platform::eDocOriginDde) {
        // No connection to the older program: the main window comes to the front (the user
        // answers the save dialog there) and the ordinary save runs.
        if (const auto& toForeground = BlockImportHooks().toForeground)
            toForeground();
    }

    if (m_eDocOrigin == platform::eDocOriginAutomation && link) {
        QObject* owner = LiveOwner();
        if (!path.isEmpty()) {
            // A container of the document's own kind is written as ".vyx": a file there is
            // asked about only while a user is at the program, otherwise refused, so the host
            // never waits behind a question.
            // The host hears of a save only when its file was written: the event carries only
            // the path, and a refused target or a failed write leaves the file as it was.
            if (!SaveTargetAllowed(BlockSaveWrittenPath(GetPathName()), GetPathName(), this)) {
                m_bSaved = false;
                return false;
            }
            EditMetaData();
            const bool saved = OnSaveDocument(GetPathName());
            m_bSaved = m_bLastSaveWrote = saved;
            if (saved) {
                SetPathName(BlockSaveWrittenPath(GetPathName()), false);
                if (owner)
                    link->FireSaveDoc(owner, GetPathName());
            }
            return saved;
        }
        if (owner) {
            link->FireSaveAsDoc(owner, GetPathName());
            return true;
        }
        // The host is gone: the ordinary save asks where the document goes.
    }
    return DoSaveOrdinary(path);
}

bool CBlockTreeDoc::DoSaveOrdinary(const QString& path)
{
    // The names a save gives (title, path, origin, remembered folder) change only once its file
    // is written: a refused or failed save leaves the document under its old name.
    QString target = path;
    QString newTitle;
    int newOrigin = m_eDocOrigin;
    if (target.isEmpty()) {
        IFormDocShell* shell = FormDocShell();
        if (!shell)
            return false;
        const QString program = platform::AppServices() ? platform::AppServices()->DisplayName() : QString();
        QString filter = QStringLiteral("%1 Fájlok (*.vyx)|*.vyx|Minden Fájl (*.*)|*.*||").arg(program);
        const QString tail = QStringLiteral("Minden Fájl (*.*)|*.*||");
        // The converted kinds are offered only while a converter answers.
        if (WordExportHook() && blockexport::WordExportOffered())
            filter.replace(tail, QStringLiteral("Word dokumentum (*.docx)|*.docx|Word 97-2003-as dokumentum "
                                                "(*.doc)|*.doc|Minden Fájl (*.*)|*.*||"));
        filter.replace(tail, QStringLiteral("Rich Text formátum (*.rtf)|*.rtf|Minden Fájl (*.*)|*.*||"));
        QString proposed = m_strBaseTitle;
        if (proposed.isEmpty()) {
            const qsizetype dot = m_strXmlEntry.lastIndexOf(u'.');
            proposed = dot > 0 ? m_strXmlEntry.left(dot) : m_strXmlEntry;
        }
        proposed = BlockSavePlainName(proposed) + QStringLiteral(".vyx");
        QString folder;
        const int origin = m_eDocOrigin;
        if (origin == DOCORIGIN_COMMON || origin == DOCORIGIN_PRIVATE || origin == DOCORIGIN_SYSTEM)
            GetOpenFileFolder(origin, folder);
        // The dialog's questions look at the file the save writes.
        const auto written = [](const QString& chosen) { return BlockSaveWrittenPath(BlockSaveChosenTarget(chosen)); };
        for (;;) {
            const QString chosen =
                shell->ChooseSaveFile(QStringLiteral("Mentés másként"), folder, proposed, filter, written);
            if (chosen.isEmpty())
                return false;
            target = BlockSaveChosenTarget(chosen);
            const QFileInfo info(target);
            // The title as typed: here a name differently cased is another file.
            newTitle = info.completeBaseName();
            if (SaveFolderAccepts(origin, target))
                break;
            const int folderKind = origin == DOCORIGIN_COMMON ? DOCORIGIN_COMMON : DOCORIGIN_PRIVATE;
            QString caption = GetDocumentFolderCaption(folderKind);
            if (folderKind == DOCORIGIN_PRIVATE && !shell->IsOwnDocumentsMode())
                caption = QStringLiteral("Kitöltött dokumentumok");
            const int answer =
                BlockSaveAsk(QStringLiteral("A kiválasztott könyvtár nem tartozik a\n'%1' közé! ").arg(caption),
                             QStringLiteral("Folytatja a mentést?"), platform::TD_WARNING_ICON,
                             platform::TDCBF_YES_BUTTON | platform::TDCBF_NO_BUTTON);
            if (answer == platform::IDYES)
                break;
            folder = info.absolutePath();
        }
        newOrigin = SaveOriginOfPath(target, true, shell->IsOwnDocumentsMode());
    } else if (!SaveTargetAllowed(BlockSaveWrittenPath(target), GetPathName(), this)) {
        // A path given (Mentés, the close question, Kilépés) whose file is not the document's
        // own: asked as the save dialog asks.
        return false;
    }

    EditMetaData();
    const QString extension = BlockSaveExtension(target);
    const QString written = BlockSaveWrittenPath(target);
    // The family's own container kind is a save like "vyx" (it is written as ".vyx"), not an
    // export that answers false while the document is modified.
    int kind = eDocExtNone;
    const bool container = extension == u"vyx" || (LookupDocExt(extension, kind) && kind == OwnFileKind());
    bool result = false;
    bool wrote = false;
    if (container) {
        result = wrote = OnSaveDocument(target);
        m_bSaved = result;
        if (wrote)
            SetPathName(written, true);
    } else {
        // An export: it answers true only when nothing was left unsaved.
        const bool wasModified = IsModified();
        wrote = OnSaveDocument(target);
        result = !wasModified && wrote;
        m_bSaved = result;
        if (wrote)
            SetPathName(written, false);
    }
    m_bLastSaveWrote = wrote;
    if (wrote) {
        m_eDocOrigin = newOrigin;
        const QString folderOfTarget = QFileInfo(written).absolutePath();
        if (!folderOfTarget.isEmpty())
            SetOpenFileFolder(m_eDocOrigin, folderOfTarget + u'/');
        SetTitle(newTitle.isEmpty() ? m_strBaseTitle : newTitle);
    }
    SetModifiedFlag(!result);
    if (IFormDocShell* shell = FormDocShell())
        shell->SetMainCaption(QStringLiteral("%1. oldal - %2").arg(1).arg(GetTitle()));
    return result;
}

// ---------------------------------------------------------------------------------------------
// Commands

void CBlockTreeDoc::OnFileSave() { DoSave(GetPathName(), true); }

bool CBlockTreeDoc::CanFileSave() const
{
    if (m_strDocId.isEmpty() || m_eDocOrigin == platform::eDocOriginDownload || GetPathName().isEmpty()
        || !IsModified())
        return false;
    const QFileInfo info(GetPathName());
    return !info.exists() || info.isWritable();
}

void CBlockTreeDoc::OnFileSaveAs()
{
    const int answer = BlockSaveAsk(QStringLiteral("Hová mentse a fájlt?"), {}, platform::TD_QUESTION_ICON, 0,
                                    BlockSaveFolderButtons());
    if (!BlockSaveIsDestination(answer))
        return;
    const int previousOrigin = m_eDocOrigin;
    m_eDocOrigin = answer;
    m_strDocId = BlockSaveNewGuid();
    if (!DoSave({}, true) && !m_bLastSaveWrote) {
        // Nothing written: the document keeps its place (the new identifier stays, as after
        // a cancelled dialog).
        m_eDocOrigin = previousOrigin;
    }
}

bool CBlockTreeDoc::CanFileSaveAs() const { return m_eDocOrigin != platform::eDocOriginAutomation; }

// ---------------------------------------------------------------------------------------------
// Closing

bool CBlockTreeDoc::SaveModified()
{
    if (!IsModified())
        return true;
    if (!platform::AppServices())
        return CDocument::SaveModified();
    QString question = QStringLiteral("Menti a(z) %1 változtatásait?");
    question.replace(QStringLiteral("%1"), QStringLiteral("'%1'"));
    question = question.arg(m_strBaseTitle);
    std::vector<platform::TaskDialogButton> buttons = BlockSaveFolderButtons();
    buttons.push_back({kBlockSaveNo, QStringLiteral("&Nem kell menteni")});
    buttons.push_back({kBlockSaveKeepEditing, QStringLiteral("A &szerkesztés folytatása")});
    // Enter keeps the document open.
    const int answer =
        BlockSaveAsk(question, {}, platform::TD_QUESTION_ICON, 0, std::move(buttons), kBlockSaveKeepEditing);
    if (answer == kBlockSaveNo)
        return true;
    if (!BlockSaveIsDestination(answer))
        return false;
    const int previousOrigin = m_eDocOrigin;
    m_eDocOrigin = answer;
    const QString extension = BlockSaveExtension(GetPathName());
    const bool saved = extension == u"vyx" || extension == u"vyx2" ? DoSave(GetPathName(), true) : DoSave({}, true);
    if (!saved && !m_bLastSaveWrote)
        m_eDocOrigin = previousOrigin;
    return saved;
}

void CBlockTreeDoc::OnCloseDocument()
{
    CTraceScope scope(TraceName(u"OnCloseDocument"));
    if (m_nShortcutsBarPage >= 0) {
        if (IFormDocShell* shell = FormDocShell())
            shell->RemoveShortcutsBarPage(m_nShortcutsBarPage);
        m_nShortcutsBarPage = -1;
    }
    DestroyTreeWindows();
    const QString path = GetPathName();
    const int origin = m_eDocOrigin;
    const bool saved = m_bSaved;
    QObject* owner = LiveOwner();
    CDocument::OnCloseDocument();
    if (g_bDesignerMode)
        return;
    platform::IHostLink* link = platform::HostLink();
    if (!link)
        return;
    if (origin == platform::eDocOriginDde)
        link->Request(QStringLiteral("CloseDoc %1").arg(path), nullptr);
    else if (origin == platform::eDocOriginAutomation && saved && owner)
        link->FireCloseDoc(owner, path);
}
