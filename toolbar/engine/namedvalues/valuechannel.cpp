#include "toolbar/engine/namedvalues/valuechannel.h"

#include "foundation/files/filetools.h"
#include "foundation/system/sysinfo.h"
#include "runtime/core/exceptions.h"
#include "runtime/files/files.h"
#include "runtime/persistence/propstream.h"
#include "runtime/core/seam.h"
#include "runtime/streams/stream.h"
#include "toolbar/engine/namedvalues/loadedtoolbars.h"
#include "toolbar/lib/properties/propertystream.h"
#include "toolbar/lib/branding/tracesink.h"

#include <cctype>
#include <cstring>

namespace toolbarengine {

using toolbarlib::SendTraceMessage;

namespace {

rt::TSeam<DWORD> lockTimeoutOverride; // 0: kLockTimeout

std::string LowerAscii(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool SameText(const std::string& a, const std::string& b)
{
    return LowerAscii(a) == LowerAscii(b);
}

// The text form of a record's value; empty for anything that is no text.
std::string ValueText(const rt::Variant& value)
{
    try {
        return rt::VarToStr(value);
    } catch (const rt::Exception&) {
        return {};
    }
}

HANDLE OpenBackingFile(const std::string& fileName)
{
    if (fileName.empty())
        return INVALID_HANDLE_VALUE;
    return CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

void DeleteIfExists(const std::string& fileName)
{
    if (!fileName.empty())
        DeleteFileWhereNamed(fileName);
}

// The mailbox lock: the channel's semaphore (created with one free slot when no instance has it
// yet), held by at most one instance. Nil when the wait ran out.
class TMailboxLock {
public:
    explicit TMailboxLock(const std::string& channel)
    {
        const std::string name = "SEMAPHORE_" + channel;
        semaphore_ = CreateSemaphoreA(nullptr, 1, 1, name.c_str());
        if (semaphore_ == nullptr) {
            SendTraceMessage(1, "The lock of the mailbox " + channel + " cannot be made.");
            return;
        }
        const DWORD forced = lockTimeoutOverride.Get();
        const DWORD timeout = forced != 0 ? forced : TValuesCommunicationManager::kLockTimeout;
        if (WaitForSingleObject(semaphore_, timeout) != WAIT_OBJECT_0) {
            SendTraceMessage(1, "The lock of the mailbox " + channel +
                                    " was not released in time; the mailbox is skipped.");
            CloseHandle(semaphore_);
            semaphore_ = nullptr;
        }
    }
    ~TMailboxLock()
    {
        if (semaphore_ != nullptr) {
            ReleaseSemaphore(semaphore_, 1, nullptr);
            CloseHandle(semaphore_);
        }
    }
    TMailboxLock(const TMailboxLock&) = delete;
    TMailboxLock& operator=(const TMailboxLock&) = delete;

    bool Held() const { return semaphore_ != nullptr; }

private:
    HANDLE semaphore_ = nullptr;
};

// A view of the whole mapping; Size() is what the mapping really holds (it may be smaller than
// asked for when another instance made it first).
class TMailboxView {
public:
    TMailboxView(HANDLE mapping, DWORD access)
    {
        if (mapping == nullptr)
            return;
        data_ = static_cast<uint8_t*>(MapViewOfFile(mapping, access, 0, 0, 0));
        if (data_ == nullptr)
            return;
        MEMORY_BASIC_INFORMATION info{};
        if (VirtualQuery(data_, &info, sizeof info) != 0)
            size_ = info.RegionSize;
    }
    ~TMailboxView()
    {
        if (data_ != nullptr)
            UnmapViewOfFile(data_);
    }
    TMailboxView(const TMailboxView&) = delete;
    TMailboxView& operator=(const TMailboxView&) = delete;

    uint8_t* Data() const { return data_; }
    size_t Size() const { return data_ != nullptr ? size_ : 0; }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

} // namespace

std::string ChannelNameOf(HWND window)
{
    return "ValueManagerChannelId_Handle" + WindowHandleText(window);
}

std::string EncodeMailboxRecords(const TVariantValues& records)
{
    rt::TMemoryStream stream;
    rt::TWriter writer(stream);
    for (const TVariantValue& record : records) {
        writer.WriteValue(rt::vaTrue);
        writer.WriteValue(rt::vaWString);
        const auto count = static_cast<int32_t>(record.Name.size());
        stream.WriteBuffer(&count, sizeof count);
        stream.WriteBuffer(record.Name.data(), count * 2);
        if (!toolbarlib::WritePropertyVariant(writer, record.Value))
            toolbarlib::WritePropertyVariant(writer, rt::Null());
    }
    writer.WriteValue(rt::vaFalse);
    std::string bytes(static_cast<size_t>(stream.Size()), '\0');
    stream.SetPosition(0);
    stream.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
}

bool DecodeMailboxRecords(const void* data, size_t size, TVariantValues& records)
{
    records.clear();
    try {
        rt::TMemoryStream stream;
        stream.WriteBuffer(data, static_cast<int32_t>(size));
        stream.SetPosition(0);
        rt::TReader reader(stream);
        for (;;) {
            const rt::TValueType token = reader.ReadValue();
            if (token == rt::vaFalse)
                return true;
            if (token != rt::vaTrue || reader.ReadValue() != rt::vaWString)
                break;
            int32_t count = 0;
            stream.ReadBuffer(&count, sizeof count);
            if (count < 0 || static_cast<int64_t>(count) * 2 > stream.Size() - stream.Position())
                break;
            TVariantValue record;
            record.Name.resize(static_cast<size_t>(count));
            stream.ReadBuffer(record.Name.data(), count * 2);
            toolbarlib::ReadPropertyVariant(reader, record.Value);
            records.push_back(std::move(record));
        }
    } catch (const std::exception&) {
    }
    records.clear();
    return false;
}

bool IsChannelFileName(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of('\\');
    if (slash == std::string::npos)
        return false;
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(fileName.c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH || !SameText(full, fileName))
        return false;
    const std::string folder = fileName.substr(0, slash + 1);
    if (!SameText(folder, rt::IncludeTrailingBackslash(GetTempFolder())))
        return false;
    // "COM", one to four hexadecimal digits, ".tmp".
    const std::string name = fileName.substr(slash + 1);
    if (name.size() < 8 || name.size() > 11 || !SameText(name.substr(0, 3), "COM") ||
        !SameText(name.substr(name.size() - 4), ".tmp"))
        return false;
    for (size_t i = 3; i < name.size() - 4; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    const DWORD attributes = GetFileAttributesA(fileName.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

TValuesCommunicationManager::TValuesCommunicationManager() = default;

TValuesCommunicationManager::~TValuesCommunicationManager()
{
    while (!channels_.empty()) {
        RemoveChannel(*channels_.back());
        channels_.pop_back();
    }
}

DWORD TValuesCommunicationManager::SetLockTimeoutOverride(DWORD milliseconds)
{
    return lockTimeoutOverride.Set(milliseconds);
}

const TChannelInfos* TValuesCommunicationManager::Find(const std::string& channel) const
{
    for (const auto& info : channels_)
        if (info->ChannelName == channel)
            return info.get();
    return nullptr;
}

TChannelInfos& TValuesCommunicationManager::EnsureChannel(const std::string& channel)
{
    for (const auto& info : channels_)
        if (info->ChannelName == channel)
            return *info;
    auto info = std::make_unique<TChannelInfos>();
    info->ChannelName = channel;
    info->FileName = CreateTempFileName("COMCHANNEL");
    info->File = OpenBackingFile(info->FileName);
    if (info->File == INVALID_HANDLE_VALUE)
        SendTraceMessage(1, "The backing file of the mailbox " + channel + " cannot be made.");
    channels_.push_back(std::move(info));
    return *channels_.back();
}

void TValuesCommunicationManager::CloseMapping(TChannelInfos& info)
{
    if (info.Mapping != nullptr)
        CloseHandle(info.Mapping);
    info.Mapping = nullptr;
    info.MappingSize = 0;
}

void TValuesCommunicationManager::EnsureMapping(TChannelInfos& info, uint32_t requiredSize)
{
    if (requiredSize < kMailboxGranularity)
        requiredSize = kMailboxGranularity;
    if (info.Mapping != nullptr && info.MappingSize >= requiredSize)
        return;
    CloseMapping(info);
    const uint64_t size = (static_cast<uint64_t>(requiredSize) + kMailboxGranularity - 1) /
                          kMailboxGranularity * kMailboxGranularity;
    info.Mapping =
        CreateFileMappingA(info.File, nullptr, PAGE_READWRITE, static_cast<DWORD>(size >> 32),
                           static_cast<DWORD>(size), info.ChannelName.c_str());
    if (info.Mapping == nullptr) {
        SendTraceMessage(1, "The mapping of the mailbox " + info.ChannelName +
                                " cannot be made (error " + std::to_string(GetLastError()) + ").");
        return;
    }
    // The size the mapping really has: a mapping that another instance made keeps its own.
    const TMailboxView view(info.Mapping, FILE_MAP_READ);
    info.MappingSize = static_cast<uint32_t>(view.Size());
    SynchroniseFile(info);
}

void TValuesCommunicationManager::SynchroniseFile(TChannelInfos& info)
{
    TVariantValues records;
    if (!ReadRecords(info, records) || records.empty())
        return;
    const std::string fileName = ValueText(records.front().Value);
    if (SameText(fileName, info.FileName))
        return;
    if (!IsChannelFileName(fileName)) {
        SendTraceMessage(1, "The mailbox " + info.ChannelName +
                                " names a backing file that is not adopted: " + fileName);
        return;
    }
    if (info.File != INVALID_HANDLE_VALUE)
        CloseHandle(info.File);
    DeleteIfExists(info.FileName);
    info.FileName = fileName;
    info.File = OpenBackingFile(fileName);
}

bool TValuesCommunicationManager::ReadRecords(TChannelInfos& info, TVariantValues& records)
{
    records.clear();
    const TMailboxView view(info.Mapping, FILE_MAP_READ);
    if (view.Size() < 4)
        return false;
    int32_t length = 0;
    std::memcpy(&length, view.Data(), sizeof length);
    if (length <= 0)
        return true;
    if (static_cast<uint64_t>(length) + 4 > view.Size() ||
        !DecodeMailboxRecords(view.Data() + 4, static_cast<size_t>(length), records)) {
        SendTraceMessage(1, "The mailbox " + info.ChannelName +
                                " holds no readable records and is taken as empty.");
        records.clear();
        return false;
    }
    return true;
}

bool TValuesCommunicationManager::WriteRecords(TChannelInfos& info, const TVariantValues& records)
{
    const std::string payload = EncodeMailboxRecords(records);
    if (payload.size() > 0x7FFFFFF0u)
        return false;
    EnsureMapping(info, static_cast<uint32_t>(payload.size() + 4));
    const TMailboxView view(info.Mapping, FILE_MAP_WRITE);
    if (view.Size() < payload.size() + 4)
        return false;
    const auto length = static_cast<int32_t>(payload.size());
    std::memcpy(view.Data(), &length, sizeof length);
    std::memcpy(view.Data() + 4, payload.data(), payload.size());
    return true;
}

bool TValuesCommunicationManager::Post(const std::string& channel, const std::wstring& name,
                                       const rt::Variant& value)
{
    TChannelInfos& info = EnsureChannel(channel);
    const TMailboxLock lock(channel);
    if (!lock.Held()) {
        SendTraceMessage(1, L"The value " + name + L" is not sent: its mailbox is locked.");
        return false;
    }
    EnsureMapping(info, 0);
    TVariantValues records;
    ReadRecords(info, records);
    if (records.empty())
        records.push_back({std::wstring(L"ChannelFilenameToDelete"), rt::Variant(info.FileName)});
    records.push_back({name, value});
    if (WriteRecords(info, records))
        return true;
    SendTraceMessage(1, L"The value " + name +
                            L" does not fit in the mailbox of its peer and is lost.");
    return false;
}

void TValuesCommunicationManager::Read(const std::string& channel, const TReceive& receive)
{
    TChannelInfos& info = EnsureChannel(channel);
    TVariantValues records;
    std::string fileToDelete;
    {
        const TMailboxLock lock(channel);
        if (!lock.Held())
            return;
        EnsureMapping(info, 0);
        ReadRecords(info, records);
        for (const TVariantValue& record : records)
            if (_wcsicmp(record.Name.c_str(), L"ChannelFilenameToDelete") == 0)
                fileToDelete = ValueText(record.Value);
        WriteRecords(info, {{std::wstring(L"ChannelFilenameToDelete"), rt::Variant(fileToDelete)}});
        CloseMapping(info);
    }
    for (const TVariantValue& record : records)
        if (_wcsicmp(record.Name.c_str(), L"ChannelFilenameToDelete") != 0)
            receive(record.Name, record.Value);
    if (fileToDelete.empty())
        return;
    if (IsChannelFileName(fileToDelete))
        DeleteFileWhereNamed(fileToDelete); // fails without harm while an instance holds it
    else
        SendTraceMessage(1, "The mailbox " + channel +
                                " names a backing file that is not deleted: " + fileToDelete);
}

void TValuesCommunicationManager::RemoveChannel(TChannelInfos& info)
{
    const TMailboxLock lock(info.ChannelName);
    if (info.Mapping != nullptr) {
        if (lock.Held())
            SynchroniseFile(info);
        CloseMapping(info);
    }
    if (info.File != INVALID_HANDLE_VALUE)
        CloseHandle(info.File);
    info.File = INVALID_HANDLE_VALUE;
    DeleteIfExists(info.FileName);
}

} // namespace toolbarengine
