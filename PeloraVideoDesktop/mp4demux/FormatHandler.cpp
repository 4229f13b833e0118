/*
 * Turns samples as the file stores them into the bytes that a decoder expects. Sample data is read
 * straight into the delivery buffer and, where the format needs it, altered in place. Handlers
 * with a stream header share one PrepareOutput, which puts header_ in front of the first sample
 * after StartStream and leaves the sample itself to WriteSample. Buffers should be sized with
 * MaxOutputSize, because a sample that does not fit yields 0 bytes.
 */
#include "PeloraVideoDesktop/mp4demux/FormatHandler.h"

#include "PeloraVideoDesktop/mp4demux/AvcConfiguration.h"
#include "platform/ByteSwap.h"

#include <array>
#include <utility>

namespace Quen::Mp4 {
namespace {

constexpr std::array<uint8_t, 4> kStartCode = {0, 0, 0, 1};

// All or nothing: the result is the full size or 0. The size is checked first because taking
// first(size) of a shorter span is undefined.
size_t Copy(std::span<uint8_t> buffer, AtomReader& file, uint64_t offset, size_t size) {
    return size <= buffer.size() && file.ReadAt(offset, buffer.first(size)) ? size : 0;
}

}  // namespace

size_t NoChangeHandler::PrepareOutput(std::span<uint8_t> buffer, AtomReader& file, uint64_t offset,
                                      size_t storedSize) {
    return Copy(buffer, file, offset, storedSize);
}

size_t CoreAACHandler::MaxOutputSize(size_t largestStoredSize) const {
    // A floor, not a limit: a largest sample of 700 bytes gives 8192, one of 9000 gives 9000.
    constexpr size_t kSmallestBuffer = 8192;
    return std::max(largestStoredSize, kSmallestBuffer);
}

size_t BigEndianAudioHandler::PrepareOutput(std::span<uint8_t> buffer, AtomReader& file, uint64_t offset,
                                            size_t storedSize) {
    // Rounds down to whole samples so that the swap never meets part of one: 1001 bytes of 2-byte
    // samples become 1000. This requires a bytesPerSample_ other than 0.
    const size_t size = Copy(buffer, file, offset, storedSize) / bytesPerSample_ * bytesPerSample_;
    Pelora::SwapSampleBytes(buffer.first(size), bytesPerSample_);
    return size;
}

size_t SignedByteAudioHandler::PrepareOutput(std::span<uint8_t> buffer, AtomReader& file, uint64_t offset,
                                             size_t storedSize) {
    const size_t size = Copy(buffer, file, offset, storedSize);
    // Flipping the top bit adds 128 modulo 256, which maps signed to unsigned: -128 becomes 0 and
    // silence, 0, becomes 128.
    for (uint8_t& sample : buffer.first(size)) sample ^= 0x80;
    return size;
}

size_t StreamHeaderHandler::PrepareOutput(std::span<uint8_t> buffer, AtomReader& file, uint64_t offset,
                                          size_t storedSize) {
    // Reads and clears the flag in one step, so only the first call after StartStream writes the
    // header.
    const size_t headerSize = std::exchange(isAtStart_, false) ? header_.size() : 0;
    if (headerSize > buffer.size()) return 0;
    std::copy_n(header_.begin(), headerSize, buffer.begin());
    // An empty optional means failure and discards the header too, whereas a size of 0 is an empty
    // sample whose header still goes out.
    const std::optional<size_t> size = WriteSample(buffer.subspan(headerSize), file, offset, storedSize);
    return size ? headerSize + *size : 0;
}

std::optional<size_t> DivxHandler::WriteSample(std::span<uint8_t> buffer, AtomReader& file, uint64_t offset,
                                               size_t storedSize) {
    // Compares sizes because a 0 from Copy is a failure only when the sample is not empty.
    if (Copy(buffer, file, offset, storedSize) != storedSize) return std::nullopt;
    return storedSize;
}

H264ByteStreamHandler::H264ByteStreamHandler(std::span<const uint8_t> avcRecord)
    : recordSize_(avcRecord.size()) {
    const AvcConfiguration configuration(avcRecord);
    nalLengthSize_ = configuration.nalLengthSize;
    // The parameter sets are laid out once, each behind its own start code, ready to precede a
    // segment's first sample.
    for (const std::span<const uint8_t> parameterSet : configuration.parameterSets) {
        header_.insert(header_.end(), kStartCode.begin(), kStartCode.end());
        header_.insert(header_.end(), parameterSet.begin(), parameterSet.end());
    }
}

size_t H264ByteStreamHandler::MaxOutputSize(size_t largestStoredSize) const {
    // A unit grows by the 4 bytes of the start code less its length field: with 2-byte lengths,
    // twelve units need 24 bytes more. A sample that outgrows the buffer is rejected in
    // WriteSample.
    constexpr size_t kExpectedUnits = 12;
    // Many parameter sets take more room behind start codes than in the record.
    return largestStoredSize + kExpectedUnits * (kStartCode.size() - nalLengthSize_) +
           std::max(recordSize_, header_.size());
}

std::optional<size_t> H264ByteStreamHandler::WriteSample(std::span<uint8_t> buffer, AtomReader& file,
                                                         uint64_t offset, size_t storedSize) {
    if (nalLengthSize_ == 0) return std::nullopt;
    std::span<uint8_t> room = buffer;
    // Position never passes storedSize, so the unsigned difference cannot wrap. A tail too short
    // for a length and one byte of data is ignored.
    for (size_t position = 0; storedSize - position > nalLengthSize_;) {
        std::array<uint8_t, sizeof(uint32_t)> lengthBytes = {};
        uint32_t length = 0;
        // The length is read into the end of a zeroed array, which widens it to 4 bytes: 01 02
        // becomes 00 00 01 02, or 258.
        if (!file.ReadAt(offset + position, std::span(lengthBytes).last(nalLengthSize_)) ||
            !Pelora::ByteReader(lengthBytes).ReadBigEndian(length))
            return std::nullopt;
        position += nalLengthSize_;
        // The unit must fit both the rest of the sample and the rest of the buffer before any of
        // it is written.
        if (length > storedSize - position || kStartCode.size() + length > room.size()) return std::nullopt;

        std::ranges::copy(kStartCode, room.begin());
        if (!file.ReadAt(offset + position, room.subspan(kStartCode.size(), length))) return std::nullopt;
        position += length;
        room = room.subspan(kStartCode.size() + length);
    }
    return buffer.size() - room.size();
}

}  // namespace Quen::Mp4
