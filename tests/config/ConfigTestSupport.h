#pragma once
// Fixtures of the configuration tests: archives packed by the tests themselves, a private
// QUILLON_HOME and headless application services per test.

#include "config/CConfig.h"
#include "config/CConfigArchive.h"
#include "platform/ZipArchive.h"
#include "platform/AppServices.h"
#include "platform/HeadlessAppServices.h"
#include "platform/NamedMessages.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <memory>
#include <vector>

namespace configtest {

// One entry of a test archive: the entry index, the file name in the manifest and the bytes.
struct Entry
{
    int index;
    QString fileName;
    QByteArray bytes;
    qint64 manifestSize = -1; // -1: the real size
    bool cipher = true;       // false: stored without enciphering (a broken entry)
};

// UTF-8 text as UTF-16LE with a byte-order mark (as the packer stores lists and trees).
inline QByteArray Utf16(const QString& text)
{
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// Packs the entries as the packer does (manifest as entry 45 unless withManifest is false).
inline QByteArray Pack(const std::vector<Entry>& entries, bool withManifest = true)
{
    const QByteArray key = configarchive::CipherKey();
    CZipWriter writer(configarchive::ContainerPassword());
    std::vector<configarchive::ManifestLine> lines;
    for (const Entry& e : entries) {
        const QString name = configarchive::EntryName(e.index);
        writer.Add(name, e.cipher ? configarchive::Encipher(e.bytes, key) : e.bytes);
        lines.push_back({name, e.fileName, e.manifestSize >= 0 ? e.manifestSize : e.bytes.size()});
    }
    if (withManifest)
        writer.Add(configarchive::EntryName(configarchive::kManifestIndex),
                   configarchive::Encipher(configarchive::BuildManifest(lines), key));
    return writer.Finish();
}

// A private home folder and headless services for each test.
class ConfigFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_oldHome = qgetenv("QUILLON_HOME");
        qputenv("QUILLON_HOME", m_home.Path(QStringLiteral("home")).toUtf8());
        m_services = std::make_unique<platform::CHeadlessAppServices>(m_home.Path(QStringLiteral("profile.ini")));
        m_previous = platform::SetAppServices(m_services.get());
        m_config = std::make_unique<CConfig>();
        m_config->m_strTempDir = m_home.Path(QStringLiteral("temp/"));
        m_config->m_strCacheDir = m_config->m_strTempDir + QStringLiteral("cache/");
        QDir().mkpath(m_config->m_strCacheDir + QStringLiteral("xsd"));
    }
    void TearDown() override
    {
        m_config.reset();
        platform::SetAppServices(m_previous);
        m_services.reset();
        qputenv("QUILLON_HOME", m_oldHome);
    }

    // Fills the definitions database from the archive and waits for the worker.
    void Load(const QByteArray& archive)
    {
        m_archive = archive;
        m_config->SetArchives(m_archive, m_contents);
        ASSERT_EQ(m_config->ProcessList(), 0);
        ASSERT_TRUE(m_config->WaitForWorker(30000));
    }

    int PostedConfigErrors() const
    {
        const int id = platform::RegisterNamedMessage(QStringLiteral("RM_CONFIGLISTERROR"));
        int n = 0;
        for (const auto& m : m_services->Posted())
            n += m.message == id ? 1 : 0;
        return n;
    }

    testsupport::CTempFolder m_home;
    QByteArray m_oldHome;
    std::unique_ptr<platform::CHeadlessAppServices> m_services;
    platform::IAppServices* m_previous = nullptr;
    std::unique_ptr<CConfig> m_config;
    QByteArray m_archive;
    QByteArray m_contents;
};

} // namespace configtest
