#pragma once

#include "tests/support/Files.h"
#include "tests/support/Image.h"

#include <map>

namespace Pelora::Testing::Runtime {

// The pictures of a media file, decoded by the system. The first is shown at time 0.
class Movie {
public:
    // Throws when the bytes are no movie.
    explicit Movie(const Bytes& file);

    int64_t DurationHns() const { return durationHns_; }
    const Image& PictureAt(int64_t positionHns) const {
        return std::prev(picturesByTime_.upper_bound(positionHns))->second;
    }

private:
    std::map<int64_t, Image> picturesByTime_;
    int64_t durationHns_ = 0;
};

}  // namespace Pelora::Testing::Runtime
