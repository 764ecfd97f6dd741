#include "config/storages/registrystorage.h"
#include "runtime/core/handles.h"

#include "config/storages/valuetext.h"
#include "foundation/files/filetools.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"

#include <shlobj.h>

#include <exception>
#include <vector>

namespace {

std::string WithoutTrailingBackslash(std::string path)
{
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    return path;
}

// Parts joined by single backslashes.
std::string JoinKeyParts(std::initializer_list<std::string> parts)
{
    std::string result;
    for (const std::string& part : parts) {
        if (!result.empty() && result.back() != '\\')
            result += '\\';
        result += part;
    }
    return WithoutTrailingBackslash(result);
}

// "<application data>\branding\key", created with every missing level; empty when the
// application-data folder is unknown or the folder cannot be made.
std::wstring MakeBinaryFolder(const std::string& brandingKeyPart, const std::string& key)
{
    wchar_t appData[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData)))
        return {};
    std::wstring folder = appData;
    for (const std::string& part : {brandingKeyPart, key}) {
        std::wstring wide = rt::AnsiToWide(WithoutTrailingBackslash(part));
        if (wide.empty())
            continue;
        if (folder.back() != L'\\')
            folder += L'\\';
        folder += wide;
    }
    int rc = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    if (rc != ERROR_SUCCESS && rc != ERROR_ALREADY_EXISTS && rc != ERROR_FILE_EXISTS)
        return {};
    DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    return folder;
}

using TFileHandle = rt::TKernelHandle;

} // namespace

TRegistryConfigStorage::TRegistryConfigStorage(HKEY rootKey, const std::string& keyPath,
                                               bool mayCreate)
    : mayCreate_(mayCreate), keyPath_(WithoutTrailingBackslash(keyPath)), rootKey_(rootKey)
{
}

std::unique_ptr<TRegistryConfigStorage> TRegistryConfigStorage::CreateForBranding(
    HKEY rootKey, const std::string& highLevelKeyPart, const std::string& brandingKeyPart,
    const std::string& key, bool mayCreate, bool largeBinariesAsFiles)
{
    auto storage = std::make_unique<TRegistryConfigStorage>(
        rootKey, JoinKeyParts({highLevelKeyPart, brandingKeyPart, key}), mayCreate);
    if (largeBinariesAsFiles)
        storage->fileFolder_ = MakeBinaryFolder(brandingKeyPart, key);
    return storage;
}

TRegistryConfigStorage::~TRegistryConfigStorage()
{
    CloseKey();
}

// --- key --------------------------------------------------------------------------------------

void TRegistryConfigStorage::CloseKey()
{
    registry_.reset();
    state_ = osClosed;
}

bool TRegistryConfigStorage::OpenKey(REGSAM access, bool create, TOpenState state)
{
    try {
        registry_ = std::make_unique<TQPXRegistry>(rootKey_, access);
        registry_->OpenKey(keyPath_, create);
        state_ = state;
        return true;
    } catch (const rt::Exception&) {
        CloseKey();
        return false;
    }
}

bool TRegistryConfigStorage::OpenForReading()
{
    if (state_ != osClosed)
        return true;
    return OpenKey(KEY_QUERY_VALUE, false, osReading);
}

bool TRegistryConfigStorage::OpenForWriting(bool mayCreateKey)
{
    if (state_ == osWriting)
        return true;
    CloseKey();
    return OpenKey(KEY_QUERY_VALUE | KEY_SET_VALUE, mayCreateKey && mayCreate_, osWriting);
}

// --- large-binary files -----------------------------------------------------------------------

std::wstring TRegistryConfigStorage::FileNameOf(const std::string& name) const
{
    return fileFolder_ + L"\\" + rt::AnsiToWide(name);
}

bool TRegistryConfigStorage::FileExists(const std::string& name) const
{
    rt::TLockGuard guard(fileLock_);
    DWORD attributes = GetFileAttributesW(FileNameOf(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool TRegistryConfigStorage::ReadFile(const std::string& name, rt::TStream& stream) const
{
    rt::TLockGuard guard(fileLock_);
    TFileHandle file(CreateFileW(FileNameOf(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        return false;
    rt::THandleStream source(file.Get());
    rt::TMemoryStream content;
    content.LoadFromStream(source);
    if (content.Size() > 0)
        stream.CopyFrom(content, 0);
    return true;
}

bool TRegistryConfigStorage::WriteFile(const std::string& name, rt::TStream& stream) const
{
    rt::TLockGuard guard(fileLock_);
    const std::wstring fileName = FileNameOf(name);
    bool written = false;
    {
        TFileHandle file(CreateFileW(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.Valid())
            return false;
        try {
            rt::THandleStream target(file.Get());
            target.CopyFrom(stream, 0);
            written = true;
        } catch (const rt::Exception&) {
        }
    }
    // A cut-off file would be preferred over the registry copy by every later read.
    if (!written)
        DeleteFileAsItself(fileName);
    return written;
}

void TRegistryConfigStorage::DeleteValueFile(const std::string& name) const
{
    rt::TLockGuard guard(fileLock_);
    // The folder lies in the user's profile: only a file where its name says goes.
    DeleteFileAsItself(FileNameOf(name));
}

// --- reads ------------------------------------------------------------------------------------

bool TRegistryConfigStorage::ReadBool(const std::string& name, bool& value)
{
    if (!OpenForReading())
        return false;
    try {
        return registry_->TryReadBool(name, value);
    } catch (const rt::Exception&) {
        return false;
    }
}

bool TRegistryConfigStorage::ReadFloat(const std::string& name, double& value)
{
    if (!OpenForReading())
        return false;
    try {
        return registry_->TryReadFloat(name, value);
    } catch (const rt::Exception&) {
        return false;
    }
}

bool TRegistryConfigStorage::ReadInteger(const std::string& name, int32_t& value)
{
    if (!OpenForReading())
        return false;
    try {
        return registry_->TryReadInteger(name, value);
    } catch (const rt::Exception&) {
        return false;
    }
}

bool TRegistryConfigStorage::ReadBinary(const std::string& name, rt::TStream& stream)
{
    if (!OpenForReading())
        return false;
    try {
        if (UsesFiles() && FileExists(name)) {
            if (!ReadFile(name, stream))
                return false;
        } else {
            // Read aside first: a value of another type must leave the stream as it was.
            rt::TMemoryStream data;
            if (!registry_->TryReadBinaryData(name, data))
                return false;
            if (data.Size() > 0)
                stream.CopyFrom(data, 0);
        }
        stream.SetPosition(0);
        return true;
    } catch (const rt::Exception&) {
        return false;
    }
}

bool TRegistryConfigStorage::ReadString(const std::string& name, std::string& value)
{
    if (!OpenForReading())
        return false;
    try {
        // The registry object clears its out value even when the read fails.
        std::string text;
        if (!registry_->TryReadString(name, text, false))
            return false;
        value = std::move(text);
        return true;
    } catch (const rt::Exception&) {
        return false;
    }
}

bool TRegistryConfigStorage::ReadWideString(const std::string& name, std::wstring& value)
{
    std::string text;
    if (!ReadString(name, text))
        return false;
    try {
        value = Utf8TextToWide(text);
        return true;
    } catch (const rt::Exception&) {
        return false;
    }
}

// --- writes -----------------------------------------------------------------------------------

bool TRegistryConfigStorage::WriteBool(const std::string& name, bool value)
{
    if (!OpenForWriting(true))
        return false;
    try {
        registry_->WriteBool(name, value);
        return true;
    } catch (const rt::Exception&) {
        return false;
    }
}

bool TRegistryConfigStorage::WriteFloat(const std::string& name, double value)
{
    if (!OpenForWriting(true))
        return false;
    try {
        registry_->WriteFloat(name, value);
        return true;
    } catch (const rt::Exception&) {
        return false;
    }
}

bool TRegistryConfigStorage::WriteInteger(const std::string& name, int32_t value)
{
    if (!OpenForWriting(true))
        return false;
    try {
        registry_->WriteInteger(name, value);
        return true;
    } catch (const rt::Exception&) {
        return false;
    }
}

bool TRegistryConfigStorage::WriteBinary(const std::string& name, rt::TStream* stream)
{
    if (stream == nullptr || stream->Size() == 0) {
        DeleteValue(name);
        return false;
    }
    if (!OpenForWriting(true))
        return false;
    try {
        // The copy in the other form goes once the new one is stored; otherwise a read could
        // return the stale copy (files win over the registry value).
        if (UsesFiles() && stream->Size() > kLargeBinarySize) {
            if (!WriteFile(name, *stream))
                return false;
            try {
                registry_->DeleteValue(name);
            } catch (const rt::Exception&) {
            }
            return true;
        }
        std::vector<BYTE> data(static_cast<size_t>(stream->Size()));
        stream->SetPosition(0);
        stream->ReadBuffer(data.data(), static_cast<int32_t>(data.size()));
        registry_->WriteData(name, data.data(), rtBinary, static_cast<DWORD>(data.size()));
        if (UsesFiles() && FileExists(name))
            DeleteValueFile(name);
        return true;
    } catch (const rt::Exception&) {
        return false;
    }
}

bool TRegistryConfigStorage::WriteString(const std::string& name, const std::string& value)
{
    if (!OpenForWriting(true))
        return false;
    try {
        registry_->WriteString(name, value);
        return true;
    } catch (const rt::Exception&) {
        return false;
    }
}

bool TRegistryConfigStorage::WriteWideString(const std::string& name, const std::wstring& value)
{
    std::string text;
    try {
        text = WideToUtf8Text(value);
    } catch (const rt::Exception&) {
        return false;
    }
    return WriteString(name, text);
}

void TRegistryConfigStorage::DeleteValue(const std::string& name)
{
    // A delete never creates the key.
    if (OpenForWriting(false)) {
        try {
            registry_->DeleteValue(name);
        } catch (const rt::Exception&) {
        }
    }
    // The file goes even when the key is gone, so that no later read finds it.
    if (UsesFiles() && FileExists(name))
        DeleteValueFile(name);
}
