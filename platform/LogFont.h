#pragma once

// The font description of a form control: the thirteen numbers of a Windows LOGFONT and its face
// name (at most 31 UTF-16 units). A plain value, stored and compared as numbers; it is turned into
// a real font only when painting.

#include <QString>

#include <cstdint>

struct CLogFont
{
    static constexpr int kMaxFaceName = 31;

    std::int32_t lfHeight = 0;
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;

    // The face name; a longer name is cut to 31 units.
    void SetFaceName(const QString& name) { m_faceName = name.left(kMaxFaceName); }
    const QString& FaceName() const { return m_faceName; }

    // A point font of the given tenths of a point on a device of dpiY dots per inch, as the
    // platform's point-font creation fills it: height = −round(tenths × dpi / 720), weight 400,
    // charset 1 (default), the rest 0.
    static CLogFont PointFont(int tenths, const QString& face, int dpiY)
    {
        CLogFont lf;
        const long long p = static_cast<long long>(tenths) * dpiY;
        lf.lfHeight = -static_cast<std::int32_t>((p + 360) / 720);
        lf.lfWeight = 400;
        lf.lfCharSet = 1;
        lf.SetFaceName(face);
        return lf;
    }

    friend bool operator==(const CLogFont&, const CLogFont&) = default;

private:
    QString m_faceName;
};
