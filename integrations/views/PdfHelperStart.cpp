#include "integrations/views/PdfHelperStart.h"

#include <csignal>
#include <cstdlib>

#include <sys/prctl.h>
#include <sys/time.h>
#include <unistd.h>

namespace pdfhelper {

long CommandNumber(const char* text)
{
    if (!text)
        return -1;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end && end != text && *end == '\0' && value >= 0 ? value : -1;
}

bool TieToParent(long parent)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that ended before the line above took effect has handed this process on to another.
    return parent > 0 && ::getppid() == pid_t(parent);
}

void KeepTimeLimit(long limitMs)
{
    if (limitMs <= 0)
        return;
    std::signal(SIGALRM, SIG_DFL);
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    ::sigprocmask(SIG_UNBLOCK, &alarm, nullptr);
    itimerval limit{};
    limit.it_value.tv_sec = limitMs / 1000;
    limit.it_value.tv_usec = (limitMs % 1000) * 1000;
    ::setitimer(ITIMER_REAL, &limit, nullptr);
}

} // namespace pdfhelper
