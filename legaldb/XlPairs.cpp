// Pointer and data file pairs: finding a member in the pointer file and unpacking it (raw
// deflate through zlib with a 16 KiB window, or bzip2) into a new temporary file.
#include "legaldb/LegalDbContents.h"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Upper case of a Windows-1250 byte (letters of the code page included).
unsigned char XlPairsUpper(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return c - 32;
    // These letters do not sit 32 above their capitals, so they are listed singly: 0x9A is 16
    // above 0x8A, while 0xB9 is 20 above 0xA5.
    switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9D: return 0x8D;
    case 0x9E: return 0x8E;
    case 0x9F: return 0x8F;
    case 0xB3: return 0xA3;
    case 0xB9: return 0xA5;
    case 0xBA: return 0xAA;
    case 0xBE: return 0xBC;
    case 0xBF: return 0xAF;
    default: break;
    }
    // From 0xE0 up the capitals are 32 lower, except that 0xF7 (the division sign) and 0xFF (a
    // lone accent) are not letters.
    if (c >= 0xE0 && c != 0xF7 && c != 0xFF)
        return c - 32;
    return c;
}

// The terminators are compared as well, so "ab" and "abc" differ at the third byte instead of
// matching as a prefix.
bool XlPairsNamesEqual(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        if (XlPairsUpper(static_cast<unsigned char>(*a)) != XlPairsUpper(static_cast<unsigned char>(*b)))
            return false;
        if (!*a)
            return true;
    }
}

// Assembles the value byte by byte, so neither alignment nor the byte order of the machine
// matters: 10 02 00 00 in hex gives 0x210, which is 528.
uint32_t XlPairsLe32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads the pointer file in blocks: records are small and many.
struct XlPairsScan
{
    // Borrowed: XlPairsFind opens and closes it.
    io_file* file = nullptr;
    unsigned char buffer[32768];
    size_t pos = 0;
    size_t length = 0;

    // Call it only when the buffer is used up, since it discards whatever is left. End of file and
    // a read error both give false.
    bool Fill()
    {
        pos = 0;
        length = io_fread(buffer, 1, sizeof buffer, file);
        return length > 0;
    }
    // False when fewer than n bytes are left.
    bool Take(unsigned char* out, size_t n)
    {
        while (n > 0) {
            // A request may straddle two blocks: with 10 bytes left and 30 wanted, it copies 10,
            // refills and copies 20. When the file ends midway, out has been partly written.
            if (pos == length && !Fill())
                return false;
            const size_t part = std::min(n, length - pos);
            std::memcpy(out, buffer + pos, part);
            pos += part;
            out += part;
            n -= part;
        }
        return true;
    }
    // The conditional covers the whole "or". The byte comes back as 0 to 255, so -1 is
    // unmistakably the end.
    int Getc() { return pos < length || Fill() ? buffer[pos++] : -1; }
};

// Reads a name line ended by "\r\n" (at most 1023 characters).
bool XlPairsReadNameLine(XlPairsScan& scan, char* name)
{
    int length = 0;
    for (;;) {
        const int c = scan.Getc();
        if (c < 0)
            return false;
        if (c == '\n')
            break;
        // The count includes the "\r", so 1023 characters plus "\r" just fit, and the terminator
        // still has room in the caller's 1025 bytes.
        if (length >= 1024)
            return false; // longer than a name line may be
        name[length++] = char(c);
    }
    if (length > 0 && name[length - 1] == '\r')
        --length;
    name[length] = '\0';
    return true;
}

struct XlPairsMember
{
    uint32_t offset = 0, packed = 0, unpacked = 0;
    bool bzip = false;
};

// 0 found, 1 not listed, -1 failure.
int XlPairsFind(const char* pointerPath, const char* memberName, XlPairsMember& member)
{
    io_file* file = io_fopen_quiet(pointerPath, "rb", 0);
    if (!file)
        return -1;
    bool bzip = false;
    unsigned char record[XL_POINTER_RECORD];
    char name[1025];
    int result = 1;
    // On the heap because the scan carries a 32 KiB buffer.
    auto scan = std::make_unique<XlPairsScan>();
    scan->file = file;
    // A clean end or a trailing fragment both leave the loop with result 1, not listed.
    while (scan->Take(record, XL_POINTER_RECORD)) {
        // The name field starts after three 32-bit numbers. Its last byte is overwritten with
        // zero, so a short name has at most 12 characters.
        std::memcpy(name, record + 12, 13);
        name[12] = '\0';
        // The name ":)" says that the real name follows the record as a line of text. That line
        // has to be consumed even for a member nobody wants, or the next record would be read from
        // the wrong place.
        if (std::strcmp(name, ":)") == 0 && !XlPairsReadNameLine(*scan, name)) {
            result = -1;
            break;
        }
        // This marker record is no member itself. It switches every later entry to bzip2, while
        // entries before it stay deflate.
        if (std::strcmp(name, "*BZIP2*") == 0) {
            bzip = true;
            continue;
        }
        // The first match wins; later entries with the same name are not looked at.
        if (XlPairsNamesEqual(name, memberName)) {
            member.offset = XlPairsLe32(record);
            member.packed = XlPairsLe32(record + 4);
            member.unpacked = XlPairsLe32(record + 8);
            member.bzip = bzip;
            result = 0;
            break;
        }
    }
    io_fclose(file);
    return result;
}

} // namespace

namespace {

// The input and output sides of one inflateBack run.
struct XlInflateSides
{
    io_file* in;
    io_file* out;
    unsigned char* inputBuffer;
    uint32_t packedLeft;
    uint32_t total = 0;
    // A negative limit means no limit.
    int64_t outputLimit;
    bool limitPassed = false;
    bool writeFailed = false;
};

// Called by inflateBack whenever it needs input. Reads are capped at what is left of this member,
// so decoding never strays into the next one. Returning 0 stops the decoder, which Run reports as
// Malformed.
unsigned XlInflateInput(void* desc, z_const unsigned char** buffer)
{
    auto* sides = static_cast<XlInflateSides*>(desc);
    *buffer = sides->inputBuffer;
    const uint32_t want = std::min<uint32_t>(XL_INFLATE_INPUT, sides->packedLeft);
    if (want == 0)
        return 0;
    const size_t got = io_fread(sides->inputBuffer, 1, want, sides->in);
    // A data file that ends early ends the input.
    sides->packedLeft = got == 0 ? 0 : sides->packedLeft - uint32_t(got);
    return unsigned(got);
}

int XlInflateOutput(void* desc, unsigned char* buffer, unsigned length)
{
    auto* sides = static_cast<XlInflateSides*>(desc);
    // Tested before writing, so the file never grows past the limit, and in 64 bits, so the sum
    // cannot wrap. Returning 1 makes inflateBack stop.
    if (sides->outputLimit >= 0 && int64_t(sides->total) + length > sides->outputLimit) {
        sides->limitPassed = true;
        return 1;
    }
    // A short write is reported at the end; decoding still runs to the end.
    if (io_fwrite(buffer, 1, length, sides->out) != length)
        sides->writeFailed = true;
    sides->total += length;
    return 0;
}

} // namespace

// The input must already stand at the member's first byte. The caller supplies buffers of
// XL_INFLATE_INPUT and XL_INFLATE_WINDOW bytes and keeps ownership of them and of both files. Ok
// means that the stream ended properly; comparing the total with the expected size is left to the
// caller.
int XlInflater::Run(io_file* in, io_file* out, unsigned char* inputBuffer, unsigned char* window,
                    uint32_t packedSize, uint32_t* outputTotal, int64_t outputLimit)
{
    if (outputTotal)
        *outputTotal = 0;
    if (!in || !out || !inputBuffer || !window)
        return Malformed;
    std::memset(inputBuffer, 0, XL_INFLATE_INPUT);
    std::memset(window, 0, XL_INFLATE_WINDOW);
    // inflateBack decodes into the 16 KiB window itself: a copy from farther back than the
    // window holds is malformed, exactly as the stored members expect.
    static_assert(XL_INFLATE_WINDOW == 1 << 14);
    // Zeroed fields select zlib's own allocator and tell inflateBack to begin by asking for input.
    z_stream stream{};
    // 14 window bits mean 2 to the 14th, or 16384 bytes, which must equal the window size asserted
    // above.
    if (inflateBackInit(&stream, 14, window) != Z_OK)
        return NoMemory;
    XlInflateSides sides{in, out, inputBuffer, packedSize, 0, outputLimit};
    const int rc = inflateBack(&stream, XlInflateInput, &sides, XlInflateOutput, &sides);
    inflateBackEnd(&stream);
    if (outputTotal)
        *outputTotal = sides.total;
    // Only a stream that reached its end mark counts. A write failure noted by the output callback
    // is reported here.
    if (rc == Z_STREAM_END)
        return sides.writeFailed ? WriteFailed : Ok;
    if (rc == Z_MEM_ERROR)
        return NoMemory;
    return Malformed;
}

// Gives 0 once the stream has ended and -1 otherwise. Even after a failure, written holds the
// bytes already put out, so the caller still has to compare it with the expected size. A negative
// limit means no limit.
int xl_bunzip_member(io_file* in, io_file* out, uint32_t packedSize, uint32_t* written, int64_t outputLimit)
{
    *written = 0;
    bz_stream stream{};
    if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK)
        return -1;
    auto* input = static_cast<char*>(io_malloc(XL_INFLATE_INPUT));
    auto* output = static_cast<char*>(io_malloc(XL_INFLATE_WINDOW));
    int result = -1;
    uint32_t consumed = 0;
    if (input && output) {
        for (;;) {
            if (stream.avail_in == 0 && consumed < packedSize) {
                const uint32_t want = std::min<uint32_t>(XL_INFLATE_INPUT, packedSize - consumed);
                const size_t got = io_fread(input, 1, want, in);
                // A data file that ends early is treated as fully consumed, so no further reads
                // are tried and the check at the loop's end can fire.
                consumed = got ? consumed + uint32_t(got) : packedSize;
                stream.next_in = input;
                stream.avail_in = unsigned(got);
            }
            stream.next_out = output;
            stream.avail_out = XL_INFLATE_WINDOW;
            const int rc = BZ2_bzDecompress(&stream);
            const uint32_t produced = XL_INFLATE_WINDOW - stream.avail_out;
            if (rc != BZ_OK && rc != BZ_STREAM_END)
                break;
            // Checked before the write, so a block that would pass the limit is dropped whole.
            if (outputLimit >= 0 && int64_t(*written) + produced > outputLimit)
                break;
            if (produced && io_fwrite(output, 1, produced, out) != produced)
                break;
            *written += produced;
            if (rc == BZ_STREAM_END) {
                result = 0;
                break;
            }
            // Without this a cut stream would loop forever, since the decoder keeps returning
            // BZ_OK while making no progress.
            if (produced == 0 && stream.avail_in == 0 && consumed >= packedSize)
                break; // the member ends before its stream
        }
    }
    BZ2_bzDecompressEnd(&stream);
    if (input)
        io_free(input);
    if (output)
        io_free(output);
    return result;
}

// Gives 0 when extracted, 1 when the member is not listed and -1 on failure. outputPath needs
// IO_PATH_CAP bytes. It is left untouched when the search itself does not find the member, and
// emptied on later failures.
int xl_extract_member(const char* pointerPath, const char* dataPath, const char* memberName, char* outputPath)
{
    if (!pointerPath || !dataPath || !memberName || !outputPath)
        return -1;
    XlPairsMember member;
    const int found = XlPairsFind(pointerPath, memberName, member);
    if (found != 0)
        return found;
    outputPath[0] = '\0';
    char name[64];
    if (!xl_tmp_dir[0] || io_tempfile(xl_tmp_dir, name) != 0)
        return -1;
    if (io_snprintf(outputPath, IO_PATH_CAP, "%s%s", xl_tmp_dir, name) >= IO_PATH_CAP) {
        outputPath[0] = '\0';
        return -1;
    }
    auto* input = static_cast<unsigned char*>(io_malloc(XL_INFLATE_INPUT));
    auto* window = static_cast<unsigned char*>(io_malloc(XL_INFLATE_WINDOW));
    io_file* data = io_fopen_quiet(dataPath, "rb", 0);
    io_file* out = io_fopen_quiet(outputPath, "w+b", 0);
    bool good = false;
    // An offset past 2 GiB is refused as a failed seek, with its message.
    const bool reached = data && (member.offset <= uint32_t(INT32_MAX) ? io_fseek(data, int32_t(member.offset), SEEK_SET) == 0
                                                                       : io_fseek_refused(data) == 0);
    // Everything acquired above is tested at once, so a single clean-up below serves each
    // combination of failures.
    if (input && window && data && out && reached) {
        if (member.bzip) {
            uint32_t written = 0;
            // The recorded size serves as limit and as exact target: for 5000 bytes, output beyond
            // 5000 stops the decoder and 4999 fails the comparison.
            good = xl_bunzip_member(data, out, member.packed, &written, member.unpacked) == 0 &&
                   written == member.unpacked;
        } else {
            uint32_t total = 0;
            XlInflater inflater;
            good = inflater.Run(data, out, input, window, member.packed, &total, member.unpacked) == XlInflater::Ok &&
                   total == member.unpacked;
        }
    }
    if (input)
        io_free(input);
    if (window)
        io_free(window);
    if (data)
        io_fclose(data);
    // Buffered data may reach the disk only at the close, so a failed close spoils the result.
    if (out && io_fclose(out) != 0)
        good = false;
    if (!good) {
        // A failed extraction leaves nothing behind.
        io_remove(outputPath);
        outputPath[0] = '\0';
        return -1;
    }
    return 0;
}
