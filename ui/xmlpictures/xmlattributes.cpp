#include "ui/xmlpictures/xmlattributes.h"

#include "foundation/core/stringtools.h"
#include "runtime/text/sysutils.h"
#include "ui/bitmaps/colorlibrary.h"

std::string XMLNodeName(IXMLDOMNode* node)
{
    rt::TBStr name;
    if (FAILED(node->get_nodeName(name.Out())))
        return {};
    return name.ToString();
}

namespace {

// Walks the children by their sibling links: the platform's node lists answer an index by
// walking from the first child, which makes a walk by index quadratic. Stops when visit answers
// False.
void WalkXMLChildren(IXMLDOMNode* node, const std::function<bool(IXMLDOMNode* child)>& visit)
{
    TXMLNode child;
    if (!node || FAILED(node->get_firstChild(child.GetAddressOf())))
        return;
    while (child) {
        if (!visit(child.Get()))
            return;
        TXMLNode next;
        if (FAILED(child->get_nextSibling(next.GetAddressOf())))
            return;
        child = std::move(next);
    }
}

} // namespace

void ForEachXMLChild(IXMLDOMNode* node, const std::function<void(IXMLDOMNode* child)>& visit)
{
    WalkXMLChildren(node, [&visit](IXMLDOMNode* child) {
        visit(child);
        return true;
    });
}

TXMLNode FindXMLChild(IXMLDOMNode* node, std::string_view name)
{
    TXMLNode found;
    WalkXMLChildren(node, [&](IXMLDOMNode* child) {
        DOMNodeType type = NODE_INVALID;
        if (SUCCEEDED(child->get_nodeType(&type)) && type == NODE_ELEMENT &&
            rt::SameText(XMLNodeName(child), name))
            found = TXMLNode(child);
        return !found;
    });
    return found;
}

void ForEachXMLAttribute(
    IXMLDOMNode* element,
    const std::function<void(const std::string& name, const std::string& value)>& visit)
{
    rt::ComPtr<IXMLDOMNamedNodeMap> attributes;
    if (FAILED(element->get_attributes(attributes.GetAddressOf())) || !attributes)
        return;
    long count = 0;
    attributes->get_length(&count);
    for (long i = 0; i < count; ++i) {
        TXMLNode attribute;
        if (FAILED(attributes->get_item(i, attribute.GetAddressOf())) || !attribute)
            continue;
        rt::TBStr value;
        attribute->get_text(value.Out());
        visit(XMLNodeName(attribute.Get()), value.ToString());
    }
}

bool FindXMLAttribute(std::string_view name, IXMLDOMNode* element, std::string& value)
{
    rt::ComPtr<IXMLDOMNamedNodeMap> attributes;
    if (!element || FAILED(element->get_attributes(attributes.GetAddressOf())) || !attributes)
        return false;
    long count = 0;
    attributes->get_length(&count);
    for (long i = 0; i < count; ++i) {
        TXMLNode attribute;
        if (FAILED(attributes->get_item(i, attribute.GetAddressOf())) || !attribute ||
            !rt::SameText(XMLNodeName(attribute.Get()), name))
            continue;
        rt::TBStr text;
        attribute->get_text(text.Out());
        value = text.ToString();
        return true;
    }
    return false;
}

bool HasXMLAttribute(std::string_view name, IXMLDOMNode* element)
{
    std::string value;
    return FindXMLAttribute(name, element, value);
}

std::string GetXMLAttributeString(std::string_view name, IXMLDOMNode* element,
                                  const std::string& defaultValue)
{
    std::string value;
    return FindXMLAttribute(name, element, value) ? value : defaultValue;
}

int GetXMLAttributeInteger(std::string_view name, IXMLDOMNode* element, int defaultValue)
{
    std::string text;
    int32_t value = 0;
    return FindXMLAttribute(name, element, text) && rt::TryStrToInt(text, value) ? value
                                                                                 : defaultValue;
}

bool GetXMLAttributeBoolean(std::string_view name, IXMLDOMNode* element, bool defaultValue)
{
    std::string text;
    return FindXMLAttribute(name, element, text) ? StrToBoolDef(text, defaultValue) : defaultValue;
}

double GetXMLAttributeFloat(std::string_view name, IXMLDOMNode* element, double defaultValue)
{
    std::string text;
    double value = 0;
    return FindXMLAttribute(name, element, text) && rt::TryStrToFloat(text, value) ? value
                                                                                   : defaultValue;
}

forms::TColor GetXMLAttributeColor(std::string_view name, IXMLDOMNode* element,
                                   forms::TColor defaultValue, bool solid)
{
    std::string text;
    forms::TColor color =
        FindXMLAttribute(name, element, text) ? ParseColorText(text) : defaultValue;
    if (solid && color != forms::clNone)
        color = GetNearestSolidColor(color);
    return color;
}
