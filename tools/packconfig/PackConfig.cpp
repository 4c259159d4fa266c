// The packer of the built-in archives. Reads the configuration manifest (entry index TAB file
// name, UTF-8) and its files, turns list and tree texts into UTF-16LE, enciphers every entry,
// adds the manifest as entry 45 and writes the password-protected archive; packs the
// contents-page files the same way; and writes a C++ source that holds both archives.
//
//   packconfig --manifest <manifest.tsv> --config-dir <folder> --out <generated.cpp>
//              [--contents-dir <folder> --contents <file>...] [--out-config <zip>]
//              [--out-contents <zip>]

#include "config/CConfigArchive.h"
#include "platform/ZipArchive.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <exception>
#include <set>

namespace {

[[noreturn]] void Fail(const QString& message)
{
    std::fprintf(stderr, "packconfig: %s\n", message.toUtf8().constData());
    std::exit(1);
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("cannot read %1").arg(path));
    return file.readAll();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        Fail(QStringLiteral("cannot write %1").arg(path));
}

// UTF-8 text (a UTF-8 byte-order mark dropped) as UTF-16LE with a byte-order mark.
QByteArray ToUtf16Le(const QByteArray& utf8)
{
    QByteArray source = utf8;
    if (source.startsWith("\xEF\xBB\xBF"))
        source.remove(0, 3);
    const QString text = QString::fromUtf8(source);
    QByteArray out("\xFF\xFE", 2);
    out.reserve(2 + text.size() * 2);
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

QByteArray Pack(const std::vector<std::pair<int, std::pair<QString, QByteArray>>>& entries)
{
    const QByteArray key = QByteArray::fromHex(QString::fromUtf16(configarchive::kDefaultCipherKey).toLatin1());
    CZipWriter writer(QString::fromUtf16(configarchive::kDefaultPassword).toUtf8());
    std::vector<configarchive::ManifestLine> lines;
    for (const auto& [index, file] : entries) {
        const QString name = configarchive::EntryName(index);
        writer.Add(name, configarchive::Encipher(file.second, key));
        lines.push_back({name, file.first, file.second.size()});
    }
    writer.Add(configarchive::EntryName(configarchive::kManifestIndex),
               configarchive::Encipher(configarchive::BuildManifest(lines), key));
    return writer.Finish();
}

// The bytes as one string literal in lines of 64 bytes; octal escapes always have three digits,
// so no following character can extend them.
void AppendArray(QByteArray& out, const char* name, const QByteArray& bytes)
{
    out += "alignas(16) static const char ";
    out += name;
    out += "[] =\n";
    for (qsizetype i = 0; i < bytes.size(); i += 64) {
        out += "    \"";
        const qsizetype end = std::min(bytes.size(), i + 64);
        for (qsizetype k = i; k < end; ++k) {
            const unsigned char c = static_cast<unsigned char>(bytes[k]);
            if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
                out += char(c);
            } else {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\%03o", c);
                out += buffer;
            }
        }
        out += "\"\n";
    }
    if (bytes.isEmpty())
        out += "    \"\"\n";
    out += ";\n";
}

} // namespace

int main(int argc, char** argv)
{
    QString manifestPath, configDir, contentsDir, outCpp, outConfig, outContents;
    QStringList contents;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        auto next = [&]() -> QString {
            if (i + 1 >= argc)
                Fail(QStringLiteral("%1 needs a value").arg(arg));
            return QString::fromLocal8Bit(argv[++i]);
        };
        if (arg == u"--manifest")
            manifestPath = next();
        else if (arg == u"--config-dir")
            configDir = next();
        else if (arg == u"--contents-dir")
            contentsDir = next();
        else if (arg == u"--contents")
            contents.append(next());
        else if (arg == u"--out")
            outCpp = next();
        else if (arg == u"--out-config")
            outConfig = next();
        else if (arg == u"--out-contents")
            outContents = next();
        else
            Fail(QStringLiteral("unknown argument %1").arg(arg));
    }
    if (outCpp.isEmpty() && outConfig.isEmpty())
        Fail(QStringLiteral("nothing to write"));

    try {
        // The configuration archive.
        std::vector<std::pair<int, std::pair<QString, QByteArray>>> entries;
        std::set<int> seen;
        if (!manifestPath.isEmpty()) {
            const QList<QByteArray> rows = ReadFile(manifestPath).split('\n');
            int lineNumber = 0;
            for (QByteArray row : rows) {
                ++lineNumber;
                row = row.trimmed();
                if (row.isEmpty() || row.startsWith('#'))
                    continue;
                const QList<QByteArray> fields = row.split('\t');
                bool ok = false;
                const int index = fields.value(0).trimmed().toInt(&ok);
                const QString fileName = QString::fromUtf8(fields.value(1).trimmed());
                if (fields.size() < 2 || !ok || index < 0 || index >= configarchive::kManifestIndex)
                    Fail(QStringLiteral("%1:%2: expected an entry index 0..44, a tab and a file name")
                             .arg(manifestPath).arg(lineNumber));
                if (!configarchive::IsPlainFileName(fileName))
                    Fail(QStringLiteral("%1:%2: not a plain file name").arg(manifestPath).arg(lineNumber));
                if (!seen.insert(index).second)
                    Fail(QStringLiteral("%1:%2: entry %3 twice").arg(manifestPath).arg(lineNumber).arg(index));
                QByteArray bytes = ReadFile(configDir + u'/' + fileName);
                const auto kind = configarchive::KindOfEntry(index);
                if (kind == configarchive::EntryKind::List || kind == configarchive::EntryKind::Tree)
                    bytes = ToUtf16Le(bytes);
                entries.push_back({index, {fileName, bytes}});
            }
        }
        const QByteArray configZip = Pack(entries);

        // The contents-page archive: its entries take the names of indexes 0, 1, ...
        std::vector<std::pair<int, std::pair<QString, QByteArray>>> pages;
        for (const QString& name : contents) {
            if (!configarchive::IsPlainFileName(name))
                Fail(QStringLiteral("not a plain file name: %1").arg(name));
            if (int(pages.size()) >= configarchive::kManifestIndex)
                Fail(QStringLiteral("too many contents files"));
            pages.push_back({int(pages.size()), {name, ReadFile(contentsDir + u'/' + name)}});
        }
        const QByteArray contentsZip = Pack(pages);

        if (!outConfig.isEmpty())
            WriteFile(outConfig, configZip);
        if (!outContents.isEmpty())
            WriteFile(outContents, contentsZip);
        if (!outCpp.isEmpty()) {
            QByteArray cpp = "// Generated by tools/packconfig from resources/; do not edit.\n"
                             "#include \"config/CConfigArchive.h\"\n\nnamespace {\n";
            AppendArray(cpp, "kConfig", configZip);
            AppendArray(cpp, "kContents", contentsZip);
            cpp += "} // namespace\n\nnamespace configarchive {\n";
            cpp += "QByteArray EmbeddedConfigArchive()\n{\n    return QByteArray::fromRawData(kConfig, "
                   + QByteArray::number(configZip.size()) + ");\n}\n";
            cpp += "QByteArray EmbeddedContentsArchive()\n{\n    return QByteArray::fromRawData(kContents, "
                   + QByteArray::number(contentsZip.size()) + ");\n}\n";
            cpp += "} // namespace configarchive\n";
            WriteFile(outCpp, cpp);
        }
    } catch (const std::exception& e) {
        Fail(QString::fromUtf8(e.what()));
    }
    return 0;
}
