#pragma once

// Renders block subtrees into a rich-edit control without markers: the copy of a block to the
// clipboard and the RTF export use it.

#include "blockdocs/Block.h"

class CBlockTreeDoc;
class CRichEditCtrlX;
class QWidget;

namespace blockrender
{
// The object name of the temporary edit.
inline constexpr const char* kTmpEditName = "11121";

// Makes the edit the hidden temporary edit (object name "11121"; a child of the view when one is
// given, placed outside it and never shown; as large as the document's text area at 100 %) and
// fills it with the rich text of the block and its whole subtree, with block and control
// markers, protection, hidden text and footnote references removed. The caller owns the edit.
// False (the edit untouched) without a document, block, tree item or edit.
bool PrepareTmpEdit(CBlockTreeDoc* document, CDataBlock* block, CRichEditCtrlX* edit, QWidget* view);
// Appends the rich text of the item's block and of all its descendants, in tree order, to the
// edit, markers kept: each block's template text with the markers of a copy renumbered, its
// first line's leading blanks dropped, changed values written in plain text and made bold
// (numbers and letters of types 2 and 3 not bold), underlined optional texts underlined again.
// Walks the subtree without recursion; an item without a block adds nothing of its own.
void RenderBlockTree(CBlockTreeDoc* document, HBLOCKITEM item, CRichEditCtrlX* edit);
} // namespace blockrender
