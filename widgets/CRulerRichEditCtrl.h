#pragma once

// CRulerRichEditCtrl: a rich-text editing window made of a formatting toolbar (CRRECToolbar), a
// ruler with draggable tab stops (CRRECRuler) and the rich edit (CRulerRichEdit). The parts are
// named by their ids: toolbar "10", ruler "11", edit "12". Lengths on the ruler are pixels of
// the screen; the paragraph's tab stops and indents are kept in twips.

#include "widgets/CBaseRichEditCtrl.h"
#include "widgets/CColourPicker.h"

#include <QColor>
#include <QFont>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class CRRECRuler;
class CRRECToolbar;
class QTextCharFormat;

// The rich edit of the ruler editor: it wants every key, Tab included.
class CRulerRichEdit : public CBaseRichEditCtrl
{
    Q_OBJECT
public:
    explicit CRulerRichEdit(QWidget* parent = nullptr);

    // The space between the frame and the text (the formatting rectangle's inset).
    void SetTextMargins(int left, int top, int right, int bottom) { setViewportMargins(left, top, right, bottom); }

protected:
    void scrollContentsBy(int dx, int dy) override;
    // Esc stays in the editor: the dialog around it does not close on it.
    void keyPressEvent(QKeyEvent* event) override;

signals:
    // The text scrolled horizontally.
    void scrolledHorizontally();
};

class CRulerRichEditCtrl : public QWidget
{
    Q_OBJECT
public:
    // The editor's command ids, as the toolbar sends them.
    enum Command : int
    {
        kCmdFont = 20,
        kCmdColour = 21,
        kCmdBold = 22,
        kCmdItalic = 23,
        kCmdUnderline = 24,
        kCmdLeftAlign = 25,
        kCmdCenterAlign = 26,
        kCmdRightAlign = 27,
        kCmdIndent = 28,
        kCmdOutdent = 29,
        kCmdBullet = 30,
    };
    static constexpr int kTabCount = 32;
    static constexpr int kDefaultTabTwips = 640;
    static constexpr int kToolbarHeight = 28;
    static constexpr int kRulerHeight = 26;

    explicit CRulerRichEditCtrl(QWidget* parent = nullptr);
    ~CRulerRichEditCtrl() override;

    // Builds the window and its parts in the parent at the rectangle (object name: the id); false
    // when a part cannot be made.
    bool Create(const QRect& rect, QWidget* parent, int id);

    // Replaces the contents by RTF. The contents as RTF.
    void SetRTF(const QString& rtf);
    QString GetRTF() const;
    // The plain text (paragraphs separated by "\r\n").
    QString GetText() const;
    void SetText(const QString& text);

    void ShowToolbar(bool show = true);
    void ShowRuler(bool show = true);
    void SetReadOnly(bool readOnly = true);
    bool IsToolbarVisible() const { return m_bShowToolbar; }
    bool IsRulerVisible() const { return m_bShowRuler; }
    bool IsReadOnly() const { return m_bReadOnly; }

    CRulerRichEdit& GetRichEditCtrl() { return m_wndEdit; }
    CRRECToolbar* GetToolbar() const { return m_wndToolbar; }
    CRRECRuler* GetRuler() const { return m_wndRuler; }
    // The drag line shown while a tab stop moves; null when none.
    QWidget* TrackLine() const { return m_trackLine; }

    // Runs a command by its id (20 … 30); false for an unknown id.
    bool OnCommand(int id);
    virtual void DoFont();
    virtual void DoColor();
    virtual void DoBold();
    virtual void DoItalic();
    virtual void DoUnderline();
    virtual void DoLeftAlign();
    virtual void DoCenterAlign();
    virtual void DoRightAlign();
    virtual void DoIndent();
    virtual void DoOutdent();
    virtual void DoBullet();

    // The toolbar's font messages: face, size in points, colour (the automatic colour takes the
    // text back to the default colour).
    void SetCurrentFontName(const QString& name);
    void SetCurrentFontSize(int points);
    void SetCurrentFontColor(COLORREF colour);

    // The ruler's mouse report: 1 press, 2 move, 0 release, at a point of the ruler.
    void OnTrackRuler(int phase, const QPoint& point);
    // The rich edit's horizontal scroll position.
    int GetScrollPos() const;

    // The current paragraph's tab stops in twips, always kTabCount of them: a paragraph with fewer
    // goes on at the default spacing after its last.
    std::vector<int> GetParagraphTabs() const;
    // Sets the tab stops (twips) of the selected paragraphs.
    void SetParagraphTabs(const std::vector<int>& twips);
    // The current paragraph's start indent (first line) in twips.
    int GetStartIndent() const;
    // Reads the current paragraph's tab stops into the editor and the ruler (pixels).
    void UpdateTabStops();
    // Sets the toolbar's buttons and controls from the selection's formats.
    void UpdateToolbarButtons();

    // Twips to screen pixels (rounded half up, as the ruler counts) and back.
    int TwipsToPixels(int twips) const;
    int PixelsToTwips(int pixels) const;

    // Replace the font and colour dialogs of commands 20 and 21 (tests): the chosen font or colour,
    // nothing on cancel. An empty function restores the dialog.
    static void SetFontDialogHook(std::function<std::optional<QFont>(const QFont& initial)> hook);
    static void SetColourDialogHook(std::function<std::optional<QColor>(const QColor& initial)> hook);

    // Formatting: the selection's uniform character properties.
    struct SelectionFormat
    {
        bool faceUniform = false;
        QString face;
        bool sizeUniform = false;
        int sizeTwips = 0;
        bool colourUniform = false;
        COLORREF colour = 0;
        bool boldUniform = false, bold = false;
        bool italicUniform = false, italic = false;
        bool underlineUniform = false, underline = false;
    };
    SelectionFormat GetSelectionFormat() const;

    int m_nTrackPos = 0;
    std::vector<int> m_arrTabs;
    int m_nMargin = 0;
    int m_nPhysicalInch = 96;
    int m_nMovingTab = -1;
    int m_nGrabOffset = 0;
    bool m_bShowToolbar = true;
    bool m_bShowRuler = true;
    bool m_bReadOnly = false;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void LayoutParts();
    void SetMargins();
    void MergeSelectionFormat(const QTextCharFormat& format);
    void SetAlignment(Qt::Alignment alignment);
    void SetStartIndent(int twips);
    void OnEditNotify();
    int TrackLineTop() const;
    void MoveTrackLine();

    CRulerRichEdit m_wndEdit;
    CRRECToolbar* m_wndToolbar = nullptr;
    CRRECRuler* m_wndRuler = nullptr;
    QWidget* m_trackLine = nullptr;
    bool m_bCreated = false;
};
