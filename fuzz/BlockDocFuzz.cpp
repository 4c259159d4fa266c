// Opens arbitrary block documents headless. The first byte chooses: the rest as the bytes of a
// ".vyx2" or ".vyx3" file, or the rest as the Document text enciphered inside a container written
// with the program's password and key, under a contract template's, a nonprofit form's or a
// "../" entry name. Each input is read by a contract-template and a nonprofit-form document; one
// that opens is written as RTF, saved and opened again. Everything the program writes lands
// below one sandbox folder; a file appearing beside it, or above it, is a fault.

#include "blockdocs/BlockDocumentFile.h"
#include "blockdocs/BlockRtfExport.h"
#include "blockdocs/BlockTreeDoc.h"
#include "platform/ContainerKey.h"
#include "platform/HeadlessAppServices.h"
#include "platform/ZipArchive.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <unistd.h>

namespace {

struct CBlockDocSandbox
{
    QString root;   // nothing but "a" may appear here
    QString middle; // root/a: nothing but "b"
    QString work;   // root/a/b: the program's folders
    QStringList allowedInWork;
};

CBlockDocSandbox& BlockDocSandbox()
{
    static CBlockDocSandbox box;
    return box;
}

QStringList BlockDocEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// A file or folder outside the places the program may write stops the run.
void BlockDocCheckSandbox()
{
    const CBlockDocSandbox& box = BlockDocSandbox();
    if (BlockDocEntries(box.root) != QStringList{QStringLiteral("a")})
        __builtin_trap();
    if (BlockDocEntries(box.middle) != QStringList{QStringLiteral("b")})
        __builtin_trap();
    for (const QString& name : BlockDocEntries(box.work))
        if (!box.allowedInWork.contains(name))
            __builtin_trap();
}

// Opens the file in the document, and when it opens writes its RTF, saves it and reads the
// saved file into a second document of the same class.
template <typename MakeDoc>
void BlockDocOpenExportSaveReopen(const QString& path, const MakeDoc& make)
{
    const QString files = BlockDocSandbox().work + QStringLiteral("/files");
    std::unique_ptr<CBlockTreeDoc> doc = make();
    if (!doc->LoadVyx(path, false))
        return;
    (void)blockexport::SaveRtf(*doc, files + QStringLiteral("/out.rtf"));
    const QString saved = files + QStringLiteral("/saved.vyx");
    if (doc->SaveVyx2(saved)) {
        std::unique_ptr<CBlockTreeDoc> again = make();
        (void)again->LoadVyx(saved, false);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    CBlockDocSandbox& box = BlockDocSandbox();
    box.root = QDir::tempPath() + QStringLiteral("/quillon-fuzz-blockdoc-%1").arg(getpid());
    box.middle = box.root + QStringLiteral("/a");
    box.work = box.middle + QStringLiteral("/b");
    box.allowedInWork = {QStringLiteral("home"), QStringLiteral("tmp"), QStringLiteral("files")};
    for (const QString& name : box.allowedInWork)
        QDir().mkpath(box.work + u'/' + name);
    qputenv("QUILLON_HOME", (box.work + QStringLiteral("/home")).toUtf8());
    qputenv("TMPDIR", (box.work + QStringLiteral("/tmp")).toUtf8());
    if (chdir(QFile::encodeName(box.work + QStringLiteral("/files")).constData()) != 0)
        std::abort();
    static QApplication app(*argc, *argv);
    static platform::CHeadlessAppServices services(box.work + QStringLiteral("/home/profile.ini"));
    platform::SetAppServices(&services);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const CBlockDocSandbox& box = BlockDocSandbox();
    const std::uint8_t mode = data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString input = box.work + ((mode & 4) ? QStringLiteral("/files/input.vyx3")
                                                 : QStringLiteral("/files/input.vyx2"));
    QByteArray file = bytes;
    if ((mode & 3) != 0) {
        static const QString names[] = {QString(), QStringLiteral("szerzodesminta_kft.xml"),
                                        QStringLiteral("nonprofit.xml"), QStringLiteral("../../szerzodesminta_kft.xml")};
        CZipWriter writer(platform::ContainerObfuscation());
        writer.Add(names[mode & 3], blockfile::EncipherText(QString::fromUtf8(bytes), platform::BlockDocumentKey()));
        if (mode & 8)
            writer.Add(QStringLiteral("Meta.data"), QByteArray("<MetaDatas/>"));
        writer.Add(QStringLiteral("KvrDocID.txt"), QByteArray("fuzz"));
        file = writer.Finish();
    }
    {
        QFile out(input);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file) != file.size())
            return 0;
    }
    BlockDocOpenExportSaveReopen(input, [] { return std::unique_ptr<CBlockTreeDoc>(CreateSzerzodesmintaDoc(18)); });
    BlockDocOpenExportSaveReopen(input, [] { return std::unique_ptr<CBlockTreeDoc>(std::make_unique<CNonprofitNyomtatvanyDoc>()); });
    BlockDocCheckSandbox();
    return 0;
}
