#include "app/BlockPaneLinks.h"

#include "app/BlockDocFrame.h"

std::unique_ptr<IBlockPaneLinks> CreateBlockPaneLinks(CBlockDocFrame& frame)
{
    (void)frame;
    return nullptr;
}
