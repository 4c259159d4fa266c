#pragma once

// CRulerRichEditCtrlDlg: the designer's info-text editor (dialog 374), a ruler editor with
// buttons that load the footnote of a group control into it, save it back, show it in the
// footnote pop-up and start a new text. The program makes it once and afterwards only shows and
// hides it; the group it edits is reached through IRulerRichEditGroup.

#include "widgets/CAnchorLayout.h"
#include "widgets/CBaseDialogEx.h"

#include <memory>

class CRulerRichEditCtrl;
class QCheckBox;
class QLabel;
class QPushButton;

// The group whose footnote (RTF) the dialog edits; installed by the program.
class IRulerRichEditGroup
{
public:
    virtual ~IRulerRichEditGroup() = default;
    // False once the group is gone (deleted, its page closed): the dialog then acts as unbound.
    virtual bool IsAlive() const = 0;
    virtual QString FootNote() const = 0;
    virtual void SetFootNote(const QString& rtf) = 0;
    // The program's footnote pop-up: open (for any group), close it, show it for this group.
    virtual bool IsFootNoteOpen() const = 0;
    virtual void CloseFootNote() = 0;
    virtual void ShowFootNote() = 0;
    // Marks the group's page (and its document) modified.
    virtual void SetPageModified() = 0;
};

class CRulerRichEditCtrlDlg : public CBaseDialogEx
{
    Q_OBJECT
public:
    enum : int
    {
        IDD = 374,
        IDC_TOOLBAR = 11189,
        IDC_RULER = 11190,
        IDC_NEW = 11191,
        IDC_SAVE = 11192,
        IDC_LOAD = 11193,
        IDC_PLACEHOLDER = 11194,
        IDC_READONLY = 11195,
        IDC_SHOW = 11196,
        IDC_EDITOR = 100,
    };

    explicit CRulerRichEditCtrlDlg(QWidget* parent = nullptr);
    // Writes the placement.
    ~CRulerRichEditCtrlDlg() override;

    // Binds the dialog to a group (null detaches); the dialog owns the binding.
    void SetGroup(std::unique_ptr<IRulerRichEditGroup> group);
    // The bound group while it is alive; null otherwise.
    IRulerRichEditGroup* Group() const;

    // The buttons' commands.
    void OnLoad();
    void OnSave();
    void OnShow();
    void OnNew();
    // Applies the three check boxes to the editor.
    void OnCheckBoxes();

    CRulerRichEditCtrl* Editor() const { return m_pEditor; }
    bool IsDirty() const { return m_bDirty; }

    bool m_bShowRuler = true;
    bool m_bShowToolbar = true;
    bool m_bReadOnly = false;

public slots:
    // Cancel (Esc or the cancel command): hides the dialog and detaches the group.
    void reject() override;

protected:
    // The close box: the pop-up closes, the text is saved into the group, then the dialog hides.
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CRulerRichEditCtrl* m_pEditor = nullptr;
    QPushButton* m_btnShow = nullptr;
    QPushButton* m_btnNew = nullptr;
    QPushButton* m_btnSave = nullptr;
    QPushButton* m_btnLoad = nullptr;
    QCheckBox* m_chkToolbar = nullptr;
    QCheckBox* m_chkRuler = nullptr;
    QCheckBox* m_chkReadOnly = nullptr;
    QLabel* m_placeholder = nullptr;
    std::unique_ptr<IRulerRichEditGroup> m_pGroup;
    // The text was edited since it was loaded from the group or stored into it.
    bool m_bEditedSinceStored = false;
    bool m_bDirty = false;
    CAnchorLayout m_layout;
};
