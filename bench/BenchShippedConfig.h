#pragma once

// The shipped configuration of the benchmarks that need one (lists, postal codes, settlements):
// loaded once per process into a temporary folder, waited for, and kept to the end.

#include "config/CConfig.h"

#include <QTemporaryDir>

inline CConfig& BenchShippedConfig()
{
    static QTemporaryDir dir;
    static CConfig* config = [] {
        auto* c = new CConfig;
        c->m_strTempDir = dir.path() + QStringLiteral("/");
        c->m_strCacheDir = c->m_strTempDir + QStringLiteral("cache/");
        c->ProcessList();
        c->WaitForWorker(60000);
        return c;
    }();
    return *config;
}
