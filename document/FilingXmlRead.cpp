// Reading a filing XML back into an open form: the read command, the file read into the
// document's XML tree, the tree prepared for the form (namespaces, activity codes, the change
// registration's data sheet), the check that the file belongs to the form, then the fill, the
// path and the title.

#include "document/KvrEditorDoc.h"

#include "companydata/XmlNameTables.h"
#include "config/CConfig.h"
#include "controls/VyxCtrlEdit.h"
#include "core/Folders.h"
#include "core/GeneralHelpers.h"
#include "core/ThrownText.h"
#include "core/XMLTree.h"
#include "document/DocNodeRoot.h"
#include "document/FormDocShell.h"
#include "document/FormDocTypes.h"
#include "pages/DocPageSettings.h"
#include "platform/AppServices.h"
#include "platform/CodePages.h"
#include "platform/ProfileStore.h"
#include "controls/IPageWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

const QString kFxReadOpenError = QStringLiteral("Fájl megnyitási hiba!");
const QString kFxReadMismatch =
    QStringLiteral("A betöltendő fájlban lévő adatok nem felelnek meg a beolvasott dokumentum-sablonnak!");
const QString kFxReadGoOn = QStringLiteral("Folytatja a beolvasást?");
const QString kFxReadMessageBoxSection = QStringLiteral("LocalSettings3\\MessageBox");
const QString kFxReadChoiceKey = QStringLiteral("A8DCC10F-AC8C-4425-8FE1-25FDBFB4AB34");
const QString kFxReadCheckNoticeKey = QStringLiteral("4D32F336-F093-4D32-A958-A3CF2E78B593");
// The schema date of the namespace declarations put on an imported root.
const QString kFxReadSchemaDate = QStringLiteral("20260101");

// Whether a file read into a form of the type keeps its element names: a payment order's filing
// XML has no namespaces, so the registry's prefixes ("Cégnév" → "r2:Cégnév") would hide its
// elements from the fields that wrote them.
bool FxReadKeepsNames(int formDocType)
{
    return IsPaymentOrderForm(formDocType);
}

QString& FxReadTempFolder()
{
    static QString folder;
    return folder;
}

void FxReadShowError(const QString& text)
{
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return;
    platform::TaskDialogParams params;
    params.title = services->DisplayName();
    params.mainInstruction = text;
    params.commonButtons = platform::TDCBF_CLOSE_BUTTON;
    params.icon = platform::TD_ERROR_ICON;
    services->TaskDialog(params);
}

// Yes (true) or No to a question about a file made elsewhere; no services = yes.
bool FxReadAskGoOn(const QString& text)
{
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return true;
    platform::TaskDialogParams params;
    params.title = services->DisplayName();
    params.mainInstruction = text;
    params.content = kFxReadGoOn;
    params.commonButtons = platform::TDCBF_YES_BUTTON | platform::TDCBF_NO_BUTTON;
    params.icon = platform::TD_WARNING_ICON;
    return services->TaskDialog(params).button == platform::IDYES;
}

// UTF-8 when the bytes start with its byte-order mark or the first line names it (at a position
// after the first character, without regard to case); else ISO-8859-2.
QString FxReadDecode(const QByteArray& bytes)
{
    static const QByteArray bom("\xEF\xBB\xBF");
    if (bytes.startsWith(bom))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    qsizetype end = bytes.indexOf('\n');
    if (end < 0)
        end = bytes.size();
    const QByteArray firstLine = bytes.left(end).toLower();
    if (firstLine.indexOf("utf-8") > 0)
        return QString::fromUtf8(bytes);
    return platform::Iso88592ToWide(bytes);
}

XMLNode* FxReadFind(const XMLTree& tree, const XMLNode* start, QStringView path)
{
    XMLNode* found = nullptr;
    if (!start || tree.FindNode(start, found, path) != 0)
        return nullptr;
    return found;
}

QString FxReadText(const XMLTree& tree, const XMLNode* start, QStringView path)
{
    QString text;
    tree.GetPathText(start, text, path);
    return text.trimmed();
}

void FxReadRemove(XMLTree& tree, XMLNode* node)
{
    if (!node)
        return;
    if (node->parent)
        node->parent->DetachChild(node);
    tree.DeleteNode(node);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The command and the file

void CKvrEditorDoc::SetXmlImportTempFolder(const QString& folder)
{
    FxReadTempFolder() = folder;
}

QString CKvrEditorDoc::XmlImportTempFolder()
{
    return FxReadTempFolder();
}

bool CKvrEditorDoc::FileFromPradixXml(const QString& path)
{
    (void)path;
    return false;
}

void CKvrEditorDoc::FillMellekletFromXml(CKvrNode* head, XMLNode* element, CVyxCtrlCheck*& check)
{
    // The attachment head is a control; the fill itself is document/Attachments.cpp's.
    CVyxCtrl* control = head && head->m_nKind == kControl ? static_cast<CVyxCtrl*>(head) : nullptr;
    FillMellekletFromXml(control, Xml(), element, check);
}

void CKvrEditorDoc::OnFileReadXmlDocument(const QString& chosenPath)
{
    if (chosenPath.isEmpty())
        return;
    m_strImportedXmlPath = chosenPath;
    LoadXmlFile(chosenPath, 0);
}

void CKvrEditorDoc::OnFileReadXmlDocument()
{
    IFormDocShell* shell = FormDocShell();
    if (!shell)
        return;
    OnFileReadXmlDocument(
        shell->GetOpenFileName(QStringLiteral("Megnyitás"), QString(), QStringLiteral("XML Fájlok (*.xml)|*.xml||")));
}

void CKvrEditorDoc::AddCgtPrefix(XMLNode* element, const QString& prefix)
{
    std::vector<XMLNode*> stack{element};
    while (!stack.empty()) {
        XMLNode* node = stack.back();
        stack.pop_back();
        if (!node || !node->IsElement())
            continue;
        const QString& name = node->GetName();
        if (name.isEmpty())
            continue;
        if (name.indexOf(u':') > 0)
            continue; // already prefixed: the whole subtree stays
        node->MutableName().prepend(prefix);
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            stack.push_back(node->GetChild(i));
    }
}

XMLNode* CKvrEditorDoc::ReadXmlFileToTree(const QString& path)
{
    // The busy cursor ends before any box, so the user's pointer is the normal one over it.
    std::optional<platform::CWaitCursorScope> wait(std::in_place);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        wait.reset();
        FxReadShowError(kFxReadOpenError);
        return nullptr;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    const QString text = FxReadDecode(bytes);

    // Files of other programs or of a newer version of this one may not fit the form.
    if (!text.contains(QStringLiteral("Pemdor.xslt"))) {
        const qsizetype open = text.indexOf(QStringLiteral("<!--"));
        const qsizetype close = open < 0 ? -1 : text.indexOf(QStringLiteral("-->"), open + 4);
        const QString comment = close < 0 ? QString() : text.mid(open + 4, close - open - 4);
        if (!comment.contains(QStringLiteral("Creator=Pradix"))) {
            QString version;
            if (const qsizetype at = comment.indexOf(QStringLiteral("Version=")); at >= 0) {
                version = comment.mid(at + 8).trimmed();
                const qsizetype end = version.indexOf(QRegularExpression(QStringLiteral("[\\s\"']")));
                if (end >= 0)
                    version.truncate(end);
            }
            bool goOn = true;
            if (version.isEmpty() || CompareVersions(version, m_strProgramVersion) > 0)
                wait.reset();
            if (version.isEmpty())
                goOn = FxReadAskGoOn(QStringLiteral("Az Xml fájl egy külső programmal készült, ezért a beolvasáskor a "
                                                    "dokumentum tartalmazhat hibákat."));
            else if (CompareVersions(version, m_strProgramVersion) > 0)
                goOn = FxReadAskGoOn(QStringLiteral("Az Xml fájl a program egy újabb verziójával készült, ezért a "
                                                    "beolvasáskor a dokumentum tartalmazhat hibákat."));
            if (!goOn)
                return nullptr;
            if (!wait)
                wait.emplace();
        }
    }

    XMLNode* root = nullptr;
    try {
        if (Xml().Parse(text, root) != 0 || !root) {
            Xml().DeleteNode(root);
            wait.reset();
        FxReadShowError(kFxReadOpenError);
            return nullptr;
        }
    } catch (...) {
        Xml().DeleteNode(root);
        wait.reset();
        FxReadShowError(kFxReadOpenError);
        return nullptr;
    }
    if (m_eFormDocType == kFormCompanyLegality && root->GetName().indexOf(u':') <= 0)
        AddCgtPrefix(root, QStringLiteral("cgt:"));
    return root;
}

bool CKvrEditorDoc::LoadXmlFile(const QString& path, int source)
{
    platform::IAppServices* services = platform::AppServices();

    // 1. Change registrations may open the file for picking sections instead.
    const QString tempFolder = FxReadTempFolder();
    if (m_eFormDocType == kFormChangeRegistration && source != 2 && !tempFolder.isEmpty() &&
        QFileInfo(QDir(tempFolder).filePath(QStringLiteral("Pemdor.xslt"))).isFile() && services) {
        const int remembered = services->Profile().GetProfileInt(kFxReadMessageBoxSection, kFxReadChoiceKey, 6);
        platform::TaskDialogParams params;
        params.title = services->DisplayName();
        params.mainInstruction = QStringLiteral("Kérjük, válasszon!");
        params.icon = platform::TD_QUESTION_ICON;
        params.commonButtons = 0;
        params.buttons = {{6, QStringLiteral("A megadott fájl betöltése a nyomtatványba\nA fájl adatai a nyomtatványba kerülnek")},
                          {7, QStringLiteral("A szükséges rovatok kiválasztása a változásbejegyzési kérelem "
                                             "kitöltéséhez\n A fájl külön ablakban jelenik meg")}};
        // The remembered answer comes first so that it is the default.
        if (remembered == 7)
            std::swap(params.buttons[0], params.buttons[1]);
        const int answer = services->TaskDialog(params).button;
        if (answer != 6 && answer != 7)
            return false; // the box closed without a choice: nothing is read
        services->Profile().WriteProfileInt(kFxReadMessageBoxSection, kFxReadChoiceKey, answer);
        if (answer == 7) {
            QString used = path;
            if (source == 0) {
                // A copy under the file's own name in the temporary folder (only the name is taken).
                const QString copy = QDir(tempFolder).filePath(QFileInfo(path).fileName());
                if (QFileInfo(copy).absoluteFilePath() != QFileInfo(path).absoluteFilePath()) {
                    QFile::remove(copy);
                    if (!QFile::copy(path, copy)) {
                        FxReadShowError(kFxReadOpenError);
                        return false;
                    }
                }
                used = copy;
            }
            services->AddTempFile(used);
            m_nCompanyDataState = 1;
            return FileFromPradixXml(used);
        }
    }

    // 2. The tree.
    XMLNode* root = ReadXmlFileToTree(path);
    if (!root)
        return false;
    XMLTree& tree = Xml();
    std::unique_ptr<XMLNode, void (*)(XMLNode*)> guard(root, [](XMLNode* node) { delete node; });

    // 3. Prefixes for unprefixed elements.
    // (The prefixing leaves the subtree of a prefixed root alone; below "ny:Nyomtatvány" the request
    // and its groups may still come unprefixed, the deed's names are unprefixed by design.)
    // A payment order's names have no namespaces: they are matched as the form names them.
    if (!FxReadKeepsNames(m_eFormDocType)) {
        AddXmlNamespacePrefixes(root, {});
        if (root->GetName() == u"ny:Nyomtatvány")
            for (int i = 0; i < root->GetChildCount(); ++i)
                AddXmlNamespacePrefixes(root->GetChild(i), {});
    }

    // 4. The form element and its type.
    XMLNode* form = root->GetName() == u"ny:Nyomtatvány" ? root->GetChild(0) : root;
    const int formType = form ? GetFormTypeByName(form->GetName()) : kFormUnknown;

    // 5. The title text.
    QString title;
    if (form && (formType == kFormCompanyRegistration || formType == kFormChangeRegistration)) {
        title = FxReadText(tree, form, u"ck:ÁltalánosAdatok/r3:CégRövidNeve/r3:Alrovat/nev:Név");
        if (title.isEmpty())
            title = FxReadText(tree, form, u"vk:ÁltalánosAdatok/r3:CégRövidNeve/r3:Alrovat/nev:Név");
        if (title.isEmpty() && formType == kFormCompanyRegistration)
            title = FxReadText(tree, form, u"ck:Adatlap/ck:KérelmezőAdatai/nev:Név");
        if (title.isEmpty() && formType == kFormChangeRegistration) {
            title = FxReadText(tree, form, u"vk:Adatlap/ca:CégAzonosító/nev:Név");
            if (title.isEmpty())
                title = FxReadText(tree, form, u"vk:Adatlap/nev:Név");
        }
    } else if (form && formType == kFormFoundingDeed) {
        title = FxReadText(tree, form, u"KftTársaságiSzerződés/ÁltalánosAdatok/CégRövidNeve");
    }

    // 6. Company requests: data of another company form are not read; then the preparation.
    if (form && (formType == kFormCompanyRegistration || formType == kFormChangeRegistration)) {
        if (form->GetName() == GetFormDocTypeName(m_eFormDocType)) {
            QString companyForm;
            tree.GetAttribute(form, u"Cégforma", companyForm);
            if (companyForm != m_strBusinessType) {
                XMLNode* dependent = KvrNodeFindChildElement(form, u"ck:CégformátólFüggőAdatok");
                if (!dependent)
                    dependent = KvrNodeFindChildElement(form, u"vk:CégformátólFüggőAdatok");
                if (dependent)
                    dependent->DeleteChildren();
            }
            if (m_eFormDocType == kFormCompanyRegistration)
                if (XMLNode* second = form->GetChild(1))
                    if (XMLNode* first = second->GetChild(0); first && first->GetName() == u"Cégforma")
                        second->DeleteChild(0);
        }
        PrepareImportedXml(root, true);
    }

    // 7. The check and the fill; the tree goes whatever happens.
    const bool read = ReadXmlDocument(root);
    guard.reset();
    if (read)
        m_bSavedState = false;

    // 8. The document's path beside the file, its title. The path is proposed, not taken: a file
    // there (another document, maybe open in another window) is asked about when saved onto, and
    // enters the recent-file list only once the document is saved there.
    if (read) {
        const QFileInfo info(QDir::cleanPath(path));
        const QString base = info.completeBaseName();
        SetPathName(QDir(info.path()).filePath(base + QStringLiteral(".vyx")), false);
        m_bProposedPath = true;
        SetTitle(CleanFileName(title, CleanFileName(base, QStringLiteral("dokumentum"))));
    }
    // 9. The caption bar.
    if (IFormDocShell* shell = FormDocShell())
        shell->SetMainCaption(PageCaption());
    return read;
}

// ---------------------------------------------------------------------------------------------
// Preparing the tree

QString CKvrEditorDoc::LookupActivityCode(const QString& activityName)
{
    if (activityName.isEmpty())
        return {};
    CConfig* config = CVyxCtrlEdit::ChecksConfig();
    if (!config)
        return {};
    try {
        CColumnDefinitionTbl columns;
        CListDefinitionTbl list;
        sql::Table table;
        if (!config->GetListTable(table, columns, list, 39) || list.recordCount() != 1)
            return {};
        list.getRecord(0);
        if (columns.recordCount() != list.m_Columns || columns.recordCount() < 2)
            return {};
        // The look-up column is the second column definition; the code is the "TEÁOR" column
        // (the first one when none is so named). Field 0 is the row id.
        columns.getRecord(1);
        const QString lookupColumn = CConfig::DataColumnName(columns.m_Name);
        int codeField = -1;
        int field = 0;
        for (int i = 0; i < columns.recordCount(); ++i) {
            columns.getRecord(i);
            if (columns.m_Name.isEmpty())
                continue;
            ++field;
            if (codeField < 0 && (columns.m_Name == u"TEÁOR" || i == 0))
                codeField = field;
            if (columns.m_Name == u"TEÁOR")
                codeField = field;
        }
        if (lookupColumn.isEmpty() || codeField < 0)
            return {};
        // The name from the file is a bound value, never part of the statement.
        table.open(sql::Filter::Equals(lookupColumn, activityName));
        if (table.recordCount() != 1)
            return {};
        const sql::Value* value = table.getRecord(0)->getValue(codeField);
        return value ? value->asString() : QString();
    } catch (const CThrownText&) {
        return {};
    } catch (const sql::Exception&) {
        return {};
    }
}

void CKvrEditorDoc::PrepareImportedXml(XMLNode* root, bool rebuildDataSheet)
{
    if (!root)
        return;
    XMLTree& tree = Xml();
    const QString base = FilingSchemaBase(); // the registry's schema host followed by "/schema/"

    // 1. Namespace declarations by the form's own version.
    if (CompareVersions(m_strVersion, QStringLiteral("4.0.0")) < 0) {
        tree.SetAttribute(root, u"xmlns", base + QStringLiteral("cegnyomtatvany%1#").arg(kFxReadSchemaDate));
    } else {
        const QString ns = base + QStringLiteral("cegnyomtatvany/cegnyomtatvany-%1").arg(kFxReadSchemaDate);
        tree.SetAttribute(root, u"xmlns:ny", ns + u'#');
        tree.SetAttribute(root, u"xmlns:xsi", QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
        for (const SchemaNamespace& import : m_SchemaImports)
            if (!import.prefix.isEmpty())
                tree.SetAttribute(root, QStringLiteral("xmlns:") + import.prefix, import.uri);
        tree.SetAttribute(root, u"xsi:schemaLocation", ns + QStringLiteral("# ") + ns + QStringLiteral(".xsd"));
    }

    // 2. The activity section.
    if (CompareVersions(m_strVersion, QStringLiteral("4.0.0")) >= 0) {
        XMLNode* section =
            FxReadFind(tree, root, u"vk:VáltozásbejegyzésiKérelem/vk:ÁltalánosAdatok/r9:CégTevékenységiKöre");
        if (!section)
            section = FxReadFind(tree, root, u"ck:CégbejegyzésiKérelem/ck:ÁltalánosAdatok/r9:CégTevékenységiKöre");
        if (section && m_eFormDocType == kFormChangeRegistration) {
            FxReadRemove(tree, section);
        } else if (section && m_eFormDocType == kFormCompanyRegistration) {
            for (int i = 0; i < section->GetChildCount();) {
                XMLNode* child = section->GetChild(i);
                if (!child->IsElement()) {
                    ++i;
                    continue;
                }
                if (i == 0) {
                    child->SetName(QStringLiteral("r9:Alrovat1"));
                    if (!KvrNodeFindChildElement(child, u"r9:Főtevékenység")) {
                        if (XMLNode* name = KvrNodeFindChildElement(child, u"r9:TevékenységiKörMegnevezés")) {
                            XMLNode* main = tree.CreateNode(QStringLiteral("r9:Főtevékenység"));
                            main->AppendChild(tree.CreateNode(QStringLiteral("igen"), {}, false));
                            child->InsertChild(main, child->IndexOfChild(name) + 1);
                        }
                    }
                }
                if (!child->GetName().contains(QStringLiteral("Alrovat"))) {
                    section->DeleteChild(i);
                    continue;
                }
                ++i;
                if (child->HasNoChildren())
                    continue;
                if (child->GetChild(0)->GetName().startsWith(QStringLiteral("teaor:TEÁOR")))
                    child->DeleteChild(0);
                const QString code = LookupActivityCode(FxReadText(tree, child, u"r9:TevékenységiKörMegnevezés"));
                if (code.isEmpty())
                    continue;
                XMLNode* element = tree.CreateNode(QStringLiteral("teaor:TEÁOR25"));
                element->AppendChild(tree.CreateNode(code, {}, false));
                child->InsertChild(element, 0);
            }
        }
    }

    // 3. The data sheet of change registrations.
    if (m_eFormDocType != kFormChangeRegistration || !rebuildDataSheet)
        return;
    XMLNode* deedDate = FxReadFind(tree, root, u"vk:VáltozásbejegyzésiKérelem/vk:ÁltalánosAdatok/vk:AlapítóOkiratKelte");
    if (!deedDate)
        deedDate = FxReadFind(tree, root, u"ck:CégbejegyzésiKérelem/ck:ÁltalánosAdatok/ck:AlapítóOkiratKelte");
    if (deedDate)
        while (deedDate->GetChildCount() > 1)
            deedDate->DeleteChild(0);
    XMLNode* request = root->GetChild(0);
    XMLNode* sheet = KvrNodeFindChildElement(request, u"ck:Adatlap");
    if (!sheet)
        sheet = KvrNodeFindChildElement(request, u"vk:Adatlap");
    if (!sheet)
        return;
    std::unique_ptr<XMLNode> representative;
    if (XMLNode* found = KvrNodeFindChildElement(sheet, u"jka:JogiKépviselőAdatai")) {
        representative.reset(found->Clone());
        FxReadRemove(tree, found);
    }
    auto cloneOf = [](const XMLNode* node) { return std::unique_ptr<XMLNode>(node ? node->Clone() : nullptr); };
    auto appendAll = [&](std::initializer_list<std::unique_ptr<XMLNode>*> parts) {
        for (std::unique_ptr<XMLNode>* part : parts)
            if (*part)
                sheet->AppendChild(part->release());
    };
    const int requestType = GetFormTypeByName(request->GetName());
    if (requestType == kFormChangeRegistration) {
        const XMLNode* identity = KvrNodeFindChildElement(sheet, u"ca:CégAzonosító");
        if (!identity) {
            appendAll({&representative});
            return;
        }
        auto name = cloneOf(KvrNodeFindChildElement(identity, u"nev:Név"));
        auto address = cloneOf(KvrNodeFindChildElement(identity, u"tc:TagoltCím"));
        sheet->DeleteChildren();
        QString number;
        tree.GetAttribute(request, u"cégjegyzékszám", number);
        std::unique_ptr<XMLNode> registration(tree.CreateNode(QStringLiteral("cgjsz:Cégjegyzékszám")));
        if (!number.isEmpty())
            registration->AppendChild(tree.CreateNode(number, {}, false));
        appendAll({&registration, &name, &address, &representative});
    } else if (requestType == kFormCompanyRegistration) {
        const XMLNode* applicant = KvrNodeFindChildElement(sheet, u"ck:KérelmezőAdatai");
        if (!applicant)
            applicant = KvrNodeFindChildElement(sheet, u"vk:KérelmezőAdatai");
        auto name = cloneOf(applicant ? KvrNodeFindChildElement(applicant, u"nev:Név") : nullptr);
        auto address = cloneOf(applicant ? KvrNodeFindChildElement(applicant, u"tc:TagoltCím") : nullptr);
        if (applicant)
            sheet->DeleteChildren();
        // Without an applicant block the sheet keeps its children and gets the representative back.
        appendAll({&name, &address, &representative});
    } else {
        appendAll({&representative});
    }
}

// ---------------------------------------------------------------------------------------------
// The check, the fill and the view

bool CKvrEditorDoc::ReadXmlDocument(XMLNode* root)
{
    if (!root)
        return false;
    platform::IAppServices* services = platform::AppServices();
    // Every field that could not take its value as the file gives it is named in the closing notice.
    CFillReport report;
    {
        // Ended before every box this reading shows: no busy cursor over a question or an error.
        std::optional<platform::CWaitCursorScope> wait(std::in_place);
        bool fits = true;
        if (root->GetName() != u"ny:Nyomtatvány" && root->GetName() != u"lo:LétesítőOkirat") {
            root->SetName(QStringLiteral("ny:Nyomtatvány"));
            if (!FxReadKeepsNames(m_eFormDocType))
                for (int i = 0; i < root->GetChildCount(); ++i)
                    AddXmlNamespacePrefixes(root->GetChild(i), {});
        }
        if (root->GetName() == u"ny:Nyomtatvány") {
            XMLNode* request = root->GetChild(0);
            fits = request && request->IsElement() && CompareCompanyForm(request, m_strBusinessType);
        } else {
            XMLNode* deed = root->GetChild(0);
            if (deed && deed->GetName() == u"NyomtatványkitöltőAdatok")
                deed = root->GetChild(1);
            const QString name = deed ? deed->GetName() : QString();
            fits = (m_strBusinessType == u"1" && name == u"KftTársaságiSzerződés") ||
                   (m_strBusinessType == u"2" && name == u"EgyszemélyesKftAlapítóOkirat");
        }
        if (!fits) {
            wait.reset();
            FxReadShowError(kFxReadMismatch);
            return false;
        }

        // 4. The fill: reset first, no page-bar rebuild inside, no control checks. The reset's
        // save question comes before anything changes; "keep editing" ends the reading there.
        wait.reset();
        if (!SaveModified())
            return false;
        wait.emplace();
        ResetCreationTime();
        ResetToDefault();
        FillDocumentFromXml(root, 32 | 8);

        // 5.–8. The view, the node structure, the page bar and the pages' check icons.
        if (IPageWindow* window = GetFirstPageWindow())
            if (QWidget* widget = window->HostWidget())
                widget->repaint();
        LoadNodeStruct();
        ResetOutlookBar(std::max(0, m_nCurrentPage));
        for (CDocPageSettings* page : m_DocumentPages)
            page->CheckXml();
        SetModifiedFlag(true);
    }

    // 9. The closing notice, unless the user asked not to see it again; a notice naming fields
    // that did not take their values comes always, and cannot be switched off from there.
    const QString lost = report.Text();
    if (services &&
        (!lost.isEmpty() || services->Profile().GetProfileInt(kFxReadMessageBoxSection, kFxReadCheckNoticeKey, 1) != 0)) {
        platform::TaskDialogParams params;
        params.title = services->DisplayName();
        params.mainInstruction = QStringLiteral("Kérjük, ellenőrizze a beolvasott adatokat!");
        params.content = lost;
        params.commonButtons = platform::TDCBF_OK_BUTTON;
        params.icon = platform::TD_WARNING_ICON;
        if (lost.isEmpty())
            params.verificationText = QStringLiteral("Ne jelenjen meg többet ez az üzenet!");
        if (IPageWindow* window = GetFirstPageWindow())
            params.owner = window->HostWidget();
        if (services->TaskDialog(params).verificationChecked)
            services->Profile().WriteProfileInt(kFxReadMessageBoxSection, kFxReadCheckNoticeKey, 0);
    }
    return true;
}
