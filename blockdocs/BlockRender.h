#pragma once

// Renders block subtrees into a rich-edit control without markers: the copy of a block to the
// clipboard and the RTF export use it.

class CBlockTreeDoc;
class CDataBlock;
class CRichEditCtrlX;
class CBlockTreeItem;
class QWidget;

namespace blockrender
{
// Creates the hidden edit (object name "11121") as a child of the view and fills it with the rich
// text of the block and its whole subtree, with markers, protection, hidden text and footnote
// references removed. False when nothing could be rendered.
bool PrepareTmpEdit(CBlockTreeDoc* document, CDataBlock* block, CRichEditCtrlX* edit, QWidget* view);
// Appends the rich text of the item's block and of its descendants to the edit.
void RenderBlockTree(CBlockTreeDoc* document, CBlockTreeItem* item, CRichEditCtrlX* edit);
} // namespace blockrender
