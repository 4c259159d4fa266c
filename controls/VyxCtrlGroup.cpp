/*
 * Keeps a node of the page tree that stands for several controls: it builds their filing XML,
 * hands the required state down to them, and draws either an icon or a frame. The sub-type decides
 * the visible side: an information block reacts through its icon and footnote pop-up, a control
 * block through the area of its subtree. XML building and the required state instead follow the
 * tag type, the XML name and the children in m_Children. Since a tree may contain rings, the walks
 * here keep a set of visited nodes. One pop-up pointer is shared by all groups, so opening a
 * footnote first closes the one already open.
 */
#include "controls/VyxCtrlGroup.h"

#include "controls/EnumNameTable.h"
#include "controls/IDesignerServices.h"
#include "controls/IPageWindow.h"
#include "core/Trace.h"
#include "core/UrlEncoding.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/IStructureTree.h"
#include "widgets/CMFCPropertyGridCtrlX.h"
#include "widgets/CRtfTextDlg.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPen>
#include <QPointer>

#include <memory>
#include <unordered_set>

// While this is off, HitTest finds no information block outside the designer and Draw leaves out
// its icon. ShowFootNote also obeys it unless it is called with force.
bool g_bGroupShowRemarks = true;

namespace {

// The one footnote pop-up of the program and the group it belongs to. The pop-up is a child of
// a page window, which may be destroyed first: the pointer then reads null.
QPointer<CRtfTextDlg> g_groupFootNoteDlg;

// Serves both writing and reading of the SubType attribute, so its numbers must stay equal to the
// SubType enum of the class.
const EnumNameTable& GroupSubTypeNameTable()
{
    static const EnumNameTable table{{u"InfoBlock", 0}, {u"ControlBlock", 1}};
    return table;
}

// The information icon (16 × 16): a blue disc with a white "i", drawn once.
const QImage& GroupInfoIcon()
{
    static const QImage icon = [] {
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 60, 140), 1));
        p.setBrush(QColor(30, 110, 210));
        // The half-pixel inset keeps the one-pixel outline inside the image: the ellipse runs from
        // 0.5 to 15.5 and its stroke reaches 0 and 16.
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(6.8, 3, 2.4, 2.4));
        p.drawRect(QRectF(6.9, 6.5, 2.2, 6.5));
        return image;
    }();
    return icon;
}

// The node from `from` upward that receives built elements: the first with a built element,
// or the first named one, which gets its element now. Null past the top (or on a parent ring).
CKvrNode* GroupReceiver(XMLTree& tree, CKvrNode* from)
{
    // Stops the climb when the parent links lead back to a node already tried.
    std::unordered_set<const CKvrNode*> seen;
    for (CKvrNode* node = from; node && seen.insert(node).second; node = node->m_pParent) {
        if (node->m_pLastElement)
            return node;
        if (!node->m_strXmlName.isEmpty()) {
            // The new element is remembered in the node, so the next child that looks for a
            // receiver finds it in the test above and goes into the same element.
            node->m_pLastElement = tree.CreateNode(node->m_strXmlName, {}, true, false, false);
            return node;
        }
    }
    return nullptr;
}

QString GroupBoolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

const QString& CVyxCtrlGroup::SubTypeToName(int value)
{
    return GroupSubTypeNameTable().ValueToName(value);
}

bool CVyxCtrlGroup::NameToSubType(const QString& name, int& value)
{
    return GroupSubTypeNameTable().NameToValue(name, value);
}

CVyxCtrlGroup::CVyxCtrlGroup(IPageWindow* wnd, CDocPageSettings* page, std::uint16_t id, int tab)
    : CVyxCtrlNoValue(wnd, page, kVyxGroup, id, tab)
{
    m_dwStyle = 0x50000007;
}

CVyxCtrlGroup::CVyxCtrlGroup(const CVyxCtrlGroup& s, CDocPageSettings* page)
    : CVyxCtrlNoValue(s, page)
    , m_strFootNote(s.m_strFootNote)
    , m_strPath(s.m_strPath)
    , m_eSubType(s.m_eSubType)
{
    // Without a page the copy keeps whatever page number the base copy gave it.
    if (page)
        SetPageNumber(page->m_nPageId);
    RegisterWithPage();
}

CVyxCtrlGroup::~CVyxCtrlGroup()
{
    // The pop-up keeps a pointer to its owning group, which FootNoteOwner hands out; closing it
    // here keeps that pointer from outliving the group.
    CloseFootNoteDlg();
}

const QString& CVyxCtrlGroup::GetName()
{
    if (m_eXmlTagType == kTagChoice || m_eXmlTagType == kTagSequence || m_eXmlTagType == kTagCheckGroup) {
        // The name is made anew on each call and overwrites any name stored before. Id 37 ends in
        // "_0037"; an id of five digits is written in full.
        m_strName = QStringLiteral("%1_%2").arg(XmlTagTypeToName(m_eXmlTagType)).arg(int(GetId()), 4, 10, QLatin1Char('0'));
        m_strDisplayName = m_strName;
        return m_strDisplayName;
    }
    return CVyxCtrl::GetName();
}

// ---- filing XML

XMLNode* CVyxCtrlGroup::BuildXML(XMLTree& tree, CKvrNode* context, bool all)
{
    // GroupReceiver takes a node with a last element as ready to receive, so an element left from
    // an earlier build must be forgotten before the children are built.
    m_pLastElement = nullptr;
    // A group reached again while it is being built (a ring in the node tree) builds nothing.
    static std::unordered_set<const CVyxCtrlGroup*> building;
    if (!building.insert(this).second)
        return nullptr;
    // Takes the group out of the set on every way out of this method. A group left in the set
    // would build nothing in later calls.
    struct GroupBuildingGuard
    {
        const CVyxCtrlGroup* group;
        ~GroupBuildingGuard() { building.erase(group); }
    } guard{this};
    if (m_strXmlName.isEmpty()) {
        // No element of its own: each child's element goes to the nearest receiving node.
        CKvrNode* receiver = context;
        for (CKvrNode* child : m_Children) {
            if (!child || child == this)
                continue;
            XMLNode* built = child->BuildXML(tree, receiver, all);
            if (!built)
                continue;
            // Looked up only after a child has returned an element, so children that return
            // nothing do not make this loop create an enclosing element. The node found also
            // becomes the context for the following children.
            receiver = GroupReceiver(tree, receiver);
            if (!receiver) {
                // No node up to the top can hold the element, so it is freed here because nothing
                // else owns it, and the remaining children are not built.
                tree.DeleteNode(built);
                return nullptr;
            }
            receiver->m_pLastElement->AppendChild(built);
        }
        // The children's elements are already attached to their receiver; returning one of them
        // would make the caller append it a second time.
        return nullptr;
    }
    // With all set, a named group of any tag type whose element already stands under the receiver
    // stops here, so its children are not built either. Only heads go on to mark the repetition.
    if (all && context) {
        CKvrNode* receiver = GroupReceiver(tree, context);
        XMLNode* existing = receiver ? KvrNodeFindChildElement(receiver->m_pLastElement, m_strXmlName) : nullptr;
        if (existing) {
            // A repeated head is written once; its sub-head (or itself) is marked repeatable.
            if ((m_eXmlTagType == kTagHead || m_eXmlTagType == kTagSingleHead) && FindNewSubHeadCheck()) {
                const QString part = m_strXmlName.section(u':', 0, 0);
                // The sub-head is searched with the same namespace prefix as the head: "a:Head"
                // gives "a:", while a name without a colon gives no prefix, although section()
                // then returns the whole name.
                const QString prefix = part.isEmpty() || !m_strXmlName.contains(u':') ? QString() : part + u':';
                XMLNode* target = KvrNodeFindChildElement(existing, prefix + QStringLiteral("Alrovat"));
                if (!target)
                    target = KvrNodeFindChildElement(existing, prefix + QStringLiteral("Alrovat1"));
                if (!target)
                    target = existing;
                tree.SetAttributeInt(target, u"repeat", 1);
            }
            return nullptr;
        }
    }
    return CKvrVyxCtrlNode::BuildXML(tree, context, all);
}

QString CVyxCtrlGroup::GetDisplayName() const
{
    if ((m_eXmlTagType == kTagNormal || m_eXmlTagType == kTagInvalid) && m_strXmlName.contains(u"Alrovat")) {
        const CVyxCtrl* head = GetHead(true);
        // Without a head, or with a head that has no section number, the label is empty and
        // m_strLabel is left as it was.
        const QString number = head ? head->GetRovatNumber() : QString();
        if (number.isEmpty())
            return {};
        auto* self = const_cast<CVyxCtrlGroup*>(this);
        // Cleared first so that a label from an earlier call is not mistaken for the result of
        // BuildNameOnTree. The const cast is needed because the label is kept in the object.
        self->m_strLabel.clear();
        self->BuildNameOnTree(false);
        // Fallback when the tree name gives nothing: number 3, serial number 2 and name "Alrovat"
        // make "3/2 Alrovat", which is then URL-encoded. The head cannot be null here, since the
        // number was not empty.
        if (self->m_strLabel.isEmpty())
            self->m_strLabel =
                UrlEncode(QStringLiteral("%1/%2 %3").arg(number, head->GetSorszam(), m_strXmlName), true);
    }
    return CKvrNode::GetDisplayName();
}

// ---- required state

bool CVyxCtrlGroup::IsEmpty() const
{
    std::vector<const CKvrNode*> pending{this};
    std::unordered_set<const CKvrNode*> seen;
    while (!pending.empty()) {
        const CKvrNode* node = pending.back();
        pending.pop_back();
        if (!node || !seen.insert(node).second)
            continue;
        // The node kind is tested before the cast, because only a kControl node may be treated as
        // a CVyxCtrl.
        const bool isGroup =
            node->m_nKind == CKvrNode::kControl && static_cast<const CVyxCtrl*>(node)->m_nType == kVyxGroup;
        if (!isGroup) {
            if (!node->IsEmpty())
                return false;
            continue;
        }
        const auto* group = static_cast<const CVyxCtrlGroup*>(node);
        for (const CKvrNode* child : group->m_Children) {
            // A tick counts as content by itself, even when the ticked child's own IsEmpty would
            // say it is empty.
            if (group->m_eXmlTagType == kTagCheckGroup && child && child->m_nKind == CKvrNode::kControl &&
                static_cast<const CVyxCtrl*>(child)->m_bChecked)
                return false;
            pending.push_back(child);
        }
    }
    // Reached when nothing with content was found, so a group without children counts as empty.
    return true;
}

bool CVyxCtrlGroup::ControlRequired(int level, bool isEmpty)
{
    // Nested groups are walked with a list instead of calling each other, each group once, so
    // deep nesting uses no stack and a group listed below itself ends the walk.
    std::vector<RequiredStep> pending{{this, level, isEmpty}};
    std::unordered_set<const CVyxCtrl*> seen;
    bool changed = false;
    while (!pending.empty()) {
        const RequiredStep item = pending.back();
        pending.pop_back();
        if (item.control->m_nType != kVyxGroup) {
            // The call stands before the "||" on purpose: the other way round, controls after the
            // first change would no longer be called.
            changed = item.control->ControlRequired(item.level, item.isEmpty) || changed;
            continue;
        }
        auto* group = static_cast<CVyxCtrlGroup*>(item.control);
        // Only groups are recorded. A group reachable by two paths takes the level of the first
        // visit, while a plain control listed twice is called for each listing.
        if (!seen.insert(group).second)
            continue;
        changed = group->ApplyRequired(item.level, item.isEmpty, pending) || changed;
    }
    return changed;
}

bool CVyxCtrlGroup::ApplyRequired(int level, bool isEmpty, std::vector<RequiredStep>& next)
{
    // A true from above is kept without looking at the content. That is how an unticked option of
    // a check group, passed on with true, is treated as empty even if its fields are filled.
    if (!isEmpty)
        isEmpty = IsEmpty();
    CTraceScope scope(u"CVyxCtrlGroup::ControlRequired", u"strName=%s eRequired=%d bIsEmpty=%s", GetName(), level,
                      GroupBoolText(isEmpty));
    // Level 0 from above is final: the group's own setting cannot raise it again. Otherwise the
    // setting and the content decide; with kConditionalRequired, for example, an empty group gets
    // 2 and a filled one 1.
    if (level != 0) {
        switch (m_eRequiredInCheck) {
        case kNonRequired:
            if (!isEmpty)
                level = 1;
            break;
        case kConditionalRequired:
            level = isEmpty ? 2 : 1;
            break;
        case kRequiredIsNotEmpty:
            level = isEmpty ? 0 : 1;
            break;
        default:
            break;
        }
    }
    // The direct children that are controls (the node tree holds them; pages own them).
    std::vector<CVyxCtrl*> children;
    // The kind test makes the cast valid, and a group listed among its own children is left out.
    for (CKvrNode* child : m_Children)
        if (child && child != this && child->m_nKind == CKvrNode::kControl)
            children.push_back(static_cast<CVyxCtrl*>(child));
    std::vector<RequiredStep> steps;
    if (m_eXmlTagType == kTagCheckGroup) {
        TracePrint(u"m_eXmlTagType == CVyxCtrl::eXmlTypeCheckGroup bIsEmpty=%s", GroupBoolText(isEmpty));
        // While nothing is filled, no single option can be demanded, so a required level is passed
        // on as conditional.
        if (isEmpty && level == 1)
            level = 2;
        for (CVyxCtrl* child : children) {
            child->SetEnEditRecursive(false);
            // With level 1 and one of three options ticked, the ticked one gets level 1 and the
            // other two get level 0 as empty. While the group is empty, all three get level 2.
            if (isEmpty || child->m_bChecked)
                steps.push_back({child, level, isEmpty});
            else
                steps.push_back({child, 0, true});
        }
    } else if (m_eXmlTagType == kTagChoice) {
        TracePrint(u"m_eXmlTagType == CVyxCtrl::eXmlTypeChoice bIsEmpty=%s", GroupBoolText(isEmpty));
        if (isEmpty && level == 1)
            level = 2;
        for (CVyxCtrl* child : children) {
            // Once one alternative is filled, the empty ones get no step, so this group passes no
            // level to them or the fields below them. With level 1, A filled and B empty, only A
            // receives 1.
            if (!isEmpty && child->IsEmpty()) {
                child->SetEnEditRecursive(true);
                continue;
            }
            child->SetEnEditRecursive(false);
            steps.push_back({child, level, isEmpty});
        }
    } else {
        for (CVyxCtrl* child : children)
            steps.push_back({child, level, isEmpty});
    }
    // Taken from the back: the children in their order.
    next.insert(next.end(), steps.rbegin(), steps.rend());
    // The group reports no change of its own; the result of ControlRequired comes from the plain
    // controls reached through the steps.
    return false;
}

// ---- definition and data

XMLNode* CVyxCtrlGroup::WriteDefinition()
{
    XMLNode* el = CVyxCtrl::WriteDefinition();
    const XMLTree& xml = Xml();
    // The footnote goes directly under the control's element, but the sub-type and path go under
    // "States". ReadDefinition looks in these same places, so the two methods must change
    // together.
    AppendTextElement(el, QStringLiteral("FootNote"), m_strFootNote);
    XMLNode* states = el->AppendChild(xml.CreateNode(QStringLiteral("States")));
    xml.SetAttribute(states, u"SubType", SubTypeToName(m_eSubType));
    AppendTextElement(states, QStringLiteral("Path"), m_strPath);
    return el;
}

void CVyxCtrlGroup::ReadDefinition(const XMLNode* el)
{
    // The base part comes first, so the tag-break rule below works on the value left by this read.
    CVyxCtrl::ReadDefinition(el);
    const CKvrEditorDoc* doc = GetDocument();
    // Company requests leave out a whole empty block: "at first tag empty" reads "at all".
    if (doc && IsCompanyRequestForm(doc->m_eFormDocType) && m_eXmlTagBreak == 1)
        m_eXmlTagBreak = 0;
    if (el) {
        const XMLTree& xml = Xml();
        XMLNode* node = nullptr;
        ReadTextElement(el, u"FootNote", m_strFootNote);
        if (xml.FindNode(el, node, u"States") == 0) {
            QString text;
            if (xml.GetAttribute(node, u"SubType", text) == 0) {
                int value = 0;
                // A text that is not in the name table is read as a number: 1 gives the control
                // block, anything else the information block. If the attribute is missing, the
                // present sub-type stays.
                if (!NameToSubType(text, value)) {
                    std::int32_t n = 0;
                    xml.GetAttributeInt(node, u"SubType", n);
                    value = n == 1 ? 1 : 0;
                }
                m_eSubType = value;
            }
            ReadTextElement(node, u"Path", m_strPath);
        }
    }
    // Done even when there is no element to read.
    RegisterWithPage();
}

XMLNode* CVyxCtrlGroup::WriteData()
{
    XMLNode* el = CVyxCtrl::WriteData();
    Xml().SetAttributeInt(el, u"StatusImage", m_nStateImage);
    return el;
}

void CVyxCtrlGroup::ReadData(const XMLNode* el)
{
    CVyxCtrl::ReadData(el);
    std::int32_t n = 0;
    // A missing attribute leaves the present state image unchanged.
    if (el && Xml().GetAttributeInt(el, u"StatusImage", n) == 0)
        m_nStateImage = n;
}

// ---- structure tree and designer

void CVyxCtrlGroup::AttachTreeItem(IStructureTree* tree, HSTRUCTITEM item)
{
    CVyxCtrl::AttachTreeItem(tree, item);
    // Colours the items of groups that have no XML name and therefore no element of their own; the
    // three head tag types are excepted. UpdateTreeItem repeats this test and must be kept in
    // step.
    if (tree && item && m_eXmlTagType != kTagHead && m_eXmlTagType != kTagSingleHead &&
        m_eXmlTagType != kTagHeadSequence && m_strXmlName.isEmpty())
        tree->SetItemColor(item, 0x0000FF);
}

void CVyxCtrlGroup::UpdateTreeItem(IStructureTree* tree)
{
    CVyxCtrl::UpdateTreeItem(tree);
    if (tree && m_hTreeItem && m_eXmlTagType != kTagHead && m_eXmlTagType != kTagSingleHead &&
        m_eXmlTagType != kTagHeadSequence && m_strXmlName.isEmpty())
        tree->SetItemColor(m_hTreeItem, 0x0000FF);
}

void CVyxCtrlGroup::FillPropertyGrid(CMFCPropertyGridCtrlX* grid)
{
    // DesignerGrid may give another grid than the one passed in, so the null test has to follow
    // it.
    grid = DesignerGrid(grid);
    if (!PropertyGridsFillable() || !grid)
        return;
    const CGridPaintLock lock(grid);
    AddObjectProperties(grid);
    if (m_eSubType == kControlBlock)
        AddXmlPropertyGroup(grid);
    if (IDesignerServices* services = DesignerServices())
        services->SetShownControl(this);
}

// ---- clicks, hit test, drawing

bool CVyxCtrlGroup::OnClicked()
{
    // Only answers whether the click concerns the group; the pop-up is opened separately through
    // ShowFootNote.
    return m_eSubType == kInfoBlock && !g_bDesignerMode;
}

QRect CVyxCtrlGroup::IconArea(const QRect& window, QSize icon, double zoom)
{
    // Computed from left and width because QRect::right() is one less. A window at left 100 with
    // width 50 has its edge at 150; a 16-pixel icon at zoom 1.5 is 24 wide and starts at 126.
    const int right = window.left() + window.width();
    const int w = int(icon.width() * zoom);
    const int h = int(icon.height() * zoom);
    return QRect(right - w, window.top(), w, h);
}

CVyxCtrl* CVyxCtrlGroup::HitTest(int x, int y, bool forced)
{
    if (g_bDesignerMode)
        return CVyxCtrl::HitTest(x, y, forced);
    QRect area;
    if (m_eSubType == kControlBlock) {
        GetSubtreeRect(area);
    } else {
        // The icon is made at the first drawing, so an information block that has not been drawn
        // yet cannot be hit.
        if (m_icon.isNull() || !g_bGroupShowRemarks)
            return nullptr;
        area = IconArea(GetRect().Normalized().ToQRect(), m_icon.size(), m_dZoom);
    }
    return area.contains(x, y) ? this : nullptr;
}

void CVyxCtrlGroup::EnsureIcon()
{
    if (m_icon.isNull())
        m_icon = GroupInfoIcon();
    if (!g_bDesignerMode)
        return;
    // In the designer an information block is exactly its icon at the zoom, anchored top-right.
    // The fitting is the block's drawing, no change of the user's: it marks neither the page nor
    // the form modified (a form only looked at, on any page and at any zoom, closes unasked). A
    // user's move or resize marks the form where it is made; a save writes the fitted size.
    const CVyxRect r = GetRect().Normalized();
    const int w = int(m_icon.width() * m_dZoom);
    const int h = int(m_icon.height() * m_dZoom);
    // Draw comes through here each time, so a rectangle that already fits is not set again.
    if (r.Width() == w && r.Height() == h)
        return;
    // The right and top edges stay where they are. With right 200, top 40 and a 16-pixel icon at
    // zoom 1.25, the block becomes 180 to 200 across and 40 to 60 down.
    SetRect(CVyxRect{r.right - w, r.top, r.right, r.top + h});
}

void CVyxCtrlGroup::Draw(QPainter& painter, bool showTabNumbers, int outputKind)
{
    CVyxCtrl::Draw(painter, showTabNumbers, outputKind);
    if (!g_bDesignerMode && !m_bVisible)
        return;
    const bool printing = outputKind != kOutScreen;
    const CVyxRect r = GetDrawRect(painter, printing);
    const QRect box(r.left, r.top, r.Width(), r.Height());
    if (g_bDesignerMode) {
        // A selected group gets only what the base class has drawn: no frame, tab number or icon
        // from here.
        if (m_bSelected)
            return;
        // Only control blocks can be hidden, either while tab numbers are shown or when the page
        // window does not show groups. The return below then skips the tab number too.
        const bool hidden = m_eSubType == kControlBlock &&
                            (showTabNumbers || !(m_pParentWnd && m_pParentWnd->ShowsGroups()));
        if (hidden)
            return;
        painter.save();
        painter.setPen(QPen(Qt::black, 1, Qt::DashDotLine));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel outline covers one pixel more than the rectangle given, so a box of 100 by
        // 40 is drawn as 99 by 39 to stay inside its area.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.restore();
    }
    if (!printing && showTabNumbers)
        DrawTabNumber(painter, printing);
    if (!g_bDesignerMode && !g_bGroupShowRemarks)
        return;
    // Printing means any output but the screen, while the icon is left out only for kOutPrinter;
    // other outputs show it at zoom 1.
    if (m_eSubType == kInfoBlock && outputKind != kOutPrinter) {
        // May resize the group in the designer, but keeps its right and top edges. IconArea uses
        // just these, so the box taken earlier still places the icon correctly.
        EnsureIcon();
        const QRect icon = IconArea(box, m_icon.size(), printing ? 1.0 : m_dZoom);
        painter.drawImage(icon, m_icon);
    }
    if (g_bGroupShowRemarks && m_eSubType == kInfoBlock && printing)
        CloseFootNoteDlg();
}

// ---- footnote pop-up

QWidget* CVyxCtrlGroup::FootNoteDlg()
{
    return g_groupFootNoteDlg.data();
}

const CVyxCtrlGroup* CVyxCtrlGroup::FootNoteOwner()
{
    return g_groupFootNoteDlg ? g_groupFootNoteDlg->Owner() : nullptr;
}

void CVyxCtrlGroup::CloseFootNoteDlg()
{
    // The pop-up is destroyed before this returns, so a pointer taken from FootNoteDlg must not be
    // used after the call.
    if (CRtfTextDlg* dlg = g_groupFootNoteDlg.data()) {
        dlg->hide();
        delete dlg;
    }
    g_groupFootNoteDlg = nullptr;
}

QRect CVyxCtrlGroup::FootNotePlacement(const QRect& window, QSize icon, double zoom, QSize popup, QSize client)
{
    const QRect area = IconArea(window, icon, zoom);
    // The pop-up takes at most half of the client width: 500 wanted in a client 800 wide gives
    // 400.
    const int width = std::min(popup.width(), client.width() / 2);
    const int height = popup.height();
    const int right = window.left() + window.width();
    int left = right - width;
    const int areaBottom = area.top() + area.height();
    // Below the icon if the pop-up fits there, else above the group. With client height 600, group
    // top 500, icon height 16 and pop-up height 120, the lower end would be 636, so the top
    // becomes 380.
    const int top = areaBottom + height <= client.height() ? areaBottom : window.top() - height;
    // Aligned to the group's right edge unless that passes the left border. Right edge 300 and
    // width 400 give -100, so the pop-up starts at the icon's left edge, 284 for a 16-pixel icon,
    // and ends at 684 of 800.
    if (left < 0) {
        if (area.left() + width <= client.width())
            left = area.left();
        else
            left = area.left() + area.width() / 2 - width / 2;
    }
    return QRect(left, top, width, height);
}

void CVyxCtrlGroup::ShowFootNote(bool force)
{
    if (m_eSubType == kControlBlock)
        return;
    // Force overrides designer mode and the remark setting, but not the control-block test above.
    if (!force && (g_bDesignerMode || !g_bGroupShowRemarks))
        return;
    // Must be asked before closing, since CloseFootNoteDlg clears the pointer the owner is read
    // from. If another group owned the pop-up, the method goes on and opens this group's own.
    const bool wasMine = FootNoteOwner() == this;
    if (g_groupFootNoteDlg) {
        CloseFootNoteDlg();
        if (wasMine)
            return; // a second click closes the pop-up
    }
    QWidget* host = m_pParentWnd ? m_pParentWnd->HostWidget() : nullptr;
    if (!host)
        return;
    // The read-only pop-up, as wide as its template and as high as its text; placed beside the
    // icon, narrowed (and fitted again) on a small page window.
    auto* dlg = new CRtfTextDlg(this, host);
    dlg->m_strRtf = m_strFootNote;
    dlg->Create();
    const QSize client = host->size();
    // Before the first drawing there is no icon yet, so the size that GroupInfoIcon draws is
    // assumed.
    const QSize icon = m_icon.isNull() ? QSize(16, 16) : m_icon.size();
    const QRect window = GetRect().Normalized().ToQRect();
    QRect place = FootNotePlacement(window, icon, m_dZoom, dlg->size(), client);
    // Fitting to a smaller width can change the height, so the place is worked out again with the
    // new size; the choice between below and above may then differ.
    if (place.width() != dlg->width()) {
        dlg->FitToWidth(place.width());
        place = FootNotePlacement(window, icon, m_dZoom, dlg->size(), client);
    }
    dlg->setGeometry(place);
    dlg->show();
    dlg->raise();
    g_groupFootNoteDlg = dlg;
    // Gives the keyboard focus to the page window rather than leaving it with the pop-up.
    host->setFocus();
}
