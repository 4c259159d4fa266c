// The page window's page commands: signer certificates, look-up buttons and pickers, sub-head
// numbering, page flags, find, the section commands and the small dialogs.

#include "tests/pages/PageTestSupport.h"
#include "tests/config/ConfigTestSupport.h"

#include "config/pickers/SelectChamber.h"
#include "config/pickers/SelectMellekletNeve.h"
#include "config/pickers/TreePickers.h"
#include "controls/IDesignerServices.h"
#include "controls/VyxCtrlEdit.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "tests/pages/PageViewTestSupport.h"
#include "pages/PageCommands.h"
#include "pages/ErrorListPane.h"
#include "pages/PageDialogs.h"
#include "widgets/CHistoryCombo.h"
#include "validation/CheckerInterfaces.h"
#include "platform/NamedMessages.h"
#include "widgets/CMFCPropertyGridCtrlX.h"
#include "widgets/ColorEdit.h"
#include "tests/support/DialogLook.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QImage>
#include <QAbstractItemView>
#include <QListWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QContextMenuEvent>
#include <QPointer>
#include <QToolButton>
#include <QTreeWidget>

#include <vector>

#include <unistd.h>

namespace {

using pagetest::CDocFixture;

// A failed open ends only this helper, because ASSERT_TRUE returns from the function it stands in;
// the calling test goes on with the failure recorded. WriteOnly empties a file that already
// exists, so writing to the same path again replaces its whole content. The QFile closes on
// return, so the bytes are on disk before the code under test reads them.
void PageCmdTestWrite(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened gives the text "<missing>" and not an empty array. A comparison
// with expected bytes then tells a file that is absent from one that exists but is empty.
QByteArray PageCmdTestRead(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The PEM text as a program would export it: both markers and two body lines, each ended by CR LF.
// The import is expected to turn it into the flat form below.
const char kPageCmdTestPem[] = "-----BEGIN CERTIFICATE-----\r\nTUlJQmlqQ0NBVEdn\r\nQXdJQkFnSVVhYmM9\r\n"
                               "-----END CERTIFICATE-----\r\n";
// The form expected in memory and in the stored file: the same markers and body characters with
// every line break taken out, so the two body lines run together between the markers.
const char kPageCmdTestPemFlat[] = "-----BEGIN CERTIFICATE-----TUlJQmlqQ0NBVEdnQXdJQkFnSVVhYmM9-----END CERTIFICATE-----";

} // namespace

// ---- signer certificates

TEST(SignerCertificate, ReadsPemDerAndEs3AndRefusesTheRest)
{
    // Each case writes one small file and reads it back as a certificate. The table covers the
    // result, whether the user is asked about conversion, and the text handed back when the
    // reading succeeds.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The lengths are given explicitly because the pieces contain zero bytes; built from a plain C
    // string, the array would end at the first one. The words "Qualified certificate" in the
    // middle matter: f.cer starts with the same two bytes but lacks them, and it is refused
    // without a question.
    const QByteArray der = QByteArray("\x30\x82\x01\x0a\x00\xff", 6) + "Qualified certificate" + QByteArray("\x00\x01", 2);
    struct Case
    {
        // The ending takes part in the choice of format: .cer files are tried as PEM or binary,
        // .es3 files as XML. "h.ES3" shows that the case of the ending makes no difference.
        const char* file;
        QByteArray bytes;
        // The field does double duty. It is the scripted reply, and a value other than 0 also
        // means that the question must come exactly once.
        int answer; // 6 convert, 7 stop; 0 no question expected
        SignerCertResult result;
        QString pem;
    };
    // d.cer and e.cer hold the same bytes and differ only in the reply: 6 gives the whole file in
    // base64 between PEM markers, 7 gives Stopped. j.es3 and k.es3 both lack a certificate
    // element, yet both ask first; agreeing ends in Error and declining in Stopped, so the
    // question comes before the search for the element. In h.ES3 the line break inside the element
    // is dropped, giving "TUlJQmlq".
    const Case cases[] = {
        {"a.cer", kPageCmdTestPem, 0, SignerCertResult::Ok, QString::fromLatin1(kPageCmdTestPemFlat)},
        // A PEM block followed by other text keeps only the block.
        {"b.cer", QByteArray(kPageCmdTestPem) + "Subject: trailer\r\n-----BEGIN X-----", 0, SignerCertResult::Ok,
         QString::fromLatin1(kPageCmdTestPemFlat)},
        {"c.cer", "junk" + QByteArray(kPageCmdTestPem), 0, SignerCertResult::Error, {}}, // not at the start
        {"d.cer", der, 6, SignerCertResult::Ok,
         WrapPemCertificate(QString::fromLatin1(der.toBase64()))},
        {"e.cer", der, 7, SignerCertResult::Stopped, {}},
        {"f.cer", QByteArray("\x30\x82\x00\x01 binary", 12), 0, SignerCertResult::Error, {}},
        {"g.cer", QByteArray(), 0, SignerCertResult::Error, {}},
        {"h.ES3",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><es:Dossier><ds:Signature><ds:KeyInfo><ds:X509Data>"
         "<ds:X509Certificate>TUlJ\r\nQmlq</ds:X509Certificate></ds:X509Data></ds:KeyInfo></ds:Signature></es:Dossier>",
         6, SignerCertResult::Ok, WrapPemCertificate(QStringLiteral("TUlJQmlq"))},
        {"i.es3",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ds:Signature><ds:KeyInfo><ds:X509Data><ds:X509Certificate>QUJD"
         "</ds:X509Certificate></ds:X509Data></ds:KeyInfo></ds:Signature>",
         6, SignerCertResult::Ok, WrapPemCertificate(QStringLiteral("QUJD"))},
        {"j.es3", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><es:Dossier><x/></es:Dossier>", 6, SignerCertResult::Error, {}},
        {"k.es3", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ds:Signature></ds:Signature>", 7,
         SignerCertResult::Stopped, {}},
        {"l.es3", "not xml at all", 0, SignerCertResult::Error, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        PageCmdTestWrite(path, c.bytes);
        // The counter is new for each case, and the output text starts as "old". An Ok case
        // therefore passes only if the reader replaces the text; leaving it alone or appending to
        // it would show.
        int asked = 0;
        QString pem = QStringLiteral("old");
        const SignerCertResult r = ReadSignerCertificate(path, [&] { ++asked; return c.answer == 6; }, pem);
        EXPECT_EQ(int(r), int(c.result));
        // The answer becomes an expected count here: 6 and 7 both mean one question, 0 means none.
        // A reader that asked twice, or asked about a plain PEM file, would fail even with the
        // right result.
        EXPECT_EQ(asked, c.answer ? 1 : 0);
        if (r == SignerCertResult::Ok) {
            EXPECT_EQ(pem, c.pem);
        }
    }
    QString pem;
    // A path with no file behind it is an Error. The callback is left empty, so this result has to
    // be reached without asking the user anything.
    EXPECT_EQ(int(ReadSignerCertificate(dir.filePath(QStringLiteral("none.cer")), {}, pem)), int(SignerCertResult::Error));
}

// Run as an ordinary user: root writes into a read-only folder.
TEST(SignerCertificate, OnlyBareNamesInsideTheFolderAreWrittenAndWritesAreWhole)
{
    if (testsupport::RunAsOrdinaryUser())
        return;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path();
    // The accepted form is "Sign", some digits and ".cer" in exactly this case. One and three
    // digits pass; no digit or ten digits do not. The name with a newline at its end is there
    // because a regular expression closed with a plain dollar sign would match it. Path parts are
    // refused even where the name begins with a good one, as in "Sign1.cer/../x".
    const std::pair<const char*, bool> names[] = {
        {"Sign1.cer", true},      {"Sign123.cer", true},        {"../Sign1.cer", false}, {"Sign1.cer/../x", false},
        {"sign1.cer", false},     {"Sign.cer", false},          {"/etc/passwd", false},  {"Sign1.cer.sh", false},
        {"Sign1.cer\n", false},   {"Sign1234567890.cer", false}, {"", false},
    };
    for (const auto& [name, ok] : names)
        EXPECT_EQ(IsSafeSignFileName(QString::fromLatin1(name), folder), ok) << name;
    // Without a folder there is nothing for the name to be inside, so even a well-formed name is
    // refused.
    EXPECT_FALSE(IsSafeSignFileName(QStringLiteral("Sign1.cer"), QString()));

    ASSERT_TRUE(WriteSignerCertificateFile(folder, QStringLiteral("Sign1.cer"), QStringLiteral("first")));
    EXPECT_EQ(PageCmdTestRead(dir.filePath(QStringLiteral("Sign1.cer"))), QByteArray("first"));
    // Writing to a name that exists replaces the content, so importing again for the same field
    // needs no deletion beforehand.
    ASSERT_TRUE(WriteSignerCertificateFile(folder, QStringLiteral("Sign1.cer"), QStringLiteral("second")));
    EXPECT_EQ(PageCmdTestRead(dir.filePath(QStringLiteral("Sign1.cer"))), QByteArray("second"));
    // The writer refuses a name outside the folder by itself, so the result does not depend on the
    // caller having checked the name first.
    EXPECT_FALSE(WriteSignerCertificateFile(folder, QStringLiteral("../Sign2.cer"), QStringLiteral("x")));
    // A folder that cannot be written: the old file stays whole, no temporary file is left.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The folder can be read and entered but not written at this point. The outcome is kept in a
    // variable so that the permissions are put back before anything is checked; without write
    // permission the temporary folder could not be cleared away when the test ends.
    const bool failed = !WriteSignerCertificateFile(folder, QStringLiteral("Sign1.cer"), QStringLiteral("third"));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(failed);
    EXPECT_EQ(PageCmdTestRead(dir.filePath(QStringLiteral("Sign1.cer"))), QByteArray("second"));
    // Exactly one file may remain after two good writes and two failed ones. A temporary file left
    // by any of them would raise the count.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
}

// The function returns what follows the settlement in an address. For "6720 SZEGED, Széchenyi tér
// 4." and "Szeged" the match ignores case, the comma and space after it are skipped, and
// "Széchenyi tér 4." is left.
TEST(PickedAddress, RestAfterTheSettlementWithoutCase)
{
    // The null flag separates two results that look alike. An empty text means that the settlement
    // was found with nothing useful after it, as in "1055 Budapest, ..."; a null text means that
    // it was not found or was not given.
    struct Case { const char16_t* address; const char16_t* settlement; const char16_t* rest; bool null; };
    const Case cases[] = {
        {u"6720 Szeged, Széchenyi tér 4.", u"Szeged", u"Széchenyi tér 4.", false},
        {u"6720 SZEGED, Széchenyi tér 4.", u"Szeged", u"Széchenyi tér 4.", false},
        {u"1055 Budapest", u"Budapest", u"", false},
        {u"1055 Budapest, ...", u"Budapest", u"", false},
        {u"6720 Szeged, Fő u. 1.", u"Pécs", u"", true}, // absent: the field is left as it is
        {u"6720 Szeged", u"", u"", true},
    };
    for (const Case& c : cases) {
        const QString rest = AddressRestAfterSettlement(QString::fromUtf16(c.address), QString::fromUtf16(c.settlement));
        // Nullness is compared on its own because Qt treats a null QString and an empty one as
        // equal. The text comparison below would pass for either.
        EXPECT_EQ(rest.isNull(), c.null) << QString::fromUtf16(c.address).toStdString();
        EXPECT_EQ(rest, QString::fromUtf16(c.rest));
    }
}

// ---- the page window

namespace {

// Fixture for tests that need a shown page window with a configuration behind it. A test builds
// its pages and controls, adds the tree or list definitions it needs, and calls Show() to get the
// window.
class PageCmds : public CDocFixture
{
protected:
    void SetUp() override
    {
        CDocFixture::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        // The document's working folder is the temporary folder, so signer certificates imported
        // by a test land where the test can read them and disappear with the fixture.
        m_doc->m_strTempFolder = m_dir.path();
        m_config = std::make_unique<CConfig>();
        m_archive = configtest::Pack({});
        m_config->SetArchives(m_archive, m_contents);
        // An empty archive is enough for the configuration to start; the definitions come later
        // through Tree() or ParseListDefinition(). The worker has to finish first, so that the
        // tests add to a configuration that has settled.
        ASSERT_EQ(m_config->ProcessList(), 0);
        ASSERT_TRUE(m_config->WaitForWorker(30000));
    }
    // The order matters. The window holds plain pointers to the configuration and shows the
    // document, so it goes first, then the configuration, and the base fixture takes down the
    // document last.
    void TearDown() override
    {
        m_view.reset(); // open editors are closed by the page window as it goes
        m_config.reset();
        CDocFixture::TearDown();
    }
    // The returned reference belongs to m_view and is valid until that is reset. The configuration
    // is handed over as a plain pointer, which is why TearDown() may not release it before the
    // view.
    CKvrEditorPageDlg& Show()
    {
        CKvrEditorPageDlg& w = pagetest::ShowDocumentView(m_view, *m_doc);
        w.SetConfig(m_config.get());
        w.SetAddressPatternFolder(QStringLiteral(QUILLON_PATTERN_FOLDER));
        return w;
    }
    // Makes an editable field and enters it in the page's name index, which the commands need to
    // find sibling fields such as the postal code by name. The sub-type decides which look-up
    // button the field gets. Rows go down the page: row 0 has its top at 27160 and row 2 at 22080,
    // each 800 high, so fields in different rows do not overlap.
    CVyxCtrlEdit* Field(CDocPageSettings* page, std::uint16_t id, const QString& name, int subType, int row)
    {
        auto* edit = Make<CVyxCtrlEdit>(page, id, QStringLiteral("F%1").arg(id));
        edit->m_strName = name;
        page->m_ControlByName.insert(name, edit); // the page indexes names as controls are added
        edit->m_eSubType = subType;
        // The tests open editors on these fields and expect commands to write into them, so the
        // field is made writable whatever it starts as.
        edit->m_bReadOnly = false;
        const int top = 29700 - 2540 * (row + 1);
        edit->m_rcPos = CVyxRect{2540, top, 12000, top - 800};
        return edit;
    }
    // Look-up buttons carry their command number as object name. Only direct children are
    // searched, so a widget of the same name inside an open picker is not taken for the button.
    // The result is null when the button does not exist.
    static QToolButton* Button(CKvrEditorPageDlg& w, int id)
    {
        return w.findChild<QToolButton*>(QString::number(id), Qt::FindDirectChildrenOnly);
    }
    // Feeds a tree definition in the text form of the configuration files: lines with "#" are
    // settings, and each leading tab puts an entry one level deeper. The file type ties the tree
    // to its picker; these tests use 6 for courts, 32 for attachment names and 33 for notaries.
    void Tree(const QString& text, int fileType)
    {
        CConfig::ParseTreeDefinition(*m_config, configtest::Utf16(text), QStringLiteral("t%1.tree").arg(fileType), fileType);
    }
    // Delivers the queued events at once, without running an event loop. Timers and window-system
    // events are not handled, so a test that needs those calls processEvents() instead.
    static void Pump() { QCoreApplication::sendPostedEvents(); }

    QTemporaryDir m_dir;
    std::unique_ptr<CConfig> m_config;
    QByteArray m_archive;
    QByteArray m_contents;
    std::unique_ptr<CKvrEditorView> m_view;
};

} // namespace

// One field goes through five imports in a row, and each step relies on the state left by the one
// before: a bad saved name, a reused name, a declined conversion, a file that is no certificate
// and a missing folder.
TEST_F(PageCmds, Button994ImportsIntoTheWorkingFolderUnderASafeName)
{
    CDocPageSettings* page = NewPage(1);
    CVyxCtrlEdit* field = Field(page, 1001, QStringLiteral("Aláíró"), kEditSignpathWithBtn, 0);
    CKvrEditorPageDlg& w = Show();
    ASSERT_TRUE(field->Edit(true, true));
    ASSERT_NE(field->m_pEditor, nullptr);
    // The button is looked for after the edit has opened, and the command is sent while the field
    // is still being edited; the field shows the chosen file's name through that open editor.
    ASSERT_NE(Button(w, 994), nullptr);
    const QString cert = m_dir.filePath(QStringLiteral("kulso.cer"));
    PageCmdTestWrite(cert, kPageCmdTestPem);
    // The chooser stands in for the file dialog, so the command runs without user input. It
    // returns the same path each time; the later steps change what is imported by rewriting that
    // file.
    w.SetCertificateFileChooser([&] { return cert; });

    // A name from saved data that leaves the folder: a new name, nothing deleted.
    const QString outside = QFileInfo(m_dir.path()).dir().filePath(QStringLiteral("Sign7.cer"));
    // The saved name would lead to the parent folder, which is where the path in "outside" points.
    // The check further down that no such file exists proves that the name was dropped and not
    // followed.
    field->m_strAttachedFile = QStringLiteral("../Sign7.cer");
    PageCmdTestWrite(m_dir.filePath(QStringLiteral("victim.cer")), "keep");
    w.SendCommand(994);
    EXPECT_EQ(field->m_strAttachedFile, QStringLiteral("Sign1.cer"));
    EXPECT_EQ(PageCmdTestRead(m_dir.filePath(QStringLiteral("Sign1.cer"))), QByteArray(kPageCmdTestPemFlat));
    // The field shows the name of the file the user picked, while m_strAttachedFile holds the name
    // of the copy in the working folder. The two differ on purpose and must not be swapped.
    EXPECT_EQ(field->m_pEditor->Text(), QStringLiteral("kulso.cer"));
    EXPECT_EQ(PageCmdTestRead(m_dir.filePath(QStringLiteral("victim.cer"))), QByteArray("keep"));
    EXPECT_FALSE(QFile::exists(outside));
    EXPECT_TRUE(page->m_bChanged);

    // A bare remembered name is reused: the new certificate replaces the old file.
    PageCmdTestWrite(cert, QByteArray(kPageCmdTestPem).replace("TUlJ", "QUJD"));
    w.SendCommand(994);
    EXPECT_EQ(field->m_strAttachedFile, QStringLiteral("Sign1.cer"));
    // The second certificate differs from the first in its first body characters, so finding them
    // shows that the content was replaced. The count below shows that it went into the same file
    // and that no Sign2.cer was made.
    EXPECT_TRUE(PageCmdTestRead(m_dir.filePath(QStringLiteral("Sign1.cer"))).contains("QUJD"));
    EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral("Sign*")}, QDir::Files).size(), 1);

    // A binary certificate the user does not convert: nothing changes, nothing shown.
    PageCmdTestWrite(cert, QByteArray("\x30\x82", 2) + "Non-qualified certificate");
    m_services.ClearMessageBoxes();
    // The scripted reply answers the conversion question with 7, which stops the import. The
    // second value is the state of the message's check box. Old messages are cleared beforehand so
    // that the count below covers this command alone.
    m_services.ScriptAnswer({7, false});
    w.SendCommand(994);
    ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
    EXPECT_EQ(m_services.MessageBoxes()[0].mainInstruction, SignerCertQuestionText());
    EXPECT_EQ(m_services.MessageBoxes()[0].buttons.size(), 2u);
    // After the declined conversion the stored file still holds the certificate of the previous
    // step, so nothing was written before the question was answered.
    EXPECT_TRUE(PageCmdTestRead(m_dir.filePath(QStringLiteral("Sign1.cer"))).contains("QUJD"));

    // A file that is no certificate: the message, the field and its file unchanged.
    PageCmdTestWrite(cert, "hello");
    m_services.ClearMessageBoxes();
    w.SendCommand(994);
    ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
    const platform::TaskDialogParams shown = m_services.MessageBoxes()[0];
    EXPECT_EQ(shown.mainInstruction, QStringLiteral("A kijelölt fájl ebben a formátumban nem illeszthető bele a "
                                                    "cégnyomtatványba aláíró tanúsítványként!"));
    EXPECT_EQ(shown.content, QStringLiteral("Exportálja ki az aláíró tanúsítványt az e-Szignó programból base64 formátumban!"));
    EXPECT_EQ(shown.icon, platform::TD_ERROR_ICON);
    EXPECT_EQ(shown.commonButtons, platform::TDCBF_CLOSE_BUTTON);
    EXPECT_EQ(field->m_strAttachedFile, QStringLiteral("Sign1.cer"));

    // A working folder that cannot be written: the field keeps its name and file.
    m_doc->m_strTempFolder = m_dir.filePath(QStringLiteral("missing"));
    PageCmdTestWrite(cert, kPageCmdTestPem);
    // The editor is given a different text first. If the failed import still wrote the chosen
    // file's name, "kulso.cer" would stand here afterwards.
    field->m_pEditor->SetText(QStringLiteral("régi.cer"));
    w.SendCommand(994);
    EXPECT_EQ(field->m_strAttachedFile, QStringLiteral("Sign1.cer"));
    EXPECT_EQ(field->m_pEditor->Text(), QStringLiteral("régi.cer"));
}

// The same command opens a picker and closes it again, and the button's icon follows: 222 while
// the picker is open, 221 when it is closed.
TEST_F(PageCmds, LookupButtonsToggleTheirPickerAndIcon)
{
    Tree(QStringLiteral("#Caption=Mellékletek\n#OutLevel=1\n#OutFormat=%L40;\nOkiratok\n\tAlapító okirat\n"), 32);
    CDocPageSettings* page = NewPage(1);
    CVyxCtrlEdit* names = Field(page, 1001, QStringLiteral("Melléklet"), kEditMellekletNeve, 0);
    CVyxCtrlEdit* form = Field(page, 1002, QStringLiteral("Forma"), 29, 2); // GazdalkodasiForma
    CKvrEditorPageDlg& w = Show();
    ASSERT_TRUE(names->Edit(true, true));
    QToolButton* b986 = Button(w, 986);
    ASSERT_NE(b986, nullptr);
    w.SendCommand(986);
    // The window keeps two kinds of picker apart. The list popups of 986 and 993 are found through
    // EditorWindow(), the tree pickers of 987, 988 and 995 through PickerWindow(). Looking at the
    // wrong one gives null even with a picker on screen.
    ASSERT_NE(w.EditorWindow(), nullptr);
    EXPECT_EQ(b986->property("iconResource").toInt(), 222);
    w.SendCommand(986);
    Pump();
    EXPECT_EQ(w.EditorWindow(), nullptr);
    EXPECT_EQ(b986->property("iconResource").toInt(), 221);
    // The first edit is closed before the second field is opened, so that the button for 987
    // belongs to the field now being edited.
    names->CloseEditor();

    // "GazdalkodasiForma" has no tree: nothing opens and the button keeps icon 221.
    ASSERT_TRUE(form->Edit(true, true));
    QToolButton* b987 = Button(w, 987);
    ASSERT_NE(b987, nullptr);
    w.SendCommand(987);
    EXPECT_EQ(w.PickerWindow(), nullptr);
    EXPECT_NE(b987->property("iconResource").toInt(), 222);
}

TEST_F(PageCmds, ATreePickerCancelledWritesNothingAndAChoiceWritesItsResult)
{
    // This tree cuts its result: with %L5 the choice "Alapító okirat" becomes "Alapí", its first
    // five characters. The short result proves that the output format was applied and that the raw
    // entry text was not copied.
    Tree(QStringLiteral("#Caption=Mellékletek\n#OutLevel=1\n#OutFormat=%L5;\nOkiratok\n\tAlapító okirat\n"), 32);
    CDocPageSettings* page = NewPage(1);
    CVyxCtrlEdit* field = Field(page, 1001, QStringLiteral("Melléklet"), kEditMellekletNeve, 0);
    field->m_strValue = QStringLiteral("eredeti");
    CKvrEditorPageDlg& w = Show();
    ASSERT_TRUE(field->Edit(true, true));
    // The window writes a picker's result according to its current control. The test opens the
    // edit on the field directly and then names that field to the window before sending the
    // command.
    w.SetCurrentControl(field);
    // The attachment-name field carries 986; a 987 button beside it opens the tree picker.
    auto* button = new QToolButton(&w);
    // The object name is what links a button to its command, so a bare button with the name "987"
    // is enough for the command to find one.
    button->setObjectName(QStringLiteral("987"));
    w.OnLookupCommand(987);
    CTreePickerBase* picker = w.PickerWindow();
    ASSERT_NE(picker, nullptr);
    picker->close(); // cancel
    Pump();
    EXPECT_EQ(w.PickerWindow(), nullptr);
    EXPECT_EQ(field->m_strValue, QStringLiteral("eredeti"));

    ASSERT_TRUE(field->Edit(true, true));
    w.SetCurrentControl(field);
    w.OnLookupCommand(987);
    picker = w.PickerWindow();
    ASSERT_NE(picker, nullptr);
    // The entry is a child of "Okiratok", so the search has to go below the top level. The count
    // is asserted before first() is called, which needs a list that is not empty.
    const auto items = picker->Tree()->findItems(QStringLiteral("Alapító okirat"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(items.size(), 1);
    // Making the entry current is already the choice; there is no button to confirm it. The picker
    // is expected to be gone once the queued events are delivered.
    picker->Tree()->setCurrentItem(items.first());
    Pump();
    EXPECT_EQ(w.PickerWindow(), nullptr);
    ASSERT_NE(field->m_pEditor, nullptr);
    EXPECT_EQ(field->m_pEditor->Text(), QStringLiteral("Alapí"));
}

// Ending an edit destroys the open popup first, the picker only when no popup is open; nothing
// keeps pointing at either (the sanitizer build catches a late use).
TEST_F(PageCmds, EndingAnEditDestroysThePopupElseThePicker)
{
    Tree(QStringLiteral("#Caption=Mellékletek\n#OutLevel=1\n#OutFormat=%L40;\nOkiratok\n\tAlapító okirat\n"), 32);
    CDocPageSettings* page = NewPage(1);
    CVyxCtrlEdit* field = Field(page, 1001, QStringLiteral("Melléklet"), kEditMellekletNeve, 0);
    CKvrEditorPageDlg& w = Show();
    ASSERT_TRUE(field->Edit(true, true));
    w.SetCurrentControl(field);
    auto* button = new QToolButton(&w);
    button->setObjectName(QStringLiteral("987"));
    w.OnLookupCommand(987);
    // A QPointer becomes null when its widget is destroyed, so it can tell destruction from mere
    // hiding. A plain pointer could not be tested after the widget is gone.
    const QPointer<QWidget> picker(w.PickerWindow());
    ASSERT_FALSE(picker.isNull());
    // The list popup is opened while the tree picker is still there, so both exist at once and the
    // order in which EndEdit() removes them can be seen.
    w.SendCommand(986);
    const QPointer<QWidget> popup(w.EditorWindow());
    ASSERT_FALSE(popup.isNull());

    w.EndEdit(false);
    EXPECT_EQ(w.EditorWindow(), nullptr);
    EXPECT_EQ(w.PickerWindow(), picker.data()); // kept while a popup was open
    // Deferred deletion is asked for by its event type, because a plain sendPostedEvents() outside
    // an event loop leaves such deletions waiting. Without this the popup would be forgotten by
    // the window but still be alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull()) << "destroyed, not only hidden";
    ASSERT_FALSE(picker.isNull());

    // With no popup left, the second call reaches the picker. Each call thus takes away one
    // window, the popup before the picker.
    w.EndEdit(false);
    EXPECT_EQ(w.PickerWindow(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(picker.isNull());
    w.EndEdit(false); // nothing left to destroy
    w.OnEndEditMessage(); // a late close report finds nothing
}

// The court picker may be opened from more than one field, but the court's name goes only into the
// name field. The test makes the same choice twice, first from another field and then from the
// name field.
TEST_F(PageCmds, CourtPickerFillsTheNameOnlyFromTheNameField)
{
    // The courts are defined twice under the same file type, as a flat list and as the tree shown
    // in the picker. The name differs between them: "Fővárosi Törvényszék" in the list, "Fővárosi
    // Bíróság" in the tree.
    CConfig::ParseListDefinition(*m_config,
                                 configtest::Utf16(QStringLiteral("#Caption=Bíróságok\r\n#Columns=1\r\n#ColumnName=Név\r\n"
                                                                  "Fővárosi Törvényszék\r\n")),
                                 QStringLiteral("birosag.lst"), 6);
    Tree(QStringLiteral("#Caption=Bíróságok\nTörvényszékek\n\tFővárosi Bíróság\n\t\t1055 Budapest, Markó u. 16.\n"), 6);
    CDocPageSettings* page = NewPage(1);
    CVyxCtrlEdit* name = Field(page, 1001, QStringLiteral("Bíróság_Név"), 10, 0);
    CVyxCtrlEdit* other = Field(page, 1002, QStringLiteral("Más"), 10, 2);
    Field(page, 1003, QStringLiteral("Bíróság_Irsz"), 0, 4);
    CKvrEditorPageDlg& w = Show();
    CCmdState state;
    // UpdateCommand() returns whether the command is known here; whether it may be used is in the
    // state. Both are checked, since a known command can still be disabled.
    ASSERT_TRUE(w.UpdateCommand(995, state));
    EXPECT_TRUE(state.enabled);

    // Picked while another field is edited: nothing is written.
    ASSERT_TRUE(other->Edit(true, true));
    w.SetCurrentControl(other);
    w.SendCommand(995);
    ASSERT_NE(w.PickerWindow(), nullptr);
    EXPECT_EQ(Button(w, 995)->property("iconResource").toInt(), 222);
    const auto court = w.PickerWindow()->Tree()->findItems(QStringLiteral("Fővárosi Bíróság"),
                                                           Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(court.size(), 1);
    w.PickerWindow()->Tree()->setCurrentItem(court.first());
    Pump();
    EXPECT_EQ(other->m_pEditor->Text(), QString());
    // The choice made from the wrong field wrote nothing and left the picker open, so the command
    // is sent again to close it before the next edit begins.
    w.SendCommand(995); // closes
    EXPECT_EQ(w.PickerWindow(), nullptr);
    other->CloseEditor();

    ASSERT_TRUE(name->Edit(true, true));
    w.SetCurrentControl(name);
    w.SendCommand(995);
    ASSERT_NE(w.PickerWindow(), nullptr);
    w.PickerWindow()->Tree()->setCurrentItem(
        w.PickerWindow()->Tree()->findItems(QStringLiteral("Fővárosi Bíróság"), Qt::MatchExactly | Qt::MatchRecursive).first());
    Pump();
    // The stored value is shorter than the entry: of "Fővárosi Bíróság" only "Fővárosi" is
    // written. The value is read from the field and not from an editor, because the choice has
    // closed the editor.
    EXPECT_EQ(name->m_strValue, QStringLiteral("Fővárosi"));
    EXPECT_TRUE(page->m_bChanged);
    // The choice ended the edit, and with it the picker.
    EXPECT_EQ(w.PickerWindow(), nullptr);
    EXPECT_EQ(name->m_pEditor, nullptr); // the choice ended the edit
    EXPECT_EQ(name->m_strValue, QStringLiteral("Fővárosi"));
}

namespace {

// Heads "r13:Képviselők" with rovat 13, each with its sub-head "Alrovat" and "sorszám".
struct PageCmdSubheads
{
    // Entry i of both lists belongs to the i-th head page. The pointers do not own the controls
    // and are valid while the fixture's document stands.
    std::vector<CVyxCtrl*> heads;
    std::vector<CVyxCtrlEdit*> serials;
};

} // namespace

// Fixture for the numbering of repeated sub-heads. It needs no configuration, since
// CheckSubheadNumber() is called directly on the window and works on the controls built here.
class PageCmdNumbering : public CDocFixture
{
protected:
    // Builds one head page for each number. Pages are numbered as they are made, so with {1, 2}
    // and continuation pages the heads stand on pages 1 and 3 and the continuations on 2 and 4.
    // Numbers must be given in page order, because the renumbering looks at what follows the
    // changed one.
    PageCmdSubheads Build(const std::vector<int>& numbers, bool supplement = false)
    {
        m_doc->m_eFormDocType = 1;
        m_doc->m_strXmlName = QStringLiteral("R");
        PageCmdSubheads out;
        std::uint16_t pageId = 1;
        for (int n : numbers) {
            CDocPageSettings* page = NewPage(pageId++);
            m_doc->AddChild(page);
            // The same control ids are used on every head page. A control is therefore looked up
            // on its own page, and the index of the page is needed along with the id.
            const std::uint16_t base = 1000;
            auto* head = Group(page, base, QStringLiteral("r13:Képviselők"), kTagHead);
            auto* rovat = Edit(page, base + 1, QStringLiteral("rovat"), {}, kTagAttributum);
            rovat->m_strDefault = QStringLiteral("13");
            auto* sub = Group(page, base + 2, QStringLiteral("Alrovat"));
            auto* serial = Edit(page, base + 3, QStringLiteral("sorszám"), QString::number(n), kTagAttributum);
            // The default repeats the starting number. It is the value a refused entry falls back
            // to, and comparing with it is how an unchanged number is recognised.
            serial->m_strDefault = QString::number(n);
            page->AddChild(head);
            head->AddAttributeControl(rovat);
            head->AddChild(sub);
            sub->AddAttributeControl(serial);
            out.heads.push_back(head);
            out.serials.push_back(serial);
            if (supplement) {
                // A continuation page after each head page carries the number on.
                CDocPageSettings* more = NewPage(pageId++);
                // The supplement type marks the page as a continuation of the head page before it.
                // Its head has another name, with "Folytatás" added, and its serial number starts
                // equal to that of the head page.
                more->m_nSupplementType = 2;
                m_doc->AddChild(more);
                auto* h2 = Group(more, 2000, QStringLiteral("r13:KépviselőkFolytatás"), kTagHead);
                auto* s2 = Group(more, 2001, QStringLiteral("Alrovat"));
                auto* n2 = Edit(more, 2002, QStringLiteral("sorszám"), QString::number(n), kTagAttributum);
                more->AddChild(h2);
                h2->AddChild(s2);
                s2->AddAttributeControl(n2);
            }
        }
        return out;
    }
    // Joins the current serial numbers in page order, for example "2,3,4", so that one comparison
    // covers the whole sequence and a failure prints it.
    static QString Numbers(const PageCmdSubheads& s)
    {
        QStringList out;
        for (CVyxCtrlEdit* e : s.serials)
            out << e->GetValue();
        return out.join(u',');
    }
    // Creates the view after the pages have been built. The reference is valid until m_view is
    // reset, which TearDown() does before the document goes.
    CKvrEditorPageDlg& Window()
    {
        m_view = std::make_unique<CKvrEditorView>(m_doc.get());
        m_view->OnInitialUpdate();
        return *m_view->PageWindow();
    }
    void TearDown() override
    {
        m_view.reset();
        CDocFixture::TearDown();
    }
    std::unique_ptr<CKvrEditorView> m_view;
};

TEST_F(PageCmdNumbering, RenumbersFollowingSubheadsAndRefusesAUsedNumber)
{
    // "changed" is the zero-based position of the edited number and "to" its new value. When a
    // message is expected, "expected" serves only as the trace text, and the number is compared
    // with its default instead.
    struct Case { std::vector<int> numbers; int changed; int to; bool force; const char* expected; const char* message; };
    // The running number starts at the changed one, and each later number is raised only if it is
    // not above it. Setting the first of 1,2,3 to 2 turns the next into 3 and the last into 4.
    // With 1,2,7 the same change gives 2,3,7, since 7 is already above 3. Taking a number used
    // earlier is refused unless forced.
    const Case cases[] = {
        {{1, 2, 3}, 2, 2, false, "1,2,2", "Hibás alrovatszám! 2"}, // reset to its default shows as 3 below
        {{1, 2, 3}, 0, 2, false, "2,3,4", nullptr},
        {{1, 2, 7}, 0, 2, false, "2,3,7", nullptr},
        {{1, 2, 3}, 1, 5, false, "1,5,6", nullptr}, // 3 is not above the running 6
        {{1, 1, 3}, 2, 1, true, "1,1,1", nullptr}, // forced: numbers before may repeat
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Each case needs an untouched document, so the fixture is taken down and set up again by
        // hand. The pair runs in this order because the framework has already called SetUp() once
        // and will call TearDown() once more after the loop.
        TearDown();
        SetUp();
        PageCmdSubheads s = Build(c.numbers);
        CKvrEditorPageDlg& w = Window();
        m_services.ClearMessageBoxes();
        // The value is set directly, as a finished edit would leave it, while the default still
        // holds the old number. The check relies on that difference.
        s.serials[std::size_t(c.changed)]->m_strValue = QString::number(c.to);
        w.CheckSubheadNumber(s.serials[std::size_t(c.changed)], c.force);
        if (c.message) {
            ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
            // The two text parts are joined before the comparison, so the test fixes what the user
            // reads and not how the text is divided between them.
            EXPECT_EQ(m_services.MessageBoxes()[0].mainInstruction + m_services.MessageBoxes()[0].content,
                      QString::fromUtf8(c.message));
            EXPECT_EQ(m_services.MessageBoxes()[0].icon, platform::TD_ERROR_ICON);
            EXPECT_EQ(s.serials[std::size_t(c.changed)]->GetValue(), s.serials[std::size_t(c.changed)]->m_strDefault);
        } else {
            EXPECT_TRUE(m_services.MessageBoxes().empty());
            EXPECT_EQ(Numbers(s), QString::fromLatin1(c.expected));
        }
    }
}

TEST_F(PageCmdNumbering, NumbersReachTheContinuationPagesAndOtherFormsAreLeftAlone)
{
    // Changing the first number from 1 to 4 moves the second from 2 to 5, because 2 is not above
    // 4. The continuation pages have the zero-based positions 1 and 3 and must show 4 and 5 as
    // well.
    PageCmdSubheads s = Build({1, 2}, true);
    CKvrEditorPageDlg& w = Window();
    s.serials[0]->m_strValue = QStringLiteral("4");
    w.CheckSubheadNumber(s.serials[0], false);
    EXPECT_EQ(Numbers(s), QStringLiteral("4,5"));
    EXPECT_EQ(m_doc->GetDocumentPage(1)->FindControlByID(2002)->GetValue(), QStringLiteral("4"));
    EXPECT_EQ(m_doc->GetDocumentPage(3)->FindControlByID(2002)->GetValue(), QStringLiteral("5"));

    // Not a company request: nothing happens; unchanged without force: nothing happens.
    m_doc->m_eFormDocType = 9;
    // Had the renumbering run, 9 would have pushed the following 5 up to 10. That it stays 5 shows
    // that the form type is looked at before anything else, even with force.
    s.serials[0]->m_strValue = QStringLiteral("9");
    w.CheckSubheadNumber(s.serials[0], true);
    EXPECT_EQ(s.serials[1]->GetValue(), QStringLiteral("5"));
    m_doc->m_eFormDocType = 1;
    s.serials[0]->m_strValue = s.serials[0]->m_strDefault;
    w.CheckSubheadNumber(s.serials[0], false);
    EXPECT_EQ(s.serials[1]->GetValue(), QStringLiteral("5"));
}

// The document counts as modified while at least one of its pages is. Clearing page a leaves the
// flag set because of page b, and clearing b as well releases it.
TEST_F(PageCmds, SetPageModifiedKeepsTheDocumentFlagInStep)
{
    CDocPageSettings* a = NewPage(1);
    CDocPageSettings* b = NewPage(2);
    CKvrEditorPageDlg& w = Show();
    // Adding pages and showing the window may have touched the flag, so it is cleared to give the
    // steps below a known start.
    m_doc->SetModifiedFlag(false);
    w.SetPageModified(a, 0, 1);
    EXPECT_TRUE(a->m_bChanged);
    EXPECT_TRUE(a->m_bModified);
    EXPECT_TRUE(m_doc->IsModified());
    w.SetPageModified(b, 1, 1);
    w.SetPageModified(a, 0, 0);
    EXPECT_FALSE(a->m_bModified);
    EXPECT_TRUE(m_doc->IsModified()); // page b is still modified
    w.SetPageModified(b, 1, 0);
    EXPECT_FALSE(m_doc->IsModified());
    // A null page is accepted and changes nothing; the document is not marked as modified although
    // the last argument asks for it.
    w.SetPageModified(nullptr, 0, 1);
    EXPECT_FALSE(m_doc->IsModified());
}

TEST_F(PageCmds, FindDialogOpensByCtrlFAndFindsById)
{
    CDocPageSettings* page = NewPage(1);
    // Whole words: the first field holds the text only inside words; the second has it inside
    // a word first and whole after it.
    Field(page, 1001, QStringLiteral("Első"), 0, 0)->m_strValue = QStringLiteral("szövegek, szövegrész");
    CVyxCtrlEdit* target = Field(page, 1002, QStringLiteral("Második"), 0, 2);
    // The text holds "szöveg" first as the beginning of "Szövegíró" and later as a word of its
    // own. The search has to go on past the first hit within the same text instead of giving up on
    // the field.
    target->m_strValue = QStringLiteral("Szövegíró keresett szöveg");
    CKvrEditorPageDlg& w = Show();
    QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
    CFindDlg* dlg = w.FindDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Keresés"));
    // The search-field list belongs to the designer. While a form is being filled it is hidden,
    // and the search type is then -1 instead of an index into the list.
    EXPECT_FALSE(dlg->findChild<QComboBox*>(QStringLiteral("11049"))->isVisible()); // no search fields when filling
    EXPECT_EQ(dlg->GetSearchType(), -1);
    dlg->TextCombo()->setEditText(QStringLiteral("szöveg"));
    // Check box 11048 is the whole-word option. Its state is written to the profile under
    // "SearchWord" when the dialog closes, and the second dialog further down reads it back.
    dlg->findChild<QCheckBox*>(QStringLiteral("11048"))->setChecked(true);
    QTest::keyClick(dlg, Qt::Key_F3);
    Pump();
    // A successful search moves the keyboard to the field it found, so the keyboard control is the
    // visible result. Stopping at the first field would mean that a part of a word was accepted.
    EXPECT_EQ(w.GetKeyboardControl(), target);
    // Opening again while it is open changes nothing; closing destroys it and keeps the settings.
    w.OnCommand(57636);
    EXPECT_EQ(w.FindDialog(), dlg);
    dlg->close();
    Pump();
    EXPECT_EQ(w.FindDialog(), nullptr);
    EXPECT_EQ(m_services.Profile().GetProfileInt(CFindDlg::ProfileSection(), QStringLiteral("SearchWord"), 0), 1);
    CFindDlg again(&w, GetFindFieldNames());
    EXPECT_TRUE(again.WholeWord());
    EXPECT_EQ(GetFindFieldName(3), QStringLiteral("Xml tagnév"));
    // An index past the last field name gives an empty text, so a caller may ask with a number
    // that is out of range.
    EXPECT_EQ(GetFindFieldName(6), QString());
}

// The dialog is created several times, each in its own block. It reads its history and place from
// the profile when built and stores them as it goes, so each block's end has to come before the
// next dialog is made.
TEST_F(PageCmds, FindDialogIgnoresEscAndKeepsItsHistoryAndPlace)
{
    CKvrEditorPageDlg& w = Show();
    m_view->move(0, 0);
    platform::CProfileStore& profile = m_services.Profile();
    // The history and place begin empty: the profile is the test program's, shared by its tests.
    profile.Remove(CFindDlg::ProfileSection());
    profile.WriteProfileString(CFindDlg::ProfileSection(), QStringLiteral("SearchType"), QStringLiteral("abc"));
    QPoint placed;
    {
        CFindDlg first(&w, QStringList());
        first.show();
        QCoreApplication::processEvents();
        // Outside the designer there is no search-field list; typing goes into the text box.
        EXPECT_FALSE(first.findChild<QComboBox*>(QStringLiteral("11049"))->isVisibleTo(&first));
        QLineEdit* text = first.TextCombo()->lineEdit();
        EXPECT_TRUE(text->hasFocus());
        // Nothing is cut off at the bottom.
        EXPECT_GE(first.height(), first.minimumSizeHint().height());
        EXPECT_LE(first.findChild<QCheckBox*>(QStringLiteral("11043"))->geometry().bottom(), first.height());
        // Escape would normally close a dialog. Here it must leave the window visible and not
        // counted as closed.
        QTest::keyClick(text, Qt::Key_Escape);
        EXPECT_TRUE(first.isVisible());
        EXPECT_FALSE(first.IsClosed());
        for (const char* word : {"alma", "szilva"}) {
            // The old text is selected first so that typing replaces it. Otherwise the second
            // search would be for "almaszilva", and the history would hold that instead of two
            // separate words.
            text->selectAll();
            QTest::keyClicks(text, QString::fromUtf8(word));
            QTest::keyClick(text, Qt::Key_F3);
            EXPECT_TRUE(first.IsFindNextRequested());
        }
        EXPECT_EQ(first.TextCombo()->itemText(0), QStringLiteral("szilva"));
        first.move(140, 90);
        // The place is read back after the move and not taken as 140, 90, since the window system
        // may put the window slightly elsewhere.
        placed = first.pos();
        EXPECT_EQ(first.GetSearchType(), -1);
    }
    EXPECT_TRUE(profile.HasValue(CFindDlg::ProfileSection(), QStringLiteral("Placement")));
    {
        CFindDlg second(&w, QStringList());
        // The newest word stands first. After "alma" and then "szilva" the history has two
        // entries, with "alma" at index 1, and the newest one is also the starting text.
        EXPECT_EQ(second.TextCombo()->count(), 2);
        EXPECT_EQ(second.TextCombo()->itemText(1), QStringLiteral("alma"));
        EXPECT_EQ(second.Text(), QStringLiteral("szilva"));
        // The same place (a window frame may shift it by a pixel or two).
        EXPECT_LE((second.pos() - placed).manhattanLength(), 4) << second.pos().x() << "," << second.pos().y();
        // A place on no present screen is not used: the dialog goes on its owner.
        second.move(90000, 90000);
    }
    // Without a usable stored place the dialog goes over its owner. Only its centre is tested
    // against the owner's frame, so the dialog itself may be larger than the owner.
    const QRect owner = w.window()->frameGeometry();
    {
        CFindDlg third(&w, QStringList());
        EXPECT_TRUE(owner.contains(third.frameGeometry().center())) << third.pos().x() << "," << third.pos().y();
    }
    // These bytes are no valid placement. They must be treated like a missing value, not read as
    // coordinates.
    profile.WriteProfileBinary(CFindDlg::ProfileSection(), QStringLiteral("Placement"), QByteArray("rossz"));
    {
        CFindDlg garbage(&w, QStringList());
        EXPECT_TRUE(owner.contains(garbage.frameGeometry().center()));
    }
    // In the designer a stored search type that is no number reads as the default (Név).
    g_bDesignerMode = true;
    // The designer flag is global and is cleared again at the end of the test, since later tests
    // in the program would see it. The checks in between are EXPECT checks, which do not leave the
    // function, so the line that clears it is reached.
    profile.WriteProfileString(CFindDlg::ProfileSection(), QStringLiteral("SearchType"), QStringLiteral("abc"));
    {
        CFindDlg designer(&w, GetFindFieldNames());
        EXPECT_EQ(designer.GetSearchType(), 2);
    }
    g_bDesignerMode = false;
}

TEST_F(PageCmds, SubheadListDropsAsWideAsItsNamesAndStaysOnAScreen)
{
    CKvrEditorPageDlg& w = Show();
    m_view->move(0, 0);
    // The horizontal position is stored as a text that is no whole number, while the vertical one
    // is good. One unusable part is enough for the dialog to be placed over its owner.
    m_services.Profile().WriteProfileString(QStringLiteral("DeleteSubheadDlg"), QStringLiteral("PosX"), QStringLiteral("1e9"));
    m_services.Profile().WriteProfileInt(QStringLiteral("DeleteSubheadDlg"), QStringLiteral("PosY"), 10);
    const QString wide = QStringLiteral("14. rovat - A társaság vezető tisztségviselőinek adatai és képviseleti joga");
    // Each name goes with a record at the same position: the head's element name and the lowest
    // and highest number allowed for it.
    CDeleteSubheadDlg dlg(&w, {QStringLiteral("13. rovat"), wide}, {{QStringLiteral("r13:A"), 1, 8}, {QStringLiteral("r14:B"), 1, 3}});
    EXPECT_TRUE(w.window()->frameGeometry().contains(dlg.frameGeometry().center()));
    dlg.show();
    const QFontMetrics metrics(dlg.Sections()->font());
    // The expected width is that of the longest name with one more digit for room, plus the scroll
    // bar. Both are measured with the combo box's own font and style, so the test holds on systems
    // with other fonts.
    const int expected = metrics.horizontalAdvance(wide + u'0')
        + dlg.Sections()->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, dlg.Sections());
    EXPECT_EQ(dlg.DroppedWidth(), expected);
    dlg.Sections()->showPopup();
    // The opened list may be wider than asked but not narrower, or the long name would be cut. The
    // popup has to be open before its real width can be measured.
    EXPECT_GE(dlg.Sections()->view()->width(), expected);
    dlg.Sections()->hidePopup();
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.IsClosed());
    // A position far off every screen is not used either.
    m_services.Profile().WriteProfileInt(QStringLiteral("DeleteSubheadDlg"), QStringLiteral("PosX"), 100000);
    CDeleteSubheadDlg far(&w, {QStringLiteral("13. rovat")}, {{QStringLiteral("r13:A"), 1, 8}});
    EXPECT_LT(far.pos().x(), 5000);
}

TEST(DeleteSubheadDlg, TheNumberNeedsItsSlashAndTheRange)
{
    // The number counts only when a slash follows it. Text after the slash is ignored, so "12/x"
    // gives 12. A 0 stands for no number, and so "0/" and a value too large for an int both end
    // there.
    const std::pair<const char*, int> texts[] = {{"5/", 5},   {"5", 0},   {"12/x", 12},          {"/", 0}, {"a5/", 0},
                                                 {"", 0},     {"abc/", 0}, {"99999999999/", 0}, {"0/", 0}};
    for (const auto& [text, n] : texts)
        EXPECT_EQ(CDeleteSubheadDlg::NumberOfText(QString::fromLatin1(text)), n) << text;
    QWidget owner;
    CDeleteSubheadDlg dlg(&owner, {QStringLiteral("13. rovat"), QStringLiteral("14. rovat")},
                          {{QStringLiteral("r13:Képviselők"), 1, 8}, {QStringLiteral("r14:Tagok"), 2, 3}});
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Alrovat törlése"));
    dlg.Sections()->setCurrentIndex(0);
    dlg.NumberEdit()->setText(QStringLiteral("5"));
    EXPECT_FALSE(dlg.DeleteButton()->isEnabled());
    dlg.NumberEdit()->setText(QStringLiteral("5/"));
    EXPECT_TRUE(dlg.DeleteButton()->isEnabled());
    EXPECT_EQ(dlg.GetEnteredNumber(), 5);
    // Choosing another section clears the number, because the number entered before belonged to
    // the other section and may lie outside the new range.
    dlg.Sections()->setCurrentIndex(1);
    EXPECT_FALSE(dlg.DeleteButton()->isEnabled());
    EXPECT_TRUE(dlg.NumberEdit()->text().isEmpty());
    dlg.NumberEdit()->setText(QStringLiteral("9/"));
    EXPECT_FALSE(dlg.DeleteButton()->isEnabled());
    // The range of this section is 2 to 3, so 9 is refused. The result for an unusable number is
    // -1, unlike the 0 that NumberOfText() gives.
    EXPECT_EQ(dlg.GetEnteredNumber(), -1);
}

TEST_F(PageCmds, SectionCheckTellsTheStateAndTheNoticeCanBeSwitchedOff)
{
    m_doc->m_eFormDocType = 1;
    CDocPageSettings* page = NewPage(1);
    auto* head = Group(page, 1001, QStringLiteral("ck:KisadózóiNyilatkozat"), kTagHead);
    head->m_rcPos = CVyxRect{1000, 28000, 15000, 20000};
    page->AddChild(head);
    CKvrEditorPageDlg& w = Show();
    // Points are in window pixels, while the head's rectangle is in page units with y growing
    // upwards. GetHeadAtPoint() converts between them, and the point in the corner lies outside
    // the rectangle.
    const QPoint inside(200, 100);
    EXPECT_EQ(w.GetHeadAtPoint(&inside), head);
    const QPoint outside(5, 5);
    EXPECT_EQ(w.GetHeadAtPoint(&outside), nullptr);
    CCmdState state;
    ASSERT_TRUE(w.UpdateCommand(33192, state));
    EXPECT_FALSE(state.enabled); // no context head yet
    w.SetContextControl(head);
    ASSERT_TRUE(w.UpdateCommand(33192, state));
    EXPECT_TRUE(state.enabled);
    ASSERT_TRUE(w.UpdateCommand(32890, state));
    EXPECT_FALSE(state.enabled); // an empty head cannot be deleted

    // Switching a notice off is remembered in the profile, which outlives a single test. The entry
    // is removed first; otherwise an earlier run could leave only one of the two messages expected
    // below.
    m_services.Profile().Remove(QString::fromUtf16(CConfig::kMessageBoxSection),
                                QStringLiteral("3026ae27-7379-4cbe-9752-25af2e5d1061"));
    // Replies are used in the order in which the messages appear. The first goes to the message
    // about the state; the second goes to the notice and ticks its box, which switches it off.
    m_services.ScriptAnswer({platform::IDOK, false});
    m_services.ScriptAnswer({platform::IDOK, true}); // "Ne jelenjen meg többet"
    w.OnCommand(33192);
    ASSERT_EQ(m_services.MessageBoxes().size(), 2u);
    EXPECT_EQ(m_services.MessageBoxes()[0].title, QStringLiteral("ck:KisadózóiNyilatkozat"));
    EXPECT_EQ(m_services.MessageBoxes()[0].mainInstruction, QStringLiteral("A rovat nincs kitöltve!"));
    EXPECT_EQ(m_services.MessageBoxes()[0].content,
              QStringLiteral("A rovatban szereplő személy adatainak meg kell egyeznie valamelyik tag adatával!"));
    EXPECT_EQ(m_services.MessageBoxes()[1].verificationText, QStringLiteral("Ne jelenjen meg többet ez az üzenet!"));
    m_services.ClearMessageBoxes();
    w.OnCommand(33192);
    // The second run shows one message instead of two. The message about the state has no such
    // switch and still appears.
    EXPECT_EQ(m_services.MessageBoxes().size(), 1u); // the notice is switched off

    // Other form types have no heads under the point.
    m_doc->m_eFormDocType = 9;
    EXPECT_EQ(w.GetHeadAtPoint(&inside), nullptr);

    // Menu 345 in its order.
    std::unique_ptr<QMenu> menu(w.CreateSectionMenu(&w));
    // Separators have no text of their own and are written as "-", so one string fixes the order,
    // the groups, the access letters and the shortcuts of the menu.
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts.join(u'|'), QStringLiteral("Rovat &törlése\tCtrl+T|Rovat &ellenőrzése\tCtrl+E|-|&Személymutató másolása|"
                                               "Személymutató &beillesztése|-|&Cégazonosító másolása|Cégazonosító be&illesztése"));
}

TEST_F(PageCmds, PastingAnotherElementOrBadTextChangesNothing)
{
    m_doc->m_eFormDocType = 1;
    CDocPageSettings* page = NewPage(1);
    auto* head = Group(page, 1001, QStringLiteral("ck:Tag"), kTagHead);
    auto* index = Group(page, 1002, QStringLiteral("szm:Személymutató"));
    auto* name = Edit(page, 1003, QStringLiteral("Név"));
    name->m_bReadOnly = false;
    page->AddChild(head);
    head->AddChild(index);
    index->AddChild(name);
    CKvrEditorPageDlg& w = Show();
    w.SetContextControl(head);
    // Puts an element on the clipboard in the form the paste command expects: UTF-16 text with a
    // two-byte zero at its end, under the program's own data type. The clipboard takes ownership
    // of the data object, so it is not deleted here.
    const auto put = [](const QString& text) {
        QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        bytes.append(2, '\0');
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(kMimeScreenDesigner), bytes);
        QApplication::clipboard()->setMimeData(data);
    };
    CCmdState state;
    put(QStringLiteral("<ca:CégAzonosító><nev:Név>X</nev:Név></ca:CégAzonosító>"));
    ASSERT_TRUE(w.UpdateCommand(33194, state));
    // The command is enabled by what the clipboard holds, not merely by its holding something. A
    // company identifier does not allow a person to be pasted.
    EXPECT_FALSE(state.enabled); // the clipboard holds a company identifier
    put(QStringLiteral("<szm:Személymutató><Név>Minta Márta</Név></szm:Személymutató>"));
    ASSERT_TRUE(w.UpdateCommand(33194, state));
    EXPECT_TRUE(state.enabled);
    w.OnPasteElement(QStringLiteral("szm:Személymutató"));
    EXPECT_EQ(name->GetValue(), QStringLiteral("Minta Márta"));
    // Copy puts the element back on one line.
    ASSERT_TRUE(w.UpdateCommand(33193, state));
    EXPECT_TRUE(state.enabled);
    // The clipboard still holds the text put there above. It is cleared so that what is read
    // afterwards can only come from the copy command.
    QApplication::clipboard()->clear();
    w.OnCommand(33193);
    const QByteArray copied = QApplication::clipboard()->mimeData()->data(QString::fromLatin1(kMimeScreenDesigner));
    // Two bytes make one character, and the last character is the closing zero. It is left out of
    // the count, since the string would otherwise end in a null and differ from the expected text.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(copied.constData()), copied.size() / 2 - 1),
              QStringLiteral("<szm:Személymutató><Név>Minta Márta</Név></szm:Személymutató>"));

    // The first text is broken XML whose closing tag does not match. The second is well formed,
    // but its element name only begins with the wanted one, so comparing just the start of the
    // name would let it through.
    for (const char* bad : {"<szm:Személymutató><Név>Y</Név></szm:Mas>", "<szm:Személymutató2><Név>Y</Név></szm:Személymutató2>"}) {
        put(QString::fromUtf8(bad));
        w.OnPasteElement(QStringLiteral("szm:Személymutató"));
        EXPECT_EQ(name->GetValue(), QStringLiteral("Minta Márta")) << bad;
    }
}

TEST_F(PageCmds, RenamingTheDocumentTakesTheTextPath)
{
    NewPage(1);
    CKvrEditorPageDlg& w = Show();
    // The path is set aside as a posted text, and the event carries only the number under which it
    // can be fetched. The event is sent, not queued, so the new path is in place on return.
    const std::uintptr_t id = platform::PutPostedTexts({QStringLiteral("C:\\ügyek\\Kft bejegyzés.vyx")});
    platform::CNamedMessageEvent event(CKvrEditorPageDlg::ModifyDocPathMessage(), id, 0);
    QApplication::sendEvent(&w, &event);
    // The backslashes of the path are stored as forward slashes, and the title is the file name
    // without folder and ending.
    EXPECT_EQ(m_doc->GetPathName(), QStringLiteral("C:/ügyek/Kft bejegyzés.vyx"));
    EXPECT_EQ(m_doc->GetTitle(), QStringLiteral("Kft bejegyzés"));
}

TEST_F(PageCmds, NotaryFillsTheNameAndWithAnAddressItsParts)
{
    // The notary command is tied to the form type: it is enabled for type 3 and disabled at the
    // end of the test when the type becomes 1.
    m_doc->m_eFormDocType = 3;
    Tree(QStringLiteral("#Caption=Közjegyzők\nCsongrád\n\tSzeged\n\t\tDr. Cím Nélküli\n\t\tDr. Minta Anna\n\t\t\t"
                        "Irodacím: 6720 Szeged, Széchenyi tér 4.\n"),
         33);
    CDocPageSettings* page = NewPage(1);
    CVyxCtrlEdit* name = Field(page, 1001, QStringLiteral("Közjegyző_Név"), 26, 0);
    CVyxCtrlEdit* zip = Field(page, 1002, QStringLiteral("Közjegyző_Irsz"), 0, 2);
    CVyxCtrlEdit* place = Field(page, 1003, QStringLiteral("Közjegyző_Hely"), 0, 3);
    CVyxCtrlEdit* area = Field(page, 1004, QStringLiteral("Közjegyző_Terület"), 0, 4);
    CKvrEditorPageDlg& w = Show();
    CCmdState state;
    ASSERT_TRUE(w.UpdateCommand(988, state));
    EXPECT_TRUE(state.enabled);
    ASSERT_TRUE(name->Edit(true, true));
    w.SetCurrentControl(name);
    w.SendCommand(988);
    CTreePickerBase* picker = w.PickerWindow();
    ASSERT_NE(picker, nullptr);
    // The helper uses the picker found above for both choices. This works because a notary choice
    // leaves the picker open, so the user can go from one name to another.
    const auto pick = [&](const QString& text) {
        picker->Tree()->setCurrentItem(
            picker->Tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive).first());
        Pump();
    };
    pick(QStringLiteral("Dr. Cím Nélküli")); // no address: only the name
    EXPECT_EQ(name->m_pEditor->Text(), QStringLiteral("Dr. Cím Nélküli"));
    EXPECT_TRUE(zip->GetValue().isEmpty());
    pick(QStringLiteral("Dr. Minta Anna"));
    EXPECT_EQ(name->m_pEditor->Text(), QStringLiteral("Dr. Minta Anna"));
    // "Irodacím: 6720 Szeged, Széchenyi tér 4." is split after its label is dropped: postal code
    // 6720, settlement Szeged, and the rest as the area. These fields have no open editor, so the
    // parts are read from their values.
    EXPECT_EQ(zip->GetValue(), QStringLiteral("6720"));
    EXPECT_EQ(place->GetValue(), QStringLiteral("Szeged"));
    EXPECT_EQ(area->GetValue(), QStringLiteral("Széchenyi tér 4."));
    EXPECT_TRUE(page->m_bChanged);

    // Other form types have no notary button.
    m_doc->m_eFormDocType = 1;
    ASSERT_TRUE(w.UpdateCommand(988, state));
    EXPECT_FALSE(state.enabled);
}

TEST_F(PageCmds, ChamberButtonFillsTheFieldAndTheChamberAddress)
{
    // Columns are divided by "|". The first chamber has a name and an address; the second has an
    // empty address.
    CConfig::ParseListDefinition(*m_config,
                                 configtest::Utf16(QStringLiteral("#Caption=Kamarák\r\n#Columns=2\r\n#ColumnName=Név,Cím\r\n"
                                                                  "Budapesti Ügyvédi Kamara|1055 Budapest\r\n"
                                                                  "Pécsi Ügyvédi Kamara|\r\n")),
                                 QStringLiteral("kamara.lst"), 4);
    CDocPageSettings* page = NewPage(1);
    CVyxCtrlEdit* chamberField = Field(page, 1001, QStringLiteral("Kamara"), 12, 0);
    CVyxCtrlEdit* address = Field(page, 1002, QStringLiteral("KamaraCím"), 0, 2);
    // The address field is found by this second name and not by its ordinary one. Without it the
    // chamber's address would have no field to go to.
    address->m_strOmbrelName = QStringLiteral("UGYVED/KAMARA_CIM");
    CKvrEditorPageDlg& w = Show();
    ASSERT_TRUE(chamberField->Edit(true, true));
    w.SetCurrentControl(chamberField);
    w.SendCommand(993);
    auto* chamber = qobject_cast<CSelectChamber*>(w.EditorWindow());
    ASSERT_NE(chamber, nullptr);
    ASSERT_EQ(chamber->List()->count(), 2);
    // The filter ignores case: "bu" leaves "Budapesti Ügyvédi Kamara" as the match, and accepting
    // the dialog then takes it.
    chamber->FilterEdit()->setText(QStringLiteral("bu"));
    chamber->accept();
    Pump();
    // Its "RM_ENDEDIT": the picker went and the button shows "closed" again.
    EXPECT_EQ(w.EditorWindow(), nullptr);
    ASSERT_NE(Button(w, 993), nullptr);
    EXPECT_EQ(Button(w, 993)->property("iconResource").toInt(), 221);
    // The text is read from the editor if one is open and from the field otherwise. The last word
    // of the chosen name, "Kamara", is not written.
    EXPECT_EQ(chamberField->m_pEditor ? chamberField->m_pEditor->Text() : chamberField->GetValue(),
              QStringLiteral("Budapesti Ügyvédi"));
    EXPECT_EQ(address->GetValue(), QStringLiteral("1055 Budapest"));
    // The field's edit stayed open: the button opens the picker again, a second press closes it.
    w.SendCommand(993);
    EXPECT_NE(qobject_cast<CSelectChamber*>(w.EditorWindow()), nullptr);
    w.SendCommand(993);
    EXPECT_EQ(w.EditorWindow(), nullptr);
}

TEST_F(PageCmds, AttachmentListFillsTheHeadAndTicksItsBox)
{
    m_doc->m_eFormDocType = 1;
    m_doc->m_strXmlName = QStringLiteral("R");
    Tree(QStringLiteral("#Caption=Mellékletek\nOkiratok\n\tAlapító okirat\n"), 32);
    CDocPageSettings* page = NewPage(1);
    m_doc->AddChild(page);
    // The head holds one entry with a title field and, beside the entry, the field that is being
    // edited. The chosen names go into the titles of the entries, so the structure has to be
    // joined up before the window is shown.
    auto* head = Group(page, 1000, QStringLiteral("melleklet:Mellékletek"), kTagHead);
    auto* entry = Group(page, 1001, QStringLiteral("melleklet:Melléklet"));
    auto* title = Edit(page, 1002, QStringLiteral("melleklet:Megnevezés"));
    title->m_bReadOnly = false;
    CVyxCtrlEdit* field = Field(page, 1003, QStringLiteral("Melléklet neve"), kEditMellekletNeve, 3);
    page->AddChild(head);
    head->AddChild(entry);
    entry->AddChild(title);
    head->AddChild(field);
    CKvrEditorPageDlg& w = Show();
    ASSERT_TRUE(field->Edit(true, true));
    w.SetCurrentControl(field);
    w.SendCommand(986);
    auto* list = qobject_cast<CSelectMellekletNeve*>(w.EditorWindow());
    ASSERT_NE(list, nullptr);
    list->AddSelected(list->Tree()->findItems(QStringLiteral("Alapító okirat"), Qt::MatchExactly | Qt::MatchRecursive).first());
    // An entry is first added to the list of chosen ones, and nothing reaches the form until
    // button 11130 is pressed. After that the popup is expected to be gone.
    list->findChild<QPushButton*>(QStringLiteral("11130"))->click();
    Pump();
    EXPECT_EQ(w.EditorWindow(), nullptr);
    EXPECT_EQ(title->GetValue(), QStringLiteral("Alapító okirat"));
}

TEST_F(PageCmds, SubheadDeletionWithoutSubheadsSaysSo)
{
    m_doc->m_eFormDocType = 1;
    NewPage(1);
    CKvrEditorPageDlg& w = Show();
    CCmdState state;
    // The command is enabled even when there is no sub-head to delete; the message explains it to
    // the user when the command runs. A read-only document is what disables it.
    ASSERT_TRUE(w.UpdateCommand(32889, state));
    EXPECT_TRUE(state.enabled);
    m_services.ClearMessageBoxes();
    w.OnCommand(32889);
    ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
    EXPECT_EQ(m_services.MessageBoxes()[0].mainInstruction + m_services.MessageBoxes()[0].content,
              QStringLiteral("Nincs törölhető alrovat a nyomtatványban!"));
    EXPECT_EQ(m_services.MessageBoxes()[0].icon, platform::TD_WARNING_ICON);
    EXPECT_EQ(w.SubheadDialog(), nullptr);
    m_doc->m_bReadOnly = true;
    ASSERT_TRUE(w.UpdateCommand(32889, state));
    EXPECT_FALSE(state.enabled);
}

// The dialogs rendered offscreen beside the test program (looked at by eye). With
// QUILLON_SHOT_HOLD_MS set they all stay on screen that long (for a screenshot under Xvfb).
TEST_F(PageCmds, DialogsRenderedForALook)
{
    Tree(QStringLiteral("#Caption=Bíróságok\nTörvényszékek\n\tFővárosi Bíróság\n\t\t1055 Budapest, Markó u. 16.\n"
                        "\tSzegedi Törvényszék\n"),
         6);
    Tree(QStringLiteral("#Caption=Mellékletek neve\nOkiratok\n\tAlapító okirat\n\tAláírási címpéldány\n"), 32);
    CDocPageSettings* page = NewPage(1);
    auto* group = Group(page, 1001, QStringLiteral("G"));
    CKvrEditorPageDlg& w = Show();
    m_view->move(0, 0);
    // Shows the widget, lets it lay itself out, and draws it into a picture of its own size. The
    // picture is filled with white first, since parts the widget does not paint would otherwise
    // keep undefined content. Only top-level windows are moved to the given place.
    const auto shot = [](QWidget* widget, const char* name, const QPoint& at) {
        widget->show();
        if (widget->isWindow())
            widget->move(at);
        QCoreApplication::processEvents();
        QImage image(widget->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        widget->render(&image);
        EXPECT_TRUE(image.save(testsupport::ShotPath(QString::fromLatin1(name))));
    };
    // The find dialog looks at the global designer flag while it is being built, so the flag is
    // set just around the constructor. The dialog shows its search-field list, and the rest of the
    // test runs in filling mode.
    g_bDesignerMode = true;
    CFindDlg find(&w, GetFindFieldNames());
    g_bDesignerMode = false;
    for (const char* text : {"Székhely", "Cégnév", "ügyvezető"})
        find.TextCombo()->AddString(QString::fromUtf8(text));
    shot(&find, "dialog_find.png", {920, 0});
    // Each control is reached with its own Alt-key letter (Esc is the way out).
    EXPECT_EQ(testsupport::MnemonicProblems(find, {QStringLiteral("Kilépés")}).toStdString(), "");
    CDeleteSubheadDlg subhead(&w, {QStringLiteral("13. rovat - Képviselők"), QStringLiteral("14. rovat - Tagok")},
                              {{QStringLiteral("r13:Képviselők"), 1, 8}, {QStringLiteral("r14:Tagok"), 1, 3}});
    subhead.Sections()->setCurrentIndex(0);
    subhead.NumberEdit()->setText(QStringLiteral("5/"));
    shot(&subhead, "dialog_subhead.png", {920, 200});
    EXPECT_EQ(testsupport::MnemonicProblems(subhead, {QStringLiteral("Kilépés")}).toStdString(), "");
    // A small rich text with a bold heading, accented letters as hexadecimal escapes and a link
    // field, so that the popup has each of these to draw.
    const QByteArray rtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs18 {\\b Kit\\'f6lt\\'e9si \\'fatmutat\\'f3:} a rovatban a "
                         "c\\'e9g sz\\'e9khely\\'e9t kell megadni, a tagolt c\\'edm szab\\'e1lyai szerint.\\par "
                         "L\\'e1sd: {\\field{\\*\\fldinst HYPERLINK \"https://e-cegjegyzek.hu\"}{\\fldrslt e-cegjegyzek.hu}}\\par}");
    group->m_strFootNote = QString::fromLatin1(rtf);
    group->m_eSubType = CVyxCtrlGroup::kInfoBlock;
    group->m_rcPos = CVyxRect{2000, 28000, 6000, 26000};
    group->m_pParentWnd = &w;
    group->ShowFootNote(true);
    // The popup is reached through a static function of the class and not through the group. It is
    // closed at the end of the test, before the window and the group it belongs to go.
    QWidget* popup = CVyxCtrlGroup::FootNoteDlg();
    ASSERT_NE(popup, nullptr);
    shot(popup, "footnote_popup.png", {});
    CErrorListPane pane;
    pane.Rows()->AppendRow({QStringLiteral("ck:CégSzékhelye"), 3, QStringLiteral("14"),
                            QStringLiteral("A mező kitöltése kötelező")});
    pane.resize(460, 140);
    shot(&pane, "error_pane.png", {920, 340});
    CSelectCourt court(&w);
    court.LoadTree(m_config->m_DefinitionsDb.getHandle());
    court.Tree()->expandAll();
    court.resize(280, 220);
    shot(&court, "shot_court.png", {1300, 0});
    CSelectMellekletNeve list(&w, nullptr, QStringLiteral("melleklet:Mellékletek"));
    list.LoadTree(m_config->m_DefinitionsDb.getHandle());
    list.Tree()->expandAll();
    list.resize(360, 340);
    shot(&list, "shot_mellekletneve.png", {1300, 260});
    CSelectChamber chamber(&w);
    // The second entry has no "|" and so no address, which the list must show without trouble.
    chamber.SetEntries({QStringLiteral("Budapesti Ügyvédi Kamara|1055 Budapest"), QStringLiteral("Pécsi Ügyvédi Kamara")});
    chamber.Populate();
    shot(&chamber, "shot_chamber.png", {920, 520});
    // The variable is absent in normal runs and reads as 0, so the test does not wait. With a
    // value, the loop keeps handling events until that many milliseconds have passed.
    if (const int hold = qEnvironmentVariableIntValue("QUILLON_SHOT_HOLD_MS"); hold > 0) {
        // The find dialog's history is dropped for the first half, the sub-head list for the second.
        find.TextCombo()->showPopup();
        QElapsedTimer timer;
        timer.start();
        bool second = false;
        while (timer.elapsed() < hold) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            // The flag makes the change happen once. Halfway through, one drop-down list is closed
            // and the other opened, since two open popups would compete for the same input.
            if (!second && timer.elapsed() > hold / 2) {
                second = true;
                find.TextCombo()->hidePopup();
                subhead.Sections()->showPopup();
            }
        }
    }
    CVyxCtrlGroup::CloseFootNoteDlg();
}

TEST_F(PageCmds, DeletingASectionEmptiesItAndForgetsTheContextHead)
{
    m_doc->m_eFormDocType = 1;
    m_doc->m_strXmlName = QStringLiteral("R");
    CDocPageSettings* page = NewPage(1);
    m_doc->AddChild(page);
    auto* head = Group(page, 1000, QStringLiteral("r13:Képviselők"), kTagHead);
    auto* rovat = Edit(page, 1001, QStringLiteral("rovat"), {}, kTagAttributum);
    rovat->m_strDefault = QStringLiteral("13");
    auto* sub = Group(page, 1002, QStringLiteral("Alrovat"));
    auto* serial = Edit(page, 1003, QStringLiteral("sorszám"), QStringLiteral("1"), kTagAttributum);
    serial->m_strDefault = QStringLiteral("1");
    // The filled name makes the head one that can be deleted. For a head without content the same
    // command is disabled.
    auto* name = Edit(page, 1004, QStringLiteral("Név"), QStringLiteral("Minta Márta"));
    page->AddChild(head);
    head->AddAttributeControl(rovat);
    head->AddChild(sub);
    sub->AddAttributeControl(serial);
    sub->AddChild(name);
    CKvrEditorPageDlg& w = Show();
    w.SetContextControl(head);
    CCmdState state;
    ASSERT_TRUE(w.UpdateCommand(32890, state));
    ASSERT_TRUE(state.enabled);
    // The shortcut takes the path a user would: Ctrl+T leads to the command whose state has just
    // been checked, and it works on the context head.
    QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier);
    // (The emptying itself is the group's reset, tested with the group control.)
    EXPECT_EQ(w.ContextControl(), nullptr);
    EXPECT_TRUE(page->m_bChanged);
    EXPECT_TRUE(m_doc->IsModified());
    EXPECT_EQ(w.GetCurrentPage(), page);
}

TEST_F(PageCmds, RightClickOnAHeadOpensTheSectionMenu)
{
    m_doc->m_eFormDocType = 1;
    CDocPageSettings* page = NewPage(1);
    auto* head = Group(page, 1001, QStringLiteral("ck:Tag"), kTagHead);
    head->m_rcPos = CVyxRect{1000, 28000, 15000, 20000};
    page->AddChild(head);
    CKvrEditorPageDlg& w = Show();
    QString shown;
    // An open menu blocks its caller in an event loop of its own. This function runs inside that
    // loop, notes the object name of the open popup and closes it; without it the test would hang.
    // With no popup open it does nothing.
    const auto closeMenu = [&shown] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            shown = popup->objectName();
            popup->close();
        }
    };
    // The timer is armed before the event is sent, because control does not come back while a menu
    // is open. If no menu opens, the timer waits until the next event loop runs.
    QTimer::singleShot(0, closeMenu);
    QContextMenuEvent beside(QContextMenuEvent::Mouse, QPoint(5, 5), w.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&w, &beside);
    EXPECT_EQ(w.ContextControl(), nullptr);
    EXPECT_TRUE(shown.isEmpty());
    QTimer::singleShot(0, closeMenu);
    QContextMenuEvent on(QContextMenuEvent::Mouse, QPoint(200, 100), w.mapToGlobal(QPoint(200, 100)));
    QApplication::sendEvent(&w, &on);
    EXPECT_EQ(w.ContextControl(), head);
    // The menu's object name is its number, 345, which tells it from any other popup that might
    // have been open.
    EXPECT_EQ(shown, QStringLiteral("345"));
}

TEST_F(PageCmds, FillingRightClickEndsTheEditThenSkipsReadOnlyOrInspectsInServerMode)
{
    m_doc->m_eFormDocType = 1;
    CDocPageSettings* page = NewPage(1);
    auto* head = Group(page, 1001, QStringLiteral("ck:Tag"), kTagHead);
    head->m_rcPos = CVyxRect{1000, 28000, 15000, 20000};
    page->AddChild(head);
    CKvrEditorPageDlg& w = Show();
    // The services object holds plain pointers to the two grids, which are local to this test. It
    // is made current for the whole program, so the previous one is kept in order to be put back.
    CDesignerServices services;
    CMFCPropertyGridCtrlX grid;
    CMFCPropertyGridCtrlX xmlGrid;
    services.grid = &grid;
    services.xmlGrid = &xmlGrid;
    int paneShown = 0;
    services.showPropertiesPane = [&] { ++paneShown; };
    IDesignerServices* previous = DesignerServices();
    SetDesignerServices(&services);
    std::vector<bool> endEdits;
    // The hook records each request to end the edit together with its cancel flag. Returning true
    // reports success, so the right click goes on to its next step.
    w.Hooks().endEdit = [&](CDocPageSettings*, int, bool cancel) {
        endEdits.push_back(cancel);
        return true;
    };
    // However the test ends (a failed ASSERT too), nothing is left pointing at its services and
    // records, which go with it.
    const auto restore = qScopeGuard([&w, previous] {
        SetDesignerServices(previous);
        w.Hooks().endEdit = nullptr;
    });
    const Qt::KeyboardModifiers shiftCtrl = Qt::ShiftModifier | Qt::ControlModifier;
    // The first fields set up the situation, the last two give the expected outcome: whether the
    // section menu opens and whether the properties pane is shown. Both can be false, as for a
    // read-only document.
    struct Case
    {
        const char* name;
        bool server;
        bool readOnly;
        Qt::KeyboardModifiers keys;
        bool menu;
        bool pane;
    };
    // Inspection needs server mode together with exactly Shift and Ctrl; adding Alt or leaving out
    // Shift gives the ordinary menu. Server mode is looked at before the read-only state, since
    // the inspection also works on a read-only document, while the plain click there does nothing.
    const Case cases[] = {
        {"plain", false, false, Qt::NoModifier, true, false},
        {"read-only", false, true, Qt::NoModifier, false, false},
        {"Shift+Ctrl outside server mode", false, false, shiftCtrl, true, false},
        {"server, no keys", true, false, Qt::NoModifier, true, false},
        {"server, Shift+Ctrl", true, false, shiftCtrl, false, true},
        {"server, Shift+Ctrl on a read-only document", true, true, shiftCtrl, false, true},
        {"server, Shift+Ctrl+Alt", true, false, shiftCtrl | Qt::AltModifier, true, false},
        {"server, Ctrl only", true, false, Qt::ControlModifier, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one window, so everything a right click can change is reset first. A
        // context head or a filled grid from the previous case would otherwise hide a missing
        // result.
        m_config->m_bDocumentServerMode = c.server;
        m_doc->m_bReadOnly = c.readOnly;
        w.SetContextControl(nullptr);
        endEdits.clear();
        paneShown = 0;
        services.shown = nullptr;
        grid.RemoveAll();
        xmlGrid.RemoveAll();
        QString shown;
        QTimer::singleShot(0, [&shown] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                shown = popup->objectName();
                popup->close();
            }
        });
        QContextMenuEvent on(QContextMenuEvent::Mouse, QPoint(200, 100), w.mapToGlobal(QPoint(200, 100)), c.keys);
        QApplication::sendEvent(&w, &on);
        QCoreApplication::processEvents(); // a timer left by a case without a menu fires here
        // Exactly one request, with cancel false: the value being typed is kept, whichever way the
        // click goes on.
        EXPECT_EQ(endEdits, std::vector<bool>{false}); // the edit ends first, whatever follows
        EXPECT_EQ(shown, c.menu ? QStringLiteral("345") : QString());
        EXPECT_EQ(w.ContextControl(), c.menu ? head : nullptr);
        EXPECT_EQ(paneShown, c.pane ? 1 : 0);
        // The inspection shows the head's properties, read only; otherwise the grids stay empty.
        EXPECT_EQ(services.shown, c.pane ? head : nullptr);
        EXPECT_EQ(grid.GetPropertyCount() > 0, c.pane);
        EXPECT_EQ(xmlGrid.GetPropertyCount() > 0, c.pane);
        if (c.pane) {
            EXPECT_TRUE(grid.IsReadOnly());
            EXPECT_TRUE(xmlGrid.IsReadOnly());
        }
    }
    // Beside every control: the page's own properties, read only.
    m_config->m_bDocumentServerMode = true;
    m_doc->m_bReadOnly = false;
    services.shown = nullptr;
    grid.RemoveAll();
    QContextMenuEvent beside(QContextMenuEvent::Mouse, QPoint(5, 5), w.mapToGlobal(QPoint(5, 5)), shiftCtrl);
    QApplication::sendEvent(&w, &beside);
    QCoreApplication::processEvents();
    // No control lies under the point, so none is recorded as shown. The grid is filled from the
    // page instead, which the search for the page name property confirms.
    EXPECT_EQ(services.shown, nullptr);
    CMFCPropertyGridPropertyX* pageName = grid.FindItemByData(124);
    ASSERT_NE(pageName, nullptr);
    EXPECT_EQ(pageName->GetName(), QStringLiteral("Oldal neve"));
    EXPECT_TRUE(grid.IsReadOnly());
    // The read-only state has to stop the change itself and not just look that way. The commit is
    // refused, and the page's name still equals the value in the grid.
    EXPECT_FALSE(grid.CommitText(pageName, QStringLiteral("Más név")));
    EXPECT_EQ(page->m_strPageName, pageName->GetValue().toString());
    // Without the program's services the inspection still shows no menu.
    SetDesignerServices(nullptr);
    // Without services there is no pane to fill, and the click must still not fall back to the
    // ordinary menu. The guard set up earlier restores the previous services at the end.
    m_config->m_bDocumentServerMode = true;
    m_doc->m_bReadOnly = false;
    QString shown;
    QTimer::singleShot(0, [&shown] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            shown = popup->objectName();
            popup->close();
        }
    });
    QContextMenuEvent on(QContextMenuEvent::Mouse, QPoint(5, 5), w.mapToGlobal(QPoint(5, 5)), shiftCtrl);
    QApplication::sendEvent(&w, &on);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown.isEmpty());
}

// The window is destroyed while a field is still being edited. The page window has to close the
// editor as it goes, and the field's pointer must be null afterwards.
TEST_F(PageCmds, APageWindowGoingWithAnOpenEditorLeavesNoDanglingEditor)
{
    CDocPageSettings* page = NewPage(1);
    CVyxCtrlEdit* field = Field(page, 1001, QStringLiteral("Név"), 0, 0);
    Show();
    ASSERT_TRUE(field->Edit(true, true));
    ASSERT_NE(field->m_pEditor, nullptr);
    m_view.reset();
    EXPECT_EQ(field->m_pEditor, nullptr); // the field's destructor would otherwise close a freed editor
}

// The address parts are spread over three fields. Two of them are being edited and get their part
// through the editor; the third is not open and has its value replaced.
TEST_F(PageCmds, CourtAddressFillsPostalCodeSettlementAndTheRest)
{
    CConfig::ParseListDefinition(*m_config,
                                 configtest::Utf16(QStringLiteral("#Caption=Bíróságok\r\n#Columns=1\r\n#ColumnName=Név\r\n"
                                                                  "Fővárosi Törvényszék\r\n")),
                                 QStringLiteral("birosag.lst"), 6);
    Tree(QStringLiteral("#Caption=Bíróságok\nTörvényszékek\n\tFővárosi Bíróság\n\t\t1055 BUDAPEST, Markó u. 16.\n"), 6);
    CDocPageSettings* page = NewPage(1);
    CVyxCtrlEdit* zip = Field(page, 1001, QStringLiteral("Bíróság_Irsz"), 0, 0);
    CVyxCtrlEdit* place = Field(page, 1002, QStringLiteral("Bíróság_Hely"), 0, 1);
    CVyxCtrlEdit* area = Field(page, 1003, QStringLiteral("Bíróság_Terület"), 0, 3);
    // The old value shows that the rest of the address replaces what was there, instead of filling
    // the field only when it is empty.
    area->m_strValue = QStringLiteral("régi");
    CKvrEditorPageDlg& w = Show();
    ASSERT_TRUE(zip->Edit(true, true));
    ASSERT_TRUE(place->Edit(true, true));
    auto* button = new QToolButton(&w); // the court button of the chain's field
    button->setObjectName(QStringLiteral("995"));
    w.SendCommand(995);
    ASSERT_NE(w.PickerWindow(), nullptr);
    w.PickerWindow()->Tree()->expandAll();
    w.PickerWindow()->Tree()->setCurrentItem(
        w.PickerWindow()->Tree()->findItems(QStringLiteral("1055 BUDAPEST, Markó u. 16."), Qt::MatchExactly | Qt::MatchRecursive).first());
    Pump();
    EXPECT_EQ(zip->m_pEditor->Text(), QStringLiteral("1055"));
    // The settlement is compared in lower case, because the tree gives it as "BUDAPEST" and this
    // test does not fix which case the field receives.
    EXPECT_EQ(place->m_pEditor->Text().toLower(), QStringLiteral("budapest"));
    // The settlement is found in the address whatever its case; the rest follows it.
    EXPECT_EQ(area->GetValue(), QStringLiteral("Markó u. 16."));
}

namespace {

// An error pane that finds one error in every head it checks.
class PageCmdFakePane : public IErrorPane
{
public:
    // Records which control was checked before reporting the error, so a test can tell that the
    // command passed on its context head.
    bool CheckControl(CVyxCtrl* control) override
    {
        checked = control;
        return true;
    }
    // The count is fixed at one and does not depend on an earlier check, so the window sees a pane
    // that has something to show.
    int ItemCount() const override { return 1; }
    void ShowFor(CVyxCtrl* control) override { shownFor = control; }
    CVyxCtrl* checked = nullptr;
    CVyxCtrl* shownFor = nullptr;
};

} // namespace

TEST_F(PageCmds, SectionCheckWithErrorsShowsThePaneInsteadOfAMessage)
{
    m_doc->m_eFormDocType = 1;
    CDocPageSettings* page = NewPage(1);
    auto* head = Group(page, 1001, QStringLiteral("ck:CégSzékhelye"), kTagHead);
    page->AddChild(head);
    CKvrEditorPageDlg& w = Show();
    PageCmdFakePane pane;
    // The window keeps a plain pointer to this local object. The test takes it back on its last
    // line, since the window lives until TearDown() and the pane does not.
    w.SetErrorPane(&pane);
    w.SetContextControl(head);
    m_services.ClearMessageBoxes();
    QTest::keyClick(&w, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(pane.checked, head);
    EXPECT_EQ(pane.shownFor, head);
    // With errors in the pane neither of the two messages of a section check appears; the pane
    // takes their place.
    EXPECT_TRUE(m_services.MessageBoxes().empty());
    // A read-only document has no section check.
    m_doc->m_bReadOnly = true;
    pane.checked = nullptr;
    QTest::keyClick(&w, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(pane.checked, nullptr);
    w.SetErrorPane(nullptr);
}

TEST_F(PageCmds, SubheadDialogOpensOnceWithTheRepeatableHeadsAndGoesWhenClosed)
{
    m_doc->m_eFormDocType = 1;
    m_doc->m_strXmlName = QStringLiteral("R");
    // Two pages carry the same head name with the numbers 1 and 2, which makes the head a repeated
    // one that the dialog can list. The filled name gives each sub-head content to delete.
    for (std::uint16_t n = 1; n <= 2; ++n) {
        CDocPageSettings* page = NewPage(n);
        m_doc->AddChild(page);
        auto* head = Group(page, 1000, QStringLiteral("r13:Képviselők"), kTagHead);
        auto* rovat = Edit(page, 1001, QStringLiteral("rovat"), {}, kTagAttributum);
        rovat->m_strDefault = QStringLiteral("13");
        auto* sub = Group(page, 1002, QStringLiteral("Alrovat"));
        auto* serial = Edit(page, 1003, QStringLiteral("sorszám"), QString::number(n), kTagAttributum);
        auto* name = Edit(page, 1004, QStringLiteral("Név"), QStringLiteral("Minta"));
        page->AddChild(head);
        head->AddAttributeControl(rovat);
        head->AddChild(sub);
        sub->AddAttributeControl(serial);
        sub->AddChild(name);
    }
    CKvrEditorPageDlg& w = Show();
    w.OnCommand(32889);
    CDeleteSubheadDlg* dlg = w.SubheadDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_GE(dlg->Sections()->count(), 1);
    w.OnCommand(32889); // one dialog at a time
    EXPECT_EQ(w.SubheadDialog(), dlg);
    dlg->Sections()->setCurrentIndex(0);
    // The number 2 belongs to the second page, so the dialog must have gathered its range over
    // both pages for the button to be enabled.
    dlg->NumberEdit()->setText(QStringLiteral("2/"));
    EXPECT_TRUE(dlg->DeleteButton()->isEnabled());
    dlg->close();
    Pump();
    EXPECT_EQ(w.SubheadDialog(), nullptr);
}
