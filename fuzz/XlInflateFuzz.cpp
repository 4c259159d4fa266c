// Feeds arbitrary bytes to XlInflater as a packed member (the first byte chooses a claimed
// unpacked size limit), and the same bytes as a bzip2 member: both must end with a result,
// never read past the packed size or write past the limit.

#include "legaldb/LegalDbContents.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string XlInflateFuzzFolder()
{
    static std::string folder = [] {
        char name[] = "/tmp/fuzz_xlinflate_XXXXXX";
        const char* made = mkdtemp(name);
        return std::string(made ? made : "/tmp") + "/";
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::string in = XlInflateFuzzFolder() + "in.bin";
    const std::string out = XlInflateFuzzFolder() + "out.bin";
    if (FILE* f = std::fopen(in.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, f);
        // Bytes behind the member that must never be read.
        std::fwrite("TRAILER", 1, 7, f);
        std::fclose(f);
    }
    const int64_t limit = int64_t(data[0]) * 1024;
    std::vector<unsigned char> input(XL_INFLATE_INPUT), window(XL_INFLATE_WINDOW);
    for (int pass = 0; pass < 2; ++pass) {
        io_file* fin = io_fopen_quiet(in.c_str(), "rb", 0);
        io_file* fout = io_fopen_quiet(out.c_str(), "w+b", 0);
        if (!fin || !fout) {
            if (fin)
                io_fclose(fin);
            if (fout)
                io_fclose(fout);
            return 0;
        }
        uint32_t total = 0;
        if (pass == 0)
            XlInflater().Run(fin, fout, input.data(), window.data(), uint32_t(size - 1), &total, limit);
        else
            xl_bunzip_member(fin, fout, uint32_t(size - 1), &total, limit);
        if (int64_t(total) > limit)
            __builtin_trap();
        if (io_ftell(fin) > long(size - 1))
            __builtin_trap();
        io_fclose(fin);
        io_fclose(fout);
    }
    return 0;
}
