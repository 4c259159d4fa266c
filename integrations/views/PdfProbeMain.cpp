// quillon-pdfprobe FILE [LIMIT-MS [PARENT-PID]]: loads one PDF file with the PDF engine and prints
// "<error> <pages>" (the engine's error code and page count), followed by the pages (from 1) the
// engine cannot read. The program runs it for files qpdf cannot read, in a process of its own, so
// that a load the engine never ends is stopped by a time limit. The password comes on standard
// input. The probe keeps the time limit itself too (LIMIT-MS, else 10 s), and it ends with the
// program that started it (PARENT-PID): a program killed meanwhile leaves no probe spinning.

#include "integrations/views/PdfHelperStart.h"

#include <QCoreApplication>
#include <QFile>
#include <QPdfDocument>

#include <cstdio>

namespace {

constexpr long kDefaultLimitMs = 10000;

} // namespace

int main(int argc, char** argv)
{
    using pdfhelper::CommandNumber;
    if (argc < 2 || argc > 4)
        return 2;
    const bool tied = pdfhelper::TieToParent(argc == 4 ? CommandNumber(argv[3]) : -1);
    if (argc == 4 && !tied)
        return 3;
    const long limitMs = argc >= 3 && CommandNumber(argv[2]) > 0 ? CommandNumber(argv[2]) : kDefaultLimitMs;
    pdfhelper::KeepTimeLimit(limitMs);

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
