/*
 * Creates resource records and frees them once no renderer holds a native object for them. Release
 * first asks the renderers to let go, then deletes the record or parks it in kept_, where
 * CollectGarbage finds it later.
 */
#include "renderer/ResourceRegistry.h"

#include "platform/Guard.h"

#include <algorithm>
#include <utility>

namespace Pelora {

bool DestroyResource(GpuResource* resource) {
    return GetResourceRegistry().Release(resource);
}

bool ResourceRegistry::CreateTexture(const ResourceDescription::Texture& description, TexturePtr& holder) {
    if (holder || (!description.nativeObject && description.width == 0 && description.height == 0))
        return false;
    // The holder's deleter leads back to Release, so a record dropped by its owner takes the same
    // path as one released by hand.
    holder.reset(MakeUnique<GpuTexture>(description).release());
    return holder != nullptr;
}

bool ResourceRegistry::Release(GpuResource*& holder) {
    GpuResource* resource = std::exchange(holder, nullptr);
    if (!resource) return false;
    const bool isReleased = resource->ReleaseInstances();

    std::lock_guard hold(lock_);
    // A record that is kept already stays with CollectGarbage; deleting it here would leave a
    // dangling pointer in kept_.
    if (std::ranges::find(kept_, resource) != kept_.end()) return true;
    if (isReleased) {
        delete resource;
    } else {
        // A renderer still points to the record, so without memory it is better lost than freed.
        GuardQuietly([&] { kept_.push_back(resource); });
    }
    return true;
}

bool ResourceRegistry::CollectGarbage() {
    std::lock_guard hold(lock_);
    std::erase_if(kept_, [](GpuResource* resource) {
        if (resource->CountInstances() > 0) return false;
        delete resource;
        return true;
    });
    return true;
}

size_t ResourceRegistry::CountKept() const {
    std::lock_guard hold(lock_);
    return kept_.size();
}

ResourceRegistry& GetResourceRegistry() {
    static ResourceRegistry registry;
    return registry;
}

}  // namespace Pelora
