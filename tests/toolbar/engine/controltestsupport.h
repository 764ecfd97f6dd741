// What the control objects' tests share: runtime controls from a CONFIG text over the fake
// engine, control objects made and placed the way the toolbar form does it (by TYPE from the
// control type table or by a given factory, parent window, left edge, InitializeControl, and
// FinalizeControl at the end), and one borderless form per test group that holds every window
// control of the group.
#pragma once

#include "forms/drawing/bitmap.h"
#include "forms/framework/forms.h"
#include "tests/toolbar/engine/kvotestsupport.h"
#include "toolbar/engine/componentengine.h"
#include "toolbar/engine/controls/controlobjects.h"
#include "toolbar/engine/runtimecontrols/kvocontrols.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A runtime control whose events fail (the engine's own runtime control runs an event's actions
// whatever they answer): everything else goes to the control it wraps.
class TFailingEventsControl final
    : public rt::TInterfacedObject<
          rt::ComChain<toolbarengine::IKVOControlInternal, toolbarengine::IKVOControl>,
          toolbarlib::IResourceDefinition> {
public:
    explicit TFailingEventsControl(toolbarengine::TKVOControl* inner) : inner_(inner) {}

    HRESULT FireEvent(const std::wstring& eventType, toolbarlib::IPropertyList*) override
    {
        fired.push_back(rt::WideToAnsi(eventType));
        return E_FAIL;
    }
    std::vector<std::string> fired;

#define FORWARD(Result, Name, Params, Args)                                                        \
    Result Name Params override                                                                    \
    {                                                                                              \
        return inner_->Name Args;                                                                  \
    }
    FORWARD(HRESULT, GetControlType, (std::wstring & type), (type))
    FORWARD(HRESULT, ExecuteAction,
            (const std::wstring& name, toolbarlib::IPropertyList* parameters, rt::Variant& result),
            (name, parameters, result))
    FORWARD(HRESULT, GetParam, (const std::wstring& name, rt::Variant& value), (name, value))
    FORWARD(HRESULT, GetStreamFileName,
            (const std::wstring& stream, const std::wstring& extension, std::wstring& file),
            (stream, extension, file))
    FORWARD(HRESULT, GetStream, (const std::wstring& name, rt::ComPtr<IUnknown>& stream),
            (name, stream))
    FORWARD(HRESULT, RegisterControlActions, (toolbarengine::IActions * actions), (actions))
    FORWARD(HRESULT, UnregisterControlActions, (), ())
    FORWARD(HRESULT, Finalize, (), ())
    FORWARD(HRESULT, SetControlValue, (const rt::Variant& value), (value))
    FORWARD(HRESULT, GetChildCount, (int& count), (count))
    FORWARD(HRESULT, GetChild, (int index, rt::ComPtr<toolbarengine::IKVOControl>& child),
            (index, child))
    FORWARD(HRESULT, SetControlWidth, (const rt::Variant& value), (value))
    FORWARD(HRESULT, SetValue,
            (const std::wstring& name, const rt::Variant& value, bool persist, int level),
            (name, value, persist, level))
    FORWARD(HRESULT, GetValue, (const std::wstring& name, rt::Variant& value), (name, value))
    FORWARD(HRESULT, GetParamListCount, (const std::wstring& name, int& count), (name, count))
    FORWARD(HRESULT, GetParamListItem, (const std::wstring& name, int index, std::wstring& item),
            (name, index, item))
    FORWARD(HRESULT, GetParamBoolean, (const std::wstring& name, bool& value), (name, value))
    FORWARD(HRESULT, GetParamInteger, (const std::wstring& name, int32_t& value), (name, value))
    FORWARD(HRESULT, GetParamString, (const std::wstring& name, std::wstring& value), (name, value))
    FORWARD(HRESULT, GetParamFloat, (const std::wstring& name, double& value), (name, value))
    FORWARD(HRESULT, GetParamDateTime, (const std::wstring& name, double& value), (name, value))
    FORWARD(HRESULT, CreatePropertyList, (rt::ComPtr<toolbarlib::IPropertyList> & list), (list))
    FORWARD(HRESULT, SetControlValueByName, (const rt::Variant& name, const rt::Variant& value),
            (name, value))
    FORWARD(HRESULT, IsValueManaged, (const std::wstring& name, rt::Variant& value), (name, value))
    FORWARD(bool, GetParamBooleanDef, (const std::wstring& name, bool value), (name, value))
    FORWARD(int32_t, GetParamIntegerDef, (const std::wstring& name, int32_t value), (name, value))
    FORWARD(std::wstring, GetParamStringDef, (const std::wstring& name, const std::wstring& value),
            (name, value))
    FORWARD(double, GetParamFloatDef, (const std::wstring& name, double value), (name, value))
    FORWARD(double, GetParamDateTimeDef, (const std::wstring& name, double value), (name, value))
    FORWARD(HRESULT STDMETHODCALLTYPE, GetStream, (LPCWSTR name, IUnknown** stream), (name, stream))
    FORWARD(HRESULT STDMETHODCALLTYPE, GetParamInteger, (LPCWSTR name, LONG* value), (name, value))
#undef FORWARD

private:
    rt::ComPtr<toolbarengine::TKVOControl> inner_;
};

class ControlObjectTest : public KVOTest {
protected:
    using TFactory = std::function<rt::ComPtr<IUnknown>(ILiveContentEngine*,
                                                        toolbarengine::IKVOControlInternal*)>;

    static void SetUpTestSuite()
    {
        form_ = new forms::TForm(nullptr);
        form_->SetBorderStyle(forms::bsNone);
        form_->SetColor(forms::clBtnFace);
        form_->SetBounds(40, 40, 700, 60);
        form_->Show();
    }
    static void TearDownTestSuite()
    {
        delete form_;
        form_ = nullptr;
    }

    void SetUp() override
    {
        KVOTest::SetUp();
        live_ = rt::MakeComObject<TFolderLiveContentEngine>(folder_);
        left_ = 0;
    }
    void TearDown() override
    {
        for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
            if (rt::ComPtr<toolbarengine::IBaseControlObject> object;
                rt::Supports(it->Get(), object))
                object->FinalizeControl();
        }
        objects_.clear();
        for (const auto& control : controls_)
            control->Finalize();
        controls_.clear();
        failingControls_.clear();
        config_.Reset();
        live_.Reset();
        KVOTest::TearDown();
    }

    // The runtime controls of the CONFIG text, in order.
    void LoadControls(const std::string& xml)
    {
        config_ = LoadConfig(xml);
        ASSERT_TRUE(config_);
        const auto list = config_->GetControls();
        for (int i = 0; i < list->GetCount(); ++i) {
            auto control = toolbarengine::CreateKVOControl(list->GetItem(i).Get(), engine_.Get(),
                                                           live_.Get(), engine_.Get());
            ASSERT_TRUE(control);
            controls_.push_back(control);
        }
    }
    toolbarengine::IKVOControlInternal* Control(size_t index)
    {
        if (const auto found = failingControls_.find(index); found != failingControls_.end())
            return found->second.Get();
        return static_cast<toolbarengine::IKVOControlInternal*>(controls_.at(index).Get());
    }
    // From now on the index's control object gets a runtime control whose events fail.
    TFailingEventsControl* FailEvents(size_t index)
    {
        auto& failing = failingControls_[index];
        failing = rt::MakeComObject<TFailingEventsControl>(controls_.at(index).Get());
        return failing.Get();
    }

    // Creates the control object of the index's runtime control (by its TYPE from the table
    // when no factory is given) and places a visual one at the running left edge of the form.
    // Nil (and a failed expectation) when the kind has no factory; exceptions propagate.
    rt::ComPtr<IUnknown> Create(size_t index, TFactory factory = nullptr)
    {
        if (!factory) {
            std::wstring type;
            Control(index)->GetControlType(type);
            const toolbarengine::TControlPluginInfo* row = toolbarengine::FindControlPlugin(type);
            EXPECT_TRUE(row != nullptr && row->Create) << rt::WideToAnsi(type);
            if (row == nullptr || !row->Create)
                return {};
            factory = row->Create;
        }
        rt::ComPtr<IUnknown> object = factory(live_.Get(), Control(index));
        if (!object)
            return {};
        objects_.push_back(object);
        if (rt::ComPtr<toolbarengine::IBaseVisualControlObject> visual;
            rt::Supports(object.Get(), visual)) {
            visual->SetParentWindow(form_->Handle());
            visual->SetLeft(left_);
            left_ += visual->GetWidth();
        }
        return object;
    }
    // InitializeControl of every object made, in creation order.
    void InitializeAll()
    {
        for (const auto& object : objects_) {
            if (rt::ComPtr<toolbarengine::IBaseControlObject> base;
                rt::Supports(object.Get(), base)) {
                EXPECT_EQ(base->InitializeControl(), S_OK);
            }
        }
    }

    // An engine action's answer and result.
    HRESULT Run(const std::wstring& name, rt::Variant& result,
                toolbarlib::IPropertyList* parameters = nullptr)
    {
        return engine_->Actions()->ExecuteAction(name, parameters, result);
    }
    rt::Variant Run(const std::wstring& name, toolbarlib::IPropertyList* parameters = nullptr)
    {
        rt::Variant result;
        EXPECT_EQ(Run(name, result, parameters), S_OK) << rt::WideToAnsi(name);
        return result;
    }
    // A named value's text ("<none>" when absent).
    std::string Value(const std::wstring& name)
    {
        rt::Variant value;
        if (engine_->Values()->GetValue(name, value) != S_OK || rt::VarIsEmpty(value))
            return "<none>";
        return rt::VarToStr(value);
    }
    static rt::ComPtr<toolbarlib::ITypedPropertyList>
    Parameters(const std::vector<std::pair<std::wstring, rt::Variant>>& values)
    {
        return ActionParameters(values);
    }
    static void PumpForms(DWORD milliseconds = 50) { PumpFor(milliseconds); }
    // A bitmap file of one colour in the test's folder, for the definitions' STREAMs.
    void WriteSolidBitmap(const std::string& name, forms::TColor color, int size = 4)
    {
        forms::TBitmap bitmap(size, size, forms::pf24bit);
        bitmap.Canvas().Brush().SetColor(color);
        bitmap.Canvas().FillRect(forms::Rect(0, 0, size, size));
        bitmap.SaveToFile(folder_ + "\\" + name);
    }

    static inline forms::TForm* form_ = nullptr;
    rt::ComPtr<TFolderLiveContentEngine> live_;
    rt::ComPtr<toolbarengine::IKVOConfigDefinition> config_;
    std::vector<rt::ComPtr<toolbarengine::TKVOControl>> controls_;
    std::vector<rt::ComPtr<IUnknown>> objects_;
    std::map<size_t, rt::ComPtr<TFailingEventsControl>> failingControls_;
    int left_ = 0;
};
