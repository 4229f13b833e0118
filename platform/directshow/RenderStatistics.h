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

    void Reset();
    void NoteDropped(int count = 1);
    void NoteDrawn(std::optional<int64_t> startHns, int64_t lateHns);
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
        Series lateMilliseconds;
        Series intervalMilliseconds;
        std::optional<double> lastDrawnMilliseconds;  // in stream time
    };

    mutable std::mutex lock_;
    Totals totals_;
};

}  // namespace Pelora
