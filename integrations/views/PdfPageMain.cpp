// quillon-pdfpage FILE PAGE WIDTH HEIGHT PARENT-PID: draws one page (from 0) of a drawable copy with
// the PDF engine, in a process of its own, so that the program can end a page's drawing at once
// (the engine cannot be stopped inside a page): on "Mégse", past its memory budget and when the
// program ends. FILE is read (the program passes "/proc/self/fd/N" of the descriptor it keeps open
// and lets this process inherit). The password comes on standard input. Standard output carries
// "top T" (the top of the page's first text in points from the page's top edge, -1 for none), then,
// where WIDTH and HEIGHT are above 0, "image W H BYTES-PER-LINE FORMAT" and the picture's bytes,
// else "error" where the page could not be drawn. It ends with the program that started it
// (PARENT-PID).

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPdfDocument>
#include <QPdfSelection>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

// A number of the command line; -1 where it is none.
long Number(const char* text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end && end != text && *end == '\0' && value >= 0 ? value : -1;
}

// Writes all of the bytes to standard output; false when the reader went.
bool WriteAll(const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, size_t(size));
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

bool WriteLine(const QByteArray& line) { return WriteAll(line.constData(), line.size()); }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6)
        return 2;
    // Killed when the thread that started it ends (the program, however it ends). A parent that
    // ended before this took effect has handed it on to another: then it ends at once.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != pid_t(Number(argv[5])))
        return 3;
    const long page = Number(argv[2]);
    const long width = Number(argv[3]);
    const long height = Number(argv[4]);
    if (page < 0 || width < 0 || height < 0)
        return 2;
    // A reader that went (the program stopped the drawing) ends the writing, not this process.
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    QFile input;
    QByteArray password;
    if (input.open(stdin, QIODevice::ReadOnly))
        password = input.readAll();
    QPdfDocument pdf;
    if (!password.isEmpty())
        pdf.setPassword(QString::fromUtf8(password));
    if (pdf.load(QFile::decodeName(argv[1])) != QPdfDocument::Error::None || page >= pdf.pageCount()) {
        WriteLine("error\n");
        std::_Exit(1);
    }
    const QPdfSelection text = pdf.getAllText(int(page));
    const double top = text.isValid() && !text.text().trimmed().isEmpty() ? text.boundingRectangle().top() : -1;
    if (!WriteLine("top " + QByteArray::number(top, 'g', 17) + '\n'))
        std::_Exit(1);
    if (width > 0 && height > 0) {
        const QImage image = pdf.render(int(page), QSize(int(width), int(height)));
        if (image.isNull()) {
            WriteLine("error\n");
            std::_Exit(1);
        }
        const QByteArray head = "image " + QByteArray::number(image.width()) + ' ' +
                                QByteArray::number(image.height()) + ' ' +
                                QByteArray::number(image.bytesPerLine()) + ' ' +
                                QByteArray::number(int(image.format())) + '\n';
        if (!WriteLine(head) || !WriteAll(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()))
            std::_Exit(1);
    }
    // The engine's page is not taken apart piece by piece: the process ends here.
    std::_Exit(0);
}
