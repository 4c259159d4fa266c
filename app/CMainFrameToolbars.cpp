// The main frame's tool bars: "Standard" with the zoom box, and the "IE Toolbar" of web documents.
#include "app/CMainFrame.h"

#include "app/CAppSettings.h"
#include "app/CKvrEditorApp.h"
#include "app/CMainFrameInternal.h"
#include "platform/ProfileStore.h"

#include <vector>

#include <QAction>
#include <QComboBox>
#include <QToolBar>

void CMainFrame::BuildToolbars()
{
    const bool large = CKvrEditorApp::Instance() && CKvrEditorApp::Instance()->Settings().Flag(CAppSettings::optLargeIcons);
    const QSize iconSize = large ? QSize(32, 32) : QSize(16, 16);

    // "Standard": toolbar 128 in the document-server mode, else 175.
    // The bars' titles are what the right-click menu of the tool bars lists.
    m_standardBar = addToolBar(QStringLiteral("Standard"));
    m_standardBar->setObjectName(QStringLiteral("Standard"));
    m_standardBar->setProperty("resourceId", m_documentServer ? 128 : 175);
    m_standardBar->setIconSize(iconSize);
    m_standardBar->setMovable(false);
    std::vector<int> standard = {kCmdFileOpen};
    if (m_documentServer)
        standard.insert(standard.begin(), kCmdFileNew);
    for (int id : standard) {
        QAction* a = Action(id) ? Action(id) : MakeAction(id, {});
        a->setIcon(CommandIcon(id));
        m_standardBar->addAction(a);
    }
    m_standardBar->addSeparator();
    // The zoom combo box (33150, "Méretezés", width 80) with the six levels.
    m_zoomCombo = new QComboBox(m_standardBar);
    m_zoomCombo->setObjectName(QStringLiteral("ZoomCombo"));
    m_zoomCombo->setToolTip(QStringLiteral("Méretezés"));
    m_zoomCombo->setFixedWidth(80);
    m_zoomCombo->addItems(ZoomTexts());
    m_standardBar->addWidget(m_zoomCombo);
    connect(m_zoomCombo, &QComboBox::activated, this, [this](int index) { SetZoomText(ZoomTexts().value(index)); });
    for (int id : {int(kCmdZoomIn), int(kCmdZoomOut)}) {
        QAction* a = Action(id);
        a->setIcon(CommandIcon(id));
        m_standardBar->addAction(a);
    }
    // "Tagok névsora" (33142): the members pane of the active contract template; the toolbar
    // resets take it out while a form or web document is active.
    {
        constexpr int kCmdMembersList = 33142;
        QAction* members = Action(kCmdMembersList) ? Action(kCmdMembersList)
                                                   : MakeAction(kCmdMembersList, QStringLiteral("Tagok névsora"));
        members->setIcon(CommandIcon(kCmdMembersList));
        members->setToolTip(QStringLiteral("Tagok névsora"));
        m_standardBar->addAction(members);
    }
    if (m_documentServer) {
        m_standardBar->addSeparator();
        for (int id : {int(kCmdViewProperties), int(kCmdDesignerMode)}) {
            QAction* a = Action(id);
            a->setIcon(CommandIcon(id));
            a->setToolTip(id == kCmdViewProperties ? QStringLiteral("Tulajdonságok megmutatása/elrejtése")
                                                   : QStringLiteral("Tervezői eszközök"));
            m_standardBar->addAction(a);
        }
    }
    m_standardBar->addSeparator();
    QAction* help = Action(kCmdHelp);
    help->setIcon(CommandIcon(kCmdHelp));
    m_standardBar->addAction(help);
    // The stored zoom text (unknown texts become "100%" and are written back).
    platform::CProfileStore* profile = Profile();
    SetZoomText(profile ? profile->GetProfileString(MainFrameSection(), QStringLiteral("Zoom"), QStringLiteral("100%"))
                        : QStringLiteral("100%"));

    // "IE Toolbar" (203): shown for web documents.
    m_ieBar = addToolBar(QStringLiteral("IE Toolbar"));
    m_ieBar->setObjectName(QStringLiteral("IEToolbar"));
    m_ieBar->setProperty("resourceId", 203);
    m_ieBar->setIconSize(iconSize);
    m_ieBar->setMovable(false);
    for (int id : {int(kCmdFileOpen), int(kCmdContents)}) {
        QAction* a = Action(id);
        a->setIcon(CommandIcon(id));
        m_ieBar->addAction(a);
    }
    m_ieBar->hide();

    if (m_documentServer)
        BuildDesignerToolbar(iconSize);
}
