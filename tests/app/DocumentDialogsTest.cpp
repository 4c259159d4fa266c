// The document dialogs of the shell: the setup folders, appending documents, moving the data
// folders, the metadata file dialog and the metadata search.

#include "app/CDocAppendDlg.h"
#include "app/CDocumentsMoveDlg.h"
#include "app/CKvrFileDialog.h"
#include "app/CMetaFindDlg.h"
#include "app/CSetupDirDlg.h"
#include "config/CConfig.h"
#include "config/KvrCommonTable.h"
#include "config/SqlWrapper.h"
#include "platform/ContainerKey.h"
#include "platform/ZipArchive.h"
#include "platform/HeadlessAppServices.h"
#include "platform/Paths.h"
#include "platform/ProfileStore.h"
#include "tests/support/DialogLook.h"
#include "tests/support/TestSupport.h"
#include "widgets/CMFCEditBrowseCtrlX.h"
#include "widgets/CMFCPropertyGridCtrlX.h"
#include "widgets/CMetaDataPropPage.h"
#include "widgets/CMetaPropSheet.h"
#include "widgets/CVSListBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

using testsupport::CTempFolder;

namespace {

// Looks up a control by object name, searching nested children as well; the dialogs name their
// controls by numeric id, so "1" is the OK button. A missing control is recorded as a failure with
// its id and the null pointer is still returned, because gtest's fatal ASSERT macros work in void
// functions and this one returns a value.
template <typename T>
T* Child(QWidget& parent, const char* name)
{
    T* w = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Runs each test against headless application services, so that message boxes are recorded and
// answered by script instead of being shown. SetUp keeps the services installed before and
// TearDown puts them back, because the pointer is process-wide and this object dies with the test.
struct DocDialogsFixture : ::testing::Test
{
    // Must stay declared before the services: members are initialised in declaration order, and
    // the profile path passed to the services is built from this folder.
    CTempFolder folder;
    platform::CHeadlessAppServices services{folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* previous = nullptr;
    void SetUp() override { previous = platform::SetAppServices(&services); }
    void TearDown() override { platform::SetAppServices(previous); }

    // Gives the main text of each box recorded so far, in the order they were raised. The record
    // grows until ClearMessageBoxes is called, so comparing the whole list also proves that no
    // further box appeared.
    QStringList Boxes() const
    {
        QStringList out;
        for (const auto& box : services.MessageBoxes())
            out << box.mainInstruction;
        return out;
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// CSetupDirDlg

TEST_F(DocDialogsFixture, SetupDirInitReadsTheIniAndDefaults)
{
    // The two files separate the sources of a value: one ini holds both keys, the other neither.
    // With the empty one the noDefaults flag alone decides between the built-in folders and empty
    // strings; with the full one the flag changes nothing.
    const QString withBoth = folder.Write("both.ini", "[Databases]\nCommonDb=/srv/db/\nCommonDocuments=/srv/docs/\n");
    const QString empty = folder.Write("empty.ini", "");
    const QString defaultDb = platform::KnownFolderPath(platform::KnownFolder::CommonDocuments) + "/KvrEditor_v3/";
    struct Case
    {
        const char* label;
        QString ini;
        bool noDefaults;
        QString db, docs;
    } cases[] = {
        {"both set", withBoth, false, "/srv/db/", "/srv/docs/"},
        {"both set, no defaults", withBoth, true, "/srv/db/", "/srv/docs/"},
        {"defaults", empty, false, defaultDb, defaultDb + "Dokumentumok/"},
        {"no defaults", empty, true, "", ""},
    };
    for (const Case& c : cases) {
        CSetupDirDlg dialog;
        // Init returns true in all four cases, also in the last one, where both folders stay
        // empty. A caller therefore has to look at the members to learn whether something is left
        // to ask.
        EXPECT_TRUE(dialog.Init(c.noDefaults, c.ini));
        EXPECT_EQ(dialog.m_strCommonDb, c.db) << c.label;
        EXPECT_EQ(dialog.m_strCommonDocuments, c.docs) << c.label;
    }
}

// Two dialogs cover the two ways out. Both start with the database folder known and the documents
// folder empty, so one field is locked and the other waits for input.
TEST_F(DocDialogsFixture, SetupDirAsksOnlyForEmptyFoldersAndFinishes)
{
    {
        CSetupDirDlg dialog;
        // Set before OnInitDialog, because the initialisation decides from the members which
        // fields stay open: the filled database folder gives a disabled field, the empty documents
        // folder an enabled one with a prompt text.
        dialog.m_strCommonDb = "/srv/db/";
        dialog.OnInitDialog();
        auto* db = Child<CMFCEditBrowseCtrlX>(dialog, "11212");
        auto* docs = Child<CMFCEditBrowseCtrlX>(dialog, "11215");
        EXPECT_FALSE(db->isEnabled());
        EXPECT_TRUE(docs->isEnabled());
        EXPECT_EQ(docs->GetPromptText(), "<<Közös dokumentumok könyvtára>>");
        EXPECT_TRUE(Child<QLabel>(dialog, "11213")->font().bold());
        EXPECT_TRUE(Child<QTextEdit>(dialog, "11222")->toPlainText().contains("FIGYELEM"));
        EXPECT_TRUE(Child<QTextEdit>(dialog, "11222")->toPlainText().contains("RENDSZERGAZDAI"));
        // Blanks on both sides and no closing slash: OK turns "  /srv/documents " into
        // "/srv/documents/", while the database folder, which already ends in a slash, comes back
        // unchanged.
        docs->setText("  /srv/documents ");
        Child<QPushButton>(dialog, "1")->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.m_strCommonDb, "/srv/db/");
        EXPECT_EQ(dialog.m_strCommonDocuments, "/srv/documents/");
    }
    {
        CSetupDirDlg dialog;
        dialog.m_strCommonDb = "/srv/db/";
        dialog.OnInitDialog();
        Child<CMFCEditBrowseCtrlX>(dialog, "11215")->setText("/x/");
        // Cancel empties both members, including the database folder that was set before the
        // dialog opened. A caller can't rely on its own earlier value after a rejected dialog.
        Child<QPushButton>(dialog, "2")->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_TRUE(dialog.m_strCommonDb.isEmpty());
        EXPECT_TRUE(dialog.m_strCommonDocuments.isEmpty());
    }
}

// ---------------------------------------------------------------------------------------------
// CDocAppendDlg

TEST_F(DocDialogsFixture, AppendListsExistingFilesInOrderWithDuplicates)
{
    const QString a = folder.Write("a.vyx", "a");
    const QString b = folder.Write("b.vyx", "b");
    CDocAppendDlg dialog(QStringLiteral("Cél"));
    EXPECT_EQ(Child<QLabel>(dialog, "11165")->text(), "Dokumentumok hozzáfűzése a(z) 'Cél' dokumentumhoz");
    std::vector<int> kinds;
    // Takes the place of the real file chooser. It notes which folder kind was asked for and
    // returns the same three paths each time, the middle one naming a file that was not created,
    // so that the dialog has something to drop.
    dialog.SetFilesChooser([&](int kind, const QString&) {
        kinds.push_back(kind);
        return QStringList{a, folder.Path("missing.vyx"), b};
    });
    auto* browse = Child<QToolButton>(dialog, "11162");
    ASSERT_NE(browse->menu(), nullptr);
    const QList<QAction*> items = browse->menu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->objectName(), "33169");
    EXPECT_EQ(items[2]->objectName(), "33170");
    // Each menu entry calls the chooser with its own kind, in the order 12010, 12009, 12011. The
    // kinds don't follow numeric order, so the mapping has to be checked entry by entry.
    items[0]->trigger();
    items[1]->trigger();
    items[2]->trigger();
    EXPECT_EQ(kinds, (std::vector<int>{12010, 12009, 12011}));

    auto* list = Child<CVSListBox>(dialog, "11166");
    EXPECT_EQ(list->StandardButtons(), 14u);
    // Three calls with three paths each make nine; the missing file is dropped from each call,
    // which leaves a, b, a, b, a, b. Removing row 0 then gives b, a, b, a, b as the result.
    EXPECT_EQ(list->GetCount(), 6);
    // Delete the first row, then OK: the rest in list order, the duplicates kept.
    list->SelectItem(0);
    list->DeleteSelected();
    Child<QPushButton>(dialog, "1")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.m_result, (QStringList{b, a, b, a, b}));
}

TEST_F(DocDialogsFixture, AppendAnchorsFollowTheSize)
{
    CDocAppendDlg dialog(QStringLiteral("Cél"));
    dialog.show();
    auto* list = Child<QWidget>(dialog, "11166");
    auto* browse = Child<QWidget>(dialog, "11162");
    auto* ok = Child<QWidget>(dialog, "1");
    // The positions are taken after show(), when the layout has been applied, so the later
    // differences come from the resize alone.
    const QRect list0 = list->geometry(), browse0 = browse->geometry(), ok0 = ok->geometry();
    dialog.resize(dialog.width() + 100, dialog.height() + 60);
    // Lets pending layout and resize events run before the geometry is read again. With 100 more
    // in width and 60 more in height the list takes up both, the browse button moves down by 60,
    // and OK moves by both amounts.
    QApplication::processEvents();
    EXPECT_EQ(list->geometry().size(), list0.size() + QSize(100, 60));
    EXPECT_EQ(browse->geometry().topLeft(), browse0.topLeft() + QPoint(0, 60));
    EXPECT_EQ(ok->geometry().topLeft(), ok0.topLeft() + QPoint(100, 60));
    EXPECT_EQ(testsupport::OverlapProblems(dialog), QString());
}

// ---------------------------------------------------------------------------------------------
// CDocumentsMoveDlg

TEST_F(DocDialogsFixture, MoveEnablesOkOnAnExactDifference)
{
    // The folders as the dialog receives them. OK is enabled by an exact text comparison with
    // these, so a trailing blank or a change of case counts as a change, even though a blank would
    // be trimmed away on OK.
    const CDocumentsMoveDlg::Folders current{"/h/own/", "/h/tmp/", "/srv/docs/", "/srv/db/"};
    struct Case
    {
        const char* label;
        bool commonShown;
        const char* control;
        QString text;
        bool okEnabled;
    } cases[] = {
        {"nothing changed", true, nullptr, {}, false},
        {"trailing space", false, "11149", "/h/own/ ", true},
        {"case only", false, "11151", "/h/TMP/", true},
        {"database", false, "11152", "/srv/db2/", true},
        {"common while shown", true, "11150", "/srv/d2/", true},
        {"common while hidden", false, "11150", "/srv/d2/", false},
    };
    for (const Case& c : cases) {
        CDocumentsMoveDlg dialog(current, c.commonShown);
        EXPECT_EQ(Child<QWidget>(dialog, "11150")->isEnabled(), c.commonShown) << c.label;
        // A null control marks the case that leaves the fields as they were constructed. In the
        // hidden case the text is set by code into the disabled field 11150; it differs from the
        // current folder, yet OK has to stay disabled because that folder takes no part.
        if (c.control)
            Child<QLineEdit>(dialog, c.control)->setText(c.text);
        EXPECT_EQ(Child<QPushButton>(dialog, "1")->isEnabled(), c.okEnabled) << c.label;
    }
}

TEST_F(DocDialogsFixture, MoveOkTrimsAndEndsEachFolderOnce)
{
    // The second folder comes without a closing slash on purpose and is not touched afterwards, so
    // the test shows that OK completes unedited folders too. "/srv/docs/" already has its slash
    // and must not get a second one.
    CDocumentsMoveDlg dialog({"/h/own/", "/h/tmp", "/srv/docs/", "/srv/db/"}, true);
    EXPECT_TRUE(Child<QCheckBox>(dialog, "11180")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(dialog, "11181")->isChecked());
    EXPECT_TRUE(Child<QLabel>(dialog, "11217")->font().bold());
    // Blanks are cut first and the slash is added after, so "  /new/own  " ends as "/new/own/".
    // The other order would leave the blanks between the name and the slash.
    Child<QLineEdit>(dialog, "11149")->setText("  /new/own  ");
    Child<QCheckBox>(dialog, "11181")->setChecked(false);
    Child<QPushButton>(dialog, "1")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.m_folders.own, "/new/own/");
    EXPECT_EQ(dialog.m_folders.temp, "/h/tmp/");
    EXPECT_EQ(dialog.m_folders.common, "/srv/docs/");
    EXPECT_TRUE(dialog.m_bCopyOwn);
    EXPECT_FALSE(dialog.m_bCopyCommon);
    // The field shows the completed folder as well, so the text on screen and the value in
    // m_folders agree.
    EXPECT_EQ(Child<QLineEdit>(dialog, "11151")->text(), "/h/tmp/");
    dialog.show();
    EXPECT_EQ(testsupport::MnemonicProblems(dialog, {QStringLiteral("OK"), QStringLiteral("Mégse")}), QString());
}

// ---------------------------------------------------------------------------------------------
// CKvrFileDialog

namespace {

// A sheet that records what the dialog asks of it.
class RecordingSheet : public IKvrFileDialogSheet
{
public:
    explicit RecordingSheet(QStringList* log) : m_widget(new QLabel(QStringLiteral("sheet"))), m_log(log)
    {
        m_widget->setMinimumSize(200, 300);
    }
    // After Attach the label is a child of the dialog, and Qt deletes it together with its parent.
    // The QPointer turns null in that case; the label is deleted here just when it is still alive,
    // as when no dialog took it or the sheet goes first.
    ~RecordingSheet() override
    {
        if (m_widget)
            delete m_widget.data();
    }
    QWidget* Widget() override { return m_widget; }
    // setParent hides a widget, so it has to be shown again after it moves into the dialog.
    void Attach(QWidget* dialog) override
    {
        m_widget->setParent(dialog);
        m_widget->show();
    }
    // Logs the bare file name, so expectations don't depend on the temporary folder. It reports
    // success for whatever path it is given; how the dialog treats a failed read is tested with
    // the real sheet and a damaged file.
    bool ReadFromDocument(const QString& path) override
    {
        *m_log << "read " + QFileInfo(path).fileName();
        return true;
    }
    void Clear() override { *m_log << "clear"; }
    bool WriteToDocument(const QString& path) override
    {
        *m_log << "write " + QFileInfo(path).fileName();
        return true;
    }
    void SetApplyCallback(std::function<void()> apply) override { m_apply = std::move(apply); }
    // Public so that a test can call the dialog's apply action directly, without a button. It
    // calls back into the dialog and may be used just while that dialog lives.
    std::function<void()> m_apply;

private:
    QPointer<QLabel> m_widget;
    // Borrowed from the fixture, whose log outlives the dialogs and their sheets, as those are
    // local to the test bodies.
    QStringList* m_log;
};

// Adds to the base fixture a document folder "own" with a subfolder, a folder "other" outside it,
// and a sheet that logs calls. Tests that need the real sheet clear the factory themselves.
struct FileDialogFixture : DocDialogsFixture
{
    QStringList log;
    QString savedOwn;
    void SetUp() override
    {
        DocDialogsFixture::SetUp();
        savedOwn = theConfig.m_strUserDocumentsDir;
        theConfig.m_strUserDocumentsDir = folder.Path("own/");
        QDir().mkpath(folder.Path("own/sub"));
        QDir().mkpath(folder.Path("other"));
        // The factory is static and captures this fixture. TearDown has to clear it, or a dialog
        // made by a later test would call into a destroyed object.
        CKvrFileDialog::SetSheetFactory([this] { return std::make_unique<RecordingSheet>(&log); });
    }
    void TearDown() override
    {
        CKvrFileDialog::SetSheetFactory({});
        theConfig.m_strUserDocumentsDir = savedOwn;
        DocDialogsFixture::TearDown();
    }
};

} // namespace

TEST_F(FileDialogFixture, SelectionWarnsOutsideTheFolderOncePerDialogAndReadsMetadata)
{
    const QString outside = folder.Write("other/a.vyx", "x");
    const QString inside = folder.Write("own/sub/b.vyx", "x");
    const QString pdf = folder.Write("own/c.pdf", "x");
    {
        CKvrFileDialog dialog(true, "vyx", {}, "Quillon Fájlok (*.vyx)|*.vyx||");
        dialog.m_nFolderKind = 12010;
        // This dialog is not shown, so the test calls OnInitDone itself before it uses the sheet,
        // and passes selections straight to OnFileNameChange.
        dialog.OnInitDone();
        dialog.setDirectory(folder.Path("other"));
        QWidget* sheet = dialog.Sheet()->Widget();
        // Nothing to edit before a file is read.
        EXPECT_FALSE(sheet->isEnabled());
        // No: nothing is read, the sheet stays empty. Yes with the box ticked: read, and no
        // warning for the rest.
        services.ScriptAnswer({platform::IDNO, false});
        dialog.OnFileNameChange(outside);
        EXPECT_FALSE(sheet->isEnabled());
        // The second value of a scripted answer is the state of the box's check mark. Ticked, it
        // silences the folder warning for the rest of this dialog, which is why the next call has
        // no scripted answer.
        services.ScriptAnswer({platform::IDYES, true});
        dialog.OnFileNameChange(outside);
        EXPECT_TRUE(sheet->isEnabled());
        dialog.OnFileNameChange(outside);
        // A folder is passed over.
        dialog.OnFileNameChange(folder.Path("other"));
        EXPECT_EQ(Boxes(), (QStringList{"A kiválasztott dokumentum nincs a\n'Saját dokumentumok' könyvtárában!",
                                        "A kiválasztott dokumentum nincs a\n'Saját dokumentumok' könyvtárában!"}));
        // "clear" comes from the first answer, No. The two reads are the Yes and the repeated
        // selection, which is read again without a question. The folder selected last adds nothing
        // and also leaves a.vyx as the target of Apply.
        EXPECT_EQ(log, (QStringList{"clear", "read a.vyx", "read a.vyx"}));
        // The sheet's apply writes into the document shown.
        static_cast<RecordingSheet*>(dialog.Sheet())->m_apply();
        EXPECT_EQ(log.last(), "write a.vyx");
    }
    // Apply after a second file outside the folder: "Nem" empties the sheet and nothing is
    // written (the file named is not the one whose values were shown), also after a folder or
    // an empty selection; "Igen" writes exactly the file read.
    const QString m1 = folder.Write("other/m1.vyx", "x");
    const QString m2 = folder.Write("other/m2.vyx", "x");
    // Each row gives the answer for the second file, the selections that follow, and the log and
    // sheet state expected after Apply. An empty QString stands for an empty selection. The
    // missing "write" in the first two rows is the point: after No there is no target, and later
    // selections don't bring the first file back.
    const struct
    {
        const char* name;
        int second;
        QStringList after; // selections after the second file
        QStringList log;
        bool enabled;
    } rows[] = {
        {"Nem", platform::IDNO, {}, {"read m1.vyx", "clear"}, false},
        {"Nem, then a folder and nothing", platform::IDNO, {folder.Path("other"), QString()},
         {"read m1.vyx", "clear"}, false},
        {"Igen", platform::IDYES, {}, {"read m1.vyx", "read m2.vyx", "write m2.vyx"}, true},
    };
    for (const auto& row : rows) {
        log.clear();
        CKvrFileDialog dialog(true, "vyx", {}, {});
        dialog.m_nFolderKind = 12010;
        dialog.OnInitDone();
        dialog.setDirectory(folder.Path("other"));
        // The check mark stays off here, so the second file raises the question again and its
        // answer takes effect.
        services.ScriptAnswer({platform::IDYES, false});
        dialog.OnFileNameChange(m1);
        services.ScriptAnswer({row.second, false});
        dialog.OnFileNameChange(m2);
        for (const QString& selected : row.after)
            dialog.OnFileNameChange(selected);
        static_cast<RecordingSheet*>(dialog.Sheet())->m_apply();
        EXPECT_EQ(log, row.log) << row.name;
        EXPECT_EQ(dialog.Sheet()->Widget()->isEnabled(), row.enabled) << row.name;
    }
    // A new dialog asks again; a subfolder of the document folder raises no warning; a file
    // without metadata gets the notice and is still read.
    services.ClearMessageBoxes();
    log.clear();
    CKvrFileDialog dialog(true, "vyx", {}, {});
    dialog.m_nFolderKind = 12010;
    dialog.OnInitDone();
    // The directory is moved along with each selection, as it would be when browsing. Neither
    // b.vyx in the subfolder nor c.pdf in the document folder itself raises the folder warning;
    // the PDF raises the notice about missing metadata, and the file in "other" raises the
    // warning.
    dialog.setDirectory(folder.Path("own/sub"));
    dialog.OnFileNameChange(inside);
    dialog.setDirectory(folder.Path("own"));
    dialog.OnFileNameChange(pdf);
    dialog.setDirectory(folder.Path("other"));
    services.ScriptAnswer({platform::IDNO, false});
    dialog.OnFileNameChange(outside);
    EXPECT_EQ(Boxes(), (QStringList{"A kiválasztott dokumentum nem rendelkezik metaadatokkal!",
                                    "A kiválasztott dokumentum nincs a\n'Saját dokumentumok' könyvtárában!"}));
    EXPECT_EQ(log, (QStringList{"read b.vyx", "read c.pdf", "clear"}));
}

TEST_F(FileDialogFixture, MetadataModeNeverClosesWithAFile)
{
    const QString doc = folder.Write("own/a.vyx", "x");
    CKvrFileDialog dialog(true, "vyx", {}, {});
    dialog.m_bMetaDataMode = true;
    dialog.setDirectory(folder.Path("own"));
    // A child widget counts as visible just when its window is shown, so without this the check
    // that the accept button is hidden would prove nothing.
    dialog.show();
    ASSERT_NE(dialog.findChild<QWidget*>("MetaPropSheet"), nullptr);
    auto* box = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    // The buttons are found by role rather than by text, since the dialog changes the text: the
    // accepting button is hidden and the rejecting one reads "Kilépés".
    for (QAbstractButton* b : box->buttons()) {
        if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) {
            EXPECT_FALSE(b->isVisible());
        } else if (box->buttonRole(b) == QDialogButtonBox::RejectRole) {
            EXPECT_EQ(b->text(), "Kilépés");
        }
    }
    // Even with an existing file selected, accept() leaves the dialog open; reject() is the way
    // out in this mode.
    dialog.selectFile(doc);
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
}

// ---------------------------------------------------------------------------------------------
// CMetaFindDlg

TEST(MetaFindDlg, FindFilesByNameFilterAndMatcher)
{
    CTempFolder dir;
    dir.Write("Szerzodes.vyx", "x");
    QDir().mkpath(dir.Path("b"));
    dir.Write("b/kft_alapito.vyx", "x");
    dir.Write("b/Ugyfel.vyx", "x");
    dir.Write("a.txt", "x");
    const QString root = dir.Path(QString());
    // A file is listed when its name matches the filter or the matcher accepts it. An empty filter
    // matches no name, "*" matches them all, and other text is searched in the name without its
    // extension, regardless of case. Results are relative to the root, in code-point order, so
    // capitals come first: "b/Ugyfel.vyx" before "b/kft_alapito.vyx".
    struct Case
    {
        const char* label;
        QString filter;
        bool metaAll;
        QStringList expected;
    } cases[] = {
        {"nothing", "", false, {}},
        {"star", "*", false, {"Szerzodes.vyx", "a.txt", "b/Ugyfel.vyx", "b/kft_alapito.vyx"}},
        {"part, any case", "SZERZ", false, {"Szerzodes.vyx"}},
        {"extension not searched", "vyx", false, {}},
        {"matcher only", "", true, {"Szerzodes.vyx", "a.txt", "b/Ugyfel.vyx", "b/kft_alapito.vyx"}},
        {"both once", "a", true, {"Szerzodes.vyx", "a.txt", "b/Ugyfel.vyx", "b/kft_alapito.vyx"}},
    };
    for (const Case& c : cases) {
        // The matcher stands in for the metadata search and gives the same answer for each path.
        // With filter "a" and a matcher that accepts all, a.txt qualifies on both counts and still
        // appears once.
        const QStringList found
            = CMetaFindDlg::FindFiles(root, c.filter, [&](const QString&) { return c.metaAll; });
        EXPECT_EQ(found, c.expected) << c.label;
    }
}

TEST(MetaFindDlg, RowsMatchCriteriaAsLowerCaseSubstrings)
{
    using Rows = std::vector<std::pair<QString, QString>>;
    // Both sides are lowered before they are compared: "SZERZ" becomes "szerz" and is found in
    // "szerződés", and "KOVÁCS Éva" contains "kovács", which needs Unicode lowering for the
    // accented letter. A row with no criterion is ignored, and so is a criterion with no row, so a
    // document without rows matches.
    const std::map<QString, QString> criteria{{"Ügyfél neve", "kovács"}, {"Irat típusa", "SZERZ"}};
    struct Case
    {
        const char* label;
        Rows rows;
        bool match;
    } cases[] = {
        {"no rows", {}, true},
        {"both hold", {{"Ügyfél neve", "KOVÁCS Éva"}, {"Irat típusa", "szerződés"}}, true},
        {"one fails", {{"Ügyfél neve", "Kovács"}, {"Irat típusa", "levél"}}, false},
        {"rows without criteria ignored", {{"Irat dátuma", "2020"}, {"Ügyfél neve", "ifj. kovács"}}, true},
        {"accented capital", {{"Ügyfél neve", "KOVÁCS"}}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMetaFindDlg::RowsMatch(c.rows, criteria), c.match) << c.label;
}

TEST_F(DocDialogsFixture, MetaFindWithNothingToSearchSaysSo)
{
    const QString saved = theConfig.m_strUserDocumentsDir;
    theConfig.m_strUserDocumentsDir = folder.Path("own/");
    QDir().mkpath(folder.Path("own"));
    // The folder does hold a file, so the message that nothing was found comes from the empty
    // filter and criteria, not from an empty folder.
    folder.Write("own/a.vyx", "x");
    {
        CMetaFindDlg dialog(12010);
        dialog.OnInitDialog();
        EXPECT_EQ(Child<QLabel>(dialog, "11163")->text(), "Talált fájlok - Saját dokumentumok");
        Child<QPushButton>(dialog, "11047")->click();
        EXPECT_EQ(Boxes(), QStringList{"Nincs a feltételeknek megfelelő fájl a 'Saját dokumentumok' könyvtárában!"});
        EXPECT_FALSE(Child<QPushButton>(dialog, "11130")->isEnabled());

        // "*" lists the file; choosing it enables "Megnyit", which opens it with the kind as origin.
        Child<QLineEdit>(dialog, "11158")->setText("*");
        Child<QPushButton>(dialog, "11047")->click();
        auto* list = Child<QListWidget>(dialog, "11160");
        ASSERT_EQ(list->count(), 1);
        list->setCurrentRow(0);
        EXPECT_TRUE(Child<QPushButton>(dialog, "11130")->isEnabled());
        QString opened, title;
        int origin = 0;
        // Captures what the dialog hands over in place of opening a document: the full path, the
        // file name without its extension as the title, and the folder kind the dialog was created
        // with.
        dialog.SetOpener([&](const QString& p, const QString& t, int o) {
            opened = p;
            title = t;
            origin = o;
        });
        Child<QPushButton>(dialog, "11130")->click();
        EXPECT_EQ(opened, folder.Path("own/a.vyx"));
        EXPECT_EQ(title, "a");
        EXPECT_EQ(origin, 12010);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    theConfig.m_strUserDocumentsDir = saved;
}

namespace {

// A document container with the metadata entry (none when meta is null).
QString MetaDocument(const CTempFolder& dir, const QString& name, const char* meta)
{
    // The container is written with the same password that MetaEntry sets for reading; the two
    // have to stay in step. The meta text goes between the MetaDatas tags as it is, so callers
    // supply well-formed elements with their own line breaks and indentation.
    CZipWriter writer(platform::ContainerObfuscation());
    writer.Add(QStringLiteral("doc.xml"), "<Document/>");
    if (meta)
        writer.Add(QStringLiteral("Meta.data"),
                   QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<MetaDatas>") + meta + "\r\n</MetaDatas>\r\n");
    return dir.Write(name, writer.Finish());
}

} // namespace

// The search over real documents: the known names as criteria, the values matched as lower-case
// substrings, only ".vyx" files read, a document without items matching, an unreadable one
// reported and not matching; a click shows a document's values in the grid.
TEST_F(DocDialogsFixture, MetaFindMatchesDocumentsByTheirMetadata)
{
    const QString db = folder.Path("common.db");
    {
        sql::Database common;
        common.open(db);
        CMetaTypeDefinitionTbl defs(common.getHandle());
        ASSERT_TRUE(defs.CheckTable(common)); // "Irat dátuma", "Irat típusa", "Ügyfél neve"
    }
    const QString saved = theConfig.m_strCommonDocumentsDir;
    theConfig.m_strCommonDocumentsDir = folder.Path("common/");
    QDir().mkpath(folder.Path("common/sub"));
    // Each file tests one rule: a matching value, a value that fails in a subfolder, a document
    // with no metadata entry, a matching value behind the wrong extension, and a file that is no
    // container.
    MetaDocument(folder, "common/kovacs.vyx", "\r\n <Meta Name=\"Ügyfél neve\">KOVÁCS Éva</Meta>");
    MetaDocument(folder, "common/sub/nagy.vyx", "\r\n <Meta Name=\"Ügyfél neve\">Nagy Noémi</Meta>");
    MetaDocument(folder, "common/ures.vyx", nullptr);
    MetaDocument(folder, "common/kovacs.vyx2", "\r\n <Meta Name=\"Ügyfél neve\">Kovács</Meta>");
    folder.Write("common/hibas.vyx", "not a container");
    {
        CMetaFindDlg dialog(12009, nullptr, db);
        dialog.OnInitDialog();
        auto* grid = Child<CMFCPropertyGridCtrlX>(dialog, "11137");
        ASSERT_EQ(grid->GetPropertyCount(), 3);
        EXPECT_FALSE(grid->GetProperty(2)->IsEnabled());
        // The check box switches the criteria on; the grid's properties are disabled until then,
        // and a value is entered just after that.
        Child<QCheckBox>(dialog, "11159")->setChecked(true);
        EXPECT_TRUE(grid->GetProperty(2)->IsEnabled());
        ASSERT_EQ(grid->GetProperty(2)->GetName(), "Ügyfél neve");
        grid->GetProperty(2)->SetValue(QStringLiteral("kovács"));
        Child<QPushButton>(dialog, "11047")->click();
        auto* list = Child<QListWidget>(dialog, "11160");
        QStringList listed;
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        // "kovács" is found in "KOVÁCS Éva", and ures.vyx passes because it has no rows that could
        // fail. nagy.vyx fails on its value, kovacs.vyx2 is not read, and hibas.vyx gives the one
        // error box without ending the search.
        EXPECT_EQ(listed, (QStringList{"kovacs.vyx", "ures.vyx"}));
        EXPECT_EQ(Boxes(), QStringList{"Fájl megnyitási hiba"});

        // A click shows the document's values; the next search takes them.
        list->setCurrentRow(0);
        dialog.OnListClick();
        ASSERT_EQ(grid->GetPropertyCount(), 3);
        EXPECT_EQ(grid->GetProperty(2)->GetValue().toString(), "KOVÁCS Éva");
        EXPECT_TRUE(grid->GetProperty(2)->IsEnabled());
    }
    theConfig.m_strCommonDocumentsDir = saved;
}

namespace {

// The "Meta.data" entry of a document container; empty when it has none.
QByteArray MetaEntry(const QString& path)
{
    CZipArchive archive;
    // The password has to be set before an entry is extracted. An archive that can't be opened
    // gives an empty result, the same as one without the entry.
    archive.SetPassword(platform::ContainerObfuscation());
    QByteArray entry;
    if (archive.OpenFile(path)) {
        const int index = archive.FindFile(QStringLiteral("Meta.data"));
        if (index >= 0)
            archive.ExtractToMemory(index, entry);
    }
    return entry;
}

// Clicks the file's row in the dialog's file list, as the user chooses a file there.
bool ClickFileInList(QFileDialog& dialog, const QString& name)
{
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view)
        return false;
    QModelIndex found;
    // Qt's file system model fills its rows in the background, so the file may not be listed yet
    // when the dialog appears. The rows under the view's root are searched again while events run,
    // until the name turns up or the helper gives up.
    testsupport::ProcessEventsUntil([&] {
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
            const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
            if (index.data().toString() == name)
                found = index;
        }
        return found.isValid();
    });
    if (!found.isValid())
        return false;
    // A row scrolled out of sight has its rectangle outside the viewport, and the click would miss
    // it. The click goes to the viewport because that is the widget which receives an item view's
    // mouse events.
    view->scrollTo(found);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(found).center());
    QCoreApplication::processEvents();
    return true;
}

} // namespace

// The metadata dialog with its real sheet over real documents outside the document folder: Apply
// writes what the sheet shows into the file it was read from. After "Nem" the sheet is empty and
// disabled, and neither file changes; values typed for one file and not applied never reach the
// next file read.
TEST_F(FileDialogFixture, ApplyWritesOnlyTheDocumentWhoseValuesTheSheetShows)
{
    const QString savedDb = theConfig.m_strCommonDbFile;
    // Restores the global setting on each way out of the test, also when an ASSERT returns early.
    const auto restore = qScopeGuard([savedDb] { theConfig.m_strCommonDbFile = savedDb; });
    theConfig.m_strCommonDbFile = folder.Path("common.db");
    {
        sql::Database common;
        common.open(theConfig.m_strCommonDbFile);
        CMetaTypeDefinitionTbl defs(common.getHandle());
        ASSERT_TRUE(defs.CheckTable(common)); // "Irat dátuma", "Irat típusa", "Ügyfél neve"
    }
    // An empty factory makes the dialog build its real sheet in place of the recording one the
    // fixture installed.
    CKvrFileDialog::SetSheetFactory({});
    const QString m1 = MetaDocument(folder, "other/m1.vyx", "\r\n <Meta Name=\"Ügyfél neve\">Elso Kft</Meta>");
    const QString m2 = MetaDocument(folder, "other/m2.vyx", "\r\n <Meta Name=\"Ügyfél neve\">Masodik Bt</Meta>");
    // The complete file contents are kept, so a rewrite that left the values alone but changed
    // other bytes would show up as well.
    const QByteArray m1Before = testsupport::ReadAll(m1);
    const QByteArray m2Before = testsupport::ReadAll(m2);

    CKvrFileDialog dialog(true, "vyx", {}, {});
    dialog.m_bMetaDataMode = true;
    dialog.m_nFolderKind = 12010;
    dialog.setDirectory(folder.Path("other"));
    dialog.show();
    auto* sheet = dialog.findChild<CMetaPropSheet*>("MetaPropSheet");
    ASSERT_NE(sheet, nullptr);
    CMFCPropertyGridCtrlX& grid = sheet->ValuesPage()->Grid();
    // Reads the third property, the client's name. "?" means that the grid has fewer than three
    // properties, which keeps a missing row apart from an empty value.
    const auto client = [&] {
        return grid.GetPropertyCount() > 2 ? grid.GetProperty(2)->GetValue().toString() : QStringLiteral("?");
    };
    // The ASSERTs in here leave the lambda, not the test. Committing the text through the grid
    // stands for a finished edit, so what follows sees a typed value that has not been applied.
    const auto type = [&](const QString& text) {
        ASSERT_EQ(grid.GetProperty(2)->GetName(), "Ügyfél neve");
        ASSERT_TRUE(grid.CommitText(grid.GetProperty(2), text));
        QCoreApplication::processEvents();
    };
    // Events are run after the click so that work it queued is finished before the caller reads
    // the files.
    const auto apply = [&] {
        sheet->ApplyButton()->click();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    EXPECT_FALSE(sheet->isEnabled());

    // "Igen" on m1, a value typed, "Nem" on m2: the sheet is emptied and disabled, its Apply
    // writes nothing.
    services.ScriptAnswer({platform::IDYES, false});
    ASSERT_TRUE(ClickFileInList(dialog, "m1.vyx"));
    EXPECT_EQ(client(), "Elso Kft");
    EXPECT_TRUE(sheet->isEnabled());
    type("Harmadik Kft");
    services.ScriptAnswer({platform::IDNO, false});
    ASSERT_TRUE(ClickFileInList(dialog, "m2.vyx"));
    // An empty current path means that Apply has no file to write to. The disabled sheet is the
    // second barrier, since click() on a disabled button does nothing.
    EXPECT_EQ(dialog.CurrentPath(), QString());
    EXPECT_EQ(client(), QString());
    EXPECT_FALSE(sheet->isEnabled());
    apply();
    EXPECT_EQ(testsupport::ReadAll(m1), m1Before);
    EXPECT_EQ(testsupport::ReadAll(m2), m2Before);

    // "Igen" on m1, a value typed and not applied, "Igen" on m2: m2's own values; Apply writes
    // them into m2 alone.
    services.ScriptAnswer({platform::IDYES, false});
    ASSERT_TRUE(ClickFileInList(dialog, "m1.vyx"));
    // m1 was read again from disk, so the value typed in the first round is gone. It is typed once
    // more and left unapplied, to see whether it survives the change to m2.
    EXPECT_EQ(client(), "Elso Kft");
    type("Harmadik Kft");
    services.ScriptAnswer({platform::IDYES, false});
    ASSERT_TRUE(ClickFileInList(dialog, "m2.vyx"));
    EXPECT_EQ(client(), "Masodik Bt");
    EXPECT_TRUE(sheet->isEnabled());
    type("Negyedik Kft");
    apply();
    EXPECT_EQ(testsupport::ReadAll(m1), m1Before);
    // Just the value typed while m2 was shown may reach m2. "Harmadik" was typed over m1's values,
    // and finding it here would mean that an unapplied edit had moved on to the next file.
    EXPECT_TRUE(MetaEntry(m2).contains("<Meta Name=\"Ügyfél neve\">Negyedik Kft</Meta>")) << MetaEntry(m2).constData();
    EXPECT_FALSE(MetaEntry(m2).contains("Harmadik")) << MetaEntry(m2).constData();
    // Four clicks, each answered with the check mark off, give four warnings.
    EXPECT_EQ(Boxes(), (QStringList(4, "A kiválasztott dokumentum nincs a\n'Saját dokumentumok' könyvtárában!")));
}

// A file chosen by typing its name into the name field (and Return) instead of a click: the
// sheet must not go on showing the file read before while the dialog names another one, and
// Apply must not write the file read before under the name typed.
TEST_F(FileDialogFixture, FileNameTypedInTheNameFieldIsNotLeftShowingTheFileReadBefore)
{
    const QString savedDb = theConfig.m_strCommonDbFile;
    const auto restore = qScopeGuard([savedDb] { theConfig.m_strCommonDbFile = savedDb; });
    theConfig.m_strCommonDbFile = folder.Path("common.db");
    {
        sql::Database common;
        common.open(theConfig.m_strCommonDbFile);
        CMetaTypeDefinitionTbl defs(common.getHandle());
        ASSERT_TRUE(defs.CheckTable(common));
    }
    CKvrFileDialog::SetSheetFactory({});

    const struct
    {
        const char* name;
        bool pressReturn;
    } rows[] = {{"typed", false}, {"typed and Return", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Both documents are written anew in each round, because Apply may have changed m2 in the
        // round before.
        const QString m1 = MetaDocument(folder, "other/m1.vyx", "\r\n <Meta Name=\"Ügyfél neve\">Elso Kft</Meta>");
        MetaDocument(folder, "other/m2.vyx", "\r\n <Meta Name=\"Ügyfél neve\">Masodik Bt</Meta>");
        CKvrFileDialog dialog(true, "vyx", {}, {});
        dialog.m_bMetaDataMode = true;
        dialog.m_nFolderKind = 12010;
        dialog.setDirectory(folder.Path("other"));
        dialog.show();
        QCoreApplication::processEvents();
        auto* sheet = dialog.findChild<CMetaPropSheet*>("MetaPropSheet");
        ASSERT_NE(sheet, nullptr);
        CMFCPropertyGridCtrlX& grid = sheet->ValuesPage()->Grid();
        const auto client = [&] {
            return grid.GetPropertyCount() > 2 ? grid.GetProperty(2)->GetValue().toString() : QStringLiteral("?");
        };
        // With the check mark set, the typed name raises no second folder warning, so no further
        // answer has to be scripted.
        services.ScriptAnswer({platform::IDYES, true});
        ASSERT_TRUE(ClickFileInList(dialog, "m1.vyx"));
        ASSERT_EQ(client(), "Elso Kft");
        // This is the object name Qt gives the name field in its own, non-native file dialog.
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        // Selecting the old text first makes the typed name replace m1.vyx instead of being added
        // to it.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("m2.vyx"));
        if (row.pressReturn)
            QTest::keyClick(edit, Qt::Key_Return);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // Confirms that the field still names m2.vyx after the events have run; otherwise the
        // comparison below would judge the wrong state.
        ASSERT_EQ(edit->text(), "m2.vyx");
        // Either m2's values are shown, or nothing (and nothing to apply).
        const bool showsM2 = client() == "Masodik Bt" && dialog.CurrentPath().endsWith("m2.vyx");
        const bool showsNothing = !sheet->isEnabled() && dialog.CurrentPath().isEmpty();
        EXPECT_TRUE(showsM2 || showsNothing)
            << "name field: " << edit->text().toStdString() << ", sheet shows: " << client().toStdString()
            << ", Apply writes: " << dialog.CurrentPath().toStdString();
        // With the sheet disabled there is nothing to apply and this step is passed over. The
        // check on m1 below holds for both outcomes.
        if (sheet->isEnabled()) {
            ASSERT_TRUE(grid.CommitText(grid.GetProperty(2), QStringLiteral("Harmadik Kft")));
            QCoreApplication::processEvents();
            sheet->ApplyButton()->click();
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
        EXPECT_FALSE(MetaEntry(m1).contains("Harmadik"))
            << "m1.vyx written while the name field names m2.vyx: " << MetaEntry(m1).constData();
    }
}

// A name only the first file holds (one the installation lacks) belongs to that file: after
// "Nem" on a second file and "Igen" on a third, Apply writes the third file with its own names,
// not with the first file's extra name.
TEST_F(FileDialogFixture, ApplyAfterAFileWithAnUnknownNameWritesOnlyTheNamesOfTheFileShown)
{
    const QString savedDb = theConfig.m_strCommonDbFile;
    const auto restore = qScopeGuard([savedDb] { theConfig.m_strCommonDbFile = savedDb; });
    CKvrFileDialog::SetSheetFactory({});
    const struct
    {
        const char* name;
        bool nemBetween;
    } rows[] = {{"Igen, Nem, Igen", true}, {"Igen, Igen", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The row's distance from the start of the array is its index, which gives common0.db and
        // common1.db. With a database of its own, a round can't see a name that the other one
        // stored.
        theConfig.m_strCommonDbFile = folder.Path(QStringLiteral("common%1.db").arg(int(&row - rows)));
        {
            sql::Database common;
            common.open(theConfig.m_strCommonDbFile);
            CMetaTypeDefinitionTbl defs(common.getHandle());
            ASSERT_TRUE(defs.CheckTable(common));
        }
        // The second name is not among those CheckTable creates, so the grid can get it from this
        // file alone. u2 and u3 carry just the known client name.
        MetaDocument(folder, "other/u1.vyx",
                     "\r\n <Meta Name=\"Ügyfél neve\">Elso Kft</Meta>\r\n <Meta Name=\"Csak az elsoben\">titok</Meta>");
        MetaDocument(folder, "other/u2.vyx", "\r\n <Meta Name=\"Ügyfél neve\">Masodik Bt</Meta>");
        const QString u3 = MetaDocument(folder, "other/u3.vyx", "\r\n <Meta Name=\"Ügyfél neve\">Harmadik Bt</Meta>");

        CKvrFileDialog dialog(true, "vyx", {}, {});
        dialog.m_bMetaDataMode = true;
        dialog.m_nFolderKind = 12010;
        dialog.setDirectory(folder.Path("other"));
        dialog.show();
        auto* sheet = dialog.findChild<CMetaPropSheet*>("MetaPropSheet");
        ASSERT_NE(sheet, nullptr);
        services.ScriptAnswer({platform::IDYES, false});
        ASSERT_TRUE(ClickFileInList(dialog, "u1.vyx"));
        if (row.nemBetween) {
            services.ScriptAnswer({platform::IDNO, false});
            ASSERT_TRUE(ClickFileInList(dialog, "u2.vyx"));
        }
        services.ScriptAnswer({platform::IDYES, false});
        ASSERT_TRUE(ClickFileInList(dialog, "u3.vyx"));
        CMFCPropertyGridCtrlX& grid = sheet->ValuesPage()->Grid();
        QStringList shown;
        for (int i = 0; i < grid.GetPropertyCount(); ++i)
            shown << grid.GetProperty(i)->GetName();
        EXPECT_FALSE(shown.contains("Csak az elsoben")) << shown.join(" | ").toStdString();
        // The property is found by its name and not by position, so an extra row in the grid would
        // not send the text to the wrong one.
        for (int i = 0; i < grid.GetPropertyCount(); ++i) {
            if (grid.GetProperty(i)->GetName() == "Ügyfél neve") {
                ASSERT_TRUE(grid.CommitText(grid.GetProperty(i), QStringLiteral("Negyedik Kft")));
            }
        }
        QCoreApplication::processEvents();
        sheet->ApplyButton()->click();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(MetaEntry(u3).contains("Negyedik Kft")) << MetaEntry(u3).constData();
        EXPECT_FALSE(MetaEntry(u3).contains("Csak az elsoben")) << MetaEntry(u3).constData();
        // Opened again after Apply to look at what is stored. The name from u1 must not have been
        // added to the installation's own list either, since it would then turn up for other
        // documents.
        sql::Database common;
        common.open(theConfig.m_strCommonDbFile);
        sql::RecordSet rs(common.getHandle(), sql::FieldList{sql::Field(QStringLiteral("MetaTypeName"), sql::ftText)});
        rs.query(QStringLiteral("select \"MetaTypeName\" from \"MetaTypeDescription\""));
        QStringList names;
        // The field list has a single column, so value 0 of each record is the type name.
        for (int i = 0; i < rs.count(); ++i)
            names << rs.getRecord(i)->getValue(0)->asString();
        EXPECT_FALSE(names.contains("Csak az elsoben")) << "installation's names: " << names.join(" | ").toStdString();
    }
}

// A file that cannot be read as a document (damaged): nothing was read, so the sheet is left as
// after "Nem" — empty and disabled, with no file for Apply.
TEST_F(FileDialogFixture, DamagedFileLeavesTheSheetEmptyAndDisabled)
{
    const QString savedDb = theConfig.m_strCommonDbFile;
    const auto restore = qScopeGuard([savedDb] { theConfig.m_strCommonDbFile = savedDb; });
    theConfig.m_strCommonDbFile = folder.Path("common.db");
    {
        sql::Database common;
        common.open(theConfig.m_strCommonDbFile);
        CMetaTypeDefinitionTbl defs(common.getHandle());
        ASSERT_TRUE(defs.CheckTable(common));
    }
    CKvrFileDialog::SetSheetFactory({});
    MetaDocument(folder, "other/d1.vyx", "\r\n <Meta Name=\"Ügyfél neve\">Elso Kft</Meta>");
    const QString damaged = folder.Write("other/d2.vyx", "not a container");
    CKvrFileDialog dialog(true, "vyx", {}, {});
    dialog.m_bMetaDataMode = true;
    dialog.m_nFolderKind = 12010;
    dialog.setDirectory(folder.Path("other"));
    dialog.show();
    auto* sheet = dialog.findChild<CMetaPropSheet*>("MetaPropSheet");
    ASSERT_NE(sheet, nullptr);
    // The check mark silences the folder warning after the first file, so the box raised for
    // d2.vyx is a different one. That makes the two boxes expected at the end: one warning for
    // d1.vyx and one for the file that can't be read.
    services.ScriptAnswer({platform::IDYES, true});
    ASSERT_TRUE(ClickFileInList(dialog, "d1.vyx"));
    ASSERT_TRUE(ClickFileInList(dialog, "d2.vyx"));
    EXPECT_FALSE(sheet->isEnabled());
    EXPECT_EQ(dialog.CurrentPath(), QString());
    // What a user typing there and pressing Alkalmaz meets.
    if (sheet->isEnabled()) {
        CMFCPropertyGridCtrlX& grid = sheet->ValuesPage()->Grid();
        ASSERT_GT(grid.GetPropertyCount(), 2);
        ASSERT_TRUE(grid.CommitText(grid.GetProperty(2), QStringLiteral("Harmadik Kft")));
        QCoreApplication::processEvents();
        sheet->ApplyButton()->click();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Compares the whole content, so the damaged file has to come through byte for byte, whether
    // or not the step above was run.
    EXPECT_EQ(testsupport::ReadAll(damaged), QByteArray("not a container"));
    EXPECT_EQ(Boxes().size(), 2) << Boxes().join(" | ").toStdString();
}
