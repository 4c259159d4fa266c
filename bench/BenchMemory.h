#pragma once

// Resident-memory readings for the benchmarks' peak figures (Linux /proc).

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace benchmem {

// A "VmRSS:"/"VmHWM:"-style field of /proc/self/status in kB; 0 when it cannot be read.
inline long StatusKb(const char* key)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    long value = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, std::strlen(key)) == 0)
            value = std::atol(line + std::strlen(key));
    std::fclose(f);
    return value;
}

// Resets the peak resident set to the current one.
inline void ResetPeak()
{
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

} // namespace benchmem
