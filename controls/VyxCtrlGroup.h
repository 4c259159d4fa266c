#pragma once

// CVyxCtrlGroup: groups other controls of a page. An information block ("InfoBlock") is a small
// icon in the corner of a form area that opens a pop-up with its footnote (rich text); a control
// block ("ControlBlock") is a frame round a set of fields whose node-tree children are those
// fields, carrying the XML binding of a section or sub-section, and passing the required state
// of choice and check-group sections down to its fields.

#include "controls/VyxCtrlTypes.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

// The "Remark" view setting: information blocks are shown and open their pop-ups only while it
// is on (the application sets it; on by default).
extern bool g_bGroupShowRemarks;

// Group / info box (32845).
class CVyxCtrlGroup : public CVyxCtrlNoValue
{
public:
    enum SubType : int
    {
        kInfoBlock = 0,
        kControlBlock = 1,
    };

    CVyxCtrlGroup(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id, int tabIndex);
    // A copy for the page (registered with it): footnote, path and sub-type; the icon is made
    // again on first use.
    CVyxCtrlGroup(const CVyxCtrlGroup& source, CDocPageSettings* page);
    // Closes the footnote pop-up when one is open, whichever group it belongs to.
    ~CVyxCtrlGroup() override;

    // Without XmlTagName the children's elements go to the enclosing element and the group
    // returns none; a head whose element exists already is not built twice (see the .cpp).
    XMLNode* BuildXML(XMLTree& tree, CKvrNode* context, bool all) override;
    // Sub-sections ("Alrovat" in a Normal or InvalidTag name) are labelled with the section
    // number, the serial number and the NameOnTree value.
    QString GetDisplayName() const override;
    // Empty when no control below it (nested groups walked with a list, each once) has content;
    // a check group with a ticked box is not empty.
    bool IsEmpty() const override;
    void ResetToDefault() override { CKvrVyxCtrlNode::ResetToDefault(); }
    void Draw(QPainter& painter, bool showTabNumbers, int outputKind) override;
    void FillPropertyGrid(CMFCPropertyGridCtrlX* grid) override;
    XMLNode* WriteDefinition() override;
    void ReadDefinition(const XMLNode* element) override;
    // True for an information block outside designer mode.
    bool OnClicked() override;
    CVyxCtrl* HitTest(int x, int y, bool forced = false) override;
    void ClearValue() override { ResetToDefault(); }
    // Choice, Sequence and CheckGroup groups are named "<tag type>_<id in four digits>".
    const QString& GetName() override;
    bool SetActive(bool) override { return false; }
    XMLNode* WriteData() override;
    void ReadData(const XMLNode* element) override;
    void AttachTreeItem(IStructureTree* tree, HSTRUCTITEM item) override;
    void UpdateTreeItem(IStructureTree* tree) override;
    void DisableEdit(bool) override { m_bEnEdit = false; }
    // level: 0 none, 1 required, 2 conditionally; isEmpty false is replaced by IsEmpty. Passes
    // the level to the descendants (choice and check groups by their filled alternatives).
    bool ControlRequired(int level, bool isEmpty) override;

    // Opens the footnote pop-up, moves it or closes it (a second click on the same group).
    void ShowFootNote(bool force);
    // Closes the program's footnote pop-up, when one is open.
    static void CloseFootNoteDlg();
    // The open pop-up (null when none) and the group it belongs to.
    static QWidget* FootNoteDlg();
    // The owner is only compared (a group closes the pop-up when it is destroyed).
    static const CVyxCtrlGroup* FootNoteOwner();
    // Makes the icon when missing; in designer mode the group keeps the icon's size at the zoom.
    void EnsureIcon();
    // The icon area in window coordinates: the top-right corner of the rectangle, the icon's
    // size × zoom (truncated).
    static QRect IconArea(const QRect& window, QSize icon, double zoom);
    // Where the pop-up goes in the page window's client area (see ShowFootNote).
    static QRect FootNotePlacement(const QRect& window, QSize icon, double zoom, QSize popup, QSize client);

    // One pending call of the required-state walk.
    struct RequiredStep
    {
        CVyxCtrl* control;
        int level;
        bool isEmpty;
    };
    // This group's part of ControlRequired: its level, its children's steps appended to next
    // (to be taken from the back).
    bool ApplyRequired(int level, bool isEmpty, std::vector<RequiredStep>& next);

    static const QString& SubTypeToName(int value);
    static bool NameToSubType(const QString& name, int& value);

    QString m_strFootNote; // RTF
    QImage m_icon;         // made on first use; never saved
    QString m_strPath;
    int m_eSubType = kInfoBlock;
};
