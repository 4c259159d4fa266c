// The properties pane: three tabs (grid, XML structure with its grid, tasks), the report of a
// changed property and the XML splitter's stored sizes.

#include "widgets/CPropertiesBar.h"

#include "core/Trace.h"
#include "platform/AppServices.h"
#include "platform/NamedMessages.h"
#include "platform/ProfileStore.h"
#include "widgets/CMFCPropertyGridCtrlX.h"
#include "widgets/CSplitterCtrl.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

const QString& PropertiesBarSection()
{
    static const QString section = QStringLiteral("LocalSettings3");
    return section;
}

QString PropertiesBarSplitterEntry()
{
    return QStringLiteral("Splitter-%1").arg(CPropertiesBar::kXmlSplitterId);
}

// Both grids: the captions of their columns and the yes/no labels of boolean rows.
void SetUpPropertiesGrid(CMFCPropertyGridCtrlX* grid)
{
    grid->EnableHeaderCtrl(true, QStringLiteral("Megnevezés"), QStringLiteral("Beállítás"));
    grid->SetBoolLabels(QStringLiteral("igaz"), QStringLiteral("hamis"));
}

} // namespace

const std::vector<PropertiesBarTask>& CPropertiesBar::TaskTable()
{
    static const std::vector<PropertiesBarTask> table = {
        {u"Eszközök", u"Static Text", 0, 32840},
        {u"Eszközök", u"Picture", 1, 32846},
        {u"Eszközök", u"Edit Control", 2, 32838},
        {u"Eszközök", u"Combobox", 3, 32841},
        {u"Eszközök", u"Check Box", 4, 32842},
        {u"Eszközök", u"Radio Button", 5, 32843},
        {u"Eszközök", u"Infobox", 6, 32845},
        {u"Eszközök", u"Date Control", 7, 32844},
        {u"Eszközök", u"Multiline Edit Control", 8, 32839},
        {u"Eszközök", u"Dialog Box", 9, 33128},
        {u"Igazítás", u"Igazítás &Balra", 11, 32847},
        {u"Igazítás", u"Igazítás &Jobbra", 12, 32848},
        {u"Igazítás", u"Igazítás &Felülre", 13, 32849},
        {u"Igazítás", u"Igazítás &Alulra", 14, 32850},
        {u"Igazítás", nullptr, -1, 0},
        {u"Igazítás", u"Egyenletes közök &Vizszintesen", 15, 32860},
        {u"Igazítás", u"Egyenletes közök &Függőlegesen", 16, 32861},
        {u"Igazítás", nullptr, -1, 0},
        {u"Igazítás", u"Azonos &Szélesség", 17, 32851},
        {u"Igazítás", u"Azonos &Magasság", 18, 32852},
        {u"Igazítás", u"Azonos mére&t", 19, 32853},
        {u"Egyéb", u"Típus változtatás", 10, 32876},
        {u"Egyéb", u"Tab sorrend", 20, 32856},
        {u"Egyéb", u"Csoportok megjelenítése", 21, 33144},
        {u"Egyéb", nullptr, -1, 0},
        {u"Egyéb", u"Azonos &XML tulajdonságok", -1, 33165},
        {u"Szerkesztés", u"Kivágás", -1, 57635},
        {u"Szerkesztés", u"Másolás", -1, 57634},
        {u"Szerkesztés", u"Teljes oldal másolása", -1, 32883},
        {u"Szerkesztés", u"Beillesztés", -1, 57637},
        {u"Szerkesztés", nullptr, -1, 0},
        {u"Szerkesztés", u"Összes kijelölése", -1, 57642},
        {u"Szerkesztés", nullptr, -1, 0},
        {u"Szerkesztés", u"Összes oldal hátterének lecserélése", -1, 32865},
        {u"Szerkesztés", u"Kiválasztott oldal hátterének lecserélése", -1, 32879},
        {u"Szerkesztés", nullptr, -1, 0},
        {u"Szerkesztés", u"Üres oldal beszúrása", -1, 32898},
        {u"Szerkesztés", u"Üres &oldal hozzáadása", -1, 32899},
        {u"Szerkesztés", u"Kijelölt oldal törlése", -1, 32900},
    };
    return table;
}

CPropertiesBar::CPropertiesBar(const QString& caption, QWidget* parent) : QDockWidget(caption, parent)
{
    setObjectName(QStringLiteral("pane_%1").arg(kPaneId));
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable | QDockWidget::DockWidgetClosable);
    setAllowedAreas(Qt::RightDockWidgetArea);
    m_pTabs = new QTabWidget(this);
    m_pTabs->setObjectName(QStringLiteral("PropertiesTabs"));
    m_pTabs->setTabPosition(QTabWidget::South);
    m_pTabs->setDocumentMode(true);
    m_pTabs->setUsesScrollButtons(false);
    // The three captions stand whole: narrow tab padding, and the pane at least as wide as they.
    m_pTabs->setElideMode(Qt::ElideNone);
    m_pTabs->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 6px; }"));

    // 1: the properties grid.
    m_pGrid = new CMFCPropertyGridCtrlX(m_pTabs);
    m_pGrid->setObjectName(QString::number(kGridId));
    m_pGrid->setWindowTitle(QStringLiteral("Tulajdonságok"));
    SetUpPropertiesGrid(m_pGrid);
    m_pTabs->addTab(m_pGrid, QStringLiteral("Tulajdonságok"));

    // 2: the XML splitter, the tree above the XML properties grid.
    m_pSplitter = new CSplitterCtrl(m_pTabs);
    m_pSplitter->setObjectName(QString::number(kXmlSplitterId));
    m_pSplitter->setWindowTitle(QStringLiteral("XML struktúra"));
    m_pSplitter->AddColumn();
    m_pSplitter->AddRow();
    m_pSplitter->AddRow();
    m_pXmlGrid = new CMFCPropertyGridCtrlX(m_pSplitter);
    m_pXmlGrid->setObjectName(QString::number(kXmlGridId));
    m_pXmlGrid->setWindowTitle(QStringLiteral("XML Tulajdonságok"));
    SetUpPropertiesGrid(m_pXmlGrid);
    m_pSplitter->SetPaneWindow(1, 0, m_pXmlGrid);
    // The standard bars of the built-in metrics, the gradient look of the second style; the tree
    // keeps its height when the pane is resized, the grid below takes the rest.
    m_pSplitterDraw = new CSplitterCtrlCustom1(this);
    m_pSplitterDraw->hide();
    m_pSplitter->SetRecalcManager(nullptr);
    m_pSplitter->SetDrawManager(m_pSplitterDraw);
    m_pSplitter->SetResizeMode(0);
    m_pSplitter->installEventFilter(this);
    // Stored sizes with a row of no height (a pane never laid out) are no sizes: the tree would
    // stay hidden until the bar is dragged.
    if (platform::IAppServices* services = platform::AppServices()) {
        const QByteArray fresh = m_pSplitter->StateBytes();
        m_bSplitterRestored =
            m_pSplitter->LoadState(services->Profile(), PropertiesBarSection(), PropertiesBarSplitterEntry())
            && SplitterRowsHaveHeight(false);
        if (!m_bSplitterRestored)
            m_pSplitter->ApplyStateBytes(fresh);
    }
    if (!m_bSplitterRestored) {
        m_pSplitter->SetColumnsEqual();
        m_pSplitter->SetRowsPercent({67, 33});
    }
    m_pSplitter->Update();
    m_pTabs->addTab(m_pSplitter, QStringLiteral("XML struktúra"));

    // 3: the task pane.
    BuildTasks();
    m_pTabs->addTab(m_pTasks, QStringLiteral("Szerkesztés"));
    m_pTabs->setCurrentIndex(0);
    setWidget(m_pTabs);

    for (CMFCPropertyGridCtrlX* grid : {m_pGrid, m_pXmlGrid})
        connect(grid, &CMFCPropertyGridCtrlX::propertyChanged, this,
                [this, grid](CMFCPropertyGridPropertyX* property) { OnPropertyChanged(grid, property); });
    // Room for the names, a usable value column and the three tab captions.
    setMinimumWidth(std::max(240, m_pTabs->tabBar()->sizeHint().width() + 8));
}

CPropertiesBar::~CPropertiesBar()
{
    // Only sizes the user could have seen are kept: a pane whose XML tab was never shown (a run
    // without the designer) or a row squeezed to nothing would leave the next run's tree at
    // 0 pixels.
    platform::IAppServices* services = platform::AppServices();
    if (services && m_pSplitter && m_bSplitterShown && SplitterRowsHaveHeight(true))
        m_pSplitter->SaveState(services->Profile(), PropertiesBarSection(), PropertiesBarSplitterEntry());
}

bool CPropertiesBar::SplitterRowsHaveHeight(bool laidOut)
{
    if (!m_pSplitter || m_pSplitter->GetRowCount() != 2)
        return false;
    for (int row = 0; row < 2; ++row) {
        const SplitterCell* cell = m_pSplitter->GetPane(row, 0);
        if (!cell || (laidOut ? cell->now.rect.height() : cell->now.height) <= 0)
            return false;
    }
    return true;
}

void CPropertiesBar::BuildTasks()
{
    auto* scroll = new QScrollArea(m_pTabs);
    scroll->setObjectName(QString::number(kTasksId));
    scroll->setWindowTitle(QStringLiteral("Szerkesztés"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("TasksBody"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(1);
    QString group;
    for (const PropertiesBarTask& task : TaskTable()) {
        const QString name = QString::fromUtf16(task.group);
        if (name != group) {
            group = name;
            auto* caption = new QLabel(name, body);
            caption->setObjectName(QStringLiteral("TaskGroup") + name);
            caption->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; color: #1f3f6e; padding: 6px 2px 2px 2px;"
                                                  " border-bottom: 1px solid #9fb5d5; }"));
            layout->addWidget(caption);
        }
        if (task.command == 0) {
            auto* line = new QFrame(body);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            layout->addWidget(line);
            continue;
        }
        auto* button = new QToolButton(body);
        button->setObjectName(QStringLiteral("Task%1").arg(task.command));
        // The '&' marks of the texts are shown as they stand in a menu: underlined letters.
        button->setText(QString::fromUtf16(task.text));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setProperty("taskImage", task.image);
        if (task.image < 0) {
            // No picture: an empty one keeps the text in line with the others.
            QPixmap blank(16, 16);
            blank.fill(Qt::transparent);
            button->setIcon(blank);
        }
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const int command = task.command;
        connect(button, &QToolButton::clicked, this, [this, command] { emit taskCommand(command); });
        layout->addWidget(button);
    }
    layout->addStretch(1);
    scroll->setWidget(body);
    m_pTasks = scroll;
}

void CPropertiesBar::SetTaskImages(const QImage& strip)
{
    if (!m_pTasks)
        return;
    for (QToolButton* button : m_pTasks->findChildren<QToolButton*>()) {
        const int image = button->property("taskImage").toInt();
        if (image < 0 || (image + 1) * 16 > strip.width() || strip.height() < 16)
            continue;
        button->setIcon(QPixmap::fromImage(strip.copy(image * 16, 0, 16, 16)));
    }
}

void CPropertiesBar::SetStructureTree(QWidget* tree)
{
    if (m_pTree == tree)
        return;
    if (m_pTree) {
        m_pSplitter->SetPaneWindow(0, 0, nullptr);
        delete m_pTree.data();
    }
    m_pTree = tree;
    if (!tree)
        return;
    tree->setParent(m_pSplitter);
    tree->setObjectName(QString::number(kTreeId));
    tree->setWindowTitle(QStringLiteral("XML struktúra"));
    m_pSplitter->SetPaneWindow(0, 0, tree);
    tree->show();
    m_pSplitter->Update();
    // Every change of the selection is reported (the item views of Qt report it as a signal).
    if (tree->metaObject()->indexOfSignal("itemSelectionChanged()") >= 0)
        connect(tree, SIGNAL(itemSelectionChanged()), this, SIGNAL(structureSelectionChanged()));
}

QObject* CPropertiesBar::Owner() const
{
    if (m_owner)
        return m_owner.data();
    return m_ownerFinder ? m_ownerFinder() : nullptr;
}

int CPropertiesBar::OnPropertyChanged(CMFCPropertyGridCtrlX* grid, CMFCPropertyGridPropertyX* property)
{
    QObject* owner = Owner();
    if (!owner || !property || !grid)
        return 0;
    if (property->GetName() == QStringLiteral("Neve")) {
        // A form without a name has nothing to set in its later groups.
        try {
            const bool named = !VariantToString(property->GetValue()).isEmpty();
            for (int i = 1; i < grid->GetPropertyCount(); ++i) {
                CMFCPropertyGridPropertyX* group = grid->GetProperty(i);
                for (int j = 0; group && j < group->GetSubItemsCount(); ++j)
                    group->GetSubItem(j)->Enable(named);
            }
            grid->Tree()->viewport()->update();
        } catch (const std::exception& error) {
            TracePrint(u"CPropertiesBar::OnPropertyChanged: %S", QByteArray(error.what()));
        }
    }
    static const int refresh = platform::RegisterNamedMessage(QStringLiteral("RM_REFRESHPROPERTIES"));
    QObject* target = owner == m_mainWindow.data() ? owner : (m_pageFinder ? m_pageFinder() : nullptr);
    if (target && target != m_mainWindow.data() && m_refreshPoster)
        m_refreshPoster(target, grid, property);
    else if (target)
        platform::PostNamedMessage(target, refresh, reinterpret_cast<std::uintptr_t>(owner),
                                   reinterpret_cast<std::intptr_t>(property));
    return 0;
}

bool CPropertiesBar::eventFilter(QObject* watched, QEvent* event)
{
    // Without stored sizes the tree takes two thirds and the XML grid one once the splitter has
    // its real height (the tab is laid out only when it is first shown). The tree keeps that
    // height afterwards.
    if (watched == m_pSplitter && event->type() == QEvent::Show)
        m_bSplitterShown = true;
    if (watched == m_pSplitter && event->type() == QEvent::Resize && !m_bSplitterRestored && !m_bSplitterSized
        && m_pSplitter->height() > 60) {
        m_bSplitterSized = true;
        m_pSplitter->Update(); // the totals of the new size
        m_pSplitter->SetRowsPercent({67, 33});
    }
    return QDockWidget::eventFilter(watched, event);
}
