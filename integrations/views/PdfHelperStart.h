#pragma once

// The start of the PDF helper programs (quillon-pdfprepare, quillon-pdfprobe): each ends with the
// program that started it and keeps its time limit itself, so that a helper never outlives the
// program nor spins on a hostile file when the program could not stop it.

namespace pdfhelper {

// A number of the command line: its value, or -1 where it is no whole number of zero or more.
long CommandNumber(const char* text);

// Ties this process to the program that started it (parent: the pid that program passed): killed
// when that program's thread ends. False when parent is not (or no longer) this process's parent,
// i.e. the program ended before the tie took effect: the helper ends at once then.
bool TieToParent(long parent);

// SIGALRM ends the process limitMs (> 0) from now, wherever it spins, also where the disposition or
// the signal mask it inherited from whoever started it would hold the signal off.
void KeepTimeLimit(long limitMs);

} // namespace pdfhelper
