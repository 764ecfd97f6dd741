#include "network/repository/xmldom.h"

#include "foundation/system/xmldocument.h"
#include "runtime/core/exceptions.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <string>

using rt::ComPtr;

namespace {

// The nesting a definition document may have.
constexpr int kMaxDefinitionDepth = 256;

rt::TSeam<int> nestingCheckDepth;

// Whether the parser refuses, by itself, a document nested that many elements deep.
bool ParserRefusesNesting(int depth)
{
    std::wstring text;
    text.reserve(static_cast<size_t>(depth) * 7);
    for (int i = 0; i < depth; ++i)
        text += L"<a>";
    for (int i = 0; i < depth; ++i)
        text += L"</a>";
    return !LoadXmlText(NewXmlDocument().Get(), text);
}

// Whether the parser bounds nesting on its own near the definitions' limit: it refuses a
// document nested twice as deep (once per process; Wine's refuses from 258 levels on).
bool ParserBoundsNesting()
{
    if (const int depth = nestingCheckDepth.Get())
        return ParserRefusesNesting(depth);
    static const bool bounded = ParserRefusesNesting(2 * kMaxDefinitionDepth);
    return bounded;
}

} // namespace

int SetXmlNestingCheckDepthOverride(int depth)
{
    return nestingCheckDepth.Set(depth);
}

ComPtr<IXMLDOMDocument> NewXmlDocument()
{
    ComPtr<IXMLDOMDocument> document;
    const HRESULT hr = CreateXmlDocument(document);
    if (FAILED(hr))
        throw rt::EOleSysError("MSXML is not available", hr);
    return document;
}

ComPtr<IXMLDOMDocument> NewDefinitionXmlDocument()
{
    ComPtr<IXMLDOMDocument> document = NewXmlDocument();
    document->put_preserveWhiteSpace(VARIANT_FALSE);
    VARIANT depth;
    VariantInit(&depth);
    depth.vt = VT_I4;
    depth.lVal = kMaxDefinitionDepth;
    // A parser that does not take the limit (Wine's msxml3 answers E_FAIL) must have one of its
    // own, which then holds in place of ours (Wine's lets 257 levels load); a parser that reads
    // any depth is never handed a document.
    if (!SetXmlDocumentProperty(document.Get(), L"MaxElementDepth", depth) && !ParserBoundsNesting())
        throw rt::Exception("The XML parser cannot limit how deeply a document nests.");
    return document;
}

bool XmlBytesMayDeclareDocumentType(const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    static const char kDeclaration[] = "<!DOCTYPE";
    constexpr size_t kLength = sizeof(kDeclaration) - 1;
    const auto matches = [](wchar_t c, char expected) {
        return c < 128 && std::toupper(static_cast<int>(c)) == expected;
    };
    if (size >= 4) {
        // UTF-32 either way round (two zero bytes side by side in its first character) and
        // EBCDIC ("<?" as 4C 6F).
        if ((bytes[0] == 0 && bytes[1] == 0) || (bytes[1] == 0 && bytes[2] == 0) ||
            (bytes[2] == 0 && bytes[3] == 0) || (bytes[0] == 0x4C && bytes[1] == 0x6F))
            return true;
    }
    bool utf16 = false, bigEndian = false;
    if (size >= 2) {
        if ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] != 0 && bytes[1] == 0))
            utf16 = true;
        else if ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0 && bytes[1] != 0))
            utf16 = bigEndian = true;
    }
    if (!utf16) {
        for (size_t at = 0; at + kLength <= size; ++at) {
            size_t k = 0;
            while (k < kLength && matches(bytes[at + k], kDeclaration[k]))
                ++k;
            if (k == kLength)
                return true;
        }
        return false;
    }
    const size_t characters = size / 2;
    const auto character = [&](size_t i) {
        return static_cast<wchar_t>(bigEndian ? (bytes[2 * i] << 8) | bytes[2 * i + 1]
                                              : bytes[2 * i] | (bytes[2 * i + 1] << 8));
    };
    for (size_t at = 0; at + kLength <= characters; ++at) {
        size_t k = 0;
        while (k < kLength && matches(character(at + k), kDeclaration[k]))
            ++k;
        if (k == kLength)
            return true;
    }
    return false;
}

bool XmlBytesHaveUnicodeEncoding(const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    const auto starts = [&](std::initializer_list<unsigned char> prefix) {
        return size >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes);
    };
    // UTF-32's marks first: little-endian UTF-32's begins as UTF-16's does.
    if (starts({0xFF, 0xFE, 0x00, 0x00}) || starts({0x00, 0x00, 0xFE, 0xFF}))
        return false;
    size_t at = 0;
    bool wide = false, bigEndian = false;
    if (starts({0xEF, 0xBB, 0xBF})) {
        at = 3;
    } else if (starts({0xFF, 0xFE})) {
        at = 2;
        wide = true;
    } else if (starts({0xFE, 0xFF})) {
        at = 2;
        wide = bigEndian = true;
    } else if (size >= 2 && (bytes[0] == 0) != (bytes[1] == 0)) {
        // UTF-16 without a mark, as the parser tells it from "<" and a zero byte.
        wide = true;
        bigEndian = bytes[0] == 0;
    }
    const size_t unit = wide ? 2 : 1;
    // The characters from at on, as far as they are ASCII; 0 past the end or for any other.
    const auto character = [&](size_t index) -> char {
        const size_t offset = at + index * unit;
        if (offset + unit > size)
            return 0;
        const unsigned value =
            !wide ? bytes[offset]
                  : (bigEndian ? (bytes[offset] << 8) | bytes[offset + 1]
                               : bytes[offset] | (bytes[offset + 1] << 8));
        return value > 0 && value < 128 ? static_cast<char>(value) : 0;
    };
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    static const char kOpening[] = "<?xml";
    size_t index = 0;
    for (; kOpening[index] != 0; ++index)
        if (character(index) != kOpening[index])
            return true; // no declaration: the mark, or the parser's own guess, decides
    if (!blank(character(index)))
        return true; // a processing instruction such as "<?xml-stylesheet", no declaration
    // The pseudo-attributes up to "?>": name = 'value' or "value".
    constexpr size_t kLongestDeclaration = 1024;
    for (;;) {
        while (blank(character(index)))
            ++index;
        if (index > kLongestDeclaration)
            return false;
        if (character(index) == '?' && character(index + 1) == '>')
            return true;
        std::string name;
        while (std::isalpha(static_cast<unsigned char>(character(index))) &&
               name.size() < 16)
            name += character(index++);
        while (blank(character(index)))
            ++index;
        if (name.empty() || character(index++) != '=')
            return false;
        while (blank(character(index)))
            ++index;
        const char quote = character(index++);
        if (quote != '"' && quote != '\'')
            return false;
        std::string value;
        for (char c = character(index); c != quote; c = character(++index)) {
            if (c == 0 || value.size() >= 64)
                return false;
            value += c;
        }
        ++index;
        if (name == "encoding" && _stricmp(value.c_str(), "UTF-8") != 0 &&
            _stricmp(value.c_str(), "UTF-16") != 0)
            return false;
    }
}

std::wstring XmlNodeName(IXMLDOMNode* node)
{
    rt::TBStr name;
    if (node == nullptr || FAILED(node->get_nodeName(name.Out())))
        return {};
    return name.ToWString();
}

std::wstring XmlNodeText(IXMLDOMNode* node)
{
    rt::TBStr text;
    if (node == nullptr || FAILED(node->get_text(text.Out())))
        return {};
    return text.ToWString();
}

bool IsXmlComment(IXMLDOMNode* node)
{
    DOMNodeType type = NODE_INVALID;
    return node != nullptr && SUCCEEDED(node->get_nodeType(&type)) && type == NODE_COMMENT;
}

std::vector<ComPtr<IXMLDOMNode>> XmlChildNodes(IXMLDOMNode* node)
{
    // Sibling by sibling: the platform's node list looks each index up from the first child.
    std::vector<ComPtr<IXMLDOMNode>> children;
    ComPtr<IXMLDOMNode> child;
    if (node->get_firstChild(child.GetAddressOf()) != S_OK)
        return children;
    while (child) {
        ComPtr<IXMLDOMNode> next;
        if (child->get_nextSibling(next.GetAddressOf()) != S_OK)
            next.Reset();
        children.push_back(std::move(child));
        child = std::move(next);
    }
    return children;
}

std::vector<std::pair<std::wstring, std::wstring>> XmlAttributes(IXMLDOMNode* node)
{
    std::vector<std::pair<std::wstring, std::wstring>> answer;
    ComPtr<IXMLDOMNamedNodeMap> map;
    if (FAILED(node->get_attributes(map.GetAddressOf())) || !map)
        return answer;
    long count = 0;
    map->get_length(&count);
    for (long i = 0; i < count; ++i) {
        ComPtr<IXMLDOMNode> attribute;
        if (map->get_item(i, attribute.GetAddressOf()) == S_OK && attribute)
            answer.emplace_back(XmlNodeName(attribute.Get()), XmlNodeText(attribute.Get()));
    }
    return answer;
}
