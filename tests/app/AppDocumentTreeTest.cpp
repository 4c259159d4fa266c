// The application object's entity set and translating tree.

#include "app/CKvrEditorApp.h"

#include "core/XMLTree.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using testsupport::CTempFolder;

namespace {

struct CAppTreeRootDeleter
{
    void operator()(XMLNode* n) const { delete n; }
};

} // namespace

// A multi-line value written through the application's tree keeps its line breaks through save
// and load; the shared tree beside it translates nothing.
TEST(AppDocumentTree, LineBreaksSurviveSaveAndLoad)
{
    CTempFolder folder;
    platform::CProfileStore profile{folder.Path(u"profile.ini"_s)};
    EXPECT_EQ(XMLTree::ApplicationTree(), nullptr);
    {
        CKvrEditorApp app{profile};
        XMLTree* tree = XMLTree::ApplicationTree();
        ASSERT_EQ(tree, &app.DocumentTree());
        EXPECT_TRUE(tree->Translates());
        EXPECT_NE(tree, &XMLTree::Shared());
        EXPECT_FALSE(XMLTree::Shared().Translates());

        const QString value = u"első sor\r\nmásodik <sor> & 'idézet'\nharmadik"_s;
        std::unique_ptr<XMLNode, CAppTreeRootDeleter> root(tree->CreateNode(u"dokumentum"_s));
        XMLNode* field = tree->EnsurePath(root.get(), u"mezo"_s);
        ASSERT_EQ(tree->SetText(field, value), 0);
        ASSERT_EQ(tree->SetAttribute(field, u"megjegyzes", value), 0);
        QString text;
        ASSERT_EQ(tree->GetText(field, text), 0);
        EXPECT_EQ(text, value);

        const QString path = folder.Path(u"doc.xml"_s);
        ASSERT_EQ(tree->SaveFile(root.get(), path), 0);
        XMLNode* loaded = nullptr;
        ASSERT_EQ(tree->LoadFile(path, loaded), 0);
        std::unique_ptr<XMLNode, CAppTreeRootDeleter> loadedOwner(loaded);
        EXPECT_EQ(tree->GetText(loaded, text, u"mezo"), 0);
        EXPECT_EQ(text, value);
        EXPECT_EQ(tree->GetAttribute(loaded, u"megjegyzes", text, u"mezo"), 0);
        EXPECT_EQ(text, value);

        // The file holds the references, not raw line breaks inside the value.
        const QByteArray bytes = testsupport::ReadAll(path);
        EXPECT_TRUE(bytes.contains("első sor&cr;&lf;második &lt;sor&gt;")) << bytes.toStdString();
        // The shared tree reads the same file with the references as they stand.
        XMLNode* raw = nullptr;
        ASSERT_EQ(XMLTree::Shared().LoadFile(path, raw), 0);
        std::unique_ptr<XMLNode, CAppTreeRootDeleter> rawOwner(raw);
        EXPECT_EQ(XMLTree::Shared().GetText(raw, text, u"mezo"), 0);
        EXPECT_TRUE(text.startsWith(u"első sor&cr;&lf;"_s)) << text.toStdString();
    }
    EXPECT_EQ(XMLTree::ApplicationTree(), nullptr);
}
