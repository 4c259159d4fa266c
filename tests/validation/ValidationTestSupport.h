#pragma once
// Stubs of the checker's faces (form document, list control, report dialog) and small helpers
// shared by the validation tests.

#include "validation/CXmlChecker.h"

#include "core/XMLTree.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <memory>

namespace validationtest {

// A form document with a tree of its own; the node under test is parsed into root.
class CStubDocument : public IFormDocument
{
public:
    explicit CStubDocument(int kind = 8) : m_kind(kind) {}
    ~CStubDocument() override { m_tree.DeleteNode(root); }

    int FormDocType() const override { return m_kind; }
    QString Version() const override { return m_version; }
    QString OrigVersion() const override { return m_origVersion; }
    QString LocalSchemaPath() const override { return m_schemaPath; }
    XMLTree& XmlTree() override { return m_tree; }

    // Parses the text into root; fails the test when it does not parse.
    XMLNode* Load(const QString& xml)
    {
        m_tree.DeleteNode(root);
        EXPECT_EQ(m_tree.Parse(xml, root), 0) << xml.toStdString();
        return root;
    }

    int m_kind;
    QString m_version;
    QString m_origVersion;
    QString m_schemaPath;
    XMLTree m_tree;
    XMLNode* root = nullptr;
};

// Records what the checker does to the list.
class CStubList : public ICheckListControl
{
public:
    void DeleteAllItems() override
    {
        rows.clear();
        ++cleared;
    }
    void AppendRow(const CCheckListRow& row) override { rows.append(row); }
    void Redraw() override { ++redrawn; }
    int GetItemCount() const override { return int(rows.size()); }
    bool DeleteItem(int index) override
    {
        if (index < 0 || index >= rows.size())
            return false;
        rows.removeAt(index);
        return true;
    }

    QList<CCheckListRow> rows;
    int cleared = 0;
    int redrawn = 0;
};

// The report dialog: its own handler, the XML it was given and its content list.
class CStubReport : public ITestReportDlg
{
public:
    SAX2XMLHandler& Handler() override { return handler; }
    void SetXml(const QString& text) override
    {
        xml = text;
        handler.resetErrors();
    }
    void ShowFirstError() override { shownLine = handler.m_nFirstErrorLine; ++shown; }
    ICheckListControl* ContentList() override { return &list; }

    SAX2XMLHandler handler;
    CStubList list;
    QString xml;
    int shownLine = -2;
    int shown = 0;
};

// A checker of its own per test, initialised and terminated around it; ShowWarning on unless
// the test switches it.
class CheckerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_checker.Init());
        CXmlChecker::SetShowWarningProvider({});
        XsdImport::SetSchemaFolder(m_folder.Path(QStringLiteral("xsd")));
    }
    void TearDown() override
    {
        m_checker.Terminate();
        CXmlChecker::SetShowWarningProvider({});
        XsdImport::SetSchemaFolder({});
    }

    CXmlChecker m_checker;
    testsupport::CTempFolder m_folder;
};

} // namespace validationtest
