#pragma once

// CVyxEditRichCtrl: the rich in-place editor the multi-line text fields ("Multiline", the
// activity name) open over a whole chain of lines. It reports changes to its field when the field
// asks for it, hands Tab, Enter and Escape to the page window, moves the caret itself (the same
// rule as CColorEdit, but Shift extends from the selection's anchor), pastes plain text only and
// has an edit menu with a font dialog. A field may give it a fit check: a key, paste, removal,
// cut or undo whose resulting text the check refuses is not taken (a beep; text and caret stay).
//
// Line layout: the field gives the line pitch (a fixed line height for every paragraph), the
// first line's indent and a top margin, all already at the zoom; the editor does no zooming of
// its own. Its visual lines come from the document layout, or from a replaceable line model
// (tests use a fixed-width one).

#include "widgets/CBaseRichEditCtrl.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CVyxCtrlEdit;
class IEditLineModel;
class IPageWindow;
class QInputMethodEvent;
class QKeyEvent;
class QMenu;
class QTextDocument;

class CVyxEditRichCtrl : public CBaseRichEditCtrl
{
    Q_OBJECT
public:
    // Style bits (the window style numbers the fields use).
    enum : std::uint32_t
    {
        kRichCenter = 0x1,
        kRichRight = 0x2,
        kRichMultiline = 0x4,
        kRichReadOnly = 0x800,
        kRichWantReturn = 0x1000,
        kRichVScroll = 0x00200000,
        kRichBorder = 0x00800000,
        kRichVisible = 0x10000000,
    };
    // Menu commands.
    enum : int
    {
        kRichCmdFont = 32857,
        kRichCmdUndo = 199,
        kRichCmdCut = 768,
        kRichCmdCopy = 769,
        kRichCmdPaste = 770,
        kRichCmdClear = 771,
        kRichCmdSelectAll = 57642,
    };
    // The largest font size the font command lets through, in points.
    static constexpr int kRichMaxFontPoints = 20;

    // owner: the field that opens the editor (not owned; may be null).
    explicit CVyxEditRichCtrl(CVyxCtrlEdit* owner);
    ~CVyxEditRichCtrl() override;

    // Creates the window in the parent: the style bits, the geometry, object name = the id.
    // False without a parent.
    bool Create(std::uint32_t style, const QRect& rect, QWidget* parent, int id);
    std::uint32_t Style() const { return m_style; }
    // The background (COLORREF 0x00BBGGRR).
    void SetBackgroundColor(std::uint32_t colorref);

    CVyxCtrlEdit* Owner() const { return m_owner; }
    // The field lets go of the editor (before it closes it): no more calls to it, its fit check too.
    void DetachOwner()
    {
        m_owner = nullptr;
        m_fits = nullptr;
    }
    // The check every change by the user must pass (typing, pasting, deleting, cutting, undoing):
    // it gets the whole text as it would be after the change and returns false to refuse it.
    // Null: everything is taken.
    void SetFitCheck(std::function<bool(const QString& after)> fits) { m_fits = std::move(fits); }
    // True when the fit check (if any) takes the text.
    bool Fits(const QString& text) const { return !m_fits || m_fits(text); }
    // Change reports to the owner are off until the owner switches them on.
    void SetChangeNotify(bool on) { m_changeNotify = on; }
    bool ChangeNotify() const { return m_changeNotify; }

    // ---- text and selection
    QString Text() const { return toPlainText(); }
    void SetText(const QString& text);
    // end −1: to the end; start −1: no selection (the caret stays where it is).
    void SetSel(int start, int end);
    int SelStart() const;
    int SelEnd() const;
    // The selection's anchor and active end.
    int SelAnchor() const;
    int SelActive() const;

    // ---- line layout (values in pixels, already at the zoom)
    // Fixed line height for every paragraph (0: the font's own), the first line's indent (the
    // first paragraph only) and the top margin. Kept for paragraphs typed later.
    void SetLineLayout(int pitch, int firstLineIndent, int topMargin);
    int LinePitch() const { return m_pitch; }
    int FirstLineIndent() const { return m_firstIndent; }
    int TopMargin() const { return m_topMargin; }
    // The visual lines: by the line model when one is set, else by the document's own layout.
    void SetLineModel(std::shared_ptr<IEditLineModel> model);
    QString Line(int line) const;  // without its paragraph break
    int ClientWidth() const;

    // ---- keys, menu, commands (also what the event handlers run)
    // The editor's own key rule; true when the key was used up.
    bool HandleKey(int key, Qt::KeyboardModifiers modifiers);
    // The edit menu for the current state (not shown); items named by their command ids.
    std::unique_ptr<QMenu> BuildContextMenu();
    // A menu command; false when not handled (an unknown id, or the font dialog cancelled).
    bool RunCommand(int commandId);

    // The font chooser of the font command: true and the font when accepted. Tests replace it;
    // the default is QFontDialog.
    static std::function<bool(QFont& font, QWidget* parent)> s_fontChooser;

signals:
    // A report of a change went to the owner.
    void changeReported();

protected:
    // The line model's lines when one is set, else the document's (LineCount, LineIndex, ...).
    std::vector<int> LineStarts() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void OnChange();
    void ApplyLineLayout();
    // The paragraphs' pitch and the first line's indent on the given document.
    void ApplyLineLayout(QTextDocument* doc);
    // True when the fit check (if any) takes the selection replaced by the text (a paragraph
    // break for each '\n').
    bool FitsReplacingSelection(const QString& text) const;
    // True when the fit check takes the text with the characters [from, to) removed.
    bool FitsRemoving(int from, int to) const;
    // True when the fit check takes the text a key of the default processing leaves (the key is
    // tried on a copy of the text and the selection).
    bool FitsAfterKey(const QKeyEvent& event) const;
    // Undo or redo; when the text it leaves does not fit, the step is taken back and the caret
    // and selection put back. False when taken back.
    bool UndoRedoFitting(bool redoStep);
    // Removes the selection (with toClipboard, cuts it) when the rest fits; else a beep and
    // nothing changes. False when refused.
    bool RemoveSelectionFitting(bool toClipboard);
    IPageWindow* PageWindow() const;

    CVyxCtrlEdit* m_owner;
    std::uint32_t m_style = 0;
    bool m_changeNotify = false;
    bool m_inLayout = false;
    bool m_settingText = false;
    int m_pitch = 0;
    int m_firstIndent = 0;
    int m_topMargin = 0;
    std::shared_ptr<IEditLineModel> m_lineModel;
    std::function<bool(const QString&)> m_fits;
};
