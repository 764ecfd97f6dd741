#include "toolbar/lib/utilities.h"

#include "foundation/core/errorlog.h"
#include "foundation/system/browser.h"
#include "foundation/system/pages.h"
#include "foundation/core/exceptions.h"
#include "forms/standardcontrols/listview.h"
#include "runtime/com/com.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"
#include "toolbar/lib/properties/propertyconvert.h"

#include <exdisp.h>
#include <shellapi.h>

#include <algorithm>

namespace toolbarlib {

// ---- URLs -------------------------------------------------------------------------------------

std::string ExtractDomainFromURL(const std::string& url, bool keepSubdomains)
{
    std::string host = rt::LowerCase(rt::Trim(url));
    for (const char* scheme : {"https://", "http://"}) {
        const std::string prefix = scheme;
        if (host.compare(0, prefix.size(), prefix) == 0) {
            host.erase(0, prefix.size());
            break;
        }
    }
    const size_t slash = host.find('/');
    if (slash != std::string::npos)
        host.erase(slash);
    if (keepSubdomains || host.size() < 3)
        return host;
    // The last two labels: from the third-last character back to the second dot.
    int dots = 0;
    for (size_t i = host.size() - 3 + 1; i-- > 0;) {
        if (host[i] == '.' && ++dots == 2)
            return host.substr(i + 1);
    }
    return host;
}

std::string ExtractURLQuery(const std::string& url)
{
    const size_t question = url.find('?');
    return question == std::string::npos ? std::string() : url.substr(question + 1);
}

bool ExtractAfterPrefix(const std::string& prefix, const std::string& text, std::string& rest)
{
    if (text.size() >= prefix.size() &&
        rt::SameText(std::string_view(text).substr(0, prefix.size()), prefix)) {
        rest = text.substr(prefix.size());
        return true;
    }
    rest.clear();
    return false;
}

void TEscapeStringURLToIso::EscapeChar(const uint8_t* input, int32_t remaining, int32_t& consumed,
                                       int32_t& outputLength, const uint8_t*& output)
{
    if (input[0] != '%' || remaining < 3)
        return; // copied unchanged
    const int high = rt::HexDigitValue(input[1]);
    const int low = rt::HexDigitValue(input[2]);
    uint8_t* buffer = ReserveBuffer(1);
    buffer[0] = (high < 0 || low < 0) ? 0xFF : static_cast<uint8_t>(high * 16 + low);
    consumed = 3;
    outputLength = 1;
    output = buffer;
}

// ---- bytes ------------------------------------------------------------------------------------

uint32_t RotateLowByteLeft(uint32_t value, uint32_t count)
{
    const uint32_t shift = count % 8;
    const uint32_t low = value & 0xFF;
    const uint32_t rotated = ((low << shift) | (low >> (8 - shift))) & 0xFF;
    return (value & ~0xFFu) | rotated;
}

uint32_t RotateLowByteRight(uint32_t value, uint32_t count)
{
    return RotateLowByteLeft(value, 8 - count % 8);
}

// ---- per-thread lists -------------------------------------------------------------------------

TQPXThreadObjectList::TQPXThreadObjectList(bool ownsObjects) : ownsObjects_(ownsObjects)
{
}

TQPXThreadObjectList::~TQPXThreadObjectList()
{
    for (auto& [thread, objects] : lists_)
        FreeObjects(objects);
}

void TQPXThreadObjectList::FreeObjects(std::vector<rt::TObject*>& objects)
{
    if (ownsObjects_)
        for (rt::TObject* object : objects)
            delete object;
    objects.clear();
}

void TQPXThreadObjectList::Add(rt::TObject* object)
{
    std::unique_lock guard(lock_);
    lists_[GetCurrentThreadId()].push_back(object);
}

int32_t TQPXThreadObjectList::GetCount()
{
    std::shared_lock guard(lock_);
    const auto found = lists_.find(GetCurrentThreadId());
    return found == lists_.end() ? 0 : static_cast<int32_t>(found->second.size());
}

rt::TObject* TQPXThreadObjectList::GetItem(int32_t index)
{
    std::shared_lock guard(lock_);
    const auto found = lists_.find(GetCurrentThreadId());
    if (found == lists_.end() || index < 0 || static_cast<size_t>(index) >= found->second.size())
        throw EQPXListIndexOutOfBounds("List index out of bounds: " + std::to_string(index));
    return found->second[static_cast<size_t>(index)];
}

void TQPXThreadObjectList::ClearThreadList()
{
    std::vector<rt::TObject*> objects;
    {
        std::unique_lock guard(lock_);
        const auto found = lists_.find(GetCurrentThreadId());
        if (found == lists_.end())
            return;
        objects = std::move(found->second);
        lists_.erase(found);
    }
    // Freed outside the lock: a destructor may use the list again.
    FreeObjects(objects);
}

// ---- windows ----------------------------------------------------------------------------------

void FitPopupToWorkArea(POINT& topLeft, int width, int height)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(MonitorFromPoint(topLeft, MONITOR_DEFAULTTONEAREST), &info))
        return;
    const RECT& work = info.rcWork;
    if (topLeft.y + height > work.bottom)
        topLeft.y = std::max<LONG>(0, topLeft.y - height);
    if (topLeft.x + width > work.right)
        topLeft.x = std::max<LONG>(0, work.right - width);
}

// ---- controls ---------------------------------------------------------------------------------

void SetDoubleBufferedRecursive(forms::TWinControl& control, bool flag)
{
    control.SetDoubleBuffered(flag);
    for (int i = 0; i < control.ControlCount(); ++i) {
        auto* child = dynamic_cast<forms::TWinControl*>(control.Controls(i));
        if (child != nullptr && dynamic_cast<forms::TListView*>(child) == nullptr)
            SetDoubleBufferedRecursive(*child, flag);
    }
}

// ---- variants ---------------------------------------------------------------------------------

bool VariantToBooleanDef(const rt::Variant& value, bool defaultValue)
{
    return value.TargetVType() == rt::varBoolean ? value.AsBoolean() : defaultValue;
}

std::wstring VariantToStringDef(const rt::Variant& value, const std::wstring& defaultValue)
{
    return VarIsStringValue(value) ? value.AsWideString() : defaultValue;
}

// ---- opening pages ----------------------------------------------------------------------------

namespace {

rt::TSeam<TUrlOpenHook> urlOpenHook;

// True when the hook took the page.
bool Hooked(const std::string& url, TUrlOpenWay way)
{
    const TUrlOpenHook hook = urlOpenHook.Get();
    if (!hook)
        return false;
    hook(url, way);
    return true;
}

} // namespace

TUrlOpenHook SetUrlOpenHook(TUrlOpenHook hook)
{
    return urlOpenHook.Set(std::move(hook));
}

void OpenUrlInFirefox(const std::string& url)
{
    if (Hooked(url, TUrlOpenWay::Firefox))
        return;
    try {
        if (TWebBrowserFirefox* firefox = GetWebBrowserList().FindByClass<TWebBrowserFirefox>())
            firefox->OpenUrl(url, true);
    } catch (...) {
        LogUnexpectedException("Opening a page in Firefox");
    }
}

void OpenUrlInNewIEWindow(const std::string& url)
{
    if (Hooked(url, TUrlOpenWay::NewIEWindow))
        return;
    try {
        OpenPage(url, TPageWay::InternetExplorer);
    } catch (...) {
        LogUnexpectedException("Opening a page in a new browser window");
    }
}

void OpenUrlInDefaultBrowser(const std::string& url)
{
    bool explorer = false;
    try {
        explorer = IsInternetExplorerAvailable();
    } catch (...) {
        // Without a readable answer the default browser opens the page.
    }
    if (explorer)
        OpenUrlInNewIEWindow(url);
    else if (!Hooked(url, TUrlOpenWay::Shell))
        OpenPage(url, TPageWay::ShellShowingErrors);
}

namespace {

class THookTargetWindow : public rt::TObject {
public:
    explicit THookTargetWindow(HWND window) : Window(window) {}
    HWND Window;
};

} // namespace

HWND TThreadHookTarget::Get()
{
    if (windows_.GetCount() == 0)
        return nullptr;
    return static_cast<THookTargetWindow*>(windows_.GetItem(0))->Window;
}

void TThreadHookTarget::Set(HWND window)
{
    windows_.ClearThreadList();
    if (window != nullptr)
        windows_.Add(new THookTargetWindow(window));
}

} // namespace toolbarlib
