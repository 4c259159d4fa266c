// The company-data fill of company-form documents: the download command, reading a company-data
// file into the form and beside it into the data view, the view's check boxes that copy or remove
// one sub-section, and the name-and-seat synchronisation of company registrations.

#include "document/KvrEditorDocCbVb.h"

#include "companydata/FilingSectionCodes.h"
#include "companydata/XmlNameTables.h"
#include "controls/IPageWindow.h"
#include "controls/VyxCtrl.h"
#include "controls/VyxCtrlEdit.h"
#include "core/Folders.h"
#include "core/GeneralHelpers.h"
#include "core/Trace.h"
#include "core/XMLTree.h"
#include "document/FormDocShell.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorPageDlg.h"
#include "patterns/TaggedAddress.h"
#include "platform/AppServices.h"
#include "platform/ProfileStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {

// ShowCompanyDataView keeps its "do not show again" flags here, one value per hint, so silencing
// one hint leaves the other alone.
const QString kCbVbMessageBoxSection = QStringLiteral("LocalSettings3\\MessageBox");
// The header text in FileFromPradixXml spells this name out again in its href, so the two must
// change together. The href has no folder part, which is why OnFilePradix wants the stylesheet in
// the same folder as the data file.
const QString kCbVbStylesheet = QStringLiteral("Pemdor.xslt");
const QString kCbVbReadFailed = QStringLiteral("Az adatok beolvasása nem sikerült!");

int CbVbMessage(const QString& text, int buttons, int icon, const QString& content = {})
{
    platform::IAppServices* services = platform::AppServices();
    // Without application services a question counts as cancelled. OnFilePradix compares the
    // answer with IDYES, so it then stops instead of going on unasked.
    if (!services)
        return platform::IDCANCEL;
    platform::TaskDialogParams params;
    params.title = services->DisplayName();
    params.mainInstruction = text;
    params.content = content;
    params.commonButtons = buttons;
    params.icon = icon;
    return services->TaskDialog(params).button;
}

void CbVbError(const QString& text)
{
    CbVbMessage(text, platform::TDCBF_CLOSE_BUTTON, platform::TD_ERROR_ICON);
}

// The element's first child element of that name; null.
XMLNode* CbVbChild(XMLNode* element, QStringView name)
{
    // A null element is let through, so the result of a failed search can be passed straight in,
    // as FileFromPradixXml does with its sheet.
    return element ? KvrNodeFindChildElement(element, name) : nullptr;
}

// Frees a built element when the scope ends.
struct CbVbBuilt
{
    explicit CbVbBuilt(XMLNode* node) : node(node) {}
    ~CbVbBuilt() { delete node; }
    // Two holders of one node would delete it twice, so copying is ruled out. The node member may
    // still be set later: CbVbIntoApplicant fills it with a second build after the first gave
    // null, and the destructor frees whichever is there.
    CbVbBuilt(const CbVbBuilt&) = delete;
    CbVbBuilt& operator=(const CbVbBuilt&) = delete;
    XMLNode* node;
};

// The first head of the document with that name whose sub-head number is n; null.
CVyxCtrl* CbVbFindSubhead(CKvrEditorDoc& doc, const QString& name, int n)
{
    HeadIterator it;
    // A blank or non-numeric number converts to 0, so n must be above 0 or heads without a number
    // would match. OnHtmlClicked rejects such n before it calls.
    for (CVyxCtrl* head = doc.FindFirstHead(it, name); head; head = doc.FindNextHead(it))
        if (head->GetSorszam().trimmed().toInt() == n)
            return head;
    return nullptr;
}

// Stores the changed element into the target head and checks it.
void CbVbStore(CKvrEditorDoc& doc, CVyxCtrl* target, XMLNode* element)
{
    // The check comes second so that it sees the new content. The element stays with the caller,
    // whose CbVbBuilt frees it afterwards.
    target->SetFromXML(doc.Xml(), element);
    target->CheckXml(nullptr);
}

// Every namespace prefix used in the tree gets a declaration on the root, so that the view's
// browser reads the file as namespace-correct XML (the registry's files name their prefixes
// without declaring them). Declarations already there stay; a walk, no recursion.
void CbVbDeclarePrefixes(XMLTree& tree, XMLNode* root)
{
    QSet<QString> prefixes;
    std::vector<const XMLNode*> stack{root};
    const auto note = [&](const QString& name) {
        const qsizetype colon = name.indexOf(u':');
        // A position of -1 (no colon) or 0 (nothing before it) gives no prefix; "ca:CégAzonosító"
        // gives "ca". Names beginning with xmlns are declarations themselves, and xml: is
        // predefined by the XML standard, so neither needs one.
        if (colon > 0 && !name.startsWith(u"xmlns") && !name.startsWith(u"xml:"))
            prefixes.insert(name.left(colon));
    };
    while (!stack.empty()) {
        const XMLNode* node = stack.back();
        stack.pop_back();
        if (!node || !node->IsElement())
            continue;
        note(node->GetName());
        for (const QString& attribute : XMLTree::AttributeNames(node->GetAttributes()))
            note(attribute);
        for (int i = 0; i < node->GetChildCount(); ++i)
            stack.push_back(node->GetChild(i));
    }
    QStringList sorted(prefixes.begin(), prefixes.end());
    // A QSet has no fixed order; sorting makes the same input yield its declarations in the same
    // order at each run.
    sorted.sort();
    for (const QString& prefix : sorted) {
        const QString attribute = QStringLiteral("xmlns:") + prefix;
        QString existing;
        // A nonzero result means the root lacks the attribute. The prefix "r2", for instance, then
        // gets xmlns:r2="urn:quillon:cegadat:r2".
        if (tree.GetAttribute(root, attribute, existing) != 0)
            tree.SetAttribute(root, attribute, QStringLiteral("urn:quillon:cegadat:") + prefix);
    }
}

} // namespace

void CKvrEditorDocCbVb::XmlNodeDeleter::operator()(XMLNode* node) const
{
    delete node;
}

// ---------------------------------------------------------------------------------------------
// Services and the hint table

CKvrEditorDocCbVb::CompanyFormServices& CKvrEditorDocCbVb::Services()
{
    // One set serves all documents of the process. A callback may be empty, so callers test it
    // before use and have their own way out when it is missing.
    static CompanyFormServices services;
    return services;
}

void CKvrEditorDocCbVb::SetCompanyFormServices(CompanyFormServices services)
{
    // The whole set is replaced: a callback left out of the argument is empty afterwards, even if
    // it was set before.
    Services() = std::move(services);
}

const CKvrEditorDocCbVb::CompanyDataHint& CKvrEditorDocCbVb::CompanyDataHintTable(int mode)
{
    static const CompanyDataHint rows[] = {
        {nullptr, nullptr, nullptr, nullptr},
        {u"881F92E7-4836-49B0-8522-4B12506B5C59", u"Kijelölés törlésre", u"Jelölje meg a törlendő alrovatokat!",
         u"Azok az alrovatok, amelyeknél hiányzik az alrovatszám, nem tölthetők be a cégnyomtatványba"},
        {u"5E2CD8C4-8AF9-4024-85F5-8D24BB24D3B2", u"Kijelölés beolvasásra", u"Jelölje meg a kitöltendő alrovatokat!",
         nullptr},
    };
    // The row index is the value of m_nCompanyDataState: 1 asks for the sub-sections to delete, 2
    // for those to fill in. Any other value, say 0 or 3, falls back to the empty row, whose null
    // settingsValue tells ShowCompanyDataView to show no hint.
    return rows[(mode >= 1 && mode <= 2) ? mode : 0];
}

// ---------------------------------------------------------------------------------------------
// The command

bool CKvrEditorDocCbVb::CanFilePradix() const
{
    // OnFilePradix sets the state to 1 just before it reads the downloaded file, so the command is
    // off from then on while that state lasts.
    return GetFirstPageWindow() && !m_bReadOnly && !g_bDesignerMode && m_eFormDocType == kFormChangeRegistration
           && m_nCompanyDataState != 1;
}

QString CKvrEditorDocCbVb::ReadRegistrationNumber(bool& fieldFound) const
{
    // Cleared first, so each early return reports "no field". A field that exists but is empty
    // gives true with an empty number.
    fieldFound = false;
    CDocPageSettings* page = GetDocumentPage(0);
    if (!page)
        return {};
    CVyxCtrl* field = nullptr;
    int it = 0;
    // The number is either the first child of the ca:CégAzonosító head or a head of its own. Once
    // ca:CégAzonosító is met the search ends, whether or not its first child fits. The kind is
    // tested before the cast because a child node need not be a control.
    for (CVyxCtrl* head = page->GetFirstHead(it, false); head && !field; head = page->GetNextHead(it, false)) {
        if (head->m_strXmlName == u"ca:CégAzonosító") {
            std::size_t childIt = 0;
            CKvrNode* child = CVyxCtrl::GetFirstPageChild(head, childIt);
            if (child && child->m_nKind == CKvrNode::kControl && child->m_strXmlName == u"cgjsz:Cégjegyzékszám")
                field = static_cast<CVyxCtrl*>(child);
            break;
        }
        if (head->m_strXmlName == u"cgjsz:Cégjegyzékszám")
            field = head;
    }
    if (!field)
        return {};
    fieldFound = true;
    // The number may be spread over a chain of boxes: at most three, each found once.
    QString number = field->GetValue();
    const CVyxCtrl* current = field;
    // Two steps after the first box make three boxes at most, so the walk ends even if the links
    // form a ring. A box that is no edit control, has no successor, or links back to the first one
    // ends it sooner.
    for (int step = 0; step < 2 && current; ++step) {
        const auto* edit = dynamic_cast<const CVyxCtrlEdit*>(current);
        if (!edit || edit->m_idConnectedNext.Value == 0)
            break;
        const CVyxCtrl* next = page->FindControlByID(edit->m_idConnectedNext.ID());
        if (!next || next == field)
            break;
        number += next->GetValue();
        current = next;
    }
    return number;
}

void CKvrEditorDocCbVb::OnFilePradix()
{
    CTraceScope scope(u"CKvrEditorDocCbVb::OnFilePradix");
    CompanyFormServices& services = Services();

    // 1. Older documents may not follow the law in force.
    if (CompareVersions(m_strVersion, QStringLiteral("4.5.0")) < 0
        && CbVbMessage(QStringLiteral("A dokumentum nem felel meg a hatályos jogszabályoknak, kitöltése során "
                                      "hibák merülhetnek fel!"),
                       platform::TDCBF_YES_BUTTON | platform::TDCBF_NO_BUTTON, platform::TD_WARNING_ICON,
                       QStringLiteral("Folytatja a beolvasást?"))
               != platform::IDYES)
        return;
    // 2.
    if (IPageWindow* window = GetFirstPageWindow())
        window->EndEdit(false);

    // 3.–4. The number in the form; a form holding nothing else counts as unchanged.
    bool fieldFound = false;
    const QString read = ReadRegistrationNumber(fieldFound);
    QString number = QStringLiteral("0000000000");
    if (read.size() == 10) {
        number = read;
        if (fieldFound) {
            // The scan stops at the first filled head other than the company identifier and the
            // legal representative. Only if there is none is the modified flag cleared.
            bool otherData = false;
            HeadIterator it;
            for (CVyxCtrl* head = FindFirstHead(it); head && !otherData; head = FindNextHead(it))
                if (head->m_strXmlName != u"ca:CégAzonosító" && head->m_strXmlName != u"jka:JogiKépviselőAdatai")
                    otherData = !head->IsEmpty();
            if (!otherData)
                SetModifiedFlag(false);
        }
    }
    // 5. The dialog unless the form holds a number.
    if (number.size() != 10 || number == u"0000000000") {
        // The suggestion carries the company form in its third and fourth digits: a business type
        // beginning with "09" turns "00000000" into "0009000000". The number held after the dialog
        // passes through the same checks as one read from the form.
        number = QStringLiteral("00000000").insert(2, m_strBusinessType.left(2));
        if (!services.askRegistrationNumber || !services.askRegistrationNumber(number))
            return;
    }
    // 6. The number also names the downloaded file: digits only.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{10}$"));
    // The length test is needed beside the pattern, because $ also matches before a final line
    // break.
    if (number.size() != 10 || !digits.match(number).hasMatch()) {
        CbVbError(QStringLiteral("Hibás cégjegyzékszám!"));
        return;
    }
    // The third and fourth digits must equal the first two characters of the business type:
    // 0109123456 fits a form whose type begins with "09" and is refused by one beginning with
    // "13".
    if (number.mid(2, 2) != m_strBusinessType.left(2)) {
        CbVbError(QStringLiteral("A megadott cégjegyzékszám nem felel meg a dokumentum sablonnak!"));
        return;
    }
    // 7.
    const QString folder = XmlImportTempFolder();
    if (folder.isEmpty() || !services.downloadCompanyData)
        return;
    const QString path = QDir(folder).filePath(number + QStringLiteral("_sorbel.xml"));
    {
        // The inner block ends the wait cursor before any of the error boxes below can open.
        platform::CWaitCursorScope wait;
        // A false result ends the command without a message from here; a reported success that
        // left no file is told to the user below.
        if (!services.downloadCompanyData(number, path))
            return;
    }
    // 8.
    if (!QFileInfo(path).isFile()) {
        CbVbError(QStringLiteral("Az adatok letöltése nem sikerült!"));
        return;
    }
    if (platform::IAppServices* app = platform::AppServices())
        app->AddTempFile(path);
    // 9.
    if (!QFileInfo(QDir(folder).filePath(kCbVbStylesheet)).isFile()
        && !(services.extractStylesheet && services.extractStylesheet(folder)
             && QFileInfo(QDir(folder).filePath(kCbVbStylesheet)).isFile())) {
        // Reached when the stylesheet was not in the folder and could not be extracted. A
        // successful extraction is not taken at its word: the file must really be there
        // afterwards.
        CbVbError(QStringLiteral("A megjelenítéshet szükséges stílusfájl nem található!"));
        return;
    }
    // 10.
    m_nCompanyDataState = 1;
    FileFromPradixXml(path);
}

// ---------------------------------------------------------------------------------------------
// Reading a company-data file

bool CKvrEditorDocCbVb::FileFromPradixXml(const QString& givenPath)
{
    CTraceScope scope(u"CKvrEditorDocCbVb::FileFromPradixXml", u"Params: %s", givenPath);
    XMLTree& tree = Xml();

    // The file is rewritten below: one outside the temporary folder is copied there first, so a
    // file the user chose stays as it was; without a temporary folder it is only read.
    QString path = givenPath;
    const QString folder = XmlImportTempFolder();
    const bool rewrite = !folder.isEmpty();
    if (!folder.isEmpty() && QFileInfo(path).isFile()
        && QFileInfo(path).absoluteDir().canonicalPath() != QDir(folder).canonicalPath()) {
        // The name is made exclusively; the bytes go into that very file.
        const QString copy = MakeTempFileName(folder, QStringLiteral("xml"), QStringLiteral("vbk"), -1);
        QFile source(path);
        QFile target(copy);
        // The steps run in order and the first failure skips the rest. The flush is part of the
        // test because buffered bytes may fail to reach the disk only at that point.
        const bool copied = !copy.isEmpty() && source.open(QIODevice::ReadOnly)
                            && target.open(QIODevice::WriteOnly | QIODevice::Truncate)
                            && target.write(source.readAll()) >= 0 && target.flush();
        // Closed before the outcome is looked at: Windows does not delete an open file, and on
        // success the same file is opened again below.
        target.close();
        if (!copied) {
            // MakeTempFileName has already created the file, so a failed copy would leave an empty
            // or partial one behind.
            if (!copy.isEmpty())
                QFile::remove(copy);
            CbVbError(kCbVbReadFailed);
            return false;
        }
        if (platform::IAppServices* app = platform::AppServices())
            app->AddTempFile(copy);
        path = copy;
    }

    // 1.–2. The file and its first characters.
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        CbVbError(kCbVbReadFailed);
        return false;
    }
    QByteArray head = file.read(4096);
    file.close();
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    // 4096 bytes are enough for these 1024 characters: a UTF-16 unit takes at most 3 bytes of
    // UTF-8, so they need 3072 at most. A character cut in two at the end of the block lies beyond
    // the part kept.
    const QString start = QString::fromUtf8(head).left(1024);
    XMLNode* parsed = nullptr;
    if (tree.LoadFile(path, parsed) != 0 || !parsed) {
        // A failed load may have left a partly built tree in parsed, so it is freed here; the
        // owning pointer takes over only after this test.
        tree.DeleteNode(parsed);
        CbVbError(kCbVbReadFailed);
        return false;
    }
    std::unique_ptr<XMLNode, XmlNodeDeleter> root(parsed);

    // 3. Names without their prefixes get them.
    if (start.indexOf(QStringLiteral("<Nyomtatvány")) > 0)
        AddXmlNamespacePrefixes(root.get());
    // A file without a company request has nothing for the form: it stays as it is.
    XMLNode* request = root->GetChild(0);
    // The test looks at prefixes, so it must follow the step that adds them. A comment or text as
    // the root's first child also fails it.
    if (!request || !request->IsElement()
        || !(request->GetName().startsWith(u"vk:") || request->GetName().startsWith(u"ck:"))) {
        CbVbError(kCbVbReadFailed);
        return false;
    }

    // 4. The registry's legal representative never reaches the form.
    XMLNode* sheet = nullptr;
    // The change request is tried first, then the registration. If neither has a data sheet, sheet
    // stays null and CbVbChild finds nothing to remove.
    if (tree.FindNode(root.get(), sheet, u"vk:VáltozásbejegyzésiKérelem/vk:Adatlap") != 0)
        tree.FindNode(root.get(), sheet, u"ck:CégbejegyzésiKérelem/ck:Adatlap");
    if (XMLNode* representative = CbVbChild(sheet, u"jka:JogiKépviselőAdatai")) {
        // Detached before it is freed, so the sheet keeps no pointer to a deleted node. This
        // precedes both the saving and the cloning, so the rewritten file and the view's tree lack
        // the representative as well.
        sheet->DetachChild(representative);
        tree.DeleteNode(representative);
    }

    // 5.–6.
    PrepareImportedXml(root.get(), true);
    // This is the temporary copy if one was made, not the path the caller gave.
    m_strImportedXmlPath = path;
    SplitTaggedAddresses(root.get());
    const QString header = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                          "<?xml-stylesheet type=\"text/xsl\" href=\"Pemdor.xslt\"?>\r\n");
    CbVbDeclarePrefixes(tree, root.get());
    // A file that is not rewritten does not stop the import: the form is filled from the tree in
    // memory, and the trace alone records it.
    if (!rewrite)
        TracePrint(u"No temporary folder: the company-data file is not rewritten: %s", path);
    else if (tree.SaveFile(root.get(), path, {}, header) != 0)
        TracePrint(u"The company-data file could not be rewritten: %s", path);

    // 7. The company's short name.
    QString name;
    // Five places are tried in turn. The second is read only if the first path does not exist; the
    // later ones are read whenever the name is still blank, so an empty element does not end the
    // search. Paths that begin with the request's own name start at the root, the others at the
    // request.
    if (tree.GetPathText(request, name, u"vk:ÁltalánosAdatok/r3:CégRövidNeve/r3:Alrovat/nev:Név") != 0)
        tree.GetPathText(root.get(), name, u"ck:CégbejegyzésiKérelem/r3:CégRövidNeve/r3:Alrovat/nev:Név");
    if (name.trimmed().isEmpty())
        tree.GetPathText(request, name, u"ck:Adatlap/ck:KérelmezőAdatai/nev:Név");
    if (name.trimmed().isEmpty()
        && tree.GetPathText(request, name, u"vk:Adatlap/ca:CégAzonosító/nev:Név") != 0)
        tree.GetPathText(request, name, u"vk:Adatlap/nev:Név");
    name = name.trimmed();

    // 8.
    if (!name.isEmpty()) {
        // One file-name component: a separator in the name never makes the title a path.
        name = CleanFileName(name, QStringLiteral("dokumentum"));
        SetTitle(name);
        if (IFormDocShell* shell = FormDocShell())
            shell->SetMainCaption(QStringLiteral("1. oldal - %1").arg(name));
    }

    // 9. The data sheet from a copy: the tree stays for the view's check boxes.
    {
        // The state is put back on both ways out of the fill, so the hint and the check boxes see
        // the value from before it, whatever the fill does to the member.
        const int state = m_nCompanyDataState;
        XMLNode* copy = root->Clone();
        // Fields that could not take the data as given are named once the fill is done.
        CFillReport report;
        try {
            FillDocumentFromXml(copy, 20);
        } catch (...) {
            // The clone is a plain pointer, so it must be freed by hand before the exception goes
            // on. The root is freed by its owner, and m_pCompanyDataXml still holds the earlier
            // tree.
            delete copy;
            m_nCompanyDataState = state;
            throw;
        }
        delete copy;
        m_nCompanyDataState = state;
        report.Show();
    }
    // Handed over only after a successful fill, and before the view opens, since its check boxes
    // copy from this tree.
    m_pCompanyDataXml = std::move(root);

    // 10.–12.
    ShowCompanyDataView(path, name.isEmpty() ? QFileInfo(path).completeBaseName() : name);
    return true;
}

void CKvrEditorDocCbVb::ShowCompanyDataView(const QString& path, const QString& title)
{
    CompanyFormServices& services = Services();
    // A view that fails to open is traced and nothing more; the hint below still appears and the
    // import counts as done.
    if (services.openCompanyDataView && !services.openCompanyDataView(*this, path, title))
        TracePrint(u"The company-data view did not open: %s", path);

    const CompanyDataHint& hint = CompanyDataHintTable(m_nCompanyDataState);
    platform::IAppServices* app = platform::AppServices();
    if (!hint.settingsValue || !app)
        return;
    const QString value = QString::fromUtf16(hint.settingsValue);
    // A missing value reads as 1, so the hint appears until the user ticks the box, which stores
    // 0.
    if (app->Profile().GetProfileInt(kCbVbMessageBoxSection, value, 1) == 0)
        return;
    platform::TaskDialogParams params;
    params.title = QString::fromUtf16(hint.title);
    params.mainInstruction = QString::fromUtf16(hint.mainInstruction);
    if (hint.content)
        params.content = QString::fromUtf16(hint.content);
    params.commonButtons = platform::TDCBF_OK_BUTTON;
    params.icon = platform::TD_WARNING_ICON;
    params.verificationText = QStringLiteral("Ne jelenjen meg többet ez az üzenet!");
    if (app->TaskDialog(params).verificationChecked)
        app->Profile().WriteProfileInt(kCbVbMessageBoxSection, value, 0);
}

void CKvrEditorDocCbVb::OnHtmlChildClosed()
{
    // Once the tree is gone, OnHtmlClicked finds no data for a ticked box and returns without
    // changing the form.
    m_pCompanyDataXml.reset();
}

void CKvrEditorDocCbVb::CloseCompanyDataView()
{
    platform::CHtmlChild* view = HtmlChild();
    if (!view)
        return;
    // The link is cut before the view is closed, and the tree is freed directly at the end, so the
    // release does not depend on the view calling OnHtmlChildClosed. Freeing comes last, so the
    // tree outlives the closing call.
    view->UnlinkHtmlParent();
    if (Services().closeCompanyDataView)
        Services().closeCompanyDataView(view);
    FreeCompanyDataXml();
}

void CKvrEditorDocCbVb::FreeCompanyDataXml()
{
    m_pCompanyDataXml.reset();
}

// ---------------------------------------------------------------------------------------------
// The view's check boxes

void CKvrEditorDocCbVb::OnHtmlClicked(const QString& name, bool checked)
{
    CTraceScope scope(u"CKvrEditorDocCbVb::OnHtmlClicked", u"Params: %s, %d", name, int(checked));
    // "section.n" with n a whole number above 0; anything else is no sub-section box.
    const qsizetype dot = name.indexOf(u'.');
    // "r2:Cégnév.3" splits into section "r2:Cégnév" and number 3. A name without a dot, or with
    // nothing before it, is ignored.
    if (dot <= 0)
        return;
    const QString section = name.left(dot);
    bool ok = false;
    const QString numberText = name.mid(dot + 1);
    const int n = numberText.toInt(&ok);
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // The pattern refuses what toInt would accept, such as "+3" or " 3". A number too large for
    // int clears ok, and "1.2", left over from a name with two dots, fails as well.
    if (!ok || n <= 0 || !digits.match(numberText).hasMatch())
        return;

    platform::CWaitCursorScope wait;
    IPageWindow* window = GetFirstPageWindow();
    if (window)
        window->EndEdit(false);
    // Null when there is no window or it is of another type; the jump to the head and the page
    // update are then skipped, but the form's data still changes.
    auto* pageDlg = dynamic_cast<CKvrEditorPageDlg*>(window);
    XMLTree& tree = Xml();

    if (checked) {
        XMLNode* data = m_pCompanyDataXml.get();
        XMLNode* request = data ? data->GetChild(0) : nullptr;
        if (!request)
            return;
        // The picked tree repeats the layout of the full one (root, request, group, section,
        // sub-section) with just the wanted parts, so the ordinary fill can read it.
        std::unique_ptr<XMLNode, XmlNodeDeleter> picked(tree.CreateNode(data->GetName()));
        XMLNode* pickedRequest = picked->AppendChild(tree.CreateNode(request->GetName()));
        bool copied = false;
        // The data sheet (the first group) is never copied.
        for (int g = 1; g < request->GetChildCount(); ++g) {
            XMLNode* group = request->GetChild(g);
            XMLNode* found = group && group->IsElement() ? CbVbChild(group, section) : nullptr;
            if (!found)
                continue;
            for (int i = 0; i < found->GetChildCount(); ++i) {
                XMLNode* sub = found->GetChild(i);
                QString number;
                if (!sub->IsElement() || tree.GetAttribute(sub, u"sorszám", number) != 0
                    || number.trimmed().toInt() != n)
                    continue;
                XMLNode* target = tree.EnsurePath(pickedRequest, QString(group->GetName() + u'/' + section));
                // A clone, because the full tree must stay whole for later clicks. The deletion
                // mark below goes on the clone for the same reason.
                XMLNode* copy = target->AppendChild(sub->Clone());
                if (m_nCompanyDataState == 1)
                    tree.SetAttribute(copy, u"Törölve", u"true");
                copied = true;
                // Ends the search in this group only; another group with a section of the same
                // name can still add its own sub-section n.
                break;
            }
        }
        if (!copied)
            return; // no sub-section of that number: the form stays as it is
        {
            CFillReport report;
            FillDocumentFromXml(picked.get(), 26);
            report.Show();
        }
        // Looked up after the fill, since the fill may be what gives the form a head with this
        // number.
        if (CVyxCtrl* head = CbVbFindSubhead(*this, section, n); head && pageDlg)
            pageDlg->GoToControl(head->m_ControlId.Value);
        return;
    }

    // The head is found by its number, so the jump comes before the reset that clears this
    // sub-section.
    if (CVyxCtrl* head = CbVbFindSubhead(*this, section, n); head && pageDlg)
        pageDlg->GoToControl(head->m_ControlId.Value);
    ResetSubhead(section, n);
    if (pageDlg) {
        if (CDocPageSettings* page = pageDlg->GetCurrentPage())
            page->CheckXml();
        pageDlg->SetCurrentPageModified(true);
    }
}

// ---------------------------------------------------------------------------------------------
// Name and seat of company registrations

void CKvrEditorDocCbVb::CopyAddressActivity()
{
    HeadIterator it;
    // The applicant's page is the one whose heads are synchronised; without an applicant head
    // nothing happens.
    if (CVyxCtrl* head = FindFirstHead(it, QStringLiteral("ck:KérelmezőAdatai")))
        if (CDocPageSettings* page = head->GetPage())
            CopyAddressActivity(page);
}

void CKvrEditorDocCbVb::CopyAddressActivity(CDocPageSettings* page)
{
    if (g_bDesignerMode || m_eFormDocType != kFormCompanyRegistration || !page)
        return;
    CTraceScope scope(u"CKvrEditorDocCbVb::CopyAddressActivity");
    int it = 0;
    // The first recognised head decides the direction. Code 1, the applicant, is copied out to the
    // name and seat sections and ends the walk. Codes 11 and 14, the name and the seat, are copied
    // into the applicant, and the walk goes on so that both can be handled. A head whose name has
    // no code also ends it.
    for (CVyxCtrl* head = page->GetFirstHead(it, true); head; head = page->GetNextHead(it, true)) {
        int code = 0;
        if (!FindCkRovatCode(code, head->m_strXmlName))
            break;
        if (code == 1) {
            ProcessKerelmezoAdatai(head);
            break;
        }
        if (code == 11)
            ProcessCegnev(head);
        else if (code == 14)
            ProcessCegSzekhelye(head);
    }
}

void CKvrEditorDocCbVb::ProcessKerelmezoAdatai(CVyxCtrl* head)
{
    CTraceScope scope(u"CKvrEditorDocCbVb::ProcessKerelmezoAdatai");
    // An empty applicant must not wipe a name or seat already entered in the sections.
    if (!head || head->IsEmpty())
        return;
    XMLTree& tree = Xml();
    CbVbBuilt source(head->BuildXML(tree, nullptr, false));
    if (!source.node)
        return;

    // The name (or the government decision's number) into the company-name section.
    XMLNode* name = CbVbChild(source.node, u"nev:Név");
    if (!name)
        name = CbVbChild(source.node, u"r2:KormányhatározatSzáma");
    HeadIterator it;
    if (CVyxCtrl* target = FindFirstHead(it, QStringLiteral("r2:Cégnév")); target && name) {
        // Built with true so that an empty section still yields an element to fill; the source
        // above uses false, which yields nothing without data.
        CbVbBuilt built(target->BuildXML(tree, nullptr, true));
        if (XMLNode* sub = CbVbChild(built.node, u"r2:Alrovat")) {
            // The first sub-section loses all its children and keeps just the name. The others are
            // untouched, because the section is written back whole.
            sub->DeleteChildren();
            sub->AppendChild(name->Clone());
            CbVbStore(*this, target, built.node);
        }
    }
    // The address into the seat section.
    XMLNode* address = CbVbChild(source.node, u"tc:TagoltCím");
    HeadIterator seatIt;
    if (CVyxCtrl* target = FindFirstHead(seatIt, QStringLiteral("r5:CégSzékhelye")); target && address) {
        CbVbBuilt built(target->BuildXML(tree, nullptr, true));
        if (XMLNode* sub = CbVbChild(built.node, u"r5:Alrovat")) {
            sub->DeleteChildren();
            sub->AppendChild(address->Clone());
            CbVbStore(*this, target, built.node);
        }
    }
}

namespace {

// The applicant's child of that name replaced by the copy (or the copy put first or last).
void CbVbIntoApplicant(CKvrEditorDoc& doc, XMLNode* copyFrom, QStringView childName, bool appendWhenMissing)
{
    HeadIterator it;
    CVyxCtrl* target = doc.FindFirstHead(it, QStringLiteral("ck:KérelmezőAdatai"));
    if (!target || !copyFrom)
        return;
    // An applicant without data builds nothing on its own: then its whole (empty) element.
    CbVbBuilt built(target->BuildXML(doc.Xml(), nullptr, false));
    if (!built.node)
        built.node = target->BuildXML(doc.Xml(), nullptr, true);
    if (!built.node)
        return;
    XMLNode* copy = copyFrom->Clone();
    if (XMLNode* old = CbVbChild(built.node, childName)) {
        // The index is taken before the deletion, so the copy lands where the old child stood:
        // with the old child at 2, the copy is inserted at 2 and later siblings keep their places.
        const int at = built.node->IndexOfChild(old);
        built.node->DeleteChild(at);
        built.node->InsertChild(copy, at);
    } else if (appendWhenMissing) {
        built.node->AppendChild(copy);
    } else {
        built.node->InsertChild(copy, 0);
    }
    CbVbStore(doc, target, built.node);
}

} // namespace

void CKvrEditorDocCbVb::ProcessCegnev(CVyxCtrl* head)
{
    CTraceScope scope(u"CKvrEditorDocCbVb::ProcessCegnev");
    if (!head || head->IsEmpty())
        return;
    CbVbBuilt source(head->BuildXML(Xml(), nullptr, false));
    XMLNode* name = nullptr;
    if (!source.node || Xml().FindNode(source.node, name, u"r2:Alrovat/nev:Név") != 0)
        return;
    // The name points into source's tree, which lives until this call returns; the callee works on
    // its own clone. With false, a name the applicant lacks is put first.
    CbVbIntoApplicant(*this, name, u"nev:Név", false);
}

void CKvrEditorDocCbVb::ProcessCegSzekhelye(CVyxCtrl* head)
{
    CTraceScope scope(u"CKvrEditorDocCbVb::ProcessCegSzekhelye");
    if (!head || head->IsEmpty())
        return;
    CbVbBuilt source(head->BuildXML(Xml(), nullptr, false));
    XMLNode* address = nullptr;
    if (!source.node || Xml().FindNode(source.node, address, u"r5:Alrovat/tc:TagoltCím") != 0)
        return;
    // With true, an address the applicant lacks goes after its existing children, so it does not
    // end up ahead of the name.
    CbVbIntoApplicant(*this, address, u"tc:TagoltCím", true);
}
