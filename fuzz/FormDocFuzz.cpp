// Opens arbitrary form documents headless. The first byte chooses: the rest as the bytes of a
// ".vyx" file, or the rest as the Document XML inside a container written with the program's key
// (with or without a page metafile and a certificate entry), in filling or in designer mode. A
// document that opens is saved and opened again. Everything the program writes lands below one
// sandbox folder (its home, temporary and signature folders); a file appearing beside them, or
// above them, is a fault.

#include "document/KvrEditorDoc.h"
#include "pages/FormGlobals.h"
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

struct CFormDocSandbox
{
    QString root;     // nothing but "a" may appear here
    QString middle;   // root/a: nothing but "b"
    QString work;     // root/a/b: the program's folders
    QStringList allowedInWork;
};

CFormDocSandbox& FormDocSandbox()
{
    static CFormDocSandbox box;
    return box;
}

QStringList FormDocEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// A file or folder outside the places the program may write stops the run.
void FormDocCheckSandbox()
{
    const CFormDocSandbox& box = FormDocSandbox();
    if (FormDocEntries(box.root) != QStringList{QStringLiteral("a")})
        __builtin_trap();
    if (FormDocEntries(box.middle) != QStringList{QStringLiteral("b")})
        __builtin_trap();
    for (const QString& name : FormDocEntries(box.work))
        if (!box.allowedInWork.contains(name))
            __builtin_trap();
}

void FormDocOpenSaveReopen(const QString& path, bool designer)
{
    const CFormDocSandbox& box = FormDocSandbox();
    g_bDesignerMode = designer;
    auto doc = std::make_unique<CKvrEditorDoc>();
    doc->m_strSignRoot = box.work + QStringLiteral("/sign");
    if (doc->OpenDocument(path, false)) {
        const QString saved = box.work + QStringLiteral("/files/saved.vyx");
        if (doc->OnSaveDocument(saved)) {
            auto again = std::make_unique<CKvrEditorDoc>();
            again->m_strSignRoot = doc->m_strSignRoot;
            (void)again->OpenDocument(saved, false);
        }
    }
    g_bDesignerMode = false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    CFormDocSandbox& box = FormDocSandbox();
    box.root = QDir::tempPath() + QStringLiteral("/quillon-fuzz-formdoc-%1").arg(getpid());
    box.middle = box.root + QStringLiteral("/a");
    box.work = box.middle + QStringLiteral("/b");
    box.allowedInWork = {QStringLiteral("home"), QStringLiteral("tmp"), QStringLiteral("sign"),
                         QStringLiteral("files")};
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
    const CFormDocSandbox& box = FormDocSandbox();
    const std::uint8_t mode = data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString input = box.work + QStringLiteral("/files/input.vyx");
    if ((mode & 3) == 0) {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return 0;
    } else {
        CZipWriter writer(platform::ContainerObfuscation());
        writer.Add(QStringLiteral("Urlap.xml"), bytes);
        if (mode & 1)
            writer.Add(QStringLiteral("Page00.emf"), QByteArray(64, '\0'));
        if (mode & 2)
            writer.Add(QStringLiteral("Sign1.cer"), QByteArray("-----BEGIN CERTIFICATE-----"));
        QFile file(input);
        const QByteArray container = writer.Finish();
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(container) != container.size())
            return 0;
    }
    FormDocOpenSaveReopen(input, (mode & 4) != 0);
    FormDocCheckSandbox();
    return 0;
}
