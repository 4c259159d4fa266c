#include "blockdocs/BlockPageWindow.h"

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
