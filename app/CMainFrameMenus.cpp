// The main frame's menu table (the menu bar of the ordinary and of the document-server mode), the
// commands' actions, the recent-files menu and the hiding of a child's unwanted items on showing.
#include "app/CMainFrame.h"

#include "config/CConfig.h"
#include "widgets/CMFCMenuBarX.h"

#include <algorithm>

#include <map>

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace {

// One row of the menu table: the menu path ('>' between levels; "-" alone is a separator), the
// command, the shortcut and the menu sets it belongs to (1 ordinary, 2 document server).
struct MainFrameMenuRow
{
    // The last part is the item's text, the parts before it name its menus. Menus are matched by
    // this exact text, ampersand included, so rows of one menu must spell it alike or a second
    // menu appears.
    const char16_t* path;
    // 0 marks a separator and -1 the place of the recent-files submenu; other values are command
    // ids handed to MakeAction.
    int id;
    // Null when the command has no shortcut.
    const char16_t* shortcut;
    // A bit mask: BuildMenus takes the row when it shares a bit with the running mode's set.
    int sets;
};

constexpr int kMfBoth = CMainFrame::kMenuSetNormal | CMainFrame::kMenuSetServer;

// Every item has an Alt-key letter; "Kilépés" ends the file menu.
const MainFrameMenuRow kMainFrameMenuTable[] = {
    {u"&Fájl>&Új", 57600, u"Ctrl+N", CMainFrame::kMenuSetServer},
    {u"&Fájl>&Megnyitás...", 57601, u"Ctrl+O", kMfBoth},
    {u"&Fájl>Men&tés", 57603, u"Ctrl+S", kMfBoth},
    {u"&Fájl>Mentés má&sként...", 57604, nullptr, kMfBoth},
    {u"&Fájl>Mentés &Dorvanba...", 59691, nullptr, kMfBoth},
    {u"&Fájl>Kestrin Sa&rnetből", 32885, nullptr, CMainFrame::kMenuSetServer},
    {u"&Fájl>-", 0, nullptr, kMfBoth},
    {u"&Fájl>&Importálás", 33157, nullptr, kMfBoth},
    {u"&Fájl>&Exportálás", 33158, nullptr, kMfBoth},
    {u"&Fájl>Kitöltött dokumentumok át&helyezése", 33159, nullptr, kMfBoth},
    {u"&Fájl>Metaad&atok", 33162, nullptr, kMfBoth},
    {u"&Fájl>Metaadat keres&és", 33163, nullptr, kMfBoth},
    {u"&Fájl>-", 0, nullptr, kMfBoth},
    {u"&Fájl>&Nyomtatás...", 57607, u"Ctrl+P", kMfBoth},
    {u"&Fájl>Nyomtatási ké&p", 57609, nullptr, kMfBoth},
    {u"&Fájl>Nyomtató &beállítás", 57606, nullptr, kMfBoth},
    {u"&Fájl>-", 0, nullptr, kMfBoth},
    {u"&Fájl>&Legutóbbiak", -1, nullptr, kMfBoth},
    {u"&Fájl>-", 0, nullptr, kMfBoth},
    {u"&Fájl>&Kilépés", 57665, nullptr, kMfBoth},
    {u"&Szerkesztés>&Kivágás", 57635, nullptr, kMfBoth},
    {u"&Szerkesztés>&Másolás", 57634, nullptr, kMfBoth},
    {u"&Szerkesztés>&Beillesztés", 57637, nullptr, kMfBoth},
    {u"&Szerkesztés>Az összes kije&lölése", 57642, nullptr, kMfBoth},
    {u"&Szerkesztés>Kere&sés...", 57636, u"Ctrl+F", kMfBoth},
    {u"&Szerkesztés>-", 0, nullptr, kMfBoth},
    {u"&Szerkesztés>&Üres oldal beszúrása", 32898, nullptr, CMainFrame::kMenuSetServer},
    {u"&Szerkesztés>Üres &oldal hozzáadása", 32899, nullptr, CMainFrame::kMenuSetServer},
    {u"&Szerkesztés>Kijelölt oldal &törlése", 32900, nullptr, CMainFrame::kMenuSetServer},
    {u"&Szerkesztés>Teljes &Dokumentum törlése", 32859, nullptr, kMfBoth},
    {u"&Szerkesztés>&Háttér dokumentum lecserélése>&Összes oldal", 32865, nullptr, CMainFrame::kMenuSetServer},
    {u"&Szerkesztés>&Háttér dokumentum lecserélése>&Kiválasztott oldal", 32879, nullptr, CMainFrame::kMenuSetServer},
    {u"XML fájl &kezelése>&XML fájl készítése", 32874, nullptr, kMfBoth},
    {u"XML fájl &kezelése>Dokumentum &ellenőrzése", 32880, nullptr, kMfBoth},
    {u"XML fájl &kezelése>&Szerződésmintából PDF készítése", 59685, nullptr, kMfBoth},
    {u"XML fájl &kezelése>Szerződésmintából PDF kü&ldése Dorvanba", 59690, nullptr, kMfBoth},
    {u"XML fájl &kezelése>XML fájl &küldése Dorvanba", 59689, nullptr, kMfBoth},
    {u"Adat&beolvasás>XML &fájl beolvasása", 32882, nullptr, kMfBoth},
    {u"Adat&beolvasás>&Automatikus cégadatkitöltés", 32881, nullptr, kMfBoth},
    {u"Adat&beolvasás>Kitöltés cég&nyomtatványból", 33132, nullptr, kMfBoth},
    {u"Adat&beolvasás>&Dokumentumok összevonása", 33167, nullptr, kMfBoth},
    {u"&Nézet>&Állapotsor", 59393, nullptr, kMfBoth},
    {u"&Nézet>No&rmál eszköztár", 59392, nullptr, kMfBoth},
    {u"&Nézet>&Navigációs pult", 32817, nullptr, kMfBoth},
    {u"&Nézet>&Fejléc", 32816, nullptr, kMfBoth},
    {u"&Nézet>Te&vékenységi körök", 33183, nullptr, kMfBoth},
    {u"&Nézet>T&agok nevei", 33184, nullptr, kMfBoth},
    {u"&Nézet>&Lábjegyzetek megmutatása/kikapcsolása", 33182, nullptr, kMfBoth},
    {u"&Nézet>&Tulajdonságok megmutatása/elrejtése", 32836, nullptr, CMainFrame::kMenuSetServer},
    {u"&Nézet>Tervezői &eszközök", 32911, nullptr, CMainFrame::kMenuSetServer},
    {u"&Nézet>Nagy &ikonok az eszköztáron", 59409, nullptr, kMfBoth},
    {u"&Nézet>-", 0, nullptr, kMfBoth},
    {u"&Nézet>Na&gyítás", 33151, u"Ctrl++", kMfBoth},
    {u"&Nézet>&Kicsinyítés", 33152, u"Ctrl+-", kMfBoth},
    {u"&Nézet>&Oldalnavigáció>&Első oldal", 33185, nullptr, kMfBoth},
    {u"&Nézet>&Oldalnavigáció>Elő&ző oldal", 33186, nullptr, kMfBoth},
    {u"&Nézet>&Oldalnavigáció>&Következő oldal", 33187, nullptr, kMfBoth},
    {u"&Nézet>&Oldalnavigáció>&Utolsó oldal", 33188, nullptr, kMfBoth},
    {u"&Nézet>Szöveg&méret>&Legkisebb", 33135, nullptr, kMfBoth},
    {u"&Nézet>Szöveg&méret>&Kisebb", 33136, nullptr, kMfBoth},
    {u"&Nézet>Szöveg&méret>&Normál", 33137, nullptr, kMfBoth},
    {u"&Nézet>Szöveg&méret>Nagy&obb", 33138, nullptr, kMfBoth},
    {u"&Nézet>Szöveg&méret>Legnagyo&bb", 33139, nullptr, kMfBoth},
    {u"&Nézet>Szöveg&méret>-", 0, nullptr, kMfBoth},
    {u"&Nézet>Szöveg&méret>Szövegméret n&agyítás", 33140, nullptr, kMfBoth},
    {u"&Nézet>Szöveg&méret>Szövegméret k&icsinyítés", 33141, nullptr, kMfBoth},
    {u"&Nézet>-", 0, nullptr, kMfBoth},
    {u"&Nézet>&Program stílus>Windows &2000", 32826, nullptr, kMfBoth},
    {u"&Nézet>&Program stílus>Office &XP", 32827, nullptr, kMfBoth},
    {u"&Nézet>&Program stílus>&Windows XP", 32828, nullptr, kMfBoth},
    {u"&Nézet>&Program stílus>Office 200&3", 32829, nullptr, kMfBoth},
    {u"&Nézet>&Program stílus>Visual Studio 200&5", 32830, nullptr, kMfBoth},
    {u"&Nézet>&Program stílus>Visual Studio 200&8", 32831, nullptr, kMfBoth},
    {u"&Nézet>&Program stílus>Office 2007 (&Blue Style)", 32832, nullptr, kMfBoth},
    {u"&Nézet>&Program stílus>Office 2007 (B&lack Style)", 32833, nullptr, kMfBoth},
    {u"&Nézet>&Program stílus>Office 2007 (&Silver Style)", 32834, nullptr, kMfBoth},
    {u"&Nézet>&Program stílus>Office 2007 (&Aqua Style)", 32835, nullptr, kMfBoth},
    {u"&Jogi képviselők>&Új jogi képviselő", 33127, nullptr, kMfBoth}, // filled by the lawyer manager
    {u"&Eszközök>&Magyarázó szöveg", 32866, nullptr, kMfBoth},
    {u"&Eszközök>Meg&jegyzések", 32886, nullptr, kMfBoth},
    {u"&Eszközök>&Automatikus dátumkitöltés", 32867, nullptr, kMfBoth},
    {u"&Eszközök>Automatikus &cégadat kitöltés", 33209, nullptr, kMfBoth},
    {u"&Eszközök>Jogi ké&pviselő adatai", 32887, nullptr, kMfBoth},
    {u"&Eszközök>Kötelező me&zők megmutatása", 32897, nullptr, kMfBoth},
    {u"&Eszközök>MS &Word beépítése", 33160, nullptr, kMfBoth},
    {u"&Eszközök>&Figyelmeztetések megmutatása", 33208, nullptr, kMfBoth},
    {u"&Eszközök>Automatikus &XML ellenőrzés", 33172, nullptr, kMfBoth},
    {u"&Eszközök>Tag&nevek automatikus betöltése", 33143, nullptr, kMfBoth},
    {u"&Eszközök>Me&taadatok használata", 33180, nullptr, kMfBoth},
    {u"&Eszközök>&Oldalszámozás használata", 33214, nullptr, kMfBoth},
    {u"&Eszközök>Közös &dokumentumok", 33191, nullptr, kMfBoth},
    {u"&Eszközök>F&rissítés automatikus észlelése/keresése", 33206, nullptr, kMfBoth},
    {u"&Eszközök>-", 0, nullptr, kMfBoth},
    {u"&Eszközök>&Bejelentkezés az Új Norvik® rendszerbe", 33178, nullptr, kMfBoth},
    {u"&Eszközök>&Kijelentkezés az Új Norvik® rendszerből", 33205, nullptr, kMfBoth},
    {u"&Ablakok>&Következő ablak", 57654, u"Ctrl+Tab", kMfBoth},
    {u"&Ablakok>&Előző ablak", 57655, u"Ctrl+Shift+Tab", kMfBoth},
    {u"&Ablakok>Á&tkapcsolás a következő ablakra", 57680, u"Ctrl+F6", kMfBoth},
    {u"&Ablakok>Átka&pcsolás az előző ablakra", 57681, u"Ctrl+Shift+F6", kMfBoth},
    {u"&Ablakok>&Ablak bezárása", 57656, u"Ctrl+F4", kMfBoth},
    {u"&Ablakok>&Összes ablak bezárása", 57657, nullptr, kMfBoth},
    {u"&Ablakok>-", 0, nullptr, kMfBoth},
    {u"&Ablakok>Ablak&ok...", 32823, nullptr, kMfBoth},
    {u"Se&gítség>&Súgó", 32863, u"F1", kMfBoth},
    {u"Se&gítség>&Tartalomjegyzék", 32891, nullptr, kMfBoth},
    {u"Se&gítség>&Frissítés keresése", 32914, nullptr, kMfBoth},
    {u"Se&gítség>-", 0, nullptr, kMfBoth},
    {u"Se&gítség>&Régi program elindítása", 32915, nullptr, CMainFrame::kMenuSetNormal},
    {u"Se&gítség>&Dokumentumok az Morvaneból", 33181, nullptr, kMfBoth},
    {u"Se&gítség>-", 0, nullptr, kMfBoth},
    {u"Se&gítség>&Névjegy...", 57664, nullptr, kMfBoth},
};

// Commands that exist as actions without a menu entry (toolbar only, or kept disabled).
const int kMainFrameExtraCommands[] = {33150, 33164, 33190, 33191, 33195, 33196, 33197, 33198, 33199, 32883, 33165};

} // namespace

// Returns the one action of a command, made at the first request and owned by the frame. The text
// counts only then: a later call with another text, even an empty one, gets the existing action
// unchanged. Menus therefore share one enabled and checked state per command.
QAction* CMainFrame::MakeAction(int id, const QString& text)
{
    auto it = m_actions.find(id);
    if (it != m_actions.end())
        return it->second;
    auto* action = new QAction(text, this);
    // The name is built from the id, for example "Cmd57601" for the open command.
    action->setObjectName(QStringLiteral("Cmd%1").arg(id));
    action->setData(id);
    // The id is captured by value, so actions made here lead to the one dispatcher, OnCmdMsg, with
    // their own command.
    connect(action, &QAction::triggered, this, [this, id] { OnCmdMsg(id); });
    m_actions[id] = action;
    return action;
}

// Looks up without creating: null for a command that MakeAction has not made yet, so callers test
// the result.
QAction* CMainFrame::Action(int id) const
{
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

// Builds the menu bar from the table, then completes the actions. The order matters: the later
// steps find actions through Action(), which gives null until the table and the extra commands
// have been made. m_documentServer must have its final value before this runs, since it selects
// the rows.
void CMainFrame::BuildMenus()
{
    QMenuBar* bar = new CMFCMenuBarX(this);
    setMenuBar(bar);
    bar->setObjectName(QStringLiteral("MenuBar"));
    const int set = m_documentServer ? kMenuSetServer : kMenuSetNormal;
    // Menus made so far, by their path with a closing '>': "&Nézet>" and "&Nézet>Szöveg&méret>"
    // are two entries. It lives only during the build; the bar and the parent menus own the menus.
    std::map<QString, QMenu*> menus;
    // Returns the menu that holds the row's item, making missing levels on the way. The last part
    // is left out of the walk, as it is the item itself: "&Nézet>Szöveg&méret>&Kisebb" makes or
    // finds two menus and returns the inner one.
    auto menuOf = [&](const QStringList& parts) {
        QString key;
        QMenu* parent = nullptr;
        for (int i = 0; i + 1 < parts.size(); ++i) {
            key += parts[i] + u'>';
            auto it = menus.find(key);
            if (it == menus.end()) {
                // The first level goes on the bar, deeper ones into the menu found in the previous
                // round. Menus thus appear in the order in which the table first names them.
                QMenu* menu = parent ? parent->addMenu(parts[i]) : bar->addMenu(parts[i]);
                // The name drops ampersands and spaces, so "&Nézet" gives "MenuNézet". A copy is
                // stripped because remove() changes the string in place and the part is still
                // needed as the key.
                menu->setObjectName(QStringLiteral("Menu") + QString(parts[i]).remove(u'&').remove(u' '));
                // Qt calls the slots in the order of connection, so UpdateCommandUI runs before
                // OnShowPopupMenu takes items out. Submenus get the same connections and are
                // filtered by their own showing.
                connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
                connect(menu, &QMenu::aboutToShow, this, [this, menu] { OnShowPopupMenu(menu); });
                // Puts the removed items back on closing, so the menu is complete between
                // showings.
                connect(menu, &QMenu::aboutToHide, this, [this, menu] { RestorePopupMenu(menu); });
                it = menus.emplace(key, menu).first;
            }
            parent = it->second;
        }
        return parent;
    };
    for (const MainFrameMenuRow& row : kMainFrameMenuTable) {
        // Skipped before menuOf runs, so a menu whose rows all belong to the other mode is not
        // created at all.
        if (!(row.sets & set))
            continue;
        const QStringList parts = QString::fromUtf16(row.path).split(u'>');
        QMenu* menu = menuOf(parts);
        // A path with a single part has no menu to go into: menuOf returns null and the row is
        // dropped.
        if (!menu)
            continue;
        if (row.id == 0) {
            menu->addSeparator();
        } else if (row.id == -1) {
            // The submenu is made empty at its place in the table; RebuildRecentMenu fills it at
            // the end of the build and whenever the list changes.
            m_recentMenu = menu->addMenu(parts.last());
            m_recentMenu->setObjectName(QStringLiteral("MenuRecent"));
        } else {
            QAction* action = MakeAction(row.id, parts.last());
            if (row.shortcut)
                action->setShortcut(QKeySequence(QString::fromUtf16(row.shortcut)));
            menu->addAction(action);
        }
    }
    // Runs after the table on purpose: 33191 is in both lists, and MakeAction then returns the
    // table's action with its text kept. In the other order that menu item would be left without
    // text.
    for (int id : kMainFrameExtraCommands)
        MakeAction(id, {});
    // The page copy has a frame shortcut without a menu item.
    if (QAction* copyPage = Action(32883)) {
        copyPage->setText(QStringLiteral("Teljes oldal másolása"));
        copyPage->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+C")));
        // A shortcut works only while its action belongs to a widget. The menu items have their
        // menu for that; this one has none, so it is added to the frame itself.
        addAction(copyPage);
    }
    // The tabs' menu (378): every item has its text, whether the menu offers it or not.
    const std::pair<int, const char16_t*> tabItems[] = {
        {33195, u"&Tabbed Document"},
        {33196, u"Új &vízszintes fül csoport"},
        {kCmdTabVertical, u"Párhuzamos &nézet"},
        {kCmdTabNext, u"Mozgatás a &következő fül csoportba"},
        {kCmdTabPrevious, u"Mozgatás az &előző fül csoportba"},
    };
    // Texts are set on actions that already exist; an id without an action is passed over.
    for (const auto& [id, text] : tabItems)
        if (QAction* action = Action(id))
            action->setText(QString::fromUtf16(text));
    if (QAction* sameXml = Action(33165))
        sameXml->setText(QStringLiteral("Azonos &XML tulajdonságok"));
    GroupTextSizeActions();
    if (m_documentServer) {
        // The key must match the table's spelling of the menu, with the ampersand and the closing
        // '>'. If it is not found, BuildDesignerMenu gets null for the tools menu.
        auto tools = menus.find(QStringLiteral("&Eszközök>"));
        BuildDesignerMenu(bar, tools == menus.end() ? nullptr : tools->second);
    }
    // The looks are one radio group.
    auto* looks = new QActionGroup(this);
    // An action group is exclusive by default, so checking one look unchecks the previous one. Ids
    // in the range without an action are skipped.
    for (int id = kCmdLookFirst; id <= kCmdLookLast; ++id)
        if (QAction* a = Action(id)) {
            a->setCheckable(true);
            looks->addAction(a);
        }
    // With no files yet, this puts the disabled placeholder into the recent menu.
    RebuildRecentMenu({});
}

// Shows the files in the order given, one command id each from kCmdMruFirst up; files beyond
// kCmdMruLast are left out. Does nothing before BuildMenus has made the submenu. The actions are
// reused from one call to the next, so their text and visibility are set again each time.
void CMainFrame::RebuildRecentMenu(const QStringList& files)
{
    if (!m_recentMenu)
        return;
    // clear() deletes only actions that the menu itself owns, such as the placeholder below. The
    // file actions belong to the frame and survive for the next list.
    m_recentMenu->clear();
    for (int i = 0; i < files.size() && kCmdMruFirst + i <= kCmdMruLast; ++i) {
        const int id = kCmdMruFirst + i;
        QAction* action = MakeAction(id, {});
        // The first file becomes "&1 " and its path, so its digit is its Alt-key letter. The
        // tooltip keeps the path as it was passed in, without the native separators.
        action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(files[i])));
        action->setToolTip(files[i]);
        m_recentMenu->addAction(action);
    }
    // Slots left over from a longer list are hidden. With three files this starts at kCmdMruFirst
    // + 3; slots that were never used have no action and are skipped.
    for (int id = kCmdMruFirst + int(files.size()); id <= kCmdMruLast; ++id)
        if (QAction* a = Action(id))
            a->setVisible(false);
    // Undoes an earlier hiding when the list has grown again. Action() cannot be null here, since
    // the loop above made these same ids under the same bounds.
    for (int i = 0; i < files.size() && kCmdMruFirst + i <= kCmdMruLast; ++i)
        Action(kCmdMruFirst + i)->setVisible(true);
    if (files.isEmpty()) {
        // The menu owns this item, so the next clear() deletes it.
        QAction* none = m_recentMenu->addAction(QStringLiteral("(üres)"));
        none->setEnabled(false);
    }
}

// Takes the items that the active child does not want out of the menu for this one showing, and
// remembers each with its place so that RestorePopupMenu can put it back.
void CMainFrame::OnShowPopupMenu(QMenu* menu)
{
    if (!menu)
        return;
    // What an earlier showing took out of this menu is back first: each showing decides anew.
    RestorePopupMenu(menu);
    CChildFrame* child = ActiveChild();
    // The child's own list is the start; without a child it is empty and only the general rules
    // below add to it.
    std::vector<int> hidden = child ? child->HiddenMenuCommands() : std::vector<int>{};
    // "Tagnevek automatikus betöltése" stays (disabled) only in the block documents' frames.
    if (!child || (child->TemplateId() != kTplSzerzodesminta && child->TemplateId() != kTplNonprofit))
        hidden.push_back(kCmdLoadMemberNames);
    // "MS Word beépítése" is offered only while Word can be used.
    if (!theConfig.m_bWordAvailable)
        hidden.push_back(33160);
    // The items leave this menu only: the actions are shared with the toolbars, the shortcuts and
    // the other menus, which a hidden (and so disabled) action would leave dead.
    const QList<QAction*> items = menu->actions();
    // Places are counted in the full menu, before anything is taken out. The guarded pointers turn
    // null if an action is deleted while the menu is open, and RestorePopupMenu then skips it.
    std::vector<std::pair<int, QPointer<QAction>>> removed;
    for (int id : hidden) {
        // The first recent-file id stands for the whole recent submenu, which has no command id of
        // its own and is reached through its menu action. A command that is not in this menu gives
        // -1 and is left alone.
        QAction* action = id == kCmdMruFirst && m_recentMenu ? m_recentMenu->menuAction() : Action(id);
        const int at = action ? int(items.indexOf(action)) : -1;
        if (at >= 0)
            removed.emplace_back(at, action);
    }
    // An untouched menu gets no entry, so its closing finds nothing to restore.
    if (removed.empty())
        return;
    // RestorePopupMenu relies on rising places: when an item goes back, those that stood before it
    // are already there.
    std::sort(removed.begin(), removed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& item : removed)
        menu->removeAction(item.second);
    m_menuFiltered[menu] = std::move(removed);
}

// Undoes the last OnShowPopupMenu. It is called both on closing and before a new showing; a second
// call finds no entry and does nothing.
void CMainFrame::RestorePopupMenu(QMenu* menu)
{
    auto it = m_menuFiltered.find(menu);
    if (it == m_menuFiltered.end())
        return;
    // In the order of their places, each item goes back where it stood.
    for (const auto& [at, action] : it->second) {
        // Skips an action deleted meanwhile and one already back in the menu, as happens when a
        // command was listed twice and so recorded twice.
        if (!action || menu->actions().contains(action))
            continue;
        // The list is read anew each round because every insertion shifts the places. Example: A B
        // C D without B (1) and D (3) is A C; B goes before C at place 1, then D finds three
        // items, 3 is past the end, and the null position appends it.
        const QList<QAction*> now = menu->actions();
        menu->insertAction(at < now.size() ? now[at] : nullptr, action);
    }
    // Erased only after the loop, which walks the vector stored in this entry.
    m_menuFiltered.erase(it);
}
