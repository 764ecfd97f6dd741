#include "network/reportingmanager.h"

#include "foundation/encoders/escapers.h"
#include "foundation/system/timetools.h"
#include "foundation/system/registry.h"
#include "runtime/com/com.h"
#include "runtime/text/datetime.h"
#include "runtime/core/handles.h"
#include "runtime/text/hextext.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

#include <vector>

namespace {

rt::TRegKey OpenKey(const std::string& path, bool create)
{
    rt::TRegKey key;
    if (create)
        RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE,
                        nullptr, key.Put(), nullptr);
    else
        RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.Put());
    return key;
}

std::string ReadText(HKEY key, const std::string& name, bool& found)
{
    found = false;
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    std::string text(size, '\0');
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                         &size) != ERROR_SUCCESS)
        return {};
    text.resize(size);
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    found = true;
    return text;
}

void WriteText(HKEY key, const std::string& name, const std::string& text)
{
    RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
}

bool IsGuidText(const std::string& text)
{
    if (text.size() != 38)
        return false;
    GUID guid;
    return SUCCEEDED(CLSIDFromString(rt::AnsiToWide(text).c_str(), &guid));
}

} // namespace

TReportingManager::TReportingManager() : scrambler_(std::make_unique<TIAEncryption>())
{
}

TReportingManager::~TReportingManager() = default;

std::string TReportingManager::EncodeName(const std::string& name) const
{
    rt::TStringStream source(name), target;
    scrambler_->Encode(source, target);
    return rt::HexEncode(target.DataString());
}

std::string TReportingManager::DecodeName(const std::string& coded) const
{
    std::string bytes;
    if (!rt::HexDecode(coded, bytes))
        return {};
    rt::TStringStream source(bytes), target;
    if (!scrambler_->Decode(source, target))
        return {};
    return target.DataString();
}

std::string TReportingManager::TodayText() const
{
    int year = 0, month = 0, day = 0;
    rt::DecodeDate(NowUtc(), year, month, day);
    return rt::Format("%.4d%.2d%.2d", {year, month, day});
}

void TReportingManager::SetValue(const std::string& scope, const std::string& name,
                                 const std::string& text)
{
    rt::TRegKey key = OpenKey(storeKey_ + "\\" + EncodeName(scope), true);
    if (key)
        WriteText(key.Get(), EncodeName(GetShortName(name)), text);
}

void TReportingManager::Increment(const std::string& scope, const std::string& name)
{
    SetValue(scope, "date", TodayText());
    rt::TRegKey key = OpenKey(storeKey_ + "\\" + EncodeName(scope), true);
    if (!key)
        return;
    const std::string value = EncodeName(GetShortName(name));
    bool found = false;
    const std::string stored = ReadText(key.Get(), value, found);
    const int64_t count = found ? rt::StrToInt64Def(stored.empty() ? "0" : stored, 0) + 1 : 1;
    WriteText(key.Get(), value, std::to_string(count));
}

std::string TReportingManager::BuildQuery(const std::string& scope)
{
    std::string query;
    rt::TRegKey key = OpenKey(storeKey_ + "\\" + EncodeName(scope), false);
    if (!key)
        return query;
    for (DWORD index = 0;; ++index) {
        char name[512];
        DWORD nameSize = sizeof(name);
        DWORD type = 0, size = 0;
        if (RegEnumValueA(key.Get(), index, name, &nameSize, nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS)
            break;
        bool found = false;
        const std::string value = ReadText(key.Get(), std::string(name, nameSize), found);
        query += DecodeName(std::string(name, nameSize)) + "=" + value + "&";
    }
    return query;
}

void TReportingManager::DeleteScope(const std::string& scope)
{
    rt::TRegKey store = OpenKey(storeKey_, false);
    if (store)
        RegDeleteTreeA(store.Get(), EncodeName(scope).c_str());
}

int32_t ReportCheckValue(const std::string& query, int32_t offset)
{
    int64_t sum = 0;
    for (char c : query) {
        const unsigned char code = c == '&' || c == '=' ? ' ' : static_cast<unsigned char>(c);
        sum += static_cast<int64_t>(code) - offset;
    }
    return static_cast<int32_t>(sum % 1024);
}

int32_t TReportingManager::CheckValue(const std::string& query) const
{
    return ReportCheckValue(query, CheckValueOffset);
}

TNexora2MainAppReportingManager::TNexora2MainAppReportingManager(TInstallReportSettings settings)
    : settings_(std::move(settings))
{
    SetMixByte(settings_.MixByte);
    CheckValueOffset = settings_.CheckValueOffset;
    SetStoreKey(settings_.StoreKey);
    reporting_ = false;
    sent_ = settings_.ReadUserActivated ? settings_.ReadUserActivated() : false;
    const std::string userId = settings_.ReadUserID ? settings_.ReadUserID() : std::string();
    installId_ = userId;
    if (!IsGuidText(userId)) {
        if (settings_.WriteUserID)
            settings_.WriteUserID(rt::GUIDToString(rt::CreateGUID()));
        installId_ = settings_.ReadUserID ? settings_.ReadUserID() : std::string();
    }
    if (!rt::SameText(installId_, userId))
        sent_ = false;
}

std::string TNexora2MainAppReportingManager::GetShortName(const std::string& name) const
{
    static const std::pair<const char*, const char*> table[] = {
        {"Machine", "m"},   {"User", "u"},      {"date", "d"},       {"ALL", "ca"},
        {"EMAILS", "ce"},   {"FILES", "cf"},    {"MUSIC", "cm"},     {"VIDEOS", "cv"},
        {"CONTACTS", "cc"}, {"PICTURES", "cp"}, {"FAVORITES", "cb"}, {"HISTORY", "ch"},
        {"WWEB", "w"},      {"WSHOP", "ws"},    {"WIMAGES", "wi"},   {"WNEWS", "wn"},
    };
    for (const auto& [longName, shortName] : table)
        if (name == longName)
            return shortName;
    return name;
}

std::string TNexora2MainAppReportingManager::BuildQuery(const std::string& scope)
{
    const std::string counters = TReportingManager::BuildQuery(scope);
    const std::string fileVersion =
        rt::StringReplace(settings_.FileVersion, ".", "", rt::rfReplaceAll);
    std::string os;
    if (reporting_) {
        OSVERSIONINFOA version{};
        version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        GetVersionExA(&version);
#pragma GCC diagnostic pop
        os = rt::Format("osp=%d", {static_cast<int64_t>(version.dwPlatformId)}) + "&" +
             rt::Format("osv=%d.%d.%d", {static_cast<int64_t>(version.dwMajorVersion),
                                         static_cast<int64_t>(version.dwMinorVersion),
                                         static_cast<int64_t>(version.dwBuildNumber)}) +
             "&";
    }
    std::string query = "v=" + fileVersion + "|" + settings_.BuildNumber + "|" +
                        settings_.BrandingID + "&" + "u" + "=" + installId_ + "&" + os + counters;
    query += "r=" +
             TEscapeString::ConvertString(CreateEscaper<TEscapeStringURL>,
                                          settings_.DefaultUpdateAddress) +
             "&";
    return settings_.ReportingPage + "?" + query + "i=" + std::to_string(CheckValue(query)) +
           "&f=/" + settings_.DefaultUpdateFile;
}

void TNexora2MainAppReportingManager::Increment(const std::string& scope, const std::string& name)
{
    if (!sent_ && settings_.UserActivationReporting && settings_.UsageReportingEnabled) {
        reporting_ = true;
        SendReport();
        reporting_ = false;
    }
    if (settings_.UserSearchCountReporting && settings_.UsageReportingEnabled)
        TReportingManager::Increment(scope, name);
}

void TNexora2MainAppReportingManager::SendReport()
{
    if (settings_.WriteUserActivated)
        settings_.WriteUserActivated(true);
    sent_ = true;
    std::string machineId =
        settings_.MachineInstallId ? settings_.MachineInstallId(settings_.GlobalBrandingID) : "";
    if (machineId.empty())
        machineId = "unknown install id";
    SetValue("SEARCH", "Machine", machineId);
    if (settings_.StartForcedCheck)
        settings_.StartForcedCheck();
}

void TNexora2MainAppReportingManager::SendInstallReport(bool wait)
{
    if (sent_)
        return;
    reporting_ = true;
    SendReport();
    reporting_ = false;
    if (!wait || !settings_.CheckRunning)
        return;
    while (settings_.CheckRunning()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}

TNexora2MainAppReportingManager& GetNexora2MainAppReportingManager()
{
    static std::unique_ptr<TNexora2MainAppReportingManager> manager;
    if (!manager)
        manager =
            std::make_unique<TNexora2MainAppReportingManager>(InstallReportSettingsFromBranding());
    return *manager;
}
