/*
 * Builds the surroundings in which a block document can be opened, saved and closed without a user
 * or an outside program. Helpers put enciphered document text into a password-protected container,
 * and the fixture writes it into a temporary folder. The fixture's SetUp installs the shell, host
 * link, services and converter process-wide, and TearDown takes them out again. A test scripts the
 * answers first, then runs the document code, then reads what the recorders kept.
 */
#pragma once

// Fixtures of the block-document file and save tests: a private profile with scripted message
// boxes, a scripted save dialog and document folders, a recording outside-host link, and
// containers built entry by entry.

#include "blockdocs/BlockDocumentFile.h"
#include "blockdocs/BlockRtfExport.h"
#include "blockdocs/BlockTreeDoc.h"
#include "core/Folders.h"
#include "document/FormDocShell.h"
#include "platform/ContainerKey.h"
#include "platform/HeadlessAppServices.h"
#include "platform/HostLink.h"
#include "platform/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace blockdoctest {

using namespace Qt::StringLiterals;

// Root 0 > TársaságiSzerződés 1 > Tagok 2 > TagAdatai 3 (copyable), Záró 4.
inline const QString kTemplateXml = uR"(<Template><Block ID="0" Type="0"><Controls/><Blocks>
<Block ID="1" Type="0"><Settings><Name>TársaságiSzerződés</Name></Settings><Controls/><Blocks>
<Block ID="2" Type="1"><Settings><Name>Tagok</Name></Settings><Controls/><Blocks>
<Block ID="3" Type="2" EnableCopy="1"><Settings><Name>TagAdatai</Name></Settings>
<Controls><Control ID="0" Name="Név" Type="1"><Text>Kovács &amp; Társa</Text></Control></Controls></Block></Blocks></Block>
<Block ID="4" Type="0"><Settings><Name>Záró</Name></Settings><Controls/></Block>
</Blocks></Block></Blocks></Block></Template>)"_s;

// A document text with the attributes given as they stand (name="value" pairs) and, when asked,
// a "Data" built from the template.
inline QString DocumentXml(const QString& attributes, bool withData = false, const QString& root = u"Document"_s)
{
    QString data;
    // Blocks 3 and 9 both point to template block 3, the copyable one, so the data hold two
    // entries, "Első" and "Második", made from one template block.
    if (withData)
        data = uR"(<Data><Block ID="0" TemplateID="0"><Controls/><Blocks><Block ID="1" TemplateID="1"><Controls/><Blocks>
<Block ID="2" TemplateID="2"><Controls/><Blocks><Block ID="3" TemplateID="3"><Controls><Control ID="0" Name="Név" Type="1"><Text>Első</Text></Control></Controls></Block>
<Block ID="9" TemplateID="3"><Controls><Control ID="0" Name="Név" Type="1"><Text>Második</Text></Control></Controls></Block></Blocks></Block>
<Block ID="4" TemplateID="4"><Controls/></Block></Blocks></Block></Blocks></Block></Data>)"_s;
    // Nothing is escaped here: the caller's attributes and root name go into the text as they are,
    // and the template always precedes the data.
    return u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<"_s + root + u' ' + attributes + u'>' + kTemplateXml + data
           + u"</"_s + root + u'>';
}

// The entries of a container, in order.
using Entries = std::vector<std::pair<QString, QByteArray>>;

// Returns the finished archive as bytes, not a file, so a test can alter it before writing.
// Entries is a list of pairs, which keeps the given order.
inline QByteArray Container(const Entries& entries, const QByteArray& password = platform::ContainerObfuscation())
{
    CZipWriter writer(password);
    for (const auto& [name, data] : entries)
        writer.Add(name, data);
    return writer.Finish();
}

// A second layer beside the container password: the text is enciphered with the block document key
// before it becomes an entry.
inline QByteArray Enciphered(const QString& text) { return blockfile::EncipherText(text, platform::BlockDocumentKey()); }

// Replaces an existing file. A file that cannot be opened or a short write gives false.
inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A missing file and an empty one both give an empty array, so check existence separately where
// the difference matters.
inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The entries of a container file by name; empty when it cannot be read.
inline std::vector<std::pair<QString, QByteArray>> ReadEntries(const QString& path)
{
    std::vector<std::pair<QString, QByteArray>> out;
    CZipArchive archive;
    // The password must be known to the archive before its entries are extracted.
    archive.SetPassword(platform::ContainerObfuscation());
    if (!archive.OpenFile(path))
        return out;
    for (int i = 0; i < archive.Count(); ++i) {
        QByteArray data;
        archive.ExtractToMemory(i, data);
        out.emplace_back(archive.GetFileName(i), data);
    }
    return out;
}

class CScriptedBlockShell : public IFormDocShell
{
public:
    QString GetSaveFileName(const QString& title, const QString& folder, const QString& proposed,
                            const QString& filter) override
    {
        // Recorded before an answer is looked up, so cancelled dialogs are counted too.
        dialogs.push_back({title, folder, proposed, filter});
        // No scripted answer left means the user cancelled, which the document sees as an empty
        // name.
        if (answers.empty())
            return {};
        QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool IsOwnDocumentsMode() const override { return ownMode; }
    QString DocumentFolderRoot(int origin) const override
    {
        // Origins other than common and private have no root folder and get an empty string.
        return origin == DOCORIGIN_COMMON ? common : origin == DOCORIGIN_PRIVATE ? own : QString();
    }
    void SetMainCaption(const QString& text) override { captions.push_back(text); }
    // A fixed value lets a test recognise a newly given identifier.
    QString CreateGuidString() const override { return u"1111-guid"_s; }
    int AddShortcutsBarPage(QWidget*, const QString& caption) override
    {
        pages.push_back(caption);
        // The index of the page just added, starting at 0. Removal is merely noted and the list
        // does not shrink, so an index is not given out twice.
        return int(pages.size()) - 1;
    }
    void RemoveShortcutsBarPage(int index) override { removed.push_back(index); }
    void SetShortcutsBarPageLabel(int index, const QString& text) override { labels.emplace_back(index, text); }

    struct Dialog
    {
        QString title, folder, proposed, filter;
    };
    std::deque<QString> answers;
    std::vector<Dialog> dialogs;
    QStringList captions, pages;
    std::vector<int> removed;
    std::vector<std::pair<int, QString>> labels;
    bool ownMode = true;
    QString common, own;
};

class CRecordingHostLink : public platform::IHostLink
{
public:
    struct Event
    {
        QString kind;
        // Kept for comparing addresses; the owner may have been destroyed since, so do not follow
        // it.
        QObject* owner;
        QString path;
    };
    void FireSaveDoc(QObject* owner, const QString& path) override { events.push_back({u"save"_s, owner, path}); }
    void FireSaveAsDoc(QObject* owner, const QString& path) override { events.push_back({u"saveas"_s, owner, path}); }
    void FireCloseDoc(QObject* owner, const QString& path) override { events.push_back({u"close"_s, owner, path}); }
    ExchangeResult Exchange(const QString& blockText, const QString& command, QString& reply) override
    {
        exchanges.emplace_back(blockText, command);
        // The reply is filled in whatever the result, so a test of a failed exchange may still
        // have an older answer set.
        reply = answer;
        return result;
    }
    // Reports success with an empty reply, and the command stays in the list for the test to
    // check.
    bool Request(const QString& command, QString* reply) override
    {
        requests << command;
        if (reply)
            reply->clear();
        return true;
    }
    bool ManagerConnected() const override { return false; }
    bool ManagerExecute(int, const QString&, QString*) override { return false; }

    // By default the older program cannot be reached. A test of its answers has to set Ok first.
    ExchangeResult result = ExchangeResult::NotAvailable;
    QString answer;
    std::vector<Event> events;
    std::vector<std::pair<QString, QString>> exchanges;
    QStringList requests;
};

// A private profile, message boxes, shell, folders and host link for each test.
class BlockDocFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_services = std::make_unique<platform::CHeadlessAppServices>(m_dir.filePath(u"profile.ini"_s));
        // The previous services are kept so that TearDown can put them back for tests that follow
        // in the same process.
        m_previousServices = platform::SetAppServices(m_services.get());
        m_services->Profile().WriteProfileString(u"LocalSettings3"_s, u"Version"_s, u"5.0.0"_s);
        m_shell.common = m_dir.filePath(u"kozos"_s);
        m_shell.own = m_dir.filePath(u"sajat"_s);
        // The folders must exist, since the tests save straight into them.
        QDir().mkpath(m_shell.common);
        QDir().mkpath(m_shell.own);
        m_previousShell = SetFormDocShell(&m_shell);
        // The lambda holds this fixture's address, so TearDown has to remove the provider before
        // the fixture is gone.
        SetOpenFileRootProvider([this](int kind) { return m_shell.DocumentFolderRoot(kind); });
        platform::SetHostLink(&m_link);
        // The file routes are tested without the exports; each test installs what it needs.
        m_rtfHook = CBlockTreeDoc::RtfExportHook();
        m_wordHook = CBlockTreeDoc::WordExportHook();
        CBlockTreeDoc::RtfExportHook() = nullptr;
        CBlockTreeDoc::WordExportHook() = nullptr;
        blockexport::SetDocConverter(&m_converter);
    }
    void TearDown() override
    {
        // The link, shell, services and converter are members of the fixture. Their global
        // pointers are reset here because the members are destroyed right after.
        platform::SetHostLink(nullptr);
        SetOpenFileRootProvider(nullptr);
        SetFormDocShell(m_previousShell);
        platform::SetAppServices(m_previousServices);
        CBlockTreeDoc::RtfExportHook() = m_rtfHook;
        CBlockTreeDoc::WordExportHook() = m_wordHook;
        blockexport::SetDocConverter(nullptr);
    }

    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // Writes a container of a document text under the entry name.
    QString WriteDocument(const QString& fileName, const QString& entryName, const QString& text,
                          const Entries& more = {})
    {
        // The document text goes first and enciphered; the further entries follow in their order
        // with their bytes unchanged.
        Entries entries{{entryName, Enciphered(text)}};
        entries.insert(entries.end(), more.begin(), more.end());
        const QString path = Path(fileName);
        // An EXPECT, so a failed write is reported and the path is still returned.
        EXPECT_TRUE(WriteBytes(path, Container(entries)));
        return path;
    }
    std::vector<QString> Instructions() const
    {
        std::vector<QString> out;
        for (const platform::TaskDialogParams& box : m_services->MessageBoxes())
            out.push_back(box.mainInstruction);
        return out;
    }
    // Queues one answer, so it has to be called before the command that raises the box. Several
    // calls serve several boxes in turn.
    void Answer(int button, bool ticked = false) { m_services->ScriptAnswer({button, ticked}); }

    // Declared before the services, so it is destroyed after them and the folder with profile.ini
    // outlasts its user.
    QTemporaryDir m_dir;
    std::unique_ptr<platform::CHeadlessAppServices> m_services;
    platform::IAppServices* m_previousServices = nullptr;
    CScriptedBlockShell m_shell;
    IFormDocShell* m_previousShell = nullptr;
    CRecordingHostLink m_link;
    CBlockTreeDoc::ExportHook m_rtfHook;
    CBlockTreeDoc::ExportHook m_wordHook;
    // A converter that is there and converts nothing.
    class CIdleConverter : public blockexport::IBlockDocConverter
    {
    public:
        bool Available() override { return true; }
        QString Convert(const QString&, const QString&, const QString&, const QString&) override
        {
            return u"nincs átalakító"_s;
        }
    } m_converter;
};

} // namespace blockdoctest
