/*
 * Keeps media in memory and plays it back as a SampleFeed. Record starts a feed at zero and drains
 * all its streams into a Recording; given a path, it first resolves the file to a media source and
 * wraps that in a feed. RecordingFeed goes the other way: Start places a cursor in each stream,
 * and Pull builds a fresh sample from the entry under it. The samples of a stream must be in order
 * of time, because Start searches them by halves.
 */
#include "tests/standins/mediaengine/Recording.h"

#include "platform/MediaTime.h"
#include "tests/standins/mediaengine/MediaSourceFeed.h"
#include "tests/standins/mediaengine/SourceResolver.h"

#include <future>
#include <stdexcept>

namespace Pelora::Testing {
namespace {

// A template so that it serves constant and mutable recordings alike. The reference points into
// the recording's own vector.
template <class Streams>
auto& FindStream(Streams& streams, bool (*isWanted)(IMFMediaType*)) {
    for (auto& stream : streams) {
        if (isWanted(stream.type.Get())) return stream;
    }
    throw std::runtime_error("the recording has no such stream");
}

void Keep(const Pulled& pulled, RecordedStream& stream) {
    RecordedSample& kept = stream.samples.emplace_back();
    pulled.sample->GetSampleTime(&kept.timeHns);
    pulled.sample->GetSampleDuration(&kept.durationHns);
    const MediaBufferLock buffer(pulled.sample.Get());
    kept.data.assign(buffer.Data().begin(), buffer.Data().end());
    // Compares the objects, not their contents, which works because a feed hands out the same type
    // object until the format changes.
    if (pulled.type != stream.type) kept.type = pulled.type;
}

class RecordingFeed final : public SampleFeed {
public:
    explicit RecordingFeed(std::shared_ptr<const Recording> recording)
        : recording_(std::move(recording)), cursors_(recording_->streams.size()) {}

    MediaDescription Describe() const override {
        // Copies only the description part of each recorded stream, not its samples.
        return {.streams = {recording_->streams.begin(), recording_->streams.end()},
                .durationHns = recording_->durationHns,
                .isLive = recording_->isLive,
                .canReverse = true};
    }

    void Start(int64_t positionHns, const std::vector<bool>&) override {
        startHns_ = positionHns;
        for (size_t index = 0; index < cursors_.size(); ++index) {
            const auto& samples = recording_->streams[index].samples;
            // Finds the last sample at or before the position. With samples at 0, 400,000 and
            // 800,000, a start at 500,000 gives index 2 here and so cursor 1. A position before
            // the first sample gives 0, and so does an empty stream, which then ends at once.
            const auto later = std::ranges::upper_bound(samples, positionHns, {}, &RecordedSample::timeHns);
            cursors_[index] = {.next = std::max<size_t>(later - samples.begin(), 1) - 1};
        }
    }

    Pulled Pull(size_t index) override {
        const RecordedStream& stream = recording_->streams[index];
        Cursor& cursor = cursors_[index];
        if (cursor.next == stream.samples.size()) return {.isEnd = true};
        const RecordedSample& recorded = stream.samples[cursor.next++];
        Pulled pulled{.type = recorded.type ? recorded.type : stream.type};
        pulled.sample = MakeSample(recorded, pulled.type.Get());
        // Start makes new cursors, so the first sample after every start or seek is marked as a
        // discontinuity.
        if (std::exchange(cursor.isFirst, false))
            pulled.sample->SetUINT32(MFSampleExtension_Discontinuity, TRUE);
        return pulled;
    }

private:
    struct Cursor {
        size_t next = 0;
        bool isFirst = true;
    };

    // Takes a start at 500,000 and plain audio at 400,000 lasting 200,000, with 48,000 frames a
    // second of 4 bytes. The early part is 100,000, which is 480 frames or 1,920 bytes. The sample
    // then begins at 500,000 and lasts 100,000, so its end stays put.
    ComPtr<IMFSample> MakeSample(const RecordedSample& recorded, IMFMediaType* type) const {
        // Plain audio begins exactly at the start position.
        const int64_t earlyHns =
            IsPlainAudio(type) ? std::clamp<int64_t>(startHns_ - recorded.timeHns, 0, recorded.durationHns)
                               : 0;
        const auto earlyFrames =
            std::llround(ConvertHnsToSeconds(earlyHns) * ReadNumber(type, MF_MT_AUDIO_SAMPLES_PER_SECOND));
        const auto data =
            std::span(recorded.data)
                .subspan(std::min<size_t>(earlyFrames * ReadNumber(type, MF_MT_AUDIO_BLOCK_ALIGNMENT),
                                          recorded.data.size()));

        ComPtr<IMFSample> sample;
        // The buffer has room for at least one byte even when nothing is left to copy. The current
        // length set below gives the true size, which may be zero.
        ThrowIfFailed(CreateSampleWithBuffer(std::max<DWORD>(data.size(), 1), sample));
        const MediaBufferLock buffer(sample.Get());
        std::ranges::copy(data, buffer.Capacity().begin());
        buffer.Buffer()->SetCurrentLength(data.size());
        sample->SetSampleTime(recorded.timeHns + earlyHns);
        sample->SetSampleDuration(recorded.durationHns - earlyHns);
        if (ReadNumber(type, MF_MT_VIDEO_3D)) sample->SetUINT32(MFSampleExtension_3DVideo, TRUE);
        return sample;
    }

    // Shared and constant, so several feeds can play one recording, each with its own cursors. It
    // must stay declared before cursors_, whose size is read from it.
    std::shared_ptr<const Recording> recording_;
    std::vector<Cursor> cursors_;
    int64_t startHns_ = 0;
};

}  // namespace

void Recording::AppendVideo(const Recording& other) {
    const RecordedStream& appended = FindStream(other.streams, IsVideo);
    for (RecordedSample sample : appended.samples) {
        // Appending to a recording of 10 seconds moves a frame from second 1 to second 11. The
        // duration grows only after the loop, so all frames are moved by the same amount.
        sample.timeHns += durationHns;
        // A null type would now mean this stream's format, so the other stream's is written into
        // the sample.
        if (!sample.type) sample.type = appended.type;
        Video().samples.push_back(std::move(sample));
    }
    durationHns += other.durationHns;
}

RecordedStream& Recording::Video() {
    return FindStream(streams, IsVideo);
}

RecordedStream& Recording::Audio() {
    return FindStream(streams, IsAudio);
}

Recording Record(const std::string& path) {
    struct Platform {
        Platform() { CoInitializeEx(nullptr, COINIT_MULTITHREADED), MFStartup(MF_VERSION); }
        ~Platform() { MFShutdown(), CoUninitialize(); }
    };
    // On a thread of its own, whatever the caller's apartment is.
    return std::async(std::launch::async,
                      [url = ToWindowsPath(path)] {
                          // Declared first and so destroyed last, after the source and the feed
                          // have been released. A failure inside is thrown again by get() on the
                          // caller's thread.
                          const Platform platform;
                          const ComPtr<IMFMediaSource> local = ResolveWithLocalHandlers(url, nullptr);
                          return Record(*MakeMediaSourceFeed(local ? local : ResolveWithSystemHandlers(url)));
                      })
        .get();
}

Recording Record(SampleFeed& feed) {
    const MediaDescription description = feed.Describe();
    Recording recording{.durationHns = description.durationHns};
    for (const StreamDescription& stream : description.streams) recording.streams.push_back({stream});
    // Serves as the selection for Start and then as the list of streams that have not ended. Ended
    // streams are still pulled and must keep answering with the end.
    std::vector<bool> isOpen(recording.streams.size(), true);
    feed.Start(0, isOpen);
    while (std::ranges::count(isOpen, true) > 0) {
        bool isWaiting = true;
        for (size_t index = 0; index < isOpen.size(); ++index) {
            const Pulled pulled = feed.Pull(index);
            isOpen[index] = !pulled.isEnd;
            if (!pulled.sample) continue;
            Keep(pulled, recording.streams[index]);
            isWaiting = false;
        }
        // Sleeps only after a round in which no stream gave a sample.
        if (isWaiting) Sleep(1);
    }
    return recording;
}

std::unique_ptr<SampleFeed> MakeRecordingFeed(std::shared_ptr<const Recording> recording) {
    return std::make_unique<RecordingFeed>(std::move(recording));
}

}  // namespace Pelora::Testing
