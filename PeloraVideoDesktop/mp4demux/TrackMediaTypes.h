#pragma once

#include "PeloraVideoDesktop/mp4demux/TrackFormat.h"
#include "platform/directshow/MediaType.h"

namespace Quen::Mp4 {

// The media types that a track offers, and the handler for the one that was accepted.
class TrackMediaTypes {
public:
    // The format is borrowed.
    explicit TrackMediaTypes(const TrackFormat& format) : format_(format) {}

    // Empty past the last offer.
    std::optional<Pelora::MediaType> GetType(size_t offer) const;
    std::optional<size_t> FindOffer(const AM_MEDIA_TYPE& type) const;

    // False, and no handler is left, for a type that is not offered.
    bool SetType(const AM_MEDIA_TYPE& type);
    // Null until a type is accepted, and when memory ran out.
    FormatHandler* Handler() const { return handler_.get(); }

private:
    const TrackFormat& format_;
    std::optional<size_t> acceptedOffer_;
    std::unique_ptr<FormatHandler> handler_;
};

}  // namespace Quen::Mp4
