#include "mail/mappedfile.h"

#include "foundation/core/exceptions.h"

TMappedFile::TMappedFile(const std::string& fileName)
{
    file_.Reset(CreateFileA(fileName.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_)
        throw EQPXWindowsError::CreateLastError();
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file_.Get(), &size))
        throw EQPXWindowsError::CreateLastError();
    if (size.QuadPart == 0)
        return;
    if (static_cast<unsigned long long>(size.QuadPart) > SIZE_MAX)
        throw EQPXWindowsError(ERROR_FILE_TOO_LARGE);
    mapping_.Reset(CreateFileMappingA(file_.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping_)
        throw EQPXWindowsError::CreateLastError();
    view_.Reset(MapViewOfFile(mapping_.Get(), FILE_MAP_READ, 0, 0, 0));
    if (!view_)
        throw EQPXWindowsError::CreateLastError();
    size_ = static_cast<size_t>(size.QuadPart);
}
