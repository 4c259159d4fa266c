// The end of a page's edits: no view, a date refusing to close, the page button, the company-data
// download started by a typed registration number (only ten digits; failures end it quietly).

#include "tests/support/FormsTestHost.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlTypes.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "pages/FormGlobals.h"
#include "platform/AppServices.h"
#include "platform/HeadlessAppServices.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// A document that records the hooks the edit completion calls.
class EditCompletionDoc : public CKvrEditorDoc
{
public:
    // Notes the date before answering, so a refused date is listed too; true means the date
    // closed.
    bool EndDateEdit(CVyxCtrl* date, bool) override
    {
        datesEnded.push_back(date);
        return !refuseDates;
    }
    void UpdatePageButton(CDocPageSettings*, int commandId, bool indexForm, bool current) override
    {
        buttons.push_back({commandId, indexForm, current});
    }
    // The entry is made before the throw, so a failing fill is counted as well. The root's name is
    // kept as a string, so it can be compared after the call without touching the tree.
    void FillDocumentFromXml(XMLNode* root, int options) override
    {
        fills.push_back(options);
        // Sampled here because the state is back at 0 by the time DownloadCompanyData returns.
        statesDuringFill.push_back(m_nCompanyDataState);
        filledRootName = root ? root->GetName() : QString();
        if (throwInFill)
            throw std::runtime_error("fill");
    }
    struct Button
    {
        int commandId;
        bool indexForm;
        bool current;
    };
    bool refuseDates = false;
    bool throwInFill = false;
    std::vector<CVyxCtrl*> datesEnded;
    std::vector<Button> buttons;
    std::vector<int> fills;
    std::vector<int> statesDuringFill;
    QString filledRootName;
};

class PageEditCompletionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_bDesignerMode = false;
        // Taken before the first assertion: TearDown runs even when SetUp fails, and it needs the
        // right services to put back.
        m_previous = platform::SetAppServices(&m_services);
        ASSERT_TRUE(m_dir.isValid());
        CKvrEditorDoc::SetCompanyDataFolder(m_dir.path());
        m_page = new CDocPageSettings(0, &m_doc, m_doc.NewBackgrounds());
        // An id that differs from the page's index 0 lets the tests tell the two button forms
        // apart: by id the command is 0x4000 + 7 = 0x4007.
        m_page->m_nPageId = 7;
        m_doc.AddDocumentPage(m_page);
    }
    // The fetcher, the folder and the services are global and outlive the fixture. The fetchers
    // capture locals of a test by reference, so one left behind would point at dead variables in
    // the next test.
    void TearDown() override
    {
        CKvrEditorDoc::SetCompanyDataFetcher({});
        CKvrEditorDoc::SetCompanyDataFolder({});
        platform::SetAppServices(m_previous);
    }
    CVyxCtrlDate* AddDate(std::uint16_t id)
    {
        auto* date = new CVyxCtrlDate(nullptr, m_page, id, -1);
        m_page->AddControl(date);
        return date;
    }

    QTemporaryDir m_dir;
    platform::CHeadlessAppServices m_services;
    platform::IAppServices* m_previous = nullptr;
    EditCompletionDoc m_doc;
    CDocPageSettings* m_page = nullptr;
    testsupport::CFormsTestHost m_host;
    CColorEdit m_editorStandIn{nullptr, false, false, 0}; // stands for an open date editor
};

TEST_F(PageEditCompletionTest, WithoutAViewNothingEndsAndARefusingDateStopsBeforeTheBar)
{
    // Both dates count as being edited, so a refusal by the first can be told from one by the
    // second.
    CVyxCtrlDate* first = AddDate(1000);
    CVyxCtrlDate* second = AddDate(1001);
    first->m_pEditor = &m_editorStandIn;
    second->m_pEditor = &m_editorStandIn;
    // Without a page window the call fails before a date is asked, hence the empty list.
    EXPECT_FALSE(m_doc.EndPageEdit(m_page, 0, false));
    EXPECT_TRUE(m_doc.datesEnded.empty());

    m_doc.SetFirstPageWindow(&m_host);
    m_doc.refuseDates = true;
    EXPECT_FALSE(m_doc.EndPageEdit(m_page, 0, false));
    ASSERT_EQ(m_doc.datesEnded.size(), 1u); // the second date is not finished
    EXPECT_EQ(m_doc.datesEnded[0], first);
    EXPECT_TRUE(m_doc.buttons.empty());

    m_doc.refuseDates = false;
    // Each successful call adds one button record, so entry 0 belongs to 1.1.2 and entry 1 to
    // 4.5.0.
    m_doc.m_strVersion = QStringLiteral("1.1.2");
    EXPECT_TRUE(m_doc.EndPageEdit(m_page, 0, false));
    m_doc.m_strVersion = QStringLiteral("4.5.0");
    EXPECT_TRUE(m_doc.EndPageEdit(m_page, 0, false));
    // Fatal on a wrong count, because the lines below index the list.
    ASSERT_EQ(m_doc.buttons.size(), 2u);
    EXPECT_EQ(m_doc.buttons[0].commandId, 0x4000); // index form below 1.1.3
    EXPECT_TRUE(m_doc.buttons[0].indexForm);
    EXPECT_EQ(m_doc.buttons[1].commandId, 0x4000 + 7); // PageId form
    EXPECT_FALSE(m_doc.buttons[1].indexForm);
    EXPECT_TRUE(m_doc.buttons[1].current);
    first->m_pEditor = nullptr;
    second->m_pEditor = nullptr;
}

// Runs each row through DownloadCompanyData and checks three things apart: whether the fetcher was
// asked, whether the document was filled, and that the state is 0 again whatever the outcome.
TEST_F(PageEditCompletionTest, CompanyDataDownloadTable)
{
    const QByteArray companyXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cegadatok><nev>Minta Kft.</nev></cegadatok>\n";
    struct Row
    {
        QString number;
        bool fetchSucceeds;
        bool writesFile;
        QByteArray content;
        bool fetched; // the fetcher was asked
        bool filled;
    };
    // The fourth and fifth numbers are ten characters long, so a length check alone would let them
    // through; the fifth would also lead out of the folder as a path. The sixth row writes a good
    // file but reports failure, so the request's result must count and not just the file's
    // presence.
    const std::vector<Row> rows = {
        {QStringLiteral("0109123456"), true, true, companyXml, true, true},
        {QStringLiteral("010912345"), true, true, companyXml, false, false},   // 9 characters
        {QStringLiteral("01091234567"), true, true, companyXml, false, false}, // 11
        {QStringLiteral("01-0912345"), true, true, companyXml, false, false},  // not all digits
        {QStringLiteral("..\\..\\x/ab"), true, true, companyXml, false, false},
        {QStringLiteral("0109123456"), false, true, companyXml, true, false},  // the request failed
        {QStringLiteral("0109123456"), true, false, companyXml, true, false},  // no file afterwards
        {QStringLiteral("0109123456"), true, true, "<nem xml", true, false},   // unparsable
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.number.toStdString());
        // Several rows share this number and so the file name. A file left by an earlier row would
        // make the row that writes none look like a success.
        QFile::remove(QDir(m_dir.path()).filePath(QStringLiteral("0109123456.xml")));
        m_doc.fills.clear();
        int asked = 0;
        CKvrEditorDoc::SetCompanyDataFetcher([&](const QString& number, const QString& path) {
            ++asked;
            EXPECT_EQ(path, QDir(m_dir.path()).filePath(number + QStringLiteral(".xml")));
            if (row.writesFile) {
                // The file is closed at the end of this block, so its content is on disk before
                // the fetcher returns.
                QFile f(path);
                EXPECT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(row.content);
            }
            return row.fetchSucceeds;
        });
        EXPECT_EQ(m_doc.DownloadCompanyData(row.number), row.filled);
        EXPECT_EQ(asked, row.fetched ? 1 : 0);
        ASSERT_EQ(m_doc.fills.size(), row.filled ? 1u : 0u);
        if (row.filled) {
            EXPECT_EQ(m_doc.fills[0], 60);
            // The list of states is not cleared between rows, unlike the fills, so the newest
            // entry is the one to read.
            EXPECT_EQ(m_doc.statesDuringFill.back(), 2);
            EXPECT_EQ(m_doc.filledRootName, QStringLiteral("cegadatok"));
        }
        EXPECT_EQ(m_doc.m_nCompanyDataState, 0);
    }
    // A throwing fill still restores the state.
    m_doc.throwInFill = true;
    // Must deliver a well-formed file, or the call would end before the fill that throws. Opening
    // for writing truncates what the last row left under this name.
    CKvrEditorDoc::SetCompanyDataFetcher([&](const QString&, const QString& path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(companyXml) > 0;
    });
    // The exception reaches the caller, and the state is reset on the way out.
    EXPECT_THROW(m_doc.DownloadCompanyData(QStringLiteral("0109123456")), std::runtime_error);
    EXPECT_EQ(m_doc.m_nCompanyDataState, 0);
    // No fetcher or no folder: nothing.
    m_doc.throwInFill = false;
    // The folder is still set, so the refusal comes from the empty fetcher alone.
    CKvrEditorDoc::SetCompanyDataFetcher({});
    EXPECT_FALSE(m_doc.DownloadCompanyData(QStringLiteral("0109123456")));
}

TEST_F(PageEditCompletionTest, ThePageWindowEndsItsEditsThroughTheDocument)
{
    // A second page gives ChangePage somewhere to go.
    auto* second = new CDocPageSettings(1, &m_doc, m_doc.NewBackgrounds());
    second->m_nPageId = 8;
    m_doc.AddDocumentPage(second);
    CVyxCtrlDate* date = AddDate(1000);
    m_doc.m_strVersion = QStringLiteral("4.5.0");
    CKvrEditorView view(&m_doc);
    view.resize(800, 600);
    view.show();
    view.OnInitialUpdate();
    QCoreApplication::processEvents();
    CKvrEditorPageDlg& window = *view.PageWindow();
    // The test never sets the window itself; the view's start has registered it with the document.
    EXPECT_EQ(m_doc.GetFirstPageWindow(), &window);
    // Drops what opening the view may have recorded, so that the checks below see the buttons of
    // EndEdit and ChangePage alone.
    m_doc.buttons.clear();

    // A date refusing to close keeps the page: the page change is refused.
    date->m_pEditor = &m_editorStandIn;
    m_doc.refuseDates = true;
    EXPECT_FALSE(window.EndEdit(false));
    EXPECT_FALSE(window.ChangePage(1, false, false));
    EXPECT_TRUE(m_doc.buttons.empty());
    // Once it closes, the page's button is brought up to date and the page changes.
    m_doc.refuseDates = false;
    // Succeeds although the date still holds its editor: the recording document just answers true
    // and closes nothing, which is why the pointer is cleared by hand before the page change.
    EXPECT_TRUE(window.EndEdit(false));
    ASSERT_FALSE(m_doc.buttons.empty());
    EXPECT_EQ(m_doc.buttons.back().commandId, 0x4000 + 7);
    date->m_pEditor = nullptr;
    EXPECT_TRUE(window.ChangePage(1, false, false));
    // Neither the refused change nor the completed one may leave the window's paint lock held.
    EXPECT_FALSE(window.PaintLock().IsLocked(&window));
}

} // namespace
