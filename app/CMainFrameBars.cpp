// The main frame's caption bar and properties pane, the resets of its toolbars, the options and
// MDI tab menus, the looks and the search box on the menu bar.

#include "app/CMainFrame.h"

#include "app/CAppSettings.h"
#include "app/CKvrEditorApp.h"
#include "config/CConfig.h"
#include "config/KvrCommonTable.h"
#include "config/SqlWrapper.h"
#include "core/Trace.h"
#include "document/KvrEditorDoc.h"
#include "integrations/online/CNorvikWq.h"
#include "legaldb/COffline.h"
#include "integrations/views/CWebBrowserView.h"
#include "pages/DesignerCommands.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "platform/AppServices.h"
#include "platform/Document.h"
#include "platform/NamedMessages.h"
#include "platform/ProfileStore.h"
#include "widgets/CMFCCaptionBarX.h"
#include "widgets/CMFCDraggedToolBar.h"
#include "widgets/CMFCMenuBarX.h"
#include "widgets/CPropertiesBar.h"
#include "widgets/CXEditPrompt.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDockWidget>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLayout>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>

#include <sqlite3.h>

// core/Folders.h: one plain file name of a text (its header's origin codes clash with the
// shell's own in this file).
QString CleanFileName(const QString& text, const QString& fallback);

namespace {

constexpr int kBarsStandardNormal = 175;
constexpr int kBarsStandardServer = 128;
constexpr int kBarsIeToolbar = 203;
constexpr int kBarsMenuOpen = 375;

// The search of a run without an installed provider: the online state is the client's, the
// contents rows are the "Documents" rows the contents builders write into the definitions
// database (the same rows the search page and the form lookup read), and the result page is
// written by the online client in online mode, else by the local legal database.
class MainFrameBuiltInSearch final : public ISearchProvider
{
public:
    bool IsOnline() const override { return theNorvikWq.m_loggedIn; }
    // Counted on each call (a count over the in-memory database is cheap) while the connection is
    // free. A contents build writes its rows in one transaction that holds the connection; the
    // window's command update then takes the answer counted last instead of waiting for it.
    bool HasContents() const override
    {
        sqlite3* db = theConfig.m_DefinitionsDb.getHandle();
        if (!db)
            return false;
        sqlite3_mutex* connection = sqlite3_db_mutex(db);
        if (connection && sqlite3_mutex_try(connection) != SQLITE_OK)
            return m_hasContents;
        try {
            CDokuTbl table(db);
            m_hasContents = table.exists() && table.totalRecordCount() > 0;
        } catch (const std::exception& error) {
            TracePrint(u"Contents rows not read: %S", QByteArray(error.what()));
            m_hasContents = false;
        }
        if (connection)
            sqlite3_mutex_leave(connection);
        return m_hasContents;
    }
    int GetTextResults(const QString& text, int start, int& hits, const QString& resultPath) override
    {
        hits = 0;
        if (IsOnline()) {
            const int answer = theNorvikWq.GetTextResults(text, start, &hits, resultPath);
            // 35: the service found nothing.
            if (answer == 35)
                return kNoHit;
            return answer == 0 && hits == 0 ? kNoHit : answer;
        }
        int count = 0;
        if (theOffline.MakeSearchHtml(text, start, &count, resultPath) != 0)
            return -1;
        hits = count;
        return count == 0 ? kNoHit : kDone;
    }
    bool Reconnect() override { return theNorvikWq.Connect(true) == 0; }
    void ResultShown(QWidget* view, int hits, bool refreshed) override
    {
        CWebBrowserView::ShowResultPage(view, hits, refreshed);
    }

private:
    mutable bool m_hasContents = false; // the answer counted last
};

MainFrameBuiltInSearch& BarsBuiltInSearch()
{
    static MainFrameBuiltInSearch search;
    return search;
}

// The strip 212 of the task pane: the designer's pictures at their image numbers, 16 × 16 each.
QImage BarsTaskStrip()
{
    int count = 0;
    for (const PropertiesBarTask& task : CPropertiesBar::TaskTable())
        count = std::max(count, task.image + 1);
    QImage strip(16 * std::max(count, 1), 16, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    for (const PropertiesBarTask& task : CPropertiesBar::TaskTable())
        if (task.image >= 0)
            painter.drawPixmap(task.image * 16, 0, DesignerCommandIcon(task.command, 16).pixmap(16, 16));
    return strip;
}

// One look: the colours of the window, its buttons, the editing fields and the selection.
struct BarsLook
{
    int id;
    QRgb window, button, base, highlight, text, buttonText;
};

const BarsLook kBarsLooks[] = {
    {32826, 0xD4D0C8, 0xD4D0C8, 0xFFFFFF, 0x0A246A, 0x000000, 0x000000}, // Windows 2000
    {32827, 0xF0EEEA, 0xE8E6E1, 0xFFFFFF, 0x316AC5, 0x000000, 0x000000}, // Office XP
    {32828, 0xECE9D8, 0xE3E0CF, 0xFFFFFF, 0x316AC5, 0x000000, 0x000000}, // Windows XP
    {32829, 0xC3DAF9, 0xD6E6FB, 0xFFFFFF, 0xFFC76B, 0x000000, 0x000000}, // Office 2003
    {32830, 0xECE9D8, 0xF3F2EC, 0xFFFFFF, 0x3169C6, 0x000000, 0x000000}, // Visual Studio 2005
    {32831, 0xE9ECEE, 0xF0F3F5, 0xFFFFFF, 0x3399FF, 0x000000, 0x000000}, // Visual Studio 2008
    {32832, 0xBFD7F5, 0xDCE8F7, 0xFFFFFF, 0xFFD36B, 0x15428B, 0x15428B}, // Office 2007 blue
    {32833, 0x9B9B9B, 0xC4C4C4, 0xFFFFFF, 0xF2A93B, 0x000000, 0x000000}, // Office 2007 black
    {32834, 0xD8DCE4, 0xE8EBF0, 0xFFFFFF, 0xFFD36B, 0x2A2E34, 0x2A2E34}, // Office 2007 silver
    {32835, 0xC5DDE6, 0xDDEDF2, 0xFFFFFF, 0x5DA3C2, 0x1C3F4F, 0x1C3F4F}, // Office 2007 aqua
};

const BarsLook* BarsLookOf(int id)
{
    for (const BarsLook& look : kBarsLooks)
        if (look.id == id)
            return &look;
    return nullptr;
}

QPalette BarsPalette(const BarsLook& look)
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(look.window));
    palette.setColor(QPalette::WindowText, QColor(look.text));
    palette.setColor(QPalette::Button, QColor(look.button));
    palette.setColor(QPalette::ButtonText, QColor(look.buttonText));
    palette.setColor(QPalette::Base, QColor(look.base));
    palette.setColor(QPalette::AlternateBase, QColor(look.button));
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(look.highlight));
    const int lightness = QColor(look.highlight).lightness();
    palette.setColor(QPalette::HighlightedText, lightness > 150 ? Qt::black : Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(0xFFFFE1));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    return palette;
}

int BarsCommandOf(const QAction* action)
{
    return action ? action->data().toInt() : 0;
}

// The options of the bars' menu (131) in order; 32911 only in the document-server mode.
const int kBarsOptionsMenu[] = {32866, 32886, 32867, 33209, 32887, 32897, 33160,
                                33208, 33172, 33143, 33180, 33214, 33191, 33206, 32911};

} // namespace

// ---------------------------------------------------------------------------------------------
// Caption bar and properties pane

void CMainFrame::BuildCaptionAndProperties()
{
    // Caption bar (32816) above the documents: automatic height, no close box.
    m_captionDock = new QDockWidget(QStringLiteral("Fejléc"), this);
    m_captionDock->setObjectName(QStringLiteral("CaptionBar"));
    m_captionDock->setProperty("commandId", int(kCmdViewCaption));
    m_captionDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    m_captionDock->setTitleBarWidget(new QWidget(m_captionDock));
    m_captionDock->setAllowedAreas(Qt::TopDockWidgetArea);
    m_captionBar = new CMFCCaptionBarX(m_captionDock);
    m_captionDock->setWidget(m_captionBar);
    addDockWidget(Qt::TopDockWidgetArea, m_captionDock);
    connect(m_captionBar, &CMFCCaptionBarX::buttonCommand, this, [this](int id) { OnCmdMsg(id); });

    // Properties pane (32836), right, hidden; "PropertiesWidth" (default 200).
    m_propertiesDock = new CPropertiesBar(m_documentServer ? QStringLiteral("Tulajdonságok")
                                                           : QStringLiteral("A jogi képviselő adatai"),
                                          this);
    m_propertiesDock->setObjectName(QStringLiteral("PropertiesBar"));
    m_propertiesDock->setProperty("commandId", int(kCmdViewProperties));
    m_propertiesDock->SetMainWindow(this);
    m_propertiesDock->SetTaskImages(BarsTaskStrip());
    // The page window of the active form fills the grids and takes their reports.
    const auto activePage = [this]() -> QObject* {
        CKvrEditorView* view = ActiveFormView();
        return view ? view->PageWindow() : nullptr;
    };
    m_propertiesDock->SetOwnerFinder(activePage);
    m_propertiesDock->SetActivePageFinder(activePage);
    connect(m_propertiesDock, &CPropertiesBar::taskCommand, this, [this](int id) { OnCmdMsg(id); });
    connect(m_propertiesDock, &CPropertiesBar::structureSelectionChanged, this, &CMainFrame::ReactivateNavigationTab);
    addDockWidget(Qt::RightDockWidgetArea, m_propertiesDock);
    int propWidth = ProfileInt(QStringLiteral("PropertiesWidth"), 200);
    if (propWidth < 60 || propWidth > 2000)
        propWidth = 200;
    resizeDocks({m_propertiesDock}, {propWidth}, Qt::Horizontal);
    m_propertiesDock->hide();
}

QImage CMainFrame::CaptionPicture(int resourceId)
{
    // Drawn without smoothing on magenta, so that the bar can clear the magenta pixels.
    const bool online = resourceId == 364;
    QFont font(QStringLiteral("DejaVu Sans"), 9, QFont::Bold);
    font.setStyleStrategy(QFont::NoAntialias);
    const QString text = online ? QStringLiteral("Quillon · Új Norvik® online") : QStringLiteral("Quillon");
    const int width = QFontMetrics(font).horizontalAdvance(text) + 26;
    QImage image(width, 20, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(online ? QColor(0x3C, 0xB0, 0x4A) : QColor(0xDC, 0xE7, 0xF5));
    painter.drawEllipse(QRect(4, 6, 8, 8));
    painter.setFont(font);
    painter.setPen(QColor(0xF4, 0xF7, 0xFB));
    painter.drawText(QRect(18, 0, width - 18, 20), Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
}

void CMainFrame::UpdateCaptionAndSearchBox()
{
    CTraceScope scope(u"CMainFrame::UpdateCaptionAndSearchBox");
    ISearchProvider* search = SearchProvider();
    const bool online = search->IsOnline();
    if (m_captionBar) {
        m_captionBar->SetBitmap(CaptionPicture(online ? 364 : 363), QColor(255, 0, 255), CMFCCaptionBarX::ALIGN_RIGHT);
        m_captionBar->update();
    }
    CMFCMenuBarX* bar = MenuBarX();
    if (!bar)
        return;
    int width = 300;
    if (CKvrEditorApp* app = CKvrEditorApp::Instance())
        width = app->SearchBarWidth();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        width = std::min(300, screen->geometry().width() / 4);
    if (online)
        bar->EnableHelpCombobox(kCmdSearchText, QStringLiteral("Keresés az iratmintákban"), width);
    else if (search->HasContents())
        bar->EnableHelpCombobox(kCmdSearchText, QStringLiteral("Keresés a tartalomjegyzékben"), width);
    else
        bar->EnableHelpCombobox(0, QString(), width);
    if (CHelpComboBoxButtonX* box = bar->GetHelpCombobox())
        box->setEnabled(IsSearchEnabled());
}

// ---------------------------------------------------------------------------------------------
// Handlers installed at creation

void CMainFrame::InstallBarHandlers()
{
    // The menu bar and the toolbars offer the options menu on a right click.
    for (QWidget* bar : std::initializer_list<QWidget*>{menuBar(), m_standardBar, m_ieBar, m_designerBar}) {
        if (!bar)
            continue;
        bar->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(bar, &QWidget::customContextMenuRequested, this,
                [this, bar](const QPoint& pos) { OnToolbarContextMenu(bar->mapToGlobal(pos)); });
    }
    // The MDI tabs' menu: only what the tab groups allow for the tab clicked.
    InstallTabMenu(m_mdi);
    // The search box: its command, enabled with the command's rule.
    AddCommandTarget([this](int id) {
        if (id != kCmdSearchText)
            return false;
        if (IsSearchEnabled())
            OnSearchText();
        return true;
    });
    if (CMFCMenuBarX* bar = MenuBarX())
        connect(bar, &CMFCMenuBarX::helpComboCommand, this, [this](int id, const QString&) { OnCmdMsg(id); });
    if (QAction* search = Action(kCmdSearchText))
        connect(search, &QAction::changed, this, [this, search] {
            if (CMFCMenuBarX* bar = MenuBarX(); bar && bar->GetHelpCombobox())
                bar->GetHelpCombobox()->setEnabled(search->isEnabled());
        });
    // A bar rebuilt by the menu bar's reset, and a change of the active document's kind.
    class ResetFilter : public QObject
    {
    public:
        explicit ResetFilter(CMainFrame* frame) : QObject(frame), m_frame(frame) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            static const int reset = platform::RegisterNamedMessage(QStringLiteral("TOOLBAR_RESETTOOLBAR"));
            if (watched == m_frame && event->type() == platform::CNamedMessageEvent::EventType()
                && static_cast<platform::CNamedMessageEvent*>(event)->Message() == reset) {
                m_frame->OnToolbarReset(int(static_cast<platform::CNamedMessageEvent*>(event)->WParam()));
                return true;
            }
            return false;
        }

    private:
        CMainFrame* m_frame;
    };
    installEventFilter(new ResetFilter(this));
    if (CKvrEditorApp* app = CKvrEditorApp::Instance())
        connect(&app->Settings(), &CAppSettings::optionChanged, this, &CMainFrame::OnOptionChanged);
    // The designer's toolbox drops control types on the active form's page.
    if (auto* toolbox = qobject_cast<CMFCDraggedToolBar*>(m_designerBar)) {
        toolbox->SetOwnerFinder([this]() -> QWidget* {
            CKvrEditorView* view = ActiveFormView();
            return view ? view->PageWindow() : nullptr;
        });
        toolbox->SetIconProvider([](int resourceId) {
            for (int id : {32838, 32839, 32840, 32841, 32842, 32843, 32844, 32845, 32846, 33128})
                if (CMFCDraggedToolBar::DragIconResource(id) == resourceId)
                    return DesignerCommandIcon(id, 32).pixmap(32, 32);
            return QPixmap();
        });
    }
    OnToolbarReset(m_documentServer ? kBarsStandardServer : kBarsStandardNormal);
    OnToolbarReset(kBarsIeToolbar);
}

CMFCMenuBarX* CMainFrame::MenuBarX() const
{
    return qobject_cast<CMFCMenuBarX*>(menuWidget());
}

// ---------------------------------------------------------------------------------------------
// Toolbar resets

std::vector<int> CMainFrame::ToolbarRemovals(int resourceId, bool metaOn, int activeTemplate)
{
    std::vector<int> removed;
    const bool standard = resourceId == kBarsStandardServer || resourceId == kBarsStandardNormal;
    if (standard) {
        if (!metaOn)
            removed.push_back(33163);
        removed.push_back(32913);
        if (activeTemplate == kTplSzerzodesminta || activeTemplate == kTplNonprofit) {
            removed.insert(removed.end(), {33140, 33141, 33129, 33130, 32880});
            if (activeTemplate == kTplNonprofit)
                removed.insert(removed.end(), {32881, 33132, 33183, 33184});
        } else if (activeTemplate == kTplForm || activeTemplate == kTplWeb || activeTemplate == kTplWebChild) {
            removed.insert(removed.end(), {33129, 33130, 33142});
        }
    }
    // The search box lives on the menu bar.
    if (standard || resourceId == kBarsIeToolbar)
        removed.push_back(kCmdSearchText);
    return removed;
}

int CMainFrame::OnToolbarReset(int resourceId)
{
    CTraceScope scope(u"CMainFrame::OnToolbarReset", u"Params: %d", resourceId);
    const bool standard = resourceId == kBarsStandardServer || resourceId == kBarsStandardNormal;
    QToolBar* bar = standard ? m_standardBar : resourceId == kBarsIeToolbar ? m_ieBar : nullptr;
    if (!bar)
        return 0;
    CKvrEditorApp* app = CKvrEditorApp::Instance();
    const bool metaOn = app && app->Settings().Flag(CAppSettings::optMetaAdatok);
    CChildFrame* child = ActiveChild();
    const std::vector<int> removed = ToolbarRemovals(resourceId, metaOn, child ? child->TemplateId() : 0);

    // The bar's full button list: what it holds now, with the buttons removed earlier at their
    // places (a button added later by another component keeps its place after its neighbour).
    std::vector<QPointer<QAction>>& full = m_barActions[bar];
    full.erase(std::remove_if(full.begin(), full.end(), [](const QPointer<QAction>& a) { return a.isNull(); }),
               full.end());
    QAction* previous = nullptr;
    for (QAction* action : bar->actions()) {
        auto here = std::find(full.begin(), full.end(), action);
        if (here == full.end()) {
            auto after = previous ? std::find(full.begin(), full.end(), previous) : full.end();
            here = full.insert(after == full.end() ? (previous ? full.end() : full.begin()) : after + 1, action);
        }
        previous = action;
    }
    // Plain buttons come and go; the boxes (zoom, lawyer) stay where they are.
    for (QAction* action : bar->actions())
        if (!qobject_cast<QWidgetAction*>(action))
            bar->removeAction(action);
    QAction* before = nullptr;
    for (auto it = full.rbegin(); it != full.rend(); ++it) {
        QAction* action = it->data();
        if (qobject_cast<QWidgetAction*>(action)) {
            before = action;
            continue;
        }
        const int id = BarsCommandOf(action);
        if (id != 0 && std::find(removed.begin(), removed.end(), id) != removed.end())
            continue;
        bar->insertAction(before, action);
        before = action;
    }
    // The buttons made anew start hidden and only the bar's layout shows them. It asks to be laid
    // out again only when it was laid out since its last change, and a change made while the bar
    // was hidden (another window's kind hides it) leaves it waiting: a bar in view is laid out now,
    // a hidden one when it is shown.
    if (QLayout* layout = bar->layout()) {
        layout->invalidate();
        if (bar->isVisible())
            layout->activate();
    }
    // "Megnyitás" is a menu button with the open menu (375).
    if (QAction* open = Action(kCmdFileOpen)) {
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(open))) {
            auto* menu = bar->findChild<QMenu*>(QStringLiteral("Menu%1").arg(kBarsMenuOpen));
            if (!menu) {
                menu = new QMenu(bar);
                menu->setObjectName(QStringLiteral("Menu%1").arg(kBarsMenuOpen));
                menu->addAction(open);
                if (QAction* sarnet = Action(kCmdFileOpenSarnet))
                    menu->addAction(sarnet);
                if (m_recentMenu) {
                    menu->addSeparator();
                    menu->addMenu(m_recentMenu);
                }
            }
            button->setMenu(menu);
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
    // The zoom box shows the stored level (an unknown one becomes "100%").
    if (standard && m_zoomCombo) {
        platform::CProfileStore* profile = Profile();
        const QString stored = profile ? profile->GetProfileString(CAppSettings::Section(), QStringLiteral("Zoom"),
                                                                   QStringLiteral("100%"))
                                       : QStringLiteral("100%");
        if (m_zoomCombo->currentText() != stored)
            SetZoomText(stored);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Menus

void CMainFrame::ResetBarsForActiveChild()
{
    if (!m_created)
        return;
    OnToolbarReset(m_documentServer ? kBarsStandardServer : kBarsStandardNormal);
    OnToolbarReset(kBarsIeToolbar);
    if (QAction* read = Action(33132)) {
        const QString tip = GetMessageString(33132);
        read->setStatusTip(tip.isEmpty() ? read->text().remove(u'&') : tip);
    }
}

QMenu* CMainFrame::MakeOptionsMenu(QWidget* parent) const
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("Menu131"));
    for (int id : kBarsOptionsMenu) {
        if (id == kCmdDesignerMode && !m_documentServer)
            continue;
        if (id == kCmdLoadMemberNames) {
            const CChildFrame* child = ActiveChild();
            if (!child || (child->TemplateId() != kTplSzerzodesminta && child->TemplateId() != kTplNonprofit))
                continue;
        }
        if (QAction* action = Action(id))
            menu->addAction(action);
    }
    return menu;
}

void CMainFrame::OnToolbarContextMenu(const QPoint& screen)
{
    CTraceScope scope(u"CMainFrame::OnToolbarContextMenu", u"Params: x=%d y=%d", screen.x(), screen.y());
    UpdateCommandUI();
    std::unique_ptr<QMenu> menu(MakeOptionsMenu(this));
    menu->exec(screen);
}

QMenu* CMainFrame::MakeMDITabContextMenu(bool allowVertical, bool allowNext, bool allowPrevious, bool dockable,
                                         bool dropped) const
{
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("Menu%1").arg(dropped ? 379 : 378));
    const struct
    {
        int id;
        bool shown;
    } items[] = {
        {33195, dockable},
        {33196, false}, // a new horizontal group is never offered
        {33197, allowVertical},
        {33198, allowNext},
        {33199, allowPrevious},
    };
    for (const auto& item : items)
        if (item.shown)
            if (QAction* action = Action(item.id))
                menu->addAction(action);
    if (menu->actions().isEmpty())
        return nullptr;
    return menu.release();
}

QString CMainFrame::GetMessageString(int id) const
{
    CChildFrame* child = ActiveChild();
    if (id == 33132 && child && child->TemplateId() == kTplSzerzodesminta)
        return QStringLiteral("Adatbeolvasás cégnyomtatványból");
    return {};
}

void CMainFrame::ReactivateNavigationTab()
{
    if (!m_navTabs)
        return;
    QWidget* current = m_navTabs->currentWidget();
    if (!current)
        return;
    for (CChildFrame* child : Children()) {
        int tabId = child->NavigationTabId();
        if (auto* form = dynamic_cast<CKvrEditorDoc*>(child->Document()); form && form->m_nShortcutsPage >= 0)
            tabId = form->m_nShortcutsPage;
        auto it = m_navPages.find(tabId);
        if (tabId >= 0 && it != m_navPages.end() && it->second == current) {
            if (ActiveChild() != child)
                ActivateChild(child);
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Looks

void CMainFrame::OnAppLook(int id)
{
    platform::CWaitCursorScope wait;
    // An unknown look is the Office 2007 look with the style it had (black when none).
    int look = id;
    if (!BarsLookOf(look))
        look = (m_appLook >= 32832 && m_appLook <= 32835) ? m_appLook : 32833;
    m_appLook = look;
    if (QAction* a = Action(m_appLook))
        a->setChecked(true);
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(fusion);
        QApplication::setPalette(BarsPalette(*BarsLookOf(m_appLook)));
        // The whole frame with its children is drawn again.
        update();
        for (QWidget* widget : findChildren<QWidget*>())
            widget->update();
    }
    if (platform::CProfileStore* profile = Profile())
        if (profile->GetProfileInt(CAppSettings::Section(), QStringLiteral("ApplicationLook"), 0) != m_appLook)
            profile->WriteProfileInt(CAppSettings::Section(), QStringLiteral("ApplicationLook"), m_appLook);
}

// ---------------------------------------------------------------------------------------------
// Search

void CMainFrame::SetSearchProvider(ISearchProvider* provider)
{
    m_searchProvider = provider;
}

ISearchProvider* CMainFrame::SearchProvider() const
{
    return m_searchProvider ? m_searchProvider : &BarsBuiltInSearch();
}

bool CMainFrame::IsSearchEnabled() const
{
    return SearchProvider()->HasContents();
}

QString CMainFrame::SearchResultPath(const QString& text, bool online)
{
    const QString folder = WorkingFolder();
    if (folder.isEmpty())
        return {};
    QString words = text;
    words.replace(u' ', u'_');
    const QString suffix = QStringLiteral("_%1.html").arg(online ? 1 : 0);
    // The text becomes part of one plain file name: nothing in it names a folder.
    QString name = CleanFileName(QStringLiteral("search_") + words + suffix, QStringLiteral("search") + suffix);
    // A file name holds at most 255 bytes: the text is shortened, never the ending.
    while (name.toUtf8().size() > 255 && name.size() > suffix.size() + 7) {
        qsizetype cut = name.size() - suffix.size() - 1;
        if (cut > 0 && name.at(cut).isLowSurrogate() && name.at(cut - 1).isHighSurrogate())
            name.remove(cut - 1, 2);
        else
            name.remove(cut, 1);
    }
    return folder + name;
}

void CMainFrame::OnSearchText()
{
    CTraceScope scope(u"CMainFrame::OnSearchText");
    CMFCMenuBarX* bar = MenuBarX();
    CHelpComboBoxButtonX* box = bar ? bar->GetHelpCombobox() : nullptr;
    if (!box)
        return;
    const QString text = box->PromptEdit() ? box->PromptEdit()->GetWindowText().trimmed() : box->currentText().trimmed();
    if (text.isEmpty())
        return;
    // The history keeps one entry of a text, the latest at the top; the box is emptied.
    const int old = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (old >= 0)
        box->removeItem(old);
    box->insertItem(0, text);
    if (CXEditPrompt* edit = box->PromptEdit())
        edit->SetWindowText(QString());
    else
        box->setEditText(QString());

    ISearchProvider* search = SearchProvider();
    const bool online = search->IsOnline();
    const QString path = SearchResultPath(text, online);
    if (path.isEmpty())
        return;
    const bool existed = QFileInfo::exists(path);
    int hits = 0;
    int answer = search->GetTextResults(text, 0, hits, path);
    if (answer == ISearchProvider::kSessionInvalid) {
        if (!search->Reconnect())
            return;
        answer = search->GetTextResults(text, 0, hits, path);
    }
    if (answer == ISearchProvider::kNoHit) {
        ShowErrorBox(QStringLiteral("A keresett kifejezés nem található!"), text);
        return;
    }
    if (answer != ISearchProvider::kDone)
        return;
    if (existed)
        for (CChildFrame* child : Children())
            if (child->Document() && child->Document()->GetPathName() == path) {
                ActivateChild(child);
                search->ResultShown(child->ViewWidget(), hits, true);
                return;
            }
    platform::CDocument* doc = FileOpen(path, text, eDocOriginSystem);
    if (!doc)
        return;
    for (CChildFrame* child : Children())
        if (child->Document() == doc)
            search->ResultShown(child->ViewWidget(), hits, false);
}
