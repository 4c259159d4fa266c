// The Tab step: the start from the open editor (not a continuation field) or the keyboard
// control, no wrap, continuation fields skipped, refusing controls passed over, the start kept
// when nothing else accepts.

#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlTypes.h"
#include "pages/FormGlobals.h"
#include "pages/PageTabOrder.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

class PageTabOrderTest : public ::testing::Test
{
protected:
    // Fields 0…5; 2 and 3 are continuation fields.
    void SetUp() override
    {
        for (int i = 0; i < 6; ++i) {
            auto edit = std::make_unique<CVyxCtrlEdit>(nullptr, nullptr, std::uint16_t(1000 + i), -1);
            if (i == 2 || i == 3)
                edit->m_eSubType = kEditTextNextItem;
            m_controls.push_back(edit.get());
            m_owned.push_back(std::move(edit));
        }
    }
    int Next(int start, bool backward)
    {
        return PageTabNext(m_controls, start, backward, [&](CVyxCtrl* c) { return !m_refusing.count(c); });
    }
    std::vector<std::unique_ptr<CVyxCtrlEdit>> m_owned;
    std::vector<CVyxCtrl*> m_controls;
    std::set<CVyxCtrl*> m_refusing;
};

TEST_F(PageTabOrderTest, StepsTable)
{
    struct Row
    {
        int start;
        bool backward;
        std::set<int> refusing;
        int expected;
    };
    const std::vector<Row> rows = {
        {-1, false, {}, 0},        // no start: the first field
        {0, false, {}, 1},
        {1, false, {}, 4},         // continuation fields skipped
        {4, true, {}, 1},
        {5, false, {}, 5},         // no wrap: the last keeps the edit
        {0, true, {}, 0},          // nor backwards
        {6, true, {}, 5},          // Shift+Tab without start: the last field
        {0, false, {1}, 4},        // a refusing field is passed over
        {0, false, {1, 4, 5}, 0},  // none accepts: the start again
        {-1, false, {0, 1, 4, 5}, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "start " << row.start << (row.backward ? " back" : " fwd"));
        m_refusing.clear();
        for (int i : row.refusing)
            m_refusing.insert(m_controls[size_t(i)]);
        EXPECT_EQ(Next(row.start, row.backward), row.expected);
    }
    EXPECT_EQ(PageTabNext({}, -1, false, [](CVyxCtrl*) { return true; }), -1);
}

TEST_F(PageTabOrderTest, StartFromTheEditorUnlessAContinuationThenTheKeyboardControl)
{
    EXPECT_EQ(PageTabStart(m_controls, m_controls[4], m_controls[1], false), 4);
    EXPECT_EQ(PageTabStart(m_controls, m_controls[3], m_controls[1], false), 1); // continuation editor
    EXPECT_EQ(PageTabStart(m_controls, nullptr, nullptr, false), -1);
    EXPECT_EQ(PageTabStart(m_controls, nullptr, nullptr, true), 6);
    CVyxCtrlEdit stranger(nullptr, nullptr, 2000, -1); // not on the page
    EXPECT_EQ(PageTabStart(m_controls, &stranger, m_controls[0], false), 0);
}

} // namespace
