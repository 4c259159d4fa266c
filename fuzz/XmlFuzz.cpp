// Feeds arbitrary bytes to the XML parser (as UTF-8 and as raw UTF-16), with and without a
// prefix filter and translation, checks its fast paths against its general ones, reads and sets
// attributes and serialises whatever came out. Every fifth input also goes through a file, so the
// piece-by-piece file reader (and the encoding its XML declaration names) is covered too, and
// its bytes read as UTF-8 are decoded both ways (straight into the parser and by the text reader).
// Some inputs also get the same edits on the trees of both paths, which must stay equal.

#include "core/CIOTextFile.h"
#include "core/XMLTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static XMLTree translating(nullptr, true, {QStringLiteral("br")});
    const XMLTree& tree = (data[0] & 1) ? translating : XMLTree::Shared();
    const QString prefix = (data[0] & 2) ? QStringLiteral("ns") : QString();
    const bool drop = data[0] & 4;
    const QString text = (data[0] & 8)
        ? QString(reinterpret_cast<const QChar*>(data + 1), qsizetype((size - 1) / 2))
        : QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    // The parser's fast paths against its general ones: the same result and the same tree.
    const auto layout = [&](XMLNode* node) {
        QString out;
        if (node)
            tree.ToString(node, out, prefix, {}, -1);
        return out;
    };
    XMLNode* general = nullptr;
    XMLTree::SetFastParsing(false);
    const int generalRc = tree.Parse(text, general, prefix, drop);
    XMLTree::SetFastParsing(true);
    XMLNode* root = nullptr;
    const int rc = tree.Parse(text, root, prefix, drop);
    if (rc != generalRc || layout(root) != layout(general))
        __builtin_trap();
    // The same edits on both trees give the same tree again: every element renamed, one with
    // several children losing its first, one with a single child given another (the fast paths'
    // shared names and packed child arrays change as the general paths' own ones do).
    const auto edit = [](XMLNode* top) {
        std::vector<XMLNode*> elements;
        if (top)
            elements.push_back(top);
        for (std::size_t at = 0; at < elements.size(); ++at)
            for (int i = 0; i < elements[at]->GetChildCount(); ++i)
                if (elements[at]->GetChild(i)->IsElement())
                    elements.push_back(elements[at]->GetChild(i));
        for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
            XMLNode* n = *it;
            n->MutableName().append(u'x');
            if (n->GetChildCount() > 1)
                n->DeleteChild(0);
            else if (n->GetChildCount() == 1)
                n->AddChild(XMLNodeData{QStringLiteral("e"), {}, true, false, false});
        }
    };
    if (data[0] & 32) {
        XMLNode* editedFast = root ? root->Clone() : nullptr;
        edit(root);
        edit(general);
        edit(editedFast);
        if (layout(root) != layout(general) || layout(editedFast) != layout(general))
            __builtin_trap();
        tree.DeleteNode(editedFast);
    }
    tree.DeleteNode(general);
    if (rc == 0) {
        QString out;
        tree.ToString(root, out, prefix, {}, (data[0] & 16) ? -1 : 0);
        XMLNode* again = nullptr;
        tree.Parse(out, again, prefix, drop);
        tree.DeleteNode(again);
        XMLNode* copy = root->Clone();
        // Attribute reads and writes on whatever attribute text came out.
        QString value;
        tree.GetAttribute(copy, u"id", value);
        tree.SetAttribute(copy, u"id", u"9");
        tree.SetAttribute(copy, u"a", value.left(32));
        tree.SetText(copy, text.left(256));
        tree.DeleteNode(copy);
    }
    tree.DeleteNode(root);

    if (data[0] % 5 == 0) {
        static const QString path = QDir::tempPath() + QStringLiteral("/quillon-fuzz-xml-%1.xml")
                                        .arg(QCoreApplication::applicationPid());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
            file.close();
            // UTF-8 bytes read and decoded straight into the parser against the text reader's
            // decoding, with the encoding told from the file (mark, declaration) and named.
            for (const int encoding : {0, int(TextEncodingUtf8)}) {
                XMLNode* direct = nullptr;
                const int directRc = tree.LoadFile(path, direct, prefix, drop, encoding);
                XMLTree::SetFastParsing(false);
                XMLNode* read = nullptr;
                const int readRc = tree.LoadFile(path, read, prefix, drop, encoding);
                XMLTree::SetFastParsing(true);
                if (directRc != readRc || layout(direct) != layout(read))
                    __builtin_trap();
                tree.DeleteNode(direct);
                tree.DeleteNode(read);
            }
        }
    }
    return 0;
}
