// Small helpers that several toolbar parts share: URL pieces, percent decoding, byte rotation,
// per-thread object lists, popup placement, variant defaults and opening web pages.
#pragma once

#include "foundation/encoders/escapers.h"
#include "runtime/lists/list.h"
#include "runtime/variants/variant.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

namespace forms {
class TWinControl;
}

namespace toolbarlib {

// The host of a URL in lower case, without "http://" or "https://" and the path; unless
// keepSubdomains, only its last two labels.
std::string ExtractDomainFromURL(const std::string& url, bool keepSubdomains);
// The text after the first "?"; empty when there is none.
std::string ExtractURLQuery(const std::string& url);
// True and the rest of text when it begins with prefix (ignoring case); else false and "".
bool ExtractAfterPrefix(const std::string& prefix, const std::string& text, std::string& rest);

// Percent sequences ("%" and two hexadecimal digits) become single 8-bit characters; a pair
// that is not hexadecimal becomes byte 255.
class TEscapeStringURLToIso : public TEscapeString {
protected:
    void EscapeChar(const uint8_t* input, int32_t remaining, int32_t& consumed,
                    int32_t& outputLength, const uint8_t*& output) override;
};

// The low byte rotated by count modulo 8; the higher bits are kept. (The platform headers take
// the names RotateLeft8 and RotateRight8 for macros of their own.)
uint32_t RotateLowByteLeft(uint32_t value, uint32_t count);
uint32_t RotateLowByteRight(uint32_t value, uint32_t count);

// One object list per thread; each thread sees only its own. Safe from any thread.
class TQPXThreadObjectList {
public:
    explicit TQPXThreadObjectList(bool ownsObjects);
    ~TQPXThreadObjectList();
    TQPXThreadObjectList(const TQPXThreadObjectList&) = delete;
    TQPXThreadObjectList& operator=(const TQPXThreadObjectList&) = delete;

    void Add(rt::TObject* object);
    int32_t GetCount();
    // Raises EQPXListIndexOutOfBounds for an index out of range.
    rt::TObject* GetItem(int32_t index);
    // Clears the calling thread's list (freeing owned objects) and forgets the thread.
    void ClearThreadList();

private:
    void FreeObjects(std::vector<rt::TObject*>& objects);

    bool ownsObjects_;
    std::shared_mutex lock_;
    std::map<DWORD, std::vector<rt::TObject*>> lists_;
};

// The one window per thread that a thread's mouse hook reports to. Browser windows are threads
// of one process: a hook must only ever send to a window of its own thread.
class TThreadHookTarget {
public:
    TThreadHookTarget() : windows_(true) {}
    // The calling thread's window; null when none.
    HWND Get();
    // Replaces the calling thread's window; null forgets it.
    void Set(HWND window);

private:
    TQPXThreadObjectList windows_;
};

// Keeps a popup of that size at point inside the work area of the nearest monitor: above the
// point when it would pass the bottom, right-aligned when it would pass the right edge.
void FitPopupToWorkArea(POINT& topLeft, int width, int height);

// Double buffering on or off for the control and every windowed control below it, except list
// views and what they hold (they paint themselves and flicker when buffered).
void SetDoubleBufferedRecursive(forms::TWinControl& control, bool flag);

// The value when it is a Boolean (type code 11), else the default.
bool VariantToBooleanDef(const rt::Variant& value, bool defaultValue);
// The value as text when its type code is 4, 15 or 8, else the default.
std::wstring VariantToStringDef(const rt::Variant& value, const std::wstring& defaultValue);

// A new Internet Explorer window on the URL, placed as Internet Explorer was last; errors are
// swallowed.
void OpenUrlInNewIEWindow(const std::string& url);
// Internet Explorer when it is installed in a supported version, else the shell's "open".
void OpenUrlInDefaultBrowser(const std::string& url);
// A new Firefox window on the URL; errors are swallowed.
void OpenUrlInFirefox(const std::string& url);

// Every page the toolbar opens passes here with the way it would be opened. Tests record them
// (no browser starts); an empty hook restores the browsers. Returns the previous hook.
enum class TUrlOpenWay { NewIEWindow, Shell, Firefox };
using TUrlOpenHook = std::function<void(const std::string& url, TUrlOpenWay way)>;
TUrlOpenHook SetUrlOpenHook(TUrlOpenHook hook);

} // namespace toolbarlib
