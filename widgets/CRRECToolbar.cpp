/*
 * Builds a formatting toolbar from one table of ids and keeps it free of any knowledge of the
 * text. What the user does leaves as signals; what the text looks like comes back through
 * SetFontName, SetFontSize, SetFontColour and SetButtonChecked, which send no command in return. A
 * click does not settle a button's checked state, the receiver of the command does. Until Create
 * has run the control pointers are null and the button map is empty, so the setters do nothing.
 */
#include "widgets/CRRECToolbar.h"

#include "widgets/CFontCombos.h"

#include <QAction>
#include <QLayout>
#include <QLineEdit>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// The button pictures, 16 × 15, drawn for each command.
QIcon RrecToolbarIcon(int command)
{
    QPixmap pixmap(16, 15);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(13);
    // The lambdas share one font by reference, so each call sets all three styles and none is left
    // over from an earlier call.
    const auto letter = [&](const QString& text, bool bold, bool italic, bool underline) {
        font.setBold(bold);
        font.setItalic(italic);
        font.setUnderline(underline);
        p.setFont(font);
        p.drawText(QRect(0, 0, 16, 15), Qt::AlignCenter, text);
    };
    const auto lines = [&](int align) {
        // Five lines, alternately long and short, placed by the alignment.
        for (int i = 0; i < 5; ++i) {
            const int y = 2 + 3 * i;
            const int width = i % 2 == 0 ? 14 : 9;
            // The long lines cover columns 1 to 14 in every alignment; only the 9-pixel ones move:
            // they start at 1 for left, (16 - 9) / 2 = 3 for centre and 15 - 9 = 6 for right,
            // where they end at column 14 as well.
            const int x = align == 0 ? 1 : (align == 1 ? (16 - width) / 2 : 15 - width);
            p.drawLine(x, y, x + width - 1, y);
        }
    };
    switch (command) {
    case 20:
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRect(0, 0, 10, 15), Qt::AlignCenter, QStringLiteral("A"));
        font.setPixelSize(9);
        font.setBold(false);
        p.setFont(font);
        // The small letter's box begins at column 8 and the large one's ends at column 9, so the
        // two overlap slightly.
        p.drawText(QRect(8, 4, 8, 11), Qt::AlignCenter, QStringLiteral("a"));
        break;
    case 22:
        letter(QStringLiteral("B"), true, false, false);
        break;
    case 23:
        letter(QStringLiteral("I"), false, true, false);
        break;
    case 24:
        letter(QStringLiteral("U"), false, false, true);
        break;
    case 25:
        lines(0);
        break;
    case 26:
        lines(1);
        break;
    case 27:
        lines(2);
        break;
    case 28:
    case 29: {
        for (int i = 0; i < 5; ++i) {
            const int y = 2 + 3 * i;
            // The first and last lines run the full width; the three between start at column 7 and
            // leave room for the arrow.
            p.drawLine(i == 0 || i == 4 ? 1 : 7, y, 14, y);
        }
        QPainterPath arrow;
        // Both triangles fill the same space, columns 1 to 5 and rows 5 to 11; 28 points right and
        // 29 left.
        if (command == 28) {
            arrow.moveTo(1, 5);
            arrow.lineTo(5, 8);
            arrow.lineTo(1, 11);
        } else {
            arrow.moveTo(5, 5);
            arrow.lineTo(1, 8);
            arrow.lineTo(5, 11);
        }
        arrow.closeSubpath();
        p.fillPath(arrow, QColor(0, 0, 128));
        break;
    }
    case 30:
        for (int i = 0; i < 3; ++i) {
            const int y = 3 + 4 * i;
            p.fillRect(1, y - 1, 3, 3, Qt::black);
            p.drawLine(6, y, 14, y);
        }
        break;
    // An id without a picture of its own gets a fully transparent one.
    default:
        break;
    }
    return QIcon(pixmap);
}

QString RrecToolbarTip(int command)
{
    switch (command) {
    case 20: return QStringLiteral("Betűtípus");
    case 22: return QStringLiteral("Félkövér");
    case 23: return QStringLiteral("Dőlt");
    case 24: return QStringLiteral("Aláhúzott");
    case 25: return QStringLiteral("Balra igazítás");
    case 26: return QStringLiteral("Középre igazítás");
    case 27: return QStringLiteral("Jobbra igazítás");
    case 28: return QStringLiteral("Behúzás növelése");
    case 29: return QStringLiteral("Behúzás csökkentése");
    case 30: return QStringLiteral("Felsorolás");
    default: return {};
    }
}

} // namespace

const std::vector<int>& CRRECToolbar::ButtonCommands()
{
    // Order matters here: Create recognises the three controls by their index, so an entry put in
    // before index 6 moves them. The zeros at 2, 4 and 6 only hold their places; those at 1, 3, 5,
    // 10 and 14 become separators.
    static const std::vector<int> commands = {20, 0, 0, 0, 0, 0, 0, 22, 23, 24, 0, 25, 26, 27, 0, 28, 29, 30};
    return commands;
}

CRRECToolbar::CRRECToolbar(QWidget* parent)
    : QToolBar(parent)
{
}

bool CRRECToolbar::Create(QWidget* editor, const QRect& rect)
{
    if (!editor)
        return false;
    setParent(editor);
    setObjectName(QStringLiteral("10"));
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(16, 15));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setContentsMargins(0, 0, 0, 0);
    if (layout())
        layout()->setSpacing(1);
    setGeometry(rect);
    const QFont ansiVar = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const auto& commands = ButtonCommands();
    for (int i = 0; i < int(commands.size()); ++i) {
        const int id = commands[size_t(i)];
        // The index is tested before the id, since these entries are 0 too and would otherwise
        // turn into separators.
        if (i == 2) {
            m_wndFont = new CFontComboBox(this);
            m_wndFont->setObjectName(QStringLiteral("31"));
            m_wndFont->setFixedWidth(128);
            m_wndFont->setFont(ansiVar);
            m_wndFont->FillFonts();
            addWidget(m_wndFont);
            // activated is sent for a choice by the user only, not for setCurrentIndex, so
            // SetFontName does not come back as a change of font.
            connect(m_wndFont, &QComboBox::activated, this, [this](int index) {
                emit setCurrentFontName(m_wndFont->itemText(index));
            });
        } else if (i == 4) {
            m_wndSize = new CSizeComboBox(this);
            m_wndSize->setObjectName(QStringLiteral("32"));
            m_wndSize->setFixedWidth(48);
            m_wndSize->setFont(ansiVar);
            m_wndSize->FillSizes();
            addWidget(m_wndSize);
            connect(m_wndSize, &QComboBox::activated, this, [this](int index) {
                // A text that is no number gives 0.
                emit setCurrentFontSize(m_wndSize->itemText(index).toInt());
            });
        } else if (i == 6) {
            m_wndColour = new CColourPicker(this);
            m_wndColour->setObjectName(QStringLiteral("21"));
            m_wndColour->setText(QStringLiteral("Color"));
            m_wndColour->SetDefaultText(QStringLiteral("Automatic"));
            m_wndColour->SetCustomText(QStringLiteral("More Colours..."));
            m_wndColour->SetTrackSelection(true);
            m_wndColour->SetColour(ColourRef(255, 255, 255));
            m_wndColour->setFont(ansiVar);
            m_wndColour->setFixedWidth(64);
            addWidget(m_wndColour);
            connect(m_wndColour, &CColourPicker::notify, this, [this](int code, COLORREF colour) {
                // Only this code is passed on; other notifications of the picker leave the text as
                // it is.
                if (code == CPN_SELENDOK)
                    emit setCurrentFontColor(colour);
            });
        } else if (id == 0) {
            addSeparator();
        } else {
            QAction* action = addAction(RrecToolbarIcon(id), RrecToolbarTip(id));
            action->setObjectName(QString::number(id));
            // Of the ids that get a button only 20 stays uncheckable, as it opens a dialog and has
            // no state to show. Indent and outdent (28 and 29) are checkable too, but the handler
            // below takes the toggle back, so a click does not leave them pressed.
            action->setCheckable(id >= 22);
            m_buttons[id] = action;
            // widgetForAction can return null, so the size is set only on an existing button.
            if (QWidget* button = widgetForAction(action))
                button->setFixedSize(20, 19);
            // The command goes out while the button still shows the state before the click. With
            // bold off, Qt checks the button, the handler unchecks it again, and the receiver of
            // 22 reads "off" through IsButtonChecked and turns it into "on". The signal is
            // triggered, not toggled, so setting the state from code runs no command.
            connect(action, &QAction::triggered, this, [this, action, id] {
                // The editor decides the checked state: the automatic toggle is undone first.
                if (action->isCheckable()) {
                    const QSignalBlocker block(action);
                    action->setChecked(!action->isChecked());
                }
                emit command(id);
            });
        }
    }
    // Needed after setParent, which hides the toolbar.
    show();
    return true;
}

void CRRECToolbar::SetFontName(const QString& name)
{
    if (!m_wndFont || m_wndFont->SelectFontName(name))
        return;
    // A face that is not installed (the stored texts ask for "Times New Roman") is still the one
    // kept and printed: the edit field shows its name, with no list item selected.
    m_wndFont->setCurrentIndex(-1);
    m_wndFont->setEditText(name);
    if (QLineEdit* edit = m_wndFont->lineEdit())
        edit->setCursorPosition(0); // the name's start in view, not its end
}

void CRRECToolbar::SetFontSize(int points)
{
    if (!m_wndSize)
        return;
    // A size missing from the list leaves the earlier entry selected.
    const int index = m_wndSize->findText(QString::number(points), Qt::MatchExactly);
    if (index >= 0)
        m_wndSize->setCurrentIndex(index);
}

void CRRECToolbar::SetFontColour(COLORREF colour)
{
    if (m_wndColour)
        m_wndColour->SetColour(colour);
}

QAction* CRRECToolbar::Button(int command) const
{
    // Only real buttons are in the map; separators and the ids of the two combos and the picker
    // give null.
    auto it = m_buttons.find(command);
    return it == m_buttons.end() ? nullptr : it->second;
}

void CRRECToolbar::SetButtonChecked(int command, bool checked)
{
    if (QAction* action = Button(command)) {
        // Blocked so that nobody listening to the action takes this for a change by the user.
        const QSignalBlocker block(action);
        action->setChecked(checked);
    }
}

bool CRRECToolbar::IsButtonChecked(int command) const
{
    QAction* action = Button(command);
    // A command without a button counts as unchecked.
    return action && action->isChecked();
}
