#include "toolbar/lib/popups/popupprotocol.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

namespace toolbarlib {

namespace {

std::atomic<UINT> notificationMessage{0};
std::mutex registrationLock;

size_t ViewSize(const void* data)
{
    MEMORY_BASIC_INFORMATION info{};
    if (!data || VirtualQuery(data, &info, sizeof(info)) == 0)
        return 0;
    return info.RegionSize;
}

int32_t ReadInt32(const uint8_t* at)
{
    int32_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

// "MVR_BLOCKED_URL" with the URL and its NUL, cut to the view; it lives as long as the result.
TMappedView PublishUrl(const std::string& url)
{
    TMappedView view =
        TMappedView::Create(static_cast<DWORD>(url.size() + 1), kBlockedUrlMappingName);
    if (view.Valid()) {
        const size_t fill = std::min(view.Size(), url.size() + 1);
        std::memset(view.Data(), 0, fill);
        const size_t copied = std::min(url.size(), fill - 1);
        std::memcpy(view.Data(), url.data(), copied);
        view.Data()[copied] = 0;
    }
    return view;
}

} // namespace

UINT PopupNotificationMessage(const std::string& brandingId)
{
    if (const UINT message = notificationMessage.load())
        return message;
    std::lock_guard<std::mutex> guard(registrationLock);
    if (notificationMessage.load() == 0)
        notificationMessage.store(
            RegisterWindowMessageA(("POPUPBLOCKERNOTIFICATION" + brandingId).c_str()));
    return notificationMessage.load();
}

UINT RegisteredPopupNotificationMessage()
{
    return notificationMessage.load();
}

HANDLE CreateNamedMapping(DWORD size, const std::string& name)
{
    return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name.c_str());
}

TMappedView::TMappedView(TMappedView&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)), data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0))
{
}

TMappedView& TMappedView::operator=(TMappedView&& other) noexcept
{
    if (this != &other) {
        Close();
        mapping_ = std::exchange(other.mapping_, nullptr);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

TMappedView::~TMappedView()
{
    Close();
}

void TMappedView::Close()
{
    if (data_)
        UnmapViewOfFile(data_);
    if (mapping_)
        CloseHandle(mapping_);
    data_ = nullptr;
    mapping_ = nullptr;
    size_ = 0;
}

TMappedView TMappedView::Create(DWORD size, const std::string& name)
{
    TMappedView view;
    view.mapping_ = CreateNamedMapping(size, name);
    if (!view.mapping_)
        return view;
    view.data_ = static_cast<uint8_t*>(MapViewOfFile(view.mapping_, FILE_MAP_WRITE, 0, 0, 0));
    view.size_ = ViewSize(view.data_);
    if (view.size_ == 0)
        view.Close();
    return view;
}

TMappedView TMappedView::OpenForReading(const std::string& name)
{
    TMappedView view;
    view.mapping_ = OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str());
    if (!view.mapping_)
        return view;
    view.data_ = static_cast<uint8_t*>(MapViewOfFile(view.mapping_, FILE_MAP_READ, 0, 0, 0));
    view.size_ = ViewSize(view.data_);
    if (view.size_ == 0)
        view.Close();
    return view;
}

std::vector<HWND> FindPopupWindows()
{
    std::vector<HWND> windows;
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, kPopupHiddenWindowClass, nullptr)) != nullptr)
        windows.push_back(window);
    return windows;
}

namespace {

// Publishes the URL and sends the code to the windows in turn; the answers in that order (a
// window that does not answer in time counts as 0).
std::vector<LRESULT> SendToWindows(const std::vector<HWND>& windows, const std::string& brandingId,
                                   WPARAM code, const std::string& url)
{
    const UINT message = PopupNotificationMessage(brandingId);
    const TMappedView published = PublishUrl(url);
    std::vector<LRESULT> answers;
    for (HWND window : windows) {
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutA(window, message, code, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                                 kPopupNotificationTimeout, &answer))
            answer = 0;
        answers.push_back(static_cast<LRESULT>(answer));
    }
    return answers;
}

} // namespace

bool NotifyPopupWindows(const std::string& brandingId, WPARAM code, const std::string& url)
{
    const std::vector<HWND> windows = FindPopupWindows();
    if (windows.empty())
        return false;
    const std::vector<LRESULT> answers = SendToWindows(windows, brandingId, code, url);
    return std::find(answers.begin(), answers.end(), 1) != answers.end();
}

bool QueryFirstPopupWindow(const std::string& brandingId, WPARAM code, const std::string& url,
                           LRESULT& answer)
{
    answer = 0;
    const std::vector<HWND> windows = FindPopupWindows();
    if (windows.empty())
        return false;
    answer = SendToWindows({windows.front()}, brandingId, code, url).front();
    return answer >= 0;
}

bool ReadNotificationUrl(std::string& url)
{
    url.clear();
    const TMappedView view = TMappedView::OpenForReading(kBlockedUrlMappingName);
    if (!view.Valid())
        return false;
    const char* text = reinterpret_cast<const char*>(view.Data());
    url.assign(text, strnlen(text, view.Size()));
    return true;
}

void WriteNewWindowRecord(const TNewWindowRecord& record, uint8_t* view, size_t viewSize)
{
    uint8_t bytes[kNewWindowRecordSize] = {};
    const int32_t size = static_cast<int32_t>(NewWindowMappingSize(record));
    const int32_t opener = HandleToLong(record.OpenerWindow);
    std::memcpy(bytes, &size, 4);
    std::memcpy(bytes + 4, &opener, 4);
    bytes[8] = record.PopupExpected ? 1 : 0;
    std::memcpy(bytes + 9, record.ExpectedUrl.data(),
                std::min(record.ExpectedUrl.size(), kNewWindowUrlLength));
    bytes[2058] = record.UserClicked ? 1 : 0;
    bytes[2059] = record.FormAction ? 1 : 0;
    bytes[2060] = record.MouseOverFlash ? 1 : 0;
    std::memset(view, 0, std::min(viewSize, static_cast<size_t>(size)));
    std::memcpy(view, bytes, std::min(viewSize, sizeof(bytes)));
}

bool ReadNewWindowRecord(const uint8_t* view, size_t viewSize, TNewWindowRecord& record)
{
    record = TNewWindowRecord();
    if (viewSize < 9)
        return false;
    // The record's own size field bounds the reading too, when it is sensible.
    const int32_t declared = ReadInt32(view);
    size_t limit = viewSize;
    if (declared > 0)
        limit = std::min(limit, static_cast<size_t>(declared));
    if (limit < 9)
        return false;
    record.OpenerWindow = static_cast<HWND>(LongToHandle(ReadInt32(view + 4)));
    record.PopupExpected = view[8] != 0;
    const char* url = reinterpret_cast<const char*>(view + 9);
    record.ExpectedUrl.assign(url, strnlen(url, std::min(kNewWindowUrlLength, limit - 9)));
    const auto flag = [&](size_t offset) { return offset < limit && view[offset] != 0; };
    record.UserClicked = flag(2058);
    record.FormAction = flag(2059);
    record.MouseOverFlash = flag(2060);
    return true;
}

} // namespace toolbarlib
