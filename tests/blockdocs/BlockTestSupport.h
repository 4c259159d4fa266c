#pragma once

#include "blockdocs/Block.h"
#include "blockdocs/BlockTreeDoc.h"
#include "core/XMLTree.h"
#include "tests/support/TestSupport.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace blocktest {

struct XmlNodeDeleter
{
    void operator()(XMLNode* node) const { delete node; }
};
using XmlPtr = std::unique_ptr<XMLNode, XmlNodeDeleter>;

// Parses with the block documents' translating tree; fails the test on malformed text.
inline XmlPtr ParseBlockXml(const QString& text)
{
    XMLNode* root = nullptr;
    EXPECT_EQ(BlockXmlTree().Parse(text, root), 0) << text.toStdString();
    return XmlPtr(root);
}

// Writes on one line with the translating tree.
inline QString WriteBlockXml(const XMLNode* node)
{
    QString text;
    BlockXmlTree().ToString(node, text, {}, {}, -1);
    text.remove(u'\r');
    text.remove(u'\n');
    return text;
}

// The page tests' rich text: a document in the templates' font, a block's closing marker, a field
// with its hidden, protected opening and closing.
inline QString PageRtf(const QString& body)
{
    return QStringLiteral(R"({\rtf1\ansi\ansicpg1250\deff0{\fonttbl{\f0 Times New Roman;}}\f0\fs24 )") + body +
           QStringLiteral("}");
}

inline QString BlockMarker(int id)
{
    return QString::asprintf("{\\v\\protect @B%04x~}", unsigned(id));
}

inline QString FieldRtf(int block, int control, const QString& text)
{
    return QString::asprintf("{\\v\\protect @C%04x%04x[}", unsigned(block), unsigned(control)) + text +
           QStringLiteral("{\\v\\protect ]C~}");
}

// Text put into an XML element as it stands.
inline QString EscapeXml(QString text)
{
    return text.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;"));
}

// A document host that does nothing; tests override what they watch.
class QuietDocHost : public IBlockDocHost
{
public:
    bool SaveModified() override { return true; }
    void ResetCreationTime() override {}
    void SaveFocus() override {}
    void RestoreFocus() override {}
    void RefreshControls(CDataBlock*) override {}
    void CommonAddDeleteBlock(int) override {}
    bool RebuildPages() override { return false; }
    void RemoveAllMembers() override {}
    void SetFrameCaption(const QString&) override {}
    void ShowPageNumber(bool) override {}
    bool IsInPrintPreview() const override { return false; }
};

} // namespace blocktest
