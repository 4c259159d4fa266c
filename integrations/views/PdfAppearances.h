#pragma once

// Appearances for a PDF form's fields, made by the program before the fields are flattened into the
// pages. A form may leave its fields' drawing to the reader (/NeedAppearances), or hold a drawing a
// tool left behind when it changed a value; the PDF engine draws neither the values nor the fields.
// Text and choice fields whose drawing is missing, asked for, or does not show the field's value get
// a new one, written with an embedded TrueType font of the system (Liberation, else DejaVu) so that
// every letter of the value (ő, ű, Ő, Ű among them) is drawn as it is; check boxes and radio buttons
// show the state their value names. No widgets are used: callable on any thread.
//
// This file holds the policy (what is drawn anew, what keeps its drawing); the parts it uses are
// PdfTrueTypeFont (the font file), PdfFontWriter (the embedded font), PdfAppearanceReader (what an
// existing drawing shows, read back within a size), PdfDaParser (/DA) and PdfTextLayout (the text
// laid out in the field's box).

#include "integrations/views/PdfWorkBudget.h"

class QPDF;

struct SFieldAppearanceCounts
{
    int made = 0;     // text and choice fields drawn anew
    int switched = 0; // check boxes and radio buttons set to the state of their value
    bool stopped = false;
};

// Makes the appearances of pdf's form fields where needed (see above) and clears /NeedAppearances,
// so that flattening takes every field's drawing. The budget is asked between fields and inside each
// (a long list of options, a drawing read back): once it is spent the work ends there, with
// stopped set. Throws what qpdf throws for a damaged form.
SFieldAppearanceCounts MakeFieldAppearances(QPDF& pdf, const CPdfWorkBudget& budget = CPdfWorkBudget());
