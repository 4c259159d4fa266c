#pragma once

// CRRECToolbar: the rich-text editor's formatting toolbar: the font dialog, the font-name and
// font-size combos, the colour picker, bold, italic, underline, the three alignments, indent,
// outdent and bullets. Buttons and controls are named by their command or control id.

#include "widgets/CColourPicker.h"

#include <QToolBar>

#include <map>

class CFontComboBox;
class CSizeComboBox;
class QAction;

class CRRECToolbar : public QToolBar
{
    Q_OBJECT
public:
    // The toolbar's buttons in order; 0 is a separator (items 2, 4 and 6 hold the combos and the
    // colour picker).
    static const std::vector<int>& ButtonCommands();

    explicit CRRECToolbar(QWidget* parent = nullptr);

    // Builds the buttons and controls in the editor at the rectangle (object name "10"); false
    // without an editor.
    bool Create(QWidget* editor, const QRect& rect);

    // Selects the exact face name; nothing when the combo does not exist.
    void SetFontName(const QString& name);
    // Selects the item whose text is the size in points.
    void SetFontSize(int points);
    // Sets the picker's colour.
    void SetFontColour(COLORREF colour);

    // The button of a command (20 … 30); null for others.
    QAction* Button(int command) const;
    // Sets a button's checked state without running its command.
    void SetButtonChecked(int command, bool checked);
    bool IsButtonChecked(int command) const;

    CFontComboBox* m_wndFont = nullptr;
    CSizeComboBox* m_wndSize = nullptr;
    CColourPicker* m_wndColour = nullptr;

signals:
    // A button was pressed (its command id).
    void command(int id);
    // The user chose a face name, a size in points or a colour.
    void setCurrentFontName(const QString& name);
    void setCurrentFontSize(int points);
    void setCurrentFontColor(COLORREF colour);

private:
    std::map<int, QAction*> m_buttons;
};
