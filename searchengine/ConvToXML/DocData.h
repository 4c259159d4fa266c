#pragma once
// The per-document data that the indexer keeps beside its index record: the two digests and
// their texts, the change flags, the inserted (embedded) documents and the counters that go
// into the document store row.

#include "core/Md5.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ConvToXML2 {

// Change state of a document: unchanged, new (no stored digest), changed.
enum ChangeState : int { ChangeUnchanged = 0, ChangeNew = 1, ChangeChanged = 2 };

// One inserted document: the values of its insdoc row, its digest and its saved mark.
struct SIncDocData
{
    std::string md5; // 32 lower-case hex digits
    int md5changed = 0;
    std::string adatbazis_docid;
    std::string priorityid;
    int database = 0;
    std::string lawid;
    std::string doctype;
    std::string inserttype;
    std::uint32_t idomin = 0; // BCD time bounds, written as "%08x"
    std::uint32_t idomax = 0;
    std::uint32_t idomindec = 0;
    std::uint32_t idomaxdec = 0;
    std::string timepriority;
    std::vector<std::string> childlawids;
    int lc = 0, sc = 0, pc = 0, tc = 0, fc = 0, lrc = 0, hrc = 0, krc = 0;

    MD5Context digest;
    int changeState = ChangeNew;
    // Set once the row is stored (or was stored earlier in this run); a saved document is skipped.
    bool saved = false;
};

// The counters of the doc row, in column order. cc counts every character outside markers,
// ccws the non-blank ones (blank: space, CR, LF, U+00A0).
struct DocCounters
{
    int os = 0, fs = 0, cc = 0, ccws = 0, lc = 0, lci = 0, flc = 0, nflc = 0, ntc = 0, sc = 0, sci = 0, pc = 0,
        pci = 0, tc = 0, tci = 0, fc = 0, fci = 0, lrc = 0, lrci = 0, hrc = 0, hrci = 0, krc = 0, krci = 0, clc = 0;
};

struct SDocData
{
    // The document digest and the digest used with the insertion option, with their texts.
    MD5Context md5[2];
    std::string md5Hex[2];
    int changed = 0;        // md5changed of the row (0 or 1)
    int secondChanged = 0;  // the flag of the second digest
    int changeState = ChangeNew;
    int secondChangeState = ChangeNew;
    // Inserted documents by id, in ascending id order.
    std::map<std::string, SIncDocData> insertedDocs;
    DocCounters counters;
    // Per-name counts (the lcit column), written only when marked for output.
    std::map<std::string, int> countsByName;
    bool countsByNameOutput = false;

    // Everything back to a fresh record (digests re-initialised).
    void Reset()
    {
        *this = SDocData();
    }
};

// What the store held for one document id before the run: its digest and whether the row was
// saved (again) in this run.
struct OldMd5Entry
{
    std::string md5;
    bool seen = false;
    bool saved = false;
};
using OldMd5Info = std::map<std::string, OldMd5Entry>;

} // namespace ConvToXML2
