/*
 * Shows a dialog that edits one group's footnote as RTF in a CRulerRichEditCtrl and moves the text
 * between the editor and the group. SetGroup hands over the group, OnLoad reads its text, and
 * OnSave and OnShow write it back. Each handler asks Group() for the target and gets null once the
 * group is gone. Edits set m_bEditedSinceStored, which tells OnShow whether the page has to be
 * marked as modified. Closing stores the text, hides the dialog and drops the group, so SetGroup
 * is needed again before the next use. The window placement is kept in the profile between runs.
 */
#include "widgets/CRulerRichEditCtrlDlg.h"

#include "platform/AppServices.h"
#include "platform/ProfileStore.h"
#include "widgets/CRulerRichEditCtrl.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

const QString& RulerDlgProfileKey()
{
    static const QString key = QStringLiteral("LocalSettings3\\RulerRichEditCtrlDlg");
    return key;
}

// Null when there are no application services; both the constructor and the destructor then skip
// the placement.
platform::CProfileStore* RulerDlgProfile()
{
    platform::IAppServices* services = platform::AppServices();
    return services ? &services->Profile() : nullptr;
}

} // namespace

CRulerRichEditCtrlDlg::CRulerRichEditCtrlDlg(QWidget* parent)
    : CBaseDialogEx(IDD, parent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Lumbrel Text"));
    setSizeGripEnabled(true);
    // Esc is this dialog's cancel: it hides the dialog.
    SetCloseOnEsc(true);

    // The template: 356 × 174 dialog units.
    const QFontMetrics fm(font());
    // Dialog units scale with the font: 4 horizontal units are one average character width, 8
    // vertical units one font height. Adding half the divisor rounds to nearest: with a width of
    // 6, dluX(7) is (42 + 2) / 4 = 11.
    const auto dluX = [&fm](int dlu) { return (dlu * fm.averageCharWidth() + 2) / 4; };
    const auto dluY = [&fm](int dlu) { return (dlu * fm.height() + 4) / 8; };
    resize(dluX(356), dluY(174));
    const int margin = dluX(7);
    const int buttonHeight = dluY(14);
    const int bottomRow = height() - dluY(7) - buttonHeight;

    m_placeholder = new QLabel(QStringLiteral("Placeholder for RTF-control"), this);
    m_placeholder->setObjectName(QString::number(IDC_PLACEHOLDER));
    m_placeholder->setGeometry(margin, margin, width() - 2 * margin, bottomRow - dluY(7) - margin);

    const auto makeCheck = [this](int id, const QString& text) {
        auto* box = new QCheckBox(text, this);
        box->setObjectName(QString::number(id));
        connect(box, &QCheckBox::toggled, this, [this] { OnCheckBoxes(); });
        return box;
    };
    const auto makeButton = [this](int id, const QString& text) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QString::number(id));
        // Without this a focused button would become the default one, and Enter would no longer
        // mean Show.
        button->setAutoDefault(false);
        return button;
    };
    // The dialog's own captions, each with an Alt-key letter of its own.
    m_chkToolbar = makeCheck(IDC_TOOLBAR, QStringLiteral("&Toolbar"));
    m_chkRuler = makeCheck(IDC_RULER, QStringLiteral("&Ruler"));
    m_chkReadOnly = makeCheck(IDC_READONLY, QStringLiteral("Read &only"));
    m_btnShow = makeButton(IDC_SHOW, QStringLiteral("&Show"));
    m_btnShow->setDefault(true);
    m_btnNew = makeButton(IDC_NEW, QStringLiteral("&New"));
    m_btnSave = makeButton(IDC_SAVE, QStringLiteral("S&ave..."));
    m_btnLoad = makeButton(IDC_LOAD, QStringLiteral("&Load..."));
    connect(m_btnShow, &QPushButton::clicked, this, &CRulerRichEditCtrlDlg::OnShow);
    connect(m_btnNew, &QPushButton::clicked, this, &CRulerRichEditCtrlDlg::OnNew);
    connect(m_btnSave, &QPushButton::clicked, this, &CRulerRichEditCtrlDlg::OnSave);
    connect(m_btnLoad, &QPushButton::clicked, this, &CRulerRichEditCtrlDlg::OnLoad);

    // The bottom row: the check boxes on the left, the buttons (each as wide as its caption needs)
    // on the right. The dialog is widened when the row would not fit its template width, so that
    // the buttons never cover the check boxes.
    const auto buttonWidth = [&](QPushButton* button) {
        // The '&' marks the Alt-key letter and is not drawn as such, so it is taken out before the
        // caption is measured.
        return std::max(dluX(36), fm.horizontalAdvance(QString(button->text()).remove(u'&')) + dluX(10));
    };
    int rowWidth = 2 * margin + dluX(10);
    for (QCheckBox* box : {m_chkToolbar, m_chkRuler, m_chkReadOnly})
        rowWidth += box->sizeHint().width() + dluX(4);
    for (QPushButton* button : {m_btnLoad, m_btnSave, m_btnNew, m_btnShow})
        rowWidth += buttonWidth(button) + dluX(4);
    if (rowWidth > width()) {
        // Only the width changes, so bottomRow, worked out from the height, still holds.
        resize(rowWidth, height());
        m_placeholder->setGeometry(margin, margin, width() - 2 * margin, bottomRow - dluY(7) - margin);
    }
    setMinimumWidth(rowWidth);
    int x = margin;
    for (QCheckBox* box : {m_chkToolbar, m_chkRuler, m_chkReadOnly}) {
        const int w = box->sizeHint().width();
        box->setGeometry(x, bottomRow, w, buttonHeight);
        x += w + dluX(4);
    }
    // Placed from the right edge inwards, so Load ends up rightmost and Show leftmost.
    int right = width() - margin;
    for (QPushButton* button : {m_btnLoad, m_btnSave, m_btnNew, m_btnShow}) {
        const int w = buttonWidth(button);
        button->setGeometry(right - w, bottomRow, w, buttonHeight);
        right -= w + dluX(4);
    }

    // 1. The check boxes start on; the editor takes the placeholder's place.
    m_bShowRuler = true;
    m_bShowToolbar = true;
    {
        // A toggled signal here would run OnCheckBoxes, which uses m_pEditor before it has been
        // created.
        const QSignalBlocker b1(m_chkToolbar), b2(m_chkRuler), b3(m_chkReadOnly);
        m_chkToolbar->setChecked(m_bShowToolbar);
        m_chkRuler->setChecked(m_bShowRuler);
        m_chkReadOnly->setChecked(m_bReadOnly);
    }
    m_pEditor = new CRulerRichEditCtrl(this);
    m_pEditor->Create(m_placeholder->geometry(), this, IDC_EDITOR);
    m_pEditor->setFocusPolicy(Qt::StrongFocus);
    m_placeholder->hide();
    // This also fires when SetRTF replaces the contents, not just on typing; OnLoad therefore
    // clears m_bEditedSinceStored after its SetRTF call.
    connect(&m_pEditor->GetRichEditCtrl(), &QTextEdit::textChanged, this, [this] {
        m_bDirty = true;
        m_bEditedSinceStored = true;
    });
    m_bDirty = false;

    m_layout.SetParent(this);
    m_layout.AddControl(m_pEditor, CAnchorLayout::AnchorLeft | CAnchorLayout::AnchorTop | CAnchorLayout::AnchorRight
                                       | CAnchorLayout::AnchorBottom);
    for (QWidget* w : std::initializer_list<QWidget*>{m_chkToolbar, m_chkRuler, m_chkReadOnly})
        m_layout.AddControl(w, CAnchorLayout::AnchorLeft | CAnchorLayout::AnchorBottom);
    for (QWidget* w : std::initializer_list<QWidget*>{m_btnShow, m_btnNew, m_btnSave, m_btnLoad})
        m_layout.AddControl(w, CAnchorLayout::AnchorRight | CAnchorLayout::AnchorBottom);

    // The saved placement, when there is one.
    QByteArray placement;
    // Done last, once the controls have their template positions and are registered with the
    // layout, so that a restored size moves them along. Without a stored value the template size
    // stays.
    if (platform::CProfileStore* profile = RulerDlgProfile();
        profile && profile->GetProfileBinary(RulerDlgProfileKey(), QStringLiteral("Placement"), placement))
        restoreGeometry(placement);
}

// Closing only hides the dialog, so the placement is written here, when the object goes away.
CRulerRichEditCtrlDlg::~CRulerRichEditCtrlDlg()
{
    if (platform::CProfileStore* profile = RulerDlgProfile())
        profile->WriteProfileBinary(RulerDlgProfileKey(), QStringLiteral("Placement"), saveGeometry());
}

void CRulerRichEditCtrlDlg::resizeEvent(QResizeEvent* event)
{
    CBaseDialogEx::resizeEvent(event);
    m_layout.Resize();
}

// Takes ownership; a group held before is destroyed. Null is accepted and leaves the dialog
// without a target.
void CRulerRichEditCtrlDlg::SetGroup(std::unique_ptr<IRulerRichEditGroup> group)
{
    m_pGroup = std::move(group);
}

// The group can die while the dialog still holds it, so callers fetch it afresh for each action
// and check for null. The pointer stays owned by m_pGroup: do not keep it past SetGroup or reject.
IRulerRichEditGroup* CRulerRichEditCtrlDlg::Group() const
{
    return m_pGroup && m_pGroup->IsAlive() ? m_pGroup.get() : nullptr;
}

// With no live group or an empty footnote, the editor gets an empty RTF document instead.
void CRulerRichEditCtrlDlg::OnLoad()
{
    IRulerRichEditGroup* group = Group();
    if (group && !group->FootNote().isEmpty())
        m_pEditor->SetRTF(group->FootNote());
    else
        m_pEditor->SetRTF(QStringLiteral("{\\rtf1 }"));
    m_bEditedSinceStored = false;
}

void CRulerRichEditCtrlDlg::OnSave()
{
    if (IRulerRichEditGroup* group = Group()) {
        group->SetFootNote(m_pEditor->GetRTF());
        m_bEditedSinceStored = false;
        // An open footnote is closed and shown again after the new text is set, so that it is
        // rebuilt from that text.
        if (group->IsFootNoteOpen()) {
            group->CloseFootNote();
            group->ShowFootNote();
        }
        group->SetPageModified();
    }
    m_bDirty = false;
}

// Works as a toggle: an open footnote is just closed, with nothing stored; otherwise the editor's
// text is stored in the group and shown. Showing unedited text leaves the page unmarked.
void CRulerRichEditCtrlDlg::OnShow()
{
    IRulerRichEditGroup* group = Group();
    if (!group)
        return;
    if (group->IsFootNoteOpen()) {
        group->CloseFootNote();
        return;
    }
    // The text shown is the group's text from now on: one edited since it was loaded or stored
    // marks page and document.
    const bool changed = m_bEditedSinceStored;
    m_bEditedSinceStored = false;
    group->SetFootNote(m_pEditor->GetRTF());
    if (changed)
        group->SetPageModified();
    group->ShowFootNote();
}

// Empties only the editor. The group keeps its old text until OnSave, OnShow or closing stores the
// new one.
void CRulerRichEditCtrlDlg::OnNew()
{
    m_pEditor->SetRTF(QStringLiteral("{\\rtf1 }"));
}

// Shared by all three boxes: whichever was toggled, every state is read and applied again.
void CRulerRichEditCtrlDlg::OnCheckBoxes()
{
    m_bShowToolbar = m_chkToolbar->isChecked();
    m_bShowRuler = m_chkRuler->isChecked();
    m_bReadOnly = m_chkReadOnly->isChecked();
    m_pEditor->ShowToolbar(m_bShowToolbar);
    m_pEditor->ShowRuler(m_bShowRuler);
    m_pEditor->SetReadOnly(m_bReadOnly);
}

// Hides the dialog and releases the group without storing the text; closeEvent does the storing
// before it comes here.
void CRulerRichEditCtrlDlg::reject()
{
    hide();
    m_pGroup.reset();
    setResult(QDialog::Rejected);
}

void CRulerRichEditCtrlDlg::closeEvent(QCloseEvent* event)
{
    // Closed before OnSave, which would otherwise find the footnote open and show it again.
    if (IRulerRichEditGroup* group = Group())
        group->CloseFootNote();
    OnSave();
    // Ignoring the event keeps Qt from closing the window itself; reject hides it instead. It has
    // to follow OnSave, since it resets the group that OnSave writes to.
    event->ignore();
    reject();
}
