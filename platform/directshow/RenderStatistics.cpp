/*
 * Keeps running sums of lateness and of the gaps between drawn frames, from which Summarise
 * derives means and deviations without storing single frames. All public methods take the same
 * lock. NoteDrawn hands out a generation number, by which NoteDrawnFramesDropped ignores frames
 * drawn before the last Reset.
 */
#include "platform/directshow/RenderStatistics.h"

#include "platform/MediaTime.h"

#include <algorithm>
#include <cmath>

namespace Pelora {
namespace {

double ToMilliseconds(int64_t hns) {
    return ConvertHnsToSeconds(hns) * 1000;
}

int ToFigure(double value) {
    // The clamp comes before the cast, since converting a double outside the range of int is
    // undefined.
    return static_cast<int>(std::round(std::clamp<double>(value, INT32_MIN, INT32_MAX)));
}

}  // namespace

void RenderStatistics::Series::Add(double value) {
    ++count;
    sum += value;
    sumOfSquares += value * value;
}

double RenderStatistics::Series::Deviation() const {
    // For 10 and 14 the sums are 24 and 296: 296 - 24 * 12 = 8, divided by 1, gives a root of
    // about 2.83. Rounding can push the difference just below 0, hence the max.
    return count > 1 ? std::sqrt(std::max(sumOfSquares - sum * Mean(), 0.0) / (count - 1)) : 0;
}

void RenderStatistics::Reset() {
    std::lock_guard hold(lock_);
    totals_ = {};
    // When the counter wraps to 0, this lifts it to 1.
    generation_ = std::max(generation_ + 1, 1u);
}

void RenderStatistics::NoteDropped() {
    std::lock_guard hold(lock_);
    ++totals_.framesDropped;
}

void RenderStatistics::NoteDrawnFramesDropped(int count, uint32_t generation) {
    std::lock_guard hold(lock_);
    if (generation == generation_) totals_.framesDrawnThenDropped += count;
}

uint32_t RenderStatistics::Generation() const {
    std::lock_guard hold(lock_);
    return generation_;
}

uint32_t RenderStatistics::NoteDrawn(std::optional<int64_t> startHns, int64_t lateHns) {
    std::lock_guard hold(lock_);
    totals_.lateMilliseconds.Add(ToMilliseconds(lateHns));
    if (!startHns) return generation_;
    // A frame due at 1000 ms and 5 ms late was drawn at 1005; after one at 965 that adds an
    // interval of 40. The first frame adds none.
    const double drawn = ToMilliseconds(*startHns) + ToMilliseconds(lateHns);
    // A seek starts stream time again.
    if (drawn > totals_.lastDrawnMilliseconds.value_or(drawn))
        totals_.intervalMilliseconds.Add(drawn - *totals_.lastDrawnMilliseconds);
    totals_.lastDrawnMilliseconds = drawn;
    return generation_;
}

RenderStatistics::Summary RenderStatistics::Summarise() const {
    std::lock_guard hold(lock_);
    const Series& late = totals_.lateMilliseconds;
    const Series& interval = totals_.intervalMilliseconds;
    const auto drawnThenDropped = static_cast<double>(totals_.framesDrawnThenDropped);
    // With 100 frames noted as drawn, 3 of them dropped later and 2 dropped outright, this gives
    // 97 drawn and 5 dropped. A mean interval of 40 ms gives 2500 frames per hundred seconds.
    return {.framesDrawn = ToFigure(late.count - drawnThenDropped),
            .framesDropped = ToFigure(static_cast<double>(totals_.framesDropped) + drawnThenDropped),
            .framesPerHundredSeconds = interval.count > 0 ? ToFigure(100'000 / interval.Mean()) : 0,
            .jitterMilliseconds = ToFigure(interval.Deviation()),
            .meanLateMilliseconds = ToFigure(late.Mean()),
            .lateDeviationMilliseconds = ToFigure(late.Deviation())};
}

}  // namespace Pelora
