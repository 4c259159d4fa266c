// The data import of contract templates: the mapper per form, reading filing requests and
// company-data files, the three import commands with their bad input, the export a registration
// form takes over, the template source, and merging change requests.
#include "CompanyFormTestSupport.h"
#include "RequestMappingSupport.h"

#include "blockdocs/BlockMerge.h"
#include "blockdocs/CegbejegyzesXml.h"
#include "blockdocs/SzerzodesmintaXml.h"
#include "blockdocs/ValtozasbejegyzesXml.h"
#include "document/ContractTemplateSource.h"
#include "document/FormDocShell.h"
#include "document/KvrEditorDoc.h"
#include "pages/FormGlobals.h"
#include "platform/HeadlessAppServices.h"
#include "platform/HostLink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <typeinfo>

using namespace Qt::StringLiterals;
using blocktest::XmlPtr;

namespace {

// The tests compare these texts letter for letter with the main instruction of the message boxes,
// so a change of wording in the import has to be repeated here.
const QString kMismatch = u"A betöltendő fájlban lévő adatok nem felelnek meg a beolvasott dokumentum-sablonnak!"_s;
const QString kReadFailed = u"Az adatok beolvasása nem sikerült!"_s;
const QString kNote = u"Kérjük, ellenőrizze a beolvasott adatokat!"_s;

// Runs the imports without a user. A temporary folder takes the files, headless services record
// the message boxes and give scripted answers, and the functions in BlockImportHooks replace the
// file dialog, the number question, the download and the opening of form documents.
class BlockImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The profile path and every written file are built on this folder, so an invalid one ends
        // the test here instead of in confusing later failures.
        ASSERT_TRUE(dir.isValid());
        services = std::make_unique<platform::CHeadlessAppServices>(dir.filePath(u"profile.ini"_s));
        previous = platform::SetAppServices(services.get());
        // The hooks are reached through one shared object, so whatever a former test left there is
        // dropped before the first command runs.
        BlockImportHooks() = {};
    }
    void TearDown() override
    {
        // Many hooks capture locals of the test body by reference. The body has returned by now,
        // so its functions must not stay installed for later code to call.
        BlockImportHooks() = {};
        // The former services go back before the fixture's members are destroyed; otherwise the
        // global pointer would outlive the object it points to.
        platform::SetAppServices(previous);
    }

    // A Kft contract template over the request mappers' fixture template, company form 18.
    std::unique_ptr<companyform::FormDoc> KftDoc(int formCode = 18)
    {
        // The form code decides the document class and so the mappers, while the business type set
        // next is what the import compares with the company form named in the file. Tests change
        // the two separately to reach one check or the other.
        auto f = std::make_unique<companyform::FormDoc>(formCode, requesttest::FormTemplate(u"kft"_s));
        f->doc->m_strBusinessType = u"18"_s;
        // Setting up the document must not count as an edit: an unmodified document brings no save
        // question, and a flag found set later comes from the step under test.
        f->doc->SetModifiedFlag(false);
        return f;
    }
    static QString CompanyName(const companyform::FormDoc& f)
    {
        // A missing block gives "?", which matches no expected name, so the comparison fails with
        // a readable value. The control inside a block that was found is taken for granted.
        CDataBlock* block = f.Block(u"Cégazonosítók/Cégnév"_s);
        return block ? block->FindControl(u"Cégnév"_s)->GetDisplayText() : u"?"_s;
    }
    static void SetCompanyName(companyform::FormDoc& f, const QString& name)
    {
        // Needs a template that holds the block and its control, since neither is checked for
        // null. The tests use it to put a marker name in the document and see later whether an
        // import replaced it.
        f.Block(u"Cégazonosítók/Cégnév"_s)->FindControl(u"Cégnév"_s)->SetValue(name);
    }
    QString Write(const QString& name, const QByteArray& bytes)
    {
        // An existing file of the same name is overwritten. The file is closed when the function
        // returns, so its bytes are on disk before the caller hands the path to an import.
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    QString Fixture(const QString& name)
    {
        // The import gets a copy in the temporary folder, so the test data themselves are never
        // opened by the code under test.
        QFile file(testsupport::DataPath(u"blockdocs/requests/"_s + name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return Write(name, file.readAll());
    }
    QStringList Instructions() const
    {
        // Lists the main instructions in the order of the boxes since the last ClearMessageBoxes,
        // so one comparison checks the texts, their number and their order.
        QStringList out;
        for (const platform::TaskDialogParams& box : services->MessageBoxes())
            out << box.mainInstruction;
        return out;
    }

    // Declared before the services and therefore destroyed after them: the folder with profile.ini
    // is still there while the services are being destroyed.
    QTemporaryDir dir;
    std::unique_ptr<platform::CHeadlessAppServices> services;
    platform::IAppServices* previous = nullptr;
};

TEST_F(BlockImportTest, MapperByFormAndRequestName)
{
    // The class chosen: Ekft documents take the Kft mappers, Ezrt the Zrt and Evi the Vi ones.
    struct Case
    {
        int form;
        const char16_t* name;
        const std::type_info* mapper; // null: none
    };
    const char16_t* ck = u"ck:CégbejegyzésiKérelem";
    const char16_t* vk = u"vk:VáltozásbejegyzésiKérelem";
    // Form 13 has no mapper for either request. The last three rows use form 18, which does have
    // one for the first name, to show that the whole name counts: a missing prefix, a small k in
    // "kérelem" or another kind of request each give null.
    const Case cases[] = {
        {13, ck, nullptr},
        {13, vk, nullptr},
        {14, ck, &typeid(CBtCegbejegyzesXml)},
        {14, vk, &typeid(CBtValtozasbejegyzesXml)},
        {15, vk, &typeid(CEcValtozasbejegyzesXml)},
        {16, ck, &typeid(CKftCegbejegyzesXml)},
        {16, vk, &typeid(CKftValtozasbejegyzesXml)},
        {17, ck, &typeid(CZrtCegbejegyzesXml)},
        {17, vk, &typeid(CZrtValtozasbejegyzesXml)},
        {18, ck, &typeid(CKftCegbejegyzesXml)},
        {19, vk, &typeid(CKktValtozasbejegyzesXml)},
        {20, ck, &typeid(CZrtCegbejegyzesXml)},
        {21, ck, &typeid(CViCegbejegyzesXml)},
        {21, vk, &typeid(CViValtozasbejegyzesXml)},
        {22, ck, &typeid(CViCegbejegyzesXml)},
        {18, u"CégbejegyzésiKérelem", nullptr},
        {18, u"ck:Cégbejegyzésikérelem", nullptr},
        {18, u"nk:NévfoglalásiKérelem", nullptr},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CSzerzodesmintaDoc> doc = CreateSzerzodesmintaDoc(c.form);
        const std::unique_ptr<CSzerzodesmintaXml> mapper = doc->CreateXmlMapper(QString::fromUtf16(c.name));
        const std::string label = std::to_string(c.form) + " " + QString::fromUtf16(c.name).toStdString();
        // For a row without a mapper the null is the expected result, and the loop must go on
        // before the dereference below.
        if (!c.mapper) {
            EXPECT_EQ(mapper, nullptr) << label;
            continue;
        }
        ASSERT_NE(mapper, nullptr) << label;
        // typeid gives the object's real class only through an expression of the polymorphic class
        // type; applied to the pointer it would name the declared type.
        const CSzerzodesmintaXml& chosen = *mapper;
        EXPECT_TRUE(typeid(chosen) == *c.mapper) << label << ": " << typeid(chosen).name();
    }
}

TEST_F(BlockImportTest, RequestFileFillsTemplateAndNoteCanBeSwitchedOff)
{
    auto f = KftDoc();
    const QString path = Fixture(u"kft_ck.xml"_s);
    // The second value is the box's "do not show again" tick. It is what turns the profile entry
    // read below to 0 and keeps the second import silent.
    services->ScriptAnswer({platform::IDOK, true});
    ASSERT_TRUE(f->doc->FileFromPradixXml(path));
    EXPECT_EQ(CompanyName(*f), u"Minta & Társa"_s);
    EXPECT_TRUE(f->doc->IsModified());
    EXPECT_FALSE(f->doc->m_bEmpty);
    EXPECT_EQ(Instructions(), QStringList{kNote});
    // The default of 1 stands for a missing entry, so a result of 0 proves that the tick was
    // really written to the profile.
    EXPECT_EQ(services->Profile().GetProfileInt(u"LocalSettings3\\MessageBox"_s,
                                                u"00D19387-7FA5-4E80-8E0E-D99E1D00DB58"_s, 1),
              0);
    // The list of boxes keeps growing until it is cleared; without this the first import's note
    // would still be found after the second one.
    services->ClearMessageBoxes();
    ASSERT_TRUE(f->doc->FileFromPradixXml(path));
    EXPECT_TRUE(Instructions().isEmpty());
    // Depth 0 means that each wait cursor set during the two imports was taken back.
    EXPECT_EQ(services->WaitCursorDepth(), 0);
}

TEST_F(BlockImportTest, UnprefixedCompanyDataGetPrefixes)
{
    // A company-data file of the online service: no declaration, no prefixes, UTF-16 with its mark.
    const QString text =
        u"<Nyomtatvány><CégbejegyzésiKérelem Cégforma=\"18\"><ÁltalánosAdatok><Cégnév rovat=\"11\">"
        u"<Alrovat sorszám=\"1\"><Név>Előtag Nélküli Kft.</Név></Alrovat></Cégnév></ÁltalánosAdatok>"
        u"</CégbejegyzésiKérelem></Nyomtatvány>"_s;
    // The two bytes are the UTF-16 little-endian mark. The text is appended in the machine's own
    // byte order, so mark and text agree on a little-endian machine.
    QByteArray bytes("\xFF\xFE");
    // The length is given in bytes, two for each UTF-16 unit. Without a length the copy would stop
    // at the first zero byte, which is the second byte of "<".
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    auto f = KftDoc();
    // Writes the same entry that the tick in the former test sets, so the import shows no note and
    // needs no scripted answer.
    services->Profile().WriteProfileInt(u"LocalSettings3\\MessageBox"_s, u"00D19387-7FA5-4E80-8E0E-D99E1D00DB58"_s, 0);
    ASSERT_TRUE(f->doc->FileFromPradixXml(Write(u"ceg.xml"_s, bytes)));
    EXPECT_EQ(CompanyName(*f), u"Előtag Nélküli Kft."_s);
}

// Bad files: a message, the document as it was, the modified flag kept.
TEST_F(BlockImportTest, BadFilesLeaveTheDocumentAsItWas)
{
    // resize gives the file its 104,857,600 bytes without the test having to build them in memory.
    // It is closed before the import opens it by name.
    QFile big(dir.filePath(u"big.xml"_s));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(100LL * 1024 * 1024));
    big.close();
    struct Case
    {
        const char* name;
        QString path;
        QString message;
    };
    // The first four files cannot be read as a request at all; the last two are XML that does not
    // fit the template. The binary row passes its length of 10 because its first byte is zero and
    // a plain C string would end there. The last row carries the right company form, 18, but under
    // a foreign root element, so the form alone is not enough.
    const std::vector<Case> cases = {
        {"missing", dir.filePath(u"nincs.xml"_s), kReadFailed},
        {"empty", Write(u"ures.xml"_s, {}), kReadFailed},
        {"binary", Write(u"bin.xml"_s, QByteArray("\x00\x01\x02PK\x03\x04\xFF\xFE\x00", 10)), kReadFailed},
        {"100 MB", big.fileName(), kReadFailed},
        {"other form", Fixture(u"zrt_ck.xml"_s), kMismatch},
        {"not a request", Write(u"mas.xml"_s, "<?xml version=\"1.0\"?><Valami Cégforma=\"18\"><a/></Valami>"), kMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = KftDoc();
        // A value no file contains: it survives only if the failed import neither emptied nor
        // refilled the document.
        SetCompanyName(*f, u"Marad Kft."_s);
        // The set flag brings up the save question and must still be set after the failure,
        // although the user answered that the changes may be discarded.
        f->doc->SetModifiedFlag(true);
        services->ClearMessageBoxes();
        BlockImportHooks().chooseFile = [&](const QString&, const QString&, const QString&) { return c.path; };
        services->ScriptAnswer({platform::IDNO, false}); // the save question: discard
        f->doc->OnFileReadXmlDocument();
        const QStringList shown = Instructions();
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.first(), u"Az aktuális dokumentum-sablon módosítva lett."_s);
        // After the save question comes the file's own message and nothing else, so a failure that
        // reports twice is caught too.
        EXPECT_EQ(shown.mid(1), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
        EXPECT_EQ(CompanyName(*f), u"Marad Kft."_s);
        EXPECT_TRUE(f->doc->IsModified());
        EXPECT_EQ(services->WaitCursorDepth(), 0);
    }
    // A request of another company form: the noted page is shown again.
    auto f = KftDoc();
    f->host.withPageWindow = true;
    EXPECT_FALSE(f->doc->FileFromPradixXml(Fixture(u"zrt_ck.xml"_s)));
    // The list holds the pages in the order they were shown, so this demands exactly one call,
    // with page 3.
    EXPECT_EQ(f->host.pageWindow.shown, QList<int>{3});
}

TEST_F(BlockImportTest, SaveQuestionCancelAndNo)
{
    auto f = KftDoc();
    SetCompanyName(*f, u"Régi Kft."_s);
    f->doc->SetModifiedFlag(true);
    // Counts the file dialogs, which tells a command stopped by the save question from one that
    // went on.
    int asked = 0;
    BlockImportHooks().chooseFile = [&](const QString& title, const QString& filter, const QString& ext) {
        ++asked;
        EXPECT_EQ(title, u"Megnyitás"_s);
        EXPECT_EQ(filter, u"XML Fájlok (*.xml)|*.xml||"_s);
        EXPECT_EQ(ext, u"xml"_s);
        return Fixture(u"kft_ck.xml"_s);
    };
    // Cancel ends the command before the dialog: the count stays 0 and the old name stays. The
    // document also stays modified, which is why the next call asks again.
    services->ScriptAnswer({platform::IDCANCEL, false});
    f->doc->OnFileReadXmlDocument();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(CompanyName(*f), u"Régi Kft."_s);

    // No gives up the changes without saving and goes on to the dialog. The count of 1 shows that
    // the dialog came once.
    services->ScriptAnswer({platform::IDNO, false});
    f->doc->OnFileReadXmlDocument();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(CompanyName(*f), u"Minta & Társa"_s);
    EXPECT_TRUE(f->doc->IsModified()) << "the import marks the document modified";
}

TEST_F(BlockImportTest, RegistrationNumbersAreCheckedBeforeAnything)
{
    struct Case
    {
        const char16_t* number;
        const char16_t* message; // null: downloaded
    };
    // A number needs ten ASCII digits. "abcdefghij", "01../../.." and the full-width digits are
    // ten characters long too, so neither the length nor a Unicode digit test is enough. Digits
    // three and four are the company form: "0110123456" has 10 where the document has 09 and gets
    // the second message, while "0109123456" has 09 and is downloaded.
    const Case cases[] = {
        {u"12345", u"Hibás cégjegyzékszám!"},
        {u"12-34-567890", u"Hibás cégjegyzékszám!"},
        {u"01-09-12345", u"Hibás cégjegyzékszám!"},
        {u"abcdefghij", u"Hibás cégjegyzékszám!"},
        {u"01../../..", u"Hibás cégjegyzékszám!"},
        {u"０１０９１２３４５６", u"Hibás cégjegyzékszám!"},
        {u"0110123456", u"A megadott cégjegyzékszám nem felel meg a dokumentum sablonnak!"},
        {u"0109123456", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.number).toStdString());
        auto f = KftDoc();
        f->doc->m_strBusinessType = u"09"_s; // the company-form digits of a Kft's number
        SetCompanyName(*f, u"Marad Kft."_s);
        services->ClearMessageBoxes();
        // Stays empty unless the download hook runs, which is how the refused numbers are shown to
        // have stopped before the download.
        QString downloadedTo;
        // Plays the question for the number: the text goes out through the reference, and true
        // means that the user confirmed it.
        BlockImportHooks().askRegistrationNumber = [&](QString& number) {
            number = QString::fromUtf16(c.number);
            return true;
        };
        BlockImportHooks().downloadCompanyData = [&](const QString& number, const QString& path) {
            downloadedTo = path;
            QFile file(path);
            // The command hands over a path that does not exist yet. NewOnly on the next line also
            // refuses to open a file that is already there.
            EXPECT_FALSE(file.exists());
            EXPECT_TRUE(file.open(QIODevice::NewOnly));
            // The number is written into the company name, so finding "Letöltött 0109123456" in
            // the document proves that the number asked for reached the download and that this
            // very file was imported. The company form 09 has to equal the document's business
            // type.
            file.write(("<Nyomtatvány><CégbejegyzésiKérelem Cégforma=\"09\"><ÁltalánosAdatok><Cégnév rovat=\"11\">"
                        "<Alrovat sorszám=\"1\"><Név>Letöltött " + number.toUtf8() +
                        "</Név></Alrovat></Cégnév></ÁltalánosAdatok></CégbejegyzésiKérelem></Nyomtatvány>"));
            return true;
        };
        f->doc->OnFilePradix();
        if (c.message) {
            EXPECT_EQ(Instructions(), QStringList{QString::fromUtf16(c.message)});
            EXPECT_TRUE(downloadedTo.isEmpty());
            EXPECT_EQ(CompanyName(*f), u"Marad Kft."_s);
        } else {
            EXPECT_EQ(CompanyName(*f), u"Letöltött 0109123456"_s);
            const QFileInfo file(downloadedTo);
            EXPECT_EQ(file.fileName(), u"0109123456_sorbel.xml"_s);
            // The download must go to a place outside the program's own folder.
            EXPECT_FALSE(file.absolutePath().startsWith(QDir(QCoreApplication::applicationDirPath()).absolutePath()));
            // Masks the rights of group and others on the containing folder and expects none of
            // them, so the downloaded data are open to the owner alone.
            EXPECT_EQ(QFile::permissions(file.absolutePath()) & (QFileDevice::ReadOther | QFileDevice::WriteOther |
                                                                 QFileDevice::ReadGroup | QFileDevice::WriteGroup),
                      QFileDevice::Permissions{});
            // The file has to be entered in the services' list of temporary files, under its
            // absolute path.
            EXPECT_TRUE(services->TempFiles().Files().contains(file.absoluteFilePath()));
        }
    }
    // The document's own question before it is emptied: kept when the user keeps editing.
    {
        auto kept = KftDoc();
        kept->doc->m_strBusinessType = u"09"_s;
        SetCompanyName(*kept, u"Marad Kft."_s);
        kept->doc->SetModifiedFlag(true);
        // The host's answer for the save question: false refuses the emptying of the document.
        kept->host.saveAnswer = false;
        BlockImportHooks().askRegistrationNumber = [](QString& number) {
            number = u"0109000001"_s;
            return true;
        };
        // The request has the right company form but no data. It therefore passes the form check
        // and gets as far as the question, which is the step under test.
        BlockImportHooks().downloadCompanyData = [](const QString&, const QString& path) {
            QFile file(path);
            return file.open(QIODevice::NewOnly) &&
                   file.write("<Nyomtatvány><CégbejegyzésiKérelem Cégforma=\"09\"/></Nyomtatvány>") > 0;
        };
        services->ClearMessageBoxes();
        kept->doc->OnFilePradix();
        EXPECT_EQ(CompanyName(*kept), u"Marad Kft."_s);
        EXPECT_TRUE(kept->doc->IsModified());
        // The refusal was the user's own choice, so no error message follows it.
        EXPECT_TRUE(Instructions().isEmpty());
    }
    // A failed download: its own message only; a reported success without a file: the message.
    auto f = KftDoc();
    f->doc->m_strBusinessType = u"09"_s;
    BlockImportHooks().askRegistrationNumber = [](QString& number) {
        number = u"0109000000"_s;
        return true;
    };
    // Reports success but writes nothing. The command must look for the file itself instead of
    // relying on the returned value.
    BlockImportHooks().downloadCompanyData = [](const QString&, const QString&) { return true; };
    services->ClearMessageBoxes();
    f->doc->OnFilePradix();
    EXPECT_EQ(Instructions(), QStringList{u"Az adatok letöltése nem sikerült!"_s});
    // Here the download says itself that it failed and is taken to have told the user, so the
    // command adds no second message.
    BlockImportHooks().downloadCompanyData = [](const QString&, const QString&) { return false; };
    services->ClearMessageBoxes();
    f->doc->OnFilePradix();
    EXPECT_TRUE(Instructions().isEmpty());
    // The command is off in the form designer.
    CBlockCmdState state;
    // This is a global, so it has to be switched back below or later tests in the same process
    // would run in the designer.
    g_bDesignerMode = true;
    // The return value says that the document handles the command; whether it can be used stands
    // in the state. A command that is switched off is still a handled one.
    EXPECT_TRUE(f->doc->OnUpdateImportCommand(CSzerzodesmintaDoc::kCmdFilePradix, state));
    EXPECT_FALSE(state.enabled);
    g_bDesignerMode = false;
    // The same state object, still disabled from the first call, is passed again, so the handler
    // has to switch the command on and cannot just leave the state alone.
    f->doc->OnUpdateImportCommand(CSzerzodesmintaDoc::kCmdFilePradix, state);
    EXPECT_TRUE(state.enabled);
}

// A host link that notes the exchanges and gives a prepared reply. The other calls do nothing or
// report that there is no connection.
class RecordingLink : public platform::IHostLink
{
public:
    void FireSaveDoc(QObject*, const QString&) override {}
    void FireSaveAsDoc(QObject*, const QString&) override {}
    void FireCloseDoc(QObject*, const QString&) override {}
    ExchangeResult Exchange(const QString& block, const QString& command, QString& out) override
    {
        exchanges << block + u'|' + command;
        // The answer is filled in whatever the result is. The "no peer" case depends on this: a
        // usable path comes with NotAvailable and must be refused because of the result.
        out = answer;
        return result;
    }
    bool Request(const QString&, QString*) override { return false; }
    bool ManagerConnected() const override { return false; }
    bool ManagerExecute(int, const QString&, QString*) override { return false; }

    ExchangeResult result = ExchangeResult::Ok;
    QString answer;
    QStringList exchanges;
};

TEST_F(BlockImportTest, DataTransferChecksTheKindAndForm)
{
    // The content does not matter, because the hook below tells the document kind and no test step
    // reads the file.
    const QString formPath = Write(u"urlap.vyx"_s, "x");
    struct Case
    {
        const char* name;
        int kind;
        const char16_t* instruction;
    };
    // Kinds 9 and 0 are refused by the kind alone. Kind 8 is a form document, so it is opened
    // first and fails on its company form, 20 against the template's 18.
    const Case cases[] = {
        {"contract template", 9, u"Olvassa be a másolandó dokumentumot a Fájl/Megnyitás menüponton keresztül!"},
        {"unknown", 0, u"Ismeretlen dokumentum típus!"},
        {"other company form", 8, u"A kiválasztott dokumentumot nem sikerült betölteni!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = KftDoc();
        SetCompanyName(*f, u"Marad Kft."_s);
        services->ClearMessageBoxes();
        // Shows how far the command went: 1 for kind 8 and 0 for the other two, which must be
        // refused without opening the document.
        int opened = 0;
        BlockImportHooks().chooseFile = [&](const QString&, const QString& filter, const QString&) {
            EXPECT_EQ(filter, u"Quillon Fájlok (*.vyx)|*.vyx|Minden Fájl (*.*)|*.*||"_s);
            return formPath;
        };
        BlockImportHooks().getDocType = [&](const QString&, int& kind, int& subKind) {
            kind = c.kind;
            subKind = 0;
            return true;
        };
        BlockImportHooks().openFormDocument = [&](const QString&, int, int origin) {
            ++opened;
            EXPECT_EQ(origin, platform::eDocOriginSystem);
            auto form = std::make_unique<CKvrEditorDoc>();
            form->m_strBusinessType = u"20"_s;
            return form;
        };
        f->doc->OnDataTransfer();
        ASSERT_EQ(services->MessageBoxes().size(), 1u);
        EXPECT_EQ(services->MessageBoxes()[0].mainInstruction, QString::fromUtf16(c.instruction));
        EXPECT_EQ(opened, c.kind == 8 ? 1 : 0);
        EXPECT_EQ(CompanyName(*f), u"Marad Kft."_s);
    }
}

TEST_F(BlockImportTest, OlderProgramsPathIsTakenOnlyForAnExistingFormDocument)
{
    RecordingLink link;
    // The link is a local object behind a global pointer, so it has to be taken out again before
    // the test returns. The checks in the loop are EXPECTs, which do not leave the function early.
    platform::SetHostLink(&link);
    const QString form = Write(u"urlap.vyx"_s, "x");
    // The folder has to exist for the detour "/./alma/../" in the first answer to lead back to the
    // file on systems that follow each part of a path.
    QDir(dir.path()).mkdir(u"alma"_s);
    struct Case
    {
        const char* name;
        QString answer;
        platform::IHostLink::ExchangeResult result;
        bool taken;
    };
    // A path is taken only with the result Ok and an existing file. The second row breaks the one
    // condition, the third row the other; both fall back to the file dialog.
    const std::vector<Case> cases = {
        {"form document", dir.path() + u"/./alma/../urlap.vyx"_s, platform::IHostLink::ExchangeResult::Ok, true},
        {"missing file", dir.filePath(u"nincs.vyx"_s), platform::IHostLink::ExchangeResult::Ok, false},
        {"no peer", form, platform::IHostLink::ExchangeResult::NotAvailable, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = KftDoc();
        // A document of this origin asks the host link for the path before it shows a dialog.
        f->doc->SetOrigin(platform::eDocOriginDde);
        link.answer = c.answer;
        link.result = c.result;
        link.exchanges.clear();
        QString openedPath;
        int openedOrigin = 0;
        bool dialog = false;
        BlockImportHooks().chooseFile = [&](const QString&, const QString&, const QString&) {
            dialog = true;
            // An empty path is a cancelled dialog, so in the refused cases nothing is opened and
            // openedPath stays empty.
            return QString();
        };
        BlockImportHooks().getDocType = [&](const QString&, int& kind, int& subKind) {
            kind = 8;
            subKind = 0;
            return true;
        };
        BlockImportHooks().openFormDocument = [&](const QString& path, int, int origin) {
            openedPath = path;
            openedOrigin = origin;
            // The null document ends the transfer right after the opening; this test needs only
            // the path and origin passed to it.
            return std::unique_ptr<CKvrEditorDoc>();
        };
        f->doc->OnDataTransfer();
        EXPECT_EQ(link.exchanges, QStringList{u"OpenDoc|OpenDoc \"D7C6E11D-BB3D-2291-C9D8-6CBA8E909D16\""_s});
        EXPECT_EQ(dialog, !c.taken);
        // The opened path is the cleaned one: "./alma/.." is gone and links are resolved, so the
        // expected value goes through canonicalFilePath as well.
        EXPECT_EQ(openedPath, c.taken ? QFileInfo(form).canonicalFilePath() : QString());
        // The DDE origin is handed on to the opened document; 0 is the starting value and means
        // that nothing was opened.
        EXPECT_EQ(openedOrigin, c.taken ? platform::eDocOriginDde : 0);
    }
    platform::SetHostLink(nullptr);
}

TEST_F(BlockImportTest, GetXmlAndTheTemplateSource)
{
    XmlPtr request = requesttest::Request(u"kft"_s, u"ck"_s);
    // The generic template has no mapper: null without a message.
    auto generic = std::make_unique<companyform::FormDoc>(13, requesttest::FormTemplate(u"kft"_s));
    // The business type fits the request, so the null below comes from the missing mapper and not
    // from the company-form check.
    generic->doc->m_strBusinessType = u"18"_s;
    EXPECT_EQ(generic->doc->GetXML(request.get()), nullptr);
    EXPECT_TRUE(Instructions().isEmpty());
    // Another company form: the message, null.
    auto f = KftDoc();
    // Now there is a mapper, but the type 20 does not fit the request's 18. This is the case that
    // is reported to the user.
    f->doc->m_strBusinessType = u"20"_s;
    EXPECT_EQ(f->doc->GetXML(request.get()), nullptr);
    EXPECT_EQ(Instructions(), QStringList{kMismatch});
    // The template's data come back in a new request element.
    f->doc->m_strBusinessType = u"18"_s;
    SetCompanyName(*f, u"Export & Társa Kft."_s);
    XmlPtr out(f->doc->GetXML(request.get()));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetName(), u"ck:CégbejegyzésiKérelem"_s);
    // The ampersand typed into the control has to appear escaped in the written XML.
    EXPECT_TRUE(mappingtest::WriteRequest(out.get()).contains(u"Export &amp; Társa Kft."_s));

    // The installed source reads a contract-template file (none here: it does not load).
    InstallContractTemplateSource();
    std::unique_ptr<IContractTemplateSource> source = CreateContractTemplateSource();
    ASSERT_TRUE(source);
    EXPECT_FALSE(source->Load(dir.filePath(u"nincs.vyx"_s), 18, platform::eDocOriginSystem));
    // Asking a source whose Load failed gives null instead of failing on a document that is not
    // there.
    EXPECT_EQ(source->GetXML(request.get()), nullptr);
    // The factory is global; it is removed so that later tests start without an installed source.
    SetContractTemplateSourceFactory(nullptr);
}

TEST_F(BlockImportTest, MapperFailureLeavesNothingHalfFilled)
{
    class ThrowingMapper : public CSzerzodesmintaXml
    {
    public:
        explicit ThrowingMapper(CSzerzodesmintaDoc* doc) : CSzerzodesmintaXml(doc, 0, 18) {}
        std::unique_ptr<XMLNode> ExportToXml(const XMLNode*) override { return nullptr; }
        // Does what a mapper broken halfway would do: it reports progress, writes one value and
        // throws. The three steps give the checks below something to find if the import does not
        // clean up.
        void ImportFromXml(const XMLNode*) override
        {
            Progress(3, 0);
            m_pDoc->FindBlockByPath(u"TársaságiSzerződés/Cégazonosítók/Cégnév"_s)->FindControl(u"Cégnév"_s)->SetValue(u"Fél"_s);
            throw std::runtime_error("broken");
        }
    };
    // The main window's progress bar, as the shell shows it.
    class ProgressShell : public IFormDocShell
    {
    public:
        QString GetSaveFileName(const QString&, const QString&, const QString&, const QString&) override { return {}; }
        void SetProgress(int total, int position) override { reports.emplace_back(total, position); }
        std::vector<std::pair<int, int>> reports;
    } shell;
    // The shell is a local object, so the former one is kept and put back as soon as the import is
    // over.
    IFormDocShell* previousShell = SetFormDocShell(&shell);
    auto f = KftDoc();
    XmlPtr root(XMLTree::Shared().CreateNode(u"Nyomtatvány"_s));
    root->AppendChild(XMLTree::Shared().CreateNode(u"ck:CégbejegyzésiKérelem"_s));
    ThrowingMapper mapper(f->doc.get());
    // The exception must end inside ImportWithMapper and come out as false together with the
    // read-failed message.
    EXPECT_FALSE(f->doc->ImportWithMapper(mapper, root.get()));
    SetFormDocShell(previousShell);
    EXPECT_EQ(Instructions(), QStringList{kReadFailed});
    // The "Fél" written before the exception must be gone: a failed import leaves an empty field,
    // not part of the file's data.
    EXPECT_EQ(CompanyName(*f), QString());
    // The bar was shown and is switched off although the mapper threw.
    EXPECT_EQ(shell.reports, (std::vector<std::pair<int, int>>{{3, 0}, {-1, 0}}));
}

// ---- merging change requests

XmlPtr MergeXml(const QString& text)
{
    return mappingtest::ParseRequest(text);
}

QString Addr(const char16_t* city, const char16_t* district = nullptr)
{
    // The district element is left out entirely when no district is given, so Addr(u"Eger") holds
    // the town alone. Both values go in with one arg call, which does not look for place markers
    // inside inserted text.
    return u"<tc:TagoltCím><tc:Hely>%1</tc:Hely>%2</tc:TagoltCím>"_s.arg(
        QString::fromUtf16(city), district ? u"<tc:Ker>%1</tc:Ker>"_s.arg(QString::fromUtf16(district)) : QString());
}

TEST_F(BlockImportTest, MergeGeneralSections)
{
    // Form 13 is the generic document, which merges the general sections; the forms with their own
    // member sections have a separate test below.
    auto f = std::make_unique<companyform::FormDoc>(13, companyform::FormTemplate(18));
    XmlPtr target = MergeXml(
        u"<vk:K><r2:Cégnév><r2:Alrovat><nev:Név>Régi</nev:Név></r2:Alrovat></r2:Cégnév>"
        u"<r6:CégTelephelye><r6:Alrovat>"_s + Addr(u"Pécs", u"II") + u"</r6:Alrovat><r6:Alrovat>"_s + Addr(u"Eger") +
        u"</r6:Alrovat></r6:CégTelephelye>"
        u"<r11:JegyzettTőke><r11:Alrovat><a>1</a></r11:Alrovat></r11:JegyzettTőke>"
        u"<r16:Jogelőd><r16:Alrovat>régi</r16:Alrovat></r16:Jogelőd></vk:K>"_s);
    // The deleting site entry has the same town as the target's first site but district VII
    // instead of II. The deletion marks are "true" in one place and "1" in another, and both
    // count. Entries with and without a prefix stand side by side on purpose.
    XmlPtr source = MergeXml(
        u"<vk:K><r3:CégRövidNeve><r3:Alrovat>Új rövid</r3:Alrovat></r3:CégRövidNeve>"
        u"<r6:CégTelephelye><Alrovat Törölve=\"true\">"_s + Addr(u"Pécs", u"VII") + u"</Alrovat><r6:Alrovat>"_s +
        Addr(u"Győr") + u"</r6:Alrovat></r6:CégTelephelye>"
        u"<r11:JegyzettTőke><Alrovat Törölve=\"1\"><a>2</a></Alrovat></r11:JegyzettTőke>"
        u"<r16:Jogelőd><r16:Alrovat>új</r16:Alrovat></r16:Jogelőd>"
        u"<r26:Végelszámolás><r26:Alrovat>x</r26:Alrovat></r26:Végelszámolás></vk:K>"_s);
    // The last two numbers bound the section codes to merge, and the source is merged into the
    // target in place.
    f->doc->MergeChangeRequest(target.get(), source.get(), 11, 32);
    // The short name, new to the target, goes between the name and the sites and not at the end,
    // so the sections keep their order.
    EXPECT_EQ(requesttest::Names(target.get()),
              (QStringList{u"r2:Cégnév"_s, u"r3:CégRövidNeve"_s, u"r6:CégTelephelye"_s, u"r11:JegyzettTőke"_s,
                           u"r16:Jogelőd"_s}));
    const QString merged = mappingtest::WriteRequest(target.get());
    // The site matched without its district was deleted; the target's other site keeps its district.
    EXPECT_FALSE(merged.contains(u"Pécs"_s)) << merged.toStdString();
    EXPECT_TRUE(merged.contains(u"Eger"_s));
    EXPECT_TRUE(merged.contains(u"Győr"_s));
    // A section whose first entry is deleted is not merged: the target keeps its own.
    EXPECT_TRUE(merged.contains(u"<a>1</a>"_s));
    EXPECT_FALSE(merged.contains(u"<a>2</a>"_s));
    // Predecessors (23) are left alone; a missing winding-up (26) is not inserted.
    EXPECT_TRUE(merged.contains(u"régi"_s));
    EXPECT_FALSE(merged.contains(u"Végelszámolás"_s));
    // The source is not changed.
    EXPECT_TRUE(mappingtest::WriteRequest(source.get()).contains(u"Törölve"_s));
}

TEST_F(BlockImportTest, MergeKeyHelpers)
{
    XmlPtr entry = MergeXml(u"<r13:Alrovat><r13:KépviseletMódja>önálló</r13:KépviseletMódja>"
                            u"<tsz:TermészetesSzemély><szm:Személymutató><nev:Név>Kiss</nev:Név></szm:Személymutató>"
                            u"<r13:Tisztség>ügyvezető</r13:Tisztség></tsz:TermészetesSzemély></r13:Alrovat>"_s);
    // The key is itself a small piece of XML built from the way of representation, the person's
    // name and the office. Two entries stand for the same representative when these agree.
    const QString key = GetRepresentativeKey(entry.get());
    EXPECT_TRUE(key.startsWith(u"<Hasonlítás>"_s)) << key.toStdString();
    EXPECT_TRUE(key.contains(u"önálló"_s) && key.contains(u"Kiss"_s) && key.contains(u"ügyvezető"_s));
    // Without a name no key can be formed. The result is empty, though the way of representation
    // is there.
    XmlPtr noName = MergeXml(u"<Alrovat><KépviseletMódja>x</KépviseletMódja><TermészetesSzemély/></Alrovat>"_s);
    EXPECT_EQ(GetRepresentativeKey(noName.get()), QString());

    // Representatives: deletion by the whole key, letter case aside.
    XmlPtr target = MergeXml(u"<r13:S>"_s + mappingtest::WriteRequest(entry.get()) + u"</r13:S>"_s);
    QString deleted = mappingtest::WriteRequest(entry.get()).replace(u"Kiss"_s, u"KISS"_s);
    // Opening and closing tag are changed together so that the text stays well formed. The
    // deleting entry thus differs from the target's in its prefix, its mark and the capitals of
    // the name, and must still match.
    deleted.replace(u"<r13:Alrovat>"_s, u"<Alrovat Törölve=\"true\">"_s).replace(u"</r13:Alrovat>"_s, u"</Alrovat>"_s);
    XmlPtr source = MergeXml(u"<r13:S>"_s + deleted + u"</r13:S>"_s);
    MergeRepresentativeEntries(target.get(), source.get());
    // The matching entry is gone, and the deleting entry itself was not copied into the target.
    EXPECT_EQ(target->GetChildCount(), 0);
}

TEST_F(BlockImportTest, MergeKeepsAPersonsManagerAndCegvezetoEntries)
{
    // One person is manager and cégvezető: two entries told apart by their office, which stands in
    // the entry (as in the company data) or below the person (as in earlier files). The change
    // request deletes the manager's entry and enters it again with a new start date.
    auto entry = [](bool officeInEntry, const QString& leaf, const QString& office, const QString& start, bool deleted) {
        const QString element = u"<tisztseg:Tisztség><tisztseg:%1>%2</tisztseg:%1></tisztseg:Tisztség>"_s.arg(leaf, office);
        return u"<r13:Alrovat%1><r13:KépviseletMódja>önálló</r13:KépviseletMódja>%2<tsz:TermészetesSzemély>"
               u"<szm:Személymutató><nev:Név>Kovács János</nev:Név></szm:Személymutató>%3</tsz:TermészetesSzemély>"
               u"<jv:Jogviszony><jv:Kezdete>%4</jv:Kezdete></jv:Jogviszony></r13:Alrovat>"_s.arg(
                   deleted ? u" Törölve=\"true\""_s : QString(), officeInEntry ? element : QString(),
                   officeInEntry ? QString() : element, start);
    };
    auto f = std::make_unique<companyform::FormDoc>(13, companyform::FormTemplate(18));
    // All four pairings of the two positions are run, because an entry must match its counterpart
    // even when target and change request place the office differently.
    for (bool targetInEntry : {true, false}) {
        for (bool sourceInEntry : {true, false}) {
            SCOPED_TRACE(std::to_string(targetInEntry) + std::to_string(sourceInEntry));
            XmlPtr target = MergeXml(u"<vk:K><r13:KépviseletreJogosultak>%1%2</r13:KépviseletreJogosultak></vk:K>"_s.arg(
                entry(targetInEntry, u"VezetőTisztségviselő"_s, u"ügyvezető"_s, u"2015-02-20"_s, false),
                entry(targetInEntry, u"Tisztségviselő"_s, u"cégvezető"_s, u"2016-01-01"_s, false)));
            // The first entry deletes the manager's entry with its old start date; the second
            // enters the same office again from 2024-06-01.
            XmlPtr source = MergeXml(u"<vk:K><r13:KépviseletreJogosultak>%1%2</r13:KépviseletreJogosultak></vk:K>"_s.arg(
                entry(sourceInEntry, u"VezetőTisztségviselő"_s, u"ügyvezető"_s, u"2015-02-20"_s, true),
                entry(sourceInEntry, u"VezetőTisztségviselő"_s, u"ügyvezető"_s, u"2024-06-01"_s, false)));
            f->doc->MergeChangeRequest(target.get(), source.get(), 11, 32);
            const XMLNode* section = target->GetChild(0);
            // Two entries, less the deleted one, plus the new one, make two again. This is an
            // ASSERT because the further checks mean little if the count is wrong.
            ASSERT_EQ(section->GetChildCount(), 2);
            const QString merged = mappingtest::WriteRequest(target.get());
            // The person's other office must survive: a key made of the name alone would have
            // deleted this entry as well.
            EXPECT_TRUE(merged.contains(u"cégvezető</tisztseg:Tisztségviselő>"_s)) << merged.toStdString();
            EXPECT_TRUE(merged.contains(u"2016-01-01"_s));
            EXPECT_TRUE(merged.contains(u"2024-06-01"_s));
            EXPECT_FALSE(merged.contains(u"2015-02-20"_s)) << merged.toStdString();
        }
    }
}

TEST_F(BlockImportTest, MergeMembersPerForm)
{
    // Members are either persons or companies, and their names stand at different depths. Both
    // kinds are used so that matching is tried on each.
    const QString person = u"<tsz:TermészetesSzemély><szm:Személymutató><nev:Név>%1</nev:Név></szm:Személymutató>"
                           u"</tsz:TermészetesSzemély>"_s;
    const QString company = u"<cm:Cégmutató><ca:CégAzonosító><nev:Név>%1</nev:Név></ca:CégAzonosító></cm:Cégmutató>"_s;
    struct Case
    {
        int form;
        const char16_t* section;
        // The code of the member section, used below as both ends of the range to merge that
        // section alone.
        int code;
    };
    const Case cases[] = {
        {14, u"r0106:BetétiTársaságBeltagja", 44}, {18, u"r0109:KftTagokAdatai", 48},
        {16, u"r0109:KftTagokAdatai", 48},         {20, u"r0110:RészvényesekAdatai", 52},
        {22, u"r0218:VégrehajtóIrodaÖnállóBíróságiVégrehajtóTagjánakAdatai", 71},
        {19, u"r0103:KözkeresetiTársaságTagjai", 43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        const QString name = QString::fromUtf16(c.section);
        std::unique_ptr<CSzerzodesmintaDoc> doc = CreateSzerzodesmintaDoc(c.form);
        XmlPtr target = MergeXml(u"<vk:K><%1 rovat=\"x\"><Alrovat>%2</Alrovat><Alrovat>%3</Alrovat></%1>"
                                 u"<r2:Cégnév><r2:Alrovat>marad</r2:Alrovat></r2:Cégnév></vk:K>"_s.arg(
                                     name, person.arg(u"Anna"_s), company.arg(u"Beta Zrt."_s)));
        // Three cases in one section: a company deleted under a name in capitals, a new person,
        // and the deletion of a person the target does not have.
        XmlPtr source = MergeXml(u"<vk:K><%1><Alrovat Törölve=\"true\">%2</Alrovat><Alrovat>%3</Alrovat>"
                                 u"<Alrovat Törölve=\"true\">%4</Alrovat></%1>"
                                 u"<r2:Cégnév><r2:Alrovat>új név</r2:Alrovat></r2:Cégnév></vk:K>"_s.arg(
                                     name, company.arg(u"BETA ZRT."_s), person.arg(u"Csaba"_s), person.arg(u"Nincs"_s)));
        // The range 11 to 80 takes in far more than the member section. The company name also
        // differs in the source, so a document that merged the general sections too would lose
        // "marad".
        doc->MergeChangeRequest(target.get(), source.get(), 11, 80);
        const QString merged = mappingtest::WriteRequest(target.get());
        EXPECT_TRUE(merged.contains(u"Anna"_s));
        EXPECT_FALSE(merged.contains(u"Beta"_s)) << merged.toStdString();
        EXPECT_TRUE(merged.contains(u"Csaba"_s));
        // A deletion that matches nothing is dropped; its entry must not turn up in the target as
        // a new member.
        EXPECT_FALSE(merged.contains(u"Nincs"_s));
        EXPECT_TRUE(merged.contains(u"marad"_s)) << "the company forms merge only their own sections";
        // A missing member section is inserted whole.
        XmlPtr empty = MergeXml(u"<vk:K/>"_s);
        doc->MergeChangeRequest(empty.get(), source.get(), c.code, c.code);
        // Names lists the target's sections, so this also shows that the source's company name was
        // not brought along.
        EXPECT_EQ(requesttest::Names(empty.get()), QStringList{name});
    }
}

} // namespace
