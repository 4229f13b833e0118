#pragma once

#include "PeloraVideoDesktop/mp4demux/Atom.h"

#include <optional>

namespace Quen::Mp4 {

// Turns a stored sample into the bytes of one delivered buffer. One thread at a time.
class FormatHandler {
public:
    virtual ~FormatHandler() = default;

    virtual size_t MaxOutputSize(size_t largestStoredSize) const { return largestStoredSize; }
    // The next sample is the first of a segment.
    virtual void StartStream() {}
    // How many bytes were written; 0 when the sample cannot be read, is damaged or does not fit.
    virtual size_t PrepareOutput(std::span<uint8_t> buffer, AtomReader& file, uint64_t offset,
                                 size_t storedSize) = 0;
};

class NoChangeHandler : public FormatHandler {
public:
    size_t PrepareOutput(std::span<uint8_t> buffer, AtomReader& file, uint64_t offset,
                         size_t storedSize) override;
};

class CoreAACHandler final : public NoChangeHandler {
public:
    size_t MaxOutputSize(size_t largestStoredSize) const override;
};

class BigEndianAudioHandler final : public FormatHandler {
public:
    explicit BigEndianAudioHandler(size_t bytesPerSample) : bytesPerSample_(bytesPerSample) {}

    size_t PrepareOutput(std::span<uint8_t> buffer, AtomReader& file, uint64_t offset,
                         size_t storedSize) override;

private:
    size_t bytesPerSample_;
};

// A wave format of 8 bits means unsigned samples.
class SignedByteAudioHandler final : public FormatHandler {
public:
    size_t PrepareOutput(std::span<uint8_t> buffer, AtomReader& file, uint64_t offset,
                         size_t storedSize) override;
};

// For decoders that expect a stream's configuration in front of the first sample of each segment.
class StreamHeaderHandler : public FormatHandler {
public:
    void StartStream() override { isAtStart_ = true; }
    size_t PrepareOutput(std::span<uint8_t> buffer, AtomReader& file, uint64_t offset,
                         size_t storedSize) final;

protected:
    virtual std::optional<size_t> WriteSample(std::span<uint8_t> buffer, AtomReader& file, uint64_t offset,
                                              size_t storedSize) = 0;

    std::vector<uint8_t> header_;

private:
    bool isAtStart_ = false;
};

class DivxHandler final : public StreamHeaderHandler {
public:
    explicit DivxHandler(std::span<const uint8_t> header) { header_.assign(header.begin(), header.end()); }

    size_t MaxOutputSize(size_t largestStoredSize) const override {
        return largestStoredSize + header_.size();
    }

private:
    std::optional<size_t> WriteSample(std::span<uint8_t> buffer, AtomReader& file, uint64_t offset,
                                      size_t storedSize) override;
};

// Replaces the length in front of each unit with a start code.
class H264ByteStreamHandler final : public StreamHeaderHandler {
public:
    explicit H264ByteStreamHandler(std::span<const uint8_t> avcRecord);

    size_t MaxOutputSize(size_t largestStoredSize) const override;

private:
    std::optional<size_t> WriteSample(std::span<uint8_t> buffer, AtomReader& file, uint64_t offset,
                                      size_t storedSize) override;

    size_t recordSize_;
    size_t nalLengthSize_;  // 0 when the record does not give it
};

}  // namespace Quen::Mp4
