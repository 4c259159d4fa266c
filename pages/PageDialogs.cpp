// The find dialog, the sub-head deletion dialog and the plain error pane.

#include "pages/PageDialogs.h"

#include "controls/VyxCtrl.h"
#include "pages/FormGlobals.h"
#include "platform/AppServices.h"
#include "platform/NamedMessages.h"
#include "platform/ProfileStore.h"
#include "validation/CheckerInterfaces.h"
#include "widgets/CHistoryCombo.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QAbstractItemView>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

const QStringList& GetFindFieldNames()
{
    // The position in this list is the index that GetFindFieldName takes, so reordering the names
    // changes what an index means.
    static const QStringList names{QStringLiteral("Típus"),        QStringLiteral("ID"),
                                   QStringLiteral("Név"),          QStringLiteral("Xml tagnév"),
                                   QStringLiteral("Tooltip text"), QStringLiteral("Default")};
    return names;
}

QString GetFindFieldName(int index)
{
    // value() gives an empty string for an index outside the list, -1 included.
    return GetFindFieldNames().value(index);
}

namespace {

// Null when no application services are installed; callers test for it and then work with their
// defaults and save nothing.
platform::CProfileStore* PageDlgProfile()
{
    platform::IAppServices* services = platform::AppServices();
    return services ? &services->Profile() : nullptr;
}

} // namespace

// ---- CFindDlg

int CFindDlg::Message()
{
    // Registered once and kept. The message carries no data (both parameters are 0): the owner
    // learns from the dialog's flags whether a search or a close was asked for.
    static const int m = platform::RegisterNamedMessage(QStringLiteral("RM_FINDDIALOGMESSAGE"));
    return m;
}

// Stored options are read before the controls are built, because the boxes and the field list take
// their first state from them. Without a profile the boxes start unchecked.
CFindDlg::CFindDlg(QWidget* owner, const QStringList& captions) : CBaseDialogEx(IDD, owner), m_pOwner(owner)
{
    setObjectName(QStringLiteral("FindDlg"));
    setWindowTitle(QStringLiteral("Keresés"));
    setModal(false);
    bool word = false;
    bool matchCase = false;
    bool up = false;
    if (platform::CProfileStore* p = PageDlgProfile()) {
        m_nSearchType = p->GetProfileInt(ProfileSection(), QStringLiteral("SearchType"), 2);
        word = p->GetProfileInt(ProfileSection(), QStringLiteral("SearchWord"), 0) != 0;
        matchCase = p->GetProfileInt(ProfileSection(), QStringLiteral("SearchCase"), 0) != 0;
        up = p->GetProfileInt(ProfileSection(), QStringLiteral("SearchUpDown"), 0) != 0;
    }
    // Outside designer mode the stored field is ignored: -1 matches no item below, so the list
    // starts with nothing selected and GetSearchType returns -1 until one is picked.
    if (!g_bDesignerMode)
        m_nSearchType = -1;

    m_pText = new CHistoryCombo(false, this);
    m_pText->setObjectName(QStringLiteral("11044"));
    m_pText->SetMaxHistoryItems(kHistoryItems);
    m_pText->LoadHistory(ProfileSection(), QStringLiteral("HistoryCombo"));
    m_pText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pField = new QComboBox(this);
    m_pField->setObjectName(QStringLiteral("11049"));
    // The caption's index is stored as item data because the sort below moves the rows. With the
    // names of GetFindFieldNames, "Default" has index 5 but lands in the first row; code that
    // needs the field must read the data, not the row.
    for (int i = 0; i < captions.size(); ++i)
        m_pField->addItem(captions.at(i), i);
    m_pField->model()->sort(0);
    const int at = m_pField->findData(m_nSearchType);
    m_pField->setCurrentIndex(at);
    m_pField->setVisible(!captions.isEmpty());
    m_pWord = new QCheckBox(QStringLiteral("&Egész szóra keres"), this);
    m_pWord->setObjectName(QStringLiteral("11048"));
    m_pWord->setChecked(word);
    m_pCase = new QCheckBox(QStringLiteral("Kis&betű/nagybetű különböző"), this);
    m_pCase->setObjectName(QStringLiteral("11050"));
    m_pCase->setChecked(matchCase);
    m_pUp = new QCheckBox(QStringLiteral("Keresés há&tra"), this);
    m_pUp->setObjectName(QStringLiteral("11043"));
    m_pUp->setChecked(up);
    auto* next = new QPushButton(QStringLiteral("&Következő"), this);
    next->setObjectName(QStringLiteral("11047"));
    next->setDefault(true);
    auto* quit = new QPushButton(QStringLiteral("Kilépés"), this);
    quit->setObjectName(QStringLiteral("cancel"));
    quit->setAutoDefault(false);

    auto* layout = new QGridLayout(this);
    // The dialog is never smaller than its controls need: no strip is cut off at the bottom.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    // Every control has an Alt-key letter of its own (the labels lead to their fields).
    auto* textLabel = new QLabel(QStringLiteral("Keresett &szöveg:"), this);
    textLabel->setBuddy(m_pText);
    layout->addWidget(textLabel, 0, 0);
    layout->addWidget(m_pText, 0, 1);
    layout->addWidget(next, 0, 2);
    auto* fieldLabel = new QLabel(QStringLiteral("Keresés &helye:"), this);
    fieldLabel->setBuddy(m_pField);
    fieldLabel->setVisible(!captions.isEmpty());
    layout->addWidget(fieldLabel, 1, 0);
    layout->addWidget(m_pField, 1, 1);
    layout->addWidget(quit, 1, 2);
    auto* boxes = new QVBoxLayout;
    boxes->addWidget(m_pWord);
    boxes->addWidget(m_pCase);
    boxes->addWidget(m_pUp);
    layout->addLayout(boxes, 2, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(3, 1);
    // The layout is activated first so that minimumSizeHint already counts the controls when the
    // size is set.
    layout->activate();
    resize(std::max(420, minimumSizeHint().width()), minimumSizeHint().height());
    connect(next, &QPushButton::clicked, this, &CFindDlg::OnFindNext);
    connect(quit, &QPushButton::clicked, this, &CFindDlg::reject);

    // The last placement, when it is still on a screen; else beside the owner.
    QByteArray placement;
    platform::CProfileStore* p = PageDlgProfile();
    // A missing profile, a missing entry and a placement that cannot be restored all end in
    // centring.
    if (!p || !p->GetProfileBinary(ProfileSection(), QStringLiteral("Placement"), placement) || !RestorePlacement(placement))
        CenterOnOwner();
    m_pText->setFocus();
}

// The options are saved when the dialog is destroyed, not when it is closed, since reject just
// notifies the owner. The child controls can still be read here: QWidget's destructor deletes them
// after this body.
CFindDlg::~CFindDlg()
{
    m_pText->SaveHistory(true);
    if (platform::CProfileStore* p = PageDlgProfile()) {
        // Written in designer mode only, so that the -1 used elsewhere does not overwrite the
        // designer's last field.
        if (g_bDesignerMode)
            p->WriteProfileInt(ProfileSection(), QStringLiteral("SearchType"), GetSearchType());
        p->WriteProfileInt(ProfileSection(), QStringLiteral("SearchWord"), WholeWord() ? 1 : 0);
        p->WriteProfileInt(ProfileSection(), QStringLiteral("SearchCase"), MatchCase() ? 1 : 0);
        p->WriteProfileInt(ProfileSection(), QStringLiteral("SearchUpDown"), Backwards() ? 1 : 0);
        p->WriteProfileBinary(ProfileSection(), QStringLiteral("Placement"), saveGeometry());
    }
}

// Selecting the old text lets the first typed character replace it.
void CFindDlg::showEvent(QShowEvent* event)
{
    CBaseDialogEx::showEvent(event);
    // Typing goes into the text box at once: the dialog is made the active window.
    activateWindow();
    raise();
    m_pText->setFocus(Qt::ActiveWindowFocusReason);
    m_pText->lineEdit()->selectAll();
}

// Reading the flag clears it, so one press gives one true; a second call before the next press
// returns false.
bool CFindDlg::IsFindNextRequested()
{
    return std::exchange(m_bFindNext, false);
}

int CFindDlg::GetSearchType() const
{
    // Visibility alone would not do: the list also counts as invisible while the dialog is hidden,
    // so a filled list is asked as well. With no row selected the data is invalid and the starting
    // value is returned.
    if (m_pField->isVisible() || m_pField->count() > 0) {
        const QVariant data = m_pField->currentData();
        if (data.isValid())
            return data.toInt();
    }
    return m_nSearchType;
}

QString CFindDlg::Text() const
{
    return m_pText->currentText();
}

bool CFindDlg::WholeWord() const
{
    return m_pWord->isChecked();
}

bool CFindDlg::MatchCase() const
{
    return m_pCase->isChecked();
}

bool CFindDlg::Backwards() const
{
    return m_pUp->isChecked();
}

// Shared by the button and F3. The text enters the history first, and the flag is set before the
// message goes out, so the owner finds it set when it handles the message.
void CFindDlg::OnFindNext()
{
    m_pText->AddString(m_pText->currentText());
    m_bFindNext = true;
    platform::PostNamedMessage(m_pOwner, Message(), 0, 0);
}

// The base class is not called, so the window is neither hidden nor finished here. m_bClosed tells
// the owner, through the same message as a search, that the user wants to leave.
void CFindDlg::reject()
{
    m_bClosed = true;
    platform::PostNamedMessage(m_pOwner, Message(), 0, 0);
}

void CFindDlg::keyPressEvent(QKeyEvent* event)
{
    // F3 is consumed here; other keys keep the base dialog's handling.
    if (event->key() == Qt::Key_F3) {
        OnFindNext();
        return;
    }
    CBaseDialogEx::keyPressEvent(event);
}

void CFindDlg::closeEvent(QCloseEvent* event)
{
    // An accepted close event would hide the window without the owner knowing. It is refused and
    // turned into reject, so the title bar's button acts like "Kilépés".
    event->ignore();
    reject();
}

// ---- CDeleteSubheadDlg

int CDeleteSubheadDlg::Message()
{
    // A name of its own, separate from the find dialog's, lets an owner of both tell their
    // messages apart.
    static const int m = platform::RegisterNamedMessage(QStringLiteral("DeleteSubheadDlgMessage"));
    return m;
}

namespace {

// The section list, as wide as its widest name when it drops down.
class CSubheadSectionCombo : public QComboBox
{
public:
    explicit CSubheadSectionCombo(CDeleteSubheadDlg* dialog) : QComboBox(dialog), m_dialog(dialog) {}
    void showPopup() override
    {
        // The width is measured at each opening and set before the base class call, which sizes
        // the popup.
        view()->setMinimumWidth(m_dialog->DroppedWidth());
        QComboBox::showPopup();
    }

private:
    // Not owned: the dialog is the combo's parent and deletes it.
    CDeleteSubheadDlg* m_dialog;
};

} // namespace

// names and records run in parallel: row i of the list belongs to records[i], so the names must
// not be sorted or filtered on their own.
CDeleteSubheadDlg::CDeleteSubheadDlg(QWidget* owner, const QStringList& names, const std::vector<Record>& records)
    : CBaseDialogEx(IDD, owner), m_pOwner(owner), m_records(records)
{
    setObjectName(QStringLiteral("DeleteSubheadDlg"));
    setWindowTitle(QStringLiteral("Alrovat törlése"));
    setModal(false);
    m_pSections = new CSubheadSectionCombo(this);
    m_pSections->setObjectName(QStringLiteral("11084"));
    m_pSections->addItems(names);
    // Adding items to an empty combo selects the first one. That is undone so the user has to
    // choose a section; the signals are not connected yet.
    m_pSections->setCurrentIndex(-1);
    m_pNumber = new QLineEdit(this);
    m_pNumber->setObjectName(QStringLiteral("11081"));
    m_pDelete = new QPushButton(QStringLiteral("&Törlés"), this);
    m_pDelete->setObjectName(QStringLiteral("11080"));
    m_pDelete->setEnabled(false);
    auto* quit = new QPushButton(QStringLiteral("Kilépés"), this);
    quit->setObjectName(QStringLiteral("cancel"));
    quit->setAutoDefault(false);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Rovat:"), m_pSections);
    form->addRow(QStringLiteral("&Alrovat:"), m_pNumber);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pDelete);
    buttons->addWidget(quit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->activate();
    resize(std::max(380, minimumSizeHint().width()), minimumSizeHint().height());
    // The last position, when it is still on a screen; else on the owner.
    bool placed = false;
    if (platform::CProfileStore* p = PageDlgProfile()) {
        const int x = p->GetProfileInt(QStringLiteral("DeleteSubheadDlg"), QStringLiteral("PosX"), -1);
        const int y = p->GetProfileInt(QStringLiteral("DeleteSubheadDlg"), QStringLiteral("PosY"), -1);
        // -1 means that no position is stored, so a negative value on either axis leads to
        // centring.
        if (x >= 0 && y >= 0 && IsOnAScreen(QPoint(x, y))) {
            move(x, y);
            placed = true;
        }
    }
    if (!placed)
        CenterOnOwner();
    // A number is valid just for its section's range, so changing the section drops it. The button
    // is disabled directly because clearing an already empty box sends no textChanged.
    connect(m_pSections, &QComboBox::currentIndexChanged, this, [this] {
        m_pNumber->clear();
        m_pDelete->setEnabled(false);
    });
    connect(m_pNumber, &QLineEdit::textChanged, this, &CDeleteSubheadDlg::UpdateDeleteButton);
    connect(m_pDelete, &QPushButton::clicked, this, [this] {
        // The range is tested again at the click, so the owner is not asked to delete with a
        // number outside it.
        if (GetEnteredNumber() < 0)
            return;
        m_bDelete = true;
        platform::PostNamedMessage(m_pOwner, Message(), 0, 0);
    });
    connect(quit, &QPushButton::clicked, this, &CDeleteSubheadDlg::reject);
}

// Reads the digits before the first slash: "12/3" gives 12, "1a/2" gives 1, while "12" and "/3"
// give 0. A number needs its slash to count.
int CDeleteSubheadDlg::NumberOfText(const QString& text)
{
    const int slash = text.indexOf(u'/');
    if (slash < 0)
        return 0;
    int n = 0;
    for (int i = 0; i < slash && text.at(i).isDigit(); ++i) {
        // Tested before the multiplication to keep n within int: the largest value let through is
        // 100000000, which becomes at most 1000000009. "1234567890/1" stops at its tenth digit,
        // with n at 123456789, and gives 0.
        if (n > 100000000)
            return 0;
        n = n * 10 + text.at(i).digitValue();
    }
    return n;
}

int CDeleteSubheadDlg::DroppedWidth() const
{
    const QFontMetrics metrics(m_pSections->font());
    int widest = 0;
    for (int i = 0; i < m_pSections->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(m_pSections->itemText(i) + u'0'));
    return widest + m_pSections->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_pSections);
}

// Like the find dialog's flag, it is cleared by reading, so one click deletes once.
bool CDeleteSubheadDlg::IsDeleteRequested()
{
    return std::exchange(m_bDelete, false);
}

// Null when no section is selected or the row has no record. The pointer leads into m_records, so
// it must not be kept beyond the dialog's life.
const CDeleteSubheadDlg::Record* CDeleteSubheadDlg::GetSelectedSubhead() const
{
    const int i = m_pSections->currentIndex();
    return i >= 0 && i < int(m_records.size()) ? &m_records[std::size_t(i)] : nullptr;
}

// With a range of 1 to 5, "3/2" gives 3, "7/2" gives -1, and so does "3", which reads as 0 for
// want of a slash. Both ends of the range are allowed.
int CDeleteSubheadDlg::GetEnteredNumber() const
{
    const Record* r = GetSelectedSubhead();
    if (!r)
        return -1;
    const int n = NumberOfText(m_pNumber->text());
    return n >= r->first && n <= r->last ? n : -1;
}

void CDeleteSubheadDlg::UpdateDeleteButton()
{
    m_pDelete->setEnabled(GetEnteredNumber() >= 0);
}

// Unlike the find dialog, the position is saved here, before the owner is told. The base class is
// not called, so the window stays until the owner acts on m_bClosed.
void CDeleteSubheadDlg::reject()
{
    if (platform::CProfileStore* p = PageDlgProfile()) {
        p->WriteProfileInt(QStringLiteral("DeleteSubheadDlg"), QStringLiteral("PosX"), pos().x());
        p->WriteProfileInt(QStringLiteral("DeleteSubheadDlg"), QStringLiteral("PosY"), pos().y());
    }
    m_bClosed = true;
    platform::PostNamedMessage(m_pOwner, Message(), 0, 0);
}

void CDeleteSubheadDlg::closeEvent(QCloseEvent* event)
{
    // Refused as in the find dialog, so that closing by the title bar also saves the position and
    // informs the owner.
    event->ignore();
    reject();
}

// ---- CErrorListPane

class CErrorListPane::ListAdapter : public ICheckListControl
{
public:
    // Lets a control's check write its rows into the list widget through ICheckListControl; the
    // list stays the pane's.
    explicit ListAdapter(QListWidget* list) : m_list(list) {}
    void DeleteAllItems() override { m_list->clear(); }
    int GetItemCount() const override { return m_list->count(); }
    bool DeleteItem(int index) override
    {
        if (index < 0 || index >= m_list->count())
            return false;
        // takeItem just detaches the item and passes its ownership on, so it has to be deleted
        // here.
        delete m_list->takeItem(index);
        return true;
    }
    // Joins the filled parts into one line: text "A", position "B" and message "C" give "A (B):
    // C"; without a position it is "A: C".
    void AppendRow(const CCheckListRow& row) override
    {
        QString text = row.text;
        if (!row.position.isEmpty())
            text += QStringLiteral(" (") + row.position + QStringLiteral(")");
        if (!row.message.isEmpty())
            text += QStringLiteral(": ") + row.message;
        m_list->addItem(text);
    }
    void Redraw() override { m_list->update(); }

private:
    QListWidget* m_list;
};

CErrorListPane::CErrorListPane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ErrorListPane"));
    setWindowTitle(QStringLiteral("Talált hibák"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(new QLabel(QStringLiteral("Talált hibák"), this));
    m_pList = new QListWidget(this);
    m_pList->setObjectName(QStringLiteral("errors"));
    layout->addWidget(m_pList);
    // Made after the list, whose pointer it keeps.
    m_pAdapter = new ListAdapter(m_pList);
}

CErrorListPane::~CErrorListPane()
{
    // The adapter is no QObject child, so it is deleted by hand. The list it points to still
    // exists at this moment and goes later with the pane's children.
    delete m_pAdapter;
}

// The old rows go first, so a null control leaves an empty pane and gives false. The control
// appends its errors through the adapter, and the row count then gives the result.
bool CErrorListPane::CheckControl(CVyxCtrl* control)
{
    m_pAdapter->DeleteAllItems();
    if (!control)
        return false;
    // A check made while the pane is hidden leaves the remembered control alone.
    if (isVisible())
        m_nControlKey = control->m_ControlId.Value;
    control->CheckXml(m_pAdapter);
    return m_pList->count() > 0;
}

int CErrorListPane::ItemCount() const
{
    return m_pList->count();
}

// Sets the key itself, since CheckControl skips it while the pane is hidden; 0 stands for no
// control. The list is not filled here: it shows the rows of the last CheckControl.
void CErrorListPane::ShowFor(CVyxCtrl* control)
{
    m_nControlKey = control ? control->m_ControlId.Value : 0;
    show();
}
