// The one place that creates MSXML DOM documents: the system's XML readers, the picture and skin
// loader and the installer's check that MSXML is there all come through it.
#pragma once

#include "runtime/com/com.h"

#include <windows.h>

#include <msxml2.h>

// A new DOM document of the class registered as "Msxml2.DOMDocument" (MSXML 3), or of the given
// class, set to load synchronously, not to validate and never to make the parser fetch or open
// anything else. On failure the document stays null and the result says why:
// REGDB_E_CLASSNOTREG when the name is not registered, E_NOINTERFACE when the object is no DOM
// document, otherwise the creation's own failure.
HRESULT CreateXmlDocument(rt::ComPtr<IXMLDOMDocument>& document);
HRESULT CreateXmlDocument(const CLSID& classID, rt::ComPtr<IXMLDOMDocument>& document);

// Readies a document for text from outside: asks the parser to refuse a document type
// ("ProhibitDTD"), whose entities it would expand, and a document nested deeper than
// maxElementDepth elements ("MaxElementDepth"), which it would read by recursing. A parser may
// refuse a request (Wine's msxml3 refuses the depth, and refuses a document from 258 levels on by
// itself) or take one and not keep to it (Wine's ignores "ProhibitDTD"): the caller still refuses a
// loaded document whose doctype is there.
void RestrictXmlDocument(IXMLDOMDocument* document, long maxElementDepth);
