// Copying control values between pages: the CopyControl paths (named and relative pages, form
// types, bad paths), chains through the targets' own paths, cycles, the origin never
// overwritten, and values along a chain of supplement pages.

#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlTypes.h"
#include "document/FormDocTypes.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace {

struct CopyPageSpec
{
    QString pageName;
    int supplement = 0;
};

// A document with one document page per row of the list, each holding an Edit "A" and an Edit "B".
class CopyControlsTest : public ::testing::Test
{
protected:
    void SetUp() override { g_bDesignerMode = false; }

    void Build(const std::vector<CopyPageSpec>& specs)
    {
        for (size_t i = 0; i < specs.size(); ++i) {
            auto* page = new CDocPageSettings(int(i), &m_doc, m_doc.NewBackgrounds());
            page->m_strPageName = specs[i].pageName;
            page->m_nSupplementType = specs[i].supplement;
            page->m_nPageId = std::uint16_t(i + 1);
            m_doc.AddDocumentPage(page);
            for (const char* name : {"A", "B"}) {
                auto* edit = new CVyxCtrlEdit(nullptr, page, std::uint16_t(page->GetControlCount() + 1000), -1);
                edit->SetName(QString::fromLatin1(name));
                page->AddControl(edit);
            }
        }
    }
    CVyxCtrl* Ctrl(int page, const char* name) const
    {
        return m_doc.m_DocumentPages[size_t(page)]->FindControlByName(QString::fromLatin1(name));
    }
    QString Value(int page, const char* name) const { return Ctrl(page, name)->GetFullValue(); }
    // Types the value into the control and ends the edit's copy.
    void Edit(int page, const char* name, const QString& value)
    {
        ASSERT_TRUE(Ctrl(page, name)->SetFullValue(value));
        m_doc.ApplyCopyControl(Ctrl(page, name), page, nullptr);
    }

    CKvrEditorDoc m_doc;
};

TEST_F(CopyControlsTest, PathsTable)
{
    struct Row
    {
        QString path;
        int expectPage; // the page whose "A" receives the value; -1 = nothing anywhere
    };
    const QString ownType = GetFormDocTypeName(kFormChangeRegistration);
    ASSERT_FALSE(ownType.isEmpty());
    const QString otherType = GetFormDocTypeName(kFormNameReservation);
    const std::vector<Row> rows = {
        {QStringLiteral("\\Pótlap\\A"), 2},          // first page of that name from the current one on
        {ownType + QStringLiteral("\\Pótlap\\A"), 2}, // own form type
        {otherType + QStringLiteral("\\Pótlap\\A"), -1},
        {QStringLiteral("\\%PAGE%+1\\A"), 2},
        {QStringLiteral("\\%PAGE% - 1 \\A"), 0},       // spaces ignored
        {QStringLiteral("\\ %PAGE%-1\\A"), -1},        // a page name, not a relative page
        {QStringLiteral("\\%PAGE%+2\\A"), 3},
        {QStringLiteral("\\%PAGE%+0\\A"), -1},
        {QStringLiteral("\\%PAGE%+1x\\A"), -1},
        {QStringLiteral("\\%PAGE%\\A"), -1},
        {QStringLiteral("\\%PAGE%-99\\A"), -1},       // outside the document
        {QStringLiteral("\\%PAGE%+99999999999\\A"), -1},
        {QStringLiteral("\\%PAGE%+2"), -1},          // two parts
        {QStringLiteral("\\"), -1},
        {QString(), -1},
        {QStringLiteral("\\Nincs\\A"), -1},          // no such page
        {QStringLiteral("\\Pótlap\\Nincs"), -1},     // no such control
        {QStringLiteral("\\Alap\\A"), 0},            // named page found cyclically
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        CKvrEditorDoc& doc = m_doc;
        doc.m_eFormDocType = kFormChangeRegistration;
        if (doc.m_DocumentPages.empty())
            Build({{QStringLiteral("Alap")}, {QStringLiteral("Közép")}, {QStringLiteral("Pótlap")}, {QStringLiteral("Pótlap")}});
        for (int p = 0; p < 4; ++p) {
            Ctrl(p, "A")->SetFullValue(QString());
            Ctrl(p, "A")->m_strCopyControl.clear();
            doc.m_DocumentPages[size_t(p)]->m_bModified = false;
        }
        Ctrl(1, "A")->m_strCopyControl = row.path;
        Edit(1, "A", QStringLiteral("Kiss Anna"));
        for (int p = 0; p < 4; ++p) {
            if (p == 1)
                continue;
            EXPECT_EQ(Value(p, "A"), p == row.expectPage ? QStringLiteral("Kiss Anna") : QString()) << "page " << p;
            EXPECT_EQ(doc.m_DocumentPages[size_t(p)]->m_bModified, p == row.expectPage) << "page " << p;
        }
        EXPECT_EQ(Value(1, "A"), QStringLiteral("Kiss Anna"));
    }
}

TEST_F(CopyControlsTest, ChainsFollowTheTargetsPathsAndStopAtCyclesAndTheOrigin)
{
    Build({{QStringLiteral("P0")}, {QStringLiteral("P1")}, {QStringLiteral("P2")}, {QStringLiteral("P3")}});
    // 0 → 1 → 2 → 3 → 2: a cycle that does not pass through the origin.
    Ctrl(0, "A")->m_strCopyControl = QStringLiteral("\\P1\\A");
    Ctrl(1, "A")->m_strCopyControl = QStringLiteral("\\%PAGE%+1\\A");
    Ctrl(2, "A")->m_strCopyControl = QStringLiteral("\\P3\\A");
    Ctrl(3, "A")->m_strCopyControl = QStringLiteral("\\%PAGE%-1\\A");
    Edit(0, "A", QStringLiteral("1051 Budapest"));
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(Value(p, "A"), QStringLiteral("1051 Budapest")) << "page " << p;

    // A chain leading back to the origin: the origin keeps its own value.
    Ctrl(3, "A")->m_strCopyControl = QStringLiteral("\\P0\\A");
    ASSERT_TRUE(Ctrl(1, "A")->SetFullValue(QStringLiteral("régi")));
    Edit(2, "A", QStringLiteral("új"));
    EXPECT_EQ(Value(3, "A"), QStringLiteral("új"));
    EXPECT_EQ(Value(0, "A"), QStringLiteral("új"));
    EXPECT_EQ(Value(1, "A"), QStringLiteral("új"));
    // The edited control itself was never written by the walk (its path led back to it).
    Ctrl(1, "A")->m_strCopyControl = QStringLiteral("\\P2\\A");
    Ctrl(2, "A")->m_strCopyControl = QStringLiteral("\\P1\\A");
    Ctrl(0, "A")->m_strCopyControl.clear();
    ASSERT_TRUE(Ctrl(2, "A")->SetFullValue(QStringLiteral("marad")));
    ASSERT_TRUE(Ctrl(1, "A")->SetFullValue(QStringLiteral("eredeti")));
    m_doc.ApplyCopyControl(Ctrl(1, "A"), 1, nullptr);
    EXPECT_EQ(Value(2, "A"), QStringLiteral("eredeti"));
    EXPECT_EQ(Value(1, "A"), QStringLiteral("eredeti"));

    // A self-reference copies nothing and ends.
    Ctrl(0, "B")->m_strCopyControl = QStringLiteral("\\P0\\B");
    Edit(0, "B", QStringLiteral("x"));
    EXPECT_EQ(Value(0, "B"), QStringLiteral("x"));
}

TEST_F(CopyControlsTest, NamedPagesCopyOnlyBetweenControlsOfTheOriginsTypeAndCopyHeaders)
{
    Build({{QStringLiteral("Alap")}, {QStringLiteral("Pótlap")}, {QStringLiteral("Más")}, {QStringLiteral("Más")}});
    // A combo named "C" on page 1: another type than the Edit origin.
    auto* combo = new CVyxCtrlCombo(nullptr, m_doc.m_DocumentPages[1], 2000, -1);
    combo->SetName(QStringLiteral("C"));
    m_doc.m_DocumentPages[1]->AddControl(combo);
    Ctrl(0, "A")->m_strCopyControl = QStringLiteral("\\Pótlap\\C");
    Edit(0, "A", QStringLiteral("Cégnév"));
    EXPECT_FALSE(m_doc.m_DocumentPages[1]->m_bModified);
    // A relative page takes any type (the named form alone compares types).
    Ctrl(0, "A")->m_strCopyControl = QStringLiteral("\\%PAGE%+1\\C");
    Edit(0, "A", QStringLiteral("Cégnév"));
    EXPECT_TRUE(m_doc.m_DocumentPages[1]->m_bModified);

    // A target with CopyHeader set passes the value to its same-named controls on other pages.
    Ctrl(2, "B")->m_bCopyHeader = true;
    Ctrl(0, "B")->m_strCopyControl = QStringLiteral("\\Más\\B");
    Edit(0, "B", QStringLiteral("Kft."));
    EXPECT_EQ(Value(2, "B"), QStringLiteral("Kft."));
    EXPECT_EQ(Value(3, "B"), QStringLiteral("Kft."));
    EXPECT_EQ(Value(1, "B"), QStringLiteral("Kft."));
}

TEST_F(CopyControlsTest, SupplementChainsTakeTheValueUntilAPageDoesNotFit)
{
    Build({{QStringLiteral("Alap")}, {QStringLiteral("Pótlap"), 1}, {QStringLiteral("Pótlap"), 1},
           {QStringLiteral("Pótlap"), 1}, {QStringLiteral("Más"), 1}, {QStringLiteral("Pótlap"), 1}});
    Ctrl(0, "A")->m_strCopyControl = QStringLiteral("\\Pótlap\\A");
    Edit(0, "A", QStringLiteral("Cégnév Kft."));
    for (int p : {1, 2, 3})
        EXPECT_EQ(Value(p, "A"), QStringLiteral("Cégnév Kft.")) << "page " << p;
    EXPECT_TRUE(Value(4, "A").isEmpty());
    EXPECT_TRUE(Value(5, "A").isEmpty()); // after the page of another name

    // A chain starting on a page of another kind or name sets nothing.
    const QStringList parts = {QString(), QStringLiteral("Pótlap"), QStringLiteral("B")};
    m_doc.SetValueOnPageChain(parts, 0, QStringLiteral("x"), kVyxEdit);
    m_doc.SetValueOnPageChain(parts, 4, QStringLiteral("x"), kVyxEdit);
    for (int p = 0; p < 6; ++p)
        EXPECT_TRUE(Value(p, "B").isEmpty()) << "page " << p;
    // Another control type sets nothing; the chain wraps round the end of the pages.
    m_doc.SetValueOnPageChain(parts, 5, QStringLiteral("y"), kVyxCombo);
    EXPECT_TRUE(Value(5, "B").isEmpty());
    m_doc.SetValueOnPageChain(parts, 5, QStringLiteral("y"), kVyxEdit);
    EXPECT_EQ(Value(5, "B"), QStringLiteral("y"));
    EXPECT_TRUE(Value(0, "B").isEmpty());
    // Start indexes outside the pages do nothing; two parts are an invalid argument.
    m_doc.SetValueOnPageChain(parts, -1, QStringLiteral("z"), kVyxEdit);
    m_doc.SetValueOnPageChain(parts, 6, QStringLiteral("z"), kVyxEdit);
    EXPECT_THROW(m_doc.SetValueOnPageChain({QString(), QStringLiteral("Pótlap")}, 1, QStringLiteral("z"), kVyxEdit),
                 std::invalid_argument);
}

} // namespace
