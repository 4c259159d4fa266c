#include "widgets/CMetaDataPropPage.h"

#include "widgets/CMFCPropertyGridCtrlX.h"

#include <QVBoxLayout>

CMetaDataPropPage::CMetaDataPropPage(QIODevice* file, IMetaDataRows* rows, QWidget* parent)
    : CMFCPropertyPageX(QStringLiteral("Fájl tulajdonságok"), parent), m_pFile(file), m_pRows(rows)
{
    setObjectName(QString::number(IDD));
    // The grid fills the page; the sheet's tab bar is its header.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_wndPropList = new CMFCPropertyGridCtrlX(this);
    m_wndPropList->setObjectName(QString::number(IDC_PROPLIST));
    layout->addWidget(m_wndPropList);
    connect(m_wndPropList, &CMFCPropertyGridCtrlX::propertyChanged, this, [this] { SetModified(true); });
}

bool CMetaDataPropPage::OnInitDialog()
{
    CMFCPropertyPageX::OnInitDialog();
    m_wndPropList->EnableHeaderCtrl(true, QStringLiteral("Megnevezés"), QStringLiteral("Beállítás"));
    m_wndPropList->SetBoolLabels(QStringLiteral("igaz"), QStringLiteral("hamis"));
    m_wndPropList->MarkModifiedProperties(true);
    FillRows();
    return true;
}

bool CMetaDataPropPage::OnSetActive()
{
    // Values typed on this page and not yet applied stay: the metadata table does not hold them.
    if (!IsModified())
        FillRows();
    return CMFCPropertyPageX::OnSetActive();
}

void CMetaDataPropPage::ReloadRows()
{
    SetModified(false);
    // A page not created yet fills its rows when it is.
    if (IsCreated())
        FillRows();
}

void CMetaDataPropPage::FillRows()
{
    CGridPaintLock lock(m_wndPropList);
    m_wndPropList->RemoveAll();
    if (m_pRows)
        m_pRows->FillPropertyGrid(*m_wndPropList);
}

bool CMetaDataPropPage::OnApply()
{
    if (m_pRows) {
        if (IsModified()) {
            m_pRows->ApplyPropertyGrid(*m_wndPropList);
            m_wndPropList->CommitModifiedValues();
        }
        if (WasModified() && m_pFile)
            m_pRows->SaveMetaData(*m_pFile);
    }
    return CMFCPropertyPageX::OnApply();
}
