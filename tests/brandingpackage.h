// Branding packages built by tests: the same files as a folder or as a compound file.
#pragma once

#include "runtime/com/com.h"
#include "runtime/text/sysutils.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

using TBrandingFiles = std::map<std::string, std::string>; // path inside the package -> bytes

// Writes the bytes, making the folders above the file first.
inline void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    SHCreateDirectoryExA(nullptr, path.substr(0, path.rfind('\\')).c_str(), nullptr);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// Little-endian UTF-16 with the byte-order mark FF FE, or byte-swapped after FE FF.
inline std::string Utf16(const std::wstring& text, bool bigEndian = false)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (wchar_t c : text) {
        const char low = static_cast<char>(c & 0xFF);
        const char high = static_cast<char>((c >> 8) & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// The package as the folder "Branding" below Folder.
inline void WriteBrandingFolder(const std::string& folder, const TBrandingFiles& files)
{
    CreateDirectoryA((folder + "\\Branding").c_str(), nullptr);
    for (const auto& [path, bytes] : files)
        WriteFileBytes(folder + "\\Branding\\" + path, bytes);
}

// The package as the compound file "Branding.dat" in Folder; a "\" in a path makes sub-storages.
inline void WriteBrandingCompoundFile(const std::string& folder, const TBrandingFiles& files)
{
    rt::ComPtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(rt::AnsiToWide(folder + "\\Branding.dat").c_str(),
                               STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                               root.GetAddressOf()),
              S_OK);
    for (const auto& [path, bytes] : files) {
        // A docfile's storage lives only while its parents are open.
        std::vector<rt::ComPtr<IStorage>> parents{root};
        rt::ComPtr<IStorage> storage = root;
        std::string rest = path;
        for (size_t slash; (slash = rest.find('\\')) != std::string::npos;) {
            rt::ComPtr<IStorage> child;
            const std::wstring name = rt::AnsiToWide(rest.substr(0, slash));
            if (FAILED(storage->OpenStorage(name.c_str(), nullptr,
                                            STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                            child.GetAddressOf()))) {
                ASSERT_EQ(storage->CreateStorage(name.c_str(),
                                                 STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                                 child.GetAddressOf()),
                          S_OK);
            }
            parents.push_back(child);
            storage = child;
            rest = rest.substr(slash + 1);
        }
        rt::ComPtr<IStream> stream;
        ASSERT_EQ(storage->CreateStream(rt::AnsiToWide(rest).c_str(),
                                        STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                        stream.GetAddressOf()),
                  S_OK);
        ULONG written = 0;
        stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    }
}
