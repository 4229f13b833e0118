#pragma once

#include "platform/Win32.h"

#include <set>
#include <string>
#include <vector>

namespace Pelora::Testing {

struct ModuleImport {
    std::string library;
    std::string function;  // empty when imported by ordinal
    void** slot;
    bool isDelayed;
};

// What the tables of a loaded module say.
std::vector<ModuleImport> ListImports(HMODULE module);
std::set<std::string> ListExports(HMODULE module);

}  // namespace Pelora::Testing
