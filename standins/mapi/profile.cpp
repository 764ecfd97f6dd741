#include "standins/mapi/profile.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace mapistandin {

TState& State()
{
    static TState state;
    return state;
}

void Record(const std::string& line)
{
    TState& state = State();
    std::lock_guard guard(state.lock);
    state.log.push_back(line);
}

std::string Hex(const void* data, size_t size)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    const BYTE* bytes = static_cast<const BYTE*>(data);
    for (size_t i = 0; bytes && i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

namespace {

bool ParseHex(const std::string& text, std::string& bytes)
{
    bytes.clear();
    if (text.size() % 2)
        return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = text.substr(i, 2);
        const long value = std::strtol(pair.c_str(), &end, 16);
        if (*end)
            return false;
        bytes += static_cast<char>(value);
    }
    return true;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t stop = text.find(separator, start);
        parts.push_back(text.substr(start, stop - start));
        if (stop == std::string::npos)
            return parts;
        start = stop + 1;
    }
}

bool ParseValue(ULONG tag, const std::string& text, TProp& prop)
{
    prop.tag = tag;
    switch (PropType(tag)) {
    case PT_STRING8:
        prop.text = text;
        return true;
    case PT_BINARY:
        return ParseHex(text, prop.text);
    case PT_LONG:
    case PT_BOOLEAN:
    case PT_ERROR:
        prop.number = std::strtoll(text.c_str(), nullptr, 0);
        return true;
    case PT_SYSTIME:
        prop.number = std::strtoll(text.c_str(), nullptr, 10);
        return true;
    case PT_MV_STRING8:
        prop.multi = Split(text, '|');
        return true;
    case PT_MV_BINARY:
        for (const std::string& part : Split(text, ',')) {
            std::string bytes;
            if (!ParseHex(part, bytes))
                return false;
            prop.multi.push_back(bytes);
        }
        return true;
    default:
        return false;
    }
}

TBytes ToBytes(const std::string& text)
{
    return TBytes(text.begin(), text.end());
}

} // namespace

bool LoadProfile(const std::string& text, TProfile& profile)
{
    profile = TProfile();
    TObject* object = nullptr;
    TProps* props = nullptr;
    std::map<std::string, HRESULT>* failures = &profile.failures;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        const size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos || line[first] == '#')
            continue;
        line.erase(0, first);
        const size_t space = line.find(' ');
        const std::string word = line.substr(0, space);
        std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
        const size_t restSpace = rest.find(' ');
        const std::string arg = rest.substr(0, restSpace);
        const std::string value =
            restSpace == std::string::npos ? std::string() : rest.substr(restSpace + 1);
        bool ok = true;
        std::string bytes;
        if (word == "object") {
            profile.objects.emplace_back();
            object = &profile.objects.back();
            object->kind = arg;
            ok = ParseHex(value, bytes);
            object->entryId = ToBytes(bytes);
            props = &object->props;
            failures = &object->failures;
        } else if (word == "storerow" || word == "servicerow") {
            auto& rows = word == "storerow" ? profile.storeRows : profile.serviceRows;
            rows.emplace_back();
            props = &rows.back();
            object = nullptr;
        } else if (word == "session") {
            object = nullptr;
            props = nullptr;
            failures = &profile.failures;
        } else if (word == "prop" && props) {
            TProp prop;
            ok =
                ParseValue(static_cast<ULONG>(std::strtoul(arg.c_str(), nullptr, 16)), value, prop);
            props->push_back(prop);
        } else if (word == "named" && object) {
            // Named properties live at ids of their own, found only through GetIDsFromNames.
            const ULONG id = static_cast<ULONG>(std::strtoul(arg.c_str(), nullptr, 16));
            TProp prop;
            prop.tag = ((0x9000 | (id & 0x0FFF)) << 16) | PT_STRING8;
            prop.text = value;
            object->props.push_back(prop);
        } else if (word == "child" && object) {
            ok = ParseHex(arg, bytes);
            object->children.push_back(ToBytes(bytes));
        } else if (word == "receive" && object) {
            ok = ParseHex(arg, bytes);
            object->hasReceive = true;
            object->receive = ToBytes(bytes);
        } else if (word == "fail") {
            (*failures)[arg] = static_cast<HRESULT>(std::strtoul(value.c_str(), nullptr, 16));
        } else if (word == "fault") {
            profile.faults.insert(arg);
        } else if (word == "holdlogoff") {
            profile.logoffHold = arg;
        } else if (word == "lasterror") {
            // lasterror <low-level> <context> <component>|<text>
            std::istringstream words(rest);
            std::string texts;
            words >> profile.lowLevel >> profile.context;
            std::getline(words, texts);
            const size_t bar = texts.find('|');
            profile.lastErrorComponent = texts.substr(1, bar == std::string::npos ? 0 : bar - 1);
            profile.lastErrorText = bar == std::string::npos ? texts : texts.substr(bar + 1);
            profile.hasLastError = true;
        } else {
            ok = false;
        }
        if (!ok) {
            Record("fixture error: " + line);
            return false;
        }
    }
    return true;
}

bool SameEntry(const BYTE* a, size_t aSize, const BYTE* b, size_t bSize)
{
    if (a == nullptr || b == nullptr)
        return false;
    if (aSize >= 4 && bSize >= 4) {
        a += 4;
        b += 4;
        aSize -= 4;
        bSize -= 4;
    }
    return aSize == bSize && std::memcmp(a, b, aSize) == 0;
}

bool FindObject(const BYTE* id, size_t size, TObject& object)
{
    TState& state = State();
    std::lock_guard guard(state.lock);
    for (const TObject& candidate : state.profile.objects)
        if (SameEntry(candidate.entryId.data(), candidate.entryId.size(), id, size)) {
            object = candidate;
            return true;
        }
    return false;
}

HRESULT Failure(const std::map<std::string, HRESULT>& failures, const std::string& call)
{
    auto found = failures.find(call);
    return found == failures.end() ? S_OK : found->second;
}

namespace {
int* volatile nowhere = nullptr;
} // namespace

void FaultIfScripted(const char* call)
{
    bool fault = false;
    {
        TState& state = State();
        std::lock_guard guard(state.lock);
        fault = state.profile.faults.count(call) != 0;
    }
    // Outside the lock: nothing of the stand-in is held when the fault ends the call.
    if (fault)
        *nowhere = 1;
}

void* Allocate(size_t size)
{
    TState& state = State();
    void* buffer = std::calloc(1, size ? size : 1);
    std::lock_guard guard(state.lock);
    state.buffers[buffer] = size;
    return buffer;
}

namespace {

// Lays the values and everything they point to out in one block: first counted, then copied.
class TLayout {
public:
    explicit TLayout(BYTE* base) : base_(base) {}
    BYTE* Place(const void* data, size_t size)
    {
        BYTE* at = base_ ? base_ + used_ : nullptr;
        if (base_ && size && data)
            std::memcpy(at, data, size);
        used_ += (size + 7) & ~size_t(7);
        return at;
    }
    size_t Used() const { return used_; }

private:
    BYTE* base_;
    size_t used_ = 0;
};

void Fill(TLayout& layout, SPropValue* value, const TProp* prop, ULONG tag)
{
    SPropValue local{};
    if (prop == nullptr) {
        local.ulPropTag = ChangePropType(tag, PT_ERROR);
        local.Value.err = MAPI_E_NOT_FOUND;
    } else {
        local.ulPropTag = prop->tag;
        switch (PropType(prop->tag)) {
        case PT_STRING8:
            local.Value.lpszA =
                reinterpret_cast<LPSTR>(layout.Place(prop->text.c_str(), prop->text.size() + 1));
            break;
        case PT_BINARY:
            local.Value.bin.cb = static_cast<ULONG>(prop->text.size());
            local.Value.bin.lpb = layout.Place(prop->text.data(), prop->text.size());
            break;
        case PT_LONG:
        case PT_ERROR:
            local.Value.l = static_cast<LONG>(prop->number);
            break;
        case PT_BOOLEAN:
            local.Value.b = static_cast<unsigned short>(prop->number != 0);
            break;
        case PT_SYSTIME:
            local.Value.ft.dwLowDateTime = static_cast<DWORD>(prop->number);
            local.Value.ft.dwHighDateTime = static_cast<DWORD>(prop->number >> 32);
            break;
        case PT_MV_STRING8: {
            std::vector<LPSTR> items;
            for (const std::string& item : prop->multi)
                items.push_back(
                    reinterpret_cast<LPSTR>(layout.Place(item.c_str(), item.size() + 1)));
            local.Value.MVszA.cValues = static_cast<ULONG>(items.size());
            local.Value.MVszA.lppszA =
                reinterpret_cast<LPSTR*>(layout.Place(items.data(), items.size() * sizeof(LPSTR)));
            break;
        }
        case PT_MV_BINARY: {
            std::vector<SBinary> items;
            for (const std::string& item : prop->multi)
                items.push_back(
                    {static_cast<ULONG>(item.size()), layout.Place(item.data(), item.size())});
            local.Value.MVbin.cValues = static_cast<ULONG>(items.size());
            local.Value.MVbin.lpbin = reinterpret_cast<SBinary*>(
                layout.Place(items.data(), items.size() * sizeof(SBinary)));
            break;
        }
        }
    }
    if (value)
        *value = local;
}

const TProp* FindProp(const TProps& props, ULONG tag)
{
    for (const TProp& prop : props)
        if (prop.tag == tag || (PropType(tag) == PT_UNSPECIFIED && PropId(prop.tag) == PropId(tag)))
            return &prop;
    return nullptr;
}

} // namespace

SPropValue* BuildValues(const TProps& props, const ULONG* tags, ULONG count, bool& missing)
{
    missing = false;
    std::vector<ULONG> asked(tags, tags + count);
    if (tags == nullptr)
        for (const TProp& prop : props)
            asked.push_back(prop.tag);
    TLayout sizing(nullptr);
    sizing.Place(nullptr, asked.size() * sizeof(SPropValue));
    for (ULONG tag : asked)
        Fill(sizing, nullptr, FindProp(props, tag), tag);
    BYTE* block = static_cast<BYTE*>(Allocate(sizing.Used()));
    TLayout layout(block);
    auto* values =
        reinterpret_cast<SPropValue*>(layout.Place(nullptr, asked.size() * sizeof(SPropValue)));
    for (size_t i = 0; i < asked.size(); ++i) {
        const TProp* prop = FindProp(props, asked[i]);
        missing = missing || prop == nullptr || PropType(prop->tag) == PT_ERROR;
        Fill(layout, values + i, prop, asked[i]);
    }
    return values;
}

} // namespace mapistandin
