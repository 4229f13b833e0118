#pragma once

// How an export calls its player, which may be null. The operation is a member of the player, or a
// function that takes it first.

#include "platform/Guard.h"

#include <functional>

namespace Pelora {

// The fallback is the answer for a null player and for an operation that threw.
template <class Player, class Operation, class... Arguments,
          class Result = std::invoke_result_t<Operation, Player&, Arguments...>>
Result ForwardOr(std::type_identity_t<Result> fallback, Player* player, Operation operation,
                 Arguments&&... arguments) noexcept {
    if (!player) return fallback;
    return GuardOr(fallback, [&] { return std::invoke(operation, *player, arguments...); });
}

// The fallback, if the operation has a result, is zero, false, null or empty.
template <class Player, class Operation, class... Arguments>
auto Forward(Player* player, Operation operation, Arguments&&... arguments) noexcept {
    if constexpr (std::is_void_v<std::invoke_result_t<Operation, Player&, Arguments...>>) {
        if (player) GuardQuietly([&] { std::invoke(operation, *player, arguments...); });
    } else {
        return ForwardOr({}, player, operation, arguments...);
    }
}

}  // namespace Pelora
