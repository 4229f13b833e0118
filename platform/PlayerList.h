#pragma once

#include "platform/Guard.h"
#include "platform/Lock.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace Pelora {

// Owns the open players of a plugin, in order of creation. Its lock, PlayerListLock, is the
// outermost one: it is held while a render event runs the players and while one is destroyed, so
// those two never meet. Keep the list in an Immortal, so that the lock outlives every caller.
template <class Player>
class PlayerList {
public:
    // Null when there is no player or the list cannot grow, which destroys the player.
    Player* Add(std::unique_ptr<Player> player) noexcept {
        if (!player) return nullptr;
        std::lock_guard hold(playerListLock_);
        return GuardOr(nullptr, [&] { return players_.emplace_back(std::move(player)).get(); });
    }

    // A player that is not listed is ignored.
    void Destroy(const Player* player) noexcept {
        std::lock_guard hold(playerListLock_);
        const auto found = std::ranges::find(players_, player, &std::unique_ptr<Player>::get);
        if (found == players_.end()) return;
        found->reset();
        players_.erase(found);
        if (players_.empty()) players_ = decltype(players_)();
    }

    Player* First() noexcept {
        std::lock_guard hold(playerListLock_);
        return players_.empty() ? nullptr : players_.front().get();
    }

    // A player that throws does not keep the others from their turn.
    template <class Action>
    void ForEach(Action&& action) noexcept {
        std::lock_guard hold(playerListLock_);
        for (const auto& player : players_) GuardQuietly([&] { action(*player); });
    }

private:
    CriticalSection playerListLock_;
    std::vector<std::unique_ptr<Player>> players_;
};

}  // namespace Pelora
