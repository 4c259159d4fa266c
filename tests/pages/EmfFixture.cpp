/*
 * Draws small enhanced metafiles through libEMF and hands them back as bytes in memory. Both
 * makers keep the same order: open an anonymous temporary file, create the device context on it,
 * draw, close the metafile, delete its handle, then read the stream back. The read-back step also
 * closes the file, so a maker must not touch it afterwards. If no temporary file can be opened,
 * the result is an empty vector.
 */
#include "EmfFixture.h"

#include <libEMF/emf.h>

#include <cstdio>

namespace {

std::vector<unsigned char> ReadBack(FILE* file)
{
    std::vector<unsigned char> bytes;
    // The size is the stream's current position, so the stream must arrive standing at the end of
    // its data; position 0 or an error (-1) gives an empty vector.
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

} // namespace

std::vector<unsigned char> MakeFilledEmf(int widthHimetric, int heightHimetric, unsigned colour)
{
    FILE* file = std::tmpfile();
    if (!file)
        return {};
    RECT frame{0, 0, widthHimetric, heightHimetric};
    static const char description[] = "quillon\0filled\0";
    HDC dc = CreateEnhMetaFileWithFILEA(0, file, &frame, description);
    // Drawing units are the reference device's pixels (libEMF's header defines min/max macros).
    const int sizeX = GetDeviceCaps(dc, HORZSIZE) > 0 ? GetDeviceCaps(dc, HORZSIZE) : 1;
    const int sizeY = GetDeviceCaps(dc, VERTSIZE) > 0 ? GetDeviceCaps(dc, VERTSIZE) : 1;
    // Device sizes are in millimetres, the frame in hundredths, hence the factor 100: 1000 pixels
    // over 250 mm turn a width of 5000 into 200 units.
    const int w = int(double(GetDeviceCaps(dc, HORZRES)) * widthHimetric / (sizeX * 100.0));
    const int h = int(double(GetDeviceCaps(dc, VERTRES)) * heightHimetric / (sizeY * 100.0));
    HBRUSH brush = CreateSolidBrush(RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
    SelectObject(dc, brush);
    SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, 0, 0, w, h);
    DeleteObject(brush);
    HENHMETAFILE metafile = CloseEnhMetaFileWithFILE(dc);
    DeleteEnhMetaFile(metafile);
    return ReadBack(file);
}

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
        // Sixteen boxes to a row: box 17 is column 1, row 1, from (50, 34) to (84, 54).
        Rectangle(dc, 10 + column * 40, 10 + row * 24, 44 + column * 40, 30 + row * 24);
    }
    HENHMETAFILE metafile = CloseEnhMetaFileWithFILE(dc);
    DeleteEnhMetaFile(metafile);
    return ReadBack(file);
}
