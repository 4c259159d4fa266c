// The form document's file: the container written and read back, containers made here with the
// shared writer (entry rules, certificates, wrong password, truncation), the probe, the Document
// XML's version rules and questions, and the form-type tables.

#include "config/CConfig.h"
#include "controls/VyxCtrlPicture.h"
#include "controls/VyxCtrlTypes.h"
#include "core/XMLTree.h"
#include "document/FormDocTypes.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "platform/AppServices.h"
#include "platform/CodePages.h"
#include "platform/HeadlessAppServices.h"
#include "platform/ProfileStore.h"
#include "platform/ZipArchive.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <csignal>
#include <map>
#include <sys/resource.h>

namespace {

// Entries, MakeContainer and the probe test share this password. It has to be the one the document
// class itself opens containers with, because the tests go both ways: documents read containers
// written here, and Entries reads containers the documents saved.
const QByteArray kKey = "quorbex";

// A file that cannot be opened reads as empty, just like an empty one. The bad-container test
// relies on this for its path that does not exist: before and after compare equal without a
// special case.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces whatever the file held. A short write counts as failure, since the number of bytes
// accepted must equal the size asked for.
bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every entry of a container: name → content.
std::map<QString, QByteArray> Entries(const QString& path)
{
    // The map is ordered by name, so comparing two results ignores the order of the entries in the
    // containers. A container that does not open gives an empty map, and a later at() on it
    // throws, which fails the test.
    std::map<QString, QByteArray> out;
    CZipArchive zip;
    zip.SetPassword(kKey);
    if (!zip.OpenFile(path))
        return out;
    for (int i = 0; i < zip.Count(); ++i)
        zip.ExtractToMemory(i, out[zip.GetFileName(i)]);
    return out;
}

// The attribute text goes into the Document element as it stands, so a test can leave an attribute
// out, repeat the old spelling or add spaces. The empty Templates section means a form without
// pages, and there is no Datas section.
QString MinimalXml(const QString& attributes = QStringLiteral("Version=\"4.5.0\" DocType=\"Egyéb\""))
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Document %1><Templates/></Document>")
        .arg(attributes);
}

// Each test gets its own temporary folder and its own recording application services. Documents
// are locals of the test bodies, so they are destroyed before TearDown puts the previous services
// back and before the folder is removed.
class ContainerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The mode is a global that outlives a test, so it is set at both ends: a test that stops
        // at a failed assertion in the middle of building a template must not leave designer mode
        // on for the next one.
        g_bDesignerMode = false;
        // From here on message boxes go to m_services, where they are recorded and can be given
        // scripted answers. The previous pointer is kept because m_services dies with the fixture
        // and the global must not go on pointing at it.
        m_previous = platform::SetAppServices(&m_services);
        ASSERT_TRUE(m_dir.isValid());
        // Only the name is fixed here; the folder is not created. Documents make their signature
        // folders below it.
        m_signRoot = m_dir.filePath(QStringLiteral("sign"));
    }
    void TearDown() override
    {
        g_bDesignerMode = false;
        platform::SetAppServices(m_previous);
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // The sign root has to be set before the document opens anything, because opening creates the
    // signature folder under it. Tests that want a document without such a folder construct
    // CKvrEditorDoc directly instead.
    std::unique_ptr<CKvrEditorDoc> NewDoc() const
    {
        auto doc = std::make_unique<CKvrEditorDoc>();
        doc->m_strSignRoot = m_signRoot;
        return doc;
    }
    // A container holding the entries as given.
    QString MakeContainer(const QString& name, const std::vector<std::pair<QString, QByteArray>>& entries,
                          const QByteArray& key = kKey)
    {
        // The key is a parameter only so that a test can write a container the document's password
        // does not fit. Entries are added in the order given, and names are not checked, which
        // lets tests use path-like or clashing names.
        CZipWriter writer(key);
        for (const auto& [entry, bytes] : entries)
            writer.Add(entry, bytes);
        const QString path = Path(name);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns a string. The same holds for the checks in
        // MakeTemplate.
        EXPECT_TRUE(WriteAll(path, writer.Finish()));
        return path;
    }
    // A template of two pages (one text field each; backgrounds on the first page) saved in
    // designer mode.
    QString MakeTemplate(const QString& name)
    {
        // The template is built and saved with the mode on, and the mode goes off again before
        // returning, so that callers open the file the way a user filling the form does.
        g_bDesignerMode = true;
        auto doc = NewDoc();
        // This type is written as DocType "Egyéb", which the first test looks for in the saved
        // XML.
        doc->m_eFormDocType = kFormUnknown;
        for (int i = 0; i < 2; ++i) {
            // The page keeps a plain pointer to the record while ownership goes to the document in
            // AddDesignerPage. Moving the unique_ptr does not move the record itself, so the
            // page's pointer stays valid.
            auto record = std::make_unique<PageBackgrounds>();
            auto* page = new CDocPageSettings(i, doc.get(), record.get());
            page->m_strPageName = QStringLiteral("Oldal %1").arg(i + 1);
            // Control numbers start at 1000 and go up with the page: 1000 on the first page, 1001
            // on the second.
            auto* edit = new CVyxCtrlEdit(nullptr, page, std::uint16_t(1000 + i), 0);
            edit->SetName(QStringLiteral("Mező%1").arg(i));
            page->AddControl(edit);
            if (i == 0) {
                // Only page 0 gets pictures, so the container must hold Page00.emf and
                // Header00.emf but nothing numbered 01. Reopening can then show that the second
                // page is not given the first one's background.
                record->SetMeta(PageBackgrounds::kPage, QByteArray(4000, 'P'));
                record->SetMeta(PageBackgrounds::kHeader, QByteArray("HEADER"));
            }
            doc->AddDesignerPage(page, std::move(record));
        }
        const QString path = Path(name);
        EXPECT_FALSE(doc->m_bSavedState);
        EXPECT_TRUE(doc->OnSaveDocument(path)) << qPrintable(doc->m_strLastError);
        EXPECT_TRUE(doc->m_bSavedState); // a saved document takes the lawyer's data unasked
        g_bDesignerMode = false;
        return path;
    }

    QTemporaryDir m_dir;
    QString m_signRoot;
    platform::CHeadlessAppServices m_services;
    platform::IAppServices* m_previous = nullptr;
};

} // namespace

// One form goes through its whole life: template saved, opened, filled, saved, reopened and saved
// again. Each step checks what the next one builds on, and the last compares the two filled
// containers entry by entry.
TEST_F(ContainerTest, TemplateFilledSavedAndReopenedKeepsEveryPart)
{
    const QString tpl = MakeTemplate(QStringLiteral("[2024]Minta.vyx"));
    {
        // The file name begins with "[2024]", but the XML entry is called just "Minta.xml": the
        // bracketed prefix is dropped from the entry name. The expected list is in the map's
        // alphabetical order, not in the order of writing.
        const auto entries = Entries(tpl);
        std::vector<QString> names;
        for (const auto& [name, bytes] : entries)
            names.push_back(name);
        EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("Header00.emf"), QStringLiteral("Minta.xml"),
                                               QStringLiteral("Page00.emf")}));
        const QByteArray xml = entries.at(QStringLiteral("Minta.xml"));
        EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Document Created=\""));
        EXPECT_TRUE(xml.contains("OrigVersion=\"\" DocType=\"Egyéb\" BusinessType=\"\""));
        // A template saved in designer mode has no data section. Opening it still gives two
        // document pages, which are made from the two template pages.
        EXPECT_FALSE(xml.contains("<Datas"));
    }

    auto doc = NewDoc();
    ASSERT_TRUE(doc->OpenDocument(tpl, false)) << qPrintable(doc->m_strLastError);
    ASSERT_EQ(doc->m_DesignerPages.size(), 2u);
    ASSERT_EQ(doc->m_DocumentPages.size(), 2u);
    EXPECT_TRUE(doc->m_bFreshTemplate);
    // The entry was written as "Minta.xml", yet the name is held in lower case after reading. The
    // next save uses this form of it, as the check on "minta.xml" below shows.
    EXPECT_EQ(doc->m_strXmlEntryName, QStringLiteral("minta.xml"));
    EXPECT_TRUE(doc->m_strDocId.isEmpty());
    EXPECT_EQ(doc->m_DesignerPages[0]->m_pBackgrounds->m_Meta[PageBackgrounds::kPage], QByteArray(4000, 'P'));
    EXPECT_EQ(doc->m_DesignerPages[0]->m_pBackgrounds->m_Meta[PageBackgrounds::kHeader], QByteArray("HEADER"));
    EXPECT_FALSE(doc->m_DesignerPages[1]->m_pBackgrounds->HasMeta(PageBackgrounds::kPage));

    // Fill it: a value, an identifier, metadata and two certificates.
    doc->m_DocumentPages[1]->m_Controls[0]->m_bEnEdit = false;
    doc->m_strDocId = QStringLiteral("ŐÉ-42");
    doc->m_MetaData = "<MetaDatas/>";
    ASSERT_FALSE(doc->m_strTempFolder.isEmpty());
    // The certificate goes straight into the document's signature folder, and the save picks it up
    // from there. Asking for a name twice gives Sign1.cer and then Sign2.cer, the names checked
    // further down.
    ASSERT_TRUE(WriteAll(QDir(doc->m_strTempFolder).filePath(doc->GetNextSignFileName()), "abc"));
    ASSERT_TRUE(WriteAll(QDir(doc->m_strTempFolder).filePath(doc->GetNextSignFileName()), QByteArray(300, 'c')));
    const QString first = Path(QStringLiteral("Kitöltött.vyx"));
    ASSERT_TRUE(doc->OnSaveDocument(first)) << qPrintable(doc->m_strLastError);
    EXPECT_FALSE(doc->IsModified());

    const auto saved = Entries(first);
    EXPECT_EQ(saved.count(QStringLiteral("minta.xml")), 1u); // the name chosen first is kept
    // The identifier is stored in the Windows-1250 code page, one byte per character: "ŐÉ-42"
    // takes 5 bytes, where UTF-8 would need 7.
    EXPECT_EQ(saved.at(QStringLiteral("KvrDocID.txt")), platform::WideToCp1250(u"ŐÉ-42"));
    EXPECT_EQ(saved.at(QStringLiteral("Meta.data")), QByteArray("<MetaDatas/>"));
    EXPECT_EQ(saved.at(QStringLiteral("Sign1.cer")), QByteArray("abc"));

    auto again = NewDoc();
    ASSERT_TRUE(again->OpenDocument(first, false)) << qPrintable(again->m_strLastError);
    EXPECT_FALSE(again->m_bFreshTemplate);
    EXPECT_EQ(again->m_strDocId, QStringLiteral("ŐÉ-42"));
    // The counter is restored from the certificates found in the container, here Sign1 and Sign2,
    // so the next new one cannot take a name already in use.
    EXPECT_EQ(again->m_nSignCounter, 2);
    EXPECT_EQ(ReadAll(QDir(again->m_strTempFolder).filePath(QStringLiteral("Sign2.cer"))), QByteArray(300, 'c'));
    ASSERT_EQ(again->m_DocumentPages.size(), 2u);
    // The edit flag was cleared on the second page only. The first page's control must still have
    // it set, which shows that the data went back to the right page.
    EXPECT_FALSE(again->m_DocumentPages[1]->m_Controls[0]->m_bEnEdit);
    EXPECT_TRUE(again->m_DocumentPages[0]->m_Controls[0]->m_bEnEdit);

    const QString second = Path(QStringLiteral("Másodszor.vyx"));
    // The containers are compared whole, Meta.data included, so the second document has to hold
    // the same metadata when it saves.
    again->m_MetaData = doc->m_MetaData;
    ASSERT_TRUE(again->OnSaveDocument(second));
    EXPECT_EQ(Entries(second), saved); // equal but for the time stamps

    // The signature folders lie below the sign root and go with their documents.
    const QString folder = again->m_strTempFolder;
    EXPECT_TRUE(folder.startsWith(m_signRoot));
    // The path was copied first because the document is gone after this. Destroying the document
    // is what removes its signature folder.
    again.reset();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(ContainerTest, AFailedSaveLeavesTheOldFileAndTheModifiedFlag)
{
    const QString tpl = MakeTemplate(QStringLiteral("Minta.vyx"));
    auto doc = NewDoc();
    ASSERT_TRUE(doc->OpenDocument(tpl, true));
    const QString target = Path(QStringLiteral("Régi.vyx"));
    ASSERT_TRUE(WriteAll(target, "old contents"));
    // Owner read and group read and write, with no owner write. This unusual set makes it visible
    // at the end whether the save carried the old bits over or fell back to the defaults of a new
    // file.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::WriteGroup);
    // The footer is filled with pseudo-random bytes so that compression cannot bring the container
    // below the size limit set later. The seed is fixed, so each run writes the same bytes; the
    // arithmetic wraps at 32 bits, and the top byte is taken because the low bits of such a
    // generator repeat quickly.
    QByteArray noise(200000, '\0');
    quint32 seed = 12345;
    for (char& c : noise) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 24);
    }
    doc->m_DesignerPages[1]->m_pBackgrounds->SetMeta(PageBackgrounds::kFooter, noise);
    doc->SetModifiedFlag(true);
    // Boxes from opening the form are dropped, so that the count of exactly one below belongs to
    // the failed save.
    m_services.ClearMessageBoxes();

    // Writing stops after a few kilobytes (the file-size limit of the process).
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    // Going over the file-size limit raises SIGXFSZ, whose default action ends the process. With
    // the signal ignored the write call fails with an error instead, and that is the failure the
    // save has to handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays as it was, so a process without
    // privileges may raise the soft one again.
    small.rlim_cur = 2048;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool saved = doc->OnSaveDocument(target);
    // The limit is lifted before the signal handler returns, so no write can meet the limit with
    // the default action in force. Both come before the checks, whose output might itself go to a
    // file.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(ReadAll(target), QByteArray("old contents"));
    // The only name beginning with "Régi" must be the target itself: a failed save leaves no
    // half-written companion file under that name.
    EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral("Régi*")}, QDir::Files | QDir::Hidden).size(), 1);
    ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
    EXPECT_EQ(m_services.MessageBoxes()[0].content, QStringLiteral("'CFileException' Error detected"));

    // Saved for real: the old permission bits stay, with owner write added.
    ASSERT_TRUE(doc->OnSaveDocument(target));
    // Qt also reports the rights of the current user in extra bits, so the result is masked to the
    // ones under test. ReadOther is in the mask although it is not expected, to show that the save
    // did not open the file to others.
    EXPECT_EQ(QFile::permissions(target) & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
}

// Multi-line values keep their line breaks through save and reopen, byte for byte.
TEST_F(ContainerTest, LineBreaksOfMultiLineValuesSurviveSaveAndReopen)
{
    // The values cover a bare line feed, carriage return with line feed including one at the very
    // end, leading empty lines together with the characters XML reserves, and a plain single line
    // as the control case.
    const QString values[] = {
        QStringLiteral("első sor\nmásodik sor"),
        QStringLiteral("Windows sorvég\r\nmásodik\r\n"),
        QStringLiteral("\n\nüres sorok után & <jelek> \"idézet\" 'aposztróf'\n"),
        QStringLiteral("egy sor"),
    };
    // One field is made for each value, with control number 1000 + i, and that number ties a field
    // to its value in all three loops. A further value needs no other change.
    constexpr int kCount = int(std::size(values));
    g_bDesignerMode = true;
    {
        auto tpl = NewDoc();
        tpl->m_eFormDocType = kFormUnknown;
        auto record = std::make_unique<PageBackgrounds>();
        auto* page = new CDocPageSettings(0, tpl.get(), record.get());
        for (int i = 0; i < kCount; ++i)
            page->AddControl(new CVyxCtrlEditMulti(nullptr, page, std::uint16_t(1000 + i), 0));
        tpl->AddDesignerPage(page, std::move(record));
        ASSERT_TRUE(tpl->OnSaveDocument(Path(QStringLiteral("Sorok.vyx"))));
    }
    g_bDesignerMode = false;
    auto doc = NewDoc();
    ASSERT_TRUE(doc->OpenDocument(Path(QStringLiteral("Sorok.vyx")), true));
    for (int i = 0; i < kCount; ++i) {
        // Fields are looked up on the document page, not on the template page. The page was made
        // from the template, and its controls keep their numbers.
        CVyxCtrl* field = doc->GetDocumentPage(0)->FindControlByID(std::uint16_t(1000 + i));
        ASSERT_NE(field, nullptr);
        field->SetValue(values[i]);
    }
    const QString saved = Path(QStringLiteral("Kitöltött.vyx"));
    ASSERT_TRUE(doc->OnSaveDocument(saved));

    // The Document XML holds the breaks as references: no line of the file splits a value.
    QByteArray xml;
    // The entry name depends on the title, so the XML is found by its extension.
    for (const auto& [name, bytes] : Entries(saved))
        if (name.endsWith(QStringLiteral(".xml")))
            xml = bytes;
    // A plain XML reader turns carriage return plus line feed into a single line feed, which would
    // make the first two values alike in their line ends. Written as &cr; and &lf; the two
    // characters stay apart, so "sorvég\r\n" is stored as "sorvég&cr;&lf;".
    EXPECT_TRUE(xml.contains("<Value>első sor&lf;második sor</Value>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<Value>Windows sorvég&cr;&lf;második&cr;&lf;</Value>"));

    auto back = NewDoc();
    ASSERT_TRUE(back->OpenDocument(saved, true));
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(back->GetDocumentPage(0)->FindControlByID(std::uint16_t(1000 + i))->GetValue(), values[i]) << i;
}

// A template's picture reaches the document page made from it when the form is opened to fill.
TEST_F(ContainerTest, FilledPagesShowTheirTemplatesPictures)
{
    // The picture is encoded once, in memory, and these exact bytes are the expected result at the
    // end. The buffer has to be open for writing before the image is saved into it.
    const QByteArray png = [] {
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }();
    g_bDesignerMode = true;
    {
        auto tpl = NewDoc();
        tpl->m_eFormDocType = kFormUnknown;
        auto record = std::make_unique<PageBackgrounds>();
        auto* page = new CDocPageSettings(0, tpl.get(), record.get());
        auto* picture = new CVyxCtrlPicture(nullptr, page, 1000, 0);
        picture->SetImageData(png);
        page->AddControl(picture);
        tpl->AddDesignerPage(page, std::move(record));
        ASSERT_TRUE(tpl->OnSaveDocument(Path(QStringLiteral("Kép.vyx"))));
    }
    g_bDesignerMode = false;
    auto doc = NewDoc();
    ASSERT_TRUE(doc->OpenDocument(Path(QStringLiteral("Kép.vyx")), true));
    ASSERT_EQ(doc->m_DocumentPages.size(), 1u);
    // The lookup returns the base class. The cast gives null both when no control has the number
    // and when it is not a picture, so the one assertion below covers both.
    auto* shown = dynamic_cast<CVyxCtrlPicture*>(doc->GetDocumentPage(0)->FindControlByID(1000));
    ASSERT_NE(shown, nullptr);
    // Bytes are compared, not pixels: the picture data must arrive as it was set, without being
    // encoded again.
    EXPECT_EQ(shown->ImageData(), png);
}

TEST_F(ContainerTest, EntryRulesOfContainersMadeHere)
{
    const QByteArray xml = MinimalXml().toUtf8();
    const QByteArray emf("EMF");

    // Two "*.xml" entries and no "*.vyx": not opened, no message.
    {
        // With two candidates there is no telling which is the Document XML, so the open fails. It
        // does so silently, although the second argument is true and other failures do show a box
        // with it.
        const QString path = MakeContainer(QStringLiteral("ketto.vyx"), {{QStringLiteral("a.xml"), xml}, {QStringLiteral("b.xml"), xml}});
        auto doc = NewDoc();
        m_services.ClearMessageBoxes();
        EXPECT_FALSE(doc->OpenDocument(path, true));
        EXPECT_TRUE(m_services.MessageBoxes().empty());
    }
    // One "*.VYX" entry: opens, and the file now holds it as lower-case ".xml".
    {
        // Three names come out of "[X]Régi.VYX": the entry on disk becomes "[x]régi.xml", the
        // title keeps the brackets but loses the extension, and the name held for the next save
        // loses the brackets. Opening alone is enough to change the file.
        const QString path = MakeContainer(QStringLiteral("regi.vyx"), {{QStringLiteral("Page00.emf"), emf}, {QStringLiteral("[X]Régi.VYX"), xml}});
        auto doc = NewDoc();
        ASSERT_TRUE(doc->OpenDocument(path, false)) << qPrintable(doc->m_strLastError);
        EXPECT_EQ(doc->m_strXmlEntryName, QStringLiteral("régi.xml"));
        EXPECT_EQ(doc->m_strOpenTitle, QStringLiteral("[x]régi"));
        const auto entries = Entries(path);
        EXPECT_EQ(entries.count(QStringLiteral("[x]régi.xml")), 1u);
        EXPECT_EQ(entries.count(QStringLiteral("[X]Régi.VYX")), 0u);
    }
    // Certificates: counter from the highest number; "../x.cer" never leaves the folder.
    {
        const QString path = MakeContainer(QStringLiteral("alair.vyx"),
            {{QStringLiteral("d.xml"), xml}, {QStringLiteral("Sign3.cer"), "3"}, {QStringLiteral("Sign10.cer"), "10"},
             {QStringLiteral("../x.cer"), "evil"}, {QStringLiteral("/tmp/abs.cer"), "evil"}, {QStringLiteral("sub\\y.cer"), "evil"}});
        auto doc = NewDoc();
        ASSERT_TRUE(doc->OpenDocument(path, false));
        // The numbers count as numbers, not as text: 10 beats 3, and the next name is Sign11.cer.
        // The gaps in the numbering are left alone.
        EXPECT_EQ(doc->m_nSignCounter, 10);
        EXPECT_EQ(doc->GetNextSignFileName(), QStringLiteral("Sign11.cer"));
        // The listing is sorted as text, so Sign10 comes before Sign3. Exactly two files means
        // that entries whose names contain a slash or a backslash are left out, not stored under
        // their last part.
        EXPECT_EQ(QDir(doc->m_strTempFolder).entryList(QDir::Files), (QStringList{QStringLiteral("Sign10.cer"), QStringLiteral("Sign3.cer")}));
        EXPECT_FALSE(QFileInfo::exists(m_signRoot + QStringLiteral("/x.cer")));
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/abs.cer")));
    }
    // Without a configured sign root nothing is written to disk.
    {
        const QString path = MakeContainer(QStringLiteral("nosign.vyx"), {{QStringLiteral("d.xml"), xml}, {QStringLiteral("Sign1.cer"), "1"}});
        // Constructed directly and not through NewDoc, so the sign root stays unset. The form must
        // still open; it just has no signature folder.
        CKvrEditorDoc doc;
        ASSERT_TRUE(doc.OpenDocument(path, false));
        EXPECT_TRUE(doc.m_strTempFolder.isEmpty());
    }
}

// The certificates a form was read with reach its next save whatever became of its signature
// folder: gone from it (written as read, and put back), or no signature folder at all. A reset
// form, whose certificates went on purpose, saves none of them; a certificate made since that can
// no longer be read stops the save with its reason, and the file stays as it was. Run as an
// ordinary user: for root no file is unreadable.
TEST_F(ContainerTest, SaveKeepsTheCertificatesTheFormWasReadWith)
{
    // When the helper returns true, the body is not run in this process. The last case takes away
    // the read permission of a file, which has no effect on root.
    if (testsupport::RunAsOrdinaryUser())
        return;
    const QString path = MakeContainer(QStringLiteral("aláírt.vyx"), {{QStringLiteral("d.xml"), MinimalXml().toUtf8()},
                                                                      {QStringLiteral("Sign1.cer"), "egy"},
                                                                      {QStringLiteral("Sign2.cer"), "kettő"}});
    // Keeps just the certificates, so that the comparisons ignore the XML, which may differ
    // between saves.
    const auto signEntries = [](const QString& container) {
        std::map<QString, QByteArray> signs;
        for (const auto& [name, bytes] : Entries(container))
            if (name.endsWith(QStringLiteral(".cer")))
                signs[name] = bytes;
        return signs;
    };
    const std::map<QString, QByteArray> read = signEntries(path);
    ASSERT_EQ(read.size(), 2u);
    {
        SCOPED_TRACE("signature folder emptied");
        auto doc = NewDoc();
        ASSERT_TRUE(doc->OpenDocument(path, false)) << qPrintable(doc->m_strLastError);
        const QString folder = doc->m_strTempFolder;
        // The folder itself goes, not just the files in it, so the save has to create it again
        // before the certificates can be put back.
        ASSERT_TRUE(QDir(folder).removeRecursively());
        const QString saved = Path(QStringLiteral("mentett.vyx"));
        ASSERT_TRUE(doc->OnSaveDocument(saved)) << qPrintable(doc->m_strLastError);
        EXPECT_EQ(signEntries(saved), read);
        EXPECT_EQ(ReadAll(QDir(folder).filePath(QStringLiteral("Sign2.cer"))), read.at(QStringLiteral("Sign2.cer")));
    }
    {
        SCOPED_TRACE("no signature folder");
        CKvrEditorDoc doc;
        ASSERT_TRUE(doc.OpenDocument(path, false)) << qPrintable(doc.m_strLastError);
        ASSERT_TRUE(doc.m_strTempFolder.isEmpty());
        const QString saved = Path(QStringLiteral("mappa nélkül.vyx"));
        ASSERT_TRUE(doc.OnSaveDocument(saved)) << qPrintable(doc.m_strLastError);
        // The whole map is compared, so names and bytes must both match although this document
        // never had the certificates on disk.
        EXPECT_EQ(signEntries(saved), read);
    }
    {
        SCOPED_TRACE("reset");
        auto doc = NewDoc();
        ASSERT_TRUE(doc->OpenDocument(path, false));
        doc->ResetToDefault();
        const QString saved = Path(QStringLiteral("alaphelyzet.vyx"));
        ASSERT_TRUE(doc->OnSaveDocument(saved)) << qPrintable(doc->m_strLastError);
        EXPECT_TRUE(signEntries(saved).empty());
    }
    {
        SCOPED_TRACE("a new certificate that cannot be read");
        auto doc = NewDoc();
        ASSERT_TRUE(doc->OpenDocument(path, false));
        // Sign1 and Sign2 came with the form, so the new certificate is Sign3.cer. Unlike those
        // two it exists only as this file, and there is no copy read earlier to use in its place.
        const QString made = QDir(doc->m_strTempFolder).filePath(doc->GetNextSignFileName());
        ASSERT_TRUE(made.endsWith(QStringLiteral("Sign3.cer")));
        ASSERT_TRUE(WriteAll(made, "három"));
        // Write permission alone: the file is there and will be listed, but opening it to read
        // fails.
        ASSERT_TRUE(QFile::setPermissions(made, QFileDevice::WriteOwner));
        const QByteArray before = ReadAll(path);
        // The form is saved over the container it was opened from. A save that began writing
        // before it had read all the certificates would show up as a changed file below.
        EXPECT_FALSE(doc->OnSaveDocument(path));
        // Only the start of the message is compared, because the reason after it comes from the
        // system and may vary.
        EXPECT_TRUE(doc->m_strLastError.startsWith(QStringLiteral("A(z) \"Sign3.cer\" tanúsítványfájl nem olvasható")))
            << qPrintable(doc->m_strLastError);
        EXPECT_EQ(ReadAll(path), before);
    }
}

TEST_F(ContainerTest, BadContainersGiveTheirMessageAndTouchNothing)
{
    const QByteArray xml = MinimalXml().toUtf8();
    const QString good = MakeContainer(QStringLiteral("jo.vyx"), {{QStringLiteral("d.xml"), xml}, {QStringLiteral("Page00.emf"), QByteArray(5000, 'e')}});
    const QByteArray bytes = ReadAll(good);
    const QString wrongKey = MakeContainer(QStringLiteral("kulcs.vyx"), {{QStringLiteral("d.xml"), xml}}, "other");
    const QString truncated = Path(QStringLiteral("csonka.vyx"));
    // The directory of a ZIP file stands at its end, so the first half of the container has none.
    WriteAll(truncated, bytes.left(bytes.size() / 2));
    const QString damaged = Path(QStringLiteral("serult.vyx"));
    QByteArray broken = bytes;
    // XOR with 0x55 flips four bits, so the byte differs whatever it held before. The change is
    // made in a copy, and the intact container stays as it is.
    broken[60] = char(broken[60] ^ 0x55);
    WriteAll(damaged, broken);
    // Here the container is in order and the password fits; only the XML in it lacks its closing
    // tags. The user sees the same main message as for a damaged container.
    const QString badXml = MakeContainer(QStringLiteral("rossz.vyx"), {{QStringLiteral("d.xml"), "<Document><Templates>"}});
    const QString text = Path(QStringLiteral("level.txt"));
    WriteAll(text, "x");

    // An empty message stands for no box at all, which is what a path without a file gives.
    struct Case { QString path; QString message; };
    const Case cases[] = {
        {wrongKey, QStringLiteral("Fájl megnyitási hiba!")},
        {truncated, QStringLiteral("Fájl megnyitási hiba!")},
        {damaged, QStringLiteral("Fájl megnyitási hiba!")},
        {badXml, QStringLiteral("Fájl megnyitási hiba!")},
        {text, QStringLiteral("Ismeretlen dokumentum típus!")},
        {Path(QStringLiteral("nincs.vyx")), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Opening can rewrite a container, as it does for an old ".vyx" entry, so each case also
        // checks that a failed open leaves the bytes alone.
        const QByteArray before = ReadAll(c.path);
        m_services.ClearMessageBoxes();
        auto doc = NewDoc();
        EXPECT_FALSE(doc->OpenDocument(c.path, true));
        if (c.message.isEmpty()) {
            EXPECT_TRUE(m_services.MessageBoxes().empty());
        } else {
            ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
            EXPECT_EQ(m_services.MessageBoxes()[0].mainInstruction, c.message);
        }
        EXPECT_EQ(ReadAll(c.path), before);
    }
}

TEST_F(ContainerTest, ProbeNeedsMetafilesAndADocumentXml)
{
    const QByteArray xml = MinimalXml(QStringLiteral("Version=\"4.4.0\" DocType=\"lo:LétesítőOkirat\"")).toUtf8();
    // The fields after the entries are the expected results: whether the container is a form, its
    // type, and the version reported. For refused containers the last two are not looked at.
    struct Case { std::vector<std::pair<QString, QByteArray>> entries; bool form; int type; QString version; };
    // A metafile and an XML entry are both needed, and the case of the extensions does not matter.
    // The type is found without the "lo:" prefix; OrigVersion 0.9 is reported in preference to
    // Version 1.0. XML that cannot be parsed still makes a form, of type 9 with an empty version.
    const Case cases[] = {
        {{{QStringLiteral("d.xml"), xml}}, false, -1, {}},
        {{{QStringLiteral("Page00.emf"), "e"}}, false, -1, {}},
        {{{QStringLiteral("Page00.EMF"), "e"}, {QStringLiteral("d.xml"), xml}, {QStringLiteral("Meta.data"), "m"}}, true, 8, QStringLiteral("4.4.0")},
        {{{QStringLiteral("Page00.emf"), "e"}, {QStringLiteral("D.VYX"), "<Document Version=\"1.0\" OrigVersion=\"0.9\"><Pages/></Document>"}}, true, 9, QStringLiteral("0.9")},
        {{{QStringLiteral("Page00.emf"), "e"}, {QStringLiteral("d.xml"), "not xml"}}, true, 9, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const QString path = MakeContainer(QStringLiteral("probe%1.vyx").arg(n++), c.entries);
        CZipArchive zip;
        zip.SetPassword(kKey);
        ASSERT_TRUE(zip.OpenFile(path));
        // The starting values are ones no accepted case expects. The last case, for example, needs
        // an empty version, so "unchanged" left in place would show that the probe did not set it.
        int kind = -1, type = -1;
        QByteArray meta;
        QString version = QStringLiteral("unchanged");
        EXPECT_EQ(CKvrEditorDoc::GetFormDocType(zip, &kind, &meta, &type, &version), c.form);
        if (!c.form)
            continue;
        // The kind is 8 for each accepted container here, while the form type beside it varies.
        // The two are separate results, even where both happen to be 8.
        EXPECT_EQ(kind, 8);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(version, c.version);
    }
}

// The electronic-procedure question and its remembered answer (its own rule: ≥ 0 asks, −7
// refuses, other negatives go on; ticked answers stored negated).
TEST_F(ContainerTest, RememberedAnswerOfTheOutdatedFormQuestion)
{
    const QString section = QStringLiteral("LocalSettings3\\MessageBox");
    const QString key = QStringLiteral("E086EAA5-29F5-47A1-B729-D07EC993DAC5");
    // An answer of 0 means that no question is expected and nothing is scripted. The stored column
    // is the profile value after the open, which is checked even when nothing was asked.
    struct Case { int remembered; QString origVersion; int answer; bool tick; bool opens; bool asked; bool readOnly; int stored; };
    // Yes is 6 and No is 7. Yes with the box ticked is stored as -6 and skips the question next
    // time; No without the tick is stored as 7, so it is asked again. In the fifth row a
    // remembered -6 does not help: a form from 1.1.4 gets the read-only wording and is asked
    // anyway. Answer 100 refuses like No.
    const Case cases[] = {
        {-6, QStringLiteral("4.4.0"), 0, false, true, false, false, -6},
        {-7, QStringLiteral("4.4.0"), 0, false, false, false, false, -7},
        {6, QStringLiteral("4.4.0"), platform::IDNO, false, false, true, false, 7},
        {6, QStringLiteral("4.4.0"), platform::IDYES, true, true, true, false, -6},
        {-6, QStringLiteral("1.1.4"), platform::IDYES, false, true, true, true, 6},
        {6, QStringLiteral("4.4.0"), 100, false, false, true, false, 100}, // an extra button
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remembered);
        m_services.Profile().WriteProfileInt(section, key, c.remembered);
        m_services.ClearMessageBoxes();
        if (c.answer)
            m_services.ScriptAnswer({c.answer, c.tick});
        // The legacy question that follows takes the unscripted answer (Yes).
        auto doc = NewDoc();
        const QString xml = MinimalXml(QStringLiteral("Version=\"4.4.0\" OrigVersion=\"%1\" DocType=\"ck:CégbejegyzésiKérelem\"").arg(c.origVersion));
        EXPECT_EQ(doc->OpenXmlDocument(xml, QStringLiteral("t"), true), c.opens);
        bool asked = false;
        bool toldReadOnly = false;
        // The legacy question may add a box of its own, so the one under test is recognised by the
        // start of its text and not by the number of boxes.
        for (const auto& box : m_services.MessageBoxes())
            if (box.mainInstruction.startsWith(QStringLiteral("A dokumentum a hatályos"))) {
                asked = true;
                toldReadOnly = box.mainInstruction.contains(QStringLiteral("csak olvasható, nem szerkeszthető"));
            }
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(toldReadOnly, c.readOnly);
        // The minimal form has no head: it opens as an old or damaged form, which is read-only.
        EXPECT_EQ(doc->m_bReadOnly, c.opens);
        EXPECT_EQ(m_services.Profile().GetProfileInt(section, key, 0), c.stored);
    }
}

TEST_F(ContainerTest, DocumentXmlVersionRules)
{
    struct Case { QString attributes; bool opens; int type; QString version; QString xmlVersion; QString origVersion; bool modified; };
    // Without an OrigVersion the Version is used for it. A given XmlVersion is trimmed and kept;
    // otherwise it follows from the type. Version 2.0.0 is raised to 3.0.0, which marks the
    // document modified. 4.6.0 is newer than this program's 4.5.0 and is refused.
    const Case cases[] = {
        {QStringLiteral("Version=\"4.5.0\" DocType=\"LétesítőOkirat\""), true, 8, QStringLiteral("4.5.0"), QStringLiteral("20250301"), QStringLiteral("4.5.0"), false},
        {QStringLiteral("Version=\"4.5.0\" DocType=\"Ismeretlen\" XmlVersion=\" 20200101 \""), true, 9, QStringLiteral("4.5.0"), QStringLiteral("20200101"), QStringLiteral("4.5.0"), false},
        {QStringLiteral("Version=\"2.0.0\" OrigVersion=\"1.0\" DocType=\"Egyéb\""), true, 9, QStringLiteral("3.0.0"), QString(), QStringLiteral("1.0"), true},
        {QStringLiteral("Version=\"4.6.0\" DocType=\"Egyéb\""), false, 9, QStringLiteral("4.6.0"), QString(), QStringLiteral("4.6.0"), false},
        {QStringLiteral("Version=\"4.5.0\" DocType=\"FizetésiMeghagyásXml\""), true, 4, QStringLiteral("4.5.0"), QStringLiteral("v6"), QStringLiteral("4.5.0"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes.toStdString());
        auto doc = NewDoc();
        // The fields are checked after a refusal too: type and version must already be filled in
        // when a form from a newer program is turned away.
        EXPECT_EQ(doc->OpenXmlDocument(MinimalXml(c.attributes), QStringLiteral("t"), false), c.opens);
        EXPECT_EQ(doc->m_eFormDocType, c.type);
        EXPECT_EQ(doc->m_strVersion, c.version);
        EXPECT_EQ(doc->m_strXmlVersion, c.xmlVersion);
        EXPECT_EQ(doc->m_strOrigVersion, c.origVersion);
        EXPECT_EQ(doc->IsModified(), c.modified);
    }
    // "Pages" up to 1.1.3, "Templates" above.
    for (const auto& [version, section] : {std::pair{"1.1.3", "<Pages"}, std::pair{"1.1.4", "<Templates"}}) {
        // No page is added, so the section is written even when it is empty. Only the opening of
        // the tag is searched for, whatever follows the name.
        CKvrEditorDoc doc;
        doc.m_strVersion = QString::fromLatin1(version);
        const QString text = doc.BuildDocumentXml();
        EXPECT_TRUE(text.contains(QString::fromLatin1(section))) << version << " " << text.toStdString();
    }
}

TEST_F(ContainerTest, PagesWithBadNumbersAreRefused)
{
    // A page number outside 1…count or repeated, and data of no template page or a repeated PageId.
    const QString tpl = MakeTemplate(QStringLiteral("Minta.vyx"));
    auto doc = NewDoc();
    ASSERT_TRUE(doc->OpenDocument(tpl, false));
    // The text comes from a form that was really opened, with two template pages and their data.
    // Each case then spoils a single number in it, so nothing else can cause the refusal.
    const QString xml = doc->BuildDocumentXml();
    struct Case { QString from, to, message; };
    // Page 7 lies outside 1 to 2, and a second page 1 is a repeat; both stop the reading of the
    // structure. Data for page 3 has no template page, and PageId 0 is already taken by the first
    // page; these get past the structure and stop at the data. "<Page " with its space does not
    // match "<PageData".
    const Case cases[] = {
        {QStringLiteral("<Page PageNum=\"2\""), QStringLiteral("<Page PageNum=\"7\""), QStringLiteral("A struktúra beolvasása nem sikerült!")},
        {QStringLiteral("<Page PageNum=\"2\""), QStringLiteral("<Page PageNum=\"1\""), QStringLiteral("A struktúra beolvasása nem sikerült!")},
        {QStringLiteral("<PageData PageNum=\"2\""), QStringLiteral("<PageData PageNum=\"3\""), QStringLiteral("Az adatok beolvasása nem sikerült!")},
        {QStringLiteral("PageId=\"1\""), QStringLiteral("PageId=\"0\""), QStringLiteral("Az adatok beolvasása nem sikerült!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to.toStdString());
        // If the writer ever changed its format, the replacement would do nothing and the case
        // would test an unchanged form. This assertion reports that instead.
        ASSERT_TRUE(xml.contains(c.from));
        QString changed = xml;
        changed.replace(c.from, c.to);
        auto other = NewDoc();
        m_services.ClearMessageBoxes();
        EXPECT_FALSE(other->OpenXmlDocument(changed, QStringLiteral("t"), true));
        ASSERT_FALSE(m_services.MessageBoxes().empty());
        // The last box is the one compared, since others may come before it.
        EXPECT_EQ(m_services.MessageBoxes().back().mainInstruction, c.message);
    }
}

TEST(FormDocTypeTablesTest, NamesVersionsAndLabels)
{
    EXPECT_EQ(GetFormDocTypeMap().size(), 13u);
    // Going both ways over the whole table shows that no two names share a value; otherwise one of
    // them would come back under the other's name.
    for (const auto& [name, value] : GetFormDocTypeMap()) {
        EXPECT_EQ(GetFormTypeByName(name), value);
        EXPECT_EQ(GetFormDocTypeName(value), name);
    }
    EXPECT_EQ(GetFormTypeByName(QStringLiteral("LétesítőOkirat")), 8);
    // The unknown name falls back to type 9, whereas an unknown number gives an empty name.
    EXPECT_EQ(GetFormTypeByName(QStringLiteral("lo:Valami")), 9);
    EXPECT_TRUE(GetFormDocTypeName(42).isEmpty());

    struct VersionCase { int type; const char* version; const char* xmlVersion; };
    // For type 0 the schema date follows the template version: 1.1.4, 1.1.5, 1.2.5 and 4.5.0 give
    // four different dates. Types 4 and 5 use "v" numbers, type 5 even with an empty version, and
    // types 7 and 9 have no default.
    const VersionCase defaults[] = {
        {0, "4.5.0", "20240101"}, {1, "4.10.0", "20240101"}, {2, "1.2.6", "20100101"}, {0, "1.2.5", "20090901"},
        {0, "1.1.5", "20081230"}, {0, "1.1.4", "20080701"}, {4, "1.0", "v6"}, {5, "", "v1"}, {8, "4.4.0", "20250301"},
        {7, "2.9.0", ""}, {9, "4.5.0", ""},
    };
    for (const auto& c : defaults)
        EXPECT_EQ(DefaultXmlVersion(c.type, QString::fromLatin1(c.version)), QString::fromLatin1(c.xmlVersion)) << c.type << c.version;
    EXPECT_EQ(CurrentTemplateVersion(2), QStringLiteral("4.5.0"));
    EXPECT_EQ(CurrentTemplateVersion(3), QStringLiteral("4.3.0"));
    EXPECT_EQ(CurrentTemplateVersion(5), QStringLiteral("2.3.1"));
    EXPECT_EQ(CurrentTemplateVersion(7), QStringLiteral("2.9.0"));
    EXPECT_EQ(CurrentTemplateVersion(8), QStringLiteral("4.4.0"));
    EXPECT_TRUE(CurrentTemplateVersion(6).isEmpty());

    EXPECT_EQ(CompanyFormCount(), 23);
    EXPECT_EQ(CompanyFormLabel(QStringLiteral("09")), QStringLiteral("09  Korlátolt felelősségű társaság"));
    // The two characters after the code are one space and "K", so this label has a single space
    // where the one for "09" has two.
    EXPECT_EQ(CompanyFormLabel(QStringLiteral("17")).mid(2, 2), QStringLiteral(" K"));
    // This code is four characters long, so the name is taken from the fifth character on and
    // trimmed.
    EXPECT_EQ(CompanyFormLabel(QStringLiteral("10/Z")).mid(4).trimmed(), QStringLiteral("Zártkörűen működő részvénytársaság"));
    EXPECT_TRUE(CompanyFormLabel(QStringLiteral("04")).isEmpty());

    // Accepted are digits alone or a small "v" followed by digits. Refused are the empty text, a
    // "v" with no number, a capital "V", and anything with path or query characters.
    struct SafeCase { const char* text; bool safe; };
    for (const auto& c : {SafeCase{"20240101", true}, SafeCase{"v6", true}, SafeCase{"", false}, SafeCase{"v", false},
                          SafeCase{"../../x", false}, SafeCase{"2024?x=1", false}, SafeCase{"V6", false}})
        EXPECT_EQ(IsSafeXmlVersion(QString::fromLatin1(c.text)), c.safe) << c.text;
}

TEST(KvrEditorDocTitleTest, TitlesAndEntryNames)
{
    struct Case { const char* title; const char* shown; };
    CKvrEditorDoc doc;
    // Twenty characters are shown in full; the twenty-first makes the title its first twenty plus
    // "...". Characters are counted, not bytes: the second title has 20 characters but takes 22
    // bytes in UTF-8.
    for (const auto& c : {Case{"Rövid", "Rövid"}, Case{"Pontosan húsz betű!!", "Pontosan húsz betű!!"},
                          Case{"Ez egy huszonegy betű", "Ez egy huszonegy bet..."}, Case{"", ""}}) {
        doc.SetTitle(QString::fromUtf8(c.title));
        EXPECT_EQ(doc.GetTitle(), QString::fromUtf8(c.shown)) << c.title;
    }
    // The name starts after the last closing bracket, so "[a]b]" goes as a whole and not just
    // "[a]".
    EXPECT_EQ(CKvrEditorDoc::XmlEntryNameFromTitle(QStringLiteral("[a]b]Kérelem")), QStringLiteral("Kérelem.xml"));
    EXPECT_EQ(CKvrEditorDoc::XmlEntryNameFromTitle(QStringLiteral("Kérelem")), QStringLiteral("Kérelem.xml"));
}

TEST_F(ContainerTest, SaveModifiedWritesToTheDocumentsOwnPath)
{
    const QString tpl = MakeTemplate(QStringLiteral("Minta.vyx"));
    auto doc = NewDoc();
    ASSERT_TRUE(doc->OnOpenDocument(tpl)); // interactive: the path is taken over
    EXPECT_EQ(doc->GetPathName(), tpl);
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("minta"));
    // True means the document may be closed. Without changes that needs no writing.
    EXPECT_TRUE(doc->SaveModified()); // nothing to save
    doc->m_strDocId = QStringLiteral("7");
    doc->SetModifiedFlag(true);
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Entries(tpl).at(QStringLiteral("KvrDocID.txt")), QByteArray("7"));

    // Built directly and never opened, so it has no path. False tells the caller to keep the
    // document open, because its changes are still unsaved.
    CKvrEditorDoc fresh;
    fresh.SetModifiedFlag(true);
    EXPECT_FALSE(fresh.SaveModified()); // no path: nothing written, not closed
}

// A saved form opened from the program folder stays out of the recent-file list (the templates
// shipped there are no user's files), except on the document server, whose staff work there.
TEST_F(ContainerTest, ProgramFolderFormsEnterTheRecentListOnlyOnTheDocumentServer)
{
    const QString tpl = MakeTemplate(QStringLiteral("Minta.vyx"));
    {
        auto doc = NewDoc();
        ASSERT_TRUE(doc->OnOpenDocument(tpl));
        doc->m_strDocId = QStringLiteral("7"); // a saved form, not a fresh copy of a template
        doc->SetModifiedFlag(true);
        // The document writes over the file it was opened from, so the template itself becomes the
        // saved form that the rows below open.
        ASSERT_TRUE(doc->SaveModified());
    }
    // Both settings are global, so they are kept here and put back at the end.
    const QString oldProgramDir = theConfig.m_strProgramDir;
    const bool oldServer = theConfig.m_bDocumentServerMode;
    QStringList recent;
    // The sink is shared by all documents and holds a reference to the local list. It has to be
    // taken out before the list goes out of scope, which is what setting an empty one at the end
    // does.
    platform::CDocument::SetRecentFileSink([&recent](const QString& path) { recent << path; });
    struct Row { const char* what; QString programDir; bool server; bool listed; };
    // The form lies directly in the temporary folder. Naming that folder as the program folder
    // puts the form inside it; naming a subfolder leaves the form outside.
    const Row rows[] = {
        {"elsewhere", Path(QStringLiteral("program")), false, true},
        {"program folder", m_dir.path(), false, false},
        {"program folder, document server", m_dir.path(), true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        theConfig.m_strProgramDir = row.programDir;
        theConfig.m_bDocumentServerMode = row.server;
        recent.clear();
        auto doc = NewDoc();
        ASSERT_TRUE(doc->OnOpenDocument(tpl));
        // Confirms that the row opened a saved form with an identifier. A fresh template could be
        // kept out of the list for a reason other than its folder.
        EXPECT_EQ(doc->m_strDocId, QStringLiteral("7"));
        EXPECT_EQ(recent.contains(tpl), row.listed) << recent.join(u',').toStdString();
    }
    platform::CDocument::SetRecentFileSink({});
    theConfig.m_strProgramDir = oldProgramDir;
    theConfig.m_bDocumentServerMode = oldServer;
}

// Small Document XML files from 1.1.2 to 4.5.0: sections, upgrades, defaults and the legacy flag.
TEST_F(ContainerTest, DocumentXmlFilesOfEveryGeneration)
{
    struct Case { const char* file; int type; const char* version; const char* xmlVersion; bool legacy; bool modified; size_t pages; const char* title; };
    // Old files end up at version 3.0.0. Of the two with pages, the one from 2.0.0 comes out
    // modified and the one from 1.1.4 does not. Each file is opened with the title "t", so
    // "Kérelem" for v450.xml comes from the file itself and takes precedence.
    const Case cases[] = {
        {"v112.xml", 0, "3.0.0", "20080701", true, false, 0, "t"}, // legacy: never modified
        {"v114-structure.xml", 9, "3.0.0", "", false, false, 1, "t"},
        {"v200-structure.xml", 9, "3.0.0", "", false, true, 1, "t"},
        {"v450.xml", 0, "4.5.0", "20240101", true, false, 0, "Kérelem"},
        {"unknown-doctype.xml", 9, "4.5.0", "", false, false, 0, "t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QFile file(testsupport::DataPath(QStringLiteral("document/") + QString::fromLatin1(c.file)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        auto doc = NewDoc();
        ASSERT_TRUE(doc->OpenXmlDocument(QString::fromUtf8(file.readAll()), QStringLiteral("t"), false))
            << qPrintable(doc->m_strLastError);
        EXPECT_EQ(doc->m_eFormDocType, c.type);
        EXPECT_EQ(doc->m_strVersion, QString::fromLatin1(c.version));
        EXPECT_EQ(doc->m_strXmlVersion, QString::fromLatin1(c.xmlVersion));
        EXPECT_EQ(doc->m_bLegacy, c.legacy);
        EXPECT_EQ(doc->IsModified(), c.modified);
        EXPECT_EQ(doc->m_DesignerPages.size(), c.pages);
        EXPECT_EQ(doc->m_DocumentPages.size(), c.pages); // fresh: one document page per template page
        EXPECT_EQ(doc->m_strOpenTitle, QString::fromUtf8(c.title));
        EXPECT_FALSE(doc->m_strModified.isEmpty());
    }
}

TEST(KvrEditorDocLookupTest, CompareCompanyFormAndPageClamp)
{
    CKvrEditorDoc doc;
    struct Case { const char* xml; const char* code; bool same; };
    // Code 10 alone does not say which kind of share company it is; the rovat numbers of the
    // dependent data decide. "3(a)" makes it 10/Z, while 4 and 8 make it 10/Ny. Rows 1 and 2
    // decide nothing: 1 followed by 4 is still 10/Ny, and 2 alone is not 10/Z.
    const Case cases[] = {
        {"<C Cégforma=\"09\"/>", "09", true},
        {"<C Cégforma=\"09\"/>", "10", false},
        {"<C Cégforma=\"10\"/>", "10/Z", false}, // no dependent data
        {"<C Cégforma=\"10\"><CégformátólFüggőAdatok><R rovat=\"3(a)\"/></CégformátólFüggőAdatok></C>", "10/Z", true},
        {"<C Cégforma=\"10\"><CégformátólFüggőAdatok><R rovat=\"8\"/></CégformátólFüggőAdatok></C>", "10/Ny", true},
        {"<C Cégforma=\"10\"><CégformátólFüggőAdatok><R rovat=\"8\"/></CégformátólFüggőAdatok></C>", "10/Z", false},
        {"<C Cégforma=\"10\"><CégformátólFüggőAdatok><R rovat=\"1\"/><R rovat=\"4\"/></CégformátólFüggőAdatok></C>", "10/Ny", true},
        {"<C Cégforma=\"10\"><CégformátólFüggőAdatok><R rovat=\"2\"/></CégformátólFüggőAdatok></C>", "10/Z", false},
    };
    for (const Case& c : cases) {
        XMLNode* root = nullptr;
        ASSERT_EQ(doc.Xml().Parse(QString::fromUtf8(c.xml), root), 0);
        EXPECT_EQ(doc.CompareCompanyForm(root, QString::fromUtf8(c.code)), c.same) << c.xml << " " << c.code;
        // The parsed tree belongs to the caller and goes back to the same XML object that made it.
        doc.Xml().DeleteNode(root);
    }

    // This test does not use the fixture, so it sets the mode itself. With it off, GetPage looks
    // among the document pages.
    g_bDesignerMode = false;
    // The index is passed by reference and corrected in place. With no pages there is nothing to
    // correct it to: the result is null and 5 is remembered as the current page.
    int index = 5;
    EXPECT_EQ(doc.GetPage(index), nullptr);
    EXPECT_EQ(doc.m_nCurrentPage, 5);
    // The identifiers differ from the positions 0 and 1, so a lookup that confused the two would
    // be noticed at the end.
    for (std::uint16_t id : {4, 9}) {
        auto* page = new CDocPageSettings(0, &doc, doc.NewBackgrounds());
        page->m_nPageId = id;
        doc.AddDocumentPage(page);
    }
    // With two pages, 7 is brought down to 1 and -3 up to 0, and the corrected number becomes the
    // current page.
    index = 7;
    EXPECT_EQ(doc.GetPage(index), doc.m_DocumentPages[1]);
    EXPECT_EQ(index, 1);
    index = -3;
    EXPECT_EQ(doc.GetPage(index), doc.m_DocumentPages[0]);
    EXPECT_EQ(doc.m_nCurrentPage, 0);
    // The lookup goes by page identifier and returns the position: 9 is on the second page, so 1.
    // No page has 5, which gives -1 and is not moved to the nearest page.
    EXPECT_EQ(doc.GetPageIdxFromCmd(9), 1);
    EXPECT_EQ(doc.GetPageIdxFromCmd(5), -1);
}
