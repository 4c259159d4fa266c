// The multi-line text field: copies, definition and saved-data XML, filing XML, the in-place
// editor (limits, zoom, closing from outside), drawing and the designer rows.

#include "controls/VyxCtrlEditMulti.h"
#include "controls/IDesignerServices.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "tests/support/FormsTestHost.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// A document page with multi-line fields on the recording page window.
struct MultiFixture
{
    // Wires the three parts a field depends on: the page is added to the document, and the host is
    // given pointers to both. The document's form type set here is a default; a test that needs
    // another one changes it after construction and before opening an editor or building XML.
    MultiFixture()
    {
        host.HostWidget()->resize(800, 1100);
        page = new CDocPageSettings(0, &doc, nullptr);
        page->m_nPageId = 1;
        page->m_fPaperHeight = 29700;
        doc.AddDocumentPage(page);
        doc.m_eFormDocType = 3; // a form without filing XML
        host.page = page;
        host.document = &doc;
        // The page window's own end of editing closes the field's editor.
        host.endEditHook = [this](bool) {
            // EndEdit is called on every multi-line field of the page, whether or not its editor
            // is open, so it has to do nothing harmful on a field without one. A field taken out
            // of m_Controls is no longer reached from here.
            for (CVyxCtrl* c : page->m_Controls)
                if (auto* m = dynamic_cast<CVyxCtrlEditMulti*>(c))
                    m->EndEdit();
        };
    }
    // Position and font height are set before the field registers itself, after which the page
    // finds it by id. The box is 8000 x 3000 HIMETRIC, that is 80 mm wide and 30 mm high. A test
    // that deletes the returned field itself must first take it out of the page's list.
    CVyxCtrlEditMulti* Add(std::uint16_t id)
    {
        auto* m = new CVyxCtrlEditMulti(&host, page, id, 0);
        m->m_rcPos = CVyxRect{1000, 28000, 9000, 25000}; // HIMETRIC, top above bottom
        m->m_lf.lfHeight = -8;
        m->RegisterWithPage();
        return m;
    }

    // Members are destroyed in reverse order of declaration: the document goes first, while the
    // host and the mode guard still exist. Keep this order if members are added.
    testsupport::CFormsModeGuard mode{false, 1.0};
    testsupport::CFormsTestHost host{96};
    CKvrEditorDoc doc;
    CDocPageSettings* page;
};

// Parses a snippet and frees it after the call.
template <typename F>
void WithElement(const QString& text, F f)
{
    // The probe has no host and no page; it serves only to reach an XMLTree. It must live as long
    // as the reference taken from it, so it stays in scope until the node is deleted.
    const CVyxCtrlEditMulti probe(nullptr, nullptr, 0, 0);
    const XMLTree& xml = probe.Xml();
    XMLNode* root = nullptr;
    // Parse reports success as 0. ASSERT returns from this function, so on bad input the callback
    // is not run. An ASSERT inside the callback leaves just the callback, and the node is still
    // deleted below.
    ASSERT_EQ(xml.Parse(text, root), 0) << text.toStdString();
    f(root);
    xml.DeleteNode(root);
}

// Lists the direct child elements in document order, joined by commas. Text nodes are skipped, so
// a check on the order does not depend on text between the elements.
QString ChildNames(const XMLNode* el)
{
    QStringList names;
    for (int i = 0; i < el->children.Count(); ++i)
        if (el->children.At(i)->IsElement())
            names << el->children.At(i)->GetName();
    return names.join(u',');
}

} // namespace

TEST(MultiEdit, DefaultsCopiesAndSubTypeNames)
{
    MultiFixture f;
    CVyxCtrlEditMulti* m = f.Add(5);
    EXPECT_EQ(m->m_dwStyle, 0x50010000u);
    EXPECT_FALSE(m->m_bReadOnly);
    EXPECT_EQ(m->m_nType, kVyxMultiEdit);
    m->m_nTextLength = 40;
    m->m_strDefault = QStringLiteral("alap");
    m->m_strValue = QStringLiteral("érték");

    // A working page built from the template keeps the limit and texts, and has no editor.
    auto* other = new CDocPageSettings(0, &f.doc, nullptr);
    other->m_nPageId = 2;
    f.doc.AddDocumentPage(other);
    // The editor is opened before the copy is made; otherwise the null editor pointer of the copy
    // would prove nothing.
    ASSERT_TRUE(m->Edit());
    CVyxCtrlEditMulti copy(*m, other);
    EXPECT_EQ(copy.m_nTextLength, 40);
    EXPECT_EQ(copy.m_strDefault, QStringLiteral("alap"));
    EXPECT_EQ(copy.m_strValue, QStringLiteral("érték"));
    EXPECT_TRUE(copy.m_pEditor.isNull());
    EXPECT_EQ(copy.m_ControlId.PageId(), 2);
    // The copy constructor has registered the copy with the new page under the template's id: id 5
    // now exists on both pages, told apart by the page id.
    EXPECT_EQ(other->FindControlByID(5), &copy);
    m->EndEdit();
    other->m_Controls.clear(); // the copy lives on this stack

    EXPECT_EQ(EditMultiSubTypeToName(0), QStringLiteral("Standard"));
    EXPECT_TRUE(EditMultiSubTypeToName(3).isEmpty());
    // Starts at a value no sub-type name gives, so the 0 checked below must have been written by
    // the lookup.
    int value = -1;
    EXPECT_TRUE(NameToEditMultiSubType(QStringLiteral("Standard"), value));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(NameToEditMultiSubType(QStringLiteral("Fancy"), value));

    // This type does not take part in the full-value interface: setting is refused and leaves the
    // text alone, and getting returns an empty string although m_strValue is filled.
    EXPECT_FALSE(m->SetFullValue(QStringLiteral("x")));
    EXPECT_EQ(m->m_strValue, QStringLiteral("érték"));
    EXPECT_TRUE(m->GetFullValue().isEmpty());
}

TEST(MultiEdit, DefinitionRoundTripAndBadInput)
{
    MultiFixture f;
    CVyxCtrlEditMulti* m = f.Add(3);
    m->m_strDefault = QStringLiteral("Alap & \"idézet\"");
    m->m_strValue = QStringLiteral("sor1\nsor2");
    m->m_nHAlign = 2;
    m->m_nTextLength = 250;
    m->m_lf.SetFaceName(QStringLiteral("Arial"));
    m->m_lf.lfItalic = 1;
    // The caller owns the returned element and deletes it after reading it back. It is passed on
    // as a tree, so the ampersand, quotes and line break go through the node's setters and
    // getters, not through printed text.
    XMLNode* el = m->WriteDefinition();
    ASSERT_NE(el, nullptr);
    // The type's children come after the common ones, in this order.
    EXPECT_TRUE(ChildNames(el).endsWith(QStringLiteral("Default,Caption,Font,Alignment,States")))
        << ChildNames(el).toStdString();
    // Reading a definition has to work on a field without a page, with id 0.
    CVyxCtrlEditMulti back(&f.host, nullptr, 0, 0);
    back.ReadDefinition(el);
    EXPECT_EQ(back.m_strDefault, m->m_strDefault);
    EXPECT_EQ(back.m_strValue, m->m_strValue);
    EXPECT_EQ(back.m_nHAlign, 2);
    EXPECT_EQ(back.m_nTextLength, 250);
    EXPECT_TRUE(back.m_lf == m->m_lf);
    m->Xml().DeleteNode(el);

    const struct
    {
        const char* states;
        int textLength;
    } cases[] = {
        {R"(<States TextLength="12" SubType="Standard"/>)", 12},
        {R"(<States TextLength="-5" SubType="1"/>)", 0},     // older numeric SubType: "Standard"
        {R"(<States TextLength="abc" SubType="Fancy"/>)", 0}, // not a number: no limit
    };
    // A negative or non-numeric length ends up as 0, which means no limit, and an unknown sub-type
    // name falls back to 0 instead of failing the read.
    for (const auto& c : cases) {
        // The two-string form of arg() replaces both markers in one pass. The face name of 40
        // characters is longer than a LOGFONT can hold: 32 with the terminator, hence the 31
        // expected below.
        const QString text = QStringLiteral("<Control Type=\"MultiEdit\" ID=\"3\">"
                                            "<Font Height=\"-13\" FaceName=\"%1\"/>%2</Control>")
                                 .arg(QString(40, u'F'), QString::fromUtf8(c.states));
        WithElement(text, [&](XMLNode* root) {
            CVyxCtrlEditMulti r(&f.host, nullptr, 0, 0);
            // Sub-type and weight are preset to values that appear in none of the snippets, so a
            // reader that merely skipped them would be noticed.
            r.m_eSubType = 7;
            r.m_lf.lfWeight = 700;
            r.ReadDefinition(root);
            EXPECT_EQ(r.m_nTextLength, c.textLength) << c.states;
            EXPECT_EQ(r.m_eSubType, 0) << c.states;
            EXPECT_EQ(r.m_lf.lfHeight, -13);
            EXPECT_EQ(r.m_lf.lfWeight, 0); // the font is cleared before reading
            EXPECT_EQ(r.m_lf.FaceName().size(), 31);
        });
    }
}

TEST(MultiEdit, SavedDataKeepsBlanksAndAnEmptyValueEmpties)
{
    MultiFixture f;
    CVyxCtrlEditMulti* m = f.Add(4);
    // Leading, doubled and trailing blanks and the final line break must all survive saving. This
    // differs from the filing XML, where the text is trimmed at both ends.
    m->m_strValue = QStringLiteral("  két  szó \n");
    XMLNode* el = m->WriteData();
    CVyxCtrlEditMulti back(&f.host, nullptr, 4, 0);
    // Preset to another text, so that an equal value afterwards can only come from the saved data.
    back.m_strValue = QStringLiteral("sablon");
    back.ReadData(el);
    EXPECT_EQ(back.m_strValue, m->m_strValue);
    m->Xml().DeleteNode(el);

    const struct
    {
        const char* data;
        const char* want;
    } cases[] = {
        // A cleared field is saved with an empty "Value": it comes back empty, not as the template's text.
        {R"(<ControlData Type="MultiEdit" ID="4"><Value/></ControlData>)", ""},
        {R"(<ControlData Type="MultiEdit" ID="4"><Value>új</Value></ControlData>)", "új"},
        {R"(<ControlData Type="MultiEdit" ID="4"/>)", "sablon"}, // no "Value": unchanged
    };
    for (const auto& c : cases) {
        WithElement(QString::fromUtf8(c.data), [&](XMLNode* root) {
            CVyxCtrlEditMulti r(&f.host, nullptr, 4, 0);
            r.m_strValue = QStringLiteral("sablon");
            r.ReadData(root);
            EXPECT_EQ(r.m_strValue, QString::fromUtf8(c.want)) << c.data;
        });
    }

    // The ids differ, 9 against 4: CopyData takes over the value without asking for matching ids.
    CVyxCtrlEditMulti copy(&f.host, nullptr, 9, 0);
    copy.CopyData(*m);
    EXPECT_EQ(copy.m_strValue, m->m_strValue);
}

// The text is trimmed first, and what remains decides. Remaining text is written in the cases here
// whatever the required setting. An empty rest gives an element only if the field is required,
// required-not-empty or marked, and not on form type 0. So three blanks on a non-required field
// give null, while an empty marked field gives an empty element.
TEST(MultiEdit, FilingXmlPresenceAndTrimming)
{
    const struct
    {
        int required;
        const char* value;
        bool marked;
        int formType;
        const char* want; // null: no element
    } cases[] = {
        {kNonRequired, "  szöveg \n", false, 4, "szöveg"},
        {kNonRequired, "   ", false, 4, nullptr},
        {kRequired, "", false, 4, ""},
        {kRequiredIsNotEmpty, "", false, 4, ""},
        {kConditionalRequired, "", false, 4, nullptr},
        {kNonRequired, "", true, 4, ""},
        {kRequired, "", false, 0, nullptr}, // company request forms never write an empty element
        {kRequired, " x ", false, 0, "x"},
    };
    for (const auto& c : cases) {
        // A new fixture for each case keeps the marked flag and the form type of one case out of
        // the next.
        MultiFixture f;
        f.doc.m_eFormDocType = c.formType;
        CVyxCtrlEditMulti* m = f.Add(2);
        m->m_strXmlName = QStringLiteral("Megjegyzés");
        m->m_eXmlTagRequired = c.required;
        m->m_strValue = QString::fromUtf8(c.value);
        m->m_bMarked = c.marked;
        XMLTree& tree = m->Xml();
        XMLNode* el = m->BuildXML(tree, nullptr, false);
        // With no element expected there is nothing to read or delete, so the case ends here.
        if (!c.want) {
            EXPECT_EQ(el, nullptr) << c.value << " required " << c.required;
            continue;
        }
        ASSERT_NE(el, nullptr) << c.value << " required " << c.required;
        QString text;
        tree.GetText(el, text);
        EXPECT_EQ(text, QString::fromUtf8(c.want));
        // The mark is used up by writing: BuildXML clears it, so it has to be set again for a
        // later build that should produce an empty element.
        EXPECT_FALSE(m->m_bMarked);
        tree.DeleteNode(el);
    }

    MultiFixture f;
    CVyxCtrlEditMulti* m = f.Add(2);
    // Starts with old text to show that GetXmlText empties its output even when it returns false.
    QString text = QStringLiteral("old");
    EXPECT_FALSE(m->GetXmlText(text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(m->BuildXML(m->Xml(), nullptr, true), nullptr); // no name, no element
    m->m_strXmlName = QStringLiteral("Megjegyzés");
    m->m_strValue = QStringLiteral(" a ");
    EXPECT_TRUE(m->GetXmlText(text));
    EXPECT_EQ(text, QStringLiteral("a"));
    // With the last argument true the element carries its name alone: the value " a " is present,
    // yet no child is written.
    XMLNode* named = m->BuildXML(m->Xml(), nullptr, true);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->children.Count(), 0);
    m->Xml().DeleteNode(named);

    // Imported text becomes the value and the page is modified.
    WithElement(QStringLiteral("<Megjegyzés>behozott</Megjegyzés>"), [&](XMLNode* root) {
        // Reset first, so the flag checked below can only have been set by the import.
        f.page->m_bModified = false;
        m->SetFromXML(m->Xml(), root);
        EXPECT_EQ(m->m_strValue, QStringLiteral("behozott"));
        EXPECT_TRUE(f.page->m_bModified);
    });
}

TEST(MultiEdit, EditorOpensTypesNewLinesAndKeepsTheTextUntrimmed)
{
    MultiFixture f;
    CVyxCtrlEditMulti* m = f.Add(21);
    m->m_strValue = QStringLiteral("első");
    ASSERT_TRUE(m->OnClicked());
    // The editor is a child of the page window, and its object name is the field's id in decimal,
    // which is how it is found here.
    auto* editor = f.host.HostWidget()->findChild<CColorEdit*>(QStringLiteral("21"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor, m->m_pEditor.data());
    EXPECT_FALSE(m->OnClicked()); // already open
    EXPECT_TRUE(editor->IsMultiLine());
    EXPECT_EQ(editor->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff); // no filing XML here
    EXPECT_EQ(editor->palette().color(QPalette::Base), QColor(255, 255, 192));
    const CVyxRect r = m->GetRect();
    // The editor is one pixel larger than the field on each side: the origin moves by -1 and the
    // size grows by 2.
    EXPECT_EQ(editor->geometry(), QRect(r.left - 1, r.top - 1, r.Width() + 2, r.Height() + 2));
    EXPECT_EQ(editor->Text(), QStringLiteral("első"));
    EXPECT_EQ(editor->SelStart(), 4); // the caret after the text

    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Return); // a new line, not the end of the edit
    QTest::keyClicks(editor, QStringLiteral("  masodik \"50%\" _ "));
    EXPECT_TRUE(f.host.endEdits.empty());
    // Saves a picture for checking by eye when the variable names a folder; without it the window
    // is not shown.
    if (const char* dir = std::getenv("QUILLON_SHOT_DIR")) {
        f.host.HostWidget()->show();
        QCoreApplication::processEvents();
        f.host.HostWidget()->grab(QRect(0, 0, 400, 200)).save(QString::fromLocal8Bit(dir) +
                                                               QStringLiteral("/multiedit-editor.png"));
    }
    // Escape travels from the editor to the host, which records the end of editing and runs the
    // fixture's hook; the hook calls EndEdit on the field. Escape does not discard the text: the
    // value below holds what was typed, with its blanks.
    QTest::keyClick(editor, Qt::Key_Escape); // the page window ends the edit
    EXPECT_EQ(f.host.endEdits.size(), 1u);
    EXPECT_TRUE(m->m_pEditor.isNull());
    EXPECT_EQ(m->m_strValue, QStringLiteral("első\n  masodik \"50%\" _ "));
    // The field lets go of the editor at once, but the widget itself is deleted later. No event
    // loop runs in the test, so the pending deletion has to be delivered by hand before looking
    // for leftovers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.host.HostWidget()->findChild<CColorEdit*>(), nullptr);

    // No editor in the designer, for read-only or disabled fields.
    {
        // The guard is confined to this block, so the refusals checked after it come from the
        // field's own flags and not from designer mode.
        testsupport::CFormsModeGuard designer(true, 1.0);
        EXPECT_FALSE(m->OnClicked());
    }
    m->m_bReadOnly = true;
    EXPECT_FALSE(m->OnClicked());
    EXPECT_FALSE(m->SetActive(true));
    m->m_bReadOnly = false;
    m->DisableEdit(true);
    EXPECT_FALSE(m->OnClicked());
    m->DisableEdit(false);
    EXPECT_TRUE(m->SetActive(true));
    EXPECT_TRUE(m->m_bActive);
    // False is the expected answer to deactivating, not a failure; what counts is that no editor
    // is left afterwards.
    EXPECT_FALSE(m->SetActive(false));
    EXPECT_TRUE(m->m_pEditor.isNull());
}

// A limit of 5 keeps 5 of 8 typed characters; a limit of 0 keeps all 3000. The form type also
// changes the scroll bar: shown as needed here, always off on the fixture's default type.
TEST(MultiEdit, TextLimitAndScrollBarOnFilingForms)
{
    const struct
    {
        int textLength;
        int typed;
        int kept;
    } cases[] = {{5, 8, 5}, {0, 3000, 3000}};
    for (const auto& c : cases) {
        MultiFixture f;
        f.doc.m_eFormDocType = 4; // with filing XML
        CVyxCtrlEditMulti* m = f.Add(8);
        m->m_nTextLength = c.textLength;
        ASSERT_TRUE(m->Edit());
        CColorEdit* editor = m->m_pEditor;
        EXPECT_EQ(editor->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        editor->setFocus();
        // The short case goes through key events, the long one inserts its text in a single call
        // and so bypasses the key handling.
        if (c.typed <= 10) {
            QTest::keyClicks(editor, QString(c.typed, u'a'));
        } else {
            // A long paste in one piece.
            editor->insertPlainText(QString(c.typed, u'b'));
        }
        m->EndEdit();
        EXPECT_EQ(m->m_strValue.size(), c.kept) << c.textLength;
    }
}

TEST(MultiEdit, ZoomAndFontAreAppliedOnce)
{
    MultiFixture f;
    CVyxCtrlEditMulti* m = f.Add(6);
    // Set while no editor is open: the zoom has to be remembered and used when the editor is
    // created.
    m->SetZoom(1.5);
    ASSERT_TRUE(m->Edit());
    EXPECT_EQ(m->m_pEditor->font().pixelSize(), 12); // -8 at 150 %
    m->SetZoom(1.0);
    EXPECT_EQ(m->m_pEditor->font().pixelSize(), 8);
    const CVyxRect r = m->GetRect();
    EXPECT_EQ(m->m_pEditor->geometry(), QRect(r.left - 1, r.top - 1, r.Width() + 2, r.Height() + 2));
    m->SetZoom(1.5);
    // The size is worked out again from the stored, unzoomed height: 8 x 1.5 = 12. Starting from
    // the editor's current font instead would give 12 x 1.5 = 18.
    m->SetEditFont(nullptr); // the page window's text-size change: made again, still 12
    EXPECT_EQ(m->m_pEditor->font().pixelSize(), 12);
    CLogFont larger = m->m_lf;
    larger.lfHeight = -10;
    m->SetEditFont(&larger);
    EXPECT_EQ(m->m_lf.lfHeight, -10); // stored unzoomed
    // 10 x 1.5 = 15. The field keeps -10, so later zoom changes start from the right height.
    EXPECT_EQ(m->m_pEditor->font().pixelSize(), 15);
    // The page's text-size rule applies before the zoom.
    f.host.scaleFontHeight = [](int h, bool) { return h * 2; };
    m->SetEditFont(nullptr);
    // The rule doubles 10 to 20, and the zoom of 1.5 makes it 30.
    EXPECT_EQ(m->m_pEditor->font().pixelSize(), 30);
    m->EndEdit();
}

TEST(MultiEdit, AnEditorDestroyedFromOutsideAndTheFieldsDestructor)
{
    MultiFixture f;
    CVyxCtrlEditMulti* m = f.Add(11);
    m->m_strValue = QStringLiteral("megmarad");
    ASSERT_TRUE(m->Edit());
    m->m_pEditor->SetText(QStringLiteral("elveszett"));
    // Deleting the widget sets the field's guarded pointer to null by itself. EndEdit then has no
    // text to fetch and must leave the old value and allow a new editor.
    delete m->m_pEditor.data(); // the window went away
    m->EndEdit();                // the text is not taken over, nothing crashes
    EXPECT_EQ(m->m_strValue, QStringLiteral("megmarad"));
    EXPECT_TRUE(m->Edit()); // opens again

    // A field deleted with its editor open lets the editor go; the editor no longer calls it.
    QPointer<CColorEdit> editor = m->m_pEditor.data();
    // Taken out of the page's list before the delete, because the end-of-edit hook and the page go
    // through that list and would meet a dangling pointer.
    f.page->m_Controls.erase(std::find(f.page->m_Controls.begin(), f.page->m_Controls.end(), m));
    delete m;
    ASSERT_FALSE(editor.isNull());
    // The editor outlives the field for a while, so the field's destructor must clear the back
    // pointer; the Escape below would otherwise call into a deleted object.
    EXPECT_EQ(editor->Owner(), nullptr);
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull());
}

TEST(MultiEdit, DrawingWrapsAndTheDesignerShowsTheDefault)
{
    MultiFixture f;
    CVyxCtrlEditMulti* m = f.Add(12);
    m->m_lf.lfHeight = -12;
    QImage image(400, 200, QImage::Format_RGB32);
    const CVyxRect r = m->GetRect();
    // Each call starts from a white image and holds the mode just for its own drawing, so results
    // do not mix.
    const auto render = [&](bool designer) {
        testsupport::CFormsModeGuard mode(designer, 1.0);
        image.fill(Qt::white);
        QPainter p(&image);
        m->Draw(p, false, kOutScreen);
    };
    // Counts pixel rows of the field that contain at least one dark pixel; the break makes a row
    // count once. The designer's grey, 0xD7 or 215, lies above the threshold of 128, so the box
    // alone gives no ink and only text is counted.
    const auto inkRows = [&]() {
        int rows = 0;
        for (int y = r.top; y < r.bottom && y < image.height(); ++y)
            for (int x = r.left; x < r.right && x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128) {
                    ++rows;
                    break;
                }
        return rows;
    };
    m->m_strValue = QStringLiteral("rövid");
    render(false);
    const int oneLine = inkRows();
    EXPECT_GT(oneLine, 0);
    m->m_strValue = QStringLiteral("egy hosszú szöveg & ami több sorba tördelődik a mező szélességében");
    render(false);
    EXPECT_GT(inkRows(), oneLine + 5); // wrapped at words onto further lines
    if (const char* dir = std::getenv("QUILLON_SHOT_DIR"))
        image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/multiedit-draw.png"));

    // Designer: grey box with "MultiEdit" (no default), and the value goes back to the default.
    m->m_strDefault.clear();
    render(true);
    // Drawing in the designer changes the field: the long text set above is replaced by the
    // default, which was just cleared.
    EXPECT_TRUE(m->m_strValue.isEmpty());
    EXPECT_EQ(QColor(image.pixel(r.right - 2, r.bottom - 2)), QColor(0xD7, 0xD7, 0xD7));
    EXPECT_GT(inkRows(), 0);
    // A selected field in the designer is left to the tracker.
    m->m_bSelected = true;
    render(true);
    // The corner stays white, so even the grey box was left out.
    EXPECT_EQ(QColor(image.pixel(r.right - 2, r.bottom - 2)), QColor(Qt::white));
    // An invisible field is not painted while filling.
    m->m_bSelected = false;
    m->m_bVisible = false;
    m->m_strValue = QStringLiteral("rejtett");
    render(false);
    EXPECT_EQ(inkRows(), 0);
}

TEST(MultiEdit, DesignerRows)
{
    MultiFixture f;
    testsupport::CFormsModeGuard designer(true, 1.0);
    CMFCPropertyGridCtrlX grid;
    CDesignerServices services;
    services.grid = &grid;
    // The services are shared through a global pointer to objects on this stack. They must be set
    // before the grid is filled and reset to null at the end, before those objects go away.
    SetDesignerServices(&services);
    CVyxCtrlEditMulti* m = f.Add(13);
    m->m_nHAlign = 1;
    m->m_nTextLength = 30;
    m->FillPropertyGrid(nullptr);
    EXPECT_EQ(services.shown, m);
    const struct
    {
        int id;
        const char* caption;
        const char* value;
    } rows[] = {{94, "Default", ""}, {95, "Betűkészlet", nullptr}, {96, "Vízszintes", "Középre"},
                {97, "Szöveghossz", "30"}};
    for (const auto& row : rows) {
        CMFCPropertyGridPropertyX* p = grid.FindItemByData(std::uintptr_t(row.id));
        ASSERT_NE(p, nullptr) << row.id;
        EXPECT_EQ(p->GetName(), QString::fromUtf8(row.caption));
        // The font row has no expected value; just its presence and caption are checked.
        if (row.value) {
            EXPECT_EQ(p->GetValue().toString(), QString::fromUtf8(row.value)) << row.id;
        }
    }
    EXPECT_FALSE(grid.FindItemByData(96)->IsAllowEdit());

    // Changes by id.
    CMFCPropertyGridPropertyX* def = grid.FindItemByData(94);
    def->SetValue(QStringLiteral(" új alap "));
    m->OnTypePropertyChanged(def, false);
    EXPECT_EQ(m->m_strDefault, QStringLiteral(" új alap "));
    // In the designer the value follows the default at once. The blanks are still kept at this
    // stage; they are trimmed on commit.
    EXPECT_EQ(m->m_strValue, m->m_strDefault);
    CMFCPropertyGridPropertyX* align = grid.FindItemByData(96);
    align->SetValue(QStringLiteral("Jobbra"));
    m->OnTypePropertyChanged(align, false);
    EXPECT_EQ(m->m_nHAlign, 2);
    // The count is taken after the accepted change, so the rejected one below has to leave it as
    // it is.
    const std::size_t modified = f.host.pageModified.size();
    align->SetValue(QStringLiteral("Fent"));
    m->OnTypePropertyChanged(align, true); // another text: nothing happens, no redraw
    EXPECT_EQ(m->m_nHAlign, 2);
    EXPECT_EQ(f.host.pageModified.size(), modified);
    CMFCPropertyGridPropertyX* length = grid.FindItemByData(97);
    length->SetValue(-4);
    m->OnTypePropertyChanged(length, false);
    // A negative length becomes 0, no limit, the same rule as when a definition is read.
    EXPECT_EQ(m->m_nTextLength, 0);

    // Committing trims the default.
    m->FillPropertyGrid(nullptr);
    // The rows are looked up again after the refill, and no change notice is sent for them:
    // CommitProperties itself has to read the grid's values into the field.
    grid.FindItemByData(94)->SetValue(QStringLiteral("  kész  "));
    grid.FindItemByData(97)->SetValue(12);
    m->CommitProperties(nullptr);
    EXPECT_EQ(m->m_strDefault, QStringLiteral("kész"));
    EXPECT_EQ(m->m_nTextLength, 12);
    SetDesignerServices(nullptr);
}
