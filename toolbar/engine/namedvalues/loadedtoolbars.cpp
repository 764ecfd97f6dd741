#include "toolbar/engine/namedvalues/loadedtoolbars.h"

#include "foundation/core/exceptions.h"
#include "foundation/system/registry.h"
#include "runtime/threads/threads.h"
#include "toolbar/lib/branding/brandingmanager.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace toolbarengine {

namespace {

constexpr const char* kValueName = "UserLoadedIEToolbar";

rt::TCriticalSection& ListLock()
{
    static rt::TCriticalSection lock;
    return lock;
}

std::string ListKey()
{
    const std::shared_ptr<toolbarlib::TBrandingManager> branding = toolbarlib::GetBrandingManager();
    if (!branding || branding->Section() == nullptr)
        return {};
    return branding->Section()->UserToolbarConfigKeyLocation();
}

struct TLoadedList {
    std::string text;
    // The value held the older integer form (or another type) and was deleted.
    bool converted = false;
};

// The list as stored; the integer form (0 when that cannot be read either) becomes the text of
// a one-item list, or the empty list for 0.
TLoadedList ReadList(TQPXRegistry& registry)
{
    TLoadedList list;
    try {
        list.text = registry.ReadString(kValueName);
    } catch (const EQPXRegistryException&) {
        const int32_t handle = registry.ReadIntegerSafe(kValueName, 0);
        try {
            registry.DeleteValue(kValueName);
        } catch (const EQPXRegistryException&) {
        }
        list.converted = true;
        list.text = handle != 0 ? std::to_string(handle) : std::string();
    }
    return list;
}

std::vector<std::string> Items(const std::string& text)
{
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        items.push_back(text.substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos)
            return items;
        start = comma + 1;
    }
}

void WriteList(TQPXRegistry& registry, const std::string& text)
{
    try {
        registry.WriteString(kValueName, text);
    } catch (const EQPXRegistryException&) {
    }
}

// Opens the list's key for reading and writing; false when there is none.
bool OpenListKey(TQPXRegistry& registry)
{
    const std::string key = ListKey();
    return !key.empty() && registry.TryOpenKey(key);
}

} // namespace

std::string WindowHandleText(HWND window)
{
    const auto low = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
    return std::to_string(static_cast<int32_t>(low));
}

void AddUserLoadedIEToolbar(HWND window)
{
    rt::TLockGuard guard(ListLock());
    TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ | KEY_WRITE);
    if (!OpenListKey(registry))
        return;
    TLoadedList list = ReadList(registry);
    const std::string handle = WindowHandleText(window);
    const std::vector<std::string> items = Items(list.text);
    if (window != nullptr && std::find(items.begin(), items.end(), handle) == items.end()) {
        list.text = list.text.empty() ? handle : list.text + "," + handle;
        WriteList(registry, list.text);
    } else if (list.converted && !list.text.empty()) {
        // The older form is never dropped, whatever the handle.
        WriteList(registry, list.text);
    }
}

void RemoveUserLoadedIEToolbar(HWND window)
{
    rt::TLockGuard guard(ListLock());
    try {
        TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ | KEY_WRITE);
        if (!OpenListKey(registry))
            return;
        const TLoadedList list = ReadList(registry);
        std::vector<std::string> items = Items(list.text);
        const auto found = std::find(items.begin(), items.end(), WindowHandleText(window));
        if (found != items.end()) {
            items.erase(found);
            std::string text;
            for (size_t i = 0; i < items.size(); ++i)
                text += (i > 0 ? "," : "") + items[i];
            WriteList(registry, text);
        } else if (list.converted && !list.text.empty()) {
            WriteList(registry, list.text);
        }
    } catch (const EQPXRegistryException&) {
    }
}

} // namespace toolbarengine
