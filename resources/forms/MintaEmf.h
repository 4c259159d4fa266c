#pragma once

// The metafiles of the sample template, written with libEMF (kept apart from Qt: libEMF brings
// its own Windows type names).

#include <vector>

// kind 0: a page frame with the lines of a form; 1: a header band; 2: a footer rule.
std::vector<unsigned char> MakeMintaEmf(int kind, int widthHimetric, int heightHimetric);
