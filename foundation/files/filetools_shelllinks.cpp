// Shell links (".lnk" files) through the system's shell link object.
#include "foundation/files/filetools.h"

#include "foundation/system/sysinfo.h"
#include "runtime/com/com.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <objbase.h>
#include <ole2.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace {

std::string WithLinkExtension(const std::string& linkFile)
{
    if (rt::LowerCase(rt::ExtractFileExt(linkFile)) == ".lnk")
        return linkFile;
    return rt::ChangeFileExt(linkFile, ".lnk");
}

// OLE for the length of one call, on whatever thread makes it.
class TOleInitGuard {
public:
    TOleInitGuard() : result_(OleInitialize(nullptr)) {}
    ~TOleInitGuard()
    {
        if (SUCCEEDED(result_))
            OleUninitialize();
    }
    TOleInitGuard(const TOleInitGuard&) = delete;
    TOleInitGuard& operator=(const TOleInitGuard&) = delete;

private:
    HRESULT result_;
};

HRESULT processOleResult = E_FAIL;
HRESULT shellToolsOleResult = E_FAIL;

} // namespace

TShellLink::TShellLink()
{
    rt::OleCheck(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                  reinterpret_cast<void**>(&shellLink_)),
                 "CoCreateInstance(ShellLink)");
}

TShellLink::~TShellLink()
{
    if (shellLink_)
        shellLink_->Release();
}

void CreateShellLink(const std::string& LinkFile, const std::string& Target,
                     const std::string& Arguments, const std::string& WorkingFolder,
                     int ShowCommand, bool Overwrite, const std::string& IconFile, int IconIndex)
{
    const std::string linkFile = WithLinkExtension(LinkFile);
    if (rt::FileExists(linkFile)) {
        if (!Overwrite)
            throw ECreateShellLinkError::CreateError(ERROR_INVALID_PARAMETER);
        // The Start menu and the desktop are the user's to change: the old link goes only where
        // it is named.
        if (const DWORD error = DeleteFileWhereNamed(linkFile))
            throw ECreateShellLinkError::CreateError(error);
    }
    TOleInitGuard ole;
    try {
        TShellLink link;
        IShellLinkA* shellLink = link.ShellLink();
        rt::OleCheck(shellLink->SetPath(Target.c_str()), "Setting the shortcut's target");
        rt::OleCheck(shellLink->SetArguments(Arguments.c_str()),
                     "Setting the shortcut's arguments");
        rt::OleCheck(shellLink->SetWorkingDirectory(WorkingFolder.c_str()),
                     "Setting the shortcut's working folder");
        rt::OleCheck(shellLink->SetShowCmd(ShowCommand), "Setting the shortcut's show command");
        if (!IconFile.empty())
            rt::OleCheck(shellLink->SetIconLocation(IconFile.c_str(), IconIndex),
                         "Setting the shortcut's icon");
        rt::ComPtr<IPersistFile> file;
        rt::OleCheck(shellLink->QueryInterface(IID_IPersistFile,
                                               reinterpret_cast<void**>(file.GetAddressOf())),
                     "QueryInterface(IPersistFile)");
        rt::OleCheck(file->Save(rt::AnsiToWide(linkFile).c_str(), TRUE),
                     "Saving the shortcut " + linkFile);
    } catch (const rt::EOleSysError& e) {
        throw ECreateShellLinkError::CreateError(e.ErrorCode());
    } catch (const ECreateShellLinkError&) {
        throw;
    } catch (const std::exception&) {
        throw ECreateShellLinkError::CreateError(ERROR_GEN_FAILURE);
    }
}

void DeleteShellLink(const std::string& LinkFile)
{
    const std::string linkFile = WithLinkExtension(LinkFile);
    const DWORD error = DeleteFileWhereNamed(linkFile);
    if (error != 0 && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
        throw EDeleteShellLinkError::CreateError(error);
}

std::string ResolveShellLink(const std::string& LinkFile)
{
    if (!rt::FileExists(LinkFile))
        return {};
    TShellLink link;
    IShellLinkA* shellLink = link.ShellLink();
    rt::ComPtr<IPersistFile> file;
    if (FAILED(shellLink->QueryInterface(IID_IPersistFile,
                                         reinterpret_cast<void**>(file.GetAddressOf()))) ||
        FAILED(file->Load(rt::AnsiToWide(LinkFile).c_str(), STGM_READ)))
        return {};
    // A target that has moved away still leaves the stored path to read.
    shellLink->Resolve(nullptr, SLR_NO_UI);
    char path[MAX_PATH] = {};
    if (FAILED(shellLink->GetPath(path, MAX_PATH, nullptr, 0)))
        return {};
    return path;
}

void InitShellLinkOle()
{
    processOleResult = OleInitialize(nullptr);
}

void DoneShellLinkOle()
{
    if (SUCCEEDED(processOleResult))
        OleUninitialize();
    processOleResult = E_FAIL;
}

void InitShellToolsOle()
{
    // A library must leave the threads of its host program alone.
    if (GetCurrentModuleHandle() == GetModuleHandleA(nullptr))
        shellToolsOleResult = OleInitialize(nullptr);
}

void DoneShellToolsOle()
{
    if (SUCCEEDED(shellToolsOleResult))
        OleUninitialize();
    shellToolsOleResult = E_FAIL;
}
