#pragma once
// Metadata markers of a document's envelope ("@#M", level digit, creation-mode letter, "#",
// name, "#", kind tag, value, "~") and the cursor tests of the readers. All work on the text
// buffer at its read position and never look past a line end or the written text.

#include "searchengine/ConvToXML/IndexRecord.h"

#include <QStringView>

class KvrAbstractJournal;

namespace ConvToXML2 {

class MemoryStorage;

// The cursor stands at the level digit. True for levels 0-2 with the creation modes A, K, L
// followed by "#"; G and T are known and not reliable; anything else is warned about (level 3,
// when a journal is given). Moves the cursor two characters when that stays inside the text.
bool isMetaReliable(MemoryStorage& text, KvrAbstractJournal* journal);

// What a metadata name selects: its index in the name table, the record list (none for a
// known name whose value is not kept, and for an unknown one).
struct MetaChoice
{
    int nameIndex = -1; // -1: unknown name
    TextList* list = nullptr;
};

// The cursor stands at the metadata name. The first name of the table that the text begins
// with chooses; the cursor then moves to the next "#" or "~" (stopping at a line end). An
// unknown name is warned about with its first 31 characters and the cursor does not move.
MetaChoice chooseMetaArray(MemoryStorage& text, IndexRecord& record, KvrAbstractJournal* journal);

// The number of names in the table and the name at an index ("" outside).
int MetaNameCount();
QStringView MetaNameAt(int index);

// The cursor stands at the "@" of a marker: moves it one character past the "~" that closes
// the marker (nested markers counted), or past the LF, CR or NUL that cuts it off, or to the
// end of the written text.
void SkipMarker(MemoryStorage& text);

// True when the text begins with " QWE" (the separator the handler puts between titles).
bool StartsWithSeparator(QStringView text);

} // namespace ConvToXML2
