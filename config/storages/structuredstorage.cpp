#include "config/storages/structuredstorage.h"

#include "runtime/text/sysutils.h"

namespace {

constexpr DWORD kShareModes =
    STGM_SHARE_DENY_NONE | STGM_SHARE_DENY_READ | STGM_SHARE_DENY_WRITE | STGM_SHARE_EXCLUSIVE;

// Compound files refuse every share mode but exclusive for their streams (STG_E_INVALIDFLAG);
// other storages take the mode as asked.
template <typename Call> HRESULT WithShareFallback(DWORD mode, Call call)
{
    HRESULT result = call(mode);
    if (result == STG_E_INVALIDFLAG && (mode & kShareModes) != STGM_SHARE_EXCLUSIVE)
        result = call((mode & ~kShareModes) | STGM_SHARE_EXCLUSIVE);
    return result;
}

} // namespace

TStructuredStorageConfigStorage::TStructuredStorageConfigStorage(IStorage* storage,
                                                                 const std::string& streamName,
                                                                 std::string sectionName,
                                                                 bool readOnly)
    : TStructuredStorageConfigStorage(storage, OpenSectionStream(storage, streamName, readOnly),
                                      streamName, std::move(sectionName), readOnly)
{
}

TStructuredStorageConfigStorage::TStructuredStorageConfigStorage(IStorage* storage,
                                                                 rt::ComPtr<IStream> stream,
                                                                 const std::string& streamName,
                                                                 std::string sectionName,
                                                                 bool readOnly)
    : TStreamConfigStorage(stream.Get(), std::move(sectionName), !readOnly), storage_(storage),
      stream_(std::move(stream)), streamName_(streamName), readOnly_(readOnly)
{
}

rt::ComPtr<IStream>
TStructuredStorageConfigStorage::OpenSectionStream(IStorage* storage, const std::string& streamName,
                                                   bool readOnly)
{
    if (storage == nullptr)
        throw rt::EInvalidPointer("A structured-storage configuration storage needs a storage");
    const std::wstring name = rt::AnsiToWide(streamName);
    rt::ComPtr<IStream> stream;
    const DWORD openMode =
        readOnly ? STGM_READ | STGM_SHARE_DENY_NONE : STGM_READWRITE | STGM_SHARE_DENY_NONE;
    HRESULT result = WithShareFallback(openMode, [&](DWORD mode) {
        return storage->OpenStream(name.c_str(), nullptr, mode, 0, stream.ReleaseAndGetAddressOf());
    });
    if (SUCCEEDED(result))
        return stream;
    if (readOnly)
        throw EStructuredStorageSectionNotFound(
            rt::Format("Branding is corrupted. It does not contain the %s section", {streamName}));
    result =
        WithShareFallback(STGM_CREATE | STGM_SHARE_DENY_NONE | STGM_READWRITE, [&](DWORD mode) {
            return storage->CreateStream(name.c_str(), mode, 0, 0, stream.ReleaseAndGetAddressOf());
        });
    rt::OleCheck(result, "Creating the " + streamName + " section");
    return stream;
}

bool TStructuredStorageConfigStorage::WriteBool(const std::string& name, bool value)
{
    return !readOnly_ && TStreamConfigStorage::WriteBool(name, value);
}

bool TStructuredStorageConfigStorage::WriteFloat(const std::string& name, double value)
{
    return !readOnly_ && TStreamConfigStorage::WriteFloat(name, value);
}

bool TStructuredStorageConfigStorage::WriteInteger(const std::string& name, int32_t value)
{
    return !readOnly_ && TStreamConfigStorage::WriteInteger(name, value);
}

bool TStructuredStorageConfigStorage::WriteBinary(const std::string& name, rt::TStream* stream)
{
    return !readOnly_ && TStreamConfigStorage::WriteBinary(name, stream);
}

bool TStructuredStorageConfigStorage::WriteString(const std::string& name, const std::string& value)
{
    return !readOnly_ && TStreamConfigStorage::WriteString(name, value);
}

bool TStructuredStorageConfigStorage::WriteWideString(const std::string& name,
                                                      const std::wstring& value)
{
    return !readOnly_ && TStreamConfigStorage::WriteWideString(name, value);
}

void TStructuredStorageConfigStorage::DeleteValue(const std::string& name)
{
    if (!readOnly_)
        TStreamConfigStorage::DeleteValue(name);
}
