#pragma once
// The small objects a driver hands to the indexer handler: lookups with one operation each,
// the download row and the title row.

#include "searchengine/ConvToXML/IndexRecord.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace ConvToXML2 {

// The subject-path lookup: the texts of the path of a subject, outermost first; the count.
class ISubjectLookup
{
public:
    virtual ~ISubjectLookup() = default;
    virtual int Lookup(int context, int database, const QString& subject, QStringList& out) = 0;
};

// The related-document lookups (documents linking in and out): the identifiers; 0 for none.
class ILinkLookup
{
public:
    virtual ~ILinkLookup() = default;
    virtual int Lookup(int context, int database, const QString& docId, QStringList& out) = 0;
};

// The abbreviation lookup: the abbreviations and keywords of a key; the count.
class IAbbrevLookup
{
public:
    virtual ~IAbbrevLookup() = default;
    virtual int Lookup(int context, const std::string& key, std::vector<AbbreviationEntry>& abbreviations,
                       std::vector<std::string>& keywords) = 0;
};

// The gazette lookup: the gazettes of a document; the count.
class IGazetteLookup
{
public:
    virtual ~IGazetteLookup() = default;
    virtual int Lookup(int context, const std::string& docId, std::vector<GazetteEntry>& out) = 0;
};

// The download-list row of a document, every text in UTF-8.
struct DownloadRow
{
    std::string date;
    std::string database;
    std::string document;
    std::string type;
    std::string period;
    std::string status;
};

// The driver's title record: the document's gazettes and two identifier texts.
struct TitleRow
{
    std::vector<GazetteEntry> gazettes;
    std::string identifier;
    std::string secondIdentifier;
};

} // namespace ConvToXML2
