// The known browsers: how each is detected and how each tells that it is the default browser;
// the browser list and its process-wide instance.
#include "foundation/system/browser.h"

#include "foundation/system/browser_dde.h"
#include "foundation/system/registry.h"
#include "foundation/system/sysinfo.h"
#include "foundation/system/versioninfo.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <cctype>
#include <mutex>

namespace {

const char* const AppPathsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

bool IsVistaOrLater()
{
    return IsWindowsVersionAtLeast(OSVersionWindowsVista);
}

// The default value of a key; false when it cannot be read.
bool TryReadDefaultValue(HKEY root, const std::string& key, std::string& value)
{
    value.clear();
    try {
        TQPXRegistry registry(root, KEY_READ);
        return registry.TryOpenKey(key) && registry.TryReadString("", value);
    } catch (const rt::Exception&) {
        value.clear();
        return false;
    }
}

std::string ReadDefaultValue(HKEY root, const std::string& key)
{
    std::string value;
    TryReadDefaultValue(root, key, value);
    return value;
}

// App Paths values are sometimes written with quotes around the path.
std::string UnquotedPath(const std::string& text)
{
    std::string path = rt::Trim(text);
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        path = path.substr(1, path.size() - 2);
    return path;
}

// The product version of the program; false when it has none that can be read.
bool TryGetProductVersion(const std::string& program, uint16_t& major, uint16_t& minor)
{
    if (program.empty())
        return false;
    try {
        TFileVersionInfo info(program);
        major = GetHighWord(info.FixedFileInfo().dwProductVersionMS);
        minor = GetLowWord(info.FixedFileInfo().dwProductVersionMS);
        return true;
    } catch (const rt::Exception&) {
        return false;
    }
}

// The user's browser choice of Windows Vista and later equals the name.
bool StartMenuInternetIs(const std::string& name)
{
    std::string value;
    return TryReadDefaultValue(HKEY_CURRENT_USER, "Software\\Clients\\StartmenuInternet", value) &&
           rt::SameText(value, name);
}

std::string HttpOpenCommand()
{
    std::string command, ddeApplication;
    GetShellOpenCommand("http", command, ddeApplication);
    return command;
}

std::string HttpDdeApplication()
{
    std::string command, ddeApplication;
    GetShellOpenCommand("http", command, ddeApplication);
    return ddeApplication;
}

bool HttpOpenCommandMentions(const std::string& name)
{
    return rt::Pos(name, rt::AnsiLowerCase(HttpOpenCommand())) > 0;
}

bool OpenWithCommand(const std::string& url, const std::string& command, bool throughShell)
{
    return throughShell ? LaunchUrlWithShell(url, command) : LaunchUrlWithDde(url, command);
}

// The Netscape program below one of its version keys: the install folder of the current version
// (4 and later) holds it directly or in "program\", or the key names it in "PathToExe".
std::string FindNetscapeProgram(const std::string& baseKey, const std::string& program)
{
    try {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ);
        if (!registry.TryOpenKey("\\" + baseKey))
            return {};
        std::string version = registry.ReadStringSafe("CurrentVersion", "");
        if (version.empty() || !std::isdigit(static_cast<unsigned char>(version[0])) ||
            version[0] <= '3')
            return {};
        if (!registry.TryOpenKey("\\" + baseKey + version + "\\Main"))
            return {};
        std::string folder = registry.ReadStringSafe("Install Directory", "");
        if (!folder.empty()) {
            folder = rt::IncludeTrailingBackslash(folder);
            if (rt::FileExists(folder + program))
                return folder + program;
            if (rt::FileExists(folder + "program\\" + program))
                return folder + "program\\" + program;
        }
        std::string pathToExe = registry.ReadStringSafe("PathToExe", "");
        if (!pathToExe.empty() && rt::FileExists(pathToExe))
            return pathToExe;
    } catch (const rt::Exception&) {
    }
    return {};
}

std::mutex listLock;
std::unique_ptr<TWebBrowserList> processList;

} // namespace

// ---- TWebBrowser -------------------------------------------------------------------------------

HWND TWebBrowser::GetMainWindow()
{
    return nullptr;
}

bool TWebBrowser::IsInstalled()
{
    if (!detected_) {
        Detect(installed_, description_);
        detected_ = true;
    }
    return installed_;
}

bool TWebBrowser::IsAvailable()
{
    return IsInstalled() && IsDefault();
}

const std::string& TWebBrowser::Description()
{
    IsInstalled();
    return description_;
}

// ---- Internet Explorer (opening pages: browser_ie.cpp) -----------------------------------------

void TWebBrowserInternetExplorer::Detect(bool& installed, std::string& description)
{
    description = "Microsoft Internet Explorer (4.0 or later)";
    std::string version;
    installed = false;
    try {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ);
        if (registry.TryOpenKey("\\SOFTWARE\\Microsoft\\Internet Explorer"))
            version = registry.ReadStringSafe("Version", "");
    } catch (const rt::Exception&) {
    }
    int major = 0;
    for (char c : version) {
        if (!std::isdigit(static_cast<unsigned char>(c)) || major > 1000)
            break;
        major = major * 10 + (c - '0');
    }
    installed = major >= 4;
}

bool TWebBrowserInternetExplorer::IsDefault()
{
    if (IsVistaOrLater())
        return StartMenuInternetIs("IEXPLORE.EXE");
    return HttpDdeApplication() == "iexplore";
}

// ---- Netscape ----------------------------------------------------------------------------------

void TWebBrowserNetscape::Detect(bool& installed, std::string& description)
{
    description = "Netscape Navigator (4.0 or later)";
    static const struct {
        const char* key;
        const char* program;
    } candidates[] = {
        {"SOFTWARE\\Netscape\\Netscape 6\\", "netscp.exe"},
        {"SOFTWARE\\Netscape\\Netscape 6\\", "netscp6.exe"},
        {"SOFTWARE\\Netscape\\Netscape Navigator\\", "netscape.exe"},
    };
    command_.clear();
    for (const auto& candidate : candidates) {
        command_ = FindNetscapeProgram(candidate.key, candidate.program);
        if (!command_.empty())
            break;
    }
    if (command_.empty())
        command_ = ReadDefaultValue(HKEY_LOCAL_MACHINE, std::string(AppPathsKey) + "navigator.exe");
    installed = !command_.empty();
}

bool TWebBrowserNetscape::IsDefault()
{
    if (IsVistaOrLater())
        return StartMenuInternetIs("NAVIGATOR.EXE");
    std::string command, ddeApplication;
    GetShellOpenCommand("http", command, ddeApplication);
    if (ddeApplication == "nsshell" || ddeApplication == "netscape")
        return true;
    return rt::SameText(rt::ExtractFileName(command), "netscp.exe -url \"%1\"");
}

bool TWebBrowserNetscape::OpenUrl(const std::string& url, bool throughShell)
{
    return OpenWithCommand(url, command_, throughShell);
}

// ---- Opera -------------------------------------------------------------------------------------

void TWebBrowserOpera::Detect(bool& installed, std::string& description)
{
    description = "Opera (4.0 or later)";
    installed = false;
    if (IsVistaOrLater()) {
        installed = TryReadDefaultValue(
            HKEY_LOCAL_MACHINE,
            "SOFTWARE\\Clients\\StartMenuInternet\\Opera.exe\\shell\\open\\command", command_);
        return;
    }
    command_ =
        UnquotedPath(ReadDefaultValue(HKEY_LOCAL_MACHINE, std::string(AppPathsKey) + "Opera.exe"));
    uint16_t major = 0, minor = 0;
    installed = TryGetProductVersion(command_, major, minor) && major >= 4;
}

bool TWebBrowserOpera::IsDefault()
{
    if (IsVistaOrLater())
        return StartMenuInternetIs("Opera.exe");
    return HttpDdeApplication() == "opera";
}

bool TWebBrowserOpera::OpenUrl(const std::string& url, bool throughShell)
{
    return OpenWithCommand(url, command_, throughShell);
}

// ---- Mozilla -----------------------------------------------------------------------------------

void TWebBrowserMozilla::Detect(bool& installed, std::string& description)
{
    description = "Mozilla (1.0 or later)";
    command_ = UnquotedPath(
        ReadDefaultValue(HKEY_LOCAL_MACHINE, std::string(AppPathsKey) + "mozilla.exe"));
    uint16_t major = 0, minor = 0;
    installed = TryGetProductVersion(command_, major, minor) && major >= 1;
}

bool TWebBrowserMozilla::IsDefault()
{
    return HttpOpenCommandMentions("mozilla");
}

bool TWebBrowserMozilla::OpenUrl(const std::string& url, bool throughShell)
{
    return OpenWithCommand(url, command_, throughShell);
}

// ---- Firefox -----------------------------------------------------------------------------------

void TWebBrowserFirefox::Detect(bool& installed, std::string& description)
{
    description = "Firefox (0.9 or later)";
    command_ = UnquotedPath(
        ReadDefaultValue(HKEY_LOCAL_MACHINE, std::string(AppPathsKey) + "firefox.exe"));
    uint16_t major = 0, minor = 0;
    installed =
        TryGetProductVersion(command_, major, minor) && (major >= 1 || (major == 0 && minor >= 9));
}

bool TWebBrowserFirefox::IsDefault()
{
    if (IsVistaOrLater())
        return StartMenuInternetIs("FIREFOX.EXE");
    return HttpOpenCommandMentions("firefox");
}

bool TWebBrowserFirefox::OpenUrl(const std::string& url, bool throughShell)
{
    return OpenWithCommand(url, command_, throughShell);
}

// ---- Safari ------------------------------------------------------------------------------------

void TWebBrowserSafari::Detect(bool& installed, std::string& description)
{
    description = "Safari (3.0 or later)";
    installed = TryReadDefaultValue(
        HKEY_LOCAL_MACHINE,
        "SOFTWARE\\Clients\\StartMenuInternet\\Safari.exe\\shell\\open\\command", command_);
}

bool TWebBrowserSafari::IsDefault()
{
    if (IsVistaOrLater())
        return StartMenuInternetIs("Safari.exe");
    return HttpOpenCommandMentions("safari");
}

bool TWebBrowserSafari::OpenUrl(const std::string& url, bool throughShell)
{
    return OpenWithCommand(url, command_, throughShell);
}

// ---- list --------------------------------------------------------------------------------------

TWebBrowserList::TWebBrowserList()
{
    browsers_.push_back(std::make_unique<TWebBrowserInternetExplorer>());
    browsers_.push_back(std::make_unique<TWebBrowserNetscape>());
    browsers_.push_back(std::make_unique<TWebBrowserOpera>());
    browsers_.push_back(std::make_unique<TWebBrowserMozilla>());
    browsers_.push_back(std::make_unique<TWebBrowserFirefox>());
    browsers_.push_back(std::make_unique<TWebBrowserSafari>());
    SetSelected(GetFirstAvailable());
}

TWebBrowserList::~TWebBrowserList() = default;

TWebBrowser* TWebBrowserList::GetFirstAvailable()
{
    for (const auto& browser : browsers_)
        if (browser->IsAvailable())
            return browser.get();
    return nullptr;
}

void TWebBrowserList::SetSelected(TWebBrowser* browser)
{
    if (browser == selected_)
        return;
    selected_ = browser;
    // The conversation may be linked to the browser selected before.
    FreeBrowserDdeConversation();
}

TWebBrowserList& GetWebBrowserList()
{
    std::lock_guard<std::mutex> guard(listLock);
    if (!processList)
        processList = std::make_unique<TWebBrowserList>();
    return *processList;
}

void DoneWebBrowserList()
{
    {
        std::lock_guard<std::mutex> guard(listLock);
        processList.reset();
    }
    FreeBrowserDdeConversation();
}

bool IsInternetExplorerAvailable()
{
    auto* explorer = GetWebBrowserList().FindByClass<TWebBrowserInternetExplorer>();
    return explorer != nullptr && explorer->IsAvailable();
}

void GetShellOpenCommand(const std::string& protocol, std::string& command,
                         std::string& ddeApplication)
{
    command = rt::Trim(ReadDefaultValue(HKEY_CLASSES_ROOT, protocol + "\\shell\\open\\command"));
    ddeApplication = rt::AnsiLowerCase(rt::Trim(
        ReadDefaultValue(HKEY_CLASSES_ROOT, protocol + "\\shell\\open\\ddeexec\\Application")));
}
