#pragma once
// The exception of the index reader, the term searcher and the indexer's analyzer: a KvrException whose
// message is the module text "Unified Indexfile Reader", with the thrower's file and line.

#include "core/KvrException.h"

class KvrIndexException : public KvrException
{
public:
    KvrIndexException(const char* file, int line);
    // The text is not stored: the message stays the module text.
    KvrIndexException(const char* file, int line, const char* text);
    KvrIndexException(const KvrIndexException& other) = default;
};
