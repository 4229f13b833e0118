/*
 * Opens a local file from a path or file URL and serves reads at absolute offsets. The handle has
 * a single file position, so ReadAt holds the lock across the seek and the read. Seek takes the
 * same lock again, which therefore has to be recursive. After Close the size is 0 and seeks fail
 * until the next Open.
 */
#include "PeloraVideoDesktop/movsource/CMFByteStream.h"

#include <shlwapi.h>

#include <string>

namespace Quen::MediaSources {
namespace {

constexpr std::wstring_view kFileScheme = L"file:///";

std::wstring ConvertUrlToPath(const wchar_t* url) {
    // A name that exists as given is taken literally, even if it looks like a URL. The scheme is
    // compared without regard to case.
    if (PathFileExistsW(url) || _wcsnicmp(url, kFileScheme.data(), kFileScheme.size()) != 0) return url;

    // Spaces go first and alone, because the other percent signs may belong to the name.
    std::wstring path = url + kFileScheme.size();
    for (size_t at = 0; (at = path.find(L"%20", at)) != std::wstring::npos;) path.replace(at, 3, L" ");
    if (PathFileExistsW(path.c_str())) return path;

    std::wstring decoded(path.size() + 1, L'\0');
    auto capacity = static_cast<DWORD>(decoded.size());
    // c_str() ends the result at the terminator; the string itself is longer when anything was
    // decoded.
    return SUCCEEDED(UrlUnescapeW(path.data(), decoded.data(), &capacity, 0)) ? decoded.c_str() : path;
}

}  // namespace

HRESULT CMFByteStream::CreateInstance(CMFByteStream** stream) {
    if (!stream) return E_POINTER;
    *stream = Pelora::MakeCom<CMFByteStream>().Detach();
    return *stream ? S_OK : E_OUTOFMEMORY;
}

HRESULT CMFByteStream::Open(const wchar_t* url, DWORD* capabilities) {
    if (!url || !capabilities) return E_POINTER;
    return Pelora::Guard([&] {
        std::lock_guard hold(lock_);
        if (file_) return E_UNEXPECTED;
        const HANDLE handle = CreateFileW(ConvertUrlToPath(url).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return E_UNEXPECTED;
        Pelora::UniqueHandle file(handle);
        LARGE_INTEGER size = {};
        if (!GetFileSizeEx(handle, &size)) return E_UNEXPECTED;
        // The members change only once the size is known, so after a failure the stream is still
        // closed and can be opened again.
        file_ = std::move(file);
        size_ = size.QuadPart;
        *capabilities = MFBYTESTREAM_IS_READABLE | MFBYTESTREAM_IS_SEEKABLE;
        return S_OK;
    });
}

void CMFByteStream::Close() {
    std::lock_guard hold(lock_);
    file_.reset();
    size_ = 0;
}

HRESULT CMFByteStream::Rewind() {
    return Seek(0, FILE_BEGIN);
}

HRESULT CMFByteStream::SeekRelative(int64_t distance) {
    return Seek(distance, FILE_CURRENT);
}

HRESULT CMFByteStream::Seek(int64_t distance, DWORD origin) {
    std::lock_guard hold(lock_);
    if (!file_) return E_UNEXPECTED;
    return SetFilePointerEx(file_.get(), {.QuadPart = distance}, nullptr, origin) ? S_OK : E_FAIL;
}

uint64_t CMFByteStream::Size() const {
    std::lock_guard hold(lock_);
    return size_;
}

bool CMFByteStream::ReadAt(uint64_t offset, std::span<uint8_t> destination) {
    std::lock_guard hold(lock_);
    DWORD readSize = 0;
    // An offset above INT64_MAX turns negative and fails as a seek before the start. The seeks
    // also fail on a closed stream, before ReadFile could get a null handle. A read cut short by
    // the end of the file counts as a failure, though the destination may have been partly
    // written.
    return SUCCEEDED(Rewind()) && SUCCEEDED(SeekRelative(static_cast<int64_t>(offset))) &&
           ReadFile(file_.get(), destination.data(), static_cast<DWORD>(destination.size()), &readSize,
                    nullptr) &&
           readSize == destination.size();
}

}  // namespace Quen::MediaSources
