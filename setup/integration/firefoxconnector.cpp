// The Firefox connector: reading and branding a connector folder.
#include "setup/integration/firefoxconnector.h"

#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "foundation/files/filetools.h"
#include "foundation/system/sysinfo.h"
#include "foundation/files/ziparchive.h"
#include "installer/run/installerenvironment.h"
#include "runtime/core/scopeexit.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace setup {

namespace {

std::string Lower(const std::string& text)
{
    return rt::LowerCase(text);
}

std::string Trim(const std::string& text)
{
    return rt::Trim(text);
}

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to,
                       bool ignoreCase)
{
    return rt::StringReplace(text, from, to,
                             ignoreCase ? rt::rfReplaceAll | rt::rfIgnoreCase : rt::rfReplaceAll);
}

std::string XmlEscaped(const std::string& text)
{
    std::string result;
    for (char c : text)
        switch (c) {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        case '"':
            result += "&quot;";
            break;
        default:
            result += c;
        }
    return result;
}

bool ReadText(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    text = bytes.str();
    return true;
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush())
        throw EQPXException("The file " + path + " cannot be written.");
}

// Lines without their "\n"; a "\r" stays with its line.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            if (start < text.size())
                lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Rewrites the file line by line: change(trimmed lower-case line) gives the new line or nothing.
template <typename Change> void RewriteLines(const std::string& path, Change change)
{
    std::string text;
    if (!ReadText(path, text))
        return;
    const bool finalBreak = !text.empty() && text.back() == '\n';
    std::string result;
    const std::vector<std::string> lines = SplitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const bool cr = !line.empty() && line.back() == '\r';
        std::string replaced;
        if (change(Lower(Trim(line)), replaced))
            result += replaced + (cr ? "\r" : "");
        else
            result += line;
        if (i + 1 < lines.size() || finalBreak)
            result += "\n";
    }
    WriteText(path, result);
}

void RewriteInstallRdf(const std::string& path, const TConnectorBranding& branding)
{
    const std::string placeholderLine =
        Lower(std::string("<em:id>") + ConnectorPlaceholderID + "</em:id>");
    RewriteLines(path, [&](const std::string& line, std::string& replaced) {
        const auto element = [&](const char* name, const std::string& value) {
            const std::string open = std::string("<em:") + name + ">";
            const std::string close = std::string("</em:") + name + ">";
            if (!StartsWith(line, Lower(open)) || !EndsWith(line, Lower(close)))
                return false;
            replaced = open + XmlEscaped(value) + close;
            return true;
        };
        if (StartsWith(line, placeholderLine)) {
            replaced = "<em:id>" + branding.ConnectorGUID + "</em:id>";
            return true;
        }
        return element("name", branding.Name) || element("description", branding.Description) ||
               element("homepageURL", branding.HomePage);
    });
}

void RewriteConnectorXul(const std::string& path, const TConnectorBranding& branding)
{
    const std::pair<std::string, std::string> vars[] = {
        {"var currentNamespace = ", branding.Namespace},
        {"var currentBrandingManagerCOMBridgeCLSID = ", branding.BrandingManagerCOMBridgeClassID},
        {"var currentNexora2MainAppCLSID = ", branding.Nexora2MainApplicationClassID},
    };
    RewriteLines(path, [&](const std::string& line, std::string& replaced) {
        for (const auto& [start, value] : vars)
            if (StartsWith(line, Lower(start))) {
                replaced = start + "'" + value + "';";
                return true;
            }
        return false;
    });
}

void RebrandJar(const std::string& folder, const TConnectorBranding& branding)
{
    const std::string jar = folder + "\\chrome\\connector.jar";
    const std::string temp = GetTempFolder();
    if (temp.empty())
        return;
    // The run's own, made new and held: only what the jar gave is packed again.
    rt::TKernelHandle held;
    const std::string work =
        rt::ExcludeTrailingPathDelimiter(CreateOwnUniqueFolder(temp + "spconnectorJAR", &held));
    if (work.empty())
        throw EQPXException(
            "The connector's jar cannot be branded: no work folder can be made in " + temp + ".");
    // What stays is left in the temporary folder: the jar's own failure, if any, is the one to
    // report.
    const auto removeWork = rt::ScopeExit([&] {
        held.Reset();
        DeleteFolderTreeWhereNamed(work);
    });
    TUnpackedEntries entries;
    try {
        ExtractZipArchiveAsOwn(jar, work, entries);
    } catch (const EZipArchiveError&) {
        // Not an archive, or names that would leave the work folder: nothing came out. One that
        // breaks after some entries came out raises: a jar rebuilt from them would lack the rest.
        if (!entries.Files.empty() || !entries.Folders.empty())
            throw;
    }
    if (entries.Files.empty())
        return; // no entry came out: the jar stays as it is, unbranded
    ReplaceInFile(work + "\\content\\contents.rdf", "veltrane", branding.Namespace);
    RewriteConnectorXul(work + "\\content\\connector.xul", branding);
    // A jar that cannot go (not where its name says, or held) is not written over either.
    const DWORD error = LoggedWhereNamed(jar, DeleteFileAsItself(jar));
    if (error != 0 && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
        throw EQPXException("The connector's jar cannot be replaced in " + folder + ".");
    WriteStoredZipArchive(work, entries.Files, jar);
}

} // namespace

void ReplaceInFile(const std::string& FileName, const std::string& From, const std::string& To)
{
    std::string text;
    if (ReadText(FileName, text))
        WriteText(FileName, ReplaceAll(text, From, To, true));
}

TConnectorBranding ReadConnectorBranding()
{
    TBrandingManager& manager = InstallerBranding();
    const TApplicationCoreConfig& core = *manager.ApplicationCore();
    TConnectorBranding branding;
    branding.ConnectorGUID = core.FirefoxConnectorGUID();
    branding.Name = ReplaceAll(manager.GetFirefoxConnectorString("SName_Connector"), "%1",
                               manager.GetResourceString("SLongApplicationName"), false);
    branding.Description =
        ReplaceAll(manager.GetFirefoxConnectorString("SDescription_Connector"), "%1",
                   manager.GetResourceString("SShortApplicationName"), false);
    branding.HomePage = manager.GetResourceString("ApplicationHomePage_URL");
    branding.Namespace = Lower(core.BrandingID());
    branding.BrandingManagerCOMBridgeClassID = core.BrandingManagerCOMBridgeClassID();
    branding.Nexora2MainApplicationClassID = core.Nexora2MainApplicationClassID();
    return branding;
}

bool IsConnectorFolderComplete(const std::string& folder)
{
    return rt::FileExists(folder + "\\install.rdf") &&
           rt::FileExists(folder + "\\chrome.manifest") &&
           (rt::FileExists(folder + "\\chrome\\connector.jar") ||
            rt::FileExists(folder + "\\chrome\\connector(1).jar"));
}

TFirefoxVersion ReadConnectorVersion(const std::string& folder)
{
    std::string text;
    if (!ReadText(folder + "\\install.rdf", text))
        return {};
    for (const std::string& line : SplitLines(text)) {
        const std::string trimmed = Lower(Trim(line));
        if (StartsWith(trimmed, "<em:version>") && EndsWith(trimmed, "</em:version>"))
            return ParseVersionNumber(trimmed.substr(12));
    }
    return {};
}

void BrandConnectorFolder(const std::string& folder, const TConnectorBranding& branding)
{
    if (!IsConnectorFolderComplete(folder))
        return;
    RewriteInstallRdf(folder + "\\install.rdf", branding);
    ReplaceInFile(folder + "\\chrome.manifest", "veltrane", branding.Namespace);
    ReplaceInFile(folder + "\\components\\WKTXPCOMBridge.ini", ConnectorPlaceholderID,
                  branding.ConnectorGUID);
    if (rt::FileExists(folder + "\\chrome\\connector.jar"))
        RebrandJar(folder, branding);
}

} // namespace setup
