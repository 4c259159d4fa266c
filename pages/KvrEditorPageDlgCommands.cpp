// The page window's page commands: the look-up buttons of the text fields and their pickers,
// the signer certificate, the section menu (check, delete, copy and paste of the person index
// and the company identifier), sub-head deletion and numbering, find, renaming the document
// and marking a page modified.

#include "config/CConfig.h"
#include "config/MessageBoxValues.h"
#include "config/pickers/SelectChamber.h"
#include "config/pickers/SelectMellekletNeve.h"
#include "config/pickers/TreePickers.h"
#include "controls/IDesignerServices.h"
#include "controls/VyxCtrl.h"
#include "controls/VyxCtrlCheck.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlEditStd.h"
#include "core/Folders.h"
#include "core/GeneralHelpers.h"
#include "core/XMLTree.h"
#include "document/FilingCommands.h"
#include "document/FormDocTypes.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBar.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "pages/PageCommands.h"
#include "pages/PageDialogs.h"
#include "patterns/CAddressSplitter.h"
#include "platform/AppServices.h"
#include "platform/NamedMessages.h"
#include "platform/ProfileStore.h"
#include "widgets/ColorEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFileDialog>

#include "widgets/CBaseFrame.h"
#include "widgets/ProgramFileDialog.h"
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextCursor>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>
#include <set>
#include <unordered_set>
#include <utility>

namespace {

// Used in two ways that must agree: as the element name looked up in a head, and, between angle
// brackets, as the opening tag that clipboard text must start with before a paste is offered.
constexpr char16_t kPageCmdPersonIndex[] = u"szm:Személymutató";
constexpr char16_t kPageCmdCompanyId[] = u"ca:CégAzonosító";

// The text field of a live in-place editor (one its field still holds; a closed editor may wait
// for its deletion among the children).
CVyxCtrlEdit* PageCmdEditOf(CColorEdit* editor)
{
    if (!editor)
        return nullptr;
    // The cast alone is not enough. The control must also have the type kVyxEdit, and its
    // m_pEditor must point back at this very editor, which rules out one the field has already let
    // go. A null editor gives null, so callers can pass the result of a failed search straight in.
    auto* edit = dynamic_cast<CVyxCtrlEdit*>(editor->Owner());
    return edit && edit->m_nType == kVyxEdit && edit->m_pEditor == editor ? edit : nullptr;
}

// The in-place editors of the page window, in child order.
QList<CColorEdit*> PageCmdEditors(const QWidget* window)
{
    // Restricted to direct children, so editors nested inside a child picker do not take part in
    // the walks below.
    return window->findChildren<CColorEdit*>(QString(), Qt::FindDirectChildrenOnly);
}

// The first editor whose control has it open.
CColorEdit* PageCmdOpenAnchor(const QWidget* window)
{
    for (CColorEdit* e : PageCmdEditors(window))
        if (CVyxCtrlEdit* edit = PageCmdEditOf(e); edit && edit->m_pEditor == e)
            return e;
    return nullptr;
}

// The first editor whose control starts its chain.
CColorEdit* PageCmdChainAnchor(const QWidget* window)
{
    // A field without a previous one is the start of its chain. The chamber and attachment pickers
    // anchor here, whereas the court, notary and tree pickers take the first open editor wherever
    // it stands in its chain.
    for (CColorEdit* e : PageCmdEditors(window))
        if (CVyxCtrlEdit* edit = PageCmdEditOf(e); edit && !edit->PrevField())
            return e;
    return nullptr;
}

// Replaces the whole text as typing would (the field follows), in one step: typed letter by
// letter the checks would stop part-way. A pick the field could not hold as typed (beyond its
// length, wider than its one-line box) is refused whole, with a beep and the message, as typing
// it is; false then, and the editor keeps its text.
bool PageCmdReplaceText(CColorEdit* editor, const QString& text)
{
    // The test has to come first, because the replacement below does no checking of its own.
    // Callers use the false result to leave dependent fields, such as an address next to a name,
    // as they were.
    if (!editor->TakesText(text)) {
        CVyxCtrlEditStdMulti::RefuseTooLong();
        return false;
    }
    editor->ReplaceAllUnchecked(text);
    editor->ensureCursorVisible();
    return true;
}

// Sets the picture and also records its number in the "iconResource" property, by which
// OnEndEditMessage later recognises the look-up buttons. Icon 221 stands for a closed picker and
// 222 for an open one. A null button is accepted, since callers pass the result of findChild
// directly.
void PageCmdSetButtonIcon(QToolButton* button, int resource)
{
    if (!button)
        return;
    button->setIcon(LookupButtonIcon(resource));
    button->setIconSize(QSize(16, 16));
    button->setProperty("iconResource", resource);
    button->repaint();
}

// Reads the number at the start of a text and ignores what follows: " 12/a" gives 12, "-3" gives
// -3, and "abc" or an empty text gives 0. The loop stops once n reaches 100000000, so the largest
// result is 999999999, which still fits an int.
int PageCmdLeadingInt(const QString& text)
{
    const QString t = text.trimmed();
    int i = 0;
    if (i < t.size() && (t.at(i) == u'-' || t.at(i) == u'+'))
        ++i;
    long long n = 0;
    for (; i < t.size() && t.at(i).isDigit() && n < 100000000; ++i)
        n = n * 10 + t.at(i).digitValue();
    return int(t.startsWith(u'-') ? -n : n);
}

// The three tag types that count as a section head here, both for hit testing and for passing
// serial numbers on to supplement pages.
bool PageCmdIsHeadTag(int tagType)
{
    return tagType == kTagHead || tagType == kTagSingleHead || tagType == kTagHeadSequence;
}

// Places the picker in the window's coordinates next to the button (see the look-up protocol).
QPoint PageCmdPlacement(const QSize& picker, const QRect& button, const QRect& anchor, int clientWidth)
{
    // Above the button by preference, right edges aligned; below it when there is no room above.
    // With a button whose top is 100 and right() is 299, a 200 by 150 picker gets top -50, so it
    // moves to bottom() + 1, and left 299 + 1 - 200 = 100. The + 1 is needed because QRect's
    // right() and bottom() name the last pixel inside.
    int top = button.top() - picker.height();
    if (top < 0)
        top = button.bottom() + 1;
    int left = button.right() + 1 - picker.width();
    if (left < 0)
        left = anchor.left();
    // Centres a picker that would stick out on the right. One wider than the window gets a
    // negative left and overhangs equally on both sides.
    if (left + picker.width() > clientWidth)
        left = (clientWidth - picker.width()) / 2;
    return {left, top};
}

// Null while no application services are installed, so callers must test the result before reading
// a setting.
platform::CProfileStore* PageCmdProfile()
{
    platform::IAppServices* services = platform::AppServices();
    return services ? &services->Profile() : nullptr;
}

} // namespace

// ---- the look-up buttons

CTreePickerBase* CKvrEditorPageDlg::PickerWindow() const
{
    // Null when no picker is open. The code below deletes the widget through data() and then
    // relies on the guarded pointer reading null, so no separate reset is needed.
    return m_pPickerWnd.data();
}

CFindDlg* CKvrEditorPageDlg::FindDialog() const
{
    return m_pFindDlg.data();
}

CDeleteSubheadDlg* CKvrEditorPageDlg::SubheadDialog() const
{
    return m_pSubheadDlg.data();
}

namespace {

// A reference list bound with one definition row whose column count it declares.
bool PageCmdListUsable(CConfig* config, int id)
{
    // Decides whether the chamber button is enabled. A missing table, several definition rows, a
    // column count other than the declared one or an exception from the database code all count as
    // not usable, so a broken list disables the button instead of raising an error.
    if (!config)
        return false;
    try {
        sql::Table table;
        CColumnDefinitionTbl columns;
        CListDefinitionTbl list;
        if (!config->GetListTable(table, columns, list, id))
            return false;
        if (list.recordCount() != 1)
            return false;
        list.getRecord(0);
        return columns.recordCount() == list.m_Columns;
    } catch (...) {
        return false;
    }
}

// The entries of list 4: the first column, with "|" and the second column when it has one.
QStringList PageCmdChamberEntries(CConfig* config)
{
    QStringList entries;
    if (!config)
        return entries;
    try {
        sql::Table table;
        CColumnDefinitionTbl columns;
        CListDefinitionTbl list;
        // One column is enough. The second, if there is one, supplies the address part that the
        // chamber picker can hand back along with the name.
        if (!config->GetListTable(table, columns, list, 4) || columns.recordCount() < 1)
            return entries;
        columns.getRecord(0);
        const QString nameColumn = CConfig::DataColumnName(columns.m_Name);
        QString addressColumn;
        if (columns.recordCount() > 1) {
            columns.getRecord(1);
            addressColumn = CConfig::DataColumnName(columns.m_Name);
        }
        table.open();
        for (int r = 0; r < table.recordCount(); ++r) {
            sql::Record* row = table.getRecord(r);
            const sql::Value* name = row->getValue(nameColumn);
            // A row without a name value is skipped, whereas a row with an empty or missing
            // address is kept as the name alone, without the "|".
            if (!name)
                continue;
            QString entry = name->asString();
            if (!addressColumn.isEmpty())
                if (const sql::Value* a = row->getValue(addressColumn); a && !a->asString().isEmpty())
                    entry += u'|' + a->asString();
            entries << entry;
        }
    } catch (...) {
        // A failure part-way drops the rows read so far, so the picker gets either the full list
        // or none of it.
        entries.clear();
    }
    return entries;
}

// Counts the tree definitions of one file type, with 0 for any failure. Callers compare the result
// with 1, so a missing tree and an ambiguous one are treated alike.
int PageCmdTreeCount(CConfig* config, int fileType)
{
    if (!config)
        return 0;
    try {
        CTreeDefinitionTbl table(config->m_DefinitionsDb.getHandle());
        if (!table.open(sql::Filter::Equals(QStringLiteral("FileType"), std::int64_t(fileType))))
            return 0;
        return table.recordCount();
    } catch (...) {
        return 0;
    }
}

} // namespace

// Works as a toggle: the first command opens the picker and the next one closes it. It returns
// true for each look-up command, even if nothing could be opened, so that OnPageCommand looks no
// further. False means the command is not one of these six.
bool CKvrEditorPageDlg::OnLookupCommand(int command)
{
    if (command != kCmdBtnCourt && command != kCmdBtnSignpath && command != kCmdBtnChamber && command != kCmdBtnNotary
        && command != kCmdBtnTree && command != kCmdBtnMelleklet)
        return false;
    // The certificate button has no picker window to toggle, so it leaves before the open and
    // close logic.
    if (command == kCmdBtnSignpath) {
        OnSignerCertificate();
        return true;
    }
    CCmdState state;
    // UpdatePageCommand does not know kCmdBtnTree and returns false for it, so the tree button
    // passes this test. Its own conditions are checked further down, when the tree is about to be
    // created.
    if (UpdatePageCommand(command, state) && !state.enabled)
        return true;
    // Look-up buttons are found by their object name, which is the command number as text.
    auto* button = findChild<QToolButton*>(QString::number(command), Qt::FindDirectChildrenOnly);
    // Pickers live in two slots: court, notary and tree share m_pPickerWnd, while chamber and
    // attachments share m_pEditorWnd. The test below looks at the slot and not at the command, so
    // at most one picker per slot is open.
    const bool pickerKind = command == kCmdBtnCourt || command == kCmdBtnNotary || command == kCmdBtnTree;

    // 1. A picker of this kind is open: the button closes it.
    if (pickerKind ? !m_pPickerWnd.isNull() : !m_pEditorWnd.isNull()) {
        if (command == kCmdBtnMelleklet) {
            // The attachments are taken over unless the picker was closed without its button.
            auto* picker = qobject_cast<CSelectMellekletNeve*>(m_pEditorWnd.data());
            // The selection must be read before the window is deleted below. The cast is needed
            // because the same slot may hold the chamber picker. ApplyAttachmentSelection takes
            // over the element and deletes it.
            if (picker && !picker->IsClosed() && m_pDocument) {
                XMLNode* element = picker->GetSelectionXml(m_pDocument->Xml());
                ApplyAttachmentSelection(element);
            }
        }
        DeletePopupKeepingKeyboard(pickerKind ? static_cast<QWidget*>(m_pPickerWnd.data()) : m_pEditorWnd.data());
        PageCmdSetButtonIcon(button, 221);
        if (command == kCmdBtnTree && !m_pPickerWnd)
            setFocus();
        return true;
    }

    // 2. The button and an anchor editor must be there.
    if (!button)
        return true;
    // Without a suitable open editor there is nowhere to put the pick, so no window is created and
    // the button keeps its icon.
    CColorEdit* anchor = pickerKind ? PageCmdOpenAnchor(this) : PageCmdChainAnchor(this);
    CVyxCtrlEdit* field = PageCmdEditOf(anchor);
    if (!anchor || !field)
        return true;
    // Remembered before the picker is created and shown, because showing it can move the focus.
    // The guarded pointer covers a widget that goes away in the meantime.
    QPointer<QWidget> focus = QApplication::focusWidget();

    QWidget* picker = nullptr;
    CConfig* config = m_pConfig ? m_pConfig : &theConfig;
    sqlite3* db = config->m_DefinitionsDb.getHandle();
    switch (command) {
    case kCmdBtnCourt: {
        auto* court = new CSelectCourt(this);
        // -1 stands for no document and matches none of the types compared below. Types 3, 4 and 5
        // are also the ones for which the notary button is enabled.
        const int type = m_pDocument ? m_pDocument->m_eFormDocType : -1;
        court->SetKeepWholeName(type == 3 || type == 4 || type == 5);
        court->LoadTree(db);
        m_pPickerWnd = court;
        picker = court;
        break;
    }
    case kCmdBtnNotary: {
        auto* notary = new CSelectNotary(this);
        notary->LoadTree(db);
        m_pPickerWnd = notary;
        picker = notary;
        break;
    }
    case kCmdBtnTree: {
        // Only the attachment-name kind has a tree; other kinds open nothing and keep icon 221.
        if (field->m_eSubType != kEditMellekletNeve)
            return true;
        // The definition must exist exactly once before the dialog is built, since this command
        // has no case in UpdatePageCommand that would have checked it.
        if (PageCmdTreeCount(config, 32) != 1)
            return true;
        auto* tree = new CTreeDlg(this, 32);
        tree->LoadDefinition(db);
        tree->SetMessageValue(std::uintptr_t(field->m_eSubType));
        m_pPickerWnd = tree;
        picker = tree;
        break;
    }
    case kCmdBtnChamber: {
        auto* chamber = new CSelectChamber(this);
        chamber->SetEntries(PageCmdChamberEntries(config));
        chamber->SetCurrentName(field->GetFullValue());
        // The handler runs later, when the editor may be gone. The guarded pointer then gives null
        // and ApplyChamber does nothing.
        QPointer<CColorEdit> target = anchor;
        chamber->SetApplyHandler([this, target](const QString& name, const QString& address) {
            ApplyChamber(target.data(), name, address);
        });
        chamber->Populate();
        m_pEditorWnd = chamber;
        picker = chamber;
        break;
    }
    case kCmdBtnMelleklet: {
        QString headName;
        XMLNode* data = CollectAttachmentData(headName);
        auto* list = new CSelectMellekletNeve(this, data, headName);
        list->LoadTree(db);
        // A command sent by the picker re-enters this method. If it is kCmdBtnMelleklet, the
        // window is found open and the closing branch above takes the selection over. The guard
        // covers a page window that has been destroyed by then.
        list->SetCommandSink([self = QPointer<CKvrEditorPageDlg>(this)](int c) {
            if (self)
                self->OnLookupCommand(c);
        });
        m_pEditorWnd = list;
        picker = list;
        break;
    }
    default:
        return true;
    }

    // 3. Icon 222, shown and placed next to the button.
    PageCmdSetButtonIcon(button, 222);
    picker->show();
    bool placed = false;
    if (command == kCmdBtnMelleklet) {
        // The attachment picker is left where it is when both stored coordinates are zero or more;
        // -1 marks a missing entry. If either is missing, it is placed next to the button like the
        // others.
        if (platform::CProfileStore* p = PageCmdProfile()) {
            const int x = p->GetProfileInt(CSelectMellekletNeve::ProfileSection(), QStringLiteral("PosX"), -1);
            const int y = p->GetProfileInt(CSelectMellekletNeve::ProfileSection(), QStringLiteral("PosY"), -1);
            placed = x >= 0 && y >= 0;
        }
    }
    if (!placed) {
        const QPoint at = PageCmdPlacement(picker->frameGeometry().size(), button->geometry(), anchor->geometry(), width());
        // The position is in page window coordinates. A top-level picker needs it in screen
        // coordinates, while a child is positioned relative to its parent.
        if (picker->isWindow())
            picker->move(mapToGlobal(at));
        else
            picker->move(at);
    }
    // 4. The focus goes back.
    if ((command == kCmdBtnCourt || command == kCmdBtnNotary) && focus)
        focus->setFocus();
    return true;
}

// Writes the chosen name into the editor and the address into the neighbouring field. If the
// editor refuses the name, the address is not written either, so the two cannot come from
// different entries.
void CKvrEditorPageDlg::ApplyChamber(CColorEdit* target, const QString& name, const QString& address)
{
    CVyxCtrlEdit* field = PageCmdEditOf(target);
    if (!field)
        return;
    if (!PageCmdReplaceText(target, CSelectChamber::InsertText(name, field->m_eSubType == 12)))
        return;
    if (address.isEmpty() || !m_pCurPage)
        return;
    // The address field is expected at the next control ID: for a name field with ID 41, control
    // 42 is tried. The check of m_strOmbrelName keeps the address out of an unrelated control that
    // happens to have that ID.
    auto* next = dynamic_cast<CVyxCtrlEdit*>(m_pCurPage->FindControlByID(std::uint16_t(field->m_ControlId.ID() + 1)));
    if (next && next->m_nType == kVyxEdit && next->m_strOmbrelName == u"UGYVED/KAMARA_CIM") {
        next->SetFullValue(address);
        InvalidateRect(next->GetFullRect(), true);
    }
}

// ---- picker reports

bool CKvrEditorPageDlg::HandlePageCommandMessage(QEvent* e)
{
    // Takes key presses with exactly Ctrl held, so Ctrl+Shift+F passes through. A recognised
    // shortcut is reported as handled even when its command is disabled, because OnPageCommand
    // then simply does nothing.
    if (e->type() == QEvent::KeyPress) {
        // The shortcuts of find and the section menu.
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->modifiers() != Qt::ControlModifier)
            return false;
        const int command = key->key() == Qt::Key_F   ? int(kCmdEditFind)
                            : key->key() == Qt::Key_E ? int(kCmdCheckSection)
                            : key->key() == Qt::Key_T ? int(kCmdDeleteSection)
                                                      : 0;
        if (command == 0)
            return false;
        OnPageCommand(command);
        return true;
    }
    if (e->type() != platform::CNamedMessageEvent::EventType())
        return false;
    auto* m = static_cast<platform::CNamedMessageEvent*>(e);
    // Message numbers come from calls at run time, which is why this is a chain of comparisons and
    // not a switch. An unknown number returns false and is left to the caller.
    const int id = m->Message();
    if (id == CourtDlgMessage())
        OnCourtDlgMessage();
    else if (id == NotaryDlgMessage())
        OnNotaryDlgMessage();
    else if (id == TreeDlgMessage())
        OnTreeDlgMessage(m->WParam());
    else if (id == CFindDlg::Message())
        OnFindDialogMessage();
    else if (id == CDeleteSubheadDlg::Message())
        OnDeleteSubheadDlgMessage();
    else if (id == EndEditMessage())
        OnEndEditMessage();
    else if (id == ModifyDocPathMessage())
        OnModifyDocPath(platform::TakePostedTexts(m->WParam()).value(0)); // the path travels as text
    else
        return false;
    return true;
}

void CKvrEditorPageDlg::OnEndEditMessage()
{
    // A picker that closed itself: its window goes and the look-up buttons show "closed" again;
    // the field's own edit stays open (the picked text is in its editor) and gets the keyboard.
    DeletePopupKeepingKeyboard(m_pEditorWnd.data());
    // The property tells look-up buttons from other tool buttons, which keep their pictures.
    for (QToolButton* button : findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        if (button->property("iconResource").isValid())
            PageCmdSetButtonIcon(button, 221);
    }
}

void CKvrEditorPageDlg::DeletePopupKeepingKeyboard(QWidget* popup)
{
    if (!popup)
        return;
    // Must be read before the delete. Only a top-level popup that was the active window hands the
    // keyboard back; otherwise the focus stays wherever the user has put it.
    const bool hadKeyboard = popup->isWindow() && popup->isActiveWindow();
    delete popup;
    if (!hadKeyboard || !window())
        return;
    window()->activateWindow();
    // Prefers the field still being edited, so that typing continues there, and falls back to the
    // page window when no editor is open.
    if (CColorEdit* editor = PageCmdOpenAnchor(this))
        editor->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

// The common ending for pickers that report themselves closed: the edit in progress ends, the
// paint lock is released, the window is deleted and the button returns to icon 221. Deleting a
// null pointer is harmless if the window has already gone.
void CKvrEditorPageDlg::ClosePickerAfterReport(int command)
{
    EndEdit(false);
    m_paintLock.Unlock(this, false);
    delete m_pPickerWnd.data();
    PageCmdSetButtonIcon(findChild<QToolButton*>(QString::number(command), Qt::FindDirectChildrenOnly), 221);
    update();
}

namespace {

// Postal code and settlement of an address by the address splitter; empty parts when unknown.
void PageCmdSplitAddress(const QString& folder, const QString& address, QString& zip, QString& settlement)
{
    zip.clear();
    settlement.clear();
    if (address.isEmpty())
        return;
    CAddressSplitter splitter(folder);
    CTagoltcimParts parts;
    splitter.SplitAddress(address, parts);
    zip = parts.Irsz;
    settlement = parts.Hely == u"??" ? QString() : parts.Hely;
}

} // namespace

// Handles two kinds of pick. Level 1 is a court name, which fills the name field and opens the
// postal code field. Level 2 is an address, which is split over the postal code, settlement and
// area fields. The picker stays open after a pick, so a level 1 report can be followed by a level
// 2 one.
void CKvrEditorPageDlg::OnCourtDlgMessage()
{
    // A message that arrives after the picker has gone, or after another kind has taken the slot,
    // fails this cast and is ignored.
    auto* court = qobject_cast<CSelectCourt*>(m_pPickerWnd.data());
    if (!court)
        return;
    if (court->IsClosed()) {
        ClosePickerAfterReport(kCmdBtnCourt);
        return;
    }
    if (!court->TakeSelectedFlag() || !m_pCurPage)
        return;
    const QString chosen = court->Result();
    const int kind = court->Level();
    QString zip;
    QString settlement;
    // Only a level 2 pick is an address worth splitting. The program folder serves as the pattern
    // folder when none has been set.
    if (kind == 2)
        PageCmdSplitAddress(m_strPatternFolder.isEmpty() ? theConfig.m_strProgramDir : m_strPatternFolder, chosen, zip,
                            settlement);
    for (CColorEdit* e : PageCmdEditors(this)) {
        CVyxCtrlEdit* edit = PageCmdEditOf(e);
        if (!edit)
            continue;
        if (kind == 1) {
            // For a court name the first live editor must be the name field. If another field is
            // being edited, the pick is dropped instead of being written into the wrong place.
            if (edit->m_strName != u"Bíróság_Név")
                return;
            if (!PageCmdReplaceText(e, chosen))
                return;
            // The name is in place, so its edit ends and the postal code field is opened as if
            // clicked, ready for the address. EndEdit may do away with the editors this loop walks
            // over, so the method must return afterwards and not continue the walk.
            EndEdit(false);
            m_paintLock.Unlock(this, false);
            if (CVyxCtrl* zipField = m_pCurPage ? m_pCurPage->FindControlByName(QStringLiteral("Bíróság_Irsz")) : nullptr) {
                zipField->OnClicked();
                m_pCurrentControl = zipField;
                SetCurrentPageModified(true);
            }
            return;
        }
        if (kind != 2)
            return;
        if (edit->m_strName == u"Bíróság_Irsz") {
            PageCmdReplaceText(e, zip);
        } else if (edit->m_strName == u"Bíróság_Hely") {
            // A refused settlement skips the area as well, so the area does not get the rest of an
            // address whose settlement is missing.
            if (!PageCmdReplaceText(e, settlement))
                continue;
            CVyxCtrl* area = m_pCurPage->FindControlByName(QStringLiteral("Bíróság_Terület"));
            const QString rest = AddressRestAfterSettlement(chosen, settlement);
            // A null rest leaves the area field alone, whereas an empty but non-null one is
            // written and so clears it.
            if (area && !rest.isNull()) {
                area->SetFullValue(rest);
                InvalidateRect(area->GetFullRect(), true);
            }
        } else {
            // Another field is open, so nothing is written. The branch of the current tree item is
            // only unfolded, and a top-level item, having no parent, ends the walk.
            QTreeWidgetItem* item = court->Tree()->currentItem();
            if (!item || !item->parent())
                return;
            item->parent()->setExpanded(true);
        }
    }
}

// One pick carries both name and address. The name goes through the open editor, with its length
// check, while the postal code, settlement and area are set directly on their controls.
void CKvrEditorPageDlg::OnNotaryDlgMessage()
{
    auto* notary = qobject_cast<CSelectNotary*>(m_pPickerWnd.data());
    if (!notary)
        return;
    if (notary->IsClosed()) {
        ClosePickerAfterReport(kCmdBtnNotary);
        return;
    }
    if (!notary->TakeSelectedFlag() || !m_pCurPage)
        return;
    const QString address = notary->Address();
    QString zip;
    QString settlement;
    PageCmdSplitAddress(m_strPatternFolder.isEmpty() ? theConfig.m_strProgramDir : m_strPatternFolder, address, zip,
                        settlement);
    for (CColorEdit* e : PageCmdEditors(this)) {
        CVyxCtrlEdit* edit = PageCmdEditOf(e);
        if (!edit)
            continue;
        // The first editor of a text field ends the walk.
        if (edit->m_strName != u"Közjegyző_Név" || edit->m_pEditor != e)
            return;
        if (!PageCmdReplaceText(e, notary->Result()))
            return;
        // The page counts as modified as soon as the name is accepted, before the address fields
        // are tried, because those may be absent from the page.
        SetCurrentPageModified(true);
        if (address.isEmpty())
            return;
        CVyxCtrl* zipField = m_pCurPage->FindControlByName(QStringLiteral("Közjegyző_Irsz"));
        // The address fields are filled in a fixed order, and a missing postal code or settlement
        // control ends the filling there. With no postal code field, for example, neither
        // settlement nor area is written.
        if (!zipField)
            return;
        zipField->SetFullValue(zip);
        InvalidateRect(zipField->GetFullRect(), true);
        CVyxCtrl* placeField = m_pCurPage->FindControlByName(QStringLiteral("Közjegyző_Hely"));
        if (!placeField)
            return;
        placeField->SetFullValue(settlement);
        InvalidateRect(placeField->GetFullRect(), true);
        CVyxCtrl* areaField = m_pCurPage->FindControlByName(QStringLiteral("Közjegyző_Terület"));
        const QString rest = AddressRestAfterSettlement(address, settlement);
        if (areaField && !rest.isNull()) {
            areaField->SetFullValue(rest);
            InvalidateRect(areaField->GetFullRect(), true);
        }
        return;
    }
}

void CKvrEditorPageDlg::OnTreeDlgMessage(std::uintptr_t)
{
    auto* tree = qobject_cast<CTreeDlg*>(m_pPickerWnd.data());
    if (!tree)
        return;
    if (tree->IsClosed()) {
        // A cancelled picker writes nothing: it only goes.
        ClosePickerAfterReport(kCmdBtnTree);
        return;
    }
    if (!tree->TakeSelectedFlag())
        return;
    // The text must be taken before the picker is closed below. If the editor refuses it, the
    // field keeps its old text and the picker closes all the same.
    if (CColorEdit* e = PageCmdOpenAnchor(this))
        PageCmdReplaceText(e, tree->Result());
    // Since the picker is still open at this point, the toggle takes its closing branch, which
    // also resets the icon and gives the page window the focus.
    OnLookupCommand(kCmdBtnTree); // closes the picker
}

// ---- attachments (986)

XMLNode* CKvrEditorPageDlg::CollectAttachmentData(QString& headName)
{
    // Gathers the attachment rows of the whole document into one element. The first head of the
    // current page supplies the name; each head of that name in the document is built as XML, and
    // its children are appended to the first element built. Heads with 2 and 3 rows give one
    // element with 5.
    headName.clear();
    if (!m_pDocument || !m_pCurPage)
        return nullptr;
    int it = 0;
    CVyxCtrl* first = m_pCurPage->GetFirstHead(it, false);
    if (!first)
        return nullptr;
    headName = first->m_strXmlName;
    XMLTree& tree = m_pDocument->Xml();
    XMLNode* merged = nullptr;
    HeadIterator heads;
    // The set ends the walk if the iterator returns to a head already visited, which would
    // otherwise loop for ever.
    std::unordered_set<const CVyxCtrl*> seen;
    for (CVyxCtrl* head = m_pDocument->FindFirstHead(heads, headName); head && seen.insert(head).second;
         head = m_pDocument->FindNextHead(heads)) {
        XMLNode* element = head->BuildXML(tree, nullptr, false);
        if (!element)
            continue;
        if (!merged) {
            merged = element;
            continue;
        }
        // Takes child 0 each time because the source shrinks with every move, and appends at the
        // end, which keeps the rows in document order. The emptied element is then deleted from
        // the tree.
        while (element->GetChildCount() > 0)
            element->MoveChildTo(merged, merged->GetChildCount(), 0);
        tree.DeleteNode(element);
    }
    if (merged && merged->GetChildCount() == 0)
        tree.DeleteNode(merged);
    return merged;
}

void CKvrEditorPageDlg::ApplyAttachmentSelection(XMLNode* element)
{
    if (!element || !m_pDocument)
        return;
    // The open edit ends before the rows are rewritten, so that no editor is left attached to a
    // control that may be replaced. Painting stays off until pages and structure tree agree again.
    EndEdit(false);
    m_paintLock.Lock(this);
    setUpdatesEnabled(false);
    m_pDocument->SpreadAttachmentRows(element->GetName(), element);
    // Spreading the rows can change the set of pages, so the page pointer is fetched again by its
    // index. It may come back null, hence the test before CheckXml.
    m_pCurPage = m_pDocument->GetPage(m_nCurPage);
    m_paintLock.Unlock(this, false);
    // The element belongs to this method and is released only now, because both its name and its
    // rows were needed above.
    m_pDocument->Xml().DeleteNode(element);
    RefreshStructureTree();
    setUpdatesEnabled(true);
    if (m_pCurPage)
        m_pCurPage->CheckXml();
    update();
}

// ---- signer certificate (994)

void CKvrEditorPageDlg::OnSignerCertificate()
{
    // Lets the user choose a certificate file, converts it if they agree, stores the result in the
    // document's working folder and shows the chosen file's name in the field. The field is
    // changed only after the file has been written, so a failed read or write leaves it as it was.
    CVyxCtrlEdit* field = nullptr;
    CColorEdit* editor = nullptr;
    for (CColorEdit* e : PageCmdEditors(this)) {
        CVyxCtrlEdit* edit = PageCmdEditOf(e);
        if (edit && edit->m_eSubType == kEditSignpathWithBtn && edit->m_pEditor == e) {
            field = edit;
            editor = e;
            break;
        }
    }
    QString path;
    // An installed chooser replaces the file dialog. An empty path from either one means the user
    // cancelled.
    if (m_certChooser) {
        path = m_certChooser();
    } else {
        path = ProgramFileDialog(this, EProgramFileDialog::Open, QStringLiteral("Aláíró tanúsítvány"), QString(),
                                 SignerCertDialogFilter());
    }
    if (path.isEmpty())
        return;
    // Button 6 agrees to the conversion. The other button, a dialog closed in some other way and
    // missing services all count as a refusal.
    const auto ask = [] {
        platform::IAppServices* services = platform::AppServices();
        if (!services)
            return false;
        platform::TaskDialogParams params;
        params.title = services->DisplayName();
        params.mainInstruction = SignerCertQuestionText();
        params.icon = platform::TD_QUESTION_ICON;
        params.commonButtons = 0;
        params.buttons = {{6, SignerCertConvertButtonText()}, {7, SignerCertStopButtonText()}};
        return services->TaskDialog(params).button == 6;
    };
    QString pem;
    const SignerCertResult result = ReadSignerCertificate(path, ask, pem);
    // The user's own refusal ends the command silently; only a real error brings up the message.
    if (result == SignerCertResult::Stopped)
        return;
    const auto fail = [] {
        platform::IAppServices* services = platform::AppServices();
        if (!services)
            return;
        platform::TaskDialogParams params;
        params.title = services->DisplayName();
        params.mainInstruction = SignerCertErrorText();
        params.content = SignerCertErrorContent();
        params.icon = platform::TD_ERROR_ICON;
        params.commonButtons = platform::TDCBF_CLOSE_BUTTON;
        services->TaskDialog(params);
    };
    if (result == SignerCertResult::Error) {
        fail();
        return;
    }
    if (!field || !m_pDocument)
        return;
    // The remembered name is reused only when it is a bare "Sign<n>.cer" of the working
    // folder; the new file replaces the old one in a single rename.
    const QString folder = m_pDocument->m_strTempFolder;
    QString name = field->m_strAttachedFile;
    if (!IsSafeSignFileName(name, folder))
        name = m_pDocument->GetNextSignFileName();
    if (!WriteSignerCertificateFile(folder, name, pem)) {
        fail();
        return;
    }
    // Two names are kept apart: the field shows the name of the chosen file, such as "my.cer",
    // while m_strAttachedFile holds the name in the working folder, such as "Sign3.cer".
    const QString shown = QFileInfo(path).fileName();
    field->SetFullValue(shown);
    if (editor)
        editor->SetText(shown);
    field->m_strAttachedFile = name;
    SetCurrentPageModified(true);
}

// ---- heads and the section menu

CVyxCtrl* CKvrEditorPageDlg::GetHeadAtPoint(const QPoint* point) const
{
    // Returns the first head, in page order, whose area contains the point. A null point means the
    // current mouse position, converted to page coordinates. Without a page or filing XML there
    // are no sections to find.
    if (!m_pDocument || !m_pCurPage || !m_pDocument->HasFilingXml())
        return nullptr;
    const QPoint p = point ? *point : mapFromGlobal(QCursor::pos());
    int it = 0;
    std::unordered_set<const CVyxCtrl*> seen;
    for (CVyxCtrl* head = m_pCurPage->GetFirstHead(it, true); head && seen.insert(head).second;
         head = m_pCurPage->GetNextHead(it, true))
        if (PageCmdIsHeadTag(head->m_eXmlTagType) && head->HitTest(p.x(), p.y(), true))
            return head;
    return nullptr;
}

CVyxCtrl* CKvrEditorPageDlg::ContextControl() const
{
    // The head is remembered by its key and looked up anew on each use, so one that has been
    // deleted gives null and not a dangling pointer. Key 0 means no head.
    return m_pDocument && m_nContextKey ? m_pDocument->FindControlByKey(m_nContextKey) : nullptr;
}

void CKvrEditorPageDlg::SetContextControl(CVyxCtrl* head)
{
    // contextMenuEvent does not clear the key when its menu closes, so Ctrl+E and Ctrl+T can still
    // act on that head afterwards.
    m_nContextKey = head ? head->m_ControlId.Value : 0;
}

namespace {

// The element of the context head named so, with content; null otherwise.
CKvrVyxCtrlNode* PageCmdElementOf(CVyxCtrl* head, const QString& name)
{
    if (!head)
        return nullptr;
    // The head may itself be the element, otherwise it is searched for below it. An empty element
    // gives null because there would be nothing to copy.
    CKvrVyxCtrlNode* node = head->m_strXmlName == name ? head : head->FindByXmlPath(name);
    return node && !node->IsEmpty() ? node : nullptr;
}

CKvrVyxCtrlNode* PageCmdAnyElementOf(CVyxCtrl* head, const QString& name)
{
    if (!head)
        return nullptr;
    // Unlike the method above, this also accepts an empty element, since that is a perfectly good
    // target for a paste.
    return head->m_strXmlName == name ? head : head->FindByXmlPath(name);
}

QString PageCmdClipboardText()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(QString::fromLatin1(kMimeScreenDesigner)))
        return {};
    const QByteArray bytes = data->data(QString::fromLatin1(kMimeScreenDesigner));
    // The counterpart of OnCopyElement: the bytes are UTF-16 units, so the length is halved and an
    // odd last byte is dropped. The text is then cut at the first zero character, which removes
    // the terminator.
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    const int nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

} // namespace

bool CKvrEditorPageDlg::IsCommandEnabled(int command) const
{
    CCmdState state;
    // A command UpdatePageCommand does not know counts as enabled.
    return !UpdatePageCommand(command, state) || state.enabled;
}

// Returns true if it knows the command and has set state.enabled. On false, state.enabled has not
// been touched, so callers must test the result before reading it.
bool CKvrEditorPageDlg::UpdatePageCommand(int command, CCmdState& state) const
{
    state.checked = -1;
    CConfig* config = m_pConfig ? m_pConfig : &theConfig;
    CVyxCtrl* context = ContextControl();
    switch (command) {
    case kCmdBtnCourt:
        // The court picker shows the court tree: the button works once that tree loads.
        state.enabled = PageCmdTreeCount(config, 6) == 1;
        return true;
    case kCmdBtnChamber:
        state.enabled = PageCmdListUsable(config, 4);
        return true;
    case kCmdBtnNotary: {
        const int type = m_pDocument ? m_pDocument->m_eFormDocType : -1;
        // Both must hold: one of the document types 3, 4 or 5, and exactly one definition of tree
        // 33.
        state.enabled = (type == 3 || type == 4 || type == 5) && PageCmdTreeCount(config, 33) == 1;
        return true;
    }
    case kCmdBtnSignpath:
    case kCmdBtnMelleklet:
        state.enabled = true;
        return true;
    case kCmdCheckSection:
        state.enabled = m_pDocument && !m_pDocument->m_bReadOnly && context;
        return true;
    case kCmdDeleteSection:
        state.enabled = context && !context->IsEmpty();
        return true;
    case kCmdCopyPersonIndex:
        state.enabled = PageCmdElementOf(context, QString::fromUtf16(kPageCmdPersonIndex)) != nullptr;
        return true;
    case kCmdCopyCompanyId:
        state.enabled = PageCmdElementOf(context, QString::fromUtf16(kPageCmdCompanyId)) != nullptr;
        return true;
    case kCmdPastePersonIndex:
    case kCmdPasteCompanyId: {
        const QString name = QString::fromUtf16(command == kCmdPastePersonIndex ? kPageCmdPersonIndex : kPageCmdCompanyId);
        // Two conditions for a paste: the head contains the element, empty or not, and the
        // clipboard text begins with its exact opening tag. A tag carrying attributes does not
        // match, because ">" must follow the name directly.
        state.enabled = PageCmdAnyElementOf(context, name)
                        && PageCmdClipboardText().startsWith(u'<' + name + u'>');
        return true;
    }
    case kCmdResetSelectedSubhead:
        state.enabled = m_pDocument && !g_bDesignerMode && !m_pDocument->m_bLegacy && !m_pDocument->m_bFreshTemplate
                        && !m_pDocument->m_bReadOnly && IsCompanyRequestForm(m_pDocument->m_eFormDocType);
        return true;
    default:
        return false;
    }
}

// The single entry for menu items and shortcuts. Look-up commands are tried first, then a disabled
// command is swallowed and reported as handled. False is returned just for commands that have no
// case here.
bool CKvrEditorPageDlg::OnPageCommand(int command)
{
    if (OnLookupCommand(command))
        return true;
    CCmdState state;
    if (UpdatePageCommand(command, state) && !state.enabled)
        return true;
    switch (command) {
    case kCmdEditFind:
        OnEditFind();
        return true;
    case kCmdCheckSection:
        OnCheckSection();
        return true;
    case kCmdDeleteSection:
        OnDeleteSection();
        return true;
    case kCmdCopyPersonIndex:
        OnCopyElement(QString::fromUtf16(kPageCmdPersonIndex));
        return true;
    case kCmdCopyCompanyId:
        OnCopyElement(QString::fromUtf16(kPageCmdCompanyId));
        return true;
    case kCmdPastePersonIndex:
        OnPasteElement(QString::fromUtf16(kPageCmdPersonIndex));
        return true;
    case kCmdPasteCompanyId:
        OnPasteElement(QString::fromUtf16(kPageCmdCompanyId));
        return true;
    case kCmdResetSelectedSubhead:
        OnEditResetselectedsubhead();
        return true;
    default:
        return false;
    }
}

// The enabled states are worked out while the menu is being built, so the context head must be set
// before this is called. The caller runs the menu and deletes it.
QMenu* CKvrEditorPageDlg::CreateSectionMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("345"));
    // Each item has an Alt-key letter of its own.
    const auto add = [this, menu](int command, const QString& text) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::number(command));
        CCmdState state;
        UpdatePageCommand(command, state);
        action->setEnabled(state.enabled);
        // Goes through OnPageCommand, which checks the state again at the moment of the click. The
        // key names after the tab in the texts are display only; the keys themselves are handled
        // in HandlePageCommandMessage.
        connect(action, &QAction::triggered, this, [this, command] { OnPageCommand(command); });
    };
    add(kCmdDeleteSection, QStringLiteral("Rovat &törlése\tCtrl+T"));
    add(kCmdCheckSection, QStringLiteral("Rovat &ellenőrzése\tCtrl+E"));
    menu->addSeparator();
    add(kCmdCopyPersonIndex, QStringLiteral("&Személymutató másolása"));
    add(kCmdPastePersonIndex, QStringLiteral("Személymutató &beillesztése"));
    menu->addSeparator();
    add(kCmdCopyCompanyId, QStringLiteral("&Cégazonosító másolása"));
    add(kCmdPasteCompanyId, QStringLiteral("Cégazonosító be&illesztése"));
    return menu;
}

void CKvrEditorPageDlg::contextMenuEvent(QContextMenuEvent* event)
{
    if (g_bDesignerMode) {
        QWidget::contextMenuEvent(event);
        return;
    }
    event->accept();
    // Ending an edit or showing a pane can run code that destroys this window. The guard is
    // therefore tested before members are used again.
    const QPointer<CKvrEditorPageDlg> self(this);
    EndEdit(false);
    if (!self || !m_pCurPage)
        return;
    const QPoint at = event->pos();
    // The document server's inspection: Shift+Ctrl (no Alt) shows the properties pane with the
    // control under the point, or the page's own properties; no menu.
    const CConfig* config = m_pConfig ? m_pConfig : &theConfig;
    // Reduced to the three modifiers and compared for equality, so holding Alt as well rules the
    // inspection out, while other modifier bits do not matter.
    const Qt::KeyboardModifiers keys = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (config->m_bDocumentServerMode && keys == (Qt::ShiftModifier | Qt::ControlModifier)) {
        if (IDesignerServices* services = DesignerServices())
            services->ShowPropertiesPane();
        if (!self || !m_pCurPage)
            return;
        CVyxCtrl* hit = nullptr;
        // The first control in page order that contains the point wins, since the loop condition
        // ends the search at the first hit.
        for (int i = 0; i < m_pCurPage->GetControlCount() && !hit; ++i)
            if (CVyxCtrl* control = m_pCurPage->GetControl(i))
                hit = control->HitTest(at.x(), at.y()) ? control : nullptr;
        {
            // Filled as the designer fills them; outside designer mode they stay read only.
            const bool inspecting = std::exchange(g_bPropertyInspection, true);
            struct Restore
            {
                bool value;
                // Puts the previous value back on every way out of the block, including an
                // exception. It restores the saved value and not plain false, so a nested
                // inspection does not switch off the outer one.
                ~Restore() { g_bPropertyInspection = value; }
            } restore{inspecting};
            if (hit)
                SetProperties(hit);
            else
                SetProperties();
        }
        if (!self)
            return;
        QCursor::setPos(event->globalPos());
        return;
    }
    if (m_pDocument && m_pDocument->m_bReadOnly)
        return;
    CVyxCtrl* head = GetHeadAtPoint(&at);
    if (!head)
        return; // no head: no menu
    // Must come before CreateSectionMenu, which reads the context head to decide which items are
    // enabled.
    SetContextControl(head);
    SelectHeadInStructureTree(head);
    std::unique_ptr<QMenu> menu(CreateSectionMenu(this));
    CBaseFrame::PreparePopupMenu(this, menu.get());
    menu->exec(event->globalPos());
}

void CKvrEditorPageDlg::OnCheckSection()
{
    CVyxCtrl* head = ContextControl();
    if (!head)
        head = GetHeadAtPoint(nullptr);
    if (!head || !m_pDocument)
        return;
    platform::IAppServices* services = platform::AppServices();
    // The checker's record of sections it skipped as marked for deletion is this check's own: a
    // check that runs no content rule leaves none behind from an earlier one.
    IDesignerServices* designer = DesignerServices();
    IControlChecker* checker = designer ? designer->Checker() : nullptr;
    if (checker)
        checker->ForgetDeletedSection();
    // With no error pane there are no findings. The order around this call matters: the checker's
    // record is cleared before it and read after it.
    const bool findings = m_pErrorPane && m_pErrorPane->CheckControl(head);
    const bool skippedDeleted = checker && checker->MetDeletedSection();
    // The one-time notice that sections marked for deletion were not checked follows the rows,
    // or stands alone where it is the check's only word.
    const auto deletedNotice = [] {
        if (FilingCommandHooks().showDeletedRovatNotice)
            FilingCommandHooks().showDeletedRovatNotice(true);
    };
    if (findings) {
        m_pErrorPane->ShowFor(head);
        deletedNotice();
        return;
    }
    if (skippedDeleted) {
        deletedNotice();
        return;
    }
    if (!services)
        return;
    platform::TaskDialogParams params;
    params.title = head->m_strXmlName;
    // Reached when the check gave neither findings nor skipped sections. An empty section is
    // reported as not filled in, because a lack of errors would say nothing about it.
    params.mainInstruction = head->IsEmpty() ? QStringLiteral("A rovat nincs kitöltve!")
                                             : QStringLiteral("A rovat hibátlanul van kitöltve!");
    if (head->m_strXmlName == u"ck:KisadózóiNyilatkozat")
        params.content =
            QStringLiteral("A rovatban szereplő személy adatainak meg kell egyeznie valamelyik tag adatával!");
    params.icon = platform::TD_INFORMATION_ICON;
    params.commonButtons = platform::TDCBF_OK_BUTTON;
    services->TaskDialog(params);
    const QString section = QString::fromUtf16(CConfig::kMessageBoxSection);
    const QString key = QString::fromUtf16(messagebox::kCourtNotice);
    // The general notice appears after a faultless check until the user ticks its box. The tick is
    // stored as 1 under this key, and any value other than 0 suppresses the notice.
    if (messagebox::GetValue(key, 0) != 0)
        return;
    platform::TaskDialogParams notice;
    notice.title = services->DisplayName();
    notice.mainInstruction = QStringLiteral(
        "A benyújtott kérelmek először a Cégszolgálat kitöltési szabályok szerinti informatikai ellenőrzésén esnek "
        "át, majd természetes személy esetén a Személyi- és Lakcímnyilvántartás, cég esetén a Cégnyilvántartás "
        "adataival kerülnek összevetésre. Amennyiben a nyilvántartott és a nyomtatványon közölt adatok között eltérés "
        "mutatkozik, adathibára hivatkozva elutasításra kerül a beadvány. A Quillon program adatellenőrzést "
        "jogosultság hiányában nem tud végezni.");
    notice.verificationText = QStringLiteral("Ne jelenjen meg többet ez az üzenet!");
    notice.icon = platform::TD_INFORMATION_ICON;
    notice.commonButtons = platform::TDCBF_OK_BUTTON;
    const platform::TaskDialogAnswer answer = services->TaskDialog(notice);
    services->Profile().WriteProfileInt(section, key, answer.verificationChecked ? 1 : 0);
}

void CKvrEditorPageDlg::OnDeleteSection()
{
    CVyxCtrl* head = ContextControl();
    if (!head)
        head = GetHeadAtPoint(nullptr);
    if (!head || !m_pDocument || head->IsEmpty())
        return;
    // The reset works on the head's key and may remove pages, so the page bar and the current page
    // are rebuilt below instead of merely being repainted.
    m_pDocument->ResetSubhead(head->m_ControlId.Value);
    if (g_bDesignerMode && m_hooks.setProperties)
        m_hooks.setProperties();
    SetPageModified(m_pCurPage, m_nCurPage, 1);
    if (m_pCurPage)
        m_pCurPage->m_bChanged = true;
    // The page count may have shrunk: with index 5 current and 5 pages left, index 4 is shown.
    int index = std::min(m_nCurPage, m_pDocument->GetPageCount() - 1);
    m_pDocument->ResetOutlookBar(index);
    // The window drops its current page before ChangePage loads one, so it does not go on using a
    // page from before the reset.
    ForgetCurrentPage();
    ChangePage(index, true, true);
    // The head has been reset, so the remembered context is dropped and the next section command
    // needs a new right click.
    m_nContextKey = 0;
    if (m_pCurPage)
        m_pCurPage->CheckXml();
}

void CKvrEditorPageDlg::OnCopyElement(const QString& name)
{
    // Builds a temporary XML element from the control with its values, turns it into text and puts
    // that on the clipboard in the designer's own format. The element lives in the document's
    // tree, so it has to be deleted once the text exists.
    CKvrVyxCtrlNode* node = PageCmdElementOf(ContextControl(), name);
    if (!node || !m_pDocument)
        return;
    XMLTree& tree = m_pDocument->Xml();
    XMLNode* element = node->BuildXML(tree, nullptr, false); // with its values
    if (!element)
        return;
    QString text;
    tree.ToString(element, text, {}, {}, -1);
    tree.DeleteNode(element);
    // Line breaks are removed so that the element becomes one continuous line of text.
    text.remove(u'\r').remove(u'\n');
    // UTF-16 in the machine's byte order with a zero character at the end: 10 characters give 20
    // bytes plus 2. PageCmdClipboardText undoes exactly this, so the two must be changed together.
    QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    bytes.append(2, '\0');
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kMimeScreenDesigner), bytes);
    QApplication::clipboard()->clear();
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    QApplication::clipboard()->setMimeData(data);
}

void CKvrEditorPageDlg::OnPasteElement(const QString& name)
{
    CVyxCtrl* head = ContextControl();
    CKvrVyxCtrlNode* node = PageCmdAnyElementOf(head, name);
    if (!node || !m_pDocument)
        return;
    const QString text = PageCmdClipboardText();
    XMLTree& tree = m_pDocument->Xml();
    XMLNode* root = nullptr;
    if (tree.Parse(text, root) != 0 || !root)
        return; // parse errors discard the text
    // The parsed element must carry the expected name, otherwise a company identifier could
    // overwrite a person index. The rejected tree is released before leaving.
    if (root->GetName() != name) {
        tree.DeleteNode(root);
        return;
    }
    XMLNode* copy = root->Clone();
    // The node is filled from a copy, and both copy and original are deleted afterwards, as
    // neither belongs to the document's content.
    node->SetFromXML(tree, copy);
    tree.DeleteNode(copy);
    tree.DeleteNode(root);
    // The section around the pasted element is checked again, because its content has changed
    // without any typing.
    if (CVyxCtrl* above = node->GetHead(true))
        above->CheckXml(nullptr);
    update();
    SetCurrentPageModified(true);
}

// ---- sub-heads

void CKvrEditorPageDlg::OnEditResetselectedsubhead()
{
    // One dialog at a time. The open edit is ended before the list is gathered, so that the list
    // does not miss what was just typed.
    if (m_pSubheadDlg || !m_pDocument)
        return;
    EndEdit(false);
    m_paintLock.Unlock(this, false);
    QStringList texts;
    std::vector<CKvrEditorDoc::SubheadRecord> records;
    m_pDocument->GetSubheadList(texts, records);
    if (texts.isEmpty()) {
        platform::ShowMessageBox(QStringLiteral("Nincs törölhető alrovat a nyomtatványban!"), platform::TDCBF_OK_BUTTON,
                                 platform::TD_WARNING_ICON);
        return;
    }
    std::vector<CDeleteSubheadDlg::Record> list;
    for (const auto& r : records)
        list.push_back({r.xmlName, r.first, r.last});
    m_pSubheadDlg = new CDeleteSubheadDlg(this, texts, list);
    m_pSubheadDlg->show();
}

void CKvrEditorPageDlg::OnDeleteSubheadDlgMessage()
{
    CDeleteSubheadDlg* dlg = m_pSubheadDlg.data();
    if (!dlg)
        return;
    // A closed dialog is deleted here, which empties the guarded pointer and lets the command open
    // a new one. The properties and the page check are brought up to date at this point, once for
    // all deletions made in the dialog.
    if (dlg->IsClosed()) {
        delete dlg;
        update();
        if (m_hooks.setProperties)
            m_hooks.setProperties();
        if (m_pCurPage)
            m_pCurPage->CheckXml();
        return;
    }
    if (!dlg->IsDeleteRequested() || !m_pDocument)
        return;
    activateWindow();
    const CDeleteSubheadDlg::Record* record = dlg->GetSelectedSubhead();
    const int number = dlg->GetEnteredNumber();
    // Needs both a selected record and a number of zero or more; a negative number deletes
    // nothing. The dialog stays open, so several sub-heads can be removed one after another.
    if (record && number >= 0)
        m_pDocument->ResetSubhead(record->name, number);
}

namespace {

// Gives the number to the "sorszám" of every group head on the supplement pages after the
// head's page (until a page that is not a continuation).
void PageCmdPropagateSorszam(CKvrEditorDoc& doc, CVyxCtrl* head, int number)
{
    // Walks the pages after the head's own. Supplement types 0 and 1 end the run, since such a
    // page no longer continues this head. A head whose page is not in the document is left alone.
    CDocPageSettings* page = head->GetPage();
    const int from = page ? doc.GetPageIndex(page) : -1;
    if (from < 0)
        return;
    const QString text = QString::number(number);
    for (int i = from + 1; i < int(doc.m_DocumentPages.size()); ++i) {
        CDocPageSettings* next = doc.GetDocumentPage(i);
        if (!next || next->m_nSupplementType == 0 || next->m_nSupplementType == 1)
            break;
        for (int c = 0; c < next->GetControlCount(); ++c) {
            CVyxCtrl* control = next->GetControl(c);
            if (!control || control->m_nType != kVyxGroup || !PageCmdIsHeadTag(control->m_eXmlTagType))
                continue;
            CVyxCtrl* serial = control->GetSorszamControl();
            if (!serial)
                break;
            // Default and value are set together, so that a later reset to the default gives the
            // same number and not an older one.
            serial->SetDefault(text);
            serial->SetValue(text);
        }
    }
}

} // namespace

void CKvrEditorPageDlg::CheckSubheadNumber(CVyxCtrl* control, bool force)
{
    // Checks a changed sub-head number against the earlier heads of the same name and then
    // renumbers the later ones. For numbers 1, 2, 3, 4 with the third changed to 5, the last
    // becomes 6. With force the change test is skipped and duplicates are accepted.
    if (!control || !m_pDocument || !IsCompanyRequestForm(m_pDocument->m_eFormDocType))
        return;
    if (!force && !control->IsChanged())
        return;
    if (control->m_strXmlName != u"sorszám"
        || (control->m_eXmlTagType != kTagAttributum && control->m_eXmlTagType != kTagInvalid))
        return;
    // A value held as an XML attribute takes precedence over the control's own value.
    const int number =
        PageCmdLeadingInt(control->m_strXmlAttrValue.isEmpty() ? control->GetValue() : control->m_strXmlAttrValue);
    CVyxCtrl* own = control->GetHead(false);
    if (!own || own->m_strXmlName.isEmpty())
        return;
    const QString rovat = own->GetRovatNumber();

    // Starts with the new number, so an earlier head that already has it is caught. With 1, 2 and
    // a third head set to 2, the second head's number is found in the set; the control is reset
    // and the message names 2.
    std::set<int> used{number};
    HeadIterator it;
    std::unordered_set<const CVyxCtrl*> seen;
    CVyxCtrl* head = m_pDocument->FindFirstHead(it, own->m_strXmlName);
    for (; head && seen.insert(head).second; head = m_pDocument->FindNextHead(it)) {
        CVyxCtrl* serial = head->GetSorszamControl();
        if (!serial)
            return;
        if (head == own)
            break;
        const int n = PageCmdLeadingInt(serial->GetValue());
        if (!used.count(n) || force) {
            used.insert(n);
            continue;
        }
        control->ResetToDefault();
        platform::ShowMessageBox(QStringLiteral("Hibás alrovatszám! ") + serial->GetValue(),
                                 platform::TDCBF_CLOSE_BUTTON, platform::TD_ERROR_ICON);
        return;
    }
    // The walk ended without meeting the control's own head, so its place in the order is unknown
    // and nothing is renumbered.
    if (head != own)
        return;
    m_pDocument->SetHeadCaptions(3, own, rovat, QString::number(number));
    PageCmdPropagateSorszam(*m_pDocument, own, number);

    int running = number + 1;
    // Continues with the same iterator from just after the own head. The shared set of visited
    // heads still ends the walk if the iterator starts over.
    for (head = m_pDocument->FindNextHead(it); head && seen.insert(head).second; head = m_pDocument->FindNextHead(it)) {
        CVyxCtrl* serial = head->GetSorszamControl();
        // A head whose number is already larger than the running one keeps it, and the renumbering
        // stops there. After 5, a following 3, 4, 9 becomes 6, 7, 9, so deliberate gaps further on
        // survive.
        if (!serial || PageCmdLeadingInt(serial->GetValue()) > running)
            break;
        serial->SetValue(QString::number(running));
        m_pDocument->SetHeadCaptions(3, head, rovat, QString::number(running));
        PageCmdPropagateSorszam(*m_pDocument, head, running);
        ++running;
    }
    if (m_pDocument->IsCompanyFormDocument()) {
        // The captions have changed, so the node structure is loaded anew before the tree is
        // redrawn from it.
        m_pDocument->LoadNodeStruct();
        RefreshStructureTree();
    }
}

// ---- find

void CKvrEditorPageDlg::OnUpdateEditFind(CCmdState& state)
{
    state.enabled = true;
}

void CKvrEditorPageDlg::OnEditFind()
{
    // One find dialog at a time. Opening it also clears the remembered position, so the first
    // request starts from the current page and not from an earlier search.
    if (m_pFindDlg)
        return;
    EndEdit(false);
    m_paintLock.Unlock(this, false);
    m_pFindDlg = new CFindDlg(this, g_bDesignerMode ? GetFindFieldNames() : QStringList());
    m_findPos = PageFindPosition{};
    m_pFindDlg->show();
}

void CKvrEditorPageDlg::OnFindDialogMessage()
{
    CFindDlg* dlg = m_pFindDlg.data();
    if (!dlg)
        return;
    if (dlg->IsClosed()) {
        delete dlg;
        return;
    }
    if (!dlg->IsFindNextRequested() || !m_pDocument)
        return;
    PageFindRequest request;
    request.text = dlg->Text();
    request.searchType = dlg->GetSearchType();
    request.down = !dlg->Backwards();
    request.matchCase = dlg->MatchCase();
    request.wholeWord = dlg->WholeWord();
    const std::vector<CDocPageSettings*>& pages = g_bDesignerMode ? m_pDocument->m_DesignerPages : m_pDocument->m_DocumentPages;
    // A new search starts just outside the current page's controls: -1 when going down, so that
    // control 0 is tried first, and 0x7FFF when going up, so that the last one is. Later requests
    // continue from the previous match.
    if (!m_findPos.Active())
        m_findPos = PageFindPosition{request.down ? -1 : 0x7FFF, m_nCurPage};
    if (!PageFindNext(pages, request, g_bDesignerMode, m_findPos)) {
        // Nothing found: the message, and the next request starts a new search.
        m_findPos = PageFindPosition{};
        platform::IAppServices* services = platform::AppServices();
        if (services) {
            platform::TaskDialogParams params;
            params.title = PageFindTitle();
            params.mainInstruction = PageFindNotFoundMessage(request.searchType);
            params.icon = platform::TD_ERROR_ICON;
            params.commonButtons = platform::TDCBF_CLOSE_BUTTON;
            services->TaskDialog(params);
        }
        setFocus();
        return;
    }
    // The match can be on another page, which must become current before its control index is used
    // below.
    if (m_findPos.page != m_nCurPage)
        ChangePage(m_findPos.page, false, true);
    if (m_pCurPage) {
        CVyxCtrl* found = m_pCurPage->GetControl(m_findPos.control);
        if (found) {
            GoToControl(found->m_ControlId.Value);
            if (g_bDesignerMode) {
                m_pKeyboardControl = found;
            } else if (!m_pDocument->m_bReadOnly && found->OnClicked()) {
                // A read-only document shows the match but opens nothing.
                m_pKeyboardControl = found;
                if (found->m_nType == kVyxEdit || found->m_nType == kVyxDate) {
                    auto* edit = dynamic_cast<CVyxCtrlEdit*>(found);
                    // For a field in a chain the current control is the first field of that chain,
                    // not the one where the match was found.
                    m_pCurrentControl = edit ? edit->FirstField() : found;
                    SetCurrentPageModified(true);
                }
            }
            update();
        }
    }
    setFocus();
}

// ---- documents and pages

int CKvrEditorPageDlg::ModifyDocPathMessage()
{
    // Registered once, on the first call; the static keeps the number for the rest of the run.
    static const int m = platform::RegisterNamedMessage(QStringLiteral("RM_MODIFYDOCPATH"));
    return m;
}

int CKvrEditorPageDlg::OnModifyDocPath(const QString& text)
{
    // The return value is 1 in both cases, so it does not tell whether a path was taken over. An
    // empty text changes nothing.
    if (!m_pDocument || text.isEmpty())
        return 1;
    QString path = text;
    // Backslashes become slashes so that QFileInfo finds the file name on any platform.
    // "C:\docs\a.b.kvr" gives the title "a.b", because completeBaseName cuts at the last dot only.
    path.replace(u'\\', u'/');
    m_pDocument->SetPathName(path);
    m_pDocument->SetTitle(QFileInfo(path).completeBaseName());
    ShowCaption();
    m_pDocument->ResetOutlookBar(m_pCurPage ? m_nCurPage : 0);
    return 1;
}

void CKvrEditorPageDlg::SetPageModified(CDocPageSettings* page, int index, int modified)
{
    // Only the value 1 sets the page's two flags, whereas any non-zero value marks the document as
    // modified. In designer mode and for company form documents the page flags and the page bar
    // are left untouched.
    if (!page || !m_pDocument)
        return;
    if (!g_bDesignerMode && !m_pDocument->IsCompanyFormDocument()) {
        page->m_bChanged = modified == 1;
        page->m_bModified = modified == 1;
        const bool newer = CompareVersions(m_pDocument->m_strVersion, QStringLiteral("1.1.3")) >= 0;
        // From version 1.1.3 on, buttons are numbered by page ID, before that by page index. A
        // page with ID 7 at index 2 has the button kCmdPageBase + 7 in a newer document and
        // kCmdPageBase + 2 in an older one.
        const int command = kCmdPageBase + (newer ? int(page->m_nPageId) : index);
        if (CPageBar* bar = m_pDocument->PageBar()) {
            // The changed flag (just set) and the supplement kind choose the picture.
            SetPageButtonImage(bar->GetButtonById(command), page, !newer, index == m_nCurPage);
            bar->Refresh();
        }
    }
    if (modified != 0) {
        m_pDocument->SetModifiedFlag(true);
        return;
    }
    // Clearing one page does not clear the document: it stays modified as long as another page
    // still has its flag set.
    bool any = false;
    for (CDocPageSettings* p : m_pDocument->m_DocumentPages)
        any = any || (p && p->m_bModified);
    m_pDocument->SetModifiedFlag(any);
}
