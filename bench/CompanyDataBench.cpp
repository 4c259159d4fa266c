// Building and destroying a whole company-data request: the root with its 70 sections, each
// given five subsections, then freed.

#include "companydata/cgNyomtatvany.h"

#include <benchmark/benchmark.h>

namespace {

void FillAndFree(benchmark::State& state)
{
    for (auto _ : state) {
        auto root = std::make_unique<tamrel::cgNyomtatvany>();
        for (auto& [number, section] : root->request.rovatByNumber) {
            for (int i = 1; i <= 5; ++i) {
                tamrel::cgAlrovat& alrovat = section->AppendAlrovat(section->CreateAlrovat());
                alrovat.Bind(section, false);
                alrovat.sorszam.SetValue(i);
            }
        }
        benchmark::DoNotOptimize(root.get());
        root.reset();
    }
}
BENCHMARK(FillAndFree)->Unit(benchmark::kMillisecond);

void EmptyRoot(benchmark::State& state)
{
    for (auto _ : state) {
        tamrel::cgNyomtatvany root;
        benchmark::DoNotOptimize(&root);
    }
}
BENCHMARK(EmptyRoot)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
