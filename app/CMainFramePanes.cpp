// The main frame's panes: the navigation bar (its stacked page captions and pages), the caption
// bar's text, the frame titles, and which bars and panes show for the active child's kind.
#include "app/CMainFrame.h"

#include "app/CMainFrameDocPage.h"
#include "core/Trace.h"
#include "document/KvrEditorDoc.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "platform/Document.h"
#include "platform/NamedMessages.h"
#include "widgets/CMFCCaptionBarX.h"
#include "widgets/CMFCPropertyGridCtrlX.h"
#include "widgets/CPropertiesBar.h"

#include <algorithm>
#include <utility>

#include <QDockWidget>
#include <QTabWidget>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolTip>

namespace {

// The navigation bar's page captions share the narrow pane's width equally, so every caption keeps its
// start in view (the tab bar would otherwise give the first caption most of the room).
// The navigation bar's page captions, stacked as full-width buttons below the page (as the classic
// navigation bar shows them): the pane is narrow, and side by side each caption would get only a
// share of its width ("Kitöltött dokumentumok" next to "Oldal térkép" both ended cut off).
class CMainFrameNavTabBar : public QTabBar
{
public:
    explicit CMainFrameNavTabBar(QWidget* parent) : QTabBar(parent) { setMouseTracking(true); }

    int RowHeight() const { return fontMetrics().height() + 10; }
    // The row under a point of the bar, -1 for none.
    int RowAt(const QPoint& pos) const
    {
        if (pos.x() < 0 || pos.x() >= width() || pos.y() < 0)
            return -1;
        const int row = pos.y() / RowHeight();
        return row < count() ? row : -1;
    }
    QRect RowRect(int index) const { return QRect(0, index * RowHeight(), width(), RowHeight()); }

    QSize sizeHint() const override
    {
        int w = 40;
        for (int i = 0; i < count(); ++i)
            w = std::max(w, fontMetrics().horizontalAdvance(tabText(i)) + 24);
        return QSize(w, count() * RowHeight());
    }
    QSize minimumSizeHint() const override { return QSize(40, count() * RowHeight()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (int i = 0; i < count(); ++i) {
            QStyleOptionButton option;
            option.initFrom(this);
            option.rect = RowRect(i);
            option.state &= ~(QStyle::State_MouseOver | QStyle::State_HasFocus);
            if (!isTabEnabled(i))
                option.state &= ~QStyle::State_Enabled;
            if (i == currentIndex())
                option.state |= QStyle::State_On | QStyle::State_Sunken;
            else
                option.state |= QStyle::State_Raised;
            if (i == m_hover)
                option.state |= QStyle::State_MouseOver;
            style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
            QFont font = this->font();
            font.setBold(i == currentIndex());
            painter.setFont(font);
            const QRect textRect = option.rect.adjusted(6, 0, -6, 0);
            const QString text = QFontMetrics(font).elidedText(tabText(i), Qt::ElideRight, textRect.width());
            style()->drawItemText(&painter, textRect, Qt::AlignCenter, option.palette, isTabEnabled(i), text,
                                  QPalette::ButtonText);
            if (i == currentIndex() && hasFocus()) {
                QStyleOptionFocusRect focus;
                focus.initFrom(this);
                focus.rect = option.rect.adjusted(3, 3, -3, -3);
                style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
            }
        }
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        const int row = RowAt(event->position().toPoint());
        if (event->button() == Qt::LeftButton && row >= 0 && isTabEnabled(row))
            setCurrentIndex(row);
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    // The rows stand one under the other: Up and Down move between them too.
    void keyPressEvent(QKeyEvent* event) override
    {
        const int step = event->key() == Qt::Key_Up ? -1 : event->key() == Qt::Key_Down ? 1 : 0;
        if (step == 0) {
            QTabBar::keyPressEvent(event);
            return;
        }
        for (int i = currentIndex() + step; i >= 0 && i < count(); i += step) {
            if (isTabEnabled(i)) {
                setCurrentIndex(i);
                break;
            }
        }
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const int row = RowAt(event->position().toPoint());
        if (row != m_hover) {
            m_hover = row;
            update();
        }
        event->accept();
    }
    void leaveEvent(QEvent*) override
    {
        m_hover = -1;
        update();
    }
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const int row = RowAt(help->pos());
            if (row >= 0 && !tabToolTip(row).isEmpty())
                QToolTip::showText(help->globalPos(), tabToolTip(row), this, RowRect(row));
            else
                QToolTip::hideText();
            return true;
        }
        return QTabBar::event(event);
    }

private:
    int m_hover = -1;
};

class CMainFrameNavTabs : public QTabWidget
{
public:
    explicit CMainFrameNavTabs(QWidget* parent) : QTabWidget(parent) { setTabBar(new CMainFrameNavTabBar(this)); }
};

} // namespace

void CMainFrame::BuildPanes()
{
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    // Navigation bar (32817), left, "OutlookBarWidth" (default 180).
    m_navDock = new QDockWidget(QStringLiteral("Navigációs pult"), this);
    m_navDock->setObjectName(QStringLiteral("NavigationBar"));
    m_navDock->setProperty("commandId", int(kCmdViewNavigation));
    m_navDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    m_navTabs = new CMainFrameNavTabs(m_navDock);
    m_navTabs->setObjectName(QStringLiteral("OutlookBar"));
    m_navTabs->setTabPosition(QTabWidget::South);
    m_navTabs->setDocumentMode(true);
    // The captions stand one under the other across the pane's width (CMainFrameNavTabBar); one too
    // long even for that is shortened with "…" and is whole in the tooltip.
    m_navTabs->setElideMode(Qt::ElideRight);
    m_navTabs->setUsesScrollButtons(false);
    m_navDock->setWidget(m_navTabs);
    // The navigation bar and the documents' windows follow each other (CMainFrameDocPage.cpp).
    connect(m_navTabs, &QTabWidget::currentChanged, this, &CMainFrame::OnNavigationTabChanged);
    addDockWidget(Qt::LeftDockWidgetArea, m_navDock);
    int navWidth = ProfileInt(QStringLiteral("OutlookBarWidth"), 180);
    if (navWidth < 60 || navWidth > 2000)
        navWidth = 180;
    resizeDocks({m_navDock}, {navWidth}, Qt::Horizontal);
    // The first page: the own and the common documents folders.
    if (!CreateDocumentsPage()) {
        delete m_navDock;
        m_navDock = nullptr;
        return;
    }

    // The caption bar above the documents and the properties pane at the right.
    BuildCaptionAndProperties();
}

QWidget* CMainFrame::PropertiesHost() const
{
    return m_propertiesDock;
}

// ---------------------------------------------------------------------------------------------
// Navigation and caption bars

int CMainFrame::AddShortcutsBarPage(QWidget* page, const QString& caption, const QIcon& icon)
{
    if (!m_navTabs || !page)
        return -1;
    const int id = m_nextNavTabId++;
    page->setProperty("navTabId", id);
    // A new page is shown without activating a window: its document's window comes next.
    const bool syncing = std::exchange(m_tabSyncing, true);
    const int index = m_navTabs->addTab(page, icon, caption);
    m_navTabs->setTabToolTip(index, caption);
    m_navTabs->setCurrentIndex(index);
    m_tabSyncing = syncing;
    m_navPages[id] = page;
    return id;
}

void CMainFrame::RemoveShortcutsBarPage(int tabId)
{
    auto it = m_navPages.find(tabId);
    if (!m_navTabs || it == m_navPages.end())
        return;
    const int index = m_navTabs->indexOf(it->second);
    // A page leaving (its document closes) activates no other window.
    const bool syncing = std::exchange(m_tabSyncing, true);
    if (index >= 0)
        m_navTabs->removeTab(index);
    m_tabSyncing = syncing;
    m_navPages.erase(it);
}

void CMainFrame::SetShortcutsBarPageLabel(int tabId, const QString& label)
{
    auto it = m_navPages.find(tabId);
    if (!m_navTabs || it == m_navPages.end())
        return;
    const int index = m_navTabs->indexOf(it->second);
    if (index >= 0) {
        m_navTabs->setTabText(index, label);
        m_navTabs->setTabToolTip(index, label);
    }
}

void CMainFrame::OnOutlookBarShortcut(int id)
{
    CTraceScope scope(u"CMainFrame::OnOutlookBarShortcut", u"Params: %d", id);
    // Only a form in front takes a page command; its page window turns it into a page change
    // (by page id, or by index in the designer and in older documents).
    CChildFrame* child = ActiveChild();
    if (!child || child->TemplateId() != kTplForm)
        return;
    CKvrEditorView* view = ActiveFormView();
    CKvrEditorPageDlg* page = view && view->GetDocument() ? view->PageWindow() : nullptr;
    if (!page)
        return;
    platform::PostNamedMessage(page, CKvrEditorPageDlg::ChangePageThrowIdMessage(), std::uintptr_t(id), 0);
}

void CMainFrame::SetTextAndRedraw(const QString& text, int alignment)
{
    if (!m_captionBar)
        return;
    // The text is no longer a form view's own (a form view writing it takes it back after this).
    CKvrEditorView::ReleaseCaption();
    const auto align = Qt::Alignment(alignment);
    m_captionBar->SetTextAndRedraw(text, (align & Qt::AlignLeft)    ? CMFCCaptionBarX::ALIGN_LEFT
                                         : (align & Qt::AlignRight) ? CMFCCaptionBarX::ALIGN_RIGHT
                                                                    : CMFCCaptionBarX::ALIGN_CENTER);
}

void CMainFrame::UpdateFrameTitles()
{
    for (CChildFrame* child : Children()) {
        auto* form = dynamic_cast<CKvrEditorDoc*>(child->Document());
        if (child->TemplateId() != kTplForm || !form || form->GetTitle().isEmpty()
            || child->windowTitle() == form->GetTitle())
            continue;
        child->setWindowTitle(form->GetTitle());
    }
    CChildFrame* active = ActiveChild();
    const QString title = active && !active->windowTitle().isEmpty()
        ? active->windowTitle() + QStringLiteral(" - ") + m_title
        : m_title;
    if (windowTitle() != title)
        setWindowTitle(title);
}

QString CMainFrame::CaptionText() const
{
    return m_captionBar ? m_captionBar->GetText() : QString();
}

int CMainFrame::PaneKindOf(const CChildFrame* child)
{
    if (!child || !child->Document())
        return eDocExtNone;
    // A block document keeps its own bars whatever its path: an export to Word or RTF gives it
    // the exported file's path, and it is still the contract or form the window shows.
    if (child->TemplateId() == kTplSzerzodesminta)
        return eDocExtSzerzodesminta;
    if (child->TemplateId() == kTplNonprofit)
        return eDocExtNonprofitNyomtatvany;
    const QString path = child->Document()->GetPathName();
    const QString head = path.left(6).toLower();
    if (head.startsWith(QStringLiteral("www.")) || head.startsWith(QStringLiteral("http:")) ||
        head.startsWith(QStringLiteral("https:")))
        return eDocExtHtm;
    int kind = eDocExtNone;
    const int dot = path.lastIndexOf(u'.');
    const int slash = path.lastIndexOf(u'/');
    if (dot > slash)
        LookupDocExt(path.mid(dot + 1).toLower(), kind);
    return kind;
}

void CMainFrame::UpdatePanesForActiveChild(CChildFrame* child, bool force)
{
    if (!m_created)
        return;
    if (m_lastChildSet && m_lastChild.data() == static_cast<QMdiSubWindow*>(child) && !force)
        return;
    ++m_paneUpdates;
    m_lastChild = child;
    m_lastChildSet = true;
    m_lastNoNav = child && child->NoNavigationBar();
    m_lastPreview = child && child->m_bInPrintPreview;
    int kind = PaneKindOf(child);
    // An XML file shown in the web view has the web pages' bars.
    if (kind == eDocExtXml && child && (child->TemplateId() == kTplWeb || child->TemplateId() == kTplWebChild))
        kind = eDocExtHtm;
    m_panesSettled = false;
    setUpdatesEnabled(false);

    // Each bar's own state is compared, not isVisible(): before the frame is first shown (the
    // call at start-up, after the saved layout was restored) every bar reads as not visible, and
    // a bar the layout had shown would stay up.
    const bool propertiesWanted = g_bDesignerMode && m_documentServer;
    if (m_propertiesDock->isHidden() == propertiesWanted) {
        m_propertiesDock->setVisible(propertiesWanted);
        // Shown, the pane is wide enough for both columns of its grid ("Tulajdonság", "Érték"
        // and their longer rows) to stand whole.
        const QFontMetrics metrics(m_propertiesDock->font());
        const int wanted = std::max(300, 2 * (metrics.horizontalAdvance(QStringLiteral("Alapértelmezett érték")) + 24));
        if (propertiesWanted && m_propertiesDock->width() < wanted)
            resizeDocks({m_propertiesDock}, {wanted}, Qt::Horizontal);
    }

    auto setShown = [](QWidget* w, bool shown) {
        if (w && w->isHidden() == shown)
            w->setVisible(shown);
    };
    const bool word = IsWordDocKind(kind);
    if (word) {
        // No program is embedded in place of the frame's menus: they stay, and the Word view's
        // own toolbar stands for the bars.
        setShown(m_standardBar, false);
        setShown(m_ieBar, false);
        setShown(m_designerBar, false);
    } else if (kind == eDocExtPdf) {
        setShown(m_standardBar, false);
        setShown(m_ieBar, false);
    } else if (kind == eDocExtHtm || kind == eDocExtHtml || kind == eDocExtMht) {
        setShown(menuBar(), true);
        setShown(m_standardBar, false);
        setShown(m_ieBar, m_toolbarWanted);
    } else if (kind == eDocExtMdb) {
        // unchanged
    } else {
        setShown(menuBar(), true);
        setShown(m_captionDock, true);
        setShown(statusBar(), m_statusWanted);
        setShown(m_standardBar, m_toolbarWanted);
        setShown(m_ieBar, false);
        setShown(m_designerBar, m_toolbarWanted && g_bDesignerMode);
        SelectNavigationTabOf(child);
    }
    if (word || kind == eDocExtPdf || (kind >= eDocExtHtm && kind <= eDocExtMht)) {
        if (m_navTabs->count() > 0)
            m_navTabs->setCurrentIndex(0);
    }
    if (kind != eDocExtMdb)
        setShown(m_navDock, !(child && child->NoNavigationBar()) && m_navigationWanted);

    setUpdatesEnabled(true);
    m_panesSettled = true;
}

void CMainFrame::ShowPropertiesBar(bool show)
{
    CTraceScope scope(u"CMainFrame::ShowPropertiesBar", u"Params: %s",
                      show ? QStringLiteral("true") : QStringLiteral("false"));
    if (!m_propertiesDock || show == m_propertiesDock->isVisible())
        return;
    m_propertiesDock->setVisible(show && m_documentServer);
}

void CMainFrame::ShowInspectedProperties()
{
    if (!m_propertiesDock || !m_documentServer)
        return;
    ShowPropertiesBar(true);
    // The pane may stand on another tab, or behind another pane of its dock area: the rows just
    // filled would stay hidden.
    m_propertiesDock->Tabs()->setCurrentWidget(m_propertiesDock->Grid());
    m_propertiesDock->raise();
}
