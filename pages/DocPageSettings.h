#pragma once

// One page of a form: its paper geometry and background record, its field controls (owned)
// with their look-up maps, and its place in the node tree (a page node). Designer pages are
// read from the form's definition; document pages are copies of them that the user fills.
// Coordinates are hundredths of a millimetre, y upward from the bottom of the paper.

#include "pages/KvrNode.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <map>
#include <vector>

class CVyxCtrl;
class CVyxCtrlCheck;
class CKvrEditorDoc;
class IPageWindow;
class QPainter;
class XMLNode;
struct PageBackgrounds;
class CZipArchive;
class CZipWriter;

class CDocPageSettings : public CKvrPageNode
{
public:
    // An empty page: the number, all floats 0, orientation 1, PageId 0, a template page.
    CDocPageSettings(int pageNum, CKvrEditorDoc* document, PageBackgrounds* backgrounds);
    // The same, then LoadFromXml(document, element, false). Throws CThrownText on bad base64.
    CDocPageSettings(XMLNode* pageElement, CKvrEditorDoc* document, PageBackgrounds* backgrounds);
    // A document page copied from source: its controls copied, numbered with pageId, the
    // structure cloned and linked; registered with the document when asked.
    CDocPageSettings(std::uint16_t pageId, int templatePage, const CDocPageSettings& source, bool registerPage);
    // Detaches the node children, deletes every control and the structure element.
    ~CDocPageSettings() override;

    // ---- registry
    // Index in m_Controls, or -1 (nothing changed) when the 16-bit ID is already registered.
    int AddControl(CVyxCtrl* control);
    // Unregisters and unlinks the control; it is returned, not deleted. Null for an unknown ID.
    CVyxCtrl* RemoveControl(std::uint16_t id);
    // The designer's change of type: newControl takes the old one's place, the old is deleted.
    void ReplaceControl(CVyxCtrl* oldControl, CVyxCtrl* newControl);
    // Empties the ID map and enters every control again after giving it the page number.
    void SetPageNumber(std::uint16_t pageNumber);
    // The designer's renumbering: every control re-registered after UpdateTreeText (with the
    // ID and name maps); the structure renamed through the default-name map.
    void RebuildControlMaps(const std::map<std::uint32_t, std::uint32_t>& idMap,
                            const std::map<QString, QString>& nameMap,
                            const std::map<QString, QString>& defaultNameMap);

    // ---- look-ups (null / -1 when absent)
    CVyxCtrl* FindControlByID(std::uint16_t id) const;
    // By Name first, then by default name ("%s_%04d").
    CVyxCtrl* FindControlByName(const QString& name) const;
    CVyxCtrl* FindControlByXmlName(const QString& xmlName) const;
    int GetControlIndex(std::uint16_t id) const;
    // The control under the point (window coordinates); the innermost information block when
    // only groups are hit.
    CVyxCtrl* ControlFromPoint(int x, int y, bool all) const;
    int GetControlCount() const { return int(m_Controls.size()); }
    // The control at the index; null outside the list.
    CVyxCtrl* GetControl(int index) const;

    // ---- whole page
    void SetZoom(double zoom);
    void SetParentWnd(IPageWindow* window);
    // Gives fields tab indexes and sorts the controls by them; the number of fields.
    int SetTabIndexes();
    // Selection sort by XmlTagTabOrder (byXmlOrder) or tab index; negative keys go last.
    static void SortControls(std::vector<CVyxCtrl*>& controls, bool byXmlOrder);
    // Sets the changed and modified flags, marks the document modified and asks it to refresh
    // the page's button.
    void SetModified();
    // Draws backgrounds, header, footer and the controls (three passes). previewInfo marks a
    // print preview; printing is told by the painter's device.
    void DrawBackground(QPainter& painter, bool printPreview, IPageWindow* window);
    // The device rectangle of a metafile slot for drawing at the scale (empty when none).
    QRect BackgroundRect(int slot, double scale, double dpiX, double dpiY) const;

    // ---- heads
    // The next node child from the iterator that is a Head or SingleHead (HeadSequence when
    // asked); null at the end or at a child of another page.
    CVyxCtrl* GetFirstHead(int& iterator, bool withSequence) const;
    CVyxCtrl* GetNextHead(int& iterator, bool withSequence) const;
    // CheckXml (quick mode) of every head child; the last result (0 when none).
    int CheckXml();

    // ---- reset and chains
    // Resets the head checks' supplement pages (asks first) and the controls; see the .cpp.
    void ClearPage();
    // Relinks the backward links of Edit and Date chains and radio options.
    void LinkContinuations();

    // ---- page definition and page data XML
    // A new parentless "Page" element; embed writes the metafiles and the pictures as base64 text.
    XMLNode* SaveToXml(bool embed);
    // Replaces the page's content from a "Page" element. Throws CThrownText
    // "Invalid source, size is not a multiple of 4" with the page unchanged (a metafile's or a
    // carried picture's base64; every one is decoded before the page changes).
    void LoadFromXml(CKvrEditorDoc* document, XMLNode* pageElement, bool renumber);
    // Writes the page's backgrounds (with the page's index) and then every control's entries.
    void SaveToArchive(CZipWriter& archive);
    // Reads the backgrounds and every control's entries; builds the node structure for
    // form types with a filing XML.
    void LoadFromArchive(CZipArchive& archive);
    // A new parentless "PageData" element.
    XMLNode* WritePageData(bool forceModified) const;
    // Loads identifiers and every control's saved data.
    void ReadPageData(XMLNode* element, bool disable);
    // Links the node structure from a "Structure" element; false when a name is unresolved
    // or would make a cycle (the controls read so far stay linked).
    bool LoadNodeStruct(XMLNode* structure);
    // Links from m_pStructure, rebuilding it when broken; links supplement pages when asked.
    void LoadNodeStruct(bool linkSupplements);
    // A new m_pStructure built from the controls' rectangles and XML order.
    void BuildNodeStruct();

    // The document's XML tree (the shared tree when there is no document).
    XMLTree& Xml() const;
    CKvrEditorDoc* GetDocument() const { return m_pDocument; }
    // The paper as the page is laid out, drawn and printed, in hundredths of a millimetre: A4
    // (21000 × 29700) for a page without a size or with an unusable one (negative, not a
    // number); a side that is 0 alone is A4's side.
    static void PaperSizeOf(double width, double height, double& outWidth, double& outHeight);
    float GetPageHeight() const;
    float GetPageWidth() const;

    std::vector<CVyxCtrl*> m_Controls;          // owned, page order
    std::vector<CVyxCtrlCheck*> m_HeadChecks;   // not owned
    QHash<std::uint16_t, CVyxCtrl*> m_ControlById;
    QHash<QString, CVyxCtrl*> m_ControlByName;
    QHash<QString, CVyxCtrl*> m_ControlByDefaultName;
    float m_fPaperHeight = 0;
    float m_fPaperWidth = 0;
    float m_fLeftMargin = 0;
    float m_fTopMargin = 0;
    float m_fRightMargin = 0;
    float m_fBottomMargin = 0;
    float m_fHeaderHorPos = 0;
    float m_fHeaderVertPos = 0;
    float m_fFooterHorPos = 0;
    float m_fFooterVertPos = 0;
    int m_nPageNum = 0;
    PageBackgrounds* m_pBackgrounds = nullptr;  // owned by the document
    int m_nSupplementType = 0;
    int m_nOrientation = 1;
    QString m_strGroupType;
    std::uint16_t m_nPageId = 0;
    QString m_strPageName;
    int m_nTemplatePage = 0;
    std::uint32_t m_nControlAndPage = 0;
    bool m_bChanged = false;
    bool m_bModified = false;
    bool m_bScanned = false;
    bool m_bSupplement = false;
    bool m_bTemplate = true;
    CKvrEditorDoc* m_pDocument = nullptr;       // not owned
    XMLNode* m_pStructure = nullptr;            // owned, parentless

private:
    void RegisterControl(CVyxCtrl* control);
    void UnregisterAll();
    void DeleteControls();
    // Reads m_pStructure (rebuilt when broken) and links the sub-heads' label sources.
    void LoadOwnNodeStruct();
};

// Resets a page's controls; asks before dropping linked supplement pages and goes through
// Continue pages (each page once). False when the user declines.
bool ResetPageControls(CDocPageSettings* page, bool disable);

// Structure-element helpers: depth-first, first match by "Name".
bool UnwrapStructureNode(XMLNode* element, const QString& name);
bool RenameInStructure(XMLNode* element, const QString& oldName, const QString& newName);
void RenameAllInStructure(XMLNode* element, const std::map<QString, QString>& nameMap);
