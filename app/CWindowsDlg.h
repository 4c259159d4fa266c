#pragma once

// Ablakok > "Ablakok..." (32823): the open document windows in a list, several may be chosen;
// "Aktiválás" brings the chosen one forward, "Mentés" saves the chosen documents, "Ablak
// bezárása" closes the chosen windows (each asks to save as its own close does), OK activates
// and closes the dialog, "Mégse" only closes it.

#include <QDialog>

#include <vector>

class CMainFrame;
class CChildFrame;
class QListWidget;
class QPushButton;

class CWindowsDlg : public QDialog
{
public:
    // Lists the frame's document windows, the active one chosen.
    explicit CWindowsDlg(CMainFrame* frame);

    // The chosen windows in list order.
    std::vector<CChildFrame*> Chosen() const;
    void OnActivate();
    void OnSave();
    void OnCloseWindows();

private:
    void Fill(CChildFrame* choose);
    void UpdateButtons();

    CMainFrame* m_frame;
    QListWidget* m_list;
    QPushButton* m_activate;
    QPushButton* m_save;
    QPushButton* m_close;
};
