#pragma once
// Helpers of the company-data XML tests: answers built around a few section elements, and
// reading them into a fresh tree.

#include "companydata/cgNyomtatvany.h"
#include "companydata/cgReader.h"
#include "companydata/cgWriter.h"

#include <QString>

namespace xmltest {

// A complete company-extract answer around the given "ns1:Rovatok" content.
inline QString Answer(const QString& rovatok, const QString& number = QStringLiteral("01 09 123456"))
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<SOAP-ENV:Envelope><SOAP-ENV:Body><ns1:FormDataResponse><ns1:FormData>"
                          "<ns1:R1_Altalanos><ns1:Cegjegyzekszam>%1</ns1:Cegjegyzekszam></ns1:R1_Altalanos>"
                          "<ns1:Rovatok>%2</ns1:Rovatok>"
                          "</ns1:FormData></ns1:FormDataResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>")
        .arg(number, rovatok);
}

// One section element with the given number around the entries.
inline QString Section(const QString& number, const QString& entries)
{
    return QStringLiteral("<ns1:Rovat rovatszam=\"%1\">%2</ns1:Rovat>").arg(number, entries);
}

// An entry whose subject ("ns1:Szemely/ns1:alany") holds the given elements.
inline QString SubjectEntry(const QString& number, const QString& subject, const QString& rest = {})
{
    return QStringLiteral("<ns1:Alrovat alrovatszam=\"%1\"><ns1:Szemely><ns1:alany>%2</ns1:alany>%3"
                          "</ns1:Szemely></ns1:Alrovat>")
        .arg(number, subject, rest);
}

// Reads the answer into root; the reader's result.
inline bool Read(const QString& answer, tamrel::cgNyomtatvany& root)
{
    QString error;
    return tamrel::ReadCompanyExtract(answer, root, error);
}

// The subsection at the index of the section, as its class; null when missing.
template <typename Alrovat>
const Alrovat* Sub(const tamrel::cgRovat& rovat, size_t index)
{
    if (index >= rovat.alrovats.size())
        return nullptr;
    return dynamic_cast<const Alrovat*>(rovat.alrovats[index].get());
}

} // namespace xmltest
