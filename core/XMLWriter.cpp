// The serialisers of XMLTree: the string layout (ToString) and the stream layout written
// straight into a file (WriteFile in direct mode). Both walk the tree with an explicit stack.

#include "core/XMLTree.h"

#include "core/CIOTextFile.h"
#include "core/XMLEntity.h"

#include <QFile>

#include <atomic>
#include <cstdio>
#include <vector>

#include <unistd.h>

class CXMLWriter
{
public:
    // stream: the stream layout (no line break before end tags) into the file, flushed in
    // pieces; otherwise the string layout into out.
    CXMLWriter(const XMLTree& tree, QString& out, QStringView prefix, CIOFile* file)
        : m_tree(tree), m_out(out), m_prefix(prefix), m_file(file)
    {
    }

    void Write(const XMLNode* root, int indent);
    // Writes what is buffered to the file; false when writing failed.
    bool Flush();
    bool Failed() const { return m_failed; }

private:
    struct CFrame
    {
        const XMLNode* node;
        int level;
        int next; // the next child to write
    };
    // Writes the start of the node; true when its children and end tag are still to come.
    bool Enter(const XMLNode* node, int level);
    void Name(const XMLNode* node)
    {
        if (!m_prefix.isEmpty())
            m_out.append(m_prefix).append(u':');
        m_out.append(node->GetName());
    }
    void Indent(int level)
    {
        m_out.append(u"\r\n");
        if (level > 0)
            m_out.append(QString(level, u' '));
    }

    const XMLTree& m_tree;
    QString& m_out;
    QStringView m_prefix;
    CIOFile* m_file;
    bool m_flag = false; // set after a start tag, cleared by every element written since
    bool m_failed = false;
    QString m_scratch;
};

bool CXMLWriter::Enter(const XMLNode* node, int level)
{
    if (!node->IsElement()) {
        if (m_tree.m_translate) {
            m_tree.m_entity->Encode(node->GetName(), m_scratch);
            m_out.append(m_scratch);
        } else {
            m_out.append(node->GetName());
        }
        return false;
    }
    if (level > 0) {
        m_out.append(u"\r\n");
        m_out.append(QString(level, u' '));
    }
    m_out.append(u'<');
    Name(node);
    if (!node->GetAttributes().isEmpty())
        m_out.append(u' ').append(node->GetAttributes());
    if (node->HasNoChildren() && node->IsSelfClosing()) {
        m_out.append(u"/>");
        m_flag = false;
        return false;
    }
    m_out.append(u'>');
    m_flag = true;
    return true;
}

void CXMLWriter::Write(const XMLNode* root, int indent)
{
    if (!root)
        return;
    std::vector<CFrame> stack;
    if (Enter(root, indent))
        stack.push_back({root, indent, 0});
    while (!stack.empty()) {
        if (m_file && m_out.size() >= 1 << 16)
            Flush();
        CFrame& top = stack.back();
        if (top.next < top.node->children.Count()) {
            const XMLNode* child = top.node->children.Items()[top.next++];
            const int level = top.level < 0 ? -1 : top.level + 1;
            if (Enter(child, level))
                stack.push_back({child, level, 0});
            continue;
        }
        if (!m_file && !m_flag)
            Indent(top.level);
        m_out.append(u"</");
        Name(top.node);
        m_out.append(u'>');
        m_flag = false;
        stack.pop_back();
    }
}

bool CXMLWriter::Flush()
{
    if (m_file && !m_out.isEmpty()) {
        if (m_file->PutsW(m_out) != 0)
            m_failed = true;
        m_out.truncate(0);
    }
    return !m_failed;
}

int XMLTree::ToString(const XMLNode* node, QString& out, QStringView prefix, QStringView header, int indent) const
{
    out = header.toString();
    CXMLWriter writer(*this, out, prefix, nullptr);
    writer.Write(node, indent);
    if (indent >= 0)
        out.append(u"\r\n");
    return 0;
}

int XMLTree::WriteFile(const XMLNode* node, CIOFile& file, QStringView prefix, QStringView header, int indent,
                       bool direct) const
{
    try {
        if (!direct) {
            QString text;
            ToString(node, text, prefix, header, indent);
            return file.PutsW(text) == 0 ? 0 : -1;
        }
        QString buffer = header.toString();
        CXMLWriter writer(*this, buffer, prefix, &file);
        writer.Write(node, indent);
        return writer.Flush() ? 0 : -1;
    } catch (...) {
        return -1;
    }
}

// The file is written beside the target under a temporary name and renamed over it only when
// everything was written, so a failure never leaves a half-written document in its place.
int XMLTree::SaveFile(const XMLNode* node, const QString& path, QStringView prefix, QStringView header, int indent,
                      int encoding, bool direct) const
{
    static std::atomic<unsigned> serial{0};
    QString target = path;
    target.replace(u'\\', u'/');
    if (target.isEmpty())
        return -1;
    const QString temporary =
        QStringLiteral("%1.%2-%3.tmp").arg(target).arg(::getpid()).arg(serial.fetch_add(1, std::memory_order_relaxed));
    int result = -1;
    try {
        CIOTextFile file(encoding == 0 ? TextEncodingUtf8 : static_cast<TextEncoding>(encoding));
        if (file.Open(temporary, QStringLiteral("wb")) != 0)
            return -1;
        file.WriteBOM();
        result = WriteFile(node, file, prefix, header, indent, direct);
        if (result == 0 && (file.Flush() != 0 || file.Error() != 0))
            result = -1;
        if (file.Close() != 0)
            result = -1;
    } catch (...) {
        result = -1;
    }
    const QByteArray from = QFile::encodeName(temporary);
    if (result == 0 && std::rename(from.constData(), QFile::encodeName(target).constData()) != 0)
        result = -1;
    if (result != 0)
        std::remove(from.constData());
    return result;
}
