// The value channel between toolbar instances. Every instance of one user, branding and instance
// name has a utility window marked by a window property; the registered message
// "NotifToolbarValueManager" + BrandingID + instance name carries announcements (wParam 2: a new
// instance, lParam its window; wParam 3: that instance ends) and wake-ups (wParam 0). The
// mailbox of a window is a named file mapping, backed by a temporary file and guarded by a
// named semaphore, to which senders append (name, value) records and from which the receiver
// takes them all at once.
//
// Mailbox layout: a signed 32-bit payload length N (0 or less: empty), then N payload bytes:
// records of the byte 9, the name as byte 18 + 32-bit count + UTF-16 units, and the value's
// stored form (toolbar/lib/properties/propertystream.h); the byte 8 ends the list. The first record of a
// non-empty mailbox, "ChannelFilenameToDelete", names the backing file in use as 8-bit text.
// The mapping is a whole multiple of 64 KiB; its size is fixed by whoever creates it first.
#pragma once

#include "runtime/variants/variant.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace toolbarengine {

inline constexpr const char* kChannelFileRecord = "ChannelFilenameToDelete";
inline constexpr uint32_t kMailboxGranularity = 65536;

// The mailbox name of a utility window: "ValueManagerChannelId_Handle" and the handle.
std::string ChannelNameOf(HWND window);

struct TVariantValue {
    std::wstring Name;
    rt::Variant Value;
};
using TVariantValues = std::vector<TVariantValue>;

// The payload of a list of records, end token included.
std::string EncodeMailboxRecords(const TVariantValues& records);
// The records of a payload; false (records empty) for anything that is not a whole, well-formed
// list.
bool DecodeMailboxRecords(const void* data, size_t size, TVariantValues& records);

// Whether a file name handed over by a peer may be opened or deleted: a regular file directly in
// the user's temporary folder whose name has the shape of CreateTempFileName("COMCHANNEL").
bool IsChannelFileName(const std::string& fileName);

// One mailbox this instance has used.
struct TChannelInfos {
    std::string ChannelName;
    HANDLE File = INVALID_HANDLE_VALUE;
    HANDLE Mapping = nullptr;
    uint32_t MappingSize = 0;
    std::string FileName;
};

// The mailboxes of one value manager, used on its thread. Destruction removes every channel
// (last first).
class TValuesCommunicationManager {
public:
    using TReceive = std::function<void(const std::wstring& name, const rt::Variant& value)>;

    // How long a mailbox lock is waited for before the post or read is skipped.
    static constexpr DWORD kLockTimeout = 5000;

    TValuesCommunicationManager();
    ~TValuesCommunicationManager();
    TValuesCommunicationManager(const TValuesCommunicationManager&) = delete;
    TValuesCommunicationManager& operator=(const TValuesCommunicationManager&) = delete;

    // Appends one record to the mailbox; false when nothing was written (traced).
    bool Post(const std::string& channel, const std::wstring& name, const rt::Variant& value);
    // Takes every record out of the mailbox and hands each to receive, in order.
    void Read(const std::string& channel, const TReceive& receive);

    // The channel's state (nil when unknown), for tests.
    const TChannelInfos* Find(const std::string& channel) const;

    // The lock wait (tests); 0 restores kLockTimeout. Returns the override it replaces.
    static DWORD SetLockTimeoutOverride(DWORD milliseconds);

private:
    TChannelInfos& EnsureChannel(const std::string& channel);
    void EnsureMapping(TChannelInfos& info, uint32_t requiredSize);
    void SynchroniseFile(TChannelInfos& info);
    bool ReadRecords(TChannelInfos& info, TVariantValues& records);
    bool WriteRecords(TChannelInfos& info, const TVariantValues& records);
    void CloseMapping(TChannelInfos& info);
    void RemoveChannel(TChannelInfos& info);

    std::vector<std::unique_ptr<TChannelInfos>> channels_;
};

} // namespace toolbarengine
