#pragma once

// Where the PDF engine's load program (quillon-pdfprobe) is taken from: only from the program's own
// installation, never from a fixed path (a folder the program was once built in may be gone, and
// whoever writes there again would be handed the user's PDF and its password).

#include <QString>
#include <QtGlobal>

// The load program installed with the program whose executable lies in programFolder: beside it, else
// in the libexec folder beside the program's bin folder (../libexec/quillon). Empty when neither holds
// an executable one.
QString FindEngineProbeProgram(const QString& programFolder);

// The same for any of the program's helper programs (name: e.g. "quillon-pdfprepare").
QString FindHelperProgram(const QString& programFolder, const QString& name);

// The resident memory of a helper program's process pid in bytes (0 when it cannot be read): the
// measure every helper's memory budget is checked against.
qint64 HelperResidentBytes(qint64 pid);
