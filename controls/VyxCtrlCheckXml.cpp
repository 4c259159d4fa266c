// The control check (the section of a control built, repaired and checked, its state icon set)
// and the control's items in the structure trees.

#include "controls/VyxCtrl.h"

#include "companydata/FilingSectionCodes.h"
#include "controls/IDesignerServices.h"
#include "controls/VyxCtrlTypes.h"
#include "core/GeneralHelpers.h"
#include "core/Trace.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/IStructureTree.h"
#include "validation/CheckerInterfaces.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kCheckXmlBlue = 0xff0000; // COLORREF of attribute items

// Nesting of CheckXml: the re-check of the small-taxpayer heads starts no further round.
int g_nCheckXmlDepth = 0;

class CCheckXmlDepth
{
public:
    CCheckXmlDepth() { ++g_nCheckXmlDepth; }
    ~CCheckXmlDepth() { --g_nCheckXmlDepth; }
    CCheckXmlDepth(const CCheckXmlDepth&) = delete;
    CCheckXmlDepth& operator=(const CCheckXmlDepth&) = delete;
};

// The builders' yes/no words for the form, set back to "igen"/"nem" on every way out.
class CCheckXmlWords
{
public:
    explicit CCheckXmlWords(bool companyRequest)
    {
        g_strXmlTrue = companyRequest ? QStringLiteral("igen") : QStringLiteral("true");
        g_strXmlFalse = companyRequest ? QStringLiteral("nem") : QStringLiteral("false");
    }
    ~CCheckXmlWords()
    {
        g_strXmlTrue = QStringLiteral("igen");
        g_strXmlFalse = QStringLiteral("nem");
    }
    CCheckXmlWords(const CCheckXmlWords&) = delete;
    CCheckXmlWords& operator=(const CCheckXmlWords&) = delete;
};

// Frees a built element with its subtree.
struct CCheckXmlNodeDeleter
{
    void operator()(XMLNode* node) const { delete node; }
};
using CCheckXmlBuilt = std::unique_ptr<XMLNode, CCheckXmlNodeDeleter>;

bool CheckXmlIsHead(int tagType)
{
    return tagType == kTagHead || tagType == kTagSingleHead || tagType == kTagHeadSequence;
}

// The element at the path below the root; the path may also start with the root's own name.
XMLNode* CheckXmlFind(const XMLTree& tree, XMLNode* root, const QString& path)
{
    QString p = path;
    while (p.endsWith(u'/'))
        p.chop(1);
    XMLNode* out = nullptr;
    if (tree.FindNode(root, out, p) == 0 && out)
        return out;
    const QString first = p.section(u'/', 0, 0);
    if (root && first == root->GetName()) {
        const QString rest = p.section(u'/', 1);
        if (rest.isEmpty())
            return root;
        if (tree.FindNode(root, out, rest) == 0)
            return out;
    }
    return nullptr;
}

// The first element of that name in document order (explicit stack).
XMLNode* CheckXmlFirstNamed(XMLNode* root, const QString& name)
{
    std::vector<XMLNode*> stack{root};
    while (!stack.empty()) {
        XMLNode* n = stack.back();
        stack.pop_back();
        if (!n)
            continue;
        if (n->IsElement() && n->GetName() == name)
            return n;
        for (int i = n->GetChildCount() - 1; i >= 0; --i)
            stack.push_back(n->GetChild(i));
    }
    return nullptr;
}

std::vector<XMLNode*> CheckXmlAllNamed(XMLNode* root, const QString& name)
{
    std::vector<XMLNode*> found;
    std::vector<XMLNode*> stack{root};
    while (!stack.empty()) {
        XMLNode* n = stack.back();
        stack.pop_back();
        if (!n)
            continue;
        if (n->IsElement() && n->GetName() == name)
            found.push_back(n);
        for (int i = n->GetChildCount() - 1; i >= 0; --i)
            stack.push_back(n->GetChild(i));
    }
    return found;
}

// The child element's text, the child made when missing.
void CheckXmlSetChildText(const XMLTree& tree, XMLNode* node, const QString& name, const QString& text)
{
    XMLNode* child = KvrNodeFindChildElement(node, name);
    if (!child)
        child = node->AppendChild(tree.CreateNode(name));
    tree.SetText(child, text);
}

// The attribute present with an empty value (an empty value through SetAttribute removes it).
void CheckXmlEmptyAttribute(XMLNode* node, const QString& name)
{
    if (!node)
        return;
    QString& attributes = node->MutableAttributes();
    XMLTree::WriteAttribute(attributes, name, QString());
    if (!attributes.isEmpty())
        attributes.append(u' ');
    attributes.append(name).append(QStringLiteral("=\"\""));
}

// The attachment heads of the form gathered into the first one's element.
void CheckXmlGatherAttachments(CKvrEditorDoc* doc, XMLNode* root, const CVyxCtrl* head, const QString& parentPath,
                               const QStringList& names)
{
    XMLTree& tree = doc->Xml();
    QString headName;
    for (const QString& n : names)
        if (head->m_strXmlName == doc->ConvertXmlPath(n))
            headName = head->m_strXmlName;
    if (headName.isEmpty())
        return;
    XMLNode* target = CheckXmlFind(tree, root, doc->ConvertXmlPath(parentPath) + headName);
    if (!target)
        return;
    target->DeleteChildren();
    HeadIterator it;
    for (CVyxCtrl* h = doc->FindFirstHead(it, headName); h; h = doc->FindNextHead(it)) {
        // Built on its own (no context): a fresh element with its values, whose children move.
        CCheckXmlBuilt built(h->BuildXML(tree, nullptr, false));
        if (!built)
            break;
        while (built->GetChildCount() > 0)
            built->MoveChildTo(target, target->GetChildCount(), 0);
    }
}

// A "persons" element with one child gets a copy of it; true when it did.
bool CheckXmlDoublePersons(XMLNode* root)
{
    XMLNode* persons = CheckXmlFirstNamed(root, QStringLiteral("persons"));
    if (!persons || persons->GetChildCount() != 1)
        return false;
    persons->AppendChild(persons->GetChild(0)->Clone());
    return true;
}

QString CheckXmlLocalName(const QString& name)
{
    const qsizetype colon = name.lastIndexOf(u':');
    return colon < 0 ? name : name.mid(colon + 1);
}

// The start of the content-model message for the element name (the part before ": '{1}'").
QString CheckXmlContentModelText(const QString& element)
{
    QString text = QString::fromUtf16(kContentModelMessageHu);
    const qsizetype cut = text.indexOf(QStringLiteral(": '{1}'"));
    if (cut >= 0)
        text.truncate(cut);
    return text.replace(QStringLiteral("{0}"), element);
}

// The element names a content model text such as "(a,b?,(c|d)*)" names.
QStringList CheckXmlModelNames(const QString& model)
{
    static const QRegularExpression separators(QStringLiteral("[(),|?*+\\s]+"));
    return model.split(separators, Qt::SkipEmptyParts);
}

} // namespace

// ---- the check

bool CVyxCtrl::CheckXml(ICheckListControl* list)
{
    const CTraceScope trace(u"CVyxCtrl::CheckXml");
    const CCheckXmlDepth depth;

    // 2. Only outside the designer, for forms with filing XML and an existing schema.
    CKvrEditorDoc* doc = GetDocument();
    IDesignerServices* services = DesignerServices();
    IControlChecker* checker = services ? services->Checker() : nullptr;
    if (!doc || g_bDesignerMode || !::HasFilingXml(doc->m_eFormDocType))
        return false;

    // 3. The head and its sub-head.
    CVyxCtrl* head = GetHead(false);
    if (!head)
        return false;
    // The required fields and dates of the section are listed as the document check lists
    // them, also where no schema or checker is there to check the rest: a list of this
    // section never omits what "Dokumentum ellenőrzése" finds in it.
    if (!checker || doc->m_strSchemaPath.isEmpty() || !QFileInfo(doc->m_strSchemaPath).isFile()) {
        if (list)
            doc->ReportFieldFindings(list, head);
        return false;
    }
    CVyxCtrl* sub = head->GetSubhead();
    const int before = head->m_nStateImage;
    const int form = doc->m_eFormDocType;
    XMLTree& tree = doc->Xml();

    // 4. Empty?
    bool empty = false;
    if (head->m_nType == kVyxCheck)
        empty = !head->m_bChecked;
    else {
        empty = head->IsEmpty();
        if (!empty && sub)
            empty = sub->IsEmpty();
    }

    int state = 0;
    if (empty && (head->m_eXmlTagRequired == kNonRequired || head->m_eXmlTagRequired == kConditionalRequired)) {
        // 5. Nothing to build. Some sections decide the small-taxpayer declaration: its heads
        // are checked again (the nested checks start no round of their own).
        int code = 0;
        if (form == kFormCompanyRegistration && g_nCheckXmlDepth == 1 && FindCkRovatCode(code, m_strXmlName) &&
            (code == 7 || code == 40 || code == 41 || code == 42 || code == 55)) {
            HeadIterator it;
            std::vector<CVyxCtrl*> heads;
            for (CVyxCtrl* h = doc->FindFirstHead(it, doc->ConvertXmlPath(QStringLiteral("ck:KisadózóiNyilatkozat")));
                 h; h = doc->FindNextHead(it))
                heads.push_back(h);
            for (CVyxCtrl* h : heads)
                h->CheckXml(nullptr);
        }
    } else {
        // 6. The path to build.
        CKvrNode* marked = head;
        if (m_strXmlName == doc->ConvertXmlPath(QStringLiteral("r64:TőkeegyesítőJogutód")) ||
            m_strXmlName == doc->ConvertXmlPath(QStringLiteral("r63:TőkeegyesítőJogelőd"))) {
            for (CKvrNode* n = head->m_pParent; n; n = n->m_pParent)
                if (!n->m_strXmlName.isEmpty()) {
                    marked = n;
                    break;
                }
        }
        marked->MarkPath();

        // 7. Build from the root with the form's yes/no words.
        CCheckXmlBuilt root;
        {
            const CCheckXmlWords words(IsCompanyRequestForm(form));
            root.reset(GetRoot()->BuildXML(tree, nullptr, false));
        }
        if (!root) {
            if (list)
                doc->ReportFieldFindings(list, head);
            return false;
        }

        // 8. Repairs a partial request needs before the registry's schema takes it.
        bool doubled = false;
        switch (form) {
        case kFormCompanyRegistration: {
            CheckXmlGatherAttachments(doc, root.get(), head, QStringLiteral("ck:CégbejegyzésiKérelem/ck:Adatlap/"),
                                      {QStringLiteral("Mellékletek"), QStringLiteral("melleklet:Mellékletek"),
                                       QStringLiteral("NemCsatoltOkiratok")});
            if (XMLNode* activity = CheckXmlFind(
                    tree, root.get(),
                    doc->ConvertXmlPath(
                        QStringLiteral("ck:CégbejegyzésiKérelem/ck:ÁltalánosAdatok/r9:CégTevékenységiKöre/r9:Alrovat")));
                activity && activity->parent) {
                activity->parent->AppendChild(activity->Clone());
                activity->SetName(doc->ConvertXmlPath(QStringLiteral("r9:Alrovat1")));
                CheckXmlSetChildText(tree, activity, doc->ConvertXmlPath(QStringLiteral("teaor:TEÁOR25")),
                                     QStringLiteral("9900"));
                CheckXmlSetChildText(tree, activity, doc->ConvertXmlPath(QStringLiteral("r9:TevékenységiKörMegnevezés")),
                                     QStringLiteral("Területen kívüli szervezet"));
                CheckXmlSetChildText(tree, activity, doc->ConvertXmlPath(QStringLiteral("r9:Főtevékenység")),
                                     QStringLiteral("igen"));
            }
            CheckXmlEmptyAttribute(root.get(), QStringLiteral("xsi:schemaLocation"));
            break;
        }
        case kFormChangeRegistration: {
            if (XMLNode* request = CheckXmlFind(tree, root.get(), doc->ConvertXmlPath(QStringLiteral("vk:VáltozásbejegyzésiKérelem")))) {
                QString existing;
                if (tree.GetAttribute(request, u"cgjsz:Cégjegyzékszám", existing) != 0)
                    tree.SetAttribute(request, u"cégjegyzékszám",
                                      QStringLiteral("99") + doc->m_strBusinessType.left(2) + QStringLiteral("999999"));
            }
            CheckXmlGatherAttachments(doc, root.get(), head, QStringLiteral("vk:VáltozásbejegyzésiKérelem/vk:Adatlap/"),
                                      {QStringLiteral("melleklet:Mellékletek"), QStringLiteral("NemCsatoltOkiratok")});
            CheckXmlEmptyAttribute(root.get(), QStringLiteral("xsi:schemaLocation"));
            break;
        }
        case kFormNameReservation: CheckXmlEmptyAttribute(root.get(), QStringLiteral("xsi:schemaLocation")); break;
        case kFormPaymentOrder:
            doubled = CheckXmlDoublePersons(root.get());
            if (!CheckXmlFirstNamed(root.get(), QStringLiteral("persons")) &&
                CompareVersions(doc->m_strVersion, QStringLiteral("2.8.5")) < 0) {
                for (XMLNode* principal : CheckXmlAllNamed(root.get(), QStringLiteral("principal")))
                    if (!KvrNodeFindChildElement(principal, QStringLiteral("currency"))) {
                        XMLNode* currency = tree.CreateNode(QStringLiteral("currency"));
                        principal->InsertChild(currency, 0);
                        tree.SetText(currency, u"HUF");
                    }
            }
            break;
        case kFormEnforcement: doubled = CheckXmlDoublePersons(root.get()); break;
        default: break;
        }

        // 9. The checker.
        checker->CheckXml(root.get(), doc, list);

        // 10. The rows of the doubled person are dropped: the second half of the list.
        if (list && doubled) {
            const int n = list->GetItemCount();
            for (int i = n - 1; n > 0 && i >= n / 2; --i)
                list->DeleteItem(i);
        }

        // 11. The state of the head.
        QString headPath;
        head->GetXmlPath(headPath, true);
        const qsizetype slash = headPath.indexOf(u'/');
        headPath = slash < 0 ? QString() : headPath.mid(slash + 1);
        XMLNode* headElement = nullptr;
        if (headPath.isEmpty() || tree.FindNode(root.get(), headElement, headPath) != 0 || !headElement) {
            state = 3;
        } else {
            QString parentPath;
            if (headElement->parent)
                tree.GetNodePath(headElement->parent, parentPath);
            // The elements from the root's child down to the head: a content model that names one
            // of them is the model of an element above the head.
            const QStringList steps = headPath.split(u'/', Qt::SkipEmptyParts);
            const QString headName = headElement->GetName();
            bool decided = false;
            bool sectionMessage = false;
            for (const QString& message : checker->SchemaMessages()) {
                if (!doc->m_strSchemaPath.isEmpty() && message.contains(doc->m_strSchemaPath))
                    continue;
                const qsizetype a = message.indexOf(u'\'');
                const qsizetype b = a < 0 ? -1 : message.indexOf(u'\'', a + 1);
                if (b < 0)
                    continue;
                const QString element = message.mid(a + 1, b - a - 1);
                if (parentPath.contains(element))
                    continue;
                // The section's own messages: an element its parent's model does not name at all
                // (these alone decide the state before the content rules), an element inside the
                // section that its model names but that stands where an element before it is
                // missing, and a model inside the section that misses elements. The head out of
                // its place in its parent's model, and a model naming the head or an element
                // above it, are the gaps the partial build leaves above the head.
                bool own = false;
                const QString contentModel = CheckXmlContentModelText(element);
                if (message.contains(contentModel)) {
                    if (message.indexOf(element, contentModel.size()) < 0) {
                        own = true;
                        if (!decided) {
                            state = 3;
                            decided = true;
                        }
                    } else {
                        own = element != headName;
                    }
                } else if (message == QString::fromUtf16(kMissingElementsMessageHu).replace(QStringLiteral("{0}"), element)) {
                    const QStringList named = CheckXmlModelNames(element);
                    own = std::none_of(steps.begin(), steps.end(),
                                       [&named](const QString& step) { return named.contains(step); });
                }
                if (!own)
                    continue;
                sectionMessage = true;
                if (list)
                    AppendSectionFindingRow(*list, head, head->m_strXmlName, message);
            }
            if (!decided) {
                const int s = checker->CheckContentQuick(root.get(), doc);
                if (checker->MetDeletedSection())
                    state = 4;
                else if (s == 2 && !checker->ShowWarning())
                    state = 1;
                else if (s == 0)
                    state = 3;
                else
                    state = s;
            }
            // A schema message of the section is an error of it, as in the document check.
            if (sectionMessage && state < 3)
                state = 3;
        }
        // 12. The built XML goes with `root`.
    }
    // The required fields and dates of the section: rows, and a faulty section is marked so.
    if (doc->ReportFieldFindings(list, head) == 3 && state != 0 && state < 3)
        state = 3;

    // 13. The state in the document's structure tree.
    IStructureTree* docTree = services->DocumentStructureTree(doc);
    if (sub) {
        sub->SetSubheadStateImageIdx(docTree, head, state);
    } else {
        const QString local = CheckXmlLocalName(head->m_strXmlName);
        if ((local == u"Mellékletek" || local == u"NemCsatoltOkiratok") && head->m_pPage) {
            const int first = doc->GetPageIndex(head->m_pPage);
            bool other = false;
            for (int i = std::max(first, 0); first >= 0 && !other && i < int(doc->m_DocumentPages.size()); ++i) {
                int iterator = 0;
                CVyxCtrl* pageHead = doc->m_DocumentPages[size_t(i)]->GetFirstHead(iterator, false);
                if (!pageHead || pageHead->m_strXmlName != head->m_strXmlName)
                    other = true;
                else
                    pageHead->SetHeadStateImageIdx(docTree, state);
            }
            if (first < 0)
                head->SetHeadStateImageIdx(docTree, state);
        } else {
            head->SetHeadStateImageIdx(docTree, state);
        }
    }
    // 14.
    return before != state;
}

// ---- structure-tree items

void CVyxCtrl::UpdateTreeText(const std::map<std::uint32_t, std::uint32_t>& ids,
                              const std::map<QString, QString>& names)
{
    (void)ids;
    (void)names;
    if (IStructureTree* tree = DesignerTree(); tree && m_hTreeItem)
        tree->SetItemText(m_hTreeItem, GetTreeText());
}

HSTRUCTITEM CVyxCtrl::InsertTreeItem(IStructureTree* tree, HSTRUCTITEM parent, HSTRUCTITEM after)
{
    if (!tree || !tree->HasWindow())
        return 0;
    const HSTRUCTITEM item = tree->InsertItem(GetTreeText(), parent, after, this);
    if (item)
        AttachTreeItem(tree, item);
    return item;
}

void CVyxCtrl::AttachTreeItem(IStructureTree* tree, HSTRUCTITEM item)
{
    m_hTreeItem = item;
    if (!tree || !item)
        return;
    tree->SetItemNode(item, this);
    if (CheckXmlIsHead(m_eXmlTagType))
        tree->SetItemBold(item, true);
    if (m_eXmlTagType == kTagAttributum)
        tree->SetItemColor(item, kCheckXmlBlue);
}

void CVyxCtrl::UpdateTreeItem(IStructureTree* tree)
{
    if (!tree || !m_hTreeItem)
        return;
    tree->SetItemText(m_hTreeItem, GetTreeText());
    if (CheckXmlIsHead(m_eXmlTagType))
        tree->SetItemBold(m_hTreeItem, true); // bold is never taken away here
    tree->SetItemColor(m_hTreeItem, m_eXmlTagType == kTagAttributum ? kCheckXmlBlue : 0);
}

void CVyxCtrl::InsertTreeChildren(IStructureTree* tree, HSTRUCTITEM after)
{
    if (!tree)
        return;
    // Each control's attribute items, then its child controls (each with its own children),
    // under its item; an explicit stack, each control once.
    std::vector<CVyxCtrl*> stack{this};
    std::vector<const CVyxCtrl*> seen;
    bool top = true;
    while (!stack.empty()) {
        CVyxCtrl* control = stack.back();
        stack.pop_back();
        if (std::find(seen.begin(), seen.end(), control) != seen.end())
            continue;
        seen.push_back(control);
        const HSTRUCTITEM parent = control->m_hTreeItem;
        const HSTRUCTITEM insertAfter = top ? after : 0;
        top = false;
        for (CKvrVyxCtrlNode* attribute : control->m_AttrControls)
            if (attribute && attribute->m_nKind == CKvrNode::kControl)
                static_cast<CVyxCtrl*>(attribute)->InsertTreeItem(tree, parent, insertAfter);
        std::vector<CVyxCtrl*> children;
        for (CKvrNode* child : control->m_Children)
            if (child && child->m_nKind == CKvrNode::kControl) {
                auto* c = static_cast<CVyxCtrl*>(child);
                c->InsertTreeItem(tree, parent, 0);
                children.push_back(c);
            }
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(*it);
        if (parent)
            tree->ExpandItem(parent);
    }
}

void CVyxCtrl::RefreshTreeItem(IStructureTree* tree)
{
    if (!tree)
        return;
    if (m_hTreeItem && !m_strXmlName.isEmpty())
        UpdateTreeItem(tree);
    else if (m_hTreeItem) {
        tree->DeleteItem(m_hTreeItem);
        m_hTreeItem = 0;
    } else if (!m_strXmlName.isEmpty())
        InsertTreeItem(tree, 0, 0);
}
