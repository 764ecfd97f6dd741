// A file's version resource: the fixed file information and the string values of its first
// translation.
#pragma once

#include "foundation/core/exceptions.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TFileVersionInfo {
public:
    // Raises EFileVersionInfoNotFound for a file without a version resource and
    // EFileVersionInfoError (with the Windows error code) when the file cannot be read or its
    // version block has no translation.
    explicit TFileVersionInfo(const std::string& fileName);

    const std::string& FileName() const { return fileName_; }
    const VS_FIXEDFILEINFO& FixedFileInfo() const { return fixedFileInfo_; }
    // A value of the string table, such as "FileVersion"; empty when the block has none.
    std::string GetValue(const std::string& name);

private:
    struct TCaseInsensitiveLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    std::string fileName_;
    VS_FIXEDFILEINFO fixedFileInfo_{};
    std::vector<BYTE> block_;
    std::map<std::string, std::string, TCaseInsensitiveLess> values_;
    // "\StringFileInfo\<language><code page>\" in front of a value name.
    std::string stringTablePath_;
};

// The high 32 bits of the file version (major in the high word, minor in the low word); 0 when the
// file has no version information.
uint32_t GetFileMajorMinorVersion(const std::string& fileName);

inline uint16_t GetHighWord(uint32_t value)
{
    return static_cast<uint16_t>(value >> 16);
}

inline uint16_t GetLowWord(uint32_t value)
{
    return static_cast<uint16_t>(value & 0xFFFF);
}
