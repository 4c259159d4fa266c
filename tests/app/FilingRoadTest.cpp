// The filing road in the program's frame (offscreen) on a form made from the sample with a filing
// type: one field of each kind that writes to the filing XML, filled by clicks and keys, written
// with "XML fájl készítése" and read into a fresh copy with "XML fájl beolvasása" — every value
// comes back as typed. The read proposes a ".vyx" beside the XML: saving there asks before
// replacing a file, and never writes over another open window's file.

#include "tests/app/FilingRoadSupport.h"

#include "app/CKvrEditorApp.h"
#include "controls/VyxCtrlCombo.h"
#include "controls/VyxCtrlDate.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlEditMulti.h"
#include "controls/VyxCtrlTypes.h"
#include "document/FormDocTypes.h"
#include "platform/ContainerKey.h"
#include "platform/ZipArchive.h"
#include "validation/CXmlChecker.h"
#include "widgets/CAppPrinter.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPushButton>
#include <QRegularExpression>

#include <functional>
#include <map>

using namespace Qt::Literals::StringLiterals;

using namespace filingroad;

namespace {

constexpr int kAnswerSave = 1003; // "&Mentés" of the close question

} // namespace

// Filled by the user, written, read into a fresh copy: every field holds what was typed. The
// ".vyx" the read proposes enters the recent-file list only once Mentés has written it.
TEST_F(FilingRoad, WhatTheProgramWritesItReadsBackIntoAFreshCopy)
{
    m_app = std::make_unique<CKvrEditorApp>(m_services.Profile());
    MakeFrame();
    const QString form = m_folder.Path(u"Fizetési meghagyás.vyx"_s);
    WriteFilingTemplate(form);
    // The form, for a walk by hand (QUILLON_SHOTS names its folder).
    if (const QByteArray shots = qgetenv("QUILLON_SHOTS"); !shots.isEmpty())
        QFile::copy(form, QString::fromLocal8Bit(shots) + u"/Fizetési meghagyás.vyx"_s);
    const QString filled = m_folder.Path(u"Kitöltött.vyx"_s);
    const QString fresh = m_folder.Path(u"Friss.vyx"_s);
    WriteCopy(form, filled, true);
    WriteCopy(form, fresh, false);

    CKvrEditorDoc* doc = Open(filled);
    ASSERT_NE(doc, nullptr);
    for (const FilingField& f : FilingFields()) {
        SCOPED_TRACE(f.name.toStdString());
        Fill(doc, f);
        if (!f.expected.isEmpty()) {
            EXPECT_EQ(ValueOf(doc, f.name), f.expected) << "as typed";
        }
    }
    std::map<QString, QString> typed;
    for (const FilingField& f : FilingFields())
        typed[f.name] = ValueOf(doc, f.name);
    EXPECT_FALSE(typed[u"Kelte"_s].isEmpty());

    // The payment order's own content rules find what this small form lacks: the user goes on.
    const QString xml = m_folder.Path(u"Cegbej.xml"_s);
    m_services.ScriptAnswer({platform::IDYES, false}); // "Folytatja az Xml fájl generálását"
    RunWithFile(CKvrEditorDoc::kCmdFileMakingXmlDocument, xml);
    const QString written = QString::fromUtf8(testsupport::ReadAll(xml));
    ASSERT_FALSE(written.isEmpty()) << "the filing XML was written";
    EXPECT_TRUE(written.contains(u"<Összeg>3000000.5</Összeg>"_s)) << written.toStdString();
    EXPECT_TRUE(written.contains(u"<AlapításÉve>1998</AlapításÉve>"_s)) << written.toStdString();
    EXPECT_TRUE(written.contains(u"<Cégnév>Árvíztűrő Tükörfúrógép Kft.</Cégnév>"_s)) << written.toStdString();

    CKvrEditorDoc* back = Open(fresh);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back, doc);
    RunWithFile(CKvrEditorDoc::kCmdFileReadXmlDocument, xml);
    for (const FilingField& f : FilingFields())
        EXPECT_EQ(ValueOf(back, f.name), typed[f.name]) << f.name.toStdString();
    // The amount shows as the field shows a typed one: grouped, with its decimal comma.
    auto* amount = dynamic_cast<CVyxCtrlEdit*>(Named(back, u"Összeg"_s));
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(vyxedit::GroupCurrency(amount->GetValue()), u"3 000 000,5"_s);

    const QString proposed = m_folder.Path(u"Cegbej.vyx"_s);
    EXPECT_EQ(back->GetPathName(), proposed);
    EXPECT_FALSE(m_app->RecentFiles().contains(proposed)) << m_app->RecentFiles().join(u" | "_s).toStdString();
    QAction* save = m_frame->Action(CMainFrame::kCmdFileSave);
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return save->isEnabled(); }));
    save->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(back->IsModified());
    EXPECT_TRUE(testsupport::ReadAll(proposed).startsWith("PK"));
    EXPECT_EQ(m_app->RecentFiles().value(0), proposed) << m_app->RecentFiles().join(u" | "_s).toStdString();
}

// A filing XML made elsewhere or edited by hand sets an amount's digit groups apart with blanks
// (a space, a no-break space, a narrow no-break space): read in, the field holds the number, shows
// it grouped as a typed one, and the next filing XML carries it without the blanks.
TEST_F(FilingRoad, AnAmountWithGroupingBlanksReadsBackAsTheNumber)
{
    MakeFrame();
    const QString form = m_folder.Path(u"Fizetési meghagyás.vyx"_s);
    WriteFilingTemplate(form);
    const struct
    {
        const char* name;
        QString amount;
    } rows[] = {
        {"spaces", u"1 500 000,25"_s},
        {"no-break spaces", u"1\u00A0500\u00A0000,25"_s},
        {"narrow no-break spaces, decimal point", u"1\u202F500\u202F000.25"_s},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString fresh = m_folder.Path(u"Friss%1.vyx"_s.arg(++n));
        WriteCopy(form, fresh, false);
        const QString edited = m_folder.Path(u"Kézzel%1.xml"_s.arg(n));
        ASSERT_TRUE(WriteFilingXml(edited, u"<Összeg>"_s + row.amount +
                                       u"</Összeg><Utca>Fő tér 1.</Utca>"_s));

        CKvrEditorDoc* doc = Open(fresh);
        ASSERT_NE(doc, nullptr);
        RunWithFile(CKvrEditorDoc::kCmdFileReadXmlDocument, edited);
        ASSERT_EQ(ValueOf(doc, u"Utca"_s), u"Fő tér 1."_s) << "the file was read";
        EXPECT_EQ(ValueOf(doc, u"Összeg"_s), u"1500000,25"_s);
        EXPECT_EQ(vyxedit::GroupCurrency(ValueOf(doc, u"Összeg"_s)), u"1 500 000,25"_s);

        const QString xml = m_folder.Path(u"Újra%1.xml"_s.arg(n));
        m_services.ScriptAnswer({platform::IDYES, false}); // "Folytatja az Xml fájl generálását"
        RunWithFile(CKvrEditorDoc::kCmdFileMakingXmlDocument, xml);
        const QString written = QString::fromUtf8(testsupport::ReadAll(xml));
        ASSERT_FALSE(written.isEmpty()) << "the filing XML was written";
        EXPECT_TRUE(written.contains(u"<Összeg>1500000.25</Összeg>"_s)) << written.toStdString();
        for (CChildFrame* child : m_frame->Children())
            child->SetCloseWithoutAsking(true);
        m_frame->findChild<QMdiArea*>()->closeAllSubWindows();
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return m_frame->Children().empty(); }));
        m_services.ClearMessageBoxes();
    }
}

// A filing XML made elsewhere: a name longer than the name chain's lines hold, and an amount with
// thousands dots, as a plain number, or as no number at all. The read keeps the lines that fit
// and its closing notice names the field and the text left out; dots that group digits before a
// decimal comma are dropped; a text that is no number, or any other mix of dots and commas,
// stays as read and is named, never read as another number. The next filing XML carries what
// the fields hold.
TEST_F(FilingRoad, AReadNamesWhatItsFieldsCouldNotTakeAsGiven)
{
    MakeFrame();
    const QString form = m_folder.Path(u"Fizetési meghagyás.vyx"_s);
    WriteFilingTemplate(form);
    const QString name = u"Árvíztűrő Tükörfúrógép Korlátolt Felelősségű Társaság és Társai Nagyon Hosszú Név, "
                         u"amelyhez még egy toldalék is tartozik, mert a tulajdonosok így akarták, a cégbíróság "
                         u"pedig nem kifogásolta, és még egy második toldalék is, hogy biztosan ne férjen el a "
                         u"három sorban semmiképpen, bármekkora betűvel írják is: Legvégső Szó Korlátolt Kft."_s;
    const struct
    {
        const char* name;
        QString amount;
        QString value; // what the field holds
        QString xml;   // what the next filing XML writes
        bool named;    // the notice names the amount
    } rows[] = {
        {"dots and a decimal comma", u"1.500.000,25"_s, u"1500000,25"_s, u"1500000.25"_s, false},
        {"dots only", u"1.500.000"_s, u"1500000"_s, u"1500000"_s, false},
        {"one dot", u"1.5"_s, u"1,5"_s, u"1.5"_s, false},
        {"blanks", u"1 500 000,25"_s, u"1500000,25"_s, u"1500000.25"_s, false},
        {"no number", u"abc"_s, u"abc"_s, u"abc"_s, true},
        {"a number and a word", u"12 db"_s, u"12 db"_s, u"12 db"_s, true},
        {"a sign, dots and a decimal comma", u"-1.500.000,25"_s, u"-1500000,25"_s, u"-1500000.25"_s, false},
        {"a comma before a dot", u"1,500.25"_s, u"1,500.25"_s, u"1,500.25"_s, true},
        {"a dot grouping no three digits", u"1.5,2"_s, u"1.5,2"_s, u"1.5,2"_s, true},
        {"several commas", u"1,500,000"_s, u"1,500,000"_s, u"1,500,000"_s, true},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString fresh = m_folder.Path(u"Hosszú%1.vyx"_s.arg(++n));
        WriteCopy(form, fresh, false);
        const QString edited = m_folder.Path(u"Máshonnan%1.xml"_s.arg(n));
        ASSERT_TRUE(WriteFilingXml(edited, u"<Cégnév>"_s + name + u"</Cégnév><Összeg>"_s +
                                       row.amount + u"</Összeg><Utca>Fő tér 1.</Utca>"_s));

        CKvrEditorDoc* doc = Open(fresh);
        ASSERT_NE(doc, nullptr);
        m_services.ClearMessageBoxes();
        RunWithFile(CKvrEditorDoc::kCmdFileReadXmlDocument, edited);
        ASSERT_EQ(ValueOf(doc, u"Utca"_s), u"Fő tér 1."_s) << "the file was read";
        const QString stored = ValueOf(doc, u"Cégnév1"_s);
        ASSERT_GT(stored.size(), 40) << stored.toStdString();
        EXPECT_TRUE(name.startsWith(stored)) << stored.toStdString();
        const QString leftOut = name.mid(stored.size()).trimmed();
        ASSERT_FALSE(leftOut.isEmpty()) << "the name is longer than the lines";
        EXPECT_EQ(ValueOf(doc, u"Összeg"_s), row.value);

        // The closing notice names the chain and the text left out, and the amount when it is no
        // number.
        ASSERT_FALSE(m_services.MessageBoxes().empty());
        const platform::TaskDialogParams notice = m_services.MessageBoxes().back();
        EXPECT_EQ(notice.mainInstruction, u"Kérjük, ellenőrizze a beolvasott adatokat!"_s);
        EXPECT_TRUE(notice.content.contains(u"Cégnév: \u201E"_s + leftOut + u"\u201D"_s)) << notice.content.toStdString();
        EXPECT_EQ(notice.content.contains(u"Összeg: \u201E"_s + row.amount + u"\u201D"_s), row.named)
            << notice.content.toStdString();

        const QString xml = m_folder.Path(u"Tovább%1.xml"_s.arg(n));
        m_services.ScriptAnswer({platform::IDYES, false}); // "Folytatja az Xml fájl generálását"
        RunWithFile(CKvrEditorDoc::kCmdFileMakingXmlDocument, xml);
        const QString written = QString::fromUtf8(testsupport::ReadAll(xml));
        ASSERT_FALSE(written.isEmpty()) << "the filing XML was written";
        EXPECT_TRUE(written.contains(u"<Összeg>"_s + row.xml + u"</Összeg>"_s)) << written.toStdString();
        EXPECT_TRUE(written.contains(u"<Cégnév>"_s + stored.trimmed() + u"</Cégnév>"_s)) << written.toStdString();
        for (CChildFrame* child : m_frame->Children())
            child->SetCloseWithoutAsking(true);
        m_frame->findChild<QMdiArea*>()->closeAllSubWindows();
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return m_frame->Children().empty(); }));
        m_services.ClearMessageBoxes();
    }
}

// The name chain made read-only in the designer, given the name by a filing XML: it takes the
// name over its lines as an editable chain does. A name its lines hold is named nowhere; one too
// long keeps the lines that fit and the notice names only the rest. The notice's "Ne jelenjen
// meg többet" box, once ticked, hides the notice of a read that lost nothing, but a read whose
// field could not take its value still shows it, naming the field.
TEST_F(FilingRoad, AReadOnlyChainTakesTheReadNameOverItsLinesAndTheNoticeNamesOnlyWhatIsLeftOut)
{
    MakeFrame();
    const QString form = m_folder.Path(u"Csak olvasható.vyx"_s);
    WriteFilingTemplate(form, [](CKvrEditorDoc& doc) {
        for (int i = 1; i <= 3; ++i)
            if (CVyxCtrl* line = doc.m_DesignerPages[0]->FindControlByName(u"Cégnév%1"_s.arg(i)))
                line->m_bReadOnly = true;
    });
    const QString fits = u"Árvíztűrő Tükörfúrógép Korlátolt Felelősségű Társaság és Társai Nagyon Hosszú Név Kft."_s;
    const QString tooLong = u"Árvíztűrő Tükörfúrógép Korlátolt Felelősségű Társaság és Társai Nagyon Hosszú Név, "
                            u"amelyhez még egy toldalék is tartozik, mert a tulajdonosok így akarták, a cégbíróság "
                            u"pedig nem kifogásolta, és még egy második toldalék is, hogy biztosan ne férjen el a "
                            u"három sorban semmiképpen, bármekkora betűvel írják is: Legvégső Szó Korlátolt Kft."_s;
    const struct
    {
        const char* name;
        QString given;
        bool notice;     // a notice is shown
        bool tickTheBox; // the user ticks "Ne jelenjen meg többet" in it
    } rows[] = {
        {"a name the lines hold", fits, true, true},
        {"a name too long, the box ticked before", tooLong, true, false},
        {"a name the lines hold, the box ticked before", fits, false, false},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString fresh = m_folder.Path(u"Olvasható%1.vyx"_s.arg(++n));
        WriteCopy(form, fresh, false);
        const QString given = m_folder.Path(u"Név%1.xml"_s.arg(n));
        ASSERT_TRUE(WriteFilingXml(given, u"<Cégnév>"_s + row.given +
                                       u"</Cégnév><Utca>Fő tér 1.</Utca>"_s));

        CKvrEditorDoc* doc = Open(fresh);
        ASSERT_NE(doc, nullptr);
        ASSERT_NE(Named(doc, u"Cégnév1"_s), nullptr);
        ASSERT_TRUE(Named(doc, u"Cégnév1"_s)->m_bReadOnly);
        m_services.ClearMessageBoxes();
        m_services.ScriptAnswer({platform::IDYES, false}); // "… külső programmal készült …": go on
        m_services.ScriptAnswer({platform::IDOK, row.tickTheBox});
        RunWithFile(CKvrEditorDoc::kCmdFileReadXmlDocument, given);
        QStringList asked;
        for (const auto& box : m_services.MessageBoxes())
            asked << box.mainInstruction;
        ASSERT_EQ(ValueOf(doc, u"Utca"_s), u"Fő tér 1."_s) << "the file was read: " << asked.join(u'|').toStdString();

        // The lines hold the name's start, line by line: the first line not all of it. (The read
        // made the pages again: the fields are looked up after it.)
        auto* head = dynamic_cast<CVyxCtrlEdit*>(Named(doc, u"Cégnév1"_s));
        ASSERT_NE(head, nullptr);
        EXPECT_TRUE(head->m_bReadOnly);
        const QString stored = head->GetValue();
        EXPECT_TRUE(row.given.startsWith(stored)) << stored.toStdString();
        EXPECT_NE(head->m_strValue, row.given) << "spread over the lines, not all in the first";
        EXPECT_FALSE(static_cast<CVyxCtrlEdit*>(Named(doc, u"Cégnév2"_s))->m_strValue.isEmpty());
        const QString leftOut = row.given.mid(stored.size()).trimmed();
        EXPECT_EQ(leftOut.isEmpty(), row.given == fits) << leftOut.toStdString();

        std::vector<platform::TaskDialogParams> boxes;
        for (const platform::TaskDialogParams& box : m_services.MessageBoxes())
            if (box.mainInstruction == u"Kérjük, ellenőrizze a beolvasott adatokat!"_s)
                boxes.push_back(box);
        ASSERT_EQ(boxes.size(), row.notice ? 1u : 0u) << asked.join(u'|').toStdString();
        if (row.notice) {
            const QString named = leftOut.isEmpty() ? u"Cégnév"_s : u"Cégnév: \u201E"_s + leftOut + u"\u201D"_s;
            EXPECT_EQ(boxes[0].content.contains(named), !leftOut.isEmpty()) << boxes[0].content.toStdString();
        }
        for (CChildFrame* child : m_frame->Children())
            child->SetCloseWithoutAsking(true);
        m_frame->findChild<QMdiArea*>()->closeAllSubWindows();
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return m_frame->Children().empty(); }));
        m_services.ClearMessageBoxes();
    }
}

// A filing XML made elsewhere whose street is far wider than the one-line "Utca" box (137
// characters): the read keeps it whole and its closing notice names the page and the field as
// not fitting its box; the next filing XML carries all of it; printed to a PDF it stands whole
// inside its box, on the paper.
TEST_F(FilingRoad, AValueWiderThanItsBoxIsKeptWholeNamedAndPrintedInsideIt)
{
    AppPrinter::Forget();
    MakeFrame();
    const QString form = m_folder.Path(u"Fizetési meghagyás.vyx"_s);
    WriteFilingTemplate(form);
    const QString street = u"Árvíztűrő tükörfúrógép utca 137. szám alatti telephely, hátsó udvarban, "
                           u"a második emelet huszonegyedik ajtaja mellett, semmiképpen máshol"_s;
    ASSERT_EQ(street.size(), 137);
    const QString fresh = m_folder.Path(u"Széles.vyx"_s);
    WriteCopy(form, fresh, false);
    const QString edited = m_folder.Path(u"Széles utca.xml"_s);
    ASSERT_TRUE(WriteFilingXml(edited, u"<Utca>"_s + street + u"</Utca>"_s));

    CKvrEditorDoc* doc = Open(fresh);
    ASSERT_NE(doc, nullptr);
    m_services.ClearMessageBoxes();
    RunWithFile(CKvrEditorDoc::kCmdFileReadXmlDocument, edited);
    auto* field = dynamic_cast<CVyxCtrlEdit*>(Named(doc, u"Utca"_s));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetValue(), street) << "kept whole";
    ASSERT_FALSE(m_services.MessageBoxes().empty());
    const platform::TaskDialogParams notice = m_services.MessageBoxes().back();
    EXPECT_EQ(notice.mainInstruction, u"Kérjük, ellenőrizze a beolvasott adatokat!"_s);
    const qsizetype heading = notice.content.indexOf(u"nem fér el a mező dobozában"_s);
    ASSERT_GE(heading, 0) << notice.content.toStdString();
    EXPECT_TRUE(notice.content.mid(heading).contains(u"1. oldal, Utca"_s)) << notice.content.toStdString();

    const QString xml = m_folder.Path(u"Széles tovább.xml"_s);
    m_services.ScriptAnswer({platform::IDYES, false}); // "Folytatja az Xml fájl generálását"
    RunWithFile(CKvrEditorDoc::kCmdFileMakingXmlDocument, xml);
    EXPECT_TRUE(QString::fromUtf8(testsupport::ReadAll(xml)).contains(u"<Utca>"_s + street + u"</Utca>"_s));

    const QString pdf = m_folder.Path(u"széles.pdf"_s);
    // Fájl > Nyomtatás (Ctrl+P) once the frame is in front again and its commands updated.
    m_frame->activateWindow();
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] {
        return QApplication::activeWindow() == m_frame.get() && m_frame->Action(57607) && m_frame->Action(57607)->isEnabled();
    }));
    ASSERT_TRUE(PrintToPdf(pdf));
    QPdfDocument printed;
    ASSERT_EQ(printed.load(pdf), QPdfDocument::Error::None);
    const auto letters = [](QString t) { return t.remove(QRegularExpression(u"\\s"_s)); };
    const QPdfSelection all = printed.getAllText(0);
    EXPECT_TRUE(letters(all.text()).contains(letters(street))) << all.text().toStdString();
    // The box on the paper, in points (the page is printed whole from the paper's corner).
    const double left = field->m_rcPos.left / 2540.0 * 72.0;
    const double right = field->m_rcPos.right / 2540.0 * 72.0;
    const QRectF paper(QPointF(0, 0), printed.pagePointSize(0));
    // The street's words are found on the page; each lies inside the box's width and on the paper.
    for (const QString& word : {u"Árvíztűrő"_s, u"huszonegyedik"_s, u"semmiképpen"_s, u"máshol"_s}) {
        SCOPED_TRACE(word.toStdString());
        const qsizetype at = all.text().indexOf(word);
        ASSERT_GE(at, 0);
        const QPdfSelection found = printed.getSelectionAtIndex(0, int(at), int(word.size()));
        ASSERT_FALSE(found.bounds().isEmpty());
        const QRectF bound = found.boundingRectangle();
        EXPECT_GE(bound.left(), left - 1.0) << bound.left();
        EXPECT_LE(bound.right(), right + 1.0) << bound.right() << " > " << right;
        EXPECT_TRUE(paper.contains(bound));
    }
    AppPrinter::Forget();
}

// The sample's "Megjegyzés" on the second page (control 1037) made an amount with two decimals
// and a range, written to the filing XML as "Összeg" (the form's own amount is left unnamed).
static void MakeRemarkAnAmount(CKvrEditorDoc& doc)
{
    CVyxCtrlEdit* remark = nullptr;
    CVyxCtrlEdit* amount = nullptr;
    for (CVyxCtrl* c : doc.m_DesignerPages[1]->m_Controls) {
        if (c->GetName() == u"Megjegyzés"_s)
            remark = dynamic_cast<CVyxCtrlEdit*>(c);
        if (c->GetName() == u"Összeg"_s)
            amount = dynamic_cast<CVyxCtrlEdit*>(c);
    }
    ASSERT_NE(remark, nullptr);
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(remark->GetId(), 1037);
    remark->m_bNumeric = true;
    remark->m_nDecimals = 2;
    remark->m_nMinValue = 0;
    remark->m_nMaxValue = 1000000;
    remark->m_strXmlName = u"Összeg"_s;
    remark->m_nXmlTagTabOrder = amount->m_nXmlTagTabOrder;
    amount->m_strXmlName.clear();
}

// An amount read from a filing XML (kept as read because it is no number, with more decimals
// than the field gives a typed number, or outside the field's range) is passed through by every
// road that ends an edit: a click and Tab, Shift+Tab, Enter, a click on another field, a page
// change, and Tab on the saved form reopened. It stays as read, and "XML fájl készítése" writes
// it as read. A number the user types there is normalised as before.
TEST_F(FilingRoad, AnAmountKeptAsReadStaysAsReadWhicheverRoadPassesThroughIt)
{
    MakeFrame();
    const QString form = m_folder.Path(u"Fizetési meghagyás.vyx"_s);
    WriteFilingTemplate(form, MakeRemarkAnAmount);
    const struct
    {
        const char* name;
        QString read;  // in the filing XML
        QString value; // what the field holds
        QString xml;   // what the next filing XML writes
    } rows[] = {
        {"a comma before a dot", u"1,500.25"_s, u"1,500.25"_s, u"1,500.25"_s},
        {"a word", u"abc"_s, u"abc"_s, u"abc"_s},
        {"three decimals", u"12.345"_s, u"12,345"_s, u"12.345"_s},
        {"outside the range", u"1.500.000,25"_s, u"1500000,25"_s, u"1500000.25"_s},
    };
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
    };
    // The roads through the field: the editor opened by a click, then ended.
    const struct
    {
        const char* name;
        std::function<void(CKvrEditorDoc*)> leave;
    } roads[] = {
        {"Tab", [&](CKvrEditorDoc*) { Key(Qt::Key_Tab); }},
        {"Shift+Tab", [&](CKvrEditorDoc*) { Key(Qt::Key_Backtab, Qt::ShiftModifier); }},
        {"Enter", [&](CKvrEditorDoc*) { Key(Qt::Key_Return); }},
        {"a click on another field", [&](CKvrEditorDoc* doc) { Click(Named(doc, u"Darab"_s)); }},
        {"a page change", [&](CKvrEditorDoc* doc) { showPage(doc, 0); }},
        {"Tab on, Shift+Tab back into it by the keyboard, Tab on",
         [&](CKvrEditorDoc* doc) {
             Key(Qt::Key_Tab);
             Key(Qt::Key_Backtab, Qt::ShiftModifier);
             auto* field = static_cast<CVyxCtrlEdit*>(Named(doc, u"Megjegyzés"_s));
             ASSERT_NE(field->m_pEditor, nullptr) << "back in the field";
             EXPECT_EQ(field->m_pEditor->Text(), field->GetValue());
             Key(Qt::Key_Tab);
         }},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString fresh = m_folder.Path(u"Átmenő%1.vyx"_s.arg(++n));
        WriteCopy(form, fresh, false);
        const QString given = m_folder.Path(u"Beolvasott%1.xml"_s.arg(n));
        ASSERT_TRUE(WriteFilingXml(given, u"<Összeg>"_s + row.read +
                                       u"</Összeg><Utca>Fő tér 1.</Utca>"_s));

        CKvrEditorDoc* doc = Open(fresh);
        ASSERT_NE(doc, nullptr);
        RunWithFile(CKvrEditorDoc::kCmdFileReadXmlDocument, given);
        ASSERT_EQ(ValueOf(doc, u"Utca"_s), u"Fő tér 1."_s) << "the file was read";
        ASSERT_EQ(ValueOf(doc, u"Megjegyzés"_s), row.value);
        // The frame in front again once the file dialog has gone.
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
        for (const auto& road : roads) {
            SCOPED_TRACE(road.name);
            CVyxCtrl* field = Named(doc, u"Megjegyzés"_s);
            showPage(doc, doc->GetPageIndex(field->m_pPage));
            Click(field);
            ASSERT_TRUE(IsEditor(Focus()));
            EXPECT_EQ(static_cast<QPlainTextEdit*>(Focus())->toPlainText(), row.value) << "shown as it is";
            const QPointer<QWidget> opened = Focus();
            road.leave(doc);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(opened.isNull()) << "the road ended the edit";
            Window()->EndEdit(false);
            EXPECT_EQ(ValueOf(doc, u"Megjegyzés"_s), row.value);
        }

        // Saved where the read proposes, reopened, passed through by Tab, written.
        const QString saved = doc->GetPathName();
        QAction* save = m_frame->Action(CMainFrame::kCmdFileSave);
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return save->isEnabled(); }));
        save->trigger();
        QCoreApplication::processEvents();
        ASSERT_FALSE(doc->IsModified());
        closeAll();
        CKvrEditorDoc* reopened = Open(saved);
        ASSERT_NE(reopened, nullptr);
        ASSERT_EQ(ValueOf(reopened, u"Megjegyzés"_s), row.value);
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
        CVyxCtrl* field = Named(reopened, u"Megjegyzés"_s);
        showPage(reopened, reopened->GetPageIndex(field->m_pPage));
        Click(field);
        Key(Qt::Key_Tab);
        Window()->EndEdit(false);
        EXPECT_EQ(ValueOf(reopened, u"Megjegyzés"_s), row.value);
        const QString xml = m_folder.Path(u"Továbbadott%1.xml"_s.arg(n));
        m_services.ScriptAnswer({platform::IDYES, false}); // "Folytatja az Xml fájl generálását"
        RunWithFile(CKvrEditorDoc::kCmdFileMakingXmlDocument, xml);
        const QString written = QString::fromUtf8(testsupport::ReadAll(xml));
        ASSERT_FALSE(written.isEmpty()) << "the filing XML was written";
        EXPECT_TRUE(written.contains(u"<Összeg>"_s + row.xml + u"</Összeg>"_s)) << written.toStdString();

        // Typed over, the number is normalised as a typed one always was.
        if (n == 1) {
            m_frame->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
            Click(field);
            Key(Qt::Key_A, Qt::ControlModifier);
            Type(u"007,5"_s);
            Key(Qt::Key_Tab);
            Window()->EndEdit(false);
            EXPECT_EQ(ValueOf(reopened, u"Megjegyzés"_s), u"7,5"_s);
        }
        closeAll();
        m_services.ClearMessageBoxes();
    }
}

// A TEÁOR code read in that its box cannot show whole (more than the 4 characters the box draws,
// or written with a dot as another program may write it) is kept as read and named in the read's
// notice with its page, field and value; the saved form and the next filing XML hold the same. A
// code the box shows whole is not named.
TEST_F(FilingRoad, ATeaorCodeItsBoxCannotShowWholeIsNamedAndKeptAsRead)
{
    MakeFrame();
    const QString form = m_folder.Path(u"Fizetési meghagyás.vyx"_s);
    WriteFilingTemplate(form, [](CKvrEditorDoc& doc) {
        CDocPageSettings* first = doc.m_DesignerPages[0];
        auto* code = dynamic_cast<CVyxCtrlEdit*>(first->FindControlByName(u"Irányítószám"_s));
        auto* name = dynamic_cast<CVyxCtrlEdit*>(first->FindControlByName(u"Település"_s));
        ASSERT_NE(code, nullptr);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(code->GetId(), 1009);
        EXPECT_EQ(name->GetId(), 1010);
        code->m_eSubType = kEditTeaor;
        code->m_strXmlName = u"TEÁOR25"_s;
        code->m_nXmlTagTabOrder = 90;
        name->m_eSubType = kEditTeaorName;
    });
    const struct
    {
        const char* name;
        QString code;
        bool named;
    } rows[] = {
        {"five digits", u"08111"_s, true},
        {"with a dot", u"10.41"_s, true},
        {"four digits", u"0811"_s, false},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString fresh = m_folder.Path(u"Teáor%1.vyx"_s.arg(++n));
        WriteCopy(form, fresh, false);
        const QString given = m_folder.Path(u"Kód%1.xml"_s.arg(n));
        ASSERT_TRUE(WriteFilingXml(given, u"<TEÁOR25>"_s + row.code +
                                       u"</TEÁOR25><Utca>Fő tér 1.</Utca>"_s));

        CKvrEditorDoc* doc = Open(fresh);
        ASSERT_NE(doc, nullptr);
        m_services.ClearMessageBoxes();
        RunWithFile(CKvrEditorDoc::kCmdFileReadXmlDocument, given);
        ASSERT_EQ(ValueOf(doc, u"Utca"_s), u"Fő tér 1."_s) << "the file was read";
        EXPECT_EQ(ValueOf(doc, u"Irányítószám"_s), row.code) << "kept as read";
        QString notice;
        for (const platform::TaskDialogParams& box : m_services.MessageBoxes())
            if (box.mainInstruction == u"Kérjük, ellenőrizze a beolvasott adatokat!"_s)
                notice = box.content;
        const qsizetype heading = notice.indexOf(u"hosszabb, mint amennyit a mező doboza mutat"_s);
        EXPECT_EQ(heading >= 0, row.named) << notice.toStdString();
        EXPECT_EQ(notice.contains(u"1. oldal, TEÁOR25: \u201E"_s + row.code + u"\u201D"_s), row.named)
            << notice.toStdString();

        // Saved and reopened: the same code; the next filing XML carries it.
        const QString saved = doc->GetPathName();
        QAction* save = m_frame->Action(CMainFrame::kCmdFileSave);
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return save->isEnabled(); }));
        save->trigger();
        QCoreApplication::processEvents();
        ASSERT_FALSE(doc->IsModified());
        for (CChildFrame* child : m_frame->Children())
            child->SetCloseWithoutAsking(true);
        m_frame->findChild<QMdiArea*>()->closeAllSubWindows();
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return m_frame->Children().empty(); }));
        CKvrEditorDoc* reopened = Open(saved);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(ValueOf(reopened, u"Irányítószám"_s), row.code);
        const QString xml = m_folder.Path(u"Kód tovább%1.xml"_s.arg(n));
        m_services.ScriptAnswer({platform::IDYES, false}); // "Folytatja az Xml fájl generálását"
        RunWithFile(CKvrEditorDoc::kCmdFileMakingXmlDocument, xml);
        const QString written = QString::fromUtf8(testsupport::ReadAll(xml));
        ASSERT_FALSE(written.isEmpty()) << "the filing XML was written";
        EXPECT_TRUE(written.contains(u"<TEÁOR25>"_s + row.code + u"</TEÁOR25>"_s)) << written.toStdString();
        for (CChildFrame* child : m_frame->Children())
            child->SetCloseWithoutAsking(true);
        m_frame->findChild<QMdiArea*>()->closeAllSubWindows();
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return m_frame->Children().empty(); }));
        m_services.ClearMessageBoxes();
    }
}

// The ".vyx" a read proposes is a file of its own: another window's file is not saved over, and
// a file there is replaced only when the user says so ("Nem", the default, keeps it).
TEST_F(FilingRoad, SavingWhereTheReadProposesAsksAndRefusesAnotherWindowsFile)
{
    MakeFrame();
    const QString form = m_folder.Path(u"Fizetési meghagyás.vyx"_s);
    WriteFilingTemplate(form);
    const QString other = m_folder.Path(u"Cegbej.vyx"_s);
    const QString fresh = m_folder.Path(u"Friss.vyx"_s);
    WriteCopy(form, other, true);
    WriteCopy(form, fresh, false);
    const QString xml = m_folder.Path(u"Cegbej.xml"_s);
    QFile file(xml);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root><Utca>Fő tér 1.</Utca></root>"_s.toUtf8());
    file.close();
    const QByteArray otherBytes = testsupport::ReadAll(other);
    const QByteArray freshBytes = testsupport::ReadAll(fresh);

    ASSERT_NE(Open(other), nullptr);
    CKvrEditorDoc* doc = Open(fresh);
    ASSERT_NE(doc, nullptr);
    RunWithFile(CKvrEditorDoc::kCmdFileReadXmlDocument, xml);
    ASSERT_EQ(ValueOf(doc, u"Utca"_s), u"Fő tér 1."_s);
    EXPECT_EQ(doc->GetPathName(), other);
    EXPECT_TRUE(doc->IsModified());
    // Fájl > Mentés is offered as the close question offers it.
    QAction* save = m_frame->Action(CMainFrame::kCmdFileSave);
    EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return save->isEnabled(); }));

    UseRealQuestions();
    CDialogDriver driver;
    QStringList asked;
    const auto answer = [&](int button) {
        driver.OnNext([&asked, button](CXTaskDialog& d) {
            asked << Instruction(d);
            if (button == Qt::Key_Return || button == Qt::Key_Escape)
                CDialogDriver::Key(d, button);
            else
                ClickButton(d, button);
        });
    };
    const auto exitProgram = [&] {
        EXPECT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdAppExit));
        QCoreApplication::processEvents();
    };

    // The file open in another window: Mentés and the close question's "Mentés" (Ctrl+F4) are
    // refused, nothing is written and the window stays.
    answer(Qt::Key_Escape);
    save->trigger();
    answer(kAnswerSave);
    answer(Qt::Key_Escape);
    EXPECT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdCloseWindow));
    QCoreApplication::processEvents();
    EXPECT_EQ(driver.Driven(), 3);
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0], u"A fájl egy másik ablakban meg van nyitva, ezért nem menthető rá."_s);
    EXPECT_TRUE(asked[1].startsWith(u"Menti a(z) '"_s)) << asked[1].toStdString();
    EXPECT_EQ(asked[2], asked[0]);
    EXPECT_EQ(testsupport::ReadAll(other), otherBytes);
    EXPECT_EQ(testsupport::ReadAll(fresh), freshBytes);
    EXPECT_EQ(m_frame->Children().size(), 2u);
    EXPECT_TRUE(doc->IsModified());

    // The other window closed: Kilépés's "Mentés" asks before replacing the file; Return keeps it.
    for (CChildFrame* child : m_frame->Children()) {
        if (child->Document() == doc)
            continue;
        child->SetCloseWithoutAsking(true);
        child->close();
    }
    testsupport::ProcessEventsUntil([&] { return m_frame->Children().size() == 1; });
    ASSERT_EQ(m_frame->Children().size(), 1u);
    asked.clear();
    answer(kAnswerSave);
    answer(Qt::Key_Return);
    exitProgram();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1], u"A(z) 'Cegbej.vyx' fájl már létezik. Felülírja?"_s);
    EXPECT_EQ(testsupport::ReadAll(other), otherBytes);
    EXPECT_TRUE(m_frame->isVisible());

    // Agreed: written there, and the program ends.
    asked.clear();
    answer(kAnswerSave);
    answer(platform::IDYES);
    exitProgram();
    testsupport::ProcessEventsUntil([&] { return m_frame->Children().empty(); });
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(driver.Unexpected(), 0);
    EXPECT_NE(testsupport::ReadAll(other), otherBytes);
    EXPECT_EQ(testsupport::ReadAll(fresh), freshBytes);
    platform::SetAppServices(&m_services);
    m_gui.reset();
    MakeFrame();
    CKvrEditorDoc* saved = Open(other);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(ValueOf(saved, u"Utca"_s), u"Fő tér 1."_s);
}
