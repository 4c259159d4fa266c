#pragma once

// The base of the program's rich-edit controls (the text field's rich in-place editor, the ruler
// editor, the rich-edit controls of block pages), over QTextEdit: strings and files streamed in and
// out in the formats the program uses, and the size the control last asked for.
//
// Hidden text (RTF \v) stays in the document and is written back hidden, but draws nothing and
// takes (next to) no width. Zoom is a display scale: the text is laid out at the control's width
// divided by the zoom and drawn scaled, so line breaks match an unzoomed control of the page's
// width; points of the viewport are mapped back for the mouse and the line calls.

#include <QTextEdit>

#include <vector>

class QIODevice;
class QSyntaxHighlighter;
class QTextCharFormat;
class QTextCursor;
class QTextDocument;

// Stream formats (the rich-edit control's flags).
inline constexpr int SF_TEXT = 0x0001;
inline constexpr int SF_RTF = 0x0002;
inline constexpr int SF_UNICODE = 0x0010;
inline constexpr int SFF_SELECTION = 0x8000;
// SetTextEx flags.
inline constexpr int ST_DEFAULT = 0;
inline constexpr int ST_KEEPUNDO = 1;
inline constexpr int ST_SELECTION = 2;

class CBaseRichEditCtrl : public QTextEdit
{
    Q_OBJECT
public:
    explicit CBaseRichEditCtrl(QWidget* parent = nullptr);

    // Replaces the whole content, or the selection with SFF_SELECTION, by text: plain UTF-16 text
    // with SF_TEXT, otherwise RTF passed through the program's 8-bit table (up to a NUL). Returns
    // the number of characters the control took in; 0 for RTF that is no RTF (nothing changed).
    long StreamInString(const QString& text, int format);
    // Rich-edit plain text as the document takes it: "\r\n", a lone "\r" and "\n" end one
    // paragraph each, "\v" breaks a line (U+2028). Every value put into a page goes through it.
    static QString DocumentPlainText(const QString& text);
    // The whole content, or the selection with SFF_SELECTION: RTF (8-bit bytes turned back through
    // the program's table) with SF_RTF, otherwise the plain text cut at its first NUL. Paragraphs are
    // separated by "\r\n", line breaks within one are "\v".
    void StreamOutString(QString& result, int format) const;
    // Writes the whole content as RTF into an open device; the number of bytes written, -1 on error.
    long StreamOutToFile(QIODevice& file) const;
    // Sets the whole text (or the selection with ST_SELECTION) after passing it through the
    // program's 8-bit table; text starting with "{\rtf" is read as RTF. Returns 1, 0 when RTF fails.
    int SetTextEx(const QString& text, int flags);

    // Stores the size the content asks for in the two members: the text laid out at the control's
    // width, scaled by the zoom, plus the frame.
    void RequestResize();
    int m_nRequestedWidth = 0;
    int m_nRequestedHeight = 0;

    // Visual lines (wrapped at the control's width). Positions count UTF-16 units and one for each
    // paragraph end, as the document's cursor positions do.
    // The number of lines; at least 1.
    int LineCount() const;
    // The first position of a line (a negative line: the caret's); -1 past the last line.
    int LineIndex(int line) const;
    // The line holding a position (a negative position: the caret's); past the end, the last line.
    int LineFromChar(int position) const;
    // The position of the character under a point of the viewport (zoomed pixels); a point beside
    // or below the text gives the nearest line's nearest character.
    int CharFromPos(const QPoint& point) const;
    // The top-left viewport point (zoomed pixels) of the character at a position (clamped into
    // the text).
    QPoint PosFromChar(int position) const;

    // ---- zoom (a display scale; the document's formats never change)
    // Sets the zoom to numerator / denominator; 0 / 0 turns it off (100 %). False, with nothing
    // changed, for a ratio outside 1/64 … 64 or a negative or lone zero term.
    bool SetZoom(int numerator, int denominator);
    // The zoom set (1.0 = 100 %), also while it is ignored.
    double Zoom() const { return m_dZoom; }
    // Measuring controls lay out, measure and draw at 100 % whatever zoom is set.
    void SetZoomIgnored(bool ignored);
    bool IsZoomIgnored() const { return m_bZoomIgnored; }
    // The scale the control applies now: 1.0 while the zoom is ignored.
    double EffectiveZoom() const { return m_bZoomIgnored ? 1.0 : m_dZoom; }

    // Makes the hidden text of any document draw nothing and take no width (the controls do it
    // for their own document; printing and exports may use it on a copy). The helper belongs to
    // the document; calling it twice is harmless.
    static void HideHiddenText(QTextDocument* document);
    // The fonts the program's rich texts name that Linux lacks are drawn in the metric-compatible
    // free fonts ("Times New Roman CE" and "Times New Roman" in Liberation Serif). Called once at
    // start-up; repeating it is harmless.
    static void InstallFontSubstitutions();

    // True while a stream operation writes the content: protected-text notices are not raised.
    bool IsStreaming() const { return m_bStreaming; }

    // ---- the caret and hidden text
    // The character at a position is hidden text (a paragraph end never is); false outside the text.
    bool IsHiddenAt(int position) const;
    // The character format of the character at the document position itself (not the format a
    // cursor there would take); a default format past the text or at a paragraph end.
    QTextCharFormat CharFormatAt(int position) const;
    // A position the caret and a selection's ends may take: not between two hidden characters,
    // where nothing shows what side of which one it stands (IsExtraCaretStop may allow more).
    bool IsCaretStop(int position) const;
    // The nearest caret stop from a position: the position itself when it is one, else the end
    // of its hidden run (forward) or its start.
    int CaretStopFrom(int position, bool forward) const;

signals:
    // Raised by derived editors before a change touches protected text (never while streaming).
    void protectedTextTouched(int position, int length);

protected:
    // The arrow keys move over hidden text as if it were not there: Left and Right pass one
    // visible character, the other moving keys land on caret stops. The rest goes to the editor.
    void keyPressEvent(QKeyEvent* event) override;
    // A position between two hidden characters that is a caret stop all the same (the derived
    // editors' empty fields); none by default.
    virtual bool IsExtraCaretStop(int position) const;
    // The format plain text streamed over the cursor's selection takes; by default the one the
    // editor would give text typed there.
    virtual QTextCharFormat StreamedTextFormat(const QTextCursor& cursor) const;
    // Puts the caret and the anchor of the editor's cursor on caret stops (forward: towards the
    // end of a hidden run); the cursor is left alone when both are.
    void KeepCursorOnCaretStops(bool forward);
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Mouse events reach the editor with their points mapped back to unzoomed text.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // A viewport point (zoomed pixels) in document coordinates, and back.
    QPointF ViewportToDocument(const QPointF& point) const;
    QPointF DocumentToViewport(const QPointF& point) const;
    // The width the document is laid out at: the viewport's divided by the zoom.
    double LayoutWidth() const;
    // Lays the document out at LayoutWidth when it wraps at the control's width.
    void EnsureLayoutWidth() const;

    // The first position of every visual line, in order, starting with 0. By default the
    // document's own layout at the control's width, laid out now even while hidden.
    virtual std::vector<int> LineStarts() const;
    // For derived editors: reports a change that touches protected text unless streaming; true
    // when the notice went out.
    bool NotifyProtected(int position, int length);

private:
    // Applies the effective zoom: layout width, scroll ranges, a full repaint.
    void ApplyZoom();
    // Hands a mouse event to the editor's handler with its point mapped back to unzoomed text.
    template <typename Handler>
    void ForwardZoomedMouse(QMouseEvent* event, Handler handler);
    void AdjustZoomedScrollBars();
    void RepaintWhenZoomed();
    // Repaints the lines an edit changed, with a line's height more above and below them.
    void RepaintChangedLines(int position, int added);
    // Left or Right (Shift: extending the selection) past one visible character; false for any
    // other key, which the editor then handles.
    bool MoveOverHiddenText(const QKeyEvent* event);

    bool m_bStreaming = false;
    double m_dZoom = 1.0;
    bool m_bZoomIgnored = false;
};
