#pragma once

#include "PeloraVideoDesktop/mp4demux/Segment.h"

#include <mutex>

namespace Quen::Mp4 {

class DemuxOutputPin;

// What the pins of one filter share about seeking. Any thread may use it, whatever locks it holds.
class SeekState {
public:
    // A graph sends each seek up through every renderer, so only the first pin that asks acts on them.
    bool ClaimSeeking(DemuxOutputPin& pin) {
        std::lock_guard hold(lock_);
        if (!seekingPin_) seekingPin_ = &pin;
        return seekingPin_ == &pin;
    }

    void GiveUpSeeking(const DemuxOutputPin& pin) {
        std::lock_guard hold(lock_);
        if (seekingPin_ == &pin) seekingPin_ = nullptr;
    }

    DemuxOutputPin* SeekingPin() const {
        std::lock_guard hold(lock_);
        return seekingPin_;
    }

    Segment CurrentSegment() const {
        std::lock_guard hold(lock_);
        return segment_;
    }

    // A delivery that is under way takes no notice of these three.
    void SetSegment(const Segment& segment) {
        std::lock_guard hold(lock_);
        segment_ = segment;
    }

    void SetStop(int64_t stopHns) {
        std::lock_guard hold(lock_);
        segment_.stopHns = stopHns;
    }

    void SetRate(double rate) {
        std::lock_guard hold(lock_);
        segment_.rate = rate;
    }

private:
    mutable std::mutex lock_;
    DemuxOutputPin* seekingPin_ = nullptr;
    Segment segment_;
};

}  // namespace Quen::Mp4
