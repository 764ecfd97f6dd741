// What a style sheet may use before it is applied: XSLT 1.0's own elements, and the functions of
// XPath 1.0 and XSLT 1.0 that read nothing but the document and the sheet. Whatever else a
// processor may take (an include or an import, document(), an element that writes a file, script,
// extension elements and functions) is outside the list, so a sheet that uses it is refused
// whatever the processor would do with it: MSXML's defaults allow script and document(), and
// Wine's takes the properties that forbid them without keeping to them.
#pragma once

#include <windows.h>

#include <msxml2.h>

#include <string>

// Empty when the loaded sheet uses only what the list allows; otherwise why it is refused.
std::wstring XslSheetRefusal(IXMLDOMDocument* sheet);
