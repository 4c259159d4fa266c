#pragma once
// Helpers of the contents tests: a library with a hand-filled catalog and a temporary folder,
// the committed fixture, and file comparisons.

#include "LegalDbTestSupport.h"
#include "tests/support/TestSupport.h"
#include "legaldb/LegalDbContents.h"

#include <gtest/gtest.h>

#include <QDir>

#include <string>

namespace legaldbtest {

// The committed fixture folder as a library path (ends with '/').
inline std::string Fixture(const std::string& relative = {})
{
    return testsupport::DataPath(QStringLiteral("legaldb")).toStdString() + "/" + relative;
}

inline QByteArray ReadAll(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sizes the library and points xl_tmp_dir at a temporary folder; entries are added by hand.
class ContentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        xl_init();
        ASSERT_EQ(xl_setup_memory(0), 0);
        xl_reset_catalog();
        xl_fill_pos = -1;
        m_dir.MakeDir("tmp");
        io_snprintf(xl_tmp_dir, IO_PATH_CAP, "%s", m_dir.Path("tmp/").c_str());
    }
    void TearDown() override { xl_shutdown(0); }

    // Adds a database; folders not given stay unset (they fall back to base_dir).
    int AddDb(int number, const std::string& cim, const std::string& dat = {}, const std::string& bitmap = {},
              const std::string& idx = {})
    {
        const int index = ++xl_fill_pos;
        xl_catalog[index]->number = number;
        xl_catalog[index]->format_version = 75;
        if (!cim.empty())
            xl_set_cim_dir(index, cim.c_str());
        if (!dat.empty())
            xl_set_dat_dir(index, dat.c_str());
        if (!bitmap.empty())
            xl_set_bitmap_dir(index, bitmap.c_str());
        if (!idx.empty())
            xl_set_idx_dir(index, idx.c_str());
        return index;
    }

    // The names of the files in the temporary folder (sub-folders left out).
    QStringList TempFiles() const
    {
        return QDir(QString::fromStdString(m_dir.Path("tmp"))).entryList(QDir::Files | QDir::Hidden);
    }

    CInstall m_dir;
};

} // namespace legaldbtest
