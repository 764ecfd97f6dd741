// Fixtures of the MAPI tests: the stand-in provider loaded in place of the MAPI library, a
// configured (or not) Outlook in scratch registry roots, and a sample profile.
#pragma once

#include "tests/mail/mailfixtures.h"

#include "mail/mapiapi.h"
#include "runtime/core/seam.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#ifndef NEXORA_STANDINS_BIN
#error "NEXORA_STANDINS_BIN names the folder of the stand-in libraries"
#endif

// The stand-in, loaded by the readers through the library seam; its control calls script the
// profile and give back what it was asked.
class TMapiStandin {
public:
    explicit TMapiStandin(const std::string& library = "mapistandin.dll")
        : path_(std::string(NEXORA_STANDINS_BIN) + "\\" + library),
          library_(SetMapiLibraryOverride, path_)
    {
        module_ = LoadLibraryA(path_.c_str());
        EXPECT_NE(module_, nullptr) << path_;
        load_ = reinterpret_cast<TLoad>(Proc("MapiStandinLoad"));
        log_ = reinterpret_cast<TLog>(Proc("MapiStandinLog"));
        counts_ = reinterpret_cast<TCounts>(Proc("MapiStandinCounts"));
    }
    ~TMapiStandin() { FreeLibrary(module_); }
    TMapiStandin(const TMapiStandin&) = delete;
    TMapiStandin& operator=(const TMapiStandin&) = delete;

    void Load(const std::string& fixture) { ASSERT_TRUE(load_(fixture.c_str())) << Log(); }
    std::string Log()
    {
        std::string text(log_(nullptr, 0) + 1, '\0');
        log_(text.data(), static_cast<DWORD>(text.size()));
        text.resize(text.size() - 1);
        return text;
    }
    bool Logged(const std::string& line) { return Log().find(line + "\n") != std::string::npos; }
    // Everything the readers opened, allocated and initialised has been given back.
    void ExpectAllReleased()
    {
        LONG objects = -1, buffers = -1, initializations = -1;
        counts_(&objects, &buffers, &initializations);
        EXPECT_EQ(objects, 0);
        EXPECT_EQ(buffers, 0);
        EXPECT_EQ(initializations, 0);
        EXPECT_EQ(Log().find("MAPIFreeBuffer of an unknown buffer"), std::string::npos);
    }

private:
    void* Proc(const char* name) { return reinterpret_cast<void*>(GetProcAddress(module_, name)); }

    using TLoad = BOOL(WINAPI*)(const char*);
    using TLog = DWORD(WINAPI*)(char*, DWORD);
    using TCounts = void(WINAPI*)(LONG*, LONG*, LONG*);

    std::string path_;
    rt::TScopedSeam<std::string> library_;
    HMODULE module_ = nullptr;
    TLoad load_ = nullptr;
    TLog log_ = nullptr;
    TCounts counts_ = nullptr;
};

inline void ConfigureOutlook(TRegistryRoots& roots, const std::string& version = "12.0")
{
    const std::string key = "Software\\Microsoft\\Office\\" + version + "\\Outlook";
    roots.PutKey(true, key);
    roots.PutString(false, key, "FirstRunDialog", "False");
}

// A profile with a default mailbox (listed twice), an archive whose table id is short-term, and
// a store of the search application's own service.
inline const char* const sampleProfile = R"(
storerow
  prop 3400000B 1
  prop 0FFF0102 00000000AA01
  prop 3D0C0102 5E01
storerow
  prop 3400000B 1
  prop 0FFF0102 00000000AA01
  prop 3D0C0102 5E01
storerow
  prop 3400000B 0
  prop 0FFF0102 80000000AA02
  prop 3D0C0102 5E02
storerow
  prop 3400000B 0
  prop 0FFF0102 00000000AA03
  prop 3D0C0102 5E03
servicerow
  prop 3001001E Personal Folders
  prop 3D0A001E mspst.dll
  prop 3D0B001E PSTServiceEntry
  prop 3D09001E MSPST MS
  prop 3D0C0102 5E01
servicerow
  prop 3001001E Archive Folders
  prop 3D09001E MSPST MS
  prop 3D0C0102 5E02
servicerow
  prop 3001001E Search Store
  prop 3D09001E Ombrix
  prop 3D0C0102 5E03
object store 00000000AA01
  prop 3001001E Mailbox
  prop 0FFF0102 00000000AA01
  prop 35E00102 00000000F001
  prop 35E40102 00000000F003
  prop 35E20102 00000000F009
  receive 00000000F002
object store 00000000AA02
  prop 3001001E Archive
  prop 3400000B 0
  prop 0FFF0102 00000000AA02
  prop 35E00102 00000000F101
object store 00000000AA03
  prop 3001001E Search Store
object folder 00000000F001
  prop 3001001E Top of Information Store
  prop 0FFB0102 00000000AA01
  child 00000000F002
  child 00000000F003
  child 00000000F004
  child 00000000F005
object folder 00000000F002
  prop 3001001E Inbox
  prop 0FFB0102 00000000AA01
  prop 36D81102 00000000F004,,00000000F006,00000000F007,00000000F005
object folder 00000000F003
  prop 3001001E Sent Items
object folder 00000000F004
  prop 3001001E Conflicts
object folder 00000000F005
  prop 3001001E Projects
object folder 00000000F009
  prop 3001001E Outbox
object folder 00000000F101
  prop 3001001E Archive Root
)";

// Outlook configured, the stand-in in place with the sample profile.
class TMapiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ConfigureOutlook(roots_);
        standin_.Load(sampleProfile);
    }

    TRegistryRoots roots_;
    TMapiStandin standin_;
};
