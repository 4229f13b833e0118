#pragma once

#include "renderer/GpuResource.h"

namespace Pelora {

// Any thread. Gives up a record that its owner no longer needs; false for null.
bool DestroyResource(GpuResource* resource);

struct ResourceDestroyer {
    void operator()(GpuResource* resource) const { DestroyResource(resource); }
};

using TexturePtr = std::unique_ptr<GpuTexture, ResourceDestroyer>;

// Keeps the records that their owners have given up while a renderer, being inside a render event,
// still holds a native object for them.
class ResourceRegistry {
public:
    ~ResourceRegistry() { CollectGarbage(); }

    // Makes a record and keeps nothing. False when the holder is full or the description has neither
    // a size nor a native object.
    bool CreateTexture(const ResourceDescription::Texture& description, TexturePtr& holder);

    // Frees the record at once when no renderer holds on to it. Clears the holder.
    bool Release(GpuResource*& holder);

    // Render thread, between render events: frees the records whose native objects are all gone.
    bool CollectGarbage();

    size_t CountKept() const;

private:
    mutable CriticalSection lock_;
    std::vector<GpuResource*> kept_;
};

ResourceRegistry& GetResourceRegistry();

}  // namespace Pelora
