// The object model of a loaded toolbar definition (a CONFIG document): one read-only definition
// object per element, one list object per kind of child collection, items in document order.
// Used inside the library only: plain C++ interfaces, their methods never raise.
//
// The conditions and actions lists share one interface identifier, and so do the parameters
// and values lists: never tell them apart by QueryInterface.
#pragma once

#include "runtime/com/com.h"
#include "toolbar/lib/definitioncontext.h"

#include <msxml2.h>

#include <string>

namespace toolbarengine {

struct IKVOParamDefinition;
struct IKVOStreamDefinition;
struct IKVOConditionDefinition;
struct IKVOActionDefinition;
struct IKVOEventDefinition;
struct IKVOGlobalEventDefinition;
struct IKVOControlDefinition;
struct IKVOSystemControlDefinition;
struct IKVOValueDefinition;

// ---- lists -------------------------------------------------------------------------------------

struct IKVODefinitionBaseObjects : public IUnknown {};

// GetItem answers nil for an index outside 0..count-1; FindByName the first item whose name
// equals the given one ignoring the case of ASCII letters, or nil. Add answers E_OUTOFMEMORY
// when the item cannot be kept.
struct IKVOParamsDefinitions : public IKVODefinitionBaseObjects {
    virtual rt::ComPtr<IKVOParamDefinition> GetItem(int index) = 0;
    virtual int GetCount() = 0;
    virtual rt::ComPtr<IKVOParamDefinition> FindByName(const std::wstring& name) = 0;
    virtual HRESULT Add(IKVOParamDefinition* item) = 0;
    virtual void Clear() = 0;
};

struct IKVOStreamsDefinitions : public IKVODefinitionBaseObjects {
    virtual int GetCount() = 0;
    virtual rt::ComPtr<IKVOStreamDefinition> GetItem(int index) = 0;
    virtual rt::ComPtr<IKVOStreamDefinition> FindByName(const std::wstring& name) = 0;
    virtual HRESULT Add(IKVOStreamDefinition* item) = 0;
    virtual void Clear() = 0;
};

// The order of the remaining lists: GetCount, GetItem, Add, Clear.
template <typename Item> struct IKVODefinitionList : public IKVODefinitionBaseObjects {
    virtual int GetCount() = 0;
    virtual rt::ComPtr<Item> GetItem(int index) = 0;
    virtual HRESULT Add(Item* item) = 0;
    virtual void Clear() = 0;
};

struct IKVOConditionsDefinitions : public IKVODefinitionList<IKVOConditionDefinition> {};
struct IKVOActionsDefinitions : public IKVODefinitionList<IKVOActionDefinition> {};
struct IKVOEventsDefinitions : public IKVODefinitionList<IKVOEventDefinition> {};
struct IKVOGlobalEventsDefinitions : public IKVODefinitionList<IKVOGlobalEventDefinition> {};
struct IKVOControlsDefinitions : public IKVODefinitionList<IKVOControlDefinition> {};
struct IKVOSystemControlsDefinitions : public IKVODefinitionList<IKVOSystemControlDefinition> {};

// GetItem, GetCount, Add, Clear.
struct IKVOValuesDefinitions : public IKVODefinitionBaseObjects {
    virtual rt::ComPtr<IKVOValueDefinition> GetItem(int index) = 0;
    virtual int GetCount() = 0;
    virtual HRESULT Add(IKVOValueDefinition* item) = 0;
    virtual void Clear() = 0;
};

// ---- definition objects ------------------------------------------------------------------------

// Reads the element's attributes and children; false, with a message in the context, when the
// element is invalid (the context may be nil).
struct IKVODefinitionBaseObject : public IUnknown {
    virtual bool Load(IXMLDOMNode* element, toolbarlib::IDefinitionContext* context) = 0;
};

struct IKVOParamDefinition : public IKVODefinitionBaseObject {
    virtual std::wstring GetName() = 0;
    virtual std::wstring GetValue() = 0;
    virtual std::wstring GetDataType() = 0;
    // Each answers E_OUTOFMEMORY when the text cannot be kept.
    virtual HRESULT SetName(const std::wstring& name) = 0;
    virtual HRESULT SetValue(const std::wstring& value) = 0;
    virtual HRESULT SetDataType(const std::wstring& dataType) = 0;
};

struct IKVOStreamDefinition : public IKVODefinitionBaseObject {
    // No caller obtains a stream this way (controls ask their runtime control): E_NOTIMPL.
    virtual HRESULT GetStream(rt::ComPtr<IStream>& stream) = 0;
    virtual std::wstring GetName() = 0;
    virtual std::wstring GetResourceName() = 0;
    virtual std::wstring GetResourceFile() = 0;
    // "RC_DATA".
    virtual std::wstring GetResourceType() = 0;
    // Two texts no element of the format fills; empty.
    virtual std::wstring GetReserved1() = 0;
    virtual std::wstring GetReserved2() = 0;
    // The ACTION that produces the stream, or nil.
    virtual rt::ComPtr<IKVOActionDefinition> GetAction() = 0;
};

struct IKVOConditionDefinition : public IKVODefinitionBaseObject {
    virtual std::wstring GetCommand() = 0;
    virtual rt::ComPtr<IKVOParamsDefinitions> GetParams() = 0;
    // True when RESULT reads "False": the condition holds when the action answers False.
    virtual bool GetNegate() = 0;
};

struct IKVOActionDefinition : public IKVODefinitionBaseObject {
    virtual std::wstring GetCommand() = 0;
    virtual rt::ComPtr<IKVOParamsDefinitions> GetParams() = 0;
    virtual rt::ComPtr<IKVOConditionsDefinitions> GetConditions() = 0;
    virtual bool GetAsynchronous() = 0;
    virtual std::wstring GetSetResultValue() = 0;
    virtual bool GetPersistResultValue() = 0;
};

struct IKVOEventDefinition : public IKVODefinitionBaseObject {
    virtual std::wstring GetType() = 0;
    virtual rt::ComPtr<IKVOParamsDefinitions> GetParams() = 0;
    virtual rt::ComPtr<IKVOActionsDefinitions> GetActions() = 0;
};

struct IKVOGlobalEventDefinition : public IKVODefinitionBaseObject {
    virtual std::wstring GetType() = 0;
    virtual rt::ComPtr<IKVOParamsDefinitions> GetParams() = 0;
    virtual rt::ComPtr<IKVOActionsDefinitions> GetActions() = 0;
};

struct IKVOControlDefinition : public IKVODefinitionBaseObject {
    virtual std::wstring GetId() = 0;
    virtual std::wstring GetType() = 0;
    virtual rt::ComPtr<IKVOParamsDefinitions> GetParams() = 0;
    virtual rt::ComPtr<IKVOStreamsDefinitions> GetStreams() = 0;
    // The nested controls.
    virtual rt::ComPtr<IKVOControlsDefinitions> GetControls() = 0;
    virtual rt::ComPtr<IKVOEventsDefinitions> GetEvents() = 0;
};

struct IKVOSystemControlDefinition : public IKVODefinitionBaseObject {
    virtual std::wstring GetId() = 0;
    virtual std::wstring GetType() = 0;
    virtual rt::ComPtr<IKVOParamsDefinitions> GetParams() = 0;
    virtual rt::ComPtr<IKVOEventsDefinitions> GetEvents() = 0;
};

struct IKVOValueDefinition : public IKVODefinitionBaseObject {
    virtual std::wstring GetName() = 0;
    virtual std::wstring GetValue() = 0;
    virtual std::wstring GetDefaultValue() = 0;
    virtual std::wstring GetDataType() = 0;
    // Each answers E_OUTOFMEMORY when the text cannot be kept.
    virtual HRESULT SetName(const std::wstring& name) = 0;
    virtual HRESULT SetValue(const std::wstring& value) = 0;
    virtual HRESULT SetDefaultValue(const std::wstring& value) = 0;
    virtual HRESULT SetDataType(const std::wstring& dataType) = 0;
};

struct IKVOConfigDefinition : public IKVODefinitionBaseObject {
    virtual rt::ComPtr<IKVOControlsDefinitions> GetControls() = 0;
    virtual rt::ComPtr<IKVOSystemControlsDefinitions> GetSystemControls() = 0;
    virtual rt::ComPtr<IKVOGlobalEventsDefinitions> GetGlobalEvents() = 0;
    virtual rt::ComPtr<IKVOValuesDefinitions> GetValues() = 0;
};

// The parsing context of a CONFIG document: the library's definition context under an
// identifier of its own, with no operations of its own.
struct IKVODefinitionConfigContext : public toolbarlib::IDefinitionContext {};

} // namespace toolbarengine

RT_DECLARE_UUID(toolbarengine::IKVODefinitionBaseObjects, "259F8E3D-5DB6-481B-814C-2E2AB45C3660")
RT_DECLARE_UUID(toolbarengine::IKVOParamsDefinitions, "87625CAF-F4C4-4437-A6A0-FFB552F27C8A")
RT_DECLARE_UUID(toolbarengine::IKVOStreamsDefinitions, "39AA4094-D524-419B-B540-7E4942E94DD8")
RT_DECLARE_UUID(toolbarengine::IKVOConditionsDefinitions, "3DF415C9-C3B9-4F6B-952B-A965DADFA51C")
RT_DECLARE_UUID(toolbarengine::IKVOActionsDefinitions, "3DF415C9-C3B9-4F6B-952B-A965DADFA51C")
RT_DECLARE_UUID(toolbarengine::IKVOEventsDefinitions, "595FD343-78E8-49D6-BDBE-8F76FF558AA6")
RT_DECLARE_UUID(toolbarengine::IKVOGlobalEventsDefinitions, "B2318C52-67B0-4B71-B878-B6A2E725FE85")
RT_DECLARE_UUID(toolbarengine::IKVOControlsDefinitions, "52395D37-EE03-43FE-85EC-E13C476D3691")
RT_DECLARE_UUID(toolbarengine::IKVOSystemControlsDefinitions,
                "989CA1FE-F3CA-4EB5-8367-2E3665EE30BC")
RT_DECLARE_UUID(toolbarengine::IKVOValuesDefinitions, "87625CAF-F4C4-4437-A6A0-FFB552F27C8A")
RT_DECLARE_UUID(toolbarengine::IKVODefinitionBaseObject, "5078A40C-9047-4B8E-8AD0-474158C26B7A")
RT_DECLARE_UUID(toolbarengine::IKVOParamDefinition, "15427A97-E9A4-4B8D-A82F-96683C9992DE")
RT_DECLARE_UUID(toolbarengine::IKVOStreamDefinition, "E6E48CC8-26BB-4012-8DD6-4DA4DFBC51C7")
RT_DECLARE_UUID(toolbarengine::IKVOConditionDefinition, "9CEA8601-F51B-45FC-ABEE-97C8D88425DC")
RT_DECLARE_UUID(toolbarengine::IKVOActionDefinition, "4A6B316A-534F-435A-A095-0985C7250426")
RT_DECLARE_UUID(toolbarengine::IKVOEventDefinition, "3AAAB7BF-18BA-4B54-B6E5-8357445F55C7")
RT_DECLARE_UUID(toolbarengine::IKVOGlobalEventDefinition, "C9A9E9FA-4478-4AA6-8340-E5285EDF8AA7")
RT_DECLARE_UUID(toolbarengine::IKVOControlDefinition, "E61CE780-5744-4BDE-A859-1AE6D7B61DEA")
RT_DECLARE_UUID(toolbarengine::IKVOSystemControlDefinition, "EACDCFC2-C6E0-49D7-8AA2-F4DEFC5E45E3")
RT_DECLARE_UUID(toolbarengine::IKVOValueDefinition, "533314AE-0F2C-485A-A916-75B769A02F96")
RT_DECLARE_UUID(toolbarengine::IKVOConfigDefinition, "A38958F3-F793-4DD5-B9F7-DD02AB702195")
RT_DECLARE_UUID(toolbarengine::IKVODefinitionConfigContext, "F09C662C-3212-46C1-919B-A4EF0F1A817A")
