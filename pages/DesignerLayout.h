#pragma once

// The designer's equal spacing over logical rectangles (hundredths of a millimetre, top above
// bottom), in selection order.

#include "controls/VyxRect.h"

#include <vector>

// Across: between the smallest left edge (from the page width down) and the largest right edge;
// down: between the smallest bottom (from the page height down) and the largest top. The first
// rectangle stays; each following one is shifted, keeping its size, so that the gap after the
// previous one is the remaining free space divided by the rectangles still to place. False
// (nothing changed) when the sizes fill the span: fewer than two, touching or overlapping.
bool DesignerEqualSpacing(std::vector<CVyxRect>& rects, bool across, int pageWidth, int pageHeight);
