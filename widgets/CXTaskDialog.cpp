/*
 * Lays out, shows and runs a modal message box described by a TaskDialogConfig. DoModal copies the
 * configuration, prepares texts and icons, lets CreateLayout compute a list of items with fixed
 * rectangles, makes one widget per item and then runs the event loop. Clicks, Esc and the close
 * box meet in OnCommand, which asks the callback through Notify and either keeps the dialog open
 * or stores the results and ends it. NavigatePage queues RebuildPage, which repeats the same
 * preparation for a new configuration in the same window. The separator positions and the client
 * size are shared by the layout, the painting and the expanding, so these three must agree on
 * every distance.
 */
#include "widgets/CXTaskDialog.h"

#include "platform/AppServices.h"
#include "widgets/CXTaskDialogControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

using namespace platform;

namespace {

// A button text whose Alt-key mark stands before a sign (an apostrophe, a quote) gets the mark
// on the next letter or digit instead: the shown text stays the same, and the underline never
// sits under a sign that no key gives.
QString TaskDialogMnemonicOnLetter(const QString& text)
{
    // Only the first single mark counts: once it is found, every path below returns.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        // A doubled mark is a literal ampersand, so both characters are skipped.
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        if (text[i + 1].isLetterOrNumber())
            return text;
        for (qsizetype j = i + 1; j < text.size(); ++j)
            if (text[j].isLetterOrNumber()) {
                // Inserting before removing keeps index i valid, since i lies before j. For
                // &'Save' the mark is at 0 and the S at 2, which gives '&Save'.
                QString moved = text;
                moved.insert(j, u'&');
                moved.remove(i, 1);
                return moved;
            }
        return text;
    }
    return text;
}

constexpr int kCallbackTimerMs = 200;
constexpr int kAnimationTimerMs = 25;
// Height of the measuring rectangle, large enough that only its width limits a text.
constexpr int kVeryTall = 1 << 20;

// Name of the dynamic property that holds an item's id on its widget; Control and the radio button
// methods find widgets by it.
const char* const kControlId = "controlId";

// Text of DrawText-like measuring: the bounding box of the text laid out within the limit.
QSize Measure(const QFont& font, const QString& text, int limit, int flags)
{
    // An empty text has no width but is still one line high, so CreateLayout may ask for the
    // height of a text that is not there.
    if (text.isEmpty())
        return QSize(0, QFontMetrics(font).height());
    const QRect r = QFontMetrics(font).boundingRect(QRect(0, 0, std::max(limit, 1), kVeryTall),
                                                    flags | Qt::AlignLeft | Qt::AlignTop, text);
    return r.size();
}

// The plain variants show an ampersand as it stands, as the labels do; the Prefix variants take it
// as the Alt-key mark, as buttons and check boxes do. Measuring with the wrong one gives a width
// that differs from the drawn text.
constexpr int kWrap = Qt::TextWordWrap | Qt::TextExpandTabs;          // DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX
constexpr int kWrapPrefix = Qt::TextWordWrap | Qt::TextExpandTabs | Qt::TextShowMnemonic;
constexpr int kSingle = Qt::TextSingleLine | Qt::TextExpandTabs;      // DT_SINGLELINE, no prefix processing
constexpr int kSinglePrefix = Qt::TextSingleLine | Qt::TextExpandTabs | Qt::TextShowMnemonic;

// The widest a box may be: its owner's screen's work area, less room for the window's frame.
int ScreenTextLimit(QWidget* owner)
{
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // A work area 1920 pixels wide gives 1880; very small areas still give 200.
    return std::max(200, area.width() - 40);
}

// A text whose words each fit in the limit: a longer word (a path, an address) is elided in its
// middle, or, where the whole text must show (the expanded information), given a break
// opportunity after every character. With markup, the inside of <…> is left alone.
QString FitLongWords(const QString& text, const QFontMetrics& fm, int limit, bool breakAnywhere, bool markup)
{
    constexpr char16_t kBreak = 0x200B; // zero-width space
    QString out;
    out.reserve(text.size());
    QString word;
    // Puts out the word collected so far, changed only if it is wider than the limit. It runs at
    // each space, at the start of a tag and once after the loop, or the last word would be lost.
    auto flush = [&] {
        if (word.isEmpty())
            return;
        if (fm.horizontalAdvance(word) <= limit) {
            out += word;
        } else if (!breakAnywhere) {
            out += fm.elidedText(word, Qt::ElideMiddle, limit);
        } else {
            for (qsizetype i = 0; i < word.size(); ++i) {
                out += word[i];
                // No break goes between the two halves of a surrogate pair, which would split one
                // character, and none after the last character.
                if (!word[i].isHighSurrogate() && i + 1 < word.size())
                    out += QChar(kBreak);
            }
        }
        word.clear();
    };
    bool inTag = false;
    for (const QChar c : text) {
        // Inside a tag the characters are copied unmeasured up to the closing bracket, so a long
        // link target is neither cut nor broken. A tag that is never closed is copied to the end.
        if (inTag) {
            out += c;
            inTag = c != u'>';
            continue;
        }
        if (markup && c == u'<') {
            flush();
            out += c;
            inTag = true;
        } else if (c.isSpace() || c == QChar(kBreak)) {
            // A zero-width space already in the text ends a word like a blank does, so a text that
            // brings its own break opportunities keeps them.
            flush();
            out += c;
        } else {
            word += c;
        }
    }
    flush();
    return out;
}

QString HtmlEscape(const QString& text)
{
    // The order matters: escaping after the replacement would turn the inserted line breaks into
    // visible text. Rich text shows a bare newline as a space, hence the replacement.
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

} // namespace

// Sets up what does not depend on a configuration: the common buttons with their English fallback
// texts and the two timers, both still stopped. OnInitDialog starts the callback timer and
// ToggleExpanded the animation timer.
CXTaskDialog::CXTaskDialog()
{
    setObjectName(QStringLiteral("XTaskDialog"));
    m_textColor = palette().color(QPalette::ButtonText);
    // The order is fixed twice over: InitStrings gives row i the text of string 12000 + i, and
    // CreateLayout places the chosen buttons from left to right in this order.
    m_commonButtons = {
        {QStringLiteral("OK"), TDCBF_OK_BUTTON, IDOK},
        {QStringLiteral("&Yes"), TDCBF_YES_BUTTON, IDYES},
        {QStringLiteral("&No"), TDCBF_NO_BUTTON, IDNO},
        {QStringLiteral("&Retry"), TDCBF_RETRY_BUTTON, IDRETRY},
        {QStringLiteral("Cancel"), TDCBF_CANCEL_BUTTON, IDCANCEL},
        {QStringLiteral("&Close"), TDCBF_CLOSE_BUTTON, IDCLOSE},
    };
    m_callbackTimer = new QTimer(this);
    m_callbackTimer->setInterval(kCallbackTimerMs);
    connect(m_callbackTimer, &QTimer::timeout, this, &CXTaskDialog::OnCallbackTimer);
    m_animationTimer = new QTimer(this);
    m_animationTimer->setInterval(kAnimationTimerMs);
    connect(m_animationTimer, &QTimer::timeout, this, &CXTaskDialog::OnAnimationTimer);
}

CXTaskDialog::~CXTaskDialog() = default;

// Looks a text up in the built-in table. An unknown id gives an empty string and sets ok to false;
// ok may be null when the caller does not need to know. Ids 12000 to 12005 must keep the order of
// m_commonButtons.
QString CXTaskDialog::LoadString(int id, bool* ok)
{
    static const struct { int id; const char16_t* text; } table[] = {
        {12000, u"OK"},       {12001, u"&Igen"},    {12002, u"&Nem"},
        {12003, u"&Ismétlés"}, {12004, u"Kilépés"}, {12005, u"&Bezárás"},
        {kExpandoExpandedTextId, u"<< &Részletek elrejtése"},
        {kExpandoCollapsedTextId, u"&Részletek >>"},
        {59651, u"Ne jelenjen meg többet ez az üzenet!"},
        {59670, u"A legközelebbi frissítésig ne jelenjen meg ez az üzenet!"},
    };
    for (const auto& row : table) {
        if (row.id == id) {
            if (ok)
                *ok = true;
            return QString::fromUtf16(row.text);
        }
    }
    if (ok)
        *ok = false;
    return {};
}

bool CXTaskDialog::IsAnimating() const
{
    return m_animationTimer->isActive();
}

// ---- loading ------------------------------------------------------------------------------

QString CXTaskDialog::StripHyperlinks(const QString& text)
{
    // Exact, upper-case markup only: the plain form serves for measuring.
    QString s = text;
    s.remove(QStringLiteral("</A>"));
    // Each pass cuts out one opening tag, so the text gets shorter and the loop ends. An opening
    // tag without its closing bracket stops it and stays in the text.
    for (;;) {
        const qsizetype start = s.indexOf(QStringLiteral("<A HREF="));
        if (start < 0)
            break;
        const qsizetype end = s.indexOf(QLatin1Char('>'), start);
        if (end < 0)
            break;
        s = s.left(start) + s.mid(end + 1);
    }
    return s;
}

QString CXTaskDialog::LinkMarkup(const QString& text)
{
    // The link control's markup (<a href="target">text</a>, any case) as label rich text; every
    // other character is shown as it stands. One pass, no backtracking.
    QString out;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n) {
        const qsizetype open = text.indexOf(QStringLiteral("<a"), pos, Qt::CaseInsensitive);
        if (open < 0)
            break;
        const qsizetype gt = text.indexOf(QLatin1Char('>'), open);
        // The closing tag is searched only after the end of the opening one; with either missing,
        // this is no link.
        const qsizetype close = gt < 0 ? -1 : text.indexOf(QStringLiteral("</a>"), gt, Qt::CaseInsensitive);
        const QString inner = gt < 0 ? QString() : text.mid(open + 2, gt - open - 2);
        // What follows the letter a must be nothing or a space, so that a longer tag name
        // beginning with a is not taken for a link. Otherwise the two characters are shown
        // literally and the search goes on behind them, which guarantees progress.
        if (gt < 0 || close < 0 || (!inner.isEmpty() && !inner.at(0).isSpace())) {
            out += HtmlEscape(text.mid(pos, open + 2 - pos));
            pos = open + 2;
            continue;
        }
        QString target;
        const qsizetype href = inner.indexOf(QStringLiteral("href="), 0, Qt::CaseInsensitive);
        if (href >= 0) {
            // A quoted target runs to the next quote, an unquoted one to the next space, and both
            // to the end of the tag when that sign is missing. Without href the target stays
            // empty, but the text still becomes a link.
            qsizetype v = href + 5;
            if (v < inner.size() && inner.at(v) == QLatin1Char('"')) {
                const qsizetype q = inner.indexOf(QLatin1Char('"'), v + 1);
                target = inner.mid(v + 1, q < 0 ? -1 : q - v - 1);
            } else {
                const qsizetype sp = inner.indexOf(QLatin1Char(' '), v);
                target = inner.mid(v, sp < 0 ? -1 : sp - v);
            }
        }
        // The text before the link, the target and the link's own text are escaped separately, so
        // only the anchor built here acts as markup; tags within the link text are shown as
        // characters.
        out += HtmlEscape(text.mid(pos, open - pos));
        out += QStringLiteral("<a href=\"") + target.toHtmlEscaped() + QStringLiteral("\">")
            + HtmlEscape(text.mid(gt + 1, close - gt - 1)) + QStringLiteral("</a>");
        pos = close + 4;
    }
    out += HtmlEscape(text.mid(pos));
    return out;
}

// Fills the text members from m_config, which must be set before. Texts that may hold links are
// kept twice: as given for showing, and stripped for measuring, so that hidden targets do not
// widen the dialog.
HRESULT CXTaskDialog::InitStrings()
{
    const bool links = m_config.flags & TDF_ENABLE_HYPERLINKS;
    m_title = m_config.windowTitle;
    // Without a title the name of the executable file is shown, without its folder.
    if (m_title.isEmpty()) {
        const QString exe = QCoreApplication::applicationFilePath();
        m_title = exe.isEmpty() ? QStringLiteral("quillon") : QFileInfo(exe).fileName();
    }
    m_mainInstruction = m_config.mainInstruction;
    m_content = m_config.content;
    m_contentPlain = links ? StripHyperlinks(m_content) : m_content;
    m_expandedInfo = m_config.expandedInformation;
    m_expandedInfoPlain = links ? StripHyperlinks(m_expandedInfo) : m_expandedInfo;
    // The default expando captions come from the string table (the program's own language) like the
    // common buttons; the English ones stay as the last resort.
    bool loaded = false;
    QString defaultExpanded = LoadString(kExpandoExpandedTextId, &loaded);
    if (!loaded)
        defaultExpanded = QStringLiteral("Hide &details <<");
    QString defaultCollapsed = LoadString(kExpandoCollapsedTextId, &loaded);
    if (!loaded)
        defaultCollapsed = QStringLiteral("See &details >>");
    // A caption in the configuration wins over the default, each of the two on its own.
    m_expandedCaption = m_config.expandedControlText.isEmpty() ? defaultExpanded : m_config.expandedControlText;
    m_collapsedCaption = m_config.collapsedControlText.isEmpty() ? defaultCollapsed : m_config.collapsedControlText;
    m_verificationText = m_config.verificationText;
    m_footer = m_config.footer;
    m_footerPlain = links ? StripHyperlinks(m_footer) : m_footer;
    // Replaces the fallback texts set by the constructor; a row whose string is not found keeps
    // the one it has.
    for (size_t row = 0; row < m_commonButtons.size(); ++row) {
        bool ok = false;
        const QString text = LoadString(12000 + int(row), &ok);
        if (ok)
            m_commonButtons[row].text = text;
    }
    return S_OK;
}

HRESULT CXTaskDialog::InitResources()
{
    // The stock pictures come from the style and the command-link class; nothing can fail.
    return S_OK;
}

// Maps the four predefined icon values to pictures; any other value gives a null icon.
QIcon CXTaskDialog::StockIcon(int value) const
{
    QStyle* st = style();
    switch (value) {
    case TD_INFORMATION_ICON_ID: return st->standardIcon(QStyle::SP_MessageBoxInformation);
    case TD_WARNING_ICON_ID: return st->standardIcon(QStyle::SP_MessageBoxWarning);
    case TD_ERROR_ICON_ID: return st->standardIcon(QStyle::SP_MessageBoxCritical);
    case TD_SHIELD_ICON_ID: return CXTaskDialogCommandLink::ShieldIcon();
    default: return {};
    }
}

// The icon of a resource id: the program has no icon resources of its own, so the system's
// IDI_* icons are the ids that load.
QIcon CXTaskDialog::LoadIconValue(int value, bool* ok) const
{
    QStyle* st = style();
    QIcon icon;
    // An id without a case leaves the icon null, which is reported through ok, so ok must not be
    // null here.
    switch (value) {
    case IDI_APPLICATION_ID:
    case kProgramIconId:
        // The program's own window icon comes first; if the application has set none, a general
        // computer picture stands in, so that this id still counts as loaded.
        icon = QApplication::windowIcon();
        if (icon.isNull())
            icon = st->standardIcon(QStyle::SP_ComputerIcon);
        break;
    case IDI_HAND_ID: icon = st->standardIcon(QStyle::SP_MessageBoxCritical); break;
    case IDI_QUESTION_ID: icon = st->standardIcon(QStyle::SP_MessageBoxQuestion); break;
    case IDI_EXCLAMATION_ID: icon = st->standardIcon(QStyle::SP_MessageBoxWarning); break;
    case IDI_ASTERISK_ID: icon = st->standardIcon(QStyle::SP_MessageBoxInformation); break;
    default: break;
    }
    *ok = !icon.isNull();
    return icon;
}

// Picks the icons before the layout, because CreateLayout reserves room only for an icon that is
// not null. The two differ on failure: a main icon id that does not load fails the whole call, so
// DoModal returns before a window shows, while the footer goes on without its icon.
HRESULT CXTaskDialog::InitIcons()
{
    m_mainIcon = QIcon();
    const int main = m_config.mainIcon;
    // With this flag the picture given by the caller is used and the numeric value is not looked
    // at, except for the sound in OnInitDialog.
    if (m_config.flags & TDF_USE_HICON_MAIN) {
        m_mainIcon = m_config.mainIconImage;
    } else if (main == TD_ERROR_ICON_ID || main == TD_WARNING_ICON_ID || main == TD_INFORMATION_ICON_ID
               || main == TD_SHIELD_ICON_ID) {
        m_mainIcon = StockIcon(main);
    } else if (main > 0 && main < 0x10000) {
        // Values from 1 to 65535 are looked up as resource ids. Zero and the rest leave the icon
        // null, which means no icon and is not an error.
        bool ok = false;
        m_mainIcon = LoadIconValue(main, &ok);
        if (!ok)
            return E_RESOURCE_NOT_FOUND;
    }

    // A footer icon that does not load is left out.
    m_footerIcon = QIcon();
    const int footer = m_config.footerIcon;
    if (m_config.flags & TDF_USE_HICON_FOOTER) {
        m_footerIcon = m_config.footerIconImage;
    } else if (footer == TD_ERROR_ICON_ID || footer == TD_WARNING_ICON_ID || footer == TD_INFORMATION_ICON_ID
               || footer == TD_SHIELD_ICON_ID) {
        m_footerIcon = StockIcon(footer);
    } else if (footer > 0 && footer < 0x10000) {
        bool ok = false;
        m_footerIcon = LoadIconValue(footer, &ok);
    }
    return S_OK;
}

// ---- layout -------------------------------------------------------------------------------

HRESULT CXTaskDialog::CreateLayout()
{
    // Everything from an earlier page is reset first, since RebuildPage runs this method again on
    // the same object. A separator of -1 means that the line is not drawn.
    m_items.clear();
    m_separators[0] = m_separators[1] = m_separators[2] = -1;
    m_savedSeparators[0] = m_savedSeparators[1] = m_savedSeparators[2] = -1;
    m_defaultButton = -1;
    m_expanded = m_config.flags & TDF_EXPANDED_BY_DEFAULT;
    m_footerSeparator = -1;

    // Fonts: the message font and one half as large again (pixel height truncated).
    m_font = QApplication::font("QMessageBox");
    m_largeFont = m_font;
    const int px = QFontInfo(m_font).pixelSize();
    // Integer arithmetic cuts the half pixel: 13 pixels give 39 / 2 = 19.
    m_largeFont.setPixelSize(std::max(1, px * 3 / 2));
    const QFontMetrics fm(m_font);
    // The horizontal dialog base unit that turns a given width into pixels: the system's, 8 pixels
    // at 96 dpi, so that a width in dialog units keeps its size in pixels; the message font's own
    // unit (its average letter width) only when that is wider, so a large desktop font widens the
    // box with its text. The font's unit alone made every given width too narrow: a sans-serif
    // font averages 7 pixels at 96 dpi, and a short main instruction wrapped into three lines.
    QScreen* unitScreen = m_config.parent ? m_config.parent->screen() : QGuiApplication::primaryScreen();
    // 96 dpi gives 8 pixels, 144 dpi gives 12.
    const int systemUnitX = unitScreen ? int(8 * unitScreen->logicalDotsPerInchX() / 96) : 8;
    // The average letter width, rounded: if the 52 letters take 364 pixels, 364 / 26 = 14 is twice
    // the average, and (14 + 1) / 2 = 7.
    const int fontUnitX = (fm.horizontalAdvance(QStringLiteral(
                               "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
    const int bx = std::max({1, systemUnitX, fontUnitX});
    m_baseUnitX = bx;

    const int flags = m_config.flags;
    const bool links = flags & TDF_USE_COMMAND_LINKS;
    const bool linkNoIcon = links && (flags & TDF_USE_COMMAND_LINKS_NO_ICON);
    const bool hasMainIcon = !m_mainIcon.isNull();
    const bool hasFooterIcon = !m_footerIcon.isNull();
    const int cButtons = int(m_config.buttons.size());

    // 2. Number of buttons in the row.
    int n = 0;
    // Counts the buttons that share the bottom row. Custom buttons count only when they are not
    // shown as command links, which stand in the text column.
    for (const CommonButton& c : m_commonButtons)
        if (m_config.commonButtons & c.flag)
            ++n;
    if (!links)
        n += cButtons;
    // A dialog with neither common nor custom buttons gets an OK button, so that it can be closed.
    // With command links alone the row simply stays empty and n is 0.
    const bool noButtons = n == 0 && cButtons == 0;
    if (noButtons)
        n = 1;

    // 3. Start width and text limit.
    int W = 0;
    if (m_config.width != 0) {
        // The given width is scaled by the base unit: 300 stays 300 with a unit of 8 and becomes
        // 450 with 12.
        W = m_config.width * bx / 8;
    } else {
        QScreen* screen = m_config.parent ? m_config.parent->screen() : QGuiApplication::primaryScreen();
        // Without a given width, half the screen and 80 pixels more is the limit: 1040 on a screen
        // 1920 wide. It is only an upper bound; the dialog shrinks to its texts below.
        W = (screen ? screen->geometry().width() : 1024) / 2 + 80;
    }
    // Never wider than the screen: every button and every text stays on it.
    const int screenLimit = ScreenTextLimit(m_config.parent);
    W = std::min(W, screenLimit);
    // The width limit for text: W less a margin of 10 on each side and less 32 for the main icon.
    // A W of 1040 gives 1020, or 988 with an icon.
    int B = W - 20 - (hasMainIcon ? 32 : 0);
    {
        const QFontMetrics fontMetrics(m_font);
        const int textLimit = std::max(40, B);
        // Long words are fitted before anything is measured, and in the members themselves, so the
        // text that is shown is the one that was measured. The forms with and without markup go
        // through separately with the same limit.
        m_mainInstruction = FitLongWords(m_mainInstruction, QFontMetrics(m_largeFont), textLimit, false, false);
        m_content = FitLongWords(m_content, fontMetrics, textLimit, false, links);
        m_contentPlain = FitLongWords(m_contentPlain, fontMetrics, textLimit, false, false);
        m_expandedInfo = FitLongWords(m_expandedInfo, fontMetrics, textLimit, true, links);
        m_expandedInfoPlain = FitLongWords(m_expandedInfoPlain, fontMetrics, textLimit, true, false);
        m_footer = FitLongWords(m_footer, fontMetrics, textLimit, false, links);
        m_footerPlain = FitLongWords(m_footerPlain, fontMetrics, textLimit, false, false);
        m_verificationText =
            FitLongWords(m_verificationText, fontMetrics, textLimit - IndicatorWidth(false), false, false);
    }

    // 4. Buttons.
    int bw = -1, bh = -1, ew = -1, highest = 0;
    // All buttons of the row share one size, so each text can only raise the common width and
    // height. The extra 32 and 10 pixels are the room around the text.
    auto measureButton = [&](const QString& text) {
        const QSize s = Measure(m_font, text, B, Qt::TextShowMnemonic | Qt::TextExpandTabs);
        bw = std::max(bw, s.width() + 32);
        bh = std::max(bh, s.height() + 10);
    };
    for (const CommonButton& c : m_commonButtons) {
        if (m_config.commonButtons & c.flag) {
            measureButton(c.text);
            // Collects the highest id in use among common, custom and radio buttons, for nextId
            // below.
            highest = std::max(highest, c.id);
        }
    }
    for (const TaskDialogButtonDef& b : m_config.buttons) {
        if (!links)
            measureButton(b.text);
        highest = std::max(highest, b.id);
    }
    if (noButtons) {
        measureButton(m_commonButtons[0].text);
        highest = std::max(highest, 1);
    }
    for (const TaskDialogButtonDef& r : m_config.radioButtons)
        highest = std::max(highest, r.id);
    // Both captions are measured, because ToggleExpanded swaps the text without changing the
    // button's size. Raising bh here also gives the expando and the row's buttons the same height.
    if (!m_expandedInfo.isEmpty()) {
        for (const QString& caption : {m_collapsedCaption, m_expandedCaption}) {
            const QSize s = Measure(m_font, caption, B, Qt::TextShowMnemonic | Qt::TextExpandTabs);
            ew = std::max(ew, s.width() + 32);
            bh = std::max(bh, s.height() + 10);
        }
    }
    // Icons, texts, the expando and the check box get ids above all button ids. Control and
    // OnCommand go by id alone, so an overlap would send a click to the wrong item.
    int nextId = highest + 1;
    // A row too wide for the screen gets narrower buttons; so does a too wide expando.
    bw = std::min(bw, std::max(24, (screenLimit - 20 + 8) / std::max(1, n) - 8));
    ew = std::min(ew, screenLimit - 20);

    // 5. Button row.
    const int BW = n * (bw + 8) - 8;
    if (B < BW)
        B = BW + 20;

    // 6. Text width.
    int T = 0;
    if (!m_mainInstruction.isEmpty())
        T = std::max(T, Measure(m_largeFont, m_mainInstruction, B, kWrap).width());
    if (!m_contentPlain.isEmpty())
        T = std::max(T, Measure(m_font, m_contentPlain, B, kWrap).width());
    if (!m_expandedInfoPlain.isEmpty())
        T = std::max(T, Measure(m_font, m_expandedInfoPlain, B, kWrap).width());
    if (!m_verificationText.isEmpty())
        T = std::max(T, Measure(m_font, m_verificationText, B, kWrapPrefix).width() + IndicatorWidth(false));
    if (!m_footerPlain.isEmpty())
        T = std::max(T, Measure(m_font, m_footerPlain, B, kWrap).width());
    T += 1;
    // Room a command link needs beside its text; it is smaller when the links carry no picture.
    const int linkExtra = linkNoIcon ? 20 : 46;
    if (links) {
        for (const TaskDialogButtonDef& b : m_config.buttons) {
            // The first newline splits a command link into a caption in the large font and a note
            // in the normal one. MeasureCommandLink splits it the same way, so width and height
            // fit together.
            const qsizetype nl = b.text.indexOf(QLatin1Char('\n'));
            // The caption line is measured with mnemonic marks processed, as it is drawn; the
            // note shows them as they stand.
            if (nl >= 0) {
                T = std::max(T, Measure(m_largeFont, b.text.left(nl), B, kSinglePrefix).width() + linkExtra);
                T = std::max(T, Measure(m_font, b.text.mid(nl + 1), B, kWrap).width() + linkExtra);
            } else {
                T = std::max(T, Measure(m_largeFont, b.text, B, kSinglePrefix).width() + linkExtra);
            }
        }
    }

    // The texts' column never reaches past the screen (long words were fitted above).
    T = std::min(T, screenLimit - (hasMainIcon ? 52 : 10) - 10);

    // 7. Heights.
    const int hMain = Measure(m_largeFont, m_mainInstruction, T, kWrap).height() + 1;
    // Heights are measured only now, against the final column width, since a narrower column wraps
    // into more lines.
    const int hContent = Measure(m_font, m_contentPlain, T, kWrap).height() + 1;
    const int hExpanded = Measure(m_font, m_expandedInfoPlain, T, kWrap).height() + 1;
    // The check box is as tall as its text, and at least as tall as its indicator.
    const int hVerification =
        std::max(Measure(m_font, m_verificationText, B, kWrapPrefix).height() + 1, IndicatorHeight(false));
    const int hFooter = Measure(m_font, m_footerPlain, B, kWrap).height() + 1;

    // 8. Placement.
    const ItemKind textKind = (flags & TDF_ENABLE_HYPERLINKS) ? ItemKind::LinkText : ItemKind::Text;
    // From here y is the top of the next free row and moves down with each placed item, while X is
    // the left edge of the text column.
    int y = 5;
    int X = 10;
    // Stores an item and picks the default button on the way. With no default given the first
    // button or command link is taken, otherwise the one whose id matches; the expando is passed
    // over. If no id matches, m_defaultButton stays -1 and OnInitDialog looks for another control
    // to focus.
    auto add = [&](ItemKind kind, Role role, int id, const QString& text, const QRect& rect, bool visible = true,
                   bool group = false) {
        m_items.push_back(Item{kind, role, id, text, rect, visible, group});
        if (kind == ItemKind::PushButton || kind == ItemKind::CommandLink) {
            if (role == Role::Expando)
                return;
            if (m_config.defaultButton == 0 ? m_defaultButton == -1 : id == m_config.defaultButton)
                if (m_defaultButton == -1)
                    m_defaultButton = id;
        }
    };
    // Right and bottom are given as the first pixel outside, while QRect's corner points lie
    // inside, hence the -1. The icon's 10, 14, 42, 46 becomes 32 by 32 pixels.
    auto rectOf = [](int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); };

    if (hasMainIcon) {
        add(ItemKind::Icon, Role::MainIcon, nextId++, {}, rectOf(10, 14, 42, 46));
        // The icon ends at 42, and 10 pixels of gap follow.
        X = 52;
    }
    const int R = X + T;
    // The dialog is also as wide as the expando button needs: with short texts its longer caption
    // would be cut off at the dialog's edge.
    const int CW = std::max({R + 10, BW + 20, ew + 20});
    if (!m_mainInstruction.isEmpty()) {
        y += 5;
        add(ItemKind::Text, Role::MainInstruction, nextId++, m_mainInstruction, rectOf(X, y, R, y + hMain));
        y += hMain + 5;
    }
    if (!m_content.isEmpty()) {
        y += 5;
        add(textKind, Role::Content, nextId++, m_content, rectOf(X, y, R, y + hContent));
        y += hContent + 5;
    }
    const bool footerArea = flags & TDF_EXPAND_FOOTER_AREA;
    if (!m_expandedInfo.isEmpty() && !footerArea) {
        // The item is made even while collapsed, only hidden, so that ToggleExpanded has a widget
        // to show. It takes up space only when expanded: 5 + height + 5, the same height + 10 by
        // which ToggleExpanded moves the rows below.
        add(textKind, Role::ExpandedInfo, nextId++, m_expandedInfo, rectOf(X, y + 5, R, y + 5 + hExpanded),
            m_expanded);
        if (m_expanded)
            y += 5 + hExpanded + 5;
    }
    if (flags & (TDF_SHOW_PROGRESS_BAR | TDF_SHOW_MARQUEE_PROGRESS_BAR)) {
        y += 5;
        // The bar runs to the dialog's right margin and not just to the end of the text column, so
        // it stays long beside short texts.
        add(ItemKind::ProgressBar, Role::ProgressBar, nextId++, {}, rectOf(X, y, CW - 10, y + 14));
        y += 14 + 5;
    }
    if (!m_config.radioButtons.empty()) {
        y += 5;
        bool first = true;
        for (const TaskDialogButtonDef& r : m_config.radioButtons) {
            const int h = std::max(Measure(m_font, r.text, B, Qt::TextExpandTabs | Qt::TextShowMnemonic).height(),
                                   IndicatorHeight(true));
            // Radio buttons keep the caller's ids, by which OnCommand recognises them. Only the
            // first one starts a group.
            add(ItemKind::RadioButton, Role::Radio, r.id, r.text, rectOf(X + 10, y, R, y + h), true, first);
            first = false;
            y += h + 5;
        }
    }
    if (links && !m_config.buttons.empty()) {
        y += 5;
        // The same allowance that widened the column is taken off again, leaving the width the
        // link's text really has.
        const int width = (R - X) - linkExtra;
        for (const TaskDialogButtonDef& b : m_config.buttons) {
            const int h = MeasureCommandLink(b.text, width);
            add(ItemKind::CommandLink, Role::CommandLink, b.id, b.text, rectOf(X, y, R, y + h));
            y += h;
        }
        y += 5;
    }
    // The main icon reaches down to 46, so with little text the button band is pushed down and
    // does not cut into it.
    if (hasMainIcon && y <= 46)
        y = 51;
    y += 5;
    // The first separator parts the text area from the button band; paintEvent changes colour
    // here.
    m_separators[0] = y;
    y += 10;
    const int BT = y;
    const int BB = BT + bh;
    bool placed = false;
    // The row is aligned to the right with a margin of 10. With CW 400 and three buttons of 90 it
    // starts at 400 - 286 - 10 = 104, and the last button ends at 390.
    int x = CW - BW - 10;
    if (!links) {
        // Custom buttons stand left of the common ones. Being added first, they also come first
        // when the default button is picked.
        for (const TaskDialogButtonDef& b : m_config.buttons) {
            add(ItemKind::PushButton, Role::PushButton, b.id, b.text, rectOf(x, BT, x + bw, BB));
            x += bw + 8;
            placed = true;
        }
    }
    for (const CommonButton& c : m_commonButtons) {
        // The second condition adds the lone OK button that was counted above as n = 1.
        if ((m_config.commonButtons & c.flag) || (noButtons && c.id == IDOK)) {
            add(ItemKind::PushButton, Role::PushButton, c.id, c.text, rectOf(x, BT, x + bw, BB), true, true);
            x += bw + 8;
            placed = true;
        }
    }
    if (placed)
        y = BB + 5;
    m_expandoId = -1;
    // The id stays -1 without expanded information; OnCommand tests for that, so that a click with
    // id -1 is not taken for the expando.
    if (!m_expandedInfo.isEmpty()) {
        m_expandoId = nextId++;
        add(ItemKind::PushButton, Role::Expando, m_expandoId, m_expanded ? m_expandedCaption : m_collapsedCaption,
            rectOf(10, y, 10 + ew, y + bh));
        y += bh + 5;
    }
    m_verificationId = -1;
    if (!m_verificationText.isEmpty()) {
        m_verificationId = nextId++;
        add(ItemKind::CheckBox, Role::Verification, m_verificationId, m_verificationText,
            rectOf(10, y, R, y + hVerification));
        y += hVerification + 5;
    }
    // With no buttons, expando or check box there is no band to part off, so the line goes. A
    // footer then takes this first slot instead of the second.
    if (!placed && m_expandoId == -1 && m_verificationId == -1)
        m_separators[0] = -1;
    if (hasFooterIcon || !m_footer.isEmpty()) {
        y += 5;
        if (m_separators[0] == -1)
            m_separators[0] = y;
        else
            m_separators[1] = y;
        y += 10;
        const int FT = y;
        int left = 10;
        if (hasFooterIcon) {
            // The 16 pixel icon is centred on a taller footer text: at a height of 30 it starts 7
            // pixels below the text's top.
            const int t = hFooter > 16 ? FT + (hFooter - 16) / 2 : FT;
            add(ItemKind::Icon, Role::FooterIcon, nextId++, {}, rectOf(10, t, 26, t + 16));
            y = t + 21;
            left = 31;
        }
        add(textKind, Role::Footer, nextId++, m_footer, rectOf(left, FT, R, FT + hFooter));
        y = FT + hFooter + 5;
    }
    if (!m_expandedInfo.isEmpty() && footerArea) {
        const int top = y + 15;
        // Takes the next free separator slot and remembers it even while collapsed, because
        // ToggleExpanded has to switch the same line on and off.
        m_footerSeparator = m_separators[1] == -1 ? 1 : 2;
        add(textKind, Role::ExpandedInfo, nextId++, m_expandedInfo, rectOf(10, top, R, top + hExpanded),
            m_expanded);
        if (m_expanded) {
            // The area adds 15 + height + 5 pixels below y, the height + 20 that ToggleExpanded
            // uses. Its line lies at y + 5, which is exactly the client height of the collapsed
            // dialog.
            m_separators[m_footerSeparator] = top - 10;
            y = top + hExpanded + 5;
        }
    }
    y += 5;
    m_clientSize = QSize(CW, y);
    return S_OK;
}

// Height of a command link for the given text width: a caption 24 high alone gives 44, and with a
// note 16 high 24 + 25 + 16 = 65.
int CXTaskDialog::MeasureCommandLink(const QString& text, int width) const
{
    const qsizetype nl = text.indexOf(QLatin1Char('\n'));
    if (nl >= 0) {
        const int h1 = Measure(m_largeFont, text.left(nl), width, kSinglePrefix).height();
        return h1 + 25 + Measure(m_font, text.mid(nl + 1), width, kWrap).height();
    }
    return Measure(m_largeFont, text, width, kSinglePrefix).height() + 20;
}

int CXTaskDialog::IndicatorHeight(bool radio) const
{
    return style()->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorHeight : QStyle::PM_IndicatorHeight);
}

// The check mark and the gap after it, which must be added to the label's text width or the text
// would be cut off.
int CXTaskDialog::IndicatorWidth(bool radio) const
{
    return style()->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth)
        + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
}

// ---- controls -----------------------------------------------------------------------------

void CXTaskDialog::CreateControls()
{
    // Turns the items into widgets in layout order, which becomes the order in m_controls. Nothing
    // is measured here: position, size and visibility come from the item.
    const bool rtl = m_config.flags & TDF_RTL_LAYOUT;
    const Qt::Alignment textAlign = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
    const bool linkNoIcon = m_config.flags & TDF_USE_COMMAND_LINKS_NO_ICON;
    for (const Item& item : m_items) {
        QWidget* w = nullptr;
        QString name;
        switch (item.role) {
        case Role::MainIcon:
            // The control gets the address of the member, so UpdateIcon can assign a new icon to
            // the member and only has to ask for a repaint.
            w = new CXTaskDialogIconStatic(&m_mainIcon, true, this);
            name = QStringLiteral("MainIcon");
            break;
        case Role::FooterIcon:
            w = new CXTaskDialogIconStatic(&m_footerIcon, false, this);
            name = QStringLiteral("FooterIcon");
            break;
        case Role::MainInstruction:
        case Role::Content:
        case Role::ExpandedInfo:
        case Role::Footer: {
            // Labels on the band need its colour as their background, or they would stand out as
            // patches against what paintEvent draws.
            const bool onBand = item.role == Role::Footer
                || (item.role == Role::ExpandedInfo && (m_config.flags & TDF_EXPAND_FOOTER_AREA));
            auto* label = new CXTaskDialogStatic(item.role == Role::MainInstruction ? m_mainInstructionColor
                                                                                    : m_textColor,
                                                 onBand ? m_bandColor : m_contentColor, this);
            label->setFont(item.role == Role::MainInstruction ? m_largeFont : m_font);
            label->setAlignment(textAlign);
            if (item.kind == ItemKind::LinkText) {
                label->setTextFormat(Qt::RichText);
                label->setText(LinkMarkup(item.text));
                label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
                // A clicked link is only reported; what it opens is up to the callback, whose
                // answer is not used.
                connect(label, &QLabel::linkActivated, this,
                        [this](const QString& link) { Notify(TDN_HYPERLINK_CLICKED, 0, link); });
            } else {
                // Set explicitly, because a QLabel otherwise guesses the format and could take a
                // text with angle brackets for rich text.
                label->setTextFormat(Qt::PlainText);
                label->setText(item.text);
            }
            w = label;
            name = item.role == Role::MainInstruction ? QStringLiteral("MainInstruction")
                : item.role == Role::Content          ? QStringLiteral("Content")
                : item.role == Role::ExpandedInfo     ? QStringLiteral("ExpandedInformation")
                                                      : QStringLiteral("Footer");
            break;
        }
        case Role::ProgressBar: {
            auto* bar = new QProgressBar(this);
            bar->setTextVisible(false);
            bar->setRange(m_progressMin, m_progressMax);
            bar->setValue(m_progressMin);
            w = bar;
            name = QStringLiteral("ProgressBar");
            break;
        }
        case Role::Radio: {
            auto* radio = new QRadioButton(item.text, this);
            radio->setFont(m_font);
            radio->setAutoFillBackground(true);
            QPalette pal = radio->palette();
            pal.setColor(QPalette::Window, m_contentColor);
            radio->setPalette(pal);
            const int id = item.id;
            // clicked comes from the user or from click(), not from setChecked, so the presets in
            // OnInitDialog and a call of ClickRadioButton send no notification.
            connect(radio, &QRadioButton::clicked, this, [this, id] { OnCommand(id); });
            w = radio;
            name = QStringLiteral("Radio%1").arg(item.id);
            break;
        }
        case Role::CommandLink: {
            auto* link = new CXTaskDialogCommandLink(TaskDialogMnemonicOnLetter(item.text), this);
            link->Init(m_largeFont, m_font);
            link->SetImage(linkNoIcon ? CXTaskDialogCommandLink::Image::None
                                      : CXTaskDialogCommandLink::Image::Arrow);
            const int id = item.id;
            connect(link, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
            w = link;
            name = QStringLiteral("Button%1").arg(item.id);
            break;
        }
        case Role::PushButton:
        case Role::Expando: {
            auto* button = new QPushButton(TaskDialogMnemonicOnLetter(item.text), this);
            button->setFont(m_font);
            const int id = item.id;
            connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
            // The expand button is never the default: Return goes to the dialog's default
            // button also while the expand button has the focus (after a click on it).
            if (item.role == Role::Expando)
                button->setAutoDefault(false);
            w = button;
            name = item.role == Role::Expando ? QStringLiteral("ExpandoButton") : QStringLiteral("Button%1").arg(id);
            break;
        }
        case Role::Verification: {
            auto* check = new QCheckBox(item.text, this);
            check->setFont(m_font);
            const int id = item.id;
            connect(check, &QCheckBox::clicked, this, [this, id] { OnCommand(id); });
            w = check;
            name = QStringLiteral("VerificationCheckBox");
            break;
        }
        case Role::None:
            break;
        }
        if (!w)
            continue;
        w->setObjectName(name);
        // The id set here is the widget's only link back to its item: Control searches for it, and
        // OnCommand reads it to find the chosen radio button.
        w->setProperty(kControlId, item.id);
        w->setGeometry(item.rect);
        // The call is needed on a rebuilt page as well: a child made on a window that is already
        // visible stays hidden until it is shown.
        w->setVisible(item.visible);
        // The two vectors run in parallel, so they must be filled and cleared together: the role
        // at an index belongs to the widget at the same index.
        m_controls.emplace_back(w);
        m_controlRoles.push_back(item.role);
    }
}

// A widget that is already gone has left a null pointer, and deleting that does nothing. DoModal
// calls this at the end and RebuildPage before it replaces the configuration.
void CXTaskDialog::DestroyControls()
{
    for (QPointer<QWidget>& w : m_controls)
        delete w.data();
    m_controls.clear();
    m_controlRoles.clear();
}

// Finds the widget with this id, or null if the item does not exist on the current page; callers
// must expect null.
QWidget* CXTaskDialog::Control(int id) const
{
    for (const QPointer<QWidget>& w : m_controls)
        if (w && w->property(kControlId).toInt() == id)
            return w;
    return nullptr;
}

// Returns the first widget of a role. That is enough for roles that occur once; push buttons,
// links and radio buttons are fetched with ControlsOf.
QWidget* CXTaskDialog::RoleControl(int role) const
{
    for (size_t i = 0; i < m_controls.size(); ++i)
        if (int(m_controlRoles[i]) == role && m_controls[i])
            return m_controls[i];
    return nullptr;
}

// The result follows the layout, not the order in which the roles are named. OnInitDialog relies
// on that when it focuses the first entry.
std::vector<QWidget*> CXTaskDialog::ControlsOf(std::initializer_list<int> roles) const
{
    std::vector<QWidget*> out;
    for (size_t i = 0; i < m_controls.size(); ++i)
        if (m_controls[i] && std::find(roles.begin(), roles.end(), int(m_controlRoles[i])) != roles.end())
            out.push_back(m_controls[i]);
    return out;
}

// One rule for three places: the close button in the frame, Esc and the close box. A Cancel button
// allows cancelling even without the flag.
bool CXTaskDialog::CancelAllowed() const
{
    return (m_config.flags & TDF_ALLOW_DIALOG_CANCELLATION) || (m_config.commonButtons & TDCBF_CANCEL_BUTTON);
}

void CXTaskDialog::ApplyWindowFrame()
{
    Qt::WindowFlags wf = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint;
    if (CancelAllowed())
        wf |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (m_config.flags & TDF_CAN_BE_MINIMIZED)
        wf |= Qt::WindowMinimizeButtonHint;
    // setParent with new flags hides a visible window, so its state is saved and the window shown
    // again. The test avoids this flicker when a new page needs the same frame.
    if (windowFlags() != wf || parentWidget() != m_config.parent) {
        const bool wasVisible = isVisible();
        setParent(m_config.parent, wf);
        if (wasVisible)
            show();
    }
    setWindowTitle(m_title);
    setLayoutDirection((m_config.flags & TDF_RTL_LAYOUT) ? Qt::RightToLeft : Qt::LeftToRight);
    // The window cannot be resized by the user, so the rectangles computed by CreateLayout stay
    // right; ToggleExpanded and the animation change the size through the same call.
    setFixedSize(m_clientSize);
}

// ---- running ------------------------------------------------------------------------------

HRESULT CXTaskDialog::DoModal(const TaskDialogConfig& config, int* button, int* radioButton,
                              bool* verificationChecked)
{
    // The object works on its own copy from here on, so the caller's configuration is not touched.
    m_config = config;
    HRESULT hr = InitStrings();
    if (SUCCEEDED(hr))
        hr = InitResources();
    if (SUCCEEDED(hr))
        hr = InitIcons();
    if (SUCCEEDED(hr))
        hr = CreateLayout();
    // The output pointers are left as they were, and no callback has been called yet.
    if (FAILED(hr))
        return hr;

    ApplyWindowFrame();
    CreateControls();
    setModal(true);
    if (m_config.flags & TDF_POSITION_RELATIVE_TO_WINDOW)
        CentreOnOwnersScreen();
    OnInitDialog();
    // m_running tells OnCommand whether there is an event loop to leave. A callback may already
    // end the dialog during OnInitDialog; m_ended is then set and exec is skipped, as done() would
    // come too early to stop it.
    m_running = true;
    if (!m_ended)
        exec();
    m_running = false;

    // The window's end: both timers stop, then the last notification.
    m_callbackTimer->stop();
    m_animationTimer->stop();
    // Sent while the controls still exist, so the callback can read them one last time.
    Notify(TDN_DESTROYED);
    hide();
    DestroyControls();

    // Each output is optional. The values were stored by OnCommand, since the widgets they came
    // from are gone by now.
    if (button)
        *button = m_result;
    if (radioButton)
        *radioButton = m_radioResult;
    if (verificationChecked)
        *verificationChecked = m_verificationResult;
    return S_OK;
}

void CXTaskDialog::CentreOnOwnersScreen()
{
    // The work area of the owner's screen, in both positioning modes: the owner window itself
    // does not enter the position.
    QWidget* owner = m_config.parent ? m_config.parent->window() : nullptr;
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    QPoint at = area.center() - QPoint(width() / 2, height() / 2);
    // Kept on the work area: its top-left corner (and with it the title bar) never leaves it.
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - width())));
    // bottom() is the last row inside the area, hence the + 1: with rows 0 to 1079 and a height of
    // 300 the top is at most 780. The outer max comes last, so a dialog taller than the area shows
    // its top.
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - height())));
    move(at);
}

// Brings a freshly built page into its starting state; it runs for the first page and again for
// each later one. The callback hears of it twice: before the presets and, with TDN_CREATED, after
// check marks, timer and focus are set.
void CXTaskDialog::OnInitDialog()
{
    Notify(TDN_DIALOG_CONSTRUCTED);

    // Without TDF_POSITION_RELATIVE_TO_WINDOW every page is centred here; with it the window
    // was centred once when it was created (DoModal), and a new page keeps its place.
    if (!(m_config.flags & TDF_POSITION_RELATIVE_TO_WINDOW))
        CentreOnOwnersScreen();

    if (auto* check = qobject_cast<QCheckBox*>(RoleControl(int(Role::Verification))))
        check->setChecked(m_config.flags & TDF_VERIFICATION_FLAG_CHECKED);
    // A range of 0 to 0 is Qt's way to show a busy bar without a position.
    if (auto* bar = qobject_cast<QProgressBar*>(RoleControl(int(Role::ProgressBar))))
        if (m_config.flags & TDF_SHOW_MARQUEE_PROGRESS_BAR)
            bar->setRange(0, 0);
    if (!m_config.radioButtons.empty() && !(m_config.flags & TDF_NO_DEFAULT_RADIO_BUTTON)) {
        // A default of 0 stands for the first radio button. An id that does not exist leaves all
        // of them unchecked.
        const int id = m_config.defaultRadioButton ? m_config.defaultRadioButton : m_config.radioButtons.front().id;
        if (auto* radio = qobject_cast<QRadioButton*>(Control(id)))
            radio->setChecked(true);
    }
    if (m_config.flags & TDF_CAN_BE_MINIMIZED)
        setWindowIcon(m_mainIcon);

    if (m_config.flags & TDF_CALLBACK_TIMER)
        m_callbackTimer->start();
    // Starts the clock whose reading is handed over with TDN_TIMER; each page counts from its own
    // start.
    m_timerStart.start();

    if (m_config.mainIcon == TD_ERROR_ICON_ID || m_config.mainIcon == TD_WARNING_ICON_ID
        || m_config.mainIcon == TD_INFORMATION_ICON_ID)
        QApplication::beep();

    bool focused = false;
    // A command link passes the cast too, as it is a push button. setDefault makes Return press
    // the button even when the focus is on a control that does not take the key.
    if (m_defaultButton != -1) {
        if (auto* button = qobject_cast<QPushButton*>(Control(m_defaultButton))) {
            button->setDefault(true);
            button->setFocus();
            focused = true;
        }
    }
    if (!focused) {
        // No default button: the first tab stop (push button, command link, expando or check
        // box, in layout order) takes the focus, not a radio button or a link text.
        const std::vector<QWidget*> stops = ControlsOf(
            {int(Role::CommandLink), int(Role::PushButton), int(Role::Expando), int(Role::Verification)});
        if (!stops.empty())
            stops.front()->setFocus();
    }
    Notify(TDN_CREATED);
}

// The single way to the callback. Without one the answer is 0, which OnCommand takes as consent to
// close and OnCallbackTimer as no wish to restart the clock.
int CXTaskDialog::Notify(int code, std::uintptr_t wParam, const QString& link)
{
    // A copy: the callback may navigate, which replaces the configuration.
    const TaskDialogCallback callback = m_config.callback;
    if (!callback)
        return 0;
    return callback(*this, code, wParam, link);
}

// Sorts a click by its id. Radio buttons, the expando and the check box only report and keep the
// dialog open; anything else counts as a button that may end it. Once the dialog has ended, late
// clicks, such as queued ones from ClickButton, are ignored.
void CXTaskDialog::OnCommand(int id)
{
    if (m_ended)
        return;
    for (const TaskDialogButtonDef& r : m_config.radioButtons) {
        if (r.id == id && Control(id)) {
            Notify(TDN_RADIO_BUTTON_CLICKED, std::uintptr_t(id));
            return;
        }
    }
    if (id == m_expandoId && m_expandoId != -1) {
        ToggleExpanded();
        return;
    }
    if (id == m_verificationId && m_verificationId != -1) {
        // The box has already changed when clicked arrives, so the new state is reported.
        auto* check = qobject_cast<QCheckBox*>(Control(id));
        Notify(TDN_VERIFICATION_CLICKED, check && check->isChecked() ? 1 : 0);
        return;
    }
    if (id == IDCANCEL && !CancelAllowed())
        return; // Esc and the close box do nothing without cancellation
    // An answer of 1 keeps the dialog open; any other lets it end.
    if (Notify(TDN_BUTTON_CLICKED, std::uintptr_t(id)) == 1)
        return;
    if (m_ended)
        return; // the callback's own nested work already ended the dialog
    auto* check = qobject_cast<QCheckBox*>(RoleControl(int(Role::Verification)));
    // The answers are read now, while the controls exist; DoModal destroys them before it returns.
    // Without a check box the result is false, and without a checked radio button it is -1.
    m_verificationResult = check && check->isChecked();
    m_radioResult = -1;
    for (QWidget* w : ControlsOf({int(Role::Radio)})) {
        if (static_cast<QRadioButton*>(w)->isChecked()) {
            m_radioResult = w->property(kControlId).toInt();
            break;
        }
    }
    m_result = id;
    // Set before done(), so that a close event arriving meanwhile is accepted and no second
    // command gets through.
    m_ended = true;
    m_callbackTimer->stop();
    m_animationTimer->stop();
    if (m_running)
        done(id);
}

// QDialog calls this for Esc. Sending it through OnCommand lets the callback and CancelAllowed
// decide instead of closing at once.
void CXTaskDialog::reject()
{
    OnCommand(IDCANCEL);
}

void CXTaskDialog::closeEvent(QCloseEvent* event)
{
    if (m_ended) {
        event->accept();
        return;
    }
    // The close box does not close the window by itself. The event is refused and handled as a
    // Cancel command, and the window goes only if OnCommand ends the dialog.
    event->ignore();
    if (!m_ended)
        OnCommand(IDCANCEL);
}

void CXTaskDialog::keyPressEvent(QKeyEvent* event)
{
    // Only F1 without modifiers asks for help; other keys keep the behaviour of QDialog, such as
    // Return and Esc.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        Notify(TDN_HELP);
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- painting -----------------------------------------------------------------------------

void CXTaskDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    const int bottom = height();
    // Fills the rows from the first value up to, but not including, the second; an empty or
    // reversed range draws nothing.
    auto band = [&](int from, int to, const QColor& color) {
        if (to > from)
            p.fillRect(QRect(0, from, w, to - from), color);
    };
    const int s1 = m_separators[0];
    // Without a first separator the whole window has the text colour. ToggleExpanded uses this
    // during the animation, when it hides the lines and the lower controls.
    if (s1 == -1) {
        band(0, bottom, m_contentColor);
        return;
    }
    band(0, s1, m_contentColor);
    band(s1, s1 + 1, m_separatorColor);
    const int s2 = m_separators[1];
    const int s3 = m_separators[2];
    // The band stops one row above the next separator, because that one starts at s - 1.
    band(s1 + 1, s2 != -1 ? s2 - 1 : (s3 != -1 ? s3 - 1 : bottom), m_bandColor);
    for (int i = 1; i < 3; ++i) {
        const int s = m_separators[i];
        if (s == -1)
            continue;
        // A lower separator is a groove of two rows. At 200 in a window 240 high, row 199 is dark,
        // row 200 light, and the band goes on from 201 to 239.
        const int next = (i == 1 && s3 != -1) ? s3 - 1 : bottom;
        band(s - 1, s, m_separatorColor);
        band(s, s + 1, m_contentColor);
        band(s + 1, next, m_bandColor);
    }
}

// ---- expansion and timers -----------------------------------------------------------------

void CXTaskDialog::ToggleExpanded()
{
    // A click during the animation is dropped: the controls and separators are then between two
    // states, and a second change would start from wrong positions.
    if (m_animationTimer->isActive())
        return;
    QWidget* info = RoleControl(int(Role::ExpandedInfo));
    if (!info)
        return;
    m_expanded = !m_expanded;
    if (QWidget* expando = RoleControl(int(Role::Expando)))
        static_cast<QPushButton*>(expando)->setText(m_expanded ? m_expandedCaption : m_collapsedCaption);

    const bool footerArea = m_config.flags & TDF_EXPAND_FOOTER_AREA;
    // What stands below the expanded text, apart from the links, radio buttons and progress bar.
    // With animation these move only at the end, in OnAnimationTimer.
    const std::vector<QWidget*> lower =
        ControlsOf({int(Role::Expando), int(Role::Verification), int(Role::FooterIcon), int(Role::Footer),
                    int(Role::PushButton)});
    auto moveBy = [](const std::vector<QWidget*>& ws, int d) {
        for (QWidget* w : ws)
            w->move(w->x(), w->y() + d);
    };
    int d = 0;
    if (!footerArea) {
        // The same height + 10 that CreateLayout leaves for the text: one 40 high moves the rest
        // by 50 pixels down, or by -50 back up.
        d = info->height() + 10;
        if (!m_expanded)
            d = -d;
        // These are moved at once in both modes, so OnAnimationTimer must only show them and not
        // move them again.
        moveBy(ControlsOf({int(Role::CommandLink), int(Role::Radio), int(Role::ProgressBar)}), d);
        if (!m_animation) {
            moveBy(lower, d);
            info->setVisible(m_expanded);
            // The third line is used only when the expanded text is in the footer area, so it has
            // no place to shift to here.
            for (int i = 0; i < 2; ++i)
                if (m_separators[i] != -1)
                    m_separators[i] += d;
            m_clientSize.rheight() += d;
            setFixedSize(m_clientSize);
        } else {
            info->hide();
            for (QWidget* w : lower)
                w->hide();
            // The final positions are put aside and the visible lines switched off, so that
            // paintEvent draws a plain area while the height changes. OnAnimationTimer puts them
            // back.
            m_savedSeparators[0] = m_separators[0] == -1 ? -1 : m_separators[0] + d;
            m_savedSeparators[1] = m_separators[1] == -1 ? -1 : m_separators[1] + d;
            m_savedSeparators[2] = m_separators[2];
            m_separators[0] = m_separators[1] = m_separators[2] = -1;
        }
    } else {
        // The client area itself grows, so the window frame does not enter the change.
        d = info->height() + 20;
        if (!m_expanded)
            d = -d;
        const int sepIndex = m_footerSeparator == -1 ? 2 : m_footerSeparator;
        if (!m_animation) {
            info->setVisible(m_expanded);
            // When expanding, the old client height is where the new area begins, so its line goes
            // there; it must be read before the height grows. When collapsing, the line is
            // removed.
            m_separators[sepIndex] = m_expanded ? m_clientSize.height() : -1;
            m_clientSize.rheight() += d;
            setFixedSize(m_clientSize);
        } else {
            info->hide();
            m_savedSeparators[0] = m_separators[0];
            m_savedSeparators[1] = m_separators[1];
            m_savedSeparators[2] = m_separators[2];
            m_savedSeparators[sepIndex] = m_expanded ? m_clientSize.height() : -1;
            m_separators[sepIndex] = -1;
        }
    }
    if (m_animation) {
        info->setFocus();
        repaint();
        // The total keeps its sign for the direction, while the done part counts pixels upwards
        // from 0.
        m_animationTotal = d;
        m_animationDone = 0;
        m_animationTimer->start();
    } else {
        update();
    }
    // Sent as soon as the state has changed; with animation the window is still on its way to the
    // new size.
    Notify(TDN_EXPANDO_BUTTON_CLICKED, m_expanded ? 1 : 0);
}

// Changes the height by one step per tick and, after the last one, puts controls and separators
// into their final places.
void CXTaskDialog::OnAnimationTimer()
{
    const int total = std::abs(m_animationTotal);
    // A tenth of the way per tick, at least 1 pixel, the last step cut to what is left. For 54
    // pixels that is ten steps of 5 and one of 4, so 11 ticks of 25 ms.
    int step = std::max(1, total / 10);
    step = std::min(step, total - m_animationDone);
    m_animationDone += step;
    m_clientSize.rheight() += m_animationTotal > 0 ? step : -step;
    setFixedSize(m_clientSize);
    if (m_animationDone < total)
        return;

    m_animationTimer->stop();
    const bool footerArea = m_config.flags & TDF_EXPAND_FOOTER_AREA;
    if (!footerArea) {
        // The lower controls were hidden but not moved when the animation began, so they take the
        // whole distance now, before they are shown.
        for (QWidget* w : ControlsOf({int(Role::Expando), int(Role::Verification), int(Role::FooterIcon),
                                      int(Role::Footer), int(Role::PushButton)}))
            w->move(w->x(), w->y() + m_animationTotal);
    }
    // With the lines back, paintEvent draws the band again at its new place.
    for (int i = 0; i < 3; ++i)
        m_separators[i] = m_savedSeparators[i];
    if (QWidget* info = RoleControl(int(Role::ExpandedInfo)))
        info->setVisible(m_expanded);
    if (!footerArea) {
        for (QWidget* w : ControlsOf({int(Role::Expando), int(Role::ProgressBar), int(Role::Verification),
                                      int(Role::FooterIcon), int(Role::Footer), int(Role::PushButton),
                                      int(Role::CommandLink), int(Role::Radio)}))
            w->show();
    }
    if (QWidget* expando = RoleControl(int(Role::Expando)))
        expando->setFocus();
    update();
}

// Reports the milliseconds since the page started or since the last restart. An answer of 1 sets
// the clock back to 0; the 200 ms rhythm of the timer goes on either way.
void CXTaskDialog::OnCallbackTimer()
{
    if (!m_config.callback)
        return;
    const qint64 ms = m_timerStart.elapsed();
    if (Notify(TDN_TIMER, std::uintptr_t(ms)) == 1)
        m_timerStart.restart();
}

// ---- navigation ---------------------------------------------------------------------------

void CXTaskDialog::NavigatePage(const TaskDialogConfig& config)
{
    // A copy: the caller's configuration need not outlive the call.
    m_pendingConfig = std::make_unique<TaskDialogConfig>(config);
    // Queued, because the call usually comes from a callback, perhaps within the clicked signal of
    // a button that RebuildPage will delete. The callback returns first and the page changes
    // afterwards.
    QMetaObject::invokeMethod(this, &CXTaskDialog::RebuildPage, Qt::QueuedConnection);
}

void CXTaskDialog::RebuildPage()
{
    // Two calls of NavigatePage before the event loop runs leave only the later configuration. The
    // first RebuildPage uses it up, and the second finds nothing and returns.
    if (!m_pendingConfig || m_ended)
        return;
    // Both timers work on the controls and configuration that are about to go, so they stop first.
    // OnInitDialog starts the callback timer again if the new page wants it.
    m_callbackTimer->stop();
    m_animationTimer->stop();
    DestroyControls();
    m_config = std::move(*m_pendingConfig);
    m_pendingConfig.reset();
    // A range set for the old page does not carry over; CreateControls gives the new bar 0 to 100.
    m_progressMin = 0;
    m_progressMax = 100;
    HRESULT hr = InitStrings();
    if (SUCCEEDED(hr))
        hr = InitResources();
    if (SUCCEEDED(hr))
        hr = InitIcons();
    if (SUCCEEDED(hr))
        hr = CreateLayout();
    if (FAILED(hr)) {
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    // The client area keeps its top-left corner on screen and takes the new size.
    const QPoint topLeft = geometry().topLeft();
    ApplyWindowFrame();
    // move() places the outer frame, so the frame's width is taken off. A client corner at 108,
    // 130 with a frame of 8 and 30 means a move to 100, 100. Without
    // TDF_POSITION_RELATIVE_TO_WINDOW, OnInitDialog centres the window afterwards anyway.
    move(topLeft - (geometry().topLeft() - pos()));
    CreateControls();
    OnInitDialog();
    repaint();
    // Comes last, after TDN_DIALOG_CONSTRUCTED and TDN_CREATED of the new page, so the callback
    // can work on finished controls.
    Notify(TDN_NAVIGATED);
}

// ---- messages of a running dialog ---------------------------------------------------------

bool CXTaskDialog::ClickButton(int id)
{
    if (QWidget* w = Control(id))
        w->setFocus();
    // The command runs later from the event loop, so a callback can call this without being
    // entered again at once. The result is true before it is known whether the dialog will end.
    QMetaObject::invokeMethod(this, [this, id] { OnCommand(id); }, Qt::QueuedConnection);
    return true;
}

// Checks one radio button and clears the others. An id that does not exist clears them all.
void CXTaskDialog::ClickRadioButton(int id)
{
    for (QWidget* w : ControlsOf({int(Role::Radio)})) {
        auto* radio = static_cast<QRadioButton*>(w);
        if (w->property(kControlId).toInt() == id) {
            radio->setChecked(true);
            radio->setFocus();
        } else {
            // Qt does not let the checked button of an exclusive group be unchecked, so the
            // exclusiveness is lifted for a moment.
            radio->setAutoExclusive(false);
            radio->setChecked(false);
            radio->setAutoExclusive(true);
        }
    }
}

// Sets the state without a notification, since setChecked does not emit clicked. The state counts
// for the result that OnCommand reads at the end.
void CXTaskDialog::ClickVerification(bool checked, bool focus)
{
    if (auto* check = qobject_cast<QCheckBox*>(RoleControl(int(Role::Verification)))) {
        check->setChecked(checked);
        if (focus)
            check->setFocus();
    }
}

void CXTaskDialog::EnableButton(int id, bool enable)
{
    if (QWidget* w = Control(id))
        w->setEnabled(enable);
}

// Looks only among the radio buttons, while EnableButton takes whatever control has the id.
void CXTaskDialog::EnableRadioButton(int id, bool enable)
{
    for (QWidget* w : ControlsOf({int(Role::Radio)}))
        if (w->property(kControlId).toInt() == id)
            w->setEnabled(enable);
}

// Replaces a text of the running page. The result is false for an unknown element and for one that
// the page was built without, since no label is made afterwards.
bool CXTaskDialog::SetElementText(int element, const QString& text)
{
    Role role = Role::None;
    switch (element) {
    case TDE_CONTENT: role = Role::Content; break;
    case TDE_EXPANDED_INFORMATION: role = Role::ExpandedInfo; break;
    case TDE_FOOTER: role = Role::Footer; break;
    case TDE_MAIN_INSTRUCTION: role = Role::MainInstruction; break;
    default: return false;
    }
    auto* label = qobject_cast<QLabel*>(RoleControl(int(role)));
    if (!label)
        return false;
    // The text changes in place; the dialog is not laid out again.
    label->setText(label->textFormat() == Qt::RichText ? LinkMarkup(text) : text);
    return true;
}

bool CXTaskDialog::UpdateElementText(int element, const QString& text)
{
    // The answer of SetElementText is dropped, so the caller gets true even when there is no such
    // element.
    SetElementText(element, text);
    return true;
}

bool CXTaskDialog::SetMarqueeProgressBar(bool marquee, int /*speed*/)
{
    if (auto* bar = qobject_cast<QProgressBar*>(RoleControl(int(Role::ProgressBar)))) {
        // Leaving the busy state restores the stored range, including one that SetProgressBarRange
        // received while the bar was busy.
        if (marquee)
            bar->setRange(0, 0);
        else
            bar->setRange(m_progressMin, m_progressMax);
    }
    return marquee;
}

bool CXTaskDialog::SetProgressBarState(int state)
{
    if (auto* bar = qobject_cast<QProgressBar*>(RoleControl(int(Role::ProgressBar)))) {
        QPalette pal = bar->palette();
        // The state shows only as the colour of the bar: red for an error, yellow for a pause and
        // otherwise the dialog's own highlight colour.
        const QColor color = state == PBST_ERROR    ? QColor(218, 38, 38)
                           : state == PBST_PAUSED ? QColor(218, 203, 38)
                                                  : palette().color(QPalette::Highlight);
        pal.setColor(QPalette::Highlight, color);
        bar->setPalette(pal);
        bar->setProperty("progressState", state);
    }
    return true;
}

void CXTaskDialog::SetProgressBarRange(int minimum, int maximum)
{
    m_progressMin = minimum;
    // A maximum below the minimum is raised to it, so the range is never reversed.
    m_progressMax = std::max(minimum, maximum);
    // A bar with the range 0 to 0 is in its busy state, and a new range would end that. The values
    // are kept in the members until SetMarqueeProgressBar switches back.
    if (auto* bar = qobject_cast<QProgressBar*>(RoleControl(int(Role::ProgressBar))))
        if (bar->maximum() != 0 || bar->minimum() != 0)
            bar->setRange(m_progressMin, m_progressMax);
}

int CXTaskDialog::SetProgressBarPos(int pos)
{
    auto* bar = qobject_cast<QProgressBar*>(RoleControl(int(Role::ProgressBar)));
    if (!bar)
        return 0;
    // A bar that has no value yet reports one less than its minimum; the caller gets the minimum
    // instead. A new position outside the range is ignored by QProgressBar.
    const int previous = bar->value() < bar->minimum() ? bar->minimum() : bar->value();
    bar->setValue(pos);
    return previous;
}

void CXTaskDialog::SetButtonElevationRequiredState(int id, bool required)
{
    QWidget* w = Control(id);
    // The command link must be tested first, because it is a push button as well and would
    // otherwise get an ordinary button icon. Taking the shield away brings back the arrow, or no
    // picture if the page asked for that.
    if (auto* link = qobject_cast<CXTaskDialogCommandLink*>(w)) {
        link->SetImage(required ? CXTaskDialogCommandLink::Image::Shield
                       : (m_config.flags & TDF_USE_COMMAND_LINKS_NO_ICON) ? CXTaskDialogCommandLink::Image::None
                                                                          : CXTaskDialogCommandLink::Image::Arrow);
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
        button->setIcon(required ? CXTaskDialogCommandLink::ShieldIcon() : QIcon());
    }
}

// Exchanges an icon by the same rules as InitIcons, with one difference: an id that does not load
// gives an empty icon instead of an error.
void CXTaskDialog::UpdateIcon(int element, int icon, const QIcon& image)
{
    const bool useHandle = m_config.flags & (element == TDIE_ICON_FOOTER ? TDF_USE_HICON_FOOTER : TDF_USE_HICON_MAIN);
    QIcon result;
    if (useHandle) {
        result = image;
    } else if (icon == TD_ERROR_ICON_ID || icon == TD_WARNING_ICON_ID || icon == TD_INFORMATION_ICON_ID
               || icon == TD_SHIELD_ICON_ID) {
        result = StockIcon(icon);
    } else if (icon > 0 && icon < 0x10000) {
        bool ok = false;
        result = LoadIconValue(icon, &ok);
    }
    // An icon control that was not laid out does not appear.
    if (element == TDIE_ICON_FOOTER) {
        m_footerIcon = result;
        if (QWidget* w = RoleControl(int(Role::FooterIcon)))
            w->update();
    } else if (element == TDIE_ICON_MAIN) {
        m_mainIcon = result;
        if (QWidget* w = RoleControl(int(Role::MainIcon)))
            w->update();
        if (m_config.flags & TDF_CAN_BE_MINIMIZED)
            setWindowIcon(m_mainIcon);
        // With an empty icon the whole dialog is drawn again, so the background fills the place
        // where the old picture was.
        if (m_mainIcon.isNull())
            update();
    }
}
