// The software updater's registry routines on raw key handles, the lookups of installed
// applications by GUID, and ERegistryException. A key that could not be opened is
// InvalidRegKey; every routine accepts it, so callers can chain opens without checks.
#pragma once

#include "foundation/core/exceptions.h"
#include "runtime/core/handles.h"
#include "runtime/streams/stream.h"

#include <windows.h>

#include <string>
#include <vector>

class ERegistryException : public EQPXException {
public:
    using EQPXException::EQPXException;
    const char* ClassName() const override { return "ERegistryException"; }
};

inline HKEY InvalidRegKey()
{
    return reinterpret_cast<HKEY>(static_cast<INT_PTR>(-1));
}

// Every key name may start with backslashes; they are skipped.
HKEY OpenRegKey(HKEY parent, const std::string& name, REGSAM access);
// Non-volatile, for reading, writing and creating sub-keys. Raises ERegistryException.
HKEY CreateRegSubKey(HKEY parent, const std::string& name);
bool CloseRegKey(HKEY key);
void EnumRegSubKeys(HKEY key, std::vector<std::string>& list);
// Deletes one sub-key that has no sub-keys.
bool DeleteRegSubKey(HKEY parent, const std::string& name);
// Empty on any failure; an empty name reads the default value.
std::string ReadRegString(HKEY key, const std::string& name);
// -1 on any failure.
int32_t ReadRegDWord(HKEY key, const std::string& name);
// The value's bytes replace the stream's content; an empty stream on any failure.
void ReadRegBinary(HKEY key, const std::string& name, rt::TMemoryStream& stream);
// Each raises ERegistryException "Could not write string to registry".
void WriteRegString(HKEY key, const std::string& name, const std::string& text);
void WriteRegDWord(HKEY key, const std::string& name, int32_t value);
void WriteRegBinary(HKEY key, const std::string& name, rt::TStream& stream);

// Closes a key of the routines above (InvalidRegKey and null are ignored).
struct TUpdaterRegKeyTraits {
    using Type = HKEY;
    static HKEY Invalid() { return InvalidRegKey(); }
    static bool IsValid(HKEY key) { return key != InvalidRegKey() && key != nullptr; }
    static void Close(HKEY key) { CloseRegKey(key); }
};
using TUpdaterRegKey = rt::TUniqueHandle<TUpdaterRegKeyTraits>;

// The RootFolder of the first application under HKEY_LOCAL_MACHINE\<baseKey> whose System key
// holds exactly this AppId; empty when none does.
std::string FindApplicationRootFolder(const std::string& appId, const std::string& baseKey);
// A string of HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion.
std::string ReadCurrentVersionValue(const std::string& name);
// "[root\]key\value": the string value named after the last backslash.
std::string ReadRegistryPathValue(const std::string& text);
