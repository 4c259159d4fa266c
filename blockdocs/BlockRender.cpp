#include "blockdocs/BlockRender.h"

namespace blockrender
{
bool PrepareTmpEdit(CBlockTreeDoc* document, CDataBlock* block, CRichEditCtrlX* edit, QWidget* view)
{
    (void)document;
    (void)block;
    (void)edit;
    (void)view;
    return false;
}

void RenderBlockTree(CBlockTreeDoc* document, CBlockTreeItem* item, CRichEditCtrlX* edit)
{
    (void)document;
    (void)item;
    (void)edit;
}
} // namespace blockrender
