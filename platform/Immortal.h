#pragma once

#include <memory>

namespace Pelora {

// A static whose destructor never runs. At process exit other threads are already gone, perhaps
// inside a lock, and the graphics driver may be unloaded: releasing anything then can only hang or
// crash the host.
template <class Object>
class Immortal {
public:
    Immortal() : object_() {}
    ~Immortal() {}

    Object& operator*() { return object_; }
    Object* operator->() { return std::addressof(object_); }

private:
    union {
        Object object_;
    };
};

}  // namespace Pelora
