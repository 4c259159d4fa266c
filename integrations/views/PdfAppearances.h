#pragma once

// Appearances for a PDF form's fields, made by the program before the fields are flattened into the
// pages. A form may leave its fields' drawing to the reader (/NeedAppearances), or hold a drawing a
// tool left behind when it changed a value; the PDF engine draws neither the values nor the fields.
// Text and choice fields whose drawing is missing, asked for, or does not show the field's value get
// a new one, written with an embedded TrueType font of the system (Liberation, else DejaVu) so that
// every letter of the value (ő, ű, Ő, Ű among them) is drawn as it is; check boxes and radio buttons
// show the state their value names. No widgets are used: callable on any thread.

#include <functional>

class QPDF;

struct SFieldAppearanceCounts
{
    int made = 0;     // text and choice fields drawn anew
    int switched = 0; // check boxes and radio buttons set to the state of their value
    bool stopped = false;
};

// Makes the appearances of pdf's form fields where needed (see above) and clears /NeedAppearances,
// so that flattening takes every field's drawing. shouldStop (when given) is asked between fields; a
// true answer ends the work there. Throws what qpdf throws for a damaged form.
SFieldAppearanceCounts MakeFieldAppearances(QPDF& pdf, const std::function<bool()>& shouldStop = {});
