#pragma once

// Printing and print preview of a block document from its laid-out page records.

class IBlockPageWindow;
class QWidget;

namespace blockprint
{
// 57607 (print, with the print dialog) and 57609 (print preview). False when nothing was printed.
bool PrintBlockDocument(IBlockPageWindow& page, QWidget* parent);
bool PreviewBlockDocument(IBlockPageWindow& page, QWidget* parent);
} // namespace blockprint
