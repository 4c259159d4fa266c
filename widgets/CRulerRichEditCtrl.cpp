/*
 * Joins a rich edit, a toolbar and a ruler into one control and keeps the three in step. A toolbar
 * signal becomes a format merged into the selection; the editor's change signals lead to
 * OnEditNotify, which reads the formats at the caret back into the buttons and the ruler. Lengths
 * come in three units: document units inside Qt's formats, twips in the functions that read and
 * write paragraphs, and device pixels in m_arrTabs and on the ruler. Create has to run first,
 * since the command handlers use the toolbar without testing for it.
 */
#include "widgets/CRulerRichEditCtrl.h"

#include "widgets/CRRECRuler.h"
#include "widgets/CRRECToolbar.h"
#include "widgets/RtfCodec.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <cmath>

namespace {

// The drag line of a tab stop: a dotted black vertical line over the editor.
class RulerTrackLine : public QWidget
{
public:
    explicit RulerTrackLine(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("TrackLine"));
        // The line lies under the pointer during a drag; without this it would take mouse events
        // meant for the widgets below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Width 0 is a cosmetic pen, one device pixel wide at any scale.
        QPen pen(Qt::black, 0, Qt::DotLine);
        p.setPen(pen);
        p.drawLine(0, 0, 0, height());
    }
};

// Document pixels (the text layout's 96 dpi units) of a length in twips, and back.
double RulerTwipsToDocument(int twips)
{
    // Divided as double, so that fractions of a unit survive and the way back gives the same
    // twips.
    return double(twips) / rtf::TwipsPerPixel;
}

int RulerDocumentToTwips(double pixels)
{
    // Rounding to the nearest twip makes a stored length come back exact. DoIndent and DoOutdent
    // rely on it: they compare the indent with the tab stops by strict < and >.
    return int(std::lround(pixels * rtf::TwipsPerPixel));
}

// One hook for all controls of the process, created at its first use and returned by reference so
// that it can be replaced. While it is empty, the real dialog is opened.
std::function<std::optional<QFont>(const QFont&)>& RulerFontDialogHook()
{
    static std::function<std::optional<QFont>(const QFont&)> hook;
    return hook;
}

std::function<std::optional<QColor>(const QColor&)>& RulerColourDialogHook()
{
    static std::function<std::optional<QColor>(const QColor&)> hook;
    return hook;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CRulerRichEdit

CRulerRichEdit::CRulerRichEdit(QWidget* parent)
    : CBaseRichEditCtrl(parent)
{
    // The Tab key types a tab character instead of moving to the next widget; the tab stops would
    // be of little use otherwise.
    setTabChangesFocus(false);
}

void CRulerRichEdit::scrollContentsBy(int dx, int dy)
{
    CBaseRichEditCtrl::scrollContentsBy(dx, dy);
    // Only sideways movement shifts the ruler's scale, so vertical scrolling causes no repaint of
    // it.
    if (dx != 0)
        emit scrolledHorizontally();
}

void CRulerRichEdit::keyPressEvent(QKeyEvent* event)
{
    // Escape is accepted and dropped; passed on, it would travel up to a surrounding dialog and
    // close it. With a modifier it is handled as usual.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    CBaseRichEditCtrl::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// CRulerRichEditCtrl

CRulerRichEditCtrl::CRulerRichEditCtrl(QWidget* parent)
    : QWidget(parent)
    , m_arrTabs(kTabCount, 0)
{
}

// m_wndEdit is both a member and a child widget. Members are destroyed before the QWidget base
// deletes its children, and the editor then takes itself off the child list, so it is not deleted
// twice. The toolbar, the ruler and the drag line are plain children and go with the base.
CRulerRichEditCtrl::~CRulerRichEditCtrl() = default;

bool CRulerRichEditCtrl::Create(const QRect& rect, QWidget* parent, int id)
{
    // A second call changes nothing and reports false.
    if (m_bCreated)
        return false;
    if (parent)
        setParent(parent);
    setObjectName(QString::number(id));
    setGeometry(rect);
    // Read once the parent is set, as the resolution depends on the screen the control is on.
    m_nPhysicalInch = logicalDpiX();

    // 1. The rich edit, its default font, its 32 tab stops and its notifications.
    m_wndEdit.setParent(this);
    m_wndEdit.setObjectName(QStringLiteral("12"));
    m_wndEdit.setFrameStyle(QFrame::Box | QFrame::Plain);
    m_wndEdit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_wndEdit.setAcceptRichText(true);
    QTextDocument* document = m_wndEdit.document();
    // Qt's own document margin would push the text right of m_nMargin, and the ruler's zero would
    // no longer stand over the text's edge.
    document->setDocumentMargin(0);
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSize(10);
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    // GetSelectionFormat falls back on this font for text that carries no face, size or weight of
    // its own.
    document->setDefaultFont(font);
    QTextOption option = document->defaultTextOption();
    option.setTabStopDistance(RulerTwipsToDocument(kDefaultTabTwips));
    document->setDefaultTextOption(option);
    // Evenly spaced stops at 1, 2, 3 … times the default distance, first in twips for the
    // paragraph, then in pixels for the ruler. This is done before the signals are connected, so
    // it sets off no notification.
    std::vector<int> tabs(kTabCount);
    for (int i = 0; i < kTabCount; ++i)
        tabs[size_t(i)] = (i + 1) * kDefaultTabTwips;
    SetParagraphTabs(tabs);
    for (int i = 0; i < kTabCount; ++i)
        m_arrTabs[size_t(i)] = TwipsToPixels(tabs[size_t(i)]);
    // Three signals, because the caret can move without a change of text and a selection can
    // change by itself. One key press may send several, so the handler only reads the state anew
    // and can run any number of times.
    connect(&m_wndEdit, &QTextEdit::textChanged, this, &CRulerRichEditCtrl::OnEditNotify);
    connect(&m_wndEdit, &QTextEdit::cursorPositionChanged, this, &CRulerRichEditCtrl::OnEditNotify);
    connect(&m_wndEdit, &QTextEdit::selectionChanged, this, &CRulerRichEditCtrl::OnEditNotify);
    // SetReadOnly may have been called before Create; the stored wish takes effect here.
    m_wndEdit.setReadOnly(m_bReadOnly);
    m_wndEdit.show();
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(&m_wndEdit);

    // 2. Margins: 8 pixels left and right of the text, 4 above it.
    SetMargins();

    // 3. Toolbar and ruler.
    m_wndToolbar = new CRRECToolbar(this);
    if (!m_wndToolbar->Create(this, QRect(0, 0, width(), kToolbarHeight)))
        return false;
    connect(m_wndToolbar, &CRRECToolbar::command, this, [this](int command) { OnCommand(command); });
    connect(m_wndToolbar, &CRRECToolbar::setCurrentFontName, this, &CRulerRichEditCtrl::SetCurrentFontName);
    connect(m_wndToolbar, &CRRECToolbar::setCurrentFontSize, this, &CRulerRichEditCtrl::SetCurrentFontSize);
    connect(m_wndToolbar, &CRRECToolbar::setCurrentFontColor, this, &CRulerRichEditCtrl::SetCurrentFontColor);
    m_wndRuler = new CRRECRuler(this);
    if (!m_wndRuler->Create(QRect(0, kToolbarHeight, width(), kRulerHeight), this, 11))
        return false;
    // The ruler asks for the scroll position at each paint, so no copy of it can go stale.
    m_wndRuler->SetScrollPosSource([this] { return GetScrollPos(); });
    // SetMargins ran before the ruler existed, so the margin has to be handed over here.
    m_wndRuler->SetMargin(m_nMargin);
    m_wndRuler->SetTabStops(m_arrTabs);
    connect(m_wndRuler, &CRRECRuler::rulerTrack, this, &CRulerRichEditCtrl::OnTrackRuler);
    // update has several overloads; the empty qOverload picks the one without arguments.
    connect(&m_wndEdit, &CRulerRichEdit::scrolledHorizontally, m_wndRuler, qOverload<>(&QWidget::update));

    m_trackLine = new RulerTrackLine(this);
    m_trackLine->hide();

    // Has to be set before LayoutParts, which returns at once without it.
    m_bCreated = true;
    LayoutParts();
    // 4. The buttons follow the caret's formats.
    UpdateToolbarButtons();
    return true;
}

void CRulerRichEditCtrl::SetMargins()
{
    constexpr int side = 8;
    constexpr int top = 4;
    m_wndEdit.SetTextMargins(side, top, side, 0);
    // The editor's background fills the margins as well.
    m_wndEdit.setAutoFillBackground(true);
    QPalette palette = m_wndEdit.palette();
    // The strip between frame and viewport is painted in the Window colour; made equal to Base, it
    // looks like part of the page.
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    m_wndEdit.setPalette(palette);
    // Counted from the control's left edge, where the editor's frame begins: with a frame of 1
    // pixel the text starts at 1 + 8 = 9.
    m_nMargin = m_wndEdit.frameWidth() + side;
    // Null during the first call, which comes from Create.
    if (m_wndRuler)
        m_wndRuler->SetMargin(m_nMargin);
}

void CRulerRichEditCtrl::LayoutParts()
{
    // A resize can arrive before Create has made the toolbar and the ruler, which are used below
    // without a test.
    if (!m_bCreated)
        return;
    // A hidden part counts as height 0, so those below it move up.
    const int h1 = m_bShowToolbar ? kToolbarHeight : 0;
    const int h2 = m_bShowRuler ? kRulerHeight : 0;
    m_wndToolbar->setGeometry(0, 0, width(), h1);
    m_wndToolbar->setVisible(m_bShowToolbar);
    m_wndRuler->setGeometry(0, h1, width(), h2);
    m_wndRuler->setVisible(m_bShowRuler);
    // A control lower than its bars leaves the editor a height of 0, not a negative one.
    m_wndEdit.setGeometry(0, h1 + h2, width(), std::max(0, height() - h1 - h2));
}

void CRulerRichEditCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutParts();
}

void CRulerRichEditCtrl::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    m_wndEdit.setFocus();
}

void CRulerRichEditCtrl::SetRTF(const QString& rtf)
{
    m_wndEdit.StreamInString(rtf, SF_RTF);
}

QString CRulerRichEditCtrl::GetRTF() const
{
    QString rtf;
    m_wndEdit.StreamOutString(rtf, SF_RTF);
    return rtf;
}

QString CRulerRichEditCtrl::GetText() const
{
    QString text;
    m_wndEdit.StreamOutString(text, SF_TEXT);
    return text;
}

void CRulerRichEditCtrl::SetText(const QString& text)
{
    m_wndEdit.StreamInString(text, SF_TEXT);
}

void CRulerRichEditCtrl::ShowToolbar(bool show)
{
    // Before Create only the flag is kept; the layout at the end of Create then follows it.
    m_bShowToolbar = show;
    LayoutParts();
}

void CRulerRichEditCtrl::ShowRuler(bool show)
{
    m_bShowRuler = show;
    LayoutParts();
}

void CRulerRichEditCtrl::SetReadOnly(bool readOnly)
{
    m_bReadOnly = readOnly;
    if (m_bCreated)
        m_wndEdit.setReadOnly(readOnly);
}

int CRulerRichEditCtrl::TwipsToPixels(int twips) const
{
    // Adding 0.5 before the cut rounds to the nearest pixel for lengths from 0 up: at 96 dpi 720
    // twips give 48 pixels, and 100 twips give 6.67, so 7. Going back, 7 pixels are 105 twips,
    // which is why the paragraph's twips and not the pixels are the values to keep.
    return int(double(twips) * m_nPhysicalInch / 1440.0 + 0.5);
}

int CRulerRichEditCtrl::PixelsToTwips(int pixels) const
{
    // A resolution of 0 gives 0 instead of a division by zero.
    return m_nPhysicalInch > 0 ? int(double(pixels) * 1440.0 / m_nPhysicalInch + 0.5) : 0;
}

int CRulerRichEditCtrl::GetScrollPos() const
{
    return m_wndEdit.horizontalScrollBar() ? m_wndEdit.horizontalScrollBar()->value() : 0;
}

// ---------------------------------------------------------------------------------------------
// Paragraph and character formats

std::vector<int> CRulerRichEditCtrl::GetParagraphTabs() const
{
    std::vector<int> twips;
    // Taken from the paragraph the caret is in, even when several are selected.
    for (const QTextOption::Tab& tab : m_wndEdit.textCursor().blockFormat().tabPositions())
        twips.push_back(RulerDocumentToTwips(tab.position));
    if (twips.size() > size_t(kTabCount))
        twips.resize(size_t(kTabCount));
    // The list is filled up to exactly kTabCount entries, so callers may index it without a test.
    // Each added stop lies one default distance after the one before: after stops at 500 and 1000
    // the third is 1000 + kDefaultTabTwips. A paragraph without stops gets the same row that
    // Create sets.
    while (twips.size() < size_t(kTabCount))
        twips.push_back((twips.empty() ? 0 : twips.back()) + kDefaultTabTwips);
    return twips;
}

// Replaces the tab stops of every paragraph the selection touches. The format holds nothing else,
// so merging it leaves indents, alignment and lists alone.
void CRulerRichEditCtrl::SetParagraphTabs(const std::vector<int>& twips)
{
    QList<QTextOption::Tab> tabs;
    for (int t : twips)
        tabs.append(QTextOption::Tab(RulerTwipsToDocument(t), QTextOption::LeftTab));
    QTextBlockFormat format;
    format.setTabPositions(tabs);
    // textCursor returns a copy, but a change made through it goes into the document, so it need
    // not be set back.
    QTextCursor cursor = m_wndEdit.textCursor();
    cursor.mergeBlockFormat(format);
}

int CRulerRichEditCtrl::GetStartIndent() const
{
    const QTextBlockFormat format = m_wndEdit.textCursor().blockFormat();
    // The first line starts at the left margin plus the text indent, which is negative for a
    // hanging first line. This is the counterpart of SetStartIndent.
    return RulerDocumentToTwips(format.leftMargin() + format.textIndent());
}

void CRulerRichEditCtrl::SetStartIndent(int twips)
{
    // The start indent (first line) and the offset of the following lines are both set to the
    // value: the first line starts there, the following lines as far again to the right.
    QTextBlockFormat format;
    // For 720 twips the margin becomes 1440 and the text indent -720: the first line starts at
    // 720, the rest at 1440, and GetStartIndent returns 1440 - 720 = 720 again.
    format.setLeftMargin(RulerTwipsToDocument(2 * twips));
    format.setTextIndent(-RulerTwipsToDocument(twips));
    QTextCursor cursor = m_wndEdit.textCursor();
    cursor.mergeBlockFormat(format);
}

void CRulerRichEditCtrl::UpdateTabStops()
{
    // Read back from the document, so the ruler shows what the caret's paragraph really holds. The
    // loop depends on the list having kTabCount entries.
    const std::vector<int> twips = GetParagraphTabs();
    for (int i = 0; i < kTabCount; ++i)
        m_arrTabs[size_t(i)] = TwipsToPixels(twips[size_t(i)]);
    if (m_wndRuler)
        m_wndRuler->SetTabStops(m_arrTabs);
}

// Sums up the selection as the first run's values and one flag for each property that tells
// whether all runs agree on it. With a flag false the value belongs to the first run only.
CRulerRichEditCtrl::SelectionFormat CRulerRichEditCtrl::GetSelectionFormat() const
{
    const QTextDocument* document = m_wndEdit.document();
    const QFont base = document->defaultFont();
    struct One
    {
        // One run's look with the defaults already filled in, so that an unset property and one
        // set to the default value compare as equal.
        QString face;
        int twips;
        COLORREF colour;
        bool bold, italic, underline;
    };
    const auto read = [&base](const QTextCharFormat& f) {
        One one;
        // The face is looked for in the list of families, then in the single family property, then
        // in the document's default font.
        const QStringList families = f.fontFamilies().toStringList();
        if (!families.isEmpty())
            one.face = families.front();
        else if (f.hasProperty(QTextFormat::FontFamily))
            one.face = f.property(QTextFormat::FontFamily).toString();
        else
            one.face = base.family();
        const double points = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : base.pointSizeF();
        // Whole twips compare exactly where doubles might not: 10.5 points become 210.
        one.twips = int(std::lround(points * 20));
        // Text without a foreground brush counts as black, so it agrees with text set to black.
        one.colour = f.foreground().style() != Qt::NoBrush ? ColourToRef(f.foreground().color()) : ColourRef(0, 0, 0);
        // A weight set on the text wins over the default font, even when it is the normal one.
        // Weights below Bold count as not bold.
        one.bold = f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() >= QFont::Bold : base.bold();
        one.italic = f.fontItalic();
        one.underline = f.fontUnderline();
        return one;
    };
    std::vector<One> runs;
    const QTextCursor cursor = m_wndEdit.textCursor();
    if (!cursor.hasSelection()) {
        // Without a selection the caret's format is the only run, and every flag comes out true.
        runs.push_back(read(cursor.charFormat()));
    } else {
        const int start = cursor.selectionStart();
        const int end = cursor.selectionEnd();
        // The end is exclusive: a selection that stops at the very start of a paragraph does not
        // take that paragraph in.
        for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() < end;
             block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid())
                    continue;
                const int fStart = fragment.position();
                const int fEnd = fStart + fragment.length();
                // Only runs that overlap the selection count. For a selection from 5 to 10 a run
                // from 3 to 6 is read, one from 10 to 14 is not.
                if (fEnd <= start || fStart >= end)
                    continue;
                runs.push_back(read(fragment.charFormat()));
            }
        }
        // A selection of empty paragraphs holds no fragment; the caret's format stands in, so that
        // runs.front() below is valid.
        if (runs.empty())
            runs.push_back(read(cursor.charFormat()));
    }
    SelectionFormat result;
    const One& first = runs.front();
    result.face = first.face;
    result.sizeTwips = first.twips;
    result.colour = first.colour;
    result.bold = first.bold;
    result.italic = first.italic;
    result.underline = first.underline;
    // All flags start true, and a single differing run clears its flag for good.
    result.faceUniform = result.sizeUniform = result.colourUniform = true;
    result.boldUniform = result.italicUniform = result.underlineUniform = true;
    for (const One& run : runs) {
        result.faceUniform = result.faceUniform && run.face == first.face;
        result.sizeUniform = result.sizeUniform && run.twips == first.twips;
        result.colourUniform = result.colourUniform && run.colour == first.colour;
        result.boldUniform = result.boldUniform && run.bold == first.bold;
        result.italicUniform = result.italicUniform && run.italic == first.italic;
        result.underlineUniform = result.underlineUniform && run.underline == first.underline;
    }
    return result;
}

void CRulerRichEditCtrl::UpdateToolbarButtons()
{
    // A hidden toolbar is not kept up to date.
    if (!m_bShowToolbar || !m_wndToolbar)
        return;
    const SelectionFormat format = GetSelectionFormat();
    // A mixed selection shows the button unpressed, so the next click makes all of it bold.
    m_wndToolbar->SetButtonChecked(kCmdBold, format.boldUniform && format.bold);
    m_wndToolbar->SetButtonChecked(kCmdItalic, format.italicUniform && format.italic);
    m_wndToolbar->SetButtonChecked(kCmdUnderline, format.underlineUniform && format.underline);
    const QTextCursor cursor = m_wndEdit.textCursor();
    // The value can hold vertical bits as well; only the horizontal ones matter here.
    const Qt::Alignment align = cursor.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    const bool centre = align & Qt::AlignHCenter;
    const bool right = (align & Qt::AlignRight) || (align & Qt::AlignTrailing);
    // Left is what remains when nothing else is set, which covers a paragraph without an
    // alignment. A justified paragraph presses none of the three buttons.
    m_wndToolbar->SetButtonChecked(kCmdLeftAlign, !centre && !right && !(align & Qt::AlignJustify));
    m_wndToolbar->SetButtonChecked(kCmdCenterAlign, centre);
    m_wndToolbar->SetButtonChecked(kCmdRightAlign, right && !centre);
    m_wndToolbar->SetButtonChecked(kCmdBullet, cursor.block().textList() != nullptr);
    // With mixed faces, sizes or colours the control keeps what it showed before. The size is
    // passed in whole points, so 210 twips arrive as 10.
    if (format.faceUniform)
        m_wndToolbar->SetFontName(format.face);
    if (format.sizeUniform)
        m_wndToolbar->SetFontSize(format.sizeTwips / 20);
    if (format.colourUniform)
        m_wndToolbar->SetFontColour(format.colour);
}

void CRulerRichEditCtrl::OnEditNotify()
{
    // The toolbar's setters send no command back, so refreshing it from here cannot start a loop.
    UpdateToolbarButtons();
    UpdateTabStops();
    if (m_wndRuler)
        m_wndRuler->update();
}

void CRulerRichEditCtrl::MergeSelectionFormat(const QTextCharFormat& format)
{
    // Changes only the properties set in the format. With a selection they go into the text,
    // without one they hold for what is typed next.
    m_wndEdit.mergeCurrentCharFormat(format);
}

// ---------------------------------------------------------------------------------------------
// Commands

void CRulerRichEditCtrl::SetFontDialogHook(std::function<std::optional<QFont>(const QFont&)> hook)
{
    // Applies to every control at once; an empty function brings the real dialog back.
    RulerFontDialogHook() = std::move(hook);
}

void CRulerRichEditCtrl::SetColourDialogHook(std::function<std::optional<QColor>(const QColor&)> hook)
{
    RulerColourDialogHook() = std::move(hook);
}

// Runs the command of an id and gives the focus back to the text, so that typing can go on after a
// click or a dialog. An unknown id returns false and leaves the focus where it is.
bool CRulerRichEditCtrl::OnCommand(int id)
{
    switch (id) {
    case kCmdFont: DoFont(); break;
    case kCmdColour: DoColor(); break;
    case kCmdBold: DoBold(); break;
    case kCmdItalic: DoItalic(); break;
    case kCmdUnderline: DoUnderline(); break;
    case kCmdLeftAlign: DoLeftAlign(); break;
    case kCmdCenterAlign: DoCenterAlign(); break;
    case kCmdRightAlign: DoRightAlign(); break;
    case kCmdIndent: DoIndent(); break;
    case kCmdOutdent: DoOutdent(); break;
    case kCmdBullet: DoBullet(); break;
    default: return false;
    }
    m_wndEdit.setFocus();
    return true;
}

void CRulerRichEditCtrl::DoFont()
{
    const SelectionFormat current = GetSelectionFormat();
    QFont initial = m_wndEdit.document()->defaultFont();
    // The dialog starts from the default font and takes over face, size and weight only where the
    // whole selection agrees.
    if (current.faceUniform)
        initial.setFamilies({current.face});
    if (current.sizeUniform && current.sizeTwips > 0)
        initial.setPointSizeF(current.sizeTwips / 20.0);
    if (current.boldUniform)
        initial.setWeight(current.bold ? QFont::Bold : QFont::Normal);
    // Italic and underline come from the first run, even in a mixed selection.
    initial.setItalic(current.italic);
    initial.setUnderline(current.underline);
    std::optional<QFont> answer;
    if (RulerFontDialogHook()) {
        answer = RulerFontDialogHook()(initial);
    } else {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, initial, this);
        if (ok)
            answer = font;
    }
    // Cancelling, in the dialog or through an empty answer of the hook, leaves the text untouched.
    if (!answer)
        return;
    const QFont& chosen = *answer;
    QTextCharFormat format;
    // Size in twips: the dialog's point size in tenths, twice.
    const int twips = int(std::lround(chosen.pointSizeF() * 10)) * 2;
    // Sizes are kept to a tenth of a point: 10.26 gives 103 tenths, 206 twips and so 10.3. A font
    // measured in pixels reports -1 point, which gives -20 twips, and the size is left out of the
    // format.
    if (twips > 0)
        format.setFontPointSize(twips / 20.0);
    format.setFontFamilies(QStringList{chosen.family()});
    // Only two weights are written; anything but Bold becomes Normal.
    format.setFontWeight(chosen.weight() == QFont::Bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(chosen.italic());
    format.setFontUnderline(chosen.underline());
    MergeSelectionFormat(format);
}

void CRulerRichEditCtrl::DoColor()
{
    const SelectionFormat current = GetSelectionFormat();
    const COLORREF start = current.colourUniform ? current.colour : ColourRef(0, 0, 0);
    QColor chosen;
    if (RulerColourDialogHook()) {
        // An empty answer becomes an invalid colour, the same thing the real dialog returns when
        // cancelled, so one test below serves both.
        chosen = RulerColourDialogHook()(ColourFromRef(start)).value_or(QColor());
    } else {
        chosen = QColorDialog::getColor(ColourFromRef(start), this);
    }
    if (!chosen.isValid())
        return;
    QTextCharFormat format;
    format.setForeground(chosen);
    MergeSelectionFormat(format);
}

void CRulerRichEditCtrl::DoBold()
{
    // The toolbar has already taken back the click's own toggle, so the button still shows the old
    // state and its opposite is wanted.
    const bool on = !m_wndToolbar->IsButtonChecked(kCmdBold);
    // Set here as well, because a format merged at a bare caret changes no text that would send a
    // notification.
    m_wndToolbar->SetButtonChecked(kCmdBold, on);
    QTextCharFormat format;
    // Normal has to be written out: merging a format without a weight would leave bold text bold.
    format.setFontWeight(on ? QFont::Bold : QFont::Normal);
    MergeSelectionFormat(format);
}

void CRulerRichEditCtrl::DoItalic()
{
    // Works as in DoBold; false is set explicitly so that the merge can switch italic off.
    const bool on = !m_wndToolbar->IsButtonChecked(kCmdItalic);
    m_wndToolbar->SetButtonChecked(kCmdItalic, on);
    QTextCharFormat format;
    format.setFontItalic(on);
    MergeSelectionFormat(format);
}

void CRulerRichEditCtrl::DoUnderline()
{
    const bool on = !m_wndToolbar->IsButtonChecked(kCmdUnderline);
    m_wndToolbar->SetButtonChecked(kCmdUnderline, on);
    QTextCharFormat format;
    format.setFontUnderline(on);
    MergeSelectionFormat(format);
}

void CRulerRichEditCtrl::SetAlignment(Qt::Alignment alignment)
{
    QTextBlockFormat format;
    format.setAlignment(alignment);
    // Reaches every paragraph the selection touches and changes nothing but the alignment.
    QTextCursor cursor = m_wndEdit.textCursor();
    cursor.mergeBlockFormat(format);
    // The three buttons form a group only through this refresh, which presses one and releases the
    // others.
    UpdateToolbarButtons();
}

void CRulerRichEditCtrl::DoLeftAlign()
{
    if (!m_wndToolbar->IsButtonChecked(kCmdLeftAlign))
        SetAlignment(Qt::AlignLeft);
}

void CRulerRichEditCtrl::DoCenterAlign()
{
    if (!m_wndToolbar->IsButtonChecked(kCmdCenterAlign))
        SetAlignment(Qt::AlignHCenter);
}

void CRulerRichEditCtrl::DoRightAlign()
{
    if (!m_wndToolbar->IsButtonChecked(kCmdRightAlign))
        SetAlignment(Qt::AlignRight);
}

void CRulerRichEditCtrl::DoIndent()
{
    const int current = GetStartIndent();
    // Moves to the first stop right of the present indent: with stops at 700 and 1400 an indent of
    // 0 goes to 700, then to 1400. Past the last stop nothing happens.
    for (int tab : GetParagraphTabs()) {
        if (tab > current) {
            SetStartIndent(tab);
            return;
        }
    }
}

void CRulerRichEditCtrl::DoOutdent()
{
    const int current = GetStartIndent();
    // Looks for the largest stop below the present indent, whatever the order of the list: with
    // stops at 700 and 1400 an indent of 1000 goes back to 700. If there is none, the indent
    // becomes 0.
    int target = 0;
    for (int tab : GetParagraphTabs())
        if (tab < current && tab > target)
            target = tab;
    SetStartIndent(target);
}

void CRulerRichEditCtrl::DoBullet()
{
    const bool on = !m_wndToolbar->IsButtonChecked(kCmdBullet);
    m_wndToolbar->SetButtonChecked(kCmdBullet, on);
    QTextCursor cursor = m_wndEdit.textCursor();
    if (on) {
        // A paragraph already in a list keeps it; otherwise one new list takes in all selected
        // paragraphs.
        if (!cursor.block().textList())
            cursor.createList(QTextListFormat::ListDisc);
        return;
    }
    // Numbering off: every selected paragraph leaves its list.
    const QTextDocument* document = m_wndEdit.document();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    // The end is included here, unlike in GetSelectionFormat: without a selection start and end
    // are the same, and the caret's own paragraph must still be reached.
    for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() <= end;
         block = block.next()) {
        if (QTextList* list = block.textList()) {
            list->remove(block);
            QTextCursor at(block);
            // Read only after the removal, because the earlier format still names the list and
            // would put the paragraph back into it. The indent is cleared as removal from a list
            // leaves the list's indentation on the paragraph.
            QTextBlockFormat format = block.blockFormat();
            format.setIndent(0);
            at.setBlockFormat(format);
        }
    }
}

void CRulerRichEditCtrl::SetCurrentFontName(const QString& name)
{
    QTextCharFormat format;
    format.setFontFamilies(QStringList{name});
    MergeSelectionFormat(format);
}

void CRulerRichEditCtrl::SetCurrentFontSize(int points)
{
    // The toolbar sends 0 for a text that is no number; such a size is ignored.
    if (points <= 0)
        return;
    QTextCharFormat format;
    format.setFontPointSize(points);
    MergeSelectionFormat(format);
}

void CRulerRichEditCtrl::SetCurrentFontColor(COLORREF colour)
{
    if (colour == CLR_DEFAULT) {
        // The automatic colour: the text goes back to the default colour.
        QTextCursor cursor = m_wndEdit.textCursor();
        // Merging can add or change a property but not take one away, so the whole format is read,
        // stripped of its colour and written back.
        if (cursor.hasSelection()) {
            const int start = cursor.selectionStart();
            const int end = cursor.selectionEnd();
            // Each run keeps its other properties.
            for (int pos = start; pos < end;) {
                QTextCursor run(m_wndEdit.document());
                run.setPosition(pos);
                // Exactly one character is selected, so charFormat below is that character's own.
                // Working through a separate cursor leaves the user's selection as it is.
                run.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
                QTextCharFormat f = run.charFormat();
                f.clearForeground();
                run.setCharFormat(f);
                ++pos;
            }
        } else {
            // Without a selection only the format for the text typed next loses its colour.
            QTextCharFormat f = m_wndEdit.currentCharFormat();
            f.clearForeground();
            m_wndEdit.setCurrentCharFormat(f);
        }
        return;
    }
    QTextCharFormat format;
    format.setForeground(ColourFromRef(colour));
    MergeSelectionFormat(format);
}

// ---------------------------------------------------------------------------------------------
// Tab stops dragged on the ruler

int CRulerRichEditCtrl::TrackLineTop() const
{
    // The 3 pixels are the distance from the ruler's top to its band in CRRECRuler::BandFor, so
    // the line begins at the band.
    return (m_bShowToolbar ? kToolbarHeight : 0) + 3;
}

void CRulerRichEditCtrl::MoveTrackLine()
{
    if (!m_trackLine)
        return;
    const int top = TrackLineTop();
    m_trackLine->setGeometry(m_nTrackPos, top, 1, std::max(0, height() - top));
    m_trackLine->show();
    // The editor is a sibling of the line and would hide it unless the line is on top.
    m_trackLine->raise();
}

// Carries one drag from press (1) through moves (2) to release (0). m_nMovingTab holds the index
// of the dragged stop and is negative when there is none, so moves and releases after a press
// beside a stop are ignored. Until the release only the line moves; m_arrTabs and the paragraph
// stay as they were.
void CRulerRichEditCtrl::OnTrackRuler(int phase, const QPoint& point)
{
    const int scroll = GetScrollPos();
    if (phase == 1) {
        // The last tab stop whose hot rectangle holds the point moves.
        for (int i = 0; i < kTabCount; ++i) {
            // The stop's place on the ruler: the margin plus its distance in the text, less what
            // is scrolled away.
            const int x = m_nMargin + m_arrTabs[size_t(i)] - scroll;
            // Both corners belong to the rectangle: a stop at x 57 is caught from 55 to 59, in
            // rows 16 to 19.
            const QRect hot(QPoint(x - 2, 16), QPoint(x + 3 - 1, 20 - 1));
            if (hot.contains(point)) {
                m_nMovingTab = i;
                // How far beside the stop the press fell, from -2 to 2. Taken off again later, it
                // keeps the line from jumping: a press at 59 on a stop at 57 stores 2, and the
                // line starts at 57.
                m_nGrabOffset = point.x() + scroll - m_nMargin - m_arrTabs[size_t(i)];
            }
        }
        if (m_nMovingTab >= 0) {
            m_nTrackPos = point.x() - m_nGrabOffset;
            MoveTrackLine();
        }
        return;
    }
    if (m_nMovingTab < 0)
        return;
    if (phase == 2) {
        // The line stands where the stop will be drawn: no closer than 3 pixels to its
        // neighbours, not left of the text's edge, not past the window's right edge less 5.
        const size_t i = size_t(m_nMovingTab);
        // The first stop has no left neighbour and may go as far as the text's edge.
        int lower = m_nMargin - scroll;
        if (m_nMovingTab > 0)
            lower = m_nMargin + m_arrTabs[i - 1] - scroll + 3;
        int upper = width() - 5;
        if (m_nMovingTab < kTabCount - 1)
            upper = std::min(upper, m_nMargin + m_arrTabs[i + 1] - scroll - 3);
        // std::clamp requires that its upper bound is not below its lower one. Neighbours at 50
        // and 54 give 53 and 51; the bound is then raised to 53, and the stop stays 3 pixels right
        // of its left neighbour.
        m_nTrackPos = std::clamp(point.x() - m_nGrabOffset, lower, std::max(lower, upper));
        MoveTrackLine();
        return;
    }
    // Release: the moved stop goes where its line is (the grab offset is already out of the
    // line's position) and is written back to the paragraph.
    const int tab = m_nTrackPos + scroll - m_nMargin;
    // The other stops are taken in twips from the paragraph, not from their pixels, so a drag does
    // not round them as well.
    std::vector<int> twips = GetParagraphTabs();
    // A position left of the text's edge counts as 0. At 96 dpi, 48 pixels become 720 twips.
    twips[size_t(m_nMovingTab)] = int(double(std::max(0, tab)) * 1440.0 / m_nPhysicalInch + 0.5);
    SetParagraphTabs(twips);
    // Ends the drag; later moves are ignored until a new press catches a stop.
    m_nMovingTab = -1;
    if (m_trackLine)
        m_trackLine->hide();
    // Fetches the stops back from the paragraph, so that the ruler draws the stored positions and
    // not the line's.
    UpdateTabStops();
    m_wndRuler->update();
    m_wndEdit.viewport()->update();
    m_wndEdit.setFocus();
}
