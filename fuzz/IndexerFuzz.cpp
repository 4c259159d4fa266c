// Feeds generated documents through the indexer handler: the input's bytes become the lines of a
// CWI-2 or UTF-8 document (the first byte chooses the encoding, the options and the call flags),
// with a command receiver and an insertion collector on every other run.

#include "searchengine/ConvToXML/BoriToIndexXMLHandler.h"
#include "searchengine/ConvToXML/IndexerDriver.h"
#include "searchengine/ConvToXML/SolrCommand.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>

#include <unistd.h>

namespace {

class IndexerFuzzSink : public ConvToXML2::ISolrSink
{
public:
    void Send(std::unique_ptr<ConvToXML2::SOLRCommandDescriptor>) override {}
};

class IndexerFuzzCollector : public ConvToXML2::InsertionCollector
{
public:
    std::string TypeLookup(const std::string& type) override { return type.empty() ? "" : type; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The process id keeps parallel runs apart; within one process each input overwrites the last
    // one's file.
    static const QString path = QDir::temp().filePath(QStringLiteral("quillon-indexer-fuzz-%1.txt")
                                                          .arg(QString::number(qint64(getpid()))));
    const std::uint8_t options = data[0];
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    // The same bit sets the driver's input encoding below, so the UTF-8 mark and the declared
    // encoding agree.
    if (options & 1)
        file.write("\xEF\xBB\xBF", 3);
    file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    // Closed before the run so that buffered bytes have reached the file the job names.
    file.close();

    // These live across inputs, and the handler is given bare pointers to the other three, so they
    // must not become locals while it stays static.
    static ConvToXML2::BoriToIndexXMLHandler handler;
    static IndexerFuzzSink sink;
    static IndexerFuzzCollector collector;
    static ConvToXML2::InsertionStore store;
    store.entries[QStringLiteral("T")].collect = true;
    // Bit 1 decides only the sink; the collector and the store are attached on every run, and bit
    // 4 asks for insertions.
    handler.m_pSolrSink = (options & 2) ? &sink : nullptr;
    handler.m_pInserter = &collector;
    handler.m_pInsertionMap = &store;
    ConvToXML2::CIndexerDriver driver(handler);
    driver.inputEncoding = (options & 1) ? ConvToXML2::EncodingUtf8 : ConvToXML2::EncodingCwi2;
    driver.includeUnbounded = options & 4;
    driver.asOfDay = (options & 8) ? 0x4000 : 0xFFFF;
    // Options 83, for example, mean UTF-8 with the sink, insertions, levels and stored text, but
    // no table text, and database 7.
    driver.callFlags = ((options & 16) ? ConvToXML2::kCallInsertions : 0) | ((options & 32) ? ConvToXML2::kCallTableText : 0)
        | ((options & 64) ? ConvToXML2::kCallLevels | ConvToXML2::kCallStoredText : 0);
    ConvToXML2::IndexerJob job;
    job.fileName = path;
    job.docId = QStringLiteral("fuzz");
    job.docNumber = 1;
    job.database = (options & 128) ? QStringLiteral("15") : QStringLiteral("7");
    driver.Run(job, 1, 1);
    // The same handler object serves the next input, so it is reset after each run.
    handler.Reset();
    return 0;
}
