#pragma once

// PDF files whose reading qpdf cannot stop from inside, for the tests and the benchmark of the
// preparation's own process: a 20 KB file holding 10 million integers in an object stream (in an
// object only qpdf reads, or in the page's own dictionary, which the engine reads too), and a large
// one-page file whose startxref points to a wrong place (qpdf rebuilds its cross-reference by
// reading it all).

#include "tests/integrations/views/PdfTestFiles.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <vector>

namespace pdfhostilefiles {

using pdftestfiles::kSquare;
using pdftestfiles::Page;
using pdftestfiles::Stream;

// A file of the plain objects (numbered 1, 2, …; an empty body leaves its number to the packed
// one) and the packed object (its body) in an object stream under a cross-reference stream.
inline QByteArray WithPackedObjects(const std::vector<QByteArray>& plain, int packedNumber, const QByteArray& packed)
{
    QByteArray out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    const int streamNumber = int(plain.size()) + 1;
    const int xrefNumber = streamNumber + 1;
    std::vector<qsizetype> offsets(std::size_t(xrefNumber + 1), 0);
    const auto add = [&](int number, const QByteArray& body) {
        offsets[std::size_t(number)] = out.size();
        out += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    for (std::size_t i = 0; i < plain.size(); ++i)
        if (int(i) + 1 != packedNumber)
            add(int(i) + 1, plain[i]);
    const QByteArray head = QByteArray::number(packedNumber) + " 0 ";
    const QByteArray deflated = qCompress(head + packed, 9).mid(4); // a zlib stream, as /FlateDecode reads
    add(streamNumber,
        Stream("/Type /ObjStm /N 1 /First " + QByteArray::number(head.size()) + " /Filter /FlateDecode", deflated));
    const qsizetype xref = out.size();
    offsets[std::size_t(xrefNumber)] = xref;
    const auto entry = [](int type, qsizetype field2, int field3) {
        QByteArray bytes(1, char(type));
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += char((field2 >> shift) & 0xFF);
        bytes += char((field3 >> 8) & 0xFF);
        bytes += char(field3 & 0xFF);
        return bytes;
    };
    QByteArray entries = entry(0, 0, 0xFFFF);
    for (int number = 1; number <= xrefNumber; ++number)
        entries += number == packedNumber ? entry(2, streamNumber, 0) : entry(1, offsets[std::size_t(number)], 0);
    out += QByteArray::number(xrefNumber) + " 0 obj\n" +
           Stream("/Type /XRef /Size " + QByteArray::number(xrefNumber + 1) + " /W [1 4 2] /Root 1 0 R", entries) +
           "\nendobj\n";
    out += "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// One page, and object 5 (the catalogue's /Extra, so a writer copies it) packed in an object
// stream (object 6) under a cross-reference stream (object 7).
inline QByteArray WithPackedObject(const QByteArray& packed)
{
    return WithPackedObjects({"<< /Type /Catalog /Pages 2 0 R /Extra 5 0 R >>",
                              "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", Page(2, 4), kSquare, {}},
                             5, packed);
}

// An array of count integers, as a PDF writes it ("[0 0 … 0]").
inline QByteArray Integers(int count)
{
    QByteArray array;
    array.reserve(qsizetype(count) * 2 + 2);
    array += '[';
    for (int i = 0; i < count; ++i)
        array += "0 ";
    array += ']';
    return array;
}

// One page whose own dictionary (packed in an object stream) holds an array of 10 million
// integers: every reader that looks at the page, the engine too, reads the array.
inline QByteArray PageOfTenMillionIntegers()
{
    return WithPackedObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", {},
                              kSquare},
                             3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Extra " +
                                    Integers(10'000'000) + " >>");
}

// An array of 10 million integers: about 20 KB on disk, gigabytes in qpdf's memory.
inline QByteArray TenMillionIntegers()
{
    return WithPackedObject(Integers(10'000'000));
}

// Writes to path a one-page file of about megabytes MB (its content stream of short lines, written
// in pieces) whose startxref points to a wrong place. False when it could not be written.
inline bool WriteLargeWithWrongStartxref(const QString& path, qint64 megabytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    std::vector<qint64> offsets;
    bool ok = file.write("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n") > 0;
    const auto add = [&](const QByteArray& body) {
        offsets.push_back(file.pos());
        ok = ok && file.write(QByteArray::number(qlonglong(offsets.size())) + " 0 obj\n" + body + "\nendobj\n") > 0;
    };
    add("<< /Type /Catalog /Pages 2 0 R >>");
    add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    add(Page(2, 4));
    const QByteArray line = "1 0 0 1 0 0 cm\n";
    QByteArray piece;
    while (piece.size() < (1 << 20))
        piece += line;
    const QByteArray square = "0 g 50 50 100 100 re f";
    const qint64 length = megabytes * piece.size() + square.size();
    offsets.push_back(file.pos());
    ok = ok && file.write("4 0 obj\n<< /Length " + QByteArray::number(length) + " >>\nstream\n") > 0;
    for (qint64 i = 0; ok && i < megabytes; ++i)
        ok = file.write(piece) == piece.size();
    ok = ok && file.write(square + "\nendstream\nendobj\n") > 0;
    const qint64 xref = file.pos();
    QByteArray table = "xref\n0 5\n0000000000 65535 f \n";
    for (qint64 offset : offsets)
        table += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    table += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref / 2 + 3) + "\n%%EOF\n";
    ok = ok && file.write(table) == table.size();
    return ok && file.flush();
}

} // namespace pdfhostilefiles
