// The library start of the legal database over a generated installation of 300 databases with
// upper-case file names, 20 of them online with three update folders each: the offline
// contents page runs this start on every build of the page.

#include "legaldb/LegalDb.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

namespace {

// Generates the installation on the first Get() and keeps it for the rest of the process; the
// temporary folder is removed when the static object is destroyed at exit.
class CLegalDbInstallation
{
public:
    static CLegalDbInstallation& Get()
    {
        static CLegalDbInstallation installation;
        return installation;
    }
    // The result ends with a slash and names the folder where the constructor puts database.ini.
    std::string Program() const { return m_root + "/prog/"; }

private:
    CLegalDbInstallation()
    {
        m_root = m_dir.path().toStdString();
        std::string ini = "CDDRIVE=" + m_root + "/cd\r\nTMPDIR=" + m_root + "/tmp\r\n";
        // Numbers 100 to 399 give the 300 databases, and 100 to 119 are the online ones. With two
        // files per main folder and four per update folder this makes 300 * 2 + 20 * 3 * 4 = 840
        // files besides the two ini files.
        for (int n = 100; n < 400; ++n) {
            const bool online = n < 120;
            const std::string folder = m_root + "/DB" + std::to_string(n) + "/";
            ini += "DATABASENO=" + std::to_string(n) + "\r\nDATABASENAME=Adatbazis " + std::to_string(n) +
                   "\r\nCIMDIR=" + folder + "\r\nREFERENCE=1,2,3,104,105\r\nCLOSEDAT=7A00\r\n";
            if (online) {
                ini += "ONLINE=YES\r\n";
                for (const char* update : {"20230101_0001", "20230401_0001", "20230701_0001"})
                    WriteDatabase(folder + update + "/", n, true);
            }
            WriteDatabase(folder, n, false);
        }
        // Written after the loop, because each database adds its section to the text.
        Write(m_root + "/prog/database.ini", ini);
        Write(m_root + "/cd/database.ini", "");
    }

    static void Write(const std::string& path, const std::string& text)
    {
        const QString file = QString::fromStdString(path);
        // Everything before the last slash is the folder, made with all its missing parents; the
        // path must therefore contain a slash.
        QDir().mkpath(file.left(file.lastIndexOf(u'/')));
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(text.data(), qint64(text.size()));
    }

    static void WriteDatabase(const std::string& folder, int n, bool update)
    {
        char name[64];
        // %.2d sets a minimum of two digits, so a three-digit number is printed in full: 100 gives
        // "100CIMMUT.MN1".
        std::snprintf(name, sizeof name, "%.2dCIMMUT.MN1", n);
        Write(folder + name, "1A 3 120 # 5000\r\n");
        std::snprintf(name, sizeof name, "%.2dDATUM.DAT", n);
        Write(folder + name, "2024.03.01#kiadas\r\nv0001\r\n");
        // Only update folders get the data file and TUSKE.LCK.
        if (update) {
            std::snprintf(name, sizeof name, "%.2dDATA.DAT", n);
            Write(folder + name, "data");
            Write(folder + "TUSKE.LCK", "lock");
        }
    }

    QTemporaryDir m_dir;
    std::string m_root;
};

void BM_LegalDbBeginIni(benchmark::State& state)
{
    // Fetched before the loop, so that generating the files is not measured.
    const std::string program = CLegalDbInstallation::Get().Program();
    // Called once before the loop and matched by xl_shutdown after it, so the timed part is the
    // repeated xl_begin_ini and the count.
    xl_init();
    int count = 0;
    for (auto _ : state) {
        int pictures4 = 0, pictures3 = 0, current = 0;
        const int result = xl_begin_ini(100, 1000, 0, "database.ini", program.c_str(), program.c_str(), &pictures4,
                                        &pictures3, &current, 0, 0, "", 1, 1, 0);
        if (result != 0)
            state.SkipWithError("xl_begin_ini failed");
        // Each pass overwrites the count; the counter shows the value of the last one.
        count = xl_count_databases();
    }
    state.counters["databases"] = count;
    xl_shutdown(0);
}
BENCHMARK(BM_LegalDbBeginIni)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
