// The run's own files: the folder the running NexoraInstaller.exe lies in, the program, the
// branding beside it and the setup package the command line names there. A run that may act
// elevated uses them only when no account but its own, the Administrators group, SYSTEM and
// TrustedInstaller can change them: another account's temporary folder (the package unpacks
// there, and an administrator may type their credentials at that user's prompt) would hand that
// account the run's rights. Each is opened as itself, checked through that handle and held open
// for the rest of the process, so what was checked is what the run goes on to read and start.
#pragma once

#include "installer/run/installercommandline.h"

#include <string>

// The runs the rule holds for: install, removal, file registration and repair, each as the
// relaunched (or directly started) run; the bootstrapper only starts that run, which checks.
bool OwnFilesRuleApplies(const TInstallerCommandLine& Command);

// Checks and holds the running program's folder, the program, its version record's replacement
// (".rdl"), the libraries beside it ("*.dll": the compound-file and toolbar libraries it may load
// from there) and the branding ("Branding" with everything below it, else "Branding.dat"); absent
// ones are left to the checks that miss them. The levels above the folder are held too, so that no
// one renames or deletes one while the run reads below it by name. Others may only read what is
// held. A removal's package deletes the files while it runs: a removal checks each through its
// handle and lets it go, holding only the folder (letting others delete it) and the levels above.
// False when one is refused (OwnFilesRefusal names it); what was held before stays held.
bool HoldOwnFiles(bool AllowDeletion);
// The same for the setup package at Path, when it lies in the held folder (elsewhere the rules
// of the package's start decide); true when nothing was held before.
bool HoldOwnPackage(const std::wstring& Path);

struct TOwnFilesRefusal {
    std::wstring Folder; // the running program's folder
    std::wstring Object; // the first folder or file refused
};
// What was refused; empty paths when nothing was.
const TOwnFilesRefusal& OwnFilesRefusal();
bool OwnFilesRefused();

// Closes every held handle and forgets the refusal (the end of the process, and the tests).
void ReleaseOwnFiles();
