// The combo and dialog fields keep their own parts and values through every road that writes
// and reads them: a designer save of the sample template, a filled document saved and reopened,
// and the designer clipboard in both modes.

#include "tests/pages/PageTestSupport.h"

#include "controls/VyxCtrlCombo.h"
#include "controls/VyxCtrlDialog.h"
#include "pages/DesignerClipboard.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "platform/AppServices.h"
#include "tests/pages/PageViewTestSupport.h"
#include "widgets/CMFCPropertyGridCtrlX.h"
#include "widgets/CTagoltcimPropertyDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Goes by the order of m_Controls and also accepts types derived from T. Gives null when the page
// holds none, so callers assert before use.
template <typename T>
T* FirstOf(CDocPageSettings* page)
{
    for (CVyxCtrl* c : page->m_Controls)
        if (auto* t = dynamic_cast<T*>(c))
            return t;
    return nullptr;
}

// A control with this id but of another type gives null, just as a failed lookup does, so a field
// that came back as the wrong kind fails the callers' checks.
template <typename T>
T* ById(CDocPageSettings* page, std::uint16_t id)
{
    return dynamic_cast<T*>(page->FindControlByID(id));
}

class ComboDialogRoundTrip : public pagetest::CDocFixture
{
protected:
    // The hook is static and would otherwise reach into the next test, even after an assertion
    // ended this one early. The view goes before the base teardown because it may still show the
    // fixture's document.
    void TearDown() override
    {
        CVyxCtrlDialog::s_runHook = nullptr;
        m_view.reset();
        CDocFixture::TearDown();
    }
    // Set g_bDesignerMode before calling, as it decides whether a test works with m_DesignerPages
    // or m_DocumentPages. A failed load is reported with EXPECT, since ASSERT cannot be used in a
    // function that returns a value, and the caller still gets a document object.
    std::unique_ptr<CKvrEditorDoc> Open(const QString& path)
    {
        auto doc = std::make_unique<CKvrEditorDoc>();
        EXPECT_TRUE(doc->OpenDocument(path, false)) << qPrintable(doc->m_strLastError);
        return doc;
    }
    // The values must stay in step with ExpectParts. The ampersand and the accented letters test
    // escaping and encoding, the bars separate the list entries, and the two fields get different
    // alignments so that a mix-up shows.
    static void SetParts(CVyxCtrlCombo* combo, CVyxCtrlDialog* dialog)
    {
        combo->m_strDefault = u"Kft"_s;
        combo->m_strTextList = u"Kft|Bt|Zrt & társa"_s;
        combo->m_eDrawType = kComboDrawStructured;
        combo->m_nTextLength = 6;
        combo->m_eSubType = kComboStandard;
        combo->m_nHAlign = 1;
        combo->m_bCopyHeader = true;
        combo->m_strCopyControl = u"Cégforma2"_s;
        combo->m_lf.SetFaceName(u"Arial"_s);
        dialog->m_strDefault = u"Székhely címe"_s;
        dialog->m_nHAlign = 2;
        dialog->m_lf.lfHeight = -19;
    }
    // The road names the way the fields travelled in each failure message. The ASSERT leaves only
    // this function, so callers that go on to use the pointers must check them again.
    static void ExpectParts(CVyxCtrlCombo* combo, CVyxCtrlDialog* dialog, const char* road)
    {
        ASSERT_TRUE(combo && dialog) << road;
        EXPECT_EQ(combo->m_strDefault, u"Kft"_s) << road;
        EXPECT_EQ(combo->m_strTextList, u"Kft|Bt|Zrt & társa"_s) << road;
        EXPECT_EQ(combo->m_eDrawType, kComboDrawStructured) << road;
        EXPECT_EQ(combo->m_nTextLength, 6) << road;
        EXPECT_EQ(combo->m_nHAlign, 1) << road;
        EXPECT_TRUE(combo->m_bCopyHeader) << road;
        EXPECT_EQ(combo->m_strCopyControl, u"Cégforma2"_s) << road;
        EXPECT_EQ(combo->m_lf.FaceName(), u"Arial"_s) << road;
        EXPECT_EQ(dialog->m_strDefault, u"Székhely címe"_s) << road;
        EXPECT_EQ(dialog->m_nHAlign, 2) << road;
        EXPECT_EQ(dialog->m_lf.lfHeight, -19) << road;
    }

    // Empties the field's address as a saved empty "Value" does.
    static void ReadEmpty(CVyxCtrlDialog* dialog)
    {
        // Parse hands out a node that the caller gives back with DeleteNode on the same Xml()
        // object, once ReadData has taken what it needs from it.
        XMLNode* data = nullptr;
        ASSERT_EQ(dialog->Xml().Parse(u"<ControlData><Value/></ControlData>"_s, data), 0);
        dialog->ReadData(data);
        dialog->Xml().DeleteNode(data);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<CKvrEditorView> m_view;
};

} // namespace

TEST_F(ComboDialogRoundTrip, SampleTemplateThroughADesignerSaveAndAFilledSave)
{
    g_bDesignerMode = true;
    auto tpl = Open(QStringLiteral(QUILLON_MINTA_VYX));
    ASSERT_FALSE(tpl->m_DesignerPages.empty());
    CDocPageSettings* first = tpl->m_DesignerPages[0];
    auto* combo = FirstOf<CVyxCtrlCombo>(first);
    auto* dialog = FirstOf<CVyxCtrlDialog>(first);
    ASSERT_TRUE(combo && dialog) << "the sample holds a combo and a dialog field";
    // The ids are noted because the control pointers die with the template, and they are what
    // finds the same fields in each reopened document.
    const std::uint16_t comboId = combo->GetId();
    const std::uint16_t dialogId = dialog->GetId();
    SetParts(combo, dialog);
    const QString designed = m_dir.filePath(u"Minta2.vyx"_s);
    ASSERT_TRUE(tpl->OnSaveDocument(designed)) << qPrintable(tpl->m_strLastError);
    // Dropped before reopening, so the next check sees only what the saved file holds.
    tpl.reset();

    auto reopened = Open(designed);
    ExpectParts(ById<CVyxCtrlCombo>(reopened->m_DesignerPages[0], comboId),
                ById<CVyxCtrlDialog>(reopened->m_DesignerPages[0], dialogId), "designer save");
    reopened.reset();

    // Filled: a value picked and an address stored, saved, reopened.
    g_bDesignerMode = false;
    // The same file opened for filling: its document pages must carry the designed parts too.
    auto filled = Open(designed);
    ASSERT_FALSE(filled->m_DocumentPages.empty());
    CDocPageSettings* page = filled->m_DocumentPages[0];
    auto* fcombo = ById<CVyxCtrlCombo>(page, comboId);
    auto* fdialog = ById<CVyxCtrlDialog>(page, dialogId);
    ExpectParts(fcombo, fdialog, "document page copy");
    ASSERT_TRUE(fcombo && fdialog);
    fcombo->SetFullValue(u"Zrt & társa"_s);
    // Stands in for the user at the address dialog: fills three rows, saves, and returns the
    // dialog's result to EditAddress.
    CVyxCtrlDialog::s_runHook = [](CTagoltcimPropertyDlg& d) {
        d.show();
        d.Row(1)->SetValue(u"1055"_s);
        d.Row(2)->SetValue(u"Budapest"_s);
        d.Row(9)->SetValue(u"földszint"_s);
        d.OnCommand(CTagoltcimPropertyDlg::kCmdSave);
        return d.result();
    };
    fdialog->EditAddress();
    // The filled rows are joined in row order with single spaces, and the rows left empty between
    // 2 and 9 add no gap.
    EXPECT_EQ(fdialog->GetValue(), u"1055 Budapest földszint"_s);
    const QString saved = m_dir.filePath(u"Kitöltött.vyx"_s);
    ASSERT_TRUE(filled->OnSaveDocument(saved)) << qPrintable(filled->m_strLastError);
    filled.reset();

    auto again = Open(saved);
    CDocPageSettings* againPage = again->m_DocumentPages[0];
    auto* acombo = ById<CVyxCtrlCombo>(againPage, comboId);
    auto* adialog = ById<CVyxCtrlDialog>(againPage, dialogId);
    ExpectParts(acombo, adialog, "filled save");
    ASSERT_TRUE(acombo && adialog);
    // The picked entry contains an ampersand, so it also shows that the value survives being
    // written and read back.
    EXPECT_EQ(acombo->GetValue(), u"Zrt & társa"_s);
    EXPECT_EQ(adialog->GetValue(), u"1055 Budapest földszint"_s);
    // An emptied combo stays empty after the next save.
    acombo->SetFullValue(QString());
    const QString emptied = m_dir.filePath(u"Üres.vyx"_s);
    ASSERT_TRUE(again->OnSaveDocument(emptied));
    again.reset();
    auto last = Open(emptied);
    // The combo's default is still "Kft", which must not take the place of a value that was saved
    // empty.
    EXPECT_EQ(ById<CVyxCtrlCombo>(last->m_DocumentPages[0], comboId)->GetValue(), QString());
}

TEST_F(ComboDialogRoundTrip, DesignerClipboardCarriesEveryPart)
{
    g_bDesignerMode = true;
    // With the clipboard emptied, the paste below can only bring back what this test copied.
    QApplication::clipboard()->clear();
    CDocPageSettings* page = DesignerPage(0);
    auto* combo = new CVyxCtrlCombo(nullptr, page, 1001, 0);
    combo->m_ControlId = CKvrNode::ControlId(1001, page->m_nPageId);
    page->AddControl(combo);
    combo->m_rcPos = CVyxRect{1000, 20000, 4000, 19400};
    auto* dialog = new CVyxCtrlDialog(nullptr, page, 1002, 0);
    dialog->m_ControlId = CKvrNode::ControlId(1002, page->m_nPageId);
    page->AddControl(dialog);
    dialog->m_rcPos = CVyxRect{1000, 18000, 6000, 17400};
    SetParts(combo, dialog);
    // The controls are on the page before the view is built, and the returned window owns the
    // tracker used for selecting them.
    CKvrEditorPageDlg& window = pagetest::ShowDocumentView(m_view, *m_doc);
    // Copy works on the tracker's selection, so both fields must be added to it first.
    window.Tracker().AddControl(&window, combo);
    window.Tracker().AddControl(&window, dialog);
    window.OnCommand(kCmdEditCopy);
    window.OnCommand(kCmdEditPaste);
    CVyxCtrlCombo* pastedCombo = nullptr;
    CVyxCtrlDialog* pastedDialog = nullptr;
    // After a designer paste the tracker holds the new controls. The comparison with the original
    // combo below makes sure that it is not simply the old selection that is found.
    for (TrackerItem* item : window.Tracker().m_Items) {
        if (auto* c = dynamic_cast<CVyxCtrlCombo*>(item->control.get()))
            pastedCombo = c;
        if (auto* d = dynamic_cast<CVyxCtrlDialog*>(item->control.get()))
            pastedDialog = d;
    }
    ASSERT_TRUE(pastedCombo && pastedDialog);
    EXPECT_NE(pastedCombo, combo);
    ExpectParts(pastedCombo, pastedDialog, "designer clipboard");
}

TEST_F(ComboDialogRoundTrip, FillingClipboardCarriesTheValueAndTheAddress)
{
    QApplication::clipboard()->clear();
    CDocPageSettings* page = NewPage(1);
    auto* combo = new CVyxCtrlCombo(nullptr, page, 1001, 0);
    page->AddControl(combo);
    combo->m_rcPos = CVyxRect{1000, 20000, 4000, 19400};
    combo->m_strValue = u"Zrt"_s;
    auto* dialog = new CVyxCtrlDialog(nullptr, page, 1002, 0);
    page->AddControl(dialog);
    dialog->m_rcPos = CVyxRect{1000, 18000, 6000, 17400};
    XMLNode* data = nullptr;
    // Only the town is given, so the dialog's text is that single part, without separators.
    ASSERT_EQ(dialog->Xml().Parse(u"<ControlData><Value><tc:TagoltCím><tc:Hely>Tárnok</tc:Hely></tc:TagoltCím>"
                                  u"</Value></ControlData>"_s,
                                  data),
              0);
    dialog->ReadData(data);
    dialog->Xml().DeleteNode(data);
    CKvrEditorPageDlg& window = pagetest::ShowDocumentView(m_view, *m_doc);
    window.Tracker().AddControl(&window, combo);
    window.Tracker().AddControl(&window, dialog);
    window.OnCommand(kCmdEditCopy);
    // Both fields are emptied between copy and paste, so the values checked at the end can only
    // have come from the clipboard.
    combo->SetValue(QString());
    ReadEmpty(dialog);
    EXPECT_EQ(dialog->GetValue(), QString());
    // The paste has to find its targets without the old selection. When filling, it writes into
    // the existing controls, which is why the original pointers are read afterwards, unlike in the
    // designer test.
    window.Tracker().ClearSelection(true);
    window.OnCommand(kCmdEditPaste);
    EXPECT_EQ(combo->GetValue(), u"Zrt"_s);
    EXPECT_EQ(dialog->GetValue(), u"Tárnok"_s);
}

// Only for looking at (QUILLON_SHOT_HOLD_MS keeps the window up for a screenshot): the sample in
// a form view with its combo open and a Structured combo beside it.
TEST_F(ComboDialogRoundTrip, LookOfAnOpenAndAStructuredComboOnTheSample)
{
    // An unset or non-numeric variable reads as 0, so ordinary runs skip this test.
    const int hold = qEnvironmentVariableIntValue("QUILLON_SHOT_HOLD_MS");
    if (hold <= 0)
        GTEST_SKIP() << "QUILLON_SHOT_HOLD_MS not given";
    auto doc = Open(QStringLiteral(QUILLON_MINTA_VYX));
    CDocPageSettings* page = doc->m_DocumentPages[0];
    auto* combo = FirstOf<CVyxCtrlCombo>(page);
    ASSERT_NE(combo, nullptr);
    combo->m_strTextList = u"Kft|Bt|Zrt|Kkt|Nyrt & társai"_s;
    combo->m_strValue = u"Bt"_s;
    auto* cells = new CVyxCtrlCombo(nullptr, page, 4001, 0);
    cells->m_ControlId = CKvrNode::ControlId(4001, page->m_nPageId);
    cells->m_rcPos = combo->m_rcPos;
    // Lowering top and bottom by the same 2400 moves the copy down the page, as heights are
    // measured upwards, and keeps its height.
    cells->m_rcPos.top -= 2400;
    cells->m_rcPos.bottom -= 2400;
    cells->m_eDrawType = kComboDrawStructured;
    // The value has six characters, so two of the eight places stay empty.
    cells->m_nTextLength = 8;
    cells->m_strValue = u"A&B 12"_s;
    page->AddControl(cells);
    CKvrEditorPageDlg& window = pagetest::ShowDocumentView(m_view, *doc, 1000, 900);
    (void)window;
    m_view->window()->move(0, 0);
    window.update();
    // The click opens the in-place editor, so it must succeed before InPlaceCombo() is used.
    ASSERT_TRUE(combo->OnClicked());
    combo->InPlaceCombo()->showPopup();
    QElapsedTimer held;
    held.start();
    // Events are handled in slices of up to 50 ms, so the window keeps painting while it is held
    // and the time is checked regularly.
    while (held.elapsed() < hold)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    combo->EndEdit();
    // The view shows the local document, which is destroyed when the test body ends, before
    // TearDown runs, so the view must be dropped here.
    m_view.reset();
}
