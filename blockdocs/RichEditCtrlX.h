#pragma once

// The rich-edit control of a block-document page. The page text carries hidden, protected
// markers: "@Bxxxx~" closes the text of a block, "@Cbbbbcccc[" … "]C~" wraps the value of a
// control. The control finds those markers and keeps the caret inside control values.

#include "widgets/CBaseRichEditCtrl.h"

#include <QTextFormat>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

class CBasePageDlg;
class QMenu;
class CBlock;
class CBlockTreeDoc;
class CSzerCtrl;
class QContextMenuEvent;
class QInputMethodEvent;
class QMouseEvent;
class QWheelEvent;
class QKeyEvent;
class QMimeData;
class QTextCharFormat;
class QTextCursor;

// A text range (start, end), end exclusive; (-1, -1) when nothing was found.
using TextRange = std::pair<int, int>;

class CRichEditCtrlX : public CBaseRichEditCtrl
{
    Q_OBJECT
public:
    explicit CRichEditCtrlX(QWidget* parent = nullptr);

    // Lengths of a control's opening and closing markers: its value is (start + 11, end - 3).
    static constexpr int kOpeningLength = 11;
    static constexpr int kClosingLength = 3;
    static constexpr int kBlockMarkerLength = 7;

    // The document whose data blocks the page shows (partners of underlined controls); not owned.
    void SetDocument(CBlockTreeDoc* document) { m_pDocument = document; }

    // ---- marker tags
    // The character property the layout gives the markers it places: with tagged markers on,
    // every marker search takes only tagged characters, so text a user typed that looks like a
    // marker ("]C~", "@B0001~") is never taken for one, hidden or not.
    static constexpr int kMarkerTagProperty = QTextFormat::UserProperty + 0x5203;
    // Off by default: a control filled from outside finds its markers by their characters alone.
    void SetMarkersTagged(bool tagged) { m_bMarkersTagged = tagged; }
    bool MarkersTagged() const { return m_bMarkersTagged; }
    // Tags the markers found by their characters in start..end (text the layout has just placed
    // from a template, before any value goes in).
    void TagMarkers(int start, int end);
    // The text the marker searches read: the plain text, where with tagged markers every
    // character without the tag stands as U+0000; with tagged markers the paragraphs before the
    // one holding from are left out (U+0000) too.
    QString MarkerText(int from = 0) const;
    // Clears the marker tag, the hidden and the protected format from a character format: text
    // inserted next to a marker never takes them.
    static void ClearMarkerFormat(QTextCharFormat& format);

    // ---- marker search (every instance)
    // The block marker nearest a position in the direction; (-1, -1) when none.
    TextRange FindBlockMarker(int from, bool forward) const;
    // A control's full range, opening to closing marker; (-1, -1) when none, an empty range at
    // the opening when it has no closing.
    TextRange FindControlMarker(int from, bool forward) const;
    // The top of the visual line holding a position in viewport pixels (zoomed), as PosFromChar
    // gives it, read from the layout without placing a caret there.
    int LineTopAt(int position) const;
    // The first position of every visual line, as LineIndex gives them (one layout walk for all).
    std::vector<int> VisualLineStarts() const { return LineStarts(); }
    // Every block marker of the text, in text order (one reading of the text for all).
    std::vector<TextRange> BlockMarkers() const;
    // The marker of a block, searched over the whole text; (-1, -1) when missing or the ID does
    // not fit four hex digits.
    TextRange FindBlockMarkerById(const CBlock* block) const;
    // A control's full range searched forward from a position; [opening start, opening end)
    // without a closing; (-1, -1) when the opening is missing.
    TextRange FindControlMarkerOf(int from, const CSzerCtrl* control) const;
    // The first control of the text, or the last; (-1, -1) when there is none.
    TextRange FindFirstOrLastControlMarker(bool first) const;
    // The control holding a position: start <= position < end, or <= end with inclusiveEnd;
    // (-1, -1) when none does.
    TextRange ControlAt(int position, bool inclusiveEnd) const;
    // The block ID read from a block marker's four digits; -1 when the range is no marker.
    int BlockIdOf(const TextRange& marker) const;
    // The same, read from a copy of the control's plain text.
    static int BlockIdIn(const QString& text, const TextRange& marker);

    // ---- a value's hidden edges
    // Where a control's value lies for the caret: its field (opening marker start to closing
    // marker end) and its value between the markers. The caret stops just before the opening
    // and just after the closing marker show at the value's edges, as its value side does.
    struct SValueEdges
    {
        TextRange field{-1, -1};
        int start = -1; // the value's first position, after the opening marker
        int end = -1;   // after the value's last character, before the closing marker
        bool IsFound() const { return field.first >= 0; }
        // The position moved onto the value's side of its markers.
        int Clamp(int position) const { return std::clamp(position, start, end); }
    };
    // A selection tied to a value: the value and the selection's ends on its side of the markers,
    // in the selection's direction.
    struct SValueSelection
    {
        SValueEdges value;
        int anchor = -1;
        int position = -1;
    };
    // The value a position belongs to: the field holding it, its edges included (start <= position
    // <= end); not found outside every field.
    SValueEdges ValueAt(int position) const;
    // The value a selection belongs to. An empty one: as ValueAt, the caret moved onto the value's
    // side (a place inside marker text, which no caret takes, belongs to none). Otherwise the
    // hidden marker text at its ends is left out and what remains must lie in one value, its ends
    // then on the value's side; not found when it covers label text or more than one value.
    SValueSelection ValueOfSelection(int anchor, int position) const;
    // True for a value whose text is made from parts edited elsewhere (an address, Types 5 and
    // 9): no key, paste or cut changes it; false for null.
    static bool IsMadeFromParts(const CSzerCtrl* control);
    // True for a value no key, paste, cut or clearing changes: an address (made from parts) and a
    // sequence number (Types 2 and 3, set by the numbering of its list); false for null.
    static bool TakesNoKeys(const CSzerCtrl* control);
    // The format of text typed over start..end of a value: the value's own (its first character
    // replaced, else the nearest one before, else after; the opening marker's for an empty
    // value), never a marker's hidden, protected or tagged format.
    QTextCharFormat ValueTypingFormat(const SValueEdges& value, int start, int end) const;

    // Forces a caret inside a control (start <= position <= end) into its value range and
    // empties the selection there; the new caret position (the position itself outside controls).
    int ClampCaret(int position);

    // ---- control value display
    // Bold on or off over the control's value; nothing when its markers are missing.
    void SetControlBold(const CSzerCtrl* control, bool bold);
    // Single underline on or off over the control and its partner (Collaborated, looked up in
    // the document's data blocks); both Underline flags follow. Throws std::invalid_argument for
    // a partner index outside the block's controls.
    void SetControlUnderline(CSzerCtrl* control, bool on);
    // Selects the control's value, or puts the caret after its closing marker.
    void SelectControl(const CSzerCtrl* control, bool wholeValue);

    // ---- editing steps of the keys
    // Home and End inside a control: the caret to its value start (end); false when the
    // selection is in no control.
    bool MoveCaretToValueStart();
    bool MoveCaretToValueEnd();
    // Deletes the selection: exactly a control's value restores its template text (not bold),
    // anything else is removed unless it holds protected text. False for an empty selection or
    // one that touches no control.
    bool DeleteSelection();

    // ---- keys
    // The object name of the page's editing body; the keys that edit act only there.
    static constexpr const char* kBodyName = "11119";
    bool IsBody() const;
    // Enter is left to the standard handling (the nonprofit body); off by default.
    void SetWantReturn(bool want) { m_bWantReturn = want; }
    // The page's key rules; true when the key is used up (not passed to the editor).
    bool HandleKeyDown(const QKeyEvent* event);
    // Makes this control the page's editing body: the key rules and the protection of markers
    // apply, drops and undo are off.
    void MakeBody();
    // ---- mouse (body only)
    // Command ids of the context menu: the clipboard messages.
    enum : int
    {
        ID_CUT = 768,
        ID_COPY = 769,
        ID_PASTE = 770,
        ID_CLEAR = 771,
    };
    // The context menu for a viewport point of the body: selects the clicked block on the page
    // window and keeps the caret in the control's value. Null (nothing done) outside the body,
    // outside a control, over optional-text, address and exclusive-option controls, or without a
    // block marker after the point. Each action's data is its command id.
    std::unique_ptr<QMenu> ContextMenuAt(const QPoint& point);
    // Runs a context-menu command; false for an id that is none of the four.
    bool OnCommand(int id);
    // True when the clipboard holds text the body may take (through the page window).
    bool CanPasteText() const;
    // The left-button release of the body at a viewport point: ends a double click, or tells the
    // page window (the release and the block of the clicked line) and keeps the caret in a
    // control's value. True when the editor's default handling is to run after it.
    bool BodyButtonUp(const QPoint& point);

    // The protection rule of the body for a user's edit replacing start..end by text (empty
    // text: a removal). Refused (false, reported) when it reaches outside a control's value in
    // the body, removes a protected character or inserts between two protected characters
    // outside a control's value.
    bool EditAllowed(int start, int end, bool inserting);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    // An empty field's value, between its opening and closing marker, takes the caret: text
    // typed there fills the field.
    bool IsExtraCaretStop(int position) const override;
    // A value the page writes (its text, its template text back) takes the value's format, never
    // that of the marker before it.
    QTextCharFormat StreamedTextFormat(const QTextCursor& cursor) const override;
    // The page window this control belongs to (its parent); null when it has none.
    CBasePageDlg* PageWindow() const;

private:
    // Formats a range with one character format, outside the protection rules.
    void FormatRange(int start, int end, const QTextCharFormat& format);
    // The first control whose end is at or after the selection start, when the selection's end
    // reaches its start; (-1, -1) otherwise.
    TextRange ControlOfSelection() const;
    bool MoveCaretIntoValue(bool toStart);
    // True for an edit of the body that reaches outside one control's value.
    bool OutsideValue(int start, int end) const;
    // Removes a range as the user's edit: refused (and reported) when it holds protected text
    // or reaches outside a control's value in the body.
    bool RemoveUnprotected(int start, int end);
    // Tab, Shift+Tab and Enter: the caret into the next or previous control, the tree follows.
    void GoToControl(bool forward);
    bool m_bWantReturn = false;
    bool m_bMarkersTagged = false;

    // Before a key or composed text changes the body: the selection is tied to the value it
    // belongs to (its ends moved onto the value's side) and the value's control becomes the
    // page's selected one, so that the change is stored. False, reported as protected, when it
    // belongs to no value (or to a field the page has no control for).
    bool TieSelectionToValue();
    // Replaces the selection by typed text (a paragraph break for a lone "\n") in the format of
    // the value it stands in; the caret after it.
    void TypeIntoValue(const QString& text);
    // Keys that change the body's text: typed characters, Backspace, Delete, cut, paste and, where
    // Enter is the editor's, Enter.
    bool ChangesText(const QKeyEvent* event) const;

    bool IsProtectedAt(int position) const;
    // A click inside a control: a selection lying within its value stays, otherwise the caret
    // is clamped there; the caret position after it.
    int KeepCaretInValue(int position);
    // Resets the value of the control whose value the selection is, as "Töröl" does.
    void ClearSelectedValue();

    CBlockTreeDoc* m_pDocument = nullptr;

public:
    bool m_bDblClk = false;
};
