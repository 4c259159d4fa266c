// quillon-pdfprepare FILE COPY LIMIT-MS PARENT-PID MARK-BUDGET MARK-LIMIT-MS: the qpdf stage of
// preparing a user's PDF (pdfstage::Run) in a process of its own, so that the program can end it at
// once on a cancel, at its time limit or past its memory budget (qpdf's walks over what it holds in
// memory cannot be stopped from inside). FILE is read (the program passes "/proc/self/fd/N" of the
// descriptor it keeps open), the drawable copy is written to COPY (in the program's private folder).
// The password comes on standard input. Standard output carries "progress N" lines and, last, the
// stage's answer line. The program keeps the time limit itself too, and ends with the program that
// started it (PARENT-PID).

#include "integrations/views/PdfPrepareStage.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <sys/prctl.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// A number of the command line; -1 where it is none.
long Number(const char* text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end && end != text && *end == '\0' && value >= 0 ? value : -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 7)
        return 2;
    // Killed when the thread that started it ends (the program, however it ends). A parent that
    // ended before this took effect has handed it on to another: then it ends at once.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != pid_t(Number(argv[4])))
        return 3;
    const long limitMs = Number(argv[3]);
    if (limitMs > 0) {
        // The time limit, kept by the process itself: SIGALRM ends it wherever qpdf spins, also
        // where a mask inherited from whoever started the program would hold it off.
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

    QCoreApplication app(argc, argv);
    QFile input;
    QByteArray password;
    if (input.open(stdin, QIODevice::ReadOnly))
        password = input.readAll();
    pdfstage::SOptions options;
    options.markBudget = int(std::max(0L, Number(argv[5])));
    options.markTimeLimitMs = int(std::max(0L, Number(argv[6])));
    int reported = -1;
    options.progress = [&reported](int percent) {
        if (percent == reported)
            return;
        reported = percent;
        std::printf("progress %d\n", percent);
        std::fflush(stdout);
    };
    const pdfstage::SAnswer answer = pdfstage::Run(QFile::decodeName(argv[1]), QString::fromUtf8(password),
                                                   QFile::decodeName(argv[2]), options);
    std::printf("%s\n", pdfstage::WriteAnswer(answer).constData());
    std::fflush(stdout);
    // qpdf's objects are not freed one by one: the process ends here.
    std::_Exit(0);
}
