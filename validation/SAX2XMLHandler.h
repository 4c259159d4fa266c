#pragma once

// The two handler classes between the XML parser and the program: SAX2XMLHandler keeps the
// reports of a validating parse (messages in order, error and exception flags, the line of the
// first error); SAX2XSDParser scans an XML Schema file for the other schemas it declares
// through "xmlns:" attributes, each kept as an XsdImport. The parser itself stays inside the
// library's .cpp files: these classes receive plain reports.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// One report of the parser: the message (already in Hungarian where a translation is known),
// its line and column (-1 when unknown) and the system id of the entity it concerns.
struct CSaxReport
{
    QString message;
    int line = -1;
    int column = -1;
    QString systemId;
};

class SAX2XMLHandler
{
public:
    // Empty messages, flags clear, first error line -1.
    SAX2XMLHandler() = default;
    virtual ~SAX2XMLHandler() = default;

    // Content face: the document begins. First error line = -1; messages and flags stay.
    virtual void startDocument();
    // Error face: warnings are not kept.
    virtual void warning(const CSaxReport& report);
    // Error face: the message is appended; the first report sets the first error line and the
    // error flag.
    virtual void error(const CSaxReport& report);
    virtual void fatalError(const CSaxReport& report);
    // Clears both flags and the messages; the first error line stays.
    virtual void resetErrors();

    QStringList m_Messages;       // every error and fatal error, in the order reported
    bool m_bException = false;    // the parse broke off with an exception
    bool m_bError = false;        // an error or fatal error was reported
    int m_nFirstErrorLine = -1;   // line of the first error; -1 when none
};

// One schema named by a namespace declaration of another schema.
class XsdImport
{
public:
    XsdImport() = default;
    // Builds the schema URL and, for the registry's own URIs, the local path (see the .cpp).
    XsdImport(const QString& namespaceUri, const QString& prefix);

    QString m_strNamespaceUri; // the declaration's value as written
    QString m_strSchemaUrl;    // where the schema is downloaded from
    QString m_strLocalPath;    // below the "xsd" folder, '/'-separated; empty when not the registry's
    QString m_strPrefix;       // the part of the attribute name after "xmlns:"

    bool operator==(const XsdImport&) const = default;

    // The registry's schema base (ending in "/schema/"); a setting with the public default.
    static void SetRegistrySchemaBase(const QString& base);
    static QString RegistrySchemaBase();
    // The registry's form-schema base: the schema base and "cegnyomtatvany/".
    static QString FormSchemaBase();
    // The folder that holds the downloaded schemas (ends in '/'); by default the configuration's
    // cache folder and "xsd/". An empty text restores the default.
    static void SetSchemaFolder(const QString& folder);
    static QString SchemaFolder();

    // The local path of a registry URI: the rest after the form-schema base (else after the
    // schema base), its last character removed and ".xsd" appended unless the rest holds
    // ".xsd". With keepXsdEnding a rest that already ends in ".xsd" is taken whole (schema
    // URLs, as the resolver meets them). Empty for other URIs and for a rest that could leave
    // the "xsd" folder (empty, absolute, "..", ".", drive or scheme parts, backslashes).
    static QString LocalPathFor(const QString& uri, bool keepXsdEnding = false);
    // A '/'-separated relative path that stays inside the folder; false for anything else.
    static bool IsSafeRelativePath(const QString& relative);
};

// Collects the imports of one schema file. Errors of the schema parse are ignored: the imports
// found up to a fatal error are the result.
class SAX2XSDParser
{
public:
    SAX2XSDParser() = default;
    virtual ~SAX2XSDParser() = default;

    // An element of the schema, its name as written (no namespace processing) and its
    // attributes in order. Only an element named exactly "schema" adds imports.
    virtual void startElement(const QString& name, const QList<QPair<QString, QString>>& attributes);
    // Reports of the schema parse: ignored.
    virtual void warning(const CSaxReport&) {}
    virtual void error(const CSaxReport&) {}
    virtual void fatalError(const CSaxReport&) {}
    virtual void resetErrors() {}

    // Parses the schema file with the SAX1 parser (no namespace processing, no validation, no
    // external entity, nothing fetched) and collects its imports. False when the parser could
    // not be used (not initialised) or the file cannot be read; the imports found so far stay.
    bool ParseFile(const QString& path);

    QString m_strOwnNamespace;    // the namespace URI of the schema being read
    QList<XsdImport> m_Imports;   // in document order, duplicates kept
};
