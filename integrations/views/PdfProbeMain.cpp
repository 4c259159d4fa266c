// quillon-pdfprobe FILE [LIMIT-MS [PARENT-PID]]: loads one PDF file with the PDF engine and prints
// "<error> <pages>" (the engine's error code and page count), followed by the pages (from 1) the
// engine cannot read. The program runs it for files qpdf cannot read, in a process of its own, so
// that a load the engine never ends is stopped by a time limit. The password comes on standard
// input. The probe keeps the time limit itself too (LIMIT-MS, else 10 s), and it ends with the
// program that started it (PARENT-PID): a program killed meanwhile leaves no probe spinning.

#include <QCoreApplication>
#include <QFile>
#include <QPdfDocument>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <sys/prctl.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

constexpr long kDefaultLimitMs = 10000;

// A number of the command line; 0 where it is none.
long Number(const char* text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end && *end == '\0' && value > 0 ? value : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4)
        return 2;
    // Killed when the thread that started it ends (the program, however it ends). A parent that
    // ended before this took effect has handed the probe on to another: then it ends at once.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc == 4 && ::getppid() != pid_t(Number(argv[3])))
        return 3;
    // The time limit, kept by the probe itself: SIGALRM ends it wherever the engine spins.
    const long limitMs = argc >= 3 && Number(argv[2]) > 0 ? Number(argv[2]) : kDefaultLimitMs;
    std::signal(SIGALRM, SIG_DFL);
    // A mask inherited from whoever started the program must not hold the limit off.
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    ::sigprocmask(SIG_UNBLOCK, &alarm, nullptr);
    itimerval limit{};
    limit.it_value.tv_sec = limitMs / 1000;
    limit.it_value.tv_usec = (limitMs % 1000) * 1000;
    ::setitimer(ITIMER_REAL, &limit, nullptr);

    QCoreApplication app(argc, argv);
    QFile input;
    QByteArray password;
    if (input.open(stdin, QIODevice::ReadOnly))
        password = input.readAll();
    QPdfDocument pdf;
    if (!password.isEmpty())
        pdf.setPassword(QString::fromUtf8(password));
    const QPdfDocument::Error error = pdf.load(QFile::decodeName(argv[1]));
    const int pages = error == QPdfDocument::Error::None ? pdf.pageCount() : 0;
    std::printf("%d %d", int(error), pages);
    // The engine counts the pages its page tree announces; a page it cannot read has no size.
    for (int page = 0; page < pages; ++page) {
        const QSizeF size = pdf.pagePointSize(page);
        if (!(size.width() > 0 && size.height() > 0))
            std::printf(" %d", page + 1);
    }
    std::printf("\n");
    std::fflush(stdout);
    return 0;
}
