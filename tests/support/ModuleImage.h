#pragma once

#include "platform/Win32.h"

#include <set>
#include <string>
#include <string_view>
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

// The address in the loaded module of a function or datum that its file's symbol table names, exported
// or not. Null when the file has no such symbol.
void* FindSymbol(HMODULE module, std::string_view name);

}  // namespace Pelora::Testing
