#pragma once

#include <string>

namespace Pelora::Testing {

// Writes cert.pem and key.pem into the folder: a self-signed certificate for 127.0.0.1 and localhost,
// valid from an hour ago for a day, made anew each time, so that no key is ever kept.
void WriteTestCertificate(const std::string& folder);

}  // namespace Pelora::Testing
