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
    return static_cast<int>(std::round(std::clamp<double>(value, INT32_MIN, INT32_MAX)));
}

}  // namespace

void RenderStatistics::Series::Add(double value) {
    ++count;
    sum += value;
    sumOfSquares += value * value;
}

double RenderStatistics::Series::Deviation() const {
    return count > 1 ? std::sqrt(std::max(sumOfSquares - sum * Mean(), 0.0) / (count - 1)) : 0;
}

void RenderStatistics::Reset() {
    std::lock_guard hold(lock_);
    totals_ = {};
}

void RenderStatistics::NoteDropped(int count) {
    std::lock_guard hold(lock_);
    totals_.framesDropped += count;
}

void RenderStatistics::NoteDrawn(std::optional<int64_t> startHns, int64_t lateHns) {
    std::lock_guard hold(lock_);
    totals_.lateMilliseconds.Add(ToMilliseconds(lateHns));
    if (!startHns) return;
    const double drawn = ToMilliseconds(*startHns) + ToMilliseconds(lateHns);
    // A seek starts stream time again.
    if (drawn > totals_.lastDrawnMilliseconds.value_or(drawn))
        totals_.intervalMilliseconds.Add(drawn - *totals_.lastDrawnMilliseconds);
    totals_.lastDrawnMilliseconds = drawn;
}

RenderStatistics::Summary RenderStatistics::Summarise() const {
    std::lock_guard hold(lock_);
    const Series& late = totals_.lateMilliseconds;
    const Series& interval = totals_.intervalMilliseconds;
    return {.framesDrawn = ToFigure(late.count),
            .framesDropped = ToFigure(static_cast<double>(totals_.framesDropped)),
            .framesPerHundredSeconds = interval.count > 0 ? ToFigure(100'000 / interval.Mean()) : 0,
            .jitterMilliseconds = ToFigure(interval.Deviation()),
            .meanLateMilliseconds = ToFigure(late.Mean()),
            .lateDeviationMilliseconds = ToFigure(late.Deviation())};
}

}  // namespace Pelora
