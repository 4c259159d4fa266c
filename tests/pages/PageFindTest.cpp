// The find dialog's search over the pages: the match table of each search type, whole words and
// case, both directions with wrap-around, at most one pass, and the messages.

#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlTypes.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/PageFind.h"

#include <gtest/gtest.h>

#include <QString>

#include <vector>

namespace {

TEST(PageFind, TextComparisonTable)
{
    struct Row
    {
        const char* haystack;
        const char* needle;
        bool matchCase;
        bool wholeWord;
        bool expected;
    };
    const Row rows[] = {
        {"xab", "ab", false, false, true},
        {"xab", "ab", false, true, false},      // inside a word
        {"x ab.", "ab", false, true, true},     // a full stop ends the word
        {"ab", "ab", false, true, true},
        // Whole words: any occurrence counts, not only the first.
        {"abc ab", "ab", false, true, true},    // the second occurrence, at the end
        {"ab abc", "ab", false, true, true},    // at the start
        {"xab ab, abc", "ab", false, true, true}, // in the middle, a comma after it
        {"abc (ab)", "AB", false, true, true},  // between brackets, case ignored
        {"abc ABx", "ab", false, true, false},  // every occurrence inside a word
        {"abc ab", "AB", true, true, false},    // the case counts when asked
        {"abcab", "ab", false, true, false},    // glued occurrences
        {"ÁRVÍZTŰRŐ", "árvíztűrő", false, false, true}, // Hungarian letters lower-cased
        {"ÁRVÍZTŰRŐ", "árvíztűrő", true, false, false},
        {"éab", "ab", false, true, false},      // an accented letter is a letter
        {"1ab", "ab", false, true, false},
        {"", "", false, false, false},          // an empty control text never matches
        {"valami", "", false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.haystack) + " / " + row.needle);
        EXPECT_EQ(PageFindTextMatches(QString::fromUtf8(row.haystack), QString::fromUtf8(row.needle), row.matchCase,
                                      row.wholeWord),
                  row.expected);
    }
}

TEST(PageFind, IdTexts)
{
    EXPECT_EQ(PageFindParseId(QStringLiteral("0x3E8")), 1000);
    EXPECT_EQ(PageFindParseId(QStringLiteral("0X3e8")), 1000);
    EXPECT_EQ(PageFindParseId(QStringLiteral("1001")), 1001);
    EXPECT_EQ(PageFindParseId(QStringLiteral("999")), -1);
    EXPECT_EQ(PageFindParseId(QStringLiteral("0x")), -1);
    EXPECT_EQ(PageFindParseId(QStringLiteral("0xZZ")), -1);
    EXPECT_EQ(PageFindParseId(QString()), -1);
    EXPECT_EQ(PageFindParseId(QStringLiteral("0x10000")), -1);
}

class PageFindPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_bDesignerMode = false;
        // Three pages of two Edit fields each: ids 1000…1005; values on pages 0 and 2.
        std::uint16_t id = 1000;
        for (int p = 0; p < 3; ++p) {
            auto* page = new CDocPageSettings(p, &m_doc, m_doc.NewBackgrounds());
            m_doc.AddDocumentPage(page);
            for (int c = 0; c < 2; ++c) {
                auto* edit = new CVyxCtrlEdit(nullptr, page, id++, -1);
                edit->SetName(QStringLiteral("Mező%1").arg(p * 2 + c));
                page->AddControl(edit);
            }
        }
        m_doc.m_DocumentPages[0]->GetControl(1)->SetValue(QStringLiteral("Kiss Anna"));
        m_doc.m_DocumentPages[2]->GetControl(0)->SetValue(QStringLiteral("Nagy Anna"));
    }
    CKvrEditorDoc m_doc;
};

TEST_F(PageFindPagesTest, BothDirectionsWrapAndStopAfterOnePass)
{
    PageFindRequest request;
    request.text = QStringLiteral("anna");
    PageFindPosition pos{-1, 0};
    const auto& pages = m_doc.m_DocumentPages;
    ASSERT_TRUE(PageFindNext(pages, request, false, pos));
    EXPECT_EQ(pos.page, 0);
    EXPECT_EQ(pos.control, 1);
    ASSERT_TRUE(PageFindNext(pages, request, false, pos));
    EXPECT_EQ(pos.page, 2);
    EXPECT_EQ(pos.control, 0);
    ASSERT_TRUE(PageFindNext(pages, request, false, pos)); // wraps to the first page
    EXPECT_EQ(pos.page, 0);
    EXPECT_EQ(pos.control, 1);

    request.down = false;
    ASSERT_TRUE(PageFindNext(pages, request, false, pos)); // backwards wraps to the last page
    EXPECT_EQ(pos.page, 2);
    EXPECT_EQ(pos.control, 0);
    pos = {0, 2}; // a negative index starts at the previous page's last control
    ASSERT_TRUE(PageFindNext(pages, request, false, pos));
    EXPECT_EQ(pos.page, 0);
    EXPECT_EQ(pos.control, 1);

    // Nothing found: the position stays; in designer mode text finds nothing.
    request.text = QStringLiteral("Kovács");
    PageFindPosition none{-1, 1};
    EXPECT_FALSE(PageFindNext(pages, request, false, none));
    EXPECT_EQ(none.page, 1);
    request.text = QStringLiteral("anna");
    EXPECT_FALSE(PageFindNext(pages, request, true, none));

    // By id, name and type.
    request = {};
    request.searchType = PageFindRequest::kControlId;
    request.text = QStringLiteral("0x3EC"); // 1004, page 2
    PageFindPosition byId{-1, 0};
    ASSERT_TRUE(PageFindNext(pages, request, true, byId));
    EXPECT_EQ(byId.page, 2);
    EXPECT_EQ(byId.control, 0);
    request.text = QStringLiteral("999");
    EXPECT_FALSE(PageFindNext(pages, request, true, byId));
    request.searchType = PageFindRequest::kName;
    request.text = QStringLiteral("mező3");
    PageFindPosition byName{-1, 0};
    ASSERT_TRUE(PageFindNext(pages, request, true, byName));
    EXPECT_EQ(byName.page, 1);
    EXPECT_EQ(byName.control, 1);
    EXPECT_FALSE(PageFindNext({}, request, true, byName));
}

TEST(PageFind, MessagesAndTheirIds)
{
    EXPECT_EQ(PageFindNotFoundMessage(PageFindRequest::kText), QStringLiteral("A keresett szöveg nem található!"));
    EXPECT_EQ(PageFindNotFoundStringId(PageFindRequest::kText), 59491);
    EXPECT_EQ(PageFindNotFoundStringId(PageFindRequest::kXmlName), 59648);
    EXPECT_EQ(PageFindNotFoundMessage(PageFindRequest::kXmlName), PageFindNotFoundMessage(PageFindRequest::kName));
    EXPECT_EQ(PageFindNotFoundMessage(PageFindRequest::kControlId), QStringLiteral("A keresett ID nem található!"));
    EXPECT_EQ(PageFindTitle(), QStringLiteral("Keresés"));
}

} // namespace
