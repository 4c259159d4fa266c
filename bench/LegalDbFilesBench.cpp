// The contents layer of the legal database: unpacking a 1 MB text-like member with XlInflater
// beside zlib's raw inflate, 100 member look-ups in a pointer file of 10,000 members, and the
// subject-list merge of 50,000 list lines with 50,000 full-text headings.

#include "legaldb/LegalDbContents.h"

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The generator starts from the same seed on each call, so the text is the same every time and a
// shorter text is the beginning of a longer one.
std::vector<unsigned char> LegalDbFilesText(size_t size)
{
    static const char* const words[] = {"torvenyszek", "cegjegyzek", "hatarozat", "kerelem", "alapito",
                                        "okirat",      "tag",        "ugyvezeto", "szekhely", "Kft."};
    std::vector<unsigned char> text;
    unsigned seed = 1;
    while (text.size() < size) {
        seed = seed * 1103515245u + 12345u;
        // Taken from the upper bits, because the low bits of a generator modulo a power of two
        // repeat after a short period.
        const char* word = words[(seed >> 16) % 10];
        text.insert(text.end(), word, word + std::strlen(word));
        // About one separator in 17 is a line end, the others are spaces.
        text.push_back((seed >> 8) % 17 == 0 ? '\n' : ' ');
    }
    text.resize(size);
    return text;
}

std::vector<unsigned char> LegalDbFilesDeflate(const std::vector<unsigned char>& data)
{
    z_stream stream{};
    // Raw deflate with a 16 KB window (2 to the 14th) and the highest memory level.
    deflateInit2(&stream, 9, Z_DEFLATED, -14, 9, Z_DEFAULT_STRATEGY);
    // Asked after deflateInit2, because the bound depends on the settings of the stream. With that
    // much room one call with Z_FINISH is enough.
    std::vector<unsigned char> out(deflateBound(&stream, uLong(data.size())));
    stream.next_in = const_cast<unsigned char*>(data.data());
    stream.avail_in = uInt(data.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    // Cuts the buffer from the worst case to the bytes really produced; the total is read before
    // deflateEnd.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The input files shared by the benchmarks that unpack or look up members, built on the first
// Get(). Each of them calls it ahead of its timed loop.
struct LegalDbFilesSetup
{
    // Declared first, since every path below is derived from this folder.
    QTemporaryDir dir;
    std::string root;
    std::vector<unsigned char> text;
    std::vector<unsigned char> packed;
    std::string packedPath;
    std::string pointerPath, dataPath;

    static LegalDbFilesSetup& Get()
    {
        static LegalDbFilesSetup setup;
        return setup;
    }

private:
    LegalDbFilesSetup()
    {
        root = dir.path().toStdString() + "/";
        text = LegalDbFilesText(1 << 20);
        packed = LegalDbFilesDeflate(text);
        packedPath = root + "member.bin";
        Write(packedPath, packed);
        // 10,000 members of a small text each.
        std::vector<unsigned char> pointer, data;
        // All members share the same packed bytes, so the records differ only in offset and name.
        const std::vector<unsigned char> small = LegalDbFilesDeflate(LegalDbFilesText(300));
        for (int i = 0; i < 10000; ++i) {
            // Zeroed, so whatever follows the name in the record is 0. The record needs room for
            // at least 12 + 13 = 25 bytes.
            unsigned char record[XL_POINTER_RECORD] = {};
            // Offset in the data file, packed size and unpacked size, 32 bits each in the
            // machine's byte order. The offset is taken before the member is appended: member 2
            // starts at twice the packed size.
            const uint32_t values[3] = {uint32_t(data.size()), uint32_t(small.size()), 300};
            std::memcpy(record, values, 12);
            // 13 bytes hold an 8.3 name and its terminator. The five padded digits make the names
            // rise with i, from "K00000.BML" to "K09999.BML", so the file is sorted by name.
            std::snprintf(reinterpret_cast<char*>(record + 12), 13, "K%05d.BML", i % 100000);
            pointer.insert(pointer.end(), record, record + XL_POINTER_RECORD);
            data.insert(data.end(), small.begin(), small.end());
        }
        pointerPath = root + "pictbml1.ptr";
        dataPath = root + "pictbml1.dat";
        Write(pointerPath, pointer);
        Write(dataPath, data);
        xl_init();
        // The folder has to be set and made before BM_Extract100Of10000 asks for its first member.
        std::snprintf(xl_tmp_dir, IO_PATH_CAP, "%stmp/", root.c_str());
        io_mkdirs(xl_tmp_dir);
    }
    static void Write(const std::string& path, const std::vector<unsigned char>& bytes)
    {
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
};

void BM_XlInflater1MB(benchmark::State& state)
{
    LegalDbFilesSetup& s = LegalDbFilesSetup::Get();
    // Allocated once outside the loop and handed to each run, so allocation is not measured;
    // BM_ZlibRawInflate1MB uses the same two sizes.
    std::vector<unsigned char> input(XL_INFLATE_INPUT), window(XL_INFLATE_WINDOW);
    const std::string out = s.root + "out.bin";
    for (auto _ : state) {
        io_file* in = io_fopen(s.packedPath.c_str(), "rb", 0);
        // "w+b" empties the output of the previous pass.
        io_file* o = io_fopen(out.c_str(), "w+b", 0);
        uint32_t total = 0;
        XlInflater().Run(in, o, input.data(), window.data(), uint32_t(s.packed.size()), &total);
        io_fclose(in);
        io_fclose(o);
        // The count reported by Run has to equal the unpacked text, 1,048,576 bytes.
        if (total != s.text.size())
            state.SkipWithError("wrong size");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.text.size()));
}
BENCHMARK(BM_XlInflater1MB)->Unit(benchmark::kMillisecond);

// zlib's raw inflate through the C runtime's files, the same file traffic.
void BM_ZlibRawInflate1MB(benchmark::State& state)
{
    LegalDbFilesSetup& s = LegalDbFilesSetup::Get();
    std::vector<unsigned char> input(XL_INFLATE_INPUT), window(XL_INFLATE_WINDOW);
    const std::string out = s.root + "out2.bin";
    for (auto _ : state) {
        FILE* in = std::fopen(s.packedPath.c_str(), "rb");
        FILE* o = std::fopen(out.c_str(), "w+b");
        z_stream stream{};
        // Raw inflate with a 32 KB window. It may be larger than the 16 KB the data was packed
        // with, but not smaller.
        inflateInit2(&stream, -15);
        int rc = Z_OK;
        size_t total = 0;
        while (rc != Z_STREAM_END) {
            // Refilled only when inflate has used up the buffer, since it moves next_in forward
            // itself. No bytes from fread means the stream ended early, and the size check below
            // reports that.
            if (stream.avail_in == 0) {
                stream.avail_in = uInt(std::fread(input.data(), 1, input.size(), in));
                stream.next_in = input.data();
                if (stream.avail_in == 0)
                    break;
            }
            stream.next_out = window.data();
            stream.avail_out = uInt(window.size());
            rc = inflate(&stream, Z_NO_FLUSH);
            // The window is offered empty for each call, so what is no longer available is new
            // output, and it is written at once.
            const size_t produced = window.size() - stream.avail_out;
            std::fwrite(window.data(), 1, produced, o);
            total += produced;
            if (rc != Z_OK && rc != Z_STREAM_END)
                break;
        }
        inflateEnd(&stream);
        std::fclose(in);
        std::fclose(o);
        if (total != s.text.size())
            state.SkipWithError("wrong size");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.text.size()));
}
BENCHMARK(BM_ZlibRawInflate1MB)->Unit(benchmark::kMillisecond);

// 100 look-ups spread over the pointer file (goal: under 100 ms for the 100).
void BM_Extract100Of10000(benchmark::State& state)
{
    LegalDbFilesSetup& s = LegalDbFilesSetup::Get();
    // Receives the path of the extracted file, which is then deleted inside the timed loop.
    char output[IO_PATH_CAP];
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            char name[32];
            // Multiplying by 9973 modulo 10000 steps back by 27 each time: 0, 9973, 9946, down to
            // 7327, with no member asked for twice. The names are in lower case while the pointer
            // file holds upper case, so the look-up must ignore case.
            std::snprintf(name, sizeof name, "k%05d.bml", (i * 9973) % 10000);
            if (xl_extract_member(s.pointerPath.c_str(), s.dataPath.c_str(), name, output) != 0) {
                state.SkipWithError("not found");
                break;
            }
            io_remove(output);
        }
    }
}
BENCHMARK(BM_Extract100Of10000)->Unit(benchmark::kMillisecond);

// The merge walk of the subject lists: 50,000 sorted list headings against 50,000 sorted
// full-text headings (goal: under 200 ms), with the sort of the full-text headings.
void BM_CollateMerge50k(benchmark::State& state)
{
    // The library's own table, filled in place: letters a to z get the weight of their capitals
    // (97 becomes 65), other bytes keep their value, and the hyphen is then set to 0. It must be
    // ready before the first comparison.
    unsigned char* table = xl_collation_table();
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<unsigned char>(i >= 'a' && i <= 'z' ? i - 32 : i);
    table['-'] = 0;
    std::vector<std::string> list;
    std::vector<subject_item> terms;
    for (int i = 0; i < 50000; ++i) {
        char text[64];
        // List headings carry the even numbers in rising order, 0 to 99998, so this side is
        // already sorted.
        std::snprintf(text, sizeof text, "Targyszo-%06d tovabbi szoveg", i * 2);
        list.emplace_back(text);
        // Full-text headings carry the odd numbers from 99999 down to 1: no number is on both
        // sides, and the sort gets its input in reverse.
        std::snprintf(text, sizeof text, "targyszo %06d tovabbi szoveg", (49999 - i) * 2 + 1);
        terms.push_back({-1, text, {}});
    }
    for (auto _ : state) {
        // A fresh copy for each pass, as sorting terms itself would leave later passes with sorted
        // input. The copying is part of the measured time.
        std::vector<subject_item> work = terms;
        std::stable_sort(work.begin(), work.end(), xl_text_less);
        size_t a = 0, b = 0, merged = 0;
        while (a < list.size() || b < work.size()) {
            // A side that is used up loses automatically: 1 takes from work, -1 takes from list.
            // This also keeps both indexes from being read past the end.
            const int order = a >= list.size() ? 1
                              : b >= work.size() ? -1
                                                 : xl_collate_compare(list[a].c_str(), work[b].text.c_str(), -1);
            if (order > 0)
                ++b;
            else {
                // Equal headings advance both sides and count as one merged line.
                if (order == 0)
                    ++b;
                ++a;
            }
            ++merged;
        }
        benchmark::DoNotOptimize(merged);
    }
}
BENCHMARK(BM_CollateMerge50k)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
