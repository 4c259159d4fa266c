// The copy dialog of the older document program's documents, offscreen over a "filled.db" made
// here: the databases found, the tree, the copy with folders and metadata, the unsafe names and
// targets, broken databases, and the modeless dialog of the first-time conversion.

#include "app/CCopyFromFenrowDlg.h"
#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"
#include "config/CConfig.h"
#include "config/CMetaHandler.h"
#include "config/KvrCommonTable.h"
#include "config/SqlWrapper.h"
#include "platform/ContainerKey.h"
#include "platform/HeadlessAppServices.h"
#include "platform/ZipArchive.h"
#include "tests/support/DialogLook.h"
#include "tests/support/TestSupport.h"
#include "tests/widgets/TaskDialogDriver.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using testsupport::CTempFolder;
using testsupport::ReadAll;

namespace {

// One row of "Tree" with its file and fields (no file name: a folder).
struct FenrowRow
{
    int id;
    int parent;
    QString label;
    QString file;
    std::vector<std::pair<QString, QString>> fields = {};
};

struct FenrowCopyFixture : ::testing::Test
{
    CTempFolder folder;
    platform::CHeadlessAppServices services{folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* previous = nullptr;
    QString savedOwn, savedCommon;

    void SetUp() override
    {
        previous = platform::SetAppServices(&services);
        savedOwn = theConfig.m_strUserDocumentsDir;
        savedCommon = theConfig.m_strCommonDocumentsDir;
        QDir().mkpath(folder.Path("own"));
        QDir().mkpath(folder.Path("common"));
        QDir().mkpath(folder.Path("outside"));
        theConfig.m_strUserDocumentsDir = folder.Path("own/");
        theConfig.m_strCommonDocumentsDir = folder.Path("common/");
        sql::Database common;
        common.open(CommonDb());
        CMetaTypeDefinitionTbl defs(common.getHandle());
        ASSERT_TRUE(defs.CheckTable(common)); // "Irat dátuma", "Irat típusa", "Ügyfél neve"
    }
    void TearDown() override
    {
        theConfig.m_strUserDocumentsDir = savedOwn;
        theConfig.m_strCommonDocumentsDir = savedCommon;
        platform::SetAppServices(previous);
    }

    QString CommonDb() const { return folder.Path("common.db"); }

    // A form container with one entry (and the metadata entry when given).
    static QByteArray Container(const QByteArray& meta = {})
    {
        CZipWriter writer(platform::ContainerObfuscation());
        writer.Add(QStringLiteral("doc.xml"), "<Document/>");
        if (!meta.isEmpty())
            writer.Add(QStringLiteral("Meta.data"), meta);
        return writer.Finish();
    }

    // The older program's database in the folder (relative), with "docs/filled" and the files
    // the rows name (bytes by extension); the database's path.
    QString MakeFilledDb(const QString& where, const std::vector<FenrowRow>& rows)
    {
        QDir().mkpath(folder.Path(where + "/docs/filled"));
        const QString path = folder.Path(where + "/filled.db");
        sql::Database db;
        db.open(path);
        sql::RecordSet q(db.getHandle());
        q.query("create table Tree (TreeID integer, ParentID integer, Label text);"
                "create table File (ID integer, Filename text);"
                "create table Fields (ID integer, Name text, Value text);");
        for (const FenrowRow& r : rows) {
            q.query("insert into Tree values (?, ?, ?)",
                    {sql::Param::Integer(r.id), sql::Param::Integer(r.parent), sql::Param::Text(r.label)});
            if (!r.file.isEmpty()) {
                q.query("insert into File values (?, ?)", {sql::Param::Integer(r.id), sql::Param::Text(r.file)});
                if (!r.file.contains(u'/') && !r.file.contains(u'\\') && !r.file.startsWith(u'.'))
                    folder.Write(where + "/docs/filled/" + r.file,
                                 r.file.contains(".vyx") ? Container() : ("bytes of " + r.file).toUtf8());
            }
            for (const auto& [name, value] : r.fields)
                q.query("insert into Fields values (?, ?, ?)",
                        {sql::Param::Integer(r.id), sql::Param::Text(name), sql::Param::Text(value)});
        }
        return path;
    }

    // A modal-mode dialog searching the folder, initialised (not shown).
    std::unique_ptr<CCopyFromFenrowDlg> MakeDialog(const QString& root)
    {
        auto dialog = std::make_unique<CCopyFromFenrowDlg>(false);
        dialog->m_bModal = true;
        dialog->m_strSearchRoot = folder.Path(root) + "/";
        dialog->m_strCommonDb = CommonDb();
        dialog->OnInitDialog();
        return dialog;
    }

    static QTreeWidget* Tree(QWidget& dialog) { return dialog.findChild<QTreeWidget*>("11183"); }
    static QPushButton* Button(QWidget& dialog, const char* id) { return dialog.findChild<QPushButton*>(id); }

    // The tree's labels in document order, each indented by its depth.
    static QStringList Labels(QTreeWidget* tree)
    {
        QStringList out;
        std::vector<std::pair<QTreeWidgetItem*, int>> stack;
        for (int i = tree->topLevelItemCount() - 1; i >= 0; --i)
            stack.emplace_back(tree->topLevelItem(i), 0);
        while (!stack.empty()) {
            auto [item, depth] = stack.back();
            stack.pop_back();
            out << QString(depth, u' ') + item->text(0);
            for (int i = item->childCount() - 1; i >= 0; --i)
                stack.emplace_back(item->child(i), depth + 1);
        }
        return out;
    }

    QStringList Boxes() const
    {
        QStringList out;
        for (const auto& box : services.MessageBoxes())
            out << box.mainInstruction;
        return out;
    }

    // The metadata names of the common database with their positions, in _ID order.
    QStringList MetaNames() const
    {
        sql::Database common;
        common.open(CommonDb());
        CMetaTypeDefinitionTbl defs(common.getHandle());
        defs.open({}, sql::Order::By("_ID"));
        QStringList out;
        for (int i = 0; i < defs.recordCount(); ++i) {
            defs.getRecord(i);
            out << QStringLiteral("%1@%2").arg(defs.m_MetaTypeName).arg(defs.m_Position);
        }
        return out;
    }

    // The "Meta.data" entry of a container; empty when it has none.
    static QByteArray MetaEntry(const QString& path)
    {
        CZipArchive zip;
        if (!zip.OpenFile(path))
            return "no container";
        zip.SetPassword(platform::ContainerObfuscation());
        const int index = zip.FindFile(QStringLiteral("Meta.data"));
        if (index < 0)
            return {};
        QByteArray out;
        zip.ExtractToMemory(index, out);
        return out;
    }

    // Every file below the folder, relative, sorted.
    QStringList FilesBelow(const QString& relative) const
    {
        QStringList out;
        const QString root = folder.Path(relative);
        std::vector<QString> stack{root};
        while (!stack.empty()) {
            const QString dir = stack.back();
            stack.pop_back();
            for (const QFileInfo& info : QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
                if (info.isDir() && !info.isSymLink())
                    stack.push_back(info.filePath());
                else
                    out << info.filePath().mid(root.size() + 1);
            }
        }
        out.sort();
        return out;
    }
};

const std::vector<FenrowRow> kFenrowSampleRows = {
    {1, 0, "Cégek", {}},
    {2, 1, "Alfa Kft", {}},
    {3, 2, "Bejegyzés.vyx", "3.vyx",
     {{"Ügyfél neve", "Alfa Kft"}, {"Ügyintéző", "O'Brien"}, {"Üres mező", ""}, {"Irat típusa", ""}}},
    {4, 2, "Szerződés.doc.pdf", "4.pdf"},
    {5, 1, "Minta", "5.vyx2"},
    {6, 0, "Levél", "6.doc", {{"Nem másolt", "x"}}},
    {7, 0, "Program", "7.exe"},
};

} // namespace

// The search finds each "filled.db" whose folder holds "docs/filled" (one without it is left
// out); the first is shown as a tree under "Kitöltött dokumentumok", children in TreeID order;
// the copy buttons wait for a selection; the look: Alt letters, nothing covering anything.
TEST_F(FenrowCopyFixture, ListsDatabasesAndShowsTheTree)
{
    const QString db = MakeFilledDb("search/a", kFenrowSampleRows);
    QDir().mkpath(folder.Path("search/b"));
    QFile::copy(db, folder.Path("search/b/filled.db")); // no "docs/filled" beside it
    auto dialog = MakeDialog("search");
    auto* combo = dialog->findChild<QComboBox*>("11160");
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->itemText(0), db);
    EXPECT_EQ(dialog->m_strDbPath, db);
    EXPECT_EQ(Labels(Tree(*dialog)), (QStringList{"Kitöltött dokumentumok", " Cégek", "  Alfa Kft", "   Bejegyzés.vyx",
                                                  "   Szerződés.doc.pdf", "  Minta", " Levél", " Program"}));
    EXPECT_TRUE(Tree(*dialog)->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(Boxes().isEmpty());
    EXPECT_EQ(dialog->windowTitle(), "Dokumentumok másolása az Morvaneból");
    EXPECT_EQ(dialog->findChild<QGroupBox*>("11187")->title(), "Másolás");
    EXPECT_FALSE(Button(*dialog, "11184")->isEnabled());
    Tree(*dialog)->topLevelItem(0)->setSelected(true);
    EXPECT_TRUE(Button(*dialog, "11184")->isEnabled());
    // Without a main frame offering the common documents the common button stays hidden.
    EXPECT_FALSE(Button(*dialog, "11185")->isVisibleTo(dialog.get()));
    EXPECT_EQ(testsupport::MnemonicProblems(*dialog), QString());
    EXPECT_EQ(testsupport::OverlapProblems(*dialog), QString());

    // "Keresés" adds a chosen database once; one without its files folder is not taken.
    const QString other = MakeFilledDb("elsewhere", {{1, 0, "Egy", "1.pdf"}});
    dialog->m_chooseDatabase = [&](const QString&) { return other; };
    Button(*dialog, "11182")->click();
    Button(*dialog, "11182")->click();
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(dialog->m_strDbPath, other);
    EXPECT_EQ(Labels(Tree(*dialog)), (QStringList{"Kitöltött dokumentumok", " Egy"}));
    dialog->m_chooseDatabase = [&](const QString&) { return folder.Path("search/b/filled.db"); };
    Button(*dialog, "11182")->click();
    EXPECT_EQ(combo->count(), 2);
}

// The copy of the whole tree into a folder of the own documents: folders as folders, titles
// without their document extensions, the file's own extension (vyx2 as vyx), unknown kinds left
// out; form documents carry their non-empty fields in the copy's "Meta.data" while the older
// program's file stays as it was; new names join the common database once (a quote in a name is
// a value like any other); a second copy overwrites the first.
TEST_F(FenrowCopyFixture, CopiesFoldersDocumentsAndMetadata)
{
    const QString db = MakeFilledDb("old", kFenrowSampleRows);
    const QByteArray sourceBefore = ReadAll(folder.Path("old/docs/filled/3.vyx"));
    const QByteArray dbBefore = ReadAll(db);
    auto dialog = MakeDialog("old");
    QStringList asked;
    dialog->m_chooseFolder = [&](const QString& title, const QString& start) {
        asked << title + " @ " + start;
        return folder.Path("own/régi");
    };
    for (int run = 0; run < 2; ++run) {
        Tree(*dialog)->topLevelItem(0)->setSelected(true);
        Button(*dialog, "11184")->click();
        EXPECT_TRUE(Tree(*dialog)->selectedItems().isEmpty());
    }
    EXPECT_EQ(asked.value(0), "Saját dokumentumok könyvtára @ " + folder.Path("own/"));
    EXPECT_TRUE(Boxes().isEmpty()) << Boxes().join(u'\n').toStdString();
    EXPECT_TRUE(dialog->m_failed.isEmpty());
    EXPECT_EQ(FilesBelow("own"), (QStringList{"régi/Cégek/Alfa Kft/Bejegyzés.vyx", "régi/Cégek/Alfa Kft/Szerződés.pdf",
                                              "régi/Cégek/Minta.vyx", "régi/Levél.doc"}));
    EXPECT_EQ(ReadAll(folder.Path("own/régi/Levél.doc")), "bytes of 6.doc");
    EXPECT_EQ(ReadAll(folder.Path("own/régi/Cégek/Alfa Kft/Szerződés.pdf")), "bytes of 4.pdf");

    const QByteArray meta = MetaEntry(folder.Path("own/régi/Cégek/Alfa Kft/Bejegyzés.vyx"));
    EXPECT_TRUE(meta.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<MetaDatas")) << meta.toStdString();
    EXPECT_TRUE(meta.contains("Alfa Kft")) << meta.toStdString();
    EXPECT_TRUE(meta.contains("O&apos;Brien") || meta.contains("O'Brien")) << meta.toStdString();
    EXPECT_FALSE(meta.contains("Üres mező")) << meta.toStdString();
    CMetaHandler reader(CommonDb());
    reader.LoadMetaData(meta);
    QStringList values;
    for (const auto& row : reader.Rows())
        if (!row.value.isEmpty())
            values << row.name + "=" + row.value;
    EXPECT_EQ(values, (QStringList{"Ügyfél neve=Alfa Kft", "Ügyintéző=O'Brien"}));
    // A form without values is copied as it was, with no metadata entry.
    EXPECT_EQ(MetaEntry(folder.Path("own/régi/Cégek/Minta.vyx")), QByteArray());

    // The older program's files and database are untouched.
    EXPECT_EQ(ReadAll(folder.Path("old/docs/filled/3.vyx")), sourceBefore);
    EXPECT_EQ(ReadAll(db), dbBefore);
    // The three default names, then the new ones at the count before the document; "Levél"'s
    // field is not a form's and adds nothing.
    EXPECT_EQ(MetaNames(), (QStringList{"Irat dátuma@0", "Irat típusa@1", "Ügyfél neve@2", "Ügyintéző@3",
                                        "Üres mező@3"}));
}

// Names and targets that would leave the chosen folder: a "Filename" with ".." or a separator
// is skipped and listed; a folder label cannot climb; a chosen folder outside the documents is
// refused; a folder inside that is a link to the outside is skipped and listed. Nothing lands
// outside, and the safe documents are still copied.
TEST_F(FenrowCopyFixture, UnsafeNamesAndTargetsAreSkipped)
{
    const QString outside = folder.Path("outside");
    MakeFilledDb("old", {
                            {1, 0, "Jó", "1.pdf"},
                            {2, 0, "Fel", "../../titok.pdf"},
                            {3, 0, "Perjel", "sub/x.pdf"},
                            {4, 0, "Visszaperjel", "..\\x.pdf"},
                            {5, 0, "Abszolút", outside + "/x.pdf"},
                            {6, 0, "..", {}},
                            {7, 6, "Mélyen", "7.pdf"},
                            {8, 0, "kifelé", {}},
                            {9, 8, "Át", "9.pdf"},
                        });
    folder.Write("old/titok.pdf", "not to be copied"); // what "../../titok.pdf" would reach
    QDir().mkpath(folder.Path("own/cél"));
    ASSERT_TRUE(QFile::link(outside, folder.Path("own/cél/kifelé")));
    const QStringList outsideBefore = FilesBelow("outside");

    auto dialog = MakeDialog("old");
    // Refused: a folder outside the own documents.
    dialog->m_chooseFolder = [&](const QString&, const QString&) { return outside; };
    Tree(*dialog)->topLevelItem(0)->setSelected(true);
    Button(*dialog, "11184")->click();
    EXPECT_EQ(Boxes(), QStringList{"A kiválasztott könyvtár nem tartozik a\n'Saját dokumentumok' közé! "});
    services.ClearMessageBoxes();

    dialog->m_chooseFolder = [&](const QString&, const QString&) { return folder.Path("own/cél"); };
    Tree(*dialog)->topLevelItem(0)->setSelected(true);
    Button(*dialog, "11184")->click();
    EXPECT_EQ(FilesBelow("outside"), outsideBefore);
    EXPECT_EQ(FilesBelow("own"), (QStringList{"cél/Jó.pdf", "cél/Mélyen.pdf", "cél/kifelé"}));
    ASSERT_EQ(Boxes(), QStringList{"Nem sikerült átmásolni:"});
    const QString listed = services.MessageBoxes().front().content;
    for (const char* label : {"Fel", "Perjel", "Visszaperjel", "Abszolút", "Át"})
        EXPECT_TRUE(listed.contains(QString::fromUtf8(label) + " (")) << label << ": " << listed.toStdString();
    EXPECT_FALSE(listed.contains("Jó")) << listed.toStdString();

    const struct
    {
        const char* name;
        bool plain;
    } names[] = {{"a.pdf", true}, {"a..b.pdf", true}, {"", false},       {".", false},
                 {"..", false},   {"a/b", false},     {"a\\b", false},   {"/etc/passwd", false}};
    for (const auto& c : names)
        EXPECT_EQ(CCopyFromFenrowDlg::IsPlainFileName(QString::fromUtf8(c.name)), c.plain) << c.name;
}

// Databases that cannot be shown: not SQLite, an empty top level, a missing table; each gives
// its message and an empty tree, and the file stays as it was. Rows whose ParentID chains loop
// (or repeat a TreeID) end the walk: each item once, no hang.
TEST_F(FenrowCopyFixture, BrokenDatabasesAreReportedAndCyclesEnd)
{
    struct Case
    {
        const char* label;
        std::function<QString()> make;
        QString message;
    };
    const QString readError = "Hiba a '%1' adatbázis beolvasása nem sikerül!";
    const std::vector<Case> cases = {
        {"not sqlite",
         [&] {
             QDir().mkpath(folder.Path("bad1/docs/filled"));
             return folder.Write("bad1/filled.db", QByteArray(4096, 'x'));
         },
         readError},
        {"empty top level", [&] { return MakeFilledDb("bad2", {{5, 3, "Árva", "5.pdf"}}); }, "Az adatbázis üres!"},
        {"no Tree table",
         [&] {
             const QString path = MakeFilledDb("bad3", {});
             sql::Database db;
             db.open(path);
             sql::RecordSet(db.getHandle()).query("drop table Tree");
             return path;
         },
         readError},
    };
    for (const Case& c : cases) {
        services.ClearMessageBoxes();
        const QString path = c.make();
        const QByteArray before = ReadAll(path);
        auto dialog = MakeDialog(QFileInfo(path).absolutePath().mid(folder.Path("").size() + 1));
        EXPECT_EQ(dialog->m_strDbPath, path) << c.label;
        EXPECT_EQ(Boxes(), QStringList{c.message.contains("%1") ? c.message.arg(path) : c.message}) << c.label;
        EXPECT_EQ(Tree(*dialog)->topLevelItemCount(), 0) << c.label;
        EXPECT_EQ(ReadAll(path), before) << c.label;
    }

    services.ClearMessageBoxes();
    MakeFilledDb("cycle", {
                              {0, 0, "Nulla", {}},       // its own parent, at the top
                              {1, 0, "A", {}},
                              {2, 1, "B", {}},
                              {1, 2, "A újra", "1.pdf"}, // TreeID 1 again, below B: a loop
                              {3, 3, "Önmaga", {}},      // unreachable self-loop
                          });
    auto dialog = MakeDialog("cycle");
    EXPECT_TRUE(Boxes().isEmpty());
    EXPECT_EQ(Labels(Tree(*dialog)), (QStringList{"Kitöltött dokumentumok", " A", "  B"}));
}

// The first-time conversion's modeless dialog: it looks where "Fenrow.ini" keeps the database,
// joins the main frame's set, shows the common button while the frame offers that folder, copies
// straight into the own documents (a top folder named like the root gives its contents), and on
// Escape leaves the set, starts the update check and deletes itself.
TEST_F(FenrowCopyFixture, ModelessDialogOfTheFirstTimeConversion)
{
    MakeFilledDb("Fenrow/adat", {{1, 0, "Kitöltött dokumentumok", {}}, {2, 1, "Irat", "2.pdf"}});
    folder.Write("Fenrow.ini", ("[Filled]\r\nDBPath=" + folder.Path("Fenrow").replace(u'/', u'\\') +
                                "\\adat\\filled.db\r\n").toUtf8());
    EXPECT_EQ(CCopyFromFenrowDlg::FenrowIniRoot(folder.Path("")), folder.Path("Fenrow/adat/"));

    CKvrEditorApp app(services.Profile());
    app.LoadSettings(true);
    CMainFrame frame(QStringLiteral("Quillon"));
    ASSERT_TRUE(frame.OnCreate());
    int checks = 0;
    QPointer<CCopyFromFenrowDlg> dialog = new CCopyFromFenrowDlg(true, &frame);
    dialog->m_strProgramFolder = folder.Path("");
    dialog->m_strSearchRoot = folder.Path("nowhere/");
    dialog->m_strCommonDb = CommonDb();
    dialog->m_searchNewVersion = [&] { ++checks; };
    dialog->m_chooseFolder = [&](const QString&, const QString&) {
        ADD_FAILURE() << "no folder browser for the own documents";
        return QString();
    };
    dialog->ShowModeless();
    EXPECT_FALSE(dialog->m_bModal);
    ASSERT_EQ(frame.m_copyFromFenrowDialogs.size(), 1u);
    EXPECT_EQ(frame.m_copyFromFenrowDialogs.front(), dialog.data());
    EXPECT_EQ(dialog->m_strDbPath, folder.Path("Fenrow/adat/filled.db"));
    EXPECT_FALSE(Button(*dialog, "11185")->isVisibleTo(dialog));
    frame.OnCmdMsg(CMainFrame::kCmdCommonDocuments);
    dialog->UpdateControls();
    EXPECT_TRUE(Button(*dialog, "11185")->isVisibleTo(dialog));

    Tree(*dialog)->topLevelItem(0)->setSelected(true);
    Button(*dialog, "11184")->click();
    EXPECT_EQ(FilesBelow("own"), QStringList{"Irat.pdf"});

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog, &escape);
    EXPECT_TRUE(frame.m_copyFromFenrowDialogs.empty());
    EXPECT_EQ(checks, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

// The program's two ways in: command 33181 runs the dialog modally over the search root of the
// settings; a Yes to the first-time offer leaves a modeless one in the main frame's set.
TEST_F(FenrowCopyFixture, MenuCommandAndFirstTimeOfferOpenTheDialog)
{
    const QString db = MakeFilledDb("keres/iroda", {{1, 0, "Irat", "1.pdf"}});
    services.Profile().WriteProfileString("LocalSettings3", "FenrowSearchRoot", folder.Path("keres"));
    CKvrEditorApp app(services.Profile());
    app.LoadSettings(true);
    app.SetProgramFolder(folder.Path("bin")); // no "Fenrow.ini": the same root serves
    CMainFrame frame(QStringLiteral("Quillon"));
    ASSERT_TRUE(frame.OnCreate());
    app.SetMainWindow(&frame);

    QStringList seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<CCopyFromFenrowDlg*>(QApplication::activeModalWidget())) {
            seen << QStringLiteral("%1 %2").arg(dialog->m_bModal).arg(dialog->m_strDbPath);
            dialog->reject();
        }
    });
    poll.start(5);
    EXPECT_TRUE(frame.OnCmdMsg(33181));
    poll.stop();
    EXPECT_EQ(seen, QStringList{"1 " + db});
    EXPECT_TRUE(frame.m_copyFromFenrowDialogs.empty());

    CDialogDriver driver;
    driver.OnNext([](CXTaskDialog& d) { d.findChild<QPushButton*>(QStringLiteral("Button6"))->click(); });
    EXPECT_TRUE(app.AskFirstTimeConversion());
    ASSERT_EQ(frame.m_copyFromFenrowDialogs.size(), 1u);
    QPointer<CCopyFromFenrowDlg> modeless = qobject_cast<CCopyFromFenrowDlg*>(frame.m_copyFromFenrowDialogs.front());
    ASSERT_FALSE(modeless.isNull());
    EXPECT_FALSE(modeless->m_bModal);
    EXPECT_TRUE(modeless->isVisible());
    EXPECT_EQ(modeless->m_strDbPath, db);
    modeless->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(modeless.isNull());
    EXPECT_TRUE(frame.m_copyFromFenrowDialogs.empty());
}
