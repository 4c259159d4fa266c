/*
 * Gives each index exception the same fixed message, so only the file and line tell one throw from
 * another.
 */
#include "core/KvrIndexException.h"

namespace {
constexpr const char* kIndexExceptionModule = "Unified Indexfile Reader";
}

KvrIndexException::KvrIndexException(const char* file, int line)
    : KvrException(kIndexExceptionModule, file, line)
{
}

KvrIndexException::KvrIndexException(const char* file, int line, const char*)
    : KvrException(kIndexExceptionModule, file, line)
{
}
