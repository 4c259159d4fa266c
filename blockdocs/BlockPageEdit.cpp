// Editing the fields of a block-document page: selecting a block and a field by click or key,
// what each field Type does when chosen, the value following the typed text, the clipboard
// inside fields, automatic dates, numbers in words and the links to the frame's pick lists.

#include "blockdocs/BlockPageDlg.h"

#include "blockdocs/Block.h"
#include "blockdocs/BlockDocView.h"
#include "blockdocs/BlockTreeDoc.h"
#include "blockdocs/BlockTreeModel.h"
#include "blockdocs/RichEditCtrlX.h"
#include "controls/VyxCtrlDate.h"
#include "core/GeneralHelpers.h"
#include "core/Trace.h"
#include "pages/KvrEditorPageDlg.h"
#include "platform/AppServices.h"
#include "platform/HungarianLocale.h"
#include "platform/NamedMessages.h"
#include "platform/ProfileStore.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDate>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QFont>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeView>

#include <algorithm>
#include <exception>
#include <set>
#include <unordered_map>

namespace {

// Re-entry guard of the body's change handler, one per family (program-wide).
bool g_editChangeGuard[2] = {false, false};

// The longest text a paste puts into one field: a clipboard of any size never floods the page.
constexpr int kEditMaxPaste = 1 << 16;

std::function<bool()>& EditAutomaticDateGetter()
{
    static std::function<bool()> getter;
    return getter;
}

int EditSetSelOnTreeMessage()
{
    static const int message = platform::RegisterNamedMessage(QStringLiteral("RM_SETSELONTREE"));
    return message;
}

int EditChangeControlMessage()
{
    static const int message = platform::RegisterNamedMessage(QStringLiteral("RM_CHANGECONTROL"));
    return message;
}

int EditRestoreControlMessage()
{
    static const int message = platform::RegisterNamedMessage(QStringLiteral("RM_RESTORECONTROL"));
    return message;
}

// Ctrl held while neither Alt nor Shift is.
bool EditCtrlDown()
{
    const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    return CKvrEditorPageDlg::IsCtrlKeyDown() && !(modifiers & (Qt::AltModifier | Qt::ShiftModifier));
}

bool EditFound(const TextRange& range)
{
    return range.first >= 0 && range.second - range.first >= CRichEditCtrlX::kOpeningLength + CRichEditCtrlX::kClosingLength;
}

// Counts the page's own writes into the body for the duration of a scope.
class EditWriteScope
{
public:
    explicit EditWriteScope(int& count) : m_count(count) { ++m_count; }
    ~EditWriteScope() { --m_count; }
    EditWriteScope(const EditWriteScope&) = delete;
    EditWriteScope& operator=(const EditWriteScope&) = delete;

private:
    int& m_count;
};

// The value of a field as the user sees it: paragraph ends as line feeds.
QString EditFieldValue(const CRichEditCtrlX& body, const TextRange& field)
{
    const int start = field.first + CRichEditCtrlX::kOpeningLength;
    const int end = field.second - CRichEditCtrlX::kClosingLength;
    QString value = body.document()->toRawText().mid(start, std::max(0, end - start));
    value.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return value;
}

// Whether every character of a field's value is bold (an empty value is).
bool EditValueBold(const CRichEditCtrlX& body, const TextRange& field)
{
    const int start = field.first + CRichEditCtrlX::kOpeningLength;
    const int end = field.second - CRichEditCtrlX::kClosingLength;
    for (QTextBlock block = body.document()->findBlock(start); block.isValid() && block.position() < end;
         block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.position() + fragment.length() <= start)
                continue;
            if (fragment.position() >= end)
                break;
            if (fragment.charFormat().fontWeight() < QFont::Bold)
                return false;
        }
    return true;
}

// Selects anchor … position in the body, both held inside its text.
void EditSelect(CRichEditCtrlX& body, int anchor, int position)
{
    const int last = std::max(0, body.document()->characterCount() - 1);
    QTextCursor cursor(body.document());
    cursor.setPosition(std::clamp(anchor, 0, last));
    cursor.setPosition(std::clamp(position, 0, last), QTextCursor::KeepAnchor);
    body.setTextCursor(cursor);
}

// The block's control at a list position; null outside the list.
CSzerCtrl* EditControlAt(const CDataBlock* block, int index)
{
    if (!block || index < 0 || index >= int(block->Controls.size()))
        return nullptr;
    return block->Controls.at(index);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Settings

void SetBlockAutomaticDateGetter(std::function<bool()> getter)
{
    EditAutomaticDateGetter() = std::move(getter);
}

bool BlockAutomaticDate()
{
    if (const auto& getter = EditAutomaticDateGetter())
        return getter();
    platform::IAppServices* services = platform::AppServices();
    return services &&
           services->Profile().GetProfileInt(QStringLiteral("LocalSettings3"), QStringLiteral("Automatic Date"), 0) != 0;
}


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

IBlockPaneLinks* CBlockPageDlg::PaneLinks() const
{
    // The page reaches the frame's panes through the document's host.
    IBlockDocHost* host = m_pDoc ? m_pDoc->Host() : nullptr;
    return host ? host->PaneLinks() : nullptr;
}

void CBlockPageDlg::LinkFieldToPane(CSzerCtrl* control, IBlockPaneLinks& links, IBlockPaneLinks::Pane pane)
{
    control->ListCtrl = links.PickList(pane);
    links.SetCurrentControl(pane, control);
    control->EditWnd = this;
}

bool CBlockPageDlg::MemberNameLinkable() const
{
    // Blocks that describe the members themselves (or their shares and votes) take no names
    // from the members list.
    CDataBlock* selected = LiveSelBlock();
    if (!selected)
        return false;
    const QString path = m_pDoc->GetBlockPath(selected);
    QStringList excluded;
    if (dynamic_cast<const CBtSzerzodesmintaDoc*>(m_pDoc))
        excluded << QStringLiteral("TársaságiSzerződés/Beltagok") << QStringLiteral("TársaságiSzerződés/Kültagok");
    else
        excluded << QStringLiteral("TársaságiSzerződés/Tagok");
    excluded << QStringLiteral("TársaságiSzerződés/TagokTörzsbetétje") << QStringLiteral("TársaságiSzerződés/Üzletrész/Üzletrészek")
             << QStringLiteral("TársaságiSzerződés/NyereségFelosztása/EredményFelosztás")
             << QStringLiteral("TársaságiSzerződés/TársaságTaggyűlése/TagiSzavazatiJog");
    for (const QString& prefix : excluded)
        if (path.startsWith(prefix))
            return false;
    return true;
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
        if (!control)
            return;
        IBlockPaneLinks* links = PaneLinks();
        if (!links)
            return;
        using Pane = IBlockPaneLinks::Pane;
        if (m_family.nonprofit) {
            if (control->Type == 4)
                links->MaximiseMainWindow();
            return;
        }
        // The pane takes room from the view: the page's scroll position comes back and the
        // clicked point stays under the pointer (the second click of a double click and the
        // typing land where the first click did).
        const auto showKeepingPlace = [&](Pane pane) {
            const QPoint scroll = m_pView ? m_pView->ScrollPosition() : QPoint();
            const QPoint pointer = m_Body ? m_Body->mapFromGlobal(QCursor::pos()) : QPoint();
            const bool overBody = m_Body && m_Body->rect().contains(pointer);
            const QPointer<CRichEditCtrlX> body(m_Body);
            links->RunShowCommand(pane);
            // The docking resizes the view on its next layout pass: it runs now, so that the
            // page has its new place before the pointer is put back over it.
            for (int round = 0; round < 3; ++round)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            if (m_pView)
                m_pView->ScrollTo(scroll);
            if (body && overBody)
                QCursor::setPos(body->mapToGlobal(pointer));
        };
        if (control->Type == 4) {
            LinkFieldToPane(control, *links, Pane::Activities);
            if (links->ShowsAutomatically(Pane::Activities) && !links->IsShown(Pane::Activities))
                showKeepingPlace(Pane::Activities);
            links->MaximiseMainWindow();
        } else if (control->Name == u"Név" || control->Name == u"Cégnév") {
            if (links->RowCount(Pane::Members) <= 0 || !MemberNameLinkable())
                return;
            LinkFieldToPane(control, *links, Pane::Members);
            if (links->ShowsAutomatically(Pane::Members) && !links->IsShown(Pane::Members))
                showKeepingPlace(Pane::Members);
        }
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
        if (!EditFound(field))
            return;
        const EditWriteScope writing(m_nPageWrites);
        if (control->Type == 0 || control->Type == 11) {
            // Options show what is stored; only a click chooses one.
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
        try {
            m_Body->StreamInString(control->EditText, SF_TEXT | SF_UNICODE | SFF_SELECTION);
            m_Body->SetControlBold(control, control->EditText != control->Text);
        } catch (...) {
            if (m_pCurPage)
                m_pCurPage->m_pSelControl = selected;
            throw;
        }
        if (m_pCurPage)
            m_pCurPage->m_pSelControl = selected;
        if (CDataBlock* block = ShownBlock(control->BlockID))
            m_pDoc->UpdateTreeText(block);
    });
}

void CBlockPageDlg::UpdateBlockControls(CDataBlock* block)
{
    CTraceScope scope(TraceName(u"UpdateBlockControls"));
    if (!block)
        return;
    // A copy of the list: a field's update never changes the block's fields, but the list is
    // walked by value all the same.
    const QList<CSzerCtrl*> controls = block->Controls;
    for (CSzerCtrl* control : controls)
        if (control)
            UpdateControlValue(control);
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
            if (IBlockPaneLinks* links = PaneLinks())
                links->MaximiseMainWindow();
            if (m_Body)
                m_Body->setFocus();
            return;
        }
        if (m_pCurPage)
            CalculateColorBlockRect(LiveSelBlock());
    });
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Blocks under the mouse

CDataBlock* CBlockPageDlg::BlockFromPoint(const QPoint& point, bool notify)
{
    CTraceScope scope(TraceName(u"BlockFromPoint"));
    if (!m_pCurPage || !m_Body || !m_Body->geometry().contains(point))
        return nullptr;
    // Top and Height count from the body's top; the point counts from the page window's.
    const int y = point.y() - m_Body->y();
    std::unordered_map<const CDataBlock*, int> idOf;
    for (auto it = m_pCurPage->m_BlockMap.cbegin(); it != m_pCurPage->m_BlockMap.cend(); ++it)
        idOf.emplace(it.value(), it.key());
    for (const CDataBlock* recorded : m_pCurPage->m_Blocks) {
        const auto id = idOf.find(recorded);
        if (id == idOf.end())
            continue;
        // Only a block the document still has under that ID is read.
        CDataBlock* block = m_pDoc->m_DataMap.value(id->second, nullptr);
        if (block != recorded || y < block->Top || y >= block->Top + block->Height)
            continue;
        if (notify && m_pView)
            platform::PostNamedMessage(m_pView->ViewWidget(), EditSetSelOnTreeMessage(), std::uintptr_t(block->ID), 0);
        return block;
    }
    return nullptr;
}

void CBlockPageDlg::OnLButtonUp(const QPoint& point)
{
    CTraceScope scope(TraceName(u"OnLButtonUp"));
    Guarded(u"OnLButtonUp", [&] {
        if (point.isNull() || !m_Body)
            return;
        if (point.y() >= m_Body->y() && point.y() < m_Body->y() + m_Body->height()) {
            // The line at that height, from the body's left edge: the block whose marker follows.
            const QPoint inBody = m_Body->viewport()->mapFrom(this, QPoint(m_Body->x(), point.y()));
            const int at = m_Body->CharFromPos(inBody);
            const TextRange marker = m_Body->FindBlockMarker(at, true);
            if (marker.first < 0)
                return;
            if (CDataBlock* block = ShownBlock(m_Body->BlockIdOf(marker))) {
                QTreeView* tree = m_pDoc->BlockTreeWindow();
                if (auto* model = tree ? qobject_cast<CBlockTreeModel*>(tree->model()) : nullptr; model && block->TreeItem)
                    tree->expand(model->IndexFromItem(block->TreeItem));
                SelectTreeItem(block->TreeItem);
                return;
            }
        }
        if (m_pCurPage)
            m_pCurPage->m_pSelBlock = nullptr;
        CalculateColorBlockRect(nullptr);
        SelectTreeItem(nullptr);
    });
}

void CBlockPageDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(event->position().toPoint());
    CBasePageDlg::mouseReleaseEvent(event);
}

void CBlockPageDlg::OnSetSelOnTree(int blockId, int caret)
{
    CTraceScope scope(TraceName(u"OnSetSelOnTree"), u"Params: %d, %d", blockId, caret);
    Guarded(u"OnSetSelOnTree", [&] {
        if (!m_pCurPage)
            return;
        if (CDataBlock* block = ShownBlock(blockId)) {
            m_pCurPage->m_pSelBlock = block;
            CalculateColorBlockRect(block);
            ProcessControl(block, caret);
            return;
        }
        m_pCurPage->m_pSelBlock = nullptr;
        CalculateColorBlockRect(nullptr);
    });
}

// ---------------------------------------------------------------------------------------------
// Choosing a field

void CBlockPageDlg::ChooseOption(CDataBlock* block, CSzerCtrl* control)
{
    const int count = int(block->Controls.size());
    const int index = int(block->Controls.indexOf(control));
    // The option and its chain of partners, each once.
    std::set<int> chosen;
    for (int k = index, steps = 0; k >= 0 && k < count && steps <= count; ++steps) {
        if (!chosen.insert(k).second)
            break;
        k = block->Controls.at(k) ? block->Controls.at(k)->Collaborated : -1;
    }
    // The ring from the next option back to the chosen set: the others lose their mark. The walk
    // is bounded by the block's field count, so a broken ring ends it.
    int k = control->NextControl;
    int steps = 0;
    for (; steps < count; ++steps) {
        if (chosen.count(k))
            break;
        CSzerCtrl* option = EditControlAt(block, k);
        if (!option) {
            TracePrint(u"%s: option ring of block %d broken at %d\n", TraceName(u"ProcessControl"), block->ID, k);
            break;
        }
        try {
            m_Body->SetControlUnderline(option, false);
        } catch (const std::exception& error) {
            TracePrint(u"%s: option %d: %s\n", TraceName(u"ProcessControl"), k, QString::fromUtf8(error.what()));
            option->Underline = false;
        }
        k = option->NextControl;
    }
    if (steps == count && !chosen.count(k))
        TracePrint(u"%s: option ring of block %d does not close\n", TraceName(u"ProcessControl"), block->ID);
    m_Body->SetControlUnderline(control, true);
}

bool CBlockPageDlg::ProcessControl(CDataBlock* block, int position)
{
    CTraceScope scope(TraceName(u"ProcessControl"));
    if (!m_bProcessControl)
        return true;
    bool result = false;
    Guarded(u"ProcessControl", [&] {
        if (!block || !m_Body || !m_pCurPage)
            return;
        // 1. The field holding the position, searched from the block's first line.
        const int firstLine = m_Body->LineIndex(block->FirstLine);
        TextRange field = m_Body->FindControlMarker(std::max(0, firstLine), true);
        while (EditFound(field) && field.first <= position && position >= field.second)
            field = m_Body->FindControlMarker(field.second, true);
        if (!EditFound(field) || field.first > position) {
            SetSelControl(nullptr);
            return;
        }
        CSzerCtrl* control = GetControl(field.first, field.second);

        // 2. Leaving an amount: the field in words after it follows the amount.
        if (CSzerCtrl* amount = GetSelControl(); amount && amount->Type == 6) {
            const TextRange amountField = m_Body->FindControlMarkerOf(0, amount);
            const TextRange next = EditFound(amountField) ? m_Body->FindControlMarker(amountField.second, true)
                                                          : TextRange{-1, -1};
            CSzerCtrl* words = EditFound(next) ? GetControl(next.first, next.second) : nullptr;
            if (words && words->Type == 7) {
                QString text;
                try {
                    QString rest = amount->EditText;
                    int decimals = 0;
                    const double value = ParseLocaleNumber(rest, decimals);
                    NumberToWords(value, decimals, text);
                    text += rest;
                } catch (const std::exception&) {
                    // No number in the amount: the words field shows its template text.
                    text.clear();
                }
                words->EditText = text.isEmpty() ? words->Text : text;
                const int offset = position - field.first;
                UpdateControlValue(words);
                // The clicked field may have moved with the words.
                if (control) {
                    const TextRange moved = m_Body->FindControlMarkerOf(0, control);
                    if (EditFound(moved)) {
                        field = moved;
                        position = moved.first + offset;
                        QTextCursor cursor = m_Body->textCursor();
                        cursor.setPosition(position);
                        m_Body->setTextCursor(cursor);
                    }
                }
            }
        }

        // 3.
        SetSelControl(control);
        if (!control)
            return;
        // 4. The caret to the position; a selection the user made there stays.
        {
            QTextCursor cursor = m_Body->textCursor();
            if (!(cursor.hasSelection() && cursor.position() == position)) {
                cursor.setPosition(std::clamp(position, 0, std::max(0, m_Body->document()->characterCount() - 1)));
                m_Body->setTextCursor(cursor);
            }
        }
        CDataBlock* owner = ShownBlock(control->BlockID);
        if (!owner)
            owner = block;
        const bool option = control->Type == 0 || control->Type == 11;
        // 5. By the field's kind.
        switch (control->Type) {
        case 0: {
            const EditWriteScope writing(m_nPageWrites);
            m_Body->SetControlUnderline(control, !control->Underline);
            if (m_family.nonprofit)
                break;
            // Options sharing the name up to their first "_" exclude each other; a name without
            // one (or starting with it) excludes every other option of the block. The partner
            // is chosen together with the option and stays.
            const int underscore = int(control->Name.indexOf(u'_'));
            const QString prefix = underscore > 0 ? control->Name.left(underscore + 1) : QString();
            const int index = int(owner->Controls.indexOf(control));
            for (int k = 0; k < int(owner->Controls.size()); ++k) {
                CSzerCtrl* other = owner->Controls.at(k);
                if (!other || other == control || other->Type != 0 || other->ID == control->ID ||
                    !other->Name.startsWith(prefix))
                    continue;
                if ((index >= 0 && other->Collaborated == index) || control->Collaborated == k)
                    continue;
                try {
                    m_Body->SetControlUnderline(other, false);
                } catch (const std::exception& error) {
                    TracePrint(u"%s: option %d: %s\n", TraceName(u"ProcessControl"), k, QString::fromUtf8(error.what()));
                    other->Underline = false;
                }
            }
            break;
        }
        case 5:
        case 9:
            if (m_pView)
                platform::PostNamedMessage(m_pView->ViewWidget(), CBlockDocView::CommandMessage(),
                                           std::uintptr_t(CBlockDocView::kCmdAddress));
            break;
        case 8:
        case 10:
            if (control->IsUnchanged() && control->LPARAM != 0 && BlockAutomaticDate())
                SetDateValue(nullptr, nullptr);
            break;
        case 11: {
            const EditWriteScope writing(m_nPageWrites);
            ChooseOption(owner, control);
            break;
        }
        default:
            // Typing replaces the template text; a sequence number takes no typing.
            if (!CRichEditCtrlX::TakesNoKeys(control) && (m_family.nonprofit || control->IsUnchanged()))
                m_Body->SelectControl(control, true);
            break;
        }
        if (option) {
            // A choice made or taken back is a change of the document.
            m_pDoc->SetModifiedFlag(true);
            if (!control->IsUnchanged())
                m_pDoc->m_bEmpty = false;
        }
        result = true;
    });
    return result;
}

// ---------------------------------------------------------------------------------------------
// Typing

void CBlockPageDlg::ConnectEditing()
{
    connect(m_Body, &QTextEdit::textChanged, this, [this] { OnEnChangeHeader(); });
}

void CBlockPageDlg::OnRestoreControl()
{
    CTraceScope scope(TraceName(u"OnRestoreControl"));
    Guarded(u"OnRestoreControl", [&] {
        CSzerCtrl* control = GetSelControl();
        if (!control || !m_Body)
            return;
        const QTextCursor kept = m_Body->textCursor();
        const TextRange field = m_Body->FindControlMarkerOf(0, control);
        if (!EditFound(field))
            return;
        const EditWriteScope writing(m_nPageWrites);
        if (control->EditText != control->Text)
            m_pDoc->SetModifiedFlag(true);
        QTextCursor cursor(m_Body->document());
        cursor.setPosition(field.first + CRichEditCtrlX::kOpeningLength);
        cursor.setPosition(field.second - CRichEditCtrlX::kClosingLength, QTextCursor::KeepAnchor);
        m_Body->setTextCursor(cursor);
        m_Body->StreamInString(control->Text, SF_TEXT | SF_UNICODE | SFF_SELECTION);
        control->EditText = control->Text;
        m_Body->SetControlBold(control, false);
        EditSelect(*m_Body, kept.anchor(), kept.position());
    });
}

void CBlockPageDlg::OnEnChangeHeader()
{
    // Text the page writes itself (a page shown, a value put in) is no user's edit.
    if (!m_Body || m_Body->IsStreaming() || m_nPageWrites > 0 || !m_pCurPage)
        return;
    bool& guard = g_editChangeGuard[m_family.nonprofit ? 1 : 0];
    if (guard)
        return;
    // The change belongs to the value the caret stands in: the keys select its control before
    // they change it; any other road that changed a value without selecting it selects it now.
    CSzerCtrl* control = GetSelControl();
    const CRichEditCtrlX::SValueEdges edited = m_Body->ValueAt(m_Body->textCursor().position());
    if (CSzerCtrl* owner = edited.IsFound() ? GetControl(edited.field.first, edited.field.second) : nullptr;
        owner && owner != control) {
        guard = true; // leaving the other control may update blocks of the page
        SetSelControl(owner);
        guard = false;
        control = GetSelControl();
    }
    if (!control)
        return;
    CTraceScope scope(TraceName(u"OnEnChangeHeader"));
    guard = true;
    Guarded(u"OnEnChangeHeader", [&] {
        // 1.
        m_pDoc->SetModifiedFlag(true);
        const QTextCursor kept = m_Body->textCursor();
        // 2.
        TextRange field = m_Body->FindControlMarkerOf(0, control);
        if (!EditFound(field))
            return;
        // 3. An emptied field shows its template text again.
        if (field.second - field.first == CRichEditCtrlX::kOpeningLength + CRichEditCtrlX::kClosingLength) {
            OnRestoreControl();
            field = m_Body->FindControlMarkerOf(0, control);
            if (!EditFound(field))
                return;
        } else {
            const QString value = EditFieldValue(*m_Body, field);
            // The first character typed replaced the template text.
            if (value.size() == 1 && control->EditText == control->Text)
                m_Body->SetControlBold(control, true);
            control->EditText = value;
            // The typed text shows in the value's own format at once, as the next layout shows
            // it: bold (but for sequence numbers), also in a paragraph that Enter began.
            if (control->Type != 2 && control->Type != 3 && control->EditText != control->Text &&
                !EditValueBold(*m_Body, field))
                m_Body->SetControlBold(control, true);
            if (control->Type == 4 && control->ListCtrl)
                control->ListCtrl->FindItemByPrefix(value, 1);
            if (!control->IsUnchanged())
                m_pDoc->m_bEmpty = false;
        }
        // 4.
        if (CDataBlock* block = ShownBlock(control->BlockID))
            m_pDoc->UpdateTreeText(block);
        // 5. The text grew past the body: the page is laid out again.
        const int anchorOffset = kept.anchor() - field.first;
        const int positionOffset = kept.position() - field.first;
        if (RelayoutIfGrown(control, anchorOffset, positionOffset))
            return;
        m_Body->setFocus();
        EditSelect(*m_Body, kept.anchor(), kept.position());
    });
    guard = false;
}

bool CBlockPageDlg::RelayoutIfGrown(CSzerCtrl* control, int anchorOffset, int positionOffset)
{
    if (!m_Body || !m_pCurPage || !control)
        return false;
    m_Body->RequestResize();
    if (m_Body->height() >= m_Body->m_nRequestedHeight)
        return false;
    CTraceScope scope(TraceName(u"RelayoutIfGrown"));
    const QPoint scroll = m_pView ? m_pView->ScrollPosition() : QPoint();
    setUpdatesEnabled(false);
    const auto unlock = qScopeGuard([this] { setUpdatesEnabled(true); });
    CBlockPageData* record = m_pCurPage;
    CSzerCtrl* selected = record->m_pSelControl;
    CDataBlock* selectedBlock = LiveSelBlock();
    const int blockId = control->BlockID;
    // The shown page and the pages after it, until a page begins where it did: a block the
    // grown text pushed off lands on a following page.
    RepaginateFrom(m_nCurPage, m_nCurPage);
    int index = -1;
    for (int i = 0; i < int(m_Pages.size()); ++i)
        if (m_Pages[std::size_t(i)]->m_BlockMap.contains(blockId)) {
            index = i;
            break;
        }
    if (index < 0)
        index = std::clamp(m_nCurPage, 0, std::max(0, int(m_Pages.size()) - 1));
    CBlockPageData* target = PageAt(index);
    if (!target)
        return true;
    if (target != record) {
        // The edited field moved to another page: its selection goes with it (the old record is
        // touched only while it still exists).
        for (const auto& page : m_Pages)
            if (page.get() == record) {
                page->m_pSelControl = nullptr;
                page->m_pSelBlock = nullptr;
            }
        target->m_pSelControl = selected;
        target->m_pSelBlock = selectedBlock && target->m_BlockMap.contains(selectedBlock->ID) ? selectedBlock : nullptr;
    }
    // Shown again as a fresh page: the field stays linked to its pick list.
    m_pCurPage = nullptr;
    ChangePage(index, true);
    if (!m_pCurPage)
        return true;
    if (CDataBlock* block = LiveSelBlock())
        CalculateColorBlockRect(block);
    if (m_pView)
        m_pView->ScrollTo(scroll);
    m_Body->setFocus();
    const TextRange field = m_Body->FindControlMarkerOf(0, control);
    if (!EditFound(field))
        return true;
    EditSelect(*m_Body, field.first + anchorOffset, field.first + positionOffset);
    return true;
}

int CBlockPageDlg::OnChangeControl(int key, Qt::KeyboardModifiers modifiers)
{
    CTraceScope scope(TraceName(u"OnChangeControl"), u"Params: %d, %d", key, int(modifiers));
    int result = 0;
    Guarded(u"OnChangeControl", [&] {
        if (!m_Body)
            return;
        const QTextCursor cursor = m_Body->textCursor();
        const int start = cursor.selectionStart();
        const int end = cursor.selectionEnd();
        // 1. The clipboard keys.
        int handled = 0;
        if (key == Qt::Key_C)
            handled = CopyFromControl(start, end);
        else if (key == Qt::Key_V)
            handled = PasteIntoControl(start, end, true);
        else if (key == Qt::Key_X)
            handled = CutFromControl(start, end);
        if (handled != 0) {
            result = 1;
            return;
        }
        // 2.
        CSzerCtrl* control = GetSelControl();
        if (!control)
            return;
        const bool isChar = key > 0 && key < 0x10000 && QChar(char16_t(key)).isPrint();
        if (control->Type == 4 && control->ListCtrl && isChar) {
            // The activity list follows the code or the name typed so far.
            const QString typed = control->GetDisplayText() + QChar(char16_t(key));
            const int quote = int(typed.indexOf(u'\''));
            const QString code = quote < 0 ? typed : typed.left(quote);
            QString name = typed;
            if (quote >= 0) {
                name = typed.mid(quote + 1);
                const int blank = int(name.indexOf(u' '));
                name = blank < 0 ? QString() : name.mid(blank + 1);
            }
            const int lineBreak = int(name.indexOf(u'\n'));
            if (lineBreak >= 0)
                name.truncate(lineBreak);
            if (key >= Qt::Key_0 && key <= Qt::Key_9)
                control->ListCtrl->FindItemByPrefix(code, 0);
            else if (QChar(char16_t(key)).isLetter())
                control->ListCtrl->FindItemByPrefix(name, 1);
        }
        if (control->IsUnchanged() && isChar && !CRichEditCtrlX::TakesNoKeys(control)) {
            // Typing replaces the template text (a sequence number is never replaced: it always
            // reads as unchanged).
            m_Body->SelectControl(control, true);
            m_pDoc->m_bEmpty = false;
        }
    });
    return result;
}

// ---------------------------------------------------------------------------------------------
// The clipboard inside fields

int CBlockPageDlg::CopyFromControl(int start, int end)
{
    CTraceScope scope(TraceName(u"CopyFromControl"));
    if (!EditCtrlDown())
        return 0;
    Guarded(u"CopyFromControl", [&] {
        if (!GetSelControl()) {
            // No field: the view copies the selected block.
            if (QWidget* target = m_pView ? m_pView->ViewWidget() : nullptr) {
                platform::CNamedMessageEvent message(EditChangeControlMessage(), std::uintptr_t(Qt::Key_C), 0);
                QCoreApplication::sendEvent(target, &message);
            }
        } else if (start < end && m_Body) {
            m_Body->copy();
        }
    });
    return 1;
}

int CBlockPageDlg::CutFromControl(int start, int end)
{
    CTraceScope scope(TraceName(u"CutFromControl"));
    if (!EditCtrlDown())
        return 0;
    Guarded(u"CutFromControl", [&] {
        CSzerCtrl* control = GetSelControl();
        if (start == end || !control || !m_Body || CRichEditCtrlX::TakesNoKeys(control))
            return;
        m_Body->copy();
        const TextRange field = m_Body->FindControlMarkerOf(0, control);
        if (!EditFound(field))
            return;
        QString value = EditFieldValue(*m_Body, field);
        const int s0 = field.first + CRichEditCtrlX::kOpeningLength;
        const int valueEnd = field.second - CRichEditCtrlX::kClosingLength;
        const int a = std::clamp(start - s0, 0, int(value.size()));
        const int n = std::clamp(std::min(end, valueEnd) - s0 - a, 0, int(value.size()) - a);
        value.remove(a, n);
        control->EditText = value.isEmpty() ? control->Text : value;
        UpdateControlValue(control);
        if (!control->IsUnchanged())
            m_pDoc->m_bEmpty = false;
        m_pDoc->SetModifiedFlag(true);
        // The caret where the cut text was.
        const TextRange updated = m_Body->FindControlMarkerOf(0, control);
        if (EditFound(updated)) {
            QTextCursor cursor = m_Body->textCursor();
            cursor.setPosition(control->IsUnchanged() ? updated.first + CRichEditCtrlX::kOpeningLength
                                                      : std::min(s0 + a, updated.second - CRichEditCtrlX::kClosingLength));
            m_Body->setTextCursor(cursor);
        }
    });
    return 1;
}

int CBlockPageDlg::PasteIntoControl(int start, int end, bool test)
{
    CTraceScope scope(TraceName(u"PasteIntoControl"));
    if (test && !EditCtrlDown())
        return 0;
    Guarded(u"PasteIntoControl", [&] {
        CSzerCtrl* control = GetSelControl();
        // An address changes only in its dialog; a sequence number only with its list.
        if (!control || !m_Body || CRichEditCtrlX::TakesNoKeys(control))
            return;
        const QClipboard* clipboard = QGuiApplication::clipboard();
        const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
        if (!data || !data->hasText())
            return;
        QString pasted = data->text();
        if (pasted.size() > kEditMaxPaste) {
            // Never half a surrogate pair.
            int cut = kEditMaxPaste;
            if (pasted.at(cut - 1).isHighSurrogate())
                --cut;
            pasted.truncate(cut);
        }
        pasted.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        pasted.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        const TextRange field = m_Body->FindControlMarkerOf(0, control);
        if (!EditFound(field))
            return;
        const int s0 = field.first + CRichEditCtrlX::kOpeningLength;
        const int valueEnd = field.second - CRichEditCtrlX::kClosingLength;
        QString value;
        int caret = 0;
        if ((start == s0 && end == valueEnd) || control->IsUnchanged()) {
            value = pasted;
            caret = int(pasted.size());
        } else {
            value = EditFieldValue(*m_Body, field);
            const int a = std::clamp(start - s0, 0, int(value.size()));
            const int n = std::clamp(std::min(end, valueEnd) - s0 - a, 0, int(value.size()) - a);
            value.remove(a, n);
            value.insert(a, pasted);
            caret = a + int(pasted.size());
        }
        control->EditText = value.isEmpty() ? control->Text : value;
        UpdateControlValue(control);
        if (!control->IsUnchanged())
            m_pDoc->m_bEmpty = false;
        m_pDoc->SetModifiedFlag(true);
        const TextRange updated = m_Body->FindControlMarkerOf(0, control);
        if (EditFound(updated)) {
            QTextCursor cursor = m_Body->textCursor();
            cursor.setPosition(std::min(updated.first + CRichEditCtrlX::kOpeningLength + caret,
                                        updated.second - CRichEditCtrlX::kClosingLength));
            m_Body->setTextCursor(cursor);
            // Pasted text may not fit on the page any more.
            const int offset = cursor.position() - updated.first;
            RelayoutIfGrown(control, offset, offset);
        }
    });
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Dates and chosen values

void CBlockPageDlg::SetDateValue(const QDate* date, CSzerCtrl* control)
{
    CTraceScope scope(TraceName(u"SetDateValue"));
    Guarded(u"SetDateValue", [&] {
        if (!control)
            control = GetSelControl();
        if (!control || (control->Type != 8 && control->Type != 10))
            return;
        QString prefix;
        if (control->Type == 8 && CVyxCtrlDate::s_currentPlaceHook) {
            const QString place = CVyxCtrlDate::s_currentPlaceHook();
            if (!place.isEmpty())
                prefix = place + QStringLiteral(", ");
        }
        const QDate day = date ? *date : m_pDoc->GetCreationTime().date();
        const QString text = platform::HungarianLocale::FormatLongDate(day);
        // An invalid date (or creation time) fills in nothing.
        if (text.isEmpty())
            return;
        control->EditText = prefix + text;
        UpdateControlValue(control);
        m_pDoc->m_bEmpty = false;
        m_pDoc->SetModifiedFlag(true);
    });
}

void CBlockPageDlg::OnControlValueChosen()
{
    CTraceScope scope(TraceName(u"OnControlValueChosen"));
    Guarded(u"OnControlValueChosen", [&] {
        CSzerCtrl* control = GetSelControl();
        if (!control)
            return;
        UpdateControlValue(control);
        m_pDoc->SetModifiedFlag(true);
        if (!control->IsUnchanged())
            m_pDoc->m_bEmpty = false;
        const TextRange field = m_Body ? m_Body->FindControlMarkerOf(0, control) : TextRange{-1, -1};
        if (EditFound(field)) {
            const int offset = field.second - CRichEditCtrlX::kClosingLength - field.first;
            RelayoutIfGrown(control, offset, offset);
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Messages and keys

bool CBlockPageDlg::event(QEvent* event)
{
    if (event->type() == platform::CNamedMessageEvent::EventType()) {
        const auto* message = static_cast<const platform::CNamedMessageEvent*>(event);
        if (message->Message() == EditSetSelOnTreeMessage()) {
            OnSetSelOnTree(int(message->WParam()), int(message->LParam()));
            return true;
        }
        if (message->Message() == EditChangeControlMessage()) {
            OnChangeControl(int(message->WParam()), Qt::KeyboardModifiers(int(message->LParam())));
            return true;
        }
        if (message->Message() == EditRestoreControlMessage()) {
            OnRestoreControl();
            return true;
        }
    }
    return CBasePageDlg::event(event);
}

void CBlockPageDlg::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool ctrlOnly = (modifiers & Qt::ControlModifier) && !(modifiers & (Qt::AltModifier | Qt::ShiftModifier));
    if (m_Body && ctrlOnly && (key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_X)) {
        // The clipboard keys act on the body's field wherever the focus is on the page.
        QKeyEvent copy(QEvent::KeyPress, key, modifiers, event->text(), event->isAutoRepeat(), ushort(event->count()));
        QCoreApplication::sendEvent(m_Body, &copy);
        event->accept();
        return;
    }
    CBasePageDlg::keyPressEvent(event);
}
