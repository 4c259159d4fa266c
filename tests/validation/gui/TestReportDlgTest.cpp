// The test-report dialog: the numbered XML, the schema reports and their marks, showing lines and
// rows, the clicks that lead to a field (against a fake navigator), keys and closing, and one
// real report check against a small schema.

#include "validation/gui/CTestReportDlg.h"

#include "companydata/XmlNameTables.h"
#include "validation/CXmlChecker.h"
#include "widgets/CListControlDlg.h"
#include "widgets/CSplitterCtrl.h"
#include "core/XMLTree.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// One node type plays head, sub-head and field alike, since the navigator interface hands all of
// them out as the same opaque handle. Links to other nodes are plain pointers that own nothing, so
// the nodes a test links together have to outlive the clicks made on them.
struct FakeNode
{
    // Page and number text are fixed here; paths and xmlText are filled in afterwards by the tests
    // that need them.
    FakeNode(QString n, int p, bool has = false, QString number = {}, FakeNode* sub = nullptr)
        : name(std::move(n)), page(p), hasSorszam(has), sorszam(std::move(number)), subhead(sub)
    {
    }
    QString name;
    int page = 0;
    // Kept apart from sorszam so that a head can report having no number control while its text is
    // still set. The XML click test switches just this flag to check that case.
    bool hasSorszam = false;
    QString sorszam;
    FakeNode* subhead = nullptr;
    // Keyed by the whole path as the dialog asks for it. Nothing is split at slashes, so
    // "row/demandid" is a single key and an intermediate "row" node is not needed.
    std::map<QString, FakeNode*> paths;
    QString xmlText;
};

// An item with a null control is a branch; the dialog then has to go down through children to
// reach something it can show. As with the nodes, the pointers own nothing.
struct FakeItem
{
    FakeItem(QString t, FakeNode* c, QList<FakeItem*> kids = {}) : text(std::move(t)), control(c), children(std::move(kids)) {}
    QString text;
    FakeNode* control = nullptr;
    QList<FakeItem*> children;
};

// A document of heads and tree items; records where the dialog leads.
class FakeNavigator : public ITestReportNavigator
{
public:
    // kind and tree stand for the two properties that choose the dialog's route: which form kind
    // the document is, and whether it leads to a control in the structure tree or sends a page
    // command.
    explicit FakeNavigator(int kind, bool tree) : kind(kind), tree(tree) {}

    bool HasDocument() const override { return alive; }
    int FormDocType() const override { return kind; }
    bool HasStructureTree() const override { return tree; }
    void ActivateFrame() override { ++activated; }
    // Returns the matches in the order of heads. The tests depend on that order: "first head"
    // means the earlier entry, and the walk over rows steps to the following one.
    QList<Node> FindHeads(const QString& xmlName) override
    {
        QList<Node> out;
        for (const FakeNode* head : heads)
            if (head->name == xmlName)
                out.append(head);
        return out;
    }
    // The text is written even when the result is false, so the caller has to go by the result and
    // not by whether the text is empty.
    bool SorszamText(Node head, QString& text) override
    {
        // Node is an opaque pointer, so the cast is valid only because each handle given to the
        // dialog as a node began as a FakeNode. Tree items are FakeItem pointers and must not get
        // in here.
        const auto* n = static_cast<const FakeNode*>(head);
        text = n->sorszam;
        return n->hasSorszam;
    }
    Node Subhead(Node head) override { return static_cast<const FakeNode*>(head)->subhead; }
    Node FindByXmlPath(Node node, const QString& path) override
    {
        const auto& paths = static_cast<const FakeNode*>(node)->paths;
        const auto it = paths.find(path);
        // A path that was not registered gives null, which is how a test says that a section has
        // no such field.
        return it == paths.end() ? nullptr : it->second;
    }
    QString XmlText(Node node) override { return static_cast<const FakeNode*>(node)->xmlText; }
    int PageNumber(Node node) override { return static_cast<const FakeNode*>(node)->page; }
    TreeItem TreeItemOf(Node node) override
    {
        // A head without an entry in items has no tree item. ContentClick registers one for head2
        // alone.
        const auto it = items.find(node);
        return it == items.end() ? nullptr : it->second;
    }
    QList<TreeItem> TreeChildren(TreeItem item) override
    {
        QList<TreeItem> out;
        for (const FakeItem* child : static_cast<const FakeItem*>(item)->children)
            out.append(child);
        return out;
    }
    QString TreeItemText(TreeItem item) override { return static_cast<const FakeItem*>(item)->text; }
    Node TreeItemControl(TreeItem item) override { return static_cast<const FakeItem*>(item)->control; }
    // Recorded instead of carried out, and in order, so a test can compare the exact list of
    // targets and also see that an extra jump did not happen.
    void GoToControl(Node control) override { wentTo.append(control); }
    void SendPageCommand(int command) override { commands.append(command); }

    int kind;
    bool tree;
    // Can be cleared while a dialog is using the navigator, which imitates a document closed
    // behind an open report.
    bool alive = true;
    int activated = 0;
    QList<const FakeNode*> heads;
    // Maps a node to the tree item standing for it; the dialog starts its search for a label from
    // there.
    std::map<Node, const FakeItem*> items;
    QList<Node> wentTo;
    QList<int> commands;
};

// Finds a descendant by object name; here those names are control numbers written as text. A miss
// is a non-fatal failure and still returns null, so a caller that goes on to use the result in
// several places asserts it first.
template <typename T>
T* Child(QWidget* dialog, const char* name)
{
    T* child = dialog->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Both list panes are the same class and differ by object name alone: "11175" holds the XML errors
// and "11176" the content check.
QTableWidget* ListOf(QWidget* dialog, const char* paneName)
{
    auto* pane = Child<CListControlDlg>(dialog, paneName);
    return pane ? pane->m_wndList : nullptr;
}

// A cell without an item becomes an empty string, so the result has one entry per column and later
// texts do not shift to the left.
QStringList RowTexts(QTableWidget* list, int row)
{
    QStringList out;
    for (int c = 0; c < list->columnCount(); ++c)
        out << (list->item(row, c) ? list->item(row, c)->text() : QString());
    return out;
}

// Reads each header item without a null check, so it is meant for tables whose columns have all
// been given a header.
QStringList HeaderTexts(QTableWidget* list)
{
    QStringList out;
    for (int c = 0; c < list->columnCount(); ++c)
        out << list->horizontalHeaderItem(c)->text();
    return out;
}

const QString kReportCompanyXml = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<!-- Quillon -->\r\n"
    "<ck:CégbejegyzésiKérelem>\r\n"
    " <ck:ÁltalánosAdatok>\r\n"
    "  <r3:CégRövidNeve>\r\n"
    "   <r3:Alrovat sorszám=\"2\">\r\n"
    "    <nev:Név>x</nev:Név>\r\n"
    "   </r3:Alrovat>\r\n"
    "  </r3:CégRövidNeve>\r\n"
    " </ck:ÁltalánosAdatok>\r\n"
    "</ck:CégbejegyzésiKérelem>\r\n");

} // namespace

TEST(TestReport, NumberedLines)
{
    // CR, LF and CR LF each end a line; the numbers are "%5d ".
    auto numbered = CTestReportDlg::NumberLines(QStringLiteral("a\rb\nc\r\nd"));
    // Indexes count from 0 while the printed numbers count from 1, so lines[2] and Text(2) are the
    // line shown as "    3 c".
    auto lines = numbered.lines;
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(numbered.shown, QStringLiteral("    1 a\n    2 b\n    3 c\n    4 d"));
    EXPECT_EQ(numbered.Text(2), QStringLiteral("c"));
    // Offsets count in the shown text. Each of the first two lines takes 6 units of prefix, 1 of
    // text and 1 line break, so the third starts at 2 * 8 = 16, its text at 22, and it ends at 23,
    // one past the "c".
    EXPECT_EQ(lines[2].start, 16);
    EXPECT_EQ(lines[2].prefixEnd, 22);
    EXPECT_EQ(lines[2].end, 23);

    // A line longer than 1800 units shows its first 64 and its length; the next keeps its number.
    const QString longLine(1801, u'x');
    // The long line sits between two short ones so that the offsets after a shortened line are
    // tested as well.
    numbered = CTestReportDlg::NumberLines(QStringLiteral("<a>\n") + longLine + QStringLiteral("\n<b/>"));
    lines = numbered.lines;
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(numbered.Shown(1), QStringLiteral("    2 ") + QString(64, u'x')
                                     + QStringLiteral(" ... [1801 karakteres XML-sor; csak a megjelenites roviditve]"));
    // Text still gives the full line although Shown is cut. The shortening affects the display and
    // not the stored XML.
    EXPECT_EQ(numbered.Text(1).size(), 1801);
    EXPECT_EQ(numbered.Shown(2), QStringLiteral("    3 <b/>"));
    // The next line starts right after the shortened form and its break. Had the offsets been
    // counted from the full 1801 units, marks and selections below a long line would land in the
    // wrong place.
    EXPECT_EQ(lines[2].start, lines[1].end + 1);
    EXPECT_EQ(lines[1].prefixEnd, lines[1].start + 6);

    // Exactly 1800 stays whole; a surrogate pair across unit 64 is not split.
    numbered = CTestReportDlg::NumberLines(QString(1800, u'y'));
    EXPECT_EQ(numbered.Shown(0).size(), 6 + 1800);
    const QString pair = QString::fromUtf16(u"\U0001F600");
    // The pair takes units 63 and 64 counted from 0, so a cut after 64 units would leave half a
    // character. The line therefore shows 63 units, while the length it reports is the whole: 63 +
    // 2 + 2000 = 2065.
    numbered = CTestReportDlg::NumberLines(QString(63, u'z') + pair + QString(2000, u'z'));
    EXPECT_TRUE(numbered.Shown(0).startsWith(QStringLiteral("    1 ") + QString(63, u'z') + QStringLiteral(" ... [2065 ")))
        << numbered.Shown(0).left(90).toString().toStdString();

    // A line of 1 MB is cut the same way.
    numbered = CTestReportDlg::NumberLines(QString(1 << 20, u'q') + QStringLiteral("\r\n<x/>"));
    EXPECT_EQ(numbered.Shown(0), QStringLiteral("    1 ") + QString(64, u'q')
                                     + QStringLiteral(" ... [1048576 karakteres XML-sor; csak a megjelenites roviditve]"));
    EXPECT_EQ(numbered.Shown(1), QStringLiteral("    2 <x/>"));

    // An empty text is one empty line; numbers past five digits widen the prefix.
    numbered = CTestReportDlg::NumberLines(QString());
    EXPECT_EQ(numbered.lines.size(), 1);
    EXPECT_EQ(numbered.shown, QStringLiteral("    1 "));
    numbered = CTestReportDlg::NumberLines(QString(123456, u'\n'));
    EXPECT_EQ(numbered.Shown(123455), QStringLiteral("123456 "));
    EXPECT_EQ(numbered.Shown(99), QStringLiteral("  100 "));
}

TEST(TestReport, LayoutByObjectName)
{
    // Created with new because the Ok button at the end makes the dialog delete itself; on the
    // stack it would be destroyed twice. The QPointer turns null when that happens, which is what
    // the last check reads.
    auto* dlg = new CTestReportDlg(nullptr, nullptr);
    QPointer<CTestReportDlg> guard(dlg);
    auto* splitter = Child<CSplitterCtrl>(dlg, "11173");
    auto* area = Child<QWidget>(dlg, "11051");
    auto* ok = Child<QPushButton>(dlg, "1");
    ASSERT_TRUE(splitter && area && ok);
    // Asked relative to the dialog because the dialog itself is not shown yet and isVisible would
    // be false for any child. The area is a hidden placeholder whose rectangle the splitter takes
    // over.
    EXPECT_FALSE(area->isVisibleTo(dlg));
    EXPECT_EQ(splitter->geometry(), area->geometry());
    EXPECT_EQ(ok->text(), QStringLiteral("Ok"));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Message"));

    QTableWidget* errors = ListOf(dlg, "11175");
    QTableWidget* content = ListOf(dlg, "11176");
    ASSERT_TRUE(errors && content);
    EXPECT_EQ(HeaderTexts(errors), QStringList({"Sor", "Kar.", "Típus", "Leírás"}));
    EXPECT_EQ(errors->columnWidth(0), 50);
    EXPECT_EQ(HeaderTexts(content), QStringList({"Rovat megnevezés", "Rovat/Alrovat", "Leírás"}));
    EXPECT_EQ(content->columnWidth(0), 150);
    EXPECT_EQ(content->columnWidth(1), 100);
    // Both panes have a caption label named 11119, so the search has to start at the pane the
    // table belongs to. Starting at the dialog could find the other pane's label.
    EXPECT_EQ(content->parentWidget()->findChild<QLabel*>(QStringLiteral("11119"))->text(),
              QStringLiteral("Tartalmi ellenörzés"));
    EXPECT_EQ(errors->parentWidget()->findChild<QLabel*>(QStringLiteral("11119"))->text(), QStringLiteral("Xml hibák"));

    // Rows: content list, XML, errors; ½, ¼, ¼ of the splitter's height.
    EXPECT_EQ(splitter->GetPaneWindow(0, 0), content->parentWidget());
    EXPECT_EQ(splitter->GetPaneWindow(2, 0), errors->parentWidget());
    auto* text = Child<QPlainTextEdit>(dlg, "11172");
    ASSERT_TRUE(text);
    EXPECT_EQ(splitter->GetPaneWindow(1, 0), text->parentWidget());
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->lineWrapMode(), QPlainTextEdit::NoWrap);
    const int h0 = content->parentWidget()->height();
    const int h1 = text->parentWidget()->height();
    // Half against a quarter of the height, so the top pane is twice as high as the middle one.
    // The tolerance leaves room for rounding to whole pixels.
    EXPECT_NEAR(h0, 2 * h1, 2);

    // A resize stretches the area and re-places the splitter; the button stays centred at the bottom.
    dlg->show();
    // The offset from the middle is measured before the resize and compared afterwards, so the
    // check is that the button keeps its place relative to the centre, within the pixel that
    // integer halving can cost.
    const int centreOffset = ok->geometry().center().x() - dlg->width() / 2;
    dlg->resize(dlg->width() + 200, dlg->height() + 100);
    QApplication::processEvents();
    EXPECT_EQ(splitter->geometry(), area->geometry());
    EXPECT_NEAR(ok->geometry().center().x() - dlg->width() / 2, centreOffset, 1);
    EXPECT_GT(ok->geometry().top(), area->geometry().bottom());

    // Tab, Enter and Esc are swallowed; Ok closes and deletes the dialog.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab}) {
        QTest::keyClick(errors, key);
        QTest::keyClick(dlg, key);
        EXPECT_TRUE(dlg->isVisible()) << key;
    }
    QTest::mouseClick(ok, Qt::LeftButton);
    // A deferred delete waits for the event loop, which this test does not run, so the event has
    // to be delivered explicitly before the guard is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST(TestReport, ReportsMarkLinesAndAddRows)
{
    // With no navigator the dialog must still take reports, mark lines and show them; a navigator
    // matters just for the clicks that lead into a form.
    CTestReportDlg dlg(nullptr, nullptr);
    QString xml;
    // Eight elements, each followed by a line break, make nine lines, the ninth empty. That is why
    // 10 is the first line number past the end further down.
    for (int i = 1; i <= 8; ++i)
        xml += QStringLiteral("<e%1/>\r\n").arg(i);
    dlg.SetXml(xml);
    QTableWidget* errors = dlg.ErrorList();
    auto* text = Child<QPlainTextEdit>(&dlg, "11172");
    // The text opens at line 1, column 1.
    EXPECT_EQ(text->textCursor().position(), 0);
    EXPECT_EQ(text->verticalScrollBar()->value(), 0);
    EXPECT_EQ(text->horizontalScrollBar()->value(), 0);

    // A warning alone: a yellow bold line and a row, no error flag; ShowFirstError does nothing.
    dlg.warning({QStringLiteral("figyelem"), 2, 7, {}});
    // The message, its line and its column. The row prints them right-aligned, the line in five
    // places and the column in four, each followed by a space.
    ASSERT_EQ(errors->rowCount(), 1);
    EXPECT_EQ(RowTexts(errors, 0), QStringList({"    2 ", "   7 ", " Warning ", "figyelem"}));
    EXPECT_GT(errors->columnWidth(2), errors->fontMetrics().horizontalAdvance(RowTexts(errors, 0)[2])); // whole
    EXPECT_EQ(dlg.LineMark(2), QColor(255, 255, 0));
    // Warnings neither set the flag nor enter m_Messages, so a document with warnings alone does
    // not count as failed.
    EXPECT_FALSE(dlg.m_bError);
    EXPECT_TRUE(dlg.m_Messages.isEmpty());
    dlg.ShowFirstError();
    EXPECT_TRUE(errors->selectionModel()->selectedRows().isEmpty());

    // The target-namespace text of the three named schemas is dropped on line 3 only.
    const QString wrongNamespace = QStringLiteral(
        "A(z) /x/letesitookirat-20241001.xsd elemben levő sémának a(z)  példány dokumentumban előírttól eltérő cél "
        "névtere van.");
    dlg.error({wrongNamespace, 3, 1, {}});
    EXPECT_EQ(errors->rowCount(), 1);
    EXPECT_FALSE(dlg.m_bError);
    EXPECT_FALSE(dlg.LineMark(3).isValid());
    dlg.error({wrongNamespace, 4, 1, {}});
    ASSERT_EQ(errors->rowCount(), 2);
    EXPECT_TRUE(dlg.m_bError);
    EXPECT_EQ(dlg.m_nFirstErrorLine, 4);
    EXPECT_EQ(dlg.LineMark(4), QColor(255, 0, 0));
    EXPECT_EQ(RowTexts(errors, 1)[2], QStringLiteral(" Error "));
    // Another schema's file on line 3 is an error like any other.
    dlg.error({QString(wrongNamespace).replace(QStringLiteral("letesitookirat-20241001"), QStringLiteral("x-1")), 3, 1, {}});
    EXPECT_EQ(errors->rowCount(), 3);

    // Lines outside the text: a row, no mark, no crash.
    for (int line : {0, -1, 10, 1000000}) {
        dlg.fatalError({QStringLiteral("végzetes"), line, 0, {}});
        EXPECT_FALSE(dlg.LineMark(line).isValid());
    }
    EXPECT_EQ(errors->rowCount(), 7);
    EXPECT_EQ(RowTexts(errors, 4), QStringList({"   -1 ", "   0 ", " Fatal ", "végzetes"}));

    // The first error: row 0 selected and its line shown (a warning row is row 0 here).
    dlg.ShowFirstError();
    EXPECT_EQ(errors->currentRow(), 0);
    // The view follows the selected row and not m_nFirstErrorLine, which is 4 at this point. The
    // selection covers the whole shown line with its number prefix.
    EXPECT_EQ(text->textCursor().selectedText(), QStringLiteral("    2 <e2/>"));
    // A selected row wins over row 0.
    dlg.SelectListRow(errors, 1);
    dlg.ShowFirstError();
    EXPECT_EQ(text->textCursor().selectedText(), QStringLiteral("    4 <e4/>"));

    // The prefixes are grey, the marked line bold in its colour.
    const QTextBlock block = text->document()->findBlockByNumber(3);
    const auto formats = block.layout()->formats();
    ASSERT_FALSE(formats.isEmpty());
    bool bold = false;
    bool grey = false;
    for (const auto& range : formats) {
        bold = bold || (range.format.fontWeight() == QFont::Bold && range.format.foreground().color() == QColor(255, 0, 0));
        // The number prefix is the first 6 units, matching the width NumberLines gives to numbers
        // of up to five digits.
        grey = grey || (range.start == 0 && range.length == 6 && range.format.background().color() == QColor(208, 208, 208));
    }
    EXPECT_TRUE(bold);
    EXPECT_TRUE(grey);

    // A report after the view showed a line leaves the caret at the start again.
    dlg.ShowXmlLine(2);
    dlg.error({QStringLiteral("még egy"), 6, 1, {}});
    EXPECT_FALSE(text->textCursor().hasSelection());
    EXPECT_TRUE(text->textCursor().atStart());

    // SetXml empties the list and resets the handler.
    dlg.SetXml(QStringLiteral("<a/>"));
    EXPECT_EQ(errors->rowCount(), 0);
    EXPECT_FALSE(dlg.m_bError);
    EXPECT_TRUE(dlg.m_Messages.isEmpty());
    EXPECT_FALSE(dlg.LineMark(4).isValid());
}

TEST(TestReport, ShowXmlLineScrollsTwoLinesAbove)
{
    CTestReportDlg dlg(nullptr, nullptr);
    // Shown before any scrolling, because the scroll range depends on how many lines fit into the
    // laid-out view.
    dlg.show();
    QString xml;
    for (int i = 1; i <= 300; ++i)
        xml += QStringLiteral("<e%1/>\n").arg(i);
    dlg.SetXml(xml);
    auto* text = Child<QPlainTextEdit>(&dlg, "11172");
    EXPECT_TRUE(dlg.ShowXmlLine(100));
    EXPECT_EQ(text->verticalScrollBar()->value(), 97);
    EXPECT_EQ(text->textCursor().selectedText(), QStringLiteral("  100 <e100/>"));
    EXPECT_TRUE(dlg.ShowXmlLine(2));
    EXPECT_EQ(text->verticalScrollBar()->value(), 0);
    for (int line : {0, -1, 302})
        EXPECT_FALSE(dlg.ShowXmlLine(line)) << line;
    EXPECT_TRUE(dlg.ShowXmlLine(301)); // the empty line after the last break

    // A line far down gets its mark's formats when it is scrolled to.
    for (int i = 301; i <= 3000; ++i)
        xml += QStringLiteral("<e%1/>\n").arg(i);
    dlg.SetXml(xml);
    dlg.error({QStringLiteral("hiba"), 2500, 1, {}});
    // Takes the line number as the dialog counts it, from 1, and converts it to the block number,
    // which starts at 0.
    auto boldRed = [&](int line) {
        for (const auto& range : text->document()->findBlockByNumber(line - 1).layout()->formats())
            if (range.format.fontWeight() == QFont::Bold && range.format.foreground().color() == QColor(255, 0, 0))
                return true;
        return false;
    };
    EXPECT_TRUE(dlg.ShowXmlLine(2500));
    // Lets pending events run after the jump, so that the formats of the newly visible lines are
    // in place before they are read.
    QApplication::processEvents();
    EXPECT_TRUE(boldRed(2500));
    // The neighbour is checked as well, so a mark that is off by one or spreads over the visible
    // lines would be noticed.
    EXPECT_FALSE(boldRed(2501));
}

TEST(TestReport, XmlErrorClickFindsTheSubsectionField)
{
    // Two heads of the same name differ by their number, 1 and 2. Only sub2 knows the path to the
    // field, so reaching the field proves that the sorszám in the XML chose the second head.
    FakeNode field{QStringLiteral("nev:Név"), 4};
    FakeNode sub1{QStringLiteral("r3:Alrovat"), 3};
    FakeNode sub2{QStringLiteral("r3:Alrovat"), 4};
    sub2.paths[QStringLiteral("nev:Név")] = &field;
    FakeNode head1{QStringLiteral("r3:CégRövidNeve"), 3, true, QStringLiteral("1"), &sub1};
    FakeNode head2{QStringLiteral("r3:CégRövidNeve"), 4, true, QStringLiteral("2"), &sub2};

    struct Case
    {
        const char* what;
        // Changes the navigator or the shared nodes just before the click, to break one link of
        // the chain for that case.
        std::function<void(FakeNavigator&)> change;
        int line;
        std::vector<const void*> expected;
    };
    const Case cases[] = {
        {"field in the second sub-section", [](FakeNavigator&) {}, 7, {&field}},
        {"the sub-section line itself", [](FakeNavigator&) {}, 6, {&sub2}},
        {"the head line: no sub-section tag", [](FakeNavigator&) {}, 5, {&head1}},
        {"no such sorszám", [&](FakeNavigator& n) { n.heads = {&head1}; }, 7, {}},
        {"a head without sub-head", [&](FakeNavigator&) { head2.subhead = nullptr; }, 7, {}},
        {"a head without number control", [&](FakeNavigator&) { head2.hasSorszam = false; }, 7, {}},
        {"no head of that name", [&](FakeNavigator& n) { n.heads.clear(); }, 7, {}},
        {"document closed", [&](FakeNavigator& n) { n.alive = false; }, 7, {}},
        {"a kind without filing XML", [&](FakeNavigator& n) { n.kind = 3; }, 7, {}},
    };
    for (const Case& c : cases) {
        // The cases change head2 itself, which all of them share, so it is restored before each
        // one. Otherwise a case that removes the sub-head would also spoil those after it.
        head2.subhead = &sub2;
        head2.hasSorszam = true;
        // Handed to the dialog and not deleted by the test, which reads it only while the dialog
        // is still alive.
        auto* nav = new FakeNavigator(0, true);
        nav->heads = {&head1, &head2};
        c.change(*nav);
        CTestReportDlg dlg(nav, nullptr);
        dlg.SetXml(kReportCompanyXml);
        dlg.error({QStringLiteral("hiba"), c.line, 5, {}});
        dlg.show();
        QTableWidget* errors = dlg.ErrorList();
        // A real click on the cell's centre, sent to the viewport because that is the widget that
        // receives a table's mouse events. The dialog has to be shown first for the cell to have
        // its laid-out position.
        QTest::mouseClick(errors->viewport(), Qt::LeftButton, {}, errors->visualRect(errors->model()->index(0, 1)).center());
        std::vector<const void*> went(nav->wentTo.begin(), nav->wentTo.end());
        EXPECT_EQ(went, c.expected) << c.what;
        EXPECT_TRUE(nav->commands.isEmpty()) << c.what;
        // The row is selected even when the click finds no field, so the user still sees which
        // error was meant.
        EXPECT_EQ(errors->currentRow(), 0) << c.what;
        // The frame is activated once whenever a document is there, including the cases where no
        // target is found, and not at all when the document is closed.
        EXPECT_EQ(nav->activated, nav->alive ? 1 : 0) << c.what;
    }

    // Without a structure tree the page command goes to the main frame.
    auto* nav = new FakeNavigator(1, false);
    nav->heads = {&head1, &head2};
    CTestReportDlg dlg(nav, nullptr);
    dlg.SetXml(kReportCompanyXml);
    dlg.error({QStringLiteral("hiba"), 7, 5, {}});
    // Emits the list's signal directly with the control number and the row, which needs no visible
    // dialog and also allows a row that does not exist.
    Q_EMIT Child<CListControlDlg>(&dlg, "11175")->ListClicked(11175, 0);
    // The command is 0x4000 plus the page number; the field is on page 4.
    EXPECT_EQ(nav->commands, QList<int>{0x4000 + 4});
    Q_EMIT Child<CListControlDlg>(&dlg, "11175")->ListClicked(11175, 5); // outside the rows
    EXPECT_EQ(nav->commands.size(), 1);
    // A row whose line text is no number leads nowhere.
    dlg.ErrorList()->item(0, 0)->setText(QStringLiteral("abc"));
    Q_EMIT Child<CListControlDlg>(&dlg, "11175")->ListClicked(11175, 0);
    EXPECT_EQ(nav->commands.size(), 1);
}

TEST(TestReport, XmlErrorClickInOtherKindsStepsOverRows)
{
    const QString xml = QStringLiteral("<?xml version=\"1.0\"?>\n<!-- x -->\n<fmh>\n <persons>\n  <row>\n   <person>x</person>\n  </row>\n </persons>\n</fmh>\n");
    FakeNode first{QStringLiteral("fmh"), 2};
    FakeNode second{QStringLiteral("fmh"), 5};
    // The same XML with two heads and with one. The single head is on page 2, and the empty result
    // shows that the walk does not fall back to it once the row has asked for a following head.
    for (int heads : {2, 1}) {
        auto* nav = new FakeNavigator(4, false);
        nav->heads = {&first};
        if (heads == 2)
            nav->heads.append(&second);
        CTestReportDlg dlg(nav, nullptr);
        dlg.SetXml(xml);
        dlg.error({QStringLiteral("hiba"), 6, 5, {}});
        Q_EMIT Child<CListControlDlg>(&dlg, "11175")->ListClicked(11175, 0);
        // Tags fmh, persons, row, person: "persons" is dropped, "row" steps to the next head and
        // "person" sends that head's page; without a next head the walk ends.
        EXPECT_EQ(nav->commands, heads == 2 ? QList<int>{0x4000 + 5} : QList<int>{}) << heads;
    }
}

TEST(TestReport, ContentClick)
{
    FakeNode control{QStringLiteral("nev:Név"), 6};
    FakeNode sub{QStringLiteral("r3:Alrovat"), 6};
    FakeNode head1{QStringLiteral("r3:CégRövidNeve"), 5, true, QStringLiteral("1"), &sub};
    FakeNode head2{QStringLiteral("r3:CégRövidNeve"), 6, true, QStringLiteral("2"), &sub};
    FakeItem leaf{QStringLiteral("Név mező"), &control};
    FakeItem nameItem{QStringLiteral("Alrovat/Név"), nullptr, {&leaf}};
    FakeItem bare{QStringLiteral("Cím"), nullptr, {}};
    // The item without a match comes first, so the search has to go past it to "Alrovat/Név". That
    // item has no control of its own and leads on to its child, whose control is the target.
    FakeItem headItem{QStringLiteral("Cég rövid neve"), nullptr, {&bare, &nameItem}};

    struct Case
    {
        const char* what;
        int kind;
        bool tree;
        // In order: the section's element name, the severity, the position as section/sub-section
        // number, and the message. A path in front of ": " in the message names the field.
        CCheckListRow row;
        std::vector<const void*> wentTo;
        QList<int> commands;
    };
    // The position "3/2" picks the head whose number is 2, which is head2 on page 6. With an empty
    // position the first head is used, head1 on page 5, hence 0x4000 + 5 without a tree. "3/9"
    // names a number no head has, and the click then does nothing instead of settling for the
    // first one.
    const Case cases[] = {
        {"empty position: first head", 0, true, {QStringLiteral("r3:CégRövidNeve"), 3, {}, QStringLiteral("x")}, {&head1}, {}},
        {"empty position, no tree: page", 4, false, {QStringLiteral("r3:CégRövidNeve"), 3, {}, QStringLiteral("x")}, {}, {0x4000 + 5}},
        {"label found in the tree", 0, true,
         {QStringLiteral("r3:CégRövidNeve"), 3, QStringLiteral("3/2"), QStringLiteral("r3:Alrovat/nev:Név: hiányzik")}, {&control}, {}},
        {"no tree item matches: the head", 0, true,
         {QStringLiteral("r3:CégRövidNeve"), 3, QStringLiteral("3/2"), QStringLiteral("tc:Irsz: hibás")}, {&head2}, {}},
        {"no tree: the head's page", 1, false,
         {QStringLiteral("r3:CégRövidNeve"), 3, QStringLiteral("3/2"), QStringLiteral("nev:Név: hiányzik")}, {}, {0x4000 + 6}},
        {"no message label: the sub-head", 0, true,
         {QStringLiteral("r3:CégRövidNeve"), 3, QStringLiteral("3/2"), QStringLiteral("hiányzik")}, {&sub}, {}},
        {"empty sub-section number: first head", 0, true,
         {QStringLiteral("r3:CégRövidNeve"), 3, QStringLiteral("3"), QStringLiteral("hiányzik")}, {&sub}, {}},
        {"unknown sub-section", 0, true, {QStringLiteral("r3:CégRövidNeve"), 3, QStringLiteral("3/9"), QStringLiteral("x: y")}, {}, {}},
        {"unknown section", 0, true, {QStringLiteral("r99:Semmi"), 3, {}, QStringLiteral("x")}, {}, {}},
        {"other kinds: nothing", 7, true, {QStringLiteral("r3:CégRövidNeve"), 3, QStringLiteral("1"), QStringLiteral("x")}, {}, {}},
    };
    for (const Case& c : cases) {
        auto* nav = new FakeNavigator(c.kind, c.tree);
        nav->heads = {&head1, &head2};
        // Only head2 has a tree item, so the label search can succeed just for rows whose position
        // leads to the second head.
        nav->items[&head2] = &headItem;
        CTestReportDlg dlg(nav, nullptr);
        dlg.ContentList()->AppendRow(c.row);
        Q_EMIT Child<CListControlDlg>(&dlg, "11176")->ListClicked(11176, 0);
        std::vector<const void*> went(nav->wentTo.begin(), nav->wentTo.end());
        EXPECT_EQ(went, c.wentTo) << c.what;
        EXPECT_EQ(nav->commands, c.commands) << c.what;
    }

    // A tree item whose first children end without a control leads nowhere.
    FakeItem dead{QStringLiteral("Név"), nullptr, {}};
    // The label is found this time, but neither the item nor a child has a control. The click ends
    // there and does not go back to the head, unlike the case where no item matches at all.
    FakeItem deadHead{QStringLiteral("h"), nullptr, {&dead}};
    auto* nav = new FakeNavigator(0, true);
    nav->heads = {&head2};
    nav->items[&head2] = &deadHead;
    {
        CTestReportDlg dlg(nav, nullptr);
        dlg.ContentList()->AppendRow({QStringLiteral("r3:CégRövidNeve"), 3, QStringLiteral("3/2"), QStringLiteral("nev:Név: x")});
        Q_EMIT Child<CListControlDlg>(&dlg, "11176")->ListClicked(11176, 0);
        EXPECT_TRUE(nav->wentTo.isEmpty());
        EXPECT_TRUE(nav->commands.isEmpty());
        // The document gone: nothing at all.
        nav->alive = false;
        dlg.ContentList()->AppendRow({QStringLiteral("r3:CégRövidNeve"), 3, {}, QStringLiteral("x")});
        Q_EMIT Child<CListControlDlg>(&dlg, "11176")->ListClicked(11176, 1);
        EXPECT_TRUE(nav->wentTo.isEmpty());
    }

    // Payment orders: rows found by their value under the section's row path.
    FakeNode demand{QStringLiteral("demandid"), 0};
    demand.xmlText = QStringLiteral("12");
    FakeNode other{QStringLiteral("demandid"), 0};
    other.xmlText = QStringLiteral("7");
    FakeNode p1{QStringLiteral("principal"), 8};
    FakeNode p2{QStringLiteral("principal"), 9};
    // The position "12" is compared with the text of the node at row/demandid: p1 has "7" there
    // and p2 has "12", so p2's page 9 is sent. The demand nodes have page 0, which shows that the
    // page comes from the section. A header has no such path and is still found by its name.
    p1.paths[QStringLiteral("row/demandid")] = &other;
    p2.paths[QStringLiteral("row/demandid")] = &demand;
    FakeNode header{QStringLiteral("header"), 1};
    const struct
    {
        CCheckListRow row;
        QList<int> commands;
    } payments[] = {
        {{QStringLiteral("principal"), 3, QStringLiteral("12"), QStringLiteral("x")}, {0x4000 + 9}},
        {{QStringLiteral("principal"), 3, QStringLiteral("99"), QStringLiteral("x")}, {}},
        {{QStringLiteral("header"), 3, QStringLiteral("1"), QStringLiteral("x")}, {0x4000 + 1}},
    };
    for (const auto& p : payments) {
        auto* payNav = new FakeNavigator(4, false);
        payNav->heads = {&p1, &p2, &header};
        CTestReportDlg dlg(payNav, nullptr);
        dlg.ContentList()->AppendRow(p.row);
        Q_EMIT Child<CListControlDlg>(&dlg, "11176")->ListClicked(11176, 0);
        EXPECT_EQ(payNav->commands, p.commands) << p.row.text.toStdString() << " " << p.row.position.toStdString();
    }
}

TEST(TestReport, ContentListRowsAndSeverityImages)
{
    CTestReportDlg dlg(nullptr, nullptr);
    ICheckListControl* list = dlg.ContentList();
    list->AppendRow({QStringLiteral("r3:CégRövidNeve"), 3, QStringLiteral("3/1"), QStringLiteral("hiba")});
    list->AppendRow({QStringLiteral("r5:CégSzékhelye"), 2, {}, QStringLiteral("figyelem")});
    list->AppendRow({QStringLiteral("jka:JogiKépviselőAdatai"), 3, {}, QStringLiteral("hiányzik")});
    list->AppendRow({QStringLiteral("xx:Ismeretlen"), 3, {}, QStringLiteral("hiba")});
    QTableWidget* table = dlg.ContentTable();
    ASSERT_EQ(table->rowCount(), 4);
    // The element with its readable label beside it (none for a name the table does not know);
    // the element stays the row's section for the click.
    QString label = QStringLiteral("r3:CégRövidNeve");
    // Rewrites the string in place. The assertion after it makes sure that the name is known; if
    // it came back unchanged, the expected text with a label in brackets would be meaningless.
    XmlPathToLabels(label);
    ASSERT_NE(label, QStringLiteral("r3:CégRövidNeve"));
    EXPECT_EQ(RowTexts(table, 0), QStringList({QStringLiteral("r3:CégRövidNeve (%1)").arg(label), "3/1", "hiba"}));
    // The visible text now holds more than the element name, so the bare name is kept as item
    // data. A lookup by the cell's text would no longer find the section.
    EXPECT_EQ(table->item(0, 0)->data(Qt::UserRole + 1).toString(), QStringLiteral("r3:CégRövidNeve"));
    EXPECT_EQ(RowTexts(table, 3)[0], QStringLiteral("xx:Ismeretlen"));
    EXPECT_FALSE(table->item(0, 0)->icon().isNull());
    // The section column holds its longest text whole.
    for (int row = 0; row < table->rowCount(); ++row)
        EXPECT_GE(table->columnWidth(0), table->fontMetrics().horizontalAdvance(table->item(row, 0)->text()) + 16)
            << table->item(row, 0)->text().toStdString();
    list->DeleteAllItems();
    EXPECT_EQ(table->rowCount(), 0);
}

TEST(TestReport, RealCheckWithSmallSchemas)
{
    CXmlChecker checker;
    ASSERT_TRUE(checker.Init());
    testsupport::CTempFolder folder;
    const QString xsd = folder.Path(QStringLiteral("xsd"));
    ASSERT_TRUE(QDir().mkpath(xsd));
    // The schema folder is a setting shared by the whole process, not part of this checker. It is
    // put back at the end so that later tests do not look in a deleted temporary folder.
    XsdImport::SetSchemaFolder(xsd);

    // Unlike a document that cleans up after itself, this one does not free the parsed root, so
    // each block below gives it back through the same tree that parsed it.
    struct ReportDocument : IFormDocument
    {
        int FormDocType() const override { return kind; }
        QString Version() const override { return {}; }
        QString OrigVersion() const override { return {}; }
        QString LocalSchemaPath() const override { return schema; }
        XMLTree& XmlTree() override { return tree; }
        int kind = 4;
        QString schema;
        XMLTree tree;
    };
    const QString header = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- Quillon -->\r\n");

    // An invalid number: a row for line 5, marked red, the check fails.
    {
        ReportDocument doc;
        doc.schema = xsd + QStringLiteral("/urlap.xsd");
        ASSERT_TRUE(QFile::copy(testsupport::DataPath(QStringLiteral("validation/urlap.xsd")), doc.schema));
        XMLNode* root = nullptr;
        ASSERT_EQ(doc.tree.Parse(QStringLiteral("<Urlap><Nev>Kiss Éva</Nev><Szam>egy</Szam></Urlap>"), root), 0);
        CTestReportDlg dlg(nullptr, nullptr);
        EXPECT_EQ(checker.CheckWithReport(root, &doc, &dlg, &header), 3);
        QTableWidget* errors = dlg.ErrorList();
        // At least one row, because a parser may report more than one message for a single bad
        // value; the checks below read the first.
        ASSERT_GE(errors->rowCount(), 1);
        EXPECT_EQ(RowTexts(errors, 0)[0], QStringLiteral("    5 "));
        EXPECT_EQ(RowTexts(errors, 0)[2], QStringLiteral(" Error "));
        EXPECT_TRUE(RowTexts(errors, 0)[3].contains(QStringLiteral("'egy'")));
        EXPECT_EQ(dlg.LineMark(5), QColor(255, 0, 0));
        // The checked text has one element per line: Urlap on 3, Nev on 4, Szam on 5, which is
        // index 4. The leading space is the indentation added when the tree was written out.
        EXPECT_EQ(dlg.Numbered().Text(4), QStringLiteral(" <Szam>egy</Szam>"));
        EXPECT_TRUE(Child<QPlainTextEdit>(&dlg, "11172")->textCursor().selectedText().startsWith(QStringLiteral("    5 ")));
        doc.tree.DeleteNode(root);
    }

    // A founding-deed schema of another target namespace: the parser's complaint on the root's
    // line 3 is expected and passes; the same complaint one line lower is an error.
    for (int extraLines : {0, 1}) {
        ReportDocument doc;
        doc.kind = 8;
        doc.schema = xsd + QStringLiteral("/letesitookirat-20240101.xsd");
        // The second pass uses the same file name, and QFile::copy refuses to overwrite, so the
        // copy of the first pass has to go.
        QFile::remove(doc.schema);
        ASSERT_TRUE(QFile::copy(testsupport::DataPath(QStringLiteral("validation/nevter.xsd")), doc.schema));
        XMLNode* root = nullptr;
        ASSERT_EQ(doc.tree.Parse(QStringLiteral("<Urlap>x</Urlap>"), root), 0);
        CTestReportDlg dlg(nullptr, nullptr);
        const QString head = extraLines ? header + QStringLiteral("<!-- még egy -->\r\n") : header;
        checker.CheckWithReport(root, &doc, &dlg, &head);
        // The parser goes on to complain that the root is not declared; only the namespace
        // complaint on line 3 is filtered.
        int namespaceRows = 0;
        for (int r = 0; r < dlg.ErrorList()->rowCount(); ++r) {
            const QStringList row = RowTexts(dlg.ErrorList(), r);
            if (row[3].contains(QStringLiteral("letesitookirat-20240101.xsd elemben levő sémának a(z)  példány dokumentumban"))) {
                ++namespaceRows;
                EXPECT_EQ(row[0], QStringLiteral("    4 "));
            }
        }
        EXPECT_EQ(namespaceRows, extraLines);
        // Messages and rows have to agree: a filtered complaint is missing from both, and no row
        // here comes from a warning, which would add a row without a message.
        EXPECT_EQ(dlg.m_Messages.size(), dlg.ErrorList()->rowCount());
        doc.tree.DeleteNode(root);
    }
    XsdImport::SetSchemaFolder({});
    checker.Terminate();
}

// Saves a picture of the dialog after a real check to the file QUILLON_REPORT_SHOT names (run by
// hand, under Xvfb or offscreen, to look at the dialog).
TEST(TestReport, PictureAfterRealCheck)
{
    const QString shot = qEnvironmentVariable("QUILLON_REPORT_SHOT");
    if (shot.isEmpty())
        GTEST_SKIP() << "QUILLON_REPORT_SHOT not set";
    CXmlChecker checker;
    ASSERT_TRUE(checker.Init());
    testsupport::CTempFolder folder;
    struct ShotDocument : IFormDocument
    {
        int FormDocType() const override { return 4; }
        QString Version() const override { return {}; }
        QString OrigVersion() const override { return {}; }
        QString LocalSchemaPath() const override { return schema; }
        XMLTree& XmlTree() override { return tree; }
        QString schema;
        XMLTree tree;
    } doc;
    doc.schema = folder.Path(QStringLiteral("urlap.xsd"));
    ASSERT_TRUE(QFile::copy(testsupport::DataPath(QStringLiteral("validation/urlap.xsd")), doc.schema));
    XMLNode* root = nullptr;
    QString xml = QStringLiteral("<Urlap Verzio=\"1\"><Nev>Kovácsné Szabó Erzsébet Margit</Nev><Szam>egy</Szam>");
    // Multiples of 7 get a word where the others get a number such as 1.5 or 3, which gives four
    // odd values in 30 rows and enough lines to make the view scroll.
    for (int i = 1; i <= 30; ++i)
        xml += QStringLiteral("<Tetel sorszam=\"%1\"><Ertek>%2</Ertek></Tetel>").arg(i).arg(i % 7 ? QString::number(i * 1.5) : QStringLiteral("hét"));
    xml += QStringLiteral("</Urlap>");
    ASSERT_EQ(doc.tree.Parse(xml, root), 0);
    auto* dlg = new CTestReportDlg(nullptr, nullptr);
    const QString header = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- Quillon -->\r\n");
    checker.CheckWithReport(root, &doc, dlg, &header);
    // The four rows cover the severities 3, 2 and 1, so the picture shows an image for each of
    // them, along with positions in all three forms: with a sub-section, without one and empty.
    dlg->ContentList()->AppendRow({QStringLiteral("r3:CégRövidNeve"), 3, QStringLiteral("3/1"),
                                   QStringLiteral("nev:Név: A cég rövid nevének tartalmaznia kell a cégformát")});
    dlg->ContentList()->AppendRow({QStringLiteral("r5:CégSzékhelye"), 2, QStringLiteral("5"),
                                   QStringLiteral("tc:Irsz: Az irányítószám nem található a településnél")});
    dlg->ContentList()->AppendRow({QStringLiteral("r9:CégTevékenységiKöre"), 1, {}, QStringLiteral("Rendben")});
    dlg->ContentList()->AppendRow({QStringLiteral("jka:JogiKépviselőAdatai"), 3, {},
                                   QStringLiteral("jka:E-mail: A kötelező mező nincs kitöltve")});
    dlg->setWindowTitle(QStringLiteral("Ellenőrzés eredménye"));
    dlg->show();
    // QUILLON_REPORT_SHOT_WAIT keeps it on screen longer (milliseconds) for a screen capture.
    QTest::qWait(std::max(300, qEnvironmentVariableIntValue("QUILLON_REPORT_SHOT_WAIT")));
    // The picture format follows from the file name's suffix, so the variable has to name a file
    // with one that Qt can write.
    EXPECT_TRUE(dlg->grab().save(shot));
    // Nobody presses Ok here, so the dialog does not delete itself and has to be deleted by hand.
    delete dlg;
    doc.tree.DeleteNode(root);
    checker.Terminate();
}
