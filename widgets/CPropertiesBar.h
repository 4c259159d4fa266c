#pragma once

// The properties pane at the right of the main window (pane id 32836): a dock with three tabs,
// "Tulajdonságok" (the property grid 11147), "XML struktúra" (splitter 338: the structure tree
// 11136 above the XML property grid 339) and "Szerkesztés" (the designer's task pane 32910: four
// groups of tasks that send their commands). A changed property is reported as
// "RM_REFRESHPROPERTIES" to the owner's side; "Neve" enables or disables the later groups.

#include <QDockWidget>
#include <QImage>
#include <QPointer>

#include <functional>
#include <vector>

class CMFCPropertyGridCtrlX;
class CMFCPropertyGridPropertyX;
class CSplitterCtrl;
class CSplitterCtrlCustom1;
class QTabWidget;

// One row of the task pane: its group, text, image index in strip 212 (-1: none) and command;
// command 0 is a separator.
struct PropertiesBarTask
{
    const char16_t* group;
    const char16_t* text;
    int image;
    int command;
};

class CPropertiesBar : public QDockWidget
{
    Q_OBJECT
public:
    static constexpr int kPaneId = 32836;
    static constexpr int kGridId = 11147;
    static constexpr int kXmlSplitterId = 338;
    static constexpr int kXmlGridId = 339;
    static constexpr int kTreeId = 11136;
    static constexpr int kTasksId = 32910;

    // The pane with its three tabs (the first active); the tree row stays empty until
    // SetStructureTree. The XML splitter's sizes come from "Splitter-338" when both rows stored
    // there have height (else two thirds for the tree, a third for the grid).
    explicit CPropertiesBar(const QString& caption = QStringLiteral("Tulajdonságok"), QWidget* parent = nullptr);
    // Saves the XML splitter's sizes under "Splitter-338" when its tab was shown and both rows
    // have height; otherwise what is stored stays.
    ~CPropertiesBar() override;

    // The task rows in order, separators included.
    static const std::vector<PropertiesBarTask>& TaskTable();

    CMFCPropertyGridCtrlX* Grid() const { return m_pGrid; }
    CMFCPropertyGridCtrlX* XmlGrid() const { return m_pXmlGrid; }
    CSplitterCtrl* XmlSplitter() const { return m_pSplitter; }
    QTabWidget* Tabs() const { return m_pTabs; }
    QWidget* TasksPane() const { return m_pTasks; }
    // The structure tree in the splitter's first row (the pane owns it; a previous one is deleted).
    void SetStructureTree(QWidget* tree);
    QWidget* StructureTree() const { return m_pTree; }
    // The task images: 16 × 16 cells of the strip, indexed by the table's image numbers.
    void SetTaskImages(const QImage& strip);

    // The window that filled the grids; when none is set the finder is asked (null: no owner).
    void SetOwner(QObject* owner) { m_owner = owner; }
    void SetOwnerFinder(std::function<QObject*()> finder) { m_ownerFinder = std::move(finder); }
    QObject* Owner() const;
    // The main window (receives the report when it is the owner) and the finder of the active
    // page window (receives it otherwise).
    void SetMainWindow(QObject* frame) { m_mainWindow = frame; }
    void SetActivePageFinder(std::function<QObject*()> finder) { m_pageFinder = std::move(finder); }
    // How a change goes to the page window: when set, in place of the post of (owner, property)
    // pointers (the designer posts the shown object's identity and the property id instead).
    using RefreshPoster = std::function<void(QObject* page, CMFCPropertyGridCtrlX* grid, CMFCPropertyGridPropertyX* property)>;
    void SetRefreshPoster(RefreshPoster poster) { m_refreshPoster = std::move(poster); }

    // A property of one of the pane's grids changed: nothing without owner or property; "Neve"
    // enables the second and later groups of that grid while the name is not empty; then
    // "RM_REFRESHPROPERTIES" (owner, property) is posted. Returns 0.
    int OnPropertyChanged(CMFCPropertyGridCtrlX* grid, CMFCPropertyGridPropertyX* property);

signals:
    // A task was clicked: its command.
    void taskCommand(int commandId);
    // The structure tree's selection changed.
    void structureSelectionChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTasks();
    // Both rows of the XML splitter have height: laid out (their rectangles) or as asked for.
    bool SplitterRowsHaveHeight(bool laidOut);

    CMFCPropertyGridCtrlX* m_pGrid = nullptr;
    CSplitterCtrl* m_pSplitter = nullptr;
    CSplitterCtrlCustom1* m_pSplitterDraw = nullptr;
    QPointer<QWidget> m_pTree;
    CMFCPropertyGridCtrlX* m_pXmlGrid = nullptr;
    QWidget* m_pTasks = nullptr;
    QTabWidget* m_pTabs = nullptr;
    QPointer<QObject> m_owner;
    QPointer<QObject> m_mainWindow;
    std::function<QObject*()> m_ownerFinder;
    std::function<QObject*()> m_pageFinder;
    RefreshPoster m_refreshPoster;
    bool m_bSplitterRestored = false;
    bool m_bSplitterSized = false;
    bool m_bSplitterShown = false; // the XML tab was shown, so its rows were laid out
};
