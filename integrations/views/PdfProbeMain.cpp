// quillon-pdfprobe: loads one PDF file with the PDF engine and prints "<error> <pages>" (the
// engine's error code and page count), followed by the pages (from 1) the engine cannot read. The program runs it for files qpdf cannot read, in a
// process of its own, so that a load the engine never ends is stopped by a time limit. The
// password comes on standard input.

#include <QCoreApplication>
#include <QFile>
#include <QPdfDocument>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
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
