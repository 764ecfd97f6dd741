// mkbrandingdat <folder> <output>: packs a branding folder into a compound file with the same
// content: every sub-folder becomes a sub-storage, every file a stream of the same name. The
// file is written under a temporary name and moved into place once complete, so a failed run
// never leaves a half-written package behind.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include "runtime/com/com.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Element names of compound files hold at most 31 characters.
constexpr size_t kMaxElementName = 31;

struct TFailure {
    std::wstring what;
    HRESULT result;
};

void Check(HRESULT result, const std::wstring& what)
{
    if (FAILED(result))
        throw TFailure{what, result};
}

struct TEntry {
    std::wstring name;
    bool folder;
};

// The folder's entries sorted by name, so that the package's layout does not depend on the
// order in which the file system lists them.
std::vector<TEntry> ListFolder(const std::wstring& folder)
{
    std::vector<TEntry> entries;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        throw TFailure{L"cannot list " + folder, HRESULT_FROM_WIN32(GetLastError())};
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        entries.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW(find, &data));
    const DWORD error = GetLastError();
    FindClose(find);
    if (error != ERROR_NO_MORE_FILES)
        throw TFailure{L"cannot list " + folder, HRESULT_FROM_WIN32(error)};
    std::sort(entries.begin(), entries.end(),
              [](const TEntry& a, const TEntry& b) { return a.name < b.name; });
    return entries;
}

void CopyFileToStream(const std::wstring& path, IStream* stream)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw TFailure{L"cannot open " + path, HRESULT_FROM_WIN32(GetLastError())};
    std::vector<char> buffer(65536);
    HRESULT result = S_OK;
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) {
            result = HRESULT_FROM_WIN32(GetLastError());
            break;
        }
        if (read == 0)
            break;
        ULONG written = 0;
        result = stream->Write(buffer.data(), read, &written);
        if (SUCCEEDED(result) && written != read)
            result = STG_E_MEDIUMFULL;
        if (FAILED(result))
            break;
    }
    CloseHandle(file);
    Check(result, L"cannot copy " + path);
}

void PackFolder(const std::wstring& folder, IStorage* storage)
{
    constexpr DWORD mode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    for (const TEntry& entry : ListFolder(folder)) {
        const std::wstring path = folder + L"\\" + entry.name;
        if (entry.name.size() > kMaxElementName)
            throw TFailure{L"name longer than 31 characters: " + path, STG_E_INVALIDNAME};
        if (entry.folder) {
            rt::ComPtr<IStorage> child;
            Check(storage->CreateStorage(entry.name.c_str(), mode, 0, 0, child.GetAddressOf()),
                  L"cannot create the storage for " + path);
            PackFolder(path, child.Get());
            Check(child->Commit(STGC_DEFAULT), L"cannot commit " + path);
        } else {
            rt::ComPtr<IStream> stream;
            Check(storage->CreateStream(entry.name.c_str(), mode, 0, 0, stream.GetAddressOf()),
                  L"cannot create the stream for " + path);
            CopyFileToStream(path, stream.Get());
        }
    }
}

void Pack(const std::wstring& folder, const std::wstring& output)
{
    const std::wstring partial = output + L".partial";
    {
        rt::ComPtr<IStorage> root;
        Check(StgCreateDocfile(partial.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                               0, root.GetAddressOf()),
              L"cannot create " + partial);
        PackFolder(folder, root.Get());
        Check(root->Commit(STGC_DEFAULT), L"cannot commit " + partial);
    }
    if (!MoveFileExW(partial.c_str(), output.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const DWORD error = GetLastError();
        DeleteFileW(partial.c_str());
        throw TFailure{L"cannot move the package to " + output, HRESULT_FROM_WIN32(error)};
    }
}

} // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 3) {
        std::fprintf(stderr, "usage: mkbrandingdat <branding folder> <output file>\n");
        return 2;
    }
    std::wstring folder = argv[1];
    const std::wstring output = argv[2];
    LocalFree(argv);
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();

    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        std::fprintf(stderr, "mkbrandingdat: COM could not be initialised\n");
        return 1;
    }
    int exitCode = 0;
    try {
        Pack(folder, output);
    } catch (const TFailure& failure) {
        std::fwprintf(stderr, L"mkbrandingdat: %ls (0x%08lX)\n", failure.what.c_str(),
                      static_cast<unsigned long>(failure.result));
        DeleteFileW((output + L".partial").c_str());
        exitCode = 1;
    }
    CoUninitialize();
    return exitCode;
}
