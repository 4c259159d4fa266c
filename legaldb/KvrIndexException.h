#pragma once
// The exception type of the index reader: a KvrException with the module text
// "Unified Indexfile Reader", the source file and the line.
#include "core/KvrException.h"

class KvrIndexException : public KvrException
{
public:
    KvrIndexException(const char* file, int line) : KvrException("Unified Indexfile Reader", file, line) {}
    // The text is not kept: the module text is the message.
    KvrIndexException(const char* file, int line, const char* /*text*/)
        : KvrException("Unified Indexfile Reader", file, line)
    {
    }
    KvrIndexException(const KvrIndexException& other) = default;
};
