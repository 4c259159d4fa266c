#pragma once

// What bounds the work on a user's PDF: the caller's cancel and one deadline that every step of a
// preparation takes from (the drawing of the form's fields, the flattening of the marks), so that
// one open never spends more than the one limit. The steps poll it inside each field and stream,
// not only between them. Callable on any thread.

#include <QDeadlineTimer>

#include <functional>
#include <utility>

class CPdfWorkBudget
{
public:
    // No cancel and no deadline.
    CPdfWorkBudget() = default;
    // cancelled (may be empty) is polled; timeLimitMs of 0 or less: no deadline.
    CPdfWorkBudget(std::function<bool()> cancelled, int timeLimitMs)
        : m_cancelled(std::move(cancelled)),
          m_deadline(timeLimitMs > 0 ? QDeadlineTimer(timeLimitMs) : QDeadlineTimer(QDeadlineTimer::Forever))
    {
    }

    // The caller asked to stop.
    bool Cancelled() const { return m_cancelled && m_cancelled(); }
    // The deadline has passed.
    bool Expired() const { return m_deadline.hasExpired(); }
    // Either: the work stops here.
    bool Spent() const { return Expired() || Cancelled(); }

private:
    std::function<bool()> m_cancelled;
    QDeadlineTimer m_deadline{QDeadlineTimer::Forever};
};
