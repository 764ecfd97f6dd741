// The run's own files: the folder the running NexoraInstaller.exe lies in, the program, the
// branding beside it and the setup package the command line names there. Every run uses them only
// when no account but its own, the Administrators group, SYSTEM and TrustedInstaller can change
// them: another account's temporary folder (the package unpacks there, and an administrator may
// type their credentials at that user's prompt) would hand that account the run's rights. Each is
// opened as itself, checked through that handle and held open for the rest of the process, so what
// was checked is what the run goes on to read and start. The check runs before the first file of
// the folder is read (the program embeds its manifest, so the system reads none from there either).
#pragma once

#include "installer/run/installercommandline.h"

#include <string>

// The runs the rule holds for: every run, the bootstrapper's among them (it reads the branding
// and starts the run that may be elevated from the same folder).
bool OwnFilesRuleApplies(const TInstallerCommandLine& Command);
// Whether the run lets its own files go once each is checked, holding only the folder (sharing its
// deletion) and the levels above: a removal, whose package deletes them while it runs; the
// bootstrapper, which waits while the run it started (a removal, or an install whose package
// clears the folder) works on them; and the first-run setup, which drives the toolbar library
// beside it, and that library opens the branding's files for itself alone. The folder was checked
// changeable by none but the trusted accounts, so only they could change what lies there.
bool OwnFilesLetGoOnceChecked(const TInstallerCommandLine& Command);

// Checks and holds the running program's folder, the program, its version record's replacement
// (".rdl", under the name its readers form from the program's own file name, whatever name started
// it), the libraries beside it ("*.dll": the compound-file and toolbar libraries it may load from
// there) and every version record there ("*.rdl": a library's, read beside it), and the branding
// ("Branding" with everything below it, else "Branding.dat"); absent ones are left to the checks
// that miss them. A link on the folder's path (a junction of the profile, say) passes where only
// the trusted accounts can change it and every link inside its target (the link's own target walked
// level by level), and each is held so that no one removes or replaces it; the run then names the
// folder by its final path and the program by its own file name there (SetCheckedProgramFileName),
// never again through the link or by a short name. The levels above the final folder are held too,
// so that no one renames or deletes one while the run reads below it by name. Others may only read
// what is held. With AllowDeletion each file is checked through its handle and let go, and only the
// folder (letting others delete it) and the levels above stay held.
// False when one is refused (OwnFilesRefusal names it and why); what was held before stays held.
// Each must lie on a fixed drive whose volume keeps rights on its files, asked of the volume of
// the object opened, whatever its name says: rights set elsewhere or not kept keep no one out.
bool HoldOwnFiles(bool AllowDeletion);
// The same for the setup package Path names: the file it opens (links followed, as the run that
// starts it follows them) is checked and held when it lies in the held folder, whatever folder the
// name gives; elsewhere the rules of the package's start refuse it. True when nothing was held
// before or the file passes.
bool HoldOwnPackage(const std::wstring& Path);
// The final path ("\\?\C:\...") of the package HoldOwnPackage checked and holds; empty when it
// holds none.
std::wstring HeldOwnPackage();
// Whether HoldOwnFiles checked the folder and passed it (the rule held for this run).
bool OwnFilesHeld();

enum class TOwnFilesCause {
    None,
    // Its owner or rights let another account change it.
    Changeable,
    // It lies on a drive that is not fixed (removable, CD, network, a share): its owners and
    // rights were given by another computer's administrators, so they keep no account out.
    NotFixedDrive,
    // It lies on a volume that keeps no rights on its files (FAT32, exFAT): any account can
    // change them.
    VolumeWithoutRights,
    // A link on the folder's path (or inside a link's target) that another account can change.
    ChangeableLink,
    // Links on the folder's path that lead back into themselves, or more than the system follows.
    EndlessLinks,
    // A link (or another name) at the place of one of the files or folders.
    NotWhereNamed,
    // A folder where a file belongs, or a file where a folder belongs.
    WrongKind,
    // It could not be opened or read (Error).
    Unreadable,
};

struct TOwnFilesRefusal {
    std::wstring Folder; // the running program's folder, as the system started it
    // Where that folder really lies (its final path, plain form) once the links on its way passed;
    // empty when one was refused or could not be opened.
    std::wstring FinalFolder;
    std::wstring Object; // the first folder, file or link refused
    TOwnFilesCause Cause = TOwnFilesCause::None;
    unsigned long Error = 0; // the system's error for Unreadable
};
// What was refused; empty paths when nothing was.
const TOwnFilesRefusal& OwnFilesRefusal();

// Checks a library the run is about to load by Path, as the loader opens it (links followed, ".dll"
// added to a name without extension): when it lies in the held folder or below it, it must be a
// file that none but the trusted accounts can change, and so must each sub-folder on its way down
// from the held folder, which must lie where named (no link or mount point); it is then held like
// the files there, with those sub-folders (let go at once when the run lets its files go). Named in
// or below the held folder but lying elsewhere (a link on its way or at its name) it is refused as
// not where named; missing there, the folders it would lie in are asked the same way. Elsewhere,
// and while nothing is held, it is left to the loader. The answer names the refusal (the file or
// sub-folder, the cause), Cause None when the library may be loaded; nothing is recorded as the
// run's refusal (the run's own check passed; the caller loads nothing and says why).
TOwnFilesRefusal HoldOwnLibrary(const std::wstring& Path);
// The same for a program the run is about to start, or a file it hands to the shell to open, by
// Path: the file the name opens, and, for a name without an extension, the one with ".exe" added,
// which a start takes in its place; both must pass.
TOwnFilesRefusal HoldOwnProgram(const std::wstring& Path);
bool OwnFilesRefused();

// Closes every held handle, forgets the refusal and the checked program name (the end of the
// process, and the tests).
void ReleaseOwnFiles();
