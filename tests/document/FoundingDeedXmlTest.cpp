// The founding deed of a stored form document as a filing-XML tree (core's LoadFoundingDeedXml
// through the form library's opener): the deed's values, other forms and broken files refused,
// the document never left behind.

#include "controls/VyxCtrlEdit.h"
#include "core/FoundingDeedXml.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "platform/HeadlessAppServices.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives a test a temporary directory, headless application services and the registered deed
// opener. The services, the opener and designer mode are program-wide state, so TearDown has to
// put them back or tests that run later in the same process would see them.
class FoundingDeedXmlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_bDesignerMode = false;
        // The call hands back the services that were installed before, and TearDown needs them. It
        // stands before the ASSERT below because a failed ASSERT ends SetUp but TearDown still
        // runs.
        m_previous = platform::SetAppServices(&m_services);
        ASSERT_TRUE(m_dir.isValid());
        CKvrEditorDoc::InstallFoundingDeedOpener();
    }
    void TearDown() override
    {
        SetFoundingDeedXmlOpener(nullptr);
        g_bDesignerMode = false;
        platform::SetAppServices(m_previous);
    }
    // A stored document of the form type with one page of the deed's general data holding the
    // company's short name.
    QString StoredDocument(const QString& name, int formType, const QString& businessType, const QString& shortName)
    {
        // Designer mode is on while the template is built and saved, then off again before the
        // template is opened for filling. The page look-ups of the document depend on this flag.
        g_bDesignerMode = true;
        auto tpl = std::make_unique<CKvrEditorDoc>();
        tpl->m_eFormDocType = formType;
        tpl->m_strBusinessType = businessType;
        tpl->m_strVersion = QStringLiteral("4.5.0");
        auto record = std::make_unique<PageBackgrounds>();
        // The page keeps a bare pointer to the record, whose ownership passes to the document in
        // AddDesignerPage. Moving the unique_ptr does not move the record, so the pointer stays
        // good.
        auto* page = new CDocPageSettings(0, tpl.get(), record.get());
        page->m_strPageName = QStringLiteral("Általános adatok");
        page->m_strGroupType = QStringLiteral("ÁltalánosAdatok");
        auto* edit = new CVyxCtrlEdit(nullptr, page, 1000, 0);
        edit->m_strXmlName = QStringLiteral("CégRövidNeve");
        page->AddControl(edit);
        tpl->AddDesignerPage(page, std::move(record));
        // The prefix keeps the template apart from the filled document, which is saved under the
        // plain name in the same directory.
        const QString templatePath = m_dir.filePath(QStringLiteral("minta-") + name);
        EXPECT_TRUE(tpl->OnSaveDocument(templatePath)) << qPrintable(tpl->m_strLastError);
        g_bDesignerMode = false;

        // A second document object opens the saved template, so the value goes into a document
        // page made from the file and not into the designer page above.
        auto doc = std::make_unique<CKvrEditorDoc>();
        EXPECT_TRUE(doc->OpenDocument(templatePath, false)) << qPrintable(doc->m_strLastError);
        EXPECT_EQ(doc->m_DocumentPages.size(), 1u);
        // EXPECT does not stop the function, and ASSERT cannot be used in one that returns a
        // value, so an empty page list must be kept from being indexed here.
        if (!doc->m_DocumentPages.empty())
            doc->m_DocumentPages[0]->m_Controls[0]->SetValue(shortName);
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(doc->OnSaveDocument(path)) << qPrintable(doc->m_strLastError);
        return path;
    }

    // The directory and the files in it are removed when the fixture is destroyed, so stored paths
    // are good only within one test.
    QTemporaryDir m_dir;
    platform::CHeadlessAppServices m_services;
    platform::IAppServices* m_previous = nullptr;
};

} // namespace

TEST_F(FoundingDeedXmlTest, AStoredDeedGivesItsTreeAndOtherFilesGiveNothing)
{
    const QString deed = StoredDocument(QStringLiteral("okirat.vyx"), kFormFoundingDeed, QStringLiteral("1"),
                                        QStringLiteral("Alfa Kft."));
    // A marker word is set before the loads, so the later comparisons show whether building a tree
    // left this global changed.
    g_strXmlTrue = QStringLiteral("igen");
    XMLNode* root = LoadFoundingDeedXml(deed, 12345);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->parent, nullptr);
    EXPECT_EQ(root->GetName(), QStringLiteral("lo:LétesítőOkirat"));
    // A deed has at least the filler block, at index 0, and a deed body after it. The build with
    // the filler block alone is refused further down.
    ASSERT_GE(root->GetChildCount(), 2);
    EXPECT_EQ(root->GetChild(0)->GetName(), QStringLiteral("NyomtatványkitöltőAdatok"));
    QString name;
    // The path starts below the root, so the root's own name is not part of it. Business type "1"
    // gives the body named in its first step.
    XMLTree::Shared().GetPathText(root, name, u"KftTársaságiSzerződés/ÁltalánosAdatok/CégRövidNeve");
    EXPECT_EQ(name, QStringLiteral("Alfa Kft."));
    // The tree outlives the closed document; the program-wide words are as before.
    EXPECT_EQ(g_strXmlTrue, QStringLiteral("igen"));
    // The returned tree belongs to the caller, which is why each successful load here is paired
    // with a delete.
    delete root;

    // The program's builder (the filing-XML builder of the form) gives the same deed.
    CKvrEditorDoc::SetFoundingDeedBuilder([](CKvrEditorDoc& doc) {
        doc.LoadNodeStruct();
        return doc.MakingXmlDocument(false);
    });
    root = LoadFoundingDeedXml(deed);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName(), QStringLiteral("lo:LétesítőOkirat"));
    name.clear();
    XMLTree::Shared().GetPathText(root, name, u"KftTársaságiSzerződés/ÁltalánosAdatok/CégRövidNeve");
    EXPECT_EQ(name, QStringLiteral("Alfa Kft."));
    EXPECT_EQ(g_strXmlTrue, QStringLiteral("igen"));
    delete root;
    // Null takes the custom builder away, so the refusals below are checked without it.
    CKvrEditorDoc::SetFoundingDeedBuilder(nullptr);

    const QString change = StoredDocument(QStringLiteral("valtozas.vyx"), kFormChangeRegistration, QStringLiteral("09"),
                                          QStringLiteral("Béta Kft."));
    const QString unknownBody = StoredDocument(QStringLiteral("ismeretlen.vyx"), kFormFoundingDeed, QStringLiteral("x"),
                                               QStringLiteral("Gamma Kft."));
    const QString garbage = m_dir.filePath(QStringLiteral("szemet.vyx"));
    {
        // The inner block closes the file before the loader reads it, so the bytes are on disk by
        // then.
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The content starts with the ZIP signature but no archive follows, so a check of the
        // first bytes alone would not refuse it.
        file.write("PK\x03\x04 not a container");
    }
    // In order: another form type, a deed with an unknown business type, a broken container, a
    // path with no file, and an empty path.
    for (const QString& path : {change, unknownBody, garbage, m_dir.filePath(QStringLiteral("nincs.vyx")), QString()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(LoadFoundingDeedXml(path), nullptr);
    }
    // A build that gives only the filler block (no deed body) is no founding deed.
    CKvrEditorDoc::SetFoundingDeedBuilder([](CKvrEditorDoc& doc) {
        XMLNode* only = doc.Xml().CreateNode(QStringLiteral("lo:LétesítőOkirat"));
        only->AppendChild(doc.Xml().CreateNode(QStringLiteral("NyomtatványkitöltőAdatok")));
        return only;
    });
    // This is the same file that loaded above, so the null comes from the builder's result and not
    // from the document.
    EXPECT_EQ(LoadFoundingDeedXml(deed), nullptr);
    CKvrEditorDoc::SetFoundingDeedBuilder(nullptr);
    // Without the form library's opener nothing is opened.
    SetFoundingDeedXmlOpener(nullptr);
    EXPECT_EQ(LoadFoundingDeedXml(deed), nullptr);
}
