// Late binding of optional exports: every Windows or outside function that may be missing is
// bound by name at run time through these, and a missing library or export is a false result or
// a null address, never an error.
#pragma once

#include <string>

// Binds an export once per process into pointer-sized cells that may be shared by threads:
// true when procAddress holds the export. The library handle and the address are published with
// atomic exchanges, so a racing thread sees either nothing or a complete value; when two threads
// load the library at the same moment the surplus reference is freed. A failed lookup leaves the
// library loaded and is tried again on the next call. A library named without a folder is a
// system library and is loaded from System32 only; a path is loaded as given.
bool LoadDllProcOnce(const char* libraryName, void* volatile& libraryHandle, const char* procName,
                     void* volatile& procAddress);

// One export bound on first use. Not locked: whichever thread calls Load first binds it, and a
// failed first attempt is not repeated.
class TDynamicDLLProc {
public:
    // Nothing is loaded yet.
    TDynamicDLLProc(std::string libraryName, std::string procName);
    // Frees the library when it was loaded.
    ~TDynamicDLLProc();
    TDynamicDLLProc(const TDynamicDLLProc&) = delete;
    TDynamicDLLProc& operator=(const TDynamicDLLProc&) = delete;

    // Loads on the first call; true when the export is bound.
    bool Load();
    // The export's address after Load; nullptr when the library or the export is missing.
    void* GetProc();
    bool Loaded() const { return loaded_; }

private:
    std::string libraryName_;
    std::string procName_;
    bool loaded_ = false;
    void* volatile libraryHandle_ = nullptr;
    void* volatile procAddress_ = nullptr;
};
