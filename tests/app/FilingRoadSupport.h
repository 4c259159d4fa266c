#pragma once

// The filing road's form and fixture: the sample made a payment-order form with one field of each
// kind named for the filing XML, fresh copies of it opened in the program's frame (offscreen), and
// filing XML files as another program leaves them.

#include "tests/app/FormFileWriters.h"
#include "tests/app/FormRoadSupport.h"
#include "tests/widgets/FileDialogDriver.h"
#include "tests/widgets/TaskDialogDriver.h"

#include "app/CKvrEditorApp.h"
#include "controls/VyxCtrlDate.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlTypes.h"
#include "document/FormDocTypes.h"
#include "platform/ContainerKey.h"
#include "platform/ZipArchive.h"
#include "validation/CXmlChecker.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace filingroad {

using namespace Qt::Literals::StringLiterals;

// A filing XML file as another program leaves it: the declaration and the root around body.
inline bool WriteFilingXml(const QString& path, const QString& body)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write((u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root>"_s + body + u"</root>"_s).toUtf8()) >= 0;
}

// One field of the form: its name, its element in the filing XML, and how the user fills it.
struct FilingField
{
    QString name;
    QString element;
    QString typed;    // the keys typed into its editor; empty for a click only (box, radio)
    QString expected; // the value the field then holds
};

// The form's fields by kind. The amounts, the part dates and the name chain are what the
// program could not read back from its own file.
inline const std::vector<FilingField>& FilingFields()
{
    static const std::vector<FilingField> fields = {
        {u"Cégnév1"_s, u"Cégnév"_s, u"Árvíztűrő Tükörfúrógép Kft."_s, u"Árvíztűrő Tükörfúrógép Kft."_s},
        {u"Utca"_s, u"Utca"_s, u"Kossuth Lajos sgt. 12."_s, u"Kossuth Lajos sgt. 12."_s},
        {u"Tevékenység"_s, u"Tevékenység"_s, u"Szoftverfejlesztés, tanácsadás"_s, u"Szoftverfejlesztés, tanácsadás"_s},
        {u"Összeg"_s, u"Összeg"_s, u"3000000,5"_s, u"3000000,5"_s},
        {u"Darab"_s, u"Darab"_s, u"42"_s, u"42"_s},
        {u"Kelte"_s, u"Kelte"_s, u"2024.03.15"_s, {}}, // the whole date as the field shows it
        {u"Alapítás éve"_s, u"AlapításÉve"_s, u"1998"_s, u"1998"_s},
        {u"Hónap"_s, u"Hónap"_s, u"05"_s, u"05"_s},
        {u"Nap"_s, u"Nap"_s, u"17"_s, u"17"_s},
        {u"Cégforma"_s, u"Cégforma"_s, {}, u"Részvénytársaság"_s}, // the next item by the Down key
        {u"Telephely"_s, u"Telephely"_s, {}, u"|x"_s},
        {u"Önálló"_s, u"Önálló"_s, {}, u"|x"_s},
    };
    return fields;
}

class FilingRoad : public CFormRoadFixture
{
protected:
    void SetUp() override
    {
        CFormRoadFixture::SetUp();
        ASSERT_TRUE(theXmlChecker.Init());
        // No question about filling a date the user leaves.
        CVyxCtrlDate::s_askHook = [](const QString&) { return false; };
    }
    void TearDown() override
    {
        if (m_frame)
            for (CChildFrame* child : m_frame->Children())
                child->SetCloseWithoutAsking(true);
        if (m_gui)
            platform::SetAppServices(&m_services);
        CVyxCtrlDate::s_askHook = nullptr;
        CFormRoadFixture::TearDown();
        m_gui.reset();
        m_app.reset();
        theXmlChecker.Terminate();
    }

    // The sample made a payment-order form in the designer: its fields named for the filing XML
    // in tab order, and on the second page the fields the sample lacks (two amounts, a month and
    // a day alone).
    void WriteFilingTemplate(const QString& path, const std::function<void(CKvrEditorDoc&)>& change = {})
    {
        const bool designer = g_bDesignerMode;
        g_bDesignerMode = true;
        bool ok = false;
        {
            CKvrEditorDoc doc;
            ASSERT_TRUE(doc.OnOpenDocument(QStringLiteral(QUILLON_MINTA_VYX)));
            doc.m_eFormDocType = kFormPaymentOrder;
            CDocPageSettings* first = doc.m_DesignerPages[0];
            CDocPageSettings* second = doc.m_DesignerPages[1];
            const auto add = [&doc, second](auto* control, double x, double y, double w, double h) {
                control->m_ControlId = CKvrNode::ControlId(control->GetId(), second->m_nPageId);
                const int height = int(second->m_fPaperHeight);
                control->m_rcPos = CVyxRect{int(x * 100), height - int(y * 100), int((x + w) * 100),
                                            height - int((y + h) * 100)};
                second->AddControl(control);
                (void)doc;
                return control;
            };
            const auto edit = [&](const QString& name, double y) {
                auto* e = add(new CVyxCtrlEdit(nullptr, second, std::uint16_t(doc.GetNextControlID()), -1), 120, y, 80, 6);
                e->SetName(name);
                e->m_lf.lfHeight = -16;
                return e;
            };
            auto* amount = edit(u"Összeg"_s, 80);
            amount->m_bNumeric = true;
            amount->m_nDecimals = 2;
            amount->m_eDrawType = kEditDrawCurrency;
            auto* count = edit(u"Darab"_s, 90);
            count->m_bNumeric = true;
            for (auto [name, kind, y] : {std::tuple{u"Hónap"_s, int(kDateMonth), 100.0}, std::tuple{u"Nap"_s, int(kDateDay), 110.0}}) {
                auto* date = add(new CVyxCtrlDate(nullptr, second, std::uint16_t(doc.GetNextControlID()), -1), 120, y, 16, 6);
                date->SetName(name);
                date->m_eSubType = kind;
                date->m_bAutomaticFill = false;
            }
            // The sample's unnamed fields get names the test finds them by.
            int multi = 0, combo = 0, check = 0, radio = 0, dates = 0;
            for (CVyxCtrl* c : first->m_Controls) {
                if (c->m_nType == kVyxMultiEdit && multi++ == 0)
                    c->SetName(u"Tevékenység"_s);
                if (c->m_nType == kVyxCombo && combo++ == 0)
                    c->SetName(u"Cégforma"_s);
                if (c->m_nType == kVyxCheck && check++ == 0)
                    c->SetName(u"Telephely"_s);
                if (c->m_nType == kVyxRadio && radio++ == 0) {
                    c->SetName(u"Önálló"_s);
                    c->m_strXmlTagValue = u"önálló"_s;
                }
                if (c->m_nType == kVyxDate)
                    c->SetName(dates++ == 0 ? u"Alapítás éve"_s : u"Kelte"_s);
            }
            // The information block of the company data is the head of their element.
            int order = 0;
            for (CVyxCtrl* c : first->m_Controls)
                if (c->m_nType == kVyxGroup) {
                    c->m_strXmlName = u"Cégadatok"_s;
                    c->m_eXmlTagType = kTagHead;
                    c->m_nXmlTagTabOrder = order++;
                }
            for (const FilingField& f : FilingFields()) {
                CVyxCtrl* named = nullptr;
                for (CDocPageSettings* page : {first, second})
                    for (CVyxCtrl* c : page->m_Controls)
                        if (c->GetName() == f.name)
                            named = c;
                EXPECT_NE(named, nullptr) << f.name.toStdString();
                if (named) {
                    named->m_strXmlName = f.element;
                    named->m_nXmlTagTabOrder = order++;
                }
            }
            if (change)
                change(doc);
            for (CDocPageSettings* page : doc.m_DesignerPages)
                page->LoadNodeStruct(false);
            ok = doc.OnSaveDocument(path);
        }
        g_bDesignerMode = designer;
        ASSERT_TRUE(ok);
    }
    // A user's copy of the template (it carries its identifier); a plain copy is a fresh one.
    static void WriteCopy(const QString& from, const QString& to, bool usersCopy)
    {
        std::vector<std::pair<QString, QByteArray>> identifier;
        if (usersCopy)
            identifier.emplace_back(u"KvrDocID.txt"_s, "0e6f2a3c-5b71-4c9e-8d40-7a2b1c9f6e35");
        formfiles::RewriteContainer(from, to, {}, identifier);
    }
    CKvrEditorDoc* Open(const QString& path)
    {
        auto* doc = dynamic_cast<CKvrEditorDoc*>(m_frame->FileOpen(path, {}, 12011));
        EXPECT_NE(doc, nullptr);
        QCoreApplication::processEvents();
        return doc;
    }
    // The field's value as Values-style text: a box or a radio adds its tick.
    static QString ValueOf(const CKvrEditorDoc* doc, const QString& name)
    {
        CVyxCtrl* c = Named(doc, name);
        if (!c)
            return u"<none>"_s;
        if (auto* box = dynamic_cast<CVyxCtrlCheckValue*>(c))
            return box->m_bChecked ? u"|x"_s : u"|-"_s;
        return c->GetValue();
    }
    // Turns to the field's page with the page keys, clicks it and types over what it holds; Tab
    // ends the edit.
    void Fill(CKvrEditorDoc* doc, const FilingField& f)
    {
        CVyxCtrl* c = Named(doc, f.name);
        ASSERT_NE(c, nullptr) << f.name.toStdString();
        const int page = doc->GetPageIndex(c->m_pPage);
        for (int turns = 0; turns < 4 && doc->m_nCurrentPage != page; ++turns) {
            Window()->setFocus();
            QTest::keyClick(Window(), doc->m_nCurrentPage < page ? Qt::Key_PageDown : Qt::Key_PageUp);
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(doc->m_nCurrentPage, page);
        Click(c);
        if (c->m_nType == kVyxCombo) {
            Key(Qt::Key_Down);
            Key(Qt::Key_Return);
        } else if (!f.typed.isEmpty()) {
            Key(Qt::Key_A, Qt::ControlModifier); // over what the field holds (its default)
            Type(f.typed);
            Key(Qt::Key_Tab);
        }
        Window()->EndEdit(false);
    }
    // Runs the document command of the active form as the menu does, the file dialog answered
    // with the path.
    void RunWithFile(int command, const QString& path)
    {
        testsupport::TypeIntoFileDialogs({path});
        ASSERT_TRUE(m_frame->OnCmdMsg(command));
        QCoreApplication::processEvents();
    }
    // The program's own message boxes in place of the scripted ones; the profile stays.
    struct RealQuestions final : platform::CHeadlessAppServices
    {
        using CHeadlessAppServices::CHeadlessAppServices;
        platform::TaskDialogAnswer TaskDialog(const platform::TaskDialogParams& params) override
        {
            platform::TaskDialogParams shown = params;
            if (shown.title.isEmpty())
                shown.title = DisplayName();
            return CKvrEditorApp::ShowTaskDialog(shown, nullptr);
        }
    };
    void UseRealQuestions()
    {
        m_gui = std::make_unique<RealQuestions>(m_folder.Path(u"profile.ini"_s));
        platform::SetAppServices(m_gui.get());
    }
    static QString Instruction(CXTaskDialog& d)
    {
        auto* label = d.findChild<QLabel*>(u"MainInstruction"_s);
        return label ? label->text() : QString();
    }
    static void ClickButton(CXTaskDialog& d, int id)
    {
        auto* button = d.findChild<QPushButton*>(u"Button%1"_s.arg(id));
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    std::unique_ptr<RealQuestions> m_gui;
    std::unique_ptr<CKvrEditorApp> m_app; // the recent-file list, when a test looks at it
};

} // namespace filingroad
