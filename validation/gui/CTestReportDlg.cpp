/*
 * Shows the result of checking a filing in three panes, one above the other: the content findings,
 * the XML with numbered lines, and the parser's errors. SetXml has to come before the parse,
 * because it empties the error list and builds the line records that the parser callbacks use to
 * mark lines. The callbacks add rows and marks, the content checker fills its list through
 * ContentListAdapter, and showing the dialog then jumps to an error. A click on a row finds the
 * matching place in the form through the navigator, which does the actual moving. Line numbers
 * count from 1, while line records and text blocks count from 0.
 */
#include "validation/gui/CTestReportDlg.h"

#include "companydata/FilingSectionCodes.h"
#include "companydata/XmlNameTables.h"
#include "platform/Format.h"
#include "widgets/CAnchorLayout.h"
#include "widgets/CListControlDlg.h"
#include "widgets/CListPaneDialog.h"
#include "widgets/CSplitterCtrl.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextLayout>
#include <QTableWidget>
#include <QTextBlock>

#include <algorithm>

// Formats the number prefixes and the marked lines of the XML view, lazily: a block gets its
// formats only when it comes near the visible part of the view, so a long text is never laid out
// whole (formats make the text layout lay a block out at once) and a mark costs nothing until its
// line is scrolled to. It sets the block layouts' formats itself, as a syntax highlighter would,
// but is not asked for every block of a new text.
class CTestReportHighlighter : public QObject
{
public:
    // The view is the parent, so the highlighter is deleted with it. Line records and marks are
    // read from the dialog each time and not copied.
    CTestReportHighlighter(CTestReportDlg* dialog, QPlainTextEdit* view)
        : QObject(view), m_dialog(dialog), m_view(view)
    {
        m_prefix.setBackground(QColor(208, 208, 208));
        QObject::connect(view, &QPlainTextEdit::updateRequest, this, [this] { FormatVisibleBlocks(); });
    }

    // While suspended (a new text is being set) nothing is formatted.
    void Suspend(bool suspend) { m_bSuspended = suspend; }
    // Forgets which blocks have their formats (a new text).
    void Reset() { m_formatted.assign(std::size_t(m_dialog->Numbered().lines.size()), false); }

    // Formats the blocks in and around the visible part that have no formats yet.
    void FormatVisibleBlocks()
    {
        // Repaints caused by setting a new text would otherwise run this with flags that still
        // belong to the old text.
        if (m_bSuspended)
            return;
        int first = 0;
        int last = 0;
        VisibleRange(first, last);
        QTextBlock block = m_view->document()->findBlockByNumber(first);
        for (int n = first; n <= last && block.isValid(); ++n, block = block.next())
            if (n < int(m_formatted.size()) && !m_formatted[std::size_t(n)])
                FormatBlock(block);
    }

    // A line whose mark changed: formatted again when it is near the view, else when it comes there.
    void LineChanged(int line)
    {
        if (line < 1 || line > int(m_formatted.size()))
            return;
        // Clearing the flag is enough for a line far from the view: FormatVisibleBlocks formats
        // it, mark included, once scrolling brings it into range.
        m_formatted[std::size_t(line - 1)] = false;
        int first = 0;
        int last = 0;
        VisibleRange(first, last);
        if (!m_bSuspended && line - 1 >= first && line - 1 <= last)
            FormatBlock(m_view->document()->findBlockByNumber(line - 1));
    }

private:
    void FormatBlock(const QTextBlock& block)
    {
        const int index = block.blockNumber();
        const auto& lines = m_dialog->Numbered().lines;
        if (!block.isValid() || index < 0 || index >= lines.size() || index >= int(m_formatted.size()))
            return;
        const CTestReportDlg::LineRecord& record = lines[index];
        const int prefix = std::min(record.prefixEnd - record.start, int(block.length()));
        QList<QTextLayout::FormatRange> ranges;
        const QColor mark = m_dialog->LineMark(index + 1);
        if (mark.isValid()) {
            QTextCharFormat marked;
            marked.setFontWeight(QFont::Bold);
            marked.setForeground(mark);
            QTextCharFormat markedPrefix = marked;
            markedPrefix.setBackground(QColor(208, 208, 208));
            ranges.append({0, prefix, markedPrefix});
            ranges.append({prefix, int(block.length()) - 1 - prefix, marked});
        } else {
            ranges.append({0, prefix, m_prefix});
        }
        // Replaces all earlier formats of the block, so a line formatted plain before gets its
        // mark without leftovers.
        block.layout()->setFormats(ranges);
        // Set before the document is marked dirty, because that can cause another update request,
        // and the block then has to count as done.
        m_formatted[std::size_t(index)] = true;
        m_view->document()->markContentsDirty(block.position(), block.length());
    }

    // Block numbers from a screen above the first visible block to two screens below it.
    void VisibleRange(int& first, int& last) const
    {
        const int lineHeight = std::max(1, m_view->fontMetrics().height());
        const int screen = std::max(40, m_view->viewport()->height() / lineHeight + 2);
        // The scroll bar of a plain text view counts lines, not pixels, so its value is the number
        // of the top block as long as no line is wrapped. With 16-pixel lines and a view 400
        // pixels high, a screen is max(40, 27) = 40 lines; at top 100 the range is 60 to 180.
        const int top = m_view->verticalScrollBar()->value();
        first = std::max(0, top - screen);
        last = top + 2 * screen;
    }

    CTestReportDlg* m_dialog;
    QPlainTextEdit* m_view;
    QTextCharFormat m_prefix;
    std::vector<bool> m_formatted;
    bool m_bSuspended = false;
};

// The content list as the checker fills it.
class CTestReportDlg::ContentListAdapter : public ICheckListControl
{
public:
    // The table is borrowed and has to outlive the adapter. The icons are loaded once here, not
    // for each row.
    explicit ContentListAdapter(QTableWidget* list) : m_list(list)
    {
        for (int severity = 1; severity <= 3; ++severity)
            m_icons[severity] = SeverityIcon(severity);
    }

    void DeleteAllItems() override { m_list->setRowCount(0); }
    void AppendRow(const CCheckListRow& row) override
    {
        const int at = m_list->rowCount();
        m_list->insertRow(at);
        // The section element with its readable label beside it; the element itself stays the
        // item's data, which the click looks up.
        QString label = row.text;
        XmlPathToLabels(label);
        const QString shown = label.isEmpty() || label == row.text ? row.text : row.text + QStringLiteral(" (") + label + u')';
        auto* item = new QTableWidgetItem(shown);
        item->setData(kSectionRole, row.text);
        item->setToolTip(shown);
        // Other image values leave the row without an icon; the test also keeps the index inside
        // the array.
        if (row.image >= 1 && row.image <= 3)
            item->setIcon(m_icons[row.image]);
        m_list->setItem(at, 0, item);
        m_list->setItem(at, 1, new QTableWidgetItem(row.position));
        m_list->setItem(at, 2, new QTableWidgetItem(row.message));
        // The section column is as wide as its longest text (icon and margins included).
        const int wanted = m_list->fontMetrics().horizontalAdvance(shown) + m_list->iconSize().width() + 24;
        // The column just grows, up to 600 pixels: a row wanting 720 gets 600, and a later short
        // row does not make it narrower. The tooltip carries the full text of a cell that is cut
        // off.
        if (wanted > m_list->columnWidth(0))
            m_list->setColumnWidth(0, std::min(wanted, 600));
    }
    // The section element of a row (the item data; its text for a row made elsewhere).
    static constexpr int kSectionRole = Qt::UserRole + 1;
    void Redraw() override { m_list->viewport()->update(); }
    int GetItemCount() const override { return m_list->rowCount(); }
    // The rows below move up by one, so a caller that deletes several by index has to go from the
    // last to the first.
    bool DeleteItem(int index) override
    {
        if (index < 0 || index >= m_list->rowCount())
            return false;
        m_list->removeRow(index);
        return true;
    }

    // The 16 × 16 severity images of strip 358: 1 ok, 2 warning, 3 error.
    static QIcon SeverityIcon(int severity)
    {
        const std::vector<QIcon>& icons = CListPaneDialog::SeverityIcons();
        return severity >= 0 && severity < int(icons.size()) ? icons[std::size_t(severity)] : QIcon();
    }

private:
    QTableWidget* m_list;
    // Indexed directly by severity; element 0 is not loaded and stays an empty icon.
    QIcon m_icons[4];
};

namespace {

// The schema files whose target-namespace complaint on the root element's line is expected: the
// founding-deed and contract-template schemas are read without their namespace.
constexpr const char16_t* kTestReportIgnoredNamespaceTexts[] = {
    u"letesitookirat-20240101.xsd elemben levő sémának a(z)  példány dokumentumban előírttól eltérő cél névtere van.",
    u"letesitookirat-20241001.xsd elemben levő sémának a(z)  példány dokumentumban előírttól eltérő cél névtere van.",
    u"szerzodes_minta-20250301.xsd elemben levő sémának a(z)  példány dokumentumban előírttól eltérő cél névtere van.",
};


// These kinds number their sub-sections, so both click handlers look for the section with the
// right number for them. The other kinds are matched by rows or by a value.
bool TestReportIsCompanyRequest(int kind)
{
    return kind >= 0 && kind <= 2;
}

// For kinds outside this list a click on an XML error still shows the line but does not look for a
// place in the form.
bool TestReportHasFilingXml(int kind)
{
    return kind == 0 || kind == 1 || kind == 2 || kind == 4 || kind == 5 || kind == 7 || kind == 8;
}

// "%5d " for the line numbers: the number right-aligned in five places and a blank.
void AppendTestReportLinePrefix(QString& out, int line)
{
    char16_t digits[16];
    int n = 0;
    // Collects the digits from the last to the first; the test for n == 0 makes 0 yield one digit.
    // For 42 the buffer holds '2', '4', three blanks are added and the result is "   42 ". A
    // number of six digits gets no padding and makes the prefix seven characters long.
    for (unsigned value = unsigned(line); n == 0 || value != 0; value /= 10)
        digits[n++] = char16_t(u'0' + value % 10);
    for (int pad = n; pad < 5; ++pad)
        out += u' ';
    while (n > 0)
        out += QChar(digits[--n]);
    out += u' ';
}

} // namespace

// The font is set before OnInitDialog because every position and size there is calculated from its
// metrics. The navigator is not owned and may be null, in which case clicks do not reach a form.
CTestReportDlg::CTestReportDlg(ITestReportNavigator* navigator, QWidget* frame)
    : CBaseDialogEx(169, frame), m_pNavigator(navigator)
{
    setObjectName(QStringLiteral("169"));
    setWindowTitle(QStringLiteral("Message"));
    setModal(false);
    QFont dialogFont(QStringLiteral("Microsoft Sans Serif"));
    dialogFont.setPointSize(8);
    setFont(dialogFont);
    OnInitDialog();
}

CTestReportDlg::~CTestReportDlg()
{
    // The views go before the splitter's drawing object they are painted with.
    delete m_wndSplitter;
    m_wndSplitter = nullptr;
}

int CTestReportDlg::DialogUnitsX(int units) const
{
    // The template's units: a quarter of the font's average character width.
    static const QString sample = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The sample has 52 letters, so its width divided by 26 is twice the average; adding 1 before
    // halving rounds it. A width of 312 gives 12, then 13 / 2 = 6, and 400 units become 400 * 6 /
    // 4 = 600 pixels.
    const int base = (fontMetrics().horizontalAdvance(sample) / 26 + 1) / 2;
    return units * base / 4;
}

int CTestReportDlg::DialogUnitsY(int units) const
{
    return units * fontMetrics().height() / 8;
}

bool CTestReportDlg::OnInitDialog()
{
    resize(DialogUnitsX(400), DialogUnitsY(337));

    // Never shown: it holds the place of the splitter. The layout stretches this label and
    // PlaceSplitter copies its geometry.
    m_wndArea = new QLabel(this);
    m_wndArea->setObjectName(QStringLiteral("11051"));
    m_wndArea->setGeometry(0, 0, DialogUnitsX(399), DialogUnitsY(309));
    m_wndArea->hide();
    m_wndOk = new QPushButton(QStringLiteral("Ok"), this);
    m_wndOk->setObjectName(QStringLiteral("1"));
    m_wndOk->setGeometry(DialogUnitsX(174), DialogUnitsY(316), DialogUnitsX(50), DialogUnitsY(14));
    connect(m_wndOk, &QPushButton::clicked, this, [this] { OnOK(); });

    // The hidden area stretches with the dialog; the button moves down and stays centred.
    m_layout = std::make_unique<CAnchorLayout>();
    m_layout->SetParent(this);
    m_layout->AddControl(m_wndArea, CAnchorLayout::AnchorTop | CAnchorLayout::AnchorLeft
                                        | CAnchorLayout::AnchorRight | CAnchorLayout::AnchorBottom);
    m_layout->AddControl(m_wndOk, CAnchorLayout::AnchorBottom);

    m_wndXml = new CRtfControlDlg(this);
    m_wndXml->m_strTitle = QStringLiteral("Vizsgált xml");
    m_wndXml->Create(this);
    m_wndXml->setObjectName(QStringLiteral("11172pane"));
    QFont courier(QStringLiteral("Courier New"));
    courier.setPointSize(10);
    courier.setStyleHint(QFont::TypeWriter);
    m_wndXml->m_wndText->setFont(courier);
    m_wndXml->m_wndText->document()->setUndoRedoEnabled(false);
    m_pHighlighter = new CTestReportHighlighter(this, m_wndXml->m_wndText);

    m_wndErrors = new CListControlDlg(11175, this);
    m_wndErrors->m_strTitle = QStringLiteral("Xml hibák");
    m_wndErrors->Create(this);
    QTableWidget* errors = m_wndErrors->m_wndList;
    errors->setColumnCount(4);
    errors->setHorizontalHeaderLabels({QStringLiteral("Sor"), QStringLiteral("Kar."), QStringLiteral("Típus"),
                                       QStringLiteral("Leírás")});
    errors->setColumnWidth(0, 50);
    errors->setColumnWidth(1, 50);
    // The type column holds the longest of the type texts whole.
    errors->setColumnWidth(2, std::max(50, errors->fontMetrics().horizontalAdvance(QStringLiteral(" Warning ")) + 12));
    m_wndErrors->FitLastColumn();

    m_wndContent = new CListControlDlg(11176, this);
    m_wndContent->m_strTitle = QStringLiteral("Tartalmi ellenörzés");
    m_wndContent->Create(this);
    QTableWidget* content = m_wndContent->m_wndList;
    content->setColumnCount(3);
    content->setHorizontalHeaderLabels(
        {QStringLiteral("Rovat megnevezés"), QStringLiteral("Rovat/Alrovat"), QStringLiteral("Leírás")});
    content->setColumnWidth(0, 150);
    content->setColumnWidth(1, 100);
    content->setIconSize(QSize(16, 16));
    m_wndContent->FitLastColumn();
    m_contentAdapter = std::make_unique<ContentListAdapter>(content);

    connect(m_wndErrors, &CListControlDlg::ListClicked, this, [this](int, int row) { OnXmlErrorClick(row); });
    connect(m_wndContent, &CListControlDlg::ListClicked, this, [this](int, int row) { OnContentClick(row); });

    // One column, three rows (½, ¼, ¼), proportional: the content list, the XML, the XML errors.
    // The bars and border are drawn in the gradient style.
    m_splitterLook = std::make_unique<CSplitterCtrlCustom1>();
    m_wndSplitter = new CSplitterCtrl(this);
    if (!m_wndSplitter->Create(this, m_wndArea->geometry(), 11173))
        return false;
    m_wndSplitter->SetDrawManager(m_splitterLook.get());
    m_wndSplitter->AddColumn();
    for (int r = 0; r < 3; ++r)
        m_wndSplitter->AddRow();
    m_wndSplitter->SetResizeMode(2);
    m_wndSplitter->SetPaneWindow(0, 0, m_wndContent);
    m_wndSplitter->SetPaneWindow(1, 0, m_wndXml);
    m_wndSplitter->SetPaneWindow(2, 0, m_wndErrors);
    m_wndContent->show();
    m_wndXml->show();
    m_wndErrors->show();
    PlaceSplitter();

    // Tab, Enter and Esc are kept from every child, as from the dialog.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    return true;
}

// Has to run after the layout has moved the hidden area, since it takes over that area's current
// geometry.
void CTestReportDlg::PlaceSplitter()
{
    if (!m_wndSplitter || !m_wndArea)
        return;
    m_wndSplitter->setGeometry(m_wndArea->geometry());
    m_wndSplitter->Update();
}

QTableWidget* CTestReportDlg::ErrorList() const
{
    return m_wndErrors ? m_wndErrors->m_wndList : nullptr;
}

QTableWidget* CTestReportDlg::ContentTable() const
{
    return m_wndContent ? m_wndContent->m_wndList : nullptr;
}

// The adapter stays the dialog's property; the pointer must not be used after the dialog is gone.
ICheckListControl* CTestReportDlg::ContentList()
{
    return m_contentAdapter.get();
}

CTestReportDlg::NumberedXml CTestReportDlg::NumberLines(const QString& xml)
{
    NumberedXml numbered;
    numbered.xml = xml;
    QString& shownText = numbered.shown;
    QList<LineRecord>& lines = numbered.lines;
    shownText.reserve(xml.size() + xml.size() / 8 + 16);
    const qsizetype size = xml.size();
    const QChar* data = xml.constData();
    qsizetype from = 0;
    int number = 0;
    while (true) {
        qsizetype end = from;
        while (end < size && data[end] != u'\r' && data[end] != u'\n')
            ++end;
        LineRecord record;
        record.textStart = int(from);
        record.textLength = int(end - from);
        ++number;
        if (!lines.isEmpty())
            shownText += u'\n';
        record.start = int(shownText.size());
        AppendTestReportLinePrefix(shownText, number);
        record.prefixEnd = int(shownText.size());
        const QStringView text(data + from, end - from);
        // Shortening affects the shown text alone: the record keeps the full length in the
        // original. kLongLine must not be below 63, because character 63 is read here.
        if (text.size() > kLongLine) {
            // Only the start of a very long line is shown, cut before a split surrogate pair.
            const int keep = text[63].isHighSurrogate() ? 63 : 64;
            shownText += text.left(keep);
            shownText += platform::FormatW(u" ... [%d karakteres XML-sor; csak a megjelenites roviditve]",
                                           int(text.size()));
        } else {
            shownText += text;
        }
        record.end = int(shownText.size());
        lines.append(record);
        // Tested after the record is added, so an empty text gives one empty line and a text
        // ending in a line break gives an empty last line.
        if (end >= size)
            break;
        // CR LF is one break.
        from = end + ((data[end] == u'\r' && end + 1 < size && data[end + 1] == u'\n') ? 2 : 1);
    }
    return numbered;
}

void CTestReportDlg::SetXml(const QString& xml)
{
    // Comes first because the highlighter sizes its flags by the new line records. The content
    // list is left alone; the checker empties it through its own interface.
    m_Numbered = NumberLines(xml);
    m_LineMarks.clear();
    ErrorList()->setRowCount(0);
    resetErrors();
    QPlainTextEdit* view = m_wndXml->m_wndText;
    // Formatting stays off until the flags match the new text: setting the text can already
    // request updates, and these would meet the flags of the previous one.
    m_pHighlighter->Suspend(true);
    view->setPlainText(m_Numbered.shown);
    // The text opens at its start: line 1, column 1.
    view->moveCursor(QTextCursor::Start);
    view->verticalScrollBar()->setValue(0);
    view->horizontalScrollBar()->setValue(0);
    m_pHighlighter->Reset();
    m_pHighlighter->Suspend(false);
    m_pHighlighter->FormatVisibleBlocks();
}

void CTestReportDlg::warning(const CSaxReport& report)
{
    // Warnings are shown but not recorded: they neither fail the check nor set the error flag.
    AddXmlErrorRow(report.line, report.column, QStringLiteral(" Warning "), QColor(255, 255, 0), report.message);
}

void CTestReportDlg::error(const CSaxReport& report)
{
    // Runs before the base class sees the report, so an expected complaint is neither recorded nor
    // listed. The compared texts are the translated message with an empty second parameter, hence
    // the two blanks after "a(z)". They are searched for inside the message, so a path before the
    // file name does not matter.
    if (report.line == 3) {
        for (const char16_t* text : kTestReportIgnoredNamespaceTexts)
            if (report.message.contains(QStringView(text)))
                return;
    }
    SAX2XMLHandler::error(report);
    AddXmlErrorRow(report.line, report.column, QStringLiteral(" Error "), QColor(255, 0, 0), report.message);
}

void CTestReportDlg::fatalError(const CSaxReport& report)
{
    SAX2XMLHandler::fatalError(report);
    AddXmlErrorRow(report.line, report.column, QStringLiteral(" Fatal "), QColor(255, 0, 0), report.message);
}

void CTestReportDlg::AddXmlErrorRow(int line, int column, const QString& type, const QColor& color,
                                    const QString& message)
{
    if (line >= 1 && line <= m_Numbered.lines.size()) {
        m_LineMarks.insert(line, color);
        QPlainTextEdit* view = m_wndXml->m_wndText;
        m_pHighlighter->LineChanged(line);
        // A mark is a format, not a selection: the caret stays at the start where SetXml left it,
        // and is put back only when something moved it (each move scrolls the view).
        const QTextCursor caret = view->textCursor();
        if (caret.hasSelection() || !caret.atStart())
            view->moveCursor(QTextCursor::Start);
    }
    QTableWidget* list = ErrorList();
    const int at = list->rowCount();
    list->insertRow(at);
    // The click handler and ShowFirstError read the line back from this text, so the cell may hold
    // nothing but the number and blanks: "   12 " becomes 12.
    list->setItem(at, 0, new QTableWidgetItem(platform::FormatW(u"%5d ", line)));
    list->setItem(at, 1, new QTableWidgetItem(platform::FormatW(u"%4d ", column)));
    list->setItem(at, 2, new QTableWidgetItem(type));
    list->setItem(at, 3, new QTableWidgetItem(message));
    m_wndErrors->FitLastColumn();
}

// Selects the line and scrolls to it; the result is false when the text has no such line.
bool CTestReportDlg::ShowXmlLine(int line)
{
    if (line < 1 || line > m_Numbered.lines.size())
        return false;
    QPlainTextEdit* view = m_wndXml->m_wndText;
    const QTextBlock block = view->document()->findBlockByNumber(line - 1);
    if (!block.isValid())
        return false;
    QTextCursor cursor(view->document());
    cursor.setPosition(block.position());
    // The block's length includes its separator; without the - 1 the selection would run on into
    // the next line.
    cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    // The selection stays visible without the focus; the line two above it comes to the top.
    view->verticalScrollBar()->setValue(std::max(0, line - 3));
    return true;
}

void CTestReportDlg::SelectListRow(QTableWidget* list, int row)
{
    if (!list || row < 0 || row >= list->rowCount())
        return;
    list->clearSelection();
    list->setCurrentCell(row, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->scrollToItem(list->item(row, 0));
}

// Takes the topmost selected row, or the first row when none is selected, so a selection made
// earlier survives showing the dialog again. With nothing but warnings the error flag is not set
// and the text stays at its start.
void CTestReportDlg::ShowFirstError()
{
    if (!m_bError)
        return;
    QTableWidget* list = ErrorList();
    int row = 0;
    const QModelIndexList selected = list->selectionModel()->selectedRows();
    if (!selected.isEmpty()) {
        row = selected.first().row();
        for (const QModelIndex& index : selected)
            row = std::min(row, index.row());
    }
    // Used when an error was recorded but the list has no row to read the line from.
    int line = m_nFirstErrorLine;
    if (row < list->rowCount()) {
        SelectListRow(list, row);
        line = list->item(row, 0) ? list->item(row, 0)->text().trimmed().toInt() : 0;
    }
    ShowXmlLine(line);
}

// Cuts the bare name out of a start or end tag: "<nev a=\"1\">", "</nev>" and "<nev/>" all give
// "nev".
QString CTestReportDlg::TagElementName(const QString& tag)
{
    QString name = tag.trimmed();
    if (name.startsWith(u'<'))
        name.remove(0, 1);
    if (name.startsWith(u'/'))
        name.remove(0, 1);
    for (qsizetype i = 1; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c == u' ' || c == u'/' || c == u'>') {
            name.truncate(i);
            break;
        }
    }
    return name;
}

// A null node is ignored, but the navigator is used unchecked, so callers make sure of it first.
// Without a structure tree the jump goes to the node's page and not to the control: page 3 is sent
// as 0x4003.
void CTestReportDlg::Navigate(ITestReportNavigator::Node node)
{
    if (!node)
        return;
    if (m_pNavigator->HasStructureTree())
        m_pNavigator->GoToControl(node);
    else
        m_pNavigator->SendPageCommand(0x4000 + m_pNavigator->PageNumber(node));
}

void CTestReportDlg::OnXmlErrorClick(int row)
{
    QTableWidget* list = ErrorList();
    if (row < 0 || row >= list->rowCount())
        return;
    SelectListRow(list, row);
    // Without an open document the click still selects the row and shows the XML line; just the
    // jump into the form is left out.
    const bool withDocument = m_pNavigator && m_pNavigator->HasDocument();
    if (withDocument)
        m_pNavigator->ActivateFrame();
    const int line = list->item(row, 0) ? list->item(row, 0)->text().trimmed().toInt() : 0;
    if (!ShowXmlLine(line) || !withDocument)
        return;
    const int kind = m_pNavigator->FormDocType();
    if (!TestReportHasFilingXml(kind))
        return;

    // The start tags enclosing the line, outermost first: walking up, each tag taken lies further
    // left than the one taken before it; the walk stops at the stop column. Columns count from 1.
    const bool company = TestReportIsCompanyRequest(kind);
    const int stopColumn = company ? 3 : 1;
    QStringList tags;
    int lastColumn = -1;
    for (int n = line; n >= 1; --n) {
        const QStringView text = m_Numbered.Text(n - 1);
        // The walk reads the first tag of a line and takes its column as the depth, so it depends
        // on indented XML with one element to a line. Text before the tag would count as
        // indentation.
        const qsizetype lt = text.indexOf(u'<');
        if (lt < 0 || lt + 1 >= text.size())
            continue;
        const QChar next = text[lt + 1];
        if (next == u'?' || next == u'!' || next == u'/')
            continue;
        const int column = int(lt) + 1;
        // Company requests take strictly smaller columns, which gives the ancestors alone. The
        // other kinds also take equal columns, so earlier siblings are collected and rows can be
        // counted below. With tags at columns 3, 5 and 7, a click on the innermost one collects
        // all three in this order and stops at 3.
        const bool take = lastColumn < 0 || (company ? column < lastColumn : column <= lastColumn);
        if (take) {
            // The tag is kept with the rest of its line because the sub-section number is later
            // read from its attributes.
            tags.prepend(text.mid(lt).toString());
            lastColumn = column;
        }
        if (column == stopColumn)
            break;
    }
    if (tags.isEmpty())
        return;
    const QString headName = TagElementName(tags.takeFirst());
    const QList<ITestReportNavigator::Node> heads = m_pNavigator->FindHeads(headName);
    if (heads.isEmpty())
        return;

    if (company) {
        // The clicked line is the section's own start tag, so there is no sub-section to look for.
        if (tags.isEmpty()) {
            Navigate(heads.first());
            return;
        }
        const QString subTag = tags.takeFirst();
        QString number;
        const qsizetype alrovat = subTag.indexOf(u"Alrovat", 1);
        const qsizetype attr = subTag.indexOf(u"sorszám=\"", 1);
        if (alrovat >= 1 && attr >= 1) {
            // attr is the position of the name, and its opening quote lies 8 characters further.
            // In <Alrovat sorszám="2"> the name is at 9, the quotes are at 17 and 19, and the
            // number is the 19 - 17 - 1 = 1 character between them. Without a closing quote the
            // rest of the line is taken.
            const qsizetype open = attr + 8;
            const qsizetype close = subTag.indexOf(u'"', open + 1);
            number = close < 0 ? subTag.mid(open + 1) : subTag.mid(open + 1, close - open - 1);
        } else {
            Navigate(heads.first());
            return;
        }
        ITestReportNavigator::Node node = nullptr;
        for (ITestReportNavigator::Node head : heads) {
            QString value;
            // Compared as text, so "02" and "2" are different numbers. The search ends at the
            // first section that matches, even when it has no sub-head.
            if (m_pNavigator->SorszamText(head, value) && value == number) {
                node = m_pNavigator->Subhead(head);
                break;
            }
        }
        // A head without a sub-head or without a number control leads nowhere.
        if (!node)
            return;
        // Follows the remaining tags inwards as far as the form knows them. At the first unknown
        // one the deepest node found so far is the target, so an inner element without a control
        // still leads near its place.
        for (const QString& tag : tags) {
            ITestReportNavigator::Node child = m_pNavigator->FindByXmlPath(node, TagElementName(tag));
            if (!child)
                break;
            node = child;
        }
        Navigate(node);
        return;
    }

    // The first row belongs to head 0, so it is dropped and each further row moves on by one head.
    // For an element inside the second row the tags are row, row, x; after the drop, row raises
    // current to 1 and x opens the page of heads[1].
    if (tags.size() >= 2)
        tags.removeFirst();
    int current = 0;
    for (const QString& tag : tags) {
        if (tag.indexOf(u"row", 1) >= 1) {
            if (++current >= heads.size())
                return;
            continue;
        }
        m_pNavigator->SendPageCommand(0x4000 + m_pNavigator->PageNumber(heads[current]));
        return;
    }
}

void CTestReportDlg::OnContentClick(int row)
{
    QTableWidget* list = ContentTable();
    // Unlike the XML list, these rows have no line to show, so without a document the click does
    // nothing further.
    if (row < 0 || row >= list->rowCount() || !m_pNavigator || !m_pNavigator->HasDocument())
        return;
    m_pNavigator->ActivateFrame();
    auto cellText = [list, row](int column) {
        const QTableWidgetItem* item = list->item(row, column);
        return item ? item->text() : QString();
    };
    const QTableWidgetItem* sectionItem = list->item(row, 0);
    // The cell may also show a readable label, so the bare element name comes from the item's
    // data. The visible text is used just when no data was stored.
    const QString section = sectionItem && sectionItem->data(ContentListAdapter::kSectionRole).isValid()
        ? sectionItem->data(ContentListAdapter::kSectionRole).toString()
        : cellText(0);
    const QString position = cellText(1);
    const QString message = cellText(2);
    const QList<ITestReportNavigator::Node> heads = m_pNavigator->FindHeads(section);
    if (heads.isEmpty())
        return;
    if (position.isEmpty()) {
        Navigate(heads.first());
        return;
    }
    const int kind = m_pNavigator->FormDocType();
    if (TestReportIsCompanyRequest(kind)) {
        // The part after the slash is the number of the sub-section: "3/2" gives "2". Without a
        // slash, or with nothing after it, the first section is taken.
        const qsizetype slash = position.indexOf(u'/');
        const QString number = slash < 0 ? QString() : position.mid(slash + 1);
        ITestReportNavigator::Node head = nullptr;
        if (number.isEmpty()) {
            head = heads.first();
        } else {
            for (ITestReportNavigator::Node candidate : heads) {
                QString value;
                if (m_pNavigator->SorszamText(candidate, value) && value == number) {
                    head = candidate;
                    break;
                }
            }
        }
        if (!head)
            return;
        ITestReportNavigator::Node subhead = m_pNavigator->Subhead(head);
        if (!subhead)
            return;
        // Text before the first ": " names the field concerned; without it the sub-head is as
        // close as the click can get.
        const qsizetype colon = message.indexOf(u": ");
        if (colon < 0) {
            Navigate(subhead);
            return;
        }
        QString label = message.left(colon).trimmed();
        XmlPathToLabels(label);
        const ITestReportNavigator::TreeItem headItem =
            m_pNavigator->HasStructureTree() ? m_pNavigator->TreeItemOf(head) : nullptr;
        // Without a tree, or when the section has no item in it, the field cannot be looked up and
        // the section's page has to do.
        if (!headItem) {
            m_pNavigator->SendPageCommand(0x4000 + m_pNavigator->PageNumber(head));
            return;
        }
        for (ITestReportNavigator::TreeItem item : m_pNavigator->TreeChildren(headItem)) {
            // The tree is searched by visible text, so the field name was turned into its label
            // above. The first child containing the label is used; when none does, the click goes
            // to the section itself.
            if (!m_pNavigator->TreeItemText(item).contains(label))
                continue;
            // Down through first children to an item that stands for a control; a leaf without
            // one ends the click. Each step goes one level deeper into a finite tree.
            while (item) {
                if (ITestReportNavigator::Node control = m_pNavigator->TreeItemControl(item)) {
                    m_pNavigator->GoToControl(control);
                    return;
                }
                const QList<ITestReportNavigator::TreeItem> children = m_pNavigator->TreeChildren(item);
                item = children.isEmpty() ? nullptr : children.first();
            }
            return;
        }
        Navigate(head);
        return;
    }
    if (kind == 4 || kind == 5) {
        int code = 0;
        if (!FindPaymentOrderSection(code, section))
            return;
        // For these sections the position cell holds a value from the row, and the path says where
        // the form keeps that value. A section whose code is not listed opens on its first page.
        static const QMap<int, QString> rowPaths = {
            {5, QStringLiteral("row/person")},   {8, QStringLiteral("row/demandid")}, {9, QStringLiteral("row/interestid")},
            {10, QStringLiteral("row/defendant")}, {11, QStringLiteral("row/id")},
        };
        const auto path = rowPaths.constFind(code);
        if (path == rowPaths.constEnd()) {
            m_pNavigator->SendPageCommand(0x4000 + m_pNavigator->PageNumber(heads.first()));
            return;
        }
        for (ITestReportNavigator::Node head : heads) {
            ITestReportNavigator::Node node = m_pNavigator->FindByXmlPath(head, *path);
            // The position has to equal the form's text exactly; when no row has that value, the
            // click leads nowhere.
            if (node && m_pNavigator->XmlText(node) == position) {
                m_pNavigator->SendPageCommand(0x4000 + m_pNavigator->PageNumber(head));
                return;
            }
        }
    }
}

void CTestReportDlg::OnOK()
{
    done(QDialog::Accepted);
    // Deletion waits for the event loop because this runs inside the button's own clicked signal.
    // The dialog therefore has to be created with new, and whoever holds a pointer to it must not
    // use it after Ok.
    deleteLater();
}

// Swallows the keys that QDialog would act on: Escape would close the window through reject, past
// the deletion in OnOK, and Enter could press a button. Accepting the event also keeps it from
// going on to a parent.
void CTestReportDlg::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter
        || key == Qt::Key_Escape) {
        event->accept();
        return;
    }
    CBaseDialogEx::keyPressEvent(event);
}

// Returning true drops the key before the child sees it. The filter is installed at the end of
// OnInitDialog on the children that exist then, so a widget added later would need it installed
// separately.
bool CTestReportDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter
            || key == Qt::Key_Escape)
            return true;
    }
    return CBaseDialogEx::eventFilter(watched, event);
}

void CTestReportDlg::resizeEvent(QResizeEvent* event)
{
    CBaseDialogEx::resizeEvent(event);
    // The layout moves the hidden area first, and the splitter then follows its new geometry. The
    // null test covers a resize before OnInitDialog has made the layout.
    if (m_layout && m_layout->Resize()) {
        update();
        PlaceSplitter();
    }
}

void CTestReportDlg::showEvent(QShowEvent* event)
{
    CBaseDialogEx::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored. They are left out so that the place the user has scrolled to is kept.
    if (!event->spontaneous())
        ShowFirstError();
}
