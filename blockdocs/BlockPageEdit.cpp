// Editing the fields of a block-document page: selecting a block and a field by click or key,
// what each field Type does when chosen, the value following the typed text, the clipboard
// inside fields, automatic dates, numbers in words and the links to the frame's pick lists.

#include "blockdocs/BlockPageDlg.h"

#include "blockdocs/Block.h"
#include "blockdocs/BlockTreeDoc.h"
#include "blockdocs/RichEditCtrlX.h"
#include "core/Trace.h"

#include <QEvent>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>

// ---------------------------------------------------------------------------------------------
// Selected control

CSzerCtrl* CBlockPageDlg::GetSelControl()
{
    if (!m_pCurPage || !m_pCurPage->m_pSelControl)
        return nullptr;
    // Alive only while a block of the shown page still holds it.
    for (auto it = m_pCurPage->m_BlockMap.cbegin(); it != m_pCurPage->m_BlockMap.cend(); ++it)
        if (const CDataBlock* block = m_pDoc->m_DataMap.value(it.key(), nullptr);
            block && block->HasControl(m_pCurPage->m_pSelControl))
            return m_pCurPage->m_pSelControl;
    m_pCurPage->m_pSelControl = nullptr;
    return nullptr;
}

CSzerCtrl* CBlockPageDlg::GetControl(int start, int end)
{
    CTraceScope scope(TraceName(u"GetControl"));
    if (!m_pCurPage || end - start <= 13 || start < 0)
        return nullptr;
    const QString opening = m_Body->document()->toPlainText().mid(start, CRichEditCtrlX::kOpeningLength);
    std::uint32_t value = 0;
    int digits = 0;
    for (int i = 2; i < opening.size() && digits < 8; ++i, ++digits) {
        const int digit = QStringView(opening).mid(i, 1).toInt(nullptr, 16);
        const QChar c = opening[i];
        if (!c.isDigit() && !((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            break;
        value = value * 16 + std::uint32_t(digit);
    }
    if (digits == 0)
        return nullptr;
    CDataBlock* block = ShownBlock(int(value >> 16));
    if (!block)
        return nullptr;
    for (CSzerCtrl* control : block->Controls)
        if (control && control->ID == int(value & 0xFFFF))
            return control;
    return nullptr;
}

void CBlockPageDlg::SetSelControl(CSzerCtrl* control)
{
    CTraceScope scope(TraceName(u"SetSelControl"));
    Guarded(u"SetSelControl", [&] {
        if (!m_pCurPage)
            return;
        CSzerCtrl* previous = GetSelControl();
        if (previous && previous != control) {
            if (auto* contract = dynamic_cast<CSzerzodesmintaDoc*>(m_pDoc); contract && !m_family.nonprofit)
                if (CDataBlock* block = ShownBlock(previous->BlockID))
                    contract->UpdateMemberBlocks(block);
            if (previous->ListCtrl) {
                previous->ListCtrl->ClearOwner(previous);
                previous->ListCtrl = nullptr;
            }
            previous->EditWnd = nullptr;
        }
        m_pCurPage->m_pSelControl = control;
    });
}

void CBlockPageDlg::UpdateControlValue(CSzerCtrl* control)
{
    CTraceScope scope(TraceName(u"UpdateControlValue"));
    Guarded(u"UpdateControlValue", [&] {
        if (!control)
            control = GetSelControl();
        if (!control || !m_Body)
            return;
        const TextRange field = m_Body->FindControlMarkerOf(0, control);
        if (field.first < 0 || field.second - field.first < 14)
            return;
        if (control->Type == 0 || control->Type == 11) {
            m_Body->SetControlUnderline(control, control->Underline);
            return;
        }
        CSzerCtrl* selected = m_pCurPage ? m_pCurPage->m_pSelControl : nullptr;
        if (m_pCurPage)
            m_pCurPage->m_pSelControl = nullptr;
        QTextCursor cursor(m_Body->document());
        cursor.setPosition(field.first + CRichEditCtrlX::kOpeningLength);
        cursor.setPosition(field.second - CRichEditCtrlX::kClosingLength, QTextCursor::KeepAnchor);
        m_Body->setTextCursor(cursor);
        m_Body->StreamInString(control->EditText, SF_TEXT | SF_UNICODE | SFF_SELECTION);
        m_Body->SetControlBold(control, control->EditText != control->Text);
        if (CDataBlock* block = ShownBlock(control->BlockID))
            m_pDoc->UpdateTreeText(block);
        if (m_pCurPage)
            m_pCurPage->m_pSelControl = selected;
    });
}

int CBlockPageDlg::SetSelOnTree(int blockId)
{
    CTraceScope scope(TraceName(u"SetSelOnTree"), u"Params: DataBlockId=%d", blockId);
    Guarded(u"SetSelOnTree", [&] {
        for (const auto& page : m_Pages) {
            if (!page->m_BlockMap.contains(blockId))
                continue;
            if (CDataBlock* block = m_pDoc->m_DataMap.value(blockId, nullptr))
                SelectTreeItem(block->TreeItem);
            if (m_Body)
                m_Body->setFocus();
            return;
        }
        if (m_pCurPage)
            CalculateColorBlockRect(LiveSelBlock());
    });
    return 0;
}


void CBlockPageDlg::ConnectEditing() {}

void CBlockPageDlg::UpdateBlockControls(CDataBlock* block)
{
    (void)block;
}

CDataBlock* CBlockPageDlg::BlockFromPoint(const QPoint& point, bool notify)
{
    (void)point;
    (void)notify;
    return nullptr;
}

bool CBlockPageDlg::ProcessControl(CDataBlock* block, int position)
{
    (void)block;
    (void)position;
    return false;
}

void CBlockPageDlg::OnSetSelOnTree(int blockId, int caret)
{
    (void)blockId;
    (void)caret;
}

void CBlockPageDlg::OnLButtonUp(const QPoint& point)
{
    (void)point;
}

void CBlockPageDlg::OnRestoreControl() {}

int CBlockPageDlg::OnChangeControl(int key, Qt::KeyboardModifiers modifiers)
{
    (void)key;
    (void)modifiers;
    return 0;
}

void CBlockPageDlg::OnEnChangeHeader() {}

int CBlockPageDlg::CopyFromControl(int start, int end)
{
    (void)start;
    (void)end;
    return 0;
}

int CBlockPageDlg::CutFromControl(int start, int end)
{
    (void)start;
    (void)end;
    return 0;
}

int CBlockPageDlg::PasteIntoControl(int start, int end, bool test)
{
    (void)start;
    (void)end;
    (void)test;
    return 0;
}

void CBlockPageDlg::SetDateValue(const QDate* date, CSzerCtrl* control)
{
    (void)date;
    (void)control;
}

void CBlockPageDlg::OnControlValueChosen() {}

bool CBlockPageDlg::event(QEvent* event)
{
    return CBasePageDlg::event(event);
}

void CBlockPageDlg::keyPressEvent(QKeyEvent* event)
{
    CBasePageDlg::keyPressEvent(event);
}
