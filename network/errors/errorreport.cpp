#include "network/errors/errorreport.h"

#include "config/storages/registrystorage.h"
#include "foundation/core/errorlog.h"
#include "foundation/core/stringtools.h"
#include "foundation/system/versioninfo.h"
#include "runtime/core/handles.h"
#include "runtime/core/module.h"
#include "runtime/text/datetime.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

#include <algorithm>
#include <cctype>

RT_PUBLISH(TBaseAppConfigErrorReport, TBaseConfigSection,
           BASE_APP_CONFIG_ERROR_REPORT_PROPS(RT_PROP_ENTRY))

// ---- product information -----------------------------------------------------------------------

void TProductInformation::Fill()
{
    GetProductIdentity(Name, Version, Language);
    GetProductDetails(DisplayVersion, Edition, InternalName, Build);
}

void TProductInformation::GetProductDetails(std::string& displayVersion, std::string& edition,
                                            std::string& internalName, std::string& build)
{
    displayVersion.clear();
    edition.clear();
    internalName.clear();
    build.clear();
}

TBasicProductInformation::TBasicProductInformation(const std::string& fileName)
    : versionInfo_(std::make_unique<TVeltraneVersionInfo>(fileName))
{
    Fill();
}

void TBasicProductInformation::GetProductIdentity(std::string& name, std::string& version,
                                                  std::string& language)
{
    name = versionInfo_->ProductName;
    version = versionInfo_->ProductVersion;
    language = versionInfo_->LanguageCode;
}

void TBasicProductInformation::GetProductDetails(std::string& displayVersion, std::string& edition,
                                                 std::string& internalName, std::string& build)
{
    displayVersion = versionInfo_->VersionText;
    edition = versionInfo_->ProductCode;
    internalName = versionInfo_->InternalName;
    build = versionInfo_->BuildNumber;
}

// ---- environment -------------------------------------------------------------------------------

namespace {

const char* const kProcessorKey = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";

// The raw bytes of a value, read with the 255-byte buffer the report has always used; false
// when the key or value cannot be read or does not fit.
bool ReadRegistryBytes(HKEY root, const char* key, const char* name, std::string& bytes,
                       DWORD* type = nullptr)
{
    rt::TRegKey opened;
    if (RegOpenKeyExA(root, key, 0, KEY_QUERY_VALUE, opened.Put()) != ERROR_SUCCESS)
        return false;
    char buffer[255];
    DWORD size = sizeof(buffer);
    DWORD valueType = 0;
    if (RegQueryValueExA(opened.Get(), name, nullptr, &valueType, reinterpret_cast<BYTE*>(buffer),
                         &size) != ERROR_SUCCESS)
        return false;
    bytes.assign(buffer, size);
    if (type != nullptr)
        *type = valueType;
    return true;
}

std::string ReadRegistryText(HKEY root, const char* key, const char* name)
{
    std::string bytes;
    if (!ReadRegistryBytes(root, key, name, bytes))
        return {};
    return std::string(bytes.c_str()); // up to the terminating zero
}

uint32_t KiloBytes(DWORDLONG bytes)
{
    return static_cast<uint32_t>((bytes + 512) / 1024);
}

} // namespace

std::string GetFileVersionText(const std::string& fileName)
{
    try {
        TFileVersionInfo info(fileName);
        const VS_FIXEDFILEINFO& fixed = info.FixedFileInfo();
        return rt::Format("%d.%d.%d.%d",
                          {HIWORD(fixed.dwFileVersionMS), LOWORD(fixed.dwFileVersionMS),
                           HIWORD(fixed.dwFileVersionLS), LOWORD(fixed.dwFileVersionLS)});
    } catch (const std::exception&) {
        return {};
    }
}

std::string GetBrowserVersionText(const std::string& browserCommand)
{
    std::string command;
    std::copy_if(browserCommand.begin(), browserCommand.end(), std::back_inserter(command),
                 [](char c) { return c != '"'; });
    const std::string lower = rt::LowerCase(command);
    const size_t exe = lower.find(".exe");
    if (exe == std::string::npos)
        return {};
    return GetFileVersionText(command.substr(0, exe + 4));
}

std::string BiosTextFromMultiString(const std::string& bytes)
{
    if (bytes.size() < 3)
        return {};
    std::string text;
    for (size_t i = 0; i + 2 < bytes.size(); ++i) {
        if (bytes[i] == '\0')
            text += ", ";
        else
            text += bytes[i];
    }
    return text;
}

TEnvironmentInfo::TEnvironmentInfo()
{
    OSVERSIONINFOEXA version{};
    version.dwOSVersionInfoSize = sizeof(version);
    bool extended = GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&version)) != 0;
    if (!extended) {
        version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&version));
    }
    std::string minor = std::to_string(version.dwMinorVersion);
    OSVersionNumber = std::stod(std::to_string(version.dwMajorVersion) + "." + minor);
    Platform = version.dwPlatformId;
    OSDescription = rt::Format("%s Version: %f Build Number: %d",
                               {std::string(version.szCSDVersion), OSVersionNumber,
                                static_cast<int>(version.dwBuildNumber)});
    if (extended) {
        ServicePack = rt::Format("%u.%u", {static_cast<unsigned>(version.wServicePackMajor),
                                           static_cast<unsigned>(version.wServicePackMinor)});
        OSSuites = rt::Format("%s ($%.8x)", {GetSuiteMaskNames(version.wSuiteMask),
                                             static_cast<unsigned>(version.wSuiteMask)});
        OSProductType = rt::Format("%s ($%.8x)", {GetProductTypeName(version.wProductType),
                                                  static_cast<unsigned>(version.wProductType)});
    }
    IsTabletPC = GetSystemMetrics(SM_TABLETPC) != 0;
    IsMediaCenter = GetSystemMetrics(SM_MEDIACENTER) != 0;

    std::string speed;
    DWORD type = 0;
    if (ReadRegistryBytes(HKEY_LOCAL_MACHINE, kProcessorKey, "~MHz", speed, &type) &&
        type == REG_DWORD && speed.size() >= sizeof(DWORD)) {
        DWORD mhz = 0;
        memcpy(&mhz, speed.data(), sizeof(mhz));
        ProcessorSpeed = mhz;
    }
    Processor = ReadRegistryText(HKEY_LOCAL_MACHINE, kProcessorKey, "Identifier");
    SystemType = ReadRegistryText(HKEY_LOCAL_MACHINE, kProcessorKey, "VendorIdentifier");
    std::string bios;
    if (ReadRegistryBytes(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System", "SystemBiosVersion",
                          bios))
        Bios = BiosTextFromMultiString(bios);
    Browser = ReadRegistryText(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", nullptr);
    BrowserVersion = GetBrowserVersionText(Browser);

    ScreenResolution =
        rt::Format("%d x %d", {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
    char fileSystem[MAX_PATH + 1] = {};
    if (GetVolumeInformationA(nullptr, nullptr, 0, nullptr, nullptr, nullptr, fileSystem,
                              sizeof(fileSystem)))
        FileSystem = fileSystem;
    CommCtlVersion = GetFileVersionText("comctl32.dll");
    MSHTMLVersion = GetFileVersionText("mshtml.dll");
    RefreshMemory();
}

void TEnvironmentInfo::RefreshMemory()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status))
        return;
    PhysicalMemory = KiloBytes(status.ullTotalPhys);
    AvailableVirtualMemory = KiloBytes(status.ullAvailPageFile);
    AvailableMemory = KiloBytes(status.ullAvailPhys + status.ullAvailPageFile);
}

// ---- the report --------------------------------------------------------------------------------

TBaseAppErrorReport::TBaseAppErrorReport()
    : Settings(std::make_unique<TBaseAppConfigErrorReport>(std::make_unique<TRegistryConfigStorage>(
          HKEY_CURRENT_USER, "SOFTWARE\\Veltrane\\ErrorReport", true)))
{
}

TBaseAppErrorReport::~TBaseAppErrorReport() = default;

bool TBaseAppErrorReport::SetProductInformation(std::unique_ptr<TProductInformation> info)
{
    const bool given = info != nullptr;
    ProductInformation = std::move(info);
    return given;
}

namespace {
std::unique_ptr<TBaseAppErrorReport>& ReportInstance()
{
    static std::unique_ptr<TBaseAppErrorReport> instance;
    return instance;
}
} // namespace

TBaseAppErrorReport& GetErrorReport()
{
    auto& instance = ReportInstance();
    if (!instance)
        instance = std::make_unique<TBaseAppErrorReport>();
    return *instance;
}

void DoneErrorReport()
{
    ReportInstance().reset();
}

void SetReportLists(TBaseAppErrorReport& report, const rt::TStrings* callStack,
                    const rt::TStrings* registers)
{
    if (callStack != nullptr)
        report.CallStack.Assign(*callStack);
    if (registers != nullptr)
        report.Registers.Assign(*registers);
    report.Environment.RefreshMemory();
}

// ---- credentials -------------------------------------------------------------------------------

namespace {

bool EndsValue(char c)
{
    return c == '&' || c == ';' || c == '"' || c == '\'' || c == '<' || c == '>' ||
           std::isspace(static_cast<unsigned char>(c));
}

// "scheme://user:password@host": everything between "://" and the "@" of the authority. The
// masked text is built in one pass, and the "@" is looked for inside the authority only.
void MaskUserInfo(std::string& text)
{
    std::string result;
    size_t copied = 0;
    size_t pos = 0;
    while ((pos = text.find("://", pos)) != std::string::npos) {
        const size_t start = pos + 3;
        size_t end = start;
        while (end < text.size() && text[end] != '/' && text[end] != '?' && text[end] != '#' &&
               !EndsValue(text[end]))
            ++end;
        size_t behindAt = end;
        while (behindAt > start && text[behindAt - 1] != '@')
            --behindAt;
        if (behindAt > start) {
            result.append(text, copied, start - copied);
            result += "****";
            copied = behindAt - 1;
            pos = behindAt;
        } else {
            pos = start;
        }
    }
    if (copied == 0)
        return;
    result.append(text, copied, std::string::npos);
    text = std::move(result);
}

// name=value pairs whose name speaks of a password or credential.
void MaskSecretValues(std::string& text)
{
    static const char* const kNames[] = {"password", "passwd", "pwd",    "pass",   "credentials",
                                         "secret",   "token",  "apikey", "api_key"};
    const std::string lower = rt::LowerCase(text);
    std::string result;
    size_t copied = 0;
    for (size_t eq = lower.find('='); eq != std::string::npos; eq = lower.find('=', eq + 1)) {
        size_t nameStart = eq;
        while (nameStart > 0 && (std::isalnum(static_cast<unsigned char>(lower[nameStart - 1])) ||
                                 lower[nameStart - 1] == '_'))
            --nameStart;
        const std::string name = lower.substr(nameStart, eq - nameStart);
        if (std::find(std::begin(kNames), std::end(kNames), name) == std::end(kNames))
            continue;
        size_t end = eq + 1;
        while (end < text.size() && !EndsValue(text[end]))
            ++end;
        if (end == eq + 1 || eq + 1 < copied)
            continue;
        result.append(text, copied, eq + 1 - copied);
        result += "****";
        copied = end;
    }
    result.append(text, copied, std::string::npos);
    text = std::move(result);
}

} // namespace

std::string RemoveCredentials(const std::string& text)
{
    std::string result = text;
    MaskUserInfo(result);
    MaskSecretValues(result);
    return result;
}

// ---- the generator -----------------------------------------------------------------------------

namespace {

std::string ModuleFileName(HMODULE module)
{
    char buffer[MAX_PATH * 2] = {};
    const DWORD length = GetModuleFileNameA(module, buffer, sizeof(buffer));
    std::string name(buffer, length);
    char longName[MAX_PATH * 2] = {};
    const DWORD longLength = GetLongPathNameA(name.c_str(), longName, sizeof(longName));
    if (longLength > 0 && longLength < sizeof(longName))
        return longName;
    return name;
}

const char* PlatformName(uint32_t platform)
{
    switch (platform) {
    case 0:
        return "Windows 3.1";
    case 1:
        return "Windows 95/98/Me";
    case 2:
        return "Windows NT/2000/XP";
    default:
        return "Unknown";
    }
}

const char* YesNo(bool value)
{
    return value ? "Yes" : "No";
}

} // namespace

void TBaseAppErrorReportGenerator::Generate(rt::TStrings& lines)
{
    using rt::Format;
    TBaseAppErrorReport& report = GetErrorReport();
    const rt::TDateTime now = rt::Now();
    const rt::TFormatSettings& settings = rt::FormatSettings();
    lines.Add(Format("Error occurred on %1:s at %0:s.",
                     {rt::FormatDateTime(settings.LongTimeFormat, now),
                      rt::FormatDateTime(settings.ShortDateFormat, now)}));
    lines.Add("");

    lines.Add("Error:");
    std::string errors;
    for (int i = 0; i < ErrorLines.Count(); ++i)
        errors += ErrorLines.Strings(i) + "\r\n";
    lines.Add(errors);

    lines.Add("Error Report:");
    lines.Add(Format("  Email: %s", {Email}));
    lines.Add("  Description of the problem:");
    if (Description != nullptr)
        for (int i = 0; i < Description->Count(); ++i)
            lines.Add(Format("    %s", {Description->Strings(i)}));
    lines.Add("");

    const TProductInformation* product = report.ProductInformation.get();
    auto field = [&](std::string TProductInformation::*member) {
        return product != nullptr ? product->*member : std::string();
    };
    lines.Add("Product:");
    lines.Add(Format("  Name: %s", {field(&TProductInformation::Name)}));
    lines.Add(Format("  Version: %s", {field(&TProductInformation::Version)}));
    lines.Add(Format("  Language: %s", {field(&TProductInformation::Language)}));
    lines.Add(Format("  Display Version: %s", {field(&TProductInformation::DisplayVersion)}));
    lines.Add(Format("  Edition: %s", {field(&TProductInformation::Edition)}));
    lines.Add(Format("  Build: %s", {field(&TProductInformation::Build)}));
    lines.Add(Format("  EXE Location: %s", {ModuleFileName(nullptr)}));
    lines.Add("");

    if (IncludeErrorDetails) {
        lines.Add("Error Stack:");
        // Eight digits at least; a 64-bit load address keeps all of its digits.
        lines.Add(
            "  Base Address: 0x" +
            rt::IntToHex(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(rt::ThisModule())), 8));
        for (int i = 0; i < report.CallStack.Count(); ++i)
            lines.Add("  " + report.CallStack.Strings(i));
        if (report.Registers.Count() > 0) {
            lines.Add("");
            lines.Add("Registers:");
            for (int i = 0; i < report.Registers.Count(); ++i)
                lines.Add("  " + report.Registers.Strings(i));
        }
        lines.Add("");
    }

    if (IncludeSystemInformation) {
        const TEnvironmentInfo& env = report.Environment;
        lines.Add("System Information:");
        lines.Add(Format("  Platform: %s", {std::string(PlatformName(env.Platform))}));
        lines.Add(Format("  OS Version: %s", {env.OSDescription}));
        lines.Add(Format("  Service Pack: %s", {env.ServicePack}));
        lines.Add(Format("  OS Suites: %s", {env.OSSuites}));
        lines.Add(Format("  OS Product Type: %s", {env.OSProductType}));
        lines.Add(Format("  Is Tablet PC Edition: %s", {std::string(YesNo(env.IsTabletPC))}));
        lines.Add(Format("  Is Media Center Edition: %s", {std::string(YesNo(env.IsMediaCenter))}));
        lines.Add(Format("  System Type: %s", {env.SystemType}));
        lines.Add(Format("  Processor: %s", {env.Processor}));
        lines.Add(Format("  Processor Speed: %f", {env.ProcessorSpeed}));
        lines.Add(Format("  File System: %s", {env.FileSystem}));
        lines.Add(Format("  Physical Memory: %d k", {static_cast<int64_t>(env.PhysicalMemory)}));
        lines.Add(Format("  Available Memory: %d k", {static_cast<int64_t>(env.AvailableMemory)}));
        lines.Add(Format("  Available Virtual Memory: %d k",
                         {static_cast<int64_t>(env.AvailableVirtualMemory)}));
        lines.Add(Format("  Bios: %s", {env.Bios}));
        lines.Add(Format("  Browser: %s", {env.Browser}));
        lines.Add(Format("  Browser Language: %s", {env.BrowserLanguage}));
        lines.Add(Format("  Browser Version: %s", {env.BrowserVersion}));
        lines.Add(Format("  Screen Resolution: %s", {env.ScreenResolution}));
        lines.Add(Format("  CommCtl Version: %s", {env.CommCtlVersion}));
        lines.Add(Format("  MSHTML Version: %s", {env.MSHTMLVersion}));
        lines.Add("");
    }

    rt::TStringList errorLog;
    if (CopyErrorLog(errorLog) > 0) {
        lines.Add("Error Log:");
        for (int i = 0; i < errorLog.Count(); ++i)
            lines.Add(errorLog.Strings(i));
    }
    lines.AddStrings(ExtraLines);

    // Error-log entries and attached files may quote web addresses or form data with a login;
    // the report is shown, saved and sent, so none may leave in it.
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string line = lines.Strings(i);
        const std::string clean = RemoveCredentials(line);
        if (clean != line)
            lines.Put(i, clean);
    }
}

void TBaseAppErrorReportGenerator::GenerateToStream(rt::TStream& stream)
{
    rt::TStringList lines;
    Generate(lines);
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string line = lines.Strings(i) + "\r\n";
        stream.WriteBuffer(line.data(), static_cast<int32_t>(line.size()));
    }
}
