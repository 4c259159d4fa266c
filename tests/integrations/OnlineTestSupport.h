#pragma once

// The surroundings of the online client in a test: theConfig's folders and ini files in a fresh
// folder, headless application services with their own profile, the test authority trusted.

#include "config/CConfig.h"
#include "integrations/online/CNorvikWq.h"
#include "platform/HeadlessAppServices.h"
#include "platform/ProfileStore.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <memory>

class OnlineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("QUILLON_CA_FILE", testsupport::FakeHttpServer::CaFile());
        // A home of its own: the login key and the temporary files of one test never meet
        // another's, even when the tests run in parallel.
        m_savedHome = qgetenv("QUILLON_HOME");
        qputenv("QUILLON_HOME", m_folder.Path(QStringLiteral("home")).toLocal8Bit());
        m_saved = {theConfig.m_strCommonIni, theConfig.m_strLocalIni, theConfig.m_strTempDir,
                   theConfig.m_strCacheDir, theConfig.m_strProgramDir};
        theConfig.m_strCommonIni = m_folder.Path(QStringLiteral("Quillon.ini"));
        theConfig.m_strLocalIni = m_folder.Path(QStringLiteral("Quillon_local.ini"));
        theConfig.m_strTempDir = m_folder.Path(QStringLiteral("tmp/"));
        theConfig.m_strCacheDir = m_folder.Path(QStringLiteral("cache/"));
        theConfig.m_strProgramDir = m_folder.Path(QStringLiteral("prog/"));
        QDir().mkpath(theConfig.m_strTempDir);
        QDir().mkpath(theConfig.m_strCacheDir);
        m_services = std::make_unique<platform::CHeadlessAppServices>(m_folder.Path(QStringLiteral("profile.ini")));
        platform::SetAppServices(m_services.get());
    }
    void TearDown() override
    {
        platform::SetAppServices(nullptr);
        m_services.reset();
        theConfig.m_strCommonIni = m_saved[0];
        theConfig.m_strLocalIni = m_saved[1];
        theConfig.m_strTempDir = m_saved[2];
        theConfig.m_strCacheDir = m_saved[3];
        theConfig.m_strProgramDir = m_saved[4];
        qputenv("QUILLON_HOME", m_savedHome);
    }

    platform::CProfileStore LocalIni() const { return platform::CProfileStore(theConfig.m_strLocalIni); }
    // The client pointed at 127.0.0.1:port, as a user's local ini would point it.
    void PointAt(unsigned short port)
    {
        platform::CProfileStore ini(theConfig.m_strLocalIni);
        ini.WriteProfileString(QStringLiteral("WqParams"), QStringLiteral("Server"), QStringLiteral("127.0.0.1"));
        ini.WriteProfileString(QStringLiteral("WqParams"), QStringLiteral("ObjectName"), QStringLiteral("mobil/"));
        ini.WriteProfileString(QStringLiteral("WqParams"), QStringLiteral("Port"), QString::number(port));
        m_services->Profile().WriteProfileString(QStringLiteral("LocalSettings3\\Wq"), QStringLiteral("ParamVersion"),
                                                 QStringLiteral("3.12.21"));
    }

    testsupport::CTempFolder m_folder;
    std::unique_ptr<platform::CHeadlessAppServices> m_services;
    std::vector<QString> m_saved;
    QByteArray m_savedHome;
};
