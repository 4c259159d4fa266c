// The block page's commands: adding a copy of the selected block, deleting it, their buttons and
// update answers, the page-number switch and the hover that activates the document's window.

#include "BlockTestSupport.h"

#include "blockdocs/Block.h"
#include "blockdocs/BlockPageDlg.h"
#include "blockdocs/BlockTreeDoc.h"
#include "blockdocs/RichEditCtrlX.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimerEvent>
#include <QToolButton>
#include <QWidget>

#include <memory>
#include <set>

using namespace Qt::StringLiterals;
using blocktest::EscapeXml;
using blocktest::FieldRtf;
using blocktest::PageRtf;
using blocktest::ParseBlockXml;
using blocktest::XmlPtr;

namespace {

// Fixed answers for the page under test: zoom 1 and a constant client size keep the layout the
// same from run to run. The scroll position is simply stored, and calls to TreeSelChanged are
// counted so that a test can compare the count before and after a command.
class CommandsPageView : public IBlockPageView
{
public:
    double Zoom() const override { return 1.0; }
    QSize ClientSize() const override { return {1000, 1200}; }
    QPoint ScrollPosition() const override { return scroll; }
    void ScrollTo(const QPoint& position) override { scroll = position; }
    int GetChangedPage() override { return -1; }
    void TreeSelChanged() override { ++treeSelChanged; }

    QPoint scroll{0, 0};
    int treeSelChanged = 0;
};

// The document's frame as far as block changes go: the page lays itself out again.
class CommandsDocHost : public blocktest::QuietDocHost
{
public:
    void CommonAddDeleteBlock(int refreshFlag) override
    {
        // The page is null until Open sets it and again after TearDown, so a block change outside
        // that span is dropped here instead of reaching a page that does not exist.
        if (page)
            page->CommonAddDeleteBlock(refreshFlag != 0);
    }
    IBlockPageWindow* PageWindow() override { return page; }

    // Not owned. Open sets it to the fixture's page, and TearDown clears it before that page is
    // destroyed.
    IBlockPageWindow* page = nullptr;
};



// A header of n lines of text, the block's fields on one line, then its marker.
QString CmdHeader(int id, int lines, const QStringList& fields = {})
{
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QString::asprintf("Sor %d.\\par ", i + 1);
    // The loop index is the field's number within the block, so the order of this list has to
    // match the order of the block's controls.
    for (int i = 0; i < fields.size(); ++i)
        text += FieldRtf(id, i, fields[i]) + u' ';
    // The paragraph end belongs to the field line only. With 40 lines and three fields the header
    // gets 41 paragraph ends before the marker; with 10 lines and no fields it gets 10.
    if (!fields.isEmpty())
        text += u"\\par "_s;
    // The id is written as four lower-case hex digits, so block 2 ends with @B0002~. Tests search
    // the page's plain text for this marker to learn whether a block is on it.
    return PageRtf(text + QString::asprintf("{\\v\\protect @B%04x~}", unsigned(id)));
}


// The id serves as both ID and name: id 0 with type 1 gives ID 0, Name F0. The text is joined in
// unescaped, so callers must pass text without XML special characters.
QString CmdControl(int id, int type, const QString& text)
{
    return QString::asprintf(R"(<Control ID="%d" Name="F%d" Type="%d">)", id, id, type) + u"<Text>"_s + text +
           u"</Text></Control>"_s;
}

// Template: root 0 › container 1 (10 lines) › member 2 (copyable, 40 lines, fields of Types 1,
// 2 and 3); fixed 3 (repeatable, not copyable); closing 4 (not repeatable, a free-text field).
QString CommandsTemplate()
{
    // Builds one Block element. The header is RTF and is escaped here, while controls and children
    // are expected as finished XML and go in as they are. A block without children gets no Blocks
    // element.
    const auto block = [](int id, int type, bool copy, const QString& header, const QString& controls,
                          const QString& children = {}) {
        return QString::asprintf(R"(<Block ID="%d" Type="%d" EnableCopy="%d"><Settings><Name>B%d</Name><Header>)", id,
                                 type, copy ? 1 : 0, id) +
               EscapeXml(header) + u"</Header></Settings><Controls>"_s + controls + u"</Controls>"_s +
               (children.isEmpty() ? QString() : u"<Blocks>"_s + children + u"</Blocks>"_s) + u"</Block>"_s;
    };
    // The same texts stand in the header's fields and in the controls, in the same order. Tests
    // rely on that order: Controls[0] is the Type 1 field, Controls[1] the Type 2 and Controls[2]
    // the Type 3. The 40 lines make the block tall enough that a second one no longer fits on the
    // first page.
    const QString member = block(2, 2, true, CmdHeader(2, 40, {u"......"_s, u"1."_s, u"a)"_s}),
                                 CmdControl(0, 1, u"......"_s) + CmdControl(1, 2, u"1."_s) + CmdControl(2, 3, u"a)"_s));
    const QString container = block(1, 1, false, CmdHeader(1, 10), {}, member);
    const QString fixed = block(3, 2, false, CmdHeader(3, 2, {u"......"_s}), CmdControl(0, 1, u"......"_s));
    const QString closing = block(4, 0, false, CmdHeader(4, 2, {u"......"_s}), CmdControl(0, 1, u"......"_s));
    return u"<Template>"_s + block(0, 0, false, PageRtf(u"{\\v\\protect @B0000~}"_s), {}, container + fixed + closing) +
           u"</Template>"_s;
}

// Each test first builds the block tree, then calls Open, then selects blocks and issues commands.
// The template is loaded beforehand because every data block points at its template block.
class BlockPageCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XmlPtr templ = ParseBlockXml(CommandsTemplate());
        // A fatal failure here keeps the test body from running, so AddData does not go looking
        // for template blocks that were never loaded.
        ASSERT_TRUE(doc.LoadTemplateFromXML(templ.get()));
        doc.SetHost(&docHost);
    }
    void TearDown() override
    {
        // The host forgets the page first, so nothing the document reports can reach it while it
        // is being destroyed. The page then goes before the area: in the hover test its parent
        // widget lives inside the area, which would otherwise delete the page while the unique_ptr
        // still held it.
        docHost.page = nullptr;
        page.reset();
        area.reset();
    }

    // Puts a block into the document by hand, without the document's own copy command. Tree item,
    // item data, block list and id map must all name the same block, because the tests and the
    // page reach blocks by different routes. A null parent makes a top-level item.
    CDataBlock* AddData(int id, int templateId, CDataBlock* parent)
    {
        CTemplateBlock* templ = doc.m_TemplateMap.value(templateId);
        EXPECT_NE(templ, nullptr);
        HBLOCKITEM item = doc.m_BlockTree.InsertItem(QString::number(id), parent ? parent->TreeItem : nullptr);
        auto* block = new CDataBlock(id, item, templ);
        doc.m_BlockTree.SetItemData(item, block);
        doc.m_DataBlocks.push_back(block);
        doc.m_DataMap.insert(id, block);
        // Keeps the counter one above the highest id used so far: after ids 0, 1 and 2 it is at
        // least 3, and adding id 5 raises it to at least 6.
        doc.m_nLastBlockID = std::max(doc.m_nLastBlockID, id + 1);
        return block;
    }

    // Root, container, member; the fixed and closing blocks when asked.
    void BuildData(bool withTail)
    {
        // Parents come first, since each child is inserted under its parent's tree item.
        root = AddData(0, 0, nullptr);
        container = AddData(1, 1, root);
        member = AddData(2, 2, container);
        if (withTail) {
            fixed = AddData(3, 3, root);
            closing = AddData(4, 4, root);
        }
    }

    void Open(QWidget* parent = nullptr)
    {
        page = std::make_unique<CSzerzodesmintaPageDlg>(&doc, &view, parent ? parent : &host);
        // The host must know the page before it is initialised and laid out, so that a block
        // change reported through the document finds it.
        docHost.page = page.get();
        page->OnInitDialog();
        page->ChangePage(0, true);
    }

    void Select(CDataBlock* block)
    {
        // GoToBlock also turns to the page that holds the block, so selecting a copy on the second
        // page changes the current page. The assertion below ends only this helper; the calling
        // test carries on.
        page->GoToBlock(block);
        ASSERT_EQ(page->CurPageData()->m_pSelBlock, block);
    }

    bool Enabled(int id)
    {
        // The return value of OnUpdatePageCommand says whether the page knows the command, and the
        // state itself comes back through the reference. An unknown command therefore fails the
        // expectation instead of passing as disabled.
        bool enabled = false;
        EXPECT_TRUE(page->OnUpdatePageCommand(id, enabled));
        return enabled;
    }

    // Buttons carry their command id in decimal as object name. The result is null when there is
    // no such child.
    QToolButton* Button(int id) const { return page->findChild<QToolButton*>(QString::number(id)); }

    CSzerzodesmintaDoc doc;
    CommandsDocHost docHost;
    CommandsPageView view;
    QWidget host;
    std::unique_ptr<QMdiArea> area; // the hover's windows; goes after the page
    std::unique_ptr<CBlockPageDlg> page;
    // Plain pointers to blocks registered in the document. The last two stay null after
    // BuildData(false).
    CDataBlock *root = nullptr, *container = nullptr, *member = nullptr, *fixed = nullptr, *closing = nullptr;
};

// The same numbers name the command and, as text, the button, so one constant serves Enabled,
// Button and OnPageCommand.
constexpr int kAdd = CBlockPageDlg::kIdAddBlock;
constexpr int kDelete = CBlockPageDlg::kIdDeleteBlock;

TEST_F(BlockPageCommandsTest, AddFollowsTheTemplatesCopySwitch)
{
    BuildData(true);
    Open();
    const struct
    {
        const char* what;
        CDataBlock* block;
        bool enabled;
    } cases[] = {
        {"copyable member", member, true},
        {"repeatable block without the copy switch", fixed, false},
        {"container", container, false},
        {"nothing selected", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The empty selection is written straight into the page record, because Select needs a
        // block to go to.
        if (c.block)
            Select(c.block);
        else
            page->CurPageData()->m_pSelBlock = nullptr;
        EXPECT_EQ(Enabled(kAdd), c.enabled);
        // The test asks isHidden, the button's own flag, because the host window is not shown here
        // and isVisible would be false for both states.
        EXPECT_EQ(!Button(kAdd)->isHidden(), c.enabled);
    }
    // A disabled command does nothing.
    const std::size_t before = doc.m_DataBlocks.size();
    // The command still answers true for a block that cannot be copied: it was recognised, though
    // nothing was added. Only the unchanged block count shows that it had no effect.
    Select(fixed);
    EXPECT_TRUE(page->OnPageCommand(kAdd));
    EXPECT_EQ(doc.m_DataBlocks.size(), before);
}

TEST_F(BlockPageCommandsTest, DeleteNeedsACopyOrAUserValue)
{
    BuildData(true);
    // Gives the non-repeatable block a changed free-text value, so the last case shows that such a
    // value is not enough on its own. The loop below resets only the member's fields and leaves
    // this one alone.
    closing->Controls[0]->EditText = u"kitöltve"_s;
    Open();
    struct Case
    {
        const char* what;
        CDataBlock* block;
        int control; // -1: none changed
        bool addOn;
        bool enabled;
    };
    const Case cases[] = {
        {"untouched repeatable block", member, -1, false, false},
        {"free-text value", member, 0, false, true},
        {"number sequence does not count", member, 1, false, false},
        {"letter sequence does not count", member, 2, false, false},
        {"added copy", member, -1, true, true},
        {"value in a block that is not repeatable", closing, -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the previous case. Without this the 99 typed into the free-text field in the
        // second case would still be there in the third and keep the command enabled, hiding that
        // a number sequence does not count.
        for (CSzerCtrl* control : member->Controls)
            control->EditText = control->Text;
        member->AddOn = c.addOn;
        // 99 differs from all three template texts, so the field really is changed in each of
        // these cases and only its type decides the outcome.
        if (c.control >= 0)
            member->Controls[std::size_t(c.control)]->EditText = u"99"_s;
        Select(c.block);
        EXPECT_EQ(Enabled(kDelete), c.enabled);
        EXPECT_EQ(!Button(kDelete)->isHidden(), c.enabled);
    }
}

TEST_F(BlockPageCommandsTest, ButtonsFollowAValueWithoutAnUpdateRequest)
{
    BuildData(true);
    Open();
    Select(member);
    ASSERT_TRUE(Button(kDelete)->isHidden());
    // A value reaches the field (written into the body as a chosen value is): the delete button
    // appears once the event loop turns, without anyone asking for the command's state.
    member->Controls[0]->EditText = u"Kiss Anna"_s;
    page->UpdateControlValue(member->Controls[0]);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Button(kDelete)->isHidden());
    // Putting the template text back makes the field count as untouched again, so the button has
    // to disappear by the same route.
    member->Controls[0]->EditText = member->Controls[0]->Text;
    page->UpdateControlValue(member->Controls[0]);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Button(kDelete)->isHidden());
}

TEST_F(BlockPageCommandsTest, AddShowsTheCopysPageWithTheCopySelected)
{
    BuildData(true);
    Open();
    // The member starts on the first page, so ending on page 1 later proves that the page was
    // turned.
    ASSERT_EQ(page->PageOfBlock(member), 0);
    Select(member);
    const int before = int(doc.m_DataBlocks.size());
    // Clicking the button covers its connection to the command as well, not just the command
    // handler.
    Button(kAdd)->click();

    ASSERT_EQ(int(doc.m_DataBlocks.size()), before + 1);
    CDataBlock* copy = page->CurPageData()->m_pSelBlock;
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, member);
    // The copy must be marked as added, since that mark alone makes it deletable, and it must
    // share the member's template and sit beside it under the container.
    EXPECT_TRUE(copy->AddOn);
    EXPECT_EQ(copy->Template, member->Template);
    EXPECT_EQ(doc.m_BlockTree.GetParentItem(copy->TreeItem), container->TreeItem);
    // The copy does not fit beside the member: it opens the next page, which is shown.
    EXPECT_EQ(page->PageOfBlock(copy), 1);
    EXPECT_EQ(page->CurPage(), 1);
    EXPECT_TRUE(page->m_Body->document()->toPlainText().contains(QString::asprintf("@B%04x~", unsigned(copy->ID))));
    EXPECT_FALSE(page->CurPageData()->m_rcColor.isEmpty());
    EXPECT_GT(view.treeSelChanged, 0);
    EXPECT_TRUE(doc.IsModified());

    // AddBlock without a block, or with one the document cannot copy, adds nothing.
    EXPECT_EQ(page->AddBlock(nullptr, true), nullptr);
    // This block is repeatable but its template has the copy switch off, so the refusal comes from
    // the template and not from a missing block.
    EXPECT_EQ(page->AddBlock(fixed, true), nullptr);
    EXPECT_EQ(int(doc.m_DataBlocks.size()), before + 1);
}

TEST_F(BlockPageCommandsTest, DeletingTheLastPagesOnlyBlockShowsTheParentHighlighted)
{
    BuildData(false);
    // A second block from the 40-line template under the same container. It does not fit after the
    // first one, so it stands alone on page 1 and deleting it removes that page.
    CDataBlock* copy = AddData(5, 2, container);
    copy->AddOn = true;
    Open();
    ASSERT_EQ(page->PageCount(), 2);
    ASSERT_EQ(page->PageAt(1)->m_Blocks.size(), 1u);
    Select(copy);
    ASSERT_EQ(page->CurPage(), 1);
    view.scroll = QPoint(0, 40);
    // Opening and selecting may already have raised the counter, so only growth after this point
    // tells that the delete notified the view.
    const int treeSelChanged = view.treeSelChanged;

    EXPECT_TRUE(page->OnPageCommand(kDelete));

    EXPECT_FALSE(doc.m_DataMap.contains(5));
    EXPECT_EQ(page->PageCount(), 1);
    EXPECT_EQ(page->CurPage(), 0);
    EXPECT_EQ(page->CurPageData()->m_pSelBlock, container);
    EXPECT_FALSE(page->CurPageData()->m_rcColor.isEmpty());
    EXPECT_FALSE(page->m_Body->document()->toPlainText().contains(u"@B0005~"_s));
    // Another page is shown: the view brings the highlight into sight.
    EXPECT_GT(view.treeSelChanged, treeSelChanged);
    // The parent can be neither copied nor deleted.
    EXPECT_FALSE(Enabled(kDelete));
    EXPECT_TRUE(Button(kDelete)->isHidden());
}

TEST_F(BlockPageCommandsTest, DeletingOnTheSamePageKeepsTheScrollPosition)
{
    BuildData(true);
    Open();
    Select(member);
    // The member is not an added copy, so this changed free-text value is the only thing that
    // enables the delete.
    member->Controls[0]->EditText = u"Kiss Anna"_s;
    ASSERT_TRUE(Enabled(kDelete));
    view.scroll = QPoint(0, 40);
    const int treeSelChanged = view.treeSelChanged;

    Button(kDelete)->click();

    // The original block of a run only loses its value and stays.
    ASSERT_EQ(doc.m_DataMap.value(2), member);
    EXPECT_EQ(member->Controls[0]->EditText, member->Controls[0]->Text);
    EXPECT_EQ(page->CurPage(), 0);
    // The selection moves to the parent even though the member itself survives.
    EXPECT_EQ(page->CurPageData()->m_pSelBlock, container);
    EXPECT_EQ(view.scroll, QPoint(0, 40));
    // The current page stays 0, so the view gets no notice that could scroll it; compare the
    // previous test, where the page changes and the count grows.
    EXPECT_EQ(view.treeSelChanged, treeSelChanged);
}

TEST_F(BlockPageCommandsTest, DeleteWithoutAFrameStillLaysThePagesOut)
{
    // Without a frame the document does not lay the pages out: the page does it itself, and
    // no record keeps naming the deleted block.
    BuildData(false);
    CDataBlock* copy = AddData(5, 2, container);
    copy->AddOn = true;
    // Detached before Open, so although the helper still hands the page to the host object, the
    // document has no host through which to reach it.
    doc.SetHost(nullptr);
    Open();
    Select(copy);
    page->OnPageCommand(kDelete);
    EXPECT_FALSE(doc.m_DataMap.contains(5));
    EXPECT_EQ(page->PageCount(), 1);
    EXPECT_EQ(page->PageOfBlock(container), 0);
    EXPECT_EQ(page->CurPageData()->m_pSelBlock, container);
}

TEST_F(BlockPageCommandsTest, PageNumberFollowsTheDocumentsSwitch)
{
    BuildData(true);
    Open();
    auto* number = page->findChild<QWidget*>(QString::number(CBlockPageDlg::kIdPageNumber));
    auto* measure = page->findChild<QWidget*>(QString::number(CBlockPageDlg::kIdMeasurePageNumber));
    ASSERT_TRUE(number && measure);
    // Off, on and off again checks both directions of the switch, including that a number once
    // shown is hidden again.
    for (int on : {0, 1, 0}) {
        SCOPED_TRACE(on);
        doc.m_bPageNumbering = on;
        // Shown on purpose before each round, so that finding it hidden afterwards is the work of
        // ShowPageNumber and not a leftover state.
        measure->show();
        page->ShowPageNumber();
        EXPECT_EQ(!number->isHidden(), on == 1);
        EXPECT_TRUE(measure->isHidden());
    }
}

// The hover timers the page runs (300 ms).
std::vector<int> HoverTimers(QObject* object)
{
    std::vector<int> ids;
    // The interval is what singles these timers out; others on the same object are skipped.
    // Returning every match lets the tests check that exactly one runs and not several started on
    // top of each other.
    for (const auto& timer : QAbstractEventDispatcher::instance()->registeredTimers(object))
        if (timer.interval == 300)
            ids.push_back(timer.timerId);
    return ids;
}

TEST_F(BlockPageCommandsTest, HoverActivatesTheDocumentsWindowWithoutGrabbingTheMouse)
{
    BuildData(true);
    area = std::make_unique<QMdiArea>();
    area->resize(1200, 900);
    auto* holder = new QWidget;
    holder->resize(1000, 1200);
    // The page will sit inside this holder, so the subwindow around it is the one a hover has to
    // activate. The second subwindow exists only to take the activation away.
    QMdiSubWindow* pageFrame = area->addSubWindow(holder);
    QMdiSubWindow* other = area->addSubWindow(new QWidget);
    area->show();
    Open(holder);
    page->show();
    area->setActiveSubWindow(other);
    // Makes sure the other window really is current, otherwise the check after the hover would
    // prove nothing.
    ASSERT_EQ(area->currentSubWindow(), other);

    const QPointF inside(20, 20);
    QEnterEvent enter(inside, page->mapTo(page->window(), inside), page->mapToGlobal(inside));
    // sendEvent delivers at once and needs no real pointer over the page, so the result can be
    // checked on the next line.
    QCoreApplication::sendEvent(page.get(), &enter);
    EXPECT_EQ(area->currentSubWindow(), pageFrame);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    ASSERT_EQ(HoverTimers(page.get()).size(), 1u);

    // Leaving stops the timer.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(page.get(), &leave);
    EXPECT_TRUE(HoverTimers(page.get()).empty());

    // A move over the page starts it again and brings the page's window back; the timer,
    // finding the pointer elsewhere, stops itself.
    area->setActiveSubWindow(other);
    // No button is pressed: a plain move is enough. The timer list was empty after the leave, so
    // the single timer found below was started by this move.
    QMouseEvent move(QEvent::MouseMove, inside, page->mapToGlobal(inside), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(page.get(), &move);
    EXPECT_EQ(area->currentSubWindow(), pageFrame);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    const std::vector<int> timers = HoverTimers(page.get());
    ASSERT_EQ(timers.size(), 1u);
    QCursor::setPos(page->mapToGlobal(QPoint(-500, -500)));
    // Hands the page a timer event with the running timer's id instead of waiting 300 ms. The
    // pointer was moved outside the page just before, which is what makes the timer stop.
    QTimerEvent tick(timers.front());
    QCoreApplication::sendEvent(page.get(), &tick);
    EXPECT_TRUE(HoverTimers(page.get()).empty());
}

// The shipped sample carries a field of every kind the page edits, with consistent option rings,
// partners and number pairs, and opens in a page window.
TEST(BlockPageCommandsSample, SampleHoldsEveryFieldKind)
{
    CKftSzerzodesmintaDoc doc;
    ASSERT_TRUE(doc.LoadVyx(QStringLiteral(QUILLON_BLOCKDOC_SAMPLE), false));
    // Gathered over all blocks and checked only after the loop, because no single block has to
    // hold every kind.
    std::set<int> types;
    std::set<int> dateParams;
    bool prefixPair = false, ringWithPartner = false;
    for (const CDataBlock* block : doc.m_DataBlocks) {
        const auto& controls = block->Controls;
        const int count = int(controls.size());
        // Starts empty for each block, so two options form a pair only when they stand in the same
        // block.
        QStringList optionPrefixes;
        for (int i = 0; i < count; ++i) {
            const CSzerCtrl* control = controls[i];
            SCOPED_TRACE(control->Name.toStdString());
            types.insert(control->Type);
            // Any non-zero value is folded into 1, so the set ends as {0, 1} only if the sample
            // has date fields both with and without the parameter.
            if (control->Type == 8 || control->Type == 10)
                dateParams.insert(control->LPARAM != 0 ? 1 : 0);
            // -1 stands for no partner. Any other value is an index into the same block's controls
            // and must lie within them.
            if (control->Collaborated != -1) {
                ASSERT_GE(control->Collaborated, 0);
                ASSERT_LT(control->Collaborated, count);
            }
            if (control->Type == 6) {
                // The amount's words follow it at once.
                ASSERT_LT(i + 1, count);
                EXPECT_EQ(controls[i + 1]->Type, 7);
            }
            // At least one character must precede the underscore. Names A_1 and A_2 both give the
            // prefix A_, and the second one completes the pair; the prefix is looked up before it
            // is added, so an option does not match itself.
            if (control->Type == 0 && control->Name.indexOf(u'_') > 0) {
                const QString prefix = control->Name.left(control->Name.indexOf(u'_') + 1);
                prefixPair = prefixPair || optionPrefixes.contains(prefix);
                optionPrefixes.append(prefix);
            }
            if (control->Type == 11) {
                // The ring leads back to the option within the block's control count.
                int at = control->NextControl, steps = 0;
                // With three controls and a ring 0, 2, 0 the walk starts at 2, steps to 0 and ends
                // where it began. An index outside the block stops the walk before it is used, and
                // the step limit ends a ring that never returns to this option; both then fail the
                // check below.
                while (at != i && at >= 0 && at < count && steps++ < count)
                    at = controls[at]->NextControl;
                EXPECT_EQ(at, i);
                ringWithPartner = ringWithPartner || control->Collaborated >= 0;
            }
        }
    }
    for (int type : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})
        EXPECT_TRUE(types.count(type)) << "Type " << type;
    EXPECT_EQ(dateParams, (std::set<int>{0, 1}));
    EXPECT_TRUE(prefixPair);
    EXPECT_TRUE(ringWithPartner);

    CommandsPageView view;
    QWidget host;
    // Declared after the document, view and host it uses, so it is destroyed before them.
    CSzerzodesmintaPageDlg page(&doc, &view, &host);
    page.OnInitDialog();
    page.ChangePage(0, true);
    EXPECT_GE(page.PageCount(), 3);
    // A page index of 0 or more for each block means that the layout left none of them out.
    for (const CDataBlock* block : doc.m_DataBlocks)
        EXPECT_GE(page.PageOfBlock(block), 0) << block->ID;

    // With QUILLON_SHOT_DIR set: the pages holding the new field kinds, with an added copy
    // selected (both buttons beside it), saved as pictures for a look by eye.
    const QString dir = qEnvironmentVariable("QUILLON_SHOT_DIR");
    if (dir.isEmpty())
        return;
    host.resize(1000, 1200);
    host.show();
    for (int id : {11, 15, 18, 20}) {
        CDataBlock* block = doc.m_DataMap.value(id);
        ASSERT_NE(block, nullptr);
        page.GoToBlock(block);
        // Lets pending layout, button and paint work finish before the picture is taken. Block 11,
        // for example, is saved as commands_block11.png.
        QCoreApplication::processEvents();
        page.grab().save(dir + QString::asprintf("/commands_block%d.png", id));
    }
}

} // namespace
