#include "installer/run/ownfiles.h"

#include "foundation/files/adminonly.h"
#include "foundation/files/filetools.h"
#include "foundation/system/productversion.h"
#include "runtime/core/handles.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

#include <optional>
#include <vector>

namespace {

struct TOwnFiles {
    std::vector<rt::TKernelHandle> held;
    std::vector<BYTE> account;
    std::wstring folder;      // the final path in the plain form, which the run names it by
    std::wstring finalFolder; // the held folder's final path ("\\?\" form)
    std::wstring package;     // the checked package's final path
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

constexpr DWORD kReadAccess = FILE_READ_DATA | READ_CONTROL | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

// Opens the object as itself (a link at its place is opened, not followed). Reading its data is
// what makes the sharing count: a handle that only reads the rights denies no one anything.
HANDLE OpenAsItself(const std::wstring& Path, DWORD Sharing)
{
    return CreateFileW(Path.c_str(), kReadAccess, Sharing, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Opens what the path leads to, links followed.
HANDLE OpenFollowingLinks(const std::wstring& Path, DWORD Sharing)
{
    return CreateFileW(Path.c_str(), kReadAccess, Sharing, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool Refuse(const std::wstring& Object, TOwnFilesCause Cause, DWORD Error = 0)
{
    TOwnFilesRefusal& refusal = OwnFilesState().refusal;
    refusal.Object = Object;
    refusal.Cause = Cause;
    refusal.Error = Error;
    return false;
}

// False; names the object as missing unless a refusal with its own cause came first.
bool RefuseUnlessRefused(const std::wstring& Object)
{
    if (!OwnFilesRefused())
        Refuse(Object, TOwnFilesCause::Unreadable, ERROR_FILE_NOT_FOUND);
    return false;
}

bool IsMissingObjectError(DWORD Error)
{
    return Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND;
}

PSID Account()
{
    TOwnFiles& state = OwnFilesState();
    return state.account.empty() ? nullptr : state.account.data();
}

// The named folder's final path, in the plain form: a link on its way (and each inside what it
// leads to) passes only where no account but the trusted ones can change it, and is held, with
// what it leads to, so that no one removes it or puts another in its place while the run goes on. The other levels are let go
// here: the run names them by the final path from now on, whose levels are held below.
bool ResolveFolder(const std::wstring& Named, std::wstring& Final)
{
    TLinkResolution resolution;
    if (ResolveTrustedLinks(Named, Account(), resolution, &OwnFilesState().held)) {
        Final = resolution.Final;
        return true;
    }
    switch (resolution.Cause) {
    case TLinkRefusal::ChangeableLink:
        return Refuse(resolution.Refused, TOwnFilesCause::ChangeableLink);
    case TLinkRefusal::Loop:
    case TLinkRefusal::TooDeep:
        return Refuse(resolution.Refused, TOwnFilesCause::EndlessLinks);
    case TLinkRefusal::Unreadable:
    case TLinkRefusal::None:
        break;
    }
    return Refuse(resolution.Refused, TOwnFilesCause::Unreadable, resolution.Error);
}

// Holds the levels above the folder so that no one renames or deletes one of them (and so moves
// the folder away and puts another in its place) while the run reads below it by name. Their
// rights are not asked: a drive's root lets users make folders in it, yet not rename those of
// others.
bool PinLevelsAbove(const std::wstring& Folder)
{
    TOwnFiles& state = OwnFilesState();
    const size_t root = PathRootEnd(Folder);
    if (root == std::wstring::npos)
        return Refuse(Folder, TOwnFilesCause::Unreadable, ERROR_BAD_PATHNAME);
    for (size_t cut = Folder.rfind(L'\\'); cut != std::wstring::npos && cut >= root;
         cut = cut == root ? std::wstring::npos : Folder.rfind(L'\\', cut - 1)) {
        const std::wstring level = Folder.substr(0, cut == root ? cut + 1 : cut);
        rt::TKernelHandle handle(OpenAsItself(level, FILE_SHARE_READ | FILE_SHARE_WRITE));
        if (!handle)
            return Refuse(level, TOwnFilesCause::Unreadable, GetLastError());
        state.held.push_back(std::move(handle));
    }
    return true;
}

// Opens the object as itself, denying others what the state's sharing leaves out, and keeps it
// (the folder always, the rest unless the run lets its files go) when it lies where named, is of
// the kind asked and none but the trusted accounts can change it. OwnName takes the name the
// object itself has there (its long name, in its own letter case), whatever name opened it.
THeld HoldOwnObject(const std::wstring& Path, bool Folder, bool Keep = false,
                    std::wstring* OwnName = nullptr)
{
    TOwnFiles& state = OwnFilesState();
    rt::TKernelHandle handle(OpenAsItself(Path, state.sharing));
    if (!handle) {
        const DWORD error = GetLastError();
        if (IsMissingObjectError(error))
            return THeld::Missing;
        Refuse(Path, TOwnFilesCause::Unreadable, error);
        return THeld::Refused;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    TOwnFilesCause cause = TOwnFilesCause::None;
    if (!IsWhereNamed(handle.Get(), Path))
        cause = TOwnFilesCause::NotWhereNamed;
    else if (!GetFileInformationByHandle(handle.Get(), &info))
        cause = TOwnFilesCause::Unreadable;
    else if (((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != Folder)
        cause = TOwnFilesCause::WrongKind;
    else if (DriveTypeOfHandle(handle.Get()) != DRIVE_FIXED)
        cause = TOwnFilesCause::NotFixedDrive;
    else if (const std::optional<DWORD> flags = VolumeFlagsOfHandle(handle.Get()); !flags)
        cause = TOwnFilesCause::Unreadable;
    else if ((*flags & FILE_PERSISTENT_ACLS) == 0)
        cause = TOwnFilesCause::VolumeWithoutRights;
    else if (!IsChangeableOnlyByAccountOrAdministrators(handle.Get(), Account()))
        cause = TOwnFilesCause::Changeable;
    if (cause != TOwnFilesCause::None) {
        Refuse(Path, cause, cause == TOwnFilesCause::Unreadable ? GetLastError() : 0);
        return THeld::Refused;
    }
    if (OwnName != nullptr) {
        const std::wstring final = FinalPathOfHandle(handle.Get());
        *OwnName = final.substr(final.rfind(L'\\') + 1);
    }
    if (Keep || state.holdFiles)
        state.held.push_back(std::move(handle));
    return THeld::Held;
}

// The folder and everything below it.
bool HoldOwnTree(const std::wstring& Folder)
{
    if (HoldOwnObject(Folder, true) != THeld::Held)
        return RefuseUnlessRefused(Folder);
    WIN32_FIND_DATAW entry{};
    const rt::TFindHandle search(FindFirstFileW((Folder + L"\\*").c_str(), &entry));
    if (!search) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || Refuse(Folder, TOwnFilesCause::Unreadable, error);
    }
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
    const DWORD error = GetLastError();
    return error == ERROR_NO_MORE_FILES || Refuse(Folder, TOwnFilesCause::Unreadable, error);
}

bool SameFinalPath(const std::wstring& A, const std::wstring& B)
{
    return !A.empty() &&
           CompareStringOrdinal(A.c_str(), static_cast<int>(A.size()), B.c_str(),
                                static_cast<int>(B.size()), TRUE) == CSTR_EQUAL;
}

bool HoldFolderAndFiles(const std::wstring& Started)
{
    TOwnFiles& state = OwnFilesState();
    const size_t cut = Started.rfind(L'\\');
    const std::wstring named = cut == std::wstring::npos ? std::wstring() : Started.substr(0, cut);
    const std::wstring programName = Started.substr(cut + 1);
    state.refusal.Folder = named;
    state.account = RunningAccount();
    if (named.empty() || state.account.empty())
        return Refuse(Started, TOwnFilesCause::Unreadable, GetLastError());
    std::wstring folder;
    if (!ResolveFolder(named, folder))
        return false;
    state.refusal.FinalFolder = folder;
    if (!PinLevelsAbove(folder))
        return false;
    if (HoldOwnObject(folder, true, true) != THeld::Held)
        return RefuseUnlessRefused(folder);
    state.folder = folder;
    state.finalFolder = FinalPathOfHandle(state.held.back().Get());
    const std::wstring started = folder + L"\\" + programName;
    std::wstring ownName;
    if (HoldOwnObject(started, false, false, &ownName) != THeld::Held)
        return RefuseUnlessRefused(started);
    // Named from now on by the file's own name, not by the one it was started by (its short name,
    // another letter case): every name formed from the program's then is one checked here.
    const std::wstring program = ownName.empty() ? started : folder + L"\\" + ownName;
    // The version record under the very name its readers open it by, formed as they form it.
    const std::string record = VersionRecordFileName(NarrowModuleFileName(program, true));
    if (!record.empty() && HoldOwnObject(rt::AnsiToWide(record), false) == THeld::Refused)
        return false;
    // The libraries the run loads from beside itself (the compound-file library, the toolbar
    // library while no installation is recorded), and every version record there: a library
    // loaded from here reads the one beside it, by whatever name it was loaded (a short name's
    // "*.RDL" matches the pattern too).
    for (const wchar_t* pattern : {L"\\*.dll", L"\\*.rdl"}) {
        WIN32_FIND_DATAW entry{};
        const rt::TFindHandle search(FindFirstFileW((folder + pattern).c_str(), &entry));
        if (!search)
            continue;
        do {
            if (HoldOwnObject(folder + L"\\" + entry.cFileName, false) == THeld::Refused)
                return false;
        } while (FindNextFileW(search.Get(), &entry));
    }
    // Where the branding manager looks: the folder first, else the compound file.
    const std::wstring branding = folder + L"\\Branding";
    const DWORD attributes = GetFileAttributesW(branding.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        if (!HoldOwnTree(branding))
            return false;
    } else if (attributes != INVALID_FILE_ATTRIBUTES) {
        return Refuse(branding, TOwnFilesCause::WrongKind);
    } else if (HoldOwnObject(branding + L".dat", false) == THeld::Refused) {
        return false;
    }
    // From here on the program and what lies beside it are named through the checked folder.
    SetCheckedProgramFileName(program);
    return true;
}

} // namespace

bool OwnFilesRuleApplies(const TInstallerCommandLine&)
{
    return true;
}

bool OwnFilesLetGoOnceChecked(const TInstallerCommandLine& Command)
{
    return Command.Mode == isUninstall || Command.Mode == isSetup || Command.Bootstrap;
}

bool HoldOwnFiles(bool AllowDeletion)
{
    ReleaseOwnFiles();
    TOwnFiles& state = OwnFilesState();
    state.sharing = FILE_SHARE_READ | (AllowDeletion ? FILE_SHARE_DELETE : 0);
    state.holdFiles = !AllowDeletion;
    if (HoldFolderAndFiles(StartedProgramFileName()))
        return true;
    state.folder.clear();
    state.finalFolder.clear();
    return false;
}

bool HoldOwnPackage(const std::wstring& Path)
{
    TOwnFiles& state = OwnFilesState();
    if (state.finalFolder.empty() || OwnFilesRefused() || Path.empty())
        return !OwnFilesRefused();
    // The file the run will start: opened as the start opens it, links followed, and told by where
    // it really lies, never by the folder its name gives.
    rt::TKernelHandle file(OpenFollowingLinks(Path, state.sharing));
    if (!file) {
        const DWORD error = GetLastError();
        // A package another process holds open to write (or delete) cannot be held as checked.
        return error != ERROR_SHARING_VIOLATION ||
               Refuse(Path, TOwnFilesCause::Unreadable, error);
    }
    const std::wstring final = FinalPathOfHandle(file.Get());
    const size_t cut = final.rfind(L'\\');
    BY_HANDLE_FILE_INFORMATION info{};
    if (cut == std::wstring::npos || !SameFinalPath(final.substr(0, cut), state.finalFolder) ||
        !GetFileInformationByHandle(file.Get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return true;
    if (!IsChangeableOnlyByAccountOrAdministrators(file.Get(), Account()))
        return Refuse(PlainFinalPath(final), TOwnFilesCause::Changeable);
    if (state.holdFiles)
        state.held.push_back(std::move(file));
    state.package = final;
    return true;
}

namespace {

// The answer that refuses nothing, naming the run's folder.
TOwnFilesRefusal NoRefusal()
{
    TOwnFilesRefusal none;
    none.Folder = OwnFilesState().refusal.Folder;
    none.FinalFolder = OwnFilesState().folder;
    return none;
}

// The held folder's final path without a trailing backslash (a drive's root then ends in its
// colon).
std::wstring HeldFolderStem()
{
    std::wstring folder = OwnFilesState().finalFolder;
    while (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    return folder;
}

// Whether Final (a final path) is the held folder or lies below it.
bool IsAtOrBelowHeldFolder(const std::wstring& Final)
{
    const std::wstring folder = HeldFolderStem();
    return SameFinalPath(Final.substr(0, folder.size()), folder) &&
           (Final.size() == folder.size() || Final[folder.size()] == L'\\');
}

// Whether the name gives the held folder or a folder below it: one level of the folders its full
// name gives, links followed, is the held folder (so a short name, another letter case or a link
// to the held folder or to one of its sub-folders counts too). Deepest takes the final path of the
// deepest of those folders that exists.
bool IsNamedAtOrBelowHeldFolder(const std::wstring& Path, std::wstring& Deepest)
{
    Deepest.clear();
    const std::wstring full = PlainFinalPath(ExtendedPathName(Path));
    const size_t root = PathRootEnd(full);
    for (size_t cut = full.rfind(L'\\');
         cut != std::wstring::npos && root != std::wstring::npos && cut >= root;
         cut = cut == root ? std::wstring::npos : full.rfind(L'\\', cut - 1)) {
        const rt::TKernelHandle folder(
            CreateFileW(full.substr(0, cut == root ? cut + 1 : cut).c_str(), FILE_READ_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!folder)
            continue;
        const std::wstring final = FinalPathOfHandle(folder.Get());
        if (Deepest.empty())
            Deepest = final;
        if (SameFinalPath(final, OwnFilesState().finalFolder))
            return true;
    }
    return false;
}

// Each sub-folder from the held folder down to Folder (a final path at or below it), asked as the
// folder itself was: it lies where named (no link or mount point) and is a folder that none but the
// trusted accounts can change, else another account could put another file at a name below it.
// Cause None when all pass, their handles (held as the files are) in Levels.
TOwnFilesRefusal CheckLevelsBelowHeldFolder(const std::wstring& Folder,
                                            std::vector<rt::TKernelHandle>& Levels)
{
    TOwnFilesRefusal refusal = NoRefusal();
    const auto refuse = [&refusal](const std::wstring& Level, TOwnFilesCause Cause,
                                   DWORD Error = 0) {
        refusal.Object = PlainFinalPath(Level);
        refusal.Cause = Cause;
        refusal.Error = Error;
        return refusal;
    };
    for (size_t cut = HeldFolderStem().size(); cut < Folder.size();) {
        cut = Folder.find(L'\\', cut + 1);
        const std::wstring level = Folder.substr(0, cut);
        rt::TKernelHandle folder(OpenAsItself(level, OwnFilesState().sharing));
        BY_HANDLE_FILE_INFORMATION info{};
        if (!folder)
            return refuse(level, TOwnFilesCause::Unreadable, GetLastError());
        if (!IsWhereNamed(folder.Get(), level))
            return refuse(level, TOwnFilesCause::NotWhereNamed);
        if (!GetFileInformationByHandle(folder.Get(), &info))
            return refuse(level, TOwnFilesCause::Unreadable, GetLastError());
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            return refuse(level, TOwnFilesCause::WrongKind);
        if (!IsChangeableOnlyByAccountOrAdministrators(folder.Get(), Account()))
            return refuse(level, TOwnFilesCause::Changeable);
        Levels.push_back(std::move(folder));
    }
    return refusal;
}

// A file the run is about to load or start: Opened is the name the loader or the start opens
// (links followed), Path the name it was given, whose folders tell whether it is named in or below
// the held folder. See HoldOwnLibrary.
TOwnFilesRefusal HoldOwnFileOpenedAs(const std::wstring& Path, const std::wstring& Opened)
{
    TOwnFiles& state = OwnFilesState();
    TOwnFilesRefusal refusal = NoRefusal();
    const auto refuse = [&refusal](const std::wstring& Object, TOwnFilesCause Cause,
                                   DWORD Error = 0) {
        refusal.Object = Object;
        refusal.Cause = Cause;
        refusal.Error = Error;
        return refusal;
    };
    std::wstring namedFolder;
    const bool namedBelow = IsNamedAtOrBelowHeldFolder(Path, namedFolder);
    std::vector<rt::TKernelHandle> levels;
    rt::TKernelHandle file(OpenFollowingLinks(Opened, state.sharing));
    if (!file) {
        const DWORD error = GetLastError();
        if (!namedBelow)
            return refusal;
        // One that cannot be held there (another process writes it) is not used.
        if (!IsMissingObjectError(error))
            return refuse(Opened, TOwnFilesCause::Unreadable, error);
        // Nothing there to load or start, and no one but the trusted accounts can put a file
        // there when the folders it would lie in pass (the held folder itself does).
        if (!IsAtOrBelowHeldFolder(namedFolder))
            return refuse(Opened, TOwnFilesCause::NotWhereNamed);
        return CheckLevelsBelowHeldFolder(namedFolder, levels);
    }
    const std::wstring final = FinalPathOfHandle(file.Get());
    const size_t end = final.rfind(L'\\');
    if (end == std::wstring::npos || !IsAtOrBelowHeldFolder(final.substr(0, end)))
        return namedBelow ? refuse(Opened, TOwnFilesCause::NotWhereNamed) : refusal;
    refusal = CheckLevelsBelowHeldFolder(final.substr(0, end), levels);
    if (refusal.Cause != TOwnFilesCause::None)
        return refusal;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.Get(), &info))
        return refuse(Opened, TOwnFilesCause::Unreadable, GetLastError());
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return refuse(Opened, TOwnFilesCause::WrongKind);
    if (!IsChangeableOnlyByAccountOrAdministrators(file.Get(), Account()))
        return refuse(Opened, TOwnFilesCause::Changeable);
    if (state.holdFiles) {
        for (rt::TKernelHandle& level : levels)
            state.held.push_back(std::move(level));
        state.held.push_back(std::move(file));
    }
    return refusal;
}

// Whether the checks of HoldOwnLibrary and HoldOwnProgram apply to Path at all: something is held,
// the run's own check passed, and the name has a folder (the loader takes a bare name from the
// system folder only; the starts here always give a full path).
bool OwnFileCheckApplies(const std::wstring& Path)
{
    return !OwnFilesState().finalFolder.empty() && !OwnFilesRefused() && !Path.empty() &&
           Path.find_last_of(L"\\/") != std::wstring::npos;
}

bool HasExtension(const std::wstring& Path)
{
    return Path.find(L'.', Path.find_last_of(L"\\/") + 1) != std::wstring::npos;
}

} // namespace

TOwnFilesRefusal HoldOwnLibrary(const std::wstring& Path)
{
    if (!OwnFileCheckApplies(Path))
        return NoRefusal();
    return HoldOwnFileOpenedAs(Path, HasExtension(Path) ? Path : Path + L".dll");
}

TOwnFilesRefusal HoldOwnProgram(const std::wstring& Path)
{
    if (!OwnFileCheckApplies(Path))
        return NoRefusal();
    // A name without an extension: the start takes it with ".exe" added, the shell may open it as
    // it is. Both must pass.
    TOwnFilesRefusal refusal = HoldOwnFileOpenedAs(Path, Path);
    if (refusal.Cause == TOwnFilesCause::None && !HasExtension(Path))
        refusal = HoldOwnFileOpenedAs(Path, Path + L".exe");
    return refusal;
}

std::wstring HeldOwnPackage()
{
    return OwnFilesState().package;
}

bool OwnFilesHeld()
{
    return !OwnFilesState().finalFolder.empty() && !OwnFilesRefused();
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
    state.package.clear();
    state.refusal = {};
    SetCheckedProgramFileName({});
}
