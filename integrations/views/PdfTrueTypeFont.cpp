/*
 * Reads TrueType fonts from memory and finds the system's font for a face. SystemFont caches what
 * ReadSystemFont loads through Read and FromData; Parse checks the table directory and notes the
 * offsets and metrics once. Glyph and Advance then decode the kept bytes at each call, so they
 * need a font that Parse accepted. Every number goes through the bounds-checked readers U16, S16
 * and U32.
 */
#include "integrations/views/PdfTrueTypeFont.h"

#include "core/Trace.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace {

// TrueType numbers are big-endian. A read outside the data gives 0 instead of failing, so damaged
// offsets lead to zeros, which the callers must be able to take.
quint16 U16(const QByteArray& data, qsizetype at)
{
    if (at < 0 || at + 2 > data.size())
        return 0;
    return quint16((quint8(data[at]) << 8) | quint8(data[at + 1]));
}

qint16 S16(const QByteArray& data, qsizetype at)
{
    return qint16(U16(data, at));
}

quint32 U32(const QByteArray& data, qsizetype at)
{
    return (quint32(U16(data, at)) << 16) | U16(data, at + 2);
}

// The system's font for a face, read once per run; null when the system has none.
std::shared_ptr<const CTrueTypeFont> ReadSystemFont(EFontFace face)
{
    static const std::map<EFontFace, QStringList> kFiles = {
        {EFontFace::Sans, {"liberation/LiberationSans-Regular.ttf", "dejavu/DejaVuSans.ttf"}},
        {EFontFace::SansBold, {"liberation/LiberationSans-Bold.ttf", "dejavu/DejaVuSans-Bold.ttf"}},
        {EFontFace::Serif, {"liberation/LiberationSerif-Regular.ttf", "dejavu/DejaVuSerif.ttf"}},
        {EFontFace::SerifBold, {"liberation/LiberationSerif-Bold.ttf", "dejavu/DejaVuSerif-Bold.ttf"}},
        {EFontFace::Mono, {"liberation/LiberationMono-Regular.ttf", "dejavu/DejaVuSansMono.ttf"}},
        {EFontFace::MonoBold, {"liberation/LiberationMono-Bold.ttf", "dejavu/DejaVuSansMono-Bold.ttf"}},
    };
    // Tried in order of preference: a file that is missing or refused by Read gives way to the
    // next name. Each EFontFace needs an entry in kFiles, since at() throws for a key it lacks.
    for (const QString& name : kFiles.at(face)) {
        // The data folders of the session, else the system's (a session may leave it out of them).
        QString path =
            QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("fonts/truetype/") + name);
        if (path.isEmpty() && QFileInfo::exists(QStringLiteral("/usr/share/fonts/truetype/") + name))
            path = QStringLiteral("/usr/share/fonts/truetype/") + name;
        if (path.isEmpty())
            continue;
        if (std::optional<CTrueTypeFont> read = CTrueTypeFont::Read(path))
            return std::make_shared<const CTrueTypeFont>(std::move(*read));
    }
    return nullptr;
}

} // namespace

std::optional<CTrueTypeFont> CTrueTypeFont::Read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The PDF name comes from the file name: "LiberationSans-Bold.ttf" gives "LiberationSansBold".
    return FromData(file.readAll(), QFileInfo(path).completeBaseName().remove(QLatin1Char('-')).toLatin1());
}

std::optional<CTrueTypeFont> CTrueTypeFont::FromData(const QByteArray& data, const QByteArray& name)
{
    CTrueTypeFont font;
    font.m_data = data;
    font.m_name = name;
    // Parsed before compressing, so a refused file costs no compression.
    if (!font.Parse())
        return std::nullopt;
    // Embedded compressed, once per run (qCompress's four length bytes left out).
    font.m_compressed = qCompress(font.m_data, 6).mid(4);
    return font;
}

// Looks the character up in the map Parse chose, by a linear search over its groups (format 12) or
// segments (format 4).
quint16 CTrueTypeFont::Glyph(char32_t c) const
{
    if (m_cmapFormat == 12) {
        const quint32 groups = U32(m_data, m_cmap + 12);
        // The cap bounds the loop when a damaged file claims a huge number of groups.
        for (quint32 i = 0; i < groups && i < 100000; ++i) {
            const qsizetype at = m_cmap + 16 + qsizetype(i) * 12;
            const quint32 start = U32(m_data, at);
            const quint32 end = U32(m_data, at + 4);
            // A group maps consecutive characters to consecutive glyphs: for a group starting at
            // 0x41 with glyph 36, 0x43 gives 38.
            if (c >= start && c <= end)
                return quint16(U32(m_data, at + 8) + (c - start));
        }
        return 0;
    }
    // Format 4 holds 16-bit codes only.
    if (c > 0xFFFF)
        return 0;
    // The field is twice the segment count, which is the byte length of each of the four parallel
    // arrays; the extra 2 below skips the padding after the end codes.
    const int segX2 = U16(m_data, m_cmap + 6);
    const qsizetype ends = m_cmap + 14;
    const qsizetype starts = ends + segX2 + 2;
    const qsizetype deltas = starts + segX2;
    const qsizetype ranges = deltas + segX2;
    for (int s = 0; s < segX2 / 2; ++s) {
        const quint16 end = U16(m_data, ends + 2 * s);
        // Segments are sorted by end code, so the first one ending at or after c is the only
        // candidate; if it starts after c, the font lacks the character.
        if (c > end)
            continue;
        const quint16 start = U16(m_data, starts + 2 * s);
        if (c < start)
            return 0;
        const quint16 delta = U16(m_data, deltas + 2 * s);
        const quint16 range = U16(m_data, ranges + 2 * s);
        // The sum wraps at 16 bits, which is how negative deltas work: 0x41 + 0xFFE3 gives 36.
        if (range == 0)
            return quint16(c + delta);
        // The range offset counts in bytes from its own place in the array, hence ranges + 2 * s
        // as the base.
        const quint16 glyph = U16(m_data, ranges + 2 * s + range + 2 * (c - start));
        // A 0 in the glyph array means missing and must not have the delta added.
        return glyph == 0 ? 0 : quint16(glyph + delta);
    }
    return 0;
}

double CTrueTypeFont::Advance(quint16 glyph) const
{
    if (m_metrics == 0)
        return 0;
    // Glyphs beyond the last full entry share its advance, as fixed-width fonts use to save space.
    // An entry is 4 bytes, the advance first; 1024 units of 2048 per em give 500.
    const int index = std::min<int>(glyph, m_metrics - 1);
    return U16(m_data, m_hmtx + 4 * qsizetype(index)) * 1000.0 / m_unitsPerEm;
}

// The box in the order left, bottom, right, top, scaled from font units to thousandths.
std::array<double, 4> CTrueTypeFont::Box() const
{
    std::array<double, 4> box;
    for (int i = 0; i < 4; ++i)
        box[i] = m_box[i] * 1000.0 / m_unitsPerEm;
    return box;
}

// Fills the metrics and table offsets, or returns false for a font the other methods could not
// use. Data too short for a header reads as version 0 and is refused at once.
bool CTrueTypeFont::Parse()
{
    const quint32 version = U32(m_data, 0);
    if (version != 0x00010000 && version != 0x74727565)
        return false;
    std::map<QByteArray, qsizetype> tables;
    const int count = U16(m_data, 4);
    for (int i = 0; i < count; ++i) {
        // The directory follows a 12-byte header in 16-byte records, with the tag first, the
        // offset at 8 and the length at 12.
        const qsizetype at = 12 + 16 * qsizetype(i);
        const quint32 offset = U32(m_data, at + 8);
        const quint32 length = U32(m_data, at + 12);
        // Widened before adding, so that a large offset and length do not wrap round in 32 bits
        // and pass the check.
        if (qsizetype(offset) + qsizetype(length) > m_data.size())
            return false;
        tables[m_data.mid(at, 4)] = offset;
    }
    // Requiring "glyf" refuses fonts whose outlines are in another form, such as CFF.
    for (const char* needed : {"head", "hhea", "hmtx", "cmap", "glyf"})
        if (!tables.count(needed))
            return false;
    const qsizetype head = tables["head"];
    m_unitsPerEm = U16(m_data, head + 18);
    // Every metric is divided by this value.
    if (m_unitsPerEm == 0)
        return false;
    for (int i = 0; i < 4; ++i)
        m_box[i] = S16(m_data, head + 36 + 2 * i);
    const qsizetype hhea = tables["hhea"];
    m_ascent = S16(m_data, hhea + 4);
    m_descent = S16(m_data, hhea + 6);
    m_metrics = U16(m_data, hhea + 34);
    m_hmtx = tables["hmtx"];
    m_capHeight = m_ascent * 7 / 10;
    if (tables.count("OS/2")) {
        const qsizetype os2 = tables["OS/2"];
        if (U16(m_data, os2) >= 2 && S16(m_data, os2 + 88) > 0)
            m_capHeight = S16(m_data, os2 + 88);
    }
    // The Unicode map: the full repertoire (3,10) if there is one, else the BMP (3,1 / 0,x).
    const qsizetype cmap = tables["cmap"];
    int best = 0;
    for (int i = 0; i < U16(m_data, cmap + 2); ++i) {
        const qsizetype at = cmap + 4 + 8 * qsizetype(i);
        const int platform = U16(m_data, at);
        const int encoding = U16(m_data, at + 2);
        // Subtable offsets count from the start of the cmap table, not of the file.
        const qsizetype sub = cmap + U32(m_data, at + 4);
        const int format = U16(m_data, sub);
        int rank = 0;
        if (format == 12 && (platform == 3 && encoding == 10))
            rank = 3;
        else if (format == 4 && platform == 3 && encoding == 1)
            rank = 2;
        else if ((format == 4 || format == 12) && platform == 0)
            rank = 1;
        // Strictly greater, so the first of several equally ranked maps is kept. Formats that
        // Glyph cannot read stay at rank 0 and are never chosen.
        if (rank > best) {
            best = rank;
            m_cmap = sub;
            m_cmapFormat = format;
        }
    }
    return best > 0 && m_metrics > 0;
}

// Matches parts of the name without regard to case, fixed-width before serif. "/TiBo" ends in "bo"
// and starts with "/ti", so it gives SerifBold.
EFontFace FontFaceForName(const QString& name)
{
    const QString lower = name.toLower();
    const bool bold = lower.contains(QLatin1String("bold")) || lower.endsWith(QLatin1String("bo")) ||
                      lower.contains(QLatin1String("bd"));
    if (lower.contains(QLatin1String("cour")) || lower.contains(QLatin1String("mono")))
        return bold ? EFontFace::MonoBold : EFontFace::Mono;
    if (lower.contains(QLatin1String("times")) || lower.contains(QLatin1String("tiro")) ||
        lower.contains(QLatin1String("serif")) || lower.startsWith(QLatin1String("/ti")))
        return bold ? EFontFace::SerifBold : EFontFace::Serif;
    return bold ? EFontFace::SansBold : EFontFace::Sans;
}

const CTrueTypeFont* SystemFont(EFontFace face)
{
    static std::mutex mutex;
    static std::map<EFontFace, std::shared_ptr<const CTrueTypeFont>> fonts;
    // Held while the font file is read too, so a second thread waits for the result instead of
    // reading the file again.
    std::lock_guard<std::mutex> lock(mutex);
    for (const EFontFace wanted : {face, EFontFace::Sans}) {
        auto found = fonts.find(wanted);
        if (found == fonts.end()) {
            // A failed search is stored as null, so a missing face is looked for, and the lack of
            // Sans traced, only once.
            found = fonts.emplace(wanted, ReadSystemFont(wanted)).first;
            if (!found->second && wanted == EFontFace::Sans)
                TracePrint(u"No TrueType font for PDF form fields");
        }
        if (found->second)
            return found->second.get();
    }
    return nullptr;
}
