// Reading a filing XML file: encodings and the questions about files made elsewhere, the "cgt:"
// prefix, the import preparation (namespaces, activity codes from list 39, the rebuilt data
// sheet) and the read command's path, title and section-picking choice.

#include "controls/VyxCtrlEdit.h"
#include "core/Folders.h"
#include "core/XMLTree.h"
#include "document/DocNodeRoot.h"
#include "document/FormDocShell.h"
#include "document/KvrEditorDoc.h"
#include "platform/ProfileStore.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/pages/PageTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using pagetest::CDocFixture;

// Serialises a subtree and strips each CRLF pair, so an expected tree can be written as one
// unbroken string. A lone line feed inside a text would stay and show up in the comparison.
QString XmlReadText(XMLTree& tree, const XMLNode* node)
{
    QString out;
    tree.ToString(node, out, {}, {}, -1);
    out.remove(QStringLiteral("\r\n"));
    return out;
}

// A document that records the section-picking hand-over.
class CPickingDoc : public CKvrEditorDoc
{
public:
    // Stands in for the real section picking. Returning true lets LoadXmlFile report success
    // although nothing is read into the form, and the stored path shows both that the hand-over
    // took place and which file it got.
    bool FileFromPradixXml(const QString& path) override
    {
        picked = path;
        return true;
    }
    QString picked;
};

// Runs the reading against real files: Write puts bytes into a folder owned by the test,
// CompanyForm builds the form that receives them, and CompanyFile makes a matching filing whose
// company form and short name can be varied.
class FilingXmlReadTest : public CDocFixture
{
protected:
    void SetUp() override
    {
        CDocFixture::SetUp();
        // A fatal failure here makes GoogleTest skip the test body, so no test goes on to write
        // into a folder that could not be created.
        ASSERT_TRUE(m_dir.isValid());
        m_doc->m_strVersion = QStringLiteral("4.5.0");
        // The company form the document accepts: CompanyFile("09", ...) is read, while a file with
        // "02" is refused. Tests that replace the document have to set it again.
        m_doc->m_strBusinessType = QStringLiteral("09");
    }
    void TearDown() override
    {
        // The folder is held by the class and not by one document, so it would outlive this test
        // and point into a directory that is deleted with m_dir. Setting it back to empty keeps
        // the tests independent of their order.
        CKvrEditorDoc::SetXmlImportTempFolder({});
        CDocFixture::TearDown();
    }
    // The name may contain folders, which are created first. The file object closes when the
    // function returns, so the bytes are on disk before the caller opens the returned path.
    QString Write(const QString& relative, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // A company-registration page with a field of the general data, reset into the document.
    void CompanyForm()
    {
        m_doc->m_eFormDocType = kFormCompanyRegistration;
        auto* page = new CDocPageSettings(0, m_doc.get(), m_doc->NewBackgrounds());
        page->m_strPageName = QStringLiteral("Általános");
        // Group and field names carry the ck: prefix, although CompanyFile writes the group as
        // plain ÁltalánosAdatok. Reading has to add the prefix before "Budapest" can reach control
        // 20, so these names and the ones in the file must change together.
        page->m_strGroupType = QStringLiteral("ck:ÁltalánosAdatok");
        page->m_fPaperHeight = 29700;
        page->m_fPaperWidth = 21000;
        m_doc->m_DesignerPages.push_back(page);
        Edit(page, 20, QStringLiteral("ck:Székhely"));
        // Comes last because the page and its field must already be in the designer list when the
        // document is reset; the tests then read the values from m_DocumentPages.
        m_doc->ResetToDefault(nullptr);
    }
    // Fills in the Cégforma attribute and the short name; the seat is always "Budapest", which
    // lets tests check that the field was really read. The short name goes in unescaped, so a
    // value with & or < would give malformed XML.
    static QByteArray CompanyFile(const char* companyForm, const QString& shortName)
    {
        // The two-argument form of arg replaces both places in one pass, so a percent sign
        // followed by a digit in the short name is not taken for another placeholder.
        return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- Creator=Pradix -->"
                               "<Nyomtatvány><CégbejegyzésiKérelem Cégforma=\"%1\"><ÁltalánosAdatok>"
                               "<r3:CégRövidNeve><r3:Alrovat><nev:Név>%2</nev:Név></r3:Alrovat></r3:CégRövidNeve>"
                               "<ck:Székhely>Budapest</ck:Székhely></ÁltalánosAdatok></CégbejegyzésiKérelem></Nyomtatvány>")
                    .arg(QString::fromLatin1(companyForm), shortName))
            .toUtf8();
    }

    // Removes the folder and all files in it when the fixture object is destroyed, which happens
    // after TearDown.
    QTemporaryDir m_dir;
};

} // namespace

// Characters that cannot stand in a file name are dropped, not replaced, so "a/b\c:d" closes up to
// "abcd". The second argument is used when nothing usable is left: "/" becomes empty, and "  ..  "
// is the parent folder once its blanks are gone. Three dots are no folder step and stay.
TEST(CleanFileName, OnePlainNameNeverEmptyOrAFolderStep)
{
    const struct
    {
        const char* text;
        const char* name;
    } cases[] = {
        {"Alfa Kft.", "Alfa Kft."},     {"a/b\\c:d*e?f\"g<h>i|j", "abcdefghij"},
        {"  ..  ", "tartalék"},         {".", "tartalék"},
        {"", "tartalék"},               {"/", "tartalék"},
        {"sor\nvég\t", "sorvég"},       {"...", "..."},
        {"ügyek.2025", "ügyek.2025"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanFileName(QString::fromUtf8(c.text), QStringLiteral("tartalék")), QString::fromUtf8(c.name))
            << c.text;
}

// Each row is one file read through ReadXmlFileToTree. A comment with Creator=Pradix, an older
// Version or the Pemdor.xslt stylesheet makes a file known and raises no question; a higher
// Version asks about a newer program, and a missing or empty one asks about a foreign program.
// Answering no gives no tree.
TEST_F(FilingXmlReadTest, EncodingsAndTheQuestionsAboutFilesMadeElsewhere)
{
    const QByteArray pradix("<!-- Creator=Pradix -->");
    // F5 and FB are ő and ű in ISO-8859-2 but not valid UTF-8, so the expected text only comes out
    // if the encoding named in the declaration is followed.
    const QByteArray latin2Text("<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>\n<!-- Creator=Pradix --><a>\xF5\xFB</a>");
    // Ten thousand elements nested in each other: parsing, collecting the text and deleting the
    // tree must all cope with this depth, so a version of any of them that recurses once per level
    // could run out of stack here.
    QByteArray deep = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + pradix;
    for (int i = 0; i < 10000; ++i)
        deep += "<a>";
    for (int i = 0; i < 10000; ++i)
        deep += "</a>";
    const QString outside = QStringLiteral("Az Xml fájl egy külső programmal készült, ezért a beolvasáskor a dokumentum tartalmazhat hibákat.");
    const QString newer = QStringLiteral("Az Xml fájl a program egy újabb verziójával készült, ezért a beolvasáskor a dokumentum tartalmazhat hibákat.");
    const QString openError = QStringLiteral("Fájl megnyitási hiba!");
    struct Case
    {
        const char* name;
        QByteArray bytes;
        // Must be set for rows that lead to a question, since it is scripted only when it is not
        // 0.
        int answer;            // scripted answer to a question; 0 none
        // An empty string and null differ: "" expects a tree without text, as in deep.xml, while
        // null expects that no tree is returned at all.
        const char* text;      // the root's text; null = no tree
        // Compared with the last box only. For empty.xml a yes is scripted as well, so a question
        // may come before the opening error without failing the row.
        QString message;       // the one box shown; empty = none
    };
    const Case cases[] = {
        {"bom.xml", "\xEF\xBB\xBF<?xml version=\"1.0\"?>" + pradix + "<a>\xC5\x91\xC5\xB1</a>", 0, "őű", {}},
        {"lower.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- Version=1.0.0 --><a>\xC5\x91</a>", 0, "ő", {}},
        {"latin2.xml", latin2Text, 0, "őű", {}},
        {"pemdor.xml", "<?xml-stylesheet href=\"Pemdor.xslt\"?><a>x</a>", 0, "x", {}},
        {"newer.xml", "<!-- Version=99.0.0 --><a>y</a>", platform::IDYES, "y", newer},
        {"foreign.xml", "<a>z</a>", platform::IDNO, nullptr, outside},
        {"noversion.xml", "<!-- Version= --><a>z</a>", platform::IDNO, nullptr, outside},
        {"broken.xml", pradix + "<a><b></a>", 0, nullptr, openError},
        {"empty.xml", "", platform::IDYES, nullptr, openError},
        {"deep.xml", deep, 0, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Write(QString::fromLatin1(c.name), c.bytes);
        // Boxes pile up in the shared services object, so without clearing them a row would also
        // see the messages of the rows before it.
        m_services.ClearMessageBoxes();
        if (c.answer)
            m_services.ScriptAnswer({c.answer, false});
        // The caller owns the returned tree and gives it back through DeleteNode of the same
        // XMLTree.
        XMLNode* root = m_doc->ReadXmlFileToTree(path);
        EXPECT_EQ(root != nullptr, c.text != nullptr);
        if (root && c.text) {
            QString text;
            m_doc->Xml().GetText(root, text);
            EXPECT_EQ(text, QString::fromUtf8(c.text));
        }
        // Reached with a null root in the rows that expect no tree, so DeleteNode has to accept
        // null.
        m_doc->Xml().DeleteNode(root);
        std::vector<QString> shown;
        for (const auto& box : m_services.MessageBoxes())
            shown.push_back(box.mainInstruction);
        if (c.message.isEmpty())
            EXPECT_TRUE(shown.empty());
        else
            EXPECT_EQ(shown.back(), c.message);
    }
    m_services.ClearMessageBoxes();
    // A path with no file behind it gives the same opening error as broken content, shown exactly
    // once and without a question about the file's origin.
    EXPECT_EQ(m_doc->ReadXmlFileToTree(m_dir.filePath(QStringLiteral("nincs.xml"))), nullptr);
    ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
    EXPECT_EQ(m_services.MessageBoxes()[0].mainInstruction, openError);
}

// For this form type the reading itself adds the prefix, before any import step sees the tree. It
// goes down from the root and stops at names that already have a prefix: c becomes cgt:c, while b
// inside x:Már stays b.
TEST_F(FilingXmlReadTest, CourtSupervisionFilesGetTheCgtPrefix)
{
    m_doc->m_eFormDocType = kFormCompanyLegality;
    const QString path = Write(QStringLiteral("cgt.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- Creator=Pradix --><Nyomtatvány><Kérelem><x:Már><b/></x:Már>"
                                                          "<c>1</c></Kérelem></Nyomtatvány>");
    XMLNode* root = m_doc->ReadXmlFileToTree(path);
    ASSERT_NE(root, nullptr);
    // Prefixed elements keep their whole subtree as it is.
    EXPECT_EQ(XmlReadText(m_doc->Xml(), root),
              QStringLiteral("<cgt:Nyomtatvány><cgt:Kérelem><x:Már><b/></x:Már><cgt:c>1</cgt:c></cgt:Kérelem>"
                             "</cgt:Nyomtatvány>"));
    m_doc->Xml().DeleteNode(root);
    // A prefixed root is left alone.
    const QString prefixed = Write(QStringLiteral("cgt2.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- Creator=Pradix --><cgt:Nyomtatvány><d/></cgt:Nyomtatvány>");
    root = m_doc->ReadXmlFileToTree(prefixed);
    ASSERT_NE(root, nullptr);
    // The child d has no prefix either and still stays as it is, because the walk ends at the
    // prefixed root.
    EXPECT_EQ(XmlReadText(m_doc->Xml(), root), QStringLiteral("<cgt:Nyomtatvány><d/></cgt:Nyomtatvány>"));
    m_doc->Xml().DeleteNode(root);
}

// Takes the same form type through the whole of LoadXmlFile: decoding the bytes, adding the
// prefix, finding the field and naming the document. The hex escapes in the file are each followed
// by a character that is no hex digit; otherwise C++ would take that character into the escape.
TEST_F(FilingXmlReadTest, CourtSupervisionFileInLatin2IsReadIntoTheForm)
{
    m_doc->m_eFormDocType = kFormCompanyLegality;
    // The request in this file has no Cégforma attribute, so the "09" from SetUp is taken away and
    // the form expects no particular company form.
    m_doc->m_strBusinessType.clear();
    auto* page = new CDocPageSettings(0, m_doc.get(), m_doc->NewBackgrounds());
    page->m_strPageName = QStringLiteral("Kérelem");
    page->m_fPaperHeight = 29700;
    page->m_fPaperWidth = 21000;
    m_doc->m_DesignerPages.push_back(page);
    // The field is named without a prefix, yet it must receive the value although the tree holds
    // cgt: names by then.
    Edit(page, 30, QStringLiteral("Ügyszám"));
    m_doc->ResetToDefault(nullptr);
    // "Ügyszám" and "ő" in ISO-8859-2 bytes, root and elements without the court's prefix.
    const QString path = Write(QStringLiteral("cgt-latin2.xml"),
                               "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>\n<!-- Creator=Pradix -->"
                               "<Nyomtatv\xE1ny><K\xE9relem><\xDCgysz\xE1m>Cg.\xF5</\xDCgysz\xE1m></K\xE9relem>"
                               "</Nyomtatv\xE1ny>");
    // Lowering the modified flag and clearing the boxes just before the load means that the count
    // below covers this reading alone.
    m_doc->SetModifiedFlag(false);
    m_services.ClearMessageBoxes();
    EXPECT_TRUE(m_doc->LoadXmlFile(path, 0));
    ASSERT_EQ(m_services.MessageBoxes().size(), 1u); // only the closing notice
    EXPECT_EQ(m_services.MessageBoxes()[0].mainInstruction, QStringLiteral("Kérjük, ellenőrizze a beolvasott adatokat!"));
    EXPECT_EQ(m_doc->m_DocumentPages[0]->FindControlByID(30)->GetValue(), QStringLiteral("Cg.ő"));
    // The document is placed beside the XML with its own suffix. The file gives no short name, so
    // the title falls back to the file name without its suffix.
    EXPECT_EQ(m_doc->GetPathName(), m_dir.filePath(QStringLiteral("cgt-latin2.vyx")));
    EXPECT_EQ(m_doc->m_strFullTitle, QStringLiteral("cgt-latin2"));
}

// Path and title have different sources: the path comes from the XML file's own path, the title
// from the company's short name after cleaning, with the file name as the fallback.
TEST_F(FilingXmlReadTest, ReadingSetsPathBesideTheFileAndAPlainTitle)
{
    CompanyForm();
    struct Case
    {
        // Relative to the test folder. The dots in "ügyek.2025" and "Más.adat.xml" check that only
        // the last suffix of the file name is replaced, and that a dot in a folder name is not
        // taken for one.
        const char* file;
        // "Alfa/Béta: Kft." loses its slash and colon and gives "AlfaBéta Kft."; ".." and the
        // empty name leave nothing usable, so the title comes from the file.
        const char* shortName;
        const char* path;
        const char* title;
    };
    const Case cases[] = {
        {"ügyek.2025/Cég.xml", "Alfa/Béta: Kft.", "ügyek.2025/Cég.vyx", "AlfaBéta Kft."},
        {"ügyek.2025/Más.adat.xml", "..", "ügyek.2025/Más.adat.vyx", "Más.adat"},
        {"kiterjesztés nélkül", "", "kiterjesztés nélkül.vyx", "kiterjesztés nélkül"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The rows share one document, and each load leaves its result in it, so the flag is
        // lowered again before the next one.
        m_doc->SetModifiedFlag(false);
        const QString path = Write(QString::fromUtf8(c.file), CompanyFile("09", QString::fromUtf8(c.shortName)));
        EXPECT_TRUE(m_doc->LoadXmlFile(path, 0));
        EXPECT_EQ(m_doc->GetPathName(), m_dir.filePath(QString::fromUtf8(c.path)));
        EXPECT_EQ(m_doc->m_strFullTitle, QString::fromUtf8(c.title));
        EXPECT_EQ(m_doc->m_DocumentPages[0]->FindControlByID(20)->GetValue(), QStringLiteral("Budapest"));
    }
    // A prefixed root over an unprefixed request: the request and its groups get their prefixes.
    m_doc->SetModifiedFlag(false);
    QByteArray prefixedRoot = CompanyFile("09", QStringLiteral("Delta"));
    // The start tag and the end tag need separate replacements, since the pattern for the first
    // does not match "</Nyomtatvány>".
    prefixedRoot.replace("<Nyomtatvány>", "<ny:Nyomtatvány>").replace("</Nyomtatvány>", "</ny:Nyomtatvány>");
    EXPECT_TRUE(m_doc->LoadXmlFile(Write(QStringLiteral("delta.xml"), prefixedRoot), 0));
    EXPECT_EQ(m_doc->m_strFullTitle, QStringLiteral("Delta"));
    // A file of another company form: refused, path and title stay.
    const QString before = m_doc->GetPathName();
    // Lowered on purpose, so that the last check of this test can tell whether the refused load
    // touched the document.
    m_doc->SetModifiedFlag(false);
    m_services.ClearMessageBoxes();
    // "02" does not match the "09" the document was set up with, so the load returns false before
    // path, title or modified flag change.
    EXPECT_FALSE(m_doc->LoadXmlFile(Write(QStringLiteral("más.xml"), CompanyFile("02", QStringLiteral("Más"))), 0));
    EXPECT_EQ(m_doc->GetPathName(), before);
    EXPECT_EQ(m_doc->m_strFullTitle, QStringLiteral("Delta"));
    EXPECT_FALSE(m_doc->IsModified());
}

// Covers both outcomes on one document: a successful read lowers m_bSavedState, a refused one
// leaves it raised.
TEST_F(FilingXmlReadTest, ReadingAFilingXmlClearsTheSavedState)
{
    // A form filled from a filing XML asks before the lawyer's data overwrites it; a refused file
    // changes nothing.
    CompanyForm();
    m_doc->m_bSavedState = true;
    m_doc->SetModifiedFlag(false);
    EXPECT_TRUE(m_doc->LoadXmlFile(Write(QStringLiteral("alfa.xml"), CompanyFile("09", QStringLiteral("Alfa"))), 0));
    EXPECT_FALSE(m_doc->m_bSavedState);
    // The successful read above has just lowered the flag; it must be raised again, or the refused
    // load would have nothing to preserve.
    m_doc->m_bSavedState = true;
    m_doc->SetModifiedFlag(false);
    EXPECT_FALSE(m_doc->LoadXmlFile(Write(QStringLiteral("más.xml"), CompanyFile("02", QStringLiteral("Más"))), 0));
    EXPECT_TRUE(m_doc->m_bSavedState);
}

// The read command's open dialog through the shell: what it was asked and what it answers.
class CScriptedOpenShell : public IFormDocShell
{
public:
    QString GetSaveFileName(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    // Logs title and filter as one string, so a single list comparison checks the texts and also
    // the number of calls.
    QString GetOpenFileName(const QString& title, const QString&, const QString& filter) override
    {
        asked << title + u'|' + filter;
        return answer;
    }
    QStringList asked;
    // Empty by default, which the read command takes as a cancelled dialog; a path plays the part
    // of the chosen file.
    QString answer;
};

TEST_F(FilingXmlReadTest, ReadCommandAsksTheShellForTheFile)
{
    CompanyForm();
    m_doc->SetModifiedFlag(false);
    CScriptedOpenShell shell;
    // The call hands back the shell registered before, which has to be put back at the end because
    // the scripted one is a local object.
    IFormDocShell* previous = SetFormDocShell(&shell);
    // Cancelled: nothing is read or kept.
    m_doc->OnFileReadXmlDocument();
    // Comparing the whole list proves that the dialog was opened exactly once, with this title and
    // filter.
    EXPECT_EQ(shell.asked, QStringList{QStringLiteral("Megnyitás|XML Fájlok (*.xml)|*.xml||")});
    EXPECT_TRUE(m_doc->m_strImportedXmlPath.isEmpty());
    EXPECT_FALSE(m_doc->IsModified());
    // Chosen: the path is kept and the file read into the form.
    shell.answer = Write(QStringLiteral("választott.xml"), CompanyFile("09", QStringLiteral("Választott")));
    m_doc->OnFileReadXmlDocument();
    EXPECT_EQ(m_doc->m_strImportedXmlPath, shell.answer);
    EXPECT_EQ(m_doc->m_strFullTitle, QStringLiteral("Választott"));
    // Must run before the scripted shell goes out of scope, or the registered pointer would dangle
    // for later tests. The checks above are non-fatal, so a failing one does not skip this line.
    SetFormDocShell(previous);
}

// The choice between reading a file whole and picking sections depends on three things shown in
// turn: the stylesheet in the temporary folder, the answer given, and where the load came from.
TEST_F(FilingXmlReadTest, ChangeRegistrationsMayOpenTheFileForPickingSections)
{
    auto doc = std::make_unique<CPickingDoc>();
    // Keeps the derived type within reach after ownership moves to m_doc; the pointer stays valid
    // as long as m_doc is not replaced again.
    CPickingDoc* picking = doc.get();
    m_doc = std::move(doc);
    // The settings from SetUp went to the document just replaced, so type and company form are set
    // again on the new one.
    m_doc->m_eFormDocType = kFormChangeRegistration;
    m_doc->m_strBusinessType = QStringLiteral("09");
    const QString temp = m_dir.filePath(QStringLiteral("temp"));
    QDir().mkpath(temp);
    CKvrEditorDoc::SetXmlImportTempFolder(temp);
    // Carries no mark of its creator, so an ordinary read of this file asks the foreign-file
    // question. That tells the reading branch from the picking branch.
    const QString source = Write(QStringLiteral("be/adat.xml"), "<a/>");
    // Starts the remembered choice at 6, so a change to 7 further down can only come from the
    // picking answer.
    m_services.Profile().WriteProfileInt(QStringLiteral("LocalSettings3\\MessageBox"),
                                         QStringLiteral("A8DCC10F-AC8C-4425-8FE1-25FDBFB4AB34"), 6);

    // No stylesheet: no question.
    m_services.ClearMessageBoxes();
    m_services.ScriptAnswer({platform::IDNO, false}); // the foreign-file question
    // False because the foreign-file question was answered with no. It is the one box shown, so
    // the choice was not offered.
    EXPECT_FALSE(m_doc->LoadXmlFile(source, 0));
    ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
    EXPECT_NE(m_services.MessageBoxes()[0].mainInstruction, QStringLiteral("Kérjük, válasszon!"));

    // Its presence in the temporary folder is what switches the choice on; the content plays no
    // part in this test.
    Write(QStringLiteral("temp/Pemdor.xslt"), "<x/>");
    // A box closed without a choice: nothing happens, nothing remembered.
    m_services.ClearMessageBoxes();
    m_services.ScriptAnswer({platform::IDCANCEL, false});
    EXPECT_FALSE(m_doc->LoadXmlFile(source, 0));
    // A single box means that closing the choice ended the load: an ordinary read would have added
    // the foreign-file question.
    EXPECT_EQ(m_services.MessageBoxes().size(), 1u);
    EXPECT_EQ(m_services.Profile().GetProfileInt(QStringLiteral("LocalSettings3\\MessageBox"),
                                                 QStringLiteral("A8DCC10F-AC8C-4425-8FE1-25FDBFB4AB34"), 6),
              6);
    // Picking: a copy in the temporary folder is handed over and registered for deletion.
    m_services.ScriptAnswer({7, false});
    EXPECT_TRUE(m_doc->LoadXmlFile(source, 0));
    // The copy keeps the file name of the source but lies directly in the temporary folder,
    // without the "be" folder, so the picking works on a copy and not on the user's file.
    EXPECT_EQ(picking->picked, QDir(temp).filePath(QStringLiteral("adat.xml")));
    EXPECT_TRUE(QFile::exists(picking->picked));
    EXPECT_EQ(m_doc->m_nCompanyDataState, 1);
    EXPECT_EQ(m_services.Profile().GetProfileInt(QStringLiteral("LocalSettings3\\MessageBox"),
                                                 QStringLiteral("A8DCC10F-AC8C-4425-8FE1-25FDBFB4AB34"), 6),
              7);
    // A transfer from a contract template (source 2) never offers the choice.
    picking->picked.clear();
    m_services.ClearMessageBoxes();
    m_services.ScriptAnswer({platform::IDNO, false});
    // The profile now remembers 7, the picking answer, and the stylesheet is still there; source 2
    // must go to the ordinary read all the same, where the scripted no ends it.
    EXPECT_FALSE(m_doc->LoadXmlFile(source, 2));
    EXPECT_TRUE(picking->picked.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// The import preparation, with list 39 in a test definitions database

namespace {

// Calls PrepareImportedXml directly on parsed trees, without files or message boxes. The activity
// look-up reaches its list through the configuration registered with CVyxCtrlEdit.
class PrepareImportedXmlTest : public configtest::ConfigFixture
{
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        Load(configtest::Pack({}));
        // The rows cover the look-up's cases: 6201 has a name of its own, "Bolt" belongs to both
        // 4711 and 4719 and is therefore ambiguous, and X'Y has a quote that would end a string
        // literal in a filter put together as text.
        CConfig::ParseListDefinition(*m_config,
                                     configtest::Utf16(QStringLiteral("#Columns=2\n#ColumnName=TEÁOR,Megnevezés\n"
                                                                      "6201|Számítógépes programozás\n4711|Bolt\n"
                                                                      "4719|Bolt\n9999|X'Y\n")),
                                     QStringLiteral("teaor.lst"), 39);
        CVyxCtrlEdit::SetChecksConfig(m_config.get());
        m_doc.m_strVersion = QStringLiteral("4.5.0");
    }
    void TearDown() override
    {
        // The registered pointer refers to the fixture's configuration, so it is withdrawn before
        // the base class tears that down.
        CVyxCtrlEdit::SetChecksConfig(nullptr);
        ConfigFixture::TearDown();
    }
    // Zero means success. The root belongs to the caller, who has to release it through the same
    // document's tree.
    XMLNode* Parse(const QString& text)
    {
        XMLNode* root = nullptr;
        EXPECT_EQ(m_doc.Xml().Parse(text, root), 0);
        return root;
    }
    // The path starts below the root, so the root's own name is not part of it. A node that is not
    // found gives "(none)", which makes a failed comparison readable instead of working on a null
    // node.
    QString At(XMLNode* root, const QString& path)
    {
        XMLNode* node = nullptr;
        if (m_doc.Xml().FindNode(root, node, path) != 0)
            return QStringLiteral("(none)");
        return XmlReadText(m_doc.Xml(), node);
    }

    CKvrEditorDoc m_doc;
};

} // namespace

// An activity gets a code only if its name matches exactly one row of list 39. Any old teaor:TEÁOR
// goes regardless: "Bolt" loses 1111 and gets nothing in exchange, since two rows match.
TEST_F(PrepareImportedXmlTest, ActivityCodesComeFromTheListByBoundLookUp)
{
    m_doc.m_eFormDocType = kFormCompanyRegistration;
    // Each import pairs an address with a prefix; the preparation declares it on the root, checked
    // below as xmlns:r9.
    m_doc.m_SchemaImports = {{QStringLiteral("urn:r9"), QStringLiteral("r9")}};
    XMLNode* root = Parse(QStringLiteral(
        "<ny:Nyomtatvány><ck:CégbejegyzésiKérelem><ck:ÁltalánosAdatok><r9:CégTevékenységiKöre>"
        "<r9:Alrovat><r9:TevékenységiKörMegnevezés>Számítógépes programozás</r9:TevékenységiKörMegnevezés>"
        "<r9:Kezdete>2025</r9:Kezdete></r9:Alrovat>"
        "<r9:Egyéb>x</r9:Egyéb>"
        "<r9:Alrovat><teaor:TEÁOR>1111</teaor:TEÁOR><r9:TevékenységiKörMegnevezés>Bolt</r9:TevékenységiKörMegnevezés></r9:Alrovat>"
        "<r9:Alrovat><r9:TevékenységiKörMegnevezés>X'Y</r9:TevékenységiKörMegnevezés></r9:Alrovat>"
        "<r9:Alrovat><r9:TevékenységiKörMegnevezés>nincs' OR Megnevezés='Számítógépes programozás</r9:TevékenységiKörMegnevezés></r9:Alrovat>"
        "<r9:Alrovat/>"
        "</r9:CégTevékenységiKöre></ck:ÁltalánosAdatok></ck:CégbejegyzésiKérelem></ny:Nyomtatvány>"));
    ASSERT_NE(root, nullptr);
    m_doc.PrepareImportedXml(root, true);
    // Besides the codes, this shows that only the first r9:Alrovat becomes r9:Alrovat1, that
    // r9:Egyéb between the entries is dropped, and that an empty entry is kept without a code.
    EXPECT_EQ(At(root, QStringLiteral("ck:CégbejegyzésiKérelem/ck:ÁltalánosAdatok/r9:CégTevékenységiKöre")),
              QStringLiteral(
                  "<r9:CégTevékenységiKöre>"
                  // first: renamed, the main-activity mark after the name, the current code first
                  "<r9:Alrovat1><teaor:TEÁOR25>6201</teaor:TEÁOR25><r9:TevékenységiKörMegnevezés>Számítógépes "
                  "programozás</r9:TevékenységiKörMegnevezés><r9:Főtevékenység>igen</r9:Főtevékenység>"
                  "<r9:Kezdete>2025</r9:Kezdete></r9:Alrovat1>"
                  // two rows: the old code goes, no new one
                  "<r9:Alrovat><r9:TevékenységiKörMegnevezés>Bolt</r9:TevékenységiKörMegnevezés></r9:Alrovat>"
                  // a quote is a character of the name
                  "<r9:Alrovat><teaor:TEÁOR25>9999</teaor:TEÁOR25><r9:TevékenységiKörMegnevezés>X&apos;Y"
                  "</r9:TevékenységiKörMegnevezés></r9:Alrovat>"
                  // a name that would rewrite the filter matches nothing
                  "<r9:Alrovat><r9:TevékenységiKörMegnevezés>nincs&apos; OR Megnevezés=&apos;Számítógépes programozás"
                  "</r9:TevékenységiKörMegnevezés></r9:Alrovat>"
                  "<r9:Alrovat/></r9:CégTevékenységiKöre>"));
    QString value;
    m_doc.Xml().GetAttribute(root, u"xmlns:ny", value);
    EXPECT_EQ(value, FilingSchemaBase() + QStringLiteral("cegnyomtatvany/cegnyomtatvany-20260101#"));
    m_doc.Xml().GetAttribute(root, u"xmlns:r9", value);
    EXPECT_EQ(value, QStringLiteral("urn:r9"));
    // The attribute holds a pair divided by a blank, the namespace and then its schema file, so
    // the namespace must be the same text as in xmlns:ny.
    m_doc.Xml().GetAttribute(root, u"xsi:schemaLocation", value);
    EXPECT_EQ(value, FilingSchemaBase() + QStringLiteral("cegnyomtatvany/cegnyomtatvany-20260101# ") + FilingSchemaBase() +
                         QStringLiteral("cegnyomtatvany/cegnyomtatvany-20260101.xsd"));
    m_doc.Xml().DeleteNode(root);

    // Older forms: the older declaration only, the activities untouched.
    m_doc.m_strVersion = QStringLiteral("3.9.0");
    root = Parse(QStringLiteral("<ny:Nyomtatvány><ck:CégbejegyzésiKérelem><ck:ÁltalánosAdatok><r9:CégTevékenységiKöre>"
                                "<r9:Alrovat>a</r9:Alrovat></r9:CégTevékenységiKöre></ck:ÁltalánosAdatok>"
                                "</ck:CégbejegyzésiKérelem></ny:Nyomtatvány>"));
    m_doc.PrepareImportedXml(root, true);
    // -1 reports that the attribute is missing. Older forms declare the namespace as the default
    // one, without the ny prefix and with a differently built address.
    EXPECT_EQ(m_doc.Xml().GetAttribute(root, u"xmlns:ny", value), -1);
    m_doc.Xml().GetAttribute(root, u"xmlns", value);
    EXPECT_EQ(value, FilingSchemaBase() + QStringLiteral("cegnyomtatvany20260101#"));
    EXPECT_EQ(At(root, QStringLiteral("ck:CégbejegyzésiKérelem/ck:ÁltalánosAdatok/r9:CégTevékenységiKöre/r9:Alrovat")),
              QStringLiteral("<r9:Alrovat>a</r9:Alrovat>"));
    m_doc.Xml().DeleteNode(root);
}

// The data sheet is put into a fixed order: register number, name, address, and the representative
// last. With an identification or applicant block, name and address are lifted out of it and other
// children go; without one, the other children stay and only the representative moves to the end.
TEST_F(PrepareImportedXmlTest, ChangeRegistrationDataSheetIsRebuilt)
{
    // Stays the same for all rows, also those with a ck: request, so the differing sheets come
    // from the request element in the tree.
    m_doc.m_eFormDocType = kFormChangeRegistration;
    struct Case
    {
        const char* name;
        const char* file;
        const char* sheetPath;
        const char* sheet;
    };
    // In the first row the cégjegyzékszám attribute 01-09-123456 turns into the leading
    // cgjsz:Cégjegyzékszám element, the ca:CégAzonosító wrapper disappears around its name and
    // address, and x:Egyéb is dropped.
    const Case cases[] = {
        {"change registration",
         "<ny:Nyomtatvány><vk:VáltozásbejegyzésiKérelem cégjegyzékszám=\"01-09-123456\"><vk:Adatlap><x:Egyéb/>"
         "<ca:CégAzonosító><nev:Név>Cég</nev:Név><tc:TagoltCím>Cím</tc:TagoltCím></ca:CégAzonosító>"
         "<jka:JogiKépviselőAdatai>J</jka:JogiKépviselőAdatai></vk:Adatlap><vk:ÁltalánosAdatok>"
         "<vk:AlapítóOkiratKelte><d>1</d><d>2</d><d>3</d></vk:AlapítóOkiratKelte><r9:CégTevékenységiKöre/>"
         "</vk:ÁltalánosAdatok></vk:VáltozásbejegyzésiKérelem></ny:Nyomtatvány>",
         "vk:VáltozásbejegyzésiKérelem/vk:Adatlap",
         "<vk:Adatlap><cgjsz:Cégjegyzékszám>01-09-123456</cgjsz:Cégjegyzékszám><nev:Név>Cég</nev:Név>"
         "<tc:TagoltCím>Cím</tc:TagoltCím><jka:JogiKépviselőAdatai>J</jka:JogiKépviselőAdatai></vk:Adatlap>"},
        {"company registration",
         "<ny:Nyomtatvány><ck:CégbejegyzésiKérelem><ck:Adatlap><jka:JogiKépviselőAdatai>J</jka:JogiKépviselőAdatai>"
         "<ck:KérelmezőAdatai><nev:Név>K</nev:Név><x:y/><tc:TagoltCím>C</tc:TagoltCím></ck:KérelmezőAdatai><z/>"
         "</ck:Adatlap></ck:CégbejegyzésiKérelem></ny:Nyomtatvány>",
         "ck:CégbejegyzésiKérelem/ck:Adatlap",
         "<ck:Adatlap><nev:Név>K</nev:Név><tc:TagoltCím>C</tc:TagoltCím><jka:JogiKépviselőAdatai>J"
         "</jka:JogiKépviselőAdatai></ck:Adatlap>"},
        {"no applicant block: the representative comes back",
         "<ny:Nyomtatvány><ck:CégbejegyzésiKérelem><ck:Adatlap><jka:JogiKépviselőAdatai>J</jka:JogiKépviselőAdatai>"
         "<z>1</z></ck:Adatlap></ck:CégbejegyzésiKérelem></ny:Nyomtatvány>",
         "ck:CégbejegyzésiKérelem/ck:Adatlap",
         "<ck:Adatlap><z>1</z><jka:JogiKépviselőAdatai>J</jka:JogiKépviselőAdatai></ck:Adatlap>"},
        {"change registration without identification",
         "<ny:Nyomtatvány><vk:VáltozásbejegyzésiKérelem><vk:Adatlap><jka:JogiKépviselőAdatai>J"
         "</jka:JogiKépviselőAdatai><z>1</z></vk:Adatlap></vk:VáltozásbejegyzésiKérelem></ny:Nyomtatvány>",
         "vk:VáltozásbejegyzésiKérelem/vk:Adatlap",
         "<vk:Adatlap><z>1</z><jka:JogiKépviselőAdatai>J</jka:JogiKépviselőAdatai></vk:Adatlap>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XMLNode* root = Parse(QString::fromUtf8(c.file));
        ASSERT_NE(root, nullptr);
        m_doc.PrepareImportedXml(root, true);
        EXPECT_EQ(At(root, QString::fromUtf8(c.sheetPath)), QString::fromUtf8(c.sheet));
        m_doc.Xml().DeleteNode(root);
    }
    // The activities go, the deed date keeps its last child only.
    XMLNode* root = Parse(QString::fromUtf8(cases[0].file));
    // The loop has released its trees, so the first row is parsed afresh to look at another part
    // of the same request.
    m_doc.PrepareImportedXml(root, true);
    // Of the children 1, 2 and 3 of the deed date only 3 is left. The activities element is
    // removed here, whereas a company registration keeps it and has its codes renewed.
    EXPECT_EQ(At(root, QStringLiteral("vk:VáltozásbejegyzésiKérelem/vk:ÁltalánosAdatok")),
              QStringLiteral("<vk:ÁltalánosAdatok><vk:AlapítóOkiratKelte><d>3</d></vk:AlapítóOkiratKelte>"
                             "</vk:ÁltalánosAdatok>"));
    m_doc.Xml().DeleteNode(root);
}
