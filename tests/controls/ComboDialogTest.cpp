// The combo field (list splitting, cells, definition, saved data and filing XML, the open list,
// designer rows) and the dialog field (its address in every XML form, the address dialog run
// from the field).

#include "controls/IDesignerServices.h"
#include "controls/VyxCtrlCombo.h"
#include "controls/VyxCtrlDialog.h"
#include "core/XMLTree.h"
#include "document/FormDocTypes.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "platform/AppServices.h"
#include "tests/support/FormsTestHost.h"
#include "widgets/CMFCPropertyGridCtrlX.h"
#include "widgets/CTagoltcimPropertyDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Common ground of the field tests: one document with one page in fill-in mode, and a test host
// that records what the controls report, such as ended edits and page changes. Tests put controls
// on the page with Add, feed them XML through the read helpers and compare what they write as
// one-line text.
class ComboDialogFields : public testing::Test
{
protected:
    ComboDialogFields()
    {
        page = new CDocPageSettings(0, &doc, nullptr);
        page->m_fPaperHeight = 2540 * 4;
        doc.AddDocumentPage(page);
        host.page = page;
        host.document = &doc;
    }
    // The hook is static and outlives the test, while the lambdas put into it capture the test's
    // locals by reference; left set, it would point at a dead stack frame.
    ~ComboDialogFields() override { CVyxCtrlDialog::s_runHook = nullptr; }

    // Makes a control of type T on the fixture's page; tests use the pointer without deleting it.
    // The rectangle is in window coordinates with y growing downwards: the defaults give left 20,
    // top 20, right 120, bottom 40.
    template <typename T>
    T* Add(std::uint16_t id, int x = 20, int y = 20, int w = 100, int h = 20)
    {
        auto* f = new T(&host, page, id, 0);
        page->AddControl(f);
        f->SetWindowRect(CVyxRect{x, y, x + w, y + h});
        return f;
    }
    // Parses the text, lets the control read it as its definition, frees it.
    template <typename T>
    void ReadDefinition(T& control, const QString& text)
    {
        XMLNode* parsed = nullptr;
        // A failed ASSERT leaves this helper and not the test: the test is marked failed but runs
        // on with a control that has read nothing.
        ASSERT_EQ(control.Xml().Parse(text, parsed), 0) << text.toStdString();
        control.ReadDefinition(parsed);
        control.Xml().DeleteNode(parsed);
    }
    // The counterpart of ReadDefinition for saved field data, with the same parse, read and free
    // steps.
    template <typename T>
    void ReadData(T& control, const QString& text)
    {
        XMLNode* parsed = nullptr;
        ASSERT_EQ(control.Xml().Parse(text, parsed), 0) << text.toStdString();
        control.ReadData(parsed);
        // Tests look at the control's value and address after this, so the control must not keep
        // pointers into the parsed tree.
        control.Xml().DeleteNode(parsed);
    }
    // The node's XML on one line. Line breaks are removed so that expected strings can be written
    // without the writer's layout; breaks inside a value would vanish as well.
    QString Serialised(const XMLNode* node)
    {
        QString text;
        doc.Xml().ToString(node, text, {}, {}, -1);
        text.remove(u'\r');
        text.remove(u'\n');
        return text;
    }
    // Child element names in order.
    static QStringList ChildNames(const XMLNode* node)
    {
        QStringList names;
        // Text is stored as child nodes too, so children that are not elements are skipped.
        for (int i = 0; i < node->GetChildCount(); ++i)
            if (node->GetChild(i)->IsElement())
                names << node->GetChild(i)->GetName();
        return names;
    }

    // Members are destroyed in reverse order: the document goes first, then the host its controls
    // were given, then the mode guard. Keep this order when adding members.
    testsupport::CFormsModeGuard mode{false, 1.0};
    testsupport::CFormsTestHost host{96};
    CKvrEditorDoc doc;
    CDocPageSettings* page;
};

// Deletes a node tree at the end of the scope, also when a failed ASSERT returns early. A null
// node is allowed, as BuildXML can return one. The tree object must outlive it, and it must not be
// copied, or both copies would delete the same node.
struct COwned
{
    XMLTree& xml;
    XMLNode* node;
    ~COwned()
    {
        if (node)
            xml.DeleteNode(node);
    }
};

} // namespace

// ---- combo: pure parts

TEST(ComboParts, ListTextSplitsIntoItems)
{
    struct Case
    {
        const char16_t* text;
        QStringList items;
    };
    // An empty item between bars is kept, but an empty end is not: "a||b|" gives a, empty, b. Bars
    // alone, or no text, still give one empty item rather than an empty list.
    const Case cases[] = {
        {u"a||b|", {u"a"_s, u""_s, u"b"_s}},
        {u"a||b", {u"a"_s, u""_s, u"b"_s}}, // no final bar: the same items
        {u"|||", {u""_s}},
        {u"", {u""_s}},
        {u" x |y", {u" x "_s, u"y"_s}}, // not trimmed
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitComboTextList(QString::fromUtf16(c.text)), c.items) << QString::fromUtf16(c.text).toStdString();
}

TEST(ComboParts, StructuredCellsPadOnTheLeftAndCutAfterTheCount)
{
    // Short text moves to the right end of its cells, three spaces before "12" for five cells.
    // Long text loses its tail, so "123456" keeps the first five characters; zero cells leave
    // nothing.
    EXPECT_EQ(ComboStructuredText(u"12"_s, 5), u"   12"_s);
    EXPECT_EQ(ComboStructuredText(u"123456"_s, 5), u"12345"_s);
    EXPECT_EQ(ComboStructuredText(u"A&B"_s, 3), u"A&B"_s);
    EXPECT_EQ(ComboStructuredText(u"x"_s, 0), QString());
    // The open list test below expects the same 24 entries for the language sub type.
    EXPECT_EQ(LanguageNames().size(), 24);
    EXPECT_EQ(LanguageNames().front(), u"angol"_s);
    EXPECT_EQ(LanguageNames().back(), u"szlovén"_s);
}

// ---- combo: definition XML

TEST_F(ComboDialogFields, ComboDefinitionKeepsEveryOwnPartThroughWriteAndRead)
{
    auto* source = Add<CVyxCtrlCombo>(1001);
    source->m_strDefault = u"Kft"_s;
    source->m_strTextList = u"Kft|Bt|Zrt"_s;
    // The value travels in the "Caption" element. It differs from the default, so a mix-up of the
    // two elements would show after reading.
    source->m_strValue = u"Bt"_s;
    source->m_lf.lfHeight = -17;
    source->m_lf.lfItalic = 1;
    source->m_lf.SetFaceName(u"Arial"_s);
    source->m_nHAlign = 2;
    source->m_nVAlign = 8;
    source->m_eSubType = kComboStandard;
    source->m_eDrawType = kComboDrawStructured;
    // One more than the longest item, which has 3 characters, so a length worked out again from
    // the list on reading would not pass for the stored one.
    source->m_nTextLength = 4;
    source->m_bCopyHeader = true;
    source->m_strCopyControl = u"Lap2/Cégforma"_s;
    COwned written{doc.Xml(), source->WriteDefinition()};
    const QStringList names = ChildNames(written.node);
    // The comparison starts at "Default"; the elements written before it are not part of this
    // check.
    const QStringList own = names.mid(names.indexOf(u"Default"_s));
    EXPECT_EQ(own, (QStringList{u"Default"_s, u"TextList"_s, u"Caption"_s, u"Font"_s, u"Alignment"_s,
                                u"States"_s, u"CopyControl"_s}));
    EXPECT_TRUE(Serialised(written.node).contains(u"<States SubType=\"Standard\" TextLength=\"4\" DrawType=\"Structured\">"_s))
        << Serialised(written.node).toStdString();

    // This copy is given no page: reading a definition has to work for a control that stands on
    // none.
    CVyxCtrlCombo copy(&host, nullptr, 1002, 0);
    copy.ReadDefinition(written.node);
    EXPECT_EQ(copy.m_strDefault, u"Kft"_s);
    EXPECT_EQ(copy.m_strTextList, u"Kft|Bt|Zrt"_s);
    EXPECT_EQ(copy.m_strValue, u"Bt"_s);
    EXPECT_EQ(copy.m_lf, source->m_lf);
    EXPECT_EQ(copy.m_nHAlign, 2);
    EXPECT_EQ(copy.m_nVAlign, 8);
    EXPECT_EQ(copy.m_eDrawType, kComboDrawStructured);
    EXPECT_EQ(copy.m_nTextLength, 4);
    EXPECT_TRUE(copy.m_bCopyHeader);
    EXPECT_EQ(copy.m_strCopyControl, u"Lap2/Cégforma"_s);

    // The factory's road (a designer save or a clipboard copy read back) keeps them too.
    std::unique_ptr<CVyxCtrl> made(CVyxCtrl::CreateFromXml(&host, page, written.node, 0, 1003));
    // The cast proves that the factory picked the combo class from the written node.
    auto* combo = dynamic_cast<CVyxCtrlCombo*>(made.get());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->m_strTextList, u"Kft|Bt|Zrt"_s);
    EXPECT_EQ(combo->m_strDefault, u"Kft"_s);
    // Taken off the page before the unique_ptr deletes the control, so that the page is not left
    // with a dangling pointer.
    page->RemoveControl(made->GetId());
}

TEST_F(ComboDialogFields, ComboDefinitionFixUpsAndNameFallbacks)
{
    struct Case
    {
        const char* states;
        const char* list;
        int subType, drawType, textLength;
    };
    // A structured combo with a length that is missing, zero, negative or no number takes its
    // longest item: 3 for "Kft|Bt|Zrt", 4 for "abcd|ef", and at least 1 when the items are empty.
    // The normal style has no cells and sets the length to 0, even from 7. Unknown sub types
    // become Standard and unknown styles Normal.
    const Case cases[] = {
        {R"(SubType="Standard" TextLength="0" DrawType="Structured")", "Kft|Bt|Zrt", kComboStandard, 1, 3},
        {R"(SubType="Standard" TextLength="7" DrawType="Normal")", "Kft|Bt|Zrt", kComboStandard, 0, 0},
        {R"(SubType="1" TextLength="-4" DrawType="1")", "|||", kComboLanguage, 1, 1}, // older numbers; ≤ 0
        {R"(SubType="2" DrawType="7")", "", kComboStandard, 0, 0},
        {R"(SubType="Nyelv" DrawType="Tagolt")", "a", kComboStandard, 0, 0}, // unknown names
        {R"(SubType="Language" TextLength="x" DrawType="Structured")", "abcd|ef", kComboLanguage, 1, 4},
    };
    // A new combo for each row, so a value left by the row before cannot hide a fix-up that did
    // not happen.
    for (const Case& c : cases) {
        CVyxCtrlCombo combo(&host, nullptr, 7, 0);
        ReadDefinition(combo, QStringLiteral("<Control Type=\"Combo\"><TextList>%1</TextList><States %2/></Control>")
                                  .arg(QString::fromUtf8(c.list), QString::fromUtf8(c.states)));
        EXPECT_EQ(combo.m_eSubType, c.subType) << c.states;
        EXPECT_EQ(combo.m_eDrawType, c.drawType) << c.states;
        EXPECT_EQ(combo.m_nTextLength, c.textLength) << c.states;
    }
    // Missing elements keep their members; an element without text empties its member; a long
    // face name is cut to 31 units.
    CVyxCtrlCombo combo(&host, nullptr, 8, 0);
    // Both members are filled first to tell the two cases apart: the XML below has no "Default"
    // but does have an empty "Caption", which stands for the value.
    combo.m_strDefault = u"régi"_s;
    combo.m_strValue = u"érték"_s;
    ReadDefinition(combo, QStringLiteral("<Control Type=\"Combo\"><Caption/><Font FaceName=\"%1\"/></Control>")
                              .arg(QString(40, u'F')));
    EXPECT_EQ(combo.m_strDefault, u"régi"_s);
    EXPECT_EQ(combo.m_strValue, QString());
    // A Windows LOGFONT has room for 32 units with the closing zero, which leaves 31 for the name.
    EXPECT_EQ(combo.m_lf.FaceName(), QString(31, u'F'));
}

// ---- combo: saved data and filing XML

TEST_F(ComboDialogFields, ComboValueIsSavedAndAnEmptySavedValueStaysEmpty)
{
    auto* combo = Add<CVyxCtrlCombo>(1001);
    combo->m_strDefault = u"Kft"_s;
    combo->m_strValue = u"Zrt"_s;
    COwned data{doc.Xml(), combo->WriteData()};
    EXPECT_TRUE(Serialised(data.node).endsWith(u"<Value>Zrt</Value></ControlData>"_s)) << Serialised(data.node).toStdString();

    CVyxCtrlCombo other(&host, nullptr, 1002, 0);
    other.m_strDefault = u"Kft"_s;
    // Starts on the default text, so the saved "Zrt" has to replace it, and the empty value read
    // next must not fall back to it.
    other.m_strValue = u"Kft"_s;
    other.ReadData(data.node);
    EXPECT_EQ(other.GetValue(), u"Zrt"_s);
    // The user emptied the field: the template's text does not come back.
    ReadData(other, u"<ControlData Type=\"Combo\" ID=\"1002\"><Value/></ControlData>"_s);
    EXPECT_EQ(other.GetValue(), QString());
    // No "Value" element: the value stays.
    other.m_strValue = u"Bt"_s;
    ReadData(other, u"<ControlData Type=\"Combo\" ID=\"1002\"/>"_s);
    EXPECT_EQ(other.GetValue(), u"Bt"_s);
}

TEST_F(ComboDialogFields, ComboFilingElementByRequirementAndFormKind)
{
    auto* combo = Add<CVyxCtrlCombo>(1001);
    combo->m_strXmlName = u"cf:Cégforma"_s;
    XMLTree& xml = doc.Xml();
    struct Case
    {
        int formType;
        int required;
        const char16_t* value;
        const char16_t* expected; // null: no element
    };
    // A filled value gives an element even when it is not required. An empty one gives an element
    // only if it is required and the form is not a company registration.
    const Case cases[] = {
        {kFormUnknown, kRequired, u"", u"<cf:Cégforma></cf:Cégforma>"},
        {kFormCompanyRegistration, kRequired, u"", nullptr},
        {kFormCompanyRegistration, kNonRequired, u"Kft", u"<cf:Cégforma>Kft</cf:Cégforma>"},
        {kFormUnknown, kNonRequired, u"", nullptr},
    };
    for (const Case& c : cases) {
        doc.m_eFormDocType = c.formType;
        combo->m_eXmlTagRequired = c.required;
        combo->m_strValue = QString::fromUtf16(c.value);
        COwned built{xml, combo->BuildXML(xml, nullptr, false)};
        // No element and an empty element are different results, so the first is checked on the
        // node pointer and not on its text.
        if (!c.expected)
            EXPECT_EQ(built.node, nullptr) << c.formType << ' ' << c.required;
        else
            EXPECT_EQ(Serialised(built.node), QString::fromUtf16(c.expected)) << c.formType << ' ' << c.required;
    }
    // The whole structure: an empty element, none for an attribute binding.
    {
        // The state is still that of the last table row, empty and not required, which gave no
        // element. The flag for the whole structure is the one difference, and it alone brings the
        // element out.
        COwned all{xml, combo->BuildXML(xml, nullptr, true)};
        EXPECT_EQ(Serialised(all.node), u"<cf:Cégforma></cf:Cégforma>"_s);
    }
    // The attribute binding outranks the flag for the whole structure: the same call that just
    // built an element now gives null.
    combo->m_eXmlTagType = kTagAttributum;
    EXPECT_EQ(combo->BuildXML(xml, nullptr, true), nullptr);
    // Reading back: the element's text, or empty.
    XMLNode* el = xml.CreateNode(u"cf:Cégforma"_s);
    // The element's text is a child node of its own. Deleting the children later leaves the same
    // element without text, which must read as an empty value and not keep "Bt".
    el->AppendChild(xml.CreateNode(u"Bt"_s, {}, false));
    combo->SetFromXML(xml, el);
    EXPECT_EQ(combo->GetValue(), u"Bt"_s);
    el->DeleteChildren();
    combo->SetFromXML(xml, el);
    EXPECT_EQ(combo->GetValue(), QString());
    xml.DeleteNode(el);
}

// ---- combo: the open list

TEST_F(ComboDialogFields, ComboListOpensWithItsItemsAndOnlyTheUsersChoiceSetsTheValue)
{
    host.HostWidget()->resize(400, 300);
    host.HostWidget()->show();
    auto* combo = Add<CVyxCtrlCombo>(1001);
    combo->m_strTextList = u"Kft|Bt|Zrt|"_s;
    combo->m_strValue = u"Bt"_s;
    ASSERT_TRUE(combo->SetActive(true));
    // The list is a child of the host's widget and carries the control's ID as its object name,
    // which is how it is found here.
    auto* list = host.HostWidget()->findChild<QComboBox*>(u"1001"_s);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list, combo->InPlaceCombo());
    // The bar at the end of the list text adds no fourth item.
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentText(), u"Bt"_s); // preselected, not chosen
    EXPECT_FALSE(combo->OnClicked());         // one list at a time
    EXPECT_TRUE(host.pageModified.empty());

    // QComboBox sends activated for a choice by the user, not for changes made by code. Emitting
    // it by hand leaves the current item on "Bt", so the control has to take "Zrt" from the index
    // 2 it is given.
    emit list->activated(2);
    EXPECT_EQ(combo->GetValue(), u"Zrt"_s);
    ASSERT_FALSE(host.pageModified.empty());

    // Enter ends the edit through the page window; the list goes after its own key handler.
    host.endEditHook = [combo](bool) { combo->EndEdit(); };
    // QPointer turns null when the widget is destroyed, so it can be asked afterwards, unlike the
    // plain pointer.
    QPointer<QComboBox> alive(list);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(list, &enter);
    EXPECT_EQ(host.endEdits, std::vector<bool>{false});
    EXPECT_EQ(combo->InPlaceCombo(), nullptr);
    // No event loop runs here, so the postponed deletion is carried out by hand. Deleting the list
    // directly in EndEdit would destroy it under its running key handler.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    host.endEditHook = nullptr;

    // The languages, and no items for an unknown SubType.
    combo->m_eSubType = kComboLanguage;
    ASSERT_TRUE(combo->OnClicked());
    EXPECT_EQ(combo->InPlaceCombo()->count(), 24);
    combo->EndEdit();
    combo->m_eSubType = 5;
    ASSERT_TRUE(combo->OnClicked());
    EXPECT_EQ(combo->InPlaceCombo()->count(), 0);
    combo->EndEdit();
}

TEST_F(ComboDialogFields, ComboListRefusalsAndZoomWhileOpen)
{
    host.HostWidget()->resize(400, 300);
    host.HostWidget()->show();
    auto* combo = Add<CVyxCtrlCombo>(1001);
    combo->m_lf.lfHeight = -12;
    struct Refusal
    {
        bool designer, readOnly, enEdit;
    };
    // Each row has one reason to refuse: designer mode, a read-only field, or editing switched
    // off. The other two settings would let the list open, so every reason is tested alone.
    for (const Refusal& r : {Refusal{true, false, true}, Refusal{false, true, true}, Refusal{false, false, false}}) {
        mode.Set(r.designer, 1.0);
        combo->m_bReadOnly = r.readOnly;
        combo->m_bEnEdit = r.enEdit;
        EXPECT_FALSE(combo->SetActive(true));
        EXPECT_EQ(combo->InPlaceCombo(), nullptr);
    }
    // Clears the three reasons again, so that the click below opens the list.
    mode.Set(false, 1.0);
    combo->m_bReadOnly = false;
    combo->m_bEnEdit = true;
    ASSERT_TRUE(combo->OnClicked());
    QComboBox* list = combo->InPlaceCombo();
    const QRect before = list->geometry();
    const int fontBefore = list->font().pixelSize();
    EXPECT_FALSE(list->font().bold());
    combo->SetZoom(2.0);
    // Only the left edge has to double exactly; of the width it is asked that it grows.
    EXPECT_EQ(list->geometry().left(), before.left() * 2);
    EXPECT_GT(list->geometry().width(), before.width());
    EXPECT_EQ(list->font().pixelSize(), fontBefore * 2);
    // The text-size commands re-font the open list.
    host.scaleFontHeight = [](int height, bool) { return height * 3 / 2; };
    // Null is passed as the font, so the control has to work out the size from its own font, the
    // zoom and the host's scaling.
    combo->SetEditFont(nullptr);
    // The font height 12 doubled by the zoom is 24, and 3/2 of that is 36. A result of 18 would
    // mean that the zoom was lost, 24 that the scaling was.
    EXPECT_EQ(list->font().pixelSize(), 36);
    combo->EndEdit();
}

// ---- combo: designer rows

TEST_F(ComboDialogFields, ComboDesignerRowsFollowSubTypeAndStyle)
{
    mode.Set(true, 1.0);
    CMFCPropertyGridCtrlX grid;
    CDesignerServices services;
    services.grid = &grid;
    // The services point at locals of this test and are withdrawn at its end, before the grid is
    // gone.
    SetDesignerServices(&services);
    auto* combo = Add<CVyxCtrlCombo>(1001);
    combo->FillPropertyGrid(&grid);
    EXPECT_NE(grid.FindItemByData(CVyxCtrlCombo::kPropTextList), nullptr);
    // The row for the text length belongs to the structured style, and a new combo starts without
    // it.
    EXPECT_EQ(grid.FindItemByData(CVyxCtrlCombo::kPropTextLength), nullptr);

    // Does what an edit in the grid does: sets the row's text, then tells the control. The row is
    // looked up by its ID every time, because a change of sub type or style makes rows come and go
    // and a kept pointer could be stale.
    const auto edit = [&](int id, const QString& text) {
        CMFCPropertyGridPropertyX* row = grid.FindItemByData(std::uintptr_t(id));
        ASSERT_NE(row, nullptr) << id;
        row->SetValue(text);
        combo->OnTypePropertyChanged(row, true);
    };
    edit(CVyxCtrlCombo::kPropSubType, u"Nyelvek"_s);
    EXPECT_EQ(combo->m_eSubType, kComboLanguage);
    // Languages come from a fixed list, so the row for the combo's own items disappears.
    EXPECT_EQ(grid.FindItemByData(CVyxCtrlCombo::kPropTextList), nullptr);
    edit(CVyxCtrlCombo::kPropDrawType, u"Tagolt"_s);
    EXPECT_EQ(combo->m_eDrawType, kComboDrawStructured);
    ASSERT_NE(grid.FindItemByData(CVyxCtrlCombo::kPropTextLength), nullptr);
    // A length that is no number reads 0.
    CMFCPropertyGridPropertyX* length = grid.FindItemByData(CVyxCtrlCombo::kPropTextLength);
    length->SetValue(QVariant(u"sok"_s));
    combo->OnTypePropertyChanged(length, false);
    EXPECT_EQ(combo->m_nTextLength, 0);
    // An unknown alignment text changes nothing.
    combo->m_nHAlign = 1;
    // This wording is not among the texts the control accepts, so the 1 set above has to survive.
    edit(CVyxCtrlCombo::kPropHAlign, u"Középen"_s);
    EXPECT_EQ(combo->m_nHAlign, 1);
    edit(CVyxCtrlCombo::kPropDefault, u"Bt"_s);
    EXPECT_EQ(combo->m_strDefault, u"Bt"_s);
    // Editing the default also puts the new text into the value, so the designer shows it at once.
    EXPECT_EQ(combo->GetValue(), u"Bt"_s);
    SetDesignerServices(nullptr);
}

// ---- combo: drawing

TEST_F(ComboDialogFields, ComboStructuredDrawingFillsOnlyTheLastCells)
{
    // With a width of 100 and five cells, each cell is 20 pixels wide. "12" is padded to three
    // spaces and two digits, so the digits stand in x 60 to 79 and 80 to 99.
    auto* combo = Add<CVyxCtrlCombo>(1001, 0, 0, 100, 20);
    combo->m_lf.lfHeight = -16;
    combo->m_eDrawType = kComboDrawStructured;
    combo->m_nTextLength = 5;
    combo->m_strValue = u"12"_s;
    QImage image(100, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        combo->Draw(painter, false, kOutScreen);
    }
    // Every pixel that is not pure white counts, so even a faint smoothed edge in an empty cell
    // would be noticed.
    const auto inkIn = [&](int from, int to) {
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = from; x < to; ++x)
                ink += image.pixel(x, y) != qRgb(255, 255, 255);
        return ink;
    };
    // The first three cells hold the padding and must stay untouched: neither a background nor a
    // cell frame may be drawn there.
    EXPECT_EQ(inkIn(0, 60), 0);
    EXPECT_GT(inkIn(61, 81), 0);
    EXPECT_GT(inkIn(81, 100), 0);
}

// ---- dialog field

TEST_F(ComboDialogFields, DialogFieldDefinitionAndSubTypeFallback)
{
    auto* source = Add<CVyxCtrlDialog>(1001);
    source->m_strDefault = u"Székhely"_s;
    source->m_nHAlign = 1;
    source->m_nVAlign = 4;
    source->m_lf.SetFaceName(u"Arial"_s);
    COwned written{doc.Xml(), source->WriteDefinition()};
    const QStringList names = ChildNames(written.node);
    // Unlike the combo, this field writes neither "TextList" nor "Caption" among its own elements.
    EXPECT_EQ(names.mid(names.indexOf(u"Default"_s)),
              (QStringList{u"Default"_s, u"Font"_s, u"Alignment"_s, u"States"_s}));
    std::unique_ptr<CVyxCtrl> made(CVyxCtrl::CreateFromXml(&host, page, written.node, 0, 1002));
    auto* dialog = dynamic_cast<CVyxCtrlDialog*>(made.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->m_strDefault, u"Székhely"_s);
    EXPECT_EQ(dialog->m_nHAlign, 1);
    EXPECT_EQ(dialog->m_nVAlign, 4);
    EXPECT_EQ(dialog->m_lf.FaceName(), u"Arial"_s);
    page->RemoveControl(made->GetId());

    // A sub type that is not known falls back to 0. The default is filled first because a missing
    // "Default" empties it here, whereas the combo keeps its old text.
    CVyxCtrlDialog other(&host, nullptr, 9, 0);
    other.m_strDefault = u"x"_s;
    ReadDefinition(other, u"<Control Type=\"Dialog\"><States SubType=\"7\"/></Control>"_s);
    EXPECT_EQ(other.m_eSubType, 0);
    EXPECT_EQ(other.m_strDefault, QString()); // no "Default": empty
}

TEST_F(ComboDialogFields, DialogFieldSavedAddressInEveryNaming)
{
    auto* field = Add<CVyxCtrlDialog>(1001);
    field->m_strDefault = u"Cím"_s;
    // Writing the member alone does not refresh what is shown; this call works the text out again
    // from the address, and an empty address shows the default.
    field->UpdateValueText(field->Address());
    // A new field holds the empty prefixed address.
    ASSERT_NE(field->Address(), nullptr);
    EXPECT_EQ(field->Address()->GetName(), u"tc:TagoltCím"_s);
    EXPECT_EQ(field->Address()->GetChildCount(), 11);
    // The parts do not all share the prefix of the root: the country has its own, while the
    // postcode and the settlement use "tc".
    EXPECT_EQ(field->Address()->GetChild(0)->GetName(), u"orszag:Ország"_s);
    EXPECT_FALSE(field->IsChanged());

    struct Case
    {
        const char16_t* value;
        const char16_t* shown;
    };
    // The one-line text adds its own marks: a country stands before the postcode with a hyphen,
    // the house number gets a full stop and the level "em.". The unknown element "Ismeretlen"
    // leaves no trace in the text.
    const Case cases[] = {
        {u"<Value><tc:TagoltCím><tc:Irsz>1055</tc:Irsz><tc:Hely>Budapest</tc:Hely><tc:Terület>Fő</tc:Terület>"
         u"<tc:Jelleg>utca</tc:Jelleg><tc:Hsz>2</tc:Hsz><tc:Szint>3</tc:Szint></tc:TagoltCím></Value>",
         u"1055 Budapest Fő utca 2. 3. em."},
        // Bare names of older saved data get their prefixes.
        {u"<Value><TagoltCím><Ország>HU</Ország><Irsz>1055</Irsz><Hely>Budapest</Hely><Ismeretlen>x</Ismeretlen>"
         u"</TagoltCím></Value>",
         u"HU-1055 Budapest"},
        {u"<Value/>", u"Cím"},
        // No settlement: the address has no one-line text, the default shows.
        {u"<Value><tc:TagoltCím><tc:Irsz>1055</tc:Irsz></tc:TagoltCím></Value>", u"Cím"},
    };
    for (const Case& c : cases) {
        // The same field reads every case, so each read has to replace the address before it:
        // after "HU-1055 Budapest" an empty value must show the default again, on an address that
        // exists but is empty.
        ReadData(*field, QStringLiteral("<ControlData Type=\"Dialog\" ID=\"1001\"><Default>Cím</Default>%1</ControlData>")
                             .arg(QString::fromUtf16(c.value)));
        EXPECT_EQ(field->GetValue(), QString::fromUtf16(c.shown)) << QString::fromUtf16(c.value).toStdString();
        ASSERT_NE(field->Address(), nullptr);
        EXPECT_EQ(field->Address()->GetName(), u"tc:TagoltCím"_s);
    }
    EXPECT_FALSE(field->IsChanged()); // the default shown

    // Written and read back by another field: the same address and text.
    ReadData(*field, QString::fromUtf16(u"<ControlData Type=\"Dialog\" ID=\"1001\"><Value><tc:TagoltCím>"
                                        u"<tc:Hely>Gödöllő</tc:Hely></tc:TagoltCím></Value></ControlData>"));
    COwned data{doc.Xml(), field->WriteData()};
    EXPECT_EQ(ChildNames(data.node).mid(0), (QStringList{u"Default"_s, u"Value"_s}));
    // This field starts without a default or an address, so whatever it shows must come from the
    // written node.
    CVyxCtrlDialog other(&host, nullptr, 1002, 0);
    other.ReadData(data.node);
    EXPECT_EQ(other.GetValue(), u"Gödöllő"_s);
    EXPECT_TRUE(other.IsChanged());
    // A copy of the field's data carries the address.
    CVyxCtrlDialog third(&host, nullptr, 1003, 0);
    // The address has to go along with the data, since the shown text is made from it.
    third.CopyData(*field);
    EXPECT_EQ(third.GetValue(), u"Gödöllő"_s);
    // The field builds no filing element.
    EXPECT_EQ(field->BuildXML(doc.Xml(), nullptr, true), nullptr);
}

TEST_F(ComboDialogFields, DialogFieldEditAddressStoresOnlyAfterSave)
{
    auto* field = Add<CVyxCtrlDialog>(1001);
    field->m_strDefault = u"Cím"_s;
    field->UpdateValueText(field->Address());
    // Cancel: nothing changes, the edit ends.
    CVyxCtrlDialog::s_runHook = [&](CTagoltcimPropertyDlg& dialog) {
        // The hook stands in for the dialog's modal run: it plays the user, and the number it
        // returns is taken as the dialog's result.
        dialog.show();
        // A row is changed before the cancel, so the test would notice an edit that reached the
        // field without a save.
        dialog.Row(2)->SetValue(u"Budapest"_s);
        return int(platform::IDCANCEL);
    };
    // A cancelled dialog still counts as a handled click, and the edit is ended once, without a
    // page change.
    EXPECT_TRUE(field->OnClicked());
    EXPECT_EQ(field->GetValue(), u"Cím"_s);
    EXPECT_EQ(host.endEdits, std::vector<bool>{false});
    EXPECT_TRUE(host.pageModified.empty());
    // Save: the rows become the field's address.
    CVyxCtrlDialog::s_runHook = [&](CTagoltcimPropertyDlg& dialog) {
        dialog.show();
        // Row numbers follow the order of the address parts: 1 is the postcode, read back below as
        // "tc:Irsz", 2 the settlement and 6 the house number.
        dialog.Row(1)->SetValue(u"2100"_s);
        dialog.Row(2)->SetValue(u"Gödöllő"_s);
        dialog.Row(6)->SetValue(u"5"_s);
        dialog.OnCommand(CTagoltcimPropertyDlg::kCmdSave);
        // The result is taken from the dialog itself, so the save command has to have closed it as
        // accepted for the address to be stored.
        return dialog.result();
    };
    EXPECT_TRUE(field->EditAddress());
    EXPECT_EQ(field->GetValue(), u"2100 Gödöllő 5."_s);
    EXPECT_TRUE(field->IsChanged());
    // One ended edit for each run of the dialog, the cancelled one included.
    EXPECT_EQ(host.endEdits.size(), 2u);
    EXPECT_FALSE(host.pageModified.empty());
    QString irsz;
    // The path starts below the address element, and 0 means that the part was found. This checks
    // the stored tree and not just the text made from it.
    EXPECT_EQ(doc.Xml().GetPathText(field->Address(), irsz, u"tc:Irsz"), 0);
    EXPECT_EQ(irsz, u"2100"_s);
    // A save that leaves the rows empty stores an empty address: the default shows, no change.
    CVyxCtrlDialog::s_runHook = [&](CTagoltcimPropertyDlg& dialog) {
        dialog.show();
        // The field still holds "2100 Gödöllő 5." here, so the rows are emptied before saving;
        // otherwise the old address could be stored again.
        dialog.OnCommand(CTagoltcimPropertyDlg::kCmdNew);
        dialog.OnCommand(CTagoltcimPropertyDlg::kCmdSave);
        return dialog.result();
    };
    field->EditAddress();
    EXPECT_EQ(field->GetValue(), u"Cím"_s);
    // A field that shows its default counts as unchanged, even though an address was saved a
    // moment ago.
    EXPECT_FALSE(field->IsChanged());
}
