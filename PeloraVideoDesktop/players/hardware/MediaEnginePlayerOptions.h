#pragma once

#include "PeloraVideoDesktop/movsource/IMediaEnginePlayerOptions.h"

namespace Quen::Win8Hardware {

// The source resolver may keep this after its player has gone, so it holds the answer itself.
class MediaEnginePlayerOptions final : public Pelora::ComObject<IMediaEnginePlayerOptions> {
public:
    bool IsCustomMovParserEnabled() override { return isCustomMovParserEnabled_; }
    void SetCustomMovParserEnabled(bool enabled) { isCustomMovParserEnabled_ = enabled; }

private:
    std::atomic<bool> isCustomMovParserEnabled_ = false;
};

}  // namespace Quen::Win8Hardware
