#include "runtime/text/sysutils.h"
#include "runtime/com/com.h"

#include <cstdio>

namespace rt {

namespace {

BSTR AllocBStr(const wchar_t* text, size_t length)
{
    if (text == nullptr || length == 0)
        return nullptr;
    BSTR result = SysAllocStringLen(text, static_cast<UINT>(length));
    if (result == nullptr)
        throw EOutOfMemory("Out of memory");
    return result;
}

}  // namespace

bool Supports(IUnknown* instance, REFIID iid, void** out)
{
    if (out == nullptr)
        return Supports(instance, iid);
    *out = nullptr;
    return instance != nullptr && SUCCEEDED(instance->QueryInterface(iid, out)) && *out != nullptr;
}

bool Supports(IUnknown* instance, REFIID iid)
{
    ComPtr<IUnknown> found;
    return Supports(instance, iid, reinterpret_cast<void**>(found.GetAddressOf()));
}

std::string GUIDToString(const GUID& guid)
{
    char text[39];
    std::snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
                  guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                  guid.Data4[6], guid.Data4[7]);
    return text;
}

GUID StringToGUID(std::string_view text)
{
    auto invalid = [&]() -> EConvertError {
        return EConvertError("'" + std::string(text) + "' is not a valid GUID value");
    };
    if (text.size() != 38 || text.front() != '{' || text.back() != '}' || text[9] != '-' ||
        text[14] != '-' || text[19] != '-' || text[24] != '-')
        throw invalid();
    // Reads count hex digits from position; every other position must be a digit.
    auto hex = [&](size_t position, int count) {
        unsigned long long value = 0;
        for (int i = 0; i < count; ++i) {
            int digit = HexDigitValue(text[position + static_cast<size_t>(i)]);
            if (digit < 0)
                throw invalid();
            value = value * 16 + static_cast<unsigned>(digit);
        }
        return value;
    };
    GUID guid{};
    guid.Data1 = static_cast<unsigned long>(hex(1, 8));
    guid.Data2 = static_cast<unsigned short>(hex(10, 4));
    guid.Data3 = static_cast<unsigned short>(hex(15, 4));
    guid.Data4[0] = static_cast<unsigned char>(hex(20, 2));
    guid.Data4[1] = static_cast<unsigned char>(hex(22, 2));
    for (size_t i = 0; i < 6; ++i)
        guid.Data4[2 + i] = static_cast<unsigned char>(hex(25 + 2 * i, 2));
    return guid;
}

GUID CreateGUID()
{
    GUID guid{};
    OleCheck(CoCreateGuid(&guid), "CoCreateGuid");
    return guid;
}

CLSID ProgIDToClassID(const std::string& progID)
{
    CLSID classID{};
    OleCheck(CLSIDFromProgID(AnsiToWide(progID).c_str(), &classID),
             "CLSIDFromProgID(" + progID + ")");
    return classID;
}

ComPtr<IUnknown> CreateComObject(const CLSID& classID)
{
    ComPtr<IUnknown> result;
    OleCheck(CoCreateInstance(classID, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                              __uuidof(IUnknown), reinterpret_cast<void**>(result.GetAddressOf())),
             "CoCreateInstance(" + GUIDToString(classID) + ")");
    return result;
}

// --- TBStr ------------------------------------------------------------------------------------

TBStr::TBStr(std::wstring_view text) : value_(AllocBStr(text.data(), text.size()))
{
}

TBStr::TBStr(std::string_view text)
{
    std::wstring wide = AnsiToWide(text);
    value_ = AllocBStr(wide.data(), wide.size());
}

TBStr::TBStr(const TBStr& other) : value_(AllocBStr(other.value_, other.Length()))
{
}

TBStr& TBStr::operator=(const TBStr& other)
{
    if (this != &other)
        Attach(AllocBStr(other.value_, other.Length()));
    return *this;
}

TBStr& TBStr::operator=(TBStr&& other) noexcept
{
    if (this != &other)
        Attach(std::exchange(other.value_, nullptr));
    return *this;
}

TBStr::~TBStr()
{
    SysFreeString(value_);
}

BSTR* TBStr::Out()
{
    Attach(nullptr);
    return &value_;
}

void TBStr::Attach(BSTR value)
{
    if (value_ != value)
        SysFreeString(value_);
    value_ = value;
}

std::wstring TBStr::ToWString() const
{
    return value_ ? std::wstring(value_, Length()) : std::wstring();
}

std::string TBStr::ToString() const
{
    return WideToAnsi(std::wstring_view(value_, Length()));
}

ComPtr<IStorage> OpenStoragePath(IStorage* root, std::string_view path, DWORD mode)
{
    ComPtr<IStorage> storage(root);
    size_t start = 0;
    while (storage && start < path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start) {
            const std::wstring piece = AnsiToWide(path.substr(start, end - start));
            ComPtr<IStorage> child;
            HRESULT result = storage->OpenStorage(piece.c_str(), nullptr, mode, nullptr, 0,
                                                  child.GetAddressOf());
            if (mode == 0 && (result == STG_E_INVALIDFLAG || result == STG_E_INVALIDFUNCTION))
                result =
                    storage->OpenStorage(piece.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                         nullptr, 0, child.GetAddressOf());
            if (FAILED(result))
                child.Reset();
            storage = child;
        }
        start = end + 1;
    }
    return storage;
}

}  // namespace rt
