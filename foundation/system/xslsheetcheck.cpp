#include "foundation/system/xslsheetcheck.h"

#include "runtime/com/com.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

namespace {

using rt::ComPtr;

constexpr std::wstring_view kXsltNamespace = L"http://www.w3.org/1999/XSL/Transform";

// MSXML reads the elements of these as instructions too: its script and extension namespace, and
// the older XSL dialect, which has script of its own.
constexpr std::wstring_view kProcessorNamespaces[] = {L"urn:schemas-microsoft-com:xslt",
                                                      L"http://www.w3.org/TR/WD-xsl"};

// XSLT 1.0's elements but the root's, xsl:include and xsl:import.
constexpr std::wstring_view kElements[] = {L"apply-imports",
                                           L"apply-templates",
                                           L"attribute",
                                           L"attribute-set",
                                           L"call-template",
                                           L"choose",
                                           L"comment",
                                           L"copy",
                                           L"copy-of",
                                           L"decimal-format",
                                           L"element",
                                           L"fallback",
                                           L"for-each",
                                           L"if",
                                           L"key",
                                           L"message",
                                           L"namespace-alias",
                                           L"number",
                                           L"otherwise",
                                           L"output",
                                           L"param",
                                           L"preserve-space",
                                           L"processing-instruction",
                                           L"sort",
                                           L"strip-space",
                                           L"template",
                                           L"text",
                                           L"value-of",
                                           L"variable",
                                           L"when",
                                           L"with-param"};

// XPath 1.0's functions and XSLT 1.0's but document() and unparsed-entity-uri(), which name other
// resources.
constexpr std::wstring_view kFunctions[] = {L"boolean",
                                            L"ceiling",
                                            L"concat",
                                            L"contains",
                                            L"count",
                                            L"current",
                                            L"element-available",
                                            L"false",
                                            L"floor",
                                            L"format-number",
                                            L"function-available",
                                            L"generate-id",
                                            L"id",
                                            L"key",
                                            L"lang",
                                            L"last",
                                            L"local-name",
                                            L"name",
                                            L"namespace-uri",
                                            L"normalize-space",
                                            L"not",
                                            L"number",
                                            L"position",
                                            L"round",
                                            L"starts-with",
                                            L"string",
                                            L"string-length",
                                            L"substring",
                                            L"substring-after",
                                            L"substring-before",
                                            L"sum",
                                            L"system-property",
                                            L"translate",
                                            L"true"};

// The attributes of XSLT's elements that hold an expression or a pattern; any other attribute may
// hold expressions in braces (an attribute value template), and is read as one.
constexpr std::wstring_view kExpressionAttributes[] = {L"select", L"test", L"match", L"use",
                                                       L"count",  L"from", L"value"};

// Attributes of the XSLT namespace that a result element may carry (its extension-element-prefixes
// is refused unless blank).
constexpr std::wstring_view kResultElementAttributes[] = {L"version", L"exclude-result-prefixes",
                                                          L"use-attribute-sets"};

template <size_t N> bool Listed(const std::wstring_view (&list)[N], std::wstring_view name)
{
    return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

bool IsBlankText(std::wstring_view text)
{
    return std::all_of(text.begin(), text.end(), IsBlank);
}

bool IsNameStart(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_' || c >= 0x80;
}

bool IsNameChar(wchar_t c)
{
    return IsNameStart(c) || (c >= L'0' && c <= L'9') || c == L'.' || c == L'-';
}

// The first function an expression calls that is not listed, as written; empty when none. A name
// followed by "(" is a call unless it is a node test or, after an operand, an operator name: the
// rules by which XPath reads its tokens. What does not read as XPath may only be refused more.
std::wstring RefusedFunction(std::wstring_view expression)
{
    const size_t n = expression.size();
    bool afterOperand = false;
    size_t i = 0;
    while (i < n) {
        const wchar_t c = expression[i];
        if (IsBlank(c)) {
            ++i;
        } else if (c == L'"' || c == L'\'') {
            const size_t end = expression.find(c, i + 1);
            i = end == std::wstring_view::npos ? n : end + 1;
            afterOperand = true;
        } else if (c == L'$') {
            for (++i; i < n && (IsNameChar(expression[i]) || expression[i] == L':'); ++i) {
            }
            afterOperand = true;
        } else if (IsNameStart(c)) {
            size_t end = i;
            while (end < n && IsNameChar(expression[end]))
                ++end;
            if (end + 1 < n && expression[end] == L':' && IsNameStart(expression[end + 1])) {
                for (end += 2; end < n && IsNameChar(expression[end]); ++end) {
                }
            }
            const std::wstring_view name = expression.substr(i, end - i);
            i = end;
            size_t next = i;
            while (next < n && IsBlank(expression[next]))
                ++next;
            const bool call = next < n && expression[next] == L'(';
            const bool axis =
                next + 1 < n && expression[next] == L':' && expression[next + 1] == L':';
            if (afterOperand &&
                (name == L"and" || name == L"or" || name == L"div" || name == L"mod")) {
                afterOperand = false;
                continue;
            }
            const bool nodeTest = name == L"node" || name == L"text" || name == L"comment" ||
                                  name == L"processing-instruction";
            if (call && !nodeTest && !Listed(kFunctions, name))
                return std::wstring(name);
            afterOperand = !call && !axis;
        } else if ((c >= L'0' && c <= L'9') || c == L'.') {
            while (i < n &&
                   ((expression[i] >= L'0' && expression[i] <= L'9') || expression[i] == L'.'))
                ++i;
            afterOperand = true;
        } else if (c == L')' || c == L']') {
            ++i;
            afterOperand = true;
        } else if (c == L'*') {
            // After an operand a multiplication, otherwise a name test.
            ++i;
            afterOperand = !afterOperand;
        } else {
            ++i;
            afterOperand = false;
        }
    }
    return {};
}

// The same for the expressions in braces of an attribute value template.
std::wstring RefusedFunctionInTemplate(std::wstring_view value)
{
    const size_t n = value.size();
    for (size_t i = 0; i < n;) {
        if (value[i] != L'{') {
            ++i;
            continue;
        }
        if (i + 1 < n && value[i + 1] == L'{') {
            i += 2;
            continue;
        }
        size_t end = i + 1;
        for (wchar_t quote = 0; end < n; ++end) {
            const wchar_t c = value[end];
            if (quote != 0) {
                if (c == quote)
                    quote = 0;
            } else if (c == L'"' || c == L'\'') {
                quote = c;
            } else if (c == L'}') {
                break;
            }
        }
        std::wstring refused = RefusedFunction(value.substr(i + 1, end - i - 1));
        if (!refused.empty())
            return refused;
        i = end + 1;
    }
    return {};
}

struct TNodeNames {
    std::wstring name; // as written, with its prefix
    std::wstring local;
    std::wstring space;
};

TNodeNames NamesOf(IXMLDOMNode* node)
{
    TNodeNames names;
    rt::TBStr text;
    if (SUCCEEDED(node->get_nodeName(text.Out())))
        names.name = text.ToWString();
    if (SUCCEEDED(node->get_baseName(text.Out())))
        names.local = text.ToWString();
    if (SUCCEEDED(node->get_namespaceURI(text.Out())))
        names.space = text.ToWString();
    return names;
}

std::wstring ValueOf(IXMLDOMNode* attribute)
{
    VARIANT value;
    VariantInit(&value);
    std::wstring text;
    if (SUCCEEDED(attribute->get_nodeValue(&value)) && value.vt == VT_BSTR && value.bstrVal)
        text.assign(value.bstrVal, SysStringLen(value.bstrVal));
    VariantClear(&value);
    return text;
}

std::vector<ComPtr<IXMLDOMNode>> ChildrenOf(IXMLDOMNode* node)
{
    std::vector<ComPtr<IXMLDOMNode>> children;
    ComPtr<IXMLDOMNode> child;
    if (FAILED(node->get_firstChild(child.GetAddressOf())))
        return children;
    while (child) {
        ComPtr<IXMLDOMNode> next;
        if (FAILED(child->get_nextSibling(next.GetAddressOf())))
            next.Reset();
        children.push_back(std::move(child));
        child = std::move(next);
    }
    return children;
}

std::vector<ComPtr<IXMLDOMNode>> AttributesOf(IXMLDOMNode* element)
{
    std::vector<ComPtr<IXMLDOMNode>> list;
    ComPtr<IXMLDOMNamedNodeMap> attributes;
    long count = 0;
    if (FAILED(element->get_attributes(attributes.GetAddressOf())) || !attributes ||
        FAILED(attributes->get_length(&count)))
        return list;
    for (long index = 0; index < count; ++index) {
        ComPtr<IXMLDOMNode> attribute;
        if (SUCCEEDED(attributes->get_item(index, attribute.GetAddressOf())) && attribute)
            list.push_back(std::move(attribute));
    }
    return list;
}

DOMNodeType TypeOf(IXMLDOMNode* node)
{
    DOMNodeType type = NODE_INVALID;
    if (FAILED(node->get_nodeType(&type)))
        return NODE_INVALID;
    return type;
}

std::wstring Refusal(const std::wstring& what)
{
    return L"A style sheet may not use " + what + L".";
}

// Why an element's attributes are refused, or empty.
std::wstring AttributesRefusal(IXMLDOMNode* element, bool xslt)
{
    for (const ComPtr<IXMLDOMNode>& attribute : AttributesOf(element)) {
        const TNodeNames names = NamesOf(attribute.Get());
        if (names.name == L"xmlns" || names.name.rfind(L"xmlns:", 0) == 0)
            continue;
        const std::wstring value = ValueOf(attribute.Get());
        const bool inXslt = names.space == kXsltNamespace;
        if (names.local == L"extension-element-prefixes" && (inXslt || names.space.empty())) {
            if (!IsBlankText(value))
                return Refusal(L"extension elements (" + names.name + L")");
            continue;
        }
        if (inXslt && !xslt && !Listed(kResultElementAttributes, names.local))
            return Refusal(L"the attribute " + names.name);
        const bool expression =
            xslt && names.space.empty() && Listed(kExpressionAttributes, names.local);
        const std::wstring refused =
            expression ? RefusedFunction(value) : RefusedFunctionInTemplate(value);
        if (!refused.empty())
            return Refusal(L"the function " + refused + L"()");
    }
    return {};
}

bool HasXsltVersion(IXMLDOMNode* element)
{
    const auto attributes = AttributesOf(element);
    return std::any_of(attributes.begin(), attributes.end(), [](const ComPtr<IXMLDOMNode>& a) {
        const TNodeNames names = NamesOf(a.Get());
        return names.space == kXsltNamespace && names.local == L"version";
    });
}

} // namespace

std::wstring XslSheetRefusal(IXMLDOMDocument* sheet)
{
    // The document itself holds the root, comments and at most the XML declaration: an
    // xml-stylesheet instruction names another sheet.
    ComPtr<IXMLDOMNode> root;
    for (ComPtr<IXMLDOMNode>& child : ChildrenOf(sheet)) {
        switch (TypeOf(child.Get())) {
        case NODE_ELEMENT:
            root = child;
            break;
        case NODE_COMMENT:
            break;
        case NODE_TEXT:
            if (!IsBlankText(ValueOf(child.Get())))
                return Refusal(L"text outside its root");
            break;
        case NODE_PROCESSING_INSTRUCTION: {
            const std::wstring name = NamesOf(child.Get()).name;
            if (name != L"xml")
                return Refusal(L"the processing instruction " + name);
            break;
        }
        default:
            return Refusal(L"a node other than a comment or the XML declaration beside its root");
        }
    }
    if (!root)
        return L"A style sheet needs a root element.";
    const TNodeNames rootNames = NamesOf(root.Get());
    const bool rootIsXslt = rootNames.space == kXsltNamespace;
    // A result element as the whole sheet carries xsl:version.
    if (rootIsXslt ? rootNames.local != L"stylesheet" && rootNames.local != L"transform"
                   : !HasXsltVersion(root.Get()))
        return Refusal(L"the root element " + rootNames.name);

    struct TItem {
        ComPtr<IXMLDOMNode> node;
        bool topLevel; // a child of xsl:stylesheet
    };
    std::vector<TItem> pending{{root, false}};
    while (!pending.empty()) {
        TItem item = std::move(pending.back());
        pending.pop_back();
        IXMLDOMNode* node = item.node.Get();
        const TNodeNames names = NamesOf(node);
        const bool isRoot = node == root.Get();
        if (names.space == kXsltNamespace) {
            if (!isRoot && !Listed(kElements, names.local))
                return Refusal(L"the element " + names.name);
        } else if (Listed(kProcessorNamespaces, names.space)) {
            return Refusal(L"the element " + names.name);
        } else if (item.topLevel) {
            // Data of the sheet's own to a processor of the standard, code or another resource
            // to the processors that read extension elements there.
            return Refusal(L"the top-level element " + names.name);
        }
        std::wstring refusal = AttributesRefusal(node, names.space == kXsltNamespace);
        if (!refusal.empty())
            return refusal;
        // In reverse, so that the sheet is read in document order: the first thing refused is
        // named.
        const bool childrenTopLevel = isRoot && rootIsXslt;
        std::vector<ComPtr<IXMLDOMNode>> children = ChildrenOf(node);
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            if (TypeOf(child->Get()) == NODE_ELEMENT)
                pending.push_back({std::move(*child), childrenTopLevel});
        }
    }
    return {};
}
