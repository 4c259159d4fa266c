#pragma once

// The program's property grid: a two-column tree (name, value) with a description strip below,
// carrying CMFCPropertyGridPropertyX rows. Groups nest and expand; value rows are text, boolean,
// integer, option lists (drop-down only or free text), fonts (a LOGFONT and a COLORREF colour),
// colours (any RGB, through a colour chooser) and file paths (a text with a button that opens
// the open-file dialog). Values are shown as text; the current row gets the one in-place editor,
// named "prop_<data id>". A committed edit that changes a row's value emits propertyChanged once; an
// unchanged value emits nothing.

#include "platform/LogFont.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class CMFCPropertyGridCtrlX;
class CPaintLockSet;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

using COLORREF = std::uint32_t; // 0x00BBGGRR

// The grid's one number reader: leading blanks, an optional sign, digits, one decimal comma and
// digits; reading stops at any other character (a "." included). 0 when no digit is read.
double GridTextToNumber(const QString& text);
// The reader's value as an int: truncated toward zero, clamped to the int range.
int GridTextToInt(const QString& text);

// A value as text by the conversion rules of the grid's values: empty for an empty value, texts
// as they stand (quotes of both kinds included), booleans "True"/"False", numbers in the C
// locale. Throws CVariantConversionError for a value that has no text form (lists, maps,
// pictures …).
class CVariantConversionError : public std::runtime_error
{
public:
    explicit CVariantConversionError(const char* typeName);
};
QString VariantToString(const QVariant& value);

// COLORREF and QColor.
QColor ColorRefToQColor(COLORREF color);
COLORREF QColorToColorRef(const QColor& color);
// A QFont of a LOGFONT (height read at 96 dpi: −height pixels, or height points when positive).
QFont LogFontToQFont(const CLogFont& lf);
// The LOGFONT of a chosen font over the old one: height −round(pt × 96 / 72), weight 700 for
// bold and 400 otherwise, italic, underline, strike-out and face name; every other number kept.
CLogFont QFontToLogFont(const QFont& font, const CLogFont& base);
// The 16 preset colours of the font dialog (COLORREF) with their Hungarian names, in order.
struct CPresetColor
{
    COLORREF color;
    const char16_t* name;
};
const std::vector<CPresetColor>& FontDialogPresetColors();
// A 12×12 swatch of the colour in a black frame (the rows' and the font dialog's colour icons).
QIcon GridColorIcon(COLORREF color);

// The open-file dialog of a file row (no filter, no default extension); the chosen path, or an
// empty text when cancelled. Tests put a chooser in its place (an empty function restores it).
QString RunPropertyFileDialog(QWidget* parent, const QString& current);
void SetPropertyFileChooser(std::function<QString(QWidget* parent, const QString& current)> chooser);

// The font dialog of a font row: a font chooser and the 16 preset colours ("Szín"); true and the
// new values when the user accepts (the colour keeps its old value when it is not a preset).
bool RunPropertyFontDialog(QWidget* parent, CLogFont& lf, COLORREF& color);
// The colour chooser of a colour row (any RGB); true and the chosen colour when the user accepts.
bool RunPropertyColorDialog(QWidget* parent, COLORREF& color);

class CMFCPropertyGridPropertyX
{
public:
    enum Kind : int
    {
        kGroup = 0,
        kText = 1,
        kBool = 2,
        kInt = 3,
        kFont = 4,
        kColor = 5,
        kFile = 6, // a path as text; the editor's "…" button opens the open-file dialog
    };

    // A group row; valueList marks a group whose sub-items form a value list (kept, unused).
    explicit CMFCPropertyGridPropertyX(const QString& groupName, std::uintptr_t data = 0, bool valueList = false);
    // A value row: the variant's type decides the kind (bool → boolean, int → integer, anything
    // else → text).
    CMFCPropertyGridPropertyX(const QString& name, const QVariant& value, const QString& description = {},
                              std::uintptr_t data = 0);
    // Frees the sub-items.
    virtual ~CMFCPropertyGridPropertyX();
    CMFCPropertyGridPropertyX(const CMFCPropertyGridPropertyX&) = delete;
    CMFCPropertyGridPropertyX& operator=(const CMFCPropertyGridPropertyX&) = delete;

    // A font row (font dialog with the preset colours) and a colour row (colour chooser); owned
    // by the caller until added.
    static CMFCPropertyGridPropertyX* NewFont(const QString& name, const CLogFont& lf, COLORREF color,
                                              const QString& description = {}, std::uintptr_t data = 0);
    static CMFCPropertyGridPropertyX* NewColor(const QString& name, COLORREF color,
                                               const QString& description = {}, std::uintptr_t data = 0);
    static CMFCPropertyGridPropertyX* NewFile(const QString& name, const QString& path,
                                              const QString& description = {}, std::uintptr_t data = 0);

    Kind GetKind() const { return m_eKind; }
    bool IsGroup() const { return m_eKind == kGroup; }
    const QString& GetName() const { return m_strName; }
    const QString& GetDescription() const { return m_strDescription; }
    void SetDescription(const QString& text) { m_strDescription = text; }
    std::uintptr_t GetData() const { return m_dwData; }
    void SetData(std::uintptr_t data) { m_dwData = data; }

    // The value (QString, bool or int; for fonts and colours the colour as an int).
    const QVariant& GetValue() const { return m_value; }
    // The value as it was last set from the program (not by an edit).
    const QVariant& GetOriginalValue() const { return m_original; }
    // Sets the value from the program (the editor follows; no signal).
    void SetValue(const QVariant& value);
    void SetOriginalValue(const QVariant& value);
    // True when the value (for a font row also the font) differs from the original one; groups
    // never are.
    bool IsModified() const;
    // The value becomes the original (after the owner took it) / the original comes back.
    void CommitModifiedValue();
    void ResetOriginalValue();
    // The shown text: the text, the grid's yes/no labels for booleans, the number, the font's
    // face and size, the colour as "RGB(r, g, b)".
    QString FormatProperty() const;
    // Converts an edited text to the value: integers read with GridTextToInt (a non-number gives
    // 0) and keep their type; booleans accept the grid's labels (and "true"/"false"); texts are
    // taken as they are. True.
    virtual bool TextToVar(const QString& text);

    // Font and colour rows.
    const CLogFont& GetLogFont() const { return m_lf; }
    COLORREF GetColor() const { return m_color; }
    void SetLogFont(const CLogFont& lf);
    void SetColor(COLORREF color);

    // Options (the drop-down list). With AllowEdit false only the options can be chosen.
    void AddOption(const QString& option, bool insertUnique = true);
    void RemoveAllOptions();
    int GetOptionCount() const { return int(m_options.size()); }
    QString GetOption(int index) const { return m_options.value(index); }
    const QStringList& Options() const { return m_options; }
    // Free text (true, the default) or read-only / list-only rows.
    void AllowEdit(bool allow = true);
    bool IsAllowEdit() const { return m_bAllowEdit; }
    void Enable(bool enable = true);
    bool IsEnabled() const { return m_bEnabled; }

    // Sub-items (owned); the row's parent.
    bool AddSubItem(CMFCPropertyGridPropertyX* item);
    int GetSubItemsCount() const { return int(m_subItems.size()); }
    CMFCPropertyGridPropertyX* GetSubItem(int index) const;
    CMFCPropertyGridPropertyX* GetParent() const { return m_pParent; }
    // The row or a descendant with the data id; null.
    CMFCPropertyGridPropertyX* FindSubItemByData(std::uintptr_t data);
    void Expand(bool expand = true);
    bool IsExpanded() const { return m_bExpanded; }

    // The grid the row is shown in; null before it is added.
    CMFCPropertyGridCtrlX* GetOwner() const { return m_pOwner; }

private:
    friend class CMFCPropertyGridCtrlX;
    CMFCPropertyGridPropertyX() = default;
    void SyncEditor();

    Kind m_eKind = kText;
    QString m_strName;
    QString m_strDescription;
    std::uintptr_t m_dwData = 0;
    QVariant m_value;
    QVariant m_original;
    CLogFont m_lf;
    CLogFont m_originalLf;
    COLORREF m_color = 0;
    QStringList m_options;
    bool m_bAllowEdit = true;
    bool m_bEnabled = true;
    bool m_bExpanded = true;
    bool m_bValueList = false;
    std::vector<CMFCPropertyGridPropertyX*> m_subItems; // owned
    CMFCPropertyGridPropertyX* m_pParent = nullptr;
    CMFCPropertyGridCtrlX* m_pOwner = nullptr;
    QTreeWidgetItem* m_pItem = nullptr; // owned by the tree
    QPointer<QWidget> m_pEditor;        // the open editor (current row only); owned by the view
};

class CMFCPropertyGridCtrlX : public QWidget
{
    Q_OBJECT
    friend class CMFCPropertyGridPropertyX;
public:
    explicit CMFCPropertyGridCtrlX(QWidget* parent = nullptr);
    ~CMFCPropertyGridCtrlX() override;

    // Starts the grid afresh: header captions "Property" and "Value" (100 pixels each), the
    // changed and column-resized flags cleared. The frame's panes set their own captions after.
    void Init();
    // Set by every committed change of a row's value; cleared by Init and SetChanged(false).
    bool IsChanged() const { return m_bChanged; }
    void SetChanged(bool changed) { m_bChanged = changed; }

    // Adds a top-level row (the grid owns it from now on); its index, −1 for null.
    int AddProperty(CMFCPropertyGridPropertyX* property, bool redraw = true, bool adjustLayout = true);
    // Removes every row. Rows removed while a change is being reported are freed after the
    // report (the reported row stays valid for the handler).
    void RemoveAll();
    int GetPropertyCount() const { return int(m_props.size()); }
    CMFCPropertyGridPropertyX* GetProperty(int index) const;
    // The first row (top level, and with searchSub the sub-items too) carrying the data id; null.
    CMFCPropertyGridPropertyX* FindItemByData(std::uintptr_t data, bool searchSub = true) const;
    // The current row; null when none.
    CMFCPropertyGridPropertyX* GetCurrentProperty() const;
    void SetCurrentProperty(CMFCPropertyGridPropertyX* property);
    // The open editor of a row ("prop_<id>"); null when the row is not being edited.
    QWidget* EditorOf(const CMFCPropertyGridPropertyX* property) const;
    // Makes the row current and opens its editor; the editor, null for groups and foreign rows.
    QWidget* EditProperty(CMFCPropertyGridPropertyX* property);

    // A read-only grid shows its values and takes no change: texts can be selected and copied,
    // no other editor works, and every commit below is refused. Off at construction.
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return m_bReadOnly; }

    // Commits a text edit of a row: TextToVar, then propertyChanged when the value changed.
    // True when it changed. Used by the editors and by callers that edit without them; refused
    // for a disabled row and in a read-only grid (as are the font and colour commits).
    bool CommitText(CMFCPropertyGridPropertyX* property, const QString& text);
    // Commits a font row's new font and colour; true when either changed.
    bool CommitFont(CMFCPropertyGridPropertyX* property, const CLogFont& lf, COLORREF color);
    bool CommitColor(CMFCPropertyGridPropertyX* property, COLORREF color);

    // The column captions of the header; shown (the default: "Tulajdonság" / "Érték") or hidden.
    void EnableHeaderCtrl(bool enable = true, const QString& nameColumn = DefaultNameCaption(),
                          const QString& valueColumn = DefaultValueCaption());
    static QString DefaultNameCaption();
    static QString DefaultValueCaption();
    // The texts shown and accepted for boolean rows ("Igaz" / "Hamis" by default); existing rows
    // and an open editor follow at once.
    void SetBoolLabels(const QString& trueLabel, const QString& falseLabel);
    const QString& TrueLabel() const { return m_strTrue; }
    const QString& FalseLabel() const { return m_strFalse; }
    // Values that differ from their original are shown bold while marking is on (off by default).
    void MarkModifiedProperties(bool mark = true, bool redraw = true);
    bool IsMarkModifiedProperties() const { return m_bMarkModified; }
    // Every row's value becomes its original (bold marks go) / every original comes back.
    void CommitModifiedValues();
    void ResetOriginalValues();

    // Painting locks: while locked the grid neither paints nor lays out (nesting counted).
    void LockPaint();
    void UnlockPaint();
    bool IsPaintLocked() const;
    // The lock set the grid consults (the frame may put more windows into it).
    CPaintLockSet& PaintLocks() { return *m_pLocks; }

    // Commits the open editor's text as leaving it would (nothing without an open editor).
    void EndEditItem();

    // The description strip below the rows; on at construction.
    void EnableDescriptionArea(bool enable = true);
    bool IsDescriptionAreaEnabled() const { return m_bDescriptionArea; }
    // The name column's width. Set from the program it is not counted as the user's.
    int GetLeftColumnWidth() const;
    void SetLeftColumnWidth(int width);
    // Set once the user dragged the column's edge or a stored width was restored.
    bool IsColumnResizedByUser() const { return m_bColumnResized; }
    // Restores the name column's width from "LeftColumnWidth" of the profile section: a value
    // above 0 (and not beyond any screen) is used and counts as the user's. True.
    bool LoadState(const QString& section);
    // Writes "LeftColumnWidth" when the user set the width; true when nothing had to be
    // written, else whether it was written.
    bool SaveState(const QString& section);
    // The height the grid needs to show every expanded row without scrolling.
    int RowsHeight() const;

    // The tree widget (tests and the frame's layout).
    QTreeWidget* Tree() const { return m_pTree; }
    QLabel* DescriptionStrip() const { return m_pDescription; }

signals:
    // One report per committed change of a row's value.
    void propertyChanged(CMFCPropertyGridPropertyX* property);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Without a width set by the user the name column takes half the width; a user's width stays.
    void resizeEvent(QResizeEvent* event) override;

private:
    void InsertRow(CMFCPropertyGridPropertyX* property, QTreeWidgetItem* parentItem);
    QWidget* MakeEditor(CMFCPropertyGridPropertyX* property);
    void RebuildEditor(CMFCPropertyGridPropertyX* property);
    QWidget* OpenEditor(CMFCPropertyGridPropertyX* property);
    // OpenEditor, then the focus to the editor; null when it cannot take the focus.
    QWidget* FocusEditor(CMFCPropertyGridPropertyX* property);
    void CloseEditor(CMFCPropertyGridPropertyX* property);
    CMFCPropertyGridPropertyX* RowOf(QTreeWidgetItem* item) const;
    void ShowDescription(CMFCPropertyGridPropertyX* property);
    void Report(CMFCPropertyGridPropertyX* property);
    void FreePending();
    void OpenFontDialog(CMFCPropertyGridPropertyX* property);
    void OpenColorDialog(CMFCPropertyGridPropertyX* property);
    void OpenFileDialog(CMFCPropertyGridPropertyX* property);
    // Every row (sub-items included), depth first.
    std::vector<CMFCPropertyGridPropertyX*> AllRows() const;

    QTreeWidget* m_pTree = nullptr;
    QLabel* m_pDescription = nullptr;
    std::vector<CMFCPropertyGridPropertyX*> m_props;   // owned
    std::vector<CMFCPropertyGridPropertyX*> m_pending; // removed during a report; freed after it
    int m_nReporting = 0;
    int m_nPaintLocks = 0;
    bool m_bDescriptionArea = true;
    bool m_bColumnResized = false;
    bool m_bHeaderPressed = false; // a mouse button is down on the header
    std::unique_ptr<CPaintLockSet> m_pLocks;
    QString m_strTrue;
    QString m_strFalse;
    bool m_bMarkModified = false;
    bool m_bChanged = false;
    bool m_bReadOnly = false;
    bool m_bForwardingKey = false; // a key typed on the tree is being handed to the row's editor
};

// Locks the grid's painting for a scope (null grid: nothing).
class CGridPaintLock
{
public:
    explicit CGridPaintLock(CMFCPropertyGridCtrlX* grid) : m_grid(grid)
    {
        if (m_grid)
            m_grid->LockPaint();
    }
    ~CGridPaintLock()
    {
        if (m_grid)
            m_grid->UnlockPaint();
    }
    CGridPaintLock(const CGridPaintLock&) = delete;
    CGridPaintLock& operator=(const CGridPaintLock&) = delete;

private:
    CMFCPropertyGridCtrlX* m_grid;
};
