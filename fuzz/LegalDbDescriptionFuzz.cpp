// Feeds arbitrary bytes to the description-file reader as a database.ini: folders, database
// blocks, reference lists and the title-folder pass all run on the input, over a small catalog
// so that a full catalog is reached too.

#include "legaldb/LegalDb.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

std::string LegalDbFuzzFile()
{
    static std::string path = [] {
        char folder[] = "/tmp/fuzz_legaldb_XXXXXX";
        const char* made = mkdtemp(folder);
        return std::string(made ? made : "/tmp") + "/database.ini";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the reader's flags.
    const int flags = data[0];
    const std::string path = LegalDbFuzzFile();
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, file);
        std::fclose(file);
    }
    xl_init();
    xl_flag_current = flags & 1;
    xl_flag_concat = (flags >> 1) & 1;
    if (xl_setup_memory(1) == 0) {
        xl_reset_catalog();
        xl_fill_pos = -1;
        int missing = 0;
        xl_read_description(path.c_str(), 1, (flags & 4) ? 80 : 9999, (flags >> 3) & 1, (flags >> 4) & 1,
                            (flags >> 5) & 1, (flags >> 6) & 1, 0, &missing, "/inst");
        xl_read_title_dirs(path.c_str());
    }
    xl_shutdown(0);
    return 0;
}
