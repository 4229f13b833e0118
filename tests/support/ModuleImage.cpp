/*
 * Reads the PE structures of a 64-bit module: its imports and exports from the loaded image, its
 * symbols from the file on disk. At turns an offset from the module's base into a pointer, and
 * FindDirectory uses it to locate a table through the headers. FindSymbol finds a name in the
 * file, then uses At to translate its section and value into a loaded address.
 */
#include "tests/support/ModuleImage.h"

#include "tests/support/Files.h"

#include <cstring>
#include <filesystem>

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
    // Offset zero means that the module lacks this table; callers then get null and list nothing.
    return offset ? At<Record>(module, offset) : nullptr;
}

}  // namespace

std::vector<ModuleImport> ListImports(HMODULE module) {
    std::vector<ModuleImport> imports;
    const auto add = [&](DWORD library, DWORD names, DWORD slots, bool isDelayed) {
        void** slot = At<void*>(module, slots);
        // Names and slots are parallel tables, and a zero entry ends the names. The names come
        // from their own table because the loader overwrites the slots with addresses.
        for (const uint64_t* name = At<uint64_t>(module, names); *name; ++name, ++slot) {
            const bool hasName = !IMAGE_SNAP_BY_ORDINAL64(*name);
            // The entry is the offset of a record that starts with a two-byte hint; the text
            // follows it.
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
        // The table holds offsets of names, not the names. Exports that have only an ordinal do
        // not appear in it.
        names.insert(At<char>(module, At<DWORD>(module, directory->AddressOfNames)[index]));
    }
    return names;
}

// The symbol table is not loaded with the module, so it is read from the file.
void* FindSymbol(HMODULE module, std::string_view name) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    const Bytes file = ReadBytes(std::filesystem::path(path).string());
    IMAGE_DOS_HEADER dos;
    // Copied out, since structures in the file's bytes need not be aligned for direct access.
    std::memcpy(&dos, file.data(), sizeof(dos));
    IMAGE_NT_HEADERS headers;
    std::memcpy(&headers, file.data() + dos.e_lfanew, sizeof(headers));
    const IMAGE_FILE_HEADER& fileHeader = headers.FileHeader;
    const uint8_t* sections = file.data() + dos.e_lfanew + offsetof(IMAGE_NT_HEADERS, OptionalHeader) +
                              fileHeader.SizeOfOptionalHeader;
    const uint8_t* symbols = file.data() + fileHeader.PointerToSymbolTable;
    // The string table follows the last symbol record directly.
    const char* strings =
        reinterpret_cast<const char*>(symbols + fileHeader.NumberOfSymbols * IMAGE_SIZEOF_SYMBOL);

    for (DWORD index = 0; fileHeader.PointerToSymbolTable && index < fileHeader.NumberOfSymbols; ++index) {
        IMAGE_SYMBOL symbol;
        std::memcpy(&symbol, symbols + index * IMAGE_SIZEOF_SYMBOL, sizeof(symbol));
        // Names of up to 8 bytes sit in the record, without a terminator when they fill it. Longer
        // ones have zero in the first four bytes and an offset into the string table in the next
        // four.
        const std::string_view symbolName =
            symbol.N.Name.Short
                ? std::string_view(reinterpret_cast<const char*>(symbol.N.ShortName),
                                   strnlen(reinterpret_cast<const char*>(symbol.N.ShortName), 8))
                : std::string_view(strings + symbol.N.Name.Long);
        // Section numbers count from 1; zero and negative ones mark symbols that are undefined or
        // have no address in a section.
        if (symbolName == name && symbol.SectionNumber > 0) {
            IMAGE_SECTION_HEADER section;
            std::memcpy(&section, sections + (symbol.SectionNumber - 1) * sizeof(section), sizeof(section));
            // A section loaded at 0x1000 and a value of 0x20 give the module's base plus 0x1020.
            return At<char>(module, section.VirtualAddress + symbol.Value);
        }
        // Auxiliary records take up places in the same table and must not be read as symbols:
        // after index 5 with two of them, the next symbol is at 8.
        index += symbol.NumberOfAuxSymbols;
    }
    return nullptr;
}

}  // namespace Pelora::Testing
