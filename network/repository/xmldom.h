// MSXML documents for the system's own XML readers, and the node helpers they share. Documents
// load through foundation/system/xmldocument.h.
#pragma once

#include "foundation/system/xmldocument.h"
#include "runtime/com/com.h"

#include <msxml2.h>

#include <string>
#include <utility>
#include <vector>

// A new "Msxml2.DOMDocument" (MSXML 3) that loads synchronously, does not validate and never
// makes the parser fetch or open anything else. Raises EOleSysError when MSXML is missing.
rt::ComPtr<IXMLDOMDocument> NewXmlDocument();
// The same for definition documents: text made only of whitespace between elements does not
// become nodes, and a document nested deeper than 256 elements is a parse error rather than a
// deep recursion (MSXML 3 sets no limit of its own). A parser that does not take that limit is
// used only when it refuses, by itself, a document nested 512 elements deep (Wine's msxml3
// refuses from 258 on); else raises rt::Exception.
rt::ComPtr<IXMLDOMDocument> NewDefinitionXmlDocument();
// Seam: the depth at which NewDefinitionXmlDocument checks the parser's own limit (0: 512, the
// answer kept for the process). Returns the previous value.
int SetXmlNestingCheckDepthOverride(int depth);
// Whether a document's bytes may declare a document type, whose entities could expand far past
// the bounds the readers set: "<!DOCTYPE" (any letter case) in an ASCII-compatible encoding or
// in UTF-16 either way round, and any document in an encoding this check does not read (UTF-32,
// EBCDIC). Readers of definition documents refuse such bytes before they are parsed.
bool XmlBytesMayDeclareDocumentType(const void* data, size_t size);
// Whether a document's bytes are in UTF-8 or UTF-16 as far as they say: a byte-order mark, when
// there is one, is UTF-8's or UTF-16's (not UTF-32's), and the XML declaration, when there is
// one, names "UTF-8" or "UTF-16" (any letter case) or no encoding. A declaration that cannot be
// read to its end answers false. XmlBytesMayDeclareDocumentType reads only these encodings: a
// parser told to switch to another would see what that check did not.
bool XmlBytesHaveUnicodeEncoding(const void* data, size_t size);
std::wstring XmlNodeName(IXMLDOMNode* node);
std::wstring XmlNodeText(IXMLDOMNode* node);
bool IsXmlComment(IXMLDOMNode* node);
std::vector<rt::ComPtr<IXMLDOMNode>> XmlChildNodes(IXMLDOMNode* node);
// Each attribute of the element as (name as written, text), in document order.
std::vector<std::pair<std::wstring, std::wstring>> XmlAttributes(IXMLDOMNode* node);
