/*
 * Loads the kernel DLL for the tests, binds it to the fake engine and finds entries and symbols in
 * it. Construction loads a module and then runs its initialiser, so a library object holds a DLL
 * whose kernels can be called. A kernel's name leads through the entry list to the hash that the
 * DLL exports, while functions and data that it doesn't export are found through a symbol listing
 * of the file on disk. Get() shares one instance, and a private copy can have its feature word
 * changed without touching that one.
 */
#include "tests/kernels/KernelLibrary.h"

#include "jobkernels/Processor.h"
#include "tests/kernels/FakeEngine.h"
#include "tests/support/Shell.h"

#include <stdexcept>

namespace Pelora::Testing {
namespace {

// The symbol listing counts addresses from this base, and FindSymbol subtracts it. It must equal
// the image base the DLL is linked with, or each address found is off by the difference.
constexpr uint64_t kPreferredBase = 0x180000000;

}  // namespace

// A kernel may stand here under two hashes, as OrthogonalUpVector does. FindHash stops at the
// first, so the order of the rows decides which one a lookup by name calls. LibraryTest.cpp has
// totals that follow from the 61 rows (306 exports, 671 name requests), so a new row changes those
// too.
std::span<const KernelEntry> ListKernelEntries() {
    static const KernelEntry entries[] = {
        {"0efc5e11c4e2815f50262ff4ffe5d4d6", "OrthogonalUpVector"},
        {"13b19916d3e922efc8b53b928e3c4d02", "ProjectilePoint"},
        {"15df9d99b8374f527ef51a87b919a244", "InterpolatePoseStep"},
        {"1745ec9b2dfd8892465691a8bc6501f2", "OrthogonalUpVector"},
        {"1819bc9925667b008fd6c3e6019ccf71", "ProjectOnPlane"},
        {"189b94d20814c463563211a5fc88d9a4", "ScalePerAxis"},
        {"1998da082e6413092f0e7bcd5a0e9331", "LightSliceMaskJob"},
        {"1f5954d5199b755de462c537b1e97960", "WithinDistance"},
        {"25939b8474af666369f4cf1d8ab2eefc", "TweenColor"},
        {"26c6d10914da2fc98755b3533c59141e", "RadixSortKeysJob"},
        {"29319a8ddceb068e8998451518358c75", "ExceedsBlendedDistance"},
        {"2f1cfb62c82230bea1c5e4483198cf31", "SafeDividePerAxis"},
        {"3084844e7184a69cd445cd0b0e6bab4a", "TweenFloat2"},
        {"31fc113e5d7b7812a6f3a88d21bfd40f", "StabilizeRotationFromAnchors"},
        {"34aec427743d7d01c0cb7a219c9fbe32", "TweenFloat4"},
        {"34e8fec66b799db60cf2f2f751c3bdd9", "ExtractLightShapesJob"},
        {"38d2c22e2d0048672a6cb84d921d5238", "ApproximatelyEqualPerAxis"},
        {"4a9f2d0909c3d8debf4369f5b66c2c2b", "ScalePerAxis"},
        {"56a36c2389379e44d3a29b6c72f61b0a", "OrthogonalLookRotation"},
        {"63b2f9981d71a44d924aa7283d84d208", "QuadraticBezierPoint"},
        {"670478f3fb3f285eeace534fbe61a03e", "TrackProjectorTransformsJob"},
        {"6c0a80fbd493bdaec24ecd185cb0710c", "DistanceFromLine"},
        {"73e414dcba815a850cf3a4d1475563c2", "AssistVelocityTowardTarget"},
        {"77fc393cb521ac129b1392d4eb94d29a", "LightZBinJob"},
        {"8008a6a3699780086c12ba5f1e4708d7", "ProjectileFlightTime"},
        {"8249a29e4a374a92c1d46ce75d536213", "StabilizePosition"},
        {"84172e41af2e0262b019307320728038", "SmoothPoseAndScale"},
        {"85f7960146e9f8ac4446266cd9babc8a", "StabilizingLerpFactor"},
        {"8719466fc91fb9605ebc271437e7fd0c", "OrthogonalLookRotation"},
        {"89425a97f3f500fa810ad03f0c382542", "GetFloatingPointControl"},
        {"8b2561c181baea92bb80a409701e9b50", "TweenFloat3"},
        {"8c2be93e18276203cbd918daa2748a10", "RuntimeProbe"},
        {"8e6846f7e4ef61c1e84db2157a9f15e7", "ConstrainToPermittedAxes"},
        {"8fb68744f5c26c14a5ed573359a26f93", "LookRotationOnPlane"},
        {"8fe48647e184103032dc65ec1eceb39e", "ElevateQuadraticToCubic"},
        {"97617acd6f54253917fdba9be8f754d0", "SafeDividePerAxis"},
        {"97d13f55156b1b37e784278d9f6eb4c6", "ProjectOnPlane"},
        {"9972d5c311b51ff2ddfb7a6a287dfd91", "QuaternionAngleDegrees"},
        {"999bc20f879c063e23e71d42f662b971", "TwoPointScale"},
        {"9cb9cf971e315f2fd2c9f66410fd9f72", "ComputeAttachedPosition"},
        {"a22ad97cf3b85d2b5f1b74672e4a9214", "FitScaleToLimit"},
        {"a9bd2aa243b63987555271cf24b42b3a", "LookRotationOnPlane"},
        {"aa309157da5950aa53ed6075709e6e40", "BuildProjectorDrawBatchesJob"},
        {"aad1b4ef46d6523c44b0358e80aa6bea", "CubicBezierPoint"},
        {"b04c75a68edf1d166f6547f2ea0e8928", "ScatterLightRecordsJob"},
        {"b5118d24736a64b3b5909549d3f93ab2", "RatioFalloff"},
        {"bd3c60f4bc640b7f76538b20da89f266", "DistanceFalloff"},
        {"be8e44ac4851501881c06c4a06350c64", "StabilizePose"},
        {"c06f54b5eb2bc9082fba4f33dc266ab3", "TweenFloat"},
        {"c1d63f109aae977902338c147017af56", "StepScaleWithLimits"},
        {"c8e226abeb56708b8945cf150e548cc3", "ScaledHalfExtent"},
        {"d23a07cb3c3f217121d5bf94e76674f0", "LightDepthRangeJob"},
        {"d25cb729a424e7fa5ef9105d2c698524", "OffsetPoseByRotationDelta"},
        {"da352d92cabf024fc9986011d52a4537", "SetFloatingPointControl"},
        {"df27f962efaa79731715cfa641dbd7ac", "ClampedCastRadius"},
        {"e046a1595d0148509657ed4dbcb52a86", "CombineTileMasksJob"},
        {"e2f497413b384a0262e2a3d54489f96f", "TruncateSegmentAtLength"},
        {"e943843acfb78f5f2f3716a6553740d9", "ScatterByIndexJob"},
        {"e9df46149c75cbf1185bdaa5e4cf8cb3", "AimRotationAndDistanceScale"},
        {"eb34c8e60335e02c0acbdc14c457d562", "ApproximatelyEqualPerAxis"},
        {"ed0df4aaa6dfa655df2ce8f660cf6297", "DirectionAndDistance"},
    };
    return entries;
}

// Asks the compiler's own processor check and not the DLL's feature word, so that a test can hold
// the DLL's choice against an independent answer. AVX2 without FMA counts as no.
bool CanRunAvx2Build() {
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

std::string KernelLibrary::Path() {
    return BuildPath("bin/JobKernels.dll");
}

const KernelLibrary& KernelLibrary::Get() {
    // The first call loads and initialises the DLL, once even when threads race for it. If that
    // throws, the next call tries again.
    static const KernelLibrary library(Path());
    return library;
}

KernelLibrary::KernelLibrary(const std::string& path) : module_(LoadLibraryW(ToWindowsPath(path).c_str())) {
    if (!module_) throw std::runtime_error("cannot load " + path);
    Initialize();
}

// Windows hands back the module already loaded when the same file is asked for again, and both
// users would then share one feature word. A temporary file with the same bytes gives this object
// a module with its own data. The delegated constructor has already initialised it for the real
// processor, so the features are applied afterwards by a second initialisation.
KernelLibrary::KernelLibrary(uint32_t features)
    : KernelLibrary(WriteTemporary("JobKernels.dll", ReadBytes(Path()))) {
    PretendFeatures(features);
}

void KernelLibrary::PretendFeatures(uint32_t features) const {
    // The write must come before Initialize, which binds the entries to a build. The method can be
    // const because only the DLL's memory changes, not the handle.
    static_cast<Kernels::Processor*>(FindSymbol("::cachedProcessor"))->features = features;
    Initialize();
}

void* KernelLibrary::FindSymbol(const std::string& text) const {
    // Listed once per process, from the file at Path(). The offsets also hold for the temporary
    // copies, since those have the same bytes.
    static const Bytes listing = CaptureShell("llvm-nm --demangle " + Quote(Path()));
    static const std::string symbols(listing.begin(), listing.end());
    const size_t position = symbols.find(text);
    if (position == std::string::npos) throw std::runtime_error("no symbol " + text);
    // For a match on the first line rfind gives npos, and adding 1 wraps that to 0, the start of
    // the text.
    const size_t line = symbols.rfind('\n', position) + 1;
    // The line begins with the address in hexadecimal, and strtoull stops at the blank after it. A
    // listed 0x180012340 gives the offset 0x12340, which is added to where the module really lies.
    return reinterpret_cast<char*>(module_) + (std::strtoull(&symbols[line], nullptr, 16) - kPreferredBase);
}

const char* KernelLibrary::FindHash(const std::string& kernel) {
    for (const KernelEntry& entry : ListKernelEntries()) {
        if (entry.kernel == kernel) return entry.hash.c_str();
    }
    throw std::runtime_error("no kernel " + kernel);
}

void KernelLibrary::Initialize() const {
    FindExport<Kernels::Initializer>(module_, "burst.initialize")(ResolveEngineFunction);
}

}  // namespace Pelora::Testing
