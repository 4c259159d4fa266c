#pragma once

// The base of the program's dialogs: a QDialog that Esc never closes (closing through the close
// box or a Cancel button is unaffected). The dialog's template id is kept for the dialogs that
// derive from it.

#include <QDialog>

class CBaseDialogEx : public QDialog
{
    Q_OBJECT
public:
    CBaseDialogEx(int templateId, QWidget* parent = nullptr);

    int TemplateId() const { return m_templateId; }

protected:
    // Esc is swallowed; every other key goes to QDialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_templateId;
};
