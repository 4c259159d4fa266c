#pragma once

// The node tree of a form document: the document is its root, pages and controls are its
// nodes, and elements without a control of their own are plain XML nodes. The tree builds the
// filing XML (BuildXML), loads values back from it (SetFromXML), decides which controls are
// required (SetRequired) and carries check states to the structure tree.
//
// Ownership: children of kind 0 (XML nodes) belong to their parent; pages belong to the
// document's page lists and controls to their page, so those are only detached.

#include "pages/IStructureTree.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <map>
#include <vector>

class XMLNode;
class XMLTree;
class CVyxCtrl;
class CVyxCtrlCheck;
class CDocPageSettings;
class CKvrEditorDoc;
class CKvrVyxCtrlNode;

// The first child element of the element with exactly that name; null when there is none or no
// element. The readers of the node tree, the controls and the form document share it.
XMLNode* KvrNodeFindChildElement(const XMLNode* element, QStringView name);

class CKvrNode
{
public:
    // The 32-bit reference of a control: its control ID in the low 16 bits, the PageId of its
    // page in the high 16 bits; also usable as the whole value.
    struct ControlId
    {
        std::uint32_t Value = 0;

        constexpr ControlId() = default;
        constexpr explicit ControlId(std::uint32_t value) : Value(value) {}
        constexpr ControlId(std::uint16_t id, std::uint16_t pageId)
            : Value(std::uint32_t(id) | (std::uint32_t(pageId) << 16))
        {
        }
        constexpr std::uint16_t ID() const { return std::uint16_t(Value & 0xFFFFu); }
        constexpr std::uint16_t PageId() const { return std::uint16_t(Value >> 16); }
        constexpr void SetID(std::uint16_t id) { Value = (Value & 0xFFFF0000u) | id; }
        constexpr void SetPageId(std::uint16_t pageId) { Value = (Value & 0xFFFFu) | (std::uint32_t(pageId) << 16); }
        friend constexpr bool operator==(ControlId a, ControlId b) { return a.Value == b.Value; }
    };

    enum Kind : int { kXmlNode = 0, kPage = 1, kControl = 2 };

    // Kind 0, everything empty.
    CKvrNode();
    // The given kind (page and control constructors).
    explicit CKvrNode(int kind);
    // Kind 0 with that XmlName (the node-structure reader's XML nodes).
    explicit CKvrNode(const QString& xmlName);
    // Deletes children of kind 0; pages and controls are cleared with detach, not deleted.
    virtual ~CKvrNode();
    CKvrNode(const CKvrNode&) = delete;
    CKvrNode& operator=(const CKvrNode&) = delete;

    // Copies kind, parent, current child, label, tree item, children, XmlName, attributes (not
    // from itself), last built element and state image; not the control id or references.
    virtual void Assign(const CKvrNode& node);
    // Sets every ancestor's current child towards this node, up to the root.
    virtual void MarkPath();
    // Empties the attributes, clears every child with detach, empties the children and, with
    // detach, drops the parent link. Deletes nothing.
    virtual void Clear(bool detach);
    // Builds this node's element in the tree; context is the node whose element receives the
    // result. Returns a new parentless element for the caller to append, or null.
    virtual XMLNode* BuildXML(XMLTree& tree, CKvrNode* context, bool all);
    // The label, or the XmlName when the label is empty.
    virtual QString GetDisplayName() const;
    // True when every child is empty (a node without children is empty).
    virtual bool IsEmpty() const;

    // Appends the node and sets its parent.
    void AddChild(CKvrNode* node);
    // Inserts the node at the index (clamped to the children) and sets its parent.
    void InsertChild(int position, CKvrNode* node);
    // Removes the node from the children (no parent change); false when it is not a child.
    bool RemoveChild(CKvrNode* node);
    // overwrite false keeps an existing attribute; otherwise a non-empty value sets it and an
    // empty one removes it.
    void SetAttribute(const QString& name, const QString& value, bool overwrite = true);

    // The top of the parent chain (this node when it has no parent).
    CKvrNode* GetRoot();
    // The nearest ancestor of kind 1, from the parent upward; null when none.
    CDocPageSettings* GetPage() const;
    // The first ancestor that is not a page (a page starts at its parent); null when the walk
    // reaches an XML node or the top.
    CKvrNode* GetNonPageParent() const;

    // ---- head navigation
    // Nearest Head or SingleHead control at or above this node (HeadSequence too when asked);
    // null at an XML node, at the top or on a parent cycle.
    CVyxCtrl* GetHead(bool withSequence) const;
    // The head's attribute control "rovat"; null when none.
    CVyxCtrl* GetRovatControl() const;
    // Its default text; a null string when there is no such control.
    QString GetRovatNumber() const;
    // The head's first child whose XmlName starts with "Alrovat" or contains ":Alrovat"; null.
    CVyxCtrl* GetSubhead() const;
    // The sub-head's attribute control "sorszám" (or, for "ck:KisadózóiNyilatkozat", its child
    // "sorszám"); null.
    CVyxCtrl* GetSorszamControl() const;
    // That control's current value; a null string when there is none.
    QString GetSorszam() const;
    // The new-sub-head check box of this node's head (through Continue pages); null.
    CVyxCtrlCheck* FindNewSubHeadCheck() const;
    // "/"-joined XmlNames from the head (or, toRoot, the topmost named node) down to this node.
    void GetXmlPath(QString& path, bool toRoot) const;
    // Window rectangle of a control and its control descendants, left edge reaching 50 × zoom.
    void GetSubtreeRect(QRect& rect) const;
    // DisableEdit on every control of the subtree; the result of the last call (false when none).
    bool SetEnEditRecursive(bool disabled);
    // ResetToDefault on every control of the subtree.
    void ResetToDefaultRecursive();
    // The node-structure "Child" element of a control (with its "Attribute" and "Child"
    // descendants), new and parentless in the tree; null for a node that is not a control.
    XMLNode* WriteNodeStruct(XMLTree& tree) const;

    // ---- structure-tree images
    // Stores the image (a negative one selects the stored image), shows it on the node's item
    // and carries it up the tree; then the head checks of the page follow.
    void SetHeadStateImageIdx(IStructureTree* tree, int image);
    // The same for a sub-head; the image is also stored as the head's state image.
    void SetSubheadStateImageIdx(IStructureTree* tree, CKvrNode* head, int image);

    int m_nKind = kXmlNode;
    CKvrNode* m_pParent = nullptr;        // not owned; null for the root and detached nodes
    CKvrNode* m_pCurrentChild = nullptr;  // path mark of the next partial BuildXML
    QString m_strLabel;
    HSTRUCTITEM m_hTreeItem = 0;
    std::vector<CKvrNode*> m_Children;
    QString m_strXmlName;
    std::map<QString, QString> m_Attributes; // ordered by name (code units)
    XMLNode* m_pLastElement = nullptr;    // element of the latest build; not owned
    int m_nStateImage = 0;
    ControlId m_ControlId;                // controls only
    std::vector<ControlId> m_ControlRefs; // a control's "ControlledBy" list
};

class CKvrPageNode : public CKvrNode
{
public:
    CKvrPageNode();
    ~CKvrPageNode() override;

    void Clear(bool detach) override;
    // Transparent: the children's elements go to the context's element; returns null.
    XMLNode* BuildXML(XMLTree& tree, CKvrNode* context, bool all) override;
    // Passes each child control its current required state; true when any changed. Nothing
    // (false) in designer mode, for a read-only document or a version not above "1.1.4".
    virtual bool SetRequired();

protected:
    // Used by the control node, which is kind 2.
    explicit CKvrPageNode(int kind);
};

class CKvrVyxCtrlNode : public CKvrPageNode
{
public:
    CKvrVyxCtrlNode();
    ~CKvrVyxCtrlNode() override;

    void MarkPath() override;
    void Clear(bool detach) override;
    XMLNode* BuildXML(XMLTree& tree, CKvrNode* context, bool all) override;
    bool IsEmpty() const override;
    // As the node Assign, and also the attribute-control list.
    virtual void Assign(const CKvrVyxCtrlNode& node);
    using CKvrNode::Assign;
    // Loads the controls of this subtree from the element matched to this control (may be null).
    virtual void SetFromXML(XMLTree& tree, XMLNode* element);
    // Resets the attribute controls (unless this control is its own head) and the children.
    virtual void ResetToDefault();
    // The control reached along the "/"-separated XmlName path; null when it stays here.
    virtual CKvrVyxCtrlNode* FindByXmlPath(const QString& path);

    // Sets the control's parent to this node and appends it to the attribute controls.
    void AddAttributeControl(CKvrVyxCtrlNode* control);
    // Reads one "Child" element's children below this control (see CDocPageSettings).
    bool ReadNodeStruct(XMLNode* element, CDocPageSettings* page);

    std::vector<CKvrVyxCtrlNode*> m_AttrControls; // not owned
};
