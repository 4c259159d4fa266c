#pragma once

// The metafiles of the sample template, written with libEMF (kept apart from Qt: libEMF brings
// its own Windows type names).

#include <vector>

// A box the background draws under a field, in HIMETRIC from the background's top-left corner;
// round for a radio option.
struct MintaBox
{
    int left;
    int top;
    int width;
    int height;
    bool round;
};

// kind 0: a page frame with a title band and a white box under each field (the lines of a form
// when no boxes are given); 1: a header band; 2: a footer rule.
std::vector<unsigned char> MakeMintaEmf(int kind, int widthHimetric, int heightHimetric,
                                        const std::vector<MintaBox>& boxes = {});
