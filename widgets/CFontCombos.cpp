/*
 * Fills two combo boxes for choosing a font: one with the installed family names, sorted and
 * measured so that the dropped list can be wider than the box, the other with a fixed row of point
 * sizes. The constructors add no items, so the fill methods must run before a name can be
 * selected.
 */
#include "widgets/CFontCombos.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>

#include <algorithm>

CFontComboBox::CFontComboBox(QWidget* parent)
    : QComboBox(parent)
{
    // A drop-down with its own edit field, sorted.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(16);
}

void CFontComboBox::FillFonts()
{
    QStringList families = QFontDatabase::families();
    families.removeDuplicates();
    std::sort(families.begin(), families.end());
    const QFontMetrics fm(font());
    for (const QString& family : families) {
        // The first item added to an empty combo box becomes current by itself, so the index is
        // reset after the loop.
        addItem(family);
        m_nMaxWidth = std::max(m_nMaxWidth, fm.horizontalAdvance(family + QLatin1Char('0')));
    }
    // Nothing is selected until a face is chosen or matched.
    setCurrentIndex(-1);
}

bool CFontComboBox::SelectFontName(const QString& name)
{
    const int index = findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return false;
    setCurrentIndex(index);
    return true;
}

void CFontComboBox::showPopup()
{
    const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // The width has to be set before the base opens the list.
    view()->setMinimumWidth(m_nMaxWidth + scroll);
    QComboBox::showPopup();
}

CSizeComboBox::CSizeComboBox(QWidget* parent)
    : QComboBox(parent)
{
}

void CSizeComboBox::FillSizes()
{
    static const char* const sizes[] = {"8", "9", "10", "11", "12", "14", "16", "18",
                                        "20", "22", "24", "26", "28", "36", "48", "72"};
    for (const char* size : sizes)
        addItem(QString::fromLatin1(size));
}
