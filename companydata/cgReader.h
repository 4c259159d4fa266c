#pragma once
// Reading the company-extract answer of the online company-data service (the "ns1:" SOAP
// vocabulary) into the company-data tree, and the helpers the "ns1:" readers share. The
// readers themselves are members of the model classes (ReadFormData); their bodies are in
// cgReader.cpp and cgReaderAlrovatok.cpp.

#include <QString>
#include <QStringView>

class XMLNode;

namespace tamrel {

class cgItem;
class cgNyomtatvany;

// Parses the answer text and reads its "SOAP-ENV:Body/ns1:FormDataResponse/ns1:FormData" into
// root (a freshly constructed tree). False with a Hungarian error text when the text is not XML
// or lacks that element (nothing is read), or when no section of it matched (root stays empty).
bool ReadCompanyExtract(QStringView answer, cgNyomtatvany& root, QString& error);
// The same from a file (its encoding told by its byte-order mark, UTF-8 without one).
bool ReadCompanyExtractFile(const QString& answerPath, cgNyomtatvany& root, QString& error);
// Reads the answer file and, when a section matched, writes the company-data file at
// outputPath. False with a Hungarian error text otherwise; outputPath is then left untouched.
bool ConvertCompanyExtract(const QString& answerPath, const QString& outputPath, QString& error);

// The number at the start of a text from the service, read in the C locale (decimal point):
// leading white space and a sign allowed, reading stops at the first character that cannot
// continue the number; 0 when the text does not start with one.
double ReadServiceNumber(QStringView text);

// Look-ups in the answer: element and attribute names are compared exactly.
namespace ns1 {

// The node at the '/'-separated path below node (first match per step); null when missing.
const XMLNode* Find(const XMLNode* node, QStringView path);
// True when the element at the path (empty: node itself) exists and has text; text is the
// concatenation of its text children (empty when false).
bool TextAt(const XMLNode* node, QStringView path, QString& text);
// The text at the path, empty when there is none.
QString Text(const XMLNode* node, QStringView path);
// True when the attribute exists; value holds it (decoded), empty when false.
bool Attribute(const XMLNode* node, QStringView name, QString& value);
// The subject "ns1:Szemely/ns1:alany" of an entry; null when missing.
const XMLNode* Subject(const XMLNode* entry);
// The text of the subject's "ns1:alanytipus"; empty when missing.
QString SubjectType(const XMLNode* subject);
// True when the subject's "ns1:szemely_tipus" names a delivery agent.
bool IsDeliveryAgent(const XMLNode* subject);
// Calls take(leiro, text) for every "ns1:Ertek" child of the entry that carries a "leiro"
// attribute, in document order (text empty when the element has none).
template <typename Take>
void ForEachLeiro(const XMLNode* entry, Take&& take);
// Calls visit(child) for every child element of node named name, in document order.
template <typename Visit>
void ForEachChild(const XMLNode* node, QStringView name, Visit&& visit);

} // namespace ns1

} // namespace tamrel

#include "core/XMLTree.h"

namespace tamrel::ns1 {

template <typename Visit>
void ForEachChild(const XMLNode* node, QStringView name, Visit&& visit)
{
    if (!node)
        return;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        const XMLNode* child = node->GetChild(i);
        if (child && child->IsElement() && child->GetName() == name)
            visit(child);
    }
}

template <typename Take>
void ForEachLeiro(const XMLNode* entry, Take&& take)
{
    ForEachChild(entry, u"ns1:Ertek", [&](const XMLNode* value) {
        QString leiro;
        if (!Attribute(value, u"leiro", leiro))
            return;
        take(leiro, Text(value, {}));
    });
}

} // namespace tamrel::ns1
