/*
 * Splits a /DA string into words and gathers operands until an operator comes, since PDF syntax
 * puts operands first. A Tf, g, rg or k with enough operands overwrites what an earlier one set,
 * so the last one counts. For example, "/Helv 12 Tf 0 0 1 rg" gives font /Helv, size 12 and colour
 * "0 0 1 rg".
 */
#include "integrations/views/PdfDaParser.h"

#include <QList>

#include <algorithm>
#include <vector>

SDefaultAppearance ParseDefaultAppearance(const std::string& da)
{
    SDefaultAppearance result;
    // The last operators count: of a long /DA (a damaged or hostile file) only its end is read,
    // from the first white space in it, so that no word is taken cut.
    QByteArray text = QByteArray::fromStdString(da.size() > kMaxDefaultAppearance
                                                    ? da.substr(da.size() - kMaxDefaultAppearance)
                                                    : da);
    if (da.size() > kMaxDefaultAppearance) {
        const auto space = std::find_if(text.cbegin(), text.cend(), [](char c) {
            return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
        });
        // Without white space in the tail, space is the end and the text becomes empty, so the
        // defaults stay.
        text = text.mid(space - text.cbegin());
    }
    std::vector<QByteArray> operands;
    for (const QByteArray& word : text.simplified().split(' ')) {
        if (word.isEmpty())
            continue;
        const char first = word[0];
        const bool operand =
            first == '/' || first == '-' || first == '.' || first == '+' || (first >= '0' && first <= '9');
        if (operand) {
            operands.push_back(word);
            continue;
        }
        if (word == "Tf" && operands.size() >= 2) {
            result.font = operands[operands.size() - 2].toStdString();
            // A negative size, or a word that is no number, becomes 0: fitted to the field.
            result.size = std::max(0.0, operands.back().toDouble());
        } else if ((word == "g" && operands.size() >= 1) || (word == "rg" && operands.size() >= 3) ||
                   (word == "k" && operands.size() >= 4)) {
            const std::size_t n = word == "g" ? 1 : word == "rg" ? 3 : 4;
            QByteArray colour;
            for (std::size_t i = operands.size() - n; i < operands.size(); ++i)
                colour += operands[i] + ' ';
            result.colour = colour + word;
        }
        // Cleared after unknown operators too, so that their operands are not taken for the next
        // one's.
        operands.clear();
    }
    return result;
}
