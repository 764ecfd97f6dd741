# Downloads: every byte the products take from a URL comes through TUrlMoniker, which bounds the
# body (MaxDataSize), ends every transfer within its limit whatever the system's library does with
# an abort, and keeps the body out of the system's cache. Opening a URL or binding a moniker any
# other way (the URL-moniker, WinINet and WinHTTP calls, the XML HTTP request objects, and their
# names bound by string) stands only in the places below.
# A DOM document's load is not a download here: its callers hand it the names of local files (the
# XML documents have a door of their own); a browser shown a page is not one either.
door_what="opens a URL or binds a moniker"
door_dirs=(runtime forms foundation config installer network ui mail setup toolbar programs)
door_pattern='
  \b(?: URLOpen\w* | URLDownload\w* | CreateURLMoniker\w* | MkParseDisplayName\w*
      | CreateAsyncBindCtx\w* | CoGetObject | Hlink\w*Navigate\w* | HlinkCreateFromString\w*
      | InternetOpen\w* | InternetConnect\w* | HttpOpenRequest\w* | HttpSendRequest\w*
      | FtpOpenFile\w* | FtpGetFile\w* | GopherOpenFile\w* | WinHttp\w+
      | UrlMonCreateURLMoniker | UrlMonCreateAsyncBindCtx | BindToStorage | BindToObject )\b
  | (?i: xmlhttp )
  | (?i: " (?: urlmon | wininet | winhttp ) (?: \.dll )? " )
'
door_places=(
  "network/transfer/urlmonbinding.cpp  UrlmonLibrary UrlMonCreateURLMoniker UrlMonCreateAsyncBindCtx UrlMonCreateURLMonikerSupported UrlMonCreateAsyncBindCtxSupported  # the door's binding: the URL-moniker library's calls, bound by name, for TUrlMoniker alone"
  "network/transfer/urlmonbinding.h  UrlMonCreateURLMoniker UrlMonCreateAsyncBindCtx  # the door's binding's declarations"
  "network/transfer/urlmoniker.cpp  TUrlMoniker::Bind  # the door: TUrlMoniker, the one HTTP client, binds each transfer on its binding's thread, and binds anew to a redirection it allowed, within the same transfer's bound and limit"
  "forms/standardcontrols/shelltreeview.cpp  BindFolder  # a shell folder bound to a sub-folder (IShellFolder::BindToObject): a folder of the disk, no URL"
  "toolbar/lib/browser/searchhook.cpp  IsShellNamespaceName  # the shell's computer folder bound (IShellFolder::BindToObject) to look up a typed name: no URL"
  "toolbar/controls/session/sessionobserver.cpp  GetInternetSession  # binds the URL-moniker library for its session, to pass the browser's own requests through the observer: it opens no URL"
)
door_probes=(
  'URLDownloadToFileW(nullptr, L"http://example.invalid/a", L"a", 0, nullptr);'
  'GetProcAddress(library, "URLOpenBlockingStreamW");'
  'auto library = LoadLibraryW(L"urlmon.dll");'
  'moniker->BindToStorage(context, nullptr, IID_IStream, &object);'
  'MkParseDisplayName(context, L"http://example.invalid/", &eaten, &moniker);'
  'CoGetObject(L"http://example.invalid/", nullptr, IID_IUnknown, &object);'
  'UrlMonCreateURLMoniker(nullptr, L"http://example.invalid/", &moniker);'
  'InternetOpenUrlW(session, L"http://example.invalid/", nullptr, 0, 0, 0);'
  'HttpOpenRequestW(connection, L"GET", L"/", nullptr, nullptr, nullptr, 0, 0);'
  'WinHttpOpenRequest(connection, L"GET", L"/", nullptr, nullptr, nullptr, 0);'
  'CLSIDFromProgID(L"Msxml2.ServerXMLHTTP", &id);'
  'rt::ComPtr<IXMLHTTPRequest> request;'
)
