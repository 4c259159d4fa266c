// The main of the benchmark programs: the registered benchmarks run inside a Qt application.
// QUILLON_BENCH_MAIN_CORE: a core application. Otherwise a widgets application on the offscreen
// platform; with QUILLON_BENCH_MAIN_KEEP_PLATFORM only when QT_QPA_PLATFORM is not set.

#include <benchmark/benchmark.h>

#ifdef QUILLON_BENCH_MAIN_CORE
#include <QCoreApplication>
#else
#include <QApplication>
#endif

int main(int argc, char** argv)
{
#ifdef QUILLON_BENCH_MAIN_CORE
    QCoreApplication app(argc, argv);
#else
#ifdef QUILLON_BENCH_MAIN_KEEP_PLATFORM
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
#endif
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
