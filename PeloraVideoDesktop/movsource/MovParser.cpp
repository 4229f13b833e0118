/*
 * Reads a QuickTime file's structure into a list of tracks and then serves samples from it. Open
 * must come first, then Parse, which walks the top-level boxes, collects tracks from the movie box
 * and flattens them; Close ends the use of the file. A faulty track is skipped, and the parse
 * succeeds as long as a Hap or NotchLC track remains. ReadSample and ReadContiguousSamples share
 * fileLock_, so their reads do not overlap.
 */
#include "PeloraVideoDesktop/movsource/MovParser.h"

#include "platform/ByteSwap.h"

#include <utility>

namespace Quen::MediaSources {
namespace {

using Pelora::BoxHeader;

constexpr uint32_t kReadBufferSize = 0x10000;

// WAV data has little-endian samples and unsigned 8-bit ones. Flipping the top bit moves signed
// bytes to the unsigned range: -128 (0x80) becomes 0, 0 becomes 0x80 and 127 (0x7F) becomes 0xFF.
void ConvertToWaveSamples(const MovSoundDescription& sound, std::span<uint8_t> bytes) {
    if (sound.isBigEndian) Pelora::SwapSampleBytes(bytes, sound.bitsPerSample / 8);
    if (!sound.hasSignedBytes) return;
    for (uint8_t& sample : bytes) sample ^= 0x80;
}

}  // namespace

MovResult MovParser::Open(Pelora::ByteSource& file) {
    return CatchMovError([&] {
        readBuffer_.Allocate(kReadBufferSize);
        file_ = &file;
        return MovResult::Ok;
    });
}

MovResult MovParser::Parse() {
    if (!file_) return MovResult::NotInitialized;
    return CatchMovError([&] {
        tracks_.clear();
        firstSkipped_.reset();
        // The error of the first skipped track explains why no video is left; Failed stands in
        // when none was skipped.
        const auto requireVideo = [&] {
            Require(HasHapOrNotchTrack(), firstSkipped_.value_or(MovResult::Failed));
        };
        ReadTopLevelBoxes();
        requireVideo();
        // Flattened after the whole walk, since it needs the movie header, which may come after
        // the tracks. This can drop tracks too, hence the second check for video.
        std::erase_if(tracks_, [&](MovTrack& track) {
            return !TryReadTrack([&] { track.Flatten(movieTiming_, file_->Size()); });
        });
        requireVideo();
        return MovResult::Ok;
    });
}

// Drops one bad track without ending the parse, and remembers the first error alone. Exceptions of
// other types pass through.
bool MovParser::TryReadTrack(const std::function<void()>& read) {
    try {
        read();
        return true;
    } catch (const MovError& error) {
        if (!firstSkipped_) firstSkipped_ = error.result;
        return false;
    }
}

void MovParser::Close() {
    file_ = nullptr;
    readBuffer_.Free();
    // Assigning a fresh vector gives the memory back, which clear() would not.
    tracks_ = std::vector<MovTrack>();
    movieTiming_ = {};
}

void MovParser::ReadTopLevelBoxes() {
    bool hasFileType = false;
    bool hasMovie = false;
    bool hasMediaData = false;
    for (uint64_t offset = 0; file_->Holds(offset, BoxHeader::kLongSize);) {
        readBuffer_.Fill(*file_, offset, BoxHeader::kLongSize);
        const BoxHeader header = *Pelora::ReadBoxHeader(readBuffer_.Data());
        // exchange returns the old flag, so a second file type box fails the parse.
        if (header.type == BoxType("ftyp")) Require(!std::exchange(hasFileType, true));
        if (header.type == BoxType("mdat")) hasMediaData = true;
        if (header.type == BoxType("moov")) {
            Require(!std::exchange(hasMovie, true));
            ReadMovie(offset, header);
        } else if (hasFileType && hasMovie && hasMediaData) {
            break;
        }
        // Nothing can follow a box that runs to the end of the file, or whose size is impossible.
        const uint64_t size = header.boxSize.value_or(0);
        if (size < header.headerSize || !file_->Holds(offset, size)) break;
        offset += size;
    }
    // A file type box is not demanded, but without one the early break above never applies.
    Require(hasMovie && hasMediaData);
}

void MovParser::ReadMovie(uint64_t offset, const BoxHeader& header) {
    Require(header.headerSize == BoxHeader::kShortSize, MovResult::Overflow);
    const uint64_t size = header.boxSize.value_or(file_->Size() - offset);
    // Without this the subtraction below could wrap to a huge size.
    Require(size >= header.headerSize);
    readBuffer_.Fill(*file_, offset + header.headerSize, size - header.headerSize);
    const WalkEnd end = WalkBoxes(readBuffer_.Data(), [&](uint32_t type, BoxBytes payload) {
        if (type == BoxType("mvhd")) movieTiming_ = ReadMovieHeader(payload);
        if (type != BoxType("trak")) return;
        MovTrack track;
        if (TryReadTrack([&] { track = ReadTrack(payload); })) tracks_.push_back(std::move(track));
    });
    Require(end != WalkEnd::BoxTooShort);
}

// The pointer leads into tracks_ and is good until the next Parse or Close.
const MovTrack* MovParser::FindTrack(uint32_t trackId) const {
    const auto track = std::ranges::find(tracks_, trackId, &MovTrack::id);
    return track == tracks_.end() ? nullptr : &*track;
}

bool MovParser::HasHapOrNotchTrack() const {
    return std::ranges::any_of(tracks_, &MovTrack::IsHapOrNotch);
}

std::optional<int64_t> MovParser::GetDuration(uint32_t trackId) const {
    const MovTrack* track = FindTrack(trackId);
    return track ? std::optional(track->durationHns) : std::nullopt;
}

std::optional<uint32_t> MovParser::GetAudioTrackId() const {
    const auto track = std::ranges::find_if(tracks_, &MovTrack::IsSound);
    return track == tracks_.end() ? std::nullopt : std::optional(track->id);
}

MovResult MovParser::FindSampleAtTime(uint32_t trackId, int64_t timeHns, int64_t& sampleTimeHns,
                                      uint32_t& index) const {
    const MovTrack* track = FindTrack(trackId);
    if (!track) return MovResult::Failed;
    index = 0;
    if (track->samples.Count() == 0) return MovResult::NothingRead;
    const uint32_t next = track->samples.FindFirstAtOrAfter(timeHns);
    // index is set on failure too: with 10 samples and next at 10, index becomes 9, the result is
    // Failed and sampleTimeHns is left alone.
    index = next - 1;
    if (next == track->samples.Count()) return MovResult::Failed;
    sampleTimeHns = track->samples.At(index).timeHns;
    return MovResult::Ok;
}

std::optional<uint32_t> MovParser::GetSampleSize(uint32_t trackId, uint32_t index) const {
    const MovTrack* track = FindTrack(trackId);
    if (!track || index >= track->samples.Count()) return std::nullopt;
    const MovSampleEntry sample = track->samples.At(index);
    if (sample.size == 0 || !file_->Holds(sample.fileOffset, sample.size)) return std::nullopt;
    return sample.size;
}

MovResult MovParser::ReadSample(uint32_t trackId, uint32_t& index, std::span<uint8_t> destination,
                                MovSampleTimes& times) {
    std::lock_guard hold(fileLock_);
    const MovTrack* track = FindTrack(trackId);
    if (!track) return MovResult::Failed;
    if (index >= track->samples.Count()) return MovResult::NothingRead;
    const MovSampleEntry sample = track->samples.At(index);
    if (sample.size == 0) return MovResult::Failed;
    // The destination must fit exactly; a wrong size gives the same result as the end of the
    // track, and index stays.
    if (destination.size() != sample.size) return MovResult::NothingRead;
    if (!file_->ReadAt(sample.fileOffset, destination)) return MovResult::Failed;
    times = {sample.timeHns, sample.durationHns};
    ++index;
    return MovResult::Ok;
}

// Joins samples that lie back to back. With 1000-byte samples at 5000, 6000, 7000 and 9000 and a
// maximum of 4096, the first three give one read of 3000 bytes and index grows by 3; the fourth
// does not start at 8000. The first sample is taken even if it alone exceeds the maximum.
MovResult MovParser::ReadContiguousSamples(uint32_t trackId, AlignedReadBuffer& buffer, uint32_t& index,
                                           uint32_t maximumBytes, MovSampleTimes& times) {
    std::lock_guard hold(fileLock_);
    const MovTrack* track = FindTrack(trackId);
    if (!track) return MovResult::Failed;
    if (index >= track->samples.Count()) return MovResult::NothingRead;
    const MovSampleEntry first = track->samples.At(index);
    if (first.size == 0) return MovResult::Failed;

    uint64_t size = first.size;
    int64_t durationHns = first.durationHns;
    uint32_t end = index + 1;
    for (; end < track->samples.Count(); ++end) {
        const MovSampleEntry sample = track->samples.At(end);
        if (sample.fileOffset != first.fileOffset + size || size + sample.size > maximumBytes) break;
        size += sample.size;
        durationHns = AddSaturating(durationHns, sample.durationHns);
    }
    return CatchMovError([&] {
        buffer.Fill(*file_, first.fileOffset, size);
        ConvertToWaveSamples(track->sound, buffer.Data());
        // Set after the read, so a failed one leaves index in place for another try.
        times = {first.timeHns, durationHns};
        index = end;
        return MovResult::Ok;
    });
}

}  // namespace Quen::MediaSources
