#pragma once

// CColorEdit: the edit window a form field opens over itself while the user types. It paints in
// the owner's editing colour, filters typed characters, moves the caret itself for Home, End, Left
// and Right (word jumps, Shift selection), hands Tab, Enter and Escape to the page window, deletes
// by hand and tells its owner of every change. One class serves single- and multi-line editors.

#include <QPlainTextEdit>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CColorEdit;
class QFont;
class QMenu;
class QMimeData;

// What the editor asks of the field that opened it (and, through it, of the page window).
class IColorEditOwner
{
public:
    virtual ~IColorEditOwner() = default;
    // 32838 text field, 32839 multi-line field, 32844 date; anything else: plain behaviour.
    virtual int OwnerCtrlType() const = 0;
    virtual void OnEditChanged() = 0;
    virtual QFont OwnerFont() const = 0;
    virtual void SetEditFont(const QFont& font) = 0;
    virtual bool OwnerHScroll() const = 0;
    virtual int OwnerDrawType() const = 0;
    // Backspace and Delete of the owner's own rules, before the editor's own handling; true when
    // the key was used up.
    virtual bool OwnerKeyDown(CColorEdit* editor, int key, Qt::KeyboardModifiers modifiers) = 0;
    // The page window: present, end the edit, mark the page, Tab, post a menu command. Ending
    // the edit and Tab may let go of the editor (DetachOwner) and close it: the editor calls
    // nothing through the owner after them.
    virtual bool HasPageWindow() const = 0;
    virtual void PageEndEdit() = 0;
    virtual void PageModified() = 0;
    virtual void PageTab(Qt::KeyboardModifiers modifiers) = 0;
    virtual void PagePostCommand(int commandId) = 0;
    // The owner becomes the page window's current control.
    virtual void MakeOwnerCurrent() = 0;
    virtual bool OwnerIsCompanyRequestForm() const = 0;
    // A second box a one-line editor's text must also fit: the font and the text width the
    // field has at the normal text size and zoom 1.0. False (nothing set) for an owner without it.
    virtual bool OwnerNormalBox(const CColorEdit& editor, QFont& font, int& width) const
    {
        (void)editor;
        (void)font;
        (void)width;
        return false;
    }
};

// Splits a text into display lines at a width. The editor uses a QTextLayout model; tests use a
// fixed-width one.
class IEditLineModel
{
public:
    virtual ~IEditLineModel() = default;
    // Start index of every line (the first is 0); a text that fits has one line.
    virtual std::vector<int> LineStarts(const QString& text, int width, const QFont& font) const = 0;
    // Width in pixels of the text on one unbroken line, trailing blanks included (0 when empty).
    virtual int LineWidth(const QString& text, const QFont& font) const = 0;
};

// Lines of a fixed number of characters per pixel width (width / charWidth characters a line;
// explicit line breaks end lines too).
class CFixedWidthLineModel : public IEditLineModel
{
public:
    explicit CFixedWidthLineModel(int charWidth) : m_charWidth(charWidth > 0 ? charWidth : 1) {}
    std::vector<int> LineStarts(const QString& text, int width, const QFont& font) const override;
    int LineWidth(const QString& text, const QFont&) const override { return int(text.size()) * m_charWidth; }

private:
    int m_charWidth;
};

class CColorEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    // Style bits of the editor (the window style numbers the fields use).
    enum : std::uint32_t
    {
        kEsCenter = 1,
        kEsRight = 2,
        kEsMultiline = 4,
        kEsUppercase = 8,
        kEsAutoVScroll = 0x40,
        kEsAutoHScroll = 0x80,
        kEsWantReturn = 0x1000,
        kEsNumber = 0x2000,
        kEsReadOnly = 0x800,
        kWsVScroll = 0x00200000,
    };
    // Menu commands.
    enum : int
    {
        kCmdFont = 32857,
        kCmdAlignLeft = 32870,
        kCmdAlignCenter = 32871,
        kCmdAlignRight = 32872,
        kCmdHScroll = 32912,
        kCmdUndo = 199,
        kCmdCut = 768,
        kCmdCopy = 769,
        kCmdPaste = 770,
        kCmdClear = 771,
        kCmdSelectAll = 57642,
    };

    CColorEdit(IColorEditOwner* owner, bool pasteAllowed, bool numericOnly, int decimals);
    ~CColorEdit() override;

    // Creates the window: style (less ES_NUMBER), geometry in the parent, object name = the id.
    bool Create(std::uint32_t style, const QRect& rect, QWidget* parent, int id);
    void SetBackgroundColor(std::uint32_t colorref);
    std::uint32_t Style() const { return m_style; }
    bool IsMultiLine() const { return (m_style & kEsMultiline) != 0; }

    // The edit operations the fields use.
    QString Text() const { return toPlainText(); }
    void SetText(const QString& text);
    // Replaces the whole text as a typed change does (the owner hears of it), past the text limit
    // and the width check: a value chosen in a picker is written whole. The caret ends after it.
    void ReplaceAllUnchecked(const QString& text);
    // True when the editor would hold the text whole, as typing it would be taken: within the text
    // limit and FitsWidth.
    bool TakesText(const QString& text) const;
    // True when the text is no wider than a one-line editor without horizontal scrolling, as
    // shown and at the owner's box at the normal size; always true for other editors.
    bool FitsWidth(const QString& text) const;
    void SetSel(int start, int end); // end −1 = to the end; start −1 = no selection
    int SelStart() const;
    int SelEnd() const;
    void LimitText(int limit) { m_limit = limit; }
    int Limit() const { return m_limit; }
    void SetNumericOnly(bool numeric) { m_numericOnly = numeric; }
    bool NumericOnly() const { return m_numericOnly; }
    void Clear(); // deletes the selection

    // Lines at the client width, by the line model.
    int LineCount() const;
    QString Line(int index) const; // without its line break
    int LineIndex(int line) const; // first character of the line; −1 outside
    int LineFromChar(int index) const;
    void SetLineModel(std::shared_ptr<IEditLineModel> model);
    // The client width the lines are measured at.
    int ClientWidth() const;

    // The margins the buddy button reserves inside the frame (left, right).
    void SetButtonMargins(int left, int right);
    int ButtonMarginLeft() const { return m_marginLeft; }
    int ButtonMarginRight() const { return m_marginRight; }

    // The character filter; true when the character may be typed.
    bool AcceptsChar(QChar c) const;
    // The context menu's commands.
    void RunCommand(int commandId);
    // The context menu for the current state (not shown).
    std::unique_ptr<QMenu> BuildContextMenu();
    IColorEditOwner* Owner() const { return m_owner; }
    void DetachOwner() { m_owner = nullptr; }

    // Used by the owner's Backspace / Delete rules.
    void DeleteByHand();
    // Puts the text, caret and selection back as they were before the change being reported to
    // the owner (called from the owner's OnEditChanged to refuse it); the owner hears nothing.
    void RefuseReportedChange();

signals:
    void resized();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void OnTextChanged();
    // Notes the caret and selection of the accepted text, which a refused change puts back.
    void RememberCaret();
    bool HandleCaretKey(int key, Qt::KeyboardModifiers modifiers);
    // Up or Down in a multi-line editor; nothing on the first or last line.
    void MoveByLine(bool up, bool extend);
    // The width rule of a one-line editor without horizontal scrolling: true when the text is
    // wider than the box as shown or than the owner's box at the normal size, and (with before)
    // wider there than before, so that a deletion is always taken.
    bool TooWide(const QString& text, const QString* before) const;
    void ApplyStyle();

    IColorEditOwner* m_owner;
    bool m_pasteAllowed;
    bool m_numericOnly;
    int m_decimals;
    std::uint32_t m_style = 0;
    std::uint32_t m_background = 0;
    int m_limit = 0;
    int m_marginLeft = 0;
    int m_marginRight = 0;
    bool m_inChange = false;
    bool m_focusByClick = false; // the focus came with the click being handled
    QString m_lastText;
    int m_lastAnchor = 0;
    int m_lastPos = 0;
    QString m_prevText; // the text before the change last reported to the owner
    int m_prevAnchor = 0;
    int m_prevPos = 0;
    std::shared_ptr<IEditLineModel> m_lineModel;
};

// The caret keys' rule the in-place editors share: Home, End, Left, Right from the text, the
// selection [selStart, selEnd) and the caret index. Ctrl (without Alt) jumps words: Right over the
// rest of a non-blank run and the blanks after it, Left back over blanks and then to the first
// character of the word. Shift keeps the anchor (Home and End extend from the selection's end),
// otherwise the selection collapses at the active end. False for another key.
bool EditCaretMove(const QString& text, int selStart, int selEnd, int caret, int key, Qt::KeyboardModifiers mods,
                   int& anchor, int& active);

// Glues the button inside the edit's frame on side 1 (left) or 2 (right): the edit's text area
// loses the button's width there and the button follows resizes; the button is deleted with the
// edit. False for another side or a missing window.
bool AttachBuddyButton(CColorEdit* edit, QWidget* button, int side);
// The button width reserved by AttachBuddyButton (0 when none); setting it moves the strip.
int BuddyButtonWidth(const CColorEdit* edit);
void SetBuddyButtonWidth(CColorEdit* edit, int width);
