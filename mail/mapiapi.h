// The Extended MAPI library's entry points, each bound by name on first use. A missing function
// gives E_NOTIMPL where it returns a result, does nothing for FreeProws and gives 2 for
// MAPIFreeBuffer, so callers meet a MAPI error rather than a crash.
#pragma once

#include "mail/mapidefs.h"

#include <string>

// The library the entry points come from; "mapi32.dll" unless overridden.
std::string GetMapiLibraryName();
// Loads the entry points from another library (a path or a name; empty restores "mapi32.dll").
// Unbinds every entry point and lets go of the library that was loaded: call it only while no
// MAPI object of that library is alive. Returns the override it replaces (empty for none).
std::string SetMapiLibraryOverride(std::string libraryName);

// Also log "MAPIInitialize proc not found" when the library lacks it, and log exceptions raised
// inside the call.
HRESULT MapiInitialize(ULONG flags);
void MapiUninitialize();
HRESULT MapiLogonEx(ULONG_PTR uiParam, const std::string& profileName, const std::string& password,
                    ULONG flags, IMAPISession** session);
HRESULT MapiAllocateBuffer(ULONG size, void** buffer);
ULONG MapiFreeBuffer(void* buffer);
HRESULT MapiHrQueryAllRows(IMAPITable* table, SPropTagArray* columns, LONG maxRows, SRowSet** rows);
void MapiFreeProws(SRowSet* rows);
HRESULT MapiHrGetOneProp(IMAPIProp* object, ULONG tag, SPropValue** value);
