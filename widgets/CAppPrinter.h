#pragma once

// The program-wide printer choice: the printer (or PDF file output) with its paper, duplex and
// colour mode. Every print dialog of the program starts from it and keeps what the user accepts,
// as Fájl > Nyomtató beállítás does; the next print starts where the last one was left.

class QPrintDialog;
class QPrinter;
class QWidget;

namespace AppPrinter {

// Copies the kept choice into a printer; leaves the printer as it is before any choice was kept.
void ApplyTo(QPrinter& printer);
// Keeps the printer's choice program-wide (its name or PDF file, paper, duplex, colour mode).
void KeepFrom(const QPrinter& printer);
// True once a choice has been kept in this run.
bool HasChoice();
// Forgets the kept choice (a new run starts without one).
void Forget();
// Shows a print dialog over its printer, started from the kept choice; on OK the choice is kept.
// Returns true when the user accepted.
bool ExecDialog(QPrintDialog& dialog);
// Gives each captioned button and each label that leads to a field of the print dialog an Alt
// letter of its own when the dialog shows (Qt's Hungarian texts leave some without one and give
// "Név" and "Nyomtatás" the same). Safe to call more than once.
void GiveAltLetters(QPrintDialog& dialog);
// Fájl > Nyomtató beállítás: the print dialog as a setup of the kept choice (nothing is printed).
// Returns true when the user accepted.
bool RunPrintSetup(QWidget* parent);

} // namespace AppPrinter
