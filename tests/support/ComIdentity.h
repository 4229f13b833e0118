#pragma once

#include "platform/Win32.h"

#include <objbase.h>

#include <span>
#include <string>
#include <vector>

namespace Pelora::Testing {

// The rules of COM identity that an object breaks, one line each; none when it keeps them all. It is
// asked for IUnknown and for every interface in the list: each one that it answers must give the same
// IUnknown and every other that it answers, itself included, and each one that it refuses must be
// refused from every interface, with a null result. A runtime object is asked for the interfaces that
// it claims too, and must answer them.
std::vector<std::string> FindIdentityFaults(IUnknown* object, std::span<const IID> interfaces);

// Every interface that an object of the plugins may claim, or be asked for by the platform.
std::span<const IID> ListPluginInterfaces();

struct IdentityReport {
    std::string what;
    std::wstring module;  // the file name of the module whose code the object runs, as "PeloraVideo.dll"
    std::vector<std::string> faults;
};

// For the stand-ins: checks an object that the platform receives, at once and without keeping it, and
// notes the result for the test to take. Any thread.
void ReportIdentity(std::string what, IUnknown* object);
std::vector<IdentityReport> TakeIdentityReports();

}  // namespace Pelora::Testing
