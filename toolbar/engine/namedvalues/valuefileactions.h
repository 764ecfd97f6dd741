// Carrying a named value to another computer: in a ".val" file the user picks, or in the user's
// file on the branding's user-files portal.
#pragma once

#include "toolbar/engine/actionbase/baseactions.h"

#include <string>

namespace toolbarengine {

// "ExportValue", "ImportValue": one "name=value" wide string in a ".val" file chosen in the file
// dialogs. An existing file is never overwritten.
class TImportExportValueActions final : public TKVOBaseActions {
public:
    TImportExportValueActions(ILiveContentEngine* liveContentEngine,
                              IComponentEngine* componentEngine)
        : TKVOBaseActions(liveContentEngine, componentEngine)
    {
    }

protected:
    HRESULT DoGetActionNames(std::wstring& names) override;
    HRESULT DoExecuteAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                            rt::Variant& result) override;

private:
    HRESULT ExportValue(toolbarlib::IPropertyList* parameters);
    HRESULT ImportValue(toolbarlib::IPropertyList* parameters, rt::Variant& result);
};

// "UploadValue", "DownloadValue": values kept as items of the user's comma-text file on the
// portal (branding values UserFilesPortalGetFileURL and UserFilesPortalPutFileURL). A fetch
// that fails, other than the portal answering that the file is not there yet (404), changes
// nothing: no value is set and nothing is sent.
class TUploadDownloadValueActions final : public TKVOBaseActions {
public:
    TUploadDownloadValueActions(ILiveContentEngine* liveContentEngine,
                                IComponentEngine* componentEngine)
        : TKVOBaseActions(liveContentEngine, componentEngine)
    {
    }

protected:
    HRESULT DoGetActionNames(std::wstring& names) override;
    HRESULT DoExecuteAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                            rt::Variant& result) override;

private:
    HRESULT Transfer(bool upload, toolbarlib::IPropertyList* parameters);
};

// The ".val" file's one string: the value type byte 18, the count of UTF-16 units and the
// units. Reading also takes the 8-bit (6, 12) and UTF-8 (20) forms; any other type raises
// EReadError "Invalid property value", a count beyond the file's end "Stream read error".
std::string EncodeValueFile(const std::wstring& text);
std::wstring DecodeValueFile(const std::string& bytes);

// The portal's escaping of values and file names: "#" -> "#23", then "&" -> "#26"; and back.
std::string PortalEscape(const std::string& text);
std::string PortalUnescape(const std::string& text);

} // namespace toolbarengine
