#pragma once

// The exit codes of the curl program with the texts of the curl manual, for the journal lines
// of the curl-program transport.

#include <cstdint>

// One row: the exit code and its text (at most 159 characters).
struct CurlExitText
{
    std::int32_t code;
    char text[160];
};

// The rows of codes 1 to 49 and 51 to 63, then the end row {0, ""}. Built once, never changed.
const CurlExitText* CurlExitTexts();

// The text of the code; the end row's empty text for an unknown code (also for 0 and 50).
const char* LookupCurlExitText(std::int32_t code);
