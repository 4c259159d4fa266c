/*
 * Supplies the designer's menus, tool bar and popup from one static table of commands, and paints
 * their icons with QPainter. DesignerAddEntry turns a table row into an action and creates the
 * row's submenu when its group first turns up. AddDesignerControlCommands and
 * AddDesignerLayoutCommands split the table between them through IsDesignerControlCommand, which
 * also picks the drawing routine for an icon. A new command therefore needs a row in the table, a
 * case in one of the two drawing routines and, to show on the tool bar, a place in
 * DesignerToolbarCommands.
 */
#include "pages/DesignerCommands.h"

#include "controls/VyxCtrl.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <map>

namespace {

// Rows of one group must name the same array: DesignerAddEntry looks submenus up by this pointer,
// not by the text, so a second array with equal text would open a second submenu.
constexpr char16_t kDesignerInsertGroup[] = u"&Vezérlő beszúrása";
constexpr char16_t kDesignerAlignGroup[] = u"&Igazítás";
constexpr char16_t kDesignerSizeGroup[] = u"&Azonos méretre állítás";
constexpr char16_t kDesignerSpacingGroup[] = u"Egyen&letes közök";

const QColor kDesignerBlue(0x2B, 0x57, 0x97);
const QColor kDesignerLight(0xDC, 0xE7, 0xF5);

// A control's face in the 16-unit square.
void DesignerDrawControl(QPainter& p, int id)
{
    // Expects the blue one-unit pen that DesignerCommandIcon has set. Outlines sit on half units,
    // so at 16 pixels a one-unit line covers whole pixels and stays sharp. Brush and pen changes
    // carry over to the shapes drawn after them, hence the order inside each case.
    p.setBrush(Qt::white);
    switch (id) {
    case kVyxEdit:
        p.drawRect(QRectF(1.5, 5.5, 13, 6));
        p.drawLine(QPointF(3.5, 7), QPointF(3.5, 10));
        break;
    case kVyxMultiEdit:
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        // Three text lines, at y 5, 8 and 11.
        for (double y = 5; y <= 11; y += 3)
            p.drawLine(QPointF(3.5, y), QPointF(12.5, y));
        break;
    case kVyxStatic:
        p.setFont(QFont(QStringLiteral("DejaVu Serif"), 10, QFont::Bold));
        p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("A"));
        break;
    case kVyxCombo:
        p.drawRect(QRectF(1.5, 5.5, 13, 6));
        // The button is painted over the right end of the field, from 9.5 to the shared edge at
        // 14.5, and the arrow over the button.
        p.setBrush(kDesignerLight);
        p.drawRect(QRectF(9.5, 5.5, 5, 6));
        p.setBrush(kDesignerBlue);
        p.drawPolygon(QPolygonF({QPointF(10.5, 7.5), QPointF(13.5, 7.5), QPointF(12, 9.5)}));
        break;
    case kVyxCheck:
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
        // The thicker pen comes after the box, which keeps its thin outline.
        p.setPen(QPen(kDesignerBlue, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(4.5, 8), QPointF(7, 10.5), QPointF(11.5, 5)}));
        break;
    case kVyxRadio:
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        p.setBrush(kDesignerBlue);
        // Ring and dot share the centre (8, 8): 2.5 + 11 / 2 and 5.5 + 5 / 2.
        p.drawEllipse(QRectF(5.5, 5.5, 5, 5));
        break;
    case kVyxDate:
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setBrush(kDesignerBlue);
        p.drawRect(QRectF(1.5, 2.5, 13, 3));
        // Six day marks: x 4, 8 and 12 on the rows y 8 and 11.
        for (double x = 4; x <= 12; x += 4)
            for (double y = 8; y <= 11; y += 3)
                p.drawPoint(QPointF(x, y));
        break;
    case kVyxGroup:
        // The frame stays unfilled; the white box, from y 1.5 to 5.5, then covers part of the
        // frame's upper edge at 3.5.
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(1.5, 3.5, 13, 10));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 1.5, 6, 4));
        break;
    case kVyxPicture:
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setBrush(QColor(0x6A, 0xA8, 0x4F));
        p.drawPolygon(QPolygonF({QPointF(2.5, 12.5), QPointF(7, 7), QPointF(10, 10), QPointF(13.5, 6), QPointF(13.5, 12.5)}));
        break;
    case kVyxDialog:
        p.drawRect(QRectF(1.5, 5.5, 13, 6));
        p.setBrush(kDesignerLight);
        p.drawRect(QRectF(10.5, 6.5, 3, 4));
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 5, QFont::Bold));
        p.drawText(QRectF(10.5, 5.5, 3.5, 5), Qt::AlignCenter, QStringLiteral("…"));
        break;
    default:
        break;
    }
}

// Three bars lined up on one edge (align), of one size (same size) or evenly spread (spacing).
void DesignerDrawLayout(QPainter& p, int id)
{
    // The bars get blue outlines and a light filling; the red pen is set only after them, for the
    // guide line or arrow. An id without a case draws nothing, which leaves its icon transparent.
    p.setBrush(kDesignerLight);
    QPen edge(QColor(0xC0, 0x39, 0x2B), 1.2);
    switch (id) {
    case 32847: // left
        p.drawRect(QRectF(3.5, 2.5, 8, 3));
        p.drawRect(QRectF(3.5, 6.5, 11, 3));
        p.drawRect(QRectF(3.5, 10.5, 6, 3));
        p.setPen(edge);
        p.drawLine(QPointF(2, 1), QPointF(2, 15));
        break;
    case 32848: // right
        // The three right edges meet at 12.5: 4.5 + 8, 1.5 + 11 and 6.5 + 6.
        p.drawRect(QRectF(4.5, 2.5, 8, 3));
        p.drawRect(QRectF(1.5, 6.5, 11, 3));
        p.drawRect(QRectF(6.5, 10.5, 6, 3));
        p.setPen(edge);
        p.drawLine(QPointF(14, 1), QPointF(14, 15));
        break;
    case 32849: // top
        p.drawRect(QRectF(2.5, 3.5, 3, 8));
        p.drawRect(QRectF(6.5, 3.5, 3, 11));
        p.drawRect(QRectF(10.5, 3.5, 3, 6));
        p.setPen(edge);
        p.drawLine(QPointF(1, 2), QPointF(15, 2));
        break;
    case 32850: // bottom
        p.drawRect(QRectF(2.5, 4.5, 3, 8));
        p.drawRect(QRectF(6.5, 1.5, 3, 11));
        p.drawRect(QRectF(10.5, 6.5, 3, 6));
        p.setPen(edge);
        p.drawLine(QPointF(1, 14), QPointF(15, 14));
        break;
    case 32851: // same width
        p.drawRect(QRectF(2.5, 2.5, 11, 4));
        p.drawRect(QRectF(2.5, 9.5, 11, 4));
        p.setPen(edge);
        p.drawLine(QPointF(2.5, 8), QPointF(13.5, 8));
        break;
    case 32852: // same height
        p.drawRect(QRectF(2.5, 2.5, 4, 11));
        p.drawRect(QRectF(9.5, 2.5, 4, 11));
        p.setPen(edge);
        p.drawLine(QPointF(8, 2.5), QPointF(8, 13.5));
        break;
    case 32853: // same size
        p.drawRect(QRectF(1.5, 1.5, 6, 6));
        p.drawRect(QRectF(8.5, 8.5, 6, 6));
        p.setPen(edge);
        p.drawLine(QPointF(1.5, 14.5), QPointF(14.5, 1.5));
        break;
    case 32860: // across
        // Three bars at x 1.5, 6.5 and 11.5, each 3 wide, which leaves equal gaps of 2.
        for (double x = 1.5; x < 14; x += 5)
            p.drawRect(QRectF(x, 4.5, 3, 7));
        break;
    case 32861: // down
        for (double y = 1.5; y < 14; y += 5)
            p.drawRect(QRectF(4.5, y, 7, 3));
        break;
    case 32876: // type change
        p.drawRect(QRectF(1.5, 1.5, 7, 7));
        p.drawEllipse(QRectF(7.5, 7.5, 7, 7));
        p.setPen(edge);
        p.drawLine(QPointF(10, 3), QPointF(13, 3));
        p.drawLine(QPointF(13, 3), QPointF(13, 6));
        break;
    case 32856: // tab order
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 6, QFont::Bold));
        p.drawRect(QRectF(1.5, 1.5, 6, 6));
        p.drawRect(QRectF(8.5, 8.5, 6, 6));
        p.drawText(QRectF(1.5, 1.5, 6, 6), Qt::AlignCenter, QStringLiteral("1"));
        p.drawText(QRectF(8.5, 8.5, 6, 6), Qt::AlignCenter, QStringLiteral("2"));
        p.drawLine(QPointF(7.5, 7.5), QPointF(9, 9));
        break;
    case 33144: // groups
        p.setBrush(Qt::NoBrush);
        // Only the outer frame is dashed; the solid pen has to come back before the two members
        // are drawn.
        p.setPen(QPen(kDesignerBlue, 1, Qt::DashLine));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(kDesignerBlue, 1));
        p.setBrush(kDesignerLight);
        p.drawRect(QRectF(4.5, 4.5, 7, 3));
        p.drawRect(QRectF(4.5, 9.5, 7, 3));
        break;
    case 32884: // ids reset
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 6, QFont::Bold));
        p.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 2, 2);
        p.drawText(QRectF(1.5, 3.5, 13, 9), Qt::AlignCenter, QStringLiteral("ID"));
        break;
    default:
        break;
    }
}

} // namespace

const std::vector<DesignerCommandEntry>& DesignerCommandTable()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference. The row order is the order in the menus, and a submenu stands where the first row
    // of its group stands.
    static const std::vector<DesignerCommandEntry> table{
        {kVyxStatic, kDesignerInsertGroup, u"&Static Text", u"Static Text", false},
        {kVyxPicture, kDesignerInsertGroup, u"&Picture", u"Picture", false},
        {kVyxEdit, kDesignerInsertGroup, u"&Edit Control", u"Edit Control", false},
        {kVyxCombo, kDesignerInsertGroup, u"&Combobox", u"Combobox", false},
        {kVyxCheck, kDesignerInsertGroup, u"C&heck Box", u"Check Box", false},
        {kVyxRadio, kDesignerInsertGroup, u"&Radio Button", u"Radio Button", false},
        {kVyxGroup, kDesignerInsertGroup, u"I&nfobox", u"Infobox", false},
        {kVyxDate, kDesignerInsertGroup, u"&Date Control", u"Date Control", false},
        {kVyxMultiEdit, kDesignerInsertGroup, u"&Multiline Edit Control", u"Multiline Edit Control", false},
        {kVyxDialog, kDesignerInsertGroup, u"Dialo&g Box", u"Dialog Box", false},
        {32847, kDesignerAlignGroup, u"&Balra", u"Igazítás balra", false},
        {32848, kDesignerAlignGroup, u"&Jobbra", u"Igazítás jobbra", false},
        {32849, kDesignerAlignGroup, u"&Felülre", u"Igazítás felülre", false},
        {32850, kDesignerAlignGroup, u"&Alulra", u"Igazítás alulra", false},
        {32851, kDesignerSizeGroup, u"&Szélesség", u"Azonos szélesség", false},
        {32852, kDesignerSizeGroup, u"&Magasság", u"Azonos magasság", false},
        {32853, kDesignerSizeGroup, u"Mind&ketto", u"Azonos méret", false},
        {32860, kDesignerSpacingGroup, u"&Keresztben", u"Egyenletes közök vízszintesen", false},
        {32861, kDesignerSpacingGroup, u"&Lefelé", u"Egyenletes közök függőlegesen", false},
        {32876, nullptr, u"&Típus változtatás", u"Típus változtatás", false},
        {32856, nullptr, u"Ta&b sorrend", u"Tab sorrend", false},
        {33144, nullptr, u"Cs&oportok megjelenítése", u"Csoportok megjelenítése", false},
        {32884, nullptr, u"Objektum a&zonosítók alaphelyzetbe", u"Objektum azonosítók alaphelyzetbe", true},
    };
    return table;
}

bool IsDesignerControlCommand(int id)
{
    // Rests on the numeric order of the ids: each type but the dialog box has to lie between
    // kVyxEdit and kVyxPicture, and no other command may fall in that range, or it would move
    // among the insert commands and get a control's drawing.
    return (id >= kVyxEdit && id <= kVyxPicture) || id == kVyxDialog;
}

bool IsDesignerCommand(int id)
{
    for (const DesignerCommandEntry& entry : DesignerCommandTable())
        if (entry.id == id)
            return true;
    return false;
}

const std::vector<int>& DesignerToolbarCommands()
{
    // The order differs from the table's: equal spacing stands before equal size. The menu-only
    // command 32884 is not offered here.
    static const std::vector<int> commands{
        kVyxStatic, kVyxPicture, kVyxEdit, kVyxCombo, kVyxCheck, kVyxRadio, kVyxGroup, kVyxDate, kVyxMultiEdit,
        kVyxDialog, 0, 32847, 32848, 32849, 32850, 0, 32860, 32861, 0, 32851, 32852, 32853, 0, 32876, 32856, 33144,
    };
    return commands;
}

// Draws the icon afresh at each call, nothing is cached. A QGuiApplication has to exist by then,
// as QPixmap requires.
QIcon DesignerCommandIcon(int id, int size)
{
    if (!IsDesignerCommand(id))
        return {};
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawing routines work in a 16-unit square, and this stretches it to the asked size: 24
    // pixels give a factor of 1.5. Dividing by 16.0 keeps the fraction, and the pens grow along
    // with the shapes.
    p.scale(size / 16.0, size / 16.0);
    p.setPen(QPen(kDesignerBlue, 1));
    if (IsDesignerControlCommand(id))
        DesignerDrawControl(p, id);
    else
        DesignerDrawLayout(p, id);
    // The painter has to finish before the image it draws on is converted.
    p.end();
    return QIcon(QPixmap::fromImage(image));
}

namespace {

// Returns the action so that the caller can set its state. The groups map remembers the submenus
// made during one Add call; with grouped false the entry goes straight into the menu even if its
// row names a group. Submenus and actions belong to the menu they are added to.
QAction* DesignerAddEntry(QMenu& menu, std::map<const char16_t*, QMenu*>& groups, const DesignerCommandEntry& entry,
                          bool grouped)
{
    QMenu* target = &menu;
    if (entry.group && grouped) {
        auto it = groups.find(entry.group);
        if (it == groups.end()) {
            QMenu* sub = menu.addMenu(QString::fromUtf16(entry.group));
            // The object name is the group's text without Alt mark and spaces, so "Egyen&letes
            // közök" gives DesignerMenuEgyenletesközök.
            sub->setObjectName(QStringLiteral("DesignerMenu") +
                               QString::fromUtf16(entry.group).remove(u'&').remove(u' '));
            it = groups.emplace(entry.group, sub).first;
        }
        target = it->second;
    }
    QAction* action = target->addAction(DesignerCommandIcon(entry.id), QString::fromUtf16(entry.text));
    action->setData(entry.id);
    action->setObjectName(QStringLiteral("DesignerCmd%1").arg(entry.id));
    return action;
}

} // namespace

void AddDesignerControlCommands(QMenu& menu, bool submenu)
{
    // Starts empty at each call, so a second call on the same menu with submenu set adds a second
    // insert submenu.
    std::map<const char16_t*, QMenu*> groups;
    for (const DesignerCommandEntry& entry : DesignerCommandTable())
        if (IsDesignerControlCommand(entry.id))
            DesignerAddEntry(menu, groups, entry, submenu);
}

void AddDesignerLayoutCommands(QMenu& menu, bool popup, const DesignerCommandState& state)
{
    std::map<const char16_t*, QMenu*> groups;
    // An empty menu gets no separator at its top; after AddDesignerControlCommands the line parts
    // the two blocks.
    if (!menu.actions().isEmpty())
        menu.addSeparator();
    for (const DesignerCommandEntry& entry : DesignerCommandTable()) {
        if (IsDesignerControlCommand(entry.id) || (popup && entry.menuOnly))
            continue;
        QAction* action = DesignerAddEntry(menu, groups, entry, true);
        // What holds for a command the callback leaves alone: enabled, without a check. An empty
        // callback is passed over, because calling an empty std::function throws.
        bool enabled = true;
        int checked = -1;
        if (state)
            state(entry.id, enabled, checked);
        action->setEnabled(enabled);
        // Both 0 and 1 make the action checkable, and 1 ticks it; at -1 it stays a plain item.
        if (checked >= 0) {
            action->setCheckable(true);
            action->setChecked(checked == 1);
        }
    }
}
