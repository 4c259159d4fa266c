/*
 * Turns a plain text editor into a form field that holds only what its box can take and reports
 * accepted changes to its owner. Typed characters are filtered in keyPressEvent; whatever then
 * changes the text is judged afterwards in OnTextChanged, which puts back the last accepted text
 * and caret if the result is too long or too wide. m_inChange keeps the editor's own text
 * replacements from being judged again, and a second saved state lets the owner take back a change
 * just reported to it. Questions about lines go to an exchangeable line model. The free functions
 * at the end keep a button beside the text, inside the editor's frame.
 */
#include "widgets/ColorEdit.h"

#include "core/HungarianChars.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDialog>
#include <QFontMetricsF>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kColorEditTypeEdit = 32838;
constexpr int kColorEditTypeMulti = 32839;
constexpr int kColorEditTypeDate = 32844;
// The decimal separator of the fixed Hungarian number format.
constexpr char16_t kColorEditDecimal = u',';
// Characters typed on company-request forms beside the letters and digits.
constexpr char16_t kColorEditExtraChars[] = u" \"!&'<>()*+./,:;@?#$%=[]_{|}^~\u00A7\u00E4\u00C4\u00DF-";

// Lines by QTextLayout at the width and font (wrapping at word boundaries, else anywhere).
class ColorEditLayoutLines : public IEditLineModel
{
public:
    std::vector<int> LineStarts(const QString& text, int width, const QFont& font) const override
    {
        std::vector<int> starts{0};
        QString laid = text;
        // QTextLayout breaks lines at U+2028, not at "\n". The replacement is one character for
        // one, so the positions found also hold for the original text.
        laid.replace(u'\n', QChar::LineSeparator);
        QTextLayout layout(laid, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(std::max(1, width));
            if (line.textStart() > 0)
                starts.push_back(line.textStart());
        }
        layout.endLayout();
        return starts;
    }
    // The advance of the whole text: where the caret stands after its last character, blanks too.
    int LineWidth(const QString& text, const QFont& font) const override
    {
        // Rounded up, so that a fraction of a pixel counts against the box: 99.2 becomes 100.
        return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
    }
};

// Red is in the lowest byte: 0x0000FF is pure red, 0xFF0000 pure blue.
QColor ColorEditFromRef(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

} // namespace

// Breaks after a fixed number of characters, without regard to words. With width 80 and
// m_charWidth 8 a line holds 10, so 12 characters give the starts 0 and 10. m_charWidth must not
// be 0.
std::vector<int> CFixedWidthLineModel::LineStarts(const QString& text, int width, const QFont&) const
{
    const int perLine = std::max(1, width / m_charWidth);
    std::vector<int> starts{0};
    int column = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') {
            // A line break at the very end opens an empty last line: "ab\n" gives 0 and 3.
            if (i + 1 <= text.size())
                starts.push_back(i + 1);
            column = 0;
            continue;
        }
        // The line breaks only when a further character arrives, so exactly 10 characters in a
        // 10-character line stay one line, and a "\n" right after them adds no empty line of its
        // own.
        if (column == perLine) {
            starts.push_back(i);
            column = 0;
        }
        ++column;
    }
    if (starts.size() > 1 && starts.back() == text.size() && text.endsWith(u'\n') == false)
        starts.pop_back();
    return starts;
}

CColorEdit::CColorEdit(IColorEditOwner* owner, bool pasteAllowed, bool numericOnly, int decimals)
    : m_owner(owner)
    , m_pasteAllowed(pasteAllowed)
    , m_numericOnly(numericOnly)
    , m_decimals(decimals)
    , m_lineModel(std::make_shared<ColorEditLayoutLines>())
{
    const QColor face = QApplication::palette().color(QPalette::Button);
    m_background = std::uint32_t(face.red()) | (std::uint32_t(face.green()) << 8) | (std::uint32_t(face.blue()) << 16);
    // Tab must reach keyPressEvent, which passes it to the page.
    setTabChangesFocus(false);
    connect(this, &QPlainTextEdit::textChanged, this, &CColorEdit::OnTextChanged);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CColorEdit::RememberCaret);
    connect(this, &QPlainTextEdit::selectionChanged, this, &CColorEdit::RememberCaret);
}

CColorEdit::~CColorEdit() = default;

bool CColorEdit::Create(std::uint32_t style, const QRect& rect, QWidget* parent, int id)
{
    // The number style is dropped here; typed characters are judged by AcceptsChar from
    // m_numericOnly instead.
    m_style = style & ~std::uint32_t(kEsNumber);
    setParent(parent);
    setObjectName(QString::number(id));
    setGeometry(rect);
    ApplyStyle();
    // setParent hides a widget, so without this style bit the editor stays hidden until someone
    // shows it.
    if (m_style & 0x10000000u)
        show();
    return true;
}

void CColorEdit::ApplyStyle()
{
    const bool multi = IsMultiLine();
    setLineWrapMode(multi ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // WS_VSCROLL: the multi-line field's editor on forms with filing XML.
    setVerticalScrollBarPolicy((m_style & 0x00200000u) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setFrameShape((m_style & 0x00800000u) ? QFrame::Box : QFrame::NoFrame);
    setLineWidth(1);
    // ClientWidth subtracts this margin on both sides.
    document()->setDocumentMargin(1);
    QTextOption option = document()->defaultTextOption();
    Qt::Alignment align = Qt::AlignLeft;
    // Centring wins if both alignment styles are set.
    if (m_style & kEsCenter)
        align = Qt::AlignHCenter;
    else if (m_style & kEsRight)
        align = Qt::AlignRight;
    option.setAlignment(align);
    option.setWrapMode(multi ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    document()->setDefaultTextOption(option);
    setReadOnly((m_style & kEsReadOnly) != 0);
    SetBackgroundColor(m_background);
}

void CColorEdit::SetBackgroundColor(std::uint32_t colorref)
{
    m_background = colorref;
    QPalette pal = palette();
    pal.setColor(QPalette::Base, ColorEditFromRef(colorref));
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);
    viewport()->update();
}

// Sets the text silently: with m_inChange raised, OnTextChanged returns at once, so neither limit
// nor width is checked and the owner hears nothing. The result becomes the accepted state that a
// later refusal goes back to. The old flag value is restored, not cleared, so the call can be
// nested in another change.
void CColorEdit::SetText(const QString& text)
{
    const bool was = m_inChange;
    m_inChange = true;
    setPlainText(text);
    m_lastText = toPlainText();
    m_lastAnchor = textCursor().anchor();
    m_lastPos = textCursor().position();
    m_inChange = was;
}

// Like SetText this skips the limit and width checks, but it still drops line breaks in a
// single-line field, applies capitals, puts the caret at the end and reports to the owner.
void CColorEdit::ReplaceAllUnchecked(const QString& text)
{
    const bool was = m_inChange;
    m_inChange = true;
    QString value = text;
    if (!IsMultiLine())
        value.remove(u'\n');
    if (m_style & kEsUppercase)
        value = value.toUpper();
    setPlainText(value);
    m_lastText = toPlainText();
    QTextCursor c = textCursor();
    c.movePosition(QTextCursor::End);
    setTextCursor(c);
    m_lastAnchor = m_lastPos = c.position();
    m_inChange = was;
    // Called in the middle of another change, it leaves the report out.
    if (!was && m_owner &&
        (m_owner->OwnerCtrlType() == kColorEditTypeEdit || m_owner->OwnerCtrlType() == kColorEditTypeDate))
        m_owner->OnEditChanged();
}

// Records the caret that a refusal restores. If a letter typed into "ab" moves the caret before
// textChanged arrives, the text already differs from m_lastText, and the position before the key
// is kept.
void CColorEdit::RememberCaret()
{
    // Only caret moves over the accepted text: a change being typed is judged first.
    if (m_inChange || toPlainText() != m_lastText)
        return;
    const QTextCursor c = textCursor();
    m_lastAnchor = c.anchor();
    m_lastPos = c.position();
}

// A negative start only drops the selection and leaves the caret where it is. A negative or too
// large end means the end of the text, so (0, -1) selects everything. The caret goes to end, the
// anchor to start.
void CColorEdit::SetSel(int start, int end)
{
    QTextCursor c = textCursor();
    const int len = toPlainText().size();
    if (start < 0) {
        c.clearSelection();
        setTextCursor(c);
        return;
    }
    if (end < 0 || end > len)
        end = len;
    start = std::min(start, len);
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(c);
}

int CColorEdit::SelStart() const
{
    return textCursor().selectionStart();
}

int CColorEdit::SelEnd() const
{
    return textCursor().selectionEnd();
}

void CColorEdit::Clear()
{
    textCursor().removeSelectedText();
}

// Without a selection the character after the caret is taken, which may be a line break and then
// joins two lines. At the end of the text SetSel clamps both positions, so nothing is selected and
// nothing removed.
void CColorEdit::DeleteByHand()
{
    if (SelStart() == SelEnd())
        SetSel(SelStart(), SelStart() + 1);
    ensureCursorVisible();
    Clear();
}

// A null model is ignored, so m_lineModel can be used without a check.
void CColorEdit::SetLineModel(std::shared_ptr<IEditLineModel> model)
{
    if (model)
        m_lineModel = std::move(model);
}

// The viewport already excludes the button margins; only the document margin comes off here. A
// viewport of 102 with margin 1 leaves 100.
int CColorEdit::ClientWidth() const
{
    return std::max(1, viewport()->width() - 2 * int(document()->documentMargin()));
}

int CColorEdit::LineCount() const
{
    if (!IsMultiLine())
        return 1;
    return int(m_lineModel->LineStarts(toPlainText(), ClientWidth(), font()).size());
}

int CColorEdit::LineIndex(int line) const
{
    if (!IsMultiLine())
        return line == 0 ? 0 : -1;
    const std::vector<int> starts = m_lineModel->LineStarts(toPlainText(), ClientWidth(), font());
    return line >= 0 && line < int(starts.size()) ? starts[std::size_t(line)] : -1;
}

QString CColorEdit::Line(int index) const
{
    const QString text = toPlainText();
    if (!IsMultiLine())
        return index == 0 ? text : QString();
    const std::vector<int> starts = m_lineModel->LineStarts(text, ClientWidth(), font());
    if (index < 0 || index >= int(starts.size()))
        return {};
    const int from = starts[std::size_t(index)];
    const int to = index + 1 < int(starts.size()) ? starts[std::size_t(index) + 1] : int(text.size());
    QString line = text.mid(from, to - from);
    while (line.endsWith(u'\n'))
        line.chop(1);
    return line;
}

int CColorEdit::LineFromChar(int index) const
{
    if (!IsMultiLine())
        return 0;
    const std::vector<int> starts = m_lineModel->LineStarts(toPlainText(), ClientWidth(), font());
    int line = 0;
    for (int i = 0; i < int(starts.size()); ++i)
        if (starts[std::size_t(i)] <= index)
            line = i;
    return line;
}

// Viewport margins narrow the viewport, so the width check and the line breaks follow the button
// automatically.
void CColorEdit::SetButtonMargins(int left, int right)
{
    m_marginLeft = std::max(0, left);
    m_marginRight = std::max(0, right);
    setViewportMargins(m_marginLeft, 0, m_marginRight, 0);
}

// With before given, a text over the width still passes if it is no wider than before. In a box of
// 100, going from 130 to 120 is taken, from 130 to 131 or from 90 to 105 refused. Multi-line
// fields and fields that scroll sideways are never too wide.
bool CColorEdit::TooWide(const QString& text, const QString* before) const
{
    if (IsMultiLine() || (m_style & kEsAutoHScroll))
        return false;
    // Measured as the box draws it: the whole text on one line, trailing blanks included (a wrap
    // model lets blanks hang past the edge), against the width the box shows.
    const auto over = [&](const QFont& f, int width) {
        const int w = m_lineModel->LineWidth(text, f);
        return w > width && (!before || w > m_lineModel->LineWidth(*before, f));
    };
    if (over(font(), ClientWidth()))
        return true;
    // The box at the normal size as well: a smaller text size or zoom shows more letters than
    // the paper holds, a larger one fewer; the narrower of the two decides.
    QFont normal;
    int width = 0;
    // When the owner supplies no normal box, the box on screen decides alone.
    return m_owner && m_owner->OwnerNormalBox(*this, normal, width) && over(normal, width);
}

// Asks without changing anything; a limit of 0 or less means no limit.
bool CColorEdit::TakesText(const QString& text) const
{
    return (m_limit <= 0 || text.size() <= m_limit) && FitsWidth(text);
}

bool CColorEdit::FitsWidth(const QString& text) const
{
    // As the editor would hold it: one line, capitals where it turns letters into capitals.
    QString t = text;
    if (!IsMultiLine())
        t.remove(u'\n');
    if (m_style & kEsUppercase)
        t = t.toUpper();
    return !TooWide(t, nullptr);
}

// Judges a change that is already in the editor. It either restores the last accepted state with a
// beep, or stores the new one, adjusted where needed, and reports it.
void CColorEdit::OnTextChanged()
{
    if (m_inChange)
        return;
    m_inChange = true;
    QString text = toPlainText();
    bool refuse = false;
    if (!IsMultiLine() && text.contains(u'\n'))
        text.remove(u'\n');
    // Only growth past the limit is refused. With limit 5 and a text of 8 set through SetText,
    // deleting down to 7 is taken, typing a ninth character is not.
    if (m_limit > 0 && text.size() > m_limit && text.size() > m_lastText.size())
        refuse = true;
    // Capitals are wider: the width is judged on the text the box will hold.
    if ((m_style & kEsUppercase) && text != text.toUpper())
        text = text.toUpper();
    // A single-line editor without horizontal scrolling takes no text wider than itself, so
    // nothing scrolls out of sight and what is stored is what the box shows. A change that
    // leaves a text set wider from outside no wider (a deletion) is still taken.
    if (!refuse && TooWide(text, &m_lastText))
        refuse = true;
    // m_inChange stays raised until the caret is back, so the signals from setPlainText neither
    // start this method again nor overwrite the remembered caret.
    if (refuse) {
        // The text and the caret (with its selection) exactly as they were before the key or paste.
        setPlainText(m_lastText);
        const int size = int(m_lastText.size());
        QTextCursor c = textCursor();
        c.setPosition(std::clamp(m_lastAnchor, 0, size));
        c.setPosition(std::clamp(m_lastPos, 0, size), QTextCursor::KeepAnchor);
        setTextCursor(c);
        QApplication::beep();
        m_inChange = false;
        return;
    }
    if (text != toPlainText()) {
        // setPlainText sends the caret to the start, so its position is saved first. It is capped
        // because removed line breaks may have shortened the text.
        const int pos = textCursor().position();
        setPlainText(text);
        QTextCursor c = textCursor();
        c.setPosition(std::min<int>(pos, int(text.size())));
        setTextCursor(c);
    }
    // What the owner may still refuse from its change report.
    m_prevText = m_lastText;
    m_prevAnchor = m_lastAnchor;
    m_prevPos = m_lastPos;
    m_lastText = text;
    m_lastAnchor = textCursor().anchor();
    m_lastPos = textCursor().position();
    // Lowered before the report, so that the owner can act on the editor from OnEditChanged. Other
    // control types get no report from here.
    m_inChange = false;
    if (m_owner && (m_owner->OwnerCtrlType() == kColorEditTypeEdit || m_owner->OwnerCtrlType() == kColorEditTypeDate))
        m_owner->OnEditChanged();
}

// Meant for the owner after OnEditChanged: goes back to the text, anchor and caret from before the
// reported change and makes them the accepted state again. The flag keeps this from being judged
// or reported as a new change.
void CColorEdit::RefuseReportedChange()
{
    const bool was = m_inChange;
    m_inChange = true;
    setPlainText(m_prevText);
    const int size = int(m_prevText.size());
    QTextCursor c = textCursor();
    c.setPosition(std::clamp(m_prevAnchor, 0, size));
    c.setPosition(std::clamp(m_prevPos, 0, size), QTextCursor::KeepAnchor);
    setTextCursor(c);
    m_lastText = m_prevText;
    m_lastAnchor = m_prevAnchor;
    m_lastPos = m_prevPos;
    m_inChange = was;
}

bool CColorEdit::AcceptsChar(QChar c) const
{
    if (c == u'\b')
        return true;
    // Numeric fields take digits, plus the decimal comma if they have decimals; a minus sign or a
    // point is refused. The form's character set is not consulted for them.
    if (m_numericOnly) {
        if (c.isDigit())
            return true;
        return m_decimals > 0 && c == QChar(kColorEditDecimal);
    }
    if (m_owner && m_owner->OwnerIsCompanyRequestForm()) {
        if (IsAlnumHu(c.unicode()))
            return true;
        for (const char16_t* p = kColorEditExtraChars; *p; ++p)
            if (c == QChar(*p))
                return true;
        return false;
    }
    return true;
}

// Works out where a caret key leads, without touching an editor: s and e bound the selection in t,
// k is the caret. The results go to anchor and active, which stay unwritten when false is returned
// for another key.
bool EditCaretMove(const QString& t, int s, int e, int k, int key, Qt::KeyboardModifiers mods, int& anchor,
                   int& active)
{
    const int len = int(t.size());
    const bool ctrl = (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier);
    const bool shift = (mods & Qt::ShiftModifier) != 0;
    const auto isSpace = [&](int i) { return i >= 0 && i < len && t[i].isSpace(); };
    int m = 0;
    int a = 0;
    switch (key) {
    case Qt::Key_End:
        m = len;
        // With Shift the selection runs from its old end: from 2..5 in a text of 10, Shift+End
        // gives 5..10 and Shift+Home 0..5.
        a = shift ? e : len;
        break;
    case Qt::Key_Home:
        m = 0;
        a = shift ? e : 0;
        break;
    case Qt::Key_Left:
        // The end at which the caret stands moves, the other one is the anchor. From 2..5 with the
        // caret at 2, Shift+Left gives 1..5; without Shift the selection collapses to 1.
        if (k == s) { m = s; a = e; }
        else if (k == e) { m = e; a = s; }
        else m = a = k;
        if (m > 0)
            --m;
        // Goes to the start of a word: in "ab cd" from 5, the step to 4 runs back to the blank at
        // 2 and then one forward to 3. From 3 it skips the blank and ends at 0.
        if (ctrl) {
            while (m > 0 && isSpace(m))
                --m;
            while (m > 0 && !isSpace(m))
                --m;
            if (isSpace(m))
                ++m;
        }
        if (!shift)
            a = m;
        break;
    case Qt::Key_Right:
        if (k == e) { m = e; a = s; }
        else if (k == s) { m = s; a = e; }
        else m = a = k;
        if (m < len)
            ++m;
        // Goes to the start of the next word: in "ab cd" from 0 it runs to the blank at 2, then
        // past it to 3.
        if (ctrl) {
            while (m < len && !isSpace(m))
                ++m;
            while (m < len && isSpace(m))
                ++m;
        }
        if (!shift)
            a = m;
        break;
    default:
        return false;
    }
    anchor = a;
    active = m;
    return true;
}

bool CColorEdit::HandleCaretKey(int key, Qt::KeyboardModifiers mods)
{
    int a = 0;
    int m = 0;
    if (!EditCaretMove(toPlainText(), SelStart(), SelEnd(), textCursor().position(), key, mods, a, m))
        return false;
    QTextCursor c = textCursor();
    // The anchor has to be set first, since a plain setPosition moves both ends; equal positions
    // leave a caret without selection.
    c.setPosition(a);
    c.setPosition(m, QTextCursor::KeepAnchor);
    setTextCursor(c);
    ensureCursorVisible();
    return true;
}

// The caret goes to the character at its own x on the line above or below, so a shorter line
// gives its end and a narrow-lettered line its nearest letter. With Shift the selection runs
// to it from the selection's end (Up) or start (Down).
void CColorEdit::MoveByLine(bool up, bool extend)
{
    QTextCursor c = textCursor();
    const int line = LineFromChar(c.position());
    const int target = up ? line - 1 : line + 1;
    const int lines = LineCount();
    if (target < 0 || target >= lines)
        return;
    const int from = LineIndex(target);
    const int end = target + 1 < lines ? LineIndex(target + 1) - 1 : int(toPlainText().size());
    QTextCursor first(document());
    first.setPosition(from);
    // The x comes from the caret, the y from the first character of the target line.
    const QPoint at(cursorRect(c).center().x(), cursorRect(first).center().y());
    // The next line's start shows on the next line: a position past the target line's last
    // character stays on it.
    const int to = std::clamp(cursorForPosition(at).position(), from, std::max(from, end));
    const int anchor = up ? c.selectionEnd() : c.selectionStart();
    if (extend) {
        c.setPosition(anchor);
        c.setPosition(to, QTextCursor::KeepAnchor);
    } else {
        c.setPosition(to);
    }
    setTextCursor(c);
    ensureCursorVisible();
    setFocus();
}

// Keys that leave the field go to the page, caret keys are worked out here, and deleting may be
// left to the owner. What falls out of the switch is filtered by AcceptsChar and then handled by
// the base class.
void CColorEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    // AltGr can arrive as Ctrl+Alt. It types characters on many keyboards, so that combination
    // must not count as Ctrl.
    const bool ctrl = (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier);
    const bool page = m_owner && m_owner->HasPageWindow();
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (page) {
            // The page is marked first: the step to the next field ends this edit, lets go of
            // the owner and closes this editor, so nothing may go through the owner after it.
            IColorEditOwner* owner = m_owner;
            owner->PageModified();
            owner->PageTab(mods);
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With this style Enter goes on to the base class and makes a new line; otherwise it ends
        // the edit just as Escape does.
        if (m_style & kEsWantReturn)
            break;
        [[fallthrough]];
    case Qt::Key_Escape:
        if (page) {
            SetSel(-1, -1);
            ensureCursorVisible();
            // Marked before the edit ends: ending it lets go of the owner (which may go with
            // it) and closes this editor, which is deleted later.
            IColorEditOwner* owner = m_owner;
            owner->PageModified();
            owner->PageEndEdit();
            return;
        }
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
        HandleCaretKey(key, mods);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Up and Down are swallowed in any case, but move the caret only in a multi-line control
        // on a page.
        if (page && m_owner->OwnerCtrlType() == kColorEditTypeMulti)
            MoveByLine(key == Qt::Key_Up, mods & Qt::ShiftModifier);
        return;
    case Qt::Key_Delete:
        if (!page)
            return;
        // For the edit and date types the owner carries out the deletion; the multi-line type
        // deletes here.
        if (m_owner->OwnerCtrlType() == kColorEditTypeEdit || m_owner->OwnerCtrlType() == kColorEditTypeDate)
            m_owner->OwnerKeyDown(this, key, mods);
        else if (m_owner->OwnerCtrlType() == kColorEditTypeMulti)
            DeleteByHand();
        return;
    case Qt::Key_C:
        if (ctrl) {
            copy();
            return;
        }
        break;
    case Qt::Key_X:
        if (ctrl) {
            cut();
            return;
        }
        break;
    case Qt::Key_V:
        if (ctrl) {
            // Ctrl+V is used up even when pasting is not allowed, so the base class never gets to
            // paste.
            if (m_pasteAllowed)
                paste();
            return;
        }
        break;
    case Qt::Key_Backspace:
        if (!page)
            return;
        // True from the owner means it has dealt with the key; otherwise the base class deletes as
        // usual.
        if ((m_owner->OwnerCtrlType() == kColorEditTypeEdit || m_owner->OwnerCtrlType() == kColorEditTypeDate) &&
            m_owner->OwnerKeyDown(this, key, mods))
            return;
        break;
    default:
        break;
    }
    const QString text = event->text();
    // Control characters skip the filter. One refused character rejects the whole key event.
    if (!text.isEmpty() && !ctrl && text[0].isPrint()) {
        for (QChar c : text)
            if (!AcceptsChar(c)) {
                QApplication::beep();
                return;
            }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CColorEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText())
        return;
    QString text = source->text();
    if (!IsMultiLine()) {
        // The pair is replaced first, so that "a\r\nb" becomes "a b" with one blank, not two.
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        text.replace(u'\n', u' ');
        text.replace(u'\r', u' ');
    }
    // Goes in through the cursor, so textChanged fires and OnTextChanged checks the length and
    // width of the result.
    textCursor().insertText(text);
}

void CColorEdit::focusInEvent(QFocusEvent* event)
{
    m_focusByClick = event->reason() == Qt::MouseFocusReason;
    QPlainTextEdit::focusInEvent(event);
}

// The first press selects the whole text and makes the owner current, without placing the caret; a
// second press reaches the base class and places it. focusInEvent notes whether the mouse brought
// the focus, and the note is used up here.
void CColorEdit::mousePressEvent(QMouseEvent* event)
{
    // Qt gives the focus before the press arrives: a press that brought the focus is the first.
    const bool first = !hasFocus() || m_focusByClick;
    m_focusByClick = false;
    if (!first) {
        QPlainTextEdit::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    SetSel(0, -1);
    ensureCursorVisible();
    if (m_owner)
        m_owner->MakeOwnerCurrent();
    event->accept();
}

std::unique_ptr<QMenu> CColorEdit::BuildContextMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    // The id is kept as the action's data and object name, and choosing the entry runs RunCommand
    // with it.
    const auto add = [this](QMenu* m, const QString& text, int id, bool enabled) {
        QAction* a = m->addAction(text);
        a->setData(id);
        a->setObjectName(QString::number(id));
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
        return a;
    };
    add(menu.get(), QStringLiteral("Betűkészlet"), kCmdFont, true);
    const bool editOwner = m_owner && m_owner->OwnerCtrlType() == kColorEditTypeEdit;
    // A single-line edit field that scrolls sideways cannot be aligned, so its three entries are
    // greyed.
    const bool grayAlign = editOwner && !IsMultiLine() && m_owner->OwnerHScroll();
    QMenu* align = menu->addMenu(QStringLiteral("Igazítás"));
    add(align, QStringLiteral("Balra"), kCmdAlignLeft, !grayAlign);
    add(align, QStringLiteral("Középre"), kCmdAlignCenter, !grayAlign);
    add(align, QStringLiteral("Jobbra"), kCmdAlignRight, !grayAlign);
    if (editOwner && !IsMultiLine() && m_owner->OwnerDrawType() != 1) {
        align->addSeparator();
        QAction* scroll = add(align, QStringLiteral("Scroll engedélyezve"), kCmdHScroll, true);
        scroll->setCheckable(true);
        scroll->setChecked(m_owner->OwnerHScroll());
    }
    menu->addSeparator();
    const bool ro = isReadOnly();
    add(menu.get(), QStringLiteral("Visszavon"), kCmdUndo, document()->isUndoAvailable() && !ro);
    menu->addSeparator();
    const bool sel = textCursor().hasSelection();
    add(menu.get(), QStringLiteral("Másol"), kCmdCopy, sel);
    add(menu.get(), QStringLiteral("Kivág"), kCmdCut, sel && !ro);
    add(menu.get(), QStringLiteral("Töröl"), kCmdClear, sel && !ro);
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    add(menu.get(), QStringLiteral("Beilleszt"), kCmdPaste, clip && clip->hasText() && !ro);
    menu->addSeparator();
    const int len = int(toPlainText().size());
    // Greyed when the text is empty or already selected as a whole.
    add(menu.get(), QStringLiteral("Mindent kijelöl"), kCmdSelectAll, len > 0 && !(SelStart() == 0 && SelEnd() == len));
    return menu;
}

void CColorEdit::contextMenuEvent(QContextMenuEvent* event)
{
    setFocus();
    // Without a page the standard menu of the base class appears instead.
    if (!m_owner || !m_owner->HasPageWindow()) {
        QPlainTextEdit::contextMenuEvent(event);
        return;
    }
    std::unique_ptr<QMenu> menu = BuildContextMenu();
    menu->exec(event->globalPos());
}

// Editing commands act on this editor directly. Alignment and scrolling belong to the field, so
// they are passed to the owner's page and do nothing without an owner.
void CColorEdit::RunCommand(int id)
{
    switch (id) {
    case kCmdUndo: undo(); break;
    case kCmdCut: cut(); break;
    case kCmdCopy: copy(); break;
    case kCmdPaste: paste(); break;
    case kCmdClear: Clear(); break;
    case kCmdSelectAll: SetSel(0, -1); break;
    case kCmdAlignLeft:
    case kCmdAlignCenter:
    case kCmdAlignRight:
    case kCmdHScroll:
        if (m_owner)
            m_owner->PagePostCommand(id);
        break;
    case kCmdFont: {
        if (!m_owner)
            return;
        bool ok = false;
        QFont chosen = QFontDialog::getFont(&ok, m_owner->OwnerFont(), this, QStringLiteral("Betűkészlet"));
        // The dialog runs its own event loop: the edit may have ended meanwhile.
        if (!ok || !m_owner)
            return;
        // Larger choices are cut to 20 points: 24 becomes 20.
        if (chosen.pointSizeF() > 20)
            chosen.setPointSizeF(20);
        setFocus();
        setFont(chosen);
        m_owner->SetEditFont(chosen);
        setFocus();
        break;
    }
    default:
        break;
    }
}

void CColorEdit::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    // Sent after the base class has handled the new size, so a buddy button is placed against the
    // current geometry.
    emit resized();
}

namespace {

void ColorEditPlaceBuddy(CColorEdit* edit, QWidget* button)
{
    const int width = edit->property("BuddyButtonWidth").toInt();
    const int side = edit->property("BuddyButtonSide").toInt();
    const QRect inner = edit->contentsRect();
    // QRect::right() is the last pixel inside, hence the + 1: an inner area from 0 to 99 and a
    // button 20 wide give x = 80.
    const int x = side == 1 ? inner.left() : inner.right() + 1 - width;
    QPoint topLeft(x, inner.top());
    // A button that is not a child of the editor needs the position in its own parent's
    // coordinates; mapTo requires that parent to be an ancestor of the editor.
    if (button->parentWidget() != edit)
        topLeft = edit->mapTo(button->parentWidget() ? button->parentWidget() : edit, topLeft);
    button->setGeometry(topLeft.x(), topLeft.y(), width, inner.height());
    button->raise();
}

} // namespace

// Side 1 is left, 2 is right; any other side or a null pointer changes nothing and returns false.
// The button's present width is reserved as a margin, so the text never runs under it.
bool AttachBuddyButton(CColorEdit* edit, QWidget* button, int side)
{
    if (side != 1 && side != 2)
        return false;
    if (!edit || !button)
        return false;
    const int width = button->width();
    edit->setProperty("BuddyButtonWidth", width);
    edit->setProperty("BuddyButtonSide", side);
    edit->SetButtonMargins(side == 1 ? width : 0, side == 2 ? width : 0);
    QPointer<QWidget> guard(button);
    // With the button as context object the connection ends when the button is destroyed. The
    // lambda reads the width and side anew from the properties each time.
    QObject::connect(edit, &CColorEdit::resized, button, [edit, guard] {
        if (guard)
            ColorEditPlaceBuddy(edit, guard);
    });
    ColorEditPlaceBuddy(edit, button);
    button->show();
    return true;
}

int BuddyButtonWidth(const CColorEdit* edit)
{
    // An unset property converts to 0, so an editor without a button also gives 0.
    return edit ? edit->property("BuddyButtonWidth").toInt() : 0;
}

void SetBuddyButtonWidth(CColorEdit* edit, int width)
{
    // Side 0 means that no button was attached, and the call does nothing.
    if (!edit || edit->property("BuddyButtonSide").toInt() == 0)
        return;
    const int side = edit->property("BuddyButtonSide").toInt();
    edit->setProperty("BuddyButtonWidth", width);
    edit->SetButtonMargins(side == 1 ? width : 0, side == 2 ? width : 0);
    // Emitted by hand, because the connection made in AttachBuddyButton is what moves the button
    // to its new width.
    emit edit->resized();
}
