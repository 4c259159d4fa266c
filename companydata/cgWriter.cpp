#include "companydata/cgWriter.h"

#include "companydata/cgReader.h"
#include "companydata/cgTag.h"
#include "core/GeneralHelpers.h"
#include "core/KestrinFileSystem/CTargetFile.h"
#include "core/XMLEntity.h"

#include <QFileInfo>
#include <QTextStream>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tamrel {

namespace {

// The entity set of the company-data file: the five XML entities of the default set, plus
// numeric references for the line-break characters and TAB. The application's own set writes
// line breaks as "&cr;"/"&lf;", which only our parser knows; the file is read later by standard
// parsers (the form document's checker among them), so it must stay well-formed, and numeric
// references keep the line breaks that the default set would turn into spaces or drop.
const XMLEntity& WriterEntity()
{
    static const XMLEntity entity = [] {
        XMLEntity e;
        e.AddEntity(u'\r', u"&#13;"_s);
        e.AddEntity(u'\n', u"&#10;"_s);
        e.AddEntity(u'\t', u"&#9;"_s);
        return e;
    }();
    return entity;
}

} // namespace

QString EncodeCompanyDataText(QStringView text)
{
    QString out;
    if (WriterEntity().Encode(text, out) != 0)
        out.clear();
    return out;
}

QString CompanyDataDocumentText(const cgTag& root)
{
    QString text;
    QTextStream stream(&text);
    root.WriteDocument(stream, QString());
    stream.flush();
    return text;
}

bool WriteCompanyDataFile(const cgTag& root, const QString& path, QString& error)
{
    error.clear();
    QString text = CompanyDataDocumentText(root);
    // Values never hold a raw line break (they are written as references), so every LF here
    // ends a line; the file's lines end in CR LF.
    text.replace(u'\n', u"\r\n"_s);
    const QByteArray bytes = text.toUtf8();

    // A temporary file beside the target renamed over it when complete: a failed write leaves an
    // earlier file as it was, and a link at the name is never written through.
    QString reason;
    if (WriteFileSafely(path, bytes, reason))
        return true;
    error = reason == LinkRefusedMessage()
                ? reason
                : u"A cégadat-fájl mentése nem sikerült: %1 (%2)"_s.arg(QFileInfo(path).fileName(), reason);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Amounts in words

void cgItem::NumberToHungarianWords(double amount)
{
    // Whole amounts are written without decimals, others to two decimals (half up); the words
    // come from the program's one number-to-words routine.
    const int decimals = std::isfinite(amount) && amount != std::trunc(amount) ? 2 : 0;
    QString text;
    NumberToWords(amount, decimals, text);
    SetValue(text, true);
}

void cgItem::SetNumberInWords(const QString& text)
{
    NumberToHungarianWords(ReadServiceNumber(text));
}

void cgItem::SetProductInWords(const QString& text1, const QString& text2)
{
    NumberToHungarianWords(ReadServiceNumber(text1) * ReadServiceNumber(text2));
}

} // namespace tamrel
