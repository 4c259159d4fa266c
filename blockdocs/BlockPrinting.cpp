#include "blockdocs/BlockPrinting.h"

namespace blockprint
{
bool PrintBlockDocument(IBlockPageWindow& page, QWidget* parent)
{
    (void)page;
    (void)parent;
    return false;
}

bool PreviewBlockDocument(IBlockPageWindow& page, QWidget* parent)
{
    (void)page;
    (void)parent;
    return false;
}
} // namespace blockprint
