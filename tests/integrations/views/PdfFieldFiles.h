#pragma once

// Hand-made PDF forms whose fields are hostile to the program that draws them: a text field whose
// existing drawing inflates to a gigabyte, a list box with tens of thousands of options and
// values, a font with a /Differences of millions of entries, an option of millions of letters, a
// /DA of megabytes. Each file is small; shared by the tests and the benchmarks.

#include "tests/integrations/views/PdfTestFiles.h"

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>

#include <QByteArray>

#include <algorithm>
#include <memory>
#include <vector>

namespace pdffieldfiles {

// The field's box on its page of 400 × 300 points.
inline constexpr int kFieldLeft = 20;
inline constexpr int kFieldBottom = 20;
inline constexpr int kFieldRight = 380;
inline constexpr int kFieldTop = 280;

// bytes zero bytes compressed with zlib (made in pieces: never whole in memory).
inline QByteArray DeflatedZeros(qint64 bytes)
{
    Pl_Buffer out("deflated");
    Pl_Flate deflate("deflate", &out, Pl_Flate::a_deflate);
    const std::vector<unsigned char> piece(1 << 20, 0);
    for (qint64 left = bytes; left > 0; left -= qint64(piece.size()))
        deflate.write(piece.data(), size_t(std::min<qint64>(left, qint64(piece.size()))));
    deflate.finish();
    std::unique_ptr<Buffer> buffer(out.getBuffer());
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

// A gibibyte of zeros compressed (about a megabyte), made once per program.
inline const QByteArray& DeflatedGiB()
{
    static const QByteArray deflated = DeflatedZeros(qint64(1) << 30);
    return deflated;
}

// A form of one page with one field (object 3) of the given keys (besides its type, box, page and
// font), and the objects after it (from 5).
inline QByteArray OneFieldForm(const QByteArray& fieldKeys, const std::vector<QByteArray>& more = {})
{
    const QByteArray rect = "[" + QByteArray::number(kFieldLeft) + " " + QByteArray::number(kFieldBottom) + " " +
                            QByteArray::number(kFieldRight) + " " + QByteArray::number(kFieldTop) + "]";
    std::vector<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [3 0 R] /DA (/Helv 12 Tf 0 g) >> >>",
        "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
        "<< /Type /Annot /Subtype /Widget /F 4 /P 4 0 R /Rect " + rect + " /DA (/Helv 12 Tf 0 g) " + fieldKeys +
            " >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Annots [3 0 R] >>"};
    objects.insert(objects.end(), more.begin(), more.end());
    return pdftestfiles::MakePdf(objects);
}

// A text field holding "Érték" whose existing drawing (object 5) is a Flate stream that inflates
// to inflated zero bytes (1 GiB: a file of about a megabyte).
inline QByteArray HugeDrawingField(qint64 inflated = qint64(1) << 30)
{
    const QByteArray data = inflated == (qint64(1) << 30) ? DeflatedGiB() : DeflatedZeros(inflated);
    return OneFieldForm("/FT /Tx /T (nev) /V <FEFF00C9007200740065006B> /AP << /N 5 0 R >>",
                        {pdftestfiles::Stream("/Type /XObject /Subtype /Form /BBox [0 0 360 260] /Filter /FlateDecode",
                                              data)});
}

// A list box with options options ("Opció 0" …) and values values, of which every thousandth
// names an option (the others name none); no drawing, so it is drawn.
inline QByteArray ManyOptionsField(int options, int values)
{
    QByteArray opt;
    for (int i = 0; i < options; ++i)
        opt += "(Opcio " + QByteArray::number(i) + ")";
    QByteArray value;
    for (int i = 0; i < values; ++i)
        value += i % 1000 == 0 ? "(Opcio " + QByteArray::number(i) + ")" : "(Ertek " + QByteArray::number(i) + ")";
    return OneFieldForm("/FT /Ch /T (lista) /Opt [" + opt + "] /V [" + value + "]");
}

// A text field holding "Érték" whose drawing selects, tfs times, a font whose /Differences array
// holds pairs code-name pairs (the drawing shows "x", so it is drawn anew).
inline QByteArray LongDifferencesField(int pairs, int tfs)
{
    QByteArray differences = "[";
    for (int i = 0; i < pairs; ++i)
        differences += "0 /a ";
    QByteArray content = "BT ";
    for (int i = 0; i < tfs; ++i)
        content += "/F1 12 Tf (x) Tj ";
    return OneFieldForm("/FT /Tx /T (nev) /V <FEFF00C9007200740065006B> /AP << /N 5 0 R >>",
                        {pdftestfiles::Stream("/Type /XObject /Subtype /Form /BBox [0 0 360 260] /Resources "
                                              "<< /Font << /F1 6 0 R >> >>",
                                              content + "ET"),
                         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences 7 0 R >> >>",
                         differences + "]"});
}

// A list box whose one option is letters letters long, selected.
inline QByteArray LongOptionField(int letters)
{
    return OneFieldForm("/FT /Ch /T (lista) /Opt [(" + QByteArray(letters, 'A') + ")] /V (" +
                        QByteArray(letters, 'A') + ")");
}

// A text field holding "Érték" whose /DA holds operands operands before its font.
inline QByteArray LongDaField(int operands)
{
    QByteArray da;
    for (int i = 0; i < operands; ++i)
        da += "0 ";
    // The field's own /DA comes after the one OneFieldForm gives it, and so is the one read.
    return OneFieldForm("/FT /Tx /T (nev) /V <FEFF00C9007200740065006B> /DA (" + da + "/Helv 12 Tf 0 g)");
}

} // namespace pdffieldfiles
