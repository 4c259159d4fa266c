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
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0));
    HGDIOBJ previous = SelectObject(dc, brush);
    // The reference device is 1/100 mm per unit at 2540 dpi over a 21 cm page: spread the
    // rectangles over the upper left of the frame in device units.
    const int step = rectangles > 0 ? 4000 / rectangles + 1 : 1;
    for (int i = 0; i < rectangles; ++i)
        Rectangle(dc, 20 + (i * step) % 400, 20 + (i * step) / 400 * 10, 60 + (i * step) % 400, 40 + (i * step) / 400 * 10);
    SelectObject(dc, previous);
    DeleteObject(brush);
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
