/*
 * Keeps the installed PDF reader, the document converter and the picture resolution in one
 * process-wide record, which the static setters overwrite and the getters read back.
 */
#include "pages/PageBackgroundSources.h"

#include <algorithm>

namespace {

struct CBackgroundSourceHooks
{
    PageBackgroundSources::PdfRasterizer rasterizer;
    PageBackgroundSources::WordToPdfConverter converter;
    int dpi = 200;
};

// Built at the first call, so a setter run from another file's static initialiser already finds
// it.
CBackgroundSourceHooks& BackgroundSourceHooks()
{
    static CBackgroundSourceHooks hooks;
    return hooks;
}

} // namespace

void PageBackgroundSources::SetPdfRasterizer(PdfRasterizer rasterizer)
{
    BackgroundSourceHooks().rasterizer = std::move(rasterizer);
}

void PageBackgroundSources::SetWordToPdfConverter(WordToPdfConverter converter)
{
    BackgroundSourceHooks().converter = std::move(converter);
}

const PageBackgroundSources::PdfRasterizer& PageBackgroundSources::GetPdfRasterizer()
{
    return BackgroundSourceHooks().rasterizer;
}

const PageBackgroundSources::WordToPdfConverter& PageBackgroundSources::GetWordToPdfConverter()
{
    return BackgroundSourceHooks().converter;
}

// A request for 30 is stored as 50, one for 1200 as 600.
void PageBackgroundSources::SetDpi(int dpi) { BackgroundSourceHooks().dpi = std::clamp(dpi, 50, 600); }

int PageBackgroundSources::Dpi() { return BackgroundSourceHooks().dpi; }
