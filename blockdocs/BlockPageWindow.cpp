#include "blockdocs/BlockPageWindow.h"

#include "blockdocs/BlockTreeDoc.h"

#include <utility>

namespace
{
BlockPageWindowFactory& PageWindowFactory()
{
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
    return factory ? factory(templateId, document, view, parent) : nullptr;
}

CDataBlock* IBlockPageWindow::AddBlock(CDataBlock* block, bool showPage)
{
    (void)showPage;
    CBlockTreeDoc* document = Document();
    return document && block ? document->AddBlock(block) : nullptr;
}
