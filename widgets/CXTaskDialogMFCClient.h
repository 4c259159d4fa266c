#pragma once

// The object through which the program asks for a message box: it holds one task-dialog
// configuration, offers setters for its parts, runs CXTaskDialog modally and turns the
// dialog's notifications into virtual operations that a subclass may override.

#include "widgets/CXTaskDialog.h"

#include <QString>

#include <vector>

class QWidget;

class CXTaskDialogMFCClient
{
public:
    // A client for a dialog owned by parent (null: the active window, else the main window,
    // when there is one).
    explicit CXTaskDialogMFCClient(QWidget* parent = nullptr);
    virtual ~CXTaskDialogMFCClient();
    CXTaskDialogMFCClient(const CXTaskDialogMFCClient&) = delete;
    CXTaskDialogMFCClient& operator=(const CXTaskDialogMFCClient&) = delete;

    void SetWindowTitle(const QString& text);
    // The help prompt id is kept for the help system (0 = none).
    void SetMainInstruction(const QString& text, unsigned promptId = 0);
    void SetContent(const QString& text);
    // A TD_*_ICON value or an IDI_* id; only the low 16 bits count. Clears TDF_USE_HICON_MAIN.
    void SetMainIcon(int iconId);
    void SetCommonButtons(int flags);
    // The buttons are copied; a default id of 0 keeps the default set before.
    void SetButtons(const std::vector<TaskDialogButtonDef>& buttons, int defaultId = 0);
    void SetDefaultButton(int id);
    // The check-box text as a string-resource id (CXTaskDialog::LoadString; an unknown id gives
    // no check box) or as text.
    void SetVerificationText(int resourceId);
    void SetVerificationText(const QString& text);
    // Width in dialog units (0 = from the screen).
    void SetWidth(int width);
    void ModifyFlags(int remove, int add);
    // The whole configuration, for the parts without a setter (radio buttons, footer, ...). The
    // callback is the client's own and is replaced by DoModal.
    TaskDialogConfig& Config() { return m_config; }

    // Runs the dialog; S_OK or the failure of CXTaskDialog::DoModal (results then unchanged).
    HRESULT DoModal();
    // Results of the last DoModal (0 / false before): the button (IDCANCEL after Esc), the
    // radio button (-1 none), the check box (false without one).
    int GetSelectedButton() const { return m_selectedButton; }
    int GetSelectedRadioButton() const { return m_selectedRadioButton; }
    bool IsVerificationChecked() const { return m_verificationChecked; }
    // The running dialog, from TDN_DIALOG_CONSTRUCTED to TDN_DESTROYED; null otherwise.
    CXTaskDialog* Dialog() const { return m_dialog; }
    unsigned PromptId() const { return m_promptId; }

protected:
    virtual void OnDialogConstructed() {}
    virtual void OnCreated() {}
    // True keeps the dialog open.
    virtual bool OnButtonClicked(int id);
    virtual void OnRadioButtonClicked(int id);
    virtual void OnHyperlinkClicked(const QString& target);
    virtual void OnExpandoButtonClicked(bool expanded);
    virtual void OnVerificationClicked(bool checked);
    // Passes a help request to the owner; returns whether it took it.
    virtual bool OnHelp();
    // True restarts the count of milliseconds.
    virtual bool OnTimer(unsigned milliseconds);
    virtual void OnNavigated() {}
    virtual void OnDestroyed() {}

private:
    int TaskDialogCallback(CXTaskDialog& dialog, int code, std::uintptr_t wParam, const QString& link);

    TaskDialogConfig m_config;
    QWidget* m_parent = nullptr;
    CXTaskDialog* m_dialog = nullptr;
    int m_selectedButton = 0;
    int m_selectedRadioButton = 0;
    bool m_verificationChecked = false;
    unsigned m_promptId = 0;
};
