#include "toolbar/host/firefoxcontainer.h"

#include "foundation/core/stringtools.h"
#include "foundation/files/filetools.h"
#include "foundation/files/ziparchive.h"
#include "foundation/system/registry.h"
#include "foundation/system/sysinfo.h"
#include "installer/base/filerenamehelper.h"
#include "network/updater/updateinformationstream.h"
#include "runtime/core/exceptions.h"
#include "runtime/core/scopeexit.h"
#include "runtime/files/files.h"
#include "runtime/files/inifiles.h"
#include "runtime/lists/stringlist.h"
#include "runtime/text/sysutils.h"
#include "setup/integration/firefoxconnector.h"
#include "toolbar/host/enginesession.h"
#include "toolbar/host/mozillatools.h"
#include "toolbar/lib/branding/tracesink.h"

namespace toolbarhost {

namespace {

const char kExtensionsKey[] = "\\Software\\Mozilla\\Firefox\\Extensions";

std::string Lower(const std::string& text)
{
    return rt::LowerCase(text);
}

std::string Slash(const std::string& folder)
{
    return rt::IncludeTrailingPathDelimiter(folder);
}

std::string NoSlash(const std::string& folder)
{
    return rt::ExcludeTrailingPathDelimiter(folder);
}

// The text as the inside of a JavaScript literal in apostrophes.
std::string JsEscaped(const std::string& text)
{
    return rt::StringReplace(rt::StringReplace(text, "\\", "\\\\", rt::rfReplaceAll), "'", "\\'",
                             rt::rfReplaceAll);
}

// Deletes the file now or at the next restart, when present, through the deletion gate: one
// reached through a link stays (logged); where the restart rule refuses the put-off (a profile is
// the user's), a held file stays.
void RemoveFile(const std::string& file)
{
    if (rt::FileExists(file))
        setup::DeleteNowOrOnRestartAsItself(file);
}

// The folder when it is empty, else at the next restart; the same gate.
void RemoveFolder(const std::string& folder)
{
    if (rt::DirectoryExists(folder))
        setup::DeleteNowOrOnRestartAsItself(NoSlash(folder));
}

// The file now, through the gate (logged when not where named); true when it is gone.
bool DeleteFileNow(const std::string& file)
{
    const DWORD error = setup::LoggedWhereNamed(file, DeleteFileAsItself(file));
    return error == 0 || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Rewrites the file's lines through change (trimmed lower-case line -> new line, or false to
// keep the line).
template <class Change> void RewriteLines(const std::string& file, Change change)
{
    rt::TStringList lines;
    lines.LoadFromFile(file);
    for (int i = 0; i < lines.Count(); ++i) {
        std::string replaced;
        if (change(Lower(rt::Trim(lines.Get(i))), replaced))
            lines.Put(i, replaced);
    }
    lines.SaveToFile(file);
}

HKEY ExtensionsRoot()
{
    return TCoreBranding().Core().InstallForAllUsers() ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

std::string ContainerPrefPrefix()
{
    return Lower("firefoxcontainer_" + TCoreBranding().Core().BrandingID());
}

std::string Guid()
{
    return TCoreBranding().Core().FirefoxContainerExtensionGUID();
}

// When the move is refused, the deletion of the bridge under its first name tells why.
void RemoveUninstalledBridge(const std::string& bridge)
{
    const std::string moved = bridge + ".uninstalled";
    const bool wasMoved =
        RenameAsItself(rt::AnsiToWide(bridge), rt::AnsiToWide(moved), true) == 0;
    RemoveFile(wasMoved ? moved : bridge);
}

} // namespace

std::string FirefoxExtensionFolder()
{
    return toolbarlib::GetBrandingFolder() + "FirefoxContainer";
}

std::string FirefoxContainerPackage()
{
    return FirefoxExtensionFolder() + ".xpi";
}

bool CopyAndUnzip(const std::string& folder, const std::string& fileName,
                  TUnpackedEntries& unpacked)
{
    unpacked = {};
    const std::string copy = Slash(folder) + fileName;
    // Copied new: a file of that name there is none of the run's.
    if (!CopyFileA((toolbarlib::GetBrandingFolder() + fileName).c_str(), copy.c_str(), TRUE))
        return GetLastError() != ERROR_FILE_EXISTS;
    try {
        ExtractZipArchiveAsOwn(copy, folder, unpacked);
    } catch (const EZipArchiveError&) {
        unpacked = {};
        return false;
    }
    if (!unpacked.Files.empty() || !unpacked.Folders.empty())
        DeleteFileNow(copy);
    return true;
}

bool IsContainerFolderComplete(const std::string& folder)
{
    const std::string base = Slash(folder);
    return rt::FileExists(base + "install.rdf") && rt::FileExists(base + "chrome.manifest") &&
           (rt::FileExists(base + "chrome\\" + kContainerJar) ||
            rt::FileExists(base + "chrome\\" + kContainerAlternateJar));
}

setup::TFirefoxVersion ReadExtensionVersion(const std::string& folder)
{
    const std::string file = Slash(folder) + "install.rdf";
    if (!rt::FileExists(file))
        return {};
    rt::TStringList lines;
    lines.LoadFromFile(file);
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string line = Lower(rt::Trim(lines.Get(i)));
        if (StringStartsWith(line, "<em:version>") && StringEndsWith(line, "</em:version>"))
            return setup::ParseVersionNumber(line.substr(std::strlen("<em:version>")));
    }
    return {};
}

void ReplaceInTextFile(const std::string& file, const std::string& oldText,
                       const std::string& newText)
{
    setup::ReplaceInFile(file, oldText, newText);
}

void CustomiseInstallRdf(const std::string& file, const std::string& guid, const std::string& name,
                         const std::string& creator, const std::string& homePage,
                         const std::string& description)
{
    const std::string placeholder = Lower(std::string("<em:id>") + kContainerPlaceholderID);
    RewriteLines(file, [&](const std::string& line, std::string& replaced) {
        if (StringStartsWith(line, placeholder)) {
            replaced = "<em:id>" + EscapeXmlValue(guid) + "</em:id>";
            return true;
        }
        const std::pair<const char*, const std::string*> elements[] = {
            {"name", &name},
            {"creator", &creator},
            {"description", &description},
            {"homepageURL", &homePage}};
        for (const auto& [element, value] : elements) {
            const std::string open = std::string("<em:") + element + ">";
            const std::string close = std::string("</em:") + element + ">";
            if (StringStartsWith(line, Lower(open)) && StringEndsWith(line, Lower(close))) {
                replaced = open + EscapeXmlValue(*value) + close;
                return true;
            }
        }
        return false;
    });
}

void CustomiseJsConstants(const std::string& file, const std::string& nameSpace,
                          const std::string& registryKey, const std::string& toolbarName,
                          const std::string& module)
{
    const std::pair<const char*, std::string> constants[] = {
        {"var currentNamespace = ", Lower(nameSpace)},
        {"var toolbarRegistryKey = ", registryKey},
        {"var moduleName = ", module},
        {"var toolbarName = ", JsEscaped(toolbarName)}};
    RewriteLines(file, [&](const std::string& line, std::string& replaced) {
        for (const auto& [start, value] : constants)
            if (StringStartsWith(line, Lower(start))) {
                replaced = start + ("'" + value + "';");
                return true;
            }
        return false;
    });
}

void CustomiseFirefoxContainer(const std::string& folder)
{
    if (!rt::DirectoryExists(folder) || !IsContainerFolderComplete(folder))
        return;
    const TCoreBranding branding;
    const auto& core = branding.Core();
    const std::string displayName = branding.Text("IEToolbar_SDisplayName");
    const std::string script =
        rt::StringReplace(branding.Text("CustomHTMLScript"), ":", "", rt::rfReplaceAll);
    const std::string module = core.IEToolbarModuleName();
    const std::string id = Lower(core.BrandingID());
    const std::string registryKey =
        rt::StringReplace(core.BaseToolbarKeyLocation(), "\\", "\\\\", rt::rfReplaceAll);
    const std::string base = Slash(folder);

    CustomiseInstallRdf(base + "install.rdf", core.FirefoxContainerExtensionGUID(), displayName,
                        branding.Text("FirefoxToolbar_SCreatorName"),
                        branding.Text("ToolbarHomePage_SURL"),
                        branding.Text("FirefoxToolbar_SDescription"));
    ReplaceInTextFile(base + "components\\CustomScriptProtocol.js", "marlowescript", script);
    ReplaceInTextFile(base + "chrome.manifest", "veltranetb", id);

    const std::string jar = base + "chrome\\" + kContainerJar;
    // The run's own, made new and held: only what the jar gave is packed again.
    rt::TKernelHandle held;
    const std::string work =
        CreateOwnUniqueFolder(TempFolderOrRaise() + "firefoxcontainerJAR", &held);
    if (work.empty())
        throw EQPXException("The container's jar cannot be customised in " + folder +
                            ": no work folder can be made.");
    // The temporary folder is only litter: what happened to the jar is what counts.
    const auto removeWork = rt::ScopeExit([&] {
        held.Reset();
        setup::DeleteFolderTreeWhereNamed(work);
    });
    if (rt::FileExists(jar)) {
        TUnpackedEntries entries;
        ExtractZipArchiveAsOwn(jar, work, entries);
        if (!entries.Files.empty()) {
            // A jar that cannot go (not where its name says, or held) is not written over either.
            if (!DeleteFileNow(jar))
                throw EQPXException("The container's jar cannot be replaced in " + folder + ".");
            const std::string content = Slash(work) + "content\\";
            ReplaceInTextFile(content + "contents.rdf", "veltranetb", id);
            if (rt::FileExists(content + "firefoxcontainer.xul"))
                CustomiseJsConstants(content + "firefoxcontainer.xul", id, registryKey, displayName,
                                     module);
            ReplaceInTextFile(content + "DURQConst.js", "marlowescript", script);
            WriteStoredZipArchive(work, entries.Files, jar);
        }
    }
}

void ClearContainerPendingOperations(const std::string& folder, const std::string& jarName)
{
    const std::string base = Slash(folder);
    for (const std::string& path :
         {NoSlash(folder), base + "install.rdf", base + "chrome.manifest", base + "components",
          base + "components\\DURQXPCOMBridge.xpt", base + "chrome", base + "chrome\\" + jarName})
        ClearPendingFileOperations(path);
}

void ExtractFirefoxContainer(const std::string& target)
{
    // The run's own, made new and held: only what the package gave is installed.
    rt::TKernelHandle held;
    const std::string temp = CreateOwnUniqueFolder(TempFolderOrRaise() + "FirefoxContainer", &held);
    TUnpackedEntries unpacked;
    if (temp.empty())
        throw EQPXException("The container's temporary folder cannot be made.");
    // An extraction that stops or fails takes the folder with whatever is in it: all of it is the
    // run's own, the package copy and the entries of a damaged package included.
    auto removeTemp = rt::ScopeExit([&] {
        held.Reset();
        setup::DeleteFolderTreeWhereNamed(temp);
    });
    // A damaged package, or one naming entries outside its folder, is as good as incomplete.
    if (!CopyAndUnzip(temp, "FirefoxContainer.xpi", unpacked) || !IsContainerFolderComplete(temp))
        return;
    CustomiseFirefoxContainer(temp);

    bool copy = true;
    bool alternateJar = false;
    const std::string base = Slash(target);
    if (IsContainerFolderComplete(target)) {
        copy = false;
        if (setup::CompareVersionNumbers(ReadExtensionVersion(temp), ReadExtensionVersion(target)) >
            0) {
            const std::string bridge = base + "components\\" + kContainerBridge;
            if (rt::FileExists(bridge) && IsFileLocked(bridge)) {
                const std::string moved = bridge + ".uninstalled";
                setup::RenameWhereNamed(bridge, moved);
                if (rt::FileExists(moved))
                    RemoveFile(moved);
            }
            copy = true;
            const std::string jar = base + "chrome\\" + kContainerJar;
            if (rt::FileExists(jar) && IsFileLocked(jar)) {
                const std::string tempBase = Slash(temp);
                setup::RenameWhereNamed(tempBase + "chrome\\" + kContainerJar,
                                        tempBase + "chrome\\" + kContainerAlternateJar);
                ReplaceInTextFile(tempBase + "chrome.manifest", kContainerJar,
                                  kContainerAlternateJar);
                ReplaceInTextFile(tempBase + "install.rdf", kContainerJar, kContainerAlternateJar);
                for (std::string& file : unpacked.Files)
                    if (rt::AnsiSameText(file, std::string("chrome\\") + kContainerJar))
                        file = std::string("chrome\\") + kContainerAlternateJar;
                alternateJar = true;
            }
        }
    }
    if (copy)
        CopyUnpacked(temp, unpacked, target);
    ClearContainerPendingOperations(target, alternateJar ? kContainerAlternateJar : kContainerJar);
    removeTemp.Release();
    held.Reset();
    DeleteFirefoxContainer(temp);
}

void DeleteFirefoxContainer(const std::string& folder)
{
    if (!rt::DirectoryExists(folder))
        return;
    // Everything is best effort: what cannot go now goes at the next restart.
    try {
        const std::string base = Slash(folder);
        const std::string chrome = base + "chrome\\";
        RemoveFile(chrome + kContainerJar);
        RemoveFile(chrome + kContainerAlternateJar);
        RemoveFolder(chrome);

        const std::string components = base + "components\\";
        const std::string bridge = components + kContainerBridge;
        if (rt::FileExists(bridge)) {
            if (IsFileLocked(bridge))
                RemoveUninstalledBridge(bridge);
            else
                RemoveFile(bridge);
        }
        RemoveFile(components + "DURQXPCOMBridge.xpt");
        RemoveFile(components + "CustomScriptProtocol.js");
        RemoveFolder(components);

        RemoveFile(base + "install.rdf");
        RemoveFile(base + "chrome.manifest");
        RemoveFolder(base);
    } catch (const rt::Exception&) {
    }
}

void RegisterFirefoxExtension(const std::string& guid)
{
    TQPXRegistry registry(ExtensionsRoot(), KEY_READ | KEY_WRITE);
    try {
        registry.OpenKey(kExtensionsKey, true);
    } catch (const EQPXRegistryException&) {
        return;
    }
    registry.WriteStringSafe(guid, Slash(FirefoxExtensionFolder()));
    ResetExtensionCacheEntries(guid);
}

void ResetExtensionCacheEntries(const std::string& guid)
{
    static const char* const operations[] = {"needs-install", "needs-disable", "needs-upgrade",
                                             "needs-enable"};
    for (const std::string& profile : GetFirefoxProfileFolders()) {
        const std::string base = Slash(profile);
        const std::string cache = base + "extensions.cache";
        if (rt::FileExists(cache)) {
            rt::TStringList lines;
            lines.LoadFromFile(cache);
            for (int i = 0; i < lines.Count(); ++i) {
                std::string line = lines.Get(i);
                const std::string lower = Lower(line);
                if (lower.find(Lower(guid)) == std::string::npos ||
                    StringEndsWith(lower, "needs-uninstall"))
                    continue;
                for (const char* operation : operations)
                    if (StringEndsWith(lower, operation)) {
                        line = rt::StringReplace(line, operation, "",
                                                 rt::rfReplaceAll | rt::rfIgnoreCase);
                        break;
                    }
                lines.Put(i, line + "needs-uninstall");
            }
            lines.SaveToFile(cache);
        }
        // Firefox stages again what is left; what stays is no error.
        setup::DeleteFolderTreeWhereNamed(base + "extensions\\staged-xpis\\" + guid);
    }
}

HRESULT InstallFirefoxContainer()
{
    try {
        if (IsFirefoxInstalled()) {
            if (setup::IsFirefoxVersionAtLeast(setup::MakeVersionNumber(2, 0, 0, 0)))
                RegisterFirefoxExtension(Guid());
            SetFirefoxPref(ContainerPrefPrefix() + ".hidetoolbar", "false", true);
        }
        return S_OK;
    } catch (...) {
        // Any exception is E_FAIL to the export's caller; the trace says which.
        toolbarlib::SendTraceMessage(1, "Registering the Firefox container failed: " +
                                            rt::DescribeCurrentException());
        return E_FAIL;
    }
}

HRESULT UninstallFirefoxContainer()
{
    try {
        if (IsFirefoxInstalled()) {
            if (setup::IsFirefoxVersionAtLeast(setup::MakeVersionNumber(1, 5, 0, 0)))
                UninstallFirefoxContainerV15(Guid());
            else if (setup::IsFirefoxVersionAtLeast(setup::MakeVersionNumber(1, 0, 0, 0)))
                UninstallFirefoxContainerV10(Guid());
        }
        return S_OK;
    } catch (...) {
        // Any exception is E_FAIL to the export's caller; the trace says which.
        toolbarlib::SendTraceMessage(1, "Removing the Firefox container failed: " +
                                            rt::DescribeCurrentException());
        return E_FAIL;
    }
}

void UninstallFirefoxContainerV15(const std::string& guid)
{
    try {
        TQPXRegistry registry(ExtensionsRoot(), KEY_READ | KEY_WRITE);
        if (registry.TryOpenKey(kExtensionsKey))
            registry.DeleteValue(guid);
    } catch (const EQPXRegistryException&) {
        return;
    }
    ResetExtensionCacheEntries(guid);
    RemovePrefsContaining(ContainerPrefPrefix());

    const TCoreBranding branding;
    TEngineSession session(branding.Core().FirefoxBarConfigFileName(),
                           branding.Core().FirefoxPreferencesConfigFileName(),
                           rt::AnsiToWide(branding.Core().FirefoxConfigKeyName()));
    if (!session.Active())
        return;
    session.Run(L"PrepareSearchProviderUrls.Execute", {});
    RemoveFirefoxSearchPlugin(
        rt::WideToAnsi(session.Value(L"SearchProviderCaption")),
        rt::WideToAnsi(session.Value(L"AddressBarSearchPreparedURL")),
        rt::WideToAnsi(session.Value(L"AddressBarSearchPreparedCriticalURLPart")));
}

void UninstallFirefoxContainerV10(const std::string& guid)
{
    const std::string resource = "urn:mozilla:extension:" + guid;
    const std::string listItem = Lower("<RDF:li RDF:resource=\"" + resource + "\"/>");
    const std::string installDescription =
        Lower("<RDF:Description RDF:about=\"" + resource + "\" em:toBeInstalled=\"true\"/>");
    const std::string descriptionOpening = Lower("<RDF:Description RDF:about=\"" + resource + "\"");
    const std::string attributeLine = "em:toBeUninstalled=\"true\"";
    const auto trimmedLower = [](const rt::TStringList& lines, int i) {
        return Lower(rt::Trim(lines.Get(i)));
    };

    for (const std::string& profile : GetFirefoxProfileFolders()) {
        const std::string base = Slash(profile);
        const std::string rdf = base + "extensions\\Extensions.rdf";
        if (!rt::FileExists(rdf))
            continue;
        const std::string tempFolder = base + "extensions\\temp\\" + guid;
        // Firefox clears its own temporary folder; what stays is no error.
        const auto removeTemp = [&tempFolder] {
            if (rt::DirectoryExists(tempFolder))
                setup::DeleteFolderTreeWhereNamed(tempFolder);
        };
        rt::TStringList lines;
        lines.LoadFromFile(rdf);
        if (rt::FileExists(base + "extensions\\" + guid + "\\install.rdf")) {
            for (int i = lines.Count() - 1; i >= 0; --i)
                if (StringStartsWith(trimmedLower(lines, i), installDescription)) {
                    lines.Delete(i);
                    removeTemp();
                }
            const int count = lines.Count();
            for (int i = 0; i < count && i < lines.Count(); ++i) {
                if (!StringStartsWith(trimmedLower(lines, i), descriptionOpening))
                    continue;
                if (i + 1 >= lines.Count() || trimmedLower(lines, i + 1) != Lower(attributeLine))
                    lines.Insert(i + 1, attributeLine);
            }
            MarkComponentsChanged(profile);
        } else {
            removeTemp();
            for (int i = lines.Count() - 1; i >= 0; --i) {
                const std::string line = trimmedLower(lines, i);
                if (StringStartsWith(line, listItem) || StringStartsWith(line, installDescription))
                    lines.Delete(i);
            }
        }
        lines.SaveToFile(rdf);
    }
    RemovePrefsContaining(ContainerPrefPrefix());
}

void RemovePrefsContaining(const std::string& text)
{
    const std::string wanted = Lower(text);
    for (const std::string& profile : GetFirefoxProfileFolders()) {
        const std::string prefs = Slash(profile) + "prefs.js";
        if (!rt::FileExists(prefs))
            continue;
        rt::TStringList lines;
        lines.LoadFromFile(prefs);
        for (int i = lines.Count() - 1; i >= 0; --i)
            if (Lower(rt::Trim(lines.Get(i))).find(wanted) != std::string::npos)
                lines.Delete(i);
        lines.SaveToFile(prefs);
    }
}

void MarkComponentsChanged(const std::string& profileFolder)
{
    const std::string base = Slash(profileFolder);
    rt::TIniFile(base + "compatibility.ini")
        .WriteInteger("Compatibility", "Components List Changed", 1);
    rt::TIniFile(base + "components.ini").WriteInteger("Extra Files", "Count", 0);
}

void ResetFirefoxComponentRegistry()
{
    if (!IsFirefoxInstalled())
        return;
    for (const std::string& profile : GetFirefoxProfileFolders())
        for (const char* file : {"compreg.dat", "xpti.dat"})
            if (rt::FileExists(Slash(profile) + file))
                DeleteFileNow(Slash(profile) + file);
}

bool TFirefoxIntegration::IsFirefoxInstalled()
{
    try {
        return toolbarhost::IsFirefoxInstalled();
    } catch (...) {
        return false; // a probe: what cannot be read is not installed
    }
}

std::array<int32_t, 4> TFirefoxIntegration::GetFirefoxVersionFromMachineKey()
{
    const setup::TFirefoxVersion version = toolbarhost::GetFirefoxVersionFromMachineKey();
    return {version.Major, version.Minor, version.Release, version.Build};
}

} // namespace toolbarhost
