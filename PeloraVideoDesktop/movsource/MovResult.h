#pragma once

#include <new>

namespace Quen::MediaSources {

// What the parser answers. It knows nothing of Windows; the media source makes HRESULTs of these.
enum class MovResult {
    Ok,
    NothingRead,
    Failed,  // a malformed file, an unknown track or a failed read
    Overflow,
    OutOfMemory,
    NotInitialized,
};

// Ends the parser operation that is running, with that result.
struct MovError {
    MovResult result;
};

inline void Require(bool condition, MovResult otherwise = MovResult::Failed) {
    if (!condition) throw MovError{otherwise};
}

template <class Body>
MovResult CatchMovError(Body&& body) {
    try {
        return body();
    } catch (const MovError& error) {
        return error.result;
    } catch (const std::bad_alloc&) {
        return MovResult::OutOfMemory;
    }
}

}  // namespace Quen::MediaSources
