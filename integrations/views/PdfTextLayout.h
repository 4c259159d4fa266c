#pragma once

// A text or choice field's text laid out in its box, as the content of the field's drawing: the
// value on one line (fitted when the form names no size), wrapped over lines, in comb cells, or a
// list box's options with the selected ones highlighted. Drawn with an embedded font.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <set>

class CPdfFontWriter;
class CPdfWorkBudget;
struct SDefaultAppearance;

// Field flags (ISO 32000 tables 226, 228, 230).
namespace pdffieldflags {
constexpr int kMultiline = 1 << 12;
constexpr int kPassword = 1 << 13;
constexpr int kRadio = 1 << 15;
constexpr int kPushButton = 1 << 16;
constexpr int kCombo = 1 << 17;
constexpr int kComb = 1 << 24;
} // namespace pdffieldflags

// The resource name the made drawings give their font.
inline constexpr char kFieldFontKey[] = "/QlnFont";

// What a text or choice field shows.
struct SFieldText
{
    QStringList lines;      // list boxes: the options; else one value (multi-line: its lines)
    std::set<int> selected; // list boxes: the selected options
    int top = 0;            // list boxes: the first option shown
    bool listBox = false;
};

// A number as a PDF content stream writes it (three decimals at most, "0" for nearly zero).
QByteArray PdfNumber(double value);

// Splits text into the lines that fit width (in text space at the given size), breaking at spaces
// and, for a word longer than a line, between its letters; at most maxLines lines (the rest is not
// seen).
QStringList WrapLines(const QString& text, double width, double size, const CPdfFontWriter& font, int maxLines);

// The field's drawing as content (between /Tx BMC and EMC): the text laid out in a box of width ×
// height points whose border takes inset; flags are the field's, quadding 0 left, 1 centred, 2
// right; maxLength the comb's cells (0: none). The text is encoded with font, which notes its glyphs.
// Each line is cut to what a box can show, and so is the whole; the budget is asked at each line
// (once it is spent the drawing is left unfinished, and the caller drops it).
QByteArray TextContent(const SFieldText& field, int flags, int quadding, const SDefaultAppearance& da, double width,
                       double height, double inset, CPdfFontWriter& font, int maxLength,
                       const CPdfWorkBudget& budget);
