#pragma once
// Elapsed-time measurement with the high-resolution counter, corrected against the system tick
// count, and named sections. The document-server client times its conversations with it.

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// The clocks the profiler reads: a counter with its frequency (ticks per second) and the
// millisecond tick count (32 bits, wraps). Empty functions mean the system's clocks.
struct CProfilerClock
{
    std::function<std::int64_t()> counter;
    std::function<std::uint32_t()> ticks;
    std::int64_t frequency = 0;
};

// Microseconds since Restart, with leaps of the counter discounted against the tick count.
class CProfilerTimer
{
public:
    explicit CProfilerTimer(CProfilerClock clock = {});
    void Restart();
    std::int64_t Elapsed();

private:
    std::int64_t ReadCounter() const;
    std::uint32_t ReadTicks() const;

    CProfilerClock m_clock;
    std::int64_t m_frequency = 1;
    std::uint32_t m_startTicks = 0;
    std::int64_t m_previousAdvance = 0;
    std::int64_t m_startCounter = 0;
};

// An entry of a section's statistics table; its layout belongs to the code that fills it.
struct CProfilerEntry
{
    virtual ~CProfilerEntry() = default;
};

struct CProfilerSection
{
    std::int64_t accumulated = 0; // microseconds
    std::map<QString, std::unique_ptr<CProfilerEntry>> statistics;
    std::int64_t start = 0;       // microseconds since the profiler's timer started
};

class CProfiler
{
public:
    explicit CProfiler(CProfilerClock clock = {});
    virtual ~CProfiler();
    CProfiler(const CProfiler&) = delete;
    CProfiler& operator=(const CProfiler&) = delete;

    // Discards a running measurement, restarts the timer; the start time (low 32 bits).
    std::uint32_t Start();
    // Appends a section begun now; null (nothing added) when the profiler is not started.
    CProfilerSection* BeginSection();
    // Adds the time since the last section's start to it and returns that time (low 32 bits);
    // without start (or without a section) only the elapsed time.
    std::uint32_t EndSection();
    // The total from the start to now (low 32 bits); without start only the elapsed time.
    std::uint32_t Stop();
    // The last total in the unit (0 s, 1 ms, 2 µs, 3 percent of itself).
    double GetTotal(int unit) const;
    // The section at the index, or null. Owned by the profiler.
    CProfilerSection* GetSection(std::size_t index) const;
    std::map<QString, std::unique_ptr<CProfilerEntry>>* GetSectionTable(std::size_t index) const;
    std::size_t SectionCount() const { return m_sections.size(); }
    bool IsStarted() const { return m_started; }
    // Destroys every section and clears the start and the total.
    void Reset();

private:
    CProfilerTimer m_timer;
    bool m_started = false;
    std::int64_t m_startTime = 0;
    std::int64_t m_total = 0;
    std::vector<std::unique_ptr<CProfilerSection>> m_sections;
};

// Microseconds in a unit: 0 seconds, 1 milliseconds, 2 microseconds, 3 percent of reference
// (0 when the reference is 0); any other unit, and any negative result, gives 0.
double ScaleDuration(std::int64_t microseconds, std::int64_t reference, int unit);
