/*
 * Turns one command-line text into its arguments and back. SplitCommandLine walks the text once
 * with two flags, one for being inside an argument and one for being inside quotes, and takes a
 * run of backslashes as a unit because its meaning depends on what follows. JoinCommandLine places
 * quotes and backslashes so that this walk gives the same arguments back, within the length limit.
 */
#include "platform/CommandLineWords.h"

#include <algorithm>

namespace platform {

namespace {

bool CmdLineIsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

QStringList SplitCommandLine(QStringView text)
{
    QStringList out;
    QString current;
    bool inArg = false;
    bool inQuote = false;
    const qsizetype n = std::min<qsizetype>(text.size(), kMaxCommandLineLength);
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (!inQuote && CmdLineIsBlank(c)) {
            if (inArg) {
                out << current;
                current.clear();
                inArg = false;
            }
            ++i;
            continue;
        }
        // Set before the character is looked at, so an empty pair of quotes still yields an empty
        // argument.
        inArg = true;
        if (c == QLatin1Char('\\')) {
            qsizetype j = i;
            while (j < n && text[j] == QLatin1Char('\\'))
                ++j;
            const qsizetype count = j - i;
            // Three backslashes and a quote give one backslash and a literal quote; two and a
            // quote give one backslash and leave i on the quote, which then opens or closes
            // quoting.
            if (j < n && text[j] == QLatin1Char('"')) {
                current += QString(count / 2, QLatin1Char('\\'));
                if (count % 2 == 1) {
                    current += QLatin1Char('"');
                    i = j + 1;
                } else {
                    i = j; // the quote is a delimiter, handled next
                }
            } else {
                current += QString(count, QLatin1Char('\\'));
                i = j;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            if (inQuote && i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                current += QLatin1Char('"');
                i += 2;
                continue;
            }
            inQuote = !inQuote;
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    if (inArg)
        out << current;
    return out;
}

QString JoinCommandLine(const QStringList& args)
{
    QString out;
    for (const QString& arg : args) {
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        // An empty argument has to be quoted or it would vanish between blanks; backslashes alone
        // need no quoting, since no quote follows them.
        const bool plain = !arg.isEmpty() && !arg.contains(QLatin1Char(' ')) && !arg.contains(QLatin1Char('\t'))
                           && !arg.contains(QLatin1Char('"'));
        if (plain) {
            out += arg;
            continue;
        }
        out += QLatin1Char('"');
        qsizetype i = 0;
        while (i < arg.size()) {
            qsizetype j = i;
            while (j < arg.size() && arg[j] == QLatin1Char('\\'))
                ++j;
            const qsizetype count = j - i;
            if (j == arg.size()) {
                out += QString(count * 2, QLatin1Char('\\'));
                i = j;
            } else if (arg[j] == QLatin1Char('"')) {
                out += QString(count * 2 + 1, QLatin1Char('\\'));
                out += QLatin1Char('"');
                i = j + 1;
            } else {
                out += QString(count, QLatin1Char('\\'));
                out += arg[j];
                i = j + 1;
            }
        }
        out += QLatin1Char('"');
    }
    return out;
}

} // namespace platform
