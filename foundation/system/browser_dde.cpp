// Handing a URL to a browser program: over DDE (the browsers' WWW_Activate and WWW_OpenURL
// topics) or by starting the program with the URL put into its command line.
#include "foundation/system/browser.h"

#include "foundation/system/browser_dde.h"
#include "foundation/system/cmdline.h"
#include "foundation/system/pages.h"
#include "foundation/core/stringtools.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <ddeml.h>
#include <shellapi.h>

#include <memory>
#include <vector>

namespace {

// Long enough for a browser that starts up to answer, short enough not to freeze the caller.
constexpr DWORD DdeTimeout = 10000;

HDDEDATA CALLBACK ClientCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR)
{
    return nullptr;
}

class TDdeString {
public:
    TDdeString(DWORD instance, const std::string& text)
        : instance_(instance), handle_(DdeCreateStringHandleA(instance, text.c_str(), CP_WINANSI))
    {
    }
    ~TDdeString()
    {
        if (handle_)
            DdeFreeStringHandle(instance_, handle_);
    }
    TDdeString(const TDdeString&) = delete;
    TDdeString& operator=(const TDdeString&) = delete;
    HSZ Get() const { return handle_; }

private:
    DWORD instance_;
    HSZ handle_;
};

// A client conversation that connects only when asked (OpenLink). The DDE instance belongs to the
// thread that created the object.
class TDdeClientConv {
public:
    TDdeClientConv()
    {
        if (DdeInitializeA(&instance_, ClientCallback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR)
            instance_ = 0;
    }
    ~TDdeClientConv()
    {
        CloseLink();
        if (instance_)
            DdeUninitialize(instance_);
    }
    TDdeClientConv(const TDdeClientConv&) = delete;
    TDdeClientConv& operator=(const TDdeClientConv&) = delete;

    // Names the service and topic of the next OpenLink; an open link is closed.
    void SetLink(const std::string& service, const std::string& topic)
    {
        CloseLink();
        service_ = service;
        topic_ = topic;
    }

    bool OpenLink()
    {
        CloseLink();
        if (!instance_)
            return false;
        TDdeString service(instance_, service_);
        TDdeString topic(instance_, topic_);
        if (!service.Get() || !topic.Get())
            return false;
        conversation_ = DdeConnect(instance_, service.Get(), topic.Get(), nullptr);
        return conversation_ != nullptr;
    }

    void CloseLink()
    {
        if (conversation_)
            DdeDisconnect(conversation_);
        conversation_ = nullptr;
    }

    // The text the server answers for the item (up to its first null); empty on any failure.
    std::string RequestData(const std::string& item)
    {
        if (!conversation_)
            return {};
        TDdeString itemName(instance_, item);
        if (!itemName.Get())
            return {};
        HDDEDATA data = DdeClientTransaction(nullptr, 0, conversation_, itemName.Get(), CF_TEXT,
                                             XTYP_REQUEST, DdeTimeout, nullptr);
        if (!data)
            return {};
        std::string text;
        DWORD size = DdeGetData(data, nullptr, 0, 0);
        if (size > 0) {
            std::vector<char> buffer(size + 1, '\0');
            DdeGetData(data, reinterpret_cast<LPBYTE>(buffer.data()), size, 0);
            text = buffer.data();
        }
        DdeFreeDataHandle(data);
        return text;
    }

    // True when the server accepted the macro, or (without waiting) when it was handed over.
    bool ExecuteMacro(const std::string& macro, bool wait)
    {
        if (!conversation_)
            return false;
        std::vector<char> data(macro.begin(), macro.end());
        data.push_back('\0');
        DWORD result = 0;
        return DdeClientTransaction(reinterpret_cast<LPBYTE>(data.data()),
                                    static_cast<DWORD>(data.size()), conversation_, nullptr,
                                    CF_TEXT, XTYP_EXECUTE, wait ? DdeTimeout : TIMEOUT_ASYNC,
                                    &result) != nullptr;
    }

private:
    DWORD instance_ = 0;
    HCONV conversation_ = nullptr;
    std::string service_;
    std::string topic_;
};

std::unique_ptr<TDdeClientConv> conversation;

TDdeClientConv& BrowserDdeConversation()
{
    if (!conversation)
        conversation = std::make_unique<TDdeClientConv>();
    return *conversation;
}

std::string CommandOrHttpOpenCommand(const std::string& command)
{
    if (!command.empty())
        return command;
    std::string httpCommand, ddeApplication;
    GetShellOpenCommand("http", httpCommand, ddeApplication);
    return httpCommand;
}

bool OpenUrlOverDde(const std::string& url, const std::string& command)
{
    std::string program, parameters;
    SplitExecutableAndParams(CommandOrHttpOpenCommand(command), program, parameters);
    std::string service = rt::ExtractFileName(program);
    if (StringEndsWith(service, ".exe", true))
        service.resize(service.size() - 4);
    if (service.empty())
        return false;

    TDdeClientConv& conv = BrowserDdeConversation();
    bool done = false;
    if (rt::SameText(service, "netscp6")) {
        conv.SetLink("Netscape6", "WWW_OpenURL");
        if (conv.OpenLink())
            done = conv.ExecuteMacro("-url \"" + url + "\"", false);
    } else {
        // Bring the last browser window forward; a browser without the topic still gets the URL.
        conv.SetLink(service, "WWW_Activate");
        if (conv.OpenLink())
            conv.RequestData("0xFFFFFFFF,0x0");
        // The URL, no post data, the last window (0xFFFFFFFF), no flags.
        conv.SetLink(service, "WWW_OpenURL");
        if (conv.OpenLink())
            done = !conv.RequestData("\"" + url + "\",,0xFFFFFFFF,0x0,,,").empty();
    }
    conv.CloseLink();
    return done;
}

} // namespace

void FreeBrowserDdeConversation()
{
    conversation.reset();
}

bool LaunchUrlWithDde(const std::string& url, const std::string& command)
{
    bool done = false;
    // An elevated run asks no browser of its own: the door gives the page to the desktop's user.
    try {
        done = !PagesOpenAsDesktopUser() && OpenUrlOverDde(url, command);
    } catch (const std::exception&) {
        done = false;
    }
    return done || LaunchUrlWithShell(url, command);
}

bool LaunchUrlWithShell(const std::string& url, const std::string& command)
{
    if (url.empty())
        return false;
    std::string program, parameters;
    SplitExecutableAndParams(CommandOrHttpOpenCommand(command), program, parameters);
    if (!parameters.empty() && rt::Pos("-h", rt::LowerCase(parameters)) == 0) {
        if (int at = rt::Pos("\"%1\"", parameters); at > 0)
            parameters.replace(at, 2, url); // the quotes stay
        else if (int bare = rt::Pos("%1", parameters); bare > 0)
            parameters.replace(bare - 1, 2, url);
        else if (rt::Pos("iexplore.exe", program) > 0)
            parameters += " \"" + url + "\"";
        else
            parameters = "\"" + url + "\" " + parameters;
    } else {
        parameters = StringStartsWith(url, "http://", true) ? url : "\"" + url + "\"";
    }
    if (!rt::FileExists(program))
        return false;
    return OpenPage(TPageRequest{url, TPageWay::Program, program, parameters});
}
