#pragma once

// Tiny enhanced metafiles for the background tests, written with libEMF (kept apart from Qt:
// libEMF brings its own Windows type names).

#include <vector>

// A metafile whose frame is width × height hundredths of a millimetre, holding the given number
// of rectangle records spread over it.
std::vector<unsigned char> MakeTestEmf(int widthHimetric, int heightHimetric, int rectangles);

// A metafile whose frame is width × height hundredths of a millimetre, filled by one solid
// rectangle of the given colour (0xRRGGBB) and no outline.
std::vector<unsigned char> MakeFilledEmf(int widthHimetric, int heightHimetric, unsigned colour);
