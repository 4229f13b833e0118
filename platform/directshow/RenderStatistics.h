#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

namespace Pelora {

// How well a renderer has kept time, in the units of IQualProp. Any thread.
class RenderStatistics {
public:
    struct Summary {
        int framesDrawn = 0;
        int framesDropped = 0;
        int framesPerHundredSeconds = 0;
        int jitterMilliseconds = 0;  // the deviation of the time from one frame to the next
        int meanLateMilliseconds = 0;
        int lateDeviationMilliseconds = 0;
    };

    // Starts the figures again, in a new generation.
    void Reset();
    void NoteDropped();
    // The generation in which the frame counts as drawn; never 0.
    uint32_t NoteDrawn(std::optional<int64_t> startHns, int64_t lateHns);
    // Frames drawn but passed over before they were seen count as dropped instead, unless the figures
    // have started again since.
    void NoteDrawnFramesDropped(int count, uint32_t generation);
    uint32_t Generation() const;
    Summary Summarise() const;

private:
    struct Series {
        void Add(double value);
        double Mean() const { return count > 0 ? sum / count : 0; }
        double Deviation() const;

        double count = 0;
        double sum = 0;
        double sumOfSquares = 0;
    };

    struct Totals {
        int64_t framesDropped = 0;
        int64_t framesDrawnThenDropped = 0;  // among those counted in the lateness series
        Series lateMilliseconds;
        Series intervalMilliseconds;
        std::optional<double> lastDrawnMilliseconds;  // in stream time
    };

    mutable std::mutex lock_;
    Totals totals_;
    uint32_t generation_ = 1;
};

}  // namespace Pelora
