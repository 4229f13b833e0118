#pragma once

#include <cstdlib>

namespace Pelora::Testing {

// From the environment of the test program, for runs longer or other than the usual one.
inline int ReadSetting(const char* name, int usual) {
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : usual;
}

}  // namespace Pelora::Testing
