// The standard-edit family's base: opening the in-place editor over the field (and along its
// chain), following the typing, ending the edit with the number rules and the summary, zoom and
// font; the lookup list beside the editor; the class of each text field of a working page.

#include "controls/VyxCtrlEditStd.h"

#include "config/CConfig.h"
#include "config/SqlWrapper.h"
#include "controls/IPageWindow.h"
#include "core/ThrownText.h"
#include "core/Trace.h"
#include "pages/FormGlobals.h"
#include "widgets/CMFCListCtrlX.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

namespace {

// SetLookupConfig stores the pointer here and LookupConfig falls back to ChecksConfig() while it
// is null. Nothing in this code deletes it, so whoever sets it has to keep the config alive for as
// long as lookups may run.
CConfig* g_stdEditLookupConfig = nullptr;
// True while an EndEdit cascade walks the chain: the fields it calls end only themselves.
bool g_bStdEditEndCascade = false;
// True while Edit opens a chain: the fields it calls open only their own editor.
bool g_bStdEditOpenWalk = false;

// Locks a widget against repainting for its lifetime.
class StdEditPaintLock
{
public:
    // m_was keeps the state found before the lock. In nested locks on one widget the inner one
    // finds updates already off, records false and leaves them off, so repainting starts again
    // only when the outermost lock ends.
    explicit StdEditPaintLock(QWidget* w) : m_w(w), m_was(w && w->updatesEnabled())
    {
        if (m_w)
            m_w->setUpdatesEnabled(false);
    }
    ~StdEditPaintLock()
    {
        if (m_w && m_was)
            m_w->setUpdatesEnabled(true);
    }
    StdEditPaintLock(const StdEditPaintLock&) = delete;
    StdEditPaintLock& operator=(const StdEditPaintLock&) = delete;

private:
    // A QPointer, because the widget may be destroyed while the lock is held. The destructor then
    // finds null and does nothing.
    QPointer<QWidget> m_w;
    bool m_was;
};

// Only carriage returns at the end go: "12\r\r" becomes "12", while one inside the text stays.
QString StdEditTrimCr(QString text)
{
    while (text.endsWith(u'\r'))
        text.chop(1);
    return text;
}

// The test looks at the part after the last colon, so a namespace prefix makes no difference:
// "a:Szövegesen" matches just as "Szövegesen" does. EndEdit uses it to leave such a summary
// field's editability alone.
bool StdEditIsSummaryInWords(const QString& xmlName)
{
    const qsizetype colon = xmlName.lastIndexOf(u':');
    return (colon < 0 ? xmlName : xmlName.mid(colon + 1)) == QStringLiteral("Szövegesen");
}

} // namespace

// ---- pure rules

namespace vyxstd {

// The rules run in a fixed order, and the first that applies decides: range, empty text, whole
// number, decimals. r.x is the parsed number in every case, even where r.value becomes the
// default.
NumberResult NormaliseNumber(const NumberInput& in)
{
    NumberResult r;
    r.x = vyxedit::ParseNumber(in.text);
    r.value = in.text;
    // Equal limits mean that there is no range. With limits 1 and 10, "25" gives the default as
    // value and numeric = false, while x stays 25. EndEdit then does not use x as the amount for
    // the summary but counts the field as filled or empty.
    if (in.minValue != in.maxValue && (r.x < in.minValue || r.x > in.maxValue)) {
        r.value = in.defaultValue;
        r.numeric = false;
        return r;
    }
    // Only an untouched or emptied field takes the default here. A typed "0" also parses to 0, but
    // its text is not empty, so it goes on to the formatting rules.
    if (r.x == 0 && in.text.isEmpty()) {
        r.value = in.defaultValue;
        return r;
    }
    if (in.decimals < 1) {
        if (in.subType == kEditZipCode || in.subType == kEditDistrict || in.subType == kEditTeaor)
            return r; // kept as typed
        // Without leading zeroes the text is written anew from the number. With them the typed
        // text itself is padded by the places still free: "123" in a field of length 5 asks for 2
        // more characters.
        if (in.leadingZeroes == kLzNone)
            r.value = vyxedit::FormatRounded(r.x);
        else
            r.value = vyxedit::Pad(in.text, in.leadingZeroes, in.textLength - int(in.text.size()));
        return r;
    }
    // The result has as many decimals as were typed, up to the field's limit. With decimals = 2,
    // "12,5" has one typed digit and keeps one, "12,345" has three and is formatted with two, and
    // "12" has no comma and gets none.
    const qsizetype comma = in.text.indexOf(u',');
    const int typed = comma < 0 ? 0 : int(in.text.size() - comma - 1);
    r.value = vyxedit::FormatFixed(r.x, std::min(in.decimals, typed));
    return r;
}

// The rule for a number still being typed. Below the range the text goes back to the default,
// above it the last character is dropped: with limits 1 and 99, "123" becomes "12". One call
// removes one character at most, which fits a check made after each key.
QString RangeCut(const QString& text, const QString& defaultValue, int minValue, int maxValue)
{
    if (minValue == maxValue)
        return text;
    const double x = vyxedit::ParseNumber(text);
    if (x < minValue)
        return defaultValue;
    if (x > maxValue)
        return text.left(std::max<qsizetype>(0, text.size() - 1));
    return text;
}

// Digits are cut off, not rounded. For "12,345" and 2 decimals the comma is at 2, so the first 2 +
// 2 + 1 = 5 characters stay: "12,34". A text of 5 characters or fewer would come back unchanged.
QString DecimalsCut(const QString& text, int decimals)
{
    if (decimals <= 0)
        return text;
    const qsizetype p = text.lastIndexOf(u',');
    if (p < 0 || text.size() <= p + decimals + 1)
        return text;
    return text.left(p + decimals + 1);
}

// The district is the second and third digit of a code that starts with 1: "1056" gives "05".
// Other codes, and those shorter than minLength, give an empty string, so a half-typed code names
// no district yet.
QString DistrictOf(const QString& code, int minLength)
{
    if (code.size() < minLength || !code.startsWith(u'1'))
        return {};
    return code.mid(1, 2);
}

// The first code is shortened against each of the others in turn. For "1011", "1012" and "1021"
// the prefix goes from "1011" to "101" and then to "10". A single code comes back whole, and an
// empty list gives an empty string.
QString CommonPrefix(const std::vector<QString>& codes)
{
    if (codes.empty())
        return {};
    QString prefix = codes.front();
    for (std::size_t i = 1; i < codes.size(); ++i) {
        qsizetype n = 0;
        const qsizetype m = std::min(prefix.size(), codes[i].size());
        while (n < m && prefix[n] == codes[i][n])
            ++n;
        prefix.truncate(n);
    }
    return prefix;
}

// A form without a country field, or with an empty one, counts as domestic, and value is not
// looked at when there is no field. The names are compared exactly, so another spelling or case is
// treated as foreign.
bool IsDomesticCountry(bool hasCountryField, const QString& value)
{
    return !hasCountryField || value.isEmpty() || value == QStringLiteral("HU") ||
           value == QStringLiteral("Magyarország");
}

// The product is taken in 64 bits so that a long list cannot overflow before it is compared with
// startHeight. With rows of 20 and a frame of 2, 3 items need 62 and get it, while 50 items need
// 1002 and get a startHeight of 200.
int ListHeight(int itemCount, int rowHeight, int frame, int startHeight)
{
    const long long exact = (long long)std::max(0, itemCount) * std::max(0, rowHeight) + frame;
    return exact <= startHeight ? int(exact) : startHeight;
}

// The list may take four fifths of the window. In a client width of 1000 the limit is 800: content
// of 600 gives 605, content of 900 gives 800.
int ListWidth(int contentWidth, int clientWidth)
{
    const int limit = clientWidth * 4 / 5;
    return contentWidth > limit ? limit : contentWidth + 5;
}

// Places the list against the editor widened by 2 on each side, so that the two do not touch the
// editor's edge. The list's size is kept, except where it is wider than four fifths of w.
CVyxRect PlaceListRect(const CVyxRect& list, const CVyxRect& editor, bool rightAlignment, int hAlign, int w)
{
    const CVyxRect e{editor.left - 2, editor.top - 2, editor.right + 2, editor.bottom + 2};
    CVyxRect r = list;
    const int h = r.Height();
    const int width = r.Width();
    // Above the editor is the first choice, below it the fallback when the list is higher than the
    // space above. With e.top = 100, a list 80 high spans 20 to 100, and one 150 high starts at
    // e.bottom instead.
    if (e.top < h) {
        r.top = e.bottom;
        r.bottom = r.top + h;
    } else {
        r.bottom = e.top;
        r.top = r.bottom - h;
    }
    if (rightAlignment || hAlign == 2)
        r.left = e.right - width;
    else if (hAlign == 1)
        r.left = e.left + (e.Width() - width) / 2;
    else
        r.left = e.left;
    r.right = r.left + width;
    // Width is checked before the two edges. With w = 1000, a list wider than 800 is set to
    // 100..900. A narrower one that sticks out on the left starts at 100, and one that sticks out
    // on the right ends at 900, both with their width kept.
    if (r.Width() > w * 4 / 5) {
        r.left = w / 10;
        r.right = r.left + w * 4 / 5;
    } else if (r.left < 0) {
        r.left = w / 10;
        r.right = r.left + width;
    } else if (r.right > w) {
        r.right = w * 9 / 10;
        r.left = r.right - width;
    }
    return r;
}

// Joins the rectangles of a field's lines into one editor rectangle with an even line pitch. The
// rectangles must come in line order from the top, because the pitch is taken from the first and
// the last. Example: (40,100,200,120) and (10,124,200,144) give pitch 24, indent 30 and a union of
// (9,99,201,149).
MultiGeometry MultiLineGeometry(const std::vector<CVyxRect>& rects)
{
    MultiGeometry g;
    if (rects.empty())
        return g;
    CVyxRect u = rects.front();
    for (const CVyxRect& r : rects) {
        u.left = std::min(u.left, r.left);
        u.top = std::min(u.top, r.top);
        u.right = std::max(u.right, r.right);
        u.bottom = std::max(u.bottom, r.bottom);
    }
    g.lines = int(rects.size());
    // One line: the editor is as high as the field (a zero pitch would leave a border only).
    g.pitch = g.lines > 1 ? (rects.back().top - rects.front().top) / (g.lines - 1) : rects.front().Height();
    // Measured before the union grows by its border, so it is the distance from the leftmost line
    // to the start of the first one: 40 - 10 = 30 in the example.
    g.indent = rects.front().left - u.left;
    // The bottom is set from the pitch and no longer from the last rectangle, so that each line,
    // the last one too, has the same height: 100 + 2 * 24 = 148 where the last rectangle ended at
    // 144.
    u.bottom = u.top + g.lines * g.pitch;
    u.left -= 1;
    u.top -= 1;
    u.right += 1;
    u.bottom += 1;
    g.united = u;
    return g;
}

} // namespace vyxstd

// ---- construction

CVyxCtrlEditStd::CVyxCtrlEditStd(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id, int tabIndex)
    : CVyxCtrlEdit(pageWnd, page, id, tabIndex)
{
}

// The source is a CVyxCtrlEdit, not a CVyxCtrlEditStd, so NewEditOfClass can turn a field of the
// general class into one of this family.
CVyxCtrlEditStd::CVyxCtrlEditStd(const CVyxCtrlEdit& source, CDocPageSettings* page) : CVyxCtrlEdit(source, page)
{
}

// The list holds this field as its owner. CloseList takes that link away before the field is gone,
// since the list itself is deleted later by the event loop.
CVyxCtrlEditStd::~CVyxCtrlEditStd()
{
    CloseList();
}

CConfig* CVyxCtrlEditStd::LookupConfig()
{
    return g_stdEditLookupConfig != nullptr ? g_stdEditLookupConfig : ChecksConfig();
}

void CVyxCtrlEditStd::SetLookupConfig(CConfig* config) { g_stdEditLookupConfig = config; }

// ---- the editor

void CVyxCtrlEditStd::FitEditorHeight()
{
    // The editor grows evenly up and down so that the text stays centred on the field. A line of
    // 20 in an area of 14 gives t = 6: the top moves up by 3 and the height grows by 6. An editor
    // that is already high enough is not shrunk. The font must be set before this call, as it is
    // what is measured.
    if (!m_pEditor)
        return;
    // The text line the font needs against the editor's text area.
    const int need = QFontMetrics(m_pEditor->font()).height();
    const int have = m_pEditor->viewport()->height();
    const int t = need - have;
    if (t > 0) {
        const QRect g = m_pEditor->geometry();
        m_pEditor->setGeometry(g.x(), g.y() - t / 2, g.width(), g.height() + t);
    }
}

bool CVyxCtrlEditStd::OpenOwnEditor(bool visible)
{
    // A second call while the editor is open succeeds and changes nothing. The callers rely on
    // m_pEditor being set whenever this returns true.
    if (m_pEditor)
        return true;
    QWidget* host = m_pParentWnd ? m_pParentWnd->HostWidget() : nullptr;
    if (!host)
        return false;
    CVyxRect r = EditorRect();
    const std::uint32_t style = GetEditorStyle(visible);
    // Fields with a pick list keep the text field's button beside the editor (it sends its
    // command to the page window) until their own lookup lists exist.
    const int buttonId = visible && m_eSubType >= 8 && m_eSubType <= 55 ? EditSubTypeButtonId(m_eSubType) : 0;
    // The button's width is added to the editor's rectangle on the side where the button goes, and
    // SetZoom must repeat the same widening. The "..." button is one and a half times as wide as
    // the field is high (30 for a height of 20); the icon button is always 18.
    const bool buttonLeft = EditSubTypeButtonLeft(m_eSubType);
    int buttonWidth = 0;
    QToolButton* button = nullptr;
    if (buttonId != 0) {
        button = new QToolButton(host);
        button->setObjectName(QString::number(buttonId));
        if (m_eSubType == kEditSignpathWithBtn) {
            button->setText(QStringLiteral("..."));
            buttonWidth = 3 * r.Height() / 2;
        } else {
            button->setIcon(ListButtonIcon());
            button->setIconSize(QSize(16, 16));
            buttonWidth = 18;
        }
        button->resize(buttonWidth, m_eSubType == kEditSignpathWithBtn ? r.Height() : 18);
        IPageWindow* wnd = m_pParentWnd;
        // The button shows its command's state from the start.
        button->setEnabled(wnd->IsCommandEnabled(buttonId));
        // The button is also the context object of the connection, so the handler goes away with
        // it. The window is captured as a plain pointer and must outlive the button.
        QObject::connect(button, &QToolButton::clicked, button, [wnd, buttonId] { wnd->SendCommand(buttonId); });
        if (buttonLeft)
            r.left -= buttonWidth;
        else
            r.right += buttonWidth;
    }
    // m_pEditor is set only after Create has succeeded. Until then the editor and the button
    // belong to this function, which deletes both on failure, so that no stray button stays on the
    // host.
    auto* editor = new CColorEdit(this, true, m_bNumeric, m_nDecimals);
    if (!editor->Create(style, QRect(r.left, r.top, r.Width(), r.Height()), host, vyxstd::kEditorId)) {
        delete editor;
        delete button;
        return false;
    }
    m_pEditor = editor;
    editor->SetBackgroundColor(vyxstd::kEditorBackground);
    if (button) {
        m_pListButton = button;
        AttachBuddyButton(editor, button, buttonLeft ? 1 : 2);
    }
    // The font comes first because FitEditorHeight measures the editor's current font.
    ApplyEditorFont();
    FitEditorHeight();
    // A right-aligned field passes 0 and not its text length as the limit.
    editor->LimitText(!m_bRightAlignment && m_nTextLength > 0 ? m_nTextLength : 0);
    // A text kept as read because it is no number is not padded as one.
    if (m_bNumeric && m_eDrawType == kEditDrawStructured && m_eLeadingZeroes != kLzNone &&
        vyxedit::IsNumberText(m_strValue) && vyxedit::ParseNumber(m_strValue) > 0 &&
        m_strValue.size() < m_nTextLength)
        m_strValue = vyxedit::Pad(m_strValue, m_eLeadingZeroes, m_nTextLength - int(m_strValue.size()));
    // Taken after the padding above, so that zeroes added on opening do not count as a change.
    // EndEdit compares the final text with this one to tell whether the user altered the number.
    m_strEditStart = m_strValue;
    return true;
}

// Opens this field's editor and, unless thisOnly is set, those of the editable fields linked after
// it. A visible editor needs m_bEnEdit, a hidden one does not; a read-only field opens neither.
// False means that this field has no editor; a later field that fails to open does not change the
// result.
bool CVyxCtrlEditStd::Edit(bool visible, bool thisOnly)
{
    CTraceScope scope(u"CVyxCtrlEditStd::Edit", u"Params: Visible=%s, ThisOnly=%s",
                      QStringLiteral("%1").arg(visible ? u"true" : u"false"),
                      QStringLiteral("%1").arg(thisOnly ? u"true" : u"false"));
    if (m_bReadOnly || (visible && !m_bEnEdit))
        return false;
    // Filling the editors can report changes back to OnEditChanged. With m_bUpdating set, that
    // method returns at once instead of taking the fill for typing.
    vyxstd::FlagScope updating(m_bUpdating, true);
    if (!OpenOwnEditor(visible))
        return false;
    if (thisOnly) {
        m_pEditor->SetText(m_strValue);
        if (visible)
            m_pEditor->setFocus();
        return true;
    }
    if (g_bStdEditOpenWalk)
        return true; // the walk that called this field goes on by itself
    // The editable fields after this one, each once (no recursion along the links).
    vyxstd::FlagScope walk(g_bStdEditOpenWalk, true);
    // The last field the walk opened as part of the chain. The walk starts at index 1 because
    // index 0 is this field, which is already open.
    CVyxCtrlEdit* last = this;
    const std::vector<CVyxCtrlEdit*> chain = Chain(false);
    for (std::size_t i = 1; i < chain.size(); ++i) {
        CVyxCtrlEdit* f = chain[i];
        if (f->m_bReadOnly || !f->m_bEnEdit)
            continue;
        auto* stdField = dynamic_cast<CVyxCtrlEditStd*>(f);
        // The flag is lowered for this call so that standard fields reached through the plain one
        // walk on as well. With the flag still up they would open only themselves. The loop ends
        // here, as the rest of the chain has been dealt with.
        if (!stdField) {
            // A plain text field opens the rest of the chain itself.
            vyxstd::FlagScope plain(g_bStdEditOpenWalk, false);
            f->Edit(visible, false);
            break;
        }
        f->Edit(visible, false);
        // Tested before last moves on, so a field that opens with its own text is not the one
        // asked to fill the chain's editors.
        if (stdField->StopsChainOpening())
            break; // it opened only itself, with its own text
        last = f;
    }
    // The editors this walk opened get the chain's values (also when a field that opens only
    // itself ended the walk early: an empty editor would empty its field at the end).
    last->FillChainEditors();
    return true;
}

// False leaves the click to the caller. Once the checks are passed the result is true, and the
// focus is set here because Edit does not set it when it opens a whole chain.
bool CVyxCtrlEditStd::OnClicked()
{
    if (m_pEditor || g_bDesignerMode || m_bReadOnly || !m_bEnEdit)
        return false;
    Edit(true, false);
    if (m_pEditor)
        m_pEditor->setFocus();
    return true;
}

// Runs on each change the editor reports. The value follows at once, but range, decimals and the
// move to the next line wait until the text has reached m_nTextLength.
void CVyxCtrlEditStd::OnEditChanged()
{
    if (m_bUpdating || !m_pEditor)
        return;
    // FillChainEditors below writes into the editors again. The flag keeps those writes from
    // entering this method a second time.
    vyxstd::FlagScope updating(m_bUpdating, true);
    m_strValue = StdEditTrimCr(m_pEditor->Text());
    if (m_pParentWnd)
        m_pParentWnd->SetCurrentPageModified(true);
    // A number that is still short is not judged: with limits 1000 and 9999 the first key "1"
    // would already be below the range and be replaced by the default. Fields without a text
    // length stop here too, so the rules at the end of the edit are the first they meet.
    if (m_nTextLength <= 0 || m_strValue.size() < m_nTextLength)
        return;
    // A text that is no number (one kept as read, with a key added to it) passes the range and
    // decimals rules by: read as a number it would go back to the default or lose a key, a
    // number nobody typed. It stays as typed, and the end of the edit names it.
    if (m_bNumeric && vyxedit::IsNumberText(m_strValue)) {
        if (m_nMinValue != m_nMaxValue) {
            m_strValue = vyxstd::RangeCut(m_strValue, m_strDefault, m_nMinValue, m_nMaxValue);
            FillChainEditors();
        }
        if (m_nDecimals > 0) {
            const QString cut = vyxstd::DecimalsCut(m_strValue, m_nDecimals);
            if (cut != m_strValue) {
                m_strValue = cut;
                FillChainEditors();
            }
        }
        // The refill may have replaced the editor's text, so the caret goes back behind the last
        // character and typing goes on there.
        if (m_pEditor) {
            m_pEditor->SetSel(int(m_strValue.size()), -1);
            m_pEditor->ensureCursorVisible();
        }
    }
    // The focus moves on to the next editable continuation line.
    const std::vector<CVyxCtrlEdit*> chain = Chain(false);
    // Only continuation lines that follow directly are considered, and the first other field ends
    // the search. Locked lines are skipped. The first editable one ends it as well, whether or not
    // it has an editor to take the focus.
    for (std::size_t i = 1; i < chain.size(); ++i) {
        CVyxCtrlEdit* f = chain[i];
        if (f->m_eSubType != kEditTextNextItem)
            break;
        if (f->m_bReadOnly || !f->m_bEnEdit)
            continue;
        if (f->m_pEditor)
            f->m_pEditor->setFocus();
        break;
    }
}

// Takes the text over from the editor, applies the number rules, closes the editor, reports to the
// summary and then ends the linked fields. Without an editor the value stays as it is, but the
// linked fields are still ended.
void CVyxCtrlEditStd::EndEdit()
{
    CTraceScope scope(u"CVyxCtrlEditStd::EndEdit");
    CloseList();
    const bool hadEditor = m_pEditor != nullptr;
    if (hadEditor) {
        m_strValue = m_pEditor->Text();
        // A boxed chain is checked whole while its editors are open, whichever group ends first.
        NameBoxedChainNotNumber();
        bool numeric = m_bNumeric;
        double x = 0;
        // A read-only field gives up what its editor held and returns to the default. x stays 0.
        if (m_bReadOnly) {
            m_strValue = m_strDefault;
        } else if (m_bNumeric) {
            vyxstd::NumberInput in;
            in.text = m_strValue;
            in.defaultValue = m_strDefault;
            in.subType = m_eSubType;
            in.minValue = m_nMinValue;
            in.maxValue = m_nMaxValue;
            in.decimals = m_nDecimals;
            in.leadingZeroes = m_eLeadingZeroes;
            in.textLength = m_nTextLength;
            // Worked out even for an unchanged text, because r.x and r.numeric are needed for the
            // summary amount below.
            const vyxstd::NumberResult r = vyxstd::NormaliseNumber(in);
            // Only a number the user typed or changed is normalised: a value passed through as
            // it stood keeps its text (the range still decides what its summary is given). A
            // text changed into one that is still no number (a key added to a text kept as
            // read) stays as typed and is named: read as a number it would store one nobody
            // typed.
            if (m_strValue != m_strEditStart) {
                if (vyxedit::IsNumberText(m_strValue))
                    m_strValue = r.value;
                else if (!InBoxedNumberChain())
                    NameTypedNotNumber(m_strValue);
            }
            numeric = r.numeric;
            x = r.x;
        }
        // The text has been read by now and the summary has not been told yet, so the summary and
        // the hook meet a field with its final value and no editor.
        CloseEditor();
        if (!m_strSummary.isEmpty()) {
            // A number reports itself, or 0 when read-only. Any other field reports 1 when filled
            // and 0 when empty, so a summary of such fields counts them. A number outside its
            // range is treated the same way: with an empty default it reports 0, with a default of
            // "5" it reports 1.
            const double amount = numeric ? (m_bReadOnly ? 0.0 : x) : (m_strValue.isEmpty() ? 0.0 : 1.0);
            if (CVyxCtrl* target = FindSummaryControl(SummaryReport::EndEdit)) {
                target->ModifySummary(this, amount);
                if (!StdEditIsSummaryInWords(target->m_strXmlName))
                    target->SetEnEditRecursive(true); // the summary is closed for typing
            }
            // The hook is called whether or not a summary control was found.
            if (s_summaryHook)
                s_summaryHook(this, numeric, amount);
        }
    }
    if (g_bStdEditEndCascade)
        return; // the cascade that called this field goes on by itself
    // The cascade along ConnectedNext, each field once: after a field without an editor its next
    // field ends; after one with an editor the next editable one.
    vyxstd::FlagScope cascade(g_bStdEditEndCascade, true);
    const std::vector<CVyxCtrlEdit*> chain = Chain(false);
    bool previousHadEditor = hadEditor;
    for (std::size_t i = 1; i < chain.size(); ++i) {
        CVyxCtrlEdit* f = chain[i];
        // Locked fields are passed over only after a field that had an editor. previousHadEditor
        // keeps its value then, so the search goes on to the next editable field.
        if (previousHadEditor && (f->m_bReadOnly || !f->m_bEnEdit))
            continue;
        // Must be read before f->EndEdit(), which closes the editor and would make this false for
        // each field.
        previousHadEditor = f->m_pEditor != nullptr;
        // As in Edit, the flag is lowered so that standard fields behind the plain one carry on
        // the cascade, and this loop leaves the rest to it.
        if (!dynamic_cast<CVyxCtrlEditStd*>(f)) {
            // A plain text field ends the rest of its chain itself.
            vyxstd::FlagScope plain(g_bStdEditEndCascade, false);
            f->EndEdit();
            return;
        }
        f->EndEdit();
    }
}

// The zoom is stored even without an editor, so that it is there when one is opened later. An open
// editor is set back to the field's rectangle first, which also undoes any growth from an earlier
// FitEditorHeight before the new font is measured.
void CVyxCtrlEditStd::SetZoom(double zoom)
{
    m_dZoom = zoom;
    if (!m_pEditor)
        return;
    CVyxRect r = EditorRect();
    // The same widening as in OpenOwnEditor, with the width taken from the attached button.
    // Without it the button would take its space from the text.
    if (m_pListButton) {
        const int w = BuddyButtonWidth(m_pEditor);
        if (EditSubTypeButtonLeft(m_eSubType))
            r.left -= w;
        else
            r.right += w;
    }
    m_pEditor->setGeometry(r.left, r.top, r.Width(), r.Height());
    ApplyEditorFont();
    FitEditorHeight();
}

void CVyxCtrlEditStd::SetEditFont(const QFont& font)
{
    const CLogFont lf = QFontToLogFont(font, m_lf);
    ApplyEditFont(&lf);
}

// A null lf keeps the field's font and only applies it to the editor again. The text of the run's
// editors is collected before anything changes and put back at the end.
void CVyxCtrlEditStd::ApplyEditFont(const CLogFont* lf)
{
    QString text;
    GetRunEditorText(text, false);
    if (lf)
        m_lf = *lf;
    if (!m_pEditor)
        return;
    ApplyEditorFont();
    if (m_eDrawType == kEditDrawStructured && m_nTextLength > 0) {
        const QFontMetrics fm(m_pEditor->font());
        const int client = m_pEditor->viewport()->width();
        // A structured field must have room for its full length in the widest character. 10
        // characters of 12 need 120; with an area of 90, w is 30, so the editor moves 15 to the
        // left and grows by 30. It is not made narrower when there is room to spare.
        const int w = m_nTextLength * fm.maxWidth() - client;
        if (w > 0) {
            const QRect g = m_pEditor->geometry();
            m_pEditor->setGeometry(g.x() - w / 2, g.y(), g.width() + w, g.height());
        }
    }
    SetFirstEditorText(text);
}

// Takes the base class's style and clears the two multi-line bits, which makes the editor a single
// line. The other bits stay.
std::uint32_t CVyxCtrlEditStd::GetEditorStyle(bool visible)
{
    return CVyxCtrlEdit::GetEditorStyle(visible) & ~std::uint32_t(CColorEdit::kEsMultiline | CColorEdit::kEsAutoVScroll);
}

// Appends to out and does not clear it, so a caller can collect several fields in one string and
// must start with an empty one.
void CVyxCtrlEditStd::GetEditorText(QString& out, bool)
{
    if (m_pEditor)
        out += m_pEditor->Text();
}

void CVyxCtrlEditStd::OnListItemSelected(int, int) {}

// ---- the lookup list

bool CVyxCtrlEditStd::LoadListDefinition(int listId)
{
    CConfig* config = LookupConfig();
    if (!config)
        return false;
    try {
        // Both members are reset first, so a failed load cannot leave the columns of an earlier
        // list behind a new list number.
        m_colDefs = CColumnDefinitionTbl();
        m_strListTable.clear();
        if (!config->GetListTableName(m_colDefs, m_strListTable, listId) || m_strListTable.isEmpty() ||
            m_colDefs.recordCount() < 1)
            return false;
        // ShowList looks columns up by field name, so the index has to be built anew after each
        // load.
        m_colDefs.BuildNameIndex();
        return true;
    } catch (const CThrownText&) {
    } catch (const sql::Exception&) {
    }
    // Both kinds of exception end here and become a plain false. The table name is cleared, as it
    // may have been set before the exception.
    m_strListTable.clear();
    return false;
}

// Fills names and columns in step: the same index gives a column's plain name and its quoted SQL
// name. Use out only after true, since a failure halfway leaves it partly filled.
bool CVyxCtrlEditStd::LoadListColumns(int listId, ListColumns& out)
{
    out = ListColumns();
    if (!LoadListDefinition(listId))
        return false;
    try {
        // Table and column names cannot be bound as SQL parameters, so they are quoted here before
        // they go into a statement.
        out.table = sql::QuoteIdentifier(m_strListTable);
        for (int i = 0; i < m_colDefs.recordCount(); ++i) {
            // One column that cannot be read or has no name fails the whole list. Skipping it
            // would shift the positions of those after it.
            if (!m_colDefs.getRecord(i) || m_colDefs.m_Name.isEmpty())
                return false;
            out.names << m_colDefs.m_Name;
            out.columns << sql::QuoteIdentifier(CConfig::DataColumnName(m_colDefs.m_Name));
        }
    } catch (const sql::Exception&) {
        return false;
    }
    return !out.columns.isEmpty();
}

// getRecord makes the wanted row the current one, and m_Name is then read from it, so the call
// also moves m_colDefs. Positions count from 0, and one outside the table gives an empty string.
QString CVyxCtrlEditStd::ListColumn(int position)
{
    if (position < 0 || position >= m_colDefs.recordCount() || !m_colDefs.getRecord(position))
        return {};
    return CConfig::DataColumnName(m_colDefs.m_Name);
}

// Runs a query whose result fields are all read as text, in the order of fieldNames. The values in
// params are bound in their order, so both lists must match the statement.
bool CVyxCtrlEditStd::RunLookup(sql::RecordSet& rows, const QString& sqlText, const std::vector<QString>& fieldNames,
                                const std::vector<QString>& params)
{
    // The typed text reaches SQLite only as bound parameters.
    CConfig* config = LookupConfig();
    try {
        sql::FieldList fields;
        for (const QString& name : fieldNames)
            fields.add(name, sql::ftText);
        // Without a config the record set gets a null handle, and the check before the query turns
        // that into false.
        rows = sql::RecordSet(config ? config->m_DefinitionsDb.getHandle() : nullptr, fields);
        sql::Params bound;
        for (const QString& p : params)
            bound.push_back(sql::Param::Text(p));
        return rows.handle() != nullptr && rows.query(sqlText, bound);
    } catch (const CThrownText&) {
    } catch (const sql::Exception&) {
    }
    // After an exception the caller gets an empty record set and not one filled halfway.
    rows = sql::RecordSet();
    return false;
}

// Fills the list with the rows and fits it to the editor, creating it on the first call and
// reusing it afterwards. It relies on m_colDefs, so the list's definition must be loaded first.
// Nothing is shown for a hidden editor.
void CVyxCtrlEditStd::ShowList(sql::RecordSet& rows, std::uint32_t extraExStyle)
{
    if (!m_pEditor || m_pEditor->isHidden() || !m_pParentWnd || !m_pParentWnd->HostWidget())
        return;
    QWidget* host = m_pParentWnd->HostWidget();
    StdEditPaintLock lock(host);
    CVyxRect start;
    if (m_pList) {
        const QRect g = m_pList->geometry();
        // The row height is measured while the old rows are still there, because sizeHintForRow
        // needs a row. It gives the height limit for the refilled list: ten rows of 18 and 2 for
        // the frame make 182.
        const int row = m_pList->GetItemCount() > 0 ? m_pList->sizeHintForRow(0) : m_pList->fontMetrics().height();
        start = CVyxRect{g.left(), g.top(), g.right() + 1, g.top() + 10 * row + 2};
        m_pList->DeleteAllItems();
    } else {
        auto* list = new CMFCListCtrlX(this, host);
        list->setObjectName(QString::number(vyxstd::kListId));
        list->setHeaderHidden(true);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setFrameShape(QFrame::Box);
        list->setLineWidth(1);
        list->setGeometry(10, 10, 390, 190);
        if (extraExStyle & 0x4u)
            list->SetCheckBoxes(true);
        m_pList = list;
        m_listColumnWidths.clear();
        const sql::FieldList& fields = rows.fields();
        for (int i = 0; i < fields.count(); ++i) {
            // FindByName also makes the found definition the current record, which is why
            // m_colDefs is read directly afterwards. A field without a definition is shown under
            // its own name.
            sql::Record* def = m_colDefs.FindByName(fields.getByIndex(i)->name());
            if (def && !m_colDefs.m_Visible)
                continue;
            const int col = list->InsertColumn(list->GetColumnCount(), def ? m_colDefs.m_Name : fields.getByIndex(i)->name(),
                                               def && m_colDefs.m_Width > 0 ? m_colDefs.m_Width : 100);
            list->SetColumnFormat(col, def ? m_colDefs.m_Aligment : 0);
            // One entry for each column of the list, not for each field, as hidden fields were
            // skipped above. 0 tells SizeList to fit the column to its contents, although the
            // column was created with a width of 100.
            m_listColumnWidths.push_back(def ? m_colDefs.m_Width : 0);
        }
        const QRect g = list->geometry();
        // QRect's right and bottom lie one inside the edge, hence the + 1. With a top of 10 and a
        // height of 190 the rectangle ends at 202, so the list may be 192 high.
        start = CVyxRect{g.left(), g.top(), g.right() + 1, g.bottom() + 1 + 2};
        list->show();
    }
    // The visible fields of every record, in order.
    std::vector<int> visible;
    const sql::FieldList& fields = rows.fields();
    for (int i = 0; i < fields.count(); ++i) {
        sql::Record* def = m_colDefs.FindByName(fields.getByIndex(i)->name());
        // The same test as for the columns above, so position c in visible is also column c of the
        // list. The two must change together.
        if (!def || m_colDefs.m_Visible)
            visible.push_back(i);
    }
    for (int r = 0; r < rows.count(); ++r) {
        sql::Record* rec = rows.getRecord(r);
        int item = -1;
        for (std::size_t c = 0; c < visible.size(); ++c) {
            const sql::Value* v = rec->getValue(visible[c]);
            const QString text = v ? v->asString() : QString();
            // The first visible field creates the row and gives its index, and the others fill
            // that row. A missing value becomes an empty cell.
            if (c == 0)
                item = m_pList->InsertItem(m_pList->GetItemCount(), text);
            else
                m_pList->SetItemText(item, int(c), text);
        }
    }
    // Size before place: the list is put above or below the editor depending on its height.
    SizeList(false, start);
    RepositionList();
}

// Sets the column widths, then the height, then the width. start gives the greatest height and the
// width to begin with; with keepWidth the list keeps start's width.
void CVyxCtrlEditStd::SizeList(bool keepWidth, const CVyxRect& start)
{
    if (!m_pList || !m_pParentWnd || !m_pParentWnd->HostWidget())
        return;
    CMFCListCtrlX* list = m_pList.data();
    int content = 0;
    for (int c = 0; c < list->GetColumnCount(); ++c) {
        const int width = c < int(m_listColumnWidths.size()) ? m_listColumnWidths[std::size_t(c)] : 0;
        if (width > 0) {
            // A defined width is used as it is, with 20 more in the first column when check boxes
            // take up room there. Other columns fit their contents and get 5 extra.
            list->SetColumnWidth(c, width + (c == 0 && list->HasCheckBoxes() ? 20 : 0));
        } else {
            list->resizeColumnToContents(c);
            list->SetColumnWidth(c, list->GetColumnWidth(c) + 5);
        }
        content += list->GetColumnWidth(c);
    }
    const int frame = 2 * list->frameWidth();
    const int rowHeight = list->GetItemCount() > 0 ? list->sizeHintForRow(0) : list->fontMetrics().height();
    const int height = vyxstd::ListHeight(list->GetItemCount(), rowHeight, frame, start.Height());
    list->resize(start.Width(), height);
    if (keepWidth)
        return;
    // When the rows do not fit the height, a vertical scroll bar appears inside the list. Its
    // width is added so that it does not cover the last column: 50 rows of 18 and a frame of 2
    // need 902, far more than a height of 192.
    const bool scrolls = (long long)list->GetItemCount() * rowHeight + frame > height;
    if (scrolls)
        content += list->verticalScrollBar()->sizeHint().width();
    const int width = vyxstd::ListWidth(content + frame, m_pParentWnd->HostWidget()->width());
    list->resize(width, height);
}

// Changes rect in place and leaves it as it was when there is no editor or host to place it by.
void CVyxCtrlEditStd::PlaceList(CVyxRect& rect) const
{
    if (!m_pEditor || !m_pParentWnd || !m_pParentWnd->HostWidget())
        return;
    const QRect g = m_pEditor->geometry();
    const CVyxRect editor{g.left(), g.top(), g.right() + 1, g.bottom() + 1};
    rect = vyxstd::PlaceListRect(rect, editor, m_bRightAlignment, m_nHAlign, m_pParentWnd->HostWidget()->width());
}

void CVyxCtrlEditStd::RepositionList()
{
    if (!m_pList)
        return;
    const QRect g = m_pList->geometry();
    CVyxRect r{g.left(), g.top(), g.right() + 1, g.bottom() + 1};
    PlaceList(r);
    m_pList->setGeometry(r.left, r.top, r.Width(), r.Height());
    // Other children of the host may lie over the list's new place, so it is brought to the front.
    m_pList->raise();
}

void CVyxCtrlEditStd::CloseList()
{
    if (!m_pList)
        return;
    CMFCListCtrlX* list = m_pList.data();
    // The member is cleared before the list is touched, so a call that comes back in here while
    // the list is closing finds nothing to do.
    m_pList.clear();
    const QRect g = list->geometry();
    // The list may be closing from inside its own click: it is told nothing more and goes later.
    list->SetOwner(nullptr);
    list->hide();
    list->deleteLater();
    // The page under the list is repainted through the window, using the rectangle taken before
    // the list was hidden.
    if (m_pParentWnd)
        m_pParentWnd->InvalidateRect(CVyxRect{g.left(), g.top(), g.right() + 1, g.bottom() + 1}, true);
}

// ---- the class of a text field

CVyxCtrlEdit* NewEditOfClass(const EditClassChoice& choice, const CVyxCtrlEdit& source, CDocPageSettings* page)
{
    // Copies source into an object of the chosen class. choice.listId matters for StdLst alone. A
    // value without a case of its own becomes a CVyxCtrlEditStd, so a new class needs a case here
    // and in the overload below.
    switch (choice.cls) {
    case EditClass::Edit:
        return new CVyxCtrlEdit(source, page);
    case EditClass::StdZipCode:
        return new CVyxCtrlEditStdZipCode(source, page);
    case EditClass::StdCity:
        return new CVyxCtrlEditStdCity(source, page);
    case EditClass::StdCont:
        return new CVyxCtrlEditStdCont(source, page);
    case EditClass::StdMulti:
        return new CVyxCtrlEditStdMulti(source, page);
    case EditClass::StdLst:
        return new CVyxCtrlEditStdLst(source, page, choice.listId);
    case EditClass::StdTeaorCode:
        return new CVyxCtrlEditStdTeaorCode(source, page);
    case EditClass::StdTeaorName:
        return new CVyxCtrlEditStdTeaorName(source, page);
    case EditClass::StdSzemelyKepviselet:
        return new CVyxCtrlEditStdSzemelyKepviselet(source, page);
    default:
        return new CVyxCtrlEditStd(source, page);
    }
}

// The same choice for a field made from scratch: it gets window, id and tab index instead of a
// source to copy. The cases must match those above, or one choice would give two different
// classes.
CVyxCtrlEdit* NewEditOfClass(const EditClassChoice& choice, IPageWindow* wnd, CDocPageSettings* page, std::uint16_t id,
                             int tabIndex)
{
    switch (choice.cls) {
    case EditClass::Edit:
        return new CVyxCtrlEdit(wnd, page, id, tabIndex);
    case EditClass::StdZipCode:
        return new CVyxCtrlEditStdZipCode(wnd, page, id, tabIndex);
    case EditClass::StdCity:
        return new CVyxCtrlEditStdCity(wnd, page, id, tabIndex);
    case EditClass::StdCont:
        return new CVyxCtrlEditStdCont(wnd, page, id, tabIndex);
    case EditClass::StdMulti:
        return new CVyxCtrlEditStdMulti(wnd, page, id, tabIndex);
    case EditClass::StdLst:
        return new CVyxCtrlEditStdLst(wnd, page, id, tabIndex, choice.listId);
    case EditClass::StdTeaorCode:
        return new CVyxCtrlEditStdTeaorCode(wnd, page, id, tabIndex);
    case EditClass::StdTeaorName:
        return new CVyxCtrlEditStdTeaorName(wnd, page, id, tabIndex);
    case EditClass::StdSzemelyKepviselet:
        return new CVyxCtrlEditStdSzemelyKepviselet(wnd, page, id, tabIndex);
    default:
        return new CVyxCtrlEditStd(wnd, page, id, tabIndex);
    }
}
