// Word documents over the fake "soffice": the "KvrDocID" property of a package, opening (working
// copy, identifier, preview), titles, save enabling, saves into plain files and containers, the
// older program's save, the close question, edits of the working copy, and the view's printing.
#include "integrations/word/CButtonHandler.h"
#include "integrations/word/CMsWordDoc.h"
#include "integrations/word/CMsWordView.h"
#include "integrations/word/DocFileHeader.h"
#include "integrations/word/DocxProperties.h"

#include "config/CConfig.h"
#include "platform/ContainerKey.h"
#include "platform/HeadlessAppServices.h"
#include "platform/HostLink.h"
#include "platform/LibreOfficeRunner.h"
#include "tests/support/TestSupport.h"
#include "WordTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QPrinter>
#include <QStackedWidget>

using wordtest::CFakeSoffice;

namespace {

// Stands in for the host that the Word document calls back into: a test fills the fields with
// answers beforehand and reads the recorded calls afterwards. The fixture owns a fresh one for
// each test, so the counters start from zero and answers left unused in one test do not reach the
// next.
class TestWordHost : public IMsWordHost
{
public:
    // Used up from the front, one for each save dialog. With the list empty the dialog returns an
    // empty name, which means that no file was chosen.
    QStringList saveAnswers;
    QStringList proposals;
    bool readOnly = false;
    int printCalls = 0;
    bool lastWithDialog = false;
    QString printFile;
    int foreground = 0;
    QStringList writtenFiles; // what the save dialog's questions were asked about

    // Notes the proposed name and hands out the next scripted answer. The callback turns the
    // chosen path into the file that the save would really write; it runs only for a non-empty
    // choice, so writtenFiles can be shorter than proposals.
    QString GetSaveFileName(const QString&, const QString&, const QString& proposedName, const QString&,
                            const std::function<QString(const QString&)>& written) override
    {
        proposals << proposedName;
        const QString chosen = saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
        if (!chosen.isEmpty() && written)
            writtenFiles << written(chosen);
        return chosen;
    }
    // Splits the text at spaces: a word starting with "-t" gives the title from its third
    // character, other words starting with a dash are dropped, and the last remaining word is the
    // path. "-i /x/v.docx -tVálasz" gives the path "/x/v.docx" and the title "Válasz". Because
    // spaces separate the words, a path used in a reply must not contain any.
    void ParseCommandLine(const QString& text, QString& path, QString& title) override
    {
        for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
            if (word.startsWith(QStringLiteral("-t")))
                title = word.mid(2);
            else if (!word.startsWith(u'-'))
                path = word;
        }
    }
    void SetToForeground() override { ++foreground; }
    // Sends the output to a PDF file instead of a printer, so that a test can load the result and
    // count its pages. It accepts every request; withDialog is only recorded, and no dialog is
    // shown.
    bool PreparePrinter(QPrinter& printer, bool withDialog, QWidget*) override
    {
        ++printCalls;
        lastWithDialog = withDialog;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printFile);
        // QPrinter only stores the range and does not drop pages by itself. The code that prints
        // has to read it and skip the other pages, which is what the print test checks.
        if (printFrom > 0) {
            printer.setFromTo(printFrom, printTo);
            printer.setPrintRange(QPrinter::PageRange);
        }
        return true;
    }
    // The page range the print dialog chooses (0: every page).
    int printFrom = 0;
    int printTo = 0;
    // Returns the old value and clears the field in one step, so a switch set for one document
    // does not carry over to the next.
    bool TakeReadOnlySwitch() override { return std::exchange(readOnly, false); }
    // True unless a test clears it. When it is false, a save has to go ahead without asking
    // through the host link.
    bool olderProgram = true;
    bool OlderProgramAvailable() const override { return olderProgram; }
};

// Records the commands sent through Request and answers them with a fixed reply and result. The
// remaining calls do nothing or report that nobody is there, so a test sees only the SaveDoc and
// SaveAsDoc traffic.
class TestHostLink : public platform::IHostLink
{
public:
    QStringList commands;
    QString reply;
    bool ok = true;
    void FireSaveDoc(QObject*, const QString&) override {}
    void FireSaveAsDoc(QObject*, const QString&) override {}
    void FireCloseDoc(QObject*, const QString&) override {}
    ExchangeResult Exchange(const QString&, const QString&, QString&) override { return ExchangeResult::NotAvailable; }
    // The reply is handed over even when ok is false, so a test of a refused command must rely on
    // the returned result and not on an empty answer. The answer pointer may be null.
    bool Request(const QString& command, QString* answer) override
    {
        commands << command;
        if (answer)
            *answer = reply;
        return ok;
    }
    bool ManagerConnected() const override { return false; }
    bool ManagerExecute(int, const QString&, QString*) override { return false; }
};

// Gives each test its own fake converter, folder tree, services and host, and puts them into the
// process-wide settings for as long as the test runs. Documents created in a test body are
// destroyed before the fixture, so they still find these objects while they close.
class WordDocumentTest : public ::testing::Test
{
protected:
    WordDocumentTest()
    {
        // The setters return what was installed before; it is kept here so that the destructor can
        // put it back.
        m_previousServices = platform::SetAppServices(&services);
        m_previousHost = SetMsWordHost(&host);
        platform::CLibreOfficeRunner::SetProgramOverride(soffice.Program());
        // Must come before the three assignments below overwrite the folders. The order temporary,
        // own, common is the one in which the destructor reads the array back.
        m_saved = {theConfig.m_strTempDir, theConfig.m_strUserDocumentsDir, theConfig.m_strCommonDocumentsDir};
        // The first three become the configured folders. "elsewhere" is configured nowhere, so
        // tests use it as a place outside the documents folders.
        for (const char* name : {"temp", "own", "common", "elsewhere"})
            QDir().mkpath(folder.filePath(QString::fromLatin1(name)));
        // QTemporaryDir::filePath returns the path without a closing slash, so one is added to
        // turn each setting into a folder prefix.
        theConfig.m_strTempDir = folder.filePath(QStringLiteral("temp")) + u'/';
        theConfig.m_strUserDocumentsDir = folder.filePath(QStringLiteral("own")) + u'/';
        theConfig.m_strCommonDocumentsDir = folder.filePath(QStringLiteral("common")) + u'/';
        host.printFile = folder.filePath(QStringLiteral("printed.pdf"));
    }
    // Undoes the constructor. This body runs before the members are destroyed, so the global
    // pointers no longer refer to services and host by the time those go away.
    ~WordDocumentTest() override
    {
        theConfig.m_strTempDir = m_saved[0];
        theConfig.m_strUserDocumentsDir = m_saved[1];
        theConfig.m_strCommonDocumentsDir = m_saved[2];
        platform::CLibreOfficeRunner::SetProgramOverride({});
        SetMsWordHost(m_previousHost);
        platform::SetAppServices(m_previousServices);
    }

    // Creates missing parent folders, so a name may contain subfolders, and replaces the content
    // of a file that is already there. The file is closed on return, so the caller can open the
    // path at once.
    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
    // A null id passes empty custom XML, which is how the tests get a package without an
    // identifier. That differs from an id of "", which would still write the property.
    QString Docx(const QString& name, const char* id)
    {
        return WriteFile(name, CFakeSoffice::MakeDocx(
                                   id ? CFakeSoffice::CustomXml(CFakeSoffice::Property("KvrDocID", id, 2)) : QByteArray()));
    }
    // Uses EXPECT because the ASSERT macros of GoogleTest work only in functions that return void.
    // After a failed open the caller still receives the document and goes on with it.
    std::unique_ptr<CMsWordDoc> Open(const QString& path)
    {
        auto doc = std::make_unique<CMsWordDoc>();
        EXPECT_TRUE(doc->OnOpenDocument(path)) << path.toStdString();
        return doc;
    }
    QString IdIn(const QString& docx)
    {
        QString id;
        QString error;
        EXPECT_TRUE(ReadDocxCustomProperty(docx, QStringLiteral("KvrDocID"), id, error)) << error.toStdString();
        return id;
    }
    // Collects the main texts in the order shown. Questions are included as well as errors, so a
    // test that expects an exact list has to count the Save As question or clear the boxes first.
    QStringList Messages() const
    {
        QStringList texts;
        for (const auto& box : services.MessageBoxes())
            texts << box.mainInstruction;
        return texts;
    }

    CFakeSoffice soffice;
    QTemporaryDir folder;
    platform::CHeadlessAppServices services;
    TestWordHost host;

private:
    // Not owned: these point to whatever was installed before the test and are only handed back.
    platform::IAppServices* m_previousServices = nullptr;
    IMsWordHost* m_previousHost = nullptr;
    std::array<QString, 3> m_saved;
};

} // namespace

// ---- the property of the package

TEST_F(WordDocumentTest, PropertyIsAddedOrReplacedAndTheRestOfThePackageKept)
{
    // This package has no property part yet, so the first write has to add the part, its content
    // type and its relationship. The old entries are kept to show that the document text comes
    // through unchanged.
    const QString plain = Docx(QStringLiteral("plain.docx"), nullptr);
    const auto before = wordtest::ZipEntries(plain);
    QString error;
    // The value contains characters that are special in XML. Reading back exactly "id-<1>&" shows
    // that writing escapes them and reading restores them.
    ASSERT_TRUE(WriteDocxCustomProperty(plain, QStringLiteral("KvrDocID"), QStringLiteral("id-<1>&"), error))
        << error.toStdString();
    EXPECT_EQ(IdIn(plain), QStringLiteral("id-<1>&"));
    auto after = wordtest::ZipEntries(plain);
    EXPECT_EQ(after.at(QStringLiteral("word/document.xml")), before.at(QStringLiteral("word/document.xml")));
    EXPECT_TRUE(after.at(QStringLiteral("[Content_Types].xml")).contains("PartName=\"/docProps/custom.xml\""));
    EXPECT_TRUE(after.at(QStringLiteral("_rels/.rels")).contains("relationships/custom-properties\" Target=\"docProps/custom.xml\""));
    // Written again: replaced, not repeated; the package parts are not added twice.
    ASSERT_TRUE(WriteDocxCustomProperty(plain, QStringLiteral("KvrDocID"), QStringLiteral("id-2"), error));
    after = wordtest::ZipEntries(plain);
    EXPECT_EQ(IdIn(plain), QStringLiteral("id-2"));
    EXPECT_EQ(after.at(QStringLiteral("docProps/custom.xml")).count("KvrDocID"), 1);
    EXPECT_EQ(after.at(QStringLiteral("[Content_Types].xml")).count("/docProps/custom.xml"), 1);
    EXPECT_EQ(after.at(QStringLiteral("_rels/.rels")).count("custom-properties"), 1);

    // Another property stays; the new one takes the next pid.
    const QString other = WriteFile(QStringLiteral("other.docx"),
                                    CFakeSoffice::MakeDocx(CFakeSoffice::CustomXml(CFakeSoffice::Property("Ügyszám", "7/2024", 5))));
    ASSERT_TRUE(WriteDocxCustomProperty(other, QStringLiteral("KvrDocID"), QStringLiteral("x"), error));
    const QByteArray custom = wordtest::ZipEntries(other).at(QStringLiteral("docProps/custom.xml"));
    EXPECT_TRUE(custom.contains("name=\"Ügyszám\"><vt:lpwstr>7/2024</vt:lpwstr>")) << custom.constData();
    // The property that was there has pid 5, so the added one is expected with 6, and its value
    // must not disturb the accented name before it.
    EXPECT_TRUE(custom.contains("pid=\"6\" name=\"KvrDocID\"><vt:lpwstr>x</vt:lpwstr>")) << custom.constData();
}

// Reading and writing must both fail with a reason, and the file must keep its exact bytes. A
// writer that had begun to rebuild the package in place before noticing the damage would fail the
// last check.
TEST_F(WordDocumentTest, BrokenPackagesAreReportedAndLeftAlone)
{
    // Three kinds of damage: a zip signature with no archive behind it, a property element that is
    // never closed, and an entity that is never declared. The last two are proper archives, so
    // there the failure has to come from the XML.
    const QByteArray broken[] = {
        QByteArray("PK\x03\x04 not really a zip"),
        CFakeSoffice::MakeDocx(CFakeSoffice::CustomXml("<property name=\"KvrDocID\"><vt:lpwstr>x</vt:lpwstr>")),
        CFakeSoffice::MakeDocx("<?xml version=\"1.0\"?><Properties><property name=\"KvrDocID\">&undefined;</property></Properties>"),
    };
    for (const QByteArray& bytes : broken) {
        const QString path = WriteFile(QStringLiteral("broken.docx"), bytes);
        QString value;
        QString error;
        EXPECT_FALSE(ReadDocxCustomProperty(path, QStringLiteral("KvrDocID"), value, error));
        EXPECT_FALSE(error.isEmpty());
        // Emptied so that the check after the write cannot pass on the text left over from the
        // read.
        error.clear();
        EXPECT_FALSE(WriteDocxCustomProperty(path, QStringLiteral("KvrDocID"), QStringLiteral("y"), error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(testsupport::ReadAll(path), bytes);
    }
}

// ---- opening

TEST_F(WordDocumentTest, OpeningMakesWorkingCopyReadsIdAndPreview)
{
    const QString docx = Docx(QStringLiteral("Megállapodás.docx"), "abc-1");
    auto doc = Open(docx);
    EXPECT_EQ(doc->m_strDocId, QStringLiteral("abc-1"));
    EXPECT_EQ(doc->GetPathName(), docx);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(doc->WorkingFile().endsWith(QStringLiteral("/Megállapodás.docx")));
    EXPECT_NE(doc->WorkingFile(), docx);
    // The preview is exactly what the fake converter handed out, byte for byte.
    EXPECT_EQ(testsupport::ReadAll(doc->PreviewFile()), soffice.Read(QStringLiteral("fixed.pdf")));
    // A ".docx" costs one conversion, the one for the preview; its working copy is made without
    // the converter.
    EXPECT_EQ(soffice.Formats(), QStringList{QStringLiteral("pdf")});

    // A ".doc" is converted into the working ".docx" first.
    const QString doc97 = WriteFile(QStringLiteral("régi.doc"), "binary word");
    auto old = Open(doc97);
    EXPECT_TRUE(old->WorkingFile().endsWith(QStringLiteral("/régi.docx")));
    // The first entry belongs to the document opened before, so it is skipped. The ".doc" needs
    // two conversions in this order: the working ".docx", then its preview.
    EXPECT_EQ(soffice.Formats().mid(1), (QStringList{QStringLiteral("docx:MS Word 2007 XML"), QStringLiteral("pdf")}));
    EXPECT_TRUE(old->m_strDocId.isEmpty());

    // Closing removes the working folder.
    const QString work = QFileInfo(doc->WorkingFile()).absolutePath();
    doc->OnCloseDocument();
    EXPECT_FALSE(QFileInfo::exists(work));
}

// Each row breaks the opening at a different stage: the content is no package, the file is
// missing, the preview fails, or the conversion delivers no working copy. The result must be the
// same for all of them: one message naming the path, and no working file.
TEST_F(WordDocumentTest, UnreadableFilesDoNotOpen)
{
    struct Case
    {
        const char* name;
        // Left empty, the file is not written at all, which is how the "missing.docx" row gets a
        // path with nothing behind it.
        QByteArray bytes;
        const char* mode;
    } cases[] = {
        {"not-a-package.docx", "just text", ""},
        {"missing.docx", {}, ""},
        {"good.docx", CFakeSoffice::MakeDocx({}), "fail"}, // no preview
        {"old.doc", "binary", "nothing"},                  // no working copy
    };
    for (const Case& c : cases) {
        // The check below compares the whole list, so messages of the row before would make it
        // fail.
        services.ClearMessageBoxes();
        soffice.SetMode(c.mode);
        const QString path = c.bytes.isEmpty() ? folder.filePath(QString::fromLatin1(c.name))
                                               : WriteFile(QString::fromLatin1(c.name), c.bytes);
        CMsWordDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(path)) << c.name;
        EXPECT_EQ(Messages(), QStringList{QStringLiteral("Can not open the doc:\n") + path}) << c.name;
        EXPECT_TRUE(doc.WorkingFile().isEmpty());
    }
}

// A damaged property part does not stop the opening: the user is told, and the document has no
// identifier. A later save that would have to put an identifier into that part must fail and leave
// the source, the working copy and the target as they were.
TEST_F(WordDocumentTest, BrokenPropertyPartOpensWithoutIdAndIsNeverOverwritten)
{
    // The property element is opened and never closed, so the part is not well-formed although the
    // zip around it is.
    const QByteArray bytes = CFakeSoffice::MakeDocx(CFakeSoffice::CustomXml("<property name=\"KvrDocID\">"));
    const QString path = WriteFile(QStringLiteral("sérült.docx"), bytes);
    auto doc = Open(path);
    EXPECT_TRUE(doc->m_strDocId.isEmpty());
    ASSERT_EQ(Messages(), QStringList{QStringLiteral("A dokumentum azonosítója nem olvasható.")});
    // Taken before the save, to compare with the working copy afterwards.
    const QByteArray work = testsupport::ReadAll(doc->WorkingFile());

    doc->m_strDocId = QStringLiteral("new-id");
    const QString target = folder.filePath(QStringLiteral("elsewhere/mentett.docx"));
    EXPECT_FALSE(doc->OnSaveDocument(target));
    EXPECT_EQ(Messages().back(), QStringLiteral("A dokumentum mentése nem sikerült!"));
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(testsupport::ReadAll(doc->WorkingFile()), work);
    EXPECT_EQ(testsupport::ReadAll(path), bytes);
}

// The first document uses up the switch and the second finds it already cleared, so a read-only
// request affects one document only.
TEST_F(WordDocumentTest, ReadOnlySwitchIsTakenOnce)
{
    host.readOnly = true;
    CMsWordDoc first;
    CMsWordDoc second;
    EXPECT_TRUE(first.IsReadOnly());
    EXPECT_FALSE(second.IsReadOnly());
    EXPECT_FALSE(host.readOnly);
}

// Whatever the settings part looked like at first, the recommendation must be present in the
// working copy and again in the saved package, while the identifier stays readable. An editable
// document at the end shows that it is not added without cause.
TEST_F(WordDocumentTest, ReadOnlyDocumentsRecommendReadOnlyInTheCopyAndEverySave)
{
    const QByteArray ns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    // The rows stand for a part that has to be created, a part that lacks the element, and an
    // element whose value has to be changed. The last one binds the same namespace to the prefix
    // "x", so a search for the literal text "w:writeProtection" would not find it.
    const struct
    {
        const char* name;
        QByteArray settings; // empty: the package has none
    } rows[] = {
        {"no settings part", {}},
        {"settings without protection", "<w:settings " + ns + "><w:zoom w:percent=\"100\"/></w:settings>"},
        {"protection not recommended",
         "<?xml version=\"1.0\"?>\n<x:settings xmlns:x=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
         "<x:writeProtection x:recommended=\"0\" x:cryptSpinCount=\"7\"/><x:zoom x:percent=\"90\"/></x:settings>"},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray package = CFakeSoffice::MakeDocx(CFakeSoffice::CustomXml(CFakeSoffice::Property("KvrDocID", "id-r", 2)));
        if (!row.settings.isEmpty()) {
            // ZipEntries reads from a path, so the package is first written to a helper file, then
            // zipped again with the settings part of the row added.
            auto entries = wordtest::ZipEntries(WriteFile(QStringLiteral("tmp%1.docx").arg(n), package));
            entries[QStringLiteral("word/settings.xml")] = row.settings;
            CZipWriter writer({});
            for (const auto& [name, data] : entries)
                writer.Add(name, data);
            package = writer.Finish();
        }
        // The number goes up here, so the saved file further down has the next one: the first row
        // reads "csak olvasható 0.docx" and saves "mentett1.docx".
        const QString source = WriteFile(QStringLiteral("csak olvasható %1.docx").arg(n++), package);
        host.readOnly = true;
        auto doc = Open(source);
        // Starts as the opposite of the expected value, so a read that left it untouched would be
        // noticed.
        bool recommended = false;
        QString error;
        ASSERT_TRUE(ReadDocxReadOnlyRecommended(doc->WorkingFile(), recommended, error)) << error.toStdString();
        EXPECT_TRUE(recommended);
        EXPECT_EQ(IdIn(doc->WorkingFile()), QStringLiteral("id-r"));
        // Only the recommendation may change; other attributes that the element had must still be
        // there.
        if (row.settings.contains("cryptSpinCount")) {
            EXPECT_TRUE(wordtest::ZipEntries(doc->WorkingFile()).at(QStringLiteral("word/settings.xml")).contains("cryptSpinCount"));
        }

        // The desktop's program saved the copy without it: the saved package has it again.
        QFile work(doc->WorkingFile());
        ASSERT_TRUE(work.open(QIODevice::WriteOnly));
        work.write(CFakeSoffice::MakeDocx(CFakeSoffice::CustomXml(CFakeSoffice::Property("KvrDocID", "id-r", 2))));
        work.close();
        const QString saved = folder.filePath(QStringLiteral("elsewhere/mentett%1.docx").arg(n));
        ASSERT_TRUE(doc->OnSaveDocument(saved)) << Messages().join(u'|').toStdString();
        ASSERT_TRUE(ReadDocxReadOnlyRecommended(saved, recommended, error)) << error.toStdString();
        EXPECT_TRUE(recommended);
    }
    // An editable document recommends nothing.
    auto editable = Open(Docx(QStringLiteral("szerkeszthető.docx"), "id-e"));
    // Starts as true for the same reason as above, with false expected this time. The last
    // read-only document has already taken the switch, so this one opens as editable.
    bool recommended = true;
    QString error;
    ASSERT_TRUE(ReadDocxReadOnlyRecommended(editable->WorkingFile(), recommended, error));
    EXPECT_FALSE(recommended);
}

TEST_F(WordDocumentTest, ReadOnlyDocumentsRecommendReadOnlyInTheDocHeader)
{
    // The converter's ".doc" in ordinary sectors and in the mini stream; a read-only document's
    // save sets the header's bit, an editable one's leaves it; nothing else of the file changes.
    int n = 0;
    // Two layouts in two modes make four saves. The source and the target share a number here,
    // because n goes up only after the target's name is built: "forrás0.docx" is saved as
    // "mentett0.doc".
    for (const bool small : {false, true}) {
        SCOPED_TRACE(small ? "mini stream" : "ordinary sectors");
        const QByteArray converted = CFakeSoffice::MakeDoc(small);
        // The fake delivers this file as the result of a conversion to ".doc", which gives the
        // saved file a known original to be compared with.
        soffice.Write(QStringLiteral("fixed.doc"), converted);
        for (const bool readOnly : {true, false}) {
            host.readOnly = readOnly;
            auto doc = Open(Docx(QStringLiteral("forrás%1.docx").arg(n), "id-r"));
            const QString saved = folder.filePath(QStringLiteral("elsewhere/mentett%1.doc").arg(n++));
            ASSERT_TRUE(doc->OnSaveDocument(saved)) << Messages().join(u'|').toStdString();
            // Set to the opposite of the expected result, so only a value that was really read can
            // pass.
            bool recommended = !readOnly;
            QString error;
            ASSERT_TRUE(ReadDocReadOnlyRecommended(saved, recommended, error)) << error.toStdString();
            EXPECT_EQ(recommended, readOnly);
            QFile file(saved);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            // The loop below indexes both arrays by the size of the saved one, so it has to stop
            // here if the sizes differ.
            ASSERT_EQ(bytes.size(), converted.size());
            qsizetype differing = 0;
            for (qsizetype i = 0; i < bytes.size(); ++i)
                differing += bytes[i] != converted[i];
            // Setting one bit changes exactly one byte. An editable document must match the
            // converter's output completely.
            EXPECT_EQ(differing, readOnly ? 1 : 0);
        }
    }
    // A converter's file that is no Word 97-2003 document: the save fails with the reason and the
    // target keeps what it held.
    soffice.Write(QStringLiteral("fixed.doc"), "DOC-BYTES");
    host.readOnly = true;
    auto doc = Open(Docx(QStringLiteral("forrás.docx"), "id-r"));
    const QString target = WriteFile(QStringLiteral("elsewhere/meglévő.doc"), "régi");
    services.ClearMessageBoxes();
    EXPECT_FALSE(doc->OnSaveDocument(target));
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("A dokumentum mentése nem sikerült!")});
    EXPECT_EQ(testsupport::ReadAll(target), QByteArray("régi"));
}

// ---- title and save enabling

TEST_F(WordDocumentTest, TitleLosesTheTemplateExtensionAndIsShortened)
{
    // FullName loses the ".CWX" but keeps its length, and GetTitle is the one that is shortened.
    // The last title has 25 characters and is shown as its first 20 followed by three dots. An
    // ordinary ".doc" ending stays in both.
    struct Case
    {
        QString given, full, shown;
    } cases[] = {
        {QStringLiteral("Szerződés.CWX"), QStringLiteral("Szerződés"), QStringLiteral("Szerződés")},
        {QStringLiteral("Levél.doc"), QStringLiteral("Levél.doc"), QStringLiteral("Levél.doc")},
        {QStringLiteral("Adásvételi szerződés 2024"), QStringLiteral("Adásvételi szerződés 2024"),
         QStringLiteral("Adásvételi szerződés...")},
    };
    for (const Case& c : cases) {
        CMsWordDoc doc;
        doc.SetTitle(c.given);
        EXPECT_EQ(doc.FullName(), c.full);
        EXPECT_EQ(doc.GetTitle(), c.shown);
    }
}

// The first row meets every condition and each later row breaks one: no identifier, a downloaded
// origin, no change, a file without write permission, a file that is gone. If one of them stops
// mattering, its row shows which.
TEST_F(WordDocumentTest, SaveIsEnabledOnlyForAModifiedWritableDocumentWithId)
{
    const QString path = Docx(QStringLiteral("e.docx"), "id-1");
    const QString locked = Docx(QStringLiteral("locked.docx"), "id-1");
    QFile::setPermissions(locked, QFileDevice::ReadOwner);
    struct Case
    {
        QString path;
        const char* id;
        int origin;
        bool modified;
        bool enabled;
    } cases[] = {
        {path, "id-1", platform::eDocOriginSystem, true, true},
        {path, "", platform::eDocOriginSystem, true, false},
        {path, "id-1", platform::eDocOriginDownload, true, false},
        {path, "id-1", platform::eDocOriginSystem, false, false},
        {locked, "id-1", platform::eDocOriginSystem, true, false},
        {folder.filePath(QStringLiteral("gone.docx")), "id-1", platform::eDocOriginSystem, true, false},
    };
    for (const Case& c : cases) {
        CMsWordDoc doc;
        // The document is never opened here. The answer has to come from the path, the identifier,
        // the origin and the modified flag alone.
        doc.SetPathName(c.path, false);
        doc.m_strDocId = QString::fromLatin1(c.id);
        doc.SetOrigin(c.origin);
        doc.SetModifiedFlag(c.modified);
        EXPECT_EQ(doc.OnUpdateFileSave(), c.enabled) << c.path.toStdString() << " " << c.id << " " << c.origin;
    }
}

// ---- saving

TEST_F(WordDocumentTest, SaveIntoOwnDocumentsWritesTheContainer)
{
    auto doc = Open(Docx(QStringLiteral("forrás.docx"), "id-7"));
    doc->m_MetaData = "<MetaDatas/>";
    // Lies under the configured own folder, which is why this save has to produce a container and
    // not a plain Word file. The subfolder is made by the test before saving.
    const QString target = folder.filePath(QStringLiteral("own/Ügyek/Bérleti.vyx"));
    QDir().mkpath(QFileInfo(target).absolutePath());
    doc->SetModifiedFlag(true);
    ASSERT_TRUE(doc->OnSaveDocument(target)) << Messages().join(u'|').toStdString();
    EXPECT_FALSE(doc->IsModified());
    // The Word file goes to the temporary folder as ".doc"; the container holds it.
    const QString word = folder.filePath(QStringLiteral("temp/Bérleti.doc"));
    EXPECT_EQ(testsupport::ReadAll(word), QByteArray("DOC-BYTES"));
    const auto entries = wordtest::ZipEntries(target, platform::ContainerObfuscation());
    ASSERT_EQ(entries.size(), 3u);
    // The entry name is in lower case although the file in the temporary folder is called
    // "Bérleti.doc", so a lookup in the container must use the lower-case form.
    EXPECT_EQ(entries.at(QStringLiteral("bérleti.doc")), QByteArray("DOC-BYTES"));
    EXPECT_EQ(entries.at(QStringLiteral("Meta.data")), QByteArray("<MetaDatas/>"));
    EXPECT_EQ(entries.at(QStringLiteral("KvrDocID.txt")), QByteArray("id-7"));
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("temp/TempTxt.txt"))));
    // The save also exports the text of the document, as UTF-8, through a conversion of its own.
    EXPECT_TRUE(soffice.Formats().contains(QStringLiteral("txt:Text (encoded):UTF8")));
    // The Word file must stay in the temporary folder; none may be left beside the container.
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("own/Ügyek/Bérleti.doc"))));
}

// One document is saved to several kinds of file outside the configured folders. It opens without
// an identifier and receives one only afterwards, so "new-id" in a saved file can only come from
// the save. A ".cwx" name is written as ".doc", and unsupported kinds are refused with nothing
// written.
TEST_F(WordDocumentTest, PlainSavesOutsideTheDocumentsFolders)
{
    auto doc = Open(Docx(QStringLiteral("forrás.docx"), nullptr));
    doc->m_strDocId = QStringLiteral("new-id");
    struct Case
    {
        const char* name;
        bool saved;
        const char* written; // the file written, empty when none
    } cases[] = {
        {"elsewhere/a.docx", true, "elsewhere/a.docx"},
        {"elsewhere/b.doc", true, "elsewhere/b.doc"},
        {"elsewhere/c.cwx", true, "elsewhere/c.doc"},
        {"elsewhere/d.rtf", false, ""},
        {"elsewhere/e.pdf", false, ""},
    };
    for (const Case& c : cases) {
        services.ClearMessageBoxes();
        // A successful save clears the flag, so it is set again for each row. After a refused save
        // it must still be set, or the change would be lost without a question on closing.
        doc->SetModifiedFlag(true);
        EXPECT_EQ(doc->OnSaveDocument(folder.filePath(QString::fromLatin1(c.name))), c.saved) << c.name;
        EXPECT_EQ(doc->IsModified(), !c.saved) << c.name;
        if (!c.saved) {
            // The kind is told, with the kinds a save writes.
            const QString extension = QFileInfo(QString::fromLatin1(c.name)).suffix();
            EXPECT_EQ(Messages(), QStringList{QStringLiteral("A(z) '.%1' kiterjesztéssel a dokumentum nem menthető!")
                                                  .arg(extension)})
                << c.name;
            continue;
        }
        const QString written = folder.filePath(QString::fromLatin1(c.written));
        // A ".docx" is a real package whose identifier can be read. The other kinds hold the fixed
        // bytes of the fake converter, so those are compared directly.
        if (written.endsWith(QStringLiteral(".docx")))
            EXPECT_EQ(IdIn(written), QStringLiteral("new-id"));
        else
            EXPECT_EQ(testsupport::ReadAll(written), QByteArray("DOC-BYTES")) << c.name;
    }
    // Lists the whole folder, so a leftover of the refused ".rtf" and ".pdf" names would show up.
    // QDir sorts by name by default, which keeps the order stable.
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("elsewhere"))).entryList(QDir::Files),
              (QStringList{QStringLiteral("a.docx"), QStringLiteral("b.doc"), QStringLiteral("c.doc")}));
    // The working copy carries the identifier too.
    EXPECT_EQ(IdIn(doc->WorkingFile()), QStringLiteral("new-id"));
}

// Follows three Save As runs on one document: a conversion that fails over an existing file, a
// save into the common folder, and a name typed without an extension. Each run needs two answers
// queued beforehand, one for the place question and one for the save dialog.
TEST_F(WordDocumentTest, SaveAsAsksThePlaceAndAFailedSaveKeepsTheChosenFile)
{
    auto doc = Open(Docx(QStringLiteral("Szerződés.docx"), "old-id"));
    doc->SetTitle(QStringLiteral("Szerződés"));
    const QString existing = WriteFile(QStringLiteral("elsewhere/meglévő.doc"), "user's file");
    services.ScriptAnswer({platform::eDocOriginSystem, false});
    host.saveAnswers << existing;
    // Makes the conversion to ".doc" fail after the user has already chosen the file, the moment
    // when an existing file could be lost.
    soffice.SetMode("fail");
    doc->OnFileSaveAs();
    // The dialog is offered the title with ".cwx" added, not the name of the opened file.
    EXPECT_EQ(host.proposals, QStringList{QStringLiteral("Szerződés.cwx")});
    EXPECT_EQ(services.MessageBoxes().front().mainInstruction, QStringLiteral("Hová mentse a fájlt?"));
    EXPECT_NE(doc->m_strDocId, QStringLiteral("old-id")); // a new identifier
    EXPECT_EQ(testsupport::ReadAll(existing), QByteArray("user's file"));
    EXPECT_NE(doc->GetPathName(), existing);

    // Succeeding: the path, the title and the origin follow the chosen file.
    soffice.SetMode("");
    const QString target = folder.filePath(QStringLiteral("common/Új név.docx"));
    services.ScriptAnswer({platform::eDocOriginCommon, false});
    host.saveAnswers << target;
    doc->OnFileSaveAs();
    EXPECT_EQ(doc->GetPathName(), target);
    EXPECT_EQ(doc->FullName(), QStringLiteral("Új név"));
    EXPECT_EQ(doc->GetOrigin(), platform::eDocOriginCommon);
    // A ".docx" target in the common folder: the Word file into the temporary folder, the
    // container beside the target.
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("temp/Új név.docx"))));
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("common/Új név.vyx"))));
    // The dialog's questions were about the file the save writes: the container.
    EXPECT_EQ(host.writtenFiles.back(), folder.filePath(QStringLiteral("common/Új név.vyx")));

    // A name without an extension takes "vyx": outside the documents folders that is the Word
    // file beside it, which becomes the document's path.
    host.writtenFiles.clear();
    services.ScriptAnswer({platform::eDocOriginSystem, false});
    host.saveAnswers << folder.filePath(QStringLiteral("elsewhere/kiterjesztés nélkül"));
    doc->OnFileSaveAs();
    const QString word = folder.filePath(QStringLiteral("elsewhere/kiterjesztés nélkül.doc"));
    // The dialog must ask about the ".doc" that is written and not about the name as typed, or the
    // question about replacing a file would concern the wrong one.
    EXPECT_EQ(host.writtenFiles, QStringList{word});
    EXPECT_TRUE(QFileInfo::exists(word));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("elsewhere/kiterjesztés nélkül"))));
    EXPECT_EQ(doc->GetPathName(), word);
    EXPECT_EQ(doc->FullName(), QStringLiteral("kiterjesztés nélkül"));
    EXPECT_FALSE(doc->IsModified());
}

// A Save As that writes nothing leaves the document as it was: its title, path and origin, and
// no file anywhere; each failure says why. Root writes everywhere, so the unwritable place is a
// folder whose "folder" is a regular file.
TEST_F(WordDocumentTest, FailedSaveAsKeepsTheNamesAndSaysWhy)
{
    auto doc = Open(Docx(QStringLiteral("Eredeti.docx"), "id-1"));
    doc->SetTitle(QStringLiteral("Eredeti"));
    const QString path = doc->GetPathName();
    WriteFile(QStringLiteral("common/akta.txt"), "nem mappa");
    WriteFile(QStringLiteral("elsewhere/akta.txt"), "nem mappa");
    // The last name ends in "v1.2", and the part after its final dot counts as the extension. So
    // ".2" is refused instead of "vyx" being added, as happens to a name without a dot.
    struct Case
    {
        const char* chosen;
        int origin; // the Save As question's answer
        const char* message; // null: the writer's own text
    } cases[] = {
        // Inside the common folder: the origin would become 12009.
        {"common/akta.txt/Új.docx", platform::eDocOriginCommon, nullptr},
        {"elsewhere/akta.txt/Új.docx", platform::eDocOriginSystem, "A dokumentum mentése nem sikerült!"},
        {"elsewhere/jelentés v1.2", platform::eDocOriginSystem, "A(z) '.2' kiterjesztéssel a dokumentum nem menthető!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        // No row answers with this origin, so a failed save that had already taken over the answer
        // would be noticed below.
        doc->SetOrigin(platform::eDocOriginPrivate);
        doc->SetModifiedFlag(true);
        services.ClearMessageBoxes();
        services.ScriptAnswer({c.origin, false});
        host.saveAnswers << folder.filePath(QString::fromUtf8(c.chosen));
        doc->OnFileSaveAs();
        const QStringList messages = Messages();
        // Exactly two boxes: the question about the place, then one reason for the failure.
        // Asserted, because the next lines index into the list.
        ASSERT_EQ(messages.size(), 2);
        EXPECT_EQ(messages[0], QStringLiteral("Hová mentse a fájlt?"));
        if (c.message)
            EXPECT_EQ(messages[1], QString::fromUtf8(c.message));
        EXPECT_EQ(doc->GetPathName(), path);
        EXPECT_EQ(doc->FullName(), QStringLiteral("Eredeti"));
        EXPECT_EQ(doc->GetOrigin(), platform::eDocOriginPrivate);
        EXPECT_TRUE(doc->IsModified());
    }
    // The listing includes folders, so it would also reveal a directory created on the way to a
    // save that then failed.
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("elsewhere"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("akta.txt")});
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("common"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("akta.txt")});
}

// Mentés of a document whose save writes another file than its own (a ".docx" in the own
// documents is saved as the container beside it) asks before replacing a file there; the host's
// answer decides, and "Nem" writes nothing.
TEST_F(WordDocumentTest, SaveAsksBeforeReplacingAFileThatIsNotItsOwn)
{
    // Adds a recorder for the question about replacing a file to the ordinary test host. The
    // answer starts as false, which is the "Nem" case.
    struct Host : TestWordHost
    {
        QStringList asked;
        bool answer = false;
        bool ConfirmSaveTarget(const QString& written, const platform::CDocument*, bool) override
        {
            asked << written;
            return answer;
        }
    } asking;
    IMsWordHost* previous = SetMsWordHost(&asking);
    const QString source = Docx(QStringLiteral("own/Bérlet.docx"), "id-1");
    // Has the same base name as the source and stands beside it, so it is the very file that a
    // save of the ".docx" would write.
    const QString container = WriteFile(QStringLiteral("own/Bérlet.vyx"), "a user's container");
    auto doc = Open(source);
    doc->SetModifiedFlag(true);
    doc->OnFileSave();
    EXPECT_EQ(asking.asked, QStringList{container});
    EXPECT_EQ(testsupport::ReadAll(container), QByteArray("a user's container"));
    EXPECT_TRUE(doc->IsModified());
    // Refusing must not move the document to the container's path either.
    EXPECT_EQ(doc->GetPathName(), source);
    asking.answer = true;
    doc->OnFileSave();
    EXPECT_NE(testsupport::ReadAll(container), QByteArray("a user's container"));
    EXPECT_FALSE(doc->IsModified());
    // Its own container from now on: asked no more.
    asking.asked.clear();
    // The save before cleared the flag, so it is set again to give this save something to write.
    doc->SetModifiedFlag(true);
    doc->OnFileSave();
    EXPECT_TRUE(asking.asked.isEmpty());
    // The host is a local object, so the fixture's host is put back before this one goes out of
    // scope.
    SetMsWordHost(previous);
}

// With this origin the save asks the other program through the link, and the reply decides the
// path and the title. The test then covers a refusal by that program and a save without it. The
// link is a local object, so it is taken out at the end.
TEST_F(WordDocumentTest, OlderProgramDocumentSavesWhereItsProgramAnswers)
{
    TestHostLink link;
    platform::SetHostLink(&link);
    auto doc = Open(Docx(QStringLiteral("fenrow.docx"), "id-f"));
    doc->SetOrigin(platform::eDocOriginDde);
    const QString newPath = folder.filePath(QStringLiteral("elsewhere/válasz.docx"));
    // The outer spaces and the "-i" are ignored when the host parses this; the path and the title
    // "Válasz" remain.
    link.reply = QStringLiteral("  -i %1 -tVálasz  ").arg(newPath);
    // Kept from before the save, because a successful reply changes the document's path while the
    // command still names the old one.
    const QString opened = doc->GetPathName();
    // An empty path leads to the command SaveAsDoc with the current path. A given path, as in the
    // call further down, leads to SaveDoc.
    EXPECT_TRUE(doc->DoSave({}, false));
    EXPECT_EQ(link.commands, QStringList{QStringLiteral("SaveAsDoc ") + opened});
    EXPECT_EQ(host.foreground, 1);
    EXPECT_EQ(doc->GetPathName(), newPath); // the reply switches replacing on
    EXPECT_EQ(doc->FullName(), QStringLiteral("Válasz"));
    EXPECT_EQ(IdIn(newPath), QStringLiteral("id-f"));

    link.ok = false;
    EXPECT_FALSE(doc->DoSave(doc->GetPathName(), false));
    EXPECT_EQ(link.commands.back(), QStringLiteral("SaveDoc ") + newPath);

    // Without the older program the save goes on at the given path, asking it nothing.
    host.olderProgram = false;
    const qsizetype asked = link.commands.size();
    const QString given = folder.filePath(QStringLiteral("elsewhere/helyben.docx"));
    EXPECT_TRUE(doc->DoSave(given, false));
    EXPECT_EQ(link.commands.size(), asked);
    EXPECT_EQ(IdIn(given), QStringLiteral("id-f"));
    EXPECT_EQ(doc->GetPathName(), newPath); // not replacing
    platform::SetHostLink(nullptr);
}

// Shows the closing question in its stages. An unmodified document closes without asking; after an
// edit from outside, cancelling stops the closing, "no" lets it go on, and choosing a place saves
// first.
TEST_F(WordDocumentTest, CloseQuestionAndEditsOfTheWorkingCopy)
{
    auto doc = Open(Docx(QStringLiteral("kérdés.docx"), "id-q"));
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_TRUE(services.MessageBoxes().empty());

    // The desktop's program saved the working copy: modified, preview made again.
    int previews = 0;
    QObject::connect(doc.get(), &CMsWordDoc::previewChanged, [&] { ++previews; });
    QFile work(doc->WorkingFile());
    ASSERT_TRUE(work.open(QIODevice::WriteOnly));
    work.write(CFakeSoffice::MakeDocx(CFakeSoffice::CustomXml(CFakeSoffice::Property("KvrDocID", "id-q", 2)),
                                      "Módosított szöveg"));
    work.close();
    // Called directly, so the test does not depend on when the change on disk would otherwise be
    // noticed.
    doc->CheckWorkingFile();
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(previews, 1);

    services.ScriptAnswer({platform::IDCANCEL, false});
    EXPECT_FALSE(doc->SaveModified());
    EXPECT_EQ(Messages().back(), QStringLiteral("Menti a(z) 'kérdés' változtatásait?"));
    EXPECT_EQ(services.MessageBoxes().back().defaultButton, platform::IDCANCEL) << "Enter keeps editing";
    services.ScriptAnswer({platform::IDNO, false});
    // Lets the closing go on without saving and leaves the document modified, so the next call
    // asks again.
    EXPECT_TRUE(doc->SaveModified());
    // Saving from the question writes the document to its own path.
    services.ScriptAnswer({platform::eDocOriginSystem, false});
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_FALSE(doc->IsModified());
    // This text was written only into the working copy, so finding it at the document's own path
    // proves that the edit was carried back.
    EXPECT_TRUE(wordtest::ZipEntries(doc->GetPathName()).at(QStringLiteral("word/document.xml")).contains("Módosított"));
}

// While a lock file lies beside the working copy, closing would remove a folder that another
// program is using. That question comes first and is separate from the one about saving.
TEST_F(WordDocumentTest, ClosingWhileTheDesktopsProgramHoldsTheCopyAsksFirst)
{
    auto doc = Open(Docx(QStringLiteral("szerkesztés alatt.docx"), "id-l"));
    // Follows the naming of LibreOffice lock files: "a.docx" is locked by ".~lock.a.docx#" in the
    // same folder.
    const QString lock = QFileInfo(doc->WorkingFile()).absolutePath() + QStringLiteral("/.~lock.") +
                         QFileInfo(doc->WorkingFile()).fileName() + u'#';
    // WriteFile takes names relative to the test folder, and QTemporaryDir::filePath does not
    // accept absolute ones, so the path is converted first.
    WriteFile(QDir(folder.path()).relativeFilePath(lock), "lock");
    ASSERT_TRUE(doc->WorkingCopyHeld());

    services.ScriptAnswer({platform::IDCANCEL, false});
    EXPECT_FALSE(doc->SaveModified()) << "keeps the document and its folder";
    ASSERT_EQ(services.MessageBoxes().size(), 1u);
    EXPECT_EQ(services.MessageBoxes().back().defaultButton, platform::IDCANCEL);
    EXPECT_TRUE(Messages().back().contains(QStringLiteral("szerkesztés alatt")));
    EXPECT_TRUE(QFileInfo::exists(doc->WorkingFile()));

    // Closed anyway: an unmodified document then closes without the save question.
    services.ScriptAnswer({platform::IDYES, false});
    EXPECT_TRUE(doc->SaveModified());
    // One more box than before, for the lock; a question about saving would have made it three.
    EXPECT_EQ(services.MessageBoxes().size(), 2u);

    QFile::remove(lock);
    EXPECT_FALSE(doc->WorkingCopyHeld());
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_EQ(services.MessageBoxes().size(), 2u);
}

// ---- the view and printing

TEST_F(WordDocumentTest, ViewShowsThePreviewOrItsError)
{
    auto doc = Open(Docx(QStringLiteral("nézet.docx"), "id-v"));
    CMsWordView view(doc.get());
    view.resize(800, 600);
    // The sample PDF of the fake converter has two pages, so this shows that the view has loaded
    // the real preview.
    EXPECT_EQ(view.PreviewWidget()->document()->pageCount(), 2);
    EXPECT_EQ(view.findChild<QStackedWidget*>()->currentWidget(), view.PreviewWidget());

    soffice.SetMode("fail");
    // Only the document is called here. The view has to switch to its message, and later back to
    // the preview, without being told by the test.
    EXPECT_FALSE(doc->RefreshPreview());
    EXPECT_EQ(view.findChild<QStackedWidget*>()->currentWidget(), view.MessageLabel());
    // Only the beginning is compared, since further text may follow it.
    EXPECT_TRUE(view.MessageLabel()->text().startsWith(QStringLiteral("A dokumentum előnézete nem készíthető el.")));
    soffice.SetMode("");
    EXPECT_TRUE(doc->RefreshPreview());
    EXPECT_EQ(view.findChild<QStackedWidget*>()->currentWidget(), view.PreviewWidget());
}

// The button and the command reach the same printing code and differ in whether the dialog is
// requested. Page counts of the resulting PDF show what was really printed: both pages from the
// button, one from the command with a range.
TEST_F(WordDocumentTest, PrintButtonGoesThroughItsSinkAndTheCommandThroughTheDialog)
{
    auto doc = Open(Docx(QStringLiteral("nyomtat.docx"), "id-p"));
    CMsWordView view(doc.get());
    // The toolbar button: its sink sends the caption, the view prints without a dialog.
    view.PrintAction()->trigger();
    EXPECT_EQ(host.printCalls, 1);
    EXPECT_FALSE(host.lastWithDialog);
    QPdfDocument printed;
    ASSERT_EQ(printed.load(host.printFile), QPdfDocument::Error::None);
    EXPECT_EQ(printed.pageCount(), 2);

    // Another caption, even one differing only in case, prints nothing; a sink without a view
    // sends nothing.
    EXPECT_FALSE(view.OnButtonClick(QStringLiteral("&nyomtatás")));
    // This action has the caption that does print, so only the missing view can explain why
    // nothing happens.
    QAction other(QStringLiteral("&Nyomtatás"));
    CButtonHandler orphan(nullptr);
    orphan.Advise(&other);
    other.trigger();
    EXPECT_EQ(host.printCalls, 1);

    // The print command asks through the print dialog; the pages chosen there are the pages printed.
    host.printFrom = host.printTo = 2;
    // Removed so that the file loaded below can only come from the second print.
    QFile::remove(host.printFile);
    EXPECT_TRUE(doc->OnFilePrint());
    EXPECT_EQ(host.printCalls, 2);
    EXPECT_TRUE(host.lastWithDialog);
    QPdfDocument range;
    ASSERT_EQ(range.load(host.printFile), QPdfDocument::Error::None);
    // A range from 2 to 2 of the two pages leaves a single page.
    EXPECT_EQ(range.pageCount(), 1);
}
