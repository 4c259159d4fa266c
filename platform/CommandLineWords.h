#pragma once

// Command-line texts split into words and joined back with the shell's quoting rules (the
// program's own command line, texts handed over by other programs and their answers).

#include <QString>
#include <QStringList>
#include <QStringView>

namespace platform {

// The longest command-line text that is split; the rest of a longer text is ignored.
inline constexpr int kMaxCommandLineLength = 65536;

// Splits a command-line text into arguments: blanks and tabs separate, double quotes group
// (a doubled quote inside quotes is one quote), 2n backslashes before a quote give n backslashes
// and 2n+1 give n and a literal quote; other backslashes stand for themselves. An unbalanced
// quote runs to the end of the text. Only the first kMaxCommandLineLength characters count.
QStringList SplitCommandLine(QStringView text);
// The inverse of SplitCommandLine: SplitCommandLine(JoinCommandLine(args)) == args.
QString JoinCommandLine(const QStringList& args);

} // namespace platform
