#pragma once
// The small objects a driver hands to the indexer handler: lookups with one operation each,
// the download row and the title row.

#include "searchengine/ConvToXML/IndexRecord.h"

#include <QString>
#include <QStringList>

#include <cstdint>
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

// The related-document lookups (documents linking in and out): fills the texts; 0 on success.
class ILinkLookup
{
public:
    virtual ~ILinkLookup() = default;
    virtual int Lookup(int context, int database, const QString& docId, QStringList& out) = 0;
};

// The abbreviation lookup: fills the abbreviations and keywords of a document (8-bit identifier).
class IAbbrevLookup
{
public:
    virtual ~IAbbrevLookup() = default;
    virtual void Lookup(int context, int database, const std::string& docId,
                        std::vector<AbbreviationEntry>& abbreviations, std::vector<std::string>& keywords) = 0;
};

// The gazette lookup: true and the gazettes of a document (8-bit identifier); false for none.
class IGazetteLookup
{
public:
    virtual ~IGazetteLookup() = default;
    virtual bool Lookup(int context, int database, const std::string& docId, std::vector<GazetteEntry>& out) = 0;
};

// An issuer group: group name, full name, decision type, SDB flag, combined type.
struct IssuerGroup
{
    std::string group;
    std::string fullName;
    std::string decisionType;
    std::int32_t sdb = 0;
    std::string combinedType;
};

// The issuer-group lookup: true and the group of a combined issuer code (at most 15
// characters); false for none.
class IIssuerGroupLookup
{
public:
    virtual ~IIssuerGroupLookup() = default;
    virtual bool Lookup(int context, int database, const std::string& code, IssuerGroup& out) = 0;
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

// The driver's title record: the document's gazettes and its two title texts.
struct TitleRow
{
    std::vector<GazetteEntry> gazettes;
    QString title1;
    QString title2;
};

} // namespace ConvToXML2
