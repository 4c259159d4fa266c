// Address splitter throughput: 10,000 generated Hungarian addresses split with one splitter
// built from the shipped pattern files.

#include "patterns/CAddressSplitter.h"

#include <benchmark/benchmark.h>

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// The divisors 3, 7 and 11 make street, street type and tail change at different paces from the
// town, so the parts combine in many ways while every run gets the same list. For i = 1 the result
// is "1037 Szeged, Fő utca 2/A.": code 1000 + 37, second town, first street and type, house number
// 1 + 1, and the "/A" because 1 % 4 is 1.
QStringList MakeAddresses(int count)
{
    const QStringList towns = {u"Budapest"_s, u"Szeged"_s, u"Debrecen"_s, u"Pécs"_s, u"Győr"_s, u"Kecskemét"_s};
    const QStringList streets = {u"Fő"_s, u"Kossuth Lajos"_s, u"Szent István"_s, u"Petőfi Sándor"_s, u"Béke"_s, u"Váci"_s};
    const QStringList types = {u"utca"_s, u"u."_s, u"út"_s, u"krt."_s, u"tér"_s, u"ltp."_s, u"köz"_s, u"sétány"_s};
    const QStringList tails = {u""_s, u" 2. em. 5."_s, u" fsz. 1."_s, u" B ép. II. lph. 3. em. 12."_s, u" 1/3."_s};
    QStringList out;
    for (int i = 0; i < count; ++i) {
        // The remainder keeps the code between 1000 and 9999, so it has four digits for any count
        // used here.
        QString a = QString::number(1000 + (i * 37) % 9000) + u' ' + towns[i % towns.size()];
        if (i % 5 == 0)
            a += u" XIII. kerület"_s;
        a += u", "_s + streets[(i / 3) % streets.size()] + u' ' + types[(i / 7) % types.size()] + u' ' +
             QString::number(1 + i % 150);
        if (i % 4 == 1)
            a += u"/A"_s;
        a += u'.' + tails[(i / 11) % tails.size()];
        // Every fiftieth entry throws away the address built above and becomes a lot-number
        // address, for example "8000 Székesfehérvár, hrsz. 50/5" for i = 50.
        if (i % 50 == 0)
            a = u"8000 Székesfehérvár, hrsz. "_s + QString::number(i) + u"/5"_s;
        out.append(a);
    }
    return out;
}

void BM_SplitAddresses(benchmark::State& state)
{
    CAddressSplitter splitter(QStringLiteral(QUILLON_PATTERN_FOLDER));
    if (splitter.PatternCount() == 0) {
        state.SkipWithError("pattern files not found");
        return;
    }
    const QStringList addresses = MakeAddresses(10000);
    CTagoltcimParts parts;
    std::int64_t understood = 0;
    // The same parts object is handed to each call, and the hits add up over all iterations, which
    // is why the counter below divides by iterations times addresses and gives a share from 0 to
    // 1.
    for (auto _ : state) {
        for (const QString& a : addresses)
            understood += splitter.SplitAddress(a, parts) ? 1 : 0;
    }
    state.SetItemsProcessed(state.iterations() * addresses.size());
    state.counters["understood"] = double(understood) / double(state.iterations() * addresses.size());
}
BENCHMARK(BM_SplitAddresses)->Unit(benchmark::kMillisecond);

void BM_ConstructSplitter(benchmark::State& state)
{
    for (auto _ : state) {
        CAddressSplitter splitter(QStringLiteral(QUILLON_PATTERN_FOLDER));
        benchmark::DoNotOptimize(splitter.PatternCount());
    }
}
BENCHMARK(BM_ConstructSplitter)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
