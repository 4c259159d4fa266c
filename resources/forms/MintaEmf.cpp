#include "MintaEmf.h"

#include <libEMF/emf.h>

#include <cstdio>

std::vector<unsigned char> MakeMintaEmf(int kind, int widthHimetric, int heightHimetric)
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
    const double perHmX = sizeX > 0 ? resX / (sizeX * 100.0) : 96 / 2540.0;
    const double perHmY = sizeY > 0 ? resY / (sizeY * 100.0) : 96 / 2540.0;
    const int w = int(widthHimetric * perHmX) - 1;
    const int h = int(heightHimetric * perHmY) - 1;
    const int step = int(1200 * perHmY); // 12 mm between the lines
    if (kind == 0) {
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0x30, 0x50, 0x90));
        SelectObject(dc, pen);
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, 0, 0, w, h);
        // Field boxes and lines down the page.
        for (int y = 2 * step; y < h - 10; y += step / 2) {
            MoveToEx(dc, 10, y, nullptr);
            LineTo(dc, w - 10, y);
        }
        HBRUSH shade = CreateSolidBrush(RGB(0xE8, 0xEE, 0xF8));
        SelectObject(dc, shade);
        Rectangle(dc, 10, 10, w - 10, step);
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
