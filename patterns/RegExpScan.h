#pragma once

// The literal scans of a search. When every match begins with the same run of literal characters,
// the search looks for that run with SSE2 (two of its units compared eight positions at a time,
// each against the few units its fold class holds) and attempts only where the whole run is
// found; the literals of which every match must contain one are looked for the same way.
// Only patterns/RegExp*.cpp and CRegSearch.cpp include this header.

#include <array>
#include <cstdint>
#include <vector>

namespace regexp_detail {

struct CProgram;

// The units of the text that one literal accepts under one case rule (at most kMaxUnits).
struct CScanUnits
{
    static constexpr int kMaxUnits = 4;
    std::array<char16_t, kMaxUnits> units{};
    int count = 0;
};

// The probe of one case rule: offsets into the prefix and their unit sets. usable is false when
// every literal of the prefix accepts more units than a set holds.
struct CPrefixProbe
{
    bool valid = false;
    bool usable = false;
    int offsetA = 0;
    int offsetB = 0;
    CScanUnits a;
    CScanUnits b;
    // The units of every literal of the run, when all of them fit (else empty): a candidate is
    // then tested against them, without a call of the character test per literal.
    std::vector<CScanUnits> all;
};

// The literal scans of a pattern: the prefix every match begins with, and the probes of the
// required literals (CEngine::requiredChains), each per case rule (filled on first use).
struct CLiteralScan
{
    // Root nodes of the prefix in order (literal character nodes, the first the only character
    // node that can consume a match's first character, each next the only successor of the one
    // before); empty when the pattern has none.
    std::vector<int> prefix;
    std::array<CPrefixProbe, 2> prefixProbes; // index: the search's case flag

    // The root node of an assertion that is the root's only start node, else -1: a search tests
    // it at a start before the attempt.
    int startAssertion = -1;

    // One probe per required chain, in their order; usable when every chain has a usable probe.
    struct CRequiredProbes
    {
        bool valid = false;
        bool usable = false;
        std::vector<CPrefixProbe> probes;
    };
    std::array<CRequiredProbes, 2> required; // index: the search's case flag

    // The start pair filter, for at most 64 start character nodes (CEngine::filterStart), filled
    // with the start filter's table: per unit below kCharTableSize, bit k set in pairFirst when
    // start node k accepts the unit, in pairSecond when the unit may follow what node k consumed
    // (a successor accepts it, or node k may end the match or leads to a node that tests no
    // character). A start whose two units share no bit cannot begin a match.
    bool pairValid = false;
    std::vector<std::uint64_t> pairFirst;
    std::vector<std::uint64_t> pairSecond;
    // With the pair tables, when every start node of the root tests a character: per unit below
    // kCharTableSize, bit j set when start node j is a successor of a start node that accepts the
    // unit. When no match begins at p - 1 and every start node that accepts the unit at p has its
    // bit set for the unit at p - 1, none begins at p either: every path from p is the tail of a
    // path from p - 1 (the run of a start loop such as "\d+" is attempted once, from its first
    // unit).
    bool continueValid = false;
    std::vector<std::uint64_t> pairCovered;

    // The character nodes a match may pass before it reaches the first node of a required chain
    // (reached from the root's starts without passing one); beforeValid is false when the walk
    // meets a node that is neither a character test nor an assertion. Per case flag, the units
    // below kCharTableSize that one of them accepts (filled on first use, as the start filter).
    bool beforeValid = false;
    std::vector<int> beforeRequired;
    struct CBeforeTable
    {
        bool valid = false;
        unsigned generation = 0;
        std::array<std::uint64_t, 6> low{};
    };
    std::array<CBeforeTable, 2> beforeTables; // index: the search's case flag

    void Clear()
    {
        prefix.clear();
        prefixProbes = {};
        startAssertion = -1;
        required = {};
        pairValid = false;
        pairFirst.clear();
        pairSecond.clear();
        continueValid = false;
        pairCovered.clear();
        beforeValid = false;
        beforeRequired.clear();
        beforeTables = {};
    }
};

// The literal prefix of program (see CLiteralScan::prefix), given the character nodes that can
// consume a match's first character (CEngine::filterStart, valid only when filterPossible).
std::vector<int> FindLiteralPrefix(const CProgram& program, const std::vector<int>& filterStart, bool filterPossible);

// The root node of an assertion that alone begins every match of program (CLiteralScan::
// startAssertion); -1 when there is none.
int FindStartAssertion(const CProgram& program);

// Fills scan.beforeRequired (and beforeValid) for the required chains of program.
void FindBeforeRequired(const CProgram& program, const std::vector<std::vector<int>>& chains, CLiteralScan& scan);

// Fills probe for a search under the case flag caseSensitive (each literal's own case rule
// first): the unit sets of the prefix's literals (every unit that folds equal to a literal that
// ignores case), and of them the two rarest in Hungarian text (one for a prefix of one). The
// probe is not usable when every literal accepts more units than a set holds.
void PrepareProbe(const CProgram& program, const std::vector<int>& prefix, bool caseSensitive,
                  CPrefixProbe& probe);

// With probe.all filled: the first p in [from, last] at which every literal of the run finds one
// of its units; -1 when there is none.
int FindRun(const char16_t* text, int from, int last, const CPrefixProbe& probe);

// The first p in [from, last] with text[p + offsetA] in probe.a and text[p + offsetB] in probe.b;
// -1 when there is none. Reads text only below last + max(offsetA, offsetB) + 1.
int ScanProbe(const char16_t* text, int from, int last, const CPrefixProbe& probe);

} // namespace regexp_detail
