#include "toolbar/engine/providers/utilityactions.h"

#include "foundation/core/stringtools.h"
#include "foundation/encoders/base64.h"
#include "foundation/system/comserver.h"
#include "runtime/core/seam.h"
#include "runtime/streams/stream.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"
#include "toolbar/engine/actionbase/actiontable.h"
#include "toolbar/lib/properties/propertyconvert.h"
#include "toolbar/lib/branding/tracesink.h"
#include "toolbar/lib/xmltools.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <utility>
#include <vector>

using toolbarlib::SendTraceMessage;

namespace toolbarengine {

namespace {

rt::TBStr ParameterName(const wchar_t* name)
{
    return rt::TBStr(std::wstring_view(name));
}

// The typed getter by name; false (text empty) unless the list answers S_OK.
bool ReadText(toolbarlib::IPropertyList* list, const wchar_t* name, std::wstring& text)
{
    text.clear();
    if (list == nullptr)
        return false;
    rt::TBStr value;
    if (list->GetString(ParameterName(name).Get(), value.Out()) != S_OK)
        return false;
    text = value.ToWString();
    return true;
}

LONG Count(toolbarlib::IPropertyList* list)
{
    LONG count = 0;
    if (list == nullptr || list->GetCount(&count) != S_OK)
        return 0;
    return count;
}

// The value at the position; false when it cannot be read.
bool ValueAt(toolbarlib::IPropertyList* list, LONG index, rt::Variant& value)
{
    VARIANT raw;
    VariantInit(&raw);
    if (list->GetValueAt(index, &raw) != S_OK) {
        VariantClear(&raw);
        return false;
    }
    value = rt::Variant::Attach(raw);
    return true;
}

std::wstring NameAt(toolbarlib::IPropertyList* list, LONG index)
{
    rt::TBStr name;
    if (list->GetName(index, name.Out()) != S_OK)
        return {};
    return name.ToWString();
}

// The value's text read as a Boolean; false when it is none.
bool TryBoolean(const rt::Variant& value, bool& result)
{
    try {
        return TryStrToBool(rt::VarToStr(value), result);
    } catch (...) {
        return false; // a value without a text is no Boolean
    }
}

} // namespace

// ---- TGetStreamActions -------------------------------------------------------------------------

namespace {

enum class TGetStreamAction { GetRepositoryStream, GetInlineStream, Unknown };

const TActionTable<TGetStreamAction> kGetStreamActions = {
    {L"GetRepositoryStream", TGetStreamAction::GetRepositoryStream},
    {L"GetInlineStream", TGetStreamAction::GetInlineStream},
};

} // namespace

HRESULT TGetStreamActions::DoGetActionNames(std::wstring& names)
{
    kGetStreamActions.AppendNames(names);
    return S_OK;
}

HRESULT TGetStreamActions::DoExecuteAction(const std::wstring& name,
                                           toolbarlib::IPropertyList* parameters,
                                           rt::Variant& result)
{
    result.Clear();
    static const std::wstring kPrefix = L"data:image/x-icon;base64,";
    using Action = TGetStreamAction;
    switch (kGetStreamActions.Find(name, Action::Unknown)) {
    case Action::GetRepositoryStream: {
        std::wstring fileName;
        if (!ReadText(parameters, L"FileName", fileName) || LiveContentEngine() == nullptr) {
            result = rt::Null();
            return E_FAIL;
        }
        rt::ComPtr<IStream> stream;
        const HRESULT answer =
            LiveContentEngine()->OpenFile(fileName.c_str(), stream.GetAddressOf());
        result = rt::Variant(static_cast<IUnknown*>(stream.Get()));
        return answer;
    }
    case Action::GetInlineStream: {
        result = rt::Null();
        std::wstring text;
        if (!ReadText(parameters, L"EncodedFile", text))
            return E_FAIL;
        if (text.size() >= kPrefix.size() &&
            rt::WideSameText(text.substr(0, kPrefix.size()), kPrefix))
            text.erase(0, kPrefix.size());
        auto stream = std::make_unique<rt::TMemoryStream>();
        if (!QPXBase64Encoder::TBase64Encoder::DecodeText(rt::WideToAnsi(text), *stream) ||
            stream->Size() < 1)
            return E_FAIL;
        stream->Seek(int64_t(0), rt::soBeginning);
        rt::ComPtr<IStream> adapter(new rt::TStreamAdapter(stream.release(), rt::soOwned));
        result = rt::Variant(static_cast<IUnknown*>(adapter.Get()));
        return S_OK;
    }
    case Action::Unknown:
        break;
    }
    SendTraceMessage(0, L"Unknown action name: " + name);
    return E_FAIL;
}

// ---- TOperatorsActions -------------------------------------------------------------------------

namespace {

bool And(toolbarlib::IPropertyList* list)
{
    const LONG count = Count(list);
    for (LONG i = 0; i < count; ++i) {
        rt::Variant value;
        if (!ValueAt(list, i, value))
            return false;
        bool flag = false;
        if (!TryBoolean(value, flag)) {
            SendTraceMessage(0, L"And action require Boolean values.");
            return false;
        }
        if (!flag)
            return false;
    }
    return true;
}

bool Or(toolbarlib::IPropertyList* list)
{
    const LONG count = Count(list);
    for (LONG i = 0; i < count; ++i) {
        rt::Variant value;
        if (!ValueAt(list, i, value))
            continue;
        bool flag = false;
        if (!TryBoolean(value, flag)) {
            SendTraceMessage(0, L"Or action require Boolean values.");
            return false;
        }
        if (flag)
            return true;
    }
    return false;
}

bool Not(toolbarlib::IPropertyList* list)
{
    if (Count(list) != 1) {
        SendTraceMessage(1, L"Not actions need only one parameter.");
        return false;
    }
    rt::Variant value;
    bool flag = false;
    if (!ValueAt(list, 0, value))
        return false;
    if (!TryBoolean(value, flag)) {
        SendTraceMessage(0, L"Not action require Boolean value.");
        return false;
    }
    return !flag;
}

bool Equal(toolbarlib::IPropertyList* list)
{
    const LONG count = Count(list);
    if (count < 2) {
        SendTraceMessage(1, L"Equal action need at least two parameters.");
        return false;
    }
    bool result = true;
    rt::Variant previous;
    for (LONG i = 0; i < count; ++i) {
        rt::Variant value;
        if (!result || !ValueAt(list, i, value))
            return false;
        try {
            if (i > 0)
                result = value == previous;
            previous = rt::Variant(value.AsInteger());
        } catch (...) {
            SendTraceMessage(0, L"Equal action require Integer values.");
            result = false;
        }
    }
    return result;
}

// GreaterThan, LessThan, Max and Min: exactly two values.
rt::Variant Pair(toolbarlib::IPropertyList* list, const std::wstring& action,
                 const std::function<rt::Variant(const rt::Variant&, const rt::Variant&)>& body)
{
    if (Count(list) != 2) {
        SendTraceMessage(0, action + L" action need two parameters.");
        return rt::Variant(false);
    }
    rt::Variant first, second;
    if (!ValueAt(list, 0, first) || !ValueAt(list, 1, second))
        return rt::Variant(false);
    try {
        return body(first, second);
    } catch (...) {
        SendTraceMessage(0, action + L" action require Integer values.");
        return rt::Variant(false);
    }
}

enum class TOperatorsAction { And, Or, Not, Equal, GreaterThan, LessThan, Max, Min, Unknown };

const TActionTable<TOperatorsAction> kOperatorsActions = {
    {L"And", TOperatorsAction::And},
    {L"Or", TOperatorsAction::Or},
    {L"Not", TOperatorsAction::Not},
    {L"Equal", TOperatorsAction::Equal},
    {L"GreaterThan", TOperatorsAction::GreaterThan},
    {L"LessThan", TOperatorsAction::LessThan},
    {L"Max", TOperatorsAction::Max},
    {L"Min", TOperatorsAction::Min},
};

} // namespace

HRESULT TOperatorsActions::DoGetActionNames(std::wstring& names)
{
    kOperatorsActions.AppendNames(names);
    return S_OK;
}

HRESULT TOperatorsActions::DoExecuteAction(const std::wstring& name,
                                           toolbarlib::IPropertyList* parameters,
                                           rt::Variant& result)
{
    result.Clear();
    using Action = TOperatorsAction;
    switch (kOperatorsActions.Find(name, Action::Unknown)) {
    case Action::And:
        result = rt::Variant(And(parameters));
        break;
    case Action::Or:
        result = rt::Variant(Or(parameters));
        break;
    case Action::Not:
        result = rt::Variant(Not(parameters));
        break;
    case Action::Equal:
        result = rt::Variant(Equal(parameters));
        break;
    case Action::GreaterThan:
        result = Pair(parameters, L"GreaterThan", [](const rt::Variant& a, const rt::Variant& b) {
            return rt::Variant(a > b);
        });
        break;
    case Action::LessThan:
        result = Pair(parameters, L"LessThan", [](const rt::Variant& a, const rt::Variant& b) {
            return rt::Variant(a < b);
        });
        break;
    case Action::Max:
        result = Pair(parameters, L"Max", [](const rt::Variant& a, const rt::Variant& b) {
            return rt::Variant(std::max(a.AsInteger(), b.AsInteger()));
        });
        break;
    case Action::Min:
        result = Pair(parameters, L"Min", [](const rt::Variant& a, const rt::Variant& b) {
            return rt::Variant(std::min(a.AsInteger(), b.AsInteger()));
        });
        break;
    case Action::Unknown:
        SendTraceMessage(0, L"Unknown operator action name: " + name);
        return E_FAIL;
    }
    return S_OK;
}

// ---- TGenericActions ---------------------------------------------------------------------------

namespace {

// A recursive lock that knows its owner, so that a release from another thread can be refused.
class TOwnedLock {
public:
    void Enter()
    {
        const std::thread::id self = std::this_thread::get_id();
        std::unique_lock<std::mutex> guard(mutex_);
        released_.wait(guard, [&] { return count_ == 0 || owner_ == self; });
        owner_ = self;
        ++count_;
    }
    // False when this thread does not hold the lock.
    bool Leave()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (count_ == 0 || owner_ != std::this_thread::get_id())
            return false;
        if (--count_ == 0) {
            owner_ = {};
            released_.notify_all();
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    std::thread::id owner_;
    int count_ = 0;
};

TOwnedLock& ProcessLock()
{
    static TOwnedLock lock;
    return lock;
}

enum class TGenericAction { Lock, Unlock, IsCOMObjectRegistered, Unknown };

const TActionTable<TGenericAction> kGenericActions = {
    {L"Lock", TGenericAction::Lock},
    {L"Unlock", TGenericAction::Unlock},
    {L"IsCOMObjectRegistered", TGenericAction::IsCOMObjectRegistered},
};

} // namespace

HRESULT TGenericActions::DoGetActionNames(std::wstring& names)
{
    kGenericActions.AppendNames(names);
    return S_OK;
}

HRESULT TGenericActions::DoExecuteAction(const std::wstring& name,
                                         toolbarlib::IPropertyList* parameters, rt::Variant& result)
{
    result.Clear();
    using Action = TGenericAction;
    switch (kGenericActions.Find(name, Action::Unknown)) {
    case Action::Lock: {
        ProcessLock().Enter();
        return S_OK;
    }
    case Action::Unlock: {
        if (!ProcessLock().Leave())
            SendTraceMessage(0, L"Unlock: the lock is not held by this thread.");
        return S_OK;
    }
    case Action::IsCOMObjectRegistered: {
        std::wstring classID;
        if (!ReadText(parameters, L"ClassID", classID))
            classID.clear();
        // A malformed class id raises the conversion error to the action manager.
        result = rt::Variant(
            !classID.empty() &&
            ComServerFileExists(rt::GUIDToString(rt::StringToGUID(rt::WideToAnsi(classID))), 3));
        return S_OK;
    }
    case Action::Unknown:
        break;
    }
    SendTraceMessage(0, L"Unknown generic action name: " + name);
    return E_FAIL;
}

// ---- TMSXMLActions -----------------------------------------------------------------------------

namespace {

rt::TSeam<TMSXMLProbe> probeOverride;

bool CanCreateDocument(int kind)
{
    const TMSXMLProbe probe = probeOverride.Get();
    return probe ? probe(kind) : toolbarlib::TryCreateMSXMLDocument(kind);
}

// The class index of the Version parameter; -1 (traced when it is a text) when unknown.
int VersionKind(toolbarlib::IPropertyList* parameters)
{
    static const wchar_t* const kVersions[] = {L"MSXML10", L"MSXML20", L"MSXML26", L"MSXML30",
                                               L"MSXML40"};
    std::wstring version;
    if (!ReadText(parameters, L"Version", version) || version.empty())
        return -1;
    for (int kind = 0; kind < 5; ++kind)
        if (rt::WideSameText(version, kVersions[kind]))
            return kind;
    SendTraceMessage(1, L"MSXML Version \"" + version + L"\" is unknown.");
    return -1;
}

enum class TMSXMLAction { IsMSXMLVersionPlus, IsMSXMLVersion, Unknown };

const TActionTable<TMSXMLAction> kMSXMLActions = {
    {L"IsMSXMLVersionPlus", TMSXMLAction::IsMSXMLVersionPlus},
    {L"IsMSXMLVersion", TMSXMLAction::IsMSXMLVersion},
};

} // namespace

TMSXMLProbe SetMSXMLProbeOverride(TMSXMLProbe probe)
{
    return probeOverride.Set(std::move(probe));
}

HRESULT TMSXMLActions::DoGetActionNames(std::wstring& names)
{
    kMSXMLActions.AppendNames(names);
    return S_OK;
}

HRESULT TMSXMLActions::DoExecuteAction(const std::wstring& name,
                                       toolbarlib::IPropertyList* parameters, rt::Variant& result)
{
    result.Clear();
    const TMSXMLAction action = kMSXMLActions.Find(name, TMSXMLAction::Unknown);
    const bool plus = action == TMSXMLAction::IsMSXMLVersionPlus;
    if (action == TMSXMLAction::Unknown) {
        SendTraceMessage(0, L"Unknown Application action name: " + name);
        return E_FAIL;
    }
    const int kind = VersionKind(parameters);
    bool available = false;
    if (kind >= 0) {
        if (probeOverride.Get()) {
            for (int k = kind; k <= (plus ? 4 : kind) && !available; ++k)
                available = CanCreateDocument(k);
        } else {
            available = plus ? toolbarlib::IsMSXMLAvailable(kind)
                             : toolbarlib::TryCreateMSXMLDocument(kind);
        }
    }
    result = rt::Variant(available);
    return S_OK;
}

// ---- TStringActions ----------------------------------------------------------------------------

namespace {

// One generator for the process, seeded once from the system's random source.
std::wstring RandomText(int length, const std::wstring& chars)
{
    static std::mutex mutex;
    static std::mt19937 generator{std::random_device{}()};
    std::lock_guard<std::mutex> guard(mutex);
    std::uniform_int_distribution<size_t> position(0, chars.size() - 1);
    std::wstring text;
    text.reserve(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        text += chars[position(generator)];
    return text;
}

void ReplaceAll(std::wstring& text, const std::wstring& find, const std::wstring& replacement)
{
    size_t at = 0;
    while ((at = text.find(find, at)) != std::wstring::npos) {
        text.replace(at, find.size(), replacement);
        at += replacement.size();
    }
}

enum class TStringAction { GenerateRandomString, StringReplace, Unknown };

const TActionTable<TStringAction> kStringActions = {
    {L"GenerateRandomString", TStringAction::GenerateRandomString},
    {L"StringReplace", TStringAction::StringReplace},
};

} // namespace

HRESULT TStringActions::DoGetActionNames(std::wstring& names)
{
    kStringActions.AppendNames(names);
    return S_OK;
}

HRESULT TStringActions::DoExecuteAction(const std::wstring& name,
                                        toolbarlib::IPropertyList* parameters, rt::Variant& result)
{
    result.Clear();
    using Action = TStringAction;
    switch (kStringActions.Find(name, Action::Unknown)) {
    case Action::GenerateRandomString: {
        LONG length = 0;
        if (Count(parameters) == 0 ||
            parameters->GetInteger(ParameterName(L"Length").Get(), &length) != S_OK || length <= 0) {
            result = rt::Variant(L"");
            return E_FAIL;
        }
        std::wstring chars;
        if (!ReadText(parameters, L"Chars", chars) || chars.empty())
            chars = L"abcdefghijklmnopqrstuvwxyz";
        result = rt::Variant(RandomText(length, chars));
        return S_OK;
    }
    case Action::StringReplace: {
        result = rt::Variant(L"");
        std::wstring source, resultValue;
        ReadText(parameters, L"SourceString", source);
        ReadText(parameters, L"ResultValue", resultValue);
        const LONG count = Count(parameters);
        if (source.empty() || count <= 1) {
            SendTraceMessage(0, source.empty()
                                    ? L"SourceString parameter is empty in ReplaceString action."
                                    : L"No replacement parameter for ReplaceString action.");
            return E_FAIL;
        }
        std::wstring text = source;
        for (LONG i = 0; i < count; ++i) {
            const std::wstring find = NameAt(parameters, i);
            if (find.empty() || rt::WideSameText(find, L"SourceString") ||
                rt::WideSameText(find, L"ResultValue"))
                continue;
            rt::Variant value;
            if (ValueAt(parameters, i, value))
                ReplaceAll(text, find, rt::VarToWideStr(value));
        }
        result = rt::Variant(text);
        if (!resultValue.empty())
            SetValueText(resultValue, text, false, 1);
        return S_OK;
    }
    case Action::Unknown:
        break;
    }
    SendTraceMessage(0, L"Unknown string action name: " + name);
    return E_FAIL;
}

} // namespace toolbarengine
