#pragma once

// CVyxCtrl: the abstract base of every field of a form page. A control is not a window: it is a
// drawn object owned by one page (CDocPageSettings), painted by the page window through
// IPageWindow, and a node of the document's node tree (CKvrVyxCtrlNode). Its position is kept in
// HIMETRIC units from the page's bottom-left corner (y upward).

#include "controls/VyxRect.h"
#include "pages/KvrNode.h"
#include "platform/LogFont.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>

class CDocPageSettings;
class CKvrEditorDoc;
class CMFCPropertyGridCtrlX;
class CMFCPropertyGridPropertyX;
class ICheckListControl;
class CZipArchive;
class CZipWriter;
class IPageWindow;
class QFont;
class QPainter;
class QRect;
class IStructureTree;
class XMLNode;
class XMLTree;

// Control type ids; the same numbers are the designer's add-control commands.
enum VyxCtrlType : int
{
    kVyxEdit = 32838,
    kVyxMultiEdit = 32839,
    kVyxStatic = 32840,
    kVyxCombo = 32841,
    kVyxCheck = 32842,
    kVyxRadio = 32843,
    kVyxDate = 32844,
    kVyxGroup = 32845,
    kVyxPicture = 32846,
    kVyxDialog = 33128,
    kVyxDialogOld = 32960, // older id of the dialog type, read as 33128
};

// XmlTagType values.
enum VyxXmlTagType : int
{
    kTagHead = 0,
    kTagSingleHead = 1,
    kTagHeadSequence = 2,
    kTagNormal = 3,
    kTagAttributum = 4,
    kTagPostfix = 5,
    kTagInvalid = 6,
    kTagChoice = 7,
    kTagSequence = 8,
    kTagCheckGroup = 9,
};

// Required values (XmlTagRequired, RequiredInCheck).
enum VyxRequired : int
{
    kNonRequired = 0,
    kRequired = 1,
    kConditionalRequired = 2,
    kRequiredIsNotEmpty = 3,
};

// PicturePos values: where the required mark is drawn.
enum VyxPicturePos : int
{
    kPicNone = 0,
    kPicLeftOf = 1,
    kPicRightOf = 2,
    kPicLeftIn = 3,
    kPicCenterIn = 4,
    kPicRightIn = 5,
};

// TabnumPos values: the corner of the tab-number mark.
enum VyxTabnumPos : int
{
    kTabUpperLeft = 0,
    kTabBottomLeft = 1,
    kTabUpperRight = 2,
    kTabBottomRight = 3,
};

// Output kinds of Draw: 0 screen, 1 print preview, 2 printer (1 and 2 count as printing).
enum VyxOutputKind : int
{
    kOutScreen = 0,
    kOutPreview = 1,
    kOutPrinter = 2,
};

class CVyxCtrl : public CKvrVyxCtrlNode
{
public:
    // A control of the type on the page (both may be null) with the base defaults: 9-pt bold
    // "Times New Roman" at 96 dpi, the program-wide zoom.
    CVyxCtrl(IPageWindow* pageWnd, CDocPageSettings* page, int type, std::uint16_t id, int tabIndex);
    // A copy of the source for the page: everything but the tab-number rectangle, the display-name
    // buffer, the tree item and the marked flag. The type constructors register it with the page.
    CVyxCtrl(const CVyxCtrl& source, CDocPageSettings* page);
    // Removes the id from the document's id map and detaches the node part.
    ~CVyxCtrl() override;
    CVyxCtrl(const CVyxCtrl&) = delete;
    CVyxCtrl& operator=(const CVyxCtrl&) = delete;

    // ---- factories
    // A new control of the type at the window point with the type's default size; null for an
    // unknown type. The caller owns it and registers it with the page.
    static CVyxCtrl* CreateByType(IPageWindow* pageWnd, CDocPageSettings* page, int type, std::uint16_t id,
                                  int tabIndex, int x, int y, double zoom);
    // A new control read from a "Control" element, registered with its page; id 0 takes the
    // element's "ID". Null (nothing registered, nothing leaked) for an unknown or missing type, an
    // ID outside 0–65535, or an id the page refuses.
    static CVyxCtrl* CreateFromXml(IPageWindow* pageWnd, CDocPageSettings* page, const XMLNode* element,
                                   int tabIndex, std::uint16_t id);

    // ---- virtual operations (after the node's)
    void ResetToDefault() override = 0;
    // The window rectangle; without page window or page the stored logical rectangle.
    virtual CVyxRect GetRect() const;
    // GetRect; types with continuation chains unite the chain when asked.
    virtual CVyxRect GetFullRect(bool withChain = true) const;
    // Moves or resizes from a window rectangle; nothing when it equals GetRect.
    virtual void SetRect(const CVyxRect& window);
    // Copies the common properties (not type, style, ReadOnly, EnEdit); clears the marked flag.
    virtual void CopyValues(const CVyxCtrl& source);
    virtual void SetZoom(double zoom);
    // The base part of painting: the state icon of heads (nothing in designer mode).
    virtual void Draw(QPainter& painter, bool showTabNumbers, int outputKind);
    virtual void FillPropertyGrid(CMFCPropertyGridCtrlX* grid) = 0;
    // Applies an edited common property (ids 1–26); update in: the page window is to follow
    // (tracker, refill for 14); update out: set (never cleared) when the grid must be refilled.
    virtual void OnPropertyChanged(CMFCPropertyGridPropertyX* property, bool& update);
    virtual void SaveToArchive(CZipWriter& archive);
    // The common part of the "Control" element; a new parentless element owned by the caller.
    virtual XMLNode* WriteDefinition();
    virtual void ReadDefinition(const XMLNode* element);
    virtual void LoadFromArchive(CZipArchive& archive);
    virtual void SetSelected(bool selected);
    virtual bool OnClicked() = 0;
    // This control when the window point lies in GetRect, else null.
    virtual CVyxCtrl* HitTest(int x, int y, bool forced = false);
    virtual void ClearValue() = 0;
    // Name, or "%s_%04d" of the type name and the id when it is empty.
    virtual const QString& GetName();
    virtual const QString& GetDefaultName();
    virtual void CommitProperties(CMFCPropertyGridCtrlX* grid);
    virtual bool SetActive(bool active);
    virtual bool IsChanged() const = 0;
    virtual void SetPageNumber(std::uint16_t page);
    // Re-sets the structure-tree text; the maps take old ids (whole ControlId values) and old names
    // to new ones.
    virtual void UpdateTreeText(const std::map<std::uint32_t, std::uint32_t>& ids,
                                const std::map<QString, QString>& names);
    virtual QString GetDefault() const = 0;
    virtual void SetDefault(const QString& text) = 0;
    virtual QString GetValue() const = 0;
    virtual void SetValue(const QString& text) = 0;
    virtual QString GetXmlAttrValue() const;
    // The common part of the "ControlData" element; a new parentless element owned by the caller.
    virtual XMLNode* WriteData();
    virtual void ReadData(const XMLNode* element);
    virtual bool IsDefault() const = 0;
    // Name, EnEdit and the ControlledBy list (emptied first).
    virtual void CopyData(const CVyxCtrl& source);
    virtual QString GetFullValue() const;
    virtual bool SetFullValue(const QString& text);
    virtual void ModifySummary(CVyxCtrl* contributor, double amount);
    virtual void ConvertOldVersion(CKvrEditorDoc* doc);
    // XmlTagName, or GetName when it is empty.
    virtual QString GetTreeText();
    // The control's item in the structure tree (m_hTreeItem of the node); 0 when none.
    virtual HSTRUCTITEM InsertTreeItem(IStructureTree* tree, HSTRUCTITEM parent, HSTRUCTITEM after);
    virtual void AttachTreeItem(IStructureTree* tree, HSTRUCTITEM item);
    virtual void UpdateTreeItem(IStructureTree* tree);
    // The items of the attribute controls and of the child controls (nested, walked with an
    // explicit stack) below this control's item; this item is expanded.
    virtual void InsertTreeChildren(IStructureTree* tree, HSTRUCTITEM after = 0);
    virtual void RefreshTreeItem(IStructureTree* tree);
    virtual void ValidateReferences();
    // The element content; the base empties the text and returns false.
    virtual bool GetXmlText(QString& text) const;
    virtual void DisableEdit(bool disable) = 0;
    // The required-mark rule; true when the shown state changed.
    virtual bool ControlRequired(int state, bool force);
    // Puts the prefix (with its colon) before XmlTagName unless it is empty or has one already.
    virtual void AddXmlPrefix(const QString& prefix);

    // ---- designer and check (VyxCtrlDesigner.cpp, VyxCtrlCheckXml.cpp)
    // The type handler of an edited property: the common ids through OnPropertyChanged, then,
    // when a refill was asked and refresh is true, FillPropertyGrid and a redraw.
    virtual void OnTypePropertyChanged(CMFCPropertyGridPropertyX* property, bool refresh);
    // Checks the section of the control (its head): builds, repairs and checks its filing XML,
    // fills the list (may be null) with the content rules' rows, the schema's messages about the
    // section and its empty required fields and unreadable dates, and sets the head's state icon
    // (faulty for any of these). True when the icon changed; false in designer mode, without
    // filing XML, schema, head, checker or built XML (the fields' findings are listed all the
    // same where there is a head).
    virtual bool CheckXml(ICheckListControl* list);

    // ---- structure-tree labels (VyxCtrlTreeLabel.cpp)
    // Builds the label of the control's sub-section from NameOnTree: "<section>/<serial>
    // <value>", the value from the first listed control that has one, else the readable form of
    // the XML name. The node label keeps it percent-encoded; with updateTree the tree item shows
    // it plain. Nothing without NameOnTree or a section number. Returns NameOnTree.
    QString BuildNameOnTree(bool updateTree);
    // The children of the node that lie on its own page, up to the first head child, the first
    // child on another page or the group repeating the node's XML name; `it` is the position.
    static CKvrNode* GetFirstPageChild(CKvrNode* node, std::size_t& it);
    static CKvrNode* GetNextPageChild(CKvrNode* node, std::size_t& it);

    // ---- non-virtual operations
    // Stores the tab index; the previous one.
    int SetTabIndex(int index);
    // The page's document; null without a page.
    CKvrEditorDoc* GetDocument() const;
    // The type name of m_nType; empty for an unknown type.
    const QString& GetTypeName() const;
    void SetName(const QString& name) { m_strName = name; }
    // Appends the id to ControlledBy unless it is there.
    void AddControlledBy(CKvrNode::ControlId id);
    // Stores the state when RequiredInCheck is not NonRequired; true when it changed.
    bool SetRequiredState(int state);
    bool IsEditable() const { return !m_bReadOnly && m_bEnEdit; }
    // The window rectangle of a logical rectangle (as GetRect for m_rcPos).
    CVyxRect LogicalToWindow(const CVyxRect& logical) const;
    // The normalised device rectangle on a device of the dpi at the zoom.
    CVyxRect LogicalToDevice(int dpiX, int dpiY, const CVyxRect& logical, double zoom) const;
    // Sets m_rcPos from a window rectangle (truncating).
    void SetWindowRect(const CVyxRect& window);
    // LogicalToDevice of m_rcPos on the painter's device, zoom 1.0 when printing.
    CVyxRect GetDrawRect(const QPainter& painter, bool printing) const;
    // The required mark for the state (1 required, 2 conditionally) at the PicturePos place.
    void DrawRequiredMark(QPainter& painter, int state, bool printing);
    // The tab number (tab index + 1) in the TabnumPos corner; nothing for a negative index.
    void DrawTabNumber(QPainter& painter, bool printing);
    // The LOGFONT height for the text: the page window's scaled height × zoom on the screen,
    // rescaled from the screen's to the device's dpi when printing; applyTextSize false: the
    // normal text size.
    int GetFontHeight(const QPainter& painter, bool printing, double zoom, bool applyTextSize = true) const;
    // True when the text fits the box at the font height on the painter's device: one line
    // (wrap false) by its width, a wrapped text by its height.
    bool TextFitsBox(const QPainter& painter, int height, const QString& text, const QRect& box, bool wrap) const;
    // The printed font height for a text in a box: the chosen text size, or the normal size when
    // the text would not fit the box at it, or a smaller size at which it fits (printed text is
    // never cut or run past its box).
    int PrintFontHeightFor(const QPainter& painter, const QString& text, const QRect& box, bool wrap) const;
    // The same rule on the screen (printing false, at the zoom) or the printer (zoom 1.0).
    int FontHeightFor(const QPainter& painter, bool printing, double zoom, const QString& text, const QRect& box,
                      bool wrap) const;
    // The largest height, at most cap's size and with cap's sign, at which the text fits the box;
    // 1 pixel when none does.
    int ShrunkFontHeight(const QPainter& painter, int cap, const QString& text, const QRect& box, bool wrap) const;
    int GetScaledFontHeight(const QPainter& painter, int outputKind, double zoom) const
    {
        return GetFontHeight(painter, outputKind != kOutScreen, zoom);
    }
    // Registers the control with its page (AddControl): its index there, −1 when refused or
    // without a page.
    int RegisterWithPage();
    // Copies XmlTagName, XmlTagValue, XmlTagType, XmlTagRequired, XmlTagBreak, XmlAttrName, XmlAttrValue.
    void CopyXmlProperties(const CVyxCtrl& source);
    // The designer's common property blocks. Each needs a grid (the given one, else the
    // installed services' one) and answers null without. AddObjectPropertyGroup empties the grid
    // and adds "Objektum" (1, 2, 3, 5); AddObjectProperties adds it and 4, 6, "Pozíció",
    // "Méret", 13, 14; AddXmlPropertyGroup adds "XML generálás" and "Kötelező rovatok
    // ellenőrzése" and answers the latter. The grid owns the rows.
    CMFCPropertyGridPropertyX* AddObjectPropertyGroup(CMFCPropertyGridCtrlX* grid);
    CMFCPropertyGridPropertyX* AddObjectProperties(CMFCPropertyGridCtrlX* grid);
    CMFCPropertyGridPropertyX* AddXmlPropertyGroup(CMFCPropertyGridCtrlX* grid);
    // The fill of a type without properties of its own (designer mode only): the object
    // properties, the XML groups, and this control recorded as the one shown.
    void FillCommonPropertyGrid(CMFCPropertyGridCtrlX* grid);
    // The given grid, else the installed services' grid; null.
    static CMFCPropertyGridCtrlX* DesignerGrid(CMFCPropertyGridCtrlX* grid);
    // The designer's structure tree of the installed services; null.
    static IStructureTree* DesignerTree();
    // The structure tree that holds this control's item: the designer's in designer mode, else
    // the document's own (null for a document without one).
    IStructureTree* ItemTree() const;
    // Rows and captions the type designers share: an options row offering the captions
    // (drop-down only; the value may be a text outside them), the horizontal ("Balra",
    // "Középre", "Jobbra") and vertical ("Felülre", "Középre", "Alulra") alignment captions,
    // "Nincs", and millimetres of hundredths with two decimals and the decimal comma.
    static CMFCPropertyGridPropertyX* NewDesignerList(const QString& name, const QString& value, std::uintptr_t id,
                                                      const QStringList& options);
    static const QStringList& DesignerHAlignCaptions();
    static const QStringList& DesignerVAlignCaptions();
    static const QString& DesignerNoneCaption();
    // The "Igazítás" group: "Vízszintes" and "Függőleges" rows with the given ids; an alignment
    // outside the captions (vertical: 0, 4, 8) shows an empty value.
    static CMFCPropertyGridPropertyX* NewDesignerAlignGroup(int hAlign, int vAlign, std::uintptr_t hId, std::uintptr_t vId);
    // The font row's font and colour taken over; true when either differed.
    bool StoreFontIfChanged(const CMFCPropertyGridPropertyX* property);
    static QString DesignerMillimetres(long long hundredths);
    // "Nincs" followed by the names of the page's other controls that pass the filter, in the
    // Hungarian order with case ignored (each sort key built once).
    QStringList DesignerPageNames(const std::function<bool(const CVyxCtrl*)>& filter) const;
    // Stores the value (turned into the member's type first) when it differs from the member;
    // true when it did. The property handlers collect their "changed" flag with it.
    template <typename T>
    static bool StoreIfChanged(T& member, const std::type_identity_t<T>& value)
    {
        if (member == value)
            return false;
        member = value;
        return true;
    }
    // Marks the current page modified through the page window (nothing without one).
    void MarkCurrentPageModified();
    // Invalidates and repaints the whole page window (nothing without one).
    void RepaintPageWindow();
    // The end of a type's property handler: a change marks the page modified; with refresh the
    // grid is refilled when asked and the page window repainted.
    void FinishTypePropertyChange(bool changed, bool refresh, bool refill);
    // Commits the common rows and then the type's rows firstId…lastId through
    // OnTypePropertyChanged without refresh; nothing unless the grid shows this control.
    void CommitTypeProperties(CMFCPropertyGridCtrlX* grid, std::uintptr_t firstId, std::uintptr_t lastId);
    // The page height in HIMETRIC; 0 without a page.
    double PageHeight() const;
    // The XML tree of the control's document, or the program-wide one without a page.
    XMLTree& Xml() const;
    // The control's 16-bit id and the node's control reference (page << 16 | id).
    std::uint16_t GetId() const;
    CKvrNode::ControlId GetControlId() const;
    // The font of m_lf for the height (a LOGFONT height: negative = character height in pixels).
    QFont MakeFont(int height) const;
    // The screen's vertical dots per inch, read once (96 without a screen).
    static int ScreenDpiY();
    // Appends a new element `name` to parent with text as its one text node (none when text is
    // empty); the new element.
    XMLNode* AppendTextElement(XMLNode* parent, const QString& name, const QString& text) const;
    // The text of parent's first child element `name` into text (emptied when the element has no
    // text); text is left as it was and false is returned when there is no such element.
    bool ReadTextElement(const XMLNode* parent, QStringView name, QString& text) const;
    // The filing element m_strXmlName (the caller has checked the name) with text as its text: none
    // when it is not wanted (not required, text empty and the control not marked) or when a company
    // request leaves an empty one out; else the mark is cleared and the element kept as the
    // latest build's (m_pLastElement).
    XMLNode* BuildTextElement(XMLTree& tree, const QString& text);
    // The attributes of a "Font" element: the thirteen numbers of m_lf and its face name.
    void WriteFontAttributes(XMLNode* font) const;
    // m_lf from a "Font" element: cleared to zeros, then each attribute present; the byte-wide
    // members take the low byte of the number.
    void ReadFontAttributes(const XMLNode* font);

    // ---- data (the defaults the constructor sets)
    CVyxRect m_rcPos;                   // logical position, HIMETRIC, top > bottom
    IPageWindow* m_pParentWnd = nullptr; // page window; may be null
    CDocPageSettings* m_pPage = nullptr; // owning page; may be null
    int m_nType = 0;
    std::uint32_t m_dwStyle = 0;
    bool m_bVisible = true;
    bool m_bReadOnly = true;
    bool m_bEnEdit = true;
    CVyxRect m_rcTabNum;
    int m_eTabnumPos = kTabUpperLeft;
    bool m_bChecked = false;
    int m_nTabIndex = -1;
    double m_dZoom = 1.0;
    bool m_bSelected = false;
    CLogFont m_lf;
    std::uint32_t m_crText = 0; // COLORREF 0x00BBGGRR
    int m_nHAlign = 0;
    int m_nVAlign = 4;
    QString m_strName;
    QString m_strDisplayName;
    QString m_strToolTip;
    bool m_bActive = false;
    QString m_strXmlTagValue;
    int m_eXmlTagType = kTagNormal;
    QString m_strXmlAttrName;
    QString m_strXmlAttrValue;
    int m_eXmlTagBreak = 0;
    int m_nXmlTagTabOrder = -1;
    int m_eXmlTagRequired = kNonRequired;
    int m_eRequiredInCheck = kNonRequired;
    int m_nRequiredState = 0;
    int m_ePicturePos = kPicNone;
    QString m_strOmbrelName;
    bool m_bCopyHeader = false;
    QString m_strCopyControl;
    bool m_bMarked = false;
    QString m_strNameOnTree;

    // The default font of a new control: 9-pt "Times New Roman" at 96 dpi, weight 700.
    static CLogFont DefaultFont();

    // A token that expires when this control is deleted: a holder that may outlive the control
    // (the designer's selection) keeps it beside the pointer. Made at the first call; a copy of
    // the control gets its own.
    std::weak_ptr<const void> LifeToken() const;

private:
    mutable std::shared_ptr<const void> m_pLifeToken;
};
