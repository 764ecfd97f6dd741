// What the popup blockers of all browser windows and processes share: hidden top-level windows of
// one class, a registered message whose wParam says what happened, and two named mappings that
// live for one notification or one new window. Every read and write stays inside the mapped
// view, whatever size an earlier mapping of the same name was made with.
#pragma once

#include "runtime/core/handles.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace toolbarlib {

inline constexpr char kPopupHiddenWindowClass[] = "MVR_POPUP_HIDDEN_WINDOW";
inline constexpr char kNewWindowMappingName[] = "MVR_NEWIE_MAP_FILE";
inline constexpr char kBlockedUrlMappingName[] = "MVR_BLOCKED_URL";

// The wParam codes of the notification message.
enum TPopupNotificationCode : WPARAM {
    pnPopupBlocked = 1,      // URL; answer 0
    pnPopupAllowed = 2,      // URL; answer 0
    pnReservedQuery = 3,     // answer 0
    pnSetNavigationMark = 4, // answer 1
    pnExceptionsChanged = 5, // answer 1
    pnNewWindowQuery = 6,    // URL; answer 1 to veto
    pnNavigationQuery = 7,   // URL; the handler's answer, -1 without one
};

// How long a sender waits for one receiver; a receiver that does not answer in time, or whose
// thread hangs, counts as answering 0.
inline constexpr UINT kPopupNotificationTimeout = 5000;

// The process's notification message, RegisterWindowMessage("POPUPBLOCKERNOTIFICATION" +
// brandingId) on the first call; later calls answer that number whatever id they pass.
UINT PopupNotificationMessage(const std::string& brandingId);
// The number registered so far; 0 before the first call.
UINT RegisteredPopupNotificationMessage();

// A read/write page-file-backed mapping of that size and name; an existing mapping of that name
// is opened instead, whatever its size. Nil on failure.
HANDLE CreateNamedMapping(DWORD size, const std::string& name);

// A mapped view of a named mapping, unmapped and closed when it goes.
class TMappedView {
public:
    TMappedView() = default;
    TMappedView(TMappedView&& other) noexcept;
    TMappedView& operator=(TMappedView&& other) noexcept;
    ~TMappedView();

    // CreateNamedMapping and a writable view of all of it; invalid on failure.
    static TMappedView Create(DWORD size, const std::string& name);
    // A read-only view of an existing mapping; invalid when there is none.
    static TMappedView OpenForReading(const std::string& name);

    bool Valid() const { return data_ != nullptr; }
    uint8_t* Data() const { return data_; }
    // The bytes the view covers (whole pages), which may be less or more than was asked for.
    size_t Size() const { return size_; }

private:
    void Close();

    HANDLE mapping_ = nullptr;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// The hidden windows of every process, in the order FindWindowEx gives them.
std::vector<HWND> FindPopupWindows();

// NotifyAll: false when no hidden window exists; otherwise "MVR_BLOCKED_URL" holds the URL and
// its NUL (cut to the view) while the message with the code goes to every hidden window; true
// when any answered 1.
bool NotifyPopupWindows(const std::string& brandingId, WPARAM code, const std::string& url);
// QueryFirst: the same for the first hidden window only; true with its answer when the answer
// is 0 or more.
bool QueryFirstPopupWindow(const std::string& brandingId, WPARAM code, const std::string& url,
                           LRESULT& answer);
// The URL of the notification being handled, up to its NUL or the end of the view; false when
// no "MVR_BLOCKED_URL" mapping exists.
bool ReadNotificationUrl(std::string& url);

// The new-window record at the start of "MVR_NEWIE_MAP_FILE".
struct TNewWindowRecord {
    HWND OpenerWindow = nullptr;
    bool PopupExpected = false;
    std::string ExpectedUrl;
    bool UserClicked = false;
    bool FormAction = false;
    bool MouseOverFlash = false;
};
inline constexpr size_t kNewWindowRecordSize = 2064;
inline constexpr size_t kNewWindowUrlLength = 2049;
// The size a writer gives the mapping and stores in the first field.
inline DWORD NewWindowMappingSize(const TNewWindowRecord& record)
{
    return static_cast<DWORD>(record.ExpectedUrl.size() + 2065);
}
// Zero-fills the view and writes the record, as far as the view reaches.
void WriteNewWindowRecord(const TNewWindowRecord& record, uint8_t* view, size_t viewSize);
// Reads the record; nothing past the view or past the size the record gives itself is read.
// False when the view is too small to hold the fields before the URL.
bool ReadNewWindowRecord(const uint8_t* view, size_t viewSize, TNewWindowRecord& record);

} // namespace toolbarlib
