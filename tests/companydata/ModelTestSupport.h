#pragma once
// Small helpers shared by the data-model tests.

#include "companydata/cgTag.h"

#include <QString>
#include <QTextStream>

namespace modeltest {

// The node written as an element with the given indent.
inline QString Written(const tamrel::cgTag& node, const QString& indent = QString())
{
    QString out;
    QTextStream stream(&out);
    node.WriteElement(stream, indent);
    stream.flush();
    return out;
}

// The node's attributes as WriteAttributes writes them.
inline QString WrittenAttributes(const tamrel::cgTag& node)
{
    QString out;
    QTextStream stream(&out);
    node.WriteAttributes(stream, QString());
    stream.flush();
    return out;
}

// A parent to hang items on in tests: writes nothing of its own.
class CTestNode : public tamrel::cgTag
{
public:
    void WriteAttributes(QTextStream&, const QString&) const override {}
    void WriteChildren(QTextStream&, const QString&) const override {}
};

} // namespace modeltest
