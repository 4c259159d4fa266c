// The form document's part that pages and controls use: form-type predicates, page lists and
// look-ups, control identifiers, certificate names and the modified flag.

#include "controls/VyxCtrlTypes.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"

#include <gtest/gtest.h>

// The tables are indexed by form type. In them each company type (0 to 2) and payment type (4 and
// 5) also has filing XML, as do 7 and 8, while 3, 6 and 9 have none.
TEST(FormDocTypeTest, Predicates)
{
    //                       0     1     2     3      4      5      6      7      8      9
    const bool company[] = {true, true, true, false, false, false, false, false, false, false};
    const bool payment[] = {false, false, false, false, true, true, false, false, false, false};
    const bool filing[] = {true, true, true, false, true, true, false, true, true, false};
    for (int type = 0; type <= 9; ++type) {
        // Adds the form type to a failure message, since the same four checks run for ten types.
        SCOPED_TRACE(type);
        EXPECT_EQ(IsCompanyRequestForm(type), company[type]);
        EXPECT_EQ(IsPaymentOrderForm(type), payment[type]);
        EXPECT_EQ(HasFilingXml(type), filing[type]);
        EXPECT_EQ(IsFoundingDeedForm(type), type == 8);
    }
}

TEST(KvrEditorDocTest, ControlIdsStartAboveTheDesignerPages)
{
    CKvrEditorDoc empty;
    // With no controls the first identifier is 1000, and each call uses one up, so asking twice
    // gives 1000 and then 1001.
    EXPECT_EQ(empty.GetNextControlID(), 1000);
    EXPECT_EQ(empty.GetNextControlID(), 1001);

    CKvrEditorDoc doc;
    auto* page = new CDocPageSettings(0, &doc, doc.NewBackgrounds());
    doc.m_DesignerPages.push_back(page);
    // The identifiers are out of order on purpose: the next one must follow the highest, 1207, and
    // give 1208. Counting from the last added would give 1006, and from the first 1101.
    for (std::uint16_t id : {1100, 1207, 1005})
        page->AddControl(new CVyxCtrlEdit(nullptr, page, id, -1));
    EXPECT_EQ(doc.GetNextControlID(), 1208);
}

TEST(KvrEditorDocTest, SignFileNamesCountFromOne)
{
    CKvrEditorDoc doc;
    EXPECT_EQ(doc.GetNextSignFileName(), QStringLiteral("Sign1.cer"));
    EXPECT_EQ(doc.GetNextSignFileName(), QStringLiteral("Sign2.cer"));
}

TEST(KvrEditorDocTest, ReadOnlyDocumentIsNeverModified)
{
    CKvrEditorDoc doc;
    doc.SetModifiedFlag(true);
    EXPECT_TRUE(doc.IsModified());
    doc.m_bReadOnly = true;
    // The flag was already true when the document became read-only, so the false below covers the
    // earlier change as well as this new one.
    doc.SetModifiedFlag(true);
    EXPECT_FALSE(doc.IsModified());
}

TEST(KvrEditorDocTest, PageLookupsFollowTheMode)
{
    CKvrEditorDoc doc;
    auto* designer = new CDocPageSettings(0, &doc, doc.NewBackgrounds());
    designer->m_strPageName = QStringLiteral("Oldal");
    doc.m_DesignerPages.push_back(designer);
    // Both document pages use the backgrounds record of the designer page, not one of their own.
    auto* first = new CDocPageSettings(0, &doc, designer->m_pBackgrounds);
    first->m_nPageId = 5;
    // The name is the same as the designer page's, so the page returned by the look-up tells which
    // of the two lists was searched.
    first->m_strPageName = QStringLiteral("Oldal");
    doc.AddDocumentPage(first);
    auto* second = new CDocPageSettings(0, &doc, designer->m_pBackgrounds);
    second->m_nPageId = 6;
    doc.AddDocumentPage(second);

    g_bDesignerMode = false;
    EXPECT_EQ(doc.GetPageCount(), 2);
    EXPECT_EQ(doc.FindPage(QStringLiteral("Oldal")), first);
    // The cast selects the look-up by page id instead of the one by name.
    EXPECT_EQ(doc.FindPage(std::uint16_t(6)), second);
    EXPECT_EQ(doc.FindPage(std::uint16_t(7)), nullptr);
    EXPECT_EQ(doc.GetPageIndex(second), 1);
    // Two pages have the indexes 0 and 1, so 2 is the first one past the end and gives null.
    EXPECT_EQ(doc.GetDocumentPage(2), nullptr);
    g_bDesignerMode = true;
    EXPECT_EQ(doc.GetPageCount(), 1);
    EXPECT_EQ(doc.FindPage(QStringLiteral("Oldal")), designer);
    // The page is still in the document, but designer mode searches the designer pages only, so it
    // has no index there.
    EXPECT_EQ(doc.GetPageIndex(second), -1);
    // The flag is global and outlives this test, so it is switched off again for the tests that
    // follow.
    g_bDesignerMode = false;
}

TEST(KvrEditorDocTest, HeadSearchWalksTheLevelOfTheFirstControl)
{
    CKvrEditorDoc doc;
    // Builds a document page with one group for each name and tag type, numbered from 1 on each
    // page. Linking the page into the document's tree is left to the caller, which thereby sets
    // the order of the search.
    auto makePage = [&doc](std::uint16_t pageId, std::initializer_list<std::pair<const char*, int>> heads) {
        auto* page = new CDocPageSettings(0, &doc, doc.NewBackgrounds());
        page->m_nPageId = pageId;
        doc.AddDocumentPage(page);
        std::uint16_t id = 1;
        for (const auto& [name, type] : heads) {
            auto* group = new CVyxCtrlGroup(nullptr, page, id++, -1);
            group->m_strXmlName = QString::fromUtf8(name);
            group->m_eXmlTagType = type;
            // The group goes into the page's control list and also into its child tree, just as
            // the pages are added to the document in both ways.
            page->AddControl(group);
            page->AddChild(group);
        }
        return page;
    };
    auto* page1 = makePage(1, {{"A", kTagHead}, {"B", kTagNormal}, {"C", kTagSingleHead}});
    auto* page2 = makePage(2, {{"A", kTagHead}});
    auto* noControls = makePage(3, {});
    doc.AddChild(page1);
    doc.AddChild(noControls); // a page without controls between two is skipped, not the end
    doc.AddChild(page2);

    // Holds the position between calls: FindFirstHead starts it and FindNextHead moves it on, so
    // one iterator can be used again for a new search.
    HeadIterator iterator;
    std::vector<QString> found;
    for (CVyxCtrl* head = doc.FindFirstHead(iterator); head; head = doc.FindNextHead(iterator))
        found.push_back(head->m_strXmlName);
    // Page 1 gives A and C, as both head types count and the normal B is passed over. Page 2 then
    // gives its own A.
    EXPECT_EQ(found, (std::vector<QString>{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("A")}));
    int count = 0;
    // The name is given only to the first call, yet it must hold for the following ones too: C is
    // left out and the A of each page is counted, which makes 2.
    for (CVyxCtrl* head = doc.FindFirstHead(iterator, QStringLiteral("A")); head; head = doc.FindNextHead(iterator))
        ++count;
    EXPECT_EQ(count, 2);

    // A first page without controls ends the search at once.
    CKvrEditorDoc empty;
    auto* blank = new CDocPageSettings(0, &empty, empty.NewBackgrounds());
    empty.AddDocumentPage(blank);
    empty.AddChild(blank);
    EXPECT_EQ(empty.FindFirstHead(iterator), nullptr);
}
