// The document-metadata sheet over a temporary common database: the values and names pages,
// the red unknown name and the notice, the names list's buttons and in-place editing, modal
// captions, and the modeless sheet's apply reaching its owner after the pages.

#include "config/KvrCommonTable.h"
#include "platform/HeadlessAppServices.h"
#include "platform/ContainerKey.h"
#include "platform/NamedMessages.h"
#include "platform/ZipArchive.h"
#include "tests/support/TestSupport.h"
#include "widgets/CMFCListCtrlX.h"
#include "widgets/CMFCPropertyGridCtrlX.h"
#include "widgets/CMetaDataPropPage.h"
#include "widgets/CMetaDescPropPage.h"
#include "widgets/CMetaPropSheet.h"
#include "widgets/CXTaskDialogMFCClient.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kWithUnknownName = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                    "<MetaDatas>\r\n"
                                    " <Meta Name=\"Irat típusa\">Szerződés</Meta>\r\n"
                                    " <Meta Name=\"Ügyszám\">12/2024</Meta>\r\n"
                                    "</MetaDatas>\r\n";

// Records the commands posted to it, with the names' order at that moment.
class CommandOwner : public QWidget
{
public:
    explicit CommandOwner(CMetaHandler** handler) : m_handler(handler) {}
    bool event(QEvent* e) override
    {
        if (e->type() == platform::CNamedMessageEvent::EventType()) {
            auto* m = static_cast<platform::CNamedMessageEvent*>(e);
            if (m->Message() == CMetaPropSheet::CommandMessage()) {
                commands << int(m->WParam());
                if (*m_handler)
                    secondNameThen = (*m_handler)->Rows()[1].name;
                return true;
            }
        }
        return QWidget::event(e);
    }
    QList<int> commands;
    QString secondNameThen;

private:
    CMetaHandler** m_handler;
};

// Headless services that, with QUILLON_SHOTS set, also show each message box for a moment as
// the program shows it (for a screen grab), then close it.
class LookServices : public platform::CHeadlessAppServices
{
public:
    platform::TaskDialogAnswer TaskDialog(const platform::TaskDialogParams& params) override
    {
        const platform::TaskDialogAnswer answer = CHeadlessAppServices::TaskDialog(params);
        if (qEnvironmentVariableIsEmpty("QUILLON_SHOTS"))
            return answer;
        CXTaskDialogMFCClient box(static_cast<QWidget*>(params.owner));
        box.SetWindowTitle(params.title);
        box.SetMainIcon(params.icon);
        box.SetMainInstruction(params.mainInstruction);
        box.SetContent(params.content);
        box.SetCommonButtons(params.commonButtons);
        QTimer::singleShot(1500, [] {
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                modal->done(platform::IDOK);
        });
        box.DoModal();
        return answer;
    }
};

class MetaSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous = platform::SetAppServices(&services);
        dbPath = folder.Path(u"common.db"_s);
        sql::Database db;
        db.open(dbPath);
        ASSERT_TRUE(CMetaTypeDefinitionTbl(db.getHandle()).CheckTable(db));
    }
    void TearDown() override { platform::SetAppServices(previous); }

    static QStringList Names(const CMFCListCtrlX& list)
    {
        QStringList out;
        for (int i = 0; i < list.GetItemCount(); ++i)
            out << list.GetItemText(i, 0);
        return out;
    }

    std::vector<platform::TaskDialogParams> Notices() const
    {
        std::vector<platform::TaskDialogParams> out;
        for (const auto& p : services.MessageBoxes())
            if (p.mainInstruction == u"Metaadat eltérés"_s)
                out.push_back(p);
        return out;
    }

    // With QUILLON_SHOTS set: the window stays up a moment (for a screen grab) and its picture
    // is saved there.
    static void Shot(QWidget& window, const QString& name)
    {
        if (qEnvironmentVariableIsEmpty("QUILLON_SHOTS"))
            return;
        QTest::qWait(1500);
        window.grab().save(qEnvironmentVariable("QUILLON_SHOTS") + u'/' + name);
    }

    LookServices services;
    platform::IAppServices* previous = nullptr;
    testsupport::CTempFolder folder;
    QString dbPath;
};

} // namespace

// A document with a name the installation lacks: the names page opens, modified, with that name
// in red and the notice (once a run from the page's start, every time a document is read); the
// values page shows the values; applying and closing adds the name to the known ones.
TEST_F(MetaSheetTest, UnknownNameOpensTheNamesPageWithTheNotice)
{
    QBuffer file;
    file.setData(kWithUnknownName);
    {
        CMetaPropSheet sheet(&file, nullptr, dbPath);
        EXPECT_EQ(sheet.windowTitle(), u"Metaadatok"_s);
        EXPECT_TRUE(sheet.DocumentDiffers());
        sheet.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        CMetaDescPropPage* names = sheet.NamesPage();
        EXPECT_EQ(names->objectName(), u"371"_s);
        EXPECT_EQ(names->GetCaption(), u"Meta adatok"_s);
        EXPECT_TRUE(names->IsModified());
        EXPECT_TRUE(sheet.IsApplyEnabled());
        CMFCListCtrlX& list = names->ListBox().List();
        EXPECT_EQ(list.objectName(), u"11157"_s);
        EXPECT_TRUE(list.isHeaderHidden());
        EXPECT_EQ(list.GetColumnCount(), 1);
        EXPECT_EQ(Names(list), QStringList({u"Irat dátuma"_s, u"Irat típusa"_s, u"Ügyfél neve"_s, u"Ügyszám"_s}));
        EXPECT_EQ(list.ItemForeground(3), QColor(255, 0, 0));
        EXPECT_NE(list.ItemForeground(1), QColor(255, 0, 0));
        // The list starts below the page header.
        EXPECT_GE(names->ListBox().geometry().top(), CMetaPropSheet::kHeaderHeight);
        auto* header = names->findChild<QWidget*>(u"MetaPageHeader1"_s);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->height(), CMetaPropSheet::kHeaderHeight);
        EXPECT_EQ(header->width(), names->width());

        const auto notices = Notices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].owner, static_cast<void*>(static_cast<QWidget*>(names)));
        EXPECT_EQ(notices[0].icon, platform::TD_WARNING_ICON);
        EXPECT_EQ(notices[0].commonButtons, platform::TDCBF_OK_BUTTON);
        EXPECT_EQ(notices[0].content,
                  u"A fájl olyan metadatokat tartalmaz, amelyek nem nem szerepelnek az adatbázisban.\n"
                  "Az adatok szinkrozinálásához nyomja meg az 'Alkalmaz' gombot!"_s);
        Shot(sheet, u"meta-names.png"_s);

        sheet.SetActivePage(0);
        CMFCPropertyGridCtrlX& grid = sheet.ValuesPage()->Grid();
        ASSERT_EQ(grid.GetPropertyCount(), 4);
        EXPECT_EQ(grid.GetProperty(1)->GetName(), u"Irat típusa"_s);
        EXPECT_EQ(grid.GetProperty(1)->GetValue().toString(), u"Szerződés"_s);
        EXPECT_EQ(grid.GetProperty(3)->GetValue().toString(), u"12/2024"_s);
        Shot(sheet, u"meta-values.png"_s);

        // The modal captions.
        EXPECT_EQ(sheet.findChild<QPushButton*>(u"1"_s)->text(), u"&Mentés"_s);
        EXPECT_EQ(sheet.findChild<QPushButton*>(u"2"_s)->text(), u"&Kilépés"_s);
        EXPECT_TRUE(sheet.Apply());
    }
    {
        sql::Database db;
        db.open(dbPath);
        CMetaTypeDefinitionTbl defs(db.getHandle());
        defs.open({}, sql::Order::By(u"Position"_s));
        ASSERT_EQ(defs.recordCount(), 4);
        defs.getRecord(3);
        EXPECT_EQ(defs.m_MetaTypeName, u"Ügyszám"_s);
        EXPECT_EQ(defs.m_Position, 3);
    }

    // A second sheet in this run: no notice from its start, but reading a document always
    // brings it.
    QBuffer other;
    other.setData("<MetaDatas><Meta Name=\"Másik\">m</Meta></MetaDatas>");
    CMetaPropSheet again(&other, nullptr, dbPath);
    EXPECT_TRUE(again.DocumentDiffers());
    again.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(again.GetActiveIndex(), 1);
    EXPECT_EQ(Notices().size(), 1u);
    CZipWriter writer(platform::ContainerObfuscation());
    writer.Add(u"Meta.data"_s, QByteArray("<MetaDatas><Meta Name=\"Új név\">x</Meta></MetaDatas>"));
    const QString doc = folder.Write(u"doc.vyx"_s, writer.Finish());
    again.SetActivePage(0);
    EXPECT_TRUE(again.ReadFromDocument(doc));
    QCoreApplication::processEvents();
    EXPECT_EQ(again.GetActiveIndex(), 1);
    EXPECT_EQ(Notices().size(), 2u);
    EXPECT_EQ(Names(again.NamesPage()->ListBox().List()).last(), u"Új név"_s);
}

// The first notice of a run, when reading a document starts the names page, comes once.
TEST_F(MetaSheetTest, ReadingADocumentShowsOneNotice)
{
    CZipWriter writer(platform::ContainerObfuscation());
    writer.Add(u"Meta.data"_s, QByteArray("<MetaDatas><Meta Name=\"Iktatószám\">7</Meta></MetaDatas>"));
    const QString doc = folder.Write(u"doc.vyx"_s, writer.Finish());
    CMetaPropSheet sheet(nullptr, nullptr, dbPath);
    EXPECT_TRUE(sheet.ReadFromDocument(doc));
    sheet.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Names(sheet.NamesPage()->ListBox().List()).last(), u"Iktatószám"_s);
    sheet.SetActivePage(0);
    EXPECT_EQ(sheet.ValuesPage()->Grid().GetProperty(3)->GetValue().toString(), u"7"_s);
}

// The names list: New opens a row for typing (kept when named, dropped when left empty or
// naming a listed name), F2 renames, Up and Down move within the ends; each change marks the
// page, and applying gives the names their list positions.
TEST_F(MetaSheetTest, NamesListEditing)
{
    auto sheet = std::make_unique<CMetaPropSheet>(nullptr, nullptr, dbPath);
    EXPECT_FALSE(sheet->DocumentDiffers());
    sheet->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->GetActiveIndex(), 0);
    sheet->SetActivePage(1);
    CMetaDescPropPage* page = sheet->NamesPage();
    CVSListBoxEx& box = page->ListBox();
    CMFCListCtrlX& list = box.List();
    EXPECT_FALSE(page->IsModified());
    ASSERT_NE(box.GetButton(CVSListBoxEx::BtnNew), nullptr);
    EXPECT_EQ(box.GetButton(CVSListBoxEx::BtnNew)->objectName(), u"11157New"_s);

    struct Case
    {
        QString typed;
        int key;
        bool kept;
    };
    const Case cases[] = {
        {u"Ügyintéző"_s, Qt::Key_Return, true},
        {QString(), Qt::Key_Return, false},
        {u"Irat típusa"_s, Qt::Key_Return, false},
        {u"Mégsem"_s, Qt::Key_Escape, false},
    };
    for (const Case& c : cases) {
        const int before = list.GetItemCount();
        box.GetButton(CVSListBoxEx::BtnNew)->click();
        QLineEdit* editor = box.Editor();
        ASSERT_NE(editor, nullptr);
        editor->setText(c.typed);
        QTest::keyClick(editor, Qt::Key(c.key));
        EXPECT_EQ(box.Editor(), nullptr);
        EXPECT_EQ(list.GetItemCount(), before + (c.kept ? 1 : 0)) << c.typed.toStdString();
    }
    EXPECT_EQ(Names(list).last(), u"Ügyintéző"_s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->IsModified());

    // Rename in place.
    list.SelectItem(0);
    QTest::keyClick(&list, Qt::Key_F2);
    ASSERT_NE(box.Editor(), nullptr);
    box.Editor()->setText(u"Keltezés"_s);
    QTest::keyClick(box.Editor(), Qt::Key_Enter);
    EXPECT_EQ(list.GetItemText(0, 0), u"Keltezés"_s);

    // Up at the top does nothing; Down twice moves the row two places.
    box.GetButton(CVSListBoxEx::BtnUp)->click();
    EXPECT_EQ(list.GetItemText(0, 0), u"Keltezés"_s);
    box.GetButton(CVSListBoxEx::BtnDown)->click();
    box.GetButton(CVSListBoxEx::BtnDown)->click();
    EXPECT_EQ(Names(list), QStringList({u"Irat típusa"_s, u"Ügyfél neve"_s, u"Keltezés"_s, u"Ügyintéző"_s}));
    EXPECT_EQ(list.GetSelectedItem(), 2);
    list.SelectItem(3);
    box.GetButton(CVSListBoxEx::BtnDown)->click();
    EXPECT_EQ(list.GetItemText(3, 0), u"Ügyintéző"_s);

    EXPECT_TRUE(sheet->Apply());
    EXPECT_TRUE(sheet->NeedsRewrite());
    QStringList order;
    for (const auto& row : sheet->Rows())
        order << row.name + u'@' + QString::number(row.position);
    // The renamed name's old row stays where it was.
    EXPECT_EQ(order, QStringList({u"Irat dátuma@0"_s, u"Irat típusa@0"_s, u"Ügyfél neve@1"_s, u"Keltezés@2"_s,
                                  u"Ügyintéző@3"_s}));
    sheet.reset();
    EXPECT_TRUE(Notices().empty());
}

// Modeless inside its owner: only Apply shows, and each apply reaches the owner as command
// 12321 after the pages took their values; the values go into the document's file.
TEST_F(MetaSheetTest, ModelessSheetPostsApplyToItsOwner)
{
    CMetaHandler* handler = nullptr;
    CommandOwner owner(&handler);
    owner.resize(520, 440);
    QBuffer file;
    file.open(QIODevice::ReadWrite);
    auto* sheet = new CMetaPropSheet(&file, nullptr, dbPath);
    handler = sheet;
    sheet->Create(&owner);
    owner.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->parentWidget(), &owner);
    EXPECT_TRUE(sheet->IsModeless());
    EXPECT_FALSE(sheet->findChild<QPushButton*>(u"1"_s)->isVisible());
    EXPECT_FALSE(sheet->findChild<QPushButton*>(u"2"_s)->isVisible());
    QPushButton* apply = sheet->ApplyButton();
    ASSERT_TRUE(apply->isVisible());

    CMFCPropertyGridCtrlX& grid = sheet->ValuesPage()->Grid();
    ASSERT_EQ(grid.GetPropertyCount(), 3);
    ASSERT_TRUE(grid.CommitText(grid.GetProperty(2), u"Minta Kft."_s));
    sheet->SetActivePage(1);
    CMFCListCtrlX& list = sheet->NamesPage()->ListBox().List();
    list.SelectItem(2);
    sheet->NamesPage()->ListBox().GetButton(CVSListBoxEx::BtnUp)->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(apply->isEnabled());
    Shot(owner, u"meta-modeless.png"_s);
    apply->click();
    EXPECT_TRUE(owner.commands.isEmpty()); // posted, not sent
    QCoreApplication::processEvents();
    EXPECT_EQ(owner.commands, QList<int>{CMetaPropSheet::IDC_APPLY});
    EXPECT_EQ(owner.secondNameThen, u"Ügyfél neve"_s);
    EXPECT_TRUE(file.data().contains("<Meta Name=\"Ügyfél neve\">Minta Kft.</Meta>"));
    handler = nullptr;
    delete sheet;
}

// Enter in an open value editor ends that edit, as in the search dialog; the sheet stays open.
// Enter with no editor open is the sheet's own (its default button).
TEST_F(MetaSheetTest, EnterInAValueEditorEndsTheEditAndKeepsTheSheet)
{
    QBuffer file;
    file.open(QIODevice::ReadWrite);
    CMetaPropSheet sheet(&file, nullptr, dbPath);
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    sheet.SetActivePage(0);
    CMFCPropertyGridCtrlX& grid = sheet.ValuesPage()->Grid();
    ASSERT_GT(grid.GetPropertyCount(), 2);
    auto* tree = grid.findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        // A click on the row's value opens its editor with the focus, as the user opens it.
        CMFCPropertyGridPropertyX* row = grid.GetProperty(2);
        const QRect cell = tree->visualRect(tree->model()->index(2, 1));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, cell.center());
        QCoreApplication::processEvents();
        QPointer<QLineEdit> line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_FALSE(line.isNull());
        ASSERT_TRUE(grid.isAncestorOf(line));
        line->selectAll();
        const QString typed = key == Qt::Key_Return ? u"Elso Kft."_s : u"Masodik Kft."_s;
        QTest::keyClicks(line, typed);
        QTest::keyClick(line, Qt::Key(key));
        QCoreApplication::processEvents();
        EXPECT_TRUE(sheet.isVisible()) << key;
        EXPECT_EQ(sheet.result(), 0) << key;
        EXPECT_EQ(row->GetValue().toString(), typed);
    }
    // No editor open: Enter runs the default button, which closes the sheet.
    sheet.ValuesPage()->setFocus();
    grid.EndEditItem();
    QTest::keyClick(&sheet, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(sheet.isVisible());
}
