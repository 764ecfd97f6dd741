// The library's start-up and finalisation. DllMain only keeps the module handle: the start-up
// runs once, under a lock, at the first export call or class-object request, and hands the
// library's layers what they need of the layers above them. Its steps, in order:
//   0. COM for the calling thread (apartment-threaded; given back at once when the thread has
//      it already, else kept until the thread ends);
//   1. InstallFormsHooks (the window framework's foundation hooks);
//   2. the combo-box wrapper's hooks (toolbar/lib);
//   3. the screen's hand cursor;
//   4. the engine's hand-ins: the band switch (TIEToolbarBandSwitch), the Firefox operations
//      (TFirefoxIntegration), the options dialog and about box (toolbarcontrols::TToolbarDialogs);
//   5. the class factory of TIEToolbarBand under the branding's TessaroClassID in the process's
//      factory table, with the toolbar form's creator.
// Finalisation (the library's unloading, from DllMain under the loader lock) forgets the factory
// and frees the process-wide configuration objects of the toolbar, calling no COM and waiting on
// no thread.
#pragma once

#include "toolbar/host/toolbarband.h"

#include <windows.h>

#include <functional>

namespace toolbarhost {

void EnsureLibraryStarted();
// Step 0 for the calling thread, at every call of an export that hands out objects (they live in
// the caller's apartment): COM given back at once when the thread had it, else kept until the
// thread ends.
void InitializeCallersCom();

// Called by every export once the library is started, with the export's name (tests make an
// export fail there). Answers the hook it replaces.
using TExportEntryHook = std::function<void(const char* exportName)>;
TExportEntryHook SetExportEntryHook(TExportEntryHook hook);
void ExportEntered(const char* name);
// True once the start-up has run in this process.
bool LibraryStarted();
// Undoes what the start-up registered and frees the toolbar's process-wide objects; nothing
// when the start-up never ran.
void FinalizeLibrary();

// Step 5 on its own: registers the band's factory under the branding's TessaroClassID (read
// now) and answers that class; GUID_NULL (traced) when the branding has none or not a GUID.
CLSID RegisterToolbarBandFactory(TToolbarFormCreator creator);

// Step 3: the system's hand cursor from Windows 2000 on, else a copy of cursor 106 of
// "winhlp32.exe" in the Windows folder when that file has it.
void SetHandPointCursor();

} // namespace toolbarhost
