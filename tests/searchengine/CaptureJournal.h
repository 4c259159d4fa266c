/*
 * Puts the level number and a blank in front of each formatted text, so that level 3 gives "3
 * text", and collects written lines in `lines`, where a test can check level and message together.
 */
#pragma once
// A journal that keeps its lines in memory (message text only), for the indexer's tests.

#include "core/KvrJournal.h"

#include <QStringList>

class CaptureJournal : public KvrAbstractJournal
{
public:
    CaptureJournal()
    {
        // Set here as in Open, so the flag is on without an Open call.
        m_enabled = true;
        m_level = JOURNAL_DATA;
    }
    QString GetFolder() const override { return {}; }
    QString GetBaseName() const override { return {}; }
    QString GetExtension() const override { return {}; }
    void Open() override { m_enabled = true; }
    int GetLevel() override { return m_level; }
    QString FormatText(const QString& text, int level) override { return Tag(level) + text; }
    QString FormatV(QStringView format, int level, platform::FormatArgs args) override
    {
        return Tag(level) + platform::VFormatW(format, args);
    }
    // The arguments are dropped; placeholders stay in the text.
    QString FormatById(const QString& text, int level, const QStringList&) override { return Tag(level) + text; }
    bool WriteLine(const QString& line) override
    {
        lines.append(line);
        return true;
    }

    QStringList lines;

private:
    static QString Tag(int level) { return QString::number(level) + u' '; }
};
