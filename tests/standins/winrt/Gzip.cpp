/*
 * Packs bytes into gzip streams of stored deflate blocks and unpacks such streams again, without
 * compressing anything. Both directions share the little-endian helpers and the checksum, and the
 * decoder throws from RefuseStream at the first thing that does not fit.
 */
#include "tests/standins/winrt/Gzip.h"

#include "platform/Com.h"

namespace Pelora::Testing::Runtime {
namespace {

constexpr size_t kHeaderSize = 10;
constexpr size_t kTrailerSize = 8;
// A stored block gives its length in 16 bits, so longer data has to be split.
constexpr size_t kLargestBlock = 0xFFFF;

[[noreturn]] void RefuseStream() {
    throw HResultError{HRESULT_FROM_WIN32(ERROR_INVALID_DATA)};
}

uint32_t ReadLittleEndian(std::span<const uint8_t> bytes) {
    uint32_t value = 0;
    // Goes from the last byte to the first, so that the last ends up most significant: 34 12 in
    // hex gives 0x1234.
    for (size_t index = bytes.size(); index-- > 0;) value = value << 8 | bytes[index];
    return value;
}

void AppendLittleEndian(Bytes& bytes, uint32_t value, int size) {
    for (int index = 0; index < size; ++index) bytes.push_back(static_cast<uint8_t>(value >> 8 * index));
}

uint32_t ComputeCrc32(std::span<const uint8_t> bytes) {
    uint32_t crc = ~0u;
    for (const uint8_t byte : bytes) {
        crc ^= byte;
        // The CRC runs with its bits reflected, lowest bit first, hence the right shifts and the
        // reversed polynomial.
        for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (crc & 1 ? 0xEDB88320u : 0);
    }
    return ~crc;
}

}  // namespace

bool IsGzipCoded(const Headers& responseHeaders) {
    const auto coding = responseHeaders.find(L"Content-Encoding");
    return coding != responseHeaders.end() && _wcsicmp(coding->second.c_str(), L"gzip") == 0;
}

Bytes DecodeGzip(std::span<const uint8_t> coded) {
    // Magic, deflate, no flags.
    if (coded.size() < kHeaderSize + kTrailerSize || coded[0] != 0x1f || coded[1] != 0x8b || coded[2] != 8 ||
        coded[3] != 0) {
        RefuseStream();
    }
    Bytes decoded;
    std::span<const uint8_t> blocks = coded.subspan(kHeaderSize, coded.size() - kHeaderSize - kTrailerSize);
    for (bool isLast = false; !isLast;) {
        // Bit 0 marks the last block and the next two bits give the type, 0 for stored. The size
        // is tested first, which keeps the subtraction of 5 below from wrapping.
        if (blocks.size() < 5 || (blocks[0] & ~1) != 0) RefuseStream();
        isLast = blocks[0] & 1;
        const uint32_t length = ReadLittleEndian(blocks.subspan(1, 2));
        // The length is followed by its complement, so the two must differ in all 16 bits: 5 comes
        // as 0x0005 and 0xFFFA.
        if ((length ^ ReadLittleEndian(blocks.subspan(3, 2))) != 0xFFFF || blocks.size() - 5 < length)
            RefuseStream();
        decoded.insert(decoded.end(), blocks.begin() + 5, blocks.begin() + 5 + length);
        blocks = blocks.subspan(5 + length);
    }
    const std::span<const uint8_t> trailer = coded.last(kTrailerSize);
    // Bytes left between the last block and the trailer are refused too. The trailer holds the
    // size modulo 2^32, hence the cast.
    if (!blocks.empty() || ReadLittleEndian(trailer.first(4)) != ComputeCrc32(decoded) ||
        ReadLittleEndian(trailer.last(4)) != static_cast<uint32_t>(decoded.size())) {
        RefuseStream();
    }
    return decoded;
}

Bytes EncodeGzip(std::span<const uint8_t> bytes) {
    // Magic, deflate, no flags, no time, no extra flags, an unknown system.
    Bytes coded = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 0xff};
    std::span<const uint8_t> rest = bytes;
    // The body runs at least once, so that empty input still gets a final block of length 0,
    // without which DecodeGzip would refuse it. 70000 bytes become a block of 65535 and a final
    // one of 4465.
    do {
        const size_t length = std::min(rest.size(), kLargestBlock);
        coded.push_back(length == rest.size());
        AppendLittleEndian(coded, static_cast<uint32_t>(length), 2);
        AppendLittleEndian(coded, static_cast<uint32_t>(length ^ 0xFFFF), 2);
        coded.insert(coded.end(), rest.begin(), rest.begin() + length);
        rest = rest.subspan(length);
    } while (!rest.empty());
    AppendLittleEndian(coded, ComputeCrc32(bytes), 4);
    AppendLittleEndian(coded, static_cast<uint32_t>(bytes.size()), 4);
    return coded;
}

}  // namespace Pelora::Testing::Runtime
