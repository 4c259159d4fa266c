#pragma once

// A fake "soffice" for the Word and conversion tests: a shell script that records each run's
// arguments in "argv.log" (runs separated by "---") and the file it was given as "given-<run>",
// copies the profile settings it was given to "profile.xcu", and for "--convert-to <ext>…"
// copies "fixed.<ext>" into the output folder under the source's base name. A "mode" file beside
// it switches the behaviour: "fail" (exit 3), "nothing" (exit 0, no file), "hang" (records its
// pid and a child's, then sleeps), "headers" (copies "fixed-h<0|1>-f<0|1>.<ext>", by whether the
// given file's bytes name a header and a footer reference: meant for packages stored unpacked).

#include "platform/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QPdfWriter>
#include <QPainter>
#include <QStringList>
#include <QTemporaryDir>

namespace wordtest {

class CFakeSoffice
{
public:
    CFakeSoffice() : m_dir(QDir::tempPath() + QStringLiteral("/quillon-fakelo-XXXXXX"))
    {
        Write(QStringLiteral("soffice"), R"SH(#!/bin/sh
dir=$(dirname "$0")
{ echo "---"; for a in "$@"; do echo "$a"; done; } >> "$dir/argv.log"
mode=$(cat "$dir/mode" 2>/dev/null)
case "$1" in -env:UserInstallation=file://*) prof="${1#-env:UserInstallation=file://}";; esac
[ -n "$prof" ] && cp "$prof/user/registrymodifications.xcu" "$dir/profile.xcu" 2>/dev/null
for a in "$@"; do
  if [ "$a" = "--version" ]; then
    [ "$mode" = "fail" ] && exit 1
    echo "LibreOffice 7.4 (fake)"; exit 0
  fi
done
case "$mode" in
  hang) echo $$ > "$dir/pid"; sleep 30 & echo $! > "$dir/child"; wait; exit 0;;
  fail) exit 3;;
  nothing) exit 0;;
esac
fmt=""; out=""; src=""
while [ $# -gt 0 ]; do
  case "$1" in
    --convert-to) fmt="$2"; shift;;
    --outdir) out="$2"; shift;;
    -*) ;;
    *) src="$1";;
  esac
  shift
done
ext="${fmt%%:*}"
base=$(basename "$src"); base="${base%.*}"
cp "$src" "$dir/given-$(grep -c '^---$' "$dir/argv.log")"
fixed="$dir/fixed.$ext"
if [ "$mode" = "headers" ]; then
  h=0; f=0
  grep -q 'headerReference' "$src" && h=1
  grep -q 'footerReference' "$src" && f=1
  fixed="$dir/fixed-h$h-f$f.$ext"
fi
cp "$fixed" "$out/$base.$ext"
)SH");
        QFile::setPermissions(Path(QStringLiteral("soffice")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        Write(QStringLiteral("fixed.pdf"), MakePdf(2));
        Write(QStringLiteral("fixed.docx"), MakeDocx({}));
        Write(QStringLiteral("fixed.doc"), "DOC-BYTES");
        Write(QStringLiteral("fixed.txt"), "plain text");
    }

    QString Program() const { return Path(QStringLiteral("soffice")); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    void Write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(Path(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    QByteArray Read(const QString& name) const
    {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void SetMode(const QByteArray& mode) const { Write(QStringLiteral("mode"), mode); }
    // Each run's arguments, in order.
    std::vector<QStringList> Runs() const
    {
        std::vector<QStringList> runs;
        for (const QString& line : QString::fromUtf8(Read(QStringLiteral("argv.log"))).split(u'\n')) {
            if (line == QStringLiteral("---"))
                runs.emplace_back();
            else if (!runs.empty() && !line.isEmpty())
                runs.back() << line;
        }
        return runs;
    }
    // The value after "--convert-to" of each conversion run.
    QStringList Formats() const
    {
        QStringList formats;
        for (const QStringList& run : Runs()) {
            const qsizetype at = run.indexOf(QStringLiteral("--convert-to"));
            if (at >= 0 && at + 1 < run.size())
                formats << run.at(at + 1);
        }
        return formats;
    }

    // A PDF of the given number of A4 pages.
    static QByteArray MakePdf(int pages)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.pdf"));
        {
            QPdfWriter writer(path);
            writer.setPageSize(QPageSize(QPageSize::A4));
            QPainter painter(&writer);
            for (int i = 0; i < pages; ++i) {
                if (i > 0)
                    writer.newPage();
                painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 24));
                painter.drawText(QRect(400, 400, 8000, 1200), Qt::AlignLeft,
                                 QStringLiteral("Adásvételi szerződés – %1. oldal").arg(i + 1));
            }
        }
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A small Word package; customXml, when given, becomes "docProps/custom.xml".
    // A Word 97-2003 document as a compound file of 512-byte sectors whose "WordDocument"
    // stream starts with a FIB (flags word 0): 4096 bytes in ordinary sectors, or 512 bytes in
    // the mini stream (small).
    static QByteArray MakeDoc(bool small = false)
    {
        const auto put16 = [](QByteArray& b, int at, quint16 v) {
            b[at] = char(v & 0xFF);
            b[at + 1] = char(v >> 8);
        };
        const auto put32 = [&](QByteArray& b, int at, quint32 v) {
            put16(b, at, quint16(v & 0xFFFF));
            put16(b, at + 2, quint16(v >> 16));
        };
        const quint32 end = 0xFFFFFFFEu, free = 0xFFFFFFFFu;
        const int streamSize = small ? 512 : 4096;
        const int sectors = small ? 4 : 10; // FAT, directory, then the stream (or MiniFAT and mini stream)
        QByteArray file(512 * (sectors + 1), '\0');
        const char magic[8] = {'\xD0', '\xCF', '\x11', '\xE0', '\xA1', '\xB1', '\x1A', '\xE1'};
        file.replace(0, 8, QByteArray(magic, 8));
        put16(file, 0x18, 0x3E);
        put16(file, 0x1A, 3);
        put16(file, 0x1C, 0xFFFE);
        put16(file, 0x1E, 9);
        put16(file, 0x20, 6);
        put32(file, 0x2C, 1);             // FAT sectors
        put32(file, 0x30, 1);             // first directory sector
        put32(file, 0x38, 4096);          // mini stream cut-off
        put32(file, 0x3C, small ? 2 : end); // first MiniFAT sector
        put32(file, 0x40, small ? 1 : 0);
        put32(file, 0x44, end);
        put32(file, 0x4C, 0); // the FAT is sector 0
        for (int i = 1; i < 109; ++i)
            put32(file, 0x4C + 4 * i, free);
        const auto sector = [](int n) { return 512 * (n + 1); };
        for (int i = 0; i < 128; ++i)
            put32(file, sector(0) + 4 * i, free);
        put32(file, sector(0), 0xFFFFFFFDu);
        put32(file, sector(0) + 4, end);
        if (small) {
            put32(file, sector(0) + 8, end);
            put32(file, sector(0) + 12, end);
            for (int i = 0; i < 128; ++i)
                put32(file, sector(2) + 4 * i, i < 7 ? quint32(i + 1) : i == 7 ? end : free);
        } else {
            for (int n = 2; n < 10; ++n)
                put32(file, sector(0) + 4 * n, n < 9 ? quint32(n + 1) : end);
        }
        const auto entry = [&](int index, const QString& name, int type, quint32 start, quint32 size, quint32 child) {
            const int at = sector(1) + 128 * index;
            for (int i = 0; i < name.size(); ++i)
                put16(file, at + 2 * i, name[i].unicode());
            put16(file, at + 64, quint16(2 * (name.size() + 1)));
            file[at + 66] = char(type);
            put32(file, at + 68, free);
            put32(file, at + 72, free);
            put32(file, at + 76, child);
            put32(file, at + 116, start);
            put32(file, at + 120, size);
        };
        entry(0, QStringLiteral("Root Entry"), 5, small ? 3 : end, small ? 512 : 0, 1);
        entry(1, QStringLiteral("WordDocument"), 2, small ? 0 : 2, quint32(streamSize), free);
        const int stream = small ? sector(3) : sector(2);
        put16(file, stream, 0xA5EC); // wIdent
        put16(file, stream + 2, 0x00C1); // nFib
        return file;
    }

    static QByteArray MakeDocx(const QByteArray& customXml, const QByteArray& body = "Szöveg")
    {
        CZipWriter writer({});
        writer.Add(QStringLiteral("[Content_Types].xml"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                   "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                   "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                   "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                   "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                   "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>");
        writer.Add(QStringLiteral("_rels/.rels"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                   "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                   "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>");
        writer.Add(QStringLiteral("word/document.xml"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                   "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                   "<w:body><w:p><w:r><w:t>" + body + "</w:t></w:r></w:p></w:body></w:document>");
        if (!customXml.isEmpty())
            writer.Add(QStringLiteral("docProps/custom.xml"), customXml);
        return writer.Finish();
    }

    // A one-page A4 Word package with a header ("FEJLÉC"), a footer ("LÁBLÉC") and a line of
    // body text between 50 mm margins, as the office program reads it; documentXml replaces the
    // main part. Stored unpacked, so that the fake's "headers" mode sees its references.
    static QByteArray MakeHeaderFooterDocx(const QByteArray& documentXml = {})
    {
        const QByteArray w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
        const QByteArray r = "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
        const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
        const auto paragraph = [](const QByteArray& text) {
            return "<w:p><w:r><w:rPr><w:sz w:val=\"48\"/></w:rPr><w:t>" + text + "</w:t></w:r></w:p>";
        };
        const QByteArray type = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
        const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
        CZipWriter writer({});
        writer.SetLevel(0);
        writer.Add(QStringLiteral("[Content_Types].xml"),
                   head + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                   "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                   "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                   "<Override PartName=\"/word/document.xml\" ContentType=\"" + type + "document.main+xml\"/>"
                   "<Override PartName=\"/word/header1.xml\" ContentType=\"" + type + "header+xml\"/>"
                   "<Override PartName=\"/word/footer1.xml\" ContentType=\"" + type + "footer+xml\"/></Types>");
        writer.Add(QStringLiteral("_rels/.rels"),
                   head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"word/document.xml\"/>"
                   "</Relationships>");
        writer.Add(QStringLiteral("word/_rels/document.xml.rels"),
                   head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"rIdH1\" Type=\"" + rel + "header\" Target=\"header1.xml\"/>"
                   "<Relationship Id=\"rIdF1\" Type=\"" + rel + "footer\" Target=\"footer1.xml\"/>"
                   "</Relationships>");
        writer.Add(QStringLiteral("word/header1.xml"), head + "<w:hdr " + w + ">" + paragraph("FEJLÉC") + "</w:hdr>");
        writer.Add(QStringLiteral("word/footer1.xml"), head + "<w:ftr " + w + ">" + paragraph("LÁBLÉC") + "</w:ftr>");
        writer.Add(QStringLiteral("word/document.xml"),
                   !documentXml.isEmpty()
                       ? documentXml
                       : head + "<w:document " + w + " " + r + "><w:body>" + paragraph("Törzsszöveg") +
                             "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH1\"/>"
                             "<w:footerReference w:type=\"default\" r:id=\"rIdF1\"/>"
                             "<w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
                             "<w:pgMar w:top=\"2835\" w:right=\"1134\" w:bottom=\"2835\" w:left=\"1134\" "
                             "w:header=\"567\" w:footer=\"567\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>");
        return writer.Finish();
    }

    static QByteArray CustomXml(const QByteArray& properties)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
               "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" "
               "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">" +
               properties + "</Properties>";
    }

    static QByteArray Property(const char* name, const char* value, int pid)
    {
        return QByteArray("<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"") +
               QByteArray::number(pid) + "\" name=\"" + name + "\"><vt:lpwstr>" + value + "</vt:lpwstr></property>";
    }

private:
    QTemporaryDir m_dir;
};

// The entries of a ZIP file by name (password for containers).
inline std::map<QString, QByteArray> ZipEntries(const QString& path, const QByteArray& password = {})
{
    std::map<QString, QByteArray> entries;
    CZipArchive archive;
    archive.SetPassword(password);
    if (!archive.OpenFile(path))
        return entries;
    for (int i = 0; i < archive.Count(); ++i)
        archive.ExtractToMemory(i, entries[archive.GetFileName(i)]);
    return entries;
}

} // namespace wordtest
