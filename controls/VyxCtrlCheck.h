#pragma once

// CVyxCtrlCheck: the check box of a form page. Its sub-type chooses how it is drawn (a crossed
// box, an underline, a caption, or a virtual box); a head box (HeadType other than Normal)
// inserts or removes supplement pages through the form document when its state changes.
// Boxes linked by ConnectedTo mirror each other's state.

#include "controls/VyxCtrlTypes.h"

#include <QLine>
#include <QRect>

#include <map>
#include <vector>

class QPainter;

// Check box (32842).
class CVyxCtrlCheck : public CVyxCtrlCheckValue
{
public:
    enum HeadType : int
    {
        kHeadNormal = 0,
        kHeadContinue = 1,
        kHeadNewSubHead = 2,
        kHeadInsertInHead = 3,
    };
    enum SubType : int
    {
        kCheckStandard = 0,   // "Standard": the crossed box
        kCheckUnderscore = 1, // "Underscore": a line under the text
        kCheckText = 2,       // "Text": the caption is shown when checked
        kCheckBailiffDelivery = 3, // "AfaCountryBailiffDelivery": a crossed summary box
    };

    // A new box: Standard, Normal, line width 25 (hundredths of a millimetre), style 0x50030003.
    CVyxCtrlCheck(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id, int tabIndex);
    // A copy for the page (registered with it); the contribution map starts empty.
    CVyxCtrlCheck(const CVyxCtrlCheck& source, CDocPageSettings* page);

    QString GetXmlAttrValue() const override;
    void SetPageNumber(std::uint16_t page) override;
    // The caption (the box's value for the trees and summaries); no default value.
    QString GetValue() const override { return m_strCaption; }
    bool SetFullValue(const QString& text) override
    {
        (void)text;
        return false;
    }
    // Toggles the box, mirrors the new state along the ConnectedTo chain and, for a box that
    // inserts a head, tells the document; a refusal by the document toggles the box back.
    bool OnClicked() override;
    void Draw(QPainter& painter, bool showTabNumbers, int outputKind) override;
    // The 16-bit ids of ConnectedTo, HeadNum and SubheadNum follow the id map; Summary the name map.
    void UpdateTreeText(const std::map<std::uint32_t, std::uint32_t>& ids,
                        const std::map<QString, QString>& names) override;
    // Designer mode: links to controls no longer on the page become 0; an empty Summary empties
    // SummaryPage.
    void ValidateReferences() override;
    // Documents older than "1.1.3": the page list of a NewSubHead/InsertInHead box is trimmed,
    // its spaces removed and "," becomes "|".
    void ConvertOldVersion(CKvrEditorDoc* doc) override;
    XMLNode* WriteDefinition() override;
    void ReadDefinition(const XMLNode* element) override;

    // Sets the checked state and returns the previous one; with notify the form document hears
    // of the change (its supplement pages follow the box).
    bool SetState(bool checked, bool notify);
    // Sets the state of this box and of every box of its ConnectedTo chain, each once (a ring
    // ends where it started); each changed box's rectangle is repainted. Returns how many
    // boxes were visited.
    int SetChainState(bool checked);
    // The boxes of the ConnectedTo chain from this one, each once, this one first.
    std::vector<CVyxCtrlCheck*> ChainBoxes() const;
    // A Standard box that is NewSubHead or InsertInHead: its clicks go to the document.
    bool InsertsHead() const;
    // The page index the document's head operation gave for the last click on this box (the
    // page window shows that page); -1 when the last click inserted or removed nothing.
    int LastHeadIndex() const { return m_nLastHeadIndex; }

    // ---- states and summaries (VyxCtrlCheckState.cpp)
    // Sets the state and returns the previous one. An AfaCountryBailiffDelivery box only
    // reports to its summary; any other box mirrors the state onto its ConnectedTo chain (each
    // box once) and, with redraw, repaints itself (a Normal box) and the mirrored boxes.
    bool SetCheckState(bool checked, bool redraw);
    // Reports this box (1.0 when it differs from its default, else 0.0) to the control its
    // Summary names; a box whose report is already running does not report again. True.
    bool SetSummary();
    // The control the Summary names: on the page SummaryPage names (its leading "$" dropped on
    // company-registration forms), else on the own page; null without Summary, page or control.
    CVyxCtrl* FindSummaryControl() const;
    // A contributor reports whether it differs from its default; the box is checked while any
    // contributor does. A null contributor reports under key 0.
    void ModifySummary(CVyxCtrl* contributor, double amount) override;
    // Checks each box when its XmlTagValue occurs in the text (case-sensitive); along the chain
    // every box of the ConnectedTo chain once, in chain order.
    void SetStateFromText(const QString& text, bool alongChain);
    // By HeadType: Normal boxes take their default (down the chain, each box once); Continue
    // boxes reset their continuation pages; a checked head-inserting box is unchecked and the
    // document removes its pages.
    void ResetToDefault() override;
    void ClearValue() override;
    bool IsDefault() const override;
    // A checked NewSubHead or InsertInHead box stays editable (its sub-section can be taken back).
    void DisableEdit(bool disable) override;
    // The base rule; false for an InsertInHead box without XmlTagName.
    bool ControlRequired(int state, bool force) override;

    // ---- filing XML and structure tree (VyxCtrlCheckFiling.cpp)
    // The box's value text (XmlAttrValue / XmlTagValue / caption / the builder's "nem|igen"
    // words, halved at "|" by the state); with follow, the non-empty values of the whole
    // ConnectedTo chain (each box once) joined by "," on company request forms, else " ".
    QString FormatXmlValue(bool follow) const;
    // False (text empty) without XmlTagName; the chain is followed for "d-pont-nev" and
    // "bailiffdelivery".
    bool GetXmlText(QString& text) const override;
    // Normal boxes: the element when wanted, else null. Head boxes build the pages they inserted
    // into the elements above and return null. A new parentless element owned by the caller.
    XMLNode* BuildXML(XMLTree& tree, CKvrNode* context, bool all) override;
    // Reads the state (Normal) or the inserted sub-sections (head boxes) from the element;
    // repeated InsertInHead elements are consumed one by one (unlinked, then freed).
    void SetFromXML(XMLTree& tree, XMLNode* element) override;
    // The box itself (Normal, by XmlTagName) or a control of its inserted page; null.
    CKvrVyxCtrlNode* FindByXmlPath(const QString& name) override;
    void AddXmlPrefix(const QString& prefix) override;
    QString GetTreeText() override;
    HSTRUCTITEM InsertTreeItem(IStructureTree* tree, HSTRUCTITEM parent, HSTRUCTITEM after) override;
    void AttachTreeItem(IStructureTree* tree, HSTRUCTITEM item) override;
    void UpdateTreeItem(IStructureTree* tree) override;
    void RefreshTreeItem(IStructureTree* tree) override;
    // Shows a head's state image on the head of the box's inserted page (checked Continue and
    // InsertInHead boxes only); nothing without that page or head.
    void SetCheckItemImageIdx(int image, IStructureTree* tree);
    // The first child node when it is a page (the inserted or continuation page); null.
    CDocPageSettings* InsertedPage() const;

    // ---- designer (VyxCtrlCheckDesigner.cpp)
    void FillPropertyGrid(CMFCPropertyGridCtrlX* grid) override;
    void OnTypePropertyChanged(CMFCPropertyGridPropertyX* property, bool refresh) override;
    void CommitProperties(CMFCPropertyGridCtrlX* grid) override;

    // The geometry of a Standard box's cross and an Underscore box's line in device pixels for
    // the box `box` and a pen width `penWidth` (see Draw).
    struct CrossGeometry
    {
        QLine first;  // top-left to bottom-right
        QLine second; // bottom-left to top-right
        QLine underline;
    };
    static CrossGeometry ComputeCross(const QRect& box, int penWidth);
    // The pen width in device pixels: LineWidth (hundredths of a mm) × zoom at the device's dpi.
    static int PenWidth(int lineWidth, double zoom, int dpi);

    int m_eSubType = kCheckStandard;
    int m_eHeadType = kHeadNormal;
    int m_nLineWidth = 25;
    bool m_bVirtual = false;                       // the control draws the box frame itself
    QString m_strCaption;                          // Text boxes: "checked|unchecked" or one text
    QString m_strNextPageIds;                      // names of the supplement pages, "|"-separated
    QString m_strXmlHeadName;
    QString m_strSummaryPage;
    QString m_strSummary;
    std::uint16_t m_nHeadNum = 0;
    std::uint16_t m_nSubheadNum = 0;
    CKvrNode::ControlId m_idConnected{};           // next box of the mirror chain; 0 = none
    std::map<std::uint32_t, double> m_mapContributions; // summary parts by whole ControlId
    mutable QString m_strXmlAttrText;              // the last GetXmlAttrValue result
    int m_nLastHeadIndex = -1;                     // see LastHeadIndex
    // The box's link list is the node's ControlledBy list (m_ControlRefs): the heads or pages
    // it inserted, saved with the page data.
};

// Names of the sub-types and head types ("Standard", "Underscore", "Text",
// "AfaCountryBailiffDelivery";
// "Normal", "Continue", "NewSubHead", "InsertInHead").
const QString& CheckSubTypeToName(int value);
bool NameToCheckSubType(const QString& name, int& value);
const QString& CheckHeadTypeToName(int value);
bool NameToCheckHeadType(const QString& name, int& value);
