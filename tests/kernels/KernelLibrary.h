#pragma once

#include "include/JobKernels.h"
#include "platform/Win32.h"

#include <span>
#include <string>

// The kernel's entry, with its type, in a library or in the one that chose its own build.
#define KERNEL_OF(library, Name) (library).FindKernel<::Pelora::Kernels::Signature::Name>(#Name)
#define KERNEL(Name) KERNEL_OF(::Pelora::Testing::KernelLibrary::Get(), Name)

namespace Pelora::Testing {

constexpr uint32_t kSse2Features = 0x10;
constexpr uint32_t kAvx2Features = 0xC7B4;

struct KernelEntry {
    std::string hash;
    std::string kernel;
};

// The entries as the scripts know them, written down apart from the product's own table.
std::span<const KernelEntry> ListKernelEntries();

bool CanRunAvx2Build();

// JobKernels.dll as it ships, initialised with the fake engine. It stays loaded.
class KernelLibrary {
public:
    static std::string Path();
    static const KernelLibrary& Get();

    // A copy of its own that takes the processor to have these features.
    explicit KernelLibrary(uint32_t features);

    // Overwrites the feature word that the DLL keeps, and initialises it again.
    void PretendFeatures(uint32_t features) const;

    HMODULE Module() const { return module_; }

    // The first entry of that kernel.
    template <class Function>
    Function* FindKernel(const std::string& kernel) const {
        return FindExport<Function>(module_, FindHash(kernel));
    }

    // The first symbol of the DLL's symbol table whose name holds the text. Throws when there is none.
    void* FindSymbol(const std::string& text) const;

private:
    explicit KernelLibrary(const std::string& path);

    static const char* FindHash(const std::string& kernel);
    void Initialize() const;

    HMODULE module_;
};

}  // namespace Pelora::Testing
