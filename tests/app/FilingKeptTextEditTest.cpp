// Texts that a filing XML gave numeric fields and that are no number stay as read; a user who adds
// a key to one (a click into the field, End, a key) and leaves it by Enter, Tab or a page change
// finds the text as typed, named in a message as the read names it — never a number read out of
// it. A number typed over it is normalised as ever. Boxed fields with leading zeroes open on such
// a text as it is, unpadded. Both field families: the standard fields of a working page and a
// plain-class field.

#include "tests/app/FilingRoadSupport.h"

#include <QMdiArea>
#include <QPointer>

using namespace filingroad;

namespace {

// The kept-text fields the test adds to the form's second page beside the payment order's own
// "Összeg" (two decimals) and "Darab" (whole numbers), both rounded, without padding.
void AddKeptTextFields(CKvrEditorDoc& doc)
{
    CDocPageSettings* second = doc.m_DesignerPages[1];
    for (CVyxCtrl* c : second->m_Controls)
        if (auto* e = dynamic_cast<CVyxCtrlEdit*>(c); e && (e->GetName() == u"Összeg"_s || e->GetName() == u"Darab"_s))
            e->m_eLeadingZeroes = kLzNone;
    const auto add = [&](const QString& name, int subType, int drawType, int leadingZeroes, double y) {
        auto* e = new CVyxCtrlEdit(nullptr, second, std::uint16_t(doc.GetNextControlID()), -1);
        e->m_ControlId = CKvrNode::ControlId(e->GetId(), second->m_nPageId);
        const int height = int(second->m_fPaperHeight);
        e->m_rcPos = CVyxRect{12000, height - int(y * 100), 16800, height - int((y + 6) * 100)};
        e->SetName(name);
        e->m_strXmlName = name;
        e->m_lf.lfHeight = -16;
        e->m_bNumeric = true;
        e->m_eSubType = subType;
        e->m_eDrawType = drawType;
        e->m_eLeadingZeroes = leadingZeroes;
        e->m_nTextLength = drawType == kEditDrawStructured ? 6 : 0;
        second->AddControl(e);
        return e;
    };
    // A head count is a plain-class field; a standard field and another plain one in six boxes.
    add(u"Összlétszám"_s, 27, kEditDrawNormal, kLzNone, 125);
    add(u"Sorszám"_s, kEditStandard, kEditDrawStructured, kLzLeadingZeroes, 140);
    add(u"Létszám"_s, 28, kEditDrawStructured, kLzLeadingZeroes, 155);
    // Fields whose typing checks act once they are full: a range (below it the default comes
    // back), decimals (the keys past them are cut), a right-aligned number in boxes. Of both
    // families.
    const auto ranged = [](CVyxCtrlEdit* e, int length, int minValue, int maxValue, int decimals) {
        e->m_nTextLength = length;
        e->m_nMinValue = minValue;
        e->m_nMaxValue = maxValue;
        e->m_nDecimals = decimals;
        e->m_strDefault = u"1"_s;
    };
    ranged(add(u"Tagok"_s, 27, kEditDrawNormal, kLzNone, 170), 4, 1, 9999, 0);
    ranged(add(u"Részvények"_s, kEditStandard, kEditDrawNormal, kLzNone, 185), 4, 1, 9999, 0);
    ranged(add(u"Arány"_s, 27, kEditDrawNormal, kLzNone, 200), 7, 0, 9999, 2);
    ranged(add(u"Árfolyam"_s, kEditStandard, kEditDrawNormal, kLzNone, 215), 7, 0, 0, 2);
    CVyxCtrlEdit* boxes = add(u"Törzsszám"_s, 27, kEditDrawStructured, kLzNone, 230);
    ranged(boxes, 6, 100, 999999, 0);
    boxes->m_bRightAlignment = true;
}

} // namespace

TEST_F(FilingRoad, AKeyAddedToAKeptTextKeepsItAsTypedAndNamesIt)
{
    MakeFrame();
    const QString form = m_folder.Path(u"Fizetési meghagyás.vyx"_s);
    WriteFilingTemplate(form, AddKeptTextFields);
    const QString given = m_folder.Path(u"Beolvasott.xml"_s);
    ASSERT_TRUE(WriteFilingXml(given, u"<Összeg>1.5,2</Összeg><Darab>abc</Darab><Összlétszám>1.5,2</Összlétszám>"
                                      u"<Sorszám>12a</Sorszám><Létszám>12a</Létszám><Tagok>abc</Tagok>"
                                      u"<Részvények>abc</Részvények><Arány>1.5,22</Arány><Árfolyam>1.5,22</Árfolyam>"
                                      u"<Törzsszám>12a45</Törzsszám><Utca>Fő tér 1.</Utca>"_s));

    const auto showPage = [&](CKvrEditorDoc* doc, int page) {
        for (int turns = 0; turns < 4 && doc->m_nCurrentPage != page; ++turns) {
            Window()->setFocus();
            QTest::keyClick(Window(), doc->m_nCurrentPage < page ? Qt::Key_PageDown : Qt::Key_PageUp);
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(doc->m_nCurrentPage, page);
    };
    const auto closeAll = [&] {
        for (CChildFrame* child : m_frame->Children())
            child->SetCloseWithoutAsking(true);
        m_frame->findChild<QMdiArea*>()->closeAllSubWindows();
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return m_frame->Children().empty(); }));
        // The closed window's widgets go now, not in the middle of the next click.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // The roads out of the field. A save from the open editor is followed by the form closed and
    // opened again from its file.
    const struct
    {
        const char* name;
        std::function<void(CKvrEditorDoc*)> leave;
        bool saves;
    } roads[] = {
        {"Enter", [&](CKvrEditorDoc*) { Key(Qt::Key_Return); }, false},
        {"Tab", [&](CKvrEditorDoc*) { Key(Qt::Key_Tab); }, false},
        {"a page change", [&](CKvrEditorDoc* doc) { showPage(doc, 0); }, false},
        {"Ctrl+S with the editor open",
         [&](CKvrEditorDoc*) {
             // The idle update enables Fájl > Mentés, whose key Ctrl+S is.
             QAction* save = m_frame->Action(CMainFrame::kCmdFileSave);
             ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return save->isEnabled(); }));
             Key(Qt::Key_S, Qt::ControlModifier);
         },
         true},
    };
    // In this order on one read form: the rows typing over a field come after the one adding a
    // key to it.
    const struct
    {
        const char* name;
        QString field;
        bool over;     // Ctrl+A first (typed over), else End (added to)
        QString keys;
        QString value; // what the field then holds
        bool named;    // a message names the field and the value
    } rows[] = {
        {"two decimals, a dot grouping no three digits", u"Összeg"_s, false, u"5"_s, u"1.5,25"_s, true},
        {"whole numbers, a word", u"Darab"_s, false, u"7"_s, u"abc7"_s, true},
        {"a plain-class field", u"Összlétszám"_s, false, u"9"_s, u"1.5,29"_s, true},
        {"boxed with leading zeroes, passed through", u"Sorszám"_s, false, {}, u"12a"_s, false},
        {"a plain-class field boxed with leading zeroes, passed through", u"Létszám"_s, false, {}, u"12a"_s, false},
        {"boxed with leading zeroes, a digit added", u"Sorszám"_s, false, u"3"_s, u"12a3"_s, true},
        {"a range, a plain-class field filled", u"Tagok"_s, false, u"7"_s, u"abc7"_s, true},
        {"a range, a standard field filled", u"Részvények"_s, false, u"7"_s, u"abc7"_s, true},
        {"decimals, a plain-class field filled", u"Arány"_s, false, u"9"_s, u"1.5,229"_s, true},
        {"decimals, a standard field filled", u"Árfolyam"_s, false, u"9"_s, u"1.5,229"_s, true},
        {"a range, right-aligned boxes filled", u"Törzsszám"_s, false, u"6"_s, u"12a456"_s, true},
        {"a number typed over, two decimals", u"Összeg"_s, true, u"007,5"_s, u"7,5"_s, false},
        {"a number typed over, a plain-class field", u"Összlétszám"_s, true, u"026"_s, u"26"_s, false},
        {"a number below the range typed over, a plain-class field", u"Tagok"_s, true, u"0000"_s, u"1"_s, false},
        {"a number below the range typed over, a standard field", u"Részvények"_s, true, u"0000"_s, u"1"_s, false},
        {"decimals typed over, a standard field", u"Árfolyam"_s, true, u"1,23456"_s, u"1,23"_s, false},
    };
    const QString instruction = u"Kérjük, ellenőrizze a beírt adatokat!"_s;
    int n = 0;
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        const QString fresh = m_folder.Path(u"Beírt%1.vyx"_s.arg(++n));
        WriteCopy(form, fresh, false);
        CKvrEditorDoc* doc = Open(fresh);
        ASSERT_NE(doc, nullptr);
        RunWithFile(CKvrEditorDoc::kCmdFileReadXmlDocument, given);
        ASSERT_EQ(ValueOf(doc, u"Utca"_s), u"Fő tér 1."_s) << "the file was read";
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            auto* field = dynamic_cast<CVyxCtrlEdit*>(Named(doc, row.field));
            ASSERT_NE(field, nullptr);
            const QString before = field->GetValue();
            showPage(doc, doc->GetPageIndex(field->m_pPage));
            m_services.ClearMessageBoxes();
            Click(field);
            ASSERT_NE(field->m_pEditor, nullptr) << "the click opened the field";
            ASSERT_EQ(Focus(), field->m_pEditor);
            EXPECT_EQ(field->m_pEditor->Text(), before) << "the editor opens on the text as it is";
            if (row.over) {
                Key(Qt::Key_A, Qt::ControlModifier);
            } else {
                Key(Qt::Key_End);
            }
            Type(row.keys);
            const QPointer<QWidget> opened = Focus();
            road.leave(doc);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(opened.isNull()) << "the road ended the edit";
            Window()->EndEdit(false);
            QCoreApplication::processEvents();
            EXPECT_EQ(field->GetValue(), row.value);

            QStringList told;
            for (const platform::TaskDialogParams& box : m_services.MessageBoxes())
                if (box.mainInstruction == instruction)
                    told << box.content;
            const QString line = u"2. oldal, "_s + row.field + u": \u201E"_s + row.value + u"\u201D"_s;
            if (row.named) {
                EXPECT_EQ(told.size(), 1) << told.join(u"\n---\n"_s).toStdString();
                const QString content = told.value(0);
                EXPECT_TRUE(content.contains(line)) << content.toStdString();
                EXPECT_TRUE(content.contains(u"az érték a beírt formában maradt"_s)) << content.toStdString();
            } else {
                EXPECT_TRUE(told.isEmpty()) << told.join(u"\n---\n"_s).toStdString();
            }
            if (road.saves) {
                EXPECT_FALSE(doc->IsModified()) << "saved";
                const QString saved = doc->GetPathName();
                closeAll();
                doc = Open(saved);
                ASSERT_NE(doc, nullptr);
                EXPECT_EQ(ValueOf(doc, row.field), row.value) << "saved and opened again";
                m_frame->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
            }
        }
        closeAll();
    }
}

namespace {

// Two boxed chains on the form's second page, each of two numeric fields of three boxes that
// hold one number: one of plain-class fields, one of standard fields. The first field of each
// carries the chain's XML name.
void AddBoxedChains(CKvrEditorDoc& doc)
{
    CDocPageSettings* second = doc.m_DesignerPages[1];
    const int height = int(second->m_fPaperHeight);
    const auto add = [&](int subType, double y, int left) {
        auto* e = new CVyxCtrlEdit(nullptr, second, std::uint16_t(doc.GetNextControlID()), -1);
        e->m_ControlId = CKvrNode::ControlId(e->GetId(), second->m_nPageId);
        e->m_rcPos = CVyxRect{left, height - int(y * 100), left + 2400, height - int((y + 6) * 100)};
        e->m_lf.lfHeight = -16;
        e->m_bNumeric = true;
        e->m_eSubType = subType;
        e->m_eDrawType = kEditDrawStructured;
        e->m_eLeadingZeroes = kLzNone;
        e->m_nTextLength = 3;
        second->AddControl(e);
        return e;
    };
    const struct
    {
        const char16_t* name;
        int subType;
        double y;
    } chains[] = {{u"Lánc", 27, 245}, {u"Láncsor", kEditStandard, 260}};
    for (const auto& chain : chains) {
        CVyxCtrlEdit* head = add(chain.subType, chain.y, 12000);
        CVyxCtrlEdit* tail = add(chain.subType, chain.y, 14800);
        head->SetName(QString::fromUtf16(chain.name));
        head->m_strXmlName = QString::fromUtf16(chain.name);
        tail->SetName(QString::fromUtf16(chain.name) + u"2"_s);
        head->m_idConnectedNext = tail->m_ControlId;
        tail->m_idConnectedPrev = head->m_ControlId;
    }
}

} // namespace

// A boxed number chain read with what is no number in its first group: the read's notice names
// the chain, and so does the end of an edit of its second group (a digit added), as for a
// single field; the text stays as read and typed. Both field families.
TEST_F(FilingRoad, ANonNumberAnywhereInABoxedChainIsNamed)
{
    MakeFrame();
    const QString form = m_folder.Path(u"Fizetési meghagyás.vyx"_s);
    WriteFilingTemplate(form, AddBoxedChains);
    const QString given = m_folder.Path(u"Láncok.xml"_s);
    ASSERT_TRUE(WriteFilingXml(given, u"<Lánc>12a45</Lánc><Láncsor>12a45</Láncsor><Utca>Fő tér 1.</Utca>"_s));
    CKvrEditorDoc* doc = Open(form);
    ASSERT_NE(doc, nullptr);
    m_services.ClearMessageBoxes();
    RunWithFile(CKvrEditorDoc::kCmdFileReadXmlDocument, given);
    ASSERT_EQ(ValueOf(doc, u"Utca"_s), u"Fő tér 1."_s) << "the file was read";
    const auto told = [&](const QString& instruction) {
        QStringList texts;
        for (const platform::TaskDialogParams& box : m_services.MessageBoxes())
            if (box.mainInstruction == instruction)
                texts << box.content;
        return texts;
    };
    const QStringList read = told(u"Kérjük, ellenőrizze a beolvasott adatokat!"_s);
    ASSERT_EQ(read.size(), 1);
    for (const QString name : {u"Lánc"_s, u"Láncsor"_s}) {
        EXPECT_EQ(read.front().count(u"2. oldal, "_s + name + u": \u201E12a45\u201D"_s), 1) << read.front().toStdString();
        EXPECT_FALSE(read.front().contains(u"2. oldal, "_s + name + u"2"_s)) << read.front().toStdString();
    }
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    for (const QString name : {u"Lánc"_s, u"Láncsor"_s}) {
        SCOPED_TRACE(name.toStdString());
        auto* head = dynamic_cast<CVyxCtrlEdit*>(Named(doc, name));
        auto* tail = dynamic_cast<CVyxCtrlEdit*>(Named(doc, name + u"2"_s));
        ASSERT_NE(head, nullptr);
        ASSERT_NE(tail, nullptr);
        EXPECT_EQ(head->GetValue(), u"12a"_s);
        EXPECT_EQ(tail->GetValue(), u"45"_s);
        for (int turns = 0; turns < 4 && doc->m_nCurrentPage != 1; ++turns) {
            Window()->setFocus();
            QTest::keyClick(Window(), doc->m_nCurrentPage < 1 ? Qt::Key_PageDown : Qt::Key_PageUp);
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(doc->m_nCurrentPage, 1);
        m_services.ClearMessageBoxes();
        Click(tail);
        ASSERT_NE(tail->m_pEditor, nullptr) << "the click opened the second group";
        ASSERT_EQ(Focus(), tail->m_pEditor);
        Key(Qt::Key_End);
        Type(u"6"_s);
        Key(Qt::Key_Return);
        Window()->EndEdit(false);
        QCoreApplication::processEvents();
        EXPECT_EQ(head->GetValue(), u"12a"_s);
        EXPECT_EQ(tail->GetValue(), u"456"_s);
        const QStringList typed = told(u"Kérjük, ellenőrizze a beírt adatokat!"_s);
        ASSERT_EQ(typed.size(), 1);
        EXPECT_EQ(typed.front().count(u"2. oldal, "_s + name + u": \u201E12a456\u201D"_s), 1) << typed.front().toStdString();
        EXPECT_TRUE(typed.front().contains(u"az érték a beírt formában maradt"_s)) << typed.front().toStdString();
    }
    for (CChildFrame* child : m_frame->Children())
        child->SetCloseWithoutAsking(true);
}
