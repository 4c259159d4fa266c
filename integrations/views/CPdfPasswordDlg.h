#pragma once

// The question for the password of a protected PDF file: the file's name, a password box (its
// characters hidden), OK and "Mégse". Asked again after a wrong password, it says so.

#include <QDialog>

class QLabel;
class QLineEdit;

class CPdfPasswordDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr char16_t kTitle[] = u"Jelszóval védett PDF";
    static constexpr char16_t kWrongPassword[] = u"A megadott jelszó nem megfelelő. Próbálja újra.";

    // fileName: the name shown; wrongBefore: the last password given did not open the file.
    CPdfPasswordDlg(const QString& fileName, bool wrongBefore, QWidget* parent = nullptr);

    // The password typed (empty when none).
    QString Password() const;

private:
    QLineEdit* m_password = nullptr;
};
