#pragma once

// The rich-text editor's font-name and font-size combo boxes.

#include <QComboBox>

// Lists the font families installed for the screen.
class CFontComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit CFontComboBox(QWidget* parent = nullptr);

    // Adds every family name, sorted; the widest name (with a "0" after it) is kept for the list.
    void FillFonts();
    // Selects the item whose text is exactly the name (case counts); no match changes nothing.
    // True when an item was selected.
    bool SelectFontName(const QString& name);

    // The widest face name measured, 0 before FillFonts.
    int m_nMaxWidth = 0;

protected:
    // The dropped list is as wide as the widest name plus a scroll bar.
    void showPopup() override;
};

// Lists the usual point sizes.
class CSizeComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit CSizeComboBox(QWidget* parent = nullptr);

    // Adds "8" … "72".
    void FillSizes();
};
