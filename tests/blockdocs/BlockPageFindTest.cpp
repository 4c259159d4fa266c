// The text search over block pages: down and up through the pages, wrapping, the kept position
// between searches, the match shown in the body, and the message when nothing is found.

#include "blockdocs/BlockPageFind.h"
#include "blockdocs/BlockPageWindow.h"
#include "blockdocs/RichEditCtrlX.h"
#include "pages/PageDialogs.h"
#include "platform/HeadlessAppServices.h"
#include "platform/NamedMessages.h"
#include "widgets/CHistoryCombo.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A page window over page records of plain RTF bodies; ChangePage streams the page into its body.
class FakePageWindow : public IBlockPageWindow
{
public:
    // Each body becomes one page, and its place in the vector is its page index. Nothing is
    // streamed into the body control yet, although m_cur already says 0, so every test calls
    // ChangePage before it searches.
    explicit FakePageWindow(const std::vector<QString>& bodies)
    {
        m_body = new CRichEditCtrlX(&m_widget);
        m_body->MakeBody();
        for (const QString& text : bodies) {
            auto page = std::make_unique<CBlockPageData>();
            // A hidden marker in front: the search sees it as text, positions count it.
            page->m_strBody = u"{\\rtf1\\ansi {\\v\\protect @B0001~}"_s + text + u"\\par}"_s;
            m_pages.push_back(std::move(page));
        }
    }
    QWidget* PageWidget() override { return &m_widget; }
    CRichEditCtrlX* BodyCtrl() override { return m_body; }
    // Document and View are both null, so a search run against this window has only the pages and
    // the body control to work with.
    CBlockTreeDoc* Document() const override { return nullptr; }
    IBlockPageView* View() const override { return nullptr; }
    int PageCount() const override { return int(m_pages.size()); }
    CBlockPageData* PageAt(int index) const override
    {
        // An index outside the pages gives null, which ChangePage relies on to skip the streaming.
        return index >= 0 && index < PageCount() ? m_pages[std::size_t(index)].get() : nullptr;
    }
    int CurPage() const override { return m_cur; }
    CBlockPageData* CurPageData() const override { return PageAt(m_cur); }
    QString GetPageNumberRtf(const CBlockPageData&) const override { return {}; }
    int PageOfBlock(const CDataBlock*) const override { return -1; }
    void ChangePage(int index, bool force) override
    {
        // Recorded before anything else, so that even a request for a page that does not exist
        // leaves its trace. Such a request still moves m_cur, but the body keeps the text it had.
        changes.emplace_back(index, force);
        m_cur = index;
        if (CBlockPageData* page = PageAt(index))
            m_body->StreamInString(page->m_strBody, SF_RTF);
    }
    void GoToBlock(CDataBlock*) override {}
    void RepaginateAll() override {}
    void RepaginateFrom(int, int) override {}
    void CommonAddDeleteBlock(bool) override {}
    void SetEnlarge(double) override {}
    void CalculateColorBlockRect(CDataBlock*) override {}
    void RefreshBlockRects() override {}
    int SetSelOnTree(int) override { return 0; }
    CSzerCtrl* GetSelControl() override { return nullptr; }
    void UpdateControlValue(CSzerCtrl*) override {}
    // Does nothing here: the dialog test calls OnEditFind on the CBlockPageFind object, not on the
    // window.
    void OnEditFind() override {}

    // Every ChangePage request in call order, as page index and force flag. Tests clear it to look
    // at one search alone.
    std::vector<std::pair<int, bool>> changes;

private:
    QWidget m_widget;
    CRichEditCtrlX* m_body = nullptr; // owned by the widget
    std::vector<std::unique_ptr<CBlockPageData>> m_pages;
    int m_cur = 0;
};

// Puts headless application services in place for each test, so that message boxes are collected
// and can be read back instead of being shown.
class BlockPageFindTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_services = std::make_unique<platform::CHeadlessAppServices>(m_dir.filePath(u"profile.ini"_s));
        m_previous = platform::SetAppServices(m_services.get());
    }
    // The former services go back before the fixture's members are destroyed, so the global
    // pointer does not outlive m_services.
    void TearDown() override { platform::SetAppServices(m_previous); }

    QTemporaryDir m_dir;
    std::unique_ptr<platform::CHeadlessAppServices> m_services;
    platform::IAppServices* m_previous = nullptr;
};

// Positions below count the 7-character hidden marker that starts every page.
constexpr int M = 7;

TEST_F(BlockPageFindTest, FindNextWalksThePagesBothWaysAndWraps)
{
    // Without the marker, page 0 has its match at [3, 7), page 1 has none, and page 2 has two, at
    // [0, 4) and [8, 12).
    FakePageWindow window({u"xx alma yy"_s, u"semmi"_s, u"alma zz alma"_s});
    struct Step
    {
        bool up;
        int page;       // -1: not found
        // Half-open range in body positions, marker included: the match at 3 on page 0 is 10 to
        // 14.
        int start, end; // the match on that page
    };
    struct Case
    {
        const char* name;
        int shown;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"down from a page without the text, wrapping to the first",
         1,
         {{false, 2, M + 0, M + 4}, {false, 2, M + 8, M + 12}, {false, 0, M + 3, M + 7}, {false, 2, M + 0, M + 4}}},
        {"up from the shown page's end, wrapping to the last",
         0,
         {{true, 0, M + 3, M + 7}, {true, 2, M + 8, M + 12}, {true, 2, M + 0, M + 4}, {true, 0, M + 3, M + 7}}},
        {"down then up around one match", 2, {{false, 2, M + 0, M + 4}, {false, 2, M + 8, M + 12}, {true, 2, M + 0, M + 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new finder for each case, so no position is carried over from the case before. The
        // window is shared, which is why the shown page is set again on the next line.
        CBlockPageFind find(window);
        window.ChangePage(c.shown, false);
        for (const Step& step : c.steps) {
            // Drops the requests of the previous step and of the setup, leaving only those made by
            // this search.
            window.changes.clear();
            ASSERT_EQ(find.FindNext({u"alma"_s}, step.up), step.page);
            // The shown page is stored and laid out first; the match's page shown without force.
            ASSERT_GE(window.changes.size(), 2u);
            // The first request must be forced and the last one not, even when the match is on the
            // page already shown. The size check above is fatal because front() and back() need a
            // filled vector.
            EXPECT_TRUE(window.changes.front().second);
            EXPECT_EQ(window.changes.back(), std::make_pair(step.page, false));
            EXPECT_EQ(window.CurPage(), step.page);
            EXPECT_EQ(window.BodyCtrl()->textCursor().selectionStart(), step.start);
            EXPECT_EQ(window.BodyCtrl()->textCursor().selectionEnd(), step.end);
            EXPECT_EQ(window.BodyCtrl()->textCursor().selectedText(), u"alma"_s);
        }
    }
    // Wrapping past either end is silent; only a failed search brings up a message.
    EXPECT_TRUE(m_services->MessageBoxes().empty());
}

TEST_F(BlockPageFindTest, TheNextSearchDownStartsOneAfterTheMatch)
{
    // A match at [10, 15): one starting at 15 is passed over, one at 16 is found.
    FakePageWindow window({u"0123456789abcdeabcde...abcde"_s, u"-"_s});
    CBlockPageFind find(window);
    window.ChangePage(0, false);
    const CBlockPageFind::Options options{u"abcde"_s};
    ASSERT_EQ(find.FindNext(options, false), 0);
    EXPECT_EQ(std::make_pair(find.m_nFindStart, find.m_nFindEnd), std::make_pair(M + 10, M + 15));
    // The copies start at 10, 15 and 23. After the match at [10, 15) the search resumes at 16, so
    // the adjoining copy at 15 is missed and the answer is 23.
    ASSERT_EQ(find.FindNext(options, false), 0);
    EXPECT_EQ(std::make_pair(find.m_nFindStart, find.m_nFindEnd), std::make_pair(M + 23, M + 28));
}

TEST_F(BlockPageFindTest, TextOnlyBeforeTheCaretIsFoundOnTheLastAttempt)
{
    FakePageWindow window({u"a"_s, u"b"_s, u"cél itt"_s, u"d"_s});
    window.ChangePage(2, false);
    CBlockPageFind find(window);
    // Down from after the text on the shown page: every page, then the shown one again.
    find.m_nFindStart = M + 5;
    // FindDown is called directly, with the kept position set by hand. From position 5 of page 2
    // the order is 2, 3, 0, 1 and 2 again, so four pages take five attempts.
    find.m_nFindEnd = -1;
    EXPECT_EQ(find.FindDown({u"cél"_s}), 2);
    EXPECT_EQ(find.m_nFindStart, M);
    // Up from before it: likewise the other way round.
    find.m_nFindStart = M + 1;
    find.m_nFindEnd = 0;
    EXPECT_EQ(find.FindUp({u"cél"_s}), 2);
    EXPECT_EQ(find.m_nFindEnd, M + 3);
}

TEST_F(BlockPageFindTest, OptionsAndNothingFound)
{
    FakePageWindow window({u"Alma almafa"_s, u"x"_s});
    window.ChangePage(1, false);
    const struct
    {
        const char* name;
        // The braces below give the text, then whole word, then match case.
        CBlockPageFind::Options options;
        bool up;
        int start; // -1: not found
    } cases[] = {
        {"any case", {u"ALMA"_s}, false, M + 0},
        {"match case", {u"alma"_s, false, true}, false, M + 5},
        {"whole word", {u"alma"_s, true, false}, true, M + 0},
        {"whole word and case", {u"alma"_s, true, true}, false, -1},
        {"absent", {u"körte"_s}, true, -1},
        {"empty", {QString()}, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The services last for the whole test, so boxes left from an earlier case would upset
        // both the empty check and the count of one.
        m_services->ClearMessageBoxes();
        CBlockPageFind find(window);
        const int page = find.FindNext(c.options, c.up);
        // Page 1 holds only "x", so a hit can only be on page 0. There "Alma" is at 0 and "almafa"
        // at 5: whole word searching up passes over 5 and gives 0, while adding match case rules
        // out both.
        EXPECT_EQ(page, c.start < 0 ? -1 : 0);
        if (c.start >= 0) {
            EXPECT_EQ(find.m_nFindStart, c.start);
            EXPECT_TRUE(m_services->MessageBoxes().empty());
            continue;
        }
        // The message, and the next search starts afresh.
        const std::vector<platform::TaskDialogParams> boxes = m_services->MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, u"Keresés"_s);
        EXPECT_EQ(boxes[0].mainInstruction, u"A keresett szöveg(rész) nem található a dokumentumban"_s);
        EXPECT_EQ(boxes[0].icon, platform::TD_ERROR_ICON);
        EXPECT_EQ(boxes[0].commonButtons, platform::TDCBF_CLOSE_BUTTON);
        // A miss resets both ends of the kept position to -1.
        EXPECT_EQ(std::make_pair(find.m_nFindStart, find.m_nFindEnd), std::make_pair(-1, -1));
    }
}

TEST_F(BlockPageFindTest, TheDialogDrivesTheSearchAndGoesWhenClosed)
{
    FakePageWindow window({u"xx alma"_s});
    window.ChangePage(0, false);
    CBlockPageFind find(window);
    find.OnEditFind();
    CFindDlg* dialog = find.FindDialog();
    ASSERT_NE(dialog, nullptr);
    find.OnEditFind(); // one dialog at a time
    EXPECT_EQ(find.FindDialog(), dialog);

    dialog->TextCombo()->setEditText(u"alma"_s);
    // The check box is looked up by its Qt object name, so the dialog has to keep that name for
    // this test.
    dialog->findChild<QCheckBox*>(u"11043"_s)->setChecked(false);
    dialog->OnFindNext(); // posts the request to the page window
    // No event loop runs in the test, so the posted request is delivered by hand before the result
    // is checked.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window.BodyCtrl()->textCursor().selectedText(), u"alma"_s);
    EXPECT_EQ(find.m_nFindStart, M + 3);

    dialog->reject();
    // Posted events are delivered once more after closing, and only then is the finder expected to
    // have let go of the dialog.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(find.FindDialog(), nullptr);
}

} // namespace
