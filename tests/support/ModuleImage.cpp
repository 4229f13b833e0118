#include "tests/support/ModuleImage.h"

namespace Pelora::Testing {
namespace {

template <class Record>
Record* At(HMODULE module, uint64_t offset) {
    return reinterpret_cast<Record*>(reinterpret_cast<char*>(module) + offset);
}

template <class Record>
const Record* FindDirectory(HMODULE module, int index) {
    const auto* headers = At<IMAGE_NT_HEADERS>(module, At<IMAGE_DOS_HEADER>(module, 0)->e_lfanew);
    const DWORD offset = headers->OptionalHeader.DataDirectory[index].VirtualAddress;
    return offset ? At<Record>(module, offset) : nullptr;
}

}  // namespace

std::vector<ModuleImport> ListImports(HMODULE module) {
    std::vector<ModuleImport> imports;
    const auto add = [&](DWORD library, DWORD names, DWORD slots, bool isDelayed) {
        void** slot = At<void*>(module, slots);
        for (const uint64_t* name = At<uint64_t>(module, names); *name; ++name, ++slot) {
            const bool hasName = !IMAGE_SNAP_BY_ORDINAL64(*name);
            const char* function =
                hasName ? At<char>(module, *name + offsetof(IMAGE_IMPORT_BY_NAME, Name)) : "";
            imports.push_back({At<char>(module, library), function, slot, isDelayed});
        }
    };
    auto* direct = FindDirectory<IMAGE_IMPORT_DESCRIPTOR>(module, IMAGE_DIRECTORY_ENTRY_IMPORT);
    for (; direct && direct->Name; ++direct)
        add(direct->Name, direct->OriginalFirstThunk, direct->FirstThunk, false);
    auto* delayed = FindDirectory<IMAGE_DELAYLOAD_DESCRIPTOR>(module, IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT);
    for (; delayed && delayed->DllNameRVA; ++delayed) {
        add(delayed->DllNameRVA, delayed->ImportNameTableRVA, delayed->ImportAddressTableRVA, true);
    }
    return imports;
}

std::set<std::string> ListExports(HMODULE module) {
    std::set<std::string> names;
    const auto* directory = FindDirectory<IMAGE_EXPORT_DIRECTORY>(module, IMAGE_DIRECTORY_ENTRY_EXPORT);
    for (DWORD index = 0; directory && index < directory->NumberOfNames; ++index) {
        names.insert(At<char>(module, At<DWORD>(module, directory->AddressOfNames)[index]));
    }
    return names;
}

}  // namespace Pelora::Testing
