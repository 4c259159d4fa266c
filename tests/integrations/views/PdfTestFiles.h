#pragma once

// Hand-made PDF files for the PDF tests (the bytes as a damaged or hostile file has them), a
// watchdog that ends a test program whose step hangs, and readings of rendered pages.

#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pdftestfiles {

// Ends the test program when a step outlasts its limit, so a hang fails the run instead of
// blocking it.
class CHangGuard
{
public:
    CHangGuard(std::string step, std::chrono::seconds limit)
        : m_watch([this, step = std::move(step), limit] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_ended.wait_for(lock, limit, [this] { return m_done; })) {
                  std::fprintf(stderr, "HANG: %s did not end within %lld s\n", step.c_str(),
                               static_cast<long long>(limit.count()));
                  std::fflush(stderr);
                  std::_Exit(3);
              }
          })
    {
    }
    ~CHangGuard()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_ended.notify_all();
        m_watch.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_watch;
};

inline constexpr std::chrono::seconds kRowLimit{60};

inline QByteArray Stream(const QByteArray& dictionary, const QByteArray& data)
{
    return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

enum class EXref
{
    Table,                  // a cross-reference table and trailer, as most writers make them
    WrongStartxref,         // the same, startxref pointing to a wrong place (readers rebuild the table)
    StreamAndWrongStartxref // a cross-reference stream in place of the trailer, startxref wrong: only a
                            // reader that takes the stream for the trailer repairs it (the engine does,
                            // qpdf does not)
};

// A PDF of the objects (numbered from 1; object 1 the catalogue) with its cross-reference.
inline QByteArray MakePdf(const std::vector<QByteArray>& objects, EXref xrefKind = EXref::Table)
{
    QByteArray out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<qsizetype> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += QByteArray::number(qlonglong(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    if (xrefKind == EXref::StreamAndWrongStartxref) {
        // Entries of 1 + 4 + 2 bytes: type, offset, generation; the stream is the last object.
        const QByteArray size = QByteArray::number(qlonglong(objects.size() + 2));
        offsets.push_back(xref);
        QByteArray entries("\x00\x00\x00\x00\x00\xFF\xFF", 7);
        for (qsizetype offset : offsets) {
            entries += '\x01';
            for (int shift = 24; shift >= 0; shift -= 8)
                entries += char((offset >> shift) & 0xFF);
            entries += QByteArray(2, '\0');
        }
        out += QByteArray::number(qlonglong(objects.size() + 1));
        out += " 0 obj\n" +
               Stream("/Type /XRef /Size " + size + " /W [1 4 2] /Root 1 0 R", entries) + "\nendobj\n";
    } else {
        const QByteArray size = QByteArray::number(qlonglong(objects.size() + 1));
        out += "xref\n0 " + size + "\n0000000000 65535 f \n";
        for (qsizetype offset : offsets)
            out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        out += "trailer\n<< /Size " + size + " /Root 1 0 R >>\n";
    }
    out += "startxref\n" + QByteArray::number(xrefKind == EXref::Table ? xref : xref / 2 + 3) + "\n%%EOF\n";
    return out;
}

// A page of 200 × 200 points with a black square in its middle (object number given).
inline QByteArray Page(int parent, int contents)
{
    return "<< /Type /Page /Parent " + QByteArray::number(parent) + " 0 R /MediaBox [0 0 200 200] /Contents " +
           QByteArray::number(contents) + " 0 R >>";
}
inline const QByteArray kSquare = Stream({}, "0 g 50 50 100 100 re f");

// Objects 1–4: catalogue, the /Pages node (kids given), a page and its content.
inline std::vector<QByteArray> OnePage(const QByteArray& kids, int count = 1)
{
    return {"<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>", Page(2, 4), kSquare};
}

// A /Pages chain of the given depth with the page at its end.
inline QByteArray DeepChain(int depth)
{
    std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
    // Nodes 2 … depth+1; the page and its content after them.
    const int page = depth + 2;
    for (int i = 0; i < depth; ++i) {
        const int self = i + 2;
        const int kid = i + 1 < depth ? self + 1 : page;
        objects.push_back("<< /Type /Pages /Kids [" + QByteArray::number(kid) + " 0 R] /Count 1" +
                          (i > 0 ? " /Parent " + QByteArray::number(self - 1) + " 0 R" : QByteArray()) + " >>");
    }
    objects.push_back(Page(depth + 1, page + 1));
    objects.push_back(kSquare);
    return MakePdf(objects);
}

// Dark pixels (the black square) on the picture.
inline int DarkPixels(const QImage& picture)
{
    int dark = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 64)
                ++dark;
    return dark;
}

// The black bars down the middle of a page's upper half: on the tests' written pages, as many as
// the page's number.
inline int Bars(const QImage& page)
{
    int bars = 0;
    bool dark = false;
    for (int y = 0; y < page.height() / 2; ++y) {
        const bool now = qGray(page.pixel(page.width() / 2, y)) < 128;
        if (now && !dark)
            ++bars;
        dark = now;
    }
    return bars;
}

inline QImage OnWhite(const QImage& rendered)
{
    QImage flat(rendered.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, rendered);
    return flat;
}

} // namespace pdftestfiles
