// Packs a sample block document: the document XML given as plain UTF-8 is enciphered into a
// container under its own file name (which names the company form), with an empty identifier.
// Usage: makeblockdoc <document.xml> <target.vyx>

#include "blockdocs/Block.h"
#include "blockdocs/BlockDocumentFile.h"
#include "core/XMLTree.h"
#include "platform/ContainerKey.h"
#include "platform/ZipArchive.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: makeblockdoc <document.xml> <target.vyx>\n");
        return 2;
    }
    QFile source(args[1]);
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "makeblockdoc: cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    const QString text = QString::fromUtf8(source.readAll());
    XMLNode* root = nullptr;
    const bool parsed = BlockXmlTree().Parse(text, root) == 0 && root && root->GetName() == u"Document";
    delete root;
    if (!parsed) {
        std::fprintf(stderr, "makeblockdoc: %s is no Document XML\n", qPrintable(args[1]));
        return 1;
    }
    CZipWriter writer(platform::ContainerObfuscation());
    writer.SetLevel(CZipWriter::kLevelDefault);
    writer.Add(QFileInfo(args[1]).fileName().toLower(), blockfile::EncipherText(text, platform::BlockDocumentKey()));
    writer.Add(QStringLiteral("KvrDocID.txt"), QByteArray());
    const QByteArray archive = writer.Finish();
    QSaveFile target(args[2]);
    if (!target.open(QIODevice::WriteOnly) || target.write(archive) != archive.size() || !target.commit()) {
        std::fprintf(stderr, "makeblockdoc: cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
