# Loading or transforming an XML document: through the loader of foundation/system/xmldocument.h,
# which asks the parser to refuse a document type and refuses a loaded document that has one
# (MSXML expands a document type's entities; Wine's takes "ProhibitDTD" and ignores it), and
# transforms only documents without one. A DOM document is made there too, by class or by name.
door_what="loads, transforms or makes an XML document"
door_dirs=(runtime forms foundation config installer network ui mail setup toolbar programs)
door_pattern='
    (?:->|\.)\s*load\s*\((?!\s*\)|\s*std::memory_order)
  | \b(?:loadXML|transformNode|transformNodeToObject)\s*\(
  | \bCLSID_(?:FreeThreaded)?(?:DOMDocument|XMLDocument)\w*
  | \b__uuidof\s*\(\s*(?:FreeThreaded)?(?:DOMDocument|XMLDocument)\w*\s*\)
  | "(?i:(?:msxml\d*|microsoft)\.(?:freethreaded)?(?:domdocument|xmldom|xmldocument))
  | \b(?i:0x)?(?i:2933BF9[01]|F6D90F1[12]|F5078F(?:1B|1C|32|33)|88D969C[01]|88D96A0[56]|CFC399AF)\b
  | \bCoCreateInstance\b.*(?i:xml)
'
door_places=(
  "foundation/system/xmldocument.cpp  # the door: makes DOM documents, loads each (a file, bytes, a text) asking the parser to refuse a document type and refusing one loaded all the same, transforms only documents without one"
  "toolbar/lib/xmltools.cpp  # makes each MSXML document class by its identity only to tell whether it can be made (the IsMSXMLVersion actions, the weather transform's check); loads nothing"
)
door_probes=(
  'document->load(source, &loaded);'
  'document->loadXML(text.Get(), &loaded);'
  'source->transformNode(sheet.Get(), output.Out());'
  'source->transformNodeToObject(sheet.Get(), target);'
  'CoCreateInstance(CLSID_DOMDocument30, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument, &object);'
  'CoCreateInstance(__uuidof(DOMDocument60), nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&document));'
  'CLSIDFromProgID(L"Msxml2.DOMDocument.6.0", &classID);'
  'CLSIDFromProgID(L"Microsoft.XMLDOM", &classID);'
  'const CLSID domDocument = {0x2933BF90, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};'
  'CLSIDFromString(L"{F5078F32-C551-11D3-89B9-0000F81FE221}", &classID);'
  'CoCreateInstance(xmlClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object);'
)
