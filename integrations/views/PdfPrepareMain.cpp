// quillon-pdfprepare FILE COPY LIMIT-MS PARENT-PID MARK-BUDGET MARK-LIMIT-MS: the qpdf stage of
// preparing a user's PDF (pdfstage::Run) in a process of its own, so that the program can end it at
// once on a cancel, at its time limit or past its memory budget (qpdf's walks over what it holds in
// memory cannot be stopped from inside). FILE is read (the program passes "/proc/self/fd/N" of the
// descriptor it keeps open), the drawable copy is written to COPY (in the program's private folder).
// The password comes on standard input. Standard output carries "progress N" lines and, last, the
// stage's answer line. The program keeps the time limit itself too, and ends with the program that
// started it (PARENT-PID).

#include "integrations/views/PdfHelperStart.h"
#include "integrations/views/PdfPrepareStage.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    using pdfhelper::CommandNumber;
    if (argc != 7)
        return 2;
    if (!pdfhelper::TieToParent(CommandNumber(argv[4])))
        return 3;
    pdfhelper::KeepTimeLimit(CommandNumber(argv[3]));

    QCoreApplication app(argc, argv);
    QFile input;
    QByteArray password;
    if (input.open(stdin, QIODevice::ReadOnly))
        password = input.readAll();
    pdfstage::SOptions options;
    options.markBudget = int(std::max(0L, CommandNumber(argv[5])));
    options.markTimeLimitMs = int(std::max(0L, CommandNumber(argv[6])));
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
