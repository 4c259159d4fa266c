#pragma once

// The dialog shown when the company portal made no PDF of a contract template: the text about
// the filing rules of templates and a link to the help page about them (dialog 1540, object
// names = control ids).

#include <QDialog>

class CPdfErrorMessage : public QDialog
{
public:
    // The link's address is the help page setting (FilingTemplateHelpUrl).
    explicit CPdfErrorMessage(QWidget* parent = nullptr);

    static constexpr int kDialogId = 1540;
};
