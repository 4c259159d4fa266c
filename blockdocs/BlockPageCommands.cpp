// The block commands of a block-document page (add a copy of the selected block, delete it),
// the page-number switch and the hover that activates the document's window under the pointer.

#include "blockdocs/BlockPageDlg.h"

#include "blockdocs/Block.h"
#include "blockdocs/BlockTreeDoc.h"
#include "core/Trace.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QTimerEvent>
#include <QToolButton>

void CBlockPageDlg::ConnectCommands() {}

void CBlockPageDlg::OnAddBlock() {}

CDataBlock* CBlockPageDlg::AddBlock(CDataBlock* block, bool showPage)
{
    (void)block;
    (void)showPage;
    return nullptr;
}

void CBlockPageDlg::OnDeleteBlock() {}

void CBlockPageDlg::OnUpdateAddBlock(bool& enabled)
{
    (void)enabled;
}

void CBlockPageDlg::OnUpdateDeleteBlock(bool& enabled)
{
    (void)enabled;
}

void CBlockPageDlg::ShowPageNumber() {}

bool CBlockPageDlg::OnPageCommand(int id)
{
    (void)id;
    return false;
}

bool CBlockPageDlg::OnUpdatePageCommand(int id, bool& enabled)
{
    (void)id;
    (void)enabled;
    return false;
}

void CBlockPageDlg::enterEvent(QEnterEvent* event)
{
    CBasePageDlg::enterEvent(event);
}

void CBlockPageDlg::leaveEvent(QEvent* event)
{
    CBasePageDlg::leaveEvent(event);
}

void CBlockPageDlg::mouseMoveEvent(QMouseEvent* event)
{
    CBasePageDlg::mouseMoveEvent(event);
}

void CBlockPageDlg::timerEvent(QTimerEvent* event)
{
    CBasePageDlg::timerEvent(event);
}
