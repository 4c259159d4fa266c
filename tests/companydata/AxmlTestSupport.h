#pragma once
// Helpers of the "a:" reader tests: entry elements written as text and parsed by the program's
// XML tree, and reading one entry into a section of a fresh request.

#include "companydata/cgNyomtatvany.h"
#include "companydata/cgReadAxml.h"
#include "core/XMLTree.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>

namespace axmltest {

struct NodeDeleter
{
    void operator()(XMLNode* node) const { delete node; }
};
using NodePtr = std::unique_ptr<XMLNode, NodeDeleter>;

// The parsed document element; null (and a test failure) when the text does not parse.
inline NodePtr Parse(const QString& xml)
{
    XMLNode* root = nullptr;
    EXPECT_EQ(XMLTree::Shared().Parse(xml, root), 0) << xml.toStdString();
    return NodePtr(root);
}

// "<name>text</name>".
inline QString El(const QString& name, const QString& text)
{
    return QStringLiteral("<") + name + QStringLiteral(">") + text + QStringLiteral("</") + name + QStringLiteral(">");
}

// "<name i:nil=\"true\"/>".
inline QString Nil(const QString& name)
{
    return QStringLiteral("<") + name + QStringLiteral(" i:nil=\"true\"/>");
}

// One entry element holding the given children.
inline NodePtr Entry(const QString& children)
{
    return Parse(QStringLiteral("<a:Elem>") + children + QStringLiteral("</a:Elem>"));
}

// A section element whose entries each hold the given children.
inline NodePtr Section(std::initializer_list<QString> entries)
{
    QString xml = QStringLiteral("<a:Rovat>");
    for (const QString& entry : entries)
        xml += QStringLiteral("<a:Elem>") + entry + QStringLiteral("</a:Elem>");
    xml += QStringLiteral("</a:Rovat>");
    return Parse(xml);
}

// A fresh request with its 70 sections.
struct Fixture
{
    tamrel::cgNyomtatvany root;

    tamrel::cgRovat& Rovat(const QString& number)
    {
        tamrel::cgRovat* rovat = root.request.FindRovat(number);
        EXPECT_NE(rovat, nullptr) << number.toStdString();
        return *rovat;
    }

    // Reads one entry into the numbered section and returns the subsection it became.
    template <class A>
    A& ReadOne(const QString& number, const QString& children)
    {
        tamrel::cgRovat& rovat = Rovat(number);
        const size_t before = rovat.alrovats.size();
        NodePtr section = Section({children});
        EXPECT_TRUE(tamrel::ReadCompanyDataXml(rovat, section.get()));
        EXPECT_EQ(rovat.alrovats.size(), before + 1);
        return dynamic_cast<A&>(*rovat.alrovats.back());
    }
};

} // namespace axmltest
