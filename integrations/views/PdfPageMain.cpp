// quillon-pdfpage FILE PARENT-PID: draws pages of a drawable copy with the PDF engine, in a process
// of its own, so that the program can end a page's drawing at once (the engine cannot be stopped
// inside a page): on "Mégse", past its memory budget and when the program ends. FILE is read (the
// program passes "/proc/self/fd/N" of the descriptor it keeps open and lets this process inherit).
// Standard input carries the password's UTF-8 bytes in hexadecimal on the first line, then one
// request a line, "PAGE WIDTH HEIGHT" (the page from 0, the picture's size; 0 0 for the text alone).
// Each is answered on standard output with "top T" (the top of the page's first text in points from
// the page's top edge, -1 for none) and, where a picture was asked, "image W H BYTES-PER-LINE FORMAT"
// and the picture's bytes; "error" where the page cannot be read or drawn. It ends at the end of its
// input, and with the program that started it (PARENT-PID).

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPdfDocument>
#include <QPdfSelection>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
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
    if (argc != 3)
        return 2;
    // Killed when the thread that started it ends (the program, however it ends). A parent that
    // ended before this took effect has handed it on to another: then it ends at once.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != pid_t(Number(argv[2])))
        return 3;
    // A reader that went (the program stopped the drawing) ends the writing, not this process.
    std::signal(SIGPIPE, SIG_IGN);
    // A page's picture is megabytes: a larger pipe passes it in fewer pieces (the system's limit
    // for an ordinary user is 1 MB; where it refuses, the pipe stays as it is).
    ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1024 * 1024);

    QCoreApplication app(argc, argv);
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 2;
    const QByteArray password = QByteArray::fromHex(input.readLine().trimmed());
    QPdfDocument pdf;
    if (!password.isEmpty())
        pdf.setPassword(QString::fromUtf8(password));
    const bool loaded = pdf.load(QFile::decodeName(argv[1])) == QPdfDocument::Error::None;
    for (;;) {
        const QByteArray request = input.readLine();
        if (request.isEmpty())
            break;
        const QList<QByteArray> words = request.trimmed().split(' ');
        const long page = words.size() == 3 ? Number(words[0].constData()) : -1;
        const long width = words.size() == 3 ? Number(words[1].constData()) : -1;
        const long height = words.size() == 3 ? Number(words[2].constData()) : -1;
        if (!loaded || page < 0 || width < 0 || height < 0 || page >= pdf.pageCount()) {
            if (!WriteLine("error\n"))
                break;
            continue;
        }
        const QPdfSelection text = pdf.getAllText(int(page));
        const double top =
            text.isValid() && !text.text().trimmed().isEmpty() ? text.boundingRectangle().top() : -1;
        if (width == 0 || height == 0) {
            if (!WriteLine("top " + QByteArray::number(top, 'g', 17) + '\n'))
                break;
            continue;
        }
        const QImage image = pdf.render(int(page), QSize(int(width), int(height)));
        if (image.isNull()) {
            if (!WriteLine("error\n"))
                break;
            continue;
        }
        const QByteArray head = "top " + QByteArray::number(top, 'g', 17) + "\nimage " +
                                QByteArray::number(image.width()) + ' ' + QByteArray::number(image.height()) + ' ' +
                                QByteArray::number(image.bytesPerLine()) + ' ' +
                                QByteArray::number(int(image.format())) + '\n';
        if (!WriteLine(head) || !WriteAll(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()))
            break;
    }
    // The engine's document is not taken apart piece by piece: the process ends here.
    std::_Exit(0);
}
