// Weather documents: what the weather service answers for the user's city, and the small model
// such a document is parsed into. The document's one top element holds simple elements, each
// with a non-empty text; names compare ignoring case and may repeat (lookups take the first):
//
//   <CONTENT>
//     <CITYNAME>..</CITYNAME> <DESC>..</DESC> <PICTO>..</PICTO> <URL>..</URL>
//     <TEMPMAX>..</TEMPMAX> <TEMPMIN>..</TEMPMIN> <UNIT>..</UNIT>
//   </CONTENT>
//
// Used inside the toolbar only: plain C++ interfaces whose methods never raise. The parsed model
// holds texts only, so it may be handed between threads.
#pragma once

#include "runtime/com/com.h"
#include "toolbar/lib/definitioncontext.h"

#include <msxml2.h>

#include <string>

namespace toolbarengine {

// Reads its node; false, with a message in the context, when the node is invalid (the context
// may be nil).
struct IWeatherDefinitionBaseObject : public IUnknown {
    virtual bool Parse(IXMLDOMNode* node, toolbarlib::IDefinitionContext* context) = 0;
};

// The lists; they add no operations of their own.
struct IWeatherDefinitionBaseObjects : public IUnknown {};

// One simple element: its name and its text.
struct IWeatherElementDefinition : public IWeatherDefinitionBaseObject {
    virtual std::wstring GetValue() = 0;
    virtual void SetValue(const std::wstring& value) = 0;
    virtual std::wstring GetName() = 0;
    virtual void SetName(const std::wstring& name) = 0;
};

// The elements in document order. GetElement answers nil outside 0..count-1; FindElement the
// first element whose name equals the given one ignoring case, or nil; Add answers E_POINTER for
// nil.
struct IWeatherElementsDefinitions : public IWeatherDefinitionBaseObjects {
    virtual rt::ComPtr<IWeatherElementDefinition> GetElement(int index) = 0;
    virtual int GetCount() = 0;
    virtual rt::ComPtr<IWeatherElementDefinition> FindElement(const std::wstring& name) = 0;
    virtual HRESULT Add(IWeatherElementDefinition* element) = 0;
    virtual void Clear() = 0;
};

// The "CONTENT" element.
struct IWeatherConfigDefinition : public IWeatherDefinitionBaseObject {
    virtual rt::ComPtr<IWeatherElementsDefinitions> GetElements() = 0;
};

// The parsing context of a weather document: its messages and the element path.
class TWeatherDefinitionConfigContext : public toolbarlib::TContextDefinition {};

rt::ComPtr<IWeatherElementDefinition> NewWeatherElementDefinition();
rt::ComPtr<IWeatherElementsDefinitions> NewWeatherElementsDefinitions();
rt::ComPtr<IWeatherConfigDefinition> NewWeatherConfigDefinition();

// The text of the first element of that name, or empty; false when the definition (nil allowed)
// has no such element.
bool FindWeatherElementText(IWeatherConfigDefinition* definition, const std::wstring& name,
                            std::wstring& text);

// Parses a weather document (8-bit text) into a definition; nil when it gives none. fromFile
// loads it through a temporary file "WeatherXSLTemp....xml" (so the encoding the document
// declares holds), otherwise from the text itself. Unless quiet, every message of the load
// goes to the trace sink at level 1 (an XML declaration is listed as an invalid top element; the
// definition still loads). No exception leaves it.
rt::ComPtr<IWeatherConfigDefinition> LoadWeatherDefinition(const std::string& xml, bool fromFile,
                                                           bool quiet);

} // namespace toolbarengine

RT_DECLARE_UUID(toolbarengine::IWeatherDefinitionBaseObject,
                "4B186AF0-794E-49B8-851B-FD72A604DF8E")
RT_DECLARE_UUID(toolbarengine::IWeatherDefinitionBaseObjects,
                "854B866A-DD7D-42FB-AE7D-2ADDBCBFD945")
RT_DECLARE_UUID(toolbarengine::IWeatherElementDefinition, "0A32492D-B4AE-4ECD-8D19-10A06F7C8F25")
RT_DECLARE_UUID(toolbarengine::IWeatherElementsDefinitions,
                "87625CAF-F4C4-4437-A6A0-FFB552F27C8A")
RT_DECLARE_UUID(toolbarengine::IWeatherConfigDefinition, "1E0A113D-613B-4AC9-AB72-B98DCFDF0099")
RT_DECLARE_UUID(toolbarengine::TWeatherDefinitionConfigContext,
                "D83CD57E-8805-4B1F-9D30-4A58C38CA8DB")
