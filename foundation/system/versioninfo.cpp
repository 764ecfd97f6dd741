// Version resources through the Windows version API.
#include "foundation/system/versioninfo.h"

#include "runtime/text/sysutils.h"

#include <cstring>

namespace {

// Codes with which the version API says that a file carries no version resource at all.
bool IsNoVersionResource(DWORD code)
{
    return code == 0 || code == ERROR_RESOURCE_DATA_NOT_FOUND ||
           code == ERROR_RESOURCE_TYPE_NOT_FOUND || code == ERROR_RESOURCE_NAME_NOT_FOUND ||
           code == ERROR_RESOURCE_LANG_NOT_FOUND;
}

[[noreturn]] void RaiseLastError()
{
    throw EFileVersionInfoError::CreateLastError();
}

} // namespace

bool TFileVersionInfo::TCaseInsensitiveLess::operator()(const std::string& a,
                                                        const std::string& b) const
{
    return rt::CompareText(a, b) < 0;
}

TFileVersionInfo::TFileVersionInfo(const std::string& fileName) : fileName_(fileName)
{
    SetLastError(ERROR_SUCCESS);
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(fileName.c_str(), &handle);
    if (size == 0) {
        DWORD code = GetLastError();
        if (IsNoVersionResource(code))
            throw EFileVersionInfoNotFound("No version information.");
        throw EFileVersionInfoError(static_cast<int32_t>(code));
    }

    block_.resize(size);
    if (!GetFileVersionInfoA(fileName.c_str(), 0, size, block_.data()))
        RaiseLastError();

    void* data = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block_.data(), "\\", &data, &length))
        RaiseLastError();
    std::memcpy(&fixedFileInfo_, data, std::min<size_t>(length, sizeof fixedFileInfo_));

    if (!VerQueryValueA(block_.data(), "\\VarFileInfo\\Translation", &data, &length))
        RaiseLastError();
    if (length < 4)
        throw EFileVersionInfoError(ERROR_INVALID_DATA);
    WORD translation[2];
    std::memcpy(translation, data, sizeof translation);
    stringTablePath_ = "\\StringFileInfo\\" + rt::IntToHex(translation[0], 4) +
                       rt::IntToHex(translation[1], 4) + "\\";
}

std::string TFileVersionInfo::GetValue(const std::string& name)
{
    auto cached = values_.find(name);
    if (cached != values_.end())
        return cached->second;

    std::string value;
    void* data = nullptr;
    UINT length = 0;
    if (VerQueryValueA(block_.data(), (stringTablePath_ + name).c_str(), &data, &length) &&
        data != nullptr) {
        const char* text = static_cast<const char*>(data);
        value.assign(text, strnlen(text, length));
    }
    values_.emplace(name, value);
    return value;
}

uint32_t GetFileMajorMinorVersion(const std::string& fileName)
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(fileName.c_str(), &handle);
    if (size == 0)
        return 0;
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoA(fileName.c_str(), 0, size, block.data()))
        return 0;
    void* data = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), "\\", &data, &length) || length < sizeof(VS_FIXEDFILEINFO))
        return 0;
    return static_cast<const VS_FIXEDFILEINFO*>(data)->dwFileVersionMS;
}
