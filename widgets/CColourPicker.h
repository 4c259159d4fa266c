#pragma once

// CColourPicker: a button that shows a colour and opens CColourPopup, a borderless grid of 40
// named colours with an optional "Automatic" box above and a "More Colours..." box below that
// opens the colour dialog. Used by the rich-text editor's toolbar.

#include <QPushButton>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

using COLORREF = std::uint32_t; // 0x00BBGGRR

// The automatic colour.
inline constexpr COLORREF CLR_DEFAULT = 0xFF000000u;

// Notification codes the popup sends to the picker and the picker to its parent.
inline constexpr int CPN_SELCHANGE = 2025;
inline constexpr int CPN_DROPDOWN = 2026;
inline constexpr int CPN_CLOSEUP = 2027;
inline constexpr int CPN_SELENDOK = 2028;
inline constexpr int CPN_SELENDCANCEL = 2029;

struct ColourTableEntry
{
    COLORREF colour;
    const char* name; // the tooltip text
};

// The popup's 40 colours, row by row, 8 a row.
const std::array<ColourTableEntry, 40>& ColourTable();

inline constexpr COLORREF ColourRef(int r, int g, int b)
{
    return COLORREF(r & 0xFF) | (COLORREF(g & 0xFF) << 8) | (COLORREF(b & 0xFF) << 16);
}
// COLORREF to a colour (the automatic colour gives an invalid QColor) and back (invalid: automatic).
QColor ColourFromRef(COLORREF colour);
COLORREF ColourToRef(const QColor& colour);

class CColourPicker;

class CColourPopup : public QWidget
{
    Q_OBJECT
public:
    // Items: 0..39 the grid, these three otherwise.
    static constexpr int kItemNone = -1;
    static constexpr int kItemCustom = -2;
    static constexpr int kItemDefault = -3;
    static constexpr int kNumColours = 40;
    static constexpr int kNumColumns = 8;

    // Builds and shows the popup at the screen point, owned by the picker (may be null in tests);
    // it deletes itself when it ends. An empty text leaves its box out.
    CColourPopup(const QPoint& at, COLORREF initial, CColourPicker* picker, const QString& defaultText,
                 const QString& customText);
    ~CColourPopup() override;

    // The item of the initial colour: the default box for the automatic colour (when there is
    // one), else the first cell of that colour, else the custom box, else none.
    static int FindInitialItem(COLORREF colour, bool hasDefault, bool hasCustom);
    // The item an arrow key moves the hot item to (Qt key code); the item itself for other keys.
    static int NextItem(int current, int key, bool hasDefault, bool hasCustom);
    // The popup's screen rectangle kept on the screen: moved left or right into it, and above
    // the picker when its bottom passes the screen.
    static QRect KeepOnScreen(QRect popup, const QRect& pickerOnScreen, const QRect& screen);

    // The rectangle of an item in client coordinates; empty for none.
    QRect ItemRect(int item) const;
    // The item under a client point; kItemNone when none.
    int ItemAt(const QPoint& point) const;
    int CurrentItem() const { return m_nCurrentSel; }
    int ChosenItem() const { return m_nChosenColourSel; }
    COLORREF CurrentColour() const { return m_crColour; }
    // Makes an item hot (redraw, CPN_SELCHANGE to the picker when it changed).
    void ChangeSelection(int item);
    // Ends the popup with CPN_SELENDOK or CPN_SELENDCANCEL; OK on the custom box runs the colour
    // dialog first (its cancel turns the ending into a cancel).
    void EndSelection(int code);

    // Replaces the system colour dialog (tests): returns the chosen colour, nothing on cancel.
    static void SetColourDialogHook(std::function<std::optional<COLORREF>(COLORREF initial)> hook);

signals:
    // To the picker: a notification code with its colour.
    void notify(int code, COLORREF colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Each cell's tooltip is its colour's name.
    bool event(QEvent* event) override;

private:
    void SetWindowSize(const QPoint& at);
    COLORREF ItemColour(int item) const;

    int m_nNumColours = kNumColours;
    int m_nNumColumns = kNumColumns;
    int m_nNumRows = 5;
    int m_nBoxSize = 18;
    int m_nMargin = 2;
    int m_nCurrentSel = kItemNone;
    int m_nChosenColourSel = kItemNone;
    QString m_strDefaultText;
    QString m_strCustomText;
    QRect m_rcCustomText;
    QRect m_rcDefaultText;
    QRect m_rcWindow;
    COLORREF m_crInitialColour = 0;
    COLORREF m_crColour = 0;
    CColourPicker* m_pParent = nullptr;
    bool m_bChildWindowVisible = false;
    bool m_bEnded = false;
    int m_nGridTop = 0; // the default box's shift of the grid
};

class CColourPicker : public QPushButton
{
    Q_OBJECT
public:
    explicit CColourPicker(QWidget* parent = nullptr);
    // An open popup goes first, without reporting.
    ~CColourPicker() override;

    // The colour: the text colour in mode 1, otherwise the background colour.
    COLORREF GetColour() const;
    void SetColour(COLORREF colour);
    void SetBkColour(COLORREF colour);
    void SetTextColour(COLORREF colour);
    void SetDefaultText(const QString& text);
    // A null string means no custom box.
    void SetCustomText(const QString& text);
    void SetTrackSelection(bool track) { m_bTrackSelection = track; }
    bool GetTrackSelection() const { return m_bTrackSelection; }
    void SetSelectionMode(int mode) { m_nSelectionMode = mode; }
    // True while the popup is open.
    bool IsActive() const { return m_bActive; }
    // The open popup; null when none.
    CColourPopup* Popup() const { return m_pPopup; }
    // Opens the popup below the picker (what a click does); the popup.
    CColourPopup* OpenPopup();

    // The smallest size that holds the drop-down arrow twice.
    QSize minimumSizeHint() const override;

    bool m_bActive = false;
    bool m_bTrackSelection = false;
    COLORREF m_crColourBk;
    COLORREF m_crColourText;
    int m_nSelectionMode = 2;
    QString m_strDefaultText;
    QString m_strCustomText;

signals:
    // To the parent: a notification code with the colour (the control id is the object name).
    void notify(int code, COLORREF colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnPopupNotify(int code, COLORREF colour);
    QRect ArrowRect() const;

    CColourPopup* m_pPopup = nullptr;
};
