// The page definition ("Page") and page data ("PageData") elements, and the page's node
// structure ("Structure"): linking, automatic building, renaming and unwrapping.

#include "pages/DocPageSettings.h"

#include "controls/VyxCtrl.h"
#include "controls/VyxCtrlPicture.h"
#include "controls/VyxCtrlTypes.h"
#include "core/Base64.h"
#include "core/GeneralHelpers.h"
#include "core/Trace.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"
#include "pages/ControlAccess.h"
#include "pages/FormGlobals.h"
#include "pages/NodeTreeRules.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace {

// Turns a page into its "Page" and "PageData" elements and back, and keeps the tree that says
// which control lies below which. Loading a definition creates the controls first, then takes the
// stored "Structure" or has BuildNodeStruct derive one from the controls' positions, and finally
// links the controls as LoadNodeStruct reads it. The structure names controls by their default
// names, so renumbering controls means renaming in it as well. m_pStructure holds the XML form and
// m_Children the linked form; the free functions at the end edit the XML form alone.
const char16_t* const kPageXmlSlotNames[3] = {u"Background", u"Header", u"Footer"};

// The value written even when empty (the tree's SetAttribute drops empty values).
void PageXmlSetText(XMLTree& tree, XMLNode* node, QStringView name, const QString& value)
{
    if (!value.isEmpty()) {
        tree.SetAttribute(node, name, value);
        return;
    }
    // Appends to the raw attribute text without looking for an attribute of that name, so the node
    // must not have one yet. The freshly created "Page" element meets this.
    QString& raw = node->MutableAttributes();
    if (!raw.isEmpty())
        raw.append(u' ');
    raw.append(name).append(u"=\"\"");
}

void PageXmlSetReal(XMLTree& tree, XMLNode* node, QStringView name, float value)
{
    tree.SetAttributeDouble(node, name, u"%f", double(value));
}

void PageXmlReadReal(XMLTree& tree, const XMLNode* node, QStringView name, float& value)
{
    QString text;
    // A missing attribute leaves the value as it was, while one that is present but cannot be read
    // as a number sets it to 0.
    if (tree.GetAttribute(node, name, text) != 0)
        return;
    double number = 0;
    value = tree.GetAttributeDouble(node, name, number) == 0 ? float(number) : 0.0f;
}

QString PageXmlName(const XMLNode* node)
{
    QString name;
    XMLTree::ReadAttribute(node->GetAttributes(), u"Name", name);
    return name;
}

// A metafile element read ahead of any change: the size from "MetaLen" and, in the embedded
// form, the decoded bytes. Throws CThrownText on base64 whose length is not a multiple of 4.
struct PageXmlMeta
{
    XMLNode* element = nullptr;
    std::int32_t size = 0;
    std::optional<QByteArray> bytes;
};

// Changes neither the element nor the page, so LoadFromXml can call it for the three metafiles
// before it gives up the old content. A null element yields an empty result, which
// PageXmlApplyMeta ignores.
PageXmlMeta PageXmlReadMeta(XMLTree& tree, XMLNode* element)
{
    PageXmlMeta meta;
    meta.element = element;
    if (!element)
        return meta;
    std::int32_t size = 0;
    if (tree.GetAttributeInt(element, u"MetaLen", size) != 0)
        size = 0;
    meta.size = size;
    // A size other than 0 marks the file form, where the element holds just the length. Without
    // one, text below the element is taken as embedded base64; it may be split over several text
    // nodes, so the pieces are joined before decoding.
    if (size == 0 && element->GetChildCount() > 0) {
        QString text;
        for (int i = 0; i < element->GetChildCount(); ++i)
            if (!element->GetChild(i)->IsElement())
                text += element->GetChild(i)->GetName();
        const QByteArray ascii = text.trimmed().toLatin1();
        meta.bytes = Base64Coder::Decode(ascii);
    }
    return meta;
}

// Stores a metafile read ahead into the slot and turns its element into the file form.
void PageXmlApplyMeta(XMLTree& tree, PageBackgrounds* record, int slot, const PageXmlMeta& meta)
{
    if (!meta.element || !record)
        return;
    record->m_Size[slot] = meta.size;
    if (meta.bytes) {
        record->SetMeta(slot, *meta.bytes);
        // The length is read back from the record after SetMeta, so the element and the record
        // agree. With the length set and the children gone, the element no longer carries the
        // bytes itself.
        tree.SetAttributeInt(meta.element, u"MetaLen", record->m_Size[slot]);
        meta.element->DeleteChildren();
    }
}

void PageXmlWriteMeta(XMLTree& tree, XMLNode* element, const PageBackgrounds* record, int slot, bool embed)
{
    const bool has = record && record->HasMeta(slot);
    if (embed && has) {
        tree.SetText(element, QString::fromLatin1(Base64Coder::Encode(record->m_Meta[slot])));
        return;
    }
    // Bytes in hand decide the length; a record without them passes on its stored size, so a page
    // whose metafile was not loaded keeps its "MetaLen". A record with m_Size 5120 and no bytes
    // writes 5120, no record writes 0.
    const std::int32_t size = !record ? 0 : has ? std::int32_t(record->m_Meta[slot].size()) : record->m_Size[slot];
    tree.SetAttributeInt(element, u"MetaLen", size);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Page

XMLNode* CDocPageSettings::SaveToXml(bool embed)
{
    XMLTree& tree = Xml();
    XMLNode* page = tree.CreateNode(QStringLiteral("Page"));
    // Page numbers are stored from 1 and held from 0: index 2 is written as 3, and LoadFromXml
    // takes the 1 off again.
    tree.SetAttributeInt(page, u"PageNum", m_nPageNum + 1);
    PageXmlSetText(tree, page, u"PageName", m_strPageName);
    tree.SetAttributeInt(page, u"Supplement", m_nSupplementType);
    PageXmlSetText(tree, page, u"GroupType", m_strGroupType);
    PageXmlSetReal(tree, page, u"PaperHeight", m_fPaperHeight);
    PageXmlSetReal(tree, page, u"PaperWidth", m_fPaperWidth);
    PageXmlSetReal(tree, page, u"LeftMargin", m_fLeftMargin);
    PageXmlSetReal(tree, page, u"TopMargin", m_fTopMargin);
    PageXmlSetReal(tree, page, u"RightMargin", m_fRightMargin);
    PageXmlSetReal(tree, page, u"BottomMargin", m_fBottomMargin);
    tree.SetAttributeInt(page, u"Orientation", m_nOrientation);

    XMLNode* background = tree.CreateNode(QStringLiteral("Background"));
    PageXmlWriteMeta(tree, background, m_pBackgrounds, PageBackgrounds::kPage, embed);
    page->AppendChild(background);

    // Backward links are not kept in the definition's meaning: recompute them from the
    // forward links before the controls write themselves.
    for (CVyxCtrl* control : m_Controls) {
        if (control->m_nType == kKvrTypeEdit)
            KvrSetChainPrev(control, CKvrNode::ControlId());
        else if (control->m_nType == kKvrTypeRadio)
            KvrSetRadioPrev(control, CKvrNode::ControlId());
    }
    // This needs a pass of its own after the clearing. If control 0 links forward to control 1 and
    // both steps ran in one loop, the link set on control 1 by control 0 would be wiped when the
    // loop reached control 1. A target of another type is left alone, since edit chains and radio
    // chains keep separate links.
    for (CVyxCtrl* control : m_Controls) {
        CKvrNode::ControlId next, prev;
        if (control->m_nType == kKvrTypeEdit) {
            KvrChainLinks(control, next, prev);
            if (CVyxCtrl* target = next.Value ? FindControlByID(next.ID()) : nullptr)
                if (target->m_nType == kKvrTypeEdit)
                    KvrSetChainPrev(target, control->m_ControlId);
        } else if (control->m_nType == kKvrTypeRadio) {
            KvrRadioLinks(control, next, prev);
            if (CVyxCtrl* target = next.Value ? FindControlByID(next.ID()) : nullptr)
                if (target->m_nType == kKvrTypeRadio)
                    KvrSetRadioPrev(target, control->m_ControlId);
        }
    }

    XMLNode* controls = tree.CreateNode(QStringLiteral("Controls"));
    // Embedded (a whole-page copy), pictures carry their bytes as the metafiles do.
    for (CVyxCtrl* control : m_Controls)
        if (XMLNode* definition = embed ? WriteCarriedDefinition(control) : control->WriteDefinition())
            controls->AppendChild(definition);
    page->AppendChild(controls);

    const std::pair<int, std::pair<float, float>> headerFooter[2] = {
        {PageBackgrounds::kHeader, {m_fHeaderHorPos, m_fHeaderVertPos}},
        {PageBackgrounds::kFooter, {m_fFooterHorPos, m_fFooterVertPos}},
    };
    for (const auto& [slot, position] : headerFooter) {
        XMLNode* element = tree.CreateNode(QString::fromUtf16(kPageXmlSlotNames[slot]));
        // The file form accepts a recorded size in place of the bytes, the embedded form needs the
        // bytes themselves. A header with m_Size 900 and no bytes is written with its position and
        // "MetaLen" 900 in the file form, but with "MetaLen" 0 and no position when embedded.
        const bool has = m_pBackgrounds && (m_pBackgrounds->HasMeta(slot) || (!embed && m_pBackgrounds->m_Size[slot] > 0));
        if (has) {
            PageXmlSetReal(tree, element, u"HorPos", position.first);
            PageXmlSetReal(tree, element, u"VertPos", position.second);
            PageXmlWriteMeta(tree, element, m_pBackgrounds, slot, embed);
        } else {
            tree.SetAttributeInt(element, u"MetaLen", 0);
        }
        page->AppendChild(element);
    }

    if (m_pDocument && m_pDocument->HasFilingXml()) {
        XMLNode* structure = tree.CreateNode(QStringLiteral("Structure"));
        // Written from the linked nodes, not copied from m_pStructure, so links changed since
        // loading are saved as they now stand. Children that yield no element are left out.
        for (CKvrNode* child : m_Children)
            if (XMLNode* element = child ? child->WriteNodeStruct(tree) : nullptr)
                structure->AppendChild(element);
        page->AppendChild(structure);
    }
    return page;
}

// Replaces the page's content with the element's. With renumber the controls get new ids from the
// document and the page keeps its own number, so a copied page can stand beside its source. A null
// element changes nothing, and a null document keeps the present one.
void CDocPageSettings::LoadFromXml(CKvrEditorDoc* document, XMLNode* pageElement, bool renumber)
{
    if (!pageElement)
        return;
    if (document)
        m_pDocument = document;
    XMLTree& tree = Xml();

    // Decode the metafiles first: bad base64 must leave the page as it was (the throw leaves
    // this function before anything changed).
    const PageXmlMeta backgroundMeta = PageXmlReadMeta(tree, KvrNodeFindChildElement(pageElement, u"Background"));
    XMLNode* headerElement = KvrNodeFindChildElement(pageElement, u"Header");
    XMLNode* footerElement = KvrNodeFindChildElement(pageElement, u"Footer");
    const PageXmlMeta headerMeta = PageXmlReadMeta(tree, headerElement);
    const PageXmlMeta footerMeta = PageXmlReadMeta(tree, footerElement);
    // The pictures the controls carry too: a page that cannot be read whole is not read at all.
    if (XMLNode* controls = KvrNodeFindChildElement(pageElement, u"Controls"))
        for (int i = 0; i < controls->GetChildCount(); ++i)
            if (const XMLNode* element = controls->GetChild(i); element->IsElement())
                CarriedPictureBytes(tree, element);

    // Reading has succeeded by now, so the old content may go. The node links are cleared before
    // the controls are deleted, as they point to those controls.
    if (m_pBackgrounds)
        m_pBackgrounds->DropCaches();
    Clear(false);
    DeleteControls();

    std::int32_t number = 0;
    if (!renumber && tree.GetAttributeInt(pageElement, u"PageNum", number) == 0)
        m_nPageNum = number - 1;
    tree.GetAttribute(pageElement, u"PageName", m_strPageName);
    tree.GetAttribute(pageElement, u"GroupType", m_strGroupType);
    if (tree.GetAttributeInt(pageElement, u"Supplement", number) == 0)
        m_nSupplementType = number;
    PageXmlReadReal(tree, pageElement, u"PaperHeight", m_fPaperHeight);
    PageXmlReadReal(tree, pageElement, u"PaperWidth", m_fPaperWidth);
    PageXmlReadReal(tree, pageElement, u"LeftMargin", m_fLeftMargin);
    PageXmlReadReal(tree, pageElement, u"TopMargin", m_fTopMargin);
    PageXmlReadReal(tree, pageElement, u"RightMargin", m_fRightMargin);
    PageXmlReadReal(tree, pageElement, u"BottomMargin", m_fBottomMargin);
    if (tree.GetAttributeInt(pageElement, u"Orientation", number) == 0)
        m_nOrientation = number;

    PageXmlApplyMeta(tree, m_pBackgrounds, PageBackgrounds::kPage, backgroundMeta);

    // Old to new, filled while the controls are created: idMap serves the references the controls
    // hold, renamed the names in the structure.
    std::map<std::uint32_t, std::uint32_t> idMap;
    std::map<QString, QString> renamed;
    if (XMLNode* controls = KvrNodeFindChildElement(pageElement, u"Controls")) {
        IPageWindow* window = m_pDocument ? m_pDocument->GetFirstPageWindow() : nullptr;
        int index = 0;
        for (int i = 0; i < controls->GetChildCount(); ++i) {
            XMLNode* element = controls->GetChild(i);
            if (!element->IsElement())
                continue;
            // Counts elements alone, so text between them does not shift a control's position. An
            // element that yields no control still uses up its number.
            const int position = index++;
            std::int32_t storedId = 0;
            tree.GetAttributeInt(element, u"ID", storedId);
            // A new id is asked for when renumbering on a page with a document; otherwise 0 is
            // passed to the creation.
            const int newId = renumber && m_pDocument ? m_pDocument->GetNextControlID() : 0;
            CVyxCtrl* control = KvrCreateFromXml(window, this, element, position, newId);
            if (!control)
                continue;
            control->ConvertOldVersion(m_pDocument);
            if (m_pDocument && m_pDocument->m_eFormDocType == kFormCompanyLegality)
                control->AddXmlPrefix(QStringLiteral("cgt:"));
            // The key is the control's whole id with the stored number put back in, so it differs
            // from the new one in the number part alone. A control stored as 1005 and now 1203
            // maps the value with 1005 to the value with 1203.
            CKvrNode::ControlId oldId = control->m_ControlId;
            oldId.SetID(std::uint16_t(storedId));
            idMap[oldId.Value] = control->m_ControlId.Value;
            // Both names are made for the same control, one from the stored id and one from the
            // present id, because the structure lists controls by these default names.
            if (renumber)
                renamed[KvrDefaultNameFor(control, std::uint16_t(storedId))] = control->GetDefaultName();
        }
        // Has to wait until the controls are all created: a control may refer to one that comes
        // later in the list, whose new id is not in idMap before then. The name map is passed
        // empty, so ids alone are translated.
        if (renumber) {
            const std::map<QString, QString> noNames;
            for (CVyxCtrl* control : m_Controls)
                control->UpdateTreeText(idMap, noNames);
        }
    }

    if (headerElement) {
        PageXmlReadReal(tree, headerElement, u"HorPos", m_fHeaderHorPos);
        PageXmlReadReal(tree, headerElement, u"VertPos", m_fHeaderVertPos);
        PageXmlApplyMeta(tree, m_pBackgrounds, PageBackgrounds::kHeader, headerMeta);
    }
    if (footerElement) {
        PageXmlReadReal(tree, footerElement, u"HorPos", m_fFooterHorPos);
        PageXmlReadReal(tree, footerElement, u"VertPos", m_fFooterVertPos);
        PageXmlApplyMeta(tree, m_pBackgrounds, PageBackgrounds::kFooter, footerMeta);
    }

    // Comes after the loop because a continuation can be linked only once both of its fields
    // exist.
    LinkContinuations();

    // Definitions older than 1.1.3 lose their page name. As this comes before the structure is
    // built, the rules in BuildNodeStruct that go by page name do not apply to them here.
    if (m_pDocument && CompareVersions(m_pDocument->m_strVersion, QStringLiteral("1.1.3")) < 0)
        m_strPageName.clear();

    if (m_pDocument && m_pDocument->HasFilingXml()) {
        XMLNode* structure = KvrNodeFindChildElement(pageElement, u"Structure");
        if (!structure) {
            BuildNodeStruct();
        } else {
            if (m_pStructure)
                tree.DeleteNode(m_pStructure);
            // A copy is kept because the source element stays with the caller's tree. The page's
            // former structure is deleted first, as the pointer to it is about to be overwritten.
            m_pStructure = structure->Clone();
            // Renumbered controls keep their place in the structure under their new names.
            if (renumber)
                RenameAllInStructure(m_pStructure, renamed);
        }
        // The pointer picks the overload that reads one structure into this page; the bool
        // overload also brings in supplement pages.
        LoadNodeStruct(m_pStructure);
    }
}

// ---------------------------------------------------------------------------------------------
// PageData

XMLNode* CDocPageSettings::WritePageData(bool forceModified) const
{
    // Writes what was filled in, as opposed to the definition: the page number is that of the
    // template page, again from 1, and the controls add an element each where WriteData returns
    // one.
    XMLTree& tree = Xml();
    XMLNode* data = tree.CreateNode(QStringLiteral("PageData"));
    tree.SetAttributeInt(data, u"PageNum", m_nTemplatePage + 1);
    tree.SetAttributeInt(data, u"ControlAndPage", std::int32_t(m_nControlAndPage & 0xFFFFu));
    tree.SetAttributeInt(data, u"Modified", forceModified || m_bModified ? 1 : 0);
    tree.SetAttributeInt(data, u"PageId", m_nPageId);
    tree.SetAttributeInt(data, u"Supplement", m_bSupplement ? 1 : 0);
    for (CVyxCtrl* control : m_Controls)
        if (XMLNode* element = control->WriteData())
            data->AppendChild(element);
    return data;
}

void CDocPageSettings::ReadPageData(XMLNode* element, bool disable)
{
    if (!element)
        return;
    XMLTree& tree = Xml();
    std::int32_t number = 0;
    // Only a stored number is turned into an index: without one the index stays as it is.
    if (tree.GetAttributeInt(element, u"PageNum", number) == 0)
        m_nTemplatePage = number - 1;
    // Unlike the page number, id and supplement flag, which keep their values when the attribute
    // is missing, this one falls back to 0.
    m_nControlAndPage = tree.GetAttributeInt(element, u"ControlAndPage", number) == 0 ? std::uint32_t(number) : 0u;
    if (tree.GetAttributeInt(element, u"PageId", number) == 0)
        m_nPageId = std::uint16_t(number);
    if (tree.GetAttributeInt(element, u"Supplement", number) == 0)
        m_bSupplement = number != 0;
    for (int i = 0; i < element->GetChildCount(); ++i) {
        XMLNode* child = element->GetChild(i);
        if (!child->IsElement())
            continue;
        std::int32_t id = 0;
        if (tree.GetAttributeInt(child, u"ID", id) != 0)
            continue;
        CVyxCtrl* control = FindControlByID(std::uint16_t(id));
        // The lookup uses the id cut to 16 bits, so the full number has to be checked as well:
        // 66536 would be cut to 1000 and put its data into that control.
        if (!control || id < 0 || id > 0xFFFF)
            continue;
        control->ReadData(child);
        if (control->IsChanged())
            m_bChanged = true;
        // Editing is switched off after the data is read, and just for controls that have an
        // element here; the others keep their setting.
        if (disable)
            control->m_bEnEdit = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Structure

bool CDocPageSettings::LoadNodeStruct(XMLNode* structure)
{
    CTraceScope scope(u"CDocPageSettings::LoadNodeStruct");
    TracePrint(u"ID=%d Templ=%d", int(m_nPageId), m_nTemplatePage);
    // Every control loses its place; the page keeps its own (its parent still lists it).
    Clear(false);
    // False tells LoadOwnNodeStruct that nothing usable was read and a rebuild is due. A failure
    // further down can leave part of the controls linked; the Clear at the start of
    // BuildNodeStruct removes those links.
    if (!structure || structure->HasNoChildren())
        return false;

    XMLNode* first = nullptr;
    for (int i = 0; i < structure->GetChildCount() && !first; ++i)
        if (structure->GetChild(i)->IsElement())
            first = structure->GetChild(i);
    if (!first)
        return false;
    // Two forms are read: generic "Child" elements that give the control in "Name", and elements
    // whose tag is itself the control's name. The first element decides for the whole top level.
    const bool childForm = first->GetName() == u"Child";

    std::unordered_set<const CKvrNode*> linked;
    for (int i = 0; i < structure->GetChildCount(); ++i) {
        XMLNode* element = structure->GetChild(i);
        if (!element->IsElement())
            continue;
        const QString name = childForm ? PageXmlName(element) : element->GetName();
        CVyxCtrl* control = KvrResolveStructureName(this, name);
        // An unknown name, or a control that was placed before, rejects the structure. The set is
        // handed on to ReadNodeStructLinked, so a control listed at the top and again deeper down
        // can be noticed too; linked twice, it would have two parents.
        if (!control || !linked.insert(control).second)
            return false;
        // The control drops its old links, its parent included, before it is added here.
        control->Clear(true);
        AddChild(control);
        if (!ReadNodeStructLinked(control, element, this, linked))
            return false;
    }
    return true;
}

void CDocPageSettings::LoadNodeStruct(bool linkSupplements)
{
    // Supplement pages are linked page by page from a work list: each page once, never below
    // a box it already stands above, however the Continue and InsertInHead references run.
    struct Work
    {
        CDocPageSettings* page;
        CVyxCtrlCheck* check; // the box the page goes below; null for this page
    };
    std::vector<Work> work{{this, nullptr}};
    std::unordered_set<const CDocPageSettings*> queued{this};
    while (!work.empty()) {
        const Work item = work.back();
        work.pop_back();
        CDocPageSettings* page = item.page;
        // The page's own links come first: reading them clears its children, so supplement pages
        // hung below its boxes earlier would not survive the other order.
        page->LoadOwnNodeStruct();
        if (item.check)
            item.check->AddChild(page);
        // The designer shows pages one by one, so there the work ends with this page's own
        // structure.
        if (!linkSupplements || g_bDesignerMode || !page->m_pDocument)
            continue;
        CKvrEditorDoc* document = page->m_pDocument;
        const std::vector<CVyxCtrlCheck*> checks = page->m_HeadChecks;
        for (CVyxCtrlCheck* check : checks) {
            if (!check || check->m_strXmlHeadName.isEmpty())
                continue;
            CDocPageSettings* target = nullptr;
            if (check->m_eHeadType == kKvrHeadContinue) {
                // A Continue box takes the page right after its own in the document, provided that
                // page has supplement type 2. On the last page, or for a page the document does
                // not know, there is no target.
                const int index = document->GetPageIndex(page);
                CDocPageSettings* next = index >= 0 ? document->GetDocumentPage(index + 1) : nullptr;
                if (next && next->m_nSupplementType == 2)
                    target = next;
            } else if (check->m_eHeadType == kKvrHeadInsertInHead) {
                // An InsertInHead box counts while it is ticked, and its first reference names the
                // page to bring in.
                if (check->m_bChecked && !check->m_ControlRefs.empty())
                    target = document->FindPage(check->m_ControlRefs.front().PageId());
            }
            // A page goes to the first box that reaches it. Later boxes naming the same page are
            // passed over, which also ends circles such as page 1 to page 2 and back to page 1.
            if (!target || queued.count(target))
                continue;
            bool ancestor = false;
            std::unordered_set<const CKvrNode*> seen;
            // queued knows just the pages met in this run, but this page may itself hang below
            // others. The walk up from the box finds those, and hanging one of them here would
            // close a loop in the tree. seen ends the walk should the parent links already form a
            // loop.
            for (const CKvrNode* node = check; node && seen.insert(node).second; node = node->m_pParent)
                ancestor = ancestor || node == target;
            if (ancestor)
                continue;
            queued.insert(target);
            // The page leaves its old parent before it is queued, so that it is not listed under
            // two parents once it is added below the box.
            if (target->m_pParent) {
                target->m_pParent->RemoveChild(target);
                target->m_pParent = nullptr;
            }
            work.push_back({target, check});
        }
    }
}

void CDocPageSettings::LoadOwnNodeStruct()
{
    CTraceScope scope(u"CDocPageSettings::LoadNodeStruct");
    TracePrint(u"ID=%d Templ=%d", int(m_nPageId), m_nTemplatePage);

    if (!LoadNodeStruct(m_pStructure)) {
        // A structure that was there and could not be read, or one the rebuild makes, changes
        // the document. A page that had none and gets none (a form without a filing XML stores
        // no structure at all) changes nothing: its open must not ask to save on close.
        const bool hadStructure = m_pStructure && !m_pStructure->HasNoChildren();
        BuildNodeStruct();
        // Looked at again because BuildNodeStruct can return without making a structure, or make
        // one with no children.
        const bool builtStructure = m_pStructure && !m_pStructure->HasNoChildren();
        if (m_pDocument && (hadStructure || builtStructure))
            m_pDocument->SetModifiedFlag(true);
        // The rebuilt structure is read at once, or the page would drop out of the filing XML.
        LoadNodeStruct(m_pStructure);
    }
    if (g_bDesignerMode)
        return;

    for (CKvrNode* child : m_Children) {
        if (!child || child->m_nKind != CKvrNode::kControl)
            continue;
        CVyxCtrl* subhead = child->GetSubhead();
        if (!subhead)
            continue;
        if (!subhead->m_strNameOnTree.isEmpty()) {
            // The tree name is a list of paths parted by "|": "a|b" is looked up as "a" and as "b"
            // below this child. Paths that lead nowhere are skipped.
            const QStringList parts = subhead->m_strNameOnTree.split(u'|');
            auto* node = static_cast<CKvrVyxCtrlNode*>(child);
            for (const QString& part : parts) {
                CKvrVyxCtrlNode* found = node->FindByXmlPath(part);
                if (!found)
                    continue;
                auto* control = static_cast<CVyxCtrl*>(found);
                const int type = control->m_nType;
                if (type == kKvrTypeCombo || type == kKvrTypeEdit || type == kKvrTypeDate) {
                    // The field is tied to the subhead whose tree name shows it. For a group the
                    // tie goes to its direct member controls, not to the group itself.
                    KvrSetLabelOwner(control, subhead->m_ControlId);
                } else if (type == kKvrTypeGroup) {
                    for (CKvrNode* member : control->m_Children)
                        if (member && member->m_nKind == CKvrNode::kControl)
                            KvrSetLabelOwner(static_cast<CVyxCtrl*>(member), subhead->m_ControlId);
                }
            }
        }
        // Runs for subheads without paths too, and after the label owners have been set.
        KvrBuildNameOnTree(subhead);
    }
}

// Derives the structure from the controls' order and rectangles: controls are taken in sorted
// order, and one goes below the innermost open group it overlaps. It rebuilds m_pStructure alone;
// the caller has to run LoadNodeStruct on it to link the controls. Without a filing XML it clears
// the links and leaves m_pStructure as it was.
void CDocPageSettings::BuildNodeStruct()
{
    CTraceScope scope(u"CDocPageSettings::LoadNodeStruct");
    TracePrint(u"ID=%d Templ=%d", int(m_nPageId), m_nTemplatePage);
    // Every control loses its place; the page keeps its own (its parent still lists it).
    Clear(false);
    if (!m_pDocument || !m_pDocument->HasFilingXml())
        return;
    XMLTree& tree = Xml();

    std::vector<CVyxCtrl*> collection;
    for (CVyxCtrl* control : m_Controls) {
        const int type = control->m_nType;
        if (type == kKvrTypePicture)
            continue;
        // Groups that are not control blocks make no level of their own, so they are kept out
        // before sorting.
        if (type == kKvrTypeGroup && !KvrIsControlBlock(control))
            continue;
        control->Clear(true);
        collection.push_back(control);
        if (control->m_strXmlName.isEmpty()) {
            const bool keep = type == kKvrTypeCheck &&
                              (!static_cast<CVyxCtrlCheck*>(control)->m_strNextPageIds.isEmpty() ||
                               !static_cast<CVyxCtrlCheck*>(control)->m_strXmlHeadName.isEmpty());
            // This changes the control itself, not just the list. An unnamed control thereby fails
            // the takesPart test below, unless it is a check box that leads to other pages or
            // heads.
            if (!keep)
                control->m_nXmlTagTabOrder = -1;
        }
    }
    // The order matters for nesting: a group can take in just those controls that come after it.
    SortControls(collection, true);

    if (m_pStructure)
        tree.DeleteNode(m_pStructure);
    m_pStructure = tree.CreateNode(QStringLiteral("Structure"));
    XMLNode* root = m_pStructure;
    XMLNode* current = root;

    const QString version = m_pDocument->m_strVersion;
    const bool oldForm = m_strPageName == u"Áfa-nyilatkozat/1" && CompareVersions(version, QStringLiteral("2.7.2")) < 0;

    for (CVyxCtrl* control : collection) {
        const int type = control->m_nType;
        const auto* check = type == kKvrTypeCheck ? static_cast<const CVyxCtrlCheck*>(control) : nullptr;
        const bool takesPart = !control->m_strXmlName.isEmpty() || control->m_nXmlTagTabOrder >= 0 ||
                               (check && !check->m_strNextPageIds.isEmpty()) ||
                               (check && !check->m_strXmlHeadName.isEmpty() && check->m_nHeadNum != 0 &&
                                check->m_nSubheadNum != 0);
        if (!takesPart)
            continue;
        // A head group closes the open groups and starts at the top level, even where its
        // rectangle overlaps the one before.
        if (type == kKvrTypeGroup && KvrIsHeadType(control->m_eXmlTagType, true))
            current = root;
        const QRect rect = KvrLogicalRect(control);
        // Climbs out of the open groups until one overlaps the control; touching in part is
        // enough, it need not lie inside. With group B open inside group A, a control clear of B
        // but overlapping A ends up below A, and B stays closed for those that follow. A container
        // that cannot be found by name is climbed over as well.
        while (current != root) {
            // On this page in versions before 2.7.2 an unnamed check box stays in the open group,
            // wherever it lies.
            if (oldForm && check && control->m_strXmlName.isEmpty())
                break;
            CVyxCtrl* container = FindControlByName(PageXmlName(current));
            if (container && KvrLogicalRect(container).intersects(rect))
                break;
            current = current->parent ? current->parent : root;
        }
        const int tagType = control->m_eXmlTagType;
        if (tagType == kKvrTagAttributum || tagType == kKvrTagInvalid) {
            // An attribute belongs to the group around it, so outside a group there is nothing to
            // attach it to and the control is left out.
            if (current != root) {
                XMLNode* attribute = tree.CreateNode(QStringLiteral("Attribute"), {}, true, false, true);
                tree.SetAttribute(attribute, u"Name", control->GetDefaultName());
                current->AppendChild(attribute);
            }
            continue;
        }
        XMLNode* child = tree.CreateNode(QStringLiteral("Child"), {}, true, false, true);
        tree.SetAttribute(child, u"Name", control->GetDefaultName());
        current->AppendChild(child);
        // Controls that follow are tried against this group first.
        if (type == kKvrTypeGroup)
            current = child;
    }

    auto firstElement = [](XMLNode* node) -> XMLNode* {
        for (int i = 0; node && i < node->GetChildCount(); ++i)
            if (node->GetChild(i)->IsElement())
                return node->GetChild(i);
        return nullptr;
    };
    if (m_strPageName == u"Áfa-nyilatkozat/2") {
        if (XMLNode* first = firstElement(root)) {
            CVyxCtrl* control = FindControlByName(PageXmlName(first));
            if (control && control->m_nType == kKvrTypeGroup)
                control->m_eXmlTagType = kKvrTagHeadSequence;
        }
    }
    if (CompareVersions(version, QStringLiteral("2.8")) < 0 &&
        (m_strPageName.contains(u"Mellékletek") || m_strPageName.contains(u"Nem csatolt okiratok"))) {
        XMLNode* first = firstElement(root);
        const int count = first ? first->GetChildCount() : 0;
        if (count >= 2) {
            // The last child goes below the one before it, as its last child, when it is a check
            // box: of five children, number 4 moves under number 3. The lookup takes place first
            // because a plain move by position would also shift other kinds of controls.
            XMLNode* last = first->GetChild(count - 1);
            XMLNode* target = first->GetChild(count - 2);
            CVyxCtrl* control = FindControlByName(PageXmlName(last));
            if (control && control->m_nType == kKvrTypeCheck)
                first->MoveChildTo(target, target->GetChildCount(), count - 1);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// structure edits

namespace {

// The first element below start (depth first, document order) whose "Name" is the name.
XMLNode* PageXmlFindByName(XMLNode* start, const QString& name)
{
    std::vector<XMLNode*> stack;
    // Children are pushed last to first, since the stack hands back the latest one first; this
    // gives document order. The start node itself is not compared.
    for (int i = start ? start->GetChildCount() - 1 : -1; i >= 0; --i)
        stack.push_back(start->GetChild(i));
    while (!stack.empty()) {
        XMLNode* node = stack.back();
        stack.pop_back();
        if (!node->IsElement())
            continue;
        if (PageXmlName(node) == name)
            return node;
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            stack.push_back(node->GetChild(i));
    }
    return nullptr;
}

} // namespace

// Removes one level and keeps what was below it. The children are added at the end of the parent,
// so X with b and c in the list A, X, D leaves A, D, b, c. False means the name was not found and
// nothing changed.
bool UnwrapStructureNode(XMLNode* element, const QString& name)
{
    XMLNode* found = PageXmlFindByName(element, name);
    if (!found || !found->parent)
        return false;
    XMLNode* parent = found->parent;
    for (int i = 0; i < found->GetChildCount(); ++i)
        if (found->GetChild(i)->IsElement())
            parent->AppendChild(found->GetChild(i)->Clone());
    parent->DeleteChild(parent->IndexOfChild(found));
    return true;
}

// Renames the first element found with the old name. For several names at once use
// RenameAllInStructure, as renaming one after another can hit a name just given.
bool RenameInStructure(XMLNode* element, const QString& oldName, const QString& newName)
{
    XMLNode* found = PageXmlFindByName(element, oldName);
    if (!found)
        return false;
    XMLTree::WriteAttribute(found->MutableAttributes(), u"Name", newName);
    return true;
}

void RenameAllInStructure(XMLNode* element, const std::map<QString, QString>& nameMap)
{
    if (!element || nameMap.empty())
        return;
    std::vector<XMLNode*> stack{element};
    while (!stack.empty()) {
        XMLNode* node = stack.back();
        stack.pop_back();
        if (!node->IsElement())
            continue;
        QString name;
        if (XMLTree::ReadAttribute(node->GetAttributes(), u"Name", name) == 0) {
            // An element is looked up once, by the name it had on entry, so chains and swaps come
            // out right: with 1000 to 1001 and 1001 to 1002, the first element ends as 1001 and
            // not as 1002. The start element is looked up too.
            auto it = nameMap.find(name);
            if (it != nameMap.end() && it->second != name)
                XMLTree::WriteAttribute(node->MutableAttributes(), u"Name", it->second);
        }
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            stack.push_back(node->GetChild(i));
    }
}
