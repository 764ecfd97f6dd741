// Programs an elevated run may start although their path comes from a record that can outlive
// what it names (another product's uninstaller or repair program): only those that, together with
// their folder, no one but administrators can change.
#pragma once

#include "runtime/core/handles.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Whether Program may be started elevated. It must be a full path on a fixed drive ("C:\..."),
// by its name and by the volume of each object opened;
// the program and its folder are opened as themselves and must lie where they are named (no link
// at their place or on their way), the program a file and the folder a folder. Each must be owned
// by the Administrators group, SYSTEM or TrustedInstaller and have a DACL whose entries that apply
// to it grant anyone else no more than reading and running it (read data, read extended
// attributes, execute, read attributes, read control, synchronize, generic read and execute).
// A missing DACL (which grants everyone everything) fails; deny entries grant nothing and
// inherit-only entries do not apply to the object itself. False also when anything cannot be read.
bool IsAdministratorsOnlyProgram(const std::wstring& Program);

// A program that passed that check, held open with its folder, neither sharing its deletion: until
// it is released neither can be renamed, deleted or replaced, nor (on Windows, which refuses to
// rename a folder while something below it is open) can a folder above them, so that what is
// started or loaded by the program's path meanwhile is what was checked. A folder above that a
// user can change would otherwise let them move the checked folder away and put their own in its
// place. Wine 8 lets a folder above held ones be renamed. Empty when the check refused the
// program.
class TAdministratorsOnlyProgram {
public:
    explicit operator bool() const { return program_.Valid(); }
    // Lets go of both (once the program has started or the library is loaded).
    void Release()
    {
        program_.Reset();
        folder_.Reset();
    }

private:
    friend TAdministratorsOnlyProgram HoldAdministratorsOnlyProgram(const std::wstring& Program);
    rt::TKernelHandle folder_;
    rt::TKernelHandle program_;
};
// IsAdministratorsOnlyProgram, answering the program held.
TAdministratorsOnlyProgram HoldAdministratorsOnlyProgram(const std::wstring& Program);

// Whether no one but Account (a SID), the Administrators group, SYSTEM and TrustedInstaller can
// change the object Object holds open (with READ_CONTROL): owned by one of them, and no DACL entry
// that applies to it granting anyone else more than reading and running it, as above. The owner
// and DACL are read through the handle, so they are the object's the caller goes on to use.
bool IsChangeableOnlyByAccountOrAdministrators(HANDLE Object, PSID Account);

// The SID of the account the process runs as (its token's user); empty when it cannot be read.
std::vector<BYTE> RunningAccount();

// The rights a file the run makes for itself gets at its creation: owned by the running account,
// with a protected DACL that grants that account, the Administrators group and SYSTEM full control
// and nothing else, none inherited from the folder. Given through CreateFile's security
// attributes, the file is the run's own from its first byte, whatever the folder would hand on.
// HandedOn, for a folder given them through CreateDirectory: its entries are handed on to every
// file and folder made in it, so that those are the run's own too.
class TOwnFileRights {
public:
    explicit TOwnFileRights(bool HandedOn = false);
    TOwnFileRights(const TOwnFileRights&) = delete;
    TOwnFileRights& operator=(const TOwnFileRights&) = delete;

    // Null when the account cannot be read or the rights cannot be built.
    SECURITY_ATTRIBUTES* Attributes() { return valid_ ? &attributes_ : nullptr; }

private:
    std::vector<BYTE> account_;
    std::vector<BYTE> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
    bool valid_ = false;
};

// Reads the owner and DACL of an object the check has opened, as a self-relative security
// descriptor, given the object's final path ("\\?\C:\..."); nothing means they cannot be read.
// Wine 8 reads every file back as owned by the prefix's user (an owner set is not kept) with a
// DACL made from the host's mode bits (full control for SYSTEM, the owner's bits for that user
// and the others' for Everyone; a DACL set becomes mode bits, Everyone's entry the others', and
// entries for other accounts are dropped), so the tests answer here for the owners and entries
// Wine cannot show; an empty reader asks the system.
using TOwnerAndDaclReader = std::function<std::vector<BYTE>(const std::wstring& FinalPath)>;
// Answers the reader it replaces.
TOwnerAndDaclReader SetOwnerAndDaclReadOverride(TOwnerAndDaclReader Reader);

// Where the separator that ends the path's root lies: that of "C:\", or the one after the share of
// "\\server\share\"; npos when the path has no such root (a relative or "\\?\" path).
size_t PathRootEnd(const std::wstring& Path);

// A path resolved through the links on its way that only trusted accounts can change.
enum class TLinkRefusal {
    None,
    ChangeableLink, // a link another account can change
    Loop,           // a link that leads back into its own way (or the system found no end)
    TooDeep,        // more links on the way than the system follows
    Unreadable,     // a level that cannot be opened or read (Error)
};
struct TLinkResolution {
    std::wstring Final;   // the path's final path, in the plain form ("C:\...")
    std::wstring Refused; // the level refused, as named on the way; empty when none was
    TLinkRefusal Cause = TLinkRefusal::None;
    DWORD Error = 0; // the system's error for Unreadable
};
// The system follows no more links than this on one path; neither does the walk below.
constexpr int kMaxLinksOnAWay = 63;
// Walks Path's levels as named: each is opened as itself, and one that does not lie where its
// resolved parent names it (a junction, a symbolic link, a mount point) is followed only where no
// account but Account, the Administrators group, SYSTEM and TrustedInstaller can change it (Wine
// shows a host link with the rights of what it leads to). What the link holds is walked the same
// way, level by level (a relative target from the link's own folder), so that a link inside its
// target passes the same rule; kMaxLinksOnAWay links in all, and a link met again on its own way
// is a loop. False, with Refused and Cause set, when a level cannot be opened or a link fails.
// Held, when given, takes each link and what it leads to, opened without delete sharing, so that
// no one removes or replaces them while they stay.
bool ResolveTrustedLinks(const std::wstring& Path, PSID Account, TLinkResolution& Result,
                         std::vector<rt::TKernelHandle>* Held = nullptr);
// Reads what the link at LinkPath (its own place, its folder resolved) holds: a full path, or one
// relative to the link's folder; nothing when it holds none that can be read. The system's
// answer comes from the link opened as itself (a junction's or symbolic link's reparse data);
// Wine 8 gives none for a host link (it shows the link as what it leads to), so the tests answer
// here; an empty reader asks the system.
using TLinkTargetReader = std::function<std::optional<std::wstring>(const std::wstring& LinkPath)>;
// Answers the reader it replaces.
TLinkTargetReader SetLinkTargetReadOverride(TLinkTargetReader Reader);
