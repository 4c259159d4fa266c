#pragma once
// The request mapper tests: a company form's contract template with every block the standard
// sections name, the small requests of each form and kind, and the mappers by form.

#include "MappingTestSupport.h"

#include "blockdocs/CegbejegyzesXml.h"
#include "blockdocs/ValtozasbejegyzesXml.h"

namespace requesttest {

using blocktest::XmlPtr;

inline QString TemplateBlockName(const XMLNode* block)
{
    QString name;
    XMLTree::Shared().GetPathText(block, name, u"Settings/Name");
    return name;
}

inline XMLNode* ChildBlocks(XMLNode* block)
{
    for (int i = 0; i < block->GetChildCount(); ++i)
        if (block->GetChild(i)->GetName() == u"Blocks")
            return block->GetChild(i);
    return nullptr;
}

// Adds to the block the child blocks of the other that it lacks by name (recursively); a member
// list the form does not have is not added.
inline void MergeBlocks(XMLNode* into, XMLNode* from)
{
    XMLNode* fromBlocks = ChildBlocks(from);
    if (!fromBlocks)
        return;
    XMLNode* intoBlocks = ChildBlocks(into);
    if (!intoBlocks)
        intoBlocks = into->AppendChild(XMLTree::Shared().CreateNode(QStringLiteral("Blocks")));
    for (int i = 0; i < fromBlocks->GetChildCount(); ++i) {
        XMLNode* block = fromBlocks->GetChild(i);
        const QString name = TemplateBlockName(block);
        XMLNode* same = nullptr;
        for (int k = 0; k < intoBlocks->GetChildCount() && !same; ++k)
            if (TemplateBlockName(intoBlocks->GetChild(k)) == name)
                same = intoBlocks->GetChild(k);
        if (same)
            MergeBlocks(same, block);
        else if (name != u"Tagok")
            intoBlocks->AppendChild(block->Clone());
    }
}

// Removes every block of the name.
inline void DropBlocks(XMLNode* node, const QString& name)
{
    for (int i = node->GetChildCount() - 1; i >= 0; --i) {
        XMLNode* child = node->GetChild(i);
        if (child->GetName() == u"Block" && TemplateBlockName(child) == name)
            node->DeleteChild(i);
        else
            DropBlocks(child, name);
    }
}

inline void NumberBlocks(XMLNode* node, int& next)
{
    if (node->GetName() == u"Block")
        BlockXmlTree().SetAttributeInt(node, u"ID", next++);
    for (int i = 0; i < node->GetChildCount(); ++i)
        NumberBlocks(node->GetChild(i), next);
}

// The form's fixture template (forms/<form>.xml) with the standard blocks of the mapping
// template added, without the blocks named in drop; block ids numbered anew.
inline QString FormTemplate(const QString& form, const QStringList& drop = {})
{
    XmlPtr general = blocktest::ParseBlockXml(mappingtest::ReadFixture(QStringLiteral("blockdocs/mapping/template_copies.xml")));
    // The Kft's is the one whose lists take copies.
    const QString fixture = form == u"kft" ? QStringLiteral("kft_copies") : form;
    XmlPtr result = blocktest::ParseBlockXml(mappingtest::ReadFixture(QStringLiteral("blockdocs/forms/%1.xml").arg(fixture)));
    MergeBlocks(result->GetChild(0), general->GetChild(0));
    for (const QString& name : drop)
        DropBlocks(result.get(), name);
    int next = 0;
    NumberBlocks(result.get(), next);
    return blocktest::WriteBlockXml(result.get());
}

inline XmlPtr Request(const QString& form, const QString& kind)
{
    return mappingtest::ParseRequest(mappingtest::ReadFixture(QStringLiteral("blockdocs/requests/%1_%2.xml").arg(form, kind)));
}

// The mapper of the form and kind ("ck", "vk"); formCode 0: the form's own.
inline std::unique_ptr<CSzerzodesmintaXml> MakeMapper(const QString& form, const QString& kind, CSzerzodesmintaDoc* doc,
                                                      int formCode = 0)
{
    const bool change = kind == u"vk";
    auto make = [&](auto* tag) -> std::unique_ptr<CSzerzodesmintaXml> {
        using T = std::remove_pointer_t<decltype(tag)>;
        return formCode ? std::make_unique<T>(doc, formCode) : std::make_unique<T>(doc);
    };
    if (form == u"bt")
        return change ? make((CBtValtozasbejegyzesXml*)nullptr) : make((CBtCegbejegyzesXml*)nullptr);
    if (form == u"ec")
        return change ? make((CEcValtozasbejegyzesXml*)nullptr) : make((CEcCegbejegyzesXml*)nullptr);
    if (form == u"kft")
        return change ? make((CKftValtozasbejegyzesXml*)nullptr) : make((CKftCegbejegyzesXml*)nullptr);
    if (form == u"kkt")
        return change ? make((CKktValtozasbejegyzesXml*)nullptr) : make((CKktCegbejegyzesXml*)nullptr);
    if (form == u"vi")
        return change ? make((CViValtozasbejegyzesXml*)nullptr) : make((CViCegbejegyzesXml*)nullptr);
    if (form == u"zrt")
        return change ? make((CZrtValtozasbejegyzesXml*)nullptr) : make((CZrtCegbejegyzesXml*)nullptr);
    ADD_FAILURE() << "no mapper for " << form.toStdString();
    return nullptr;
}

// "name attributes" of each element child.
inline QStringList Heads(const XMLNode* node)
{
    QStringList heads;
    for (int i = 0; node && i < node->GetChildCount(); ++i) {
        const XMLNode* child = node->GetChild(i);
        if (child->IsElement())
            heads << (child->GetAttributes().isEmpty() ? child->GetName() : child->GetName() + u' ' + child->GetAttributes());
    }
    return heads;
}

inline QStringList Names(const XMLNode* node)
{
    QStringList names;
    for (int i = 0; node && i < node->GetChildCount(); ++i)
        if (node->GetChild(i)->IsElement())
            names << node->GetChild(i)->GetName();
    return names;
}

inline const XMLNode* Child(const XMLNode* node, const QString& name)
{
    for (int i = 0; node && i < node->GetChildCount(); ++i)
        if (node->GetChild(i)->GetName() == name)
            return node->GetChild(i);
    return nullptr;
}

// The data blocks of the document as text.
inline QString DataText(const CSzerzodesmintaDoc& doc)
{
    XmlPtr data(doc.GetXMLFromData(nullptr));
    return blocktest::WriteBlockXml(data.get());
}

} // namespace requesttest
