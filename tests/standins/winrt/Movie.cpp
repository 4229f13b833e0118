/*
 * Decodes a whole media file at once into images, ordered by time. The bytes go to a temporary
 * file, which is opened as a recording, and each of its video samples becomes one image. Lookups
 * afterwards need no decoder.
 */
#include "tests/standins/winrt/Movie.h"

#include "tests/standins/mediaengine/Recording.h"
#include "tests/standins/mediaengine/VideoFrame.h"
#include "tests/support/Shell.h"

namespace Pelora::Testing::Runtime {
namespace {

// Wine cannot open a transport stream, so its packets are moved into an MP4 file.
std::string WriteAsMp4(const Bytes& file) {
    constexpr uint8_t kSyncByte = 0x47;
    const std::string path = WriteTemporary("movie.mp4", file);
    if (file.empty() || file[0] != kSyncByte) return path;
    const std::string repacked = TemporaryPath("movie.mp4");
    CaptureShell("ffmpeg -v error -f mpegts -i " + path + " -c copy " + repacked);
    return repacked;
}

}  // namespace

Movie::Movie(const Bytes& file) {
    ThrowIfFailed(MFStartup(MF_VERSION));
    Recording recording = Record(WriteAsMp4(file));
    const RecordedStream& video = recording.Video();
    for (const RecordedSample& recorded : video.samples) {
        VideoFrame frame;
        // A sample with a type of its own overrides the stream's, as after a change of format.
        frame.type = recorded.type ? recorded.type : video.type;
        ThrowIfFailed(CreateSampleWithBuffer(recorded.data.size(), frame.sample));
        {
            // The inner block ends the lock before ToImage reads the sample.
            const MediaBufferLock buffer(frame.sample.Get());
            std::ranges::copy(recorded.data, buffer.Capacity().begin());
            buffer.Buffer()->SetCurrentLength(recorded.data.size());
        }
        // Samples at 1,400,000 and 1,800,000 are stored at 0 and 400,000. If the last one lasts
        // 400,000, the duration ends as 800,000.
        const int64_t timeHns = recorded.timeHns - video.samples.front().timeHns;
        picturesByTime_[timeHns] = frame.ToImage();
        durationHns_ = timeHns + recorded.durationHns;
    }
    // PictureAt steps back from upper_bound, which needs at least one entry.
    if (picturesByTime_.empty()) throw HResultError{MF_E_INVALID_FILE_FORMAT};
}

}  // namespace Pelora::Testing::Runtime
