#include "tests/host/SteppedPlayer.h"

#include "platform/MediaTime.h"
#include "tests/support/TestMedia.h"

#include <stdexcept>

namespace Pelora::Testing {

SteppedPlayer::SteppedPlayer(StandInRig& rig, const std::string& path, const OpenOptions& options)
    : plugin_(rig.plugin), handle_(plugin_.Open(path, options)) {
    FinishOpen(rig);
}

SteppedPlayer::SteppedPlayer(StandInRig& rig, Recording recording, const OpenOptions& options)
    : plugin_(rig.plugin) {
    const std::string path = TemporaryPath("recording");
    rig.engines.Serve(ToWindowsPath(path), std::move(recording));
    handle_ = plugin_.Open(path, options);
    FinishOpen(rig);
}

void SteppedPlayer::FinishOpen(StandInRig& rig) {
    if (!handle_) throw std::runtime_error("the player could not be opened");
    engine_ = rig.engines.Latest();
    // The first frame applies the settings that waited for the media, and the second shows them.
    RunFrame();
    RunFrame();
}

void SteppedPlayer::RunFrame() const {
    engine_.Settle();
    plugin_.RunFrame(handle_);
}

void SteppedPlayer::Step(int frameCount) const {
    // Frame times are rounded, so the next may begin a little after this one's end.
    constexpr int64_t kMarginHns = 10;
    for (int step = 0; step < frameCount; ++step) {
        engine_.Settle();
        // Media time is divided by the rate to get clock time: with 200000 units left in the
        // frame, 200010 units are 0.020001 s, which at rate 2 takes 0.0100005 s of clock.
        const int64_t distanceHns = engine_.Frame().EndHns() + kMarginHns - engine_.PositionHns();
        engine_.AdvanceClock(ConvertHnsToSeconds(distanceHns) / engine_.Settings().rate);
        RunFrame();
    }
}

void SteppedPlayer::Advance(double seconds) const {
    constexpr double kSliceSeconds = 0.01;
    // The remainder is kept for the last call: 0.025 s passes as 0.01, 0.01 and about 0.005.
    for (; seconds > kSliceSeconds; seconds -= kSliceSeconds) {
        engine_.AdvanceClock(kSliceSeconds);
        if (engine_.HasNewFrame()) RunFrame();
    }
    engine_.AdvanceClock(seconds);
    RunFrame();
}

void SteppedPlayer::UpdateAfter(double seconds) const {
    engine_.AdvanceClock(seconds);
    engine_.Settle();
    plugin_.Update(handle_);
}

void SteppedPlayer::Seek(double seconds) const {
    plugin_.SetCurrentTime(handle_, seconds, false);
    RunFrame();
}

int SteppedPlayer::FrameNumber() const {
    return ReadFrameNumber(Picture());
}

}  // namespace Pelora::Testing
