#include "installer/run/ownfiles.h"

#include "foundation/files/adminonly.h"
#include "foundation/files/filetools.h"
#include "runtime/core/handles.h"

#include <windows.h>

#include <vector>

namespace {

struct TOwnFiles {
    std::vector<rt::TKernelHandle> held;
    std::vector<BYTE> account;
    std::wstring folder;      // as named
    std::wstring finalFolder; // the held folder's final path
    DWORD sharing = FILE_SHARE_READ;
    // A removal lets its files go once checked: its package deletes them while it runs.
    bool holdFiles = true;
    TOwnFilesRefusal refusal;
};

TOwnFiles& OwnFilesState()
{
    static TOwnFiles state;
    return state;
}

enum class THeld { Held, Missing, Refused };

// Opens the object as itself (a link at its place is opened, not followed). Reading its data is
// what makes the sharing count: a handle that only reads the rights denies no one anything.
HANDLE OpenAsItself(const std::wstring& Path, DWORD Sharing)
{
    return CreateFileW(
        Path.c_str(), FILE_READ_DATA | READ_CONTROL | FILE_READ_ATTRIBUTES | SYNCHRONIZE, Sharing,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Holds the levels above the folder so that no one renames or deletes one of them (and so moves
// the folder away and puts another in its place) while the run reads below it by name. Their
// rights are not asked: a drive's root lets users make folders in it, yet not rename those of
// others.
bool PinLevelsAbove(const std::wstring& Folder)
{
    TOwnFiles& state = OwnFilesState();
    // The separator that ends the root: that of "C:\", or the one after the share of
    // "\\server\share\".
    size_t root = 2;
    if (Folder.compare(0, 2, L"\\\\") == 0) {
        root = Folder.find(L'\\', 2);
        root = root == std::wstring::npos ? root : Folder.find(L'\\', root + 1);
    }
    for (size_t cut = Folder.rfind(L'\\'); cut != std::wstring::npos && cut >= root;
         cut = cut == root ? std::wstring::npos : Folder.rfind(L'\\', cut - 1)) {
        const std::wstring level = Folder.substr(0, cut == root ? cut + 1 : cut);
        rt::TKernelHandle handle(OpenAsItself(level, FILE_SHARE_READ | FILE_SHARE_WRITE));
        if (!handle) {
            state.refusal.Object = level;
            return false;
        }
        state.held.push_back(std::move(handle));
    }
    return true;
}

bool IsMissingObjectError(DWORD Error)
{
    return Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND;
}

// Opens the object as itself, denying others what the state's sharing leaves out, and keeps it
// (the folder always, the rest unless the run is a removal) when it lies where named, is of the
// kind asked and none but the trusted accounts can change it.
THeld HoldOwnObject(const std::wstring& Path, bool Folder, bool Keep = false)
{
    TOwnFiles& state = OwnFilesState();
    rt::TKernelHandle handle(OpenAsItself(Path, state.sharing));
    BY_HANDLE_FILE_INFORMATION info{};
    const bool usable = handle && IsWhereNamed(handle.Get(), Path) &&
                        GetFileInformationByHandle(handle.Get(), &info) &&
                        ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == Folder &&
                        IsChangeableOnlyByAccountOrAdministrators(
                            handle.Get(), state.account.empty() ? nullptr : state.account.data());
    if (!usable) {
        if (!handle && IsMissingObjectError(GetLastError()))
            return THeld::Missing;
        state.refusal.Object = Path;
        return THeld::Refused;
    }
    if (Keep || state.holdFiles)
        state.held.push_back(std::move(handle));
    return THeld::Held;
}

// The folder and everything below it.
bool HoldOwnTree(const std::wstring& Folder)
{
    if (HoldOwnObject(Folder, true) != THeld::Held)
        return false;
    WIN32_FIND_DATAW entry{};
    const rt::TFindHandle search(FindFirstFileW((Folder + L"\\*").c_str(), &entry));
    if (!search)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const std::wstring path = Folder + L"\\" + name;
        const bool folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                            (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
        // A link is held as itself and refused there: it does not lie where it is named.
        if (folder ? !HoldOwnTree(path) : HoldOwnObject(path, false) == THeld::Refused)
            return false;
    } while (FindNextFileW(search.Get(), &entry));
    return GetLastError() == ERROR_NO_MORE_FILES;
}

std::wstring OwnProgramPath()
{
    return WideModuleFileName(nullptr);
}

bool RefuseOwnFile(const std::wstring& Object)
{
    OwnFilesState().refusal.Object = Object;
    return false;
}

} // namespace

bool OwnFilesRuleApplies(const TInstallerCommandLine& Command)
{
    switch (Command.Mode) {
    case isInstall:
    case isUninstall:
    case isRegister:
    case isRepair:
        return !Command.Bootstrap;
    case isSetup:
    case isUnknown:
        break;
    }
    return false;
}

bool HoldOwnFiles(bool AllowDeletion)
{
    ReleaseOwnFiles();
    TOwnFiles& state = OwnFilesState();
    state.sharing = FILE_SHARE_READ | (AllowDeletion ? FILE_SHARE_DELETE : 0);
    state.holdFiles = !AllowDeletion;
    const std::wstring program = OwnProgramPath();
    const size_t cut = program.rfind(L'\\');
    state.folder = cut == std::wstring::npos ? std::wstring() : program.substr(0, cut);
    state.refusal.Folder = state.folder;
    state.account = RunningAccount();
    if (state.folder.empty() || state.account.empty())
        return RefuseOwnFile(program);
    if (!PinLevelsAbove(state.folder))
        return false;
    if (HoldOwnObject(state.folder, true, true) != THeld::Held)
        return RefuseOwnFile(state.folder);
    state.finalFolder = FinalPathOfHandle(state.held.back().Get());
    if (HoldOwnObject(program, false) != THeld::Held)
        return RefuseOwnFile(program);
    const size_t dot = program.rfind(L'.');
    const std::wstring replacement =
        (dot != std::wstring::npos && dot > cut ? program.substr(0, dot) : program) + L".rdl";
    if (HoldOwnObject(replacement, false) == THeld::Refused)
        return false;
    // The libraries the run loads from beside itself (the compound-file library, the toolbar
    // library while no installation is recorded).
    WIN32_FIND_DATAW entry{};
    const rt::TFindHandle search(FindFirstFileW((state.folder + L"\\*.dll").c_str(), &entry));
    if (search) {
        do {
            if (HoldOwnObject(state.folder + L"\\" + entry.cFileName, false) == THeld::Refused)
                return false;
        } while (FindNextFileW(search.Get(), &entry));
    }
    // Where the branding manager looks: the folder first, else the compound file.
    const std::wstring branding = state.folder + L"\\Branding";
    const DWORD attributes = GetFileAttributesW(branding.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return HoldOwnTree(branding);
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return RefuseOwnFile(branding);
    return HoldOwnObject(branding + L".dat", false) != THeld::Refused;
}

bool HoldOwnPackage(const std::wstring& Path)
{
    TOwnFiles& state = OwnFilesState();
    if (state.finalFolder.empty() || OwnFilesRefused() || Path.empty())
        return !OwnFilesRefused();
    // Whether it lies in the held folder, told by the final path of the folder it is found in.
    const size_t cut = Path.find_last_of(L"\\/");
    if (cut == std::wstring::npos)
        return true;
    const rt::TKernelHandle folder(
        CreateFileW(Path.substr(0, cut == 2 ? 3 : cut).c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    const std::wstring final = folder ? FinalPathOfHandle(folder.Get()) : std::wstring();
    if (final.empty() ||
        CompareStringOrdinal(final.c_str(), static_cast<int>(final.size()),
                             state.finalFolder.c_str(), static_cast<int>(state.finalFolder.size()),
                             TRUE) != CSTR_EQUAL)
        return true;
    return HoldOwnObject(Path, false) != THeld::Refused;
}

const TOwnFilesRefusal& OwnFilesRefusal()
{
    return OwnFilesState().refusal;
}

bool OwnFilesRefused()
{
    return !OwnFilesState().refusal.Object.empty();
}

void ReleaseOwnFiles()
{
    TOwnFiles& state = OwnFilesState();
    state.held.clear();
    state.folder.clear();
    state.finalFolder.clear();
    state.refusal = {};
}
