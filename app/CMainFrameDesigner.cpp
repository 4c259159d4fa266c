// The main frame's designer menu "Tervezés" and its designer tool bar (157), both made from the
// designer's command table, and the radio group of the text sizes. The commands reach the active
// form's page window through the frame's routing like any other. The switch between the designer
// and the ordinary mode (the open forms reopened in the other mode) is at the end.

#include "app/CMainFrame.h"

#include "app/CKvrEditorApp.h"
#include "config/CConfig.h"
#include "core/KestrinFileSystem/CTargetFile.h"
#include "core/Trace.h"
#include "document/FormContext.h"
#include "document/KvrEditorDoc.h"
#include "controls/VyxCtrlGroup.h"
#include "pages/DesignerCommands.h"
#include "pages/FormGlobals.h"
#include "pages/DocPageSettings.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "platform/AppServices.h"
#include "platform/BaseDoc.h"
#include "platform/Document.h"
#include "platform/NamedMessages.h"
#include "platform/Paths.h"
#include "widgets/CMFCDraggedToolBar.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QToolBar>

#include <map>
#include <vector>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void CMainFrame::BuildDesignerMenu(QMenuBar* bar, QMenu* before)
{
    auto* menu = new QMenu(QStringLiteral("&Tervezés"), bar);
    menu->setObjectName(QStringLiteral("MenuTervezes"));
    if (before)
        bar->insertMenu(before->menuAction(), menu);
    else
        bar->addMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
    std::map<const char16_t*, QMenu*> groups;
    bool controls = true;
    for (const DesignerCommandEntry& entry : DesignerCommandTable()) {
        if (controls && !IsDesignerControlCommand(entry.id)) {
            menu->addSeparator();
            controls = false;
        }
        QMenu* target = menu;
        if (entry.group) {
            auto it = groups.find(entry.group);
            if (it == groups.end()) {
                QMenu* sub = menu->addMenu(QString::fromUtf16(entry.group));
                sub->setObjectName(QStringLiteral("Menu") + QString::fromUtf16(entry.group).remove(u'&').remove(u' '));
                connect(sub, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
                it = groups.emplace(entry.group, sub).first;
            }
            target = it->second;
        }
        QAction* action = MakeAction(entry.id, QString::fromUtf16(entry.text));
        action->setText(QString::fromUtf16(entry.text));
        action->setIcon(DesignerCommandIcon(entry.id));
        action->setToolTip(QString::fromUtf16(entry.toolTip));
        target->addAction(action);
    }
}

void CMainFrame::BuildDesignerToolbar(const QSize& iconSize)
{
    // The designer's bar is the toolbox: its control types are dragged onto the page.
    m_designerBar = new CMFCDraggedToolBar(QStringLiteral("Tervezés"), this);
    addToolBar(m_designerBar);
    m_designerBar->setObjectName(QStringLiteral("DesignerToolbar"));
    m_designerBar->setProperty("resourceId", 157);
    m_designerBar->setIconSize(iconSize);
    m_designerBar->setMovable(false);
    for (int id : DesignerToolbarCommands()) {
        if (id == 0) {
            m_designerBar->addSeparator();
            continue;
        }
        QAction* action = Action(id);
        if (!action) {
            // The menu made it unless the table has a command only for the bar.
            for (const DesignerCommandEntry& entry : DesignerCommandTable())
                if (entry.id == id)
                    action = MakeAction(id, QString::fromUtf16(entry.text));
        }
        if (!action)
            continue;
        QIcon icon;
        for (int size : {16, 24, 32})
            icon.addPixmap(DesignerCommandIcon(id, size).pixmap(size));
        action->setIcon(icon);
        m_designerBar->addAction(action);
        if (QWidget* button = m_designerBar->widgetForAction(action))
            button->setObjectName(QStringLiteral("DesignerButton%1").arg(id));
    }
    m_designerBar->hide();
}

void CMainFrame::GroupTextSizeActions()
{
    auto* sizes = new QActionGroup(this);
    sizes->setExclusive(true);
    for (int id = kCmdTextSmallest; id <= kCmdTextLargest; ++id)
        if (QAction* action = Action(id)) {
            action->setCheckable(true);
            sizes->addAction(action);
        }
}

// What a form is after the designer switch: what its reopened document takes over from the one
// closed, besides the working copy it is read from. One record per open form, made before
// anything closes and carried through the switch.
struct CSwitchedForm
{
    QString copy;      // the working copy the form is reopened from
    QString oldPath;   // the path name it had (the copy is no file of the user's)
    QString title;     // its whole title: the one shown may be cut to twenty characters
    int origin = platform::eDocOriginSystem;
    bool modified = false;
    bool readOnly = false;
    // The outside program's id, the owner, "Meta.data" (the designer's open reads no package),
    // the saved flag and the path and title it was opened with.
    platform::DOCID_TYPE id;
    QPointer<QObject> owner;
    QByteArray metaData;
    bool saved = false;
    QString openedPath, openedTitle;
    // The form's own file (the one it was read from or last wrote) and whether its path is only
    // proposed by a filing-XML read: the private copy is neither.
    QString ownFile;
    bool proposed = false;
    // The document's identifier ("KvrDocID.txt"), which the designer's copy does not hold, and
    // whether it is a fresh copy of its template: a copy read in the designer holds no filled
    // pages, so the reopening would take every form for a fresh one. Both decide Mentés.
    QString docId;
    bool freshTemplate = false;
    // Whether the form held filled values that the designer drops (the user let them go, or they
    // are saved in its file): its changes go with them, and it comes back unmodified.
    bool valuesGo = false;
};

namespace {

// The documents the designer switch asks to save and closes: contract templates and nonprofit
// forms.
bool IsDesignerSwitchedKind(int templateId)
{
    return templateId == CMainFrame::kTplSzerzodesminta || templateId == CMainFrame::kTplNonprofit;
}

// The copies made for a switch that is given up.
void RemoveSwitchCopies(const std::vector<CSwitchedForm>& forms)
{
    for (const CSwitchedForm& form : forms)
        QFile::remove(form.copy);
}

// The folder of the program's own data where a kept copy goes when no documents folder takes
// it: per user, and not emptied by a restart as the temporary folder is.
QString KeptCopiesFolder()
{
    return platform::JoinPath(platform::KnownFolderPath(platform::KnownFolder::AppData), u"Megőrzött másolatok");
}

// Whether the file named name in the folder open at dir (never through a link) holds exactly
// what the file at path holds.
bool SameFileContents(const QString& path, int dir, const QByteArray& name)
{
    QFile source(path);
    const int fd = ::openat(dir, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    QFile target;
    if (fd < 0 || !target.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    if (!source.open(QIODevice::ReadOnly) || source.size() != target.size())
        return false;
    while (!source.atEnd()) {
        const QByteArray a = source.read(64 * 1024);
        if (a.isEmpty() || target.read(a.size()) != a)
            return false;
    }
    return target.atEnd();
}

// Moves the working copy copy of the form titled title into folder under a name no entry has
// there: "<title> (másolat).vyx", then "(másolat 2)" and on, never over anything. On the same
// disk a rename moves it; else it is copied by the one writer, read back and compared whole, and
// only then is the working copy removed. False (the working copy as it was) when the folder
// cannot take it.
bool MoveKeptCopy(const QString& copy, const QString& folder, const QString& title, QString& written)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    QString base = SavePlainFileName(title);
    if (base.isEmpty())
        base = QStringLiteral("nyomtatvány");
    // A file name holds at most 255 bytes: a long title is cut, at a whole letter, so that the
    // numbered name and the writer's temporary name beside it still fit.
    constexpr int kMaxBaseBytes = 200;
    while (base.toUtf8().size() > kMaxBaseBytes) {
        base.chop(1);
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
    }
    const auto fileName = [&base](int n) {
        return n == 1 ? QStringLiteral("%1 (másolat).vyx").arg(base) : QStringLiteral("%1 (másolat %2).vyx").arg(base).arg(n);
    };
    const int dir = OpenFolderByRule(folder);
    if (dir < 0)
        return false;
    const auto closeDir = qScopeGuard([dir] { ::close(dir); });
    const QByteArray source = QFile::encodeName(copy);
    // What was written reaches the disk before its new name does.
    if (const int fd = ::open(source.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); fd >= 0) {
        ::fdatasync(fd);
        ::close(fd);
    }
    int n = 1;
    for (; n < 1000; ++n) {
        const QByteArray name = QFile::encodeName(fileName(n));
        if (::renameat2(AT_FDCWD, source.constData(), dir, name.constData(), RENAME_NOREPLACE) == 0) {
            if (const int sync = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); sync >= 0) {
                ::fsync(sync);
                ::close(sync);
            }
            written = QDir::cleanPath(folder + u'/' + fileName(n));
            return true;
        }
        if (errno == EEXIST)
            continue;
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS)
            break; // another disk, or a file system that cannot rename without replacing: copied
        return false;
    }
    for (; n < 1000; ++n) {
        const QString path = QDir::cleanPath(folder + u'/' + fileName(n));
        CTargetFile target;
        QString error;
        if (!target.Open(path, error, CTargetFile::kKeepLink))
            return false;
        if (target.Exists())
            continue; // never over a file of the user's
        QFile in(copy);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        // Private to the user, as the working copy it comes from.
        if (!target.Write([&in](char* buffer, qint64 size) { return in.read(buffer, size); }, error, 0600,
                          CTargetFile::kRefuseReadOnly))
            return false;
        const QByteArray name = QFile::encodeName(fileName(n));
        if (!SameFileContents(copy, dir, name)) {
            TracePrint(u"Kept copy differs from the working copy, removed: %s", path);
            ::unlinkat(dir, name.constData(), 0);
            return false;
        }
        QFile::remove(copy);
        written = path;
        return true;
    }
    return false;
}

// The original of the switched form, for its kept copy's message: the file it was opened from or
// last saved to; empty for a form that has no file yet (one read from filing XML and not saved
// since: its path is only proposed).
QString SwitchedFormOriginal(const CSwitchedForm& form)
{
    if (form.proposed)
        return {};
    return form.oldPath.isEmpty() ? form.ownFile : form.oldPath;
}

// Tells that the switched form did not open again, and where its copy now is: kept (moved out of
// the working folder), the working copy itself when no folder took it, or nowhere (empty). It
// names the original the copy belongs to, speaks of changes only when the form had any, and says
// how the copy can be saved.
// shownInDesigner: the form did open, but only to be shown (an old or damaged form in the
// designer), so nothing but the kept copy can save what was typed into it.
void TellFormNotReopened(QWidget* owner, const CSwitchedForm& form, const QString& kept, bool shownInDesigner = false)
{
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return;
    platform::TaskDialogParams params;
    params.owner = owner;
    params.title = services->DisplayName();
    params.mainInstruction =
        shownInDesigner
            ? QStringLiteral("A(z) '%1' nyomtatvány a tervezői eszközökben csak megtekinthető, nem menthető.").arg(form.title)
            : QStringLiteral("A(z) '%1' nyomtatványt nem sikerült újra megnyitni.").arg(form.title);
    params.commonButtons = platform::TDCBF_CLOSE_BUTTON;
    params.icon = shownInDesigner ? platform::TD_WARNING_ICON : platform::TD_ERROR_ICON;
    const QString original = SwitchedFormOriginal(form);
    const QString originalLine = original.isEmpty()
                                     ? QStringLiteral("A nyomtatványt még nem mentette fájlba.")
                                     : QStringLiteral("Eredeti fájlja: %1").arg(QDir::toNativeSeparators(original));
    if (kept.isEmpty()) {
        params.content = QStringLiteral("A nyomtatvány ideiglenes másolata sem található.\n") + originalLine;
        services->TaskDialog(params);
        return;
    }
    // The file's name and folder on lines of their own (a long one is shortened in the box), the
    // whole path in the expanded text.
    const QFileInfo file(kept);
    const QString changes = form.modified ? QStringLiteral("A változtatásokat is tartalmazó") : QStringLiteral("A nyomtatvány");
    const QString where = kept == form.copy
                              ? QStringLiteral("%1 másolata a program munkamappájában maradt; a program bezárása "
                                               "után megmarad, de a számítógép újraindítása törölheti:")
                                    .arg(changes)
                              : QStringLiteral("%1 másolatát a program megőrizte:").arg(changes);
    // A save in the designer writes the form's template without its values: the copy is saved
    // outside it. An old or damaged form is saved only by a copy of the program started with
    // "-d" (elsewhere it opens read only).
    const QString open = g_bDesignerMode ? QStringLiteral("Kapcsolja ki a tervezői eszközöket (Nézet > Tervezői "
                                                          "eszközök), nyissa meg a másolatot, ")
                                         : QStringLiteral("Nyissa meg a másolatot, ");
    const QString save = original.isEmpty()
                             ? QStringLiteral("és mentse el a Fájl > Mentés másként paranccsal.")
                             : QStringLiteral("és a Fájl > Mentés másként paranccsal mentse az eredeti fájl helyére.");
    params.content = QStringLiteral("%1\n%2\n%3\n\n%4\n\n%5%6 Régi verziójú vagy hibás nyomtatványt csak a "
                                    "\"-d\" kapcsolóval indított program ment el, másképp indítva csak megnézni "
                                    "és nyomtatni lehet.")
                         .arg(where, file.fileName(), QDir::toNativeSeparators(file.absolutePath()), originalLine,
                              open, save);
    params.expandedText = QDir::toNativeSeparators(kept);
    services->TaskDialog(params);
}

} // namespace

QString CMainFrame::KeepSwitchCopy(const QString& copy, const QString& title)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(copy).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    // The working folder goes at exit, and a later start or a restart empties the temporary
    // folder: the copy goes where the user's own files are, or else into the program's own data.
    const QString keptFolder = KeptCopiesFolder();
    for (const QString& folder : {theConfig.m_strUserDocumentsDir, platform::KnownFolderPath(platform::KnownFolder::Documents),
                                  keptFolder}) {
        if (folder == keptFolder && !platform::EnsureFolder(folder))
            continue;
        QString kept;
        if (MoveKeptCopy(copy, folder, title, kept))
            return kept;
    }
    // No folder takes it: it stays where it is, and the working folder keeps it at exit.
    KeepInWorkingFolder(copy);
    return copy;
}

void CMainFrame::OnViewChangeDesignerMode()
{
    CTraceScope scope(u"CMainFrame::OnViewChangeDesignerMode");
    // Every open form is saved as a unique copy in the working folder (never under its title),
    // closed and reopened in the other mode from that copy, as it stood. Nothing is closed before
    // every copy is known to open in the other mode: a refused save or a copy that would not open
    // keeps every form and the mode as they were.
    if (!AskFormsHoldingValues())
        return;
    std::vector<CSwitchedForm> forms;
    if (!CopyFormsForSwitch(forms))
        return;
    if (!AskSwitchedDocumentsToSave()) {
        RemoveSwitchCopies(forms);
        return;
    }
    // Forms, contract templates and nonprofit forms go; web pages (the contents page among
    // them), PDF and Word documents stay open as they are.
    for (CChildFrame* child : Children()) {
        if (child->TemplateId() != kTplForm && !IsDesignerSwitchedKind(child->TemplateId()))
            continue;
        child->SetCloseWithoutAsking(true);
        child->close();
        delete child;
    }
    g_bDesignerMode = !g_bDesignerMode;
    UpdatePanesForActiveChild(nullptr, true);
    ReopenSwitchedForms(forms);
    const int message = platform::RegisterNamedMessage(QStringLiteral("RM_SCREENDESIGNER"));
    for (CChildFrame* child : Children())
        if (child->ViewWidget() && (child->TemplateId() == kTplForm || IsDesignerSwitchedKind(child->TemplateId()))) {
            platform::CNamedMessageEvent event(message, 0, 0);
            QCoreApplication::sendEvent(child->ViewWidget(), &event);
        }
}

bool CMainFrame::AskFormsHoldingValues()
{
    // The designer shows a form's template only, and leaving it makes the filled pages again from
    // the template: a form's filled values do not come back. The user decides first.
    enum : int { kSaveFirst = 1003, kLetGo = 1002 };
    for (CChildFrame* child : Children()) {
        auto* form = dynamic_cast<CKvrEditorDoc*>(child->Document());
        if (!form || child->TemplateId() != kTplForm || !form->SwitchDropsValues())
            continue;
        ActivateChild(child);
        const bool unsaved = form->IsModified();
        // Mentés saves as Fájl > Mentés does; a form whose file the user may not write is saved
        // under a new name (Mentés másként), never asked about as another file over its own.
        const bool ownFile = form->SavesToItsFile();
        const QString title = form->m_strFullTitle.isEmpty() ? form->GetTitle() : form->m_strFullTitle;
        const QString shown = QStringLiteral("A tervező csak a nyomtatvány sablonját mutatja, és kikapcsolása után is "
                                             "üresek maradnak az oldalak.");
        platform::TaskDialogParams params;
        // What goes is what the file does not hold: the values entered since the last save; the
        // saved ones stay in the file.
        if (unsaved) {
            params.mainInstruction =
                QStringLiteral("A tervezői eszközök bekapcsolásakor a(z) '%1' nyomtatvány még nem mentett adatai "
                               "elvesznek.")
                    .arg(title);
            params.content = shown + (ownFile ? QStringLiteral(" A még nem mentett adatokat előbb mentheti a "
                                                               "nyomtatvány fájljába.")
                                              : QStringLiteral(" A nyomtatvány fájlja nem írható: a még nem mentett "
                                                               "adatokat előbb új fájlba mentheti."));
        } else {
            params.mainInstruction =
                QStringLiteral("A tervezői eszközök bekapcsolásakor a(z) '%1' nyomtatvány kitöltött adatai lekerülnek "
                               "az oldalakról.")
                    .arg(title);
            params.content = shown + QStringLiteral(" A fájlba mentett adatok megmaradnak.");
        }
        params.icon = platform::TD_WARNING_ICON;
        params.commonButtons = platform::TDCBF_CANCEL_BUTTON;
        // Each button its own access key.
        if (unsaved)
            params.buttons = {{kSaveFirst, ownFile ? QStringLiteral("&Mentés") : QStringLiteral("&Mentés másként")},
                              {kLetGo, QStringLiteral("&Bekapcsolás mentés nélkül")}};
        else
            params.buttons = {{kLetGo, QStringLiteral("&Bekapcsolás")}};
        params.defaultButton = platform::IDCANCEL;
        const int answer = platform::ShowTaskDialog(std::move(params), {platform::IDCANCEL, false}).button;
        if (answer == kSaveFirst) {
            if (!form->SaveToItsFile())
                return false;
        } else if (answer != kLetGo) {
            return false;
        }
    }
    return true;
}

bool CMainFrame::CopyFormsForSwitch(std::vector<CSwitchedForm>& forms)
{
    const auto giveUp = [&forms] {
        RemoveSwitchCopies(forms);
        forms.clear();
        return false;
    };
    for (CChildFrame* child : Children()) {
        platform::CDocument* doc = child->Document();
        if (!doc || child->TemplateId() != kTplForm)
            continue;
        const QString folder = WorkingFolder();
        if (folder.isEmpty())
            return giveUp();
        QTemporaryFile probe(folder + QStringLiteral("designer-XXXXXX.vyx"));
        probe.setAutoRemove(false);
        if (!probe.open())
            return giveUp();
        const QString copy = probe.fileName();
        probe.close();
        const bool modified = doc->IsModified();
        auto* form = dynamic_cast<CKvrEditorDoc*>(doc);
        const bool written = form ? form->SaveWorkingCopy(copy) : doc->OnSaveDocument(copy);
        if (!form)
            doc->SetModifiedFlag(modified);
        if (!written) {
            QFile::remove(copy);
            return giveUp();
        }
        CSwitchedForm r;
        r.copy = copy;
        r.oldPath = doc->GetPathName();
        r.title = form && !form->m_strFullTitle.isEmpty() ? form->m_strFullTitle : doc->GetTitle();
        r.origin = child->DocOrigin();
        r.modified = modified;
        if (form) {
            r.readOnly = form->m_bReadOnly;
            r.ownFile = form->m_strOwnFile;
            r.proposed = form->m_bProposedPath;
            r.docId = form->m_strDocId;
            r.freshTemplate = form->m_bFreshTemplate;
            r.valuesGo = form->SwitchDropsValues();
        }
        if (const platform::CBaseDoc* base = child->BaseDoc()) {
            r.id = base->m_DocId;
            r.owner = base->m_pOwner;
            r.metaData = base->m_MetaData;
            r.saved = base->m_bSaved;
            r.openedPath = base->m_strOpenedPath;
            r.openedTitle = base->m_strOpenedTitle;
        }
        forms.push_back(r);
        // The copy is read as the other mode will read it; one that would not open there keeps
        // everything as it is, and the form is named by its title (the copy is no file of the
        // user's).
        QString reason;
        if (form && !form->WorkingCopyOpensIn(copy, !g_bDesignerMode, reason)) {
            giveUp();
            ShowErrorBox((g_bDesignerMode ? QStringLiteral("A(z) '%1' nyomtatvány miatt a tervezői eszközök nem kapcsolhatók ki.")
                                          : QStringLiteral("A(z) '%1' nyomtatvány miatt a tervezői eszközök nem kapcsolhatók be."))
                             .arg(r.title),
                         reason + QStringLiteral("\nA nyitott dokumentumok és a mód változatlanok maradtak."));
            return false;
        }
    }
    return true;
}

bool CMainFrame::AskSwitchedDocumentsToSave()
{
    for (CChildFrame* child : Children()) {
        platform::CDocument* doc = child->Document();
        if (doc && IsDesignerSwitchedKind(child->TemplateId()) && !doc->SaveModified())
            return false;
    }
    return true;
}

void CMainFrame::ReopenSwitchedForms(const std::vector<CSwitchedForm>& forms)
{
    for (const CSwitchedForm& r : forms) {
        // The reopening keeps a read-only form so, and asks and tells nothing the first open did
        // but what opening asks in this mode only (in the designer, whether an old or damaged
        // form is read at all).
        CFormContext::Get().RequestOpenReadOnly(r.readOnly);
        CFormContext::Get().RequestSwitchReopen();
        platform::CDocument* doc = FileOpen(r.copy, r.title, r.origin);
        CFormContext::Get().RequestOpenReadOnly(false);
        CFormContext::Get().RequestSwitchReopen(false);
        if (CKvrEditorApp* app = CKvrEditorApp::Instance())
            app->RemoveFromRecentFileList(r.copy); // the private copy is no file of the user's
        if (!doc) {
            // The trial read before the switch asked nothing: a question of this mode's open
            // answered No (an old or damaged form in the designer), a copy gone or spoilt
            // meanwhile, or any other failure of the open ends here. The form is closed already
            // and the copy is the only place its changes are: it is kept, out of the working
            // folder that goes at exit, and the user is told where.
            const QString kept = KeepSwitchCopy(r.copy, r.title);
            TellFormNotReopened(this, r, kept);
            continue;
        }
        auto* form = dynamic_cast<CKvrEditorDoc*>(doc);
        // An old or damaged form taken into the designer only shows there, and nothing saves it:
        // the copy with what was typed into it is kept as when the form does not open.
        const bool keepCopy = form && g_bDesignerMode && form->m_bLegacy && r.modified;
        if (keepCopy) {
            const QString kept = KeepSwitchCopy(r.copy, r.title);
            TellFormNotReopened(this, r, kept, true);
        } else if (CKvrEditorApp* app = CKvrEditorApp::Instance()) {
            app->AddTempFile(r.copy);
        }
        // The path it had, none for a form never saved: the working copy it was read from is no
        // file of the user's, and a Mentés there would write into what the exit deletes.
        doc->SetPathName(r.oldPath, !r.oldPath.isEmpty());
        if (form) {
            form->m_strOwnFile = r.ownFile;
            form->m_bProposedPath = r.proposed;
            form->m_strDocId = r.docId;
            form->m_bFreshTemplate = r.freshTemplate;
            // The filled values stay in the form's file only: a save over it asks first.
            form->m_bValuesLeftInFile = true;
            form->RestoreModifiedFlag(r.modified && !r.valuesGo && !keepCopy);
        } else {
            doc->SetModifiedFlag(r.modified);
        }
        if (auto* base = dynamic_cast<platform::CBaseDoc*>(doc)) {
            base->SetOrigin(r.origin, r.id.IsNone() ? nullptr : &r.id, r.owner);
            base->m_MetaData = r.metaData;
            base->m_bSaved = r.saved;
            base->m_strOpenedPath = r.openedPath;
            base->m_strOpenedTitle = r.openedTitle;
        }
    }
}
