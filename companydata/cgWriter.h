#pragma once
// Writing the company-data XML file: the text encoding of values, the whole document as text,
// and the file itself (UTF-8 without byte-order mark, CR LF line ends, written through a
// temporary file that replaces the target only when complete).

#include <QString>
#include <QStringView>

namespace tamrel {

class cgTag;

// The value with "&", "<", ">", '"', "'" as entity references and CR, LF and TAB as numeric
// character references; other control characters become spaces. Never fails.
QString EncodeCompanyDataText(QStringView text);

// The node as a whole document (declaration, stylesheet instruction, the node as element),
// every line ending in a line feed.
QString CompanyDataDocumentText(const cgTag& root);

// Writes the node as a company-data XML file at path. False with a Hungarian error text when
// the file cannot be written; an existing file at path is then left untouched.
bool WriteCompanyDataFile(const cgTag& root, const QString& path, QString& error);

} // namespace tamrel
