// The shipped contract template as a user meets it in the program's frame: Save As through the
// real file dialog with a name typed into it (the overwrite question and the refusal of another
// open document's file on the file the save writes), rows dragged with the mouse from the activity
// and members panes onto the page, the company's data downloaded into it and given back, and
// downloaded addresses as the page, the file read and the export show them.

#include "app/BlockDocFrame.h"
#include "app/BlockDocImportCommands.h"
#include "app/CMainFrame.h"
#include "app/CMainFrameBlockDocs.h"
#include "app/CMembersPaneDialog.h"
#include "blockdocs/BlockDocView.h"
#include "blockdocs/BlockPageDlg.h"
#include "blockdocs/BlockRtfExport.h"
#include "blockdocs/BlockTreeDoc.h"
#include "blockdocs/RichEditCtrlX.h"
#include "companydata/cgNyomtatvany.h"
#include "companydata/cgWriter.h"
#include "core/Folders.h"
#include "document/ContractTemplateSource.h"
#include "MappingTestSupport.h"
#include "pages/FormGlobals.h"
#include "pages/TeaorPaneDialog.h"
#include "patterns/TaggedAddress.h"
#include "platform/HeadlessAppServices.h"
#include "platform/HostLink.h"
#include "tests/blockdocs/BlockFrameFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/widgets/FileDialogDriver.h"
#include "widgets/CAppPrinter.h"
#include "widgets/CMFCListCtrlX.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QAbstractAnimation>
#include <QAbstractItemView>
#include <QCompleter>
#include <QCursor>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace Qt::StringLiterals;
using mappingtest::WriteRequest;

namespace {

// These roads run on an offscreen screen as wide as an office monitor (the default one is
// 800 pixels): a maximised window then shows the page in the middle of its view, as at work.
[[maybe_unused]] const bool g_wideScreen = [] {
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" || qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" QUILLON_WIDE_SCREEN);
    return true;
}();

class BlockDocUserRoads : public blockframetest::BlockFrameFixture
{
protected:
    CSzerzodesmintaDoc* OpenSample(const QString& name)
    {
        auto* doc = dynamic_cast<CSzerzodesmintaDoc*>(m_frame->FileOpen(Sample(name), {}, 12011));
        QCoreApplication::processEvents();
        return doc;
    }
    CSzerzodesmintaFrame* ActiveFrame() const
    {
        return dynamic_cast<CSzerzodesmintaFrame*>(CBlockDocFrame::Of(m_frame->ActiveChild()));
    }
    QString Text(CSzerzodesmintaDoc* doc, const QString& path, const QString& control) const
    {
        CDataBlock* block = doc->FindBlockByPath(doc->m_strRootPath + path);
        CSzerCtrl* field = block ? block->FindControl(control) : nullptr;
        return field ? field->GetDisplayText() : u"<none>"_s;
    }
    QStringList ChildTexts(CSzerzodesmintaDoc* doc, const QString& path, const QString& control) const
    {
        QStringList texts;
        CDataBlock* list = doc->FindBlockByPath(doc->m_strRootPath + path);
        for (HBLOCKITEM item : list ? doc->m_BlockTree.Children(list->TreeItem) : std::vector<HBLOCKITEM>{}) {
            CSzerCtrl* field = doc->GetBlockFromItem(item)->FindControl(control);
            texts << (field && !field->IsUnchanged() ? field->GetDisplayText() : QString());
        }
        return texts;
    }
    // Save As to "any place", the names typed into the dialogs as they come.
    bool SaveAsTyping(const QStringList& names)
    {
        m_services.ScriptAnswer({12011, false});
        testsupport::TypeIntoFileDialogs(names);
        return m_frame->OnCmdMsg(CMainFrame::kCmdFileSaveAs);
    }
    QStringList Questions() const
    {
        QStringList out;
        for (const auto& box : m_services.MessageBoxes())
            out << box.mainInstruction;
        return out;
    }
    // The screen point of a text on the page shown, brought into the view first.
    QPoint PointOnPage(CBlockPageDlg* page, const QString& text)
    {
        CRichEditCtrlX* body = page->BodyCtrl();
        QTextCursor found = body->document()->find(text);
        EXPECT_FALSE(found.isNull()) << text.toStdString();
        found.clearSelection();
        found.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 2);
        // The page scrolls in the frame's view: the text is scrolled into sight.
        for (QWidget* w = body->parentWidget(); w; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w)) {
                const QPoint inArea = body->viewport()->mapTo(area->widget(), body->cursorRect(found).center());
                area->ensureVisible(inArea.x(), inArea.y(), 40, 120);
                break;
            }
        QCoreApplication::processEvents();
        return body->viewport()->mapToGlobal(body->cursorRect(found).center());
    }
    // The user's drag: the left button pressed on the list's row, moved past the drag distance,
    // over the target and released there; the moves go where Qt sends them.
    void DragRowTo(CListPaneDialog* pane, int row, const QPoint& global)
    {
        CMFCListCtrlX* list = pane->List();
        QWidget* viewport = list->viewport();
        list->SelectItem(row);
        // The row on the screen (a grouped list has its group headings between the rows).
        const QModelIndexList hits = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole,
                                                          list->GetItemText(row, 0), 1,
                                                          Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(hits.size(), 1);
        list->scrollTo(hits.front());
        const QRect rect = list->visualRect(hits.front());
        ASSERT_TRUE(rect.isValid());
        const QPoint start = rect.center();
        const auto send = [](QWidget* to, QEvent::Type type, const QPoint& at, Qt::MouseButton button,
                             Qt::MouseButtons buttons) {
            QMouseEvent event(type, to->mapFromGlobal(at), at, button, buttons, Qt::NoModifier);
            QApplication::sendEvent(to, &event);
        };
        const auto target = [&] { return QWidget::mouseGrabber() ? QWidget::mouseGrabber() : viewport; };
        send(viewport, QEvent::MouseButtonPress, viewport->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton);
        send(viewport, QEvent::MouseMove, viewport->mapToGlobal(start + QPoint(QApplication::startDragDistance() + 4, 0)),
             Qt::NoButton, Qt::LeftButton);
        ASSERT_TRUE(pane->IsDragging());
        send(target(), QEvent::MouseMove, global + QPoint(0, -3), Qt::NoButton, Qt::LeftButton);
        send(target(), QEvent::MouseMove, global, Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(pane->DragCursor(), Qt::WhatsThisCursor) << "no drop target under the pointer";
        send(target(), QEvent::MouseButtonRelease, global, Qt::LeftButton, Qt::NoButton);
        EXPECT_FALSE(pane->IsDragging());
        QCoreApplication::processEvents();
    }
};

// The download as the program runs it past the service: the service's answer read into the
// company-data model and written into the company-data file.
bool WriteDownloadedCompanyData(const QString& answer, const QString& path)
{
    XMLNode* parsedAnswer = nullptr;
    if (mappingtest::RequestTree().Parse(answer.mid(answer.indexOf(u"<SOAP-ENV:Envelope"_s)), parsedAnswer) != 0)
        return false;
    blocktest::XmlPtr envelope(parsedAnswer);
    XMLNode* formData = nullptr;
    if (mappingtest::RequestTree().FindNode(envelope.get(), formData, u"SOAP-ENV:Body/ns1:FormDataResponse/ns1:FormData") != 0)
        return false;
    tamrel::cgNyomtatvany company;
    company.ReadFormData(formData);
    QString error;
    return tamrel::WriteCompanyDataFile(company, path, error);
}

} // namespace

TEST_F(BlockDocUserRoads, SaveAsAsksAboutTheFileItWritesAndRefusesAnotherOpenDocumentsFile)
{
    CSzerzodesmintaDoc* doc = OpenSample(u"Minta.vyx"_s);
    ASSERT_NE(doc, nullptr);
    // The dialog opens in the folder last used for "any place": the test's.
    ASSERT_TRUE(SetOpenFileFolder(DOCORIGIN_SYSTEM, QFileInfo(m_folder.Path(u"x"_s)).absolutePath() + u'/'));
    const QByteArray old("régi tartalom");
    const struct
    {
        const char* typed;
        const char* existing; // the file the save writes, already there
    } cases[] = {
        {"letezo", "letezo.vyx"},
        {"Minta Kft.", "Minta Kft.vyx"},
        {"ketszer.vyx.vyx", "ketszer.vyx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = QString::fromUtf8(c.typed);
        const QString existing = m_folder.Path(QString::fromUtf8(c.existing));
        {
            QFile file(existing);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        // "Nem": the dialog comes again (and is cancelled there); nothing is written.
        doc->SetModifiedFlag(true);
        m_services.ClearMessageBoxes();
        m_services.ScriptAnswer({12011, false});
        m_services.ScriptAnswer({platform::IDNO, false});
        testsupport::TypeIntoFileDialogs({typed, QString()});
        m_frame->OnCmdMsg(CMainFrame::kCmdFileSaveAs);
        EXPECT_EQ(Questions(), (QStringList{u"Hová mentse a fájlt?"_s,
                                            u"A(z) '%1' fájl már létezik. Felülírja?"_s.arg(QString::fromUtf8(c.existing))}));
        EXPECT_EQ(testsupport::ReadAll(existing), old);
        EXPECT_TRUE(doc->IsModified());

        // "Igen": written once, asked once.
        m_services.ClearMessageBoxes();
        m_services.ScriptAnswer({12011, false});
        m_services.ScriptAnswer({platform::IDYES, false});
        testsupport::TypeIntoFileDialogs({typed});
        m_frame->OnCmdMsg(CMainFrame::kCmdFileSaveAs);
        EXPECT_EQ(Questions().size(), 2) << Questions().join(u" | "_s).toStdString();
        EXPECT_NE(testsupport::ReadAll(existing), old);
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(doc->GetPathName(), existing);
    }

    // A new name is not asked about.
    doc->SetModifiedFlag(true);
    m_services.ClearMessageBoxes();
    SaveAsTyping({u"uj"_s});
    EXPECT_EQ(Questions(), QStringList{u"Hová mentse a fájlt?"_s});
    EXPECT_TRUE(QFile::exists(m_folder.Path(u"uj.vyx"_s)));

    // Another open document's file is refused, said once; both files stay as they were.
    CSzerzodesmintaDoc* other = OpenSample(u"masik.vyx"_s);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, doc);
    const QByteArray otherBytes = testsupport::ReadAll(m_folder.Path(u"masik.vyx"_s));
    for (CChildFrame* child : m_frame->Children())
        if (child->Document() == doc)
            m_frame->ActivateChild(child);
    QCoreApplication::processEvents();
    doc->SetModifiedFlag(true);
    m_services.ClearMessageBoxes();
    SaveAsTyping({u"masik"_s});
    EXPECT_EQ(Questions(),
              (QStringList{u"Hová mentse a fájlt?"_s, u"A fájl egy másik ablakban meg van nyitva, ezért nem menthető rá."_s}));
    EXPECT_EQ(testsupport::ReadAll(m_folder.Path(u"masik.vyx"_s)), otherBytes);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetPathName(), m_folder.Path(u"uj.vyx"_s));
}

TEST_F(BlockDocUserRoads, RowsDraggedFromThePanesLandOnTheBlockUnderThePointer)
{
    CSzerzodesmintaDoc* doc = OpenSample(u"Minta.vyx"_s);
    ASSERT_NE(doc, nullptr);
    CSzerzodesmintaFrame* frame = ActiveFrame();
    ASSERT_NE(frame, nullptr);
    CBlockPageDlg* page = ActivePage();
    ASSERT_NE(page, nullptr);
    CRichEditCtrlX* body = page->BodyCtrl();

    // The activity pane: a row dropped on the main activity (emptied first) and one on the other
    // activities' list, whose only block is filled (a copy takes it).
    CDataBlock* main = doc->FindBlockByPath(u"TársaságiSzerződés/TevékenységiKörök/Főtevékenység"_s);
    ASSERT_NE(main, nullptr);
    main->FindControl(u"Főtevékenység"_s)->SetValue({});
    doc->Host()->RefreshControls(main);
    m_frame->OnCmdMsg(CSzerzodesmintaFrame::kCmdViewActivities);
    CTeaorPaneDialog* activities = frame->ActivitiesPane();
    ASSERT_TRUE(activities && activities->isVisible());
    CMFCListCtrlX* list = activities->List();
    list->DeleteAllItems();
    if (list->GetColumnCount() == 0) {
        list->InsertColumn(0, u"TEÁOR"_s, 60);
        list->InsertColumn(1, u"Megnevezés"_s, 320);
    }
    const int legal = list->InsertItem(0, u"6910"_s);
    list->SetItemText(legal, 1, u"Jogi tevékenység"_s);
    const int software = list->InsertItem(1, u"5829"_s);
    list->SetItemText(software, 1, u"Egyéb szoftverkiadás"_s);
    QCoreApplication::processEvents();

    page->GoToBlock(main);
    QCoreApplication::processEvents();
    QPoint at = PointOnPage(page, u"Főtevékenység:"_s);
    ASSERT_EQ(QApplication::widgetAt(at), body->viewport()) << "the pointer is over the page's text";
    DragRowTo(activities, legal, at);
    EXPECT_EQ(Text(doc, u"TevékenységiKörök/Főtevékenység"_s, u"Főtevékenység"_s), u"6910'08 Jogi tevékenység"_s);
    EXPECT_EQ(ChildTexts(doc, u"TevékenységiKörök/EgyébTevékenységek"_s, u"Tevékenység"_s),
              QStringList{u"6202 Információ-technológiai szaktanácsadás"_s});

    at = PointOnPage(page, u"Információ-technológiai"_s);
    DragRowTo(activities, software, at);
    EXPECT_EQ(ChildTexts(doc, u"TevékenységiKörök/EgyébTevékenységek"_s, u"Tevékenység"_s),
              (QStringList{u"6202 Információ-technológiai szaktanácsadás"_s, u"5829'08 Egyéb szoftverkiadás"_s}));
    EXPECT_TRUE(body->toPlainText().contains(u"5829'08 Egyéb szoftverkiadás"_s));
    EXPECT_EQ(Text(doc, u"TevékenységiKörök/Főtevékenység"_s, u"Főtevékenység"_s), u"6910'08 Jogi tevékenység"_s);

    // The members pane: a member dropped on the managers' list and one on the signatories'.
    m_frame->OnCmdMsg(CSzerzodesmintaFrame::kCmdViewMembers);
    CMembersPaneDialog* members = frame->MembersPaneDialog();
    ASSERT_TRUE(members && members->isVisible());
    QCoreApplication::processEvents();
    const QStringList names = ChildTexts(doc, u"Tagok"_s, u"Név"_s);
    ASSERT_EQ(names, (QStringList{u"Kiss Anna"_s, u"Nagy Béla"_s}));
    CDataBlock* memberList = doc->FindBlockByPath(u"TársaságiSzerződés/Tagok"_s);
    const std::vector<HBLOCKITEM> memberItems = doc->m_BlockTree.Children(memberList->TreeItem);
    const int anna = members->RowOf(doc->GetBlockFromItem(memberItems[0]));
    const int bela = members->RowOf(doc->GetBlockFromItem(memberItems[1]));
    ASSERT_TRUE(anna >= 0 && bela >= 0);
    CDataBlock* manager = doc->FindBlockByPath(u"TársaságiSzerződés/Ügyvezető/Ügyvezetők/ÜgyvezetőAdatai"_s);
    ASSERT_NE(manager, nullptr);
    page->GoToBlock(manager);
    QCoreApplication::processEvents();
    at = PointOnPage(page, u"Kézbesítési cím:"_s);
    ASSERT_EQ(QApplication::widgetAt(at), body->viewport());
    DragRowTo(members, anna, at);
    EXPECT_EQ(ChildTexts(doc, u"Ügyvezető/Ügyvezetők"_s, u"Név"_s), QStringList{u"Kiss Anna"_s});
    EXPECT_EQ(ChildTexts(doc, u"Aláírók"_s, u"Név"_s), QStringList{QString()});

    CDataBlock* signatory = doc->FindBlockByPath(u"TársaságiSzerződés/Aláírók/Aláíró"_s);
    ASSERT_NE(signatory, nullptr);
    page->GoToBlock(signatory);
    QCoreApplication::processEvents();
    at = PointOnPage(page, u"........................................"_s);
    DragRowTo(members, bela, at);
    EXPECT_EQ(ChildTexts(doc, u"Aláírók"_s, u"Név"_s), QStringList{u"Nagy Béla"_s});
    EXPECT_EQ(ChildTexts(doc, u"Ügyvezető/Ügyvezetők"_s, u"Név"_s), QStringList{u"Kiss Anna"_s});
    // The signatories' list is full now: the next member gets a copy of its block, on the page too.
    at = PointOnPage(page, u"Nagy Béla"_s);
    DragRowTo(members, anna, at);
    EXPECT_EQ(ChildTexts(doc, u"Aláírók"_s, u"Név"_s), (QStringList{u"Nagy Béla"_s, u"Kiss Anna"_s}));
    const QString shown = body->toPlainText();
    EXPECT_GT(shown.lastIndexOf(u"Kiss Anna"_s), shown.lastIndexOf(u"Nagy Béla"_s)) << shown.toStdString();
    EXPECT_TRUE(doc->IsModified());
}

// A row dragged onto the filled main activity: with every activity block filled it is refused
// with the message and nothing changes; with an empty activity block below, the code lands there.
TEST_F(BlockDocUserRoads, AnActivityDroppedOnAFilledMainActivityTakesAnEmptyActivityOrIsRefused)
{
    CSzerzodesmintaDoc* doc = OpenSample(u"Minta.vyx"_s);
    ASSERT_NE(doc, nullptr);
    CSzerzodesmintaFrame* frame = ActiveFrame();
    ASSERT_NE(frame, nullptr);
    CBlockPageDlg* page = ActivePage();
    ASSERT_NE(page, nullptr);
    CRichEditCtrlX* body = page->BodyCtrl();
    CDataBlock* main = doc->FindBlockByPath(u"TársaságiSzerződés/TevékenységiKörök/Főtevékenység"_s);
    ASSERT_NE(main, nullptr);
    const QString mainText = Text(doc, u"TevékenységiKörök/Főtevékenység"_s, u"Főtevékenység"_s);
    ASSERT_FALSE(main->FindControl(u"Főtevékenység"_s)->IsUnchanged());
    const QStringList others = ChildTexts(doc, u"TevékenységiKörök/EgyébTevékenységek"_s, u"Tevékenység"_s);
    ASSERT_FALSE(others.contains(QString())) << "every activity block is filled";

    m_frame->OnCmdMsg(CSzerzodesmintaFrame::kCmdViewActivities);
    CTeaorPaneDialog* activities = frame->ActivitiesPane();
    ASSERT_TRUE(activities && activities->isVisible());
    CMFCListCtrlX* list = activities->List();
    list->DeleteAllItems();
    if (list->GetColumnCount() == 0) {
        list->InsertColumn(0, u"TEÁOR"_s, 60);
        list->InsertColumn(1, u"Megnevezés"_s, 320);
    }
    const int row = list->InsertItem(0, u"0111"_s);
    list->SetItemText(row, 1, u"Gabonaféle termesztése"_s);
    QCoreApplication::processEvents();
    page->GoToBlock(main);
    QCoreApplication::processEvents();

    // The message comes after the drag has ended: no grab keeps the mouse from its button and
    // no drag image stands over it.
    struct DragStateAtMessage : platform::CHeadlessAppServices
    {
        using CHeadlessAppServices::CHeadlessAppServices;
        platform::TaskDialogAnswer TaskDialog(const platform::TaskDialogParams& params) override
        {
            grabber = QWidget::mouseGrabber();
            for (QWidget* w : QApplication::topLevelWidgets())
                imageShown = imageShown || (w->objectName() == u"DragImage"_s && w->isVisible());
            return CHeadlessAppServices::TaskDialog(params);
        }
        QWidget* grabber = nullptr;
        bool imageShown = false;
    } atMessage{m_folder.Path(u"message.ini"_s)};
    platform::IAppServices* previous = platform::SetAppServices(&atMessage);
    doc->SetModifiedFlag(false);
    const std::size_t blocks = doc->m_DataBlocks.size();
    DragRowTo(activities, row, PointOnPage(page, u"Főtevékenység:"_s));
    platform::SetAppServices(previous);
    ASSERT_EQ(atMessage.MessageBoxes().size(), 1u);
    EXPECT_EQ(atMessage.MessageBoxes().front().mainInstruction, u"Nincs elég üres blokk az adatok bemásolásához!"_s);
    EXPECT_EQ(atMessage.grabber, nullptr);
    EXPECT_FALSE(atMessage.imageShown);
    EXPECT_EQ(Text(doc, u"TevékenységiKörök/Főtevékenység"_s, u"Főtevékenység"_s), mainText);
    EXPECT_EQ(ChildTexts(doc, u"TevékenységiKörök/EgyébTevékenységek"_s, u"Tevékenység"_s), others);
    EXPECT_EQ(doc->m_DataBlocks.size(), blocks);
    EXPECT_FALSE(body->toPlainText().contains(u"Gabonaféle"_s));
    EXPECT_FALSE(doc->IsModified());

    // The last other activity emptied: the dropped code goes there, the main activity stays.
    CDataBlock* otherList = doc->FindBlockByPath(u"TársaságiSzerződés/TevékenységiKörök/EgyébTevékenységek"_s);
    ASSERT_NE(otherList, nullptr);
    CDataBlock* last = doc->GetBlockFromItem(doc->m_BlockTree.Children(otherList->TreeItem).back());
    last->FindControl(u"Tevékenység"_s)->SetValue({});
    doc->Host()->RefreshControls(last);
    doc->SetModifiedFlag(false);
    m_services.ClearMessageBoxes();
    QStringList expected = others;
    expected.back() = u"0111'08 Gabonaféle termesztése"_s;
    DragRowTo(activities, row, PointOnPage(page, u"Főtevékenység:"_s));
    EXPECT_TRUE(Questions().isEmpty());
    EXPECT_EQ(ChildTexts(doc, u"TevékenységiKörök/EgyébTevékenységek"_s, u"Tevékenység"_s), expected);
    EXPECT_EQ(Text(doc, u"TevékenységiKörök/Főtevékenység"_s, u"Főtevékenység"_s), mainText);
    EXPECT_TRUE(body->toPlainText().contains(u"0111'08 Gabonaféle termesztése"_s));
    EXPECT_TRUE(doc->IsModified());
}

// The first click into a block that takes members opens the members pane beside the page; the
// text the pointer was on stays under the pointer, so the double click's second click lands where
// the user aimed.
TEST_F(BlockDocUserRoads, TheMembersPaneOpenedByAClickKeepsTheClickedTextUnderThePointer)
{
    CSzerzodesmintaDoc* doc = OpenSample(u"Minta.vyx"_s);
    ASSERT_NE(doc, nullptr);
    CSzerzodesmintaFrame* frame = ActiveFrame();
    ASSERT_NE(frame, nullptr);
    CBlockPageDlg* page = ActivePage();
    ASSERT_NE(page, nullptr);
    CMembersPaneDialog* members = frame->MembersPaneDialog();
    ASSERT_TRUE(members && members->isHidden());
    // The main window as it is at work: maximised (a click into the page maximises it
    // otherwise), on a screen wide enough for the page to sit in the middle of its view.
    m_frame->showMaximized();
    for (int i = 0; i < 20 && !m_frame->isMaximized(); ++i)
        QTest::qWait(20);
    CRichEditCtrlX* body = page->BodyCtrl();
    // The docks' animations end: no animation runs in the window, and the window's size and the
    // page's place stay as they are for three looks in a row (five seconds at most).
    int still = 0;
    QRect placed;
    for (int i = 0; i < 250 && still < 3; ++i) {
        QTest::qWait(20);
        bool moving = false;
        for (const QAbstractAnimation* animation : m_frame->findChildren<QAbstractAnimation*>())
            moving = moving || animation->state() == QAbstractAnimation::Running;
        const QRect now(body->viewport()->mapToGlobal(QPoint(0, 0)), m_frame->size());
        still = !moving && now == placed ? still + 1 : 0;
        placed = now;
    }
    ASSERT_EQ(still, 3) << "the window's docks did not come to rest";
    ASSERT_GE(m_frame->width(), 1600) << "the wide offscreen screen";
    QWidget* viewport = body->viewport();
    CDataBlock* manager = doc->FindBlockByPath(u"TársaságiSzerződés/Ügyvezető/Ügyvezetők/ÜgyvezetőAdatai"_s);
    ASSERT_NE(manager, nullptr);
    page->GoToBlock(manager);
    QCoreApplication::processEvents();
    // The manager's "Név:" line (the members' list above has one too).
    PointOnPage(page, u"Kézbesítési cím:"_s);
    QTextCursor name = body->document()->find(u"Név:"_s, body->document()->find(u"Kézbesítési cím:"_s),
                                              QTextDocument::FindBackward);
    ASSERT_FALSE(name.isNull());
    name.clearSelection();
    name.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 2);
    const QPoint at = viewport->mapToGlobal(body->cursorRect(name).center());
    ASSERT_EQ(QApplication::widgetAt(at), viewport);
    const int aimed = body->cursorForPosition(viewport->mapFromGlobal(at)).position();
    const QPoint pageBefore = viewport->mapToGlobal(QPoint(0, 0));

    // The pointer is on the text, and its button goes down and up there.
    QCursor::setPos(at);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->mapFromGlobal(at));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(members->isVisible()) << "the click into the managers' block opens the members pane";
    const QPoint pointer = QCursor::pos();
    EXPECT_EQ(body->cursorForPosition(viewport->mapFromGlobal(pointer)).position(), aimed)
        << "the page moved by " << (viewport->mapToGlobal(QPoint(0, 0)) - pageBefore).x() << ", "
        << (viewport->mapToGlobal(QPoint(0, 0)) - pageBefore).y();
    EXPECT_EQ(QApplication::widgetAt(pointer), viewport);
    EXPECT_NE(viewport->mapToGlobal(QPoint(0, 0)), pageBefore) << "the pane moved the page: the pointer followed it";

    // The double click's second click where the pointer is now: the caret is in the aimed text (a
    // dialog the double click might open is closed again: the place is what counts here).
    QTimer closer;
    closer.setInterval(50);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    closer.start();
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, viewport->mapFromGlobal(pointer));
    closer.stop();
    QCoreApplication::processEvents();
    const int caret = body->textCursor().position();
    EXPECT_LE(std::abs(caret - aimed), 16) << "caret " << caret << ", aimed " << aimed;
}

TEST_F(BlockDocUserRoads, TheSampleTakesACompanysDataAndGivesItBack)
{
    CSzerzodesmintaDoc* doc = OpenSample(u"Minta.vyx"_s);
    ASSERT_NE(doc, nullptr);
    // What a Kft registration form hands over: its request element with the company form.
    XMLNode* parsed = nullptr;
    const QString requestText =
        u"<ck:CégbejegyzésiKérelem Cégforma=\"09\"><ck:Adatlap/><ck:ÁltalánosAdatok><r2:Cégnév rovat=\"2\"/>"
        u"<r3:CégRövidNeve rovat=\"3\"/><r5:CégSzékhelye rovat=\"5\"/><r11:JegyzettTőke rovat=\"11\"/>"
        u"<r13:KépviseletreJogosultak rovat=\"13\"/></ck:ÁltalánosAdatok><ck:CégformátólFüggőAdatok>"
        u"<r0109:KftTagokAdatai rovat=\"1(09)\"/></ck:CégformátólFüggőAdatok></ck:CégbejegyzésiKérelem>"_s;
    ASSERT_EQ(mappingtest::RequestTree().Parse(requestText, parsed), 0);
    blocktest::XmlPtr request(parsed);
    // The sample as shipped gives its own values to a Kft form.
    const auto exported = [&] {
        blocktest::XmlPtr out(doc->GetXML(request.get()));
        return WriteRequest(out.get());
    };
    QString text = exported();
    for (const QString& value : {u"<nev:Név>Minta Kereskedelmi Korlátolt Felelősségű Társaság</nev:Név>"_s,
                                 u"<nev:Név>Minta Kft.</nev:Név>"_s, u"<tc:Terület>Kossuth Lajos</tc:Terület>"_s,
                                 u"<nev:Név>Kiss Anna</nev:Név>"_s, u"<nev:Név>Nagy Béla</nev:Név>"_s,
                                 u"<r11:Összeg>3000000</r11:Összeg>"_s, u"<szovegesen:Szövegesen>hárommillió</szovegesen:Szövegesen>"_s})
        EXPECT_TRUE(text.contains(value)) << value.toStdString() << "\n" << text.toStdString();

    // Adatbeolvasás > Automatikus cégadatkitöltés with the company data of a Kft of two members.
    BlockImportHooks().askRegistrationNumber = [](QString& number) {
        number = u"0109123456"_s;
        return true;
    };
    // The download: the test service's answer for a Kft of two members (the member company's
    // number with blanks, as the service writes it), converted into the company-data file by the
    // reader and writer the download runs.
    BlockImportHooks().downloadCompanyData = [](const QString&, const QString& path) {
        QString answer = QString::fromUtf8(testsupport::ReadAll(testsupport::DataPath(u"companydata/kft.xml"_s)));
        return WriteDownloadedCompanyData(answer.replace(u"0110041234"_s, u"01 10 654321"_s), path);
    };
    m_services.ScriptAnswer({platform::IDYES, false}); // the contents may go
    ASSERT_TRUE(m_frame->OnCmdMsg(CSzerzodesmintaDoc::kCmdFilePradix));
    QCoreApplication::processEvents();
    EXPECT_EQ(Text(doc, u"Cégazonosítók/Cégnév"_s, u"Cégnév"_s),
              u"Minta & Társa Kereskedelmi Korlátolt Felelősségű Társaság"_s);
    EXPECT_EQ(Text(doc, u"Cégazonosítók/Cégnév"_s, u"CégRövidNeve"_s), u"Minta & Társa Kft."_s);
    EXPECT_TRUE(Text(doc, u"Cégazonosítók/Székhely"_s, u"CégSzékhelye"_s).startsWith(u"1055 Budapest Kossuth Lajos tér 12."_s))
        << Text(doc, u"Cégazonosítók/Székhely"_s, u"CégSzékhelye"_s).toStdString();
    EXPECT_EQ(ChildTexts(doc, u"Tagok"_s, u"Név"_s), (QStringList{u"Kovács János"_s, QString()}));
    EXPECT_EQ(ChildTexts(doc, u"Tagok"_s, u"Cégnév"_s), (QStringList{QString(), u"Alfa Befektető Zrt."_s}));
    EXPECT_EQ(ChildTexts(doc, u"Tagok"_s, u"Cégjegyzékszám"_s), (QStringList{QString(), u"01-10-654321"_s}));
    EXPECT_EQ(Text(doc, u"Törzstőke/TörzstőkeAdatok"_s, u"Összeg"_s), u"3000000"_s);
    // The manager, whose office the company data hold in the entry.
    EXPECT_EQ(ChildTexts(doc, u"Ügyvezető/Ügyvezetők"_s, u"Név"_s), QStringList{u"Dr. Kovács János"_s});
    EXPECT_EQ(ChildTexts(doc, u"Ügyvezető/Ügyvezetők"_s, u"Lakcím"_s), QStringList{u"2000 Szentendre Fő utca 1."_s});
    EXPECT_EQ(ChildTexts(doc, u"Ügyvezető/Ügyvezetők"_s, u"JogviszonyKezdete"_s), QStringList{u"2015. február 20."_s});
    // On the page too.
    CBlockPageDlg* page = ActivePage();
    ASSERT_NE(page, nullptr);
    page->RepaginateAll();
    QString shown;
    for (int i = 0; i < page->PageCount(); ++i) {
        page->ChangePage(i, true);
        shown += page->BodyCtrl()->toPlainText();
    }
    for (const QString& value : {u"Minta & Társa Kft."_s, u"Alfa Befektető Zrt."_s, u"Kovács János"_s, u"3000000"_s,
                                 u"01-10-654321"_s, u"Dr. Kovács János"_s, u"2015. február 20."_s})
        EXPECT_TRUE(shown.contains(value)) << value.toStdString();

    // The filled sample's export holds them, and a request of it read into a fresh sample fills it.
    text = exported();
    for (const QString& value : {u"<nev:Név>Minta &amp; Társa Kereskedelmi Korlátolt Felelősségű Társaság</nev:Név>"_s,
                                 u"<nev:Név>Minta &amp; Társa Kft.</nev:Név>"_s, u"<tc:Hsz>12.</tc:Hsz>"_s,
                                 u"<nev:Név>Alfa Befektető Zrt.</nev:Név>"_s, u"<nev:Név>Kovács János</nev:Név>"_s,
                                 u"<r11:Összeg>3000000</r11:Összeg>"_s,
                                 u"<cgjsz:Cégjegyzékszám>0110654321</cgjsz:Cégjegyzékszám>"_s,
                                 u"<tisztseg:Tisztség><tisztseg:VezetőTisztségviselő>ügyvezető</tisztseg:VezetőTisztségviselő>"
                                 u"</tisztseg:Tisztség><tsz:TermészetesSzemély><szm:Személymutató><nev:Név>Dr. Kovács János"_s})
        EXPECT_TRUE(text.contains(value)) << value.toStdString() << "\n" << text.toStdString();
    const QString requestPath = m_folder.Path(u"kerelem.xml"_s);
    {
        QFile file(requestPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + text.toUtf8());
    }
    CSzerzodesmintaDoc* fresh = OpenSample(u"Friss.vyx"_s);
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(fresh, doc);
    BlockImportHooks().chooseFile = [requestPath](const QString&, const QString&, const QString&) { return requestPath; };
    m_services.ScriptAnswer({platform::IDYES, false});
    ASSERT_TRUE(m_frame->OnCmdMsg(CSzerzodesmintaDoc::kCmdReadXmlDocument));
    QCoreApplication::processEvents();
    EXPECT_EQ(Text(fresh, u"Cégazonosítók/Cégnév"_s, u"CégRövidNeve"_s), u"Minta & Társa Kft."_s);
    EXPECT_EQ(Text(fresh, u"Cégazonosítók/Székhely"_s, u"CégSzékhelye"_s),
              Text(doc, u"Cégazonosítók/Székhely"_s, u"CégSzékhelye"_s));
    EXPECT_EQ(ChildTexts(fresh, u"Tagok"_s, u"Cégnév"_s), ChildTexts(doc, u"Tagok"_s, u"Cégnév"_s));
    EXPECT_EQ(ChildTexts(fresh, u"Tagok"_s, u"Név"_s), ChildTexts(doc, u"Tagok"_s, u"Név"_s));
    EXPECT_EQ(ChildTexts(fresh, u"Tagok"_s, u"Cégjegyzékszám"_s), ChildTexts(doc, u"Tagok"_s, u"Cégjegyzékszám"_s));
    for (const QString& field : {u"Név"_s, u"Lakcím"_s, u"JogviszonyKezdete"_s})
        EXPECT_EQ(ChildTexts(fresh, u"Ügyvezető/Ügyvezetők"_s, field), ChildTexts(doc, u"Ügyvezető/Ügyvezetők"_s, field));
    EXPECT_EQ(Text(fresh, u"Törzstőke/TörzstőkeAdatok"_s, u"Összeg"_s), u"3000000"_s);
}

// The managers' addresses of a download, as the service gives them (house number "7." and the
// floor as written, with a door and without, and one address as a single free text), on the page
// after the download, after "XML fájl beolvasása" of the same file, and in the export: the parts
// as given (the free text split), one floor word and one dot.
TEST_F(BlockDocUserRoads, DownloadedAddressesKeepTheirPartsOnImportAndExport)
{
    struct Case
    {
        QString floor, door; // floor empty: the free text
        QString shown;
        QStringList parts;
    };
    std::vector<Case> cases;
    for (const QString& door : {QString(), u"4"_s}) {
        for (const QString& floor : {u"em."_s, u"7. em."_s, u"emelet"_s, u"mfsz."_s, u"mfszt."_s, u"fszt."_s, u"alagsor"_s}) {
            QStringList parts = {u"<tc:Hsz>7.</tc:Hsz>"_s, u"<tc:Szint>"_s + floor + u"</tc:Szint>"_s};
            if (!door.isEmpty())
                parts << u"<tc:Ajtó>4</tc:Ajtó>"_s;
            cases.push_back({floor, door, u"6720 Szeged Kárász utca 7. "_s + floor + (door.isEmpty() ? QString() : u" 4."_s),
                             parts});
        }
    }
    cases.push_back({QString(), QString(), u"6720 Szeged Kárász utca 7. mfsz. 1."_s,
                     {u"<tc:Irsz>6720</tc:Irsz><tc:Hely>Szeged</tc:Hely><tc:Terület>Kárász</tc:Terület>"
                      u"<tc:Jelleg>utca</tc:Jelleg><tc:Hsz>7</tc:Hsz><tc:Szint>mfsz</tc:Szint><tc:Ajtó>1</tc:Ajtó>"_s}});

    // The service's answer: the fixture company with one manager per case.
    QString managers;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const QString address =
            c.floor.isEmpty()
                ? u"<ns1:cim_varos>6720 Szeged, Kárász u. 7. mfsz. 1.</ns1:cim_varos>"_s
                : u"<ns1:cim_iranyitoszam>6720</ns1:cim_iranyitoszam><ns1:cim_varos>Szeged</ns1:cim_varos>"
                  u"<ns1:cim_utca>Kárász</ns1:cim_utca><ns1:cim_kterjell>utca</ns1:cim_kterjell><ns1:cim_hsz>7.</ns1:cim_hsz>"
                  u"<ns1:cim_emelet>%1</ns1:cim_emelet>%2"_s.arg(
                      c.floor, c.door.isEmpty() ? QString() : u"<ns1:cim_ajto>%1</ns1:cim_ajto>"_s.arg(c.door));
        managers += u"<ns1:Alrovat alrovatszam=\"%1\"><ns1:Szemely><ns1:alany><ns1:alanytipus>személy</ns1:alanytipus>"
                    u"<ns1:szemely_nev>Lakó %1</ns1:szemely_nev>"
                    u"<ns1:szemely_tisztseg_tipus>ügyvezető (vezető tisztségviselő)</ns1:szemely_tisztseg_tipus>"
                    u"<ns1:szemely_kepviselet_mod>önálló</ns1:szemely_kepviselet_mod>"
                    u"<ns1:cim>%2<ns1:orszagkod>HU</ns1:orszagkod></ns1:cim></ns1:alany></ns1:Szemely></ns1:Alrovat>"_s.arg(
                        QString::number(i + 1), address);
    }
    QString answer = QString::fromUtf8(testsupport::ReadAll(testsupport::DataPath(u"companydata/kft.xml"_s)));
    const qsizetype from = answer.indexOf(u"<ns1:Rovat rovatszam=\"13\">"_s);
    const qsizetype to = answer.indexOf(u"</ns1:Rovat>"_s, from);
    ASSERT_GT(from, 0);
    answer.replace(from, to - from, u"<ns1:Rovat rovatszam=\"13\">"_s + managers);

    QStringList shown;
    for (const Case& c : cases)
        shown << c.shown;
    const auto check = [&](CSzerzodesmintaDoc* doc, const char* road) {
        SCOPED_TRACE(road);
        EXPECT_EQ(ChildTexts(doc, u"Ügyvezető/Ügyvezetők"_s, u"Lakcím"_s), shown);
        CDataBlock* list = doc->FindBlockByPath(doc->m_strRootPath + u"Ügyvezető/Ügyvezetők"_s);
        ASSERT_NE(list, nullptr);
        const std::vector<HBLOCKITEM> items = doc->m_BlockTree.Children(list->TreeItem);
        ASSERT_EQ(items.size(), cases.size());
        for (size_t i = 0; i < cases.size(); ++i) {
            auto* field = dynamic_cast<CSzerCtrlAddress*>(doc->GetBlockFromItem(items[i])->FindControl(u"Lakcím"_s));
            ASSERT_NE(field, nullptr);
            for (const QString& part : cases[i].parts)
                EXPECT_TRUE(field->Address.contains(part)) << field->Address.toStdString() << "\n" << part.toStdString();
            EXPECT_EQ(field->Address.contains(u"<tc:Ajtó>"_s), !cases[i].door.isEmpty() || cases[i].floor.isEmpty())
                << field->Address.toStdString();
        }
        // The export: the text the Word export converts holds each address as the page shows it.
        const QString rtf = m_folder.Path(u"export.rtf"_s);
        const QString txt = m_folder.Path(u"export.txt"_s);
        QFile::remove(rtf);
        QFile::remove(txt);
        ASSERT_TRUE(blockexport::SaveRtfFile(*doc, rtf));
        ASSERT_TRUE(blockexport::ExportWithWord(rtf, txt));
        const QString exported = QString::fromUtf8(testsupport::ReadAll(txt));
        for (const QString& text : shown)
            EXPECT_TRUE(exported.contains(text)) << text.toStdString();
        EXPECT_FALSE(exported.contains(u"??"_s));
    };

    // The address splitter's pattern files, which the program finds beside itself.
    SetAddressPatternFolder(QStringLiteral(QUILLON_PATTERN_FOLDER));
    const auto restoreFolder = qScopeGuard([] { SetAddressPatternFolder({}); });
    // Adatbeolvasás > Automatikus cégadatkitöltés.
    CSzerzodesmintaDoc* doc = OpenSample(u"Minta.vyx"_s);
    ASSERT_NE(doc, nullptr);
    BlockImportHooks().askRegistrationNumber = [](QString& number) {
        number = u"0109123456"_s;
        return true;
    };
    QString downloaded;
    BlockImportHooks().downloadCompanyData = [&](const QString&, const QString& path) {
        downloaded = path;
        return WriteDownloadedCompanyData(answer, path);
    };
    m_services.ScriptAnswer({platform::IDYES, false});
    ASSERT_TRUE(m_frame->OnCmdMsg(CSzerzodesmintaDoc::kCmdFilePradix));
    QCoreApplication::processEvents();
    check(doc, "downloaded");

    // Adatbeolvasás > XML fájl beolvasása of the same file, kept aside (the download's own is
    // removed at exit).
    const QString kept = m_folder.Path(u"cegadat.xml"_s);
    ASSERT_TRUE(QFile::copy(downloaded, kept));
    CSzerzodesmintaDoc* fresh = OpenSample(u"Friss.vyx"_s);
    ASSERT_NE(fresh, nullptr);
    BlockImportHooks().chooseFile = [kept](const QString&, const QString&, const QString&) { return kept; };
    m_services.ScriptAnswer({platform::IDYES, false});
    ASSERT_TRUE(m_frame->OnCmdMsg(CSzerzodesmintaDoc::kCmdReadXmlDocument));
    QCoreApplication::processEvents();
    check(fresh, "read from the file");
}

// A company whose seat and manager live in a settlement of two words (a part of a town, a
// homestead area) as the service gives them, downloaded into the sample: the address parts keep
// the settlement whole and the public place's name as given, on the page, in the filing request
// built from the contract, and after a save and reopening.
TEST_F(BlockDocUserRoads, ADownloadedSettlementOfTwoWordsStaysWhole)
{
    QString answer = QString::fromUtf8(testsupport::ReadAll(testsupport::DataPath(u"companydata/kft.xml"_s)));
    const std::pair<QString, QString> changes[] = {
        {u"<ns1:cim_iranyitoszam>1055</ns1:cim_iranyitoszam>"_s, u"<ns1:cim_iranyitoszam>6044</ns1:cim_iranyitoszam>"_s},
        {u"<ns1:cim_varos>Budapest</ns1:cim_varos>\n        <ns1:cim_utca>Kossuth Lajos</ns1:cim_utca>\n"
         u"        <ns1:cim_kterjell>tér</ns1:cim_kterjell>"_s,
         u"<ns1:cim_varos>Kecskemét Hetényegyháza</ns1:cim_varos><ns1:cim_utca>Kossuth Lajos</ns1:cim_utca>"
         u"<ns1:cim_kterjell>utca</ns1:cim_kterjell>"_s},
        {u"<ns1:cim_emelet>3</ns1:cim_emelet>"_s, QString()},
        {u"<ns1:cim_ajto>4</ns1:cim_ajto>"_s, QString()},
        {u"<ns1:cim_iranyitoszam>2000</ns1:cim_iranyitoszam>"_s, u"<ns1:cim_iranyitoszam>6060</ns1:cim_iranyitoszam>"_s},
        {u"<ns1:cim_varos>Szentendre</ns1:cim_varos>"_s, u"<ns1:cim_varos>Tiszakécske Kerekdomb</ns1:cim_varos>"_s},
    };
    for (const auto& [from, to] : changes) {
        ASSERT_TRUE(answer.contains(from)) << from.toStdString();
        answer.replace(from, to);
    }
    SetAddressPatternFolder(QStringLiteral(QUILLON_PATTERN_FOLDER));
    const auto restoreFolder = qScopeGuard([] { SetAddressPatternFolder({}); });

    CSzerzodesmintaDoc* doc = OpenSample(u"Ketszavas.vyx"_s);
    ASSERT_NE(doc, nullptr);
    BlockImportHooks().askRegistrationNumber = [](QString& number) {
        number = u"0109123456"_s;
        return true;
    };
    BlockImportHooks().downloadCompanyData = [&answer](const QString&, const QString& path) {
        return WriteDownloadedCompanyData(answer, path);
    };
    m_services.ScriptAnswer({platform::IDYES, false});
    ASSERT_TRUE(m_frame->OnCmdMsg(CSzerzodesmintaDoc::kCmdFilePradix));
    QCoreApplication::processEvents();

    const QString seatParts = u"<tc:Irsz>6044</tc:Irsz><tc:Hely>Kecskemét Hetényegyháza</tc:Hely>"
                              u"<tc:Terület>Kossuth Lajos</tc:Terület><tc:Jelleg>utca</tc:Jelleg><tc:Hsz>12.</tc:Hsz>"_s;
    const QString managerParts = u"<tc:Irsz>6060</tc:Irsz><tc:Hely>Tiszakécske Kerekdomb</tc:Hely>"
                                 u"<tc:Terület>Fő</tc:Terület><tc:Jelleg>utca</tc:Jelleg><tc:Hsz>1</tc:Hsz>"_s;
    const auto check = [&](CSzerzodesmintaDoc* d, const char* when) {
        SCOPED_TRACE(when);
        CDataBlock* seat = d->FindBlockByPath(d->m_strRootPath + u"Cégazonosítók/Székhely"_s);
        ASSERT_NE(seat, nullptr);
        auto* seatField = dynamic_cast<CSzerCtrlAddress*>(seat->FindControl(u"CégSzékhelye"_s));
        ASSERT_NE(seatField, nullptr);
        EXPECT_TRUE(seatField->Address.contains(seatParts)) << seatField->Address.toStdString();
        EXPECT_EQ(seatField->GetDisplayText(), u"6044 Kecskemét Hetényegyháza Kossuth Lajos utca 12."_s);
        CDataBlock* managers = d->FindBlockByPath(d->m_strRootPath + u"Ügyvezető/Ügyvezetők"_s);
        ASSERT_NE(managers, nullptr);
        const std::vector<HBLOCKITEM> items = d->m_BlockTree.Children(managers->TreeItem);
        ASSERT_EQ(items.size(), 1u);
        auto* home = dynamic_cast<CSzerCtrlAddress*>(d->GetBlockFromItem(items[0])->FindControl(u"Lakcím"_s));
        ASSERT_NE(home, nullptr);
        EXPECT_TRUE(home->Address.contains(managerParts)) << home->Address.toStdString();

        // The filing request a Kft registration form builds from the contract.
        XMLNode* parsed = nullptr;
        ASSERT_EQ(mappingtest::RequestTree().Parse(
                      u"<ck:CégbejegyzésiKérelem Cégforma=\"09\"><ck:Adatlap/><ck:ÁltalánosAdatok>"
                      u"<r5:CégSzékhelye rovat=\"5\"/><r13:KépviseletreJogosultak rovat=\"13\"/></ck:ÁltalánosAdatok>"
                      u"</ck:CégbejegyzésiKérelem>"_s,
                      parsed),
                  0);
        blocktest::XmlPtr request(parsed);
        blocktest::XmlPtr out(d->GetXML(request.get()));
        const QString text = WriteRequest(out.get());
        for (const QString& part : {u"<tc:Hely>Kecskemét Hetényegyháza</tc:Hely>"_s, u"<tc:Terület>Kossuth Lajos</tc:Terület>"_s,
                                    u"<tc:Hely>Tiszakécske Kerekdomb</tc:Hely>"_s})
            EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
    };
    check(doc, "downloaded");

    doc->m_strDocId = u"azonosito"_s;
    ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSave));
    EXPECT_FALSE(doc->IsModified());
    CloseActive();
    auto* reopened = dynamic_cast<CSzerzodesmintaDoc*>(Open(m_folder.Path(u"Ketszavas.vyx"_s)));
    ASSERT_NE(reopened, nullptr);
    check(reopened, "saved and opened again");
}
