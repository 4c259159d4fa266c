#pragma once
// Copies a source stream into a destination stream: unchanged, deflated (raw, or after the
// four-byte header "GZi" + level) or bzip2-compressed.

#include <cstdint>
#include <memory>

class CIOFile;
class KvrIO;

class KestrinZip
{
public:
    // Methods of Compress.
    static constexpr int kStore = 0;
    static constexpr int kDeflateWithHeader = 1;
    static constexpr int kDeflate = 2;
    static constexpr int kBzip2Block = 3;
    static constexpr int kUnsupported = 4;
    static constexpr int kBzip2Stream = 5;

    // Sizes of the buffers of the bzip2 methods (made on first use, kept with the object).
    static constexpr std::size_t kBzipInputSize = 100000;
    static constexpr std::size_t kBzipOutputSize = 200000;

    KestrinZip();
    ~KestrinZip();
    KestrinZip(const KestrinZip&) = delete;
    KestrinZip& operator=(const KestrinZip&) = delete;

    // 0 on success; -1 for a failure (bad level, short read or write, no memory), -126 for
    // method 4, -1 for a method above 5. Method 0 copies the source's BytesWritten bytes and
    // fails when the source ends early. Never throws.
    int Compress(KvrIO& source, KvrIO& destination, int method, int level);

private:
    int Store(KvrIO& source, KvrIO& destination);
    int Deflate(KvrIO& source, KvrIO& destination, int level);
    int Bzip2(KvrIO& source, KvrIO& destination, int blockSize);

    std::unique_ptr<char[]> m_bzipIn;
    std::unique_ptr<char[]> m_bzipOut;
};

// Compresses the source into the open file (through a KvrFil in mode 0) with a fresh
// KestrinZip; true when Compress returned 0. The file is left as far as it was written.
bool WriteCompressed(CIOFile& file, KvrIO& source, int method, int level);
