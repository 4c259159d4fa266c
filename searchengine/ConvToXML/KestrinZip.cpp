/*
 * Pumps bytes from one KvrIO stream to another in fixed-size pieces, storing, deflating or
 * bzip2-compressing them on the way. Compress checks the level, picks the method and turns
 * exceptions into -1; the private methods each run a read, compress and write loop. A failure can
 * come after some output has been written, and nothing here takes that output back. The bzip2
 * buffers belong to the object and are reused by later calls.
 */
#include "searchengine/ConvToXML/KestrinZip.h"

#include "searchengine/ConvToXML/KvrIO.h"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <new>

namespace {

constexpr std::size_t kKestrinStorePiece = 16384;
constexpr std::size_t kKestrinDeflateIn = 16384;
constexpr std::size_t kKestrinDeflateOut = 32768;
// A 16 KiB window: no back-reference reaches farther than the legal database's inflater can
// follow (16,384 - 262 bytes).
constexpr int kKestrinWindowBits = -14;

// This is narrower than zlib, which also takes 0 and -1 as levels. The same range fits bzip2,
// where the number is the block size in units of 100,000 bytes.
bool KestrinLevelValid(int level)
{
    return level >= 1 && level <= 9;
}

// Ends the zlib stream on every path.
struct KestrinDeflateGuard
{
    z_stream* stream;
    ~KestrinDeflateGuard() { deflateEnd(stream); }
};

// Declared only after a successful init, so that each early return releases the compressor's
// memory.
struct KestrinBzipGuard
{
    bz_stream* stream;
    ~KestrinBzipGuard() { BZ2_bzCompressEnd(stream); }
};

// An empty piece counts as success without a call, because KvrFil::Write treats a zero count as
// bad arguments and records an error. The compressors do give empty pieces, when they take in
// input without producing output yet.
bool KestrinWriteAll(KvrIO& destination, const void* data, std::size_t size)
{
    return size == 0 || destination.Write(data, 1, size) == size;
}

} // namespace

KestrinZip::KestrinZip() = default;

KestrinZip::~KestrinZip() = default;

int KestrinZip::Compress(KvrIO& source, KvrIO& destination, int method, int level)
{
    try {
        switch (method) {
        case kStore:
            return Store(source, destination);
        case kDeflateWithHeader: {
            if (!KestrinLevelValid(level))
                return -1;
            // The level follows the three letters as a raw byte, not a digit: level 6 gives 47 5A
            // 69 06. The raw deflate data starts right after it.
            const int header[4] = {0x47, 0x5A, 0x69, level};
            for (int b : header) {
                if (destination.WriteByte(b) < 0)
                    return -1;
            }
            return Deflate(source, destination, level);
        }
        case kDeflate:
            if (!KestrinLevelValid(level))
                return -1;
            return Deflate(source, destination, level);
        // Both method numbers give the same bzip2 stream.
        case kBzip2Block:
        case kBzip2Stream:
            if (!KestrinLevelValid(level))
                return -1;
            return Bzip2(source, destination, level);
        case kUnsupported:
            return -126;
        default:
            return -1;
        }
    } catch (...) {
        return -1;
    }
}

int KestrinZip::Store(KvrIO& source, KvrIO& destination)
{
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kKestrinStorePiece]);
    if (!buffer)
        return -1;
    // The length is the source's byte count, not its end of file. A KvrFil source therefore has to
    // be built with its size as the starting count; with a count of 0 nothing is copied and the
    // result is 0. A length of 40,000 goes out as 16,384, 16,384 and 7,232 bytes.
    std::uint64_t left = source.BytesWritten();
    while (left > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kKestrinStorePiece));
        const std::size_t got = source.Read(buffer.get(), 1, want);
        if (got == 0)
            return -1; // the source ended before its length
        if (!KestrinWriteAll(destination, buffer.get(), got))
            return -1;
        // A read may return less than was asked for; the loop goes on with the rest.
        left -= got;
    }
    return 0;
}

int KestrinZip::Deflate(KvrIO& source, KvrIO& destination, int level)
{
    z_stream stream{};
    // Negative window bits ask zlib for raw deflate, without the zlib header and checksum; 14 bits
    // make the window 16,384 bytes.
    if (deflateInit2(&stream, level, Z_DEFLATED, kKestrinWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return -1;
    KestrinDeflateGuard guard{&stream};
    std::unique_ptr<unsigned char[]> in(new (std::nothrow) unsigned char[kKestrinDeflateIn]);
    std::unique_ptr<unsigned char[]> out(new (std::nothrow) unsigned char[kKestrinDeflateOut]);
    if (!in || !out)
        return -1;
    int flush = Z_NO_FLUSH;
    do {
        const std::size_t got = source.Read(in.get(), 1, kKestrinDeflateIn);
        // A short read marks the end of the input, unless the source reports an error other than
        // -2. A source of exactly 32,768 bytes gives two full reads, then a read of 0 bytes that
        // sets Z_FINISH with no input left.
        if (got < kKestrinDeflateIn) {
            if (source.GetError() != KvrIO::kErrNone && source.GetError() != KvrIO::kErrBadArguments)
                return -1;
            flush = Z_FINISH;
        }
        stream.next_in = in.get();
        stream.avail_in = static_cast<uInt>(got);
        do {
            stream.next_out = out.get();
            stream.avail_out = static_cast<uInt>(kKestrinDeflateOut);
            // Z_BUF_ERROR is let through: it only says that no progress was possible, as when the
            // previous round filled the output exactly.
            const int rc = deflate(&stream, flush);
            if (rc == Z_STREAM_ERROR)
                return -1;
            if (!KestrinWriteAll(destination, out.get(), kKestrinDeflateOut - stream.avail_out))
                return -1;
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    return 0;
}

int KestrinZip::Bzip2(KvrIO& source, KvrIO& destination, int blockSize)
{
    // Made on first use, so the other methods do not pay for these buffers.
    if (!m_bzipIn)
        m_bzipIn.reset(new (std::nothrow) char[kBzipInputSize]);
    if (!m_bzipOut)
        m_bzipOut.reset(new (std::nothrow) char[kBzipOutputSize]);
    if (!m_bzipIn || !m_bzipOut)
        return -1;
    bz_stream stream{};
    if (BZ2_bzCompressInit(&stream, blockSize, 0, 0) != BZ_OK)
        return -1;
    KestrinBzipGuard guard{&stream};
    // Stricter than the check inside the loop: here even an earlier -2 on the source ends the
    // call.
    const int before = source.GetError();
    if (before != KvrIO::kErrNone)
        return -1;
    bool atEnd = false;
    while (!atEnd) {
        const std::size_t got = source.Read(m_bzipIn.get(), 1, kBzipInputSize);
        if (got < kBzipInputSize) {
            const int error = source.GetError();
            if (error != KvrIO::kErrNone && error != KvrIO::kErrBadArguments)
                return -1;
            atEnd = true;
        }
        stream.next_in = m_bzipIn.get();
        stream.avail_in = static_cast<unsigned>(got);
        // BZ_RUN without input makes no progress and returns an error, so the loop is skipped when
        // the last read gave 0 bytes.
        while (stream.avail_in > 0) {
            stream.next_out = m_bzipOut.get();
            stream.avail_out = static_cast<unsigned>(kBzipOutputSize);
            if (BZ2_bzCompress(&stream, BZ_RUN) != BZ_RUN_OK)
                return -1;
            if (!KestrinWriteAll(destination, m_bzipOut.get(), kBzipOutputSize - stream.avail_out))
                return -1;
        }
    }
    // BZ_FINISH_OK means that output is still waiting, so finishing repeats until BZ_STREAM_END.
    // An empty source also passes here and yields a complete, empty bzip2 stream.
    for (;;) {
        stream.next_out = m_bzipOut.get();
        stream.avail_out = static_cast<unsigned>(kBzipOutputSize);
        const int rc = BZ2_bzCompress(&stream, BZ_FINISH);
        if (rc != BZ_FINISH_OK && rc != BZ_STREAM_END)
            return -1;
        if (!KestrinWriteAll(destination, m_bzipOut.get(), kBzipOutputSize - stream.avail_out))
            return -1;
        if (rc == BZ_STREAM_END)
            return 0;
    }
}

bool WriteCompressed(CIOFile& file, KvrIO& source, int method, int level)
{
    // Mode 0 writes the compressed bytes unscrambled. The KvrFil does not own the file, which
    // stays open for the caller.
    KvrFil destination(&file, 0);
    KestrinZip zip;
    return zip.Compress(source, destination, method, level) == 0;
}
