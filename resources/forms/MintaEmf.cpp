/*
 * Draws one of three simple metafiles and returns its bytes: a form page, a header band or a
 * footer rule. The drawing goes through libEMF into a temporary file, which is read back into
 * memory at the end. Sizes come in hundredths of a millimetre and are turned into device pixels
 * before anything is drawn. An empty result means that no file could be made or read back.
 */
#include "MintaEmf.h"

#include <libEMF/emf.h>

#include <cstdio>

std::vector<unsigned char> MakeMintaEmf(int kind, int widthHimetric, int heightHimetric,
                                        const std::vector<MintaBox>& boxes)
{
    std::vector<unsigned char> bytes;
    FILE* file = std::tmpfile();
    if (!file)
        return bytes;
    RECT frame{0, 0, widthHimetric, heightHimetric};
    static const char description[] = "quillon\0Minta\0";
    HDC dc = CreateEnhMetaFileWithFILEA(0, file, &frame, description);
    // Drawing units are the reference device's pixels: the frame in those units.
    const int resX = GetDeviceCaps(dc, HORZRES);
    const int resY = GetDeviceCaps(dc, VERTRES);
    const int sizeX = GetDeviceCaps(dc, HORZSIZE); // millimetres
    const int sizeY = GetDeviceCaps(dc, VERTSIZE);
    // A millimetre is 100 HIMETRIC units, so 1920 pixels over 480 mm give 0.04 pixels a unit, and
    // a width of 21000 becomes 840, less 1. A device that reports no size is taken as 96 pixels an
    // inch, which is 2540 units.
    const double perHmX = sizeX > 0 ? resX / (sizeX * 100.0) : 96 / 2540.0;
    const double perHmY = sizeY > 0 ? resY / (sizeY * 100.0) : 96 / 2540.0;
    const int w = int(widthHimetric * perHmX) - 1;
    const int h = int(heightHimetric * perHmY) - 1;
    // At 96 pixels an inch a step is 45 pixels: the title band ends there, and the form lines
    // start at 90 and follow every 22.
    const int step = int(1200 * perHmY); // 12 mm between the lines
    if (kind == 0) {
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0x30, 0x50, 0x90));
        SelectObject(dc, pen);
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, 0, 0, w, h);
        // Without boxes: lines down the page.
        for (int y = 2 * step; boxes.empty() && y < h - 10; y += step / 2) {
            MoveToEx(dc, 10, y, nullptr);
            LineTo(dc, w - 10, y);
        }
        HBRUSH shade = CreateSolidBrush(RGB(0xE8, 0xEE, 0xF8));
        SelectObject(dc, shade);
        Rectangle(dc, 10, 10, w - 10, step);
        // A white box with a blue frame under each field: where to click is seen at once.
        HBRUSH white = CreateSolidBrush(RGB(0xFF, 0xFF, 0xFF));
        HPEN frame = CreatePen(PS_SOLID, 1, RGB(0x50, 0x70, 0xB0));
        SelectObject(dc, white);
        SelectObject(dc, frame);
        for (const MintaBox& box : boxes) {
            const int l = int(box.left * perHmX);
            const int t = int(box.top * perHmY);
            const int r = int((box.left + box.width) * perHmX);
            const int b = int((box.top + box.height) * perHmY);
            if (box.round)
                Ellipse(dc, l, t, r, b);
            else
                Rectangle(dc, l, t, r, b);
        }
        // The frame pen is deselected before it is deleted.
        SelectObject(dc, pen);
        DeleteObject(white);
        DeleteObject(frame);
        DeleteObject(shade);
        DeleteObject(pen);
    } else if (kind == 1) {
        HBRUSH band = CreateSolidBrush(RGB(0x20, 0x40, 0x80));
        SelectObject(dc, band);
        SelectObject(dc, GetStockObject(NULL_PEN));
        Rectangle(dc, 0, 0, w, h);
        DeleteObject(band);
    } else {
        HPEN pen = CreatePen(PS_SOLID, 2, RGB(0x20, 0x40, 0x80));
        SelectObject(dc, pen);
        MoveToEx(dc, 0, h / 2, nullptr);
        LineTo(dc, w, h / 2);
        DeleteObject(pen);
    }
    HENHMETAFILE metafile = CloseEnhMetaFileWithFILE(dc);
    DeleteEnhMetaFile(metafile);
    // The file position now equals the number of bytes written, so it gives the size to read back.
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
