#pragma once

// CVyxCtrlCombo: the field whose value is picked from a list (32841). It shows its value as text,
// on one line or one character per cell; a click in filling mode opens a drop-down list
// (CInPlaceCombo) over it, filled from the control's own list text or the built-in language list,
// and the item the user chooses becomes the value.

#include "controls/VyxCtrlTypes.h"

#include <QComboBox>
#include <QFont>
#include <QPointer>
#include <QStringList>

class CVyxCtrlCombo;

// The open list of a combo field: a combo box named by the control id. Tab and Enter end the
// edit through the page window (Tab then moves on); the box is freed later, never inside its own
// key handler.
class CInPlaceCombo : public QComboBox
{
    Q_OBJECT
public:
    CInPlaceCombo(CVyxCtrlCombo* owner, QWidget* parent);

    CVyxCtrlCombo* Owner() const { return m_pOwner; }
    // The control is going away: the box no longer reaches it.
    void DetachOwner() { m_pOwner = nullptr; }

protected:
    // Tab reaches the box before the focus chain does: the box ends the edit and the page moves on.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Return in the dropped-down list take the highlighted item and end the edit too.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Ends the edit for Tab, Shift+Tab, Return or Enter; false for every other key.
    bool EndEditByKey(int key);

    CVyxCtrlCombo* m_pOwner;
};

enum ComboDrawType : int
{
    kComboDrawNormal = 0,     // "Normal"
    kComboDrawStructured = 1, // "Structured": one character per cell
};

enum ComboSubType : int
{
    kComboStandard = 0, // "Standard": the items of the list text
    kComboLanguage = 1, // "Language": the built-in language names
};

// The name tables: value to name gives the empty text for an unknown value; name to value
// fails for an unknown name.
const QString& ComboDrawTypeToName(int value);
bool NameToComboDrawType(const QString& name, int& value);
const QString& ComboSubTypeToName(int value);
bool NameToComboSubType(const QString& name, int& value);
// The 24 built-in language names in list order.
const QStringList& LanguageNames();
// The items of a list text: trailing bars dropped, then the pieces between bars in order, not
// trimmed; an empty text or one of bars only gives one empty item.
QStringList SplitComboTextList(const QString& textList);
// The cells of the Structured style over [left, left + width): cell i starts at
// left + round(w × i + 0.5) and is round(w + 0.5) wide, w = width / n (halves away from zero).
void ComboStructuredCell(int left, int width, int n, int i, int& cellLeft, int& cellRight);
// The n characters the cells show: the text padded on the left with blanks, cut after n; empty
// for n <= 0.
QString ComboStructuredText(const QString& text, int n);

class CVyxCtrlCombo : public CVyxCtrlTextValue
{
public:
    // Grid property ids of the combo.
    enum : int
    {
        kPropDefault = 46,
        kPropTextList = 47,
        kPropFont = 48,
        kPropHAlign = 49,
        kPropVAlign = 50,
        kPropSubType = 51,
        kPropDrawType = 52,
        kPropTextLength = 53,
        kPropCopyHeader = 54,
        kPropCopyControl = 55,
    };

    CVyxCtrlCombo(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id, int tabIndex);
    // Every member but the open list; registered with the page.
    CVyxCtrlCombo(const CVyxCtrlCombo& source, CDocPageSettings* page);
    // Closes an open list.
    ~CVyxCtrlCombo() override;

    // ---- values and XML (VyxCtrlCombo.cpp)
    // The filing element: with `all` an empty element (none for attribute bindings or without a
    // name); otherwise the value as text when required, non-empty or marked (a company request
    // leaves an empty one out).
    XMLNode* BuildXML(XMLTree& tree, CKvrNode* context, bool all) override;
    // The value from the element's text (empty when it has none).
    void SetFromXML(XMLTree& tree, XMLNode* element) override;
    // "Default", "TextList", "Caption", "Font", "Alignment", "States", "CopyControl" after the
    // common part.
    XMLNode* WriteDefinition() override;
    // Reads them back (missing elements keep their members), fixes TextLength up, registers.
    void ReadDefinition(const XMLNode* element) override;
    // The base element and a "Value" child with the value.
    XMLNode* WriteData() override;
    // A first child "Value" sets the value: its text, or empty when it has none.
    void ReadData(const XMLNode* element) override;
    // The base's, then the other control's value.
    void CopyData(const CVyxCtrl& source) override;
    void ClearValue() override;
    QString GetFullValue() const override { return m_strValue; }
    // SetValue, then the page is marked modified; true.
    bool SetFullValue(const QString& text) override;
    bool GetXmlText(QString& text) const override;
    void ModifySummary(CVyxCtrl*, double) override {}
    void ValidateReferences() override {}

    // ---- the open list (VyxCtrlCombo.cpp)
    // Opens the list; false when one is open, in designer mode, read-only or not editable.
    bool OnClicked() override;
    // Activation opens the list (false when refused); deactivation ends the edit.
    bool SetActive(bool active) override;
    // Closes the open list and rebuilds the structure-tree label that shows this value.
    void EndEdit();
    void SetZoom(double zoom) override;
    // A given font becomes m_lf; the open list takes the font at the text size and zoom.
    void SetEditFont(const CLogFont* font);
    // The user chose an item in the open list: it becomes the value of the control with the
    // list's id on the page window, and the page is marked modified.
    void OnListActivated(int index);
    // The open list; null when none.
    CInPlaceCombo* InPlaceCombo() const { return m_pInPlaceCombo.data(); }
    // The items the list offers for the SubType.
    QStringList ListItems() const;
    // The open list's window rectangle: the control widened by the scroll bar and the edges.
    CVyxRect ListRect() const;
    // The list's font: m_lf at the page's text size × zoom, normal weight.
    QFont ListFont() const;

    // ---- drawing and designer (VyxCtrlComboDraw.cpp)
    void Draw(QPainter& painter, bool showTabNumbers, int outputKind) override;
    void FillPropertyGrid(CMFCPropertyGridCtrlX* grid) override;
    void OnTypePropertyChanged(CMFCPropertyGridPropertyX* property, bool refresh) override;
    void CommitProperties(CMFCPropertyGridCtrlX* grid) override;

    // ---- data
    QString m_strTextList;
    int m_nTextLength = 0;
    int m_eDrawType = kComboDrawNormal;
    int m_eSubType = kComboStandard;
    int m_nTreeLabelOwner = 0;
    QFont m_editFont;

private:
    void ApplyListGeometry();

    // The open list, owned while open; a page window destroyed first takes it with it.
    QPointer<CInPlaceCombo> m_pInPlaceCombo;
};
