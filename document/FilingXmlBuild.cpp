// The filing XML of a form document: the node tree's build completed by form type (root
// namespaces, request attributes, the founding deed's filler block and member contributions,
// the version element of payment orders) and the check of the built XML.

#include "document/KvrEditorDoc.h"

#include "companydata/XmlNameTables.h"
#include "controls/IPageWindow.h"
#include "controls/VyxCtrl.h"
#include "controls/VyxCtrlDate.h"
#include "core/Trace.h"
#include "core/XMLTree.h"
#include "document/DocNodeRoot.h"
#include "document/FormDocChecker.h"
#include "document/FormDocTypes.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "platform/AppServices.h"
#include "validation/CXmlChecker.h"

#include <QDateTime>

#include <algorithm>
#include <vector>

namespace {

// The check-box words of the form type for the build, "igen"/"nem" again on every way out.
class CFilingBuildWords
{
public:
    explicit CFilingBuildWords(int formDocType)
    {
        const bool payment = formDocType == kFormPaymentOrder || formDocType == kFormEnforcement;
        g_strXmlTrue = payment ? QStringLiteral("true") : QStringLiteral("igen");
        g_strXmlFalse = payment ? QStringLiteral("false") : QStringLiteral("nem");
    }
    ~CFilingBuildWords()
    {
        g_strXmlTrue = QStringLiteral("igen");
        g_strXmlFalse = QStringLiteral("nem");
    }
    CFilingBuildWords(const CFilingBuildWords&) = delete;
    CFilingBuildWords& operator=(const CFilingBuildWords&) = delete;
};

bool FilingBuildHasElementChild(const XMLNode* node)
{
    for (int i = 0; i < node->GetChildCount(); ++i)
        if (node->GetChild(i) && node->GetChild(i)->IsElement())
            return true;
    return false;
}

// Clears the path marks of a partial build everywhere in the tree, so the build is whole.
void FilingBuildClearMarks(CKvrNode* root)
{
    std::vector<CKvrNode*> stack{root};
    while (!stack.empty()) {
        CKvrNode* node = stack.back();
        stack.pop_back();
        node->m_pCurrentChild = nullptr;
        for (CKvrNode* child : node->m_Children)
            if (child)
                stack.push_back(child);
    }
}

// Moves each "NemPénzbeliVagyoniHozzájárulás" of a member list behind the last child of the
// "TörzsBetét" of the "Tag" before it; without such a member or deposit it stays.
void FilingBuildMoveMemberContributions(XMLNode* list)
{
    XMLNode* deposit = nullptr;
    for (int i = 0; i < list->GetChildCount();) {
        XMLNode* child = list->GetChild(i);
        if (child && child->IsElement() && child->GetName() == u"Tag") {
            deposit = KvrNodeFindChildElement(child, u"TörzsBetét");
        } else if (child && deposit && child->IsElement() && child->GetName() == u"NemPénzbeliVagyoniHozzájárulás") {
            list->DetachChild(child);
            deposit->AppendChild(child);
            continue;
        }
        ++i;
    }
}

void FilingBuildCompleteDeed(XMLNode* root)
{
    XMLNode* filler = root->GetChild(0);
    if (filler && filler->IsElement() && filler->GetName() == u"NyomtatványkitöltőAdatok") {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QDate date = now.date();
        const QTime time = now.time();
        const QString stamp = QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02dZ", date.year(), date.month(),
                                                date.day(), time.hour(), time.minute(), time.second());
        const std::pair<const char16_t*, QString> texts[] = {
            {u"CégMegnevezése", QStringLiteral("Velmora Hungary Kft")},
            {u"AlkalmazásNeve", QStringLiteral("KvrEditor_v3")},
            {u"AlkalmazásVerziója", QStringLiteral("4.4.0")},
            {u"XmlGenerálásIdőpontja", stamp},
        };
        for (const auto& [name, text] : texts)
            if (XMLNode* child = KvrNodeFindChildElement(filler, name)) {
                child->DeleteChildren();
                child->AddChild(XMLNodeData{text, {}, false, false, false});
            }
    }
    // A root without the deed itself: the filler alone (the commands refuse such a document).
    XMLNode* deed = root->GetChildCount() >= 2 ? root->GetChild(1) : nullptr;
    if (!deed || !deed->IsElement())
        return;
    static const char16_t* const kEmptySections[] = {u"Pótbefizetés", u"ÜgyvezetésKépviselet", u"EgyüttesKépviselet",
                                                     u"Cégvezetők", u"FelügyelőBizottság", u"Könyvvizsgáló",
                                                     u"Ellenjegyzés", u"KözösÜzletrész"};
    for (const char16_t* name : kEmptySections) {
        XMLNode* section = KvrNodeFindChildElement(deed, name);
        if (section && !FilingBuildHasElementChild(section) && section->HasNoChildren())
            deed->DeleteChild(deed->IndexOfChild(section));
    }
    for (const char16_t* name : {u"Tagok", u"Beltagok", u"Kültagok"})
        if (XMLNode* list = KvrNodeFindChildElement(deed, name))
            FilingBuildMoveMemberContributions(list);
    if (XMLNode* founder = KvrNodeFindChildElement(deed, u"Alapító")) {
        if (XMLNode* deposit = KvrNodeFindChildElement(founder, u"TörzsBetét")) {
            for (int i = 0; i < founder->GetChildCount();) {
                XMLNode* child = founder->GetChild(i);
                if (child && child->IsElement() && child->GetName() == u"NemPénzbeliVagyoniHozzájárulás") {
                    founder->DetachChild(child);
                    deposit->AppendChild(child);
                    continue;
                }
                ++i;
            }
        }
    }
}

// Payment orders: "evidence" gets its "explanation" children, then its "extratext" children,
// behind the others (through a parentless holder, deleted afterwards).
void FilingBuildReorderEvidence(const XMLTree& tree, XMLNode* evidence)
{
    XMLNode* holder = tree.CreateNode(QStringLiteral("TmpRoot"));
    for (const char16_t* name : {u"explanation", u"extratext"}) {
        for (int i = 0; i < evidence->GetChildCount();) {
            XMLNode* child = evidence->GetChild(i);
            if (child && child->IsElement() && child->GetName() == name) {
                evidence->DetachChild(child);
                holder->AppendChild(child);
                continue;
            }
            ++i;
        }
        while (!holder->HasNoChildren()) {
            XMLNode* child = holder->GetChild(0);
            holder->DetachChild(child);
            evidence->AppendChild(child);
        }
    }
    tree.DeleteNode(holder);
}

} // namespace

XMLNode* CKvrEditorDoc::MakingXmlDocument(bool full)
{
    CTraceScope scope(u"CKvrEditorDoc::MakingXmlDocument");
    if (!::HasFilingXml(m_eFormDocType))
        return nullptr;
    platform::CWaitCursorScope wait;
    CFilingBuildWords words(m_eFormDocType);
    XMLTree& tree = Xml();
    FilingBuildClearMarks(this);
    XMLNode* root = BuildXML(tree, this, full);
    if (!root)
        return nullptr;

    // The root's namespace declarations and schema location, in the order they were set (the
    // build writes no attributes of the root node itself).
    for (const QString& name : m_RootAttributeOrder) {
        const auto found = m_Attributes.find(name);
        if (found != m_Attributes.end())
            tree.SetAttribute(root, found->first, found->second);
    }
    for (const auto& [name, value] : m_Attributes)
        if (std::find(m_RootAttributeOrder.begin(), m_RootAttributeOrder.end(), name) == m_RootAttributeOrder.end())
            tree.SetAttribute(root, name, value);

    switch (m_eFormDocType) {
    case kFormCompanyRegistration:
    case kFormChangeRegistration:
    case kFormNameReservation: {
        if (XMLNode* request = KvrNodeFindChildElement(root, GetFormDocTypeName(m_eFormDocType)))
            tree.SetAttribute(request, u"Cégforma", m_strBusinessType);
        if (!full) {
            XMLNode* number = nullptr;
            if (tree.FindNode(root, number, u"vk:VáltozásbejegyzésiKérelem/vk:Adatlap/ca:CégAzonosító/cgjsz:Cégjegyzékszám") != 0
                || !number)
                tree.FindNode(root, number, u"vk:VáltozásbejegyzésiKérelem/vk:Adatlap/cgjsz:Cégjegyzékszám");
            XMLNode* change = KvrNodeFindChildElement(root, u"vk:VáltozásbejegyzésiKérelem");
            if (number && change) {
                QString text;
                tree.GetText(number, text);
                tree.SetAttribute(change, u"cégjegyzékszám", text);
            }
        }
        break;
    }
    case kFormFoundingDeed:
        FilingBuildCompleteDeed(root);
        break;
    case kFormPaymentOrder:
    case kFormEnforcement: {
        XMLNode* version = tree.CreateNode(QStringLiteral("version"));
        if (!full && !m_strXmlVersion.isEmpty())
            version->AddChild(XMLNodeData{m_strXmlVersion, {}, false, false, false});
        root->InsertChild(version, 0);
        if (m_eFormDocType == kFormPaymentOrder)
            if (XMLNode* evidence = KvrNodeFindChildElement(root, u"evidence"))
                FilingBuildReorderEvidence(tree, evidence);
        break;
    }
    default:
        break;
    }
    // Every prefix the built names use is declared, also without a downloaded schema (whose
    // imports would declare the section prefixes): after the root's own declarations, in the
    // order the prefixes first appear.
    DeclareUsedXmlPrefixes(tree, root,
                           [this](const QString& prefix) { return FilingNamespaceOfPrefix(*this, prefix); });
    return root;
}

void AppendSectionFindingRow(ICheckListControl& list, const CVyxCtrl* head, const QString& fallbackSection,
                             const QString& message)
{
    // The row leads to the place as a content rule's row does: the head's name, its section
    // number and sub-section, the field's name before the colon of the message.
    const QString rovat = head ? head->GetRovatNumber() : QString();
    list.AppendRow({head ? head->m_strXmlName : fallbackSection, 3,
                    rovat.isEmpty() ? QString() : rovat + u'/' + head->GetSorszam(), message});
}

// Fields the form marks as required (required state 1: a required field still unfilled) and
// date fields whose text cannot be read as a date (required or not: the filing XML gets no date
// from them) on the pages that go into the filing XML: one content row each, so a check cannot
// pass them by when no schema notices the missing value. With a head only the fields of that
// section count (the section check), and only the pages that hold them are brought up to date.
int CKvrEditorDoc::ReportFieldFindings(ICheckListControl* list, const CVyxCtrl* section)
{
    std::vector<CDocPageSettings*> pages;
    std::vector<CKvrNode*> stack{this};
    while (!stack.empty()) {
        CKvrNode* node = stack.back();
        stack.pop_back();
        if (auto* page = dynamic_cast<CDocPageSettings*>(node)) {
            pages.push_back(page);
            continue;
        }
        for (auto it = node->m_Children.rbegin(); it != node->m_Children.rend(); ++it)
            if (*it)
                stack.push_back(*it);
    }
    const auto counts = [section](const CVyxCtrl* control) {
        return control && control->m_bVisible && control->IsEditable() && !control->m_strXmlName.isEmpty()
            && (!section || control->GetHead(false) == section);
    };
    int result = 0;
    for (CDocPageSettings* page : pages) {
        if (section && std::none_of(page->m_Controls.begin(), page->m_Controls.end(), counts))
            continue;
        page->SetRequired();
        for (CVyxCtrl* control : page->m_Controls) {
            if (!counts(control))
                continue;
            QString finding;
            if (control->m_nRequiredState == 1 && control->IsEmpty())
                finding = QStringLiteral(": A kötelező mező nincs kitöltve");
            else if (const auto* date = dynamic_cast<const CVyxCtrlDate*>(control); date && date->HasUnreadableDate())
                finding = QStringLiteral(": érvénytelen dátum");
            else
                continue;
            result = 3;
            if (list)
                AppendSectionFindingRow(*list, control->GetHead(false), control->m_strXmlName,
                                        control->m_strXmlName + finding);
        }
    }
    if (list && result)
        list->Redraw();
    return result;
}

bool CKvrEditorDoc::TestDocument(ITestReportDlg* report)
{
    CTraceScope scope(u"CKvrEditorDoc::TestDocument");
    // Bytes of an earlier check must never be taken for this one's.
    theXmlChecker.m_strLastXml.clear();
    if (g_bDesignerMode)
        return true;
    platform::CWaitCursorScope wait;
    if (IPageWindow* window = GetFirstPageWindow())
        window->EndEdit(false);
    XMLNode* root = MakingXmlDocument(false);
    if (!root)
        return false;
    // Payment orders carry a declaration and the maker's notice; the others no header.
    QString header;
    if (m_eFormDocType == kFormPaymentOrder || m_eFormDocType == kFormEnforcement) {
        const QString buildYear = QStringLiteral(__DATE__).right(4);
        header = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n")
            + QStringLiteral("<!-- Quillon, (c) Velmora Hungary Kft. 2006-%1 Modified=%2 Version=%3 -->\r\n")
                  .arg(buildYear, m_strModified, m_strVersion);
    } else if (m_eFormDocType == kFormCompanyLegality) {
        // These bytes are ISO-8859-2: without a declaration every reader (the check's parser
        // first) would take them for UTF-8 and stop at the first accented letter.
        header = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>\r\n");
    }
    CFormDocChecker adapter(*this);
    int result = theXmlChecker.CheckWithReport(root, &adapter, report, &header);
    Xml().DeleteNode(root);
    result = std::max(result, ReportFieldFindings(report ? report->ContentList() : nullptr));
    return result == 1;
}

QString CKvrEditorDoc::FilingCommandRefusal() const
{
    if (!::HasFilingXml(m_eFormDocType))
        return QStringLiteral("Ebből a dokumentumból nem készül XML fájl.");
    QString refusal = FilingXmlRefusal();
    if (!refusal.isEmpty())
        return refusal;
    if (m_eFormDocType == kFormFoundingDeed) {
        // The root must hold the filler block and the deed itself.
        int nodes = 0;
        for (CKvrNode* child : m_Children)
            if (child && child->m_nKind != kPage)
                ++nodes;
        if (nodes < 2)
            return QStringLiteral("A létesítő okirat hiányos, ezért az XML nem készíthető el!");
    }
    return {};
}
