/*
 * Builds two small dialogs in code, naming the controls after their numeric ids so that they can
 * be found by them. Both share the same OK and Cancel buttons. The choice lives in the widgets
 * until OK, when accept copies it into the public members and then closes the dialog; Cancel
 * leaves the members unchanged.
 */
#include "widgets/CNewCtrlTypeDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// OK and Cancel with the template's ids.
QDialogButtonBox* NewCtrlDlgButtons(CBaseDialogEx* dialog)
{
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("C&ancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("2"));
    // accept is virtual, so OK reaches the dialog's own override, which stores the choice before
    // closing.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

// The position in this table is the type number, not the order of the ids: 11122 stands at
// position 3. A change of order must be made in the captions as well.
const int CNewCtrlTypeDlg::kButtonIds[10] = {11056, 11057, 11058, 11122, 11059, 11060, 11061, 11062, 11063, 11064};

CNewCtrlTypeDlg::CNewCtrlTypeDlg(QWidget* parent) : CBaseDialogEx(IDD, parent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Új kontrol típus"));
    auto* layout = new QVBoxLayout(this);
    m_pGroup = new QButtonGroup(this);
    m_pGroup->setExclusive(true);
    static const char16_t* const captions[10] = {u"&Checkbox",       u"C&ombobox", u"&Date",    u"D&ialog", u"&Editbox",
                                                 u"&Multiline edit", u"&Groupbox", u"&Picture", u"&Radio",  u"&Static"};
    // One index ties everything together: i = 3 gives the button "11122", the caption "D&ialog"
    // and the group id 3, which accept later reads as the type.
    for (int i = 0; i < 10; ++i) {
        auto* button = new QRadioButton(QString::fromUtf16(captions[i]), this);
        button->setObjectName(QString::number(kButtonIds[i]));
        m_pGroup->addButton(button, i);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    layout->addWidget(NewCtrlDlgButtons(this));
}

void CNewCtrlTypeDlg::accept()
{
    m_nChosenType = m_pGroup->checkedId(); // -1 without a choice
    CBaseDialogEx::accept();
}

CPicturesFromDocDlg::CPicturesFromDocDlg(QWidget* parent) : CBaseDialogEx(IDD, parent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Pictures from doc"));
    const auto makeBox = [this](int id, const QString& text) {
        auto* box = new QCheckBox(text, this);
        box->setObjectName(QString::number(id));
        box->setChecked(true);
        return box;
    };
    m_pHeader = makeBox(IDC_HEADER, QStringLiteral("Enable &header"));
    m_pBody = makeBox(IDC_BODY, QStringLiteral("Enable &body"));
    // Checked and greyed, so the user cannot clear it and m_bBody is still true after OK.
    m_pBody->setEnabled(false);
    m_pFooter = makeBox(IDC_FOOTER, QStringLiteral("Enable &footer"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pHeader);
    layout->addWidget(m_pBody);
    layout->addWidget(m_pFooter);
    layout->addStretch(1);
    layout->addWidget(NewCtrlDlgButtons(this));
}

// Changes only whether the boxes can be clicked. A greyed box keeps its check mark, and accept
// still copies it.
void CPicturesFromDocDlg::EnableHeaderFooter(bool enable)
{
    m_pHeader->setEnabled(enable);
    m_pFooter->setEnabled(enable);
}

void CPicturesFromDocDlg::accept()
{
    m_bHeader = m_pHeader->isChecked();
    m_bBody = m_pBody->isChecked();
    m_bFooter = m_pFooter->isChecked();
    CBaseDialogEx::accept();
}
