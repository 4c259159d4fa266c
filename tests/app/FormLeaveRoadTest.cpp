// Leaving a field in the program's own frame (offscreen), by key events on the focused editor: a
// value left by a click elsewhere, by Tab or by Shift+Tab reaches the other page alike (the copy
// to same-named fields, a copy path, a date chain's copy paths), the page's button shows the
// change, a typed registration number downloads once, a refused whole date keeps its editor with
// the typed text, and a chamber or court picked into a field too narrow for it is refused.

#include "tests/app/FormRoadSupport.h"

#include "app/CKvrEditorApp.h"
#include "config/CConfig.h"
#include "config/pickers/SelectChamber.h"
#include "config/pickers/TreePickers.h"

#include "controls/VyxCtrlDate.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlGroup.h"
#include "document/KvrEditorDoc.h"
#include "document/KvrEditorDocCbVb.h"
#include "document/PageBackgrounds.h"
#include "document/PageBar.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "platform/ContainerKey.h"
#include "platform/HeadlessAppServices.h"
#include "platform/ZipArchive.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr int kCmdPrint = 57607; // Fájl > Nyomtatás..., Ctrl+P

// A small form written as the designer writes one: pages of A4 with fields placed in
// millimetres from the top of the paper.
class FormBuilder
{
public:
    FormBuilder(CKvrEditorDoc& doc, CDocPageSettings* page) : m_doc(doc), m_page(page) {}
    template <typename T>
    T* Add(double y, double x = 30, double w = 80, double h = 6)
    {
        auto* control = new T(nullptr, m_page, std::uint16_t(m_doc.GetNextControlID()), -1);
        control->m_ControlId = CKvrNode::ControlId(control->GetId(), m_page->m_nPageId);
        const int left = int(x * 100);
        const int top = 29700 - int(y * 100);
        control->m_rcPos = CVyxRect{left, top, left + int(w * 100), top - int(h * 100)};
        m_page->AddControl(control);
        return control;
    }
    CVyxCtrlEdit* Edit(double y, const QString& name, double x = 30, double w = 80)
    {
        auto* edit = Add<CVyxCtrlEdit>(y, x, w);
        edit->SetName(name);
        edit->m_strDefault = QString();
        return edit;
    }
    // A head around the page's fields: a filing form opens for editing only with one.
    void Head(const QString& xmlName)
    {
        auto* head = Add<CVyxCtrlGroup>(30, 20, 170, 70);
        head->m_eSubType = CVyxCtrlGroup::kControlBlock;
        head->m_eXmlTagType = kTagSingleHead;
        head->m_strXmlName = xmlName;
    }
    CVyxCtrlDate* Date(double y, double x, int subType, const QString& name)
    {
        auto* date = Add<CVyxCtrlDate>(y, x, subType == kDateYear ? 16 : subType == kDateTotal ? 40 : 10);
        date->SetName(name);
        date->m_eSubType = subType;
        return date;
    }

private:
    CKvrEditorDoc& m_doc;
    CDocPageSettings* m_page;
};

// The sample's first page background: a form's container carries one for each page.
QByteArray SampleBackground()
{
    CZipArchive sample;
    sample.SetPassword(platform::ContainerObfuscation());
    if (!sample.OpenFile(QStringLiteral(QUILLON_MINTA_VYX)))
        return {};
    const std::vector<int> pictures = sample.FindMatches(QStringLiteral("*.emf"));
    QByteArray picture;
    if (!pictures.empty())
        sample.ExtractToMemory(pictures.front(), picture);
    return picture;
}

CDocPageSettings* AddPage(CKvrEditorDoc& doc, int number, const QString& name)
{
    auto record = std::make_unique<PageBackgrounds>();
    record->SetMeta(PageBackgrounds::kPage, SampleBackground());
    auto* page = new CDocPageSettings(number, &doc, record.get());
    page->m_fPaperWidth = 21000;
    page->m_fPaperHeight = 29700;
    page->m_nOrientation = 1;
    page->m_strPageName = name;
    doc.AddDesignerPage(page, std::move(record));
    return page;
}

// Writes a two-page form of the type: the first page built by `first`, the second by `second`.
bool WriteForm(const QString& path, int formType, const std::function<void(FormBuilder&)>& first,
               const std::function<void(FormBuilder&)>& second)
{
    const bool designer = g_bDesignerMode;
    g_bDesignerMode = true;
    bool ok = false;
    {
        CKvrEditorDoc doc;
        doc.m_eFormDocType = formType;
        doc.m_strVersion = QStringLiteral("4.5.0");
        FormBuilder one(doc, AddPage(doc, 0, QStringLiteral("Első")));
        FormBuilder two(doc, AddPage(doc, 1, QStringLiteral("Második")));
        if (HasFilingXml(formType)) {
            one.Head(QStringLiteral("Rovat1"));
            two.Head(QStringLiteral("Rovat2"));
        }
        first(one);
        second(two);
        ok = doc.OnSaveDocument(path);
    }
    g_bDesignerMode = designer;
    return ok;
}

// The form as a user's saved copy: opened and saved in filling mode, it carries the version it
// was filled from (OrigVersion), by which a company request opens as a company-form document.
bool SaveAsUsersCopy(const QString& path)
{
    const bool designer = g_bDesignerMode;
    g_bDesignerMode = false;
    bool ok = false;
    {
        CKvrEditorDoc doc;
        ok = doc.OnOpenDocument(path) && doc.OnSaveDocument(path);
    }
    g_bDesignerMode = designer;
    return ok;
}

// The copying form: a field copied to its same-named field, a field with a copy path to the next
// page, a date of three parts each with a copy path, and a field to click away to.
bool WriteCopyForm(const QString& path, int formType)
{
    return WriteForm(
        path, formType,
        [](FormBuilder& b) {
            b.Edit(40, QStringLiteral("Név"))->m_bCopyHeader = true;
            b.Edit(50, QStringLiteral("Forrás"))->m_strCopyControl = QStringLiteral("\\%PAGE%+1\\Cél");
            CVyxCtrlDate* parts[3] = {b.Date(60, 30, kDateYear, QStringLiteral("Év")),
                                      b.Date(60, 50, kDateMonth, QStringLiteral("Hó")),
                                      b.Date(60, 64, kDateDay, QStringLiteral("Nap"))};
            const char* targets[3] = {"CélÉv", "CélHó", "CélNap"};
            for (int i = 0; i < 3; ++i) {
                parts[i]->m_strCopyControl = QStringLiteral("\\%PAGE%+1\\") + QString::fromUtf8(targets[i]);
                if (i < 2)
                    parts[i]->m_idConnectedNext = parts[i + 1]->m_ControlId;
                if (i > 0)
                    parts[i]->m_idConnectedPrev = parts[i - 1]->m_ControlId;
            }
            b.Edit(80, QStringLiteral("Utolsó"));
        },
        [](FormBuilder& b) {
            b.Edit(40, QStringLiteral("Név"));
            b.Edit(50, QStringLiteral("Cél"));
            b.Edit(60, QStringLiteral("CélÉv"));
            b.Edit(70, QStringLiteral("CélHó"));
            b.Edit(80, QStringLiteral("CélNap"));
        });
}

class FormLeaveRoad : public CFormRoadFixture
{
protected:
    void TearDown() override
    {
        CVyxCtrlDate::s_askHook = nullptr;
        CKvrEditorDoc::SetCompanyDataFetcher({});
        CKvrEditorDoc::SetCompanyDataFolder({});
        CFormRoadFixture::TearDown();
    }
    CKvrEditorDoc* Open(const QString& path)
    {
        auto* doc = dynamic_cast<CKvrEditorDoc*>(m_frame->FileOpen(path, {}, 12011));
        EXPECT_NE(doc, nullptr);
        for (const auto& box : m_services.MessageBoxes())
            ADD_FAILURE() << box.mainInstruction.toStdString() << " | " << box.content.toStdString();
        QCoreApplication::processEvents();
        return doc;
    }
    // A new frame with a form whose first page holds a picker field of the sub-type, narrower
    // (widthMm) than the names it takes, beside another field; the field's editor opened by a
    // click and its picker by its button. The picker shown, null (reported) when a step failed.
    template <typename Picker>
    Picker* OpenNarrowPicker(const QString& file, const QString& name, int subType, int widthMm,
                             CKvrEditorDoc*& doc, CVyxCtrlEdit*& field)
    {
        MakeFrame();
        const QString path = m_folder.Path(file);
        if (!WriteForm(
                path, kFormUnknown,
                [&](FormBuilder& b) {
                    b.Edit(40, name, 30, widthMm)->m_eSubType = subType;
                    b.Edit(60, QStringLiteral("Más"));
                },
                [](FormBuilder& b) { b.Edit(40, QStringLiteral("Valami")); }))
            return nullptr;
        doc = Open(path);
        field = doc ? dynamic_cast<CVyxCtrlEdit*>(OnPage(doc, 0, name)) : nullptr;
        if (!field) {
            ADD_FAILURE() << "no field " << name.toStdString();
            return nullptr;
        }
        Click(field);
        auto* button = Window()->findChild<QToolButton*>(QString::number(EditSubTypeButtonId(subType)));
        if (!field->m_pEditor || !button) {
            ADD_FAILURE() << "no editor or no button";
            return nullptr;
        }
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* picker = qobject_cast<Picker*>(w); picker && picker->isVisible())
                return picker;
        ADD_FAILURE() << "no picker shown";
        return nullptr;
    }
    // The messages of a value refused as too long for its field, shown so far.
    int TooLongMessages() const
    {
        int n = 0;
        for (const auto& box : m_services.MessageBoxes())
            n += box.content == EditValueTooLongMessage() ? 1 : 0;
        return n;
    }
    static CVyxCtrl* OnPage(CKvrEditorDoc* doc, int page, const QString& name)
    {
        CDocPageSettings* p = doc->GetDocumentPage(page);
        return p ? p->FindControlByName(name) : nullptr;
    }
    // The way a field is left.
    enum Leave { ClickAway, Tab, ShiftTab };
    void LeaveBy(Leave how, CKvrEditorDoc* doc)
    {
        switch (how) {
        case ClickAway:
            Click(OnPage(doc, 0, QStringLiteral("Utolsó")));
            break;
        case Tab:
            Key(Qt::Key_Tab);
            break;
        case ShiftTab:
            Key(Qt::Key_Backtab, Qt::ShiftModifier);
            break;
        }
    }
};

// (click away, Tab, Shift+Tab) × (a same-named field, a copy path, a date chain's copy paths), on
// a plain form and on a company request: the value is on the second page after each, and the
// first page's button shows it changed.
TEST_F(FormLeaveRoad, AValueLeftByClickTabOrShiftTabReachesTheOtherPage)
{
    struct Field
    {
        const char* name;
        const char* typed;
        std::vector<std::pair<const char*, const char*>> expected; // second page: name → value
    };
    const std::vector<Field> fields = {
        {"Név", "Árvíztűrő Kft.", {{"Név", "Árvíztűrő Kft."}}},
        {"Forrás", "Őszirózsa u. 2.", {{"Cél", "Őszirózsa u. 2."}}},
        {"Év", "2024", {{"CélÉv", "2024"}}},
    };
    const char* leaveNames[] = {"click away", "Tab", "Shift+Tab"};
    const struct
    {
        const char* name;
        int formType;
    } forms[] = {{"Egyéb", kFormUnknown}, {"cégkérelem", kFormChangeRegistration}};
    CVyxCtrlDate::s_askHook = [](const QString&) { return false; };
    for (const auto& form : forms) {
        for (Leave how : {ClickAway, Tab, ShiftTab}) {
            for (const Field& field : fields) {
                SCOPED_TRACE(form.name);
                SCOPED_TRACE(leaveNames[how]);
                SCOPED_TRACE(field.name);
                MakeFrame();
                // The program's own maker of form documents: a company request saved by a user
                // opens as a company-form document.
                m_frame->SetFormDocFactory(&CKvrEditorApp::MakeFormDocument);
                const QString path = m_folder.Path(QStringLiteral("másol-%1-%2-%3.vyx").arg(form.formType).arg(int(how)).arg(QString::fromUtf8(field.name)));
                ASSERT_TRUE(WriteCopyForm(path, form.formType));
                ASSERT_TRUE(SaveAsUsersCopy(path));
                CKvrEditorDoc* doc = Open(path);
                ASSERT_NE(doc, nullptr);
                EXPECT_EQ(dynamic_cast<CKvrEditorDocCbVb*>(doc) != nullptr, form.formType == kFormChangeRegistration);
                ASSERT_NE(Window(), nullptr);
                Click(OnPage(doc, 0, QString::fromUtf8(field.name)));
                ASSERT_TRUE(IsEditor(Focus()));
                Type(QString::fromUtf8(field.typed));
                LeaveBy(how, doc);
                for (const auto& [name, value] : field.expected) {
                    CVyxCtrl* target = OnPage(doc, 1, QString::fromUtf8(name));
                    ASSERT_NE(target, nullptr);
                    EXPECT_EQ(target->GetFullValue(), QString::fromUtf8(value));
                }
                // The edited page's button shows the change at once.
                CDocPageSettings* page = doc->GetDocumentPage(0);
                EXPECT_TRUE(page->m_bChanged);
                CPageBar* bar = doc->m_wndPageBar.get();
                ASSERT_NE(bar, nullptr);
                CPageBarButton* button = bar->GetButtonById(0x4000 + int(page->m_nPageId));
                ASSERT_NE(button, nullptr);
                EXPECT_EQ(button->image, PageButtonBitmap(page, false, true));
                m_frame->ActiveChild()->SetCloseWithoutAsking(true);
                m_frame.reset();
                QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
    }
}

// A date of three parts typed part by part with Tab and left by each way: every part reaches its
// copy on the second page.
TEST_F(FormLeaveRoad, ADateChainTypedWithTabCopiesEveryPart)
{
    CVyxCtrlDate::s_askHook = [](const QString&) { return false; };
    const char* leaveNames[] = {"click away", "Tab", "Shift+Tab"};
    for (Leave how : {ClickAway, Tab, ShiftTab}) {
        SCOPED_TRACE(leaveNames[how]);
        MakeFrame();
        const QString path = m_folder.Path(QStringLiteral("dátum-%1.vyx").arg(int(how)));
        ASSERT_TRUE(WriteCopyForm(path, kFormUnknown));
        CKvrEditorDoc* doc = Open(path);
        ASSERT_NE(doc, nullptr);
        Click(OnPage(doc, 0, QStringLiteral("Év")));
        ASSERT_TRUE(IsEditor(Focus()));
        // The chain's editors take the parts; the caret runs on from a full part to the next.
        auto* month = dynamic_cast<CVyxCtrlDate*>(OnPage(doc, 0, QStringLiteral("Hó")));
        auto* day = dynamic_cast<CVyxCtrlDate*>(OnPage(doc, 0, QStringLiteral("Nap")));
        ASSERT_NE(month, nullptr);
        ASSERT_NE(day, nullptr);
        Type(QStringLiteral("2025"));
        ASSERT_NE(month->m_pEditor, nullptr) << "the chain is edited as one";
        ASSERT_EQ(Focus(), month->m_pEditor) << "the caret ran on to the month";
        Type(QStringLiteral("03"));
        ASSERT_NE(day->m_pEditor, nullptr);
        ASSERT_EQ(Focus(), day->m_pEditor) << "the caret ran on to the day";
        Type(QStringLiteral("14"));
        LeaveBy(how, doc);
        EXPECT_EQ(OnPage(doc, 1, QStringLiteral("CélÉv"))->GetFullValue(), QStringLiteral("2025"));
        EXPECT_EQ(OnPage(doc, 1, QStringLiteral("CélHó"))->GetFullValue(), QStringLiteral("03"));
        EXPECT_EQ(OnPage(doc, 1, QStringLiteral("CélNap"))->GetFullValue(), QStringLiteral("14"));
        m_frame->ActiveChild()->SetCloseWithoutAsking(true);
        m_frame.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A company request's registration number typed and left by Tab downloads the company's data
// exactly once; Tab on into the next field downloads nothing more.
TEST_F(FormLeaveRoad, TabOutOfATypedRegistrationNumberDownloadsOnce)
{
    const QString companyFolder = m_folder.Path(QStringLiteral("cegadat"));
    ASSERT_TRUE(QDir().mkpath(companyFolder));
    CKvrEditorDoc::SetCompanyDataFolder(companyFolder);
    QStringList asked;
    CKvrEditorDoc::SetCompanyDataFetcher([&](const QString& number, const QString& path) {
        asked << number;
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("<cegadatok><nev>Minta Kft.</nev></cegadatok>") > 0;
    });
    MakeFrame();
    const QString path = m_folder.Path(QStringLiteral("cégkérelem.vyx"));
    ASSERT_TRUE(WriteForm(
        path, 1,
        [](FormBuilder& b) {
            b.Edit(40, QStringLiteral("Cjsz"))->m_strXmlName = QStringLiteral("Cégjegyzékszám");
            b.Edit(50, QStringLiteral("Másik"));
            b.Edit(60, QStringLiteral("Harmadik"));
        },
        [](FormBuilder& b) { b.Edit(40, QStringLiteral("Valami")); }));
    CKvrEditorDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    Click(OnPage(doc, 0, QStringLiteral("Cjsz")));
    ASSERT_TRUE(IsEditor(Focus()));
    Type(QStringLiteral("0109123456"));
    Key(Qt::Key_Tab);
    EXPECT_EQ(asked, QStringList{QStringLiteral("0109123456")});
    ASSERT_NE(Focus(), nullptr);
    Key(Qt::Key_Tab);
    EXPECT_EQ(asked.size(), 1) << "entering and leaving another field downloads nothing";
    m_frame->ActiveChild()->SetCloseWithoutAsking(true);
}

// A whole date "2025.02.31" left by Tab: the question comes once; answered "Igen", its editor
// stays open with the keyboard, and the correction typed there is kept.
TEST_F(FormLeaveRoad, ARefusedWholeDateLeftByTabAsksOnceAndStaysOpen)
{
    int questions = 0;
    CVyxCtrlDate::s_askHook = [&](const QString&) {
        ++questions;
        return true;
    };
    MakeFrame();
    const QString path = m_folder.Path(QStringLiteral("kelte.vyx"));
    ASSERT_TRUE(WriteForm(
        path, kFormUnknown,
        [](FormBuilder& b) {
            b.Date(40, 30, kDateTotal, QStringLiteral("Kelte"));
            b.Edit(50, QStringLiteral("Utána"));
        },
        [](FormBuilder& b) { b.Edit(40, QStringLiteral("Valami")); }));
    CKvrEditorDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    auto* date = dynamic_cast<CVyxCtrlDate*>(OnPage(doc, 0, QStringLiteral("Kelte")));
    ASSERT_NE(date, nullptr);
    Click(date);
    ASSERT_TRUE(IsEditor(Focus()));
    Type(QStringLiteral("2025.02.31"));
    EXPECT_EQ(date->m_pEditor->Text(), QStringLiteral("2025.02.31"));
    Key(Qt::Key_Tab);
    EXPECT_EQ(questions, 1);
    ASSERT_NE(date->m_pEditor, nullptr) << "the editor stays open for the correction";
    EXPECT_EQ(Focus(), date->m_pEditor);
    // It holds what was typed, all selected, not a date the user never typed.
    EXPECT_EQ(date->m_pEditor->Text(), QStringLiteral("2025.02.31"));
    EXPECT_EQ(date->m_pEditor->SelStart(), 0);
    EXPECT_EQ(date->m_pEditor->SelEnd(), 10);
    CKvrEditorPageDlg* window = Window();
    EXPECT_EQ(window->GetKeyboardControl(), date);
    // The editor's text is selected: the correction typed replaces it.
    Type(QStringLiteral("2025.02.28"));
    EXPECT_EQ(date->m_pEditor->Text(), QStringLiteral("2025.02.28"));
    questions = 0;
    Key(Qt::Key_Tab);
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(date->m_pEditor, nullptr);
    EXPECT_TRUE(date->GetFullValue().startsWith(QStringLiteral("2025"))) << date->GetFullValue().toStdString();
    EXPECT_NE(window->GetKeyboardControl(), date) << "the second Tab moved on";
    m_frame->ActiveChild()->SetCloseWithoutAsking(true);
}

// The chamber picker takes the keyboard when it opens: letters typed at once reach its filter.
// The current name's row is only marked, so a click on it applies it. However the picker ends
// (a row picked by typing or by a click, its close box, its button again, a click on the page),
// the keyboard is back in the program's window and Ctrl+P opens the print dialog.
TEST_F(FormLeaveRoad, TheChamberPickerTakesTheKeyboardAndGivesItBack)
{
    ASSERT_EQ(theConfig.ProcessList(), 0);
    ASSERT_TRUE(theConfig.WaitForWorker(60000));
    enum End { Typed, RowClicked, CloseBox, ButtonAgain, PageClicked };
    const char* endNames[] = {"typed", "row clicked", "close box", "button again", "page clicked"};
    for (End end : {Typed, RowClicked, CloseBox, ButtonAgain, PageClicked}) {
        SCOPED_TRACE(endNames[end]);
        MakeFrame();
        const QString path = m_folder.Path(QStringLiteral("kamara-%1.vyx").arg(int(end)));
        ASSERT_TRUE(WriteForm(
            path, kFormUnknown,
            [](FormBuilder& b) {
                b.Edit(40, QStringLiteral("Kamara"))->m_eSubType = 12; // ChamberWithBtn
                b.Edit(60, QStringLiteral("Más"));
            },
            [](FormBuilder& b) { b.Edit(40, QStringLiteral("Valami")); }));
        CKvrEditorDoc* doc = Open(path);
        ASSERT_NE(doc, nullptr);
        CVyxCtrl* field = OnPage(doc, 0, QStringLiteral("Kamara"));
        field->SetFullValue(QStringLiteral("Pest"));
        Click(field);
        ASSERT_TRUE(IsEditor(Focus()));
        auto* button = Window()->findChild<QToolButton*>(QString::number(EditSubTypeButtonId(12)));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
        CSelectChamber* picker = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<CSelectChamber*>(w); c && c->isVisible())
                picker = c;
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(picker));
        // The current name's row is marked and in view, not selected.
        ASSERT_NE(picker->List()->currentItem(), nullptr);
        EXPECT_TRUE(picker->List()->currentItem()->text().startsWith(QStringLiteral("Pest")));
        EXPECT_TRUE(picker->List()->selectedItems().isEmpty());
        // Letters typed at once go to the filter.
        ASSERT_NE(Focus(), nullptr);
        QTest::keyClick(Focus(), Qt::Key_B, Qt::NoModifier);
        EXPECT_EQ(picker->FilterEdit()->text(), QStringLiteral("b"));
        const QPointer<CSelectChamber> alive(picker);
        switch (end) {
        case Typed:
            QTest::keyClicks(Focus(), QStringLiteral("ar")); // one row left: selected, Enter applies it
            EXPECT_EQ(picker->List()->selectedItems().size(), 1);
            QTest::keyClick(Focus(), Qt::Key_Return);
            break;
        case RowClicked: {
            picker->FilterEdit()->clear();
            QListWidgetItem* current = picker->List()->currentItem();
            ASSERT_NE(current, nullptr);
            QTest::mouseClick(picker->List()->viewport(), Qt::LeftButton, {}, picker->List()->visualItemRect(current).center());
            break;
        }
        case CloseBox:
            picker->close();
            break;
        case ButtonAgain:
            QTest::mouseClick(button, Qt::LeftButton);
            break;
        case PageClicked:
            Click(OnPage(doc, 0, QStringLiteral("Más")));
            break;
        }
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return !alive || !alive->isVisible(); }));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (end == Typed) {
            EXPECT_EQ(field->GetFullValue(), QStringLiteral("Baranya Megyei Ügyvédi"));
        } else if (end == RowClicked) {
            EXPECT_EQ(field->GetFullValue(), QStringLiteral("Pest Megyei Ügyvédi"));
        }
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return QApplication::activeWindow() == m_frame.get(); }));
        ASSERT_NE(Focus(), nullptr);
        EXPECT_EQ(Focus()->window(), m_frame.get());
        // Ctrl+P reaches the frame's print command.
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return m_frame->Action(kCmdPrint) && m_frame->Action(kCmdPrint)->isEnabled(); }));
        bool printDialog = false;
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
                printDialog = true;
                dialog->reject();
            }
        });
        QTest::keyClick(Focus(), Qt::Key_P, Qt::ControlModifier);
        testsupport::ProcessEventsUntil([&] { return printDialog; });
        EXPECT_TRUE(printDialog);
        m_frame->ActiveChild()->SetCloseWithoutAsking(true);
        m_frame.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A chamber picked into a field narrower than its name, by typing and Enter, by a click on the
// row, and by a click into the filter then Enter: refused whole with the message, as typing the
// name would be; the field keeps what it held.
TEST_F(FormLeaveRoad, AChamberTooWideForItsFieldIsRefusedAsTypingIt)
{
    ASSERT_EQ(theConfig.ProcessList(), 0);
    ASSERT_TRUE(theConfig.WaitForWorker(60000));
    enum Pick { TypedEnter, RowClicked, FilterClickedEnter };
    const char* pickNames[] = {"typed, Enter", "row clicked", "filter clicked, Enter"};
    for (Pick pick : {TypedEnter, RowClicked, FilterClickedEnter}) {
        SCOPED_TRACE(pickNames[pick]);
        m_services.ClearMessageBoxes();
        CKvrEditorDoc* doc = nullptr;
        CVyxCtrlEdit* field = nullptr;
        // ChamberWithBtn, 18 mm wide.
        CSelectChamber* picker = OpenNarrowPicker<CSelectChamber>(
            QStringLiteral("keskeny-%1.vyx").arg(int(pick)), QStringLiteral("Kamara"), 12, 18, doc, field);
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(picker));
        const QPointer<CSelectChamber> alive(picker);
        switch (pick) {
        case TypedEnter:
            QTest::keyClicks(Focus(), QStringLiteral("bar"));
            QTest::keyClick(Focus(), Qt::Key_Return);
            break;
        case RowClicked: {
            QListWidgetItem* row = nullptr;
            for (int i = 0; i < picker->List()->count() && !row; ++i)
                if (picker->List()->item(i)->text().startsWith(QStringLiteral("Baranya")))
                    row = picker->List()->item(i);
            ASSERT_NE(row, nullptr);
            picker->List()->scrollToItem(row);
            QTest::mouseClick(picker->List()->viewport(), Qt::LeftButton, {}, picker->List()->visualItemRect(row).center());
            break;
        }
        case FilterClickedEnter:
            QTest::keyClicks(Focus(), QStringLiteral("bar"));
            QTest::mouseClick(picker->FilterEdit(), Qt::LeftButton);
            QTest::keyClick(picker->FilterEdit(), Qt::Key_Return);
            break;
        }
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return !alive || !alive->isVisible(); }));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Window()->EndEdit(false);
        EXPECT_EQ(field->GetFullValue(), QString()) << "nothing of the name goes in";
        EXPECT_EQ(TooLongMessages(), 1);
        m_frame->ActiveChild()->SetCloseWithoutAsking(true);
        m_frame.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A court picked from the court tree into a "Bíróság_Név" field narrower than the court's name,
// by a click on the court and by arrow keys and Enter: refused whole with the message; the field
// stays empty and its editor open.
TEST_F(FormLeaveRoad, ACourtTooWideForItsFieldIsRefusedAsTypingIt)
{
    ASSERT_EQ(theConfig.ProcessList(), 0);
    ASSERT_TRUE(theConfig.WaitForWorker(60000));
    const QString court = QStringLiteral("Fővárosi Törvényszék Cégbírósága");
    for (bool byEnter : {false, true}) {
        SCOPED_TRACE(byEnter ? "Enter" : "click");
        m_services.ClearMessageBoxes();
        CKvrEditorDoc* doc = nullptr;
        CVyxCtrlEdit* field = nullptr;
        // CourtWithBtn, 20 mm wide.
        CSelectCourt* picker = OpenNarrowPicker<CSelectCourt>(QStringLiteral("bíróság-%1.vyx").arg(int(byEnter)),
                                                              QStringLiteral("Bíróság_Név"), 10, 20, doc, field);
        ASSERT_NE(picker, nullptr);
        QTreeWidget* tree = picker->Tree();
        QTreeWidgetItem* item = nullptr;
        for (int i = 0; i < tree->topLevelItemCount() && !item; ++i)
            for (int j = 0; j < tree->topLevelItem(i)->childCount() && !item; ++j)
                if (tree->topLevelItem(i)->child(j)->text(0) == court)
                    item = tree->topLevelItem(i)->child(j);
        ASSERT_NE(item, nullptr);
        item->parent()->setExpanded(true);
        tree->scrollToItem(item);
        if (byEnter) {
            // From the group down to the court by arrow keys, which write nothing on the way.
            tree->setFocus();
            tree->setCurrentItem(item->parent());
            for (int step = 0; step < 200 && tree->currentItem() != item; ++step) {
                QTest::keyClick(tree, Qt::Key_Down);
                QCoreApplication::processEvents();
                ASSERT_TRUE(field->GetValue().isEmpty()) << "an arrow wrote " << field->GetValue().toStdString();
            }
            ASSERT_EQ(tree->currentItem(), item);
            QTest::keyClick(tree, Qt::Key_Return);
        } else {
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
        }
        testsupport::ProcessEventsUntil([&] { return TooLongMessages() > 0; });
        EXPECT_EQ(TooLongMessages(), 1);
        ASSERT_NE(field->m_pEditor, nullptr);
        EXPECT_EQ(field->m_pEditor->Text(), QString());
        Window()->EndEdit(false);
        EXPECT_EQ(field->GetValue(), QString());
        m_frame->ActiveChild()->SetCloseWithoutAsking(true);
        m_frame.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
