#pragma once

#include "platform/directshow/DirectShow.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Quen::DirectShow {

// The tracks of one major type, as a source's IAMStreamSelect lists them. A source without that
// interface has a single track.
class TrackList {
public:
    // Empty.
    TrackList() = default;
    // For media that is known to hold the type.
    TrackList(IBaseFilter* source, const GUID& majorType);

    int32_t Count() const { return count_; }
    int32_t ActiveIndex() const { return activeIndex_; }

    // Leaves alone what the source does not tell.
    bool GetStreamInfo(int32_t index, std::wstring& name, std::wstring& language) const;
    bool EnableStream(int32_t index);

private:
    struct Stream {
        LONG number;  // among the source's streams of all types
        bool isEnabled;
        LCID locale;
        Pelora::TaskMemory<wchar_t> name;
    };

    template <class Visitor>
    void ForEachStream(Visitor&& visit) const;
    std::optional<Stream> FindStream(int32_t index) const;
    int32_t FindEnabledStream() const;

    ComPtr<IAMStreamSelect> selector_;
    GUID majorType_ = {};
    int32_t count_ = 0;
    int32_t activeIndex_ = 0;
};

}  // namespace Quen::DirectShow
