/*
 * Makes the back end for the requested kind, initialises it and only then puts it into a holder,
 * so that other threads find either no renderer or an initialised one.
 */
#include "renderer/RendererFactory.h"

#include "platform/Immortal.h"
#include "renderer/d3d11/Renderer_D3D11.h"
#include "renderer/d3d12/Renderer_D3D12.h"

namespace Pelora {
namespace {

std::shared_ptr<Renderer> MakeBackEnd(RendererKind kind) {
    switch (kind) {
    case RendererKind::Direct3D11: return MakeShared<Renderer_D3D11>();
    case RendererKind::Direct3D12: return MakeShared<Renderer_D3D12>();
    default: return nullptr;
    }
}

}  // namespace

bool CreateRenderer(const RendererConfig& config, RendererHolder& holder) {
    if (holder.Get()) return false;
    auto renderer = MakeBackEnd(config.kind);
    if (!renderer || !renderer->Initialise(config)) return false;
    holder.Exchange(std::move(renderer));
    return true;
}

bool DestroyRenderer(RendererHolder& holder) {
    // The old pointer is a temporary, so the holder's reference goes at the end of this statement,
    // after the holder's lock is free again.
    return holder.Exchange(nullptr) != nullptr;
}

RendererHolder& PrivateRenderer() {
    static Immortal<RendererHolder> holder;
    return *holder;
}

}  // namespace Pelora
