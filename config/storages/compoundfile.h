// Read-only compound files (the packed branding package) opened through the compound-file
// library, an outside DLL beside the running module: "IndrixD-s.dll" when present (a debug
// build of it), else "Indrix-s.dll". Its export
//     HRESULT OpenCompoundFile(const wchar_t* fileName, DWORD mode, IStorage** storage)
// answers with a storage that supports at least OpenStream, OpenStorage and Stat.
#pragma once

#include "runtime/com/com.h"
#include "runtime/core/exceptions.h"

#include <objidl.h>

#include <string>

// The compound-file library or its export could not be loaded.
class ELoadIndexingComponentsDLLError : public rt::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "ELoadIndexingComponentsDLLError"; }
};

class TQPXReadOnlyCompoundFileStorage {
public:
    // Loads the library and asks it to open the file. Every call adds one reference to the
    // library, whether it was loaded already or fails to load; ReleaseCompoundFileLibrary gives
    // one back. Raises ELoadIndexingComponentsDLLError when the library or its export is
    // missing, EOleSysError with the library's result when it cannot open the file.
    static rt::ComPtr<IStorage> OpenFile(const std::wstring& fileName, DWORD mode);
};

// Gives back one reference; the last one unloads the library. Everything the library handed
// out must have been released before.
void ReleaseCompoundFileLibrary();
// Process end: gives back the reference the process itself holds.
void FinalizeCompoundFileAccess();

// The folder searched for the library; empty (the default) means the folder of the module
// that holds this code. For hosts and tests that keep the library elsewhere.
void SetCompoundFileLibraryFolder(const std::string& folder);
