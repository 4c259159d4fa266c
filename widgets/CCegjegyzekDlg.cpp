/*
 * Asks for a number in a masked field and hands it back through the public value. exec() first
 * copies value into the field with its dashes; only accept() writes it back, so cancelling leaves
 * the caller's value as it was.
 */
#include "widgets/CCegjegyzekDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CCegjegyzekDlg::CCegjegyzekDlg(QWidget* parent) : CBaseDialogEx(IDD, parent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Cégjegyzékszám"));
    m_pLabel = new QLabel(QStringLiteral("&Cégjegyzékszám :"), this);
    m_pLabel->setObjectName(QString::number(IDC_LABEL));
    QFont bold = m_pLabel->font();
    bold.setBold(true);
    m_pLabel->setFont(bold);
    m_pEdit = new QLineEdit(this);
    m_pEdit->setObjectName(QString::number(IDC_NUMBER));
    // Digits only, with the dashes in place and "_" for a digit not typed yet.
    m_pEdit->setInputMask(QStringLiteral("99-99-999999;_"));
    // The sample is one digit longer than the mask, which leaves some spare room.
    m_pEdit->setMinimumWidth(m_pEdit->fontMetrics().horizontalAdvance(QStringLiteral("00-00-0000000")) + 16);
    m_pLabel->setBuddy(m_pEdit);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("&Letöltés"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("&Mégse"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CCegjegyzekDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CCegjegyzekDlg::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(m_pLabel);
    row->addWidget(m_pEdit, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addStretch(1);
    layout->addWidget(buttons);
}

// The dash at 4 goes in first, so the one at 2 cannot shift its place: "0000000000" becomes
// "0000-000000", then "00-00-000000". The min() keeps short values in range: "123" gives "12-3-".
QString CCegjegyzekDlg::DisplayText(const QString& value)
{
    QString text = value;
    text.remove(u'-');
    text.insert(std::min<qsizetype>(4, text.size()), u'-');
    text.insert(std::min<qsizetype>(2, text.size()), u'-');
    return text;
}

bool CCegjegyzekDlg::OnInitDialog()
{
    m_pEdit->setText(DisplayText(value));
    m_pEdit->setFocus();
    // With a mask, typing replaces characters, so starting at 0 overwrites the shown number from
    // its first digit.
    m_pEdit->setCursorPosition(0);
    return true;
}

int CCegjegyzekDlg::exec()
{
    OnInitDialog();
    return CBaseDialogEx::exec();
}

void CCegjegyzekDlg::accept()
{
    // The mask's text holds the digits typed and the dashes, without the blanks.
    QString digits = m_pEdit->text();
    digits.remove(u'-');
    value = digits;
    CBaseDialogEx::accept();
}
