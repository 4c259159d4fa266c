#pragma once

// The login dialog of the online service (dialog 357, "Bejelentkezés"): user name and password,
// the show-password and remember boxes and the link to the password page. Constructing it loads
// the remembered login; OK stores or drops it and points the client at port 443. Controls carry
// their dialog ids as object names ("11170" user, "11171" password, "11179" show password,
// "11178" remember, "11200" link, "11119" heading, "1" OK, "2" Cancel).

#include "widgets/CBaseDialogEx.h"

#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CLoginDlg : public CBaseDialogEx
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 357;
    // The program-ini setting of the password page.
    static constexpr char16_t kUrlSection[] = u"Online";
    static constexpr char16_t kUrlKey[] = u"PasswordPageUrl";
    static constexpr char16_t kDefaultPasswordUrl[] = u"https://norvik.quillon.hu/elfelejtett-jelszo";

    explicit CLoginDlg(QWidget* parent = nullptr);

    // The password page: the program-ini setting or the default.
    static QString PasswordPageUrl();

    // ---- the values, read by the caller after OK
    QString m_user;
    QString m_password;
    bool m_remember = false;
    bool m_showPassword = false;

public slots:
    // Stores or drops the remembered login (a cipher failure cancels instead), sets port "443"
    // in the client and the local ini, closes with OK.
    void accept() override;

private:
    void DoDataExchange();
    void OnShowPassword();
    void OnPasswordUpdate();
    void OnUpdateOK();

    QLabel* m_heading = nullptr;
    QLineEdit* m_userEdit = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QCheckBox* m_showBox = nullptr;
    QCheckBox* m_rememberBox = nullptr;
    QLabel* m_link = nullptr;
    QPushButton* m_ok = nullptr;
};

// The login command (menu command 33178): shows the dialog modally; after OK the user name and
// password entered become the client's and the client logs in, showing its messages; success
// marks it logged in (the caller then rebuilds the contents page). Returns CNorvikWq::Connect's
// result, or -1 when the dialog was cancelled (nothing changes then).
int RunOnlineLoginCommand(QWidget* parent);
// The log-out command (menu command 33205).
void RunOnlineLogOutCommand();
