#include "EmfFixture.h"

#include <libEMF/emf.h>

#include <cstdio>

std::vector<unsigned char> MakeTestEmf(int widthHimetric, int heightHimetric, int rectangles)
{
    std::vector<unsigned char> bytes;
    FILE* file = std::tmpfile();
    if (!file)
        return bytes;
    RECT frame{0, 0, widthHimetric, heightHimetric};
    // The description is two texts ended by an empty one.
    static const char description[] = "quillon\0test\0";
    HDC dc = CreateEnhMetaFileWithFILEA(0, file, &frame, description);
    // A grid of boxes in reference-device units, like the fields of a printed form.
    for (int i = 0; i < rectangles; ++i) {
        const int column = i % 16;
        const int row = i / 16;
        Rectangle(dc, 10 + column * 40, 10 + row * 24, 44 + column * 40, 30 + row * 24);
    }
    HENHMETAFILE metafile = CloseEnhMetaFileWithFILE(dc);
    DeleteEnhMetaFile(metafile);
    const long size = std::ftell(file);
    if (size > 0) {
        bytes.resize(size_t(size));
        std::rewind(file);
        if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
            bytes.clear();
    }
    std::fclose(file);
    return bytes;
}
