/*
 * Builds the content stream that draws a field's text. TextContent cuts and masks the value,
 * settles the font size, splits the text with WrapLines where the field has several lines, and
 * then writes one positioned string per line or comb cell. Text widths are in thousandths of the
 * font size and are scaled by size / 1000 before they meet the box's coordinates, which grow
 * upwards from its lower edge. CPdfFontWriter measures and encodes the letters; the ascent and
 * descent of its font give the line height and baselines.
 */
#include "integrations/views/PdfTextLayout.h"

#include "integrations/views/PdfDaParser.h"
#include "integrations/views/PdfFontWriter.h"
#include "integrations/views/PdfTrueTypeFont.h"
#include "integrations/views/PdfWorkBudget.h"

#include <QList>

#include <algorithm>
#include <cmath>

using namespace pdffieldflags;

QByteArray PdfNumber(double value)
{
    // Without this a tiny negative such as -0.0002 would be written as "-0.000".
    if (std::abs(value) < 0.0005)
        return "0";
    return QByteArray::number(value, 'f', 3);
}

// Splits text into the lines that fit width (in text space at the given size), breaking at spaces and,
// for a word longer than a line, between its letters; at most maxLines lines (the rest is not seen).
QStringList WrapLines(const QString& text, double width, double size, const CPdfFontWriter& font, int maxLines)
{
    QStringList lines;
    // The width is turned into thousandths of the font size once, so word widths compare unscaled:
    // 100 points at size 10 give 10000.
    const double limit = width * 1000.0 / size;
    const double space = font.Width(U' ');
    const QStringList paragraphs = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                       .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                                       .split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        QString line;
        double lineWidth = 0;
        // Ends the current line; true tells the caller that maxLines is reached and the wrapping
        // must stop.
        const auto push = [&] {
            lines << line;
            line.clear();
            lineWidth = 0;
            return lines.size() >= maxLines;
        };
        // Splitting keeps empty parts, so "a  b" keeps both its spaces, while spaces at the start
        // of a line vanish because the line is still empty.
        for (const QString& word : paragraph.split(QLatin1Char(' '))) {
            const double wordWidth = font.Width(word);
            if (line.isEmpty() ? wordWidth <= limit : lineWidth + space + wordWidth <= limit) {
                if (!line.isEmpty()) {
                    line += QLatin1Char(' ');
                    lineWidth += space;
                }
                line += word;
                lineWidth += wordWidth;
                continue;
            }
            if (!line.isEmpty() && push())
                return lines;
            if (wordWidth <= limit) {
                line = word;
                lineWidth = wordWidth;
                continue;
            }
            // Code points rather than UTF-16 units, so a surrogate pair is never torn over two
            // lines.
            for (const char32_t c : word.toUcs4()) {
                const double letter = font.Width(c);
                // A letter wider than the limit still goes on an empty line; otherwise empty lines
                // would be pushed before it.
                if (!line.isEmpty() && lineWidth + letter > limit && push())
                    return lines;
                line += QString::fromUcs4(&c, 1);
                lineWidth += letter;
            }
        }
        // Pushed even when empty, so blank lines in the value keep their height.
        if (push())
            return lines;
    }
    return lines;
}

namespace {

// No line of a box shows more letters than this; a longer value or option (a damaged or hostile
// file) is cut.
constexpr qsizetype kMostLetters = 20000;
// Nor does a box show more letters in all.
constexpr qsizetype kMostLettersInAll = 100000;

QString CutToShown(const QString& text)
{
    if (text.size() <= kMostLetters)
        return text;
    // When the last kept unit is the first half of a surrogate pair, the cut falls one unit
    // earlier so no lone half remains.
    return text.left(text.at(kMostLetters - 1).isHighSurrogate() ? kMostLetters - 1 : kMostLetters);
}

} // namespace

// The field's drawing as content (between /Tx BMC and EMC): the text laid out in the box.
QByteArray TextContent(const SFieldText& field, int flags, int quadding, const SDefaultAppearance& da,
                       double width, double height, double inset, CPdfFontWriter& font, int maxLength,
                       const CPdfWorkBudget& budget)
{
    const CTrueTypeFont& face = font.Font();
    const double pad = inset + 2;
    // The descent is negative, so subtracting it adds the part below the baseline: 900 and -200
    // give 1.1, a step of 11 points at size 10.
    const double lineFactor = (face.Ascent() - face.Descent()) / 1000.0;
    const double innerWidth = std::max(1.0, width - 2 * pad);
    const double innerHeight = std::max(1.0, height - 2 * inset);
    // Everything is clipped to the box inside its border; the q is closed by the Q at both
    // returns.
    QByteArray out = "q\n" + PdfNumber(inset) + ' ' + PdfNumber(inset) + ' ' + PdfNumber(width - 2 * inset) + ' ' +
                     PdfNumber(height - 2 * inset) + " re W n\n";
    const bool multiline = field.listBox || (flags & kMultiline);
    QString value = CutToShown(field.lines.value(0));
    // Masked before any measuring, so the size and the encoded glyphs come from the asterisks
    // alone.
    if (!field.listBox && (flags & kPassword))
        value = QString(value.size(), QLatin1Char('*'));

    double size = da.size;
    QStringList lines;
    if (field.listBox) {
        if (size <= 0)
            size = 12;
        // The options the box has room for, each cut as a value is.
        const qsizetype rows = qsizetype(std::min(innerHeight / (size * lineFactor) + 2, 10000.0));
        for (const QString& option : field.lines.mid(field.top, rows))
            lines << CutToShown(option);
    } else if (multiline) {
        const auto fitting = [&](double at) { return int(innerHeight / (at * lineFactor)) + 1; };
        if (size <= 0) {
            size = 12;
            // Shrinks from 12 in half points until the lines fit, or 4 is reached. Wrapping may
            // give one line more than fitting() allows, enough to show an overflow without
            // wrapping the whole text: with 50 points of height and a factor of 1.1, size 12
            // allows 5 lines, and 5 * 13.2 = 66 is too high.
            while (size > 4 &&
                   WrapLines(value, innerWidth, size, font, fitting(size) + 1).size() * size * lineFactor > innerHeight)
                size -= 0.5;
        }
        lines = WrapLines(value, innerWidth, size, font, fitting(size));
    } else {
        if (size <= 0) {
            size = std::min(12.0, (innerHeight - 2) / lineFactor);
            const double textWidth = font.Width(value);
            // A text 12500 wide in a box of 100 points gets size 8. The floor of 4 comes last, so
            // a longer text is clipped rather than shrunk further.
            if (textWidth > 0)
                size = std::min(size, innerWidth * 1000.0 / textWidth);
            size = std::max(size, 4.0);
        }
        lines << value;
    }
    const double step = size * lineFactor;

    // Selected options of a list box lie on the highlight colour.
    if (field.listBox) {
        // The set is in ascending order, so the first row that would cross the lower edge ends the
        // loop; rows scrolled off above the top are skipped.
        for (int index : field.selected) {
            const int row = index - field.top;
            if (row < 0)
                continue;
            const double top = height - inset - row * step;
            if (top - step < 0)
                break;
            out += "0.600 0.757 0.855 rg " + PdfNumber(inset) + ' ' + PdfNumber(top - step) + ' ' +
                   PdfNumber(width - 2 * inset) + ' ' + PdfNumber(step) + " re f\n";
        }
    }

    // The field's colour follows the highlight's fill colour, so the one it sets applies to the
    // text.
    out += "BT\n" + da.colour + "\n" + QByteArray(kFieldFontKey) + ' ' + PdfNumber(size) + " Tf\n";
    const bool comb = !multiline && (flags & kComb) && !(flags & kPassword) && maxLength > 0;
    if (comb) {
        const double cell = width / maxLength;
        // Centres the line's full height, then lifts the baseline by the descent: height 20, size
        // 10 and metrics 900 / -200 give 4.5 + 2 = 6.5.
        const double y = (height - step) / 2 - face.Descent() * size / 1000.0;
        const QList<uint> letters = value.toUcs4();
        for (int i = 0; i < letters.size() && i < maxLength; ++i) {
            const QString letter = QString::fromUcs4(reinterpret_cast<const char32_t*>(&letters[i]), 1);
            double letterWidth = 0;
            const QByteArray hex = font.Encode(letter, &letterWidth);
            // Each letter is centred in its own cell: with cells of 20 points and a letter 5 wide,
            // the third starts at 40 + 7.5.
            const double x = i * cell + (cell - letterWidth * size / 1000.0) / 2;
            out += "1 0 0 1 " + PdfNumber(x) + ' ' + PdfNumber(y) + " Tm " + hex + " Tj\n";
        }
        return out + "ET\nQ\n";
    }
    qsizetype encoded = 0;
    for (int row = 0; row < lines.size(); ++row) {
        // However small the letters, no box shows more than this many; the rest is not drawn.
        encoded += lines[row].size();
        if (encoded > kMostLettersInAll || budget.Spent())
            break;
        double y;
        if (multiline) {
            y = height - pad - face.Ascent() * size / 1000.0 - row * step;
            // List rows start at the inset without the extra 2 points, so that they line up with
            // the highlight rectangles above.
            if (field.listBox)
                y = height - inset - face.Ascent() * size / 1000.0 - row * step;
            if (y + face.Ascent() * size / 1000.0 < 0)
                break;
        } else {
            y = (height - step) / 2 - face.Descent() * size / 1000.0;
        }
        double lineWidth = 0;
        const QByteArray hex = font.Encode(lines[row], &lineWidth);
        lineWidth *= size / 1000.0;
        double x = pad;
        if (quadding == 1)
            x = (width - lineWidth) / 2;
        else if (quadding == 2)
            x = width - pad - lineWidth;
        // Tm sets an absolute position, so no line depends on where the one before it ended.
        out += "1 0 0 1 " + PdfNumber(x) + ' ' + PdfNumber(y) + " Tm " + hex + " Tj\n";
    }
    return out + "ET\nQ\n";
}
