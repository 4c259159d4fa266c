// The regular-expression engine against std::wregex and PCRE2 (16-bit, interpreter and JIT) in
// the same run: a handful of address patterns over 10,000 generated Hungarian addresses, and a
// literal word searched through 1 MB of Hungarian text. Each pattern is written once per dialect
// so that all three accept the same texts (std::regex has no named groups and knows no accented
// letters in its ranges). Last, the 1 MB text with a run of 20,000 letters that keeps a
// candidate alive all along: the search stays linear in the text.

// libstdc++'s std::regex trips GCC's maybe-uninitialized analysis inside its own headers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Times the same searches through CRegSearch, std::wregex, PCRE2 and, where it is built in, RE2,
// as Google Benchmark cases. Addresses(), Text() and RunText() build their data once, on first
// call, and the benchmark functions share it read-only. Compiling a pattern and converting texts
// to an engine's own encoding happen before the timed loop, so the loop holds mainly the matching.
// The "found" counter is the number of matches per pass: equal numbers across engines show that
// their times compare the same work. The width defined here must precede pcre2.h, which maps its
// generic names to the 16-bit functions by it.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include "patterns/CRegSearch.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include <random>
#include <regex>
#include <memory>
#include <string>
#include <vector>

#ifdef QUILLON_BENCH_RE2
#include <re2/re2.h>
#endif

namespace {

// One search in the spelling of each dialect. The strings are zero-terminated literals, and a
// change to one spelling has to be carried into the others or the engines no longer look for the
// same thing.
struct CPattern
{
    const char16_t* ours;
    const char16_t* std;
    // Re2() compiles this spelling too, so it has to stay within the syntax that both PCRE2 and
    // RE2 accept.
    const char16_t* pcre;
    // CRegSearch::Search and RE2 are given this flag negated; std::wregex and PCRE2 get an extra
    // option when it is set.
    bool caseInsensitive;
};

// Macros, because only adjacent literals can be joined into one pattern at compile time. A-Z
// covers the ASCII letters alone, hence the accented ones listed by hand. There is no quantifier
// inside: LOWER u"+" repeats the whole class.
#define UPPER u"[A-ZÁÉÍÓÖŐÚÜŰ]"
#define LOWER u"[a-záéíóöőúüű]"

// state.range(0) indexes this table, so the DenseRange(0, 4) registrations at the end must follow
// its length.
const CPattern kPatterns[] = {
    // postal code and settlement
    {u"(?P<irsz>\\d{4}) (?P<hely>" UPPER LOWER u"+)", u"(\\d{4}) (" UPPER LOWER u"+)",
     u"(?P<irsz>\\d{4}) (?P<hely>" UPPER LOWER u"+)", false},
    // public-place type and house number
    {u"(?P<jelleg>utca|útja|út|tér|körút|köz|sor|sétány|fasor|lakótelep|rakpart|u\\.|krt\\.) "
     u"(?P<hsz>\\d+(?:[-/]\\d+)?\\.?)",
     u"(utca|útja|út|tér|körút|köz|sor|sétány|fasor|lakótelep|rakpart|u\\.|krt\\.) (\\d+(?:[-/]\\d+)?\\.?)",
     u"(?P<jelleg>utca|útja|út|tér|körút|köz|sor|sétány|fasor|lakótelep|rakpart|u\\.|krt\\.) "
     u"(?P<hsz>\\d+(?:[-/]\\d+)?\\.?)",
     false},
    // floor and door
    {u"(?P<szint>\\d+|fsz)\\. ?em(?:elet)?\\.? ?(?P<ajto>\\d+)", u"(\\d+|fsz)\\. ?em(?:elet)?\\.? ?(\\d+)",
     u"(?P<szint>\\d+|fsz)\\. ?em(?:elet)?\\.? ?(?P<ajto>\\d+)", false},
    // a whole address, anchored
    {u"^\\d{4} " UPPER LOWER u"+, [^,]+ (utca|út|tér|köz|sor|fasor|körút|sétány|rakpart|lakótelep|útja) \\d+\\.",
     u"^\\d{4} " UPPER LOWER u"+, [^,]+ (utca|út|tér|köz|sor|fasor|körút|sétány|rakpart|lakótelep|útja) \\d+\\.",
     u"^\\d{4} " UPPER LOWER u"+, [^,]+ (utca|út|tér|köz|sor|fasor|körút|sétány|rakpart|lakótelep|útja) \\d+\\.",
     false},
    // a case-insensitive word
    {u"budapest", u"budapest", u"budapest", true},
};

// Single words of one capital and small letters from the UPPER and LOWER classes, so that "UPPER
// LOWER+" covers a whole town name.
const QStringList kTowns = {QStringLiteral("Budapest"),
                            QStringLiteral("Debrecen"), QStringLiteral("Szeged"), QStringLiteral("Pécs"),
                            QStringLiteral("Győr"), QStringLiteral("Nyíregyháza"), QStringLiteral("Kecskemét"),
                            QStringLiteral("Székesfehérvár"), QStringLiteral("Érd"), QStringLiteral("Ózd")};
// None may hold a comma: the anchored pattern crosses the street name with [^,]+.
const QStringList kStreets = {QStringLiteral("Petőfi Sándor"), QStringLiteral("Kossuth Lajos"),
                              QStringLiteral("Október 6."), QStringLiteral("Árpád"), QStringLiteral("Dózsa György"),
                              QStringLiteral("Szent István"), QStringLiteral("Ady Endre"), QStringLiteral("Fő"),
                              QStringLiteral("Rákóczi Ferenc"), QStringLiteral("Bajcsy-Zsilinszky")};
// All of these appear in the alternations of both the public-place and the whole-address pattern.
// A type added only here would give addresses that those two patterns miss.
const QStringList kTypes = {QStringLiteral("utca"),  QStringLiteral("út"),      QStringLiteral("tér"),
                            QStringLiteral("körút"), QStringLiteral("köz"),     QStringLiteral("sor"),
                            QStringLiteral("fasor"), QStringLiteral("sétány"),  QStringLiteral("rakpart"),
                            QStringLiteral("útja"),  QStringLiteral("lakótelep")};

const std::vector<QString>& Addresses()
{
    // Built once by the lambda; later calls return the same list.
    static const std::vector<QString> list = [] {
        // The fixed seed repeats the same addresses from run to run of a build, which keeps times
        // and "found" comparable.
        std::mt19937 rng(1051);
        std::vector<QString> out;
        out.reserve(10000);
        for (int k = 0; k < 10000; ++k) {
            // 1000 + 0..8999 always has four digits, as \d{4} needs; the house number is 1 to 120.
            QString a = QString::number(1000 + rng() % 9000) + u' ' + kTowns[rng() % kTowns.size()] + QStringLiteral(", ") +
                        kStreets[rng() % kStreets.size()] + u' ' + kTypes[rng() % kTypes.size()] + u' ' +
                        QString::number(1 + rng() % 120);
            // About a quarter get a second number. "1234 Szeged, Fő utca 12/3." still matches the
            // public-place pattern, with "12/3." as its number, but not the anchored one, which
            // wants the full stop directly after the first digits.
            if (rng() % 4 == 0)
                a += u'/' + QString::number(1 + rng() % 9);
            a += u'.';
            // Half the addresses get a door, a third of those as " fsz. 7." and the rest as " 3.
            // em. 7.". The floor pattern requires "em" after the floor, so it finds only the
            // latter: 1/2 × 2/3, about a third of the list.
            if (rng() % 2 == 0)
                a += (rng() % 3 == 0 ? QStringLiteral(" fsz. ") : QString(u' ') + QString::number(1 + rng() % 9) +
                                                                     QStringLiteral(". em. ")) +
                     QString::number(1 + rng() % 40) + u'.';
            out.push_back(a);
        }
        return out;
    }();
    return list;
}

// 1 MB of Hungarian text (512 Ki UTF-16 units) with the searched word here and there.
const QString& Text()
{
    static const QString text = [] {
        // The searched word is not among these, so its matches come only from the draw below.
        // "végzés" shares its first three letters and gives the engines false starts.
        const QStringList words = {QStringLiteral("a"),
                                   QStringLiteral("társaság"), QStringLiteral("cégjegyzék"), QStringLiteral("bíróság"),
                                   QStringLiteral("végzés"), QStringLiteral("ügyvéd"), QStringLiteral("és"),
                                   QStringLiteral("az"), QStringLiteral("törzstőke"), QStringLiteral("székhely"),
                                   QStringLiteral("változás"), QStringLiteral("bejegyzés"), QStringLiteral("kérelem"),
                                   QStringLiteral("határozat"), QStringLiteral("alapján"), QStringLiteral("szerint")};
        std::mt19937 rng(6);
        QString t;
        // The last pass starts below 524,288 units and adds at most 10 letters and a 2-unit
        // separator, so the spare 32 units spare a reallocation.
        t.reserve(512 * 1024 + 32);
        while (t.size() < 512 * 1024) {
            // One draw in 500 on average is the searched word.
            t += (rng() % 500 == 0) ? QStringLiteral("végrehajtó") : words[rng() % words.size()];
            t += (rng() % 12 == 0) ? QStringLiteral(". ") : QStringLiteral(" ");
        }
        return t;
    }();
    return text;
}

// Copies unit by unit. Where wchar_t is 32 bits wide a surrogate pair would become two characters;
// the letters used here each take a single unit, so positions and lengths stay the same.
std::wstring ToWide(const QString& s)
{
    std::wstring w;
    w.reserve(std::size_t(s.size()));
    for (QChar c : s)
        w.push_back(wchar_t(c.unicode()));
    return w;
}

// ---- address patterns ----

void Ours(benchmark::State& state)
{
    const CPattern& p = kPatterns[state.range(0)];
    CRegSearch r(QString::fromUtf16(p.ours), false);
    // SkipWithError only marks the run as failed and does not leave the function, hence the
    // return.
    if (!r.IsCompiled()) {
        state.SkipWithError("pattern does not compile");
        return;
    }
    // Fetched before the loop so that the first call's generation is not timed.
    const auto& list = Addresses();
    long found = 0;
    for (auto _ : state) {
        for (const QString& a : list) {
            int s = 0;
            int e = 0;
            // Search's result counts as 0 or 1: at most one match per address, however many it
            // holds.
            found += r.Search(a, 0, int(a.size()), s, e, !p.caseInsensitive, false);
        }
    }
    // "found" has summed over all iterations; dividing gives the matches of one pass over the
    // list.
    state.counters["found"] = double(found) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * long(list.size()));
}

void StdRegex(benchmark::State& state)
{
    const CPattern& p = kPatterns[state.range(0)];
    auto flags = std::regex_constants::ECMAScript;
    if (p.caseInsensitive)
        flags |= std::regex_constants::icase;
    // A pattern that std::wregex rejects throws std::regex_error here rather than ending in
    // SkipWithError.
    const std::wregex re(ToWide(QString::fromUtf16(p.std)), flags);
    std::vector<std::wstring> list;
    for (const QString& a : Addresses())
        list.push_back(ToWide(a));
    long found = 0;
    for (auto _ : state) {
        for (const std::wstring& a : list) {
            // A fresh result object per address, so its allocations are part of the measured time.
            std::wsmatch m;
            found += std::regex_search(a, m, re);
        }
    }
    state.counters["found"] = double(found) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * long(list.size()));
}

// One body for both PCRE2 modes: pcre2_match runs the JIT code if the pattern has it and
// interprets otherwise, so the flag matters only before the loop.
void Pcre2(benchmark::State& state, bool jit)
{
    const CPattern& p = kPatterns[state.range(0)];
    int error = 0;
    PCRE2_SIZE offset = 0;
    // The cast relies on char16_t and PCRE2's 16-bit unit having the same size. PCRE2_UTF is not
    // set, so the pattern and texts are matched unit by unit.
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p.pcre), PCRE2_ZERO_TERMINATED,
                                     p.caseInsensitive ? PCRE2_CASELESS : 0, &error, &offset, nullptr);
    if (!code) {
        state.SkipWithError("pcre2 compile failed");
        return;
    }
    if (jit)
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    // Sized for this pattern's groups and reused for the whole list, which keeps allocation out of
    // the loop.
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
    const auto& list = Addresses();
    long found = 0;
    for (auto _ : state) {
        // pcre2_match returns a negative number for no match and for errors, so >= 0 counts
        // matches only.
        for (const QString& a : list)
            found += pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(a.utf16()), PCRE2_SIZE(a.size()), 0, 0, md,
                                 nullptr) >= 0;
    }
    pcre2_match_data_free(md);
    pcre2_code_free(code);
    state.counters["found"] = double(found) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * long(list.size()));
}

// ---- literal word in 1 MB ----

constexpr char16_t kWord[] = u"végrehajtó";

void OursWord(benchmark::State& state)
{
    CRegSearch r(QString::fromUtf16(kWord), false);
    const QString& t = Text();
    long found = 0;
    for (auto _ : state) {
        int from = 0;
        int s = 0;
        int e = 0;
        // Continues from the end of the last match: one at 100 to 110 sends the next search to
        // 110. The word is not empty, so each match moves the search forward.
        while (from < t.size() && r.Search(t, from, int(t.size()), s, e, true, false)) {
            ++found;
            from = e;
        }
    }
    state.counters["found"] = double(found) / double(state.iterations());
    state.SetBytesProcessed(state.iterations() * t.size() * 2);
}

void StdWord(benchmark::State& state)
{
    const std::wregex re(ToWide(QString::fromUtf16(kWord)));
    // The iterators below point into this string, so it has to outlive the loop.
    const std::wstring t = ToWide(Text());
    long found = 0;
    for (auto _ : state) {
        for (auto it = std::wsregex_iterator(t.begin(), t.end(), re); it != std::wsregex_iterator(); ++it)
            ++found;
    }
    state.counters["found"] = double(found) / double(state.iterations());
    // Counts two bytes per UTF-16 unit, not the size of wchar_t, so that the rate is on the same
    // scale as the other engines'.
    state.SetBytesProcessed(state.iterations() * long(Text().size()) * 2);
}

void Pcre2Word(benchmark::State& state, bool jit)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kWord), PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr);
    if (jit)
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
    const QString& t = Text();
    long found = 0;
    for (auto _ : state) {
        PCRE2_SIZE from = 0;
        // The whole text is passed with a start offset, not a shifted pointer, so the offsets that
        // come back count from the start of the text.
        while (pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(t.utf16()), PCRE2_SIZE(t.size()), from, 0, md,
                           nullptr) >= 0) {
            ++found;
            // Entry 1 of the offset vector is the end of the whole match, in 16-bit units.
            from = pcre2_get_ovector_pointer(md)[1];
        }
    }
    pcre2_match_data_free(md);
    pcre2_code_free(code);
    state.counters["found"] = double(found) / double(state.iterations());
    state.SetBytesProcessed(state.iterations() * long(t.size()) * 2);
}

// ---- a long run in 1 MB ----

constexpr char16_t kRunPattern[] = u"[a-z]+\\d";

// The 1 MB text with a run of 20,000 "k" in its middle followed by " x1": "[a-z]+\d" keeps a
// candidate alive through the whole run and matches only behind it.
const QString& RunText()
{
    static const QString text = [] {
        // The copy shares its data with Text() until replace() detaches it, so the shared text
        // stays unchanged.
        QString t = Text();
        const qsizetype middle = t.size() / 2;
        // Takes out 20,003 units and puts in as many, so the text keeps its length. The text has
        // no other digit, which makes "x1" the only match.
        t.replace(middle, 20000 + 3, QString(20000, u'k') + QStringLiteral(" x1"));
        return t;
    }();
    return text;
}

void OursLongRun(benchmark::State& state)
{
    CRegSearch r(QString::fromUtf16(kRunPattern), false);
    const QString& t = RunText();
    long found = 0;
    for (auto _ : state) {
        int s = 0;
        int e = 0;
        found += r.Search(t, 0, int(t.size()), s, e, true, false);
        // A search that stops early would look fast, so a run in which GaveUp() is true is
        // reported as an error.
        if (r.GaveUp())
            state.SkipWithError("the search gave up");
    }
    state.counters["found"] = double(found) / double(state.iterations());
    state.SetBytesProcessed(state.iterations() * t.size() * 2);
}

// A backtracking matcher tries again from the next letter after each failure. In a run of 20,000
// letters that adds up to about 20,000² / 2, or 200 million steps, before it reaches "x1".
void Pcre2LongRun(benchmark::State& state)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kRunPattern), PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr);
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
    const QString& t = RunText();
    long found = 0;
    for (auto _ : state)
        found += pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(t.utf16()), PCRE2_SIZE(t.size()), 0, 0, md, nullptr) >= 0;
    pcre2_match_data_free(md);
    pcre2_code_free(code);
    state.counters["found"] = double(found) / double(state.iterations());
    state.SetBytesProcessed(state.iterations() * long(t.size()) * 2);
}

#ifdef QUILLON_BENCH_RE2
// RE2 works on UTF-8: the texts are converted once, outside the timing. longest_match is on, as
// our searches here take the longest match; the captures are filled as ours are.
std::unique_ptr<RE2> MakeRe2(const char16_t* pattern, bool caseInsensitive)
{
    RE2::Options options;
    options.set_longest_match(true);
    options.set_case_sensitive(!caseInsensitive);
    // Keeps RE2 from writing a pattern error to the log; it can still be asked for through ok().
    options.set_log_errors(false);
    return std::make_unique<RE2>(QString::fromUtf16(pattern).toStdString(), options);
}

void Re2(benchmark::State& state)
{
    const CPattern& p = kPatterns[state.range(0)];
    const auto re = MakeRe2(p.pcre, p.caseInsensitive);
    if (!re->ok()) {
        state.SkipWithError("re2 compile failed");
        return;
    }
    std::vector<std::string> list;
    for (const QString& a : Addresses())
        list.push_back(a.toStdString());
    // One more than the capturing groups, since entry 0 is the whole match. The pieces point into
    // the searched string and own nothing.
    std::vector<re2::StringPiece> groups(std::size_t(re->NumberOfCapturingGroups() + 1));
    long found = 0;
    for (auto _ : state) {
        for (const std::string& a : list)
            found += re->Match(a, 0, a.size(), RE2::UNANCHORED, groups.data(), int(groups.size()));
    }
    state.counters["found"] = double(found) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * long(list.size()));
}

void Re2Word(benchmark::State& state)
{
    const auto re = MakeRe2(kWord, false);
    const std::string t = Text().toStdString();
    re2::StringPiece match;
    long found = 0;
    for (auto _ : state) {
        std::size_t from = 0;
        while (from < t.size() && re->Match(t, from, t.size(), RE2::UNANCHORED, &match, 1)) {
            ++found;
            // The match is a view into t, so the pointer difference is its byte offset. The word
            // is 12 bytes in UTF-8, its é and ó taking two each: a match at byte 100 continues at
            // 112.
            from = std::size_t(match.data() - t.data()) + match.size();
        }
    }
    state.counters["found"] = double(found) / double(state.iterations());
    // Based on the UTF-16 size, though RE2 reads UTF-8, so that the rates of all engines refer to
    // the same text size.
    state.SetBytesProcessed(state.iterations() * long(Text().size()) * 2);
}

void Re2LongRun(benchmark::State& state)
{
    const auto re = MakeRe2(kRunPattern, false);
    const std::string t = RunText().toStdString();
    re2::StringPiece match;
    long found = 0;
    for (auto _ : state)
        found += re->Match(t, 0, t.size(), RE2::UNANCHORED, &match, 1);
    state.counters["found"] = double(found) / double(state.iterations());
    state.SetBytesProcessed(state.iterations() * long(RunText().size()) * 2);
}
#endif

} // namespace

// DenseRange includes both ends: 0 to 4 are the five entries of kPatterns.
BENCHMARK(Ours)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(StdRegex)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
// The middle argument becomes part of the benchmark's name, and the last is passed as jit.
BENCHMARK_CAPTURE(Pcre2, interp, false)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pcre2, jit, true)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(OursWord)->Unit(benchmark::kMillisecond);
BENCHMARK(StdWord)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pcre2Word, interp, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pcre2Word, jit, true)->Unit(benchmark::kMillisecond);
BENCHMARK(OursLongRun)->Unit(benchmark::kMillisecond);
BENCHMARK(Pcre2LongRun)->Unit(benchmark::kMillisecond);
#ifdef QUILLON_BENCH_RE2
BENCHMARK(Re2)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(Re2Word)->Unit(benchmark::kMillisecond);
BENCHMARK(Re2LongRun)->Unit(benchmark::kMillisecond);
#endif

// Defines the program's main(), so no other source linked into the same program may do so.
BENCHMARK_MAIN();
