/*
 * Builds the password question once, in the constructor, and keeps only the input box, which
 * Password() reads after the dialog ends; nothing here tests the password, so that is left to the
 * caller.
 */
#include "integrations/views/CPdfPasswordDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CPdfPasswordDlg::CPdfPasswordDlg(const QString& fileName, bool wrongBefore, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PdfPasswordDlg"));
    setWindowTitle(QString::fromUtf16(kTitle));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("A(z) „%1” fájl jelszóval védett.\nA megnyitásához adja meg a jelszavát.")
                                .arg(fileName),
                            this);
    text->setObjectName(QStringLiteral("PdfPasswordText"));
    text->setWordWrap(true);
    // Plain text, so a file name with markup characters, such as "<b>x</b>.pdf", shows literally
    // and the line break stays.
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);
    // Read only while building: asking again with this line takes a new dialog.
    if (wrongBefore) {
        auto* wrong = new QLabel(QString::fromUtf16(kWrongPassword), this);
        wrong->setObjectName(QStringLiteral("PdfPasswordWrong"));
        QPalette palette = wrong->palette();
        palette.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x20));
        wrong->setPalette(palette);
        layout->addWidget(wrong);
    }
    auto* label = new QLabel(QStringLiteral("&Jelszó:"), this);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("PdfPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    // The buddy makes Alt+J, from the label's "&J", move to the box.
    label->setBuddy(m_password);
    layout->addWidget(label);
    layout->addWidget(m_password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Mégse"));
    // OK accepts an empty box too.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(360);
    m_password->setFocus();
}

QString CPdfPasswordDlg::Password() const
{
    // Returned as typed, neither trimmed nor masked, even after "Mégse"; the caller tells the two
    // apart by the dialog's result.
    return m_password->text();
}
