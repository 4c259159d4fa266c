/*
 * Builds one folder pane from a caption and a tree, and carries its visibility and height share
 * from run to run. Create does the work once: it makes the widgets, forwards the tree's selection
 * and double-click signals together with the pane id, then calls LoadSettings. m_bShow and
 * m_fPercent hold the stored state. DestroyWindow takes the current share from the parent splitter
 * before SaveSettings writes both values, so it has to run while the pane still sits in its
 * splitter cell.
 */
#include "widgets/CShellTreeDlg.h"

#include "widgets/CColorStatic.h"
#include "widgets/CMFCShellTreeCtrlX.h"
#include "widgets/CSplitterCtrl.h"
#include "platform/AppServices.h"
#include "platform/ProfileStore.h"

#include <QVBoxLayout>
#include <QtEndian>

#include <cmath>
#include <cstring>

CShellTreeDlg::CShellTreeDlg(int paneId, QWidget* parent) : CBaseDialogEx(kTemplateId, parent), m_nPaneId(paneId)
{
    // A pane inside the documents page, not a window of its own.
    setWindowFlags(Qt::Widget);
    m_bShow = paneId != kPaneCommon;
}

QString CShellTreeDlg::SettingsSection(int paneId)
{
    return QStringLiteral("LocalSettings3\\CShellTreeDlg-%1").arg(paneId);
}

bool CShellTreeDlg::Create()
{
    // The constructor takes any id, so an unknown one is turned away here, before a widget is
    // made.
    if (m_nPaneId != kPaneCommon && m_nPaneId != kPaneOwn)
        return false;
    // A second call keeps the finished pane; building again would connect the signals to a second
    // tree.
    if (m_pTree)
        return true;
    setObjectName(QString::number(m_nPaneId));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pCaption = new CColorStatic(m_nPaneId == kPaneCommon ? QStringLiteral("Közös dokumentumok")
                                                           : QStringLiteral("Saját dokumentumok"),
                                  this);
    m_pCaption->setObjectName(QString::number(kCaptionId));
    // The colours of the program's caption bands: blue gradient, white text.
    m_pCaption->SetColors(QColor(0x4A, 0x78, 0xB5), QColor(0x2B, 0x57, 0x97), Qt::white);
    m_pCaption->setMinimumHeight(m_pCaption->fontMetrics().height() + 8);
    layout->addWidget(m_pCaption);
    m_pTree = new CMFCShellTreeCtrlX(this);
    m_pTree->setObjectName(QString::number(kTreeId));
    m_pTree->m_nRootId = m_nPaneId;
    m_pTree->EnableShellContextMenu(true);
    m_pTree->setFrameShape(QFrame::NoFrame);
    m_pTree->SetFlags(CMFCShellTreeCtrlX::SHCONTF_FOLDERS | CMFCShellTreeCtrlX::SHCONTF_NONFOLDERS, false);
    layout->addWidget(m_pTree, 1);
    m_pTree->Initialize();
    // Connected after Initialize, so selection changes made while the tree is set up do not reach
    // the pane's listeners.
    connect(m_pTree, &CTreeCtrlEx::selChanged, this, [this] { emit treeSelChanged(m_nPaneId); });
    connect(m_pTree, &QTreeWidget::itemDoubleClicked, this, [this] { emit treeDblClk(m_nPaneId); });
    LoadSettings();
    return true;
}

void CShellTreeDlg::LoadSettings()
{
    m_bShow = m_nPaneId != kPaneCommon;
    m_fPercent = 50.0f;
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return;
    const platform::CProfileStore& profile = services->Profile();
    const QString section = SettingsSection(m_nPaneId);
    m_bShow = profile.GetProfileInt(section, QStringLiteral("Show"), m_bShow ? 1 : 0) != 0;
    QByteArray bytes;
    if (profile.GetProfileBinary(section, QStringLiteral("Percent"), bytes) && bytes.size() == 4) {
        // The float travels as its bit pattern, low byte first: 50.0 is 0x42480000, stored as 00
        // 00 48 42.
        const quint32 bits = qFromLittleEndian<quint32>(bytes.constData());
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        // A share outside 0..100 (or no number at all) would give the row no sensible height.
        if (std::isfinite(value) && value >= 0.0f && value <= 100.0f)
            m_fPercent = value;
    }
}

bool CShellTreeDlg::SaveSettings() const
{
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return false;
    platform::CProfileStore& profile = services->Profile();
    const QString section = SettingsSection(m_nPaneId);
    quint32 bits = 0;
    std::memcpy(&bits, &m_fPercent, sizeof bits);
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(bits, bytes.data());
    // The result is kept rather than returned at once, so a failure here still lets Percent be
    // written.
    const bool shown = profile.WriteProfileInt(section, QStringLiteral("Show"), m_bShow ? 1 : 0);
    return profile.WriteProfileBinary(section, QStringLiteral("Percent"), bytes) && shown;
}

void CShellTreeDlg::DestroyWindow()
{
    // Without a splitter as parent m_fPercent stays as it was. A share of 0.35 becomes 35 percent.
    if (auto* splitter = qobject_cast<CSplitterCtrlBase*>(parentWidget()))
        if (SplitterCell* cell = splitter->FindPane(this); cell && std::isfinite(cell->now.vShare))
            m_fPercent = float(cell->now.vShare * 100.0);
    SaveSettings();
}
