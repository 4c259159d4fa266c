// The data import of contract templates: the mapper of a company form, filling the template from
// a filing request or a company-data file, the three import commands (an XML file, a company
// form, the company data of a registration number), the export a registration form takes over,
// and the contract templates as the source the form document reads them through.
//
// An import empties the document only once the source was read, parsed and found to fit the
// document's company form and mapper; every failure before that leaves the document as it was.

#include "blockdocs/BlockTreeDoc.h"

#include "blockdocs/BlockPageWindow.h"
#include "blockdocs/CegbejegyzesXml.h"
#include "blockdocs/ValtozasbejegyzesXml.h"
#include "companydata/XmlNameTables.h"
#include "core/Trace.h"
#include "core/XMLTree.h"
#include "document/ContractTemplateSource.h"
#include "document/FormDocShell.h"
#include "document/KvrEditorDoc.h"
#include "pages/FormGlobals.h"
#include "patterns/TaggedAddress.h"
#include "platform/AppServices.h"
#include "platform/BaseDoc.h"
#include "platform/CodePages.h"
#include "platform/HostLink.h"
#include "platform/ProfileStore.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace {

// Shown when a file is missing, too large or unparsable, and also when a mapper throws during
// import or export.
const QString kImportReadFailed = QStringLiteral("Az adatok beolvasása nem sikerült!");
const QString kImportMismatch =
    QStringLiteral("A betöltendő fájlban lévő adatok nem felelnek meg a beolvasott dokumentum-sablonnak!");
const QString kImportOnlyForms = QStringLiteral("Szerződésmintába csak cégnyomtatvány olvasható be!");
// Profile place of the check-the-data note shown after an import: a missing value or 1 shows it, 0
// (written once the user ticks the box) keeps it away.
const QString kImportNoteSection = QStringLiteral("LocalSettings3\\MessageBox");
const QString kImportNoteKey = QStringLiteral("00D19387-7FA5-4E80-8E0E-D99E1D00DB58");
// The two request names are compared with their prefixes, so a file without prefixes has to pass
// AddXmlNamespacePrefixes before CreateXmlMapper can recognise its request.
const QString kImportRegistration = QStringLiteral("ck:CégbejegyzésiKérelem");
const QString kImportChange = QStringLiteral("vk:VáltozásbejegyzésiKérelem");
// A company-data or request file beyond this size is refused before it is parsed.
constexpr qint64 kImportMaxFileSize = 64 * 1024 * 1024;

platform::TaskDialogAnswer ImportBox(const QString& instruction, const QString& content, int buttons, int icon,
                                     const QString& verification = {})
{
    platform::TaskDialogParams params;
    params.mainInstruction = instruction;
    params.content = content;
    params.commonButtons = buttons;
    params.icon = icon;
    params.verificationText = verification;
    return platform::ShowTaskDialog(std::move(params), {platform::IDCANCEL, false});
}

void ImportError(const QString& instruction, const QString& content = {})
{
    ImportBox(instruction, content, platform::TDCBF_CLOSE_BUTTON, platform::TD_ERROR_ICON);
}

// Requests are read and written decoded (entities translated).
const XMLTree& ImportTree()
{
    // One instance is shared by parsing, node creation and the deleter below; it is built on the
    // first call and holds no document of its own here.
    static const XMLTree tree(nullptr, true);
    return tree;
}

struct ImportTreeDeleter
{
    void operator()(XMLNode* node) const
    {
        XMLNode* doomed = node;
        ImportTree().DeleteNode(doomed);
    }
};
using ImportTreePtr = std::unique_ptr<XMLNode, ImportTreeDeleter>;

// Skips children that are not elements. The result still belongs to its parent and must not be
// freed by the caller; null comes back for a null node and for one without child elements.
XMLNode* ImportFirstElement(XMLNode* node)
{
    if (!node)
        return nullptr;
    for (int i = 0; i < node->GetChildCount(); ++i)
        if (node->GetChild(i)->IsElement())
            return node->GetChild(i);
    return nullptr;
}

// The first characters of a file's text, decoded by its byte-order mark (UTF-8 without one when
// the bytes are valid UTF-8, else Windows-1250).
QString ImportLeadingText(const QByteArray& head, int characters)
{
    QString text;
    if (head.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(head.mid(3));
    else if (head.startsWith("\xFF\xFE"))
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(head.constData() + 2), (head.size() - 2) / 2);
    else if (head.startsWith("\xFE\xFF")) {
        // Big-endian UTF-16 is turned into the little-endian order the decoder is given: the bytes
        // 00 3C become 3C 00, read as "<". The copy leaves the caller's bytes alone, and an odd
        // last byte is neither swapped nor decoded.
        QByteArray swapped = head.mid(2);
        for (qsizetype i = 0; i + 1 < swapped.size(); i += 2)
            std::swap(swapped[i], swapped[i + 1]);
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(swapped.constData()), swapped.size() / 2);
    } else {
        text = QString::fromUtf8(head);
        if (text.contains(QChar::ReplacementCharacter))
            text = QString::fromLatin1(head); // ASCII markers are all the search needs
    }
    return text.left(characters);
}

// Empties the document's blocks again after an import that failed half-way.
void ImportResetAfterFailure(CSzerzodesmintaDoc& doc)
{
    // The flag is cleared first, so that emptying the document does not ask whether to save the
    // half-filled content.
    doc.SetModifiedFlag(false);
    doc.OnDeleteWholeDocument();
}

} // namespace

// One set of hooks for the whole process, returned by reference so that the user interface can
// fill it in. The commands test each hook before calling it; an unset file or number dialog
// therefore acts like a cancelled one.
CBlockImportHooks& BlockImportHooks()
{
    static CBlockImportHooks hooks;
    return hooks;
}

// ---------------------------------------------------------------------------------------------
// Mappers, filling and the export

namespace {

// A mapper's progress on the main window's status bar for as long as it works; the bar is
// switched off at the end also when the mapper throws.
class CMapperProgressScope
{
public:
    explicit CMapperProgressScope(CSzerzodesmintaXml& mapper)
    {
        // The sink captures nothing and asks for the shell at each report, so it may outlive this
        // object and does nothing while there is no shell.
        mapper.SetProgressSink([](int total, int position) {
            if (IFormDocShell* shell = FormDocShell())
                shell->SetProgress(total, position);
        });
    }
    ~CMapperProgressScope()
    {
        if (IFormDocShell* shell = FormDocShell())
            shell->SetProgress(-1, 0);
    }
    // A copy would switch the bar off when it is destroyed, while the mapper is still working.
    CMapperProgressScope(const CMapperProgressScope&) = delete;
    CMapperProgressScope& operator=(const CMapperProgressScope&) = delete;
};

} // namespace

// Picks the mapper by two keys: the request's element name decides between registration and
// change, the document's form code decides the company form. With code 18,
// "vk:VáltozásbejegyzésiKérelem" gives CKftValtozasbejegyzesXml and "ck:CégbejegyzésiKérelem"
// gives CKftCegbejegyzesXml. Codes that share a class still hand over their own code. Any other
// name or code gives null, which both callers treat as the end of the work, without a message.
std::unique_ptr<CSzerzodesmintaXml> CSzerzodesmintaDoc::CreateXmlMapper(const QString& elementName)
{
    const bool change = elementName == kImportChange;
    if (!change && elementName != kImportRegistration)
        return nullptr;
    const int code = m_nFormCode;
    switch (code) {
    case 14:
        if (change)
            return std::make_unique<CBtValtozasbejegyzesXml>(this, code);
        return std::make_unique<CBtCegbejegyzesXml>(this, code);
    case 15:
        if (change)
            return std::make_unique<CEcValtozasbejegyzesXml>(this, code);
        return std::make_unique<CEcCegbejegyzesXml>(this, code);
    case 16:
    case 18:
        if (change)
            return std::make_unique<CKftValtozasbejegyzesXml>(this, code);
        return std::make_unique<CKftCegbejegyzesXml>(this, code);
    case 17:
    case 20:
        if (change)
            return std::make_unique<CZrtValtozasbejegyzesXml>(this, code);
        return std::make_unique<CZrtCegbejegyzesXml>(this, code);
    case 19:
        if (change)
            return std::make_unique<CKktValtozasbejegyzesXml>(this, code);
        return std::make_unique<CKktCegbejegyzesXml>(this, code);
    case 21:
    case 22:
        if (change)
            return std::make_unique<CViValtozasbejegyzesXml>(this, code);
        return std::make_unique<CViCegbejegyzesXml>(this, code);
    default:
        return nullptr;
    }
}

// Writes the document's data out as a request of the same kind as requestElement, which chooses
// the mapper and is also handed to it. Null means a null element, a different company form, no
// mapper or a mapper that threw; nothing in the document is emptied on these paths.
XMLNode* CSzerzodesmintaDoc::GetXML(const XMLNode* requestElement)
{
    CTraceScope scope(u"CSzerzodesmintaDoc::GetXML");
    if (!requestElement)
        return nullptr;
    if (!CKvrEditorDoc::CompareCompanyForm(requestElement, m_strBusinessType)) {
        ImportError(kImportMismatch);
        return nullptr;
    }
    std::unique_ptr<CSzerzodesmintaXml> mapper = CreateXmlMapper(requestElement->GetName());
    if (!mapper)
        return nullptr;
    const CMapperProgressScope progress(*mapper);
    try {
        // The mapper's result is released from its smart pointer: the caller owns the returned
        // tree and has to free it.
        return mapper->ExportToXml(requestElement).release();
    } catch (...) {
        ImportError(kImportReadFailed);
        return nullptr;
    }
}

// Fills the document as it stands: with an empty callback nothing is cleared beforehand.
bool CSzerzodesmintaDoc::FillFromFilingXml(XMLNode* requestRoot)
{
    return FillFromFilingXml(requestRoot, {});
}

// Checks the request, lets beforeImport empty the document, then imports. The order is the rule to
// keep: company form and mapper are settled while the old content is still there, so a refusal at
// either point costs the user nothing. The caller keeps ownership of requestRoot, whose first
// child element is the request.
bool CSzerzodesmintaDoc::FillFromFilingXml(XMLNode* requestRoot, const std::function<bool()>& beforeImport)
{
    CTraceScope scope(TraceName(u"FillFromFilingXml"));
    IBlockPageWindow* window = Host() ? Host()->PageWindow() : nullptr;
    const int page = window ? window->CurPage() : 0;
    // The window is asked for again at the time of use, not captured, because the callback may run
    // in between. It brings back the page that was shown when the import began.
    const auto showPageAgain = [&] {
        if (IBlockPageWindow* again = Host() ? Host()->PageWindow() : nullptr)
            again->ChangePage(page, true);
    };
    XMLNode* request = ImportFirstElement(requestRoot);
    if (!CKvrEditorDoc::CompareCompanyForm(request, m_strBusinessType)) {
        ImportError(kImportMismatch);
        showPageAgain();
        return false;
    }
    std::unique_ptr<CSzerzodesmintaXml> mapper = CreateXmlMapper(request->GetName());
    if (!mapper) {
        showPageAgain();
        return false;
    }
    // The last point at which the import can be dropped with the old content intact. A false
    // answer, such as a refused save question in ClearForImport, ends it here.
    if (beforeImport && !beforeImport()) {
        showPageAgain();
        return false;
    }
    const bool imported = ImportWithMapper(*mapper, requestRoot);
    mapper.reset();
    // ImportWithMapper has already emptied the document and told the user, so the old page number
    // has nothing left to show.
    if (!imported)
        return false;
    // The pane is emptied before the members are visited: UpdateAllMemberBlocks then adds each
    // member's row anew and links its blocks by name. In the other order the new rows would be
    // lost.
    if (Host())
        Host()->RemoveAllMembers();
    UpdateAllMemberBlocks();
    // ClearForImport leaves the flag true after a successful emptying; the document now has
    // content again.
    m_bEmpty = false;
    return true;
}

// Runs the mapper with tree updates suspended, then rebuilds the pages and marks the document
// modified. Exceptions end here: the caller gets false and an emptied document, never a
// half-filled one.
bool CSzerzodesmintaDoc::ImportWithMapper(CSzerzodesmintaXml& mapper, XMLNode* requestRoot)
{
    CTraceScope scope(TraceName(u"ImportWithMapper"));
    bool failed = false;
    {
        // Each suspend needs its matching release. The catch below swallows whatever the mapper
        // throws, so control reaches the release on both ways out, and the inner block switches
        // the progress bar off before a message box can open.
        m_BlockTree.SuspendUpdates(true);
        const CMapperProgressScope progress(mapper);
        try {
            if (const XMLNode* request = ImportFirstElement(requestRoot))
                mapper.ImportFromXml(request);
        } catch (...) {
            failed = true;
        }
        m_BlockTree.SuspendUpdates(false);
    }
    if (failed) {
        // Nothing half-filled stays: the document is empty again.
        ImportResetAfterFailure(*this);
        ImportError(kImportReadFailed);
        return false;
    }
    // The blocks are reorganised before the pages are rebuilt from them, and both wait until the
    // import is known to have succeeded.
    ReorgDataBlocks(nullptr);
    if (Host())
        Host()->RebuildPages();

    platform::IAppServices* services = platform::AppServices();
    if (services && services->Profile().GetProfileInt(kImportNoteSection, kImportNoteKey, 1) != 0) {
        const platform::TaskDialogAnswer answer =
            ImportBox(QStringLiteral("Kérjük, ellenőrizze a beolvasott adatokat!"), {}, platform::TDCBF_OK_BUTTON,
                      platform::TD_WARNING_ICON, QStringLiteral("Ne jelenjen meg többet ez az üzenet!"));
        if (answer.verificationChecked)
            services->Profile().WriteProfileInt(kImportNoteSection, kImportNoteKey, 0);
    }
    // The imported data exist only in memory so far, so closing or a further import has to ask
    // about saving.
    SetModifiedFlag(true);
    return true;
}

// Reads and parses the file, brings both kinds of file to one shape (a root with the request below
// it) and passes the tree to FillFromFilingXml. discardChanges matters only together with
// clearFirst. Failures up to the parse are reported here and leave the document untouched.
bool CSzerzodesmintaDoc::FileFromPradixXml(const QString& path, bool clearFirst, bool discardChanges)
{
    CTraceScope scope(u"CSzerzodesmintaDoc::FileFromPradixXml", u"Params: %s", path);
    platform::CWaitCursorScope wait;

    QFile file(path);
    // A folder or a missing path is refused before opening. The limit is inclusive: a file of
    // exactly 67,108,864 bytes is still read.
    if (path.isEmpty() || !QFileInfo(path).isFile() || file.size() > kImportMaxFileSize ||
        !file.open(QIODevice::ReadOnly)) {
        ImportError(kImportReadFailed);
        return false;
    }
    const QByteArray head = file.read(4096);
    const QString leading = ImportLeadingText(head, 1024);
    // Looks at the raw text, before any prefix is added: a root written "<ny:Nyomtatvány" does not
    // match, so a file that already has its prefixes is not given them again.
    const bool companyData = leading.contains(QStringLiteral("<Nyomtatvány"));

    // A file with a byte-order mark or a declaration is read by them; one with neither (the
    // service's company data may come so) is UTF-8 when its bytes are, else Windows-1250.
    XMLNode* parsed = nullptr;
    int status = -1;
    const bool marked = head.startsWith("\xEF\xBB\xBF") || head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF") ||
                        head.trimmed().startsWith("<?xml");
    if (marked) {
        // Closed first, since LoadFile opens the path itself.
        file.close();
        status = ImportTree().LoadFile(path, parsed);
    } else {
        // The probe above moved the read position; without going back, the first 4096 bytes would
        // be missing from the text.
        file.seek(0);
        const QByteArray bytes = file.readAll();
        file.close();
        QString text = QString::fromUtf8(bytes);
        // Bytes that are not valid UTF-8 decode to the replacement character, for example a lone
        // E1 before an ASCII letter. The whole file is then decoded again as Windows-1250, where
        // E1 is "á".
        if (text.contains(QChar::ReplacementCharacter))
            text = platform::Cp1250ToWide(bytes);
        status = ImportTree().Parse(text, parsed);
    }
    if (status != 0 || !parsed) {
        // Whatever a failed parse left behind is freed by hand, as no ImportTreePtr owns it yet.
        ImportTree().DeleteNode(parsed);
        ImportError(kImportReadFailed);
        return false;
    }
    ImportTreePtr root(parsed);
    // A request file's root is the request itself: it goes below a root of its own, as in the
    // company-data files.
    if (root->GetName() == kImportRegistration || root->GetName() == kImportChange) {
        ImportTreePtr wrapper(ImportTree().CreateNode(QStringLiteral("Nyomtatvány")));
        // Ownership moves to the wrapper, which leaves root null; the assignment that follows
        // therefore frees nothing and root owns the whole tree again.
        wrapper->AppendChild(root.release());
        root = std::move(wrapper);
    }
    if (companyData) {
        // The online service's company data carry no namespace prefixes; below a prefixed root
        // the request and its groups are prefixed one by one.
        AddXmlNamespacePrefixes(root.get(), {});
        if (root->GetName() == u"ny:Nyomtatvány")
            for (int i = 0; i < root->GetChildCount(); ++i)
                AddXmlNamespacePrefixes(root->GetChild(i), {});
    }
    SplitTaggedAddresses(root.get());
    if (!clearFirst)
        return FillFromFilingXml(root.get());
    // Emptying is passed on as a callback instead of being done here, so that it happens only
    // after the request has passed its checks. The tree stays owned by root until the call
    // returns.
    return FillFromFilingXml(root.get(), [this, discardChanges] { return ClearForImport(discardChanges); });
}

// ---------------------------------------------------------------------------------------------
// The commands

bool CSzerzodesmintaDoc::AskSaveBeforeImport(bool& discard)
{
    // The result says whether to go on; discard becomes true only when the user answers No. An
    // unmodified document goes on without a question.
    discard = false;
    if (!IsModified())
        return true;
    const int answer = ImportBox(QStringLiteral("Az aktuális dokumentum-sablon módosítva lett."),
                                 QStringLiteral("El akarja menteni a módosítást?"),
                                 platform::TDCBF_YES_BUTTON | platform::TDCBF_NO_BUTTON | platform::TDCBF_CANCEL_BUTTON,
                                 platform::TD_QUESTION_ICON)
                           .button;
    // The choice is only noted. The modified flag stays set until ClearForImport runs, so if no
    // file is chosen or the file is refused, the changes are still there and still count as
    // unsaved.
    if (answer == platform::IDNO) {
        discard = true;
        return true;
    }
    // Cancel, and any answer other than Yes or No, stops the command.
    if (answer != platform::IDYES)
        return false;
    {
        platform::CWaitCursorScope wait;
        // A document handed over by the host program is saved in its place; others ask for a name.
        if (GetOrigin() == platform::eDocOriginDde)
            OnFileSave();
        else
            OnFileSaveAs();
    }
    // A save that failed or was cancelled keeps the document as it is.
    return !IsModified();
}

// Empties the document and tells whether that happened. Without discard, a modified document
// brings up the usual save question, and a refusal there gives false and stops the import.
bool CSzerzodesmintaDoc::ClearForImport(bool discard)
{
    if (discard)
        SetModifiedFlag(false);
    // Reset first, so that a true value afterwards can only come from this emptying and not from
    // an earlier state.
    m_bEmpty = false;
    OnDeleteWholeDocument();
    return m_bEmpty;
}

// The save question comes before the file dialog, and its answer travels with the call until the
// file has been checked.
void CSzerzodesmintaDoc::OnFileReadXmlDocument()
{
    CTraceScope scope(u"CSzerzodesmintaDoc::OnFileReadXmlDocument");
    bool discard = false;
    if (!AskSaveBeforeImport(discard))
        return;
    const CBlockImportHooks& hooks = BlockImportHooks();
    const QString path = hooks.chooseFile ? hooks.chooseFile(QStringLiteral("Megnyitás"),
                                                             QStringLiteral("XML Fájlok (*.xml)|*.xml||"),
                                                             QStringLiteral("xml"))
                                          : QString();
    if (path.isEmpty())
        return;
    FileFromPradixXml(path, true, discard);
}

// Takes over the data of a company form document. The path comes from the host program or else
// from a file dialog; the form is opened, turned into a request tree and imported like a file,
// then closed again.
void CSzerzodesmintaDoc::OnDataTransfer()
{
    CTraceScope scope(u"CSzerzodesmintaDoc::OnDataTransfer");
    bool discard = false;
    if (!AskSaveBeforeImport(discard))
        return;
    const CBlockImportHooks& hooks = BlockImportHooks();
    QString path;
    int origin = platform::eDocOriginSystem;
    int kind = 0;
    int subKind = 0;

    // Handed over by the older document program: it names the form document in the shared block.
    if (GetOrigin() == platform::eDocOriginDde) {
        if (platform::IHostLink* link = platform::HostLink()) {
            const QString block = QString::fromUtf16(platform::kSharedBlockName);
            QString answer;
            const auto result =
                link->Exchange(QStringLiteral("OpenDoc"), QStringLiteral("OpenDoc \"%1\"").arg(block), answer);
            if (hooks.toForeground)
                hooks.toForeground();
            if (result == platform::IHostLink::ExchangeResult::Ok) {
                // Only an existing form document is taken; anything else falls back to the dialog.
                const QString canonical = QFileInfo(answer.trimmed().replace(u'\\', u'/')).canonicalFilePath();
                // canonicalFilePath is empty for a file that does not exist. The kind must be 8,
                // the one kind this command imports; otherwise path stays empty and the dialog
                // below opens.
                if (!canonical.isEmpty() && QFileInfo(canonical).isFile() && hooks.getDocType &&
                    hooks.getDocType(canonical, kind, subKind) && kind == 8) {
                    path = canonical;
                    origin = platform::eDocOriginDde;
                }
            }
        }
    }
    if (path.isEmpty()) {
        platform::IAppServices* services = platform::AppServices();
        const QString name = services ? services->DisplayName() : QStringLiteral("Quillon");
        path = hooks.chooseFile ? hooks.chooseFile(QStringLiteral("Megnyitás"),
                                                   QStringLiteral("%1 Fájlok (*.vyx)|*.vyx|Minden Fájl (*.*)|*.*||").arg(name),
                                                   QStringLiteral("vyx"))
                                : QString();
        if (path.isEmpty())
            return;
        // The probe of the host's answer may have left a kind behind. Zero makes a file whose type
        // cannot be told end at the unknown-type message.
        kind = 0;
        if (!hooks.getDocType || !hooks.getDocType(path, kind, subKind))
            kind = 0;
    }

    platform::CWaitCursorScope wait;
    // Kind 9 gets its own message, pointing to the Open command; every other kind except 8 is
    // reported as unknown.
    if (kind == 9) {
        ImportError(QStringLiteral("Olvassa be a másolandó dokumentumot a Fájl/Megnyitás menüponton keresztül!"),
                    kImportOnlyForms);
        return;
    }
    if (kind != 8) {
        ImportError(QStringLiteral("Ismeretlen dokumentum típus!"), kImportOnlyForms);
        return;
    }
    std::unique_ptr<CKvrEditorDoc> form = hooks.openFormDocument ? hooks.openFormDocument(path, subKind, origin) : nullptr;
    if (!form)
        return;
    bool filled = false;
    // The business types must be equal. Otherwise filled stays false and the message about
    // differing company forms is shown once the form is closed.
    if (form->m_strBusinessType == m_strBusinessType) {
        ImportTreePtr tree(form->MakingXmlDocument(false));
        if (tree) {
            // Set before the fill and regardless of its result: FillFromFilingXml shows its own
            // messages, and the one at the end stands for a different company form or a missing
            // tree.
            filled = true;
            FillFromFilingXml(tree.get(), [this, discard] { return ClearForImport(discard); });
        }
    }
    // The request tree was freed at the end of the block above, before the form it was made from
    // is closed.
    form->OnCloseDocument();
    form.reset();
    if (hooks.toForeground)
        hooks.toForeground();
    if (!filled)
        ImportError(QStringLiteral("A kiválasztott dokumentumot nem sikerült betölteni!"),
                    QStringLiteral("Eltérő cégformátumú dokumentumok"));
}

namespace {

// The private folder the downloaded company data go into (mode 0700, removed at exit).
QString ImportDownloadFolder()
{
    // Created on the first call and used for the rest of the process. If the folder could not be
    // made, the empty result lets OnFilePradix report a failed download.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/quillon-cegadat-XXXXXX"));
    return folder.isValid() ? folder.path() : QString();
}

bool ImportIsRegistrationNumber(const QString& number)
{
    if (number.size() != 10)
        return false;
    // The comparison with the ASCII range also refuses digits of other scripts, which
    // QChar::isDigit would accept. "01-09-0000" has the right length but fails at its first
    // hyphen.
    for (QChar c : number)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

// Asks for a registration number, downloads its company data into the private folder and imports
// the file. The number is checked for form and for the document's company type before anything is
// fetched.
void CSzerzodesmintaDoc::OnFilePradix()
{
    CTraceScope scope(u"CSzerzodesmintaDoc::OnFilePradix");
    const CBlockImportHooks& hooks = BlockImportHooks();
    QString number = QStringLiteral("0000000000");
    if (!hooks.askRegistrationNumber || !hooks.askRegistrationNumber(number))
        return;
    // The number names a file: ten ASCII digits only.
    if (!ImportIsRegistrationNumber(number)) {
        ImportError(QStringLiteral("Hibás cégjegyzékszám!"));
        return;
    }
    // The third and fourth digits must equal the first two characters of the business type:
    // "0109000000" gives "09". This relies on the length check above.
    if (number.mid(2, 2) != m_strBusinessType.left(2)) {
        ImportError(QStringLiteral("A megadott cégjegyzékszám nem felel meg a dokumentum sablonnak!"));
        return;
    }
    const QString folder = ImportDownloadFolder();
    if (folder.isEmpty()) {
        ImportError(QStringLiteral("Az adatok letöltése nem sikerült!"));
        return;
    }
    const QString path = folder + u'/' + number + QStringLiteral("_sorbel.xml");
    // A file left from an earlier download of the same number goes first, so that the check after
    // the download cannot take old data for new.
    QFile::remove(path);
    bool downloaded = false;
    {
        platform::CWaitCursorScope wait;
        downloaded = hooks.downloadCompanyData && hooks.downloadCompanyData(number, path);
    }
    // A false answer from the download ends the command without a message here; a true answer
    // without a file is reported below.
    if (!downloaded)
        return;
    if (!QFileInfo(path).isFile()) {
        ImportError(QStringLiteral("Az adatok letöltése nem sikerült!"));
        return;
    }
    if (platform::IAppServices* services = platform::AppServices())
        services->AddTempFile(path);
    // No save question of its own: emptying the document asks as it always does.
    FileFromPradixXml(path, true, false);
}

// The result tells whether the id is one of the import commands, not whether the import succeeded.
bool CSzerzodesmintaDoc::OnImportCommand(int id)
{
    switch (id) {
    case kCmdReadXmlDocument:
        OnFileReadXmlDocument();
        return true;
    case kCmdDataTransfer:
        OnDataTransfer();
        return true;
    case kCmdFilePradix:
        // In designer mode the command does nothing but still counts as handled;
        // OnUpdateImportCommand disables it under the same condition, so the two have to change
        // together.
        if (!g_bDesignerMode)
            OnFilePradix();
        return true;
    default:
        return false;
    }
}

// Sets state only for the three import commands; for other ids it is left as it came and false is
// returned.
bool CSzerzodesmintaDoc::OnUpdateImportCommand(int id, CBlockCmdState& state) const
{
    switch (id) {
    case kCmdReadXmlDocument:
    case kCmdDataTransfer:
        state.enabled = true;
        return true;
    case kCmdFilePradix:
        state.enabled = !g_bDesignerMode;
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// The source a registration form takes a contract template's data from

namespace {

// Lets a registration form read a contract template through an interface, without knowing the
// block documents. It holds one loaded document at a time; another Load replaces it.
class CBlockContractTemplateSource : public IContractTemplateSource
{
public:
    bool Load(const QString& path, int kind, int origin) override
    {
        m_doc = CreateSzerzodesmintaDoc(kind);
        m_doc->SetOrigin(origin);
        if (!m_doc->LoadVyx(path, false)) {
            // A document that failed to load is dropped, so FormCode then answers 0 and GetXML
            // null, the same as before the first Load.
            m_doc.reset();
            return false;
        }
        return true;
    }
    int FormCode() const override { return m_doc ? m_doc->m_nFormCode : 0; }
    // The returned tree belongs to the caller, as with the document's own GetXML.
    XMLNode* GetXML(XMLNode* requestElement) override { return m_doc ? m_doc->GetXML(requestElement) : nullptr; }

private:
    std::unique_ptr<CSzerzodesmintaDoc> m_doc;
};

} // namespace

void InstallContractTemplateSource()
{
    // The factory makes a new source on each call, so two forms never share a loaded template.
    SetContractTemplateSourceFactory([]() -> std::unique_ptr<IContractTemplateSource> {
        return std::make_unique<CBlockContractTemplateSource>();
    });
}
