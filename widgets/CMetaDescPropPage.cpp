/*
 * A list box for editing names in place, and the property page that shows the sheet's metadata
 * names in it. A change runs from a button, a key or the open editor to itemsChanged, which marks
 * the page modified, and OnApply then hands the whole list to the sheet. At most one editor is
 * open, described by its pointer, its row and the new-row flag; the other methods that change rows
 * call EndEdit first, so the stored row number never points at a shifted row.
 */
#include "widgets/CMetaDescPropPage.h"

#include "core/Trace.h"
#include "platform/AppServices.h"
#include "platform/NamedMessages.h"
#include "widgets/CMFCListCtrlX.h"
#include "widgets/CMetaPropSheet.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Whether the names notice was shown in this run (never reset).
bool g_bMetaNoticeShown = false;

} // namespace

// ---- CVSListBoxEx ----------------------------------------------------------------------------

CVSListBoxEx::CVSListBoxEx(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addStretch();
    layout->addLayout(row);
    // The list must exist before the MakeButton calls below, which attach the button shortcuts to
    // it.
    m_pList = new CMFCListCtrlX(nullptr, this);
    m_pList->InsertColumn(0, QString(), 100);
    m_pList->setHeaderHidden(true);
    m_pList->header()->setStretchLastSection(true);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(m_pList, 1);
    m_pNew = MakeButton(BtnNew, QStringLiteral("Új"), QStringLiteral("Új név"), QKeySequence(Qt::Key_Insert));
    m_pUp = MakeButton(BtnUp, QStringLiteral("▲"), QStringLiteral("Feljebb"), QKeySequence(Qt::ALT | Qt::Key_Up));
    m_pDown = MakeButton(BtnDown, QStringLiteral("▼"), QStringLiteral("Lejjebb"), QKeySequence(Qt::ALT | Qt::Key_Down));
    for (QToolButton* b : {m_pNew, m_pUp, m_pDown})
        row->addWidget(b);
    // The list was created before the buttons, so the tab order is set by hand to follow the
    // layout from top to bottom.
    setTabOrder(m_pNew, m_pUp);
    setTabOrder(m_pUp, m_pDown);
    setTabOrder(m_pDown, m_pList);
    m_pList->installEventFilter(this);
    connect(m_pList, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) {
        EditItem(m_pList->GetSelectedItem());
    });
}

QToolButton* CVSListBoxEx::MakeButton(Button button, const QString& text, const QString& tip, const QKeySequence& key)
{
    auto* b = new QToolButton(this);
    b->setText(text);
    b->setToolTip(tip + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + u')');
    b->setAccessibleName(tip);
    b->setAutoRaise(true);
    const QString suffix = button == BtnNew ? QStringLiteral("New") : button == BtnUp ? QStringLiteral("Up") : QStringLiteral("Down");
    b->setObjectName(QString::number(CMetaDescPropPage::IDC_LIST) + suffix);
    connect(b, &QToolButton::clicked, this, [this, button] {
        if (button == BtnNew)
            CreateNewItem();
        else
            MoveSelected(button == BtnUp);
    });
    // The shortcut belongs to the list and works while the list itself has the focus, so Insert or
    // Alt+Up typed in the open editor does not press a button. Going through click gives key and
    // mouse the same path.
    auto* action = new QAction(b);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetShortcut);
    m_pList->addAction(action);
    connect(action, &QAction::triggered, b, &QToolButton::click);
    return b;
}

QToolButton* CVSListBoxEx::GetButton(Button button) const
{
    switch (button) {
    case BtnNew: return m_pNew;
    case BtnUp: return m_pUp;
    case BtnDown: return m_pDown;
    }
    return nullptr;
}

void CVSListBoxEx::CreateNewItem()
{
    // Closing the open editor can drop an empty new row, so this comes before the row count is
    // read.
    EndEdit(true);
    const int item = m_pList->InsertItem(m_pList->GetItemCount(), QString());
    m_pList->SelectItem(item);
    // Set after the call because EditItem clears the flag; EndEdit later reads it to know that a
    // rejected row must go.
    m_bEditingNew = EditItem(item);
}

void CVSListBoxEx::MoveSelected(bool up)
{
    EndEdit(true);
    const int item = m_pList->GetSelectedItem();
    // The target is the row's index after the move, and it stays right once the row is deleted.
    // With three rows, moving row 1 down gives target 2; the deletion leaves two rows, and
    // inserting at 2 appends. Row 0 up gives -1 and the last row down gives the count, and both
    // are refused.
    const int target = up ? item - 1 : item + 1;
    if (item < 0 || target < 0 || target >= m_pList->GetItemCount())
        return;
    const CMFCListCtrlX::_tagItemData* record = m_pList->GetItemRecord(item);
    const QString text = m_pList->GetItemText(item, 0);
    // Data and colours are copied out first, as the record belongs to the row about to be deleted.
    const std::uint32_t data = record->data;
    const std::int64_t textColor = record->textColor;
    const std::int64_t backColor = record->backColor;
    m_pList->DeleteItem(item);
    const int moved = m_pList->InsertItem(target, text);
    m_pList->SetItemData(moved, data);
    m_pList->SetItemColors(moved, textColor, backColor);
    m_pList->SelectItem(moved);
    emit itemsChanged();
}

bool CVSListBoxEx::EditItem(int item)
{
    if (item < 0 || item >= m_pList->GetItemCount())
        return false;
    EndEdit(true);
    m_pList->SelectItem(item);
    m_pList->scrollTo(m_pList->currentIndex());
    const QRect cell = m_pList->visualRect(m_pList->currentIndex());
    m_pEditor = new QLineEdit(m_pList->viewport());
    m_pEditor->setObjectName(QString::number(CMetaDescPropPage::IDC_LIST) + QStringLiteral("Edit"));
    m_pEditor->setText(m_pList->GetItemText(item, 0));
    // The editor reaches from the cell's left edge to the viewport's right edge and is never lower
    // than its own size hint: a 17 pixel row with a hint of 22 gets a 22 pixel editor.
    m_pEditor->setGeometry(cell.left(), cell.top(), m_pList->viewport()->width() - cell.left(),
                           std::max(cell.height(), m_pEditor->sizeHint().height()));
    m_pEditor->installEventFilter(this);
    m_pEditor->show();
    m_pEditor->setFocus();
    m_pEditor->selectAll();
    m_nEditItem = item;
    m_bEditingNew = false;
    return true;
}

void CVSListBoxEx::EndEdit(bool take)
{
    if (!m_pEditor)
        return;
    QLineEdit* editor = m_pEditor;
    const int item = m_nEditItem;
    const bool wasNew = m_bEditingNew;
    // The state is cleared before the editor is hidden: hiding a focused editor sends FocusOut,
    // which would otherwise enter EndEdit again for the same row.
    m_pEditor = nullptr;
    m_nEditItem = -1;
    m_bEditingNew = false;
    const QString text = editor->text().trimmed();
    editor->removeEventFilter(this);
    editor->hide();
    editor->deleteLater();
    // The row's own text is left out of the comparison, so confirming a name unchanged is no
    // duplicate. The comparison is case-sensitive and uses the trimmed text.
    bool duplicate = false;
    for (int i = 0; i < m_pList->GetItemCount(); ++i)
        duplicate = duplicate || (i != item && m_pList->GetItemText(i, 0) == text);
    // An existing row whose new text is empty or a duplicate keeps its old name, and no change is
    // reported.
    if (take && !text.isEmpty() && !duplicate) {
        if (text != m_pList->GetItemText(item, 0)) {
            m_pList->SetItemText(item, 0, text);
            emit itemsChanged();
        }
    } else if (wasNew) {
        // A new row left empty, cancelled or naming a name already listed is dropped.
        m_pList->DeleteItem(item);
    }
    m_pList->setFocus();
}

bool CVSListBoxEx::RemoveItem(int item)
{
    // Typed text is discarded here, since taking it could report a rename just before the removal.
    EndEdit(false);
    if (!m_pList->DeleteItem(item))
        return false;
    emit itemsChanged();
    return true;
}

bool CVSListBoxEx::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pEditor) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // These keys are consumed, because a line edit passes them on and the surrounding
            // dialog could close on them.
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                EndEdit(key != Qt::Key_Escape);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            EndEdit(true);
        }
    } else if (watched == m_pList && event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2) {
            EditItem(m_pList->GetSelectedItem());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- CMetaDescPropPage -----------------------------------------------------------------------

CMetaDescPropPage::CMetaDescPropPage(CMetaPropSheet* sheet, QWidget* parent)
    : CMFCPropertyPageX(QStringLiteral("Meta adatok"), parent), m_pSheet(sheet)
{
    setObjectName(QString::number(IDD));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pListBox = new CVSListBoxEx(this);
    m_pListBox->List().setObjectName(QString::number(IDC_LIST));
    layout->addWidget(m_pListBox);
    // FillList and DropNames work on the list directly and cancel the editor, so they do not raise
    // itemsChanged or mark the page modified.
    connect(m_pListBox, &CVSListBoxEx::itemsChanged, this, [this] { SetModified(true); });
}

int CMetaDescPropPage::MetaDescMessage()
{
    static const int message = platform::RegisterNamedMessage(QStringLiteral("RM_METADESCMESSAGE"));
    return message;
}

void CMetaDescPropPage::FillList()
{
    m_pListBox->EndEdit(false);
    if (m_pSheet)
        m_pSheet->FillDescList(m_pListBox->List());
}

void CMetaDescPropPage::DropNames(const QStringList& names)
{
    if (names.isEmpty())
        return;
    m_pListBox->EndEdit(false);
    CMFCListCtrlX& list = m_pListBox->List();
    // Going from the last row up keeps the indexes still to be visited valid after a deletion.
    for (int i = list.GetItemCount() - 1; i >= 0; --i) {
        if (names.contains(list.GetItemText(i, 0)))
            list.DeleteItem(i);
    }
}

bool CMetaDescPropPage::OnInitDialog()
{
    CMFCPropertyPageX::OnInitDialog();
    FillList();
    // The run-wide flag is set on posting, not on showing, so a second page created meanwhile does
    // not post again.
    if (m_pSheet && m_pSheet->DocumentDiffers() && !g_bMetaNoticeShown) {
        platform::PostNamedMessage(this, MetaDescMessage());
        g_bMetaNoticeShown = true;
        m_bInitNotice = true;
    }
    return true;
}

bool CMetaDescPropPage::TakeInitNotice()
{
    const bool posted = m_bInitNotice;
    m_bInitNotice = false;
    return posted;
}

bool CMetaDescPropPage::OnSetActive()
{
    FillList();
    return CMFCPropertyPageX::OnSetActive();
}

bool CMetaDescPropPage::OnApply()
{
    CTraceScope scope(u"CMetaDescPropPage::OnApply");
    // Taking the open editor's text can mark the page modified, so it must come before the test
    // below.
    m_pListBox->EndEdit(true);
    if (m_pSheet && (IsModified() || WasModified()))
        m_pSheet->ApplyDescList(m_pListBox->List());
    return CMFCPropertyPageX::OnApply();
}

bool CMetaDescPropPage::event(QEvent* e)
{
    // The type is tested first, since the cast is valid for named message events alone.
    if (e->type() == platform::CNamedMessageEvent::EventType()
        && static_cast<platform::CNamedMessageEvent*>(e)->Message() == MetaDescMessage()) {
        ShowNotice();
        return true;
    }
    return CMFCPropertyPageX::event(e);
}

void CMetaDescPropPage::ShowNotice()
{
    // Apply is enabled before the notice asks for it.
    SetModified(true);
    if (platform::IAppServices* services = platform::AppServices()) {
        platform::TaskDialogParams params;
        params.owner = static_cast<QWidget*>(this);
        params.title = services->DisplayName();
        params.mainInstruction = QStringLiteral("Metaadat eltérés");
        params.content = QStringLiteral(
            "A fájl olyan metadatokat tartalmaz, amelyek nem nem szerepelnek az adatbázisban.\n"
            "Az adatok szinkrozinálásához nyomja meg az 'Alkalmaz' gombot!");
        params.commonButtons = platform::TDCBF_OK_BUTTON;
        params.icon = platform::TD_WARNING_ICON;
        services->TaskDialog(params);
    }
}
