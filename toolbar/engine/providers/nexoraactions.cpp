#include "toolbar/engine/providers/nexoraactions.h"

#include "config/appcominterfaces.h"
#include "foundation/system/comserver.h"
#include "runtime/core/exceptions.h"
#include "runtime/text/sysutils.h"
#include "toolbar/engine/actionbase/actiontable.h"
#include "toolbar/lib/branding/tracesink.h"

#include <mutex>

using toolbarlib::SendTraceMessage;

namespace toolbarengine {

namespace {

// The category-menu requests of every thread take turns; made on first use.
std::mutex& MenuLock()
{
    static std::mutex lock;
    return lock;
}

rt::TBStr Name(const wchar_t* name)
{
    return rt::TBStr(std::wstring_view(name));
}

// The typed reads with defaults, when the list offers them.
rt::ComPtr<toolbarlib::ITypedPropertyList> Typed(toolbarlib::IPropertyList* list)
{
    rt::ComPtr<toolbarlib::ITypedPropertyList> typed;
    if (list != nullptr)
        list->QueryInterface(__uuidof(toolbarlib::ITypedPropertyList),
                             reinterpret_cast<void**>(typed.GetAddressOf()));
    return typed;
}

std::wstring ReadStringDef(toolbarlib::IPropertyList* list, const wchar_t* name)
{
    const auto typed = Typed(list);
    if (!typed)
        return {};
    BSTR value = typed->GetStringDef(Name(name).Get(), nullptr);
    std::wstring text = value ? std::wstring(value, SysStringLen(value)) : std::wstring();
    SysFreeString(value);
    return text;
}

// A text parameter of the search actions; traced and empty when absent or not a text.
std::wstring ReadSearchText(toolbarlib::IPropertyList* list, const wchar_t* name,
                            const std::wstring& action, const std::wstring& wrongType,
                            const std::wstring& missing)
{
    rt::TBStr value;
    const HRESULT answer =
        list ? list->GetString(Name(name).Get(), value.Out()) : static_cast<HRESULT>(S_FALSE);
    if (answer == S_OK)
        return value.ToWString();
    const std::wstring& message = answer == toolbarlib::PROPERTY_E_WRONGTYPE ? wrongType : missing;
    SendTraceMessage(0,
                     rt::AnsiToWide(rt::Format(rt::WideToAnsi(message), {rt::WideToAnsi(action)})));
    return {};
}

// The class id of a definition; a malformed one raises the conversion error.
GUID ClassIdOf(const std::wstring& classID)
{
    return rt::StringToGUID(rt::WideToAnsi(classID));
}

// The object of the class for interface I: none when no server file of the class is there. A
// failing creation raises.
template <class I> rt::ComPtr<I> CreateOutsideObject(const GUID& id)
{
    rt::ComPtr<I> object;
    if (!ComServerFileExists(rt::GUIDToString(id), 3))
        return object;
    rt::OleCheck(CoCreateInstance(id, nullptr, CLSCTX_SERVER, __uuidof(I),
                                  reinterpret_cast<void**>(object.GetAddressOf())),
                 "Creating " + rt::GUIDToString(id));
    return object;
}

// A search object: none for an empty class id. A malformed class id goes on to the action
// manager; any other error gives no object.
template <class I> rt::ComPtr<I> CreateSearchObject(const std::wstring& classID)
{
    if (classID.empty())
        return nullptr;
    const GUID id = ClassIdOf(classID);
    try {
        return CreateOutsideObject<I>(id);
    } catch (...) {
        // Silently: the action's own failure text says that it found no object.
    }
    return nullptr;
}

HRESULT SearchWithNexora1x(toolbarlib::IPropertyList* parameters)
{
    const std::wstring action = L"SearchWithNexora1x";
    const std::wstring query = ReadSearchText(parameters, L"Query", action,
                                              L"Parameter Query should be a string for %s action.",
                                              L"Parameter Query not specified for %s action.");
    const rt::ComPtr<INexoraSearch1x> search =
        CreateSearchObject<INexoraSearch1x>(ReadStringDef(parameters, L"ClassID"));
    if (search) {
        try {
            search->Command(rt::TBStr(L"SEARCH " + query).Get()); // the answer is not looked at
            return S_OK;
        } catch (...) {
            // An exception during the call is one more failure of the action's own, said below.
        }
    }
    SendTraceMessage(0, L"SearchDesktop 1x action could not be execute, unable to create nexora 1x "
                        L"object");
    return E_FAIL;
}

HRESULT SearchWithNexora2x(toolbarlib::IPropertyList* parameters)
{
    const std::wstring action = L"SearchWithNexora2x";
    const std::wstring query = ReadSearchText(parameters, L"Query", action,
                                              L"Parameter Query should be a string for %s action.",
                                              L"Parameter Query not specified for %s action.");
    const std::wstring category = ReadSearchText(
        parameters, L"Category", action, L"Parameter Category for %s should be a string.",
        L"Parameter Category not specified for %s action.");
    const rt::ComPtr<INexoraSearch2x> search =
        CreateSearchObject<INexoraSearch2x>(ReadStringDef(parameters, L"ClassID"));
    if (search && search->Search(rt::TBStr(category).Get(), rt::TBStr(query).Get()) == S_OK) {
        HWND window = nullptr;
        if (search->GetWindow(&window) == S_OK) {
            if (window != nullptr)
                SetForegroundWindow(window);
            return S_OK;
        }
    }
    SendTraceMessage(0, L"SearchDesktop 2x action could not be execute, unable to create nexora 2x "
                        L"object");
    return E_FAIL;
}

HRESULT GetNexoraCategoryMenu(toolbarlib::IPropertyList* parameters, rt::Variant& result)
{
    const std::wstring classID = ReadStringDef(parameters, L"ClassID");
    const auto typed = Typed(parameters);
    const LONG categoryTypes = typed ? typed->GetIntegerDef(Name(L"CategoryTypes").Get(), 0) : 0;
    if (categoryTypes == 0)
        SendTraceMessage(0, L"CategoryTypes parameter not set for action GetNexoraCategoryMenu");
    try {
        std::lock_guard<std::mutex> guard(MenuLock());
        rt::ComPtr<INexoraKernelMenu> kernel;
        try {
            if (!classID.empty())
                kernel = CreateOutsideObject<INexoraKernelMenu>(ClassIdOf(classID));
        } catch (const std::exception& error) {
            SendTraceMessage(0, L"GetKernelInstance action could not be execute, unable to create "
                                L"nexora kernel object. Error: " +
                                    rt::AnsiToWide(error.what()));
        }
        if (!kernel) {
            SendTraceMessage(0, L"Wrong ClassID for action GetNexoraCategoryMenu.");
            return E_FAIL;
        }
        if (categoryTypes < 0 || categoryTypes > 255)
            throw rt::ERangeError("Range check error");
        rt::TBStr menu;
        rt::OleCheck(kernel->GetCategoryMenu(1, static_cast<BYTE>(categoryTypes), 2, menu.Out()),
                     "GetCategoryMenu");
        result = rt::Variant(menu.ToWString());
        return S_OK;
    } catch (const std::exception& error) {
        SendTraceMessage(0, L"GetNexoraCategoryMenu action could not be execute, unable to create "
                            L"nexora kernel object. Error: " +
                                rt::AnsiToWide(error.what()));
    }
    return E_FAIL;
}

enum class TNexoraAction { SearchWithNexora1x, SearchWithNexora2x, GetNexoraCategoryMenu, Unknown };

const TActionTable<TNexoraAction> kNexoraActions = {
    {L"SearchWithNexora1x", TNexoraAction::SearchWithNexora1x},
    {L"SearchWithNexora2x", TNexoraAction::SearchWithNexora2x},
    {L"GetNexoraCategoryMenu", TNexoraAction::GetNexoraCategoryMenu},
};

} // namespace

HRESULT STDMETHODCALLTYPE TNexoraActions::GetActionNames(BSTR* names)
{
    return ProvideActionNames(names, [](std::wstring& text) {
        kNexoraActions.AppendNames(text);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE TNexoraActions::ExecuteAction(BSTR name,
                                                        toolbarlib::IPropertyList* parameters,
                                                        VARIANT* result)
{
    return ProvideAction(name, result, [&](const std::wstring& text, rt::Variant& value) {
        return Run(text, parameters, value);
    });
}

HRESULT STDMETHODCALLTYPE TNexoraActions::SupportsAsynchronous(BSTR)
{
    return S_OK;
}

HRESULT TNexoraActions::Run(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                            rt::Variant& result)
{
    result.Clear();
    using Action = TNexoraAction;
    switch (kNexoraActions.Find(name, Action::Unknown)) {
    case Action::SearchWithNexora1x:
        return SearchWithNexora1x(parameters);
    case Action::SearchWithNexora2x:
        return SearchWithNexora2x(parameters);
    case Action::GetNexoraCategoryMenu:
        return GetNexoraCategoryMenu(parameters, result);
    case Action::Unknown:
        break;
    }
    SendTraceMessage(0, L"Unknown Nexora action name: " + name);
    return E_FAIL;
}

} // namespace toolbarengine
