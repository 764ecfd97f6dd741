#include "toolbar/engine/runtimecontrols/kvocontrols.h"

#include "foundation/core/stringtools.h"
#include "foundation/files/filetools.h"
#include "runtime/core/exceptionparts.h"
#include "runtime/core/exceptions.h"
#include "runtime/core/handles.h"
#include "runtime/core/scopeexit.h"
#include "runtime/lists/stringlist.h"
#include "runtime/text/sysutils.h"
#include "toolbar/engine/actionbase/baseactions.h"
#include "toolbar/lib/properties/propertyconvert.h"
#include "toolbar/lib/branding/tracesink.h"
#include "toolbar/lib/utilities.h"

#include <utility>

using toolbarlib::PROPERTY_E_WRONGTYPE;
using toolbarlib::SendTraceMessage;

namespace toolbarengine {

namespace {

// The typed getters read numbers the same way whatever the user's locale.
std::wstring InvariantText(const rt::Variant& value)
{
    return rt::AnsiToWide(rt::VarToStr(value, rt::TFormatSettings()));
}

// An extension from a definition must not lead the file out of the temporary folder.
bool IsSafeExtension(const std::wstring& extension)
{
    return extension.find_first_of(L"\\/:") == std::wstring::npos &&
           extension.find(L"..") == std::wstring::npos;
}

// The value of a variant parameter as text for a value name.
std::wstring VariantText(const rt::Variant& value)
{
    return rt::VarToWideStr(value);
}

} // namespace

// ---- TKVOControls ------------------------------------------------------------------------------

HRESULT TKVOControls::GetCount(int& count)
{
    count = static_cast<int>(items_.size());
    return S_OK;
}

HRESULT TKVOControls::GetItem(int index, rt::ComPtr<IKVOControl>& control)
{
    control.Reset();
    if (index < 0 || static_cast<size_t>(index) >= items_.size())
        return E_INVALIDARG;
    control = items_[static_cast<size_t>(index)];
    return S_OK;
}

HRESULT TKVOControls::Add(IKVOControl* control)
{
    try {
        items_.emplace_back(control);
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY; // only the list's growth can fail, for want of memory
    }
}

HRESULT TKVOControls::FinalizeAll()
{
    HRESULT result = S_OK;
    for (const rt::ComPtr<IKVOControl>& control : items_)
        if (control)
            result |= control->Finalize();
    return result;
}

// ---- TStreamTempFiles --------------------------------------------------------------------------

std::wstring TStreamTempFiles::WriteStream(const std::wstring& streamName,
                                           const std::wstring& extension, IStream* stream)
{
    std::wstring fileName;
    try {
        // The system makes (and keeps) "kvo<n>.tmp"; the name used has the extension in place of
        // ".tmp", so the reserved name keeps the next call from choosing the same one. That name
        // is made new as well, or the next numbered one: it counts as free only when made.
        wchar_t folder[MAX_PATH + 1] = {};
        wchar_t name[MAX_PATH + 1] = {};
        const DWORD length = GetTempPathW(MAX_PATH, folder);
        if (length == 0 || length >= MAX_PATH || GetTempFileNameW(folder, L"kvotf", 0, name) == 0)
            rt::RaiseLastOSError("Creating the temporary file");
        fileName = name;
        if (fileName.size() >= 4 && rt::WideSameText(fileName.substr(fileName.size() - 4), L".tmp"))
            fileName.erase(fileName.size() - 4);
        fileName += extension.empty() ? std::wstring(L".tmp") : extension;
        if (stream == nullptr)
            throw rt::Exception("No stream");
        rt::TKernelHandle file;
        if (rt::WideSameText(fileName, name)) {
            file.Reset(CreateFileW(fileName.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        } else {
            const std::wstring made =
                MakeNumberedName(fileName, [&](const std::wstring& candidate) -> DWORD {
                    file.Reset(CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr,
                                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
                    return file ? 0 : GetLastError();
                });
            if (!made.empty())
                fileName = made;
        }
        if (!file)
            rt::RaiseLastOSError("Creating the temporary file");
        LARGE_INTEGER start{};
        HRESULT sought = stream->Seek(start, STREAM_SEEK_SET, nullptr);
        if (FAILED(sought))
            throw rt::Exception("The stream cannot be positioned (" + std::to_string(sought) + ")");
        char buffer[65536];
        for (;;) {
            ULONG read = 0;
            const HRESULT answer = stream->Read(buffer, sizeof buffer, &read);
            if (FAILED(answer))
                throw rt::Exception("The stream cannot be read (" + std::to_string(answer) + ")");
            if (read == 0)
                break;
            DWORD written = 0;
            if (!WriteFile(file.Get(), buffer, read, &written, nullptr) || written != read)
                rt::RaiseLastOSError("Writing the temporary file");
            if (answer == S_FALSE)
                break;
        }
        return fileName;
    } catch (...) {
        SendTraceMessage(1, L"Error generating temp files for container. File:" + fileName +
                                L" StreamName:" + streamName + L". Error: " +
                                rt::AnsiToWide(rt::CurrentExceptionMessage()));
        return {};
    }
}

// ---- TKVOControlActionsWrapper -----------------------------------------------------------------

TKVOControlActionsWrapper::TKVOControlActionsWrapper(IActions* actions, std::wstring fullId)
    : actions_(actions), prefix_(std::move(fullId) + L".")
{
}

HRESULT STDMETHODCALLTYPE TKVOControlActionsWrapper::GetActionNames(BSTR* names)
{
    if (names == nullptr)
        return E_POINTER;
    try {
        rt::TBStr own;
        if (!actions_ || FAILED(actions_->GetActionNames(own.Out())))
            return E_FAIL;
        std::vector<std::wstring> prefixed;
        for (const std::wstring& name : SplitActionNames(own.ToWString()))
            prefixed.push_back(prefix_ + name);
        ReplaceBStr(names, AppendToCommaText(BStrText(*names), prefixed));
        return S_OK;
    } catch (...) {
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT STDMETHODCALLTYPE TKVOControlActionsWrapper::ExecuteAction(
    BSTR name, toolbarlib::IPropertyList* parameters, VARIANT* result)
{
    if (result != nullptr)
        VariantClear(result);
    try {
        const std::wstring text = BStrText(name);
        if (text.size() < prefix_.size() ||
            !rt::WideSameText(text.substr(0, prefix_.size()), prefix_)) {
            SendTraceMessage(0, L"Invalid action name. Action name should be prefixed with "
                                L"control id.");
            return E_FAIL;
        }
        if (!actions_)
            return E_FAIL;
        return actions_->ExecuteAction(rt::TBStr(text.substr(prefix_.size())).Get(), parameters,
                                       result);
    } catch (...) {
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT STDMETHODCALLTYPE TKVOControlActionsWrapper::SupportsAsynchronous(BSTR)
{
    return S_FALSE;
}

// ---- TKVOControl: construction -----------------------------------------------------------------

TKVOControl::TKVOControl(IKVOControlDefinition* definition, IComponentEngine* engine,
                         ILiveContentEngine* liveContentEngine, IParameterEvaluator* evaluator,
                         IKVOControl* parent)
    : definition_(definition), engine_(engine), evaluator_(evaluator),
      liveContentEngine_(liveContentEngine), parent_(parent),
      children_(rt::MakeComObject<TKVOControls>())
{
    std::wstring parentId;
    rt::ComPtr<IKVOControlPath> path;
    if (parent != nullptr && rt::Supports(parent, path))
        path->GetFullId(parentId);
    const std::wstring id = definition_ ? definition_->GetId() : std::wstring();
    fullId_ = parent != nullptr ? parentId + L"." + id : id;
    // The children made so far must not keep a half-built control.
    auto finalizeChildren = rt::ScopeExit([this] { children_->FinalizeAll(); });
    const rt::ComPtr<IKVOControlsDefinitions> nested =
        definition_ ? definition_->GetControls() : nullptr;
    const int count = nested ? nested->GetCount() : 0;
    for (int index = 0; index < count; ++index) {
        const rt::ComPtr<IKVOControlDefinition> child = nested->GetItem(index);
        if (!child)
            continue;
        const auto control =
            rt::MakeComObject<TKVOControl>(child.Get(), engine, liveContentEngine, evaluator, this);
        if (FAILED(children_->Add(control.Get()))) {
            control->Finalize();
            throw rt::EOutOfMemory("Out of memory");
        }
    }
    finalizeChildren.Release();
    if (engine_)
        engine_->RegisterActions(static_cast<IActions*>(this));
}

TKVOControl::~TKVOControl() = default;

rt::ComPtr<TKVOControl> CreateKVOControl(IKVOControlDefinition* definition,
                                         IComponentEngine* engine,
                                         ILiveContentEngine* liveContentEngine,
                                         IParameterEvaluator* evaluator)
{
    try {
        return rt::MakeComObject<TKVOControl>(definition, engine, liveContentEngine, evaluator,
                                              nullptr);
    } catch (...) {
        // Why, for whoever reports the failure (the engine's start-up, after its own line).
        SetActionFailureText(rt::AnsiToWide(rt::DescribeCurrentException()));
        return nullptr;
    }
}

rt::ComPtr<IKVOActionRunner> TKVOControl::Runner()
{
    rt::ComPtr<IKVOActionRunner> runner;
    if (engine_)
        rt::Supports(engine_.Get(), runner);
    return runner;
}

// ---- TKVOControl: IActions ---------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE TKVOControl::GetActionNames(BSTR* names)
{
    if (names == nullptr)
        return E_POINTER;
    try {
        if (!actionNames_) {
            std::vector<std::wstring> list;
            const rt::ComPtr<IKVOEventsDefinitions> events =
                definition_ ? definition_->GetEvents() : nullptr;
            const int count = events ? events->GetCount() : 0;
            for (int index = 0; index < count; ++index) {
                const rt::ComPtr<IKVOEventDefinition> event = events->GetItem(index);
                const rt::ComPtr<IKVOParamsDefinitions> params =
                    event ? event->GetParams() : nullptr;
                if (event && (!params || params->GetCount() == 0))
                    list.push_back(fullId_ + L"." + event->GetType());
            }
            actionNames_ = AppendToCommaText(std::wstring(), list);
        }
        ReplaceBStr(names, *actionNames_);
        return S_OK;
    } catch (...) {
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT STDMETHODCALLTYPE TKVOControl::ExecuteAction(BSTR name, toolbarlib::IPropertyList*,
                                                     VARIANT* result)
{
    if (result != nullptr)
        VariantClear(result);
    try {
        const std::wstring text = BStrText(name);
        const std::wstring type =
            text.size() > fullId_.size() ? text.substr(fullId_.size() + 1) : std::wstring();
        const rt::ComPtr<IKVOEventsDefinitions> events =
            definition_ ? definition_->GetEvents() : nullptr;
        const int count = events ? events->GetCount() : 0;
        for (int index = 0; index < count; ++index) {
            const rt::ComPtr<IKVOEventDefinition> event = events->GetItem(index);
            if (event && SameActionName(event->GetType(), type))
                return RunEventActions(event.Get(), nullptr);
        }
        return S_OK;
    } catch (...) {
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT STDMETHODCALLTYPE TKVOControl::SupportsAsynchronous(BSTR)
{
    return S_FALSE;
}

HRESULT TKVOControl::RunEventActions(IKVOEventDefinition* event, TEventFailure* failure)
{
    const rt::ComPtr<IKVOActionsDefinitions> actions = event->GetActions();
    const int count = actions ? actions->GetCount() : 0;
    if (count == 0)
        return S_OK;
    const rt::ComPtr<IKVOActionRunner> runner = Runner();
    if (!runner) {
        if (failure != nullptr && SUCCEEDED(failure->Result)) {
            failure->Result = E_FAIL;
            failure->Text = L"The control " + fullId_ + L" has no engine to run its actions";
        }
        return E_FAIL;
    }
    HRESULT last = S_OK;
    for (int index = 0; index < count; ++index) {
        const rt::ComPtr<IKVOActionDefinition> action = actions->GetItem(index);
        rt::Variant ignored;
        // A reason an earlier failure left behind must not be taken for this action's.
        TakeActionFailureText();
        last = runner->RunActionDefinition(action.Get(), ignored);
        if (FAILED(last) && failure != nullptr && SUCCEEDED(failure->Result)) {
            failure->Result = last;
            failure->Text = L"Action " + (action ? action->GetCommand() : std::wstring()) +
                            L" failed: " + ActionFailureReason(last);
        }
    }
    return last;
}

// ---- TKVOControl: IKVOControl ------------------------------------------------------------------

HRESULT TKVOControl::GetFullId(std::wstring& id)
{
    try {
        id = fullId_;
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY; // only the copy can fail, for want of memory
    }
}

HRESULT TKVOControl::GetControlType(std::wstring& type)
{
    type = definition_ ? definition_->GetType() : std::wstring();
    return S_OK;
}

bool TKVOControl::EventMatches(IKVOEventDefinition* event, toolbarlib::IPropertyList* values)
{
    const rt::ComPtr<IKVOParamsDefinitions> params = event->GetParams();
    const int count = params ? params->GetCount() : 0;
    if (count == 0)
        return true;
    if (values == nullptr)
        return false;
    for (int index = 0; index < count; ++index) {
        const rt::ComPtr<IKVOParamDefinition> param = params->GetItem(index);
        if (!param)
            return false;
        VARIANT raw;
        VariantInit(&raw);
        if (values->GetValue(rt::TBStr(param->GetName()).Get(), &raw) != S_OK) {
            VariantClear(&raw);
            return false;
        }
        const rt::Variant fired = rt::Variant::Attach(raw);
        bool equal = false;
        try {
            equal = fired == rt::Variant(param->GetValue());
        } catch (...) {
            // A value that does not compare with the text (a number against letters) differs.
            equal = false;
        }
        if (!equal)
            return false;
    }
    return true;
}

HRESULT TKVOControl::FireEvent(const std::wstring& eventType, toolbarlib::IPropertyList* values)
{
    try {
        const rt::ComPtr<IKVOEventsDefinitions> events =
            definition_ ? definition_->GetEvents() : nullptr;
        const int count = events ? events->GetCount() : 0;
        for (int index = 0; index < count; ++index) {
            const rt::ComPtr<IKVOEventDefinition> event = events->GetItem(index);
            if (!event || !SameActionName(event->GetType(), eventType) ||
                !EventMatches(event.Get(), values))
                continue;
            // Every action runs whatever the ones before answered; the first failure is the
            // event's answer, and its reason goes with it to whoever traces the event.
            TEventFailure failure;
            RunEventActions(event.Get(), &failure);
            if (SUCCEEDED(failure.Result))
                return S_OK;
            SetActionFailureText(failure.Text);
            return failure.Result;
        }
        return S_FALSE;
    } catch (...) {
        const HRESULT answer = rt::ResultFromCaughtException(E_FAIL);
        SetActionFailureText(rt::AnsiToWide(rt::DescribeCurrentException()));
        return answer;
    }
}

HRESULT TKVOControl::ExecuteAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                                   rt::Variant& result)
{
    return ExecuteEngineAction(engine_.Get(), name, parameters, result);
}

HRESULT TKVOControl::GetParam(const std::wstring& name, rt::Variant& value)
{
    value.Clear();
    try {
        const rt::ComPtr<IKVOParamsDefinitions> params =
            definition_ ? definition_->GetParams() : nullptr;
        const rt::ComPtr<IKVOParamDefinition> param = params ? params->FindByName(name) : nullptr;
        if (!param)
            return S_FALSE;
        const HRESULT answer = evaluator_ ? evaluator_->EvaluateParam(param.Get(), value) : E_FAIL;
        if (SUCCEEDED(answer))
            return S_OK;
    } catch (...) {
        // An evaluation that raises fails like one that answers a failure, traced below.
    }
    value.Clear();
    SendTraceMessage(0, L"Unable to evaluate control parameters for control: " + fullId_ + L".");
    return S_FALSE;
}

HRESULT TKVOControl::GetStream(const std::wstring& streamName, rt::ComPtr<IUnknown>& stream)
{
    stream.Reset();
    try {
        const rt::ComPtr<IKVOStreamsDefinitions> streams =
            definition_ ? definition_->GetStreams() : nullptr;
        const rt::ComPtr<IKVOStreamDefinition> definition =
            streams ? streams->FindByName(streamName) : nullptr;
        if (!definition)
            return E_FAIL;
        if (const rt::ComPtr<IKVOActionDefinition> action = definition->GetAction()) {
            const rt::ComPtr<IKVOActionRunner> runner = Runner();
            rt::Variant result;
            if (!runner || runner->RunActionDefinition(action.Get(), result) != S_OK ||
                result.VType() != rt::varUnknown || result.AsUnknown() == nullptr)
                return E_FAIL;
            stream = result.AsUnknown();
            return S_OK;
        }
        const std::wstring file = definition->GetResourceFile();
        if (file.empty() || !liveContentEngine_)
            return E_FAIL;
        rt::ComPtr<IStream> opened;
        if (liveContentEngine_->OpenFile(file.c_str(), opened.GetAddressOf()) != S_OK || !opened)
            return E_FAIL;
        stream = opened;
        return S_OK;
    } catch (...) {
        stream.Reset();
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT TKVOControl::GetStreamFileName(const std::wstring& streamName,
                                       const std::wstring& extension, std::wstring& fileName)
{
    fileName.clear();
    try {
        if (!IsSafeExtension(extension)) {
            SendTraceMessage(1, L"Refused extension for a temporary file of control " + fullId_ +
                                    L": " + extension);
            return E_FAIL;
        }
        rt::ComPtr<IUnknown> object;
        rt::ComPtr<IStream> stream;
        if (GetStream(streamName, object) != S_OK || !rt::Supports(object.Get(), stream))
            return E_FAIL;
        fileName = tempFiles_.WriteStream(streamName, extension, stream.Get());
        return S_OK;
    } catch (...) {
        fileName.clear();
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT TKVOControl::RegisterControlActions(IActions* actions)
{
    try {
        const auto wrapper = rt::MakeComObject<TKVOControlActionsWrapper>(actions, fullId_);
        if (engine_)
            engine_->RegisterActions(static_cast<IActions*>(wrapper.Get()));
        wrappers_.emplace_back(wrapper.Get());
        return S_OK;
    } catch (...) {
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT TKVOControl::UnregisterControlActions()
{
    HRESULT result = S_OK;
    for (const rt::ComPtr<IActions>& wrapper : wrappers_)
        if (!engine_ || FAILED(engine_->UnregisterActions(wrapper.Get())))
            result = E_FAIL;
    wrappers_.clear();
    return result;
}

HRESULT TKVOControl::Finalize()
{
    engine_.Reset();
    evaluator_.Reset();
    parent_.Reset();
    return children_->FinalizeAll();
}

HRESULT TKVOControl::RunEngineAction(const wchar_t* action, toolbarlib::IPropertyList* parameters,
                                     rt::Variant& result)
{
    return ExecuteEngineAction(engine_.Get(), action, parameters, result);
}

HRESULT TKVOControl::SetControlValue(const rt::Variant& value)
{
    try {
        rt::Variant ignored;
        return RunEngineAction(
            L"SetValue", SetValueParameters(fullId_ + L".Value", value, false, 0).Get(), ignored);
    } catch (...) {
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT TKVOControl::SetControlWidth(const rt::Variant& value)
{
    try {
        rt::Variant ignored;
        return RunEngineAction(
            L"SetValue", SetValueParameters(fullId_ + L".Width", value, false, 0).Get(), ignored);
    } catch (...) {
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT TKVOControl::GetChildCount(int& count)
{
    return children_->GetCount(count);
}

HRESULT TKVOControl::GetChild(int index, rt::ComPtr<IKVOControl>& child)
{
    return children_->GetItem(index, child);
}

HRESULT TKVOControl::SetValue(const std::wstring& name, const rt::Variant& value, bool persist,
                              int broadcastLevel)
{
    try {
        rt::Variant ignored;
        RunEngineAction(L"SetValue", SetValueParameters(name, value, persist, broadcastLevel).Get(),
                        ignored);
        return S_OK;
    } catch (...) {
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT TKVOControl::ValueNameAction(const wchar_t* action, const std::wstring& name,
                                     rt::Variant& value)
{
    value.Clear();
    try {
        const auto list = toolbarlib::NewPropertyList();
        AddProperty(list.Get(), L"ValueName", rt::Variant(name));
        RunEngineAction(action, list.Get(), value);
        return S_OK;
    } catch (...) {
        value.Clear();
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT TKVOControl::GetValue(const std::wstring& name, rt::Variant& value)
{
    return ValueNameAction(L"GetValue", name, value);
}

HRESULT TKVOControl::IsValueManaged(const std::wstring& name, rt::Variant& value)
{
    return ValueNameAction(L"IsValueManaged", name, value);
}

HRESULT TKVOControl::SetControlValueByName(const rt::Variant& name, const rt::Variant& value)
{
    try {
        return SetValue(fullId_ + L"." + VariantText(name), value, false, 0);
    } catch (...) {
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT TKVOControl::CreatePropertyList(rt::ComPtr<toolbarlib::IPropertyList>& list)
{
    try {
        list = toolbarlib::NewPropertyList();
        return list ? S_OK : E_FAIL;
    } catch (...) {
        list.Reset();
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

std::vector<std::wstring> TKVOControl::ParamList(const rt::Variant& value)
{
    rt::TStringList items;
    toolbarlib::AssignCommaDelimitedText(
        rt::WideToAnsi(toolbarlib::VariantToStringDef(value, std::wstring())), items);
    std::vector<std::wstring> list;
    for (int index = 0; index < items.Count(); ++index)
        list.push_back(rt::AnsiToWide(items.Get(index)));
    return list;
}

HRESULT TKVOControl::GetParamListCount(const std::wstring& name, int& count)
{
    count = 0;
    try {
        rt::Variant value;
        if (GetParam(name, value) != S_OK)
            return E_FAIL;
        count = static_cast<int>(ParamList(value).size());
        return S_OK;
    } catch (...) {
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT TKVOControl::GetParamListItem(const std::wstring& name, int index, std::wstring& item)
{
    item.clear();
    try {
        std::wstring text;
        if (GetParamString(name, text) != S_OK)
            return E_FAIL;
        const std::vector<std::wstring> list = ParamList(rt::Variant(text));
        if (index < 0 || static_cast<size_t>(index) >= list.size())
            return E_FAIL;
        item = list[static_cast<size_t>(index)];
        return S_OK;
    } catch (...) {
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

// ---- typed getters -----------------------------------------------------------------------------

template <typename T, typename Convert>
HRESULT TKVOControl::TypedParam(const std::wstring& name, T& value, const Convert& convert)
{
    value = T();
    rt::Variant param;
    HRESULT answer = GetParam(name, param);
    if (answer != S_OK)
        return answer;
    try {
        answer = convert(param, value);
    } catch (...) {
        answer = PROPERTY_E_WRONGTYPE; // a value its conversion refuses is the type error
    }
    if (answer != S_OK)
        value = T();
    return answer;
}

HRESULT TKVOControl::GetParamBoolean(const std::wstring& name, bool& value)
{
    return TypedParam(name, value, [](const rt::Variant& param, bool& flag) {
        if (param.VType() == rt::varBoolean)
            flag = param.AsBoolean();
        else if (!IsTextVarType(param.VType()) || !TryStrToBool(param.AsString(), flag))
            return PROPERTY_E_WRONGTYPE;
        return S_OK;
    });
}

HRESULT TKVOControl::GetParamInteger(const std::wstring& name, int32_t& value)
{
    return TypedParam(name, value, [](const rt::Variant& param, int32_t& number) {
        const rt::TVarType type = param.VType();
        if (IsIntegerVarType(type) || type == rt::varBoolean) {
            const int64_t wide = param.AsInt64();
            if (wide < INT32_MIN || wide > INT32_MAX)
                return PROPERTY_E_WRONGTYPE;
            number = static_cast<int32_t>(wide);
            return S_OK;
        }
        return IsTextVarType(type) && rt::TryStrToInt(param.AsString(), number)
                   ? S_OK
                   : PROPERTY_E_WRONGTYPE;
    });
}

HRESULT TKVOControl::GetParamString(const std::wstring& name, std::wstring& value)
{
    return TypedParam(name, value, [](const rt::Variant& param, std::wstring& text) {
        if (IsTextVarType(param.VType()))
            text = param.AsWideString();
        else if (rt::VarIsNumeric(param))
            text = InvariantText(param);
        else
            return PROPERTY_E_WRONGTYPE;
        return S_OK;
    });
}

HRESULT TKVOControl::GetParamFloat(const std::wstring& name, double& value)
{
    return TypedParam(name, value, [](const rt::Variant& param, double& number) {
        if (rt::VarIsNumeric(param) || param.VType() == rt::varDate) {
            number = param.AsDouble();
            return S_OK;
        }
        return IsTextVarType(param.VType()) &&
                       toolbarlib::TryStrToFloatInvariant(param.AsString(), number)
                   ? S_OK
                   : PROPERTY_E_WRONGTYPE;
    });
}

HRESULT TKVOControl::GetParamDateTime(const std::wstring& name, double& value)
{
    return TypedParam(name, value, [&](const rt::Variant& param, double& date) {
        if (param.VType() == rt::varDate) {
            date = param.AsDateTime();
            return S_OK;
        }
        if (!IsTextVarType(param.VType()))
            return GetParamFloat(name, date);
        rt::TDateTime read = 0;
        if (!toolbarlib::TryStrToDateTimeInvariant(param.AsString(), read))
            return PROPERTY_E_WRONGTYPE;
        date = read;
        return S_OK;
    });
}

bool TKVOControl::GetParamBooleanDef(const std::wstring& name, bool defaultValue)
{
    bool value = false;
    return GetParamBoolean(name, value) == S_OK ? value : defaultValue;
}

int32_t TKVOControl::GetParamIntegerDef(const std::wstring& name, int32_t defaultValue)
{
    int32_t value = 0;
    return GetParamInteger(name, value) == S_OK ? value : defaultValue;
}

std::wstring TKVOControl::GetParamStringDef(const std::wstring& name,
                                            const std::wstring& defaultValue)
{
    try {
        std::wstring value;
        return GetParamString(name, value) == S_OK ? value : defaultValue;
    } catch (...) {
        return {}; // only a failed copy gets here; a plain-value getter must not raise
    }
}

double TKVOControl::GetParamFloatDef(const std::wstring& name, double defaultValue)
{
    double value = 0;
    return GetParamFloat(name, value) == S_OK ? value : defaultValue;
}

double TKVOControl::GetParamDateTimeDef(const std::wstring& name, double defaultValue)
{
    double value = 0;
    return GetParamDateTime(name, value) == S_OK ? value : defaultValue;
}

// ---- IResourceDefinition -----------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE TKVOControl::GetStream(LPCWSTR name, IUnknown** stream)
{
    if (stream == nullptr)
        return E_POINTER;
    *stream = nullptr;
    try {
        rt::ComPtr<IUnknown> object;
        const HRESULT answer = GetStream(std::wstring(name ? name : L""), object);
        *stream = object.Detach();
        return answer;
    } catch (...) {
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT STDMETHODCALLTYPE TKVOControl::GetParamInteger(LPCWSTR name, LONG* value)
{
    if (value == nullptr)
        return E_POINTER;
    *value = 0;
    try {
        int32_t number = 0;
        const HRESULT answer = GetParamInteger(std::wstring(name ? name : L""), number);
        *value = number;
        return answer;
    } catch (...) {
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

} // namespace toolbarengine
