// The company-data fill of a company form: reading a downloaded company-data file (and refusing
// bad ones), the view's check boxes, the download command's number rules, and the name and seat
// kept equal in company registrations.

#include "document/KvrEditorDocCbVb.h"
#include "tests/document/NameChainSupport.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/support/FormsTestHost.h"

#include "controls/VyxCtrlEdit.h"
#include "core/XMLTree.h"
#include "patterns/TaggedAddress.h"
#include "platform/ProfileStore.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using pagetest::CDocFixture;

// A company form whose fill is recorded instead of run: the options and the tree as one line.
class RecordingCbVb : public CKvrEditorDocCbVb
{
public:
    // The base fill is not called, so tests see what would be filled without needing the form's
    // pages. The tree is turned into text at once, so it can be compared after the nodes are gone.
    void FillDocumentFromXml(XMLNode* root, int options) override
    {
        QString text;
        Xml().ToString(root, text, {}, {}, -1);
        // Line breaks are taken out so expected trees can be written as one string. The mode is
        // noted at the moment of the fill, as it may be changed again before the test looks.
        fills.push_back({options, text.remove(QStringLiteral("\r\n")), m_nCompanyDataState});
        // Runs after the recording, so whatever this hook does to the form or the tree does not
        // show in the recorded entry.
        if (fill)
            fill(root);
    }
    // What the fill does to the form beside being recorded (none: nothing).
    std::function<void(XMLNode* root)> fill;
    struct Fill
    {
        int options;
        QString tree;
        int state;
    };
    std::vector<Fill> fills;
};

// A downloaded company-data file: a change request with its data sheet (holding the registry's
// legal representative), the company's name, short name and seat.
const QByteArray kSorbel =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<ny:Nyomtatvány>\n"
    " <vk:VáltozásbejegyzésiKérelem Cégforma=\"09\">\n"
    "  <vk:Adatlap><cgjsz:Cégjegyzékszám>0109123456</cgjsz:Cégjegyzékszám>"
    "<jka:JogiKépviselőAdatai><nev:Név>Dr. Ügyvéd</nev:Név></jka:JogiKépviselőAdatai></vk:Adatlap>\n"
    "  <vk:ÁltalánosAdatok>\n"
    "   <r2:Cégnév rovat=\"2\"><r2:Alrovat sorszám=\"1\"><nev:Név>Minta &amp; Társa Kft</nev:Név></r2:Alrovat>"
    "<r2:Alrovat sorszám=\"2\"><nev:Név>Új &lt;Név&gt; Kft</nev:Név></r2:Alrovat></r2:Cégnév>\n"
    "   <r3:CégRövidNeve rovat=\"3\"><r3:Alrovat sorszám=\"1\"><nev:Név>Minta/Társa Kft.</nev:Név></r3:Alrovat>"
    "</r3:CégRövidNeve>\n"
    "  </vk:ÁltalánosAdatok>\n"
    " </vk:VáltozásbejegyzésiKérelem>\n"
    "</ny:Nyomtatvány>\n";

// Runs the company-data import against real files in temporary folders, while the view, dialogs
// and download are callbacks that the tests supply. The services and the import folder are static,
// so they are set for each test and cleared afterwards.
class CbVbCompanyDataTest : public CDocFixture
{
protected:
    void SetUp() override
    {
        CDocFixture::SetUp();
        ASSERT_TRUE(m_temp.isValid());
        ASSERT_TRUE(m_outside.isValid());
        // m_doc owns the document and m_cb is a second pointer to it with the derived type, valid
        // until m_doc is reset.
        m_cb = new RecordingCbVb;
        m_doc.reset(m_cb);
        m_cb->m_eFormDocType = kFormChangeRegistration;
        m_cb->m_strVersion = QStringLiteral("4.5.0");
        // The form code 09 is also digits three and four of the number 0109123456 used in these
        // tests. The download command compares the two, so both must change together.
        m_cb->m_strBusinessType = QStringLiteral("09");
        CKvrEditorDoc::SetXmlImportTempFolder(m_temp.path());
        CKvrEditorDocCbVb::CompanyFormServices services;
        // Records the request and returns null. The form must therefore keep the read data by
        // itself until OnHtmlChildClosed() is called.
        services.openCompanyDataView = [this](CKvrEditorDocCbVb&, const QString& path, const QString& title) {
            m_views.push_back({path, title});
            return static_cast<platform::CHtmlChild*>(nullptr);
        };
        CKvrEditorDocCbVb::SetCompanyFormServices(services);
        // The hints answer as the test says; start with both shown.
        for (int mode : {1, 2})
            m_services.Profile().WriteProfileInt(QStringLiteral("LocalSettings3\\MessageBox"),
                                                 QString::fromUtf16(CKvrEditorDocCbVb::CompanyDataHintTable(mode).settingsValue), 1);
    }
    // The callbacks capture this fixture, so they are removed from the static services before it
    // is destroyed.
    void TearDown() override
    {
        CKvrEditorDocCbVb::SetCompanyFormServices({});
        CKvrEditorDoc::SetXmlImportTempFolder({});
        CDocFixture::TearDown();
    }
    // Opening for writing truncates, so a second call with the same name replaces the file. The
    // file is closed when the function returns, so the importer sees all bytes.
    QString Write(const QDir& dir, const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // A missing file reads as empty bytes, which lets the test of bad files use one comparison for
    // missing and existing files alike.
    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList Boxes() const
    {
        QStringList texts;
        for (const platform::TaskDialogParams& box : m_services.MessageBoxes())
            texts << box.mainInstruction;
        return texts;
    }

    // The import folder, where a file may be rewritten in place. Files in m_outside belong to the
    // user and must stay as they are.
    QTemporaryDir m_temp;
    QTemporaryDir m_outside;
    RecordingCbVb* m_cb = nullptr;
    struct View
    {
        QString path;
        QString title;
    };
    std::vector<View> m_views;
};

TEST_F(CbVbCompanyDataTest, ADownloadedFileFillsTheDataSheetAndOpensBesideTheForm)
{
    const QString path = Write(QDir(m_temp.path()), QStringLiteral("0109123456_sorbel.xml"), kSorbel);
    // Mode 1 is set by hand because the read is called directly here. Through the menu command it
    // is the command that sets it.
    m_cb->m_nCompanyDataState = 1;
    ASSERT_TRUE(m_cb->FileFromPradixXml(path));

    // The data sheet only, with a check of each control; the mode stays.
    ASSERT_EQ(m_cb->fills.size(), 1u);
    EXPECT_EQ(m_cb->fills[0].options, 20);
    EXPECT_EQ(m_cb->m_nCompanyDataState, 1);
    // The registry's legal representative never reaches the form.
    EXPECT_FALSE(m_cb->fills[0].tree.contains(u"JogiKépviselőAdatai"));
    // Checked next to the removed representative: both sit in the same data sheet, so taking one
    // out must not lose its neighbour.
    EXPECT_TRUE(m_cb->fills[0].tree.contains(u"<cgjsz:Cégjegyzékszám>0109123456</cgjsz:Cégjegyzékszám>"));

    // Rewritten in place with the stylesheet header, the values still escaped.
    const QString written = QString::fromUtf8(Read(path));
    // The downloaded text has no stylesheet line, so the import has to add it between the XML
    // declaration and the root. The view needs it to render the data.
    EXPECT_TRUE(written.contains(u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                 "<?xml-stylesheet type=\"text/xsl\" href=\"Pemdor.xslt\"?>\r\n<ny:Nyomtatvány"));
    // The company name itself contains angle brackets. Written back unescaped, it would turn into
    // an element and the file would no longer parse.
    EXPECT_TRUE(written.contains(u"Új &lt;Név&gt; Kft"));
    EXPECT_FALSE(written.contains(u"Dr. Ügyvéd"));
    // Every prefix is declared, so a browser reads it as namespace-correct XML.
    for (const char* prefix : {"ny", "vk", "r2", "r3", "nev", "cgjsz"})
        EXPECT_TRUE(written.contains(QStringLiteral("xmlns:%1=\"").arg(QString::fromUtf8(prefix)))) << prefix;

    // The short name, cleaned for a file name, is the title and the view's title.
    ASSERT_EQ(m_views.size(), 1u);
    EXPECT_EQ(m_views[0].path, path);
    // The short name in the file is "Minta/Társa Kft.", and its slash would act as a folder
    // separator in a file name.
    EXPECT_FALSE(m_views[0].title.contains(u'/'));
    EXPECT_TRUE(m_views[0].title.startsWith(u"Minta"));
    EXPECT_EQ(m_cb->m_strFullTitle, m_views[0].title);
    EXPECT_EQ(m_cb->m_strImportedXmlPath, path);
    // The parsed data stays with the document after the fill, because ticking a box in the view
    // later copies a sub-section out of it.
    ASSERT_NE(m_cb->CompanyDataXml(), nullptr);

    // The hint of mode 1, its check box remembered: the second read shows none.
    std::vector<platform::TaskDialogParams> boxes = m_services.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Kijelölés törlésre"));
    EXPECT_EQ(boxes[0].mainInstruction, QStringLiteral("Jelölje meg a törlendő alrovatokat!"));
    EXPECT_EQ(boxes[0].verificationText, QStringLiteral("Ne jelenjen meg többet ez az üzenet!"));
    m_services.ClearMessageBoxes();
    // This answers the hint of the next read with OK and a ticked check box. Two reads follow and
    // one box is expected in total: the first read shows the hint, the second finds it turned off.
    m_services.ScriptAnswer({platform::IDOK, true});
    // The import rewrote the file without the representative and with a stylesheet line, so the
    // downloaded bytes are put back before each further read.
    Write(QDir(m_temp.path()), QStringLiteral("0109123456_sorbel.xml"), kSorbel);
    ASSERT_TRUE(m_cb->FileFromPradixXml(path));
    Write(QDir(m_temp.path()), QStringLiteral("0109123456_sorbel.xml"), kSorbel);
    ASSERT_TRUE(m_cb->FileFromPradixXml(path));
    EXPECT_EQ(m_services.MessageBoxes().size(), 1u);

    // The view closing lets the data go.
    m_cb->OnHtmlChildClosed();
    EXPECT_EQ(m_cb->CompanyDataXml(), nullptr);
}

// A downloaded company name too long for the form's three name lines: the lines keep what fits,
// and once the fill is done its notice names the field and the text left out.
TEST_F(CbVbCompanyDataTest, ADownloadedNameTooLongForItsChainIsNamedWithWhatIsLeftOut)
{
    CDocPageSettings* page = NewPage(1);
    CVyxCtrlEditStdMulti* head = namechaintest::NameChain(page, QStringLiteral("nev:Név"));
    // The lambda refers to locals of this test, which is fine because the fill runs inside
    // FileFromPradixXml() below. The representative's nev:Név stands earlier in the file, so the
    // import must have dropped it for the first name found to be the company's.
    m_cb->fill = [&](XMLNode* root) {
        head->SetFullValue(namechaintest::FirstText(m_cb->Xml(), root, QStringLiteral("nev:Név")));
    };
    QByteArray file = kSorbel;
    // The name goes into the markup without escaping, so the constant must not contain an
    // ampersand or an opening angle bracket.
    file.replace("Minta &amp; Társa Kft", namechaintest::kTooLongName.toUtf8());
    const QString path = Write(QDir(m_temp.path()), QStringLiteral("0109123456_sorbel.xml"), file);
    m_cb->m_nCompanyDataState = 1;
    m_services.ScriptAnswer({platform::IDOK, false}); // the hint of the mode
    ASSERT_TRUE(m_cb->FileFromPradixXml(path));
    ASSERT_EQ(m_cb->fills.size(), 1u);
    const QString stored = head->GetValue();
    EXPECT_FALSE(stored.isEmpty());
    EXPECT_TRUE(namechaintest::kTooLongName.startsWith(stored)) << stored.toStdString();
    // What was stored is a prefix of the name, so the rest starts at its length. Had "Alpha Beta"
    // been kept of "Alpha Beta Gamma", the text left out would be "Gamma" once trimmed.
    const QString leftOut = namechaintest::kTooLongName.mid(stored.size()).trimmed();
    // Guards the test itself: a name that fits would leave nothing out, and the search below would
    // then look for empty quotes.
    ASSERT_FALSE(leftOut.isEmpty());
    // All boxes are searched, because the mode's hint is among them and the order of the two does
    // not matter here.
    bool named = false;
    for (const platform::TaskDialogParams& box : m_services.MessageBoxes())
        named = named || (box.mainInstruction == QStringLiteral("Kérjük, ellenőrizze a beolvasott adatokat!") &&
                          box.content.contains(QStringLiteral("nev:Név: \u201E") + leftOut + QStringLiteral("\u201D")));
    EXPECT_TRUE(named) << Boxes().join(u'|').toStdString();
}

// The form's company-data read rebuilds the addresses as the contract templates' import does: a
// house number "7." and a floor "em." stay as given (a split would read "7. em." as the floor), a
// free-text address is split; the form and the rewritten file have the same parts.
TEST_F(CbVbCompanyDataTest, DownloadedAddressesKeepTheirPartsAndAFreeTextIsSplit)
{
    // Splitting a free-text address needs the pattern files, so the folder is set for this test
    // alone. The scope guard clears it even when an ASSERT leaves the test early.
    SetAddressPatternFolder(QStringLiteral(QUILLON_PATTERN_FOLDER));
    const auto restoreFolder = qScopeGuard([] { SetAddressPatternFolder({}); });
    const QString given = u"<tc:TagoltCím><tc:Irsz>6720</tc:Irsz><tc:Hely>Szeged</tc:Hely><tc:Terület>Kárász</tc:Terület>"
                          u"<tc:Jelleg>utca</tc:Jelleg><tc:Hsz>7.</tc:Hsz><tc:Szint>em.</tc:Szint></tc:TagoltCím>"_s;
    QByteArray file = kSorbel;
    file.replace("</vk:Adatlap>",
                 (given + u"<x:Másik><tc:TagoltCím><tc:Hely>6720 Szeged, Kárász u. 7. fszt. 2.</tc:Hely></tc:TagoltCím>"
                          u"</x:Másik></vk:Adatlap>"_s).toUtf8());
    const QString path = Write(QDir(m_temp.path()), QStringLiteral("0109123456_sorbel.xml"), file);
    ASSERT_TRUE(m_cb->FileFromPradixXml(path));
    ASSERT_EQ(m_cb->fills.size(), 1u);
    // The free text "6720 Szeged, Kárász u. 7. fszt. 2." comes apart as postcode, town, street
    // name, type, number, floor and door. The split writes "u." out as "utca" and drops the dots
    // after 7, fszt and 2, unlike the address that came already tagged.
    const QString split = u"<tc:TagoltCím><tc:Irsz>6720</tc:Irsz><tc:Hely>Szeged</tc:Hely><tc:Terület>Kárász</tc:Terület>"
                          u"<tc:Jelleg>utca</tc:Jelleg><tc:Hsz>7</tc:Hsz><tc:Szint>fszt</tc:Szint><tc:Ajtó>2</tc:Ajtó>"
                          u"</tc:TagoltCím>"_s;
    EXPECT_TRUE(m_cb->fills[0].tree.contains(given)) << m_cb->fills[0].tree.toStdString();
    EXPECT_TRUE(m_cb->fills[0].tree.contains(split)) << m_cb->fills[0].tree.toStdString();
    QString written = QString::fromUtf8(Read(path));
    // The rewritten file is laid out with line breaks and indents, so white space is removed from
    // both sides before comparing. The loop takes each address by value because remove() changes
    // it.
    written.remove(u'\r').remove(u'\n').remove(u' ');
    for (QString address : {given, split})
        EXPECT_TRUE(written.contains(address.remove(u' '))) << written.toStdString();
    // The one-line form prints one floor word and one dot.
    XMLNode* parsed = nullptr;
    // This parse uses the shared tree and not the document's, so the node has to be deleted
    // through the shared tree too.
    ASSERT_EQ(XMLTree::Shared().Parse(given, parsed), 0);
    QString line;
    EXPECT_TRUE(FormatTagoltCim(parsed, line));
    XMLTree::Shared().DeleteNode(parsed);
    // The parts already carry their dots, "7." and "em.". Adding punctuation without looking would
    // give "7.. em..", or repeat the floor word.
    EXPECT_EQ(line, u"6720 Szeged Kárász utca 7. em."_s);
}

TEST_F(CbVbCompanyDataTest, AFileOutsideTheTemporaryFolderIsReadFromACopy)
{
    const QString path = Write(QDir(m_outside.path()), QStringLiteral("cegadat.xml"), kSorbel);
    ASSERT_TRUE(m_cb->FileFromPradixXml(path));
    // The chosen file must keep its exact bytes, so the removal of the representative and the
    // stylesheet line go into the copy.
    EXPECT_EQ(Read(path), kSorbel);
    ASSERT_EQ(m_views.size(), 1u);
    // The view opens the copy, because the chosen file has no stylesheet line to render it with.
    EXPECT_EQ(QFileInfo(m_views[0].path).absolutePath(), QFileInfo(m_temp.path()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(m_views[0].path).fileName().startsWith(u"vbk"));
    EXPECT_TRUE(QString::fromUtf8(Read(m_views[0].path)).contains(u"Pemdor.xslt"));
}

TEST_F(CbVbCompanyDataTest, WithoutATemporaryFolderTheChosenFileIsOnlyRead)
{
    CKvrEditorDoc::SetXmlImportTempFolder({});
    const QString path = Write(QDir(m_outside.path()), QStringLiteral("cegadat.xml"), kSorbel);
    ASSERT_TRUE(m_cb->FileFromPradixXml(path));
    // With no folder for a copy there is nowhere to write, so the form is still filled but the
    // rewrite is left out and the view gets the chosen path itself.
    EXPECT_EQ(Read(path), kSorbel);
    ASSERT_EQ(m_cb->fills.size(), 1u);
    EXPECT_TRUE(m_cb->fills[0].tree.contains(u"<cgjsz:Cégjegyzékszám>0109123456</cgjsz:Cégjegyzékszám>"));
    ASSERT_EQ(m_views.size(), 1u);
    EXPECT_EQ(m_views[0].path, path);
}

TEST_F(CbVbCompanyDataTest, BadCompanyDataFilesAreRefusedAndChangeNothing)
{
    // Twenty thousand nested elements, none of them closed. Searching such a tree with one call
    // per level could exhaust the stack, so this case checks that the file is refused and not just
    // that it fails.
    QByteArray deep;
    for (int i = 0; i < 20000; ++i)
        deep += "<a>";
    // The cases cover each stage at which a read can end: no file, no bytes, broken markup, sound
    // markup without a request element, and plain text. All must give the same single message.
    const struct
    {
        const char* name;
        QByteArray bytes;
        bool exists;
    } cases[] = {
        {"missing", {}, false},
        {"empty", {}, true},
        {"unparsable", "<ny:Nyomtatvány><vk:Változás", true},
        {"no request", "<ny:Nyomtatvány><x:Más/></ny:Nyomtatvány>", true},
        {"deep without request", "<ny:Nyomtatvány>" + deep, true},
        {"text only", "just text", true},
    };
    const QString before = m_cb->m_strFullTitle;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_services.ClearMessageBoxes();
        const QString path = QDir(m_temp.path()).filePath(QStringLiteral("bad.xml"));
        // The cases share one file name, so the file of the round before is deleted. The missing
        // case depends on it.
        QFile::remove(path);
        if (c.exists)
            Write(QDir(m_temp.path()), QStringLiteral("bad.xml"), c.bytes);
        EXPECT_FALSE(m_cb->FileFromPradixXml(path));
        EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Az adatok beolvasása nem sikerült!")});
        EXPECT_TRUE(m_cb->fills.empty());
        EXPECT_TRUE(m_views.empty());
        EXPECT_EQ(m_cb->m_strFullTitle, before);
        // A refused file is not rewritten. For the missing case both sides are empty, which also
        // means the import has not created a file.
        EXPECT_EQ(Read(path), c.bytes);
    }
}

TEST_F(CbVbCompanyDataTest, ATickedSubsectionFillsTheFormAloneAndBadNamesDoNothing)
{
    const QString path = Write(QDir(m_temp.path()), QStringLiteral("0109123456_sorbel.xml"), kSorbel);
    ASSERT_TRUE(m_cb->FileFromPradixXml(path));
    // Builds the expected tree: the path from the root down to the chosen sub-section, with its
    // siblings left out. The elements above it come without their attributes (Cégforma and rovat
    // are absent), while the sub-section keeps its own number.
    const auto tickTree = [](const char* deleted) {
        return QStringLiteral("<ny:Nyomtatvány><vk:VáltozásbejegyzésiKérelem><vk:ÁltalánosAdatok><r2:Cégnév>"
                              "<r2:Alrovat sorszám=\"2\"%1><nev:Név>Új &lt;Név&gt; Kft</nev:Név></r2:Alrovat>"
                              "</r2:Cégnév></vk:ÁltalánosAdatok></vk:VáltozásbejegyzésiKérelem></ny:Nyomtatvány>")
            .arg(QString::fromUtf8(deleted));
    };
    // A box name is an element name, a dot and the sub-section number. Mode 1 marks the copied
    // sub-section as deleted, while modes 2 and 0 copy it unmarked. The number must be a whole
    // positive one that exists in the data: "2x" is refused, not read as 2.
    const struct
    {
        const char* name;
        int mode;
        bool filled;
        const char* deleted;
    } cases[] = {
        {"r2:Cégnév.2", 1, true, " Törölve=\"true\""},
        {"r2:Cégnév.2", 2, true, ""},
        {"r2:Cégnév.2", 0, true, ""},
        {"r2:Cégnév.9", 1, false, ""},   // no sub-section of that number
        {"r2:Cégnév", 1, false, ""},     // no number
        {"r2:Cégnév.0", 1, false, ""},
        {"r2:Cégnév.x", 1, false, ""},
        {"r2:Cégnév.-2", 1, false, ""},
        {"r2:Cégnév.2x", 1, false, ""},
        {".2", 1, false, ""},
        {"vk:Adatlap.1", 1, false, ""},  // the data sheet is never copied
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_cb->fills.clear();
        m_cb->m_nCompanyDataState = c.mode;
        m_cb->OnHtmlClicked(QString::fromUtf8(c.name), true);
        if (!c.filled) {
            EXPECT_TRUE(m_cb->fills.empty());
            continue;
        }
        ASSERT_EQ(m_cb->fills.size(), 1u);
        // These options differ from the 20 used when the whole file is read: the tick fills from
        // the small tree built for one sub-section.
        EXPECT_EQ(m_cb->fills[0].options, 26);
        EXPECT_EQ(m_cb->fills[0].tree, tickTree(c.deleted));
    }
    // Unticking never fills.
    m_cb->fills.clear();
    // The name is one that filled the form above, so nothing but the false argument can be the
    // reason for the missing fill.
    m_cb->OnHtmlClicked(QStringLiteral("r2:Cégnév.2"), false);
    EXPECT_TRUE(m_cb->fills.empty());
}

TEST_F(CbVbCompanyDataTest, TheDownloadCommandChecksTheNumberBeforeAnything)
{
    CDocPageSettings* page = NewPage();
    m_cb->AddChild(page);
    // The command reads the number from this field. Its value is changed in each round to choose
    // between the direct download and the dialog.
    auto* number = Edit(page, 30, QStringLiteral("cgjsz:Cégjegyzékszám"), {}, kTagHead);
    page->AddChild(number);
    testsupport::CFormsTestHost host;
    m_cb->SetFirstPageWindow(&host);
    // With a stylesheet already in the folder the command does not have to extract one, which a
    // separate test covers.
    Write(QDir(m_temp.path()), QStringLiteral("Pemdor.xslt"), "<x/>");

    struct Case
    {
        const char* name;
        QString inForm;
        QString version;
        int versionAnswer;
        bool dialogOk;
        QString dialogValue;
        bool downloads;
        bool writesFile;
        QString expectedDialogStart; // empty: no dialog
        QStringList messages;
        QString downloaded;          // the number asked for; empty: none
    };
    const QString sorbelOk = QStringLiteral("0109123456");
    // The dialog starts with "0009000000": the form code 09 at digits three and four, zeros
    // elsewhere. A number needs ten digits, and those two must match the form, so "0113123456"
    // with 13 is refused. A failed download adds no message of the command's own, but a reported
    // success without a file does.
    const Case cases[] = {
        {"number in the form: no dialog", sorbelOk, "4.5.0", 0, true, {}, true, true, {}, {}, sorbelOk},
        {"empty form: the dialog starts with the form digits", {}, "4.5.0", 0, true, sorbelOk, true, true,
         "0009000000", {}, sorbelOk},
        {"dialog cancelled", {}, "4.5.0", 0, false, {}, true, true, "0009000000", {}, {}},
        {"short number", {}, "4.5.0", 0, true, "010912345", true, true, "0009000000",
         {"Hibás cégjegyzékszám!"}, {}},
        {"letters", {}, "4.5.0", 0, true, "01091234x6", true, true, "0009000000", {"Hibás cégjegyzékszám!"}, {}},
        {"path characters", {}, "4.5.0", 0, true, "01/9/../56", true, true, "0009000000",
         {"Hibás cégjegyzékszám!"}, {}},
        {"other company form", "0113123456", "4.5.0", 0, true, {}, true, true, {},
         {"A megadott cégjegyzékszám nem felel meg a dokumentum sablonnak!"}, {}},
        {"download fails", sorbelOk, "4.5.0", 0, true, {}, false, false, {}, {}, sorbelOk},
        {"download writes nothing", sorbelOk, "4.5.0", 0, true, {}, true, false, {},
         {"Az adatok letöltése nem sikerült!"}, sorbelOk},
        {"old document, No", sorbelOk, "4.4.9", platform::IDNO, true, {}, true, true, {},
         {"A dokumentum nem felel meg a hatályos jogszabályoknak, kitöltése során hibák merülhetnek fel!"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_services.ClearMessageBoxes();
        m_cb->fills.clear();
        m_cb->m_nCompanyDataState = 0;
        m_cb->m_strVersion = c.version;
        number->m_strValue = c.inForm;
        // A file from an earlier round would make the case that writes nothing look like a
        // successful download.
        QFile::remove(QDir(m_temp.path()).filePath(sorbelOk + QStringLiteral("_sorbel.xml")));
        // Scripted just where the version question is expected. In the other rounds a leftover
        // answer could be taken by a different box.
        if (c.versionAnswer)
            m_services.ScriptAnswer({c.versionAnswer, false});
        QString dialogStart;
        QString downloaded;
        CKvrEditorDocCbVb::CompanyFormServices& services = CKvrEditorDocCbVb::Services();
        // The parameter works both ways: it arrives with the starting text and carries the user's
        // entry back. Services() gives a reference, so each round's new callbacks take effect at
        // once. They refer to locals of the round and are replaced in the next.
        services.askRegistrationNumber = [&](QString& value) {
            dialogStart = value;
            value = c.dialogValue;
            return c.dialogOk;
        };
        services.downloadCompanyData = [&](const QString& n, const QString& path) {
            downloaded = n;
            if (c.writesFile)
                Write(QDir(QFileInfo(path).absolutePath()), QFileInfo(path).fileName(), kSorbel);
            return c.downloads;
        };
        m_cb->OnFilePradix();
        EXPECT_EQ(dialogStart, c.expectedDialogStart);
        EXPECT_EQ(downloaded, c.downloaded);
        QStringList errors = Boxes();
        // The hint of mode 1 belongs to a successful run and is not part of the rule under test,
        // so it is taken out before comparing.
        errors.removeAll(QStringLiteral("Jelölje meg a törlendő alrovatokat!"));
        EXPECT_EQ(errors, c.messages);
        // A fill needs all three: a number that passed the checks, a download reported as
        // successful, and a file on disk.
        const bool filled = !c.downloaded.isEmpty() && c.downloads && c.writesFile;
        EXPECT_EQ(m_cb->fills.size(), filled ? 1u : 0u);
        // The mode is 1 after a completed run and 0 after each refusal or failure. Left at 1 by
        // mistake, it would disable the command.
        EXPECT_EQ(m_cb->m_nCompanyDataState, filled ? 1 : 0);
    }
    // The host is a local of this test while the document lives until TearDown, so the pointer is
    // taken back here.
    m_cb->SetFirstPageWindow(nullptr);
}

TEST_F(CbVbCompanyDataTest, AMissingStylesheetIsExtractedOrReported)
{
    CDocPageSettings* page = NewPage();
    m_cb->AddChild(page);
    page->AddChild(Edit(page, 30, QStringLiteral("cgjsz:Cégjegyzékszám"), QStringLiteral("0109123456"), kTagHead));
    CKvrEditorDocCbVb::CompanyFormServices& services = CKvrEditorDocCbVb::Services();
    services.downloadCompanyData = [&](const QString&, const QString& path) {
        Write(QDir(QFileInfo(path).absolutePath()), QFileInfo(path).fileName(), kSorbel);
        return true;
    };
    // The failing round must come first: once a stylesheet has been written to the folder, there
    // is nothing left to extract. The fill count is not cleared between rounds, so 0 and then 1
    // means that the second run alone filled the form.
    for (bool extracts : {false, true}) {
        SCOPED_TRACE(extracts);
        m_services.ClearMessageBoxes();
        services.extractStylesheet = [&](const QString& folder) {
            if (extracts)
                Write(QDir(folder), QStringLiteral("Pemdor.xslt"), "<x/>");
            return extracts;
        };
        m_cb->OnFilePradix();
        EXPECT_EQ(m_cb->fills.size(), extracts ? 1u : 0u);
        if (!extracts) {
            // The run ends with this message although the number in the form is good and the
            // download callback would have succeeded.
            EXPECT_EQ(Boxes(), QStringList{QStringLiteral("A megjelenítéshet szükséges stílusfájl nem található!")});
        }
    }
}

TEST_F(CbVbCompanyDataTest, TheCommandRule)
{
    testsupport::CFormsTestHost host;
    // The first row is the enabled case and every later row changes one value of it, so each
    // result points to a single condition. Mode 1 blocks the command, while modes 0 and 2 allow
    // it.
    const struct
    {
        const char* name;
        bool view;
        bool readOnly;
        bool designer;
        int type;
        int state;
        bool enabled;
    } cases[] = {
        {"change registration", true, false, false, 1, 0, true},
        {"mode 2 still allows", true, false, false, 1, 2, true},
        {"after the command", true, false, false, 1, 1, false},
        {"company registration", true, false, false, 0, 0, false},
        {"read-only", true, true, false, 1, 0, false},
        {"designer", true, false, true, 1, 0, false},
        {"no form view", false, false, false, 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_cb->SetFirstPageWindow(c.view ? &host : nullptr);
        m_cb->m_bReadOnly = c.readOnly;
        g_bDesignerMode = c.designer;
        m_cb->m_eFormDocType = c.type;
        m_cb->m_nCompanyDataState = c.state;
        EXPECT_EQ(m_cb->CanFilePradix(), c.enabled);
    }
    // The last rows leave the document without a designer flag, but the global is reset here all
    // the same so that later tests do not depend on the order of the table.
    g_bDesignerMode = false;
    m_cb->SetFirstPageWindow(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Name and seat of company registrations

class CbVbAddressTest : public CDocFixture
{
protected:
    void SetUp() override
    {
        CDocFixture::SetUp();
        // The plain class is enough here, as the copying works on the form's own fields and no
        // file is read.
        m_cb = new CKvrEditorDocCbVb;
        m_doc.reset(m_cb);
        m_cb->m_eFormDocType = kFormCompanyRegistration;
        m_cb->m_strVersion = QStringLiteral("4.5.0");
    }
    // One page holding the applicant head (name) and the company-name head (its sub-head with a
    // name), in the order given.
    void Form(bool applicantFirst)
    {
        CDocPageSettings* page = TemplatePage(QStringLiteral("Főlap"), 0, QStringLiteral("ck:Adatlap"));
        Group(page, 10, QStringLiteral("ck:KérelmezőAdatai"), kTagHead);
        Edit(page, 11, QStringLiteral("nev:Név"));
        Group(page, 20, QStringLiteral("r2:Cégnév"), kTagHead);
        Group(page, 21, QStringLiteral("r2:Alrovat"));
        // Value and default are both 1, so the sub-section keeps its number whether or not a reset
        // puts defaults back.
        Edit(page, 22, QStringLiteral("sorszám"), QStringLiteral("1"), kTagAttributum)->m_strDefault = QStringLiteral("1");
        Edit(page, 23, QStringLiteral("nev:Név"));
        // The structure refers to controls by type and four-digit id, so Edit_0011 is the field
        // made with id 11. Renumbering a control means changing its name here too.
        const QString applicant = QStringLiteral("<Child Name=\"Group_0010\"><Child Name=\"Edit_0011\"/></Child>");
        const QString name = QStringLiteral("<Child Name=\"Group_0020\"><Child Name=\"Group_0021\">"
                                            "<Attribute Name=\"Edit_0022\"/><Child Name=\"Edit_0023\"/></Child></Child>");
        // The order of the two heads in the structure is what the cases vary, because it decides
        // which of them a walk over the page meets first.
        page->m_pStructure = Parse(QStringLiteral("<Structure>") + (applicantFirst ? applicant + name : name + applicant)
                                   + QStringLiteral("</Structure>"));
        // Pages so far are templates. The reset builds the document's page from them, and m_page
        // must point to that one, since the synchronisation works on document pages.
        m_cb->ResetToDefault(nullptr);
        ASSERT_EQ(m_cb->m_DocumentPages.size(), 1u);
        m_page = m_cb->m_DocumentPages[0];
    }
    // The document's page keeps the template's control ids. The result is null when no control has
    // the id or it is not an edit field.
    CVyxCtrlEdit* Field(std::uint16_t id) { return dynamic_cast<CVyxCtrlEdit*>(m_page->FindControlByID(id)); }

    CKvrEditorDocCbVb* m_cb = nullptr;
    CDocPageSettings* m_page = nullptr;
};

TEST_F(CbVbAddressTest, TheApplicantsNameAndTheCompanyNameFollowEachOther)
{
    // Copying goes both ways, but the page's order limits it. With the applicant first, the walk
    // meets its empty name and stops, so a company name typed below is not carried up. The third
    // case pins this down with an empty applicant.
    const struct
    {
        const char* name;
        bool applicantFirst;
        std::uint16_t edited;
        QString applicant; // afterwards
        QString company;
    } cases[] = {
        {"applicant edited", true, 11, "Minta Kft.", "Minta Kft."},
        {"company name edited, name first on the page", false, 23, "Minta Kft.", "Minta Kft."},
        {"company name edited, applicant first: the walk stops there", true, 23, "", "Minta Kft."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own document so that no name from the round before is left. Assigning
        // m_doc destroys the old one, so m_cb has to be set again at once, and Form() renews
        // m_page.
        m_doc = std::make_unique<CKvrEditorDocCbVb>();
        m_cb = static_cast<CKvrEditorDocCbVb*>(m_doc.get());
        m_cb->m_eFormDocType = kFormCompanyRegistration;
        m_cb->m_strVersion = QStringLiteral("4.5.0");
        Form(c.applicantFirst);
        ASSERT_TRUE(Field(11) && Field(23));
        Field(c.edited)->SetFullValue(QStringLiteral("Minta Kft."));
        // Setting the text does not copy it by itself in this test, so the step is called
        // directly, with the page that was edited.
        m_cb->CopyAddressActivity(m_page);
        EXPECT_EQ(Field(11)->GetFullValue(), c.applicant);
        EXPECT_EQ(Field(23)->GetFullValue(), c.company);
    }
}

TEST_F(CbVbAddressTest, OnlyCompanyRegistrationsOutsideTheDesignerAreSynchronised)
{
    Form(true);
    Field(11)->SetFullValue(QStringLiteral("Minta Kft."));
    // The applicant's name is already set, so there is something to copy. The empty company name
    // after each of the two calls is due to the form type first and the designer flag second.
    m_cb->m_eFormDocType = kFormChangeRegistration;
    m_cb->CopyAddressActivity();
    EXPECT_EQ(Field(23)->GetFullValue(), QString());
    m_cb->m_eFormDocType = kFormCompanyRegistration;
    g_bDesignerMode = true;
    m_cb->CopyAddressActivity();
    // Lowered before the check, so that a failing expectation cannot leave the global raised.
    g_bDesignerMode = false;
    EXPECT_EQ(Field(23)->GetFullValue(), QString());
    // The document-wide variant finds the applicant's page.
    m_cb->CopyAddressActivity();
    // The same document and text now give a copy, which shows that the two refusals above did not
    // come from the way the page was built.
    EXPECT_EQ(Field(23)->GetFullValue(), QStringLiteral("Minta Kft."));
}

} // namespace
