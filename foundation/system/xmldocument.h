// The one place that creates, loads and transforms MSXML DOM documents: the system's XML readers,
// the picture and skin loader and the installer's check that MSXML is there all come through it.
#pragma once

#include "runtime/com/com.h"

#include <windows.h>

#include <msxml2.h>

#include <string>

// The class of "DOMDocument" (MSXML 2 and later), which the installer asks for to tell whether
// MSXML is there.
extern const CLSID XmlDomDocumentClass;

// A new DOM document of the class registered as "Msxml2.DOMDocument" (MSXML 3), or of the given
// class, set to load synchronously, not to validate and never to make the parser fetch or open
// anything else (external references, document() and script in a transformation: asked for, as
// far as the parser takes the request). On failure the document stays null and the result says why:
// REGDB_E_CLASSNOTREG when the name is not registered, E_NOINTERFACE when the object is no DOM
// document, otherwise the creation's own failure.
HRESULT CreateXmlDocument(rt::ComPtr<IXMLDOMDocument>& document);
HRESULT CreateXmlDocument(const CLSID& classID, rt::ComPtr<IXMLDOMDocument>& document);

// Readies a document for text from outside: asks the parser to refuse a document nested deeper
// than maxElementDepth elements ("MaxElementDepth"), which it would read by recursing. A parser may
// refuse the request (Wine's msxml3 does, and refuses a document from 258 levels on by itself).
void RestrictXmlDocument(IXMLDOMDocument* document, long maxElementDepth);

// The reason a loaded document with a document type is refused for.
extern const wchar_t* const XmlDocumentTypeRefusal;

// Why a document did not load: the parser's position and reason, or, for a document that has a
// document type, XmlDocumentTypeRefusal at the parser's position.
struct TXmlLoadError {
    long Line = 0;
    long Column = 0;
    std::wstring Reason;
    std::wstring Source; // the parser's text of the line at fault, when it gives one
};

// The loader of every document the system reads. A document's bytes may come from outside (the
// network, the repository, a value another program can set): the parser is asked to refuse a
// document type ("ProhibitDTD"), whose entities it would expand, and a loaded document that has
// one all the same is refused here (Wine's parser takes the request and does not keep to it).
// True when the parser answers that it loaded, a root element came of it and it has no document
// type; otherwise false, with why in error when given (a document whose load fails may keep what
// it held before: its answer is false all the same).
// The name is a file's, read through the file system (a UNC name too) as a disk file; a name with
// a URL's scheme ("http:", "file:" ...) is refused with that reason and nothing is fetched, as is
// a name of a device or pipe.
bool LoadXmlFile(IXMLDOMDocument* document, const std::wstring& fileName,
                 TXmlLoadError* error = nullptr);
// The same for the bytes themselves, read from memory as the parser reads a file's (the
// encoding from the byte-order mark or the declaration): what was checked is what is parsed.
bool LoadXmlBytes(IXMLDOMDocument* document, const void* data, size_t size,
                  TXmlLoadError* error = nullptr);
// The same for a text (its encoding declaration is not looked at).
bool LoadXmlText(IXMLDOMDocument* document, const std::wstring& text,
                 TXmlLoadError* error = nullptr);

// The document transformed by the style sheet, each loaded by the loader above. A transformation
// reads, fetches, writes and runs nothing but the two: a document or sheet with a document type,
// and a sheet that uses anything outside what xslsheetcheck.h allows (an include or an import,
// document(), an element that writes, script, extension elements or functions), is not
// transformed (E_ACCESSDENIED, and why in refusal when given). Otherwise transformNode's answer,
// the parser asked for no document() and no script.
HRESULT TransformXmlDocument(IXMLDOMDocument* document, IXMLDOMDocument* sheet, rt::TBStr& output,
                             std::wstring* refusal = nullptr);

// Sets one of the parser's second-level properties ("MaxElementDepth", ...); false when the parser
// does not take it.
bool SetXmlDocumentProperty(IXMLDOMDocument* document, const wchar_t* name, const VARIANT& value);
// Whether the loaded document has a document type declaration.
bool XmlDocumentHasDocumentType(IXMLDOMDocument* document);
// The position of the last parse error (0, 0 when there was none) and, when asked, its reason
// without surrounding blanks.
void XmlParseErrorPosition(IXMLDOMDocument* document, long& line, long& column,
                           std::wstring* reason);
