#pragma once

#include "renderer/Renderer.h"

namespace Pelora {

// Owns a renderer, and lends it to any thread.
class RendererHolder {
public:
    std::shared_ptr<Renderer> Get() const {
        std::lock_guard hold(mutex_);
        return renderer_;
    }

    std::shared_ptr<Renderer> Exchange(std::shared_ptr<Renderer> renderer) {
        std::lock_guard hold(mutex_);
        renderer_.swap(renderer);
        return renderer;
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<Renderer> renderer_;
};

// False when the holder is full, the kind has no back end or no device can be had.
bool CreateRenderer(const RendererConfig& config, RendererHolder& holder);

// False when the holder is empty. A thread that is using the renderer at this moment finishes first;
// then the renderer ends, and with it every native object that records still have on it.
bool DestroyRenderer(RendererHolder& holder);

// The plugin's Direct3D 11 device of its own, on which the platform decodes.
RendererHolder& PrivateRenderer();

inline std::shared_ptr<Renderer> GetPrivateRenderer() {
    return PrivateRenderer().Get();
}

}  // namespace Pelora
