#pragma once

#include "blockdocs/Block.h"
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

} // namespace blocktest
