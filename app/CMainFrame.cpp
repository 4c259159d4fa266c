// The main frame: construction, creation (the bars, panes and workers' messages put together), the
// profile, the working folder, closing and the saved layout. Each other concern has a file of its
// own beside this one (CMainFrameMenus.cpp, CMainFrameCommands.cpp, CMainFrameChildren.cpp, …).
#include "app/CMainFrame.h"

#include "app/CAppSettings.h"
#include "app/CCommandLine.h"
#include "app/CKvrEditorApp.h"
#include "app/CMainFrameDocPage.h"
#include "app/CMainFrameInternal.h"
#include "app/MainFrameFolders.h"
#include "core/RunFolderSweep.h"
#include "core/Trace.h"
#include "document/FormDocShell.h"
#include "document/KvrEditorDoc.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorView.h"
#include "platform/AppServices.h"
#include "platform/Document.h"
#include "platform/NamedMessages.h"
#include "platform/ProfileStore.h"
#include "widgets/CMFCPropertyGridCtrlX.h"
#include "widgets/CPropertiesBar.h"

#include <cmath>
#include <unistd.h>
#include <memory>
#include <vector>

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

namespace {

CMainFrame* g_mainFrameInstance = nullptr;

} // namespace

CMainFrame::CMainFrame(const QString& title, bool documentServer, QWidget* parent)
    : QMainWindow(parent), m_documentServer(documentServer), m_title(title)
{
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(title);
    QMdiArea* area = MainFrameMakeDocumentsArea(this);
    area->setObjectName(QStringLiteral("MdiArea"));
    area->setViewMode(QMdiArea::TabbedView);
    area->setTabsClosable(true);
    area->setTabsMovable(true);
    area->setDocumentMode(true);
    area->setTabPosition(QTabWidget::North);
    // Every window of a group stays maximised (CMainFrameTabGroups.cpp): the area does not
    // restore the window left when another one comes to the front.
    area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    m_mdi = area;
    // The tab groups: the first always, a second beside it while a child is placed there.
    auto* groups = new QSplitter(Qt::Horizontal, this);
    groups->setObjectName(QStringLiteral("TabGroups"));
    groups->setChildrenCollapsible(false);
    groups->addWidget(area);
    setCentralWidget(groups);
    m_backColor = palette().color(QPalette::Mid);
    resize(1024, 720);
    g_mainFrameInstance = this;
    ConnectTabGroup(area);
    // A click into a child of the other group makes that child the active one, also when it is
    // the active window of its group already (its group then says nothing).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { OnFocusChanged(now); });
    // Only the active form view writes its page on the caption bar when the frame is activated.
    QPointer<CMainFrame> frameOfViews(this);
    CKvrEditorView::SetActiveViewQuery([frameOfViews]() -> const CKvrEditorView* {
        return frameOfViews ? frameOfViews->ActiveFormView() : nullptr;
    });
    // The reasons of focus changes and the presses on the groups' tabs (eventFilter).
    qApp->installEventFilter(this);
    // The program active again: the groups activated their front windows of their own accord,
    // the active child is put back (after the focus Qt restores).
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            ScheduleActiveChildRestore();
    });
    // Form documents show in the page window's view.
    m_viewFactories[kTplForm] = [](CChildFrame* child) -> QWidget* {
        auto* form = dynamic_cast<CKvrEditorDoc*>(child->Document());
        return form ? new CKvrEditorView(form) : nullptr;
    };
    m_formDocShell = MainFrameMakeFormDocShell(this);
    SetFormDocShell(m_formDocShell.get());
    // The open and save routes start in the configuration's documents folders.
    MainFrameInstallDocumentRoots(true);
}

CKvrEditorView* CMainFrame::ActiveFormView() const
{
    CChildFrame* child = ActiveChild();
    return child ? qobject_cast<CKvrEditorView*>(child->ViewWidget()) : nullptr;
}

CMainFrame::~CMainFrame()
{
    disconnect(qApp, nullptr, this, nullptr);
    SaveDocumentsPage(true);
    if (FormDocShell() == m_formDocShell.get()) {
        SetFormDocShell(nullptr);
        MainFrameInstallDocumentRoots(false);
    }
    auto& messages = platform::CMainThreadMessages::Instance();
    for (int cookie : m_messageCookies)
        messages.Unsubscribe(cookie);
    // The views' caption hook reaches this frame: it goes first.
    if (g_mainFrameInstance == this) {
        g_mainFrameInstance = nullptr;
        CKvrEditorView::SetCaptionHook({});
        CKvrEditorView::SetActiveViewQuery({});
    }
    // The documents go before the frame's members they may reach: the open ones and those closed
    // but not yet deleted (a close deletes its window later, after the event loop may have ended).
    for (CChildFrame* child : findChildren<CChildFrame*>()) {
        child->SetCloseWithoutAsking(true);
        delete child;
    }
}

CMainFrame* CMainFrame::Instance()
{
    return g_mainFrameInstance;
}

platform::CProfileStore* CMainFrame::Profile() const
{
    if (CKvrEditorApp* app = CKvrEditorApp::Instance())
        return &app->Profile();
    if (platform::IAppServices* services = platform::AppServices())
        return &services->Profile();
    return nullptr;
}

int CMainFrame::ProfileInt(const QString& key, int def) const
{
    platform::CProfileStore* profile = Profile();
    return profile ? profile->GetProfileInt(MainFrameSection(), key, def) : def;
}

bool CMainFrame::OnCreate()
{
    CTraceScope scope(u"CMainFrame::OnCreate");
    if (m_created)
        return true;
    m_created = true;
    BuildMenus();
    BuildToolbars();
    // Status bar: the message pane and three lock panes, left empty (no lock state on Linux).
    QStatusBar* status = statusBar();
    status->setObjectName(QStringLiteral("StatusBar"));
    for (const char16_t* name : {u"CapsPane", u"NumPane", u"ScrollPane"}) {
        auto* pane = new QLabel(status);
        pane->setObjectName(QString::fromUtf16(name));
        pane->setMinimumWidth(name[0] == u'C' ? 100 : 40);
        status->addPermanentWidget(pane);
    }
    BuildPanes();
    if (!m_navDock || !m_captionDock || !m_propertiesDock)
        return false;

    // Background: the built-in picture centred, the colour of its top-left pixel around it.
    m_tile = false;
    SetBkImage();
    if (!m_bkImage.isNull())
        SetBackColor(m_bkImage.pixelColor(0, 0));

    platform::CProfileStore* profile = Profile();
    int look = ProfileInt(QStringLiteral("ApplicationLook"), 32833);
    OnAppLook(look);
    // The DPI and the pixel length of 300 HIMETRIC units (3 mm) are read once for the pages.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        static bool dpiRead = false;
        if (!dpiRead) {
            dpiRead = true;
            // The page margin and shadow of the views: 300 HIMETRIC (3 mm) in screen pixels.
            const int px = int(std::lround(screen->logicalDotsPerInchY() * 300.0 / 2540.0));
            g_nPageMargin = px;
            if (g_nPageShadow == 0)
                g_nPageShadow = px;
            TracePrint(u"DPI=%d, 300 HIMETRIC=%d px", int(screen->logicalDotsPerInchY()), px);
        }
    }
    // The stored layout is applied unless a clean start was asked for or the program was started
    // for automation; a foreign or damaged state is ignored by restoreState.
    const bool automation = CKvrEditorApp::Instance() && CKvrEditorApp::Instance()->CmdInfo().runAutomation;
    if (profile && !automation && profile->GetProfileInt(MainFrameSection(), QStringLiteral("CleanState"), 1) == 0) {
        QByteArray state;
        if (profile->GetProfileBinary(MainFrameSection(), QStringLiteral("DockState"), state) && !state.isEmpty()) {
            if (!restoreState(state, 3))
                TracePrint(u"DockState ignored");
        }
    }
    m_propertiesDock->hide();

    // Messages of the workers.
    auto& messages = platform::CMainThreadMessages::Instance();
    QPointer<CMainFrame> self(this);
    m_messageCookies.push_back(messages.Subscribe(platform::RegisterNamedMessage(QStringLiteral("RM_OPENTARTALOMJEGYZEK")),
                                                  [self](std::uintptr_t report, std::intptr_t fromWorker) {
                                                      if (!self)
                                                          return;
                                                      // The worker's contents rows are written now:
                                                      // the search box follows them.
                                                      if (fromWorker == 1)
                                                          self->UpdateCaptionAndSearchBox();
                                                      // The start-up worker reports whether the
                                                      // page exists (bit 0).
                                                      if (fromWorker == 1 && !(report & 1))
                                                          return;
                                                      self->m_contentsKnown = true;
                                                      self->OnOpenContents();
                                                  }));
    m_messageCookies.push_back(messages.Subscribe(platform::RegisterNamedMessage(QStringLiteral("RM_REFRESHTREE")),
                                                  [self](std::uintptr_t wParam, std::intptr_t) {
                                                      if (self)
                                                          self->OnRefreshTreeMessage(int(std::intptr_t(wParam)));
                                                  }));
    // The form views put their page caption on the caption bar instead of their own strip.
    CKvrEditorView::SetCaptionHook([self](const QString& text) {
        if (self)
            self->SetTextAndRedraw(text, Qt::AlignHCenter);
    });
    InstallBarHandlers();
    UpdatePanesForActiveChild(nullptr, true);
    UpdateCommandUI();
    UpdateCaptionAndSearchBox();
    // The update rules run when the program is idle, as the framework's idle update does.
    auto* idle = new QTimer(this);
    idle->setInterval(250);
    connect(idle, &QTimer::timeout, this, [this] {
        UpdateCommandUI();
        UpdateFrameTitles();
        // Another active frame, or its print preview starting or ending, sets the bars up anew.
        CChildFrame* child = ActiveChild();
        const bool noNav = child && child->NoNavigationBar();
        const bool preview = child && child->m_bInPrintPreview;
        UpdatePanesForActiveChild(child, noNav != m_lastNoNav || preview != m_lastPreview);
    });
    idle->start();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Working folder

namespace {
std::unique_ptr<QTemporaryDir>& MainFrameWorkDir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

// The lock this run holds on its working folder's lock file (-1: none).
int& MainFrameWorkLock()
{
    static int fd = -1;
    return fd;
}

// Files of the working folder that hold a user's changes nowhere else: they outlive the run.
QStringList& MainFrameKeptWorkFiles()
{
    static QStringList kept;
    return kept;
}

} // namespace

QString CMainFrame::WorkingFolder()
{
    // One private folder per run (mode 0700), never the program folder: extracted Word files,
    // converted XML and the values file live here and go with it at exit. Its lock file, held for
    // the run, tells a later start whether the run still uses it.
    auto& dir = MainFrameWorkDir();
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + u'/' + QString::fromLatin1(runfolders::kWorkFolders.prefix)
                                              + QStringLiteral("XXXXXX"));
        if (!dir->isValid()) {
            dir.reset();
            return {};
        }
        // Without the lock the folder still serves; a later start then leaves it, as it leaves
        // every folder it cannot tell ended.
        MainFrameWorkLock() = runfolders::LockNewFolder(dir->path(), runfolders::kWorkFolders);
        if (MainFrameWorkLock() < 0)
            TracePrint(u"Working folder not locked: %s", dir->path());
    }
    return dir->path() + u'/';
}

void CMainFrame::KeepInWorkingFolder(const QString& file)
{
    MainFrameKeptWorkFiles() << QFileInfo(file).absoluteFilePath();
    // Without its lock file no later start removes the folder, also when this run crashes; the
    // lock itself stays held on the open file.
    if (auto& dir = MainFrameWorkDir())
        QFile::remove(dir->path() + u'/' + QString::fromLatin1(runfolders::kWorkFolders.lockName));
}

void CMainFrame::RemoveWorkingFolder()
{
    auto& dir = MainFrameWorkDir();
    QStringList& kept = MainFrameKeptWorkFiles();
    if (dir && !kept.isEmpty()) {
        // A file kept for the user stays with its folder (which has no lock file any more, so no
        // later start takes it for an ended run's); everything else of the run goes.
        const QDir folder(dir->path());
        bool keepsAny = false;
        for (const QFileInfo& entry : folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (kept.contains(entry.absoluteFilePath())) {
                keepsAny = true;
                continue;
            }
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.absoluteFilePath()).removeRecursively();
            else
                QFile::remove(entry.absoluteFilePath());
        }
        dir->setAutoRemove(!keepsAny);
    }
    kept.clear();
    // The folder goes before its lock: a later start never finds it unlocked while it is emptied.
    dir.reset();
    int& lock = MainFrameWorkLock();
    if (lock >= 0)
        ::close(lock);
    lock = -1;
}

// ---------------------------------------------------------------------------------------------
// Closing and layout

bool CMainFrame::CloseAllDocuments()
{
    // Every document is asked first, all of them before any closes: one that refuses ("A
    // szerkesztés folytatása") keeps every window open, those already answered too. Only when
    // none refuses do they all close, without asking again. (Kilépés asks and closes one by one.)
    std::vector<QPointer<CChildFrame>> children;
    for (CChildFrame* child : Children())
        children.emplace_back(child);
    for (const QPointer<CChildFrame>& child : children) {
        platform::CDocument* doc = child ? child->Document() : nullptr;
        if (doc && !doc->SaveModified())
            return false;
    }
    for (const QPointer<CChildFrame>& child : children) {
        if (!child)
            continue;
        if (platform::CDocument* doc = child->Document())
            doc->SetModifiedFlag(false);
        child->SetCloseWithoutAsking(true);
        child->close();
    }
    return true;
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    CTraceScope scope(u"CMainFrame::OnClose");
    const QString contents = m_contentsPath;
    for (CChildFrame* child : Children()) {
        platform::CDocument* doc = child->Document();
        // Only the contents page itself is skipped (by its path): a user's form titled
        // "Tartalomjegyzék" is asked like every other document.
        if (doc && !contents.isEmpty() && doc->GetPathName() == contents) {
            continue;
        }
        if (doc && !doc->SaveModified()) {
            event->ignore();
            return;
        }
        if (doc)
            doc->SetModifiedFlag(false);
        child->SetCloseWithoutAsking(true);
        child->close();
    }
    m_closing = true;
    SaveLayout();
    event->accept();
    // A splash still up (the start-up worker waits on a file) would keep the program running
    // after its main window has gone.
    if (CKvrEditorApp* app = CKvrEditorApp::Instance())
        app->CloseSplash();
}

void CMainFrame::SaveLayout()
{
    platform::CProfileStore* profile = Profile();
    if (!profile || !m_created)
        return;
    if (m_navDock)
        profile->WriteProfileInt(MainFrameSection(), QStringLiteral("OutlookBarWidth"), m_navDock->width());
    if (m_propertiesDock)
        profile->WriteProfileInt(MainFrameSection(), QStringLiteral("PropertiesWidth"), m_propertiesDock->width());
    if (CMFCPropertyGridCtrlX* grid = m_propertiesDock ? m_propertiesDock->Grid() : nullptr)
        profile->WriteProfileInt(MainFrameSection(), QStringLiteral("PropertiesColumnWidth"), grid->GetLeftColumnWidth());
    profile->WriteProfileBinary(MainFrameSection(), QStringLiteral("DockState"), saveState(3));
    SaveDocumentsPage(false);
}

bool CMainFrame::event(QEvent* e)
{
    const bool done = QMainWindow::event(e);
    // The activation reached every visible view (the windows behind other tabs too), and a view
    // may write its own text on the caption bar: the active child's is written last, with one
    // group or two.
    if (e->type() == QEvent::WindowActivate) {
        ShowActiveChildCaption();
        // A view that posts its caption for later (web, PDF) is followed once more.
        ScheduleActiveChildRestore();
    }
    return done;
}
