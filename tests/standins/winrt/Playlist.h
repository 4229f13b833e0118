#pragma once

// As much of HTTP Live Streaming as FFmpeg writes: variants, segments and one AES-128 key.

#include "tests/support/Files.h"

#include <map>

namespace Pelora::Testing::Runtime {

struct Playlist {
    std::map<uint32_t, std::wstring> variantUrlsByBitrate;
    std::vector<std::wstring> segmentUrls;
    std::wstring keyUrl;
    Bytes initialVector;
    bool isLive = true;
};

// Both throw for bad input.
Playlist ParsePlaylist(const Bytes& text, const std::wstring& url);
Bytes DecryptSegment(Bytes segment, Bytes key, Bytes initialVector);

}  // namespace Pelora::Testing::Runtime
