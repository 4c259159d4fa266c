/*
 * Measures elapsed microseconds and keeps a list of timed sections on top of that. CProfilerTimer
 * reads two clocks, a fine counter and a coarse millisecond count, and uses the second to catch
 * leaps of the first. CProfiler owns one timer; its sections store their start on that timer's
 * scale, so Start has to come before BeginSection, and restarting the timer means dropping the
 * sections. ScaleDuration turns the resulting microseconds into the unit a caller wants.
 */
#include "core/CProfiler.h"

#include <ctime>

namespace {

// Nanoseconds, which is why the constructor pairs this counter with a frequency of 1000000000.
std::int64_t SystemCounter()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The cast keeps the low 32 bits of the milliseconds, so the value wraps after about 49.7 days.
std::uint32_t SystemTicks()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint32_t>(std::uint64_t(ts.tv_sec) * 1000 + std::uint64_t(ts.tv_nsec) / 1000000);
}

} // namespace

CProfilerTimer::CProfilerTimer(CProfilerClock clock) : m_clock(std::move(clock))
{
    // A supplied counter without a positive frequency gets 1, because Elapsed divides by this
    // value.
    m_frequency = m_clock.counter ? (m_clock.frequency > 0 ? m_clock.frequency : 1) : 1000000000;
    Restart();
}

std::int64_t CProfilerTimer::ReadCounter() const
{
    return m_clock.counter ? m_clock.counter() : SystemCounter();
}

std::uint32_t CProfilerTimer::ReadTicks() const
{
    return m_clock.ticks ? m_clock.ticks() : SystemTicks();
}

void CProfilerTimer::Restart()
{
    m_startCounter = ReadCounter();
    m_startTicks = ReadTicks();
    m_previousAdvance = 0;
}

// Corrects the counter, then converts it. With f = 1000000, a counter advance of 5000000 against
// 1000 ms of ticks gives a drift of 4000 ms and an adjust of 4000000; if the previous reading was
// 900000, the advance is 4100000, so the full adjust is taken and the result is 1000000 µs.
std::int64_t CProfilerTimer::Elapsed()
{
    const std::int64_t f = m_frequency;
    std::int64_t ticks = ReadCounter() - m_startCounter;
    const std::int64_t counterMs = (ticks / f) * 1000 + ((ticks % f) * 1000) / f;
    const std::uint32_t now = ReadTicks();
    if (now < m_startTicks)
        m_startTicks = now; // the tick count wrapped
    const std::int64_t drift = counterMs - std::int64_t(now - m_startTicks);
    if (drift > 100 || drift < -100) {
        // The counter leapt: discount the leap, never by more than it advanced since the
        // previous reading.
        const std::int64_t adjust = drift * f / 1000;
        const std::int64_t advance = ticks - m_previousAdvance;
        const std::int64_t step = adjust < advance ? adjust : advance;
        // Moving the start makes the correction last: later readings are measured from the shifted
        // start and don't meet the same leap again.
        m_startCounter += step;
        ticks -= step;
    }
    m_previousAdvance = ticks;
    // Whole seconds and the remainder are scaled apart; ticks * 1000000 in one product would
    // overflow 64 bits after about 2.5 hours at a nanosecond counter.
    return (ticks / f) * 1000000 + ((ticks % f) * 1000000) / f;
}

CProfiler::CProfiler(CProfilerClock clock) : m_timer(std::move(clock)) {}

CProfiler::~CProfiler()
{
    Reset();
}

std::uint32_t CProfiler::Start()
{
    if (m_started)
        Reset();
    m_timer.Restart();
    m_startTime = m_timer.Elapsed();
    m_started = true;
    return static_cast<std::uint32_t>(m_startTime);
}

CProfilerSection* CProfiler::BeginSection()
{
    const std::int64_t now = m_timer.Elapsed();
    if (!m_started)
        return nullptr;
    auto section = std::make_unique<CProfilerSection>();
    section->start = now;
    // The vector holds pointers, so a section handed out earlier keeps its address when the vector
    // grows; it dies in Reset, which Start also calls on a running measurement.
    m_sections.push_back(std::move(section));
    return m_sections.back().get();
}

std::uint32_t CProfiler::EndSection()
{
    const std::int64_t now = m_timer.Elapsed();
    if (!m_started || m_sections.empty())
        return static_cast<std::uint32_t>(now);
    CProfilerSection& last = *m_sections.back();
    const std::int64_t spent = now - last.start;
    last.accumulated += spent;
    return static_cast<std::uint32_t>(spent);
}

std::uint32_t CProfiler::Stop()
{
    const std::int64_t now = m_timer.Elapsed();
    if (!m_started)
        return static_cast<std::uint32_t>(now);
    // The profiler stays started, so a later Stop takes a new total from the same start.
    m_total = now - m_startTime;
    return static_cast<std::uint32_t>(m_total);
}

double CProfiler::GetTotal(int unit) const
{
    return ScaleDuration(m_total, m_total, unit);
}

CProfilerSection* CProfiler::GetSection(std::size_t index) const
{
    return index < m_sections.size() ? m_sections[index].get() : nullptr;
}

std::map<QString, std::unique_ptr<CProfilerEntry>>* CProfiler::GetSectionTable(std::size_t index) const
{
    CProfilerSection* section = GetSection(index);
    return section ? &section->statistics : nullptr;
}

void CProfiler::Reset()
{
    for (auto& section : m_sections)
        section.reset();
    m_sections.clear();
    m_started = false;
    m_startTime = 0;
    m_total = 0;
}

double ScaleDuration(std::int64_t microseconds, std::int64_t reference, int unit)
{
    double r = 0;
    switch (unit) {
    case 0: r = double(microseconds) * 1e-6; break;
    case 1: r = double(microseconds) * 0.001; break;
    case 2: r = double(microseconds); break;
    case 3: r = reference == 0 ? 0 : double(microseconds) * 100.0 / double(reference); break;
    default: return 0;
    }
    return r < 0 ? 0 : r;
}
