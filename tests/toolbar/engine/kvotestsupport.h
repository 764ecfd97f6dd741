// What the tests of the action road share: a scripted action provider, a live-content engine
// that serves the files of a folder, a small component engine that forwards to a real engine
// action manager, value manager and parameter evaluator, and definitions loaded from XML text.
#pragma once

#include "runtime/text/sysutils.h"
#include "tests/toolbar/engine/valuetestsupport.h"
#include "toolbar/engine/configloader.h"
#include "toolbar/engine/definitions/definitionobjects.h"
#include "toolbar/engine/actionbase/engineinterfaces.h"
#include "toolbar/engine/actionroad/kvoactionmanager.h"
#include "toolbar/engine/actionroad/parameterevaluator.h"
#include "toolbar/lib/properties/propertyconvert.h"

#include <shlwapi.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A date from its invariant text ("yyyy-mm-dd[ hh:nn:ss]").
inline rt::Variant TestDate(const char* text)
{
    rt::TDateTime value = 0;
    EXPECT_TRUE(toolbarlib::TryStrToDateTimeInvariant(text, value)) << text;
    return rt::VarFromDateTime(value);
}

using TActionParams = std::vector<std::pair<std::wstring, rt::Variant>>;

// Runs a provider's action with a new property list of the parameters (in their order).
inline HRESULT RunProviderAction(toolbarengine::IActions* actions, const wchar_t* name,
                                 const TActionParams& parameters, rt::Variant& result)
{
    const auto list = toolbarlib::NewPropertyList();
    for (const auto& [n, value] : parameters)
        toolbarengine::AddProperty(list.Get(), n, value);
    VARIANT raw;
    VariantInit(&raw);
    const HRESULT answer =
        actions->ExecuteAction(rt::TBStr(std::wstring_view(name)).Get(), list.Get(), &raw);
    result = rt::Variant::Attach(raw);
    return answer;
}

// Answers the actions a test scripts (an answer and a result each) and records every call as
// "name(p1=v1,p2=v2)" with the parameters in the list's order; "name" alone for a nil list and
// "name()" for an empty one.
class TScriptedActions final : public rt::TInterfacedObject<toolbarengine::IActions, IAgileObject> {
public:
    struct TScript {
        HRESULT answer = S_OK;
        rt::Variant result;
    };

    // Keeps the registration in the manager up to date as names are scripted.
    void RegisterWith(toolbarengine::IKVOActionManager* manager)
    {
        manager_ = manager;
        EXPECT_EQ(manager_->RegisterActions(this), S_OK);
    }
    TScriptedActions& Answer(const std::wstring& name, const rt::Variant& result,
                             HRESULT answer = S_OK)
    {
        const bool added = scripts_.find(Key(name)) == scripts_.end();
        TScript& script = scripts_[Key(name)];
        script.result = result;
        script.answer = answer;
        if (added && manager_ != nullptr) {
            manager_->UnregisterActions(this);
            EXPECT_EQ(manager_->RegisterActions(this), S_OK);
        }
        return *this;
    }

    HRESULT STDMETHODCALLTYPE GetActionNames(BSTR* names) override
    {
        rt::TBStr text;
        text.Attach(*names);
        std::vector<std::wstring> list;
        for (const auto& [key, script] : scripts_)
            list.push_back(spelled_.at(key));
        *names = rt::TBStr(toolbarengine::AppendToCommaText(text.ToWString(), list)).Detach();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ExecuteAction(BSTR name, toolbarlib::IPropertyList* parameters,
                                            VARIANT* result) override
    {
        VariantInit(result);
        const std::wstring called(name ? name : L"", SysStringLen(name));
        calls.push_back(rt::WideToAnsi(called) + Describe(parameters));
        const auto found = scripts_.find(Key(called));
        if (found == scripts_.end())
            return E_FAIL;
        *result = found->second.result.ToRaw();
        return found->second.answer;
    }
    HRESULT STDMETHODCALLTYPE SupportsAsynchronous(BSTR) override
    {
        return asynchronous ? S_OK : S_FALSE;
    }

    // "(a=1,b=x)" with each value's text, "" for nil.
    static std::string Describe(toolbarlib::IPropertyList* parameters)
    {
        if (parameters == nullptr)
            return "";
        std::string text = "(";
        LONG count = 0;
        parameters->GetCount(&count);
        for (LONG i = 0; i < count; ++i) {
            rt::TBStr name;
            parameters->GetName(i, name.Out());
            VARIANT raw;
            VariantInit(&raw);
            parameters->GetValueAt(i, &raw);
            const rt::Variant value = rt::Variant::Attach(raw);
            text += (i > 0 ? "," : "") + name.ToString() + "=" + Text(value);
        }
        return text + ")";
    }
    // The value's text with its type: "7:Integer", "x:OleStr".
    static std::string Text(const rt::Variant& value)
    {
        std::string text;
        try {
            text = rt::VarToStr(value, rt::TFormatSettings());
        } catch (...) {
            text = "?";
        }
        return text + ":" + rt::VarTypeAsText(rt::VarType(value));
    }

    std::vector<std::string> calls;
    bool asynchronous = false;

private:
    std::string Key(const std::wstring& name)
    {
        std::string key = rt::WideToAnsi(name);
        for (char& c : key)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        spelled_.emplace(key, name);
        return key;
    }

    std::map<std::string, TScript> scripts_;
    std::map<std::string, std::wstring> spelled_;
    toolbarengine::IKVOActionManager* manager_ = nullptr;
};

// A live-content engine whose repository is a folder: OpenFile serves its files.
class TFolderLiveContentEngine final : public rt::TInterfacedObject<ILiveContentEngine> {
public:
    explicit TFolderLiveContentEngine(std::string folder) : folder_(std::move(folder)) {}

    HRESULT STDMETHODCALLTYPE OpenFile(LPCWSTR fileName, IStream** stream) override
    {
        *stream = nullptr;
        opened.push_back(rt::WideToAnsi(fileName ? fileName : L""));
        if (const auto stand = given.find(opened.back()); stand != given.end()) {
            *stream = rt::ComPtr<IStream>(stand->second).Detach();
            return S_OK;
        }
        return SHCreateStreamOnFileEx(
            (rt::AnsiToWide(folder_) + L"\\" + (fileName ? fileName : L"")).c_str(),
            STGM_READ | STGM_SHARE_DENY_WRITE, FILE_ATTRIBUTE_NORMAL, FALSE, nullptr, stream);
    }
    HRESULT STDMETHODCALLTYPE Initialize(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LONG,
                                         LPCWSTR) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Uninitialize() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CheckIntegrity() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StartUpdate() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReloadCurrentVersion() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteRepository() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddListener(IFileRepositoryUpdateListener*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RemoveListener(IFileRepositoryUpdateListener*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetRepository(IFileRepository**) override { return E_NOTIMPL; }

    std::vector<std::string> opened;
    // Streams handed out for these names in place of the folder's files.
    std::map<std::string, rt::ComPtr<IStream>> given;

private:
    std::string folder_;
};

// The engine as the action road sees it: IComponentEngine forwarding to a real engine action
// manager (initialised with this engine as evaluator), a real value manager registered as
// provider, and a real evaluator over both. Finalize breaks the reference cycles.
class TFakeComponentEngine final
    : public rt::TInterfacedObject<IComponentEngine, toolbarengine::IKVOActionRunner,
                                   toolbarengine::IParameterEvaluator> {
public:
    TFakeComponentEngine()
    {
        values_ = rt::MakeComObject<toolbarengine::TValueManager>("", "", "");
        actions_ = rt::MakeComObject<toolbarengine::TKVOActionManager>();
        evaluator_ =
            rt::MakeComObject<toolbarengine::TParameterEvaluator>(values_.Get(), actions_.Get());
        EXPECT_EQ(actions_->Initialize(this), S_OK);
        EXPECT_EQ(actions_->RegisterActions(values_.Get()), S_OK);
    }

    // IComponentEngine
    HRESULT STDMETHODCALLTYPE GetControls(IUnknown** controls) override
    {
        *controls = toolbarControls.Get();
        if (*controls == nullptr)
            return S_FALSE;
        (*controls)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPreferencesControls(IUnknown** controls) override
    {
        *controls = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE RegisterActions(IUnknown* provider) override
    {
        rt::ComPtr<toolbarengine::IActions> actions;
        if (!rt::Supports(provider, actions))
            return E_FAIL;
        BSTR names = nullptr;
        actions->GetActionNames(&names);
        registrations.push_back(rt::WideToAnsi(names ? names : L""));
        SysFreeString(names);
        return actions_->RegisterActions(actions.Get());
    }
    HRESULT STDMETHODCALLTYPE UnregisterActions(IUnknown* provider) override
    {
        rt::ComPtr<toolbarengine::IActions> actions;
        return rt::Supports(provider, actions) ? actions_->UnregisterActions(actions.Get())
                                               : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ExecuteAction(BSTR name, toolbarcom::IPropertyList* parameters,
                                            VARIANT* result) override
    {
        VariantInit(result);
        rt::Variant value;
        const HRESULT answer =
            actions_->ExecuteAction(std::wstring(name ? name : L"", SysStringLen(name)),
                                    toolbarengine::FromComPropertyList(parameters).Get(), value);
        *result = value.Detach();
        engineCalls.push_back(
            rt::WideToAnsi(name ? name : L"") +
            TScriptedActions::Describe(toolbarengine::FromComPropertyList(parameters).Get()));
        return answer;
    }
    HRESULT STDMETHODCALLTYPE Initialize(BSTR, BSTR, ILiveContentEngine*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Finalize() override
    {
        const HRESULT result = actions_->Finalize();
        evaluator_->Finalize();
        return result;
    }
    HRESULT STDMETHODCALLTYPE CreatePropertyList(toolbarcom::IPropertyList** list) override
    {
        *list = toolbarengine::ToComPropertyList(toolbarlib::NewPropertyList().Get()).Detach();
        return S_OK;
    }

    // IKVOActionRunner, IParameterEvaluator
    HRESULT RunActionDefinition(toolbarengine::IKVOActionDefinition* action,
                                rt::Variant& result) override
    {
        return actions_->ExecuteActionDefinition(action, result);
    }
    HRESULT EvaluateParam(toolbarengine::IKVOParamDefinition* param, rt::Variant& value) override
    {
        return evaluator_->EvaluateParam(param, value);
    }

    toolbarengine::TKVOActionManager* Actions() const { return actions_.Get(); }
    toolbarengine::TValueManager* Values() const { return values_.Get(); }
    toolbarengine::TParameterEvaluator* Evaluator() const { return evaluator_.Get(); }

    // What GetControls hands out (none when nil); the test finalizes the controls.
    rt::ComPtr<IUnknown> toolbarControls;
    // The actions run through ExecuteAction, as TScriptedActions records them.
    std::vector<std::string> engineCalls;
    // The names of each provider registered through RegisterActions, in order.
    std::vector<std::string> registrations;

private:
    rt::ComPtr<toolbarengine::TValueManager> values_;
    rt::ComPtr<toolbarengine::TKVOActionManager> actions_;
    rt::ComPtr<toolbarengine::TParameterEvaluator> evaluator_;
};

// A branding package and value store of the test's own, a fake engine with a scripted provider,
// and definitions from XML text.
class KVOTest : public ValueTest {
protected:
    void SetUp() override
    {
        ValueTest::SetUp();
        engine_ = rt::MakeComObject<TFakeComponentEngine>();
        script_ = rt::MakeComObject<TScriptedActions>();
        script_->RegisterWith(engine_->Actions());
    }
    void TearDown() override
    {
        if (engine_)
            engine_->Finalize();
        engine_.Reset();
        script_.Reset();
        ValueTest::TearDown();
    }

    // The CONFIG document of the text (loaded from a file in the test's folder).
    rt::ComPtr<toolbarengine::IKVOConfigDefinition> LoadConfig(const std::string& xml)
    {
        const std::string path = folder_ + "\\definition.xml";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << xml;
        rt::ComPtr<toolbarengine::IKVOConfigDefinition> definition;
        const auto context = rt::MakeComObject<toolbarengine::TKVODefinitionConfigContext>();
        EXPECT_EQ(
            toolbarengine::LoadConfigDefinition(rt::AnsiToWide(path), context.Get(), definition),
            S_OK)
            << xml;
        return definition;
    }
    // The first ACTION of an EVENT holding the text.
    rt::ComPtr<toolbarengine::IKVOActionDefinition> LoadAction(const std::string& actionXml)
    {
        const auto config = LoadConfig("<CONFIG><CONTROL TYPE=\"Button\" ID=\"b\"><EVENT "
                                       "TYPE=\"OnClick\">" +
                                       actionXml + "</EVENT></CONTROL></CONFIG>");
        if (!config)
            return nullptr;
        return config->GetControls()->GetItem(0)->GetEvents()->GetItem(0)->GetActions()->GetItem(0);
    }
    static rt::ComPtr<toolbarengine::IKVOParamDefinition> Param(const std::wstring& value,
                                                                const std::wstring& dataType = L"",
                                                                const std::wstring& name = L"P")
    {
        const auto param = rt::MakeComObject<toolbarengine::TKVOParamDefinition>();
        param->SetName(name);
        param->SetValue(value);
        param->SetDataType(dataType);
        return param;
    }
    void SetValue(const std::wstring& name, const rt::Variant& value)
    {
        ASSERT_EQ(engine_->Values()->SetValue(name, value, 0, false), S_OK);
    }

    rt::ComPtr<TFakeComponentEngine> engine_;
    rt::ComPtr<TScriptedActions> script_;
};
