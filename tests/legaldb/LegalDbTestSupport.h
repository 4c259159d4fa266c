#pragma once
// Helpers of the legal-database tests: a journal that records its lines, and installation trees
// written into a temporary folder.

#include "core/KvrJournal.h"
#include "legaldb/LegalDb.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>
#include <utility>
#include <vector>

namespace legaldbtest {

// Keeps every line it is given with its level.
class CRecordingJournal : public KvrAbstractJournal
{
public:
    CRecordingJournal() { m_enabled = true; }
    QString GetFolder() const override { return {}; }
    QString GetBaseName() const override { return {}; }
    QString GetExtension() const override { return {}; }
    void Open() override { m_enabled = true; }
    int GetLevel() override { return JOURNAL_DATA; }
    QString FormatText(const QString& text, int level) override
    {
        levels.push_back(level);
        return text;
    }
    QString FormatV(QStringView, int, platform::FormatArgs) override { return {}; }
    QString FormatById(const QString&, int, const QStringList&) override { return {}; }
    bool WriteLine(const QString& line) override
    {
        lines << line;
        return true;
    }

    QStringList lines;
    std::vector<int> levels;
};

// Attaches a recording journal to the file layer for the object's life.
class CJournalScope
{
public:
    CJournalScope() { io_journal = &journal; io_mem_journal = &journal; }
    ~CJournalScope() { io_journal = nullptr; io_mem_journal = nullptr; }
    CRecordingJournal journal;
};

// A temporary installation folder; paths are returned as library paths ending with '/'.
class CInstall
{
public:
    CInstall() { m_root = m_dir.path().toStdString() + "/"; }
    // The folder's library path (with '/').
    const std::string& Root() const { return m_root; }
    std::string Path(const std::string& relative) const { return m_root + relative; }
    // Writes the file (folders created); returns its path.
    std::string Write(const std::string& relative, const QByteArray& bytes) const
    {
        const QString full = QString::fromStdString(m_root + relative);
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile file(full);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return m_root + relative;
    }
    void MakeDir(const std::string& relative) const { QDir().mkpath(QString::fromStdString(m_root + relative)); }
    bool Exists(const std::string& relative) const { return QFileInfo::exists(QString::fromStdString(m_root + relative)); }

private:
    QTemporaryDir m_dir;
    std::string m_root;
};

// A title-index header line "1A 3 <version>" with an optional "# <count>".
inline QByteArray TitleHeader(int version, int count = -1)
{
    QByteArray line = "1A 3 " + QByteArray::number(version);
    if (count >= 0)
        line += " # " + QByteArray::number(count);
    return line + "\r\n";
}

// An installation for the program's start: "norvik.ini" in <root>ini/, the description file in
// <root>prog/, one database (5) in <root>db05/ whose centre file holds the given lines.
inline void WriteStartInstallation(const CInstall& dir, const std::string& root, const QByteArray& name,
                                   const QByteArray& centre)
{
    dir.Write(root + "ini/norvik.ini", QByteArray::fromStdString("[Norvik]\r\nRegdir=" + dir.Path(root + "prog") +
                                                                 "\r\nProgdir=" + dir.Path(root + "prog") + "\r\n"));
    dir.Write(root + "prog/dvddatabase.ini",
              QByteArray::fromStdString("TMPDIR=" + dir.Path(root + "tmp/") + "\r\nDATABASENO=5\r\nDATABASENAME=") + name +
                  QByteArray::fromStdString("\r\nCIMDIR=" + dir.Path(root + "db05/") + "\r\n"));
    dir.Write(root + "db05/05cimmut.mn1", TitleHeader(75, 10) + "titles\r\n");
    dir.Write(root + "db05/05datum.dat", "2024.03.01#release\r\n");
    dir.Write(root + "db05/05cent_irat.mn1", centre);
}

} // namespace legaldbtest
