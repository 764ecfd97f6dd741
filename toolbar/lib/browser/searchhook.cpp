#include "toolbar/lib/browser/searchhook.h"

#include "foundation/system/registry.h"
#include "runtime/lists/stringlist.h"
#include "runtime/text/sysutils.h"
#include "toolbar/lib/branding/tracesink.h"
#include "toolbar/lib/browser/safeurlescaper.h"

#include <shlwapi.h>

#include <mutex>

namespace toolbarlib {

namespace {

// The templates are set on the toolbar's thread and read on the browser's.
std::mutex templatesLock;
std::string searchURL;
std::string searchURLForDNS;

const char* const kSearchTermsPlaceholder = "{searchTerms}";

// Frees an item identifier list with the shell's allocator.
struct TItemIdList {
    LPITEMIDLIST pidl = nullptr;
    TItemIdList() = default;
    TItemIdList(const TItemIdList&) = delete;
    TItemIdList& operator=(const TItemIdList&) = delete;
    ~TItemIdList() { CoTaskMemFree(pidl); }
};

// Whether an item of the folder shows the text as its normal display name.
bool FolderHasItemNamed(IShellFolder* folder, const std::wstring& text)
{
    rt::ComPtr<IEnumIDList> items;
    if (folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN,
                            items.GetAddressOf()) != S_OK ||
        !items)
        return false;
    for (;;) {
        TItemIdList item;
        if (items->Next(1, &item.pidl, nullptr) != S_OK)
            return false;
        STRRET name{};
        if (FAILED(folder->GetDisplayNameOf(item.pidl, SHGDN_NORMAL, &name)))
            continue;
        LPWSTR displayName = nullptr;
        if (FAILED(StrRetToStrW(&name, item.pidl, &displayName)))
            continue;
        const bool same = rt::WideSameText(displayName, text);
        CoTaskMemFree(displayName);
        if (same)
            return true;
    }
}

// The text for the template: the DNS template for a host name when one is set.
std::string ChooseTemplate(bool validHost)
{
    std::lock_guard<std::mutex> guard(templatesLock);
    if (validHost && !searchURLForDNS.empty())
        return searchURLForDNS;
    return searchURL;
}

// E_FAIL leaves the text to the browser; S_OK sets url.
HRESULT TranslateText(const std::wstring& typed, std::wstring& url)
{
    std::string text = rt::Trim(DecodeURLEscapes(rt::WideToAnsi(typed)));
    if (IsShellNamespaceName(text))
        return E_FAIL;

    bool searchPrefix = false;
    if (text.rfind("? ", 0) == 0) {
        text = rt::Trim(text.substr(2));
        searchPrefix = true;
    }
    const bool hasBlank = text.find(' ') != std::string::npos;
    if (hasBlank && StartsWithIESearchPrefix(rt::AnsiLowerCase(text)))
        return E_FAIL;

    const bool looksLikeHost = !hasBlank && text.size() > 2 &&
                               text.substr(1, text.size() - 2).find('.') != std::string::npos;
    const bool validHost = looksLikeHost && IsPlainHostText(MapAccentedChars(text));
    bool nonAscii = false;
    if (!hasBlank && !validHost)
        for (char c : text)
            nonAscii = nonAscii || static_cast<unsigned char>(c) >= 128;
    if (!searchPrefix && !hasBlank && !nonAscii)
        return E_FAIL;

    const std::string urlTemplate = ChooseTemplate(validHost);
    // Without a template there is no search URL: translating would wipe the typed text.
    if (urlTemplate.empty())
        return E_FAIL;
    const std::string terms =
        TEscapeString::ConvertString(CreateEscaper<TEscapeStringSafeURL>, text);
    url = rt::AnsiToWide(rt::StringReplace(urlTemplate, kSearchTermsPlaceholder, terms,
                                           rt::rfReplaceAll | rt::rfIgnoreCase));
    return S_OK;
}

} // namespace

void SetSearchHookURL(const std::string& urlTemplate)
{
    std::lock_guard<std::mutex> guard(templatesLock);
    searchURL = urlTemplate;
}

std::string GetSearchHookURL()
{
    std::lock_guard<std::mutex> guard(templatesLock);
    return searchURL;
}

void SetSearchHookURLForDNS(const std::string& urlTemplate)
{
    std::lock_guard<std::mutex> guard(templatesLock);
    searchURLForDNS = urlTemplate;
}

std::string GetSearchHookURLForDNS()
{
    std::lock_guard<std::mutex> guard(templatesLock);
    return searchURLForDNS;
}

HRESULT STDMETHODCALLTYPE TToolbarSearchHook::Translate(LPWSTR buffer, DWORD size)
{
    if (buffer == nullptr || size == 0)
        return E_INVALIDARG;
    try {
        std::wstring url;
        HRESULT result = TranslateText(std::wstring(buffer, wcsnlen(buffer, size)), url);
        if (result != S_OK)
            return result;
        // A cut URL would search for something else: leave the text to the browser instead.
        if (url.size() >= size)
            return E_FAIL;
        url.copy(buffer, url.size());
        buffer[url.size()] = L'\0';
        return S_OK;
    } catch (const rt::EOleSysError& error) {
        return FAILED(error.ErrorCode()) ? error.ErrorCode() : E_UNEXPECTED;
    } catch (...) {
        SendTraceMessage(1, "The search hook could not translate the typed text: " +
                                rt::DescribeCurrentException());
        return E_UNEXPECTED;
    }
}

bool IsShellNamespaceName(const std::string& text)
{
    const std::wstring name = rt::AnsiToWide(text);
    rt::ComPtr<IShellFolder> desktop;
    if (FAILED(SHGetDesktopFolder(desktop.GetAddressOf())) || !desktop)
        return false;
    if (FolderHasItemNamed(desktop.Get(), name))
        return true;

    TItemIdList drives;
    if (FAILED(SHGetFolderLocation(nullptr, CSIDL_DRIVES, nullptr, 0, &drives.pidl)))
        return false;
    rt::ComPtr<IShellFolder> computer;
    if (FAILED(desktop->BindToObject(drives.pidl, nullptr, IID_IShellFolder,
                                     reinterpret_cast<void**>(computer.GetAddressOf()))) ||
        !computer)
        return false;
    return FolderHasItemNamed(computer.Get(), name);
}

bool StartsWithIESearchPrefix(const std::string& text)
{
    TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ);
    if (!registry.TryOpenKey("Software\\Microsoft\\Internet Explorer\\SearchURL"))
        return false;
    rt::TStringList names;
    registry.GetKeyNames(names);
    for (int32_t i = 0; i < names.GetCount(); ++i)
        if (text.rfind(rt::AnsiLowerCase(names.Strings(i)) + " ", 0) == 0)
            return true;
    return false;
}

std::string DecodeURLEscapes(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && rt::HexDigitValue(text[i + 1]) >= 0 &&
            rt::HexDigitValue(text[i + 2]) >= 0) {
            result += static_cast<char>(rt::HexDigitValue(text[i + 1]) * 16 +
                                        rt::HexDigitValue(text[i + 2]));
            i += 2;
        } else {
            result += text[i];
        }
    }
    return result;
}

} // namespace toolbarlib
