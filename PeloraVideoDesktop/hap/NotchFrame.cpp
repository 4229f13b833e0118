/*
 * Unpacks one compressed NotchLC sample into a buffer that the caller owns, and reads the few
 * header words that the CPU needs. DecompressNotchFrame checks the 16 bytes in front of the
 * payload, unpacks it, then reads the frame's own header back from the output. A frame passes only
 * if the size it states is the size that was unpacked, so a caller may cut the buffer to
 * byteCount. No state is kept between calls.
 */
#include "PeloraVideoDesktop/hap/NotchFrame.h"

#include "platform/ByteReader.h"
#include "platform/FourCc.h"

#include <lz4.h>
extern "C" {
#include <lzf.h>
}

#include <algorithm>

namespace Quen::VideoTransforms {
namespace {

constexpr uint32_t kMagic = Pelora::FourCc("1CLN");

enum class NotchCompression : uint32_t { Lzf = 0, Lz4 = 1, Stored = 2 };

// The number of bytes written; 0 for a failure.
size_t Decompress(NotchCompression compression, std::span<const uint8_t> payload, uint32_t declaredSize,
                  std::span<uint8_t> frame) {
    // liblzf reads its first byte unchecked, and LZ4 counts in signed integers.
    if (payload.empty() || payload.size() > INT32_MAX) return 0;
    const auto payloadSize = static_cast<int32_t>(payload.size());
    // Bounds the output of LZF and LZ4 by the buffer as well, so that a declared size that is too
    // large cannot make them write past it.
    const auto capacity = static_cast<int32_t>(std::min<size_t>({declaredSize, frame.size(), INT32_MAX}));
    switch (compression) {
    case NotchCompression::Lzf: return lzf_decompress(payload.data(), payloadSize, frame.data(), capacity);
    case NotchCompression::Lz4:
        // LZ4 reports damage as a negative number, which would turn into a huge size_t.
        return std::max(0, LZ4_decompress_safe(reinterpret_cast<const char*>(payload.data()),
                                               reinterpret_cast<char*>(frame.data()), payloadSize, capacity));
    case NotchCompression::Stored:
        if (payload.size() > frame.size()) return 0;
        std::ranges::copy(payload, frame.begin());
        return payload.size();
    }
    // Reached when the sample's compression word is none of the three values.
    return 0;
}

}  // namespace

int32_t ComputeNotchFrameBytes(int32_t width, int32_t height) {
    constexpr int32_t kBytesPerPixel = 4;
    // Dividing keeps the check itself from overflowing. For 32768 x 16384, INT32_MAX / 4 / 16384
    // is 32767, so the width is refused; the product would have been 2^31.
    if (width < 1 || height < 1 || width > INT32_MAX / kBytesPerPixel / height) return 0;
    return width * height * kBytesPerPixel;
}

std::optional<NotchFrameHeader> ReadNotchFrameHeader(std::span<const uint8_t> frame) {
    Pelora::ByteReader reader(frame);
    uint32_t words[NotchFrameHeader::kWordCount] = {};
    for (uint32_t& word : words) {
        if (!reader.ReadLittleEndian(word)) return std::nullopt;
    }
    // Words 4 and 5 say where the alpha controls start and where the next area does.
    return NotchFrameHeader{
        .width = words[0], .height = words[1], .hasAlpha = words[4] != words[5], .byteCount = words[9]};
}

std::optional<NotchFrameHeader> DecompressNotchFrame(std::span<const uint8_t> sample,
                                                     std::span<uint8_t> frame) {
    Pelora::ByteReader reader(sample);
    uint32_t magic = 0;
    uint32_t declaredSize = 0;
    uint32_t payloadSize = 0;
    uint32_t compression = 0;
    std::span<const uint8_t> payload;
    if (!reader.ReadLittleEndian(magic) || magic != kMagic || !reader.ReadLittleEndian(declaredSize) ||
        !reader.ReadLittleEndian(payloadSize) || !reader.ReadLittleEndian(compression) ||
        !reader.Take(payloadSize, payload)) {
        return std::nullopt;
    }
    // A failure gives 0 bytes, and the empty span is then refused as a header that ends early.
    const size_t size = Decompress(NotchCompression{compression}, payload, declaredSize, frame);
    const std::optional<NotchFrameHeader> header = ReadNotchFrameHeader(frame.first(size));
    return header && header->byteCount == size ? header : std::nullopt;
}

}  // namespace Quen::VideoTransforms
