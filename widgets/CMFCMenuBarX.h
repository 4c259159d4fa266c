#pragma once

// The main window's menu bar with a search combo box at its right end. The combo's edit is a
// prompt edit, so its text reads "" while the grey prompt shows. Rebuilding the bar from a menu
// keeps exactly one combo box and tells the frame (the named message "TOOLBAR_RESETTOOLBAR",
// sent with the bar's id).

#include <QComboBox>
#include <QMenuBar>
#include <QPointer>

class QMenu;
class CXEditPrompt;

class CHelpComboBoxButtonX : public QComboBox
{
    Q_OBJECT
public:
    // An editable combo box of the given width (pixels) named after its command id; the prompt
    // shows while it is empty.
    CHelpComboBoxButtonX(int commandId, int width, const QString& prompt, QWidget* parent = nullptr);

    int GetCommandId() const { return m_nID; }
    int GetWidth() const { return m_nWidth; }
    QString GetPrompt() const { return m_strPrompt; }
    // Takes over the other combo's id, width, prompt and items (its own items are replaced).
    void CopyFrom(const CHelpComboBoxButtonX& other);
    // The edit showing the prompt; owned by the combo.
    CXEditPrompt* PromptEdit() const;

    // The bar places its corner widget by its size hint: the given width, the combo's height.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Enter in the edit or an item chosen: the command with the text (never the prompt).
    void commandTriggered(int commandId, const QString& text);

private:
    void ApplySettings();

    int m_nID = 0;
    int m_nWidth = 0;
    QString m_strPrompt;
};

class CMFCMenuBarX : public QMenuBar
{
    Q_OBJECT
public:
    // The framework's standard id of the menu bar, sent with "TOOLBAR_RESETTOOLBAR".
    static constexpr int kMenuBarId = 59398;

    explicit CMFCMenuBarX(QWidget* parent = nullptr);

    // Stores the combo's settings. A non-zero id puts a combo at the right end (taking over an
    // existing one in place); id 0 removes it.
    void EnableHelpCombobox(int commandId, const QString& prompt, int width);
    // Rebuilds the bar from the menu's entries (the bar's own entries are dropped), adds the combo
    // when it is enabled and missing, and sends "TOOLBAR_RESETTOOLBAR" to the frame. A null menu
    // leaves the bar empty. The flags are kept for callers; the bar never merges menus.
    void CreateFromMenu(QMenu* menu, bool isDefaultMenu = false, bool force = false);

    // The combo box, or null when none.
    CHelpComboBoxButtonX* GetHelpCombobox() const { return m_helpCombo; }
    int GetHelpComboId() const { return m_nHelpComboId; }
    QString GetHelpComboPrompt() const { return m_strHelpComboPrompt; }
    int GetHelpComboWidth() const { return m_nHelpComboWidth; }
    // The id sent with "TOOLBAR_RESETTOOLBAR" (kMenuBarId unless set).
    void SetBarId(int id) { m_nBarId = id; }
    int GetBarId() const { return m_nBarId; }

signals:
    // The combo's command (see CHelpComboBoxButtonX::commandTriggered).
    void helpComboCommand(int commandId, const QString& text);

private:
    void InstallCombo(CHelpComboBoxButtonX* combo);
    void RemoveCombo();

    int m_nHelpComboId = 0;
    QString m_strHelpComboPrompt;
    int m_nHelpComboWidth = 150;
    int m_nBarId = kMenuBarId;
    QPointer<CHelpComboBoxButtonX> m_helpCombo;
};
