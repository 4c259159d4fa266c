/*
 * Holds the single installed factory through which page windows are created, supplies the default
 * block insertion, and converts between page indexes and sheet numbers. The conversions walk the
 * page records in order, raising a record's sheet count below 1 to 1.
 */
#include "blockdocs/BlockPageWindow.h"

#include "blockdocs/BlockTreeDoc.h"

#include <algorithm>
#include <utility>

namespace
{
BlockPageWindowFactory& PageWindowFactory()
{
    // Built on the first call, so a factory can be installed even during another file's static
    // initialisation.
    static BlockPageWindowFactory factory;
    return factory;
}
} // namespace

void SetBlockPageWindowFactory(BlockPageWindowFactory factory)
{
    PageWindowFactory() = std::move(factory);
}

IBlockPageWindow* CreateBlockPageWindow(int templateId, CBlockTreeDoc* document, IBlockPageView* view,
                                        QWidget* parent)
{
    const BlockPageWindowFactory& factory = PageWindowFactory();
    // Calling an empty std::function would throw, hence the test.
    return factory ? factory(templateId, document, view, parent) : nullptr;
}

CDataBlock* IBlockPageWindow::AddBlock(CDataBlock* block, bool showPage)
{
    (void)showPage;
    CBlockTreeDoc* document = Document();
    return document && block ? document->AddBlock(block) : nullptr;
}

int BlockSheetTotal(const IBlockPageWindow& page)
{
    int total = 0;
    for (int i = 0; i < page.PageCount(); ++i)
        if (const CBlockPageData* record = page.PageAt(i))
            total += std::max(1, record->m_nSheets);
    return total;
}

int BlockFirstSheetOf(const IBlockPageWindow& page, int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= page.PageCount())
        return 0;
    // With pages of 1, 3 and 1 sheets, index 2 gives 1 + 1 + 3 = 5.
    int sheet = 1;
    for (int i = 0; i < pageIndex; ++i)
        if (const CBlockPageData* record = page.PageAt(i))
            sheet += std::max(1, record->m_nSheets);
    return sheet;
}

int BlockPageOfSheet(const IBlockPageWindow& page, int sheet, int* slice)
{
    if (slice)
        *slice = 0;
    int first = 1;
    // Without the sheet >= 1 test, sheet 0 would match page 0 with slice -1.
    for (int i = 0; i < page.PageCount() && sheet >= 1; ++i) {
        const CBlockPageData* record = page.PageAt(i);
        const int sheets = record ? std::max(1, record->m_nSheets) : 1;
        if (sheet < first + sheets) {
            // With pages of 1, 3 and 1 sheets, sheet 4 meets first = 2 on page 1: slice 2.
            if (slice)
                *slice = sheet - first;
            return i;
        }
        first += sheets;
    }
    return -1;
}
