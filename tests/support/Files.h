#pragma once

// Paths are those of the Linux side, which the shell and Wine's C library both understand.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Pelora::Testing {

using Bytes = std::vector<uint8_t>;

// A path below the checkout's build folder.
std::string BuildPath(const std::string& relativePath);

// A path that no other call and no other process gets. The folder goes away with the test run.
std::string TemporaryPath(const std::string& name);

// The form that the plugins are given: Z:\folder\file.
std::wstring ToWindowsPath(const std::string& path);

// Both throw when they fail.
Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, std::span<const uint8_t> bytes);

// Writes a file at a TemporaryPath and returns that path.
std::string WriteTemporary(const std::string& name, std::span<const uint8_t> bytes);

}  // namespace Pelora::Testing
