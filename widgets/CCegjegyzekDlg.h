#pragma once

// CCegjegyzekDlg: asks for a company registration number ("Cégjegyzékszám", dialog 188) before
// company data are fetched. The number is typed into a masked field "99-99-999999"; "Letöltés"
// returns its digits without dashes (a number typed in part stays short: the caller checks it).

#include "widgets/CBaseDialogEx.h"

class QLabel;
class QLineEdit;

class CCegjegyzekDlg : public CBaseDialogEx
{
    Q_OBJECT
public:
    enum : int
    {
        IDD = 188,
        IDC_NUMBER = 11127,
        IDC_LABEL = 11128,
    };

    explicit CCegjegyzekDlg(QWidget* parent = nullptr);

    // The number: "0000000000" at construction; the caller may preset it before exec(). After
    // "Letöltés" the digits typed, without dashes.
    QString value = QStringLiteral("0000000000");

    // The text shown for a value: its dashes removed, then "-" put in at 4 and at 2.
    static QString DisplayText(const QString& value);

    // Shows the value in the field (exec() does it first).
    bool OnInitDialog();
    int exec() override;

public slots:
    // "Letöltés": the field's digits become the value.
    void accept() override;

private:
    QLabel* m_pLabel;
    QLineEdit* m_pEdit;
};
