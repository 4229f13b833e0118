/*
 * Checks that DecompressNotchFrame restores a frame from each packing and refuses samples with one
 * thing wrong, and that ComputeNotchFrameBytes gives 0 for impossible sizes. The damaged samples
 * are made by overwriting one word or cutting off bytes, sometimes in the frame before it is
 * packed, so that the compressed payload itself stays intact.
 */
#include "PeloraVideoDesktop/hap/NotchFrame.h"

#include "tests/hap/NotchWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Pelora::Testing {
namespace {

using namespace Quen::VideoTransforms;

// The index counts words of four bytes. The parameter is a copy, so the caller's bytes stay whole
// for the next case.
Bytes WithWord(Bytes bytes, size_t index, uint32_t value) {
    std::memcpy(&bytes[4 * index], &value, sizeof(value));
    return bytes;
}

TEST(NotchFrame, DecompressesWholeFramesAndRefusesDamagedOnes) {
    const Bytes frame = WriteNotchFrame(NotchPicture::MakeRandom(20, 18, true, 1));
    const auto size = static_cast<uint32_t>(frame.size());
    for (const NotchPacking packing : {NotchPacking::Lzf, NotchPacking::Lz4, NotchPacking::Stored}) {
        SCOPED_TRACE(static_cast<int>(packing));
        const Bytes sample = PackNotchFrame(frame, packing);
        Bytes buffer(size);
        // Word 1 of the sample declares the frame's size. Decompression must succeed even when it
        // is absurd, so the buffer and the frame's own word 9 have to set the limits.
        const std::optional<NotchFrameHeader> header = DecompressNotchFrame(WithWord(sample, 1, ~0u), buffer);
        ASSERT_TRUE(header);
        EXPECT_EQ(buffer, frame);
        EXPECT_EQ(std::tuple(header->width, header->height, header->hasAlpha, header->byteCount),
                  std::tuple(20u, 18u, true, size));

        // The sample's header is 16 bytes, so size minus 17 declares the payload one byte short.
        // Word 9 of the frame is its length in bytes; the case that claims 4 more also gets 4 more
        // of room, so that it is not refused for lack of space.
        const struct {
            const char* name;
            Bytes sample;
            size_t room;
        } cases[] = {
            {"magic", WithWord(sample, 0, 0x31434C4E), size},
            {"compression 3", WithWord(sample, 3, 3), size},
            {"cut inside the header", {sample.begin(), sample.begin() + 15}, size},
            {"cut inside the payload", {sample.begin(), sample.end() - 1}, size},
            {"no payload", WithWord({sample.begin(), sample.begin() + 16}, 2, 0), size},
            {"payload declared short", WithWord(sample, 2, sample.size() - 17), size},
            {"larger than the buffer", sample, size - 1},
            {"longer than it says", PackNotchFrame(WithWord(frame, 9, size - 4), packing), size},
            {"shorter than it says", PackNotchFrame(WithWord(frame, 9, size + 4), packing), size + 4},
            {"shorter than its header", PackNotchFrame(Bytes(36), packing), size},
        };
        for (const auto& test : cases) {
            // Leaves 36 where word 9 of the header would be. A frame of 36 bytes ends just before
            // that word, so code that read it without checking the length would find a matching
            // size in the old contents.
            Bytes room = WithWord(Bytes(test.room), 9, 36);
            EXPECT_FALSE(DecompressNotchFrame(test.sample, room)) << test.name;
        }
    }
}

TEST(NotchFrame, HasNoRoomForAStreamWhoseSizeOverflows) {
    EXPECT_EQ(ComputeNotchFrameBytes(16384, 16384), 1 << 30);
    // At four bytes a pixel this is 131072 more than 32 bits can hold; wrapped round, it would
    // pass for a small valid size.
    EXPECT_EQ(ComputeNotchFrameBytes(32768, 32769), 0);
    EXPECT_EQ(ComputeNotchFrameBytes(16, 0), 0);
    // The product of two negative sides is positive, so the signs need a check of their own.
    EXPECT_EQ(ComputeNotchFrameBytes(-16, -16), 0);
}

}  // namespace
}  // namespace Pelora::Testing
