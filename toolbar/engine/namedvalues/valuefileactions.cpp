#include "toolbar/engine/namedvalues/valuefileactions.h"

#include "forms/standardcontrols/dialogs.h"
#include "network/transfer/urlmoniker.h"
#include "runtime/core/exceptions.h"
#include "runtime/files/files.h"
#include "runtime/text/hextext.h"
#include "runtime/persistence/propstream.h"
#include "runtime/streams/streams.h"
#include "runtime/lists/stringlist.h"
#include "runtime/text/sysutils.h"
#include "toolbar/engine/actionbase/actions.h"
#include "toolbar/engine/actionbase/actiontable.h"
#include "toolbar/lib/branding/brandingmanager.h"
#include "toolbar/lib/properties/propertylist.h"
#include "toolbar/lib/branding/tracesink.h"
#include "toolbar/lib/httprequestmanager.h"

#include <cctype>
#include <cstdint>
#include <memory>

using toolbarlib::SendTraceMessage;

namespace toolbarengine {

namespace {

enum class TParam { Present, Missing, WrongType };

// The string parameter by name: present (text set), missing, or of another type.
TParam ReadParam(toolbarlib::IPropertyList* list, const wchar_t* name, std::wstring& text)
{
    text.clear();
    if (list == nullptr)
        return TParam::Missing;
    rt::TBStr value;
    const HRESULT answer = list->GetString(rt::TBStr(std::wstring_view(name)).Get(), value.Out());
    if (answer == S_OK) {
        text = value.ToWString();
        return TParam::Present;
    }
    return answer == toolbarlib::PROPERTY_E_WRONGTYPE ? TParam::WrongType : TParam::Missing;
}

std::wstring ReadTitle(toolbarlib::IPropertyList* list, const wchar_t* fallback)
{
    std::wstring title;
    return ReadParam(list, L"Title", title) == TParam::Present ? title : fallback;
}

// ValueName's checks of the file actions; false (traced) when it is not a present text.
bool ReadValueName(toolbarlib::IPropertyList* list, const std::wstring& action,
                   std::wstring& valueName)
{
    switch (ReadParam(list, L"ValueName", valueName)) {
    case TParam::Present:
        return true;
    case TParam::WrongType:
        SendTraceMessage(0, L"Invalid type for parameter ValueName in action " + action);
        return false;
    case TParam::Missing:
        break;
    }
    SendTraceMessage(0, L"Missing mandatory parameter ValueName for action " + action);
    return false;
}

std::string ReadWholeFile(const std::string& fileName)
{
    rt::TFileStream file(fileName, rt::fmOpenRead | rt::fmShareDenyWrite);
    const int64_t size = file.Size();
    if (size > 64 * 1024 * 1024)
        throw rt::EReadError("Stream read error");
    std::string bytes(static_cast<size_t>(size), '\0');
    file.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
}

} // namespace

std::string EncodeValueFile(const std::wstring& text)
{
    std::string bytes(1, static_cast<char>(rt::vaWString));
    const auto count = static_cast<uint32_t>(text.size());
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((count >> shift) & 0xFF);
    for (wchar_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>((unit >> 8) & 0xFF);
    }
    return bytes;
}

std::wstring DecodeValueFile(const std::string& bytes)
{
    rt::TStringStream stream(bytes);
    rt::TReader reader(stream);
    const rt::TValueType type = reader.NextValue();
    if (type != rt::vaString && type != rt::vaLString && type != rt::vaWString &&
        type != rt::vaUTF8String)
        throw rt::EReadError("Invalid property value");
    return reader.ReadWideString();
}

std::string PortalEscape(const std::string& text)
{
    return rt::StringReplace(rt::StringReplace(text, "#", "#23", rt::rfReplaceAll), "&", "#26",
                             rt::rfReplaceAll);
}

std::string PortalUnescape(const std::string& text)
{
    return rt::StringReplace(rt::StringReplace(text, "#26", "&", rt::rfReplaceAll), "#23", "#",
                             rt::rfReplaceAll);
}

// ---- TImportExportValueActions -----------------------------------------------------------------

namespace {

enum class TImportExportValueAction { ExportValue, ImportValue, Unknown };

const TActionTable<TImportExportValueAction> kImportExportValueActions = {
    {L"ExportValue", TImportExportValueAction::ExportValue},
    {L"ImportValue", TImportExportValueAction::ImportValue},
};

} // namespace

HRESULT TImportExportValueActions::DoGetActionNames(std::wstring& names)
{
    kImportExportValueActions.AppendNames(names);
    return S_OK;
}

HRESULT TImportExportValueActions::DoExecuteAction(const std::wstring& name,
                                                   toolbarlib::IPropertyList* parameters,
                                                   rt::Variant& result)
{
    result.Clear();
    using Action = TImportExportValueAction;
    switch (kImportExportValueActions.Find(name, Action::Unknown)) {
    case Action::ExportValue:
        return ExportValue(parameters);
    case Action::ImportValue:
        return ImportValue(parameters, result);
    case Action::Unknown:
        break;
    }
    SendTraceMessage(0, L"Unknown Import Export Value action name: " + name);
    return E_FAIL;
}

HRESULT TImportExportValueActions::ExportValue(toolbarlib::IPropertyList* parameters)
{
    std::wstring valueName;
    if (!ReadValueName(parameters, L"ExportValue", valueName))
        return E_FAIL;
    forms::TSaveDialog dialog(nullptr);
    dialog.DefaultExt = "val";
    dialog.Filter = "*.val|*.val";
    dialog.FileName = rt::WideToAnsi(valueName);
    dialog.Title = rt::WideToAnsi(ReadTitle(parameters, L"Export"));
    if (!dialog.Execute())
        return E_FAIL;

    // Created only when it is not there, so an existing file is never touched.
    const rt::TKernelHandle file(CreateFileA(dialog.FileName.c_str(), GENERIC_WRITE, 0, nullptr,
                                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
            SendTraceMessage(0, L"ExportValue: File already exists");
            return E_FAIL;
        }
        throw rt::EFCreateError(rt::Format("Cannot create file \"%s\". %s",
                                           {dialog.FileName, rt::SysErrorMessage(error)}));
    }
    const std::string bytes = EncodeValueFile(valueName + L"=" + GetValueText(valueName));
    DWORD written = 0;
    if (!WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size())
        throw rt::EWriteError("Stream write error");
    return S_OK;
}

HRESULT TImportExportValueActions::ImportValue(toolbarlib::IPropertyList* parameters,
                                               rt::Variant& result)
{
    std::wstring valueName;
    if (!ReadValueName(parameters, L"ImportValue", valueName))
        return E_FAIL;
    forms::TOpenDialog dialog(nullptr);
    dialog.Filter = "*.val|*.val";
    dialog.Title = rt::WideToAnsi(ReadTitle(parameters, L"Import"));
    if (!dialog.Execute() || !rt::FileExists(dialog.FileName))
        return E_FAIL;

    const std::wstring text = DecodeValueFile(ReadWholeFile(dialog.FileName));
    if (text.empty()) {
        SendTraceMessage(0, L"Could not import value, this is an empty string.");
        return E_FAIL;
    }
    const size_t equals = text.find(L'=');
    if (equals == std::wstring::npos)
        return E_FAIL;
    // The file names its value, whatever ValueName says.
    const std::wstring value = text.substr(equals + 1);
    SetValueText(text.substr(0, equals), value, false, 0);
    result = rt::Variant(value);
    return S_OK;
}

// ---- TUploadDownloadValueActions ---------------------------------------------------------------

namespace {

// The two portal parameters, each traced and counted as empty when it is not a present text.
void ReadPortalParam(toolbarlib::IPropertyList* list, const wchar_t* name, std::wstring& text)
{
    switch (ReadParam(list, name, text)) {
    case TParam::Present:
        return;
    case TParam::WrongType:
        SendTraceMessage(0, L"Invalid parameter type (" + std::wstring(name) +
                                L") for action DownloadValue)");
        break;
    case TParam::Missing:
        SendTraceMessage(0, L"Missing mandatory parameter (" + std::wstring(name) +
                                L") for action DownloadValue");
        break;
    }
    text.clear();
}

// The escaped file name as it may stand in a URL: its "#" (and anything else a URL reads
// specially) percent-encoded, so the whole name reaches the portal.
std::string UrlSafe(const std::string& text)
{
    return rt::PercentEncode(text, [](unsigned char c) {
        return isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~';
    });
}

std::string PortalUrl(int index, const std::string& escapedFileName)
{
    const auto branding = toolbarlib::GetBrandingManager();
    std::string url;
    if (branding && branding->Section() != nullptr)
        url = index == 18 ? branding->Section()->UserFilesPortalGetFileURL()
                          : branding->Section()->UserFilesPortalPutFileURL();
    return rt::StringReplace(url, "%filename%", UrlSafe(escapedFileName),
                             rt::rfReplaceAll | rt::rfIgnoreCase);
}

// The user's file: its text, or empty when the portal has none yet (404). False (traced) when
// the fetch failed otherwise.
bool FetchUserFile(const std::string& escapedFileName, const std::wstring& action,
                   std::string& text)
{
    text.clear();
    try {
        TUrlMoniker moniker;
        moniker.MaxDataSize = toolbarlib::kMaxResponseSize;
        moniker.SetURL(PortalUrl(18, escapedFileName));
        moniker.Execute();
        rt::TStream& data = moniker.Data();
        text.resize(static_cast<size_t>(data.Size()));
        data.SetPosition(0);
        if (!text.empty())
            data.ReadBuffer(text.data(), static_cast<int32_t>(text.size()));
        return true;
    } catch (const EUMkBindFailed& error) {
        if (error.StatusCode() == 404)
            return true;
        SendTraceMessage(0, action + L": the user file could not be fetched: " +
                                rt::AnsiToWide(error.what()));
    } catch (const std::exception& error) {
        SendTraceMessage(0, action + L": the user file could not be fetched: " +
                                rt::AnsiToWide(error.what()));
    }
    return false;
}

enum class TUploadDownloadValueAction { UploadValue, DownloadValue, Unknown };

const TActionTable<TUploadDownloadValueAction> kUploadDownloadValueActions = {
    {L"UploadValue", TUploadDownloadValueAction::UploadValue},
    {L"DownloadValue", TUploadDownloadValueAction::DownloadValue},
};

} // namespace

HRESULT TUploadDownloadValueActions::DoGetActionNames(std::wstring& names)
{
    kUploadDownloadValueActions.AppendNames(names);
    return S_OK;
}

HRESULT TUploadDownloadValueActions::DoExecuteAction(const std::wstring& name,
                                                     toolbarlib::IPropertyList* parameters,
                                                     rt::Variant& result)
{
    result.Clear();
    using Action = TUploadDownloadValueAction;
    switch (kUploadDownloadValueActions.Find(name, Action::Unknown)) {
    case Action::UploadValue:
        return Transfer(true, parameters);
    case Action::DownloadValue:
        return Transfer(false, parameters);
    case Action::Unknown:
        break;
    }
    SendTraceMessage(0, L"Unknown UploadDownload action name: " + name);
    return E_FAIL;
}

HRESULT TUploadDownloadValueActions::Transfer(bool upload, toolbarlib::IPropertyList* parameters)
{
    const std::wstring action = upload ? L"UploadValue" : L"DownloadValue";
    std::wstring valueName, fileName;
    ReadPortalParam(parameters, L"ValueName", valueName);
    ReadPortalParam(parameters, L"FileName", fileName);
    if (valueName.empty() || fileName.empty())
        return E_FAIL;
    // The name stands in the portal's URL: it names one file and never walks the server's folders.
    if (fileName == L"." || fileName == L".." ||
        fileName.find_first_of(L"/\\") != std::wstring::npos) {
        SendTraceMessage(0, action + L": invalid file name: " + fileName);
        return E_FAIL;
    }

    const std::string escapedFileName = PortalEscape(rt::WideToAnsi(fileName));
    std::string fileText;
    if (!FetchUserFile(escapedFileName, action, fileText))
        return E_FAIL;
    rt::TStringList items;
    items.SetCommaText(fileText);
    const std::string name = rt::WideToAnsi(valueName);

    if (!upload) {
        SetValueText(valueName, rt::AnsiToWide(PortalUnescape(items.Values(name))), false, 0);
        return S_OK;
    }

    // An empty value removes the item.
    items.SetValues(name, PortalEscape(rt::WideToAnsi(GetValueText(valueName))));
    try {
        TUrlMoniker moniker;
        moniker.SetURL(PortalUrl(19, escapedFileName));
        moniker.Operation = umPost;
        moniker.Vars().Add("Filename=" + escapedFileName);
        moniker.Vars().Add("Filedata=" + items.CommaText());
        moniker.Execute();
        return S_OK;
    } catch (const std::exception& error) {
        SendTraceMessage(0, L"UploadValue: the user file could not be sent: " +
                                rt::AnsiToWide(error.what()));
    }
    return E_FAIL;
}

} // namespace toolbarengine
