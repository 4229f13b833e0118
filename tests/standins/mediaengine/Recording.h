#pragma once

#include "tests/standins/mediaengine/SampleFeed.h"
#include "tests/support/Files.h"

namespace Pelora::Testing {

struct RecordedSample {
    int64_t timeHns = 0;
    int64_t durationHns = 0;
    Bytes data;
    // Set from a format change on; null stands for the stream's own type.
    ComPtr<IMFMediaType> type;
};

struct RecordedStream : StreamDescription {
    std::vector<RecordedSample> samples;
};

// Media held in memory, every sample a key frame. A test can edit one, or write one from nothing,
// to get what no file gives under Wine: compressed audio, stereo attributes, a format change.
struct Recording {
    // Continues the first video stream with the other's, in that one's format.
    void AppendVideo(const Recording& other);
    // The first stream of its kind; throws when there is none.
    RecordedStream& Video();
    RecordedStream& Audio();

    std::vector<RecordedStream> streams;
    int64_t durationHns = 0;
    bool isLive = false;
};

// All that a file's media source delivers: decoded by the system's sources, as stored by a locally
// registered handler's. The path is the Linux one. Throws on failure.
Recording Record(const std::string& path);
Recording Record(SampleFeed& feed);

std::unique_ptr<SampleFeed> MakeRecordingFeed(std::shared_ptr<const Recording> recording);

}  // namespace Pelora::Testing
