// Runtime controls: for every CONTROL definition the engine makes a TKVOControl, the control
// object's link to the engine. It evaluates the control's parameters, hands out its streams and
// values, turns its parameter-less EVENTs into actions named "<full id>.<TYPE>", fires its
// events, builds the nested controls and registers the control object's own actions under the
// control's full identifier (the parent's full identifier, "." and the ID for a nested one).
//
// Runtime controls live on the engine's thread. Used inside the library only: plain C++
// interfaces that keep their identifiers and operation order; no method lets an exception out.
#pragma once

#include "toolbar/engine/actionbase/engineinterfaces.h"
#include "toolbar/lib/imageloader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace toolbarengine {

struct IKVOControl;

struct IKVOControlPath : public IUnknown {
    virtual HRESULT GetFullId(std::wstring& id) = 0;
};

// An ordered list of runtime controls.
struct IKVOControls : public IUnknown {
    virtual HRESULT GetCount(int& count) = 0;
    // E_INVALIDARG and nil for an index outside the list.
    virtual HRESULT GetItem(int index, rt::ComPtr<IKVOControl>& control) = 0;
    virtual HRESULT Add(IKVOControl* control) = 0;
    // Finalize of every control in order; the bitwise OR of their answers.
    virtual HRESULT FinalizeAll() = 0;
};

// "Parameter" is a PARAM of the control's definition, found by NAME ignoring the case of ASCII
// letters and evaluated by the engine's evaluator.
struct IKVOControl : public IUnknown {
    virtual HRESULT GetControlType(std::wstring& type) = 0;
    // Runs the first EVENT of that TYPE whose PARAMs all match the values (each of its ACTIONs,
    // whatever the ones before answered); S_FALSE when none matched, the first failing action's
    // answer when one failed (with the reason left as the action failure text, actions.h), else
    // S_OK.
    virtual HRESULT FireEvent(const std::wstring& eventType, toolbarlib::IPropertyList* values) = 0;
    virtual HRESULT ExecuteAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                                  rt::Variant& result) = 0;
    // S_FALSE without such a parameter or when it cannot be evaluated (traced); S_OK otherwise,
    // with an Empty value when it does not convert to its DATATYPE.
    virtual HRESULT GetParam(const std::wstring& name, rt::Variant& value) = 0;
    // The stream written to a new file in the user's temporary folder (the file stays there);
    // the extension replaces ".tmp" as given (".tmp" when empty). An extension holding "\",
    // "/", ":" or ".." is refused with E_FAIL. S_OK with an empty name when writing failed.
    virtual HRESULT GetStreamFileName(const std::wstring& streamName, const std::wstring& extension,
                                      std::wstring& fileName) = 0;
    // The STREAM's object: its ACTION's interface result, else its RESOURCEFILE from the
    // live-content repository.
    virtual HRESULT GetStream(const std::wstring& streamName, rt::ComPtr<IUnknown>& stream) = 0;
    virtual HRESULT RegisterControlActions(IActions* actions) = 0;
    virtual HRESULT UnregisterControlActions() = 0;
    // Drops the engine, the evaluator and the parent; finalizes the children.
    virtual HRESULT Finalize() = 0;
    // "SetValue" of "<full id>.Value" / "<full id>.Width".
    virtual HRESULT SetControlValue(const rt::Variant& value) = 0;
    virtual HRESULT GetChildCount(int& count) = 0;
    virtual HRESULT GetChild(int index, rt::ComPtr<IKVOControl>& child) = 0;
    virtual HRESULT SetControlWidth(const rt::Variant& value) = 0;
    // Broadcast level 1 "Current", 2 "All", others none.
    virtual HRESULT SetValue(const std::wstring& name, const rt::Variant& value, bool persist,
                             int broadcastLevel) = 0;
    virtual HRESULT GetValue(const std::wstring& name, rt::Variant& value) = 0;
    // The parameter's text (a wide string, a single or type 15) as a comma-delimited list.
    virtual HRESULT GetParamListCount(const std::wstring& name, int& count) = 0;
    virtual HRESULT GetParamListItem(const std::wstring& name, int index, std::wstring& item) = 0;
    // Typed getters: GetParam's answer when it is not S_OK; PROPERTY_E_WRONGTYPE (output
    // cleared) for a value of another type or a text that does not convert. Texts convert
    // locale-independently.
    virtual HRESULT GetParamBoolean(const std::wstring& name, bool& value) = 0;
    virtual HRESULT GetParamInteger(const std::wstring& name, int32_t& value) = 0;
    virtual HRESULT GetParamString(const std::wstring& name, std::wstring& value) = 0;
    virtual HRESULT GetParamFloat(const std::wstring& name, double& value) = 0;
    virtual HRESULT GetParamDateTime(const std::wstring& name, double& value) = 0;
    virtual HRESULT CreatePropertyList(rt::ComPtr<toolbarlib::IPropertyList>& list) = 0;
    // SetValue of "<full id>.<name>", not persisted, not broadcast.
    virtual HRESULT SetControlValueByName(const rt::Variant& name, const rt::Variant& value) = 0;
    virtual HRESULT IsValueManaged(const std::wstring& name, rt::Variant& value) = 0;
};

// The typed getters with a default for any answer but S_OK.
struct IKVOControlInternal : public IKVOControl {
    virtual bool GetParamBooleanDef(const std::wstring& name, bool defaultValue) = 0;
    virtual int32_t GetParamIntegerDef(const std::wstring& name, int32_t defaultValue) = 0;
    virtual std::wstring GetParamStringDef(const std::wstring& name,
                                           const std::wstring& defaultValue) = 0;
    virtual double GetParamFloatDef(const std::wstring& name, double defaultValue) = 0;
    virtual double GetParamDateTimeDef(const std::wstring& name, double defaultValue) = 0;
};

} // namespace toolbarengine

RT_DECLARE_UUID(toolbarengine::IKVOControlPath, "3FC4293B-C19C-4881-A36B-ED69883B50F6")
RT_DECLARE_UUID(toolbarengine::IKVOControls, "77E79694-1D9A-45E6-9A80-89DEEC7CD8A5")
RT_DECLARE_UUID(toolbarengine::IKVOControl, "A4E744CF-E5BF-4BD8-9AB1-5A1E8EB7E930")
RT_DECLARE_UUID(toolbarengine::IKVOControlInternal, "6CB1AB07-280C-453E-A1E2-4C286262EC51")

namespace toolbarengine {

class TKVOControls final : public rt::TInterfacedObject<IKVOControls> {
public:
    HRESULT GetCount(int& count) override;
    HRESULT GetItem(int index, rt::ComPtr<IKVOControl>& control) override;
    HRESULT Add(IKVOControl* control) override;
    HRESULT FinalizeAll() override;

private:
    std::vector<rt::ComPtr<IKVOControl>> items_;
};

// Writes streams to new files in the user's temporary folder.
class TStreamTempFiles {
public:
    // The file's name, or empty after tracing the failure at level 1.
    std::wstring WriteStream(const std::wstring& streamName, const std::wstring& extension,
                             IStream* stream);
};

// The control object's actions offered under "<full id>.<name>".
class TKVOControlActionsWrapper final : public rt::TInterfacedObject<IActions> {
public:
    TKVOControlActionsWrapper(IActions* actions, std::wstring fullId);

    HRESULT STDMETHODCALLTYPE GetActionNames(BSTR* names) override;
    HRESULT STDMETHODCALLTYPE ExecuteAction(BSTR name, toolbarlib::IPropertyList* parameters,
                                            VARIANT* result) override;
    HRESULT STDMETHODCALLTYPE SupportsAsynchronous(BSTR name) override;

private:
    rt::ComPtr<IActions> actions_;
    std::wstring prefix_;
};

class TKVOControl final
    : public rt::TInterfacedObject<IActions, IKVOControlPath,
                                   rt::ComChain<IKVOControlInternal, IKVOControl>,
                                   toolbarlib::IResourceDefinition> {
public:
    // Builds the nested controls (each registering its actions) and then registers this
    // control's actions with the engine. Raises only when memory runs out.
    TKVOControl(IKVOControlDefinition* definition, IComponentEngine* engine,
                ILiveContentEngine* liveContentEngine, IParameterEvaluator* evaluator,
                IKVOControl* parent);
    ~TKVOControl() override;

    // IActions: the parameter-less EVENTs as actions.
    HRESULT STDMETHODCALLTYPE GetActionNames(BSTR* names) override;
    HRESULT STDMETHODCALLTYPE ExecuteAction(BSTR name, toolbarlib::IPropertyList* parameters,
                                            VARIANT* result) override;
    HRESULT STDMETHODCALLTYPE SupportsAsynchronous(BSTR name) override;

    // IKVOControlPath
    HRESULT GetFullId(std::wstring& id) override;

    // IKVOControl
    HRESULT GetControlType(std::wstring& type) override;
    HRESULT FireEvent(const std::wstring& eventType, toolbarlib::IPropertyList* values) override;
    HRESULT ExecuteAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                          rt::Variant& result) override;
    HRESULT GetParam(const std::wstring& name, rt::Variant& value) override;
    HRESULT GetStreamFileName(const std::wstring& streamName, const std::wstring& extension,
                              std::wstring& fileName) override;
    HRESULT GetStream(const std::wstring& streamName, rt::ComPtr<IUnknown>& stream) override;
    HRESULT RegisterControlActions(IActions* actions) override;
    HRESULT UnregisterControlActions() override;
    HRESULT Finalize() override;
    HRESULT SetControlValue(const rt::Variant& value) override;
    HRESULT GetChildCount(int& count) override;
    HRESULT GetChild(int index, rt::ComPtr<IKVOControl>& child) override;
    HRESULT SetControlWidth(const rt::Variant& value) override;
    HRESULT SetValue(const std::wstring& name, const rt::Variant& value, bool persist,
                     int broadcastLevel) override;
    HRESULT GetValue(const std::wstring& name, rt::Variant& value) override;
    HRESULT GetParamListCount(const std::wstring& name, int& count) override;
    HRESULT GetParamListItem(const std::wstring& name, int index, std::wstring& item) override;
    HRESULT GetParamBoolean(const std::wstring& name, bool& value) override;
    HRESULT GetParamInteger(const std::wstring& name, int32_t& value) override;
    HRESULT GetParamString(const std::wstring& name, std::wstring& value) override;
    HRESULT GetParamFloat(const std::wstring& name, double& value) override;
    HRESULT GetParamDateTime(const std::wstring& name, double& value) override;
    HRESULT CreatePropertyList(rt::ComPtr<toolbarlib::IPropertyList>& list) override;
    HRESULT SetControlValueByName(const rt::Variant& name, const rt::Variant& value) override;
    HRESULT IsValueManaged(const std::wstring& name, rt::Variant& value) override;

    // IKVOControlInternal
    bool GetParamBooleanDef(const std::wstring& name, bool defaultValue) override;
    int32_t GetParamIntegerDef(const std::wstring& name, int32_t defaultValue) override;
    std::wstring GetParamStringDef(const std::wstring& name,
                                   const std::wstring& defaultValue) override;
    double GetParamFloatDef(const std::wstring& name, double defaultValue) override;
    double GetParamDateTimeDef(const std::wstring& name, double defaultValue) override;

    // IResourceDefinition: the streams and integer parameters for the image loader.
    HRESULT STDMETHODCALLTYPE GetStream(LPCWSTR name, IUnknown** stream) override;
    HRESULT STDMETHODCALLTYPE GetParamInteger(LPCWSTR name, LONG* value) override;

private:
    // The engine's action runner; nil after Finalize.
    rt::ComPtr<IKVOActionRunner> Runner();
    // The first failing action of an event: its answer and why it failed.
    struct TEventFailure {
        HRESULT Result = S_OK;
        std::wstring Text;
    };
    // Runs the ACTIONs of the event in order; the last answer, S_OK for none. The first failure
    // is kept in *failure when one is given.
    HRESULT RunEventActions(IKVOEventDefinition* event, TEventFailure* failure);
    // Whether every PARAM of the event has an equal value in values.
    bool EventMatches(IKVOEventDefinition* event, toolbarlib::IPropertyList* values);
    HRESULT RunEngineAction(const wchar_t* action, toolbarlib::IPropertyList* parameters,
                            rt::Variant& result);
    HRESULT ValueNameAction(const wchar_t* action, const std::wstring& name, rt::Variant& value);
    std::vector<std::wstring> ParamList(const rt::Variant& value);
    // A typed getter: GetParam, then convert (S_OK or PROPERTY_E_WRONGTYPE, or the answer of
    // another getter); the output cleared unless S_OK.
    template <typename T, typename Convert>
    HRESULT TypedParam(const std::wstring& name, T& value, const Convert& convert);

    rt::ComPtr<IKVOControlDefinition> definition_;
    rt::ComPtr<IComponentEngine> engine_;
    rt::ComPtr<IParameterEvaluator> evaluator_;
    std::optional<std::wstring> actionNames_;
    rt::ComPtr<ILiveContentEngine> liveContentEngine_;
    rt::ComPtr<IKVOControl> parent_;
    rt::ComPtr<TKVOControls> children_;
    std::vector<rt::ComPtr<IActions>> wrappers_;
    TStreamTempFiles tempFiles_;
    std::wstring fullId_;
};

// The runtime control of a top-level CONTROL (no parent), or nil when it cannot be made (why, as
// the thread's action failure text).
rt::ComPtr<TKVOControl> CreateKVOControl(IKVOControlDefinition* definition,
                                         IComponentEngine* engine,
                                         ILiveContentEngine* liveContentEngine,
                                         IParameterEvaluator* evaluator);

} // namespace toolbarengine
