// Opening documents: the kind of a path, the probe of containers, the one opening routine and
// the entry points that end in it (File Open, document manager, company-data XML, automation).
#include "app/CMainFrame.h"

#include "app/CAppSettings.h"
#include "app/CCommandLine.h"
#include "app/CKvrEditorApp.h"
#include "config/CConfig.h"
#include "app/MainFrameFolders.h"
#include "core/GeneralHelpers.h"
#include "core/Trace.h"
#include "core/XMLTree.h"
#include "document/DocSaving.h"
#include "document/KvrEditorDoc.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorView.h"
#include "patterns/TaggedAddress.h"
#include "platform/AppServices.h"
#include "platform/BaseDoc.h"
#include "platform/CodePages.h"
#include "platform/ContainerKey.h"
#include "platform/Format.h"
#include "platform/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>

#include "widgets/ProgramFileDialog.h"
#include <QFileInfo>
#include <QMdiArea>
#include <QSaveFile>
#include <QTemporaryFile>

namespace {

struct MainFrameExtRow
{
    const char16_t* ext;
    int kind;
};


// The entry-name endings of contract templates, in the order they are tested, with their codes.
const MainFrameExtRow kMainFrameSzerzodesmintaEnds[] = {
    {u"_bt.xml", 14},  {u"_ec.xml", 15},  {u"_ekft.xml", 16}, {u"_ezrt.xml", 17}, {u"_kft.xml", 18},
    {u"_kkt.xml", 19}, {u"_zrt.xml", 20}, {u"_evi.xml", 21},  {u"_vi.xml", 22},
};

const char16_t* const kMainFrameSzerzodesmintaClasses[] = {
    u"CSzerzodesmintaDoc",     u"CBtSzerzodesmintaDoc",  u"CEcSzerzodesmintaDoc", u"CEkftSzerzodesmintaDoc",
    u"CEzrtSzerzodesmintaDoc", u"CKftSzerzodesmintaDoc", u"CKktSzerzodesmintaDoc", u"CZrtSzerzodesmintaDoc",
    u"CEviSzerzodesmintaDoc",  u"CViSzerzodesmintaDoc",
};

constexpr char16_t kMainFrameOpenFailed[] = u"A \"%s\" fájlt nem sikerült megnyitni!";
constexpr char16_t kMainFrameUnknownType[] = u"A megadott fájltípust a program nem tudja kezelni!";
constexpr char16_t kMainFrameUseTyvol[] = u"A program szerkesztéséhez használja a 'Tyvol.exe' programot!";
constexpr char16_t kMainFrameReadFailed[] = u"Az adatok beolvasása nem sikerült!";
constexpr char16_t kMainFrameSarnetFailed[] = u"Nem sikerült a fájlt letölteni az sarnetből!";
const QString kMainFrameContentsTitle = QStringLiteral("Tartalomjegyzék");

// The last path component on either separator; empty for "", "." and "..".
QString MainFrameSafeBaseName(const QString& entryName)
{
    const int cut = std::max(entryName.lastIndexOf(u'/'), entryName.lastIndexOf(u'\\'));
    const QString base = entryName.mid(cut + 1);
    if (base.isEmpty() || base == QStringLiteral(".") || base == QStringLiteral(".."))
        return {};
    return base;
}

// A new file in the folder under the base name, or with "-1", "-2" … before its extension when
// that name is taken: an existing file is never overwritten. Empty when none could be made.
QString MainFrameUniquePath(const QString& folder, const QString& base)
{
    const QFileInfo info(base);
    const QString stem = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (int i = 0; i < 1000; ++i) {
        const QString name = i == 0 ? base : QStringLiteral("%1-%2%3").arg(stem).arg(i).arg(suffix);
        const QString path = folder + name;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
    }
    return {};
}

} // namespace


int DocKindOfPath(const QString& path)
{
    const QString head = path.left(6).toLower();
    if (head.startsWith(QStringLiteral("www.")) || head.startsWith(QStringLiteral("http:")) ||
        head.startsWith(QStringLiteral("https:")))
        return eDocExtHtm;
    const int dot = path.lastIndexOf(u'.');
    const int slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    if (dot < 0 || dot < slash)
        return eDocExtNone;
    int kind = eDocExtNone;
    LookupDocExt(path.mid(dot + 1).toLower(), kind);
    return kind;
}

bool IsWordDocKind(int kind)
{
    return kind == eDocExtDoc || kind == eDocExtDocx || kind == eDocExtRtf || kind == eDocExtCwx;
}

QString CMainFrame::FormDocClassFor(int formDocType, const QString& version)
{
    if ((formDocType == kFormCompanyRegistration || formDocType == kFormChangeRegistration) &&
        CompareVersions(version, QStringLiteral("1.1.3")) >= 0)
        return QStringLiteral("CKvrEditorDocCbVb");
    return QStringLiteral("CKvrEditorDoc");
}

QString CMainFrame::SzerzodesmintaClassFor(int formCode)
{
    if (formCode < 13 || formCode > 22)
        return QStringLiteral("CSzerzodesmintaDoc");
    return QString::fromUtf16(kMainFrameSzerzodesmintaClasses[formCode - 13]);
}

int CMainFrame::SzerzodesmintaCodeOfEntry(const QString& entryName)
{
    const QString lower = entryName.toLower();
    for (const MainFrameExtRow& row : kMainFrameSzerzodesmintaEnds)
        if (lower.endsWith(QStringView(row.ext)))
            return row.kind;
    return 0;
}

void CMainFrame::ShowErrorBox(const QString& main, const QString& content) const
{
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return;
    platform::TaskDialogParams params;
    params.owner = const_cast<CMainFrame*>(this);
    params.title = services->DisplayName();
    params.mainInstruction = main;
    params.content = content;
    params.commonButtons = platform::TDCBF_CLOSE_BUTTON;
    params.icon = platform::TD_ERROR_ICON;
    services->TaskDialog(params);
}

bool CMainFrame::OpenWithShell(const QString& path) const
{
    platform::IAppServices* services = platform::AppServices();
    const bool ok = services && services->OpenWithDesktop(path);
    TracePrint(u"Shell open %s: %s", path, ok ? QStringLiteral("ok") : QStringLiteral("failed"));
    return ok;
}

namespace {
// Whether the last container probe showed its own error box (the file open tells the rest).
bool g_docTypeReported = false;
} // namespace

// ---------------------------------------------------------------------------------------------
// GetDocType

bool CMainFrame::GetDocType(QString& path, int& kind, QByteArray* package, int& formCode, QString& version)
{
    CTraceScope scope(u"CMainFrame::GetDocType");
    kind = eDocExtNone;
    CZipArchive archive;
    archive.SetPassword(platform::ContainerObfuscation());
    g_docTypeReported = false;
    auto fail = [&](const QString& message) {
        ShowErrorBox(platform::FormatW(kMainFrameOpenFailed, path), message.left(256));
        g_docTypeReported = true;
        return false;
    };
    try {
        if (!QFileInfo(path).isFile() || !archive.OpenFile(path))
            return fail(QFileInfo(path).isFile() ? QStringLiteral("Hibás vagy sérült fájl.")
                                                 : QStringLiteral("A fájl nem található."));
        // 1. form document
        int formType = kFormUnknown;
        if (CKvrEditorDoc::GetFormDocType(archive, &kind, package, &formType, &version)) {
            formCode = formType;
            return true;
        }
        // 2. contract template: the first "*.xml" entry names the company form
        const std::vector<int> xml = archive.FindMatches(QStringLiteral("*.xml"));
        if (!xml.empty()) {
            const int code = SzerzodesmintaCodeOfEntry(archive.GetFileName(xml.front()));
            if (code != 0) {
                kind = eDocExtSzerzodesminta;
                formCode = code;
                const int meta = archive.FindFile(QStringLiteral("Meta.data"));
                if (package && meta >= 0)
                    archive.ExtractToMemory(meta, *package);
                return true;
            }
        }
        // 3. nonprofit form (the block-document subsystem's probe)
        if (m_nonprofitProbe && m_nonprofitProbe(archive, kind, package, version)) {
            kind = eDocExtNonprofitNyomtatvany;
            return true;
        }
        // 4. an embedded Word document
        std::vector<int> word = archive.FindMatches(QStringLiteral("*.doc"));
        int wordKind = eDocExtDoc;
        if (word.empty()) {
            word = archive.FindMatches(QStringLiteral("*.docx"));
            wordKind = eDocExtDocx;
        }
        if (word.empty())
            return false;
        // 5. extracted into the private working folder under its own base name (never a path
        // of the archive's choosing, never over an existing file)
        const QString base = MainFrameSafeBaseName(archive.GetFileName(word.front()));
        const QString folder = WorkingFolder();
        if (base.isEmpty() || folder.isEmpty())
            return fail(QStringLiteral("Érvénytelen fájlnév a dokumentumban."));
        QByteArray bytes;
        archive.ExtractToMemory(word.front(), bytes);
        const QString target = MainFrameUniquePath(folder, base);
        if (target.isEmpty())
            return fail(QStringLiteral("Az ideiglenes fájl nem hozható létre."));
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
            QFile::remove(target);
            return fail(out.errorString());
        }
        if (CKvrEditorApp* app = CKvrEditorApp::Instance())
            app->AddTempFile(target);
        else if (platform::AppServices())
            platform::AppServices()->AddTempFile(target);
        // 6. the metadata
        const int meta = archive.FindFile(QStringLiteral("Meta.data"));
        if (package && meta >= 0)
            archive.ExtractToMemory(meta, *package);
        path = target;
        kind = wordKind;
        return true;
    } catch (const CZipException& e) {
        kind = eDocExtNone;
        return fail(e.Message());
    }
}

// ---------------------------------------------------------------------------------------------
// FileOpen

platform::CDocument* CMainFrame::OpenTemplateDocument(int kind, int templateId, const QString& path,
                                                      const QString& title, int origin, const platform::DOCID_TYPE& id,
                                                      QObject* owner, const QByteArray& package, int formCode,
                                                      const QString& version)
{
    std::unique_ptr<platform::CDocument> document;
    QString failLine;
    if (templateId == kTplForm) {
        const QString className = g_bDesignerMode ? QStringLiteral("CKvrEditorDoc") : FormDocClassFor(formCode, version);
        std::unique_ptr<CKvrEditorDoc> form = m_formDocFactory ? m_formDocFactory(className) : nullptr;
        if (!form) {
            if (className != QStringLiteral("CKvrEditorDoc"))
                TracePrint(u"%s not available: CKvrEditorDoc", className);
            form = std::make_unique<CKvrEditorDoc>();
        }
        form->m_strSignRoot = theConfig.m_strSignDir;
        document = std::move(form);
        failLine = QStringLiteral("CKvrEditorDoc::OnOpenDocument returned FALSE. Line = %1");
    } else {
        // The PDF, web, Word, contract-template and nonprofit documents come with their own
        // subsystems, through the factories they install.
        const auto factory = m_documentFactories.find(templateId);
        if (factory != m_documentFactories.end() && factory->second)
            document = factory->second(templateId, kind, path);
        if (!document) {
            TracePrint(u"Template %d has no view yet: %s not opened (kind %d, class %s)", templateId, path, kind,
                       kind == eDocExtSzerzodesminta ? SzerzodesmintaClassFor(formCode) : QString());
            return nullptr;
        }
        failLine = QStringLiteral("OnOpenDocument returned FALSE. Line = %1");
    }
    platform::CDocument* doc = document.get();
    // Origin, outside id and owner are the document's before it reads (the recent-file rule, the
    // save rules and the hand-back on close depend on them), for every kind of document.
    auto* base = dynamic_cast<platform::CBaseDoc*>(doc);
    if (base)
        base->SetOrigin(origin, id.IsNone() ? nullptr : &id, owner);
    bool opened = false;
    try {
        opened = doc->OnOpenDocument(path);
    } catch (const std::exception& e) {
        TracePrint(u"Exception while opening %s: %S", path, QByteArray(e.what()));
        opened = false;
    }
    if (!opened) {
        TracePrint(failLine.arg(__LINE__));
        return nullptr;
    }
    // The title: the caller's, else the document's own, else the file name without extension
    // (a block document gets the whole name: its own SetTitle cuts only its ".vyx").
    // A form's own title is its whole one: the title shown may be cut to twenty characters.
    QString chosen = title;
    if (const auto* form = dynamic_cast<const CKvrEditorDoc*>(doc); chosen.isEmpty() && form)
        chosen = form->m_strFullTitle;
    if (chosen.isEmpty())
        chosen = doc->GetTitle();
    if (chosen.isEmpty())
        chosen = templateId == kTplSzerzodesminta || templateId == kTplNonprofit ? QFileInfo(path).fileName()
                                                                                 : QFileInfo(path).completeBaseName();
    doc->SetTitle(chosen);
    if (base) {
        base->m_strOpenedPath = path;
        base->m_strOpenedTitle = chosen;
        // The container's "Meta.data" as the probe found it, so that the next save writes it
        // back; a document that read its own (no probe ran) keeps it.
        if (!package.isEmpty())
            base->m_MetaData = package;
    }
    CChildFrame* child = AddDocumentWindow(templateId, std::move(document), doc->GetTitle());
    // "%d. oldal - %s" on the caption bar, centred.
    SetTextAndRedraw(platform::FormatW(u"%d. oldal - %s", 1, doc->GetTitle()), Qt::AlignHCenter);
    activateWindow();
    raise();
    if (child->ViewWidget())
        child->ViewWidget()->setFocus();
    UpdatePanesForActiveChild(child, true);
    if (const auto hook = m_openedHooks.find(templateId); hook != m_openedHooks.end() && hook->second)
        hook->second(child);
    // The commands follow the new document at once (Ctrl+P right after the open prints it).
    UpdateCommandUI();
    return doc;
}

platform::CDocument* CMainFrame::FileOpen(const QString& path, const QString& title, int origin,
                                          const QString& outsideId, QObject* owner)
{
    CTraceScope scope(u"CMainFrame::FileOpen", u"name=%s, title=%s", path, title);
    CKvrEditorApp* app = CKvrEditorApp::Instance();
    if (app && app->CheckFileSource(path))
        app->AddTempFile(path);

    int kind = DocKindOfPath(path);
    if (kind == eDocExtNone) {
        TracePrint(u"Unknown document kind: %s", path);
        return nullptr;
    }
    // A file open already is brought forward as it stands (origin, owner, title, read-only
    // state): a second window on it would save over the first one's changes.
    if (CChildFrame* open = m_openAnew ? nullptr : ChildOfPath(path)) {
        ActivateChild(open);
        if (!m_contentsPath.isEmpty() && SameDocumentPath(path, m_contentsPath))
            RefreshChild(open);
        return open->Document();
    }
    // The document manager's id travels as text; anything but a number is no id.
    bool numeric = false;
    const qint64 number = outsideId.trimmed().toLongLong(&numeric);
    const platform::DOCID_TYPE id = numeric ? platform::DOCID_TYPE(number) : platform::DOCID_TYPE();
    QString openPath = path;
    QByteArray package;
    int formCode = 9;
    QString version;
    if (!g_bDesignerMode && (kind == eDocExtVyx || kind == eDocExtCwx || kind == eDocExtSzerzodesminta ||
                             kind == eDocExtNonprofitNyomtatvany)) {
        if (!GetDocType(openPath, kind, &package, formCode, version)) {
            // A container that is no document of any kind (its Document XML empty, say) is
            // told as a broken file; the probe itself stays silent for its other callers.
            if (!g_docTypeReported)
                ShowErrorBox(platform::FormatW(kMainFrameOpenFailed, path), QStringLiteral("Hibás vagy sérült fájl."));
            return nullptr;
        }
    }

    if (IsWordDocKind(kind)) {
        TracePrint(u"eDocExt = eDocExtDoc");
        // Without LibreOffice, or with "Embedding Word" off, the desktop's program opens the file.
        // Only the document server's copy looks for LibreOffice at start (an ordinary copy never
        // counts it as present), so the preview is that copy's: it keeps it rather than handing
        // every Word document to the desktop there too, which would leave the view unreachable.
        if (!theConfig.m_bEmbeddingWord || !theConfig.m_bWordAvailable || !m_documentFactories.count(kTplWord)) {
            OpenWithShell(openPath);
            return nullptr;
        }
        platform::CDocument* word = OpenTemplateDocument(kind, kTplWord, openPath, title, origin, id, owner,
                                                         package, formCode, version);
        if (word && openPath != path) {
            // Extracted from a container: saves go back to the container, with its "Meta.data".
            word->SetPathName(path);
            if (auto* base = dynamic_cast<platform::CBaseDoc*>(word); base && base->m_MetaData.isEmpty())
                base->m_MetaData = package;
        }
        if (word)
            if (CChildFrame* child = ActiveChild())
                emit child->frameActivated(true); // the caption bar shows the Word document's name
        return word;
    }
    switch (kind) {
    case eDocExtPdf:
        TracePrint(u"eDocExt = eDocExtPdf");
        if (m_documentServer) {
            OpenWithShell(openPath);
            return nullptr;
        }
        return OpenTemplateDocument(kind, kTplPdf, openPath, title, origin, id, owner, package, formCode,
                                    version);
    case eDocExtHtm:
    case eDocExtHtml:
    case eDocExtMht:
    case eDocExtXml: {
        TracePrint(u"eDocExt = eDocExtHtm");
        if (m_documentServer && g_bDesignerMode) {
            OpenWithShell(openPath);
            return nullptr;
        }
        const int tpl = (kind == eDocExtXml && origin == eDocOriginChild) ? kTplWebChild : kTplWeb;
        CChildFrame* previous = ActiveChild();
        if (!m_contentsPath.isEmpty() && SameDocumentPath(path, m_contentsPath)) {
            // One contents page: one of another path (the local one before a log-in, say)
            // gives its place to this one.
            for (CChildFrame* child : Children()) {
                platform::CDocument* doc = child->Document();
                if ((child->TemplateId() == kTplWeb || child->TemplateId() == kTplWebChild) && doc
                    && doc->GetTitle() == kMainFrameContentsTitle) {
                    if (child == previous)
                        previous = nullptr;
                    child->SetCloseWithoutAsking(true);
                    child->close();
                    delete child;
                }
            }
        }
        platform::CDocument* web =
            OpenTemplateDocument(kind, tpl, openPath, title, origin, id, owner, package, formCode, version);
        if (web && web->GetTitle() == kMainFrameContentsTitle) {
            // The contents page opens behind the current document, its tab in the first place.
            CChildFrame* opened = ActiveChild();
            if (opened && opened->Document() == web) {
                MoveTabFirst(opened);
                if (previous && previous != opened)
                    ActivateChild(previous);
            }
        }
        return web;
    }
    case eDocExtVyx:
        TracePrint(u"eDocExt = eDocExtVyx");
        return OpenTemplateDocument(kind, kTplForm, openPath, title, origin, id, owner, package, formCode,
                                    version);
    case eDocExtSzerzodesminta:
    case eDocExtNonprofitNyomtatvany:
        TracePrint(kind == eDocExtSzerzodesminta ? u"eDocExt = eDocExtSzerzodesminta"
                                                 : u"eDocExt = eDocExtNonprofitNyomtatvany");
        if (m_documentServer) {
            ShowErrorBox(QString::fromUtf16(kMainFrameUseTyvol));
            return nullptr;
        }
        return OpenTemplateDocument(kind, kind == eDocExtSzerzodesminta ? kTplSzerzodesminta : kTplNonprofit, openPath,
                                    title, origin, id, owner, package, formCode, version);
    case eDocExtMdb:
        ShowErrorBox(QString::fromUtf16(kMainFrameUnknownType));
        OpenWithShell(openPath);
        return nullptr;
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// File Open command

void CMainFrame::OnFileOpen()
{
    CTraceScope scope(u"CMainFrame::OnFileOpen");
    if (GetActiveDocOrigin() == eDocOriginDde) {
        // The outside host opens its own files: the request is a hook until the DDE issue.
        TracePrint(u"RM_FILEOPENMSG");
        return;
    }
    platform::IAppServices* services = platform::AppServices();
    int choice = eDocOriginSystem;
    if (!m_documentServer) {
        if (!services)
            return;
        platform::TaskDialogParams params;
        params.owner = this;
        params.title = services->DisplayName();
        params.mainInstruction = QStringLiteral("Fájl beolvasása");
        params.icon = platform::TD_QUESTION_ICON;
        params.commonButtons = platform::TDCBF_CANCEL_BUTTON;
        // The common documents are offered while their pane is switched on.
        const bool common = IsCommonTreeShown();
        if (common)
            params.buttons = {{eDocOriginPrivate, QStringLiteral("Beolvasás a &'Saját dokumentumok' közül")},
                              {eDocOriginCommon, QStringLiteral("Beolvasás a &'Közös dokumentumok' közül")},
                              {eDocOriginSystem, QStringLiteral("Beolvasás &tetszőleges helyről")}};
        else
            params.buttons = {{eDocOriginPrivate, QStringLiteral("Beolvasás a &'Kitöltött dokumentumok' közül")},
                              {eDocOriginSystem, QStringLiteral("Beolvasás &tetszőleges helyről")}};
        choice = services->TaskDialog(params).button;
        if (choice != eDocOriginPrivate && choice != eDocOriginSystem && !(common && choice == eDocOriginCommon))
            return;
    } else {
        choice = GetActiveDocOrigin();
    }

    QString filter = platform::FormatW(u"%s Fájlok (*.vyx)|*.vyx|Minden Fájl (*.*)|*.*||",
                                       services ? services->DisplayName() : QStringLiteral("Quillon"));
    if (choice == eDocOriginSystem && !g_bDesignerMode) {
        const QString all = QStringLiteral("Minden Fájl (*.*)|*.*||");
        QString more;
        if (theConfig.m_bEmbeddingWord && theConfig.m_bWordAvailable)
            more += QStringLiteral("Word dokumentum (*.doc)|*.doc|Word 2007 dokumentum (*.docx)|*.docx|");
        more += QStringLiteral("PDF dokumentum (*.pdf)|*.pdf|");
        more += QStringLiteral("Weblap (*.htm *.html *.mht)|*.htm;*.html;*.mht|");
        filter.replace(all, more + all);
    }
    // The file dialog's filter from the '|' list: "text (patterns)" entries.
    QStringList filters;
    const QStringList parts = filter.split(u'|', Qt::SkipEmptyParts);
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i];
    QString folder;
    const QString root = choice == eDocOriginPrivate ? theConfig.m_strUserDocumentsDir
                       : choice == eDocOriginCommon  ? theConfig.m_strCommonDocumentsDir
                                                     : QString();
    if (!MainFrameGetOpenFileFolder(choice, folder) || folder.isEmpty())
        folder = root;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = DefaultDialogFolder();
    QString chosen;
    for (;;) {
        chosen = m_fileChooser ? m_fileChooser(folder, filters.join(QStringLiteral(";;")))
                               : ProgramFileDialog(this, EProgramFileDialog::Open, QStringLiteral("Megnyitás"), folder,
                                                   filters.join(QStringLiteral(";;")));
        if (chosen.isEmpty())
            return;
        if (choice == eDocOriginSystem || root.isEmpty() || MainFrameIsPathInFolder(chosen, root))
            break;
        platform::TaskDialogParams ask;
        ask.owner = this;
        ask.title = services ? services->DisplayName() : QString();
        ask.mainInstruction = platform::FormatW(u"A kiválasztott fájl nem tartozik a '%s' közé! ",
                                                GetDocumentFolderCaption(choice));
        ask.content = QStringLiteral("Folytatja a beolvasást?");
        ask.commonButtons = platform::TDCBF_YES_BUTTON | platform::TDCBF_NO_BUTTON;
        ask.icon = platform::TD_WARNING_ICON;
        if (services && services->TaskDialog(ask).button == platform::IDYES)
            break;
    }
    // The origin is the file's, not the choice's.
    int origin = eDocOriginSystem;
    if (!theConfig.m_strCommonDocumentsDir.isEmpty() && MainFrameIsPathInFolder(chosen, theConfig.m_strCommonDocumentsDir))
        origin = eDocOriginCommon;
    else if (!theConfig.m_strUserDocumentsDir.isEmpty() && MainFrameIsPathInFolder(chosen, theConfig.m_strUserDocumentsDir))
        origin = eDocOriginPrivate;
    if (RefuseUnknownKind(chosen))
        return;
    if (FileOpen(chosen, QFileInfo(chosen).completeBaseName(), origin))
        MainFrameSetOpenFileFolder(origin, chosen.left(chosen.lastIndexOf(u'/') + 1));
}

bool CMainFrame::RefuseUnknownKind(const QString& path)
{
    if (path.isEmpty() || DocKindOfPath(path) != eDocExtNone)
        return false;
    // FileOpen itself stays silent for its other callers; a user's own request is answered.
    ShowErrorBox(QStringLiteral("A megadott fájltípust a program nem tudja kezelni!"), QFileInfo(path).fileName());
    return true;
}

void CMainFrame::OnFileOpenSarnet()
{
    CTraceScope scope(u"CMainFrame::OnFileOpenSarnet");
    QString id;
    if (!m_managerCommand || !m_managerCommand(31, QStringLiteral("!d!a!r"), id))
        return;
    bool ok = false;
    const qint64 number = id.trimmed().toLongLong(&ok);
    // 0, negative ids and ids with bit 59 set (the manager's marked entries) name no document
    // to check out: the command ends there as on an empty answer.
    constexpr qint64 kManagerMarkedId = qint64(1) << 59;
    if (id.trimmed().isEmpty() || !ok || number <= 0 || (number & kManagerMarkedId) != 0) {
        raise();
        activateWindow();
        return;
    }
    QString local;
    const bool fetched = m_managerCommand(20, id.trimmed(), local);
    raise();
    activateWindow();
    if (!fetched || local.isEmpty()) {
        ShowErrorBox(QString::fromUtf16(kMainFrameSarnetFailed));
        return;
    }
    QString title = QFileInfo(local).completeBaseName();
    const int bracket = title.lastIndexOf(u']');
    if (bracket >= 0)
        title = title.mid(bracket + 1);
    FileOpen(local, title, eDocOriginManager, id.trimmed());
}

// ---------------------------------------------------------------------------------------------
// Company-data XML

QString CMainFrame::CompanyFormOfXml(const QString& text, QByteArray* cleanedUtf8)
{
    const int start = text.indexOf(QStringLiteral("<Nyomtatvány"));
    if (start < 0)
        return {};
    XMLTree tree;
    XMLNode* root = nullptr;
    if (tree.Parse(QStringView(text).mid(start), root) != 0 || !root)
        return {};
    struct RootGuard
    {
        XMLTree& tree;
        XMLNode*& root;
        ~RootGuard() { tree.DeleteNode(root); }
    } guard{tree, root};
    QString code;
    tree.GetAttribute(root, u"Cégforma", code);
    for (int i = 0; i < root->GetChildCount(); ++i)
        if (root->GetChild(i)->GetName() == QStringLiteral("JogiKépviselőAdatai")) {
            root->DeleteChild(i);
            break;
        }
    if (code == QStringLiteral("10")) {
        XMLNode* group = nullptr;
        if (tree.FindNode(root, group, u"CégformátólFüggőAdatok") == 0 && group) {
            for (int i = 0; i < group->GetChildCount(); ++i) {
                QString rovat;
                if (tree.GetAttribute(group->GetChild(i), u"rovat", rovat) != 0)
                    continue;
                if (rovat == QStringLiteral("1") || rovat == QStringLiteral("3")) {
                    code += QStringLiteral("/Z");
                    break;
                }
                if (rovat == QStringLiteral("4") || rovat == QStringLiteral("8")) {
                    code += QStringLiteral("/Ny");
                    break;
                }
            }
        }
    }
    if (cleanedUtf8) {
        SplitTaggedAddresses(root);
        QString out;
        tree.ToString(root, out, {}, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
        *cleanedUtf8 = out.toUtf8();
    }
    return code;
}

int CMainFrame::FileOpenThrowXml(const QString& xmlPath)
{
    CTraceScope scope(u"CMainFrame::FileOpenThrowXml", u"Params: %s", xmlPath);
    auto sablon = [this](const QString& key) {
        return m_sablonLookup ? m_sablonLookup(key) : theConfig.GetSablonPath(key);
    };
    if (sablon(QStringLiteral("06")).isEmpty())
        return 0;
    QFile file(xmlPath);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowErrorBox(QString::fromUtf16(kMainFrameReadFailed));
        return 0;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    // The encoding: a byte-order mark, else the declaration's ISO-8859-2 or windows-1250, else
    // UTF-8.
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool le = bytes.startsWith("\xFF\xFE");
        QString t;
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
            const auto lo = uchar(bytes[le ? i : i + 1]);
            const auto hi = uchar(bytes[le ? i + 1 : i]);
            t += QChar(char16_t(lo | (hi << 8)));
        }
        text = t;
    } else {
        const QByteArray prolog = bytes.left(1024).toLower();
        if (prolog.contains("iso-8859-2"))
            text = platform::Iso88592ToWide(bytes);
        else if (prolog.contains("windows-1250"))
            text = platform::Cp1250ToWide(bytes);
        else
            text = QString::fromUtf8(bytes);
    }
    QByteArray cleaned;
    const QString code = CompanyFormOfXml(text, &cleaned);
    if (code.isEmpty()) {
        ShowErrorBox(QString::fromUtf16(kMainFrameReadFailed));
        return 0;
    }
    // The user's file stays as it is: the cleaned tree goes into a copy in the working folder,
    // declared as UTF-8.
    const QString folder = WorkingFolder();
    QTemporaryFile copy(folder + QStringLiteral("company-XXXXXX.xml"));
    copy.setAutoRemove(false);
    if (folder.isEmpty() || !copy.open() || copy.write(cleaned) != cleaned.size()) {
        ShowErrorBox(QString::fromUtf16(kMainFrameReadFailed));
        return 0;
    }
    copy.close();
    if (CKvrEditorApp* app = CKvrEditorApp::Instance())
        app->AddTempFile(copy.fileName());
    const QString templatePath = sablon(code);
    if (templatePath.isEmpty())
        return 0;
    // Each data file fills a fresh copy of its template, even while one is open.
    const bool anew = std::exchange(m_openAnew, true);
    platform::CDocument* doc = FileOpen(templatePath, {}, eDocOriginSystem);
    m_openAnew = anew;
    auto* form = dynamic_cast<CKvrEditorDoc*>(doc);
    if (!form)
        return 0;
    if (!m_xmlFiller) {
        TracePrint(u"FileFromPradixXml not available");
        return 0;
    }
    return m_xmlFiller(form, copy.fileName());
}

QString CMainFrame::DefaultDialogFolder() const
{
    if (CKvrEditorView* view = ActiveFormView(); view && view->GetDocument()) {
        const QString path = view->GetDocument()->GetPathName();
        if (!path.isEmpty() && QFileInfo(path).absoluteDir().exists())
            return QFileInfo(path).absolutePath();
    }
    if (!theConfig.m_strUserDocumentsDir.isEmpty() && QFileInfo(theConfig.m_strUserDocumentsDir).isDir())
        return theConfig.m_strUserDocumentsDir;
    return QDir::homePath();
}

void CMainFrame::SetFilenameAndTitle(const QString& oldPath, const QString& newPath, const QString& title)
{
    for (CChildFrame* child : Children()) {
        auto* form = dynamic_cast<CKvrEditorDoc*>(child->Document());
        if (child->TemplateId() != kTplForm || !form || form->GetPathName().compare(oldPath, Qt::CaseInsensitive) != 0)
            continue;
        // The document saves a pending save as under the new path itself.
        form->SetFilenameAndTitle(newPath, title);
        child->setWindowTitle(form->GetTitle());
        // The caption bar names the active form's page with its new title.
        if (child == ActiveChild())
            SetTextAndRedraw(platform::FormatW(u"%d. oldal - %s", std::max(1, form->m_nCurrentPage + 1), form->GetTitle()),
                             Qt::AlignHCenter);
        return;
    }
}

bool CMainFrame::FillDocumentFromValues(const QString& path, const QString& values)
{
    const QString folder = WorkingFolder();
    if (folder.isEmpty())
        return false;
    // A unique file per call in the private folder, UTF-8 with its byte-order mark.
    QTemporaryFile file(folder + QStringLiteral("OmbrelValues-XXXXXX.xml"));
    file.setAutoRemove(false);
    if (!file.open())
        return false;
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + values.toUtf8();
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    if (CKvrEditorApp* app = CKvrEditorApp::Instance())
        app->AddTempFile(file.fileName());
    if (!written)
        return false;
    for (CChildFrame* child : Children()) {
        auto* form = dynamic_cast<CKvrEditorDoc*>(child->Document());
        // The same comparison as the host's rename: paths without regard to case.
        if (child->TemplateId() == kTplForm && form && form->GetPathName().compare(path, Qt::CaseInsensitive) == 0)
            return m_valuesFiller ? m_valuesFiller(form, values) : false;
    }
    return false;
}
