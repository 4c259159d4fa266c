// Saving a form document that the older document program opened: the program is asked for the
// target through the shared block, and the document saves itself where the answer says.

#include "controls/IPageWindow.h"
#include "core/Trace.h"
#include "document/FormDocShell.h"
#include "document/DocSaving.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "platform/AppServices.h"
#include "platform/CodePages.h"
#include "platform/CommandLineWords.h"
#include "platform/HostLink.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// The path and the "-t" title of the older program's answer, read as the shell reads a command
// line: a word starting with '-' is an option (only "-t" counts), any other is the path; without
// a title the path's file name without extension.
void FenrowAnswerPathAndTitle(const QString& answer, QString& path, QString& title)
{
    path.clear();
    title.clear();
    for (const QString& word : platform::SplitCommandLine(answer.trimmed())) {
        if (!word.startsWith(u'-'))
            path = platform::ToSlashes(word);
        else if (word.left(2).toLower() == u"-t")
            title = word.mid(2).trimmed();
    }
    if (!path.isEmpty() && title.isEmpty())
        title = QFileInfo(path).completeBaseName().left(256);
}

// The shared block's size, its closing zero included.
constexpr qsizetype kFenrowBlockSize = 2048;

// A text as one always-quoted word of a command line (the shell's joining rules, so quotes and
// backslashes inside it survive the other side's splitting).
QString FenrowQuoted(const QString& text)
{
    const QString word = platform::JoinCommandLine({text});
    if (word.startsWith(u'"'))
        return word;
    // A plain word has no quotes; only backslashes before the closing quote are doubled.
    qsizetype trailing = 0;
    while (trailing < word.size() && word[word.size() - 1 - trailing] == u'\\')
        ++trailing;
    return u'"' + word + QString(trailing, u'\\') + u'"';
}

// Where a save may go: an absolute path whose folder exists.
bool FenrowUsableTarget(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isAbsolute() && info.absoluteDir().exists();
}

void FenrowTellNotConnected()
{
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return;
    platform::TaskDialogParams params;
    params.title = services->DisplayName();
    params.mainInstruction = QStringLiteral("Nem sikerült a kapcsolódás az Fenrow.exe programhoz!");
    params.icon = platform::TD_ERROR_ICON;
    params.commonButtons = platform::TDCBF_CLOSE_BUTTON;
    services->TaskDialog(params);
}

} // namespace

bool CKvrEditorDoc::DoSaveFenrow(const QString& path, bool replace)
{
    CTraceScope scope(u"CKvrEditorDoc::DoSaveFenrow");
    // The older program saves nothing itself: replacing is always what it asked for.
    Q_UNUSED(replace);
    const QString verb = path.isEmpty() ? QStringLiteral("SaveAsDoc") : QStringLiteral("SaveDoc");
    const QString message =
        verb + u' ' + FenrowQuoted(m_strOpenedPath) + QStringLiteral(" -t") + FenrowQuoted(m_strOpenedTitle);
    TracePrint(u"strMessage=%s", message);
    // The block holds 2048 bytes with the closing zero: a longer request would arrive cut.
    if (platform::WideToCp1250(message).size() >= kFenrowBlockSize) {
        TracePrint(u"The request does not fit the shared block");
        return false;
    }
    TracePrint(u"Start DDE");
    const QString command = QStringLiteral("%1 \"%2\"").arg(verb, QString::fromUtf16(platform::kSharedBlockName));
    TracePrint(u"DDE command=\"%s\"", command);

    using Result = platform::IHostLink::ExchangeResult;
    platform::IHostLink* link = platform::HostLink();
    QString answer;
    const Result result = link ? link->Exchange(message, command, answer) : Result::NotAvailable;
    if (result == Result::NotAvailable) {
        FenrowTellNotConnected();
        return false;
    }
    TracePrint(u"End DDE: result=%s answer=\"%s\"", result == Result::Ok ? QStringLiteral("true") : QStringLiteral("false"), answer);
    if (result != Result::Ok)
        return false;
    TracePrint(u"strAnswer=%s", answer);

    QString target = path;
    QString newTitle = m_strFullTitle;
    bool answered = false;
    if (!answer.trimmed().isEmpty()) {
        FenrowAnswerPathAndTitle(answer, target, newTitle);
        answered = true;
        TracePrint(u"newName=\"%s\", strDocTitle=\"%s\"", target, newTitle);
    }

    // An answer without a usable path (absolute, in an existing folder) leaves nothing to save
    // to; the document stays modified. A path that is not the document's own file is asked
    // about as the save dialog asks.
    if (!FenrowUsableTarget(target))
        target.clear();
    // The names follow only a save that wrote its file; the answered title goes into it.
    // Values the file there holds that the form lacks after the designer switch are asked about.
    bool saved = !target.isEmpty() && SaveTargetAllowed(target, m_strOwnFile, this) && MayWriteOverFileValues(target);
    if (saved) {
        const QString oldDocTitle = m_strDocTitle;
        if (answered)
            m_strDocTitle = newTitle;
        saved = OnSaveDocument(target);
        if (!saved)
            m_strDocTitle = oldDocTitle;
    }
    if (saved) {
        m_bSaved = true;
        SetPathName(target);
        m_strOpenedPath = target;
        SetTitle(newTitle);
        m_strOpenedTitle = newTitle;
        m_bValuesLeftInFile = false; // the file now holds what the form holds
    }
    if (GetFirstPageWindow()) {
        ResetOutlookBar(m_nCurrentPage);
        for (CDocPageSettings* page : m_DocumentPages)
            if (page)
                page->CheckXml();
    }
    if (IFormDocShell* shell = FormDocShell())
        shell->SetMainCaption(PageCaption());
    SetModifiedFlag(!saved);
    return saved;
}
