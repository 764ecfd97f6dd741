// Reading MSXML DOM nodes the way pictures and skins do: element and attribute names compared
// ignoring case (by walking the attributes), values turned into 8-bit text in the system code
// page, and typed readers that fall back to a default for a missing or unreadable value.
#pragma once

#include "forms/drawing/graphics.h"
#include "runtime/com/com.h"

#include <msxml2.h>

#include <functional>
#include <string>
#include <string_view>

using TXMLNode = rt::ComPtr<IXMLDOMNode>;

// The node's name in the system code page ("#text", "#comment" for those nodes).
std::string XMLNodeName(IXMLDOMNode* node);
// Calls visit for each child node in document order.
void ForEachXMLChild(IXMLDOMNode* node, const std::function<void(IXMLDOMNode* child)>& visit);
// The first child element whose name matches ignoring case; none when absent.
TXMLNode FindXMLChild(IXMLDOMNode* node, std::string_view name);
// Each attribute as name and value, in document order.
void ForEachXMLAttribute(
    IXMLDOMNode* element,
    const std::function<void(const std::string& name, const std::string& value)>& visit);

bool HasXMLAttribute(std::string_view name, IXMLDOMNode* element);
// The first attribute of the name; False when the element has none.
bool FindXMLAttribute(std::string_view name, IXMLDOMNode* element, std::string& value);
std::string GetXMLAttributeString(std::string_view name, IXMLDOMNode* element,
                                  const std::string& defaultValue);
// The runtime's integer conversion (decimal, or hexadecimal after "$").
int GetXMLAttributeInteger(std::string_view name, IXMLDOMNode* element, int defaultValue);
bool GetXMLAttributeBoolean(std::string_view name, IXMLDOMNode* element, bool defaultValue);
// With the user's decimal separator.
double GetXMLAttributeFloat(std::string_view name, IXMLDOMNode* element, double defaultValue);
// ParseColorText of the value; with solid, the nearest colour the screen shows (clNone kept).
forms::TColor GetXMLAttributeColor(std::string_view name, IXMLDOMNode* element,
                                   forms::TColor defaultValue, bool solid);
