# Loading or transforming an XML document: through the loader of foundation/system/xmldocument.h,
# which asks the parser to refuse a document type and refuses a loaded document that has one
# (MSXML expands a document type's entities; Wine's takes "ProhibitDTD" and ignores it), and
# transforms only documents without one, with a sheet that reaches nothing outside the two
# documents. A DOM document is made there too, by class or by name.
# The other ways into a parser count as well: a load through the persistence interfaces
# (IPersistStreamInit, IPersistStream, IPersistMoniker), an XSL template or processor, a SAX or
# XmlLite reader, the schema cache.
door_what="loads, transforms or makes an XML document"
door_dirs=(runtime forms foundation config installer network ui mail setup toolbar programs)
door_pattern='
    (?:->|\.)\s*load\s*\((?!\s*\)|\s*std::memory_order)
  | \b(?:loadXML|transformNode|transformNodeToObject|parseURL|CreateXmlReader)\s*\(
  | (?:->|\.)\s*transform\s*\(
  | \b(?:IID_)?(?:IXSLTemplate|IXSLProcessor|I(?:VB)?SAXXMLReader|IXMLDOMSchemaCollection\d*|IXmlReader
      | IPersistStream(?:Init)? | IPersistMoniker)\b
  | \bCLSID_(?:FreeThreaded)?(?:DOMDocument|XMLDocument|XSLTemplate|SAXXMLReader|XMLSchemaCache)\w*
  | \b__uuidof\s*\(\s*(?:FreeThreaded)?(?:DOMDocument|XMLDocument|XSLTemplate|SAXXMLReader|XMLSchemaCache)\w*\s*\)
  | "(?i:(?:msxml\d*|microsoft)\.(?:freethreaded)?(?:domdocument|xmldom|xmldocument|xsltemplate|saxxmlreader|xmlschemacache))
  | \b(?i:0x)?(?i:2933BF9[014]|F6D90F1[12]|F5078F(?:1B|1C|1D|21|32|33|34|36)|88D969C[0-3]|88D96A0[5-8C]
      | CFC399AF|079AA557|3124C396|7C6E29BC|373984C9)\b
  | \bCoCreateInstance\b.*(?i:xml)
'
door_places=(
  "foundation/system/xmldocument.cpp  LoadSource LoadXmlText  # the door's loads: each asks the parser to refuse a document type and refuses one loaded all the same"
  "foundation/system/xmldocument.cpp  TransformXmlDocument  # the door's transform: only documents without a document type, and only a sheet that reaches nothing outside its two documents"
  "foundation/system/xmldocument.cpp  XmlDomDocumentClass CreateXmlDocument  # the door makes the DOM documents, by class or by name"
  "forms/standardcontrols/olecontrol.cpp  TOleControl::TOleControl  # an ActiveX control begun new (IPersistStreamInit::InitNew): it loads nothing"
  "toolbar/host/explorerband.h  TBaseExplorerBand  # the band gives its container IPersistStream for the band's own state: no document"
  "toolbar/lib/browser/webbrowserex.cpp  LoadWebBrowserFromStream  # a web pop-up's HTML page, loaded into the pop-up's own browser control (IPersistStreamInit::Load): no XML document"
  "toolbar/lib/xmltools.cpp  kKinds  # each MSXML document class by its identity, made only to tell whether it can be made (the IsMSXMLVersion actions, the weather transform's check); loads nothing"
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
  'rt::ComPtr<IPersistStreamInit> persist; document.As(&persist); persist->Load(stream);'
  'document->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist));'
  'rt::ComPtr<IXSLProcessor> processor;'
  'processor->transform(&done);'
  'CLSIDFromProgID(L"Msxml2.XSLTemplate.6.0", &classID);'
  'CoCreateInstance(CLSID_XSLTemplate60, nullptr, CLSCTX_INPROC_SERVER, IID_IXSLTemplate, &sheet);'
  'reader->parseURL(L"http://example.invalid/a.xml");'
  'CreateXmlReader(__uuidof(IXmlReader), reinterpret_cast<void**>(&reader), nullptr);'
)
