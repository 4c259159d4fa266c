#pragma once
// Runs a list of legal-database documents through the indexer handler, one at a time: supplies
// the document data and the stored digests, the file numbers and the per-document record
// fields, and resets the handler between documents.

#include "searchengine/ConvToXML/BoriToIndexXMLHandler.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace ConvToXML2 {

// One document of a run.
struct IndexerJob
{
    QString fileName;
    QString docId;
    QString xmlFileName; // empty: no record file
    int docNumber = -1;
    QString database;    // the record's Database (at most 10 characters)
    std::int32_t idoMin = -1;
    std::int32_t idoMax = -1;
    QString runStamp;    // empty: the local time of the run
};

class CIndexerDriver
{
public:
    explicit CIndexerDriver(BoriToIndexXMLHandler& handler);

    // Options given to the handler before every document.
    unsigned operations = kOperationIndex;
    int inputEncoding = EncodingCwi2;
    std::uint16_t asOfDay = 0xFFFF;
    bool includeUnbounded = false;
    unsigned callFlags = 0;
    bool defaultRepealPast = false;
    // The data and pointer files of operation 4 (opened "ab" and "r+b"; the pointer file is
    // created empty when missing). Empty: not named.
    QString dataFile;
    QString pointerFile;
    // Called with the fresh document data before each document (the inserted documents the
    // store knows, for example); may be empty.
    std::function<void(SDocData&)> prepareDocData;

    // Processes one document (Reset first, then the options and record fields); the result of
    // Process. The handler's record stays readable until the next call.
    bool Run(const IndexerJob& job, int index, int count);
    // Processes every job in order; the number of successful documents.
    int RunAll(const std::vector<IndexerJob>& jobs);

    SDocData& DocData() { return m_docData; }
    OldMd5Info& OldMd5() { return m_oldMd5; }

private:
    BoriToIndexXMLHandler& m_handler;
    SDocData m_docData;
    OldMd5Info m_oldMd5;
};

} // namespace ConvToXML2
