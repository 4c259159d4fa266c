/*
 * Prepares a shared handler for each document and starts its processing. Run clears the handler
 * and the document data, lends the handler pointers to the driver's own members, copies in the
 * options and job fields, and ends with Process. The stored digests are not cleared between jobs.
 * The handler is held by reference, so it must outlive the driver.
 */
#include "searchengine/ConvToXML/IndexerDriver.h"

namespace ConvToXML2 {

CIndexerDriver::CIndexerDriver(BoriToIndexXMLHandler& handler)
    : m_handler(handler)
{
}

bool CIndexerDriver::Run(const IndexerJob& job, int index, int count)
{
    BoriToIndexXMLHandler& h = m_handler;
    // Reset zeroes the file numbers and the repeal option: they are set after it.
    h.Reset();
    m_docData.Reset();
    // Runs after the data's Reset, which would otherwise precede nothing and wipe what the
    // callback fills in.
    if (prepareDocData)
        prepareDocData(m_docData);
    h.m_DocData = &m_docData;
    h.m_OldMd5Info = &m_oldMd5;
    h.m_nOperations = operations;
    h.m_nInputEncoding = inputEncoding;
    h.m_bDefaultRepealPast = defaultRepealPast;
    if (!dataFile.isEmpty() && h.m_OutputNames[BoriToIndexXMLHandler::kDataFile] != dataFile)
        h.SetOutputFile(BoriToIndexXMLHandler::kDataFile, dataFile, QStringLiteral("ab"));
    if (!pointerFile.isEmpty() && h.m_OutputNames[BoriToIndexXMLHandler::kPointerFile] != pointerFile)
        h.SetOutputFile(BoriToIndexXMLHandler::kPointerFile, pointerFile, QStringLiteral("r+b"));
    h.m_nFileIndex = index;
    h.m_nFileCount = count;
    h.m_Record.Database = job.database.left(10);
    // The value -1 means not given: SetValue is then not called.
    if (job.idoMin != -1)
        h.m_Record.IdoMin.SetValue(job.idoMin);
    h.m_Record.RunStamp = job.runStamp.left(32);
    if (job.idoMax != -1)
        h.m_Record.IdoMax.SetValue(job.idoMax);
    return h.Process(job.fileName, asOfDay, includeUnbounded, job.docId, job.xmlFileName, job.docNumber, callFlags);
}

int CIndexerDriver::RunAll(const std::vector<IndexerJob>& jobs)
{
    int succeeded = 0;
    const int count = static_cast<int>(jobs.size());
    for (int i = 0; i < count; ++i) {
        // File numbers start at 1, so three jobs run as 1, 2 and 3 of 3. A failed job does not
        // stop the later ones.
        if (Run(jobs[static_cast<std::size_t>(i)], i + 1, count))
            ++succeeded;
    }
    return succeeded;
}

} // namespace ConvToXML2
