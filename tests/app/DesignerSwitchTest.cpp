// The designer switch (Nézet > Tervezői eszközök) on the document server, in the program's own
// frame (offscreen). A form holding filled values is asked about before the designer drops them,
// and a save that would write a form lacking values its file holds (the designer's Ctrl+S, Mentés,
// the close question and Kilépés after a round trip) asks before it writes; the answers that keep
// the values leave file and window as they were. An old or damaged form, edited after its notice,
// is reopened in the designer after the question of the designer's open: Nem leaves it out, Igen
// brings it there view only; either way the copy holding what the user typed is kept, named in
// the message, and stays after the program's exit. A form opened with the designer on and left
// untouched closes without a question.

#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"
#include "app/CWindowsDlg.h"

#include "config/CConfig.h"
#include "controls/VyxCtrlEdit.h"
#include "document/DocSaving.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/PageBackground.h"
#include "platform/ContainerKey.h"
#include "platform/HostLink.h"
#include "platform/NamedMessages.h"
#include "platform/ZipArchive.h"
#include "tests/app/DesignerRoadSupport.h"
#include "tests/app/FormFileWriters.h"
#include "tests/support/TestSupport.h"
#include "tests/widgets/FileDialogDriver.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QMdiArea>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace {

using formfiles::AddA4Page;
using formfiles::PlaceOnA4;
using formfiles::SampleBackground;

constexpr int kAnswerNo = 1002;
// The switch question's buttons: save first, go on without saving (or plainly go on).
constexpr int kSwitchSave = 1003;
constexpr int kSwitchLetGo = 1002;
// The close question's Mentés.
constexpr int kCloseSave = 1003;

// A form of each filing kind: one A4 page over the sample's background, a head block with the
// fields "Név" and "Cím".
void WriteKindForm(const QString& path, int kind)
{
    const bool designer = std::exchange(g_bDesignerMode, true);
    {
        CKvrEditorDoc doc;
        doc.m_eFormDocType = kind;
        CDocPageSettings* page = AddA4Page(doc, QStringLiteral("Kérelem"), SampleBackground());
        formfiles::AddHeadBlock(doc, page);
        int order = 0;
        for (const QString& field : {QStringLiteral("Név"), QStringLiteral("Cím")}) {
            auto* edit = new CVyxCtrlEdit(nullptr, page, std::uint16_t(doc.GetNextControlID()), -1);
            edit->SetName(field);
            edit->m_strXmlName = field;
            edit->m_nXmlTagTabOrder = ++order;
            edit->m_lf.lfHeight = -16;
            PlaceOnA4(page, edit, 5000, 2500 + 1000 * order, 12000, 600);
        }
        page->LoadNodeStruct(false);
        ASSERT_TRUE(doc.OnSaveDocument(path)) << doc.m_strLastError.toStdString();
    }
    g_bDesignerMode = designer;
}

// The form kinds of the switch's tables: the sample, and forms of three filing kinds. Each file
// holds the value "Kiss Anna" saved in one field; the user types into another.
constexpr int kSample = -1;
struct FormKind
{
    const char* what;
    int kind;
    const char* saved; // the field holding the saved value
    const char* typed; // the field the user types into
};
const FormKind kKinds[] = {
    {"sample", kSample, "Cégnév1", "Utca"},
    {"payment order", kFormPaymentOrder, "Név", "Cím"},
    {"change registration", kFormChangeRegistration, "Név", "Cím"},
    {"company registration", kFormCompanyRegistration, "Név", "Cím"},
};

class DesignerSwitch : public CDesignerRoadFixture
{
protected:
    void SetUp() override
    {
        CDesignerRoadFixture::SetUp();
        m_own = m_folder.Path(QStringLiteral("Saját"));
        QDir().mkpath(m_own);
        theConfig.m_strUserDocumentsDir = m_own + u'/';
        // The designer's page posts its Ctrl+S to the frame, as the program's start-up routes it.
        m_route = platform::CMainThreadMessages::Instance().Subscribe(
            platform::RegisterNamedMessage(QStringLiteral("RM_POSTCOMMAND")), [this](std::uintptr_t command, std::intptr_t) {
                if (m_frame)
                    m_frame->OnCmdMsg(int(command));
            });
    }
    void TearDown() override
    {
        platform::CMainThreadMessages::Instance().Unsubscribe(m_route);
        CDesignerRoadFixture::TearDown();
    }
    // The message boxes shown whose main text is main.
    std::vector<platform::TaskDialogParams> Boxes(const QString& main) const
    {
        std::vector<platform::TaskDialogParams> out;
        for (const auto& box : m_services.MessageBoxes())
            if (box.mainInstruction == main)
                out.push_back(box);
        return out;
    }
    // The form of the kind at path, "Kiss Anna" saved in its saved field.
    void WriteFilledForm(const QString& path, const FormKind& kind)
    {
        QFile::remove(path);
        if (kind.kind == kSample) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_MINTA_VYX), path));
            QFile(path).setPermissions(QFile(path).permissions() | QFileDevice::WriteOwner);
        } else {
            WriteKindForm(path, kind.kind);
        }
        CKvrEditorDoc doc;
        ASSERT_TRUE(doc.OpenDocument(path, false)) << doc.m_strLastError.toStdString();
        ASSERT_FALSE(doc.m_bLegacy);
        CVyxCtrl* field = Named(&doc, QString::fromUtf8(kind.saved));
        ASSERT_NE(field, nullptr);
        field->SetValue(QStringLiteral("Kiss Anna"));
        ASSERT_TRUE(doc.OnSaveDocument(path)) << doc.m_strLastError.toStdString();
        ASSERT_EQ(ValueIn(path, kind.saved), QStringLiteral("Kiss Anna"));
    }
    // The value of the field named in the file at path, read as the filling mode reads it.
    static QString ValueIn(const QString& path, const char* name)
    {
        const bool designer = std::exchange(g_bDesignerMode, false);
        QString value = QStringLiteral("<unreadable>");
        {
            CKvrEditorDoc doc;
            if (doc.OpenDocument(path, false)) {
                CVyxCtrl* field = Named(&doc, QString::fromUtf8(name));
                value = field ? field->GetValue() : QStringLiteral("<none>");
            }
        }
        g_bDesignerMode = designer;
        return value;
    }
    // The path of the copy a kept-copy message about the form titled title names; empty when no
    // such message came.
    QString KeptCopyNamed(const QString& title) const
    {
        for (const auto& box : m_services.MessageBoxes())
            if (box.mainInstruction.contains(u'\'' + title + u'\'') && box.expandedText.endsWith(QStringLiteral(".vyx")))
                return box.expandedText;
        return {};
    }
    // The typed field of the form in front clicked, the text typed and Tab.
    void TypeInto(const char* name, const QString& text)
    {
        CKvrEditorDoc* doc = ActiveDoc();
        ASSERT_NE(doc, nullptr);
        Click(Named(doc, QString::fromUtf8(name)));
        ASSERT_TRUE(IsEditor(Focus())) << name;
        Type(text);
        Key(Qt::Key_Tab);
    }
    static QString SaveOverQuestion(const QString& title)
    {
        return QStringLiteral("Ha a(z) '%1' nyomtatványt most menti, a fájlban lévő kitöltött adatok elvesznek. Felülírja?")
            .arg(title);
    }
    static QString SwitchQuestion(const QString& title)
    {
        return QStringLiteral("A tervezői eszközök bekapcsolásakor a(z) '%1' nyomtatvány még nem mentett adatai elvesznek.")
            .arg(title);
    }

    QString m_own;
    int m_route = 0;
};

} // namespace

// An old or damaged form of each kind, opened on the document server (notice, OK, editable), a
// name typed into it, then Tervezői eszközök; its values are let go. The designer's open asks
// whether to read it. Nem leaves it out; Igen brings it there view only (Mentés and Ctrl+S off),
// and its window closes, or the program exits, without a question. Either way the user is told
// where the copy with the typed name is: among the own documents (or, without that folder, in
// the documents folder), under the same name for both answers, where it opens with the name and
// outlives the exit; the form's file is untouched.
TEST_F(DesignerSwitch, OldOrDamagedFormKeepsWhatWasTypedWhateverTheDesignersQuestionGets)
{
    const QString question = QStringLiteral("Az adatfájl régi verziójú vagy hibás, ezért azt csak megnézni és nyomtatni lehet, szerkeszteni nem!");
    enum Leave { kStays, kClosed, kExit };
    const struct
    {
        const char* what;
        int kind;
        int answer;
        Leave leave = kStays;
        bool ownFolder = true; // the configuration names the own documents folder
        bool documentsFolder = true; // the documents folder is there
    } cases[] = {
        {"change registration, Nem", kFormChangeRegistration, kAnswerNo},
        {"change registration, Igen, window closed", kFormChangeRegistration, platform::IDYES, kClosed},
        {"change registration, Igen, Kilépés", kFormChangeRegistration, platform::IDYES, kExit},
        {"payment order, Nem", kFormPaymentOrder, kAnswerNo},
        {"payment order, Igen, window closed", kFormPaymentOrder, platform::IDYES, kClosed},
        {"payment order, Igen, Kilépés", kFormPaymentOrder, platform::IDYES, kExit},
        {"company registration, Nem", kFormCompanyRegistration, kAnswerNo},
        {"company registration, Igen, Kilépés", kFormCompanyRegistration, platform::IDYES, kExit},
        {"payment order, Nem, no own folder", kFormPaymentOrder, kAnswerNo, kStays, false},
        {"payment order, Nem, no folder takes it", kFormPaymentOrder, kAnswerNo, kStays, false, false},
    };
    const QString home = m_folder.Path(QStringLiteral("otthon"));
    const QByteArray oldHome = qgetenv("QUILLON_HOME");
    std::map<int, QString> keptByNem; // the kept copy's name after Nem, by kind
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString leftover; // a working folder kept at exit
        QDir(m_own).removeRecursively();
        QDir().mkpath(m_own);
        theConfig.m_strUserDocumentsDir = c.ownFolder ? m_own + u'/' : QString();
        QDir(home).removeRecursively();
        if (c.documentsFolder)
            QDir().mkpath(home + QStringLiteral("/documents"));
        else
            QDir().mkpath(home);
        qputenv("QUILLON_HOME", home.toUtf8());
        const QString path = m_folder.Path(QStringLiteral("Régi forma %1.vyx").arg(c.kind));
        WriteHeadlessForm(path, c.kind);
        const QByteArray before = testsupport::ReadAll(path);
        if (qEnvironmentVariableIsSet("QUILLON_SHOTS")) // the form, for walking the program by hand
            QFile::copy(path, qEnvironmentVariable("QUILLON_SHOTS") + u'/' + QFileInfo(path).fileName());

        MakeFrame(true);
        m_services.ClearMessageBoxes();
        CKvrEditorDoc* doc = OpenForm(path);
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(Boxes(QStringLiteral("Régi verziójú vagy hibás sablonfájl")).size(), 1u);
        ASSERT_FALSE(doc->m_bLegacy) << "editable on the document server";
        const QString title = doc->m_strFullTitle;
        TypeInto("Név", QStringLiteral("Kiss Anna"));
        ASSERT_TRUE(doc->IsModified());

        m_services.ClearMessageBoxes();
        m_services.ScriptAnswer({kSwitchLetGo, false});
        m_services.ScriptAnswer({c.answer, false});
        SwitchDesigner(*m_frame);
        ASSERT_TRUE(g_bDesignerMode);
        ASSERT_EQ(Boxes(SwitchQuestion(title)).size(), 1u) << "the values are asked about";
        ASSERT_EQ(Boxes(question).size(), 1u) << "the designer's open asks";
        const QString kept = KeptCopyNamed(title);
        ASSERT_FALSE(kept.isEmpty()) << "the user is told where the copy is";
        if (c.answer == platform::IDYES) {
            ASSERT_EQ(m_frame->Children().size(), 1u);
            ASSERT_NE(ActiveDoc(), nullptr);
            EXPECT_TRUE(ActiveDoc()->m_bLegacy);
            QAction* save = m_frame->Action(CMainFrame::kCmdFileSave);
            m_frame->UpdateCommandUI();
            EXPECT_FALSE(save->isEnabled()) << "not offered for saving";
            Window()->setFocus();
            QTest::keyClick(Window(), Qt::Key_S, Qt::ControlModifier);
            QCoreApplication::processEvents();
            EXPECT_EQ(testsupport::ReadAll(path), before) << "Ctrl+S writes nothing";
            m_services.ClearMessageBoxes();
            if (c.leave == kClosed)
                m_frame->Children().front()->close();
            else
                Choose(CMainFrame::kCmdAppExit);
            ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return m_frame->Children().empty(); }));
            EXPECT_TRUE(SaveQuestions().isEmpty());
            EXPECT_EQ(QFileInfo(kept).fileName(), keptByNem[c.kind]) << "named as after Nem";
        } else {
            EXPECT_TRUE(m_frame->Children().empty());
            const QString folder = c.ownFolder ? m_own : home + QStringLiteral("/documents");
            // With no documents folder to take it, the program's own data folder does.
            if (c.documentsFolder)
                EXPECT_EQ(QFileInfo(kept).absolutePath(), QFileInfo(folder).absoluteFilePath());
            else
                EXPECT_TRUE(kept.startsWith(home + QStringLiteral("/data/"))) << kept.toStdString();
            if (c.ownFolder)
                keptByNem[c.kind] = QFileInfo(kept).fileName();
            if (!c.documentsFolder)
                leftover = QFileInfo(kept).absolutePath();
        }
        ExitDeletions();
        ASSERT_TRUE(QFileInfo::exists(kept)) << "kept after the exit: " << kept.toStdString();
        EXPECT_EQ(ValueIn(kept, "Név"), QStringLiteral("Kiss Anna"));
        EXPECT_EQ(testsupport::ReadAll(path), before) << "the form's file untouched";
        CloseAll();
        if (!leftover.isEmpty())
            QDir(leftover).removeRecursively();
    }
    if (oldHome.isNull())
        qunsetenv("QUILLON_HOME");
    else
        qputenv("QUILLON_HOME", oldHome);
}

// A form of each kind whose file holds a saved value, another typed into it, then a road through
// the designer; each row reads the file back once the window is closed or the exit has run. The
// switch question names the form, and Mégse (its default) keeps the window and the file as they
// were; Mentés saves both values first. Let go, the values leave the window: the designer's Ctrl+S
// and, after a round trip, Mentés, the close question and Kilépés of a field typed again ask
// before writing over the saved value. Nem (the default) leaves the file and the window; Igen
// writes what the form holds.
TEST_F(DesignerSwitch, NoRoadThroughTheDesignerDropsTheFilesValuesUnasked)
{
    enum Road { kSwitchCancelled, kSwitchSaved, kCtrlSNo, kCtrlSYes, kMentesNo, kCloseQuestionNo, kExitYes };
    const struct
    {
        const char* what;
        Road road;
        int switchAnswer;
        QString saved, typed; // the file's values afterwards
    } roads[] = {
        {"switch question: Mégse", kSwitchCancelled, platform::IDCANCEL, "Kiss Anna", ""},
        {"switch question: Mentés", kSwitchSaved, kSwitchSave, "Kiss Anna", "Fő utca"},
        {"designer's Ctrl+S: Nem", kCtrlSNo, kSwitchLetGo, "Kiss Anna", ""},
        {"designer's Ctrl+S: Igen", kCtrlSYes, kSwitchLetGo, "", ""},
        {"round trip, Mentés: Nem", kMentesNo, kSwitchLetGo, "Kiss Anna", ""},
        {"round trip, close question's Mentés: Nem", kCloseQuestionNo, kSwitchLetGo, "Kiss Anna", ""},
        {"round trip, Kilépés, Mentés: Igen", kExitYes, kSwitchLetGo, "", "Fő utca"},
    };
    for (const FormKind& kind : kKinds)
        for (const auto& r : roads) {
            SCOPED_TRACE(std::string(kind.what) + ", " + r.what);
            const QString path = m_folder.Path(QStringLiteral("Kitöltött.vyx"));
            WriteFilledForm(path, kind);
            // A failed step ends this row only: the table goes on with the next.
            [&] {
                const QByteArray before = testsupport::ReadAll(path);
                MakeFrame(true);
                CKvrEditorDoc* doc = OpenForm(path);
                ASSERT_NE(doc, nullptr);
                ASSERT_FALSE(doc->IsModified());
                const QString title = doc->m_strFullTitle;
                TypeInto(kind.typed, QStringLiteral("Fő utca"));
                ASSERT_TRUE(doc->IsModified());

                m_services.ClearMessageBoxes();
                m_services.ScriptAnswer({r.switchAnswer, false});
                SwitchDesigner(*m_frame);
                const auto asked = Boxes(SwitchQuestion(title));
                ASSERT_EQ(asked.size(), 1u);
                EXPECT_EQ(asked.front().defaultButton, platform::IDCANCEL) << "the default keeps the values";
                if (r.road == kSwitchCancelled) {
                    EXPECT_FALSE(g_bDesignerMode);
                    ASSERT_EQ(ActiveDoc(), doc) << "the window as it was";
                    EXPECT_TRUE(doc->IsModified());
                    EXPECT_EQ(Named(doc, QString::fromUtf8(kind.typed))->GetValue(), QStringLiteral("Fő utca"));
                    EXPECT_EQ(Named(doc, QString::fromUtf8(kind.saved))->GetValue(), QStringLiteral("Kiss Anna"));
                    EXPECT_EQ(testsupport::ReadAll(path), before);
                } else {
                    ASSERT_TRUE(g_bDesignerMode);
                    ASSERT_NE(ActiveDoc(), nullptr);
                }
                const QString overwrite = SaveOverQuestion(title);
                if (r.road == kCtrlSNo || r.road == kCtrlSYes) {
                    m_services.ClearMessageBoxes();
                    m_services.ScriptAnswer({r.road == kCtrlSYes ? platform::IDYES : platform::IDNO, false});
                    Window()->setFocus();
                    QTest::keyClick(Window(), Qt::Key_S, Qt::ControlModifier);
                    testsupport::ProcessEventsUntil([&] { return !Boxes(overwrite).empty(); });
                    const auto over = Boxes(overwrite);
                    ASSERT_EQ(over.size(), 1u);
                    EXPECT_EQ(over.front().defaultButton, platform::IDNO);
                    if (r.road == kCtrlSNo) {
                        EXPECT_EQ(testsupport::ReadAll(path), before) << "Nem writes nothing";
                    }
                }
                if (r.road == kMentesNo || r.road == kCloseQuestionNo || r.road == kExitYes) {
                    SwitchDesigner(*m_frame);
                    ASSERT_FALSE(g_bDesignerMode);
                    doc = ActiveDoc();
                    ASSERT_NE(doc, nullptr);
                    EXPECT_FALSE(doc->IsModified()) << "the values went with the user's leave";
                    EXPECT_TRUE(Named(doc, QString::fromUtf8(kind.saved))->GetValue().isEmpty());
                    TypeInto(kind.typed, QStringLiteral("Fő utca"));
                    ASSERT_TRUE(doc->IsModified());
                    m_services.ClearMessageBoxes();
                    if (r.road == kMentesNo) {
                        m_services.ScriptAnswer({platform::IDNO, false});
                        Choose(CMainFrame::kCmdFileSave);
                    } else if (r.road == kCloseQuestionNo) {
                        m_services.ScriptAnswer({kCloseSave, false});
                        m_services.ScriptAnswer({platform::IDNO, false});
                        m_frame->Children().front()->close();
                        QCoreApplication::processEvents();
                    } else {
                        m_services.ScriptAnswer({kCloseSave, false});
                        m_services.ScriptAnswer({platform::IDYES, false});
                        Choose(CMainFrame::kCmdAppExit);
                        testsupport::ProcessEventsUntil([&] { return m_frame->Children().empty(); });
                    }
                    EXPECT_EQ(Boxes(overwrite).size(), 1u);
                    if (r.road != kExitYes) {
                        EXPECT_EQ(testsupport::ReadAll(path), before) << "Nem writes nothing";
                        ASSERT_EQ(m_frame->Children().size(), 1u) << "Nem keeps the window";
                        EXPECT_EQ(ActiveDoc(), doc);
                        EXPECT_TRUE(doc->IsModified());
                    } else {
                        EXPECT_TRUE(m_frame->Children().empty());
                    }
                }
            }();
            // Whatever is still open goes without saving; answers a row left unused go with it.
            m_services.ClearScriptedAnswers();
            m_services.ClearMessageBoxes();
            CloseAll();
            EXPECT_EQ(ValueIn(path, kind.saved), r.saved);
            EXPECT_EQ(ValueIn(path, kind.typed), r.typed);
        }
}

// A form of each kind opened with the designer on and left untouched closes, and the program
// exits, without a question; a filing form of an older template version is marked by its open
// (the designer saves it in its current version) and asks.
TEST_F(DesignerSwitch, FormOpenedInTheDesignerAsksOnlyWhenItsVersionIsOld)
{
    const struct
    {
        const char* what;
        const FormKind& kind;
        bool oldVersion;
        bool exit;
    } rows[] = {
        {"sample, window closed", kKinds[0], false, false},
        {"sample, Kilépés", kKinds[0], false, true},
        {"payment order, Kilépés", kKinds[1], false, true},
        {"company registration, window closed", kKinds[3], false, false},
        {"change registration of an old version, Kilépés", kKinds[2], true, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const QString path = m_folder.Path(QStringLiteral("Terv.vyx"));
        WriteFilledForm(path, r.kind);
        if (r.oldVersion)
            formfiles::EditDocumentXml(path, path, [](QString& text) {
                text.replace(QRegularExpression(QStringLiteral("\\bVersion=\"[^\"]*\"")), QStringLiteral("Version=\"4.4.0\""));
            });
        g_bDesignerMode = true;
        MakeFrame(true);
        ASSERT_NE(m_frame->FileOpen(path, {}, 12011), nullptr);
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return Window() && Window()->isVisible(); }));
        for (int i = 0; i < 5; ++i) // its first paintings
            QCoreApplication::processEvents();
        Window()->repaint();
        m_services.ClearMessageBoxes();
        if (r.oldVersion)
            m_services.ScriptAnswer({kAnswerNo, false});
        if (r.exit)
            Choose(CMainFrame::kCmdAppExit);
        else
            m_frame->Children().front()->close();
        testsupport::ProcessEventsUntil([&] { return m_frame->Children().empty(); });
        EXPECT_TRUE(m_frame->Children().empty());
        EXPECT_EQ(SaveQuestions().size(), r.oldVersion ? 1u : 0u) << SaveQuestions().join(u'\n').toStdString();
        CloseAll();
    }
}

// A form saved with its data but without a document identifier, a name typed into it: Mentés is
// on. Designer on (its values let go) and off, the name typed again: Mentés and Ctrl+S are on and
// write it into the file as before the switch. A fresh copy of a template has Mentés off before
// the switch and after it.
TEST_F(DesignerSwitch, RoundTripLeavesMentesAsItWas)
{
    const QString filled = m_folder.Path(QStringLiteral("Adatokkal.vyx"));
    {
        CKvrEditorDoc doc;
        ASSERT_TRUE(doc.OpenDocument(QStringLiteral(QUILLON_MINTA_VYX), false)) << doc.m_strLastError.toStdString();
        ASSERT_TRUE(doc.m_strDocId.isEmpty());
        ASSERT_TRUE(doc.OnSaveDocument(filled)) << doc.m_strLastError.toStdString();
    }
    const QString fresh = m_folder.Path(QStringLiteral("Sablon.vyx"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_MINTA_VYX), fresh));
    QFile(fresh).setPermissions(QFile(fresh).permissions() | QFileDevice::WriteOwner);
    const struct
    {
        const char* what;
        QString source;
        bool ctrlS;
        bool saves;
    } cases[] = {
        {"data, no identifier: Mentés", filled, false, true},
        {"data, no identifier: Ctrl+S", filled, true, true},
        {"fresh template: Ctrl+S", fresh, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = m_folder.Path(QStringLiteral("Kérelem.vyx"));
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(c.source, path));
        QFile(path).setPermissions(QFile(path).permissions() | QFileDevice::WriteOwner);
        const QByteArray before = testsupport::ReadAll(path);
        MakeFrame(true);
        CKvrEditorDoc* doc = OpenForm(path);
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(doc->m_strDocId.isEmpty());
        TypeInto("Utca", QStringLiteral("Fő utca"));
        ASSERT_TRUE(doc->IsModified());
        QAction* save = m_frame->Action(CMainFrame::kCmdFileSave);
        m_frame->UpdateCommandUI();
        ASSERT_EQ(save->isEnabled(), c.saves) << "before the switch";

        m_services.ScriptAnswer({kSwitchLetGo, false});
        SwitchDesigner(*m_frame);
        ASSERT_TRUE(g_bDesignerMode);
        SwitchDesigner(*m_frame);
        ASSERT_FALSE(g_bDesignerMode);
        doc = ActiveDoc();
        ASSERT_NE(doc, nullptr);
        TypeInto("Utca", QStringLiteral("Fő utca"));
        ASSERT_TRUE(doc->IsModified());
        m_frame->UpdateCommandUI();
        EXPECT_EQ(save->isEnabled(), c.saves) << "after the switch";
        if (c.ctrlS) {
            Window()->setFocus();
            QTest::keyClick(Window(), Qt::Key_S, Qt::ControlModifier);
        } else {
            save->trigger();
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(doc->IsModified(), !c.saves);
        EXPECT_EQ(testsupport::ReadAll(path) != before, c.saves);
        if (c.saves) {
            EXPECT_EQ(ValueIn(path, "Utca"), QStringLiteral("Fő utca"));
        }
        CloseAll();
    }
}

// In the designer a field of a form is moved (the form is modified), and a second form whose page
// has no background is open: leaving the designer is refused for it and told. The first form is
// exactly as before: still modified (closing it would ask), its entry, version and own file its
// own, its file untouched, and no working copy left behind; Mentés then writes its file.
TEST_F(DesignerSwitch, RefusedSwitchLeavesTheFormsAsTheyWere)
{
    const QString path = m_folder.Path(QStringLiteral("Terv.vyx"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_MINTA_VYX), path));
    QFile(path).setPermissions(QFile(path).permissions() | QFileDevice::WriteOwner);
    const QString bare = m_folder.Path(QStringLiteral("Háttér nélkül.vyx"));
    WriteHeadlessForm(bare, kFormPaymentOrder, false);
    const QByteArray before = testsupport::ReadAll(path);

    g_bDesignerMode = true;
    MakeFrame(true);
    CKvrEditorDoc* doc = OpenForm(path);
    ASSERT_NE(doc, nullptr);
    CKvrEditorPageDlg* window = Window();
    ASSERT_NE(window, nullptr);
    CVyxCtrl* field = nullptr;
    for (CVyxCtrl* c : window->GetCurrentPage()->m_Controls)
        if (c->GetName() == QStringLiteral("Utca"))
            field = c;
    ASSERT_NE(field, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, {}, field->GetRect().Normalized().ToQRect().center());
    QTest::keyClick(window, Qt::Key_Right);
    QCoreApplication::processEvents();
    ASSERT_TRUE(doc->IsModified());
    const QString entry = doc->m_strXmlEntryName, version = doc->m_strVersion, own = doc->m_strOwnFile;
    const QString created = doc->m_strCreated, changed = doc->m_strModified;
    ASSERT_NE(m_frame->FileOpen(bare, {}, 12011), nullptr);
    QCoreApplication::processEvents();
    ASSERT_EQ(m_frame->Children().size(), 2u);

    m_services.ClearMessageBoxes();
    SwitchDesigner(*m_frame);
    EXPECT_TRUE(g_bDesignerMode);
    ASSERT_EQ(m_frame->Children().size(), 2u);
    bool told = false;
    for (const auto& box : m_services.MessageBoxes())
        told = told || box.mainInstruction.contains(QStringLiteral("nem kapcsolhatók ki"));
    EXPECT_TRUE(told);
    EXPECT_TRUE(doc->IsModified()) << "the change is not taken for saved";
    EXPECT_EQ(doc->m_strXmlEntryName, entry);
    EXPECT_EQ(doc->m_strVersion, version);
    EXPECT_EQ(doc->m_strCreated, created);
    EXPECT_EQ(doc->m_strModified, changed);
    EXPECT_EQ(doc->m_strOwnFile, own);
    EXPECT_EQ(testsupport::ReadAll(path), before);
    QDirIterator copies(CMainFrame::WorkingFolder(), {QStringLiteral("designer-*")}, QDir::Files);
    EXPECT_FALSE(copies.hasNext()) << copies.next().toStdString();

    m_frame->ActivateChild(m_frame->Children().front());
    QCoreApplication::processEvents();
    ASSERT_EQ(ActiveDoc(), doc);
    QAction* save = m_frame->Action(CMainFrame::kCmdFileSave);
    m_frame->UpdateCommandUI();
    ASSERT_TRUE(save->isEnabled());
    save->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_NE(testsupport::ReadAll(path), before);
}

// A new form made in the designer (Fájl > Új) from a background whose ".vyx" name is taken has no
// file of its own yet, and the switch leaves it so: Mentés is not offered, and the close question's
// Mentés opens the save dialog; neither writes into, or asks about, the working copy the switch
// reopened the form from.
TEST_F(DesignerSwitch, ANewFormHasNoFileOfItsOwnAfterTheSwitch)
{
    const QString background = m_folder.Path(QStringLiteral("Háttér.emf"));
    {
        QImage white(210, 297, QImage::Format_RGB32);
        white.fill(Qt::white);
        QFile file(background);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(MakeImageEmf(white, QSize(21000, 29700)));
    }
    const QString taken = m_folder.Write(QStringLiteral("Háttér.vyx"), QByteArray("a user's file"));
    CKvrEditorDoc::SetBackgroundOptionsAsker([](bool&, bool&, bool&) { return true; });
    const auto askerBack = qScopeGuard([] { CKvrEditorDoc::SetBackgroundOptionsAsker({}); });
    g_bDesignerMode = true;
    MakeFrame(true);
    QPointer<QTimer> typing = testsupport::TypeIntoFileDialogs({background});
    Choose(CMainFrame::kCmdFileNew);
    if (typing)
        delete typing.data();
    CKvrEditorDoc* doc = ActiveDoc();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->GetPathName().isEmpty()) << doc->GetPathName().toStdString();

    SwitchDesigner(*m_frame);
    ASSERT_FALSE(g_bDesignerMode);
    doc = ActiveDoc();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->GetPathName().isEmpty()) << doc->GetPathName().toStdString();
    QDirIterator copies(CMainFrame::WorkingFolder(), {QStringLiteral("designer-*")}, QDir::Files);
    ASSERT_TRUE(copies.hasNext());
    const QString copy = copies.next();
    const QByteArray copyBefore = testsupport::ReadAll(copy);

    // Mentés is not offered; the close question's Mentés asks where (the save dialog, cancelled
    // here), never about another file.
    QAction* save = m_frame->Action(CMainFrame::kCmdFileSave);
    ASSERT_NE(save, nullptr);
    m_frame->UpdateCommandUI();
    EXPECT_FALSE(save->isEnabled());
    m_services.ClearMessageBoxes();
    bool dialogShown = false;
    typing = testsupport::TypeIntoFileDialogs({QString()}, [&dialogShown](QFileDialog&) { dialogShown = true; });
    m_services.ScriptAnswer({kCloseSave, false});
    ASSERT_TRUE(doc->IsModified());
    m_frame->Children().front()->close();
    QCoreApplication::processEvents();
    if (typing)
        delete typing.data();
    EXPECT_EQ(SaveQuestions().size(), 1);
    EXPECT_TRUE(dialogShown) << "the close question's Mentés asks where";
    for (const auto& box : m_services.MessageBoxes())
        if (!box.mainInstruction.startsWith(QStringLiteral("Menti a(z) '")))
            ADD_FAILURE() << box.mainInstruction.toStdString();
    EXPECT_EQ(m_frame->Children().size(), 1u) << "nothing saved, the window stays";
    EXPECT_TRUE(testsupport::ReadAll(copy) == copyBefore) << "the working copy is no file of the user's";
    EXPECT_EQ(testsupport::ReadAll(taken), QByteArray("a user's file"));
}

namespace {

// The older document program as it answers a save: the form's own path kept (an empty answer).
// The automation host's save events are recorded.
class CSavingFenrow final : public platform::IHostLink
{
public:
    QStringList saves;
    void FireSaveDoc(QObject*, const QString& path) override { saves << path; }
    void FireSaveAsDoc(QObject*, const QString&) override {}
    void FireCloseDoc(QObject*, const QString&) override {}
    ExchangeResult Exchange(const QString&, const QString&, QString& answer) override
    {
        answer.clear();
        return ExchangeResult::Ok;
    }
    bool Request(const QString&, QString*) override { return false; }
    bool ManagerConnected() const override { return false; }
    bool ManagerExecute(int, const QString&, QString*) override { return false; }
};

// The switch's fixture with the forms of the save rows below.
class DesignerSaveValues : public DesignerSwitch
{
protected:
    // A payment order whose head block holds a boxed number chain of two numeric fields of three
    // boxes, "Lánc" (it carries the chain's XML name) and "Lánc2", saved with "123" and "456".
    static void WriteChainForm(const QString& path)
    {
        const bool designer = std::exchange(g_bDesignerMode, true);
        {
            CKvrEditorDoc doc;
            doc.m_eFormDocType = kFormPaymentOrder;
            CDocPageSettings* page = AddA4Page(doc, QStringLiteral("Kérelem"), SampleBackground());
            formfiles::AddHeadBlock(doc, page);
            std::vector<CVyxCtrlEdit*> pieces;
            for (int i = 0; i < 2; ++i) {
                auto* piece = new CVyxCtrlEdit(nullptr, page, std::uint16_t(doc.GetNextControlID()), -1);
                piece->m_bNumeric = true;
                piece->m_eDrawType = kEditDrawStructured;
                piece->m_eLeadingZeroes = kLzNone;
                piece->m_nTextLength = 3;
                piece->m_lf.lfHeight = -16;
                PlaceOnA4(page, piece, 5000 + 2800 * i, 4500, 2400, 600);
                pieces.push_back(piece);
            }
            pieces[0]->SetName(QStringLiteral("Lánc"));
            pieces[0]->m_strXmlName = QStringLiteral("Lánc");
            pieces[0]->m_nXmlTagTabOrder = 1;
            pieces[1]->SetName(QStringLiteral("Lánc2"));
            pieces[0]->m_idConnectedNext = pieces[1]->m_ControlId;
            pieces[1]->m_idConnectedPrev = pieces[0]->m_ControlId;
            page->LoadNodeStruct(false);
            ASSERT_TRUE(doc.OnSaveDocument(path)) << doc.m_strLastError.toStdString();
        }
        g_bDesignerMode = false;
        {
            CKvrEditorDoc doc;
            ASSERT_TRUE(doc.OpenDocument(path, false)) << doc.m_strLastError.toStdString();
            ASSERT_FALSE(doc.m_bLegacy);
            for (const auto& [name, value] : {std::pair{"Lánc", "123"}, std::pair{"Lánc2", "456"}}) {
                CVyxCtrl* piece = Named(&doc, QString::fromUtf8(name));
                ASSERT_NE(piece, nullptr) << name;
                piece->SetValue(QString::fromUtf8(value));
            }
            ASSERT_TRUE(doc.OnSaveDocument(path)) << doc.m_strLastError.toStdString();
        }
        g_bDesignerMode = designer;
    }
    // A payment order of two pages, each with a head block: "Cím" on the first, "Név" on the
    // second, saved with "Kiss Anna" in "Név". With fieldFirst each field is made before its
    // page's block, so the ids run: block, "Cím", "Név", block.
    static void WriteTwoPageForm(const QString& path, bool fieldFirst = false)
    {
        const bool designer = std::exchange(g_bDesignerMode, true);
        {
            CKvrEditorDoc doc;
            doc.m_eFormDocType = kFormPaymentOrder;
            int order = 0;
            for (const char* field : {"Cím", "Név"}) {
                CDocPageSettings* page = AddA4Page(doc, QString::fromUtf8(field), SampleBackground());
                const bool blockFirst = !fieldFirst || order == 0;
                if (blockFirst)
                    formfiles::AddHeadBlock(doc, page);
                auto* edit = new CVyxCtrlEdit(nullptr, page, std::uint16_t(doc.GetNextControlID()), -1);
                edit->SetName(QString::fromUtf8(field));
                edit->m_strXmlName = QString::fromUtf8(field);
                edit->m_nXmlTagTabOrder = ++order;
                edit->m_lf.lfHeight = -16;
                PlaceOnA4(page, edit, 5000, 2500 + 1000 * order, 12000, 600); // apart from each other's place
                if (!blockFirst)
                    formfiles::AddHeadBlock(doc, page);
                page->LoadNodeStruct(false);
            }
            ASSERT_TRUE(doc.OnSaveDocument(path)) << doc.m_strLastError.toStdString();
        }
        g_bDesignerMode = false;
        {
            CKvrEditorDoc doc;
            ASSERT_TRUE(doc.OpenDocument(path, false)) << doc.m_strLastError.toStdString();
            ASSERT_FALSE(doc.m_bLegacy);
            CVyxCtrl* name = Named(&doc, QStringLiteral("Név"));
            ASSERT_NE(name, nullptr);
            name->SetValue(QStringLiteral("Kiss Anna"));
            ASSERT_TRUE(doc.OnSaveDocument(path)) << doc.m_strLastError.toStdString();
        }
        g_bDesignerMode = designer;
    }
    // The control named name on the page the designer shows; null when none.
    CVyxCtrl* ShownNamed(const QString& name) const
    {
        CDocPageSettings* page = Window() ? Window()->GetCurrentPage() : nullptr;
        return page ? page->FindControlByName(name) : nullptr;
    }
};

} // namespace

// A form whose file holds "Kiss Anna" in "Név" on its second page goes into the designer (its
// values let go); "Név" is copied there and pasted onto the first page, so the copy, named as
// the original, comes before it. Back in the filling mode a name typed into the copy is no value
// of the original's: Mentés asks before the file's name goes, and Nem leaves the file as it was.
// Also when "Objektum azonosítók alaphelyzetbe" numbered the controls anew after the paste, so
// that the copy now carries the id the original has in the file.
TEST_F(DesignerSaveValues, ValueTypedIntoAPastedCopyAsksBeforeTheOriginalsValueGoes)
{
    const struct
    {
        const char* name;
        bool resetIds;
    } rows[] = {{"pasted", false}, {"pasted, then the ids reset", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        [&] {
            const QString path = m_folder.Path(QStringLiteral("Két oldal %1.vyx").arg(int(row.resetIds)));
            WriteTwoPageForm(path, true);
            ASSERT_EQ(ValueIn(path, "Név"), QStringLiteral("Kiss Anna"));
            const QByteArray before = testsupport::ReadAll(path);
            MakeFrame(true);
            CKvrEditorDoc* doc = OpenForm(path);
            ASSERT_NE(doc, nullptr);
            const QString title = doc->m_strFullTitle;
            m_services.ScriptAnswer({kSwitchLetGo, false});
            SwitchDesigner(*m_frame);
            ASSERT_TRUE(g_bDesignerMode);

            // The second page's "Név" copied with Ctrl+C, pasted onto the first page with Ctrl+V.
            ASSERT_TRUE(m_frame->OnCmdMsg(0x4000 + 1));
            QCoreApplication::processEvents();
            CVyxCtrl* original = ShownNamed(QStringLiteral("Név"));
            ASSERT_NE(original, nullptr);
            Click(original);
            Window()->setFocus();
            QTest::keyClick(Window(), Qt::Key_C, Qt::ControlModifier);
            ASSERT_TRUE(m_frame->OnCmdMsg(0x4000 + 0));
            QCoreApplication::processEvents();
            ASSERT_EQ(ShownNamed(QStringLiteral("Név")), nullptr);
            Window()->setFocus();
            QTest::keyClick(Window(), Qt::Key_V, Qt::ControlModifier);
            QCoreApplication::processEvents();
            ASSERT_NE(ShownNamed(QStringLiteral("Név")), nullptr) << "the copy is on the first page";
            if (row.resetIds)
                Choose(kCmdResetObjectIds); // Objektum azonosítók alaphelyzetbe

            SwitchDesigner(*m_frame);
            ASSERT_FALSE(g_bDesignerMode);
            doc = ActiveDoc();
            ASSERT_NE(doc, nullptr);
            ASSERT_NE(doc->m_DocumentPages.front()->FindControlByName(QStringLiteral("Név")), nullptr);
            TypeInto("Név", QStringLiteral("Nagy Béla")); // the first of the name: the copy
            ASSERT_TRUE(doc->IsModified());

            m_services.ClearMessageBoxes();
            if (row.resetIds) {
                // The reset form offers no plain Mentés: the close question's Mentés saves it
                // into its file.
                m_services.ScriptAnswer({kCloseSave, false});
                m_services.ScriptAnswer({platform::IDNO, false});
                m_frame->Children().front()->close();
                QCoreApplication::processEvents();
            } else {
                m_services.ScriptAnswer({platform::IDNO, false});
                Choose(CMainFrame::kCmdFileSave);
            }
            const auto asked = Boxes(SaveOverQuestion(title));
            EXPECT_EQ(asked.size(), 1u) << "the original's saved value is asked about";
            EXPECT_EQ(testsupport::ReadAll(path), before) << "Nem writes nothing";
            EXPECT_EQ(m_frame->Children().size(), 1u) << "Nem keeps the window";
            if (m_frame->Children().size() == 1u) {
                EXPECT_TRUE(doc->IsModified());
            }
            m_services.ClearScriptedAnswers();
            CloseAll();
            EXPECT_EQ(ValueIn(path, "Név"), QStringLiteral("Kiss Anna"));
        }();
        m_services.ClearScriptedAnswers();
        CloseAll();
    }
}

// A form whose file holds a boxed number chain filled in both pieces goes through the designer
// and back (its values let go), and the user types into the chain's second piece only: each save
// road asks before the file's first piece goes, Nem (the default) leaves the file's chain whole
// and the window as it was, Igen writes what the form holds. The roads: Mentés, the close question,
// Összes ablak bezárása, Kilépés, Ablakok > Mentés, and for a form the older document program or
// the automation host saves, their save and the host's rename onto the form's file.
TEST_F(DesignerSaveValues, ChainPieceTypedAfterARoundTripAsksBeforeTheFilesPieceGoes)
{
    enum Road { kMentes, kCloseQuestion, kCloseAll, kExit, kWindowsSave, kFenrow, kHost, kHostRename };
    const struct
    {
        const char* what;
        Road road;
        int answer;
        QString head, tail; // the file's pieces afterwards
    } roads[] = {
        {"Mentés: Nem", kMentes, platform::IDNO, "123", "456"},
        {"Mentés: Igen", kMentes, platform::IDYES, "", "789"},
        {"close question's Mentés: Nem", kCloseQuestion, platform::IDNO, "123", "456"},
        {"Összes ablak bezárása, Mentés: Nem", kCloseAll, platform::IDNO, "123", "456"},
        {"Kilépés, Mentés: Nem", kExit, platform::IDNO, "123", "456"},
        {"Ablakok > Mentés: Nem", kWindowsSave, platform::IDNO, "123", "456"},
        {"the older program's save: Nem", kFenrow, platform::IDNO, "123", "456"},
        {"the automation host's save: Nem", kHost, platform::IDNO, "123", "456"},
        {"the automation host's rename onto it: Nem", kHostRename, platform::IDNO, "123", "456"},
    };
    CSavingFenrow fenrow;
    QObject host;
    struct LinkBack
    {
        platform::IHostLink* previous;
        ~LinkBack() { platform::SetHostLink(previous); }
    } linkBack{platform::HostLink()};
    platform::SetHostLink(&fenrow);
    for (const auto& r : roads) {
        SCOPED_TRACE(r.what);
        const QString path = m_folder.Path(QStringLiteral("Lánc.vyx"));
        WriteChainForm(path);
        // A failed step ends this row only: the table goes on with the next.
        [&] {
            ASSERT_EQ(ValueIn(path, "Lánc"), QStringLiteral("123"));
            ASSERT_EQ(ValueIn(path, "Lánc2"), QStringLiteral("456"));
            const QByteArray before = testsupport::ReadAll(path);
            MakeFrame(true);
            ASSERT_NE(m_frame->FileOpen(path, {}, 12011), nullptr);
            QCoreApplication::processEvents();
            ASSERT_NE(ActiveDoc(), nullptr);
            const QString title = ActiveDoc()->m_strFullTitle;
            m_services.ScriptAnswer({kSwitchLetGo, false});
            SwitchDesigner(*m_frame);
            ASSERT_TRUE(g_bDesignerMode);
            SwitchDesigner(*m_frame);
            ASSERT_FALSE(g_bDesignerMode);
            CKvrEditorDoc* doc = ActiveDoc();
            ASSERT_NE(doc, nullptr);
            ASSERT_TRUE(Named(doc, QStringLiteral("Lánc"))->GetValue().isEmpty()) << "the round trip emptied the chain";
            if (r.road == kFenrow) {
                doc->SetDocOrigin(kDocOriginFenrow);
                doc->m_strOpenedPath = path;
                doc->m_strOpenedTitle = title;
            } else if (r.road == kHost || r.road == kHostRename) {
                doc->SetDocOrigin(kDocOriginHost);
                doc->m_pOwner = &host; // the host listens for the save
            }
            TypeInto("Lánc2", QStringLiteral("789"));
            ASSERT_EQ(Named(doc, QStringLiteral("Lánc2"))->GetValue(), QStringLiteral("789"));
            ASSERT_TRUE(doc->IsModified());

            m_services.ClearMessageBoxes();
            if (r.road == kCloseQuestion || r.road == kCloseAll || r.road == kExit) {
                m_services.ScriptAnswer({kCloseSave, false});
                m_services.ScriptAnswer({r.answer, false});
                if (r.road == kCloseQuestion)
                    m_frame->Children().front()->close();
                else
                    Choose(r.road == kCloseAll ? CMainFrame::kCmdCloseAll : CMainFrame::kCmdAppExit);
                QCoreApplication::processEvents();
            } else if (r.road == kWindowsSave) {
                m_services.ScriptAnswer({r.answer, false});
                CWindowsDlg dialog(m_frame.get());
                auto* list = dialog.findChild<QListWidget*>(QStringLiteral("WindowsList"));
                ASSERT_NE(list, nullptr);
                list->selectAll();
                dialog.OnSave();
            } else if (r.road == kHostRename) {
                // The host answers its Mentés másként with the form's own file and a title of its
                // own; Nem keeps the window's title too.
                m_services.ScriptAnswer({r.answer, false});
                const QString titleBefore = doc->GetTitle();
                doc->m_bPendingRename = true;
                doc->SetFilenameAndTitle(path, QStringLiteral("A gazda új címe"));
                if (r.answer == platform::IDNO) {
                    EXPECT_EQ(doc->GetTitle(), titleBefore) << "Nem keeps the window's title";
                }
            } else {
                m_services.ScriptAnswer({r.answer, false});
                Choose(CMainFrame::kCmdFileSave);
            }
            const auto asked = Boxes(SaveOverQuestion(title));
            ASSERT_EQ(asked.size(), 1u) << "the file's first piece is asked about";
            EXPECT_EQ(asked.front().defaultButton, platform::IDNO);
            if (r.answer == platform::IDNO) {
                EXPECT_EQ(testsupport::ReadAll(path), before) << "Nem writes nothing";
                ASSERT_EQ(m_frame->Children().size(), 1u) << "Nem keeps the window";
                EXPECT_EQ(ActiveDoc(), doc);
                EXPECT_TRUE(doc->IsModified());
                EXPECT_EQ(Named(doc, QStringLiteral("Lánc2"))->GetValue(), QStringLiteral("789"));
                EXPECT_TRUE(fenrow.saves.isEmpty()) << "the host hears of no save: " << fenrow.saves.join(u' ').toStdString();
            }
        }();
        m_services.ClearScriptedAnswers();
        m_services.ClearMessageBoxes();
        CloseAll();
        fenrow.saves.clear();
        EXPECT_EQ(ValueIn(path, "Lánc"), r.head);
        EXPECT_EQ(ValueIn(path, "Lánc2"), r.tail);
    }
}

// Mentés másként of a form over another file that holds filled values, in the designer (which
// writes no values) and after a round trip (the form lacks that file's values): once the save
// dialog's question about the existing file is answered Igen, the values question names the form;
// Nem (its default) leaves the other file and the window as they were, Igen writes over it.
TEST_F(DesignerSaveValues, SaveAsOverAnotherFilledFileAsksBeforeItsValuesGo)
{
    const FormKind& kind = kKinds[1];
    const struct
    {
        const char* what;
        bool designer; // else a round trip, a field typed
        int answer;
        QString otherSaved; // the other file's saved value afterwards
        bool oldFormat = false; // the other file's Document XML entry under the old extension
    } rows[] = {
        {"designer: Nem", true, platform::IDNO, "Kiss Anna"},
        {"designer: Igen", true, platform::IDYES, ""},
        {"round trip: Nem", false, platform::IDNO, "Kiss Anna"},
        // Reading the other file for the question renames nothing in it.
        {"designer, a file of the old format: Nem", true, platform::IDNO, "Kiss Anna", true},
    };
    // Renames the container's Document XML entry to the old ".vyx" extension.
    const auto makeOldFormat = [](const QString& path) {
        CZipArchive source;
        source.SetPassword(platform::ContainerObfuscation());
        ASSERT_TRUE(source.OpenFile(path));
        CZipWriter old(platform::ContainerObfuscation());
        for (int i = 0; i < source.Count(); ++i) {
            QByteArray bytes;
            source.ExtractToMemory(i, bytes);
            QString name = source.GetFileName(i);
            if (name.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive))
                name = name.left(name.size() - 4) + QStringLiteral(".vyx");
            old.Add(name, bytes);
        }
        source.Close();
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray bytes = old.Finish();
        ASSERT_EQ(out.write(bytes), bytes.size());
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const QString own = m_folder.Path(QStringLiteral("Saját.vyx"));
        const QString other = m_folder.Path(QStringLiteral("Másik.vyx"));
        WriteFilledForm(own, kind);
        WriteFilledForm(other, kind);
        if (r.oldFormat)
            makeOldFormat(other);
        const QByteArray before = testsupport::ReadAll(other);
        MakeFrame(true);
        ASSERT_NE(m_frame->FileOpen(own, {}, 12011), nullptr);
        QCoreApplication::processEvents();
        ASSERT_NE(ActiveDoc(), nullptr);
        const QString title = ActiveDoc()->m_strFullTitle;
        m_services.ScriptAnswer({kSwitchLetGo, false});
        SwitchDesigner(*m_frame);
        ASSERT_TRUE(g_bDesignerMode);
        if (!r.designer) {
            SwitchDesigner(*m_frame);
            ASSERT_FALSE(g_bDesignerMode);
            TypeInto(kind.typed, QStringLiteral("Fő utca"));
        }
        CKvrEditorDoc* doc = ActiveDoc();
        ASSERT_NE(doc, nullptr);
        const QString path = doc->GetPathName();

        m_services.ClearMessageBoxes();
        if (!r.designer)
            m_services.ScriptAnswer({platform::eDocOriginSystem, false}); // "Hová mentse a fájlt?": anywhere
        m_services.ScriptAnswer({platform::IDYES, false}); // the file exists: replaced
        m_services.ScriptAnswer({r.answer, false});
        testsupport::TypeIntoFileDialogs({other});
        Choose(CMainFrame::kCmdFileSaveAs);
        QCoreApplication::processEvents();
        const auto asked = Boxes(SaveOverQuestion(title));
        ASSERT_EQ(asked.size(), 1u) << "the other file's values are asked about";
        EXPECT_EQ(asked.front().defaultButton, platform::IDNO);
        EXPECT_TRUE(asked.front().content.contains(QDir::toNativeSeparators(other))) << "the file is named";
        if (r.answer == platform::IDNO) {
            EXPECT_EQ(testsupport::ReadAll(other), before) << "Nem writes nothing";
            ASSERT_EQ(ActiveDoc(), doc) << "Nem keeps the window";
            EXPECT_EQ(doc->GetPathName(), path);
            EXPECT_EQ(doc->m_strFullTitle, title);
        }
        m_services.ClearMessageBoxes();
        CloseAll();
        EXPECT_EQ(ValueIn(other, kind.saved), r.otherSaved);
        EXPECT_EQ(ValueIn(own, kind.saved), QStringLiteral("Kiss Anna")) << "the form's own file untouched";
    }
}
