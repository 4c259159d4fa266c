/*
 * Runs a plain-text in-place editor on a rich edit widget and holds back user changes that its
 * owner's fit check refuses. A key goes first to HandleKey, which serves caret, clipboard, Tab and
 * closing keys; what it leaves is tried against the check and then passed to the base class. Menu
 * commands, pasted text and composed characters reach the same checking helpers by their own
 * routes. Paragraph formats are written again whenever the paragraph count changes, and two flags
 * keep the editor's own text and layout work from being taken for edits or from nesting. The owner
 * can be detached at any time, so its pointer is tested before use.
 */
#include "controls/VyxEditRichCtrl.h"

#include "controls/IPageWindow.h"
#include "controls/VyxCtrlEdit.h"
#include "widgets/CBaseFrame.h"
#include "widgets/ColorEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Only the text field's own type gets change reports (every standard-edit field carries it).
constexpr int kRichOwnerTypeEdit = 32838;

// The font serves as both the starting choice and the result; on cancel it is left as it came in,
// so callers must go by the return value.
bool RichDefaultFontChooser(QFont& font, QWidget* parent)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent, QStringLiteral("Betűkészlet"));
    if (ok)
        font = chosen;
    return ok;
}

} // namespace

// One chooser is shared by every editor. If it is set to an empty function, the font command
// returns false without changing anything.
std::function<bool(QFont& font, QWidget* parent)> CVyxEditRichCtrl::s_fontChooser = RichDefaultFontChooser;

CVyxEditRichCtrl::CVyxEditRichCtrl(CVyxCtrlEdit* owner)
    : CBaseRichEditCtrl(nullptr)
    , m_owner(owner)
{
    setAcceptRichText(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QTextEdit::textChanged, this, &CVyxEditRichCtrl::OnChange);
    // Splitting a paragraph copies its format, first-line indent included, so the layout has to be
    // put right each time the count changes. The connection belongs to the document present now
    // and would not follow a replacement.
    connect(document(), &QTextDocument::blockCountChanged, this, [this](int) { ApplyLineLayout(); });
}

CVyxEditRichCtrl::~CVyxEditRichCtrl() = default;

bool CVyxEditRichCtrl::Create(std::uint32_t style, const QRect& rect, QWidget* parent, int id)
{
    // Nothing has been changed yet at this point, so a failed call leaves the editor as it was
    // constructed.
    if (!parent)
        return false;
    m_style = style;
    // Changing the parent hides a widget, which is why the visible style is dealt with last, by
    // show().
    setParent(parent);
    setObjectName(QString::number(id));
    setGeometry(rect);
    setReadOnly((style & kRichReadOnly) != 0);
    if ((style & kRichBorder) == 0)
        setFrameStyle(QFrame::NoFrame);
    setVerticalScrollBarPolicy((style & kRichVScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setLineWrapMode((style & kRichMultiline) ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    QTextOption option = document()->defaultTextOption();
    // Centre is tested first, so it wins when the centre and right bits are both set.
    option.setAlignment((style & kRichCenter) ? Qt::AlignHCenter : (style & kRichRight) ? Qt::AlignRight : Qt::AlignLeft);
    option.setWrapMode((style & kRichMultiline) ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    document()->setDefaultTextOption(option);
    document()->setDocumentMargin(0);
    ApplyLineLayout();
    // Writing the block formats above can leave an undo step; without this the user's first undo
    // could take away the layout instead of an edit.
    document()->clearUndoRedoStacks();
    if (style & kRichVisible)
        show();
    return true;
}

void CVyxEditRichCtrl::SetBackgroundColor(std::uint32_t c)
{
    // Red sits in the low byte: 0x000080FF gives red 255, green 128, blue 0.
    const QColor color(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    p.setColor(QPalette::Window, color); // the top margin too
    setPalette(p);
    setAutoFillBackground(true);
}

IPageWindow* CVyxEditRichCtrl::PageWindow() const
{
    // Null also after DetachOwner, so each caller has to cope with having no page.
    return m_owner ? m_owner->m_pParentWnd : nullptr;
}

// ---- text and selection

void CVyxEditRichCtrl::SetText(const QString& text)
{
    // setPlainText and the format changes raise textChanged before they return, and OnChange reads
    // this flag to keep quiet. The guard lowers it on every way out.
    m_settingText = true;
    const auto lower = qScopeGuard([this] { m_settingText = false; });
    setPlainText(text);
    // Needed even though blockCountChanged is connected: that signal stays silent when the new
    // text has as many paragraphs as the old one.
    ApplyLineLayout();
    document()->clearUndoRedoStacks(); // the field's own text is not undone
}

void CVyxEditRichCtrl::SetSel(int start, int end)
{
    // Positions past the end are cut to the length, because QTextCursor refuses a position outside
    // the document. With 5 characters, SetSel(2, 99) selects 2 to 5. An end before the start is
    // kept as given: SetSel(4, 1) anchors at 4 and puts the caret at 1.
    QTextCursor c = textCursor();
    const int len = int(toPlainText().size());
    if (start < 0) {
        c.clearSelection();
    } else {
        const int from = std::min(start, len);
        const int to = end < 0 ? len : std::min(end, len);
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
    }
    setTextCursor(c);
}

int CVyxEditRichCtrl::SelStart() const
{
    return textCursor().selectionStart();
}

int CVyxEditRichCtrl::SelEnd() const
{
    return textCursor().selectionEnd();
}

int CVyxEditRichCtrl::SelAnchor() const
{
    return textCursor().anchor();
}

int CVyxEditRichCtrl::SelActive() const
{
    return textCursor().position();
}

void CVyxEditRichCtrl::OnChange()
{
    // Text the field sets itself is no edit; reports go only to a text-field owner that asked.
    if (m_settingText || !m_changeNotify || !m_owner || m_owner->m_nType != kRichOwnerTypeEdit)
        return;
    m_owner->OnEditChanged();
    emit changeReported();
}

// ---- line layout

void CVyxEditRichCtrl::SetLineLayout(int pitch, int firstLineIndent, int topMargin)
{
    m_pitch = std::max(0, pitch);
    m_firstIndent = std::max(0, firstLineIndent);
    m_topMargin = std::max(0, topMargin);
    // The top margin belongs to the viewport, not the document, so it does not scroll away with
    // the text.
    setViewportMargins(0, m_topMargin, 0, 0);
    ApplyLineLayout();
}

void CVyxEditRichCtrl::ApplyLineLayout()
{
    ApplyLineLayout(document());
}

// Walks all paragraphs and rewrites just those whose format differs from the wanted one, inside a
// single edit block. Running it again with the same settings therefore changes nothing, which lets
// it be called freely after any edit.
void CVyxEditRichCtrl::ApplyLineLayout(QTextDocument* doc)
{
    // The format changes below raise signals; a call that comes back here through one of them must
    // not start a second pass inside the open edit block.
    if (m_inLayout)
        return;
    m_inLayout = true;
    const auto lower = qScopeGuard([this] { m_inLayout = false; });
    QTextCursor c(doc);
    bool first = true;
    bool joined = false;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        const qreal indent = first ? m_firstIndent : 0;
        // With pitch 0 the wanted type and height equal those of an untouched block format, so
        // default paragraphs need no write.
        const int heightType = m_pitch > 0 ? QTextBlockFormat::FixedHeight : QTextBlockFormat::SingleHeight;
        const qreal height = m_pitch > 0 ? m_pitch : 0;
        first = false;
        // This skip also protects the history: undo and redo change the paragraph count and so
        // lead here, and any write after an undo would throw away the steps that can be redone.
        if (f.textIndent() == indent && f.lineHeightType() == heightType && f.lineHeight() == height &&
            f.topMargin() == 0 && f.bottomMargin() == 0)
            continue;
        f.setTextIndent(indent);
        f.setLineHeight(height, heightType);
        f.setTopMargin(0);
        f.setBottomMargin(0);
        // setBlockFormat works on the paragraph the cursor stands in; the one cursor is moved
        // along so that all writes fall in the same edit block.
        c.setPosition(b.position());
        // The layout change belongs to the edit that made the paragraph (one undo step).
        if (!joined && doc->isUndoAvailable()) {
            c.joinPreviousEditBlock();
            joined = true;
        } else if (!joined) {
            c.beginEditBlock();
            joined = true;
        }
        c.setBlockFormat(f);
    }
    // Joining and beginning are both closed by one endEditBlock, and neither was done if no
    // paragraph needed a change.
    if (joined)
        c.endEditBlock();
}

bool CVyxEditRichCtrl::FitsReplacingSelection(const QString& text) const
{
    if (!m_fits)
        return true;
    // The positions of the plain text are the document's (a paragraph break is one character).
    QString after = toPlainText();
    const QTextCursor c = textCursor();
    // With "abcd", characters 1 to 3 selected and "X" typed, the check sees "aXd". Without a
    // selection the length is 0 and the text is simply inserted.
    after.replace(c.selectionStart(), c.selectionEnd() - c.selectionStart(), text);
    return m_fits(after);
}

bool CVyxEditRichCtrl::FitsRemoving(int from, int to) const
{
    // An empty range removes nothing, so it passes without asking the check, even if the present
    // text would not fit.
    if (!m_fits || to <= from)
        return true;
    QString after = toPlainText();
    after.remove(from, to - from);
    return m_fits(after);
}

bool CVyxEditRichCtrl::FitsAfterKey(const QKeyEvent& event) const
{
    // A read-only editor takes no edits from keys, so there is nothing to try.
    if (!m_fits || isReadOnly())
        return true;
    // Copying, pasting (checked when the text goes in) and undoing (checked after the step) are
    // not tried here; a cut is the removal of the selection.
    if (event.matches(QKeySequence::Copy) || event.matches(QKeySequence::Paste) ||
        event.matches(QKeySequence::Undo) || event.matches(QKeySequence::Redo))
        return true;
    const QTextCursor cursor = textCursor();
    if (event.matches(QKeySequence::Cut))
        return FitsRemoving(cursor.selectionStart(), cursor.selectionEnd());
    // Any other key on a hidden copy that wraps like this editor (the deletions of a line depend
    // on the wrap): what it leaves must fit.
    QTextEdit scratch;
    scratch.setAcceptRichText(false);
    scratch.setUndoRedoEnabled(false);
    // The clone is a child of the scratch editor and is deleted with it. It carries the paragraph
    // formats along, so pitch and indent affect the trial as they do the real text.
    scratch.setDocument(document()->clone(&scratch));
    scratch.setFont(font());
    scratch.resize(size());
    scratch.setLineWrapMode(lineWrapMode());
    scratch.setLineWrapColumnOrWidth(lineWrapColumnOrWidth());
    scratch.setWordWrapMode(wordWrapMode());
    QTextCursor c(scratch.document());
    // Anchor first, then the caret, so that a selection made backwards keeps its direction in the
    // trial.
    c.setPosition(cursor.anchor());
    c.setPosition(cursor.position(), QTextCursor::KeepAnchor);
    scratch.setTextCursor(c);
    // Handling an event changes its accepted state, so a copy is sent and the caller's event stays
    // untouched.
    const std::unique_ptr<QKeyEvent> copy(event.clone());
    // The scratch is a bare QTextEdit: the key gets the standard processing there, without coming
    // back through HandleKey or this check.
    QCoreApplication::sendEvent(&scratch, copy.get());
    const QString after = scratch.toPlainText();
    // A key that leaves the text alone, such as a caret move, passes even when the present text
    // would itself be refused.
    return after == toPlainText() || m_fits(after);
}

// Unlike the other changes, an undo step cannot be worked out beforehand from the text, so it is
// done first, checked, and reversed by the opposite step if refused. With nothing to undo or redo
// it returns true, which keeps the callers from beeping.
bool CVyxEditRichCtrl::UndoRedoFitting(bool redoStep)
{
    QTextDocument* doc = document();
    if (isReadOnly() || !(redoStep ? doc->isRedoAvailable() : doc->isUndoAvailable()))
        return true;
    const QString before = toPlainText();
    const int anchor = SelAnchor();
    const int active = SelActive();
    redoStep ? redo() : undo();
    const QString after = toPlainText();
    if (after == before || Fits(after))
        return true;
    // Taken back: the stacks and the text are as they were.
    redoStep ? undo() : redo();
    // The two steps move the caret, so the selection saved before them is put back, anchor first
    // to keep its direction.
    QTextCursor c = textCursor();
    c.setPosition(std::min(anchor, int(toPlainText().size())));
    c.setPosition(std::min(active, int(toPlainText().size())), QTextCursor::KeepAnchor);
    setTextCursor(c);
    return false;
}

// A read-only editor or an empty selection counts as success; false is kept for a removal the
// check refused, after the beep has been given here.
bool CVyxEditRichCtrl::RemoveSelectionFitting(bool toClipboard)
{
    const QTextCursor c = textCursor();
    if (isReadOnly() || !c.hasSelection()) {
        if (toClipboard)
            cut(); // as the editor does it (nothing to remove)
        return true;
    }
    if (!FitsRemoving(c.selectionStart(), c.selectionEnd())) {
        QApplication::beep(); // nothing removed, nothing copied
        return false;
    }
    if (toClipboard) {
        cut(); // copies, then removes
    } else {
        QTextCursor r = textCursor();
        r.removeSelectedText();
        setTextCursor(r);
    }
    return true;
}

void CVyxEditRichCtrl::SetLineModel(std::shared_ptr<IEditLineModel> model)
{
    // Passing null goes back to the document's own lines.
    m_lineModel = std::move(model);
}

int CVyxEditRichCtrl::ClientWidth() const
{
    // At least 1, so that a line model is not handed a zero or negative width before the widget
    // has a real size.
    return std::max(1, viewport()->width() - 2 * int(document()->documentMargin()));
}

std::vector<int> CVyxEditRichCtrl::LineStarts() const
{
    if (!m_lineModel)
        return CBaseRichEditCtrl::LineStarts();
    const QString text = toPlainText();
    std::vector<int> starts{0};
    // The first line is narrower by the indent; the rest use the whole width.
    const int width = ClientWidth();
    const std::vector<int> first = m_lineModel->LineStarts(text, std::max(1, width - m_firstIndent), font());
    if (first.size() <= 1)
        return starts;
    const int offset = first[1];
    starts.push_back(offset);
    const std::vector<int> rest = m_lineModel->LineStarts(text.mid(offset), width, font());
    for (std::size_t i = 1; i < rest.size(); ++i)
        starts.push_back(offset + rest[i]);
    return starts;
}

QString CVyxEditRichCtrl::Line(int line) const
{
    const QString text = toPlainText();
    const std::vector<int> starts = LineStarts();
    if (line < 0 || line >= int(starts.size()))
        return {};
    const int from = starts[std::size_t(line)];
    const int to = line + 1 < int(starts.size()) ? starts[std::size_t(line) + 1] : int(text.size());
    QString result = text.mid(from, to - from);
    if (result.endsWith(u'\n')) // the paragraph break; a wrapped line keeps its blank
        result.chop(1);
    return result;
}

// ---- keys

bool CVyxEditRichCtrl::HandleKey(int key, Qt::KeyboardModifiers mods)
{
    // Ctrl together with Alt does not count, since AltGr can arrive that way: on a Hungarian
    // keyboard AltGr+V types a character and must not paste.
    const bool ctrl = (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier);
    IPageWindow* page = PageWindow();
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!page)
            return false;
        // Marked first: the step to the next field ends this edit and closes this editor.
        page->SetCurrentPageModified(true);
        // Shift+Tab arrives as Backtab but is handed on as Tab, so the Shift bit in the modifiers
        // is all that tells the two apart.
        page->OnKeyDown(Qt::Key_Tab, 1, int(mods));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // When the style wants Return, the key goes back to keyPressEvent, which checks it as a
        // typed line break. Otherwise it closes the editor just as Escape does.
        if (m_style & kRichWantReturn)
            return false;
        [[fallthrough]];
    case Qt::Key_Escape:
        if (!page)
            return false;
        SetSel(-1, -1);
        // The page ends the edit; the field deletes this editor later, never inside this handler.
        page->SetCurrentPageModified(true);
        page->EndEdit(false);
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right: {
        int anchor = 0;
        int active = 0;
        // A move the shared rule does not take is left to the standard key processing.
        if (!EditCaretMove(toPlainText(), SelStart(), SelEnd(), SelActive(), key, mods, anchor, active))
            return false;
        // Shift extends from the selection's anchor, Home and End too (the single-line editor's
        // rule extends those from the selection's end).
        if (mods & Qt::ShiftModifier)
            anchor = SelAnchor();
        QTextCursor c = textCursor();
        c.setPosition(anchor);
        c.setPosition(active, QTextCursor::KeepAnchor);
        setTextCursor(c);
        ensureCursorVisible();
        return true;
    }
    case Qt::Key_Delete: {
        // Works on a copy of the cursor. Reaching over the next character is not visible until
        // setTextCursor, so a refusal leaves the caret where it was. At the end of the text the
        // reach fails and nothing is removed.
        QTextCursor c = textCursor();
        if (!c.hasSelection())
            c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        if (!isReadOnly()) {
            // A removal can lengthen the wrap (two words joined): refused like a key that would
            // not fit, with text and caret kept.
            if (!FitsRemoving(c.selectionStart(), c.selectionEnd())) {
                QApplication::beep();
                return true;
            }
            c.removeSelectedText();
        }
        setTextCursor(c);
        return true;
    }
    case Qt::Key_C:
        if (!ctrl)
            return false;
        copy();
        return true;
    case Qt::Key_V:
        if (!ctrl)
            return false;
        // The key is used up in a read-only editor too, so it does not go on to the base class.
        if (!isReadOnly())
            paste();
        return true;
    case Qt::Key_X:
        if (!ctrl)
            return false;
        if (!isReadOnly())
            RemoveSelectionFitting(true);
        return true;
    default:
        return false;
    }
}

void CVyxEditRichCtrl::keyPressEvent(QKeyEvent* event)
{
    // Comes before the checks below because these keys either change no text or check it
    // themselves.
    if (HandleKey(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    // A key that would write more than the field can hold is refused as a whole; so is one whose
    // deletion would wrap the rest beyond it, and an undo or redo that would.
    if (!isReadOnly()) {
        const bool redoKey = event->matches(QKeySequence::Redo);
        // Undo and redo are carried out here and never reach the base class, which would take the
        // step without checking the text it leaves.
        if (redoKey || event->matches(QKeySequence::Undo)) {
            if (!UndoRedoFitting(redoKey))
                QApplication::beep();
            event->accept();
            return;
        }
        // A letter with Ctrl (not AltGr, which is Ctrl+Alt) is a command such as Ctrl+A, never
        // typing: it is tried like the other keys.
        const Qt::KeyboardModifiers mods = event->modifiers();
        const bool command = (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier);
        QString typed;
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            typed = QStringLiteral("\n");
        else if (!command && !event->text().isEmpty() &&
                 (event->text().at(0).isPrint() || event->text().at(0) == u'\t'))
            typed = event->text();
        // For typed characters the result is plain text replacement, so no trial editor is needed.
        // Backspace carries a control character as its text, which is not printable, so typed
        // stays empty and the key is tried on the scratch copy.
        if (typed.isEmpty() ? !FitsAfterKey(*event) : !FitsReplacingSelection(typed)) {
            QApplication::beep();
            event->accept();
            return;
        }
    }
    CBaseRichEditCtrl::keyPressEvent(event);
}

void CVyxEditRichCtrl::inputMethodEvent(QInputMethodEvent* event)
{
    // A composed character is typing too.
    if (!isReadOnly() && !event->commitString().isEmpty() && !FitsReplacingSelection(event->commitString())) {
        QApplication::beep();
        event->accept();
        return;
    }
    CBaseRichEditCtrl::inputMethodEvent(event);
}

void CVyxEditRichCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    IPageWindow* page = PageWindow();
    if (m_owner && page && event->button() == Qt::LeftButton) {
        QPoint point = event->position().toPoint();
        QWidget* host = page->HostWidget();
        // The event's position is relative to the viewport, while the page expects its host's
        // coordinates; going through global ones holds wherever the editor lies.
        if (host)
            point = host->mapFromGlobal(viewport()->mapToGlobal(point));
        // When the page takes the click, the base class must not see it too.
        if (page->ForwardEditorClick(point, m_owner)) {
            event->accept();
            return;
        }
    }
    CBaseRichEditCtrl::mouseReleaseEvent(event);
}

// ---- menu and commands

std::unique_ptr<QMenu> CVyxEditRichCtrl::BuildContextMenu()
{
    // The menu is also a child of the editor, so the caller has to let go of it before the editor
    // is destroyed.
    auto menu = std::make_unique<QMenu>(this);
    const auto add = [this, &menu](const QString& text, int id, bool enabled) {
        QAction* a = menu->addAction(text);
        a->setData(id);
        a->setObjectName(QString::number(id));
        a->setEnabled(enabled);
        // Menu items run through RunCommand, so they obey the same fit checks as the keys. With
        // the editor as context, the connection ends when it is destroyed.
        connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
    };
    const bool ro = isReadOnly();
    const bool sel = textCursor().hasSelection();
    add(QStringLiteral("Betűkészlet"), kRichCmdFont, true);
    menu->addSeparator();
    add(QStringLiteral("Visszavon"), kRichCmdUndo, document()->isUndoAvailable() && !ro);
    menu->addSeparator();
    add(QStringLiteral("Másol"), kRichCmdCopy, sel);
    add(QStringLiteral("Kivág"), kRichCmdCut, sel && !ro);
    add(QStringLiteral("Töröl"), kRichCmdClear, sel && !ro);
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    add(QStringLiteral("Beilleszt"), kRichCmdPaste, clip && clip->hasText() && !ro);
    menu->addSeparator();
    const int len = int(toPlainText().size());
    // Off when the text is empty or wholly selected: with 5 characters and a selection from 0 to 5
    // there is nothing left to select.
    add(QStringLiteral("Mindent kijelöl"), kRichCmdSelectAll, len > 0 && !(SelStart() == 0 && SelEnd() == len));
    return menu;
}

void CVyxEditRichCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    setFocus();
    std::unique_ptr<QMenu> menu = BuildContextMenu();
    CBaseFrame::PreparePopupMenu(this, menu.get());
    // exec blocks until the menu closes, and the chosen command runs inside it, so the menu has to
    // stay alive up to here.
    menu->exec(event->globalPos());
    event->accept();
}

bool CVyxEditRichCtrl::RunCommand(int id)
{
    switch (id) {
    case kRichCmdCut:
        RemoveSelectionFitting(true);
        return true;
    case kRichCmdCopy:
        copy();
        return true;
    case kRichCmdPaste:
        // Ends up in insertFromMimeData, which does the read-only test and the fit check.
        paste();
        return true;
    case kRichCmdClear:
        RemoveSelectionFitting(false);
        return true;
    case kRichCmdUndo:
        if (!UndoRedoFitting(false))
            QApplication::beep();
        return true;
    case kRichCmdSelectAll:
        SetSel(0, -1);
        return true;
    case kRichCmdFont: {
        if (!m_owner)
            return true;
        QFont chosen = m_owner->OwnerFont();
        if (!s_fontChooser || !s_fontChooser(chosen, this))
            return false;
        // Nothing larger than 20 points.
        if (chosen.pointSizeF() > kRichMaxFontPoints) {
            chosen.setPointSizeF(kRichMaxFontPoints);
        } else if (chosen.pointSizeF() <= 0 && chosen.pixelSize() > 0) {
            const int dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
            const int maxPixels = int(std::lround(kRichMaxFontPoints * dpi / 72.0));
            if (chosen.pixelSize() > maxPixels)
                chosen.setPixelSize(maxPixels);
        }
        setFocus();
        // Tested again because the dialog and the focus change let other events run, during which
        // the owner may have detached itself.
        if (m_owner)
            m_owner->SetEditFont(chosen);
        setFocus();
        return true;
    }
    default:
        return false;
    }
}

// ---- paste: plain text only

bool CVyxEditRichCtrl::canInsertFromMimeData(const QMimeData* source) const
{
    // Qt asks this for drops as well as pastes, so content without text, such as a bare image, is
    // turned away early.
    return source && source->hasText();
}

void CVyxEditRichCtrl::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText() || isReadOnly())
        return;
    QString text = source->text();
    // The pair must go before the single \r, or each Windows line end would become two breaks.
    // "a\r\nb\rc" turns into "a\nb\nc", and in a single-line editor into "a b c".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    if ((m_style & kRichMultiline) == 0)
        text.replace(u'\n', u' ');
    // Checked after the line ends are settled, so the check sees exactly the text that would go
    // in.
    if (!FitsReplacingSelection(text)) {
        QApplication::beep(); // nothing of it goes in
        return;
    }
    textCursor().insertText(text);
    ensureCursorVisible();
}
