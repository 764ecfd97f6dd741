// Where the installer and the toolbar library take the system's libraries from: never from the
// folder they lie in, which may be one the user writes (the elevated install runs from the
// user's temporary folder).
#include "runtime/core/seam.h"
#include "runtime/core/systemlibraries.h"
#include "tests/support.h"
#include "tests/testpaths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace librarysearch_test {

namespace {

// Windows 7 and every later version list these under KnownDLLs: they, and the libraries they
// import, are always taken from System32, whatever lies beside a program.
const std::set<std::string> kKnownLibraries = {
    "advapi32.dll", "clbcatq.dll",  "comdlg32.dll", "difxapi.dll", "gdi32.dll",    "imagehlp.dll",
    "imm32.dll",    "kernel32.dll", "msctf.dll",    "msvcrt.dll",  "normaliz.dll", "nsi.dll",
    "ole32.dll",    "oleaut32.dll", "psapi.dll",    "rpcrt4.dll",  "sechost.dll",  "setupapi.dll",
    "shell32.dll",  "shlwapi.dll",  "user32.dll",   "wldap32.dll", "ws2_32.dll"};

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The libraries the image's import table names (the ones the loader resolves before any of the
// image's code runs), read from the file.
std::vector<std::string> StaticImports(const std::string& path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    std::string image(static_cast<size_t>(std::max<std::streamoff>(file.tellg(), 0)), '\0');
    file.seekg(0);
    file.read(image.data(), static_cast<std::streamsize>(image.size()));
    std::vector<std::string> names;
    if (image.size() < sizeof(IMAGE_DOS_HEADER)) {
        ADD_FAILURE() << "cannot read " << path;
        return names;
    }
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(image.data() + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(nt);
    const auto offsetOf = [&](DWORD rva) -> size_t {
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i)
            if (rva >= sections[i].VirtualAddress &&
                rva < sections[i].VirtualAddress + sections[i].SizeOfRawData)
                return rva - sections[i].VirtualAddress + sections[i].PointerToRawData;
        return 0;
    };
    const IMAGE_DATA_DIRECTORY& directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (size_t at = offsetOf(directory.VirtualAddress); at != 0;
         at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(image.data() + at);
        if (entry->Name == 0)
            break;
        names.push_back(image.data() + offsetOf(entry->Name));
    }
    return names;
}

std::string BuiltFile(const std::string& relative)
{
    return NexoraTestPath("NEXORA_BUILD_DIR") + "\\" + relative;
}

std::string TempFolder()
{
    char path[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, path);
    return path;
}

// Runs the program with Wine told to prefer a file of the named libraries found by the search to
// its own (without that a planted file is never loaded under Wine). Wine reads the preference for
// a program by its file name, so the program's name is the test's own.
int RunWithPlantsPreferred(const std::string& program, const std::string& arguments,
                           const std::vector<std::string>& libraries, const std::string& outputFile)
{
    const std::string name = program.substr(program.find_last_of('\\') + 1);
    const std::string key = "Software\\Wine\\AppDefaults\\" + name;
    HKEY overrides = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, (key + "\\DllOverrides").c_str(), 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &overrides, nullptr) != ERROR_SUCCESS) {
        ADD_FAILURE() << "cannot write " << key;
        return -1;
    }
    for (const std::string& library : libraries)
        RegSetValueExA(overrides, library.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>("native,builtin"), 15);
    RegCloseKey(overrides);
    const int exitCode = RunChildProcess("\"" + program + "\" " + arguments, outputFile);
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
    return exitCode;
}

// A scratch folder, removed with the fixture.
class LibrarySearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = TempFolder() + "librarysearch_" + std::to_string(GetCurrentProcessId()) + "_" +
                  std::to_string(GetTickCount());
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr)) << folder_;
    }
    void TearDown() override { RemoveTree(folder_); }

    // The recording library planted in the folder under the name.
    void Plant(const std::string& name)
    {
        const std::string planted = std::string(NEXORA_STANDINS_BIN) + "\\plantedlib.dll";
        ASSERT_TRUE(CopyFileA(planted.c_str(), (folder_ + "\\" + name).c_str(), FALSE)) << planted;
    }
    bool WasLoaded(const std::string& name) const
    {
        return Exists(folder_ + "\\" + name + ".loaded");
    }

    std::string folder_;
};

} // namespace

TEST_F(LibrarySearch, TheDeliverablesImportOnlyKnownLibraries)
{
    for (const char* binary :
         {"programs\\installer\\NexoraInstaller.exe", "toolbar\\host\\Tessaro.dll"}) {
        const std::vector<std::string> imports = StaticImports(BuiltFile(binary));
        EXPECT_NE(std::find(imports.begin(), imports.end(), "KERNEL32.dll"), imports.end())
            << binary << ": its import table was not read";
        for (const std::string& name : imports)
            EXPECT_TRUE(kKnownLibraries.count(Lower(name)))
                << binary << " imports " << name << ", which is no known library";
    }
}

// The elevated run's situation: the program in a folder that another program of the user wrote
// libraries into. Wine takes its own libraries before a file beside the program unless told to
// prefer the file, so the child is told. Common controls, themes and version records stay out
// of the plant: Wine's own dialog, common-controls and shell libraries load them by name from
// wherever their search finds them, the program's folder first, where Windows takes a known
// library's imports from System32 (the import table's test holds them).
TEST_F(LibrarySearch, LibrariesPlantedBesideTheInstallerAreNotLoaded)
{
    const std::string program =
        folder_ + "\\NexoraInstaller" + std::to_string(GetCurrentProcessId()) + ".exe";
    ASSERT_TRUE(CopyFileA(BuiltFile("programs\\installer\\NexoraInstaller.exe").c_str(),
                          program.c_str(), FALSE));
    const std::vector<std::string> planted = {"dbghelp.dll", "MSIMG32.dll"};
    for (const std::string& name : planted)
        Plant(name);

    // No branding beside it: the silent repair fails at once and ends with 1.
    const int exitCode = RunWithPlantsPreferred(program, "/SILENT /REPAIR", {"dbghelp", "msimg32"},
                                                folder_ + "\\output.txt");

    EXPECT_EQ(exitCode, 1) << ReadAll(folder_ + "\\output.txt");
    for (const std::string& name : planted)
        EXPECT_FALSE(WasLoaded(name)) << name << " beside the installer was loaded";
}

// The toolbar library copied into a folder its user writes and loaded from there by its path, as
// COM loads an in-process server: the libraries planted beside it stay unloaded (common controls,
// themes and version records left out for the reason above).
TEST_F(LibrarySearch, LibrariesPlantedBesideTheToolbarLibraryAreNotLoaded)
{
    const std::string library = folder_ + "\\Tessaro.dll";
    ASSERT_TRUE(CopyFileA(BuiltFile("toolbar\\host\\Tessaro.dll").c_str(), library.c_str(), FALSE));
    const std::vector<std::string> planted = {"WINMM.dll", "dbghelp.dll", "MSIMG32.dll"};
    for (const std::string& name : planted)
        Plant(name);

    const std::string loader =
        folder_ + "\\libraryloader" + std::to_string(GetCurrentProcessId()) + ".exe";
    ASSERT_TRUE(CopyFileA((std::string(NEXORA_STANDINS_BIN) + "\\libraryloader.exe").c_str(),
                          loader.c_str(), FALSE));
    const int exitCode = RunWithPlantsPreferred(
        loader, "\"" + library + "\"", {"winmm", "dbghelp", "msimg32"}, folder_ + "\\output.txt");

    EXPECT_EQ(exitCode, 0) << ReadAll(folder_ + "\\output.txt");
    for (const std::string& name : planted)
        EXPECT_FALSE(WasLoaded(name)) << name << " beside the toolbar library was loaded";
}

// The manifest the system takes for the program, read from the built file: it runs as its caller
// and asks for nothing more (no side-by-side assembly such as common controls 6, no library
// redirection, no supported-systems list or DPI setting that would change what the program shows or
// what the system reports to it).
TEST(EmbeddedManifest, TheInstallerEmbedsAnAsInvokerManifestAndNothingElse)
{
    const std::string path = BuiltFile("programs\\installer\\NexoraInstaller.exe");
    const HMODULE image = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(image, nullptr) << path;
    std::string manifest;
    if (const HRSRC resource = FindResourceA(image, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24)))
        if (const HGLOBAL data = LoadResource(image, resource))
            manifest.assign(static_cast<const char*>(LockResource(data)),
                            SizeofResource(image, resource));
    FreeLibrary(image);
    ASSERT_FALSE(manifest.empty()) << path << " embeds no manifest";

    std::vector<std::string> elements;
    for (size_t at = manifest.find('<'); at != std::string::npos; at = manifest.find('<', at + 1)) {
        if (at + 1 >= manifest.size() || std::strchr("/?!", manifest[at + 1]) != nullptr)
            continue;
        const size_t end = manifest.find_first_of(" \t\r\n/>", at + 1);
        elements.push_back(manifest.substr(at + 1, end - at - 1));
    }
    EXPECT_EQ(elements,
              (std::vector<std::string>{"assembly", "trustInfo", "security", "requestedPrivileges",
                                        "requestedExecutionLevel"}))
        << manifest;
    EXPECT_NE(manifest.find("<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">"),
              std::string::npos)
        << manifest;
    const size_t level = manifest.find("<requestedExecutionLevel");
    const std::string levelElement =
        level == std::string::npos ? "" : manifest.substr(level, manifest.find('>', level) - level);
    EXPECT_NE(levelElement.find("level=\"asInvoker\""), std::string::npos) << levelElement;
    EXPECT_NE(levelElement.find("uiAccess=\"false\""), std::string::npos) << levelElement;
}

// A manifest planted beside the installer under its name, which would send "version.dll" to a
// library of the planter's (the system's common controls import it, so it would be loaded before
// any of the program's code runs). Under Wine a library of a system name lying beside the program
// is found by Wine's own libraries' search anyway, so the planted library lies in a sub-folder,
// reachable only through the manifest: it names a private assembly there whose file entry is the
// library. A program without a manifest of its own, started the same way, shows that the plant
// works.
TEST_F(LibrarySearch, AManifestPlantedBesideTheInstallerIsIgnored)
{
    const std::string assembly = folder_ + "\\nexoraplanted";
    ASSERT_TRUE(CreateDirectoryA(assembly.c_str(), nullptr));
    const std::string planted = assembly + "\\version.dll";
    ASSERT_TRUE(CopyFileA((std::string(NEXORA_STANDINS_BIN) + "\\plantedlib.dll").c_str(),
                          planted.c_str(), FALSE));
    const std::string identity =
        std::string("<assemblyIdentity type=\"win32\" name=\"nexoraplanted\" version=\"1.0.0.0\" "
                    "processorArchitecture=\"") +
        (sizeof(void*) == 8 ? "amd64" : "x86") + "\"/>";
    const auto write = [](const std::string& path, const std::string& body) {
        std::ofstream(path, std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
               "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
            << body << "</assembly>\n";
    };
    write(assembly + "\\nexoraplanted.manifest", identity + "<file name=\"version.dll\"/>\n");
    const auto plantManifestFor = [&](const std::string& program) {
        write(program + ".manifest",
              "<dependency><dependentAssembly>" + identity + "</dependentAssembly></dependency>\n");
    };
    const std::string pid = std::to_string(GetCurrentProcessId());

    const std::string loader = folder_ + "\\libraryloader" + pid + ".exe";
    ASSERT_TRUE(CopyFileA((std::string(NEXORA_STANDINS_BIN) + "\\libraryloader.exe").c_str(),
                          loader.c_str(), FALSE));
    plantManifestFor(loader);
    RunWithPlantsPreferred(loader, "version.dll", {"version"}, folder_ + "\\loader.txt");
    ASSERT_TRUE(Exists(planted + ".loaded"))
        << "the planted manifest sends no library to the plant: "
        << ReadAll(folder_ + "\\loader.txt");
    ASSERT_TRUE(DeleteFileA((planted + ".loaded").c_str()));

    const std::string program = folder_ + "\\NexoraInstaller" + pid + ".exe";
    ASSERT_TRUE(CopyFileA(BuiltFile("programs\\installer\\NexoraInstaller.exe").c_str(),
                          program.c_str(), FALSE));
    plantManifestFor(program);
    // No branding beside it: the silent repair fails at once and ends with 1.
    const int exitCode =
        RunWithPlantsPreferred(program, "/SILENT /REPAIR", {"version"}, folder_ + "\\output.txt");

    EXPECT_FALSE(Exists(planted + ".loaded"))
        << "the library the planted manifest names was loaded";
    EXPECT_EQ(exitCode, 1) << ReadAll(folder_ + "\\output.txt");
}

// Both ways of loading from System32: the search flags, and the full path where the system
// lacks them (Windows 7 without its library-loading update).
TEST_F(LibrarySearch, SystemLibrariesComeFromSystem32Only)
{
    // A library the search by name finds in the current folder, and System32 has none of.
    Plant("nexoraplanted.dll");
    const std::string plantedPath = folder_ + "\\nexoraplanted.dll";
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, MAX_PATH);
    for (const bool flags : {true, false}) {
        SCOPED_TRACE(flags ? "search flags" : "full path");
        const auto seam = rt::ScopedSeam(rt::SetLibrarySearchFlagsOverride, flags);

        char previous[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, previous);
        ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
        // The system's load first: a library already loaded would be answered by its name.
        SetLastError(0);
        const HMODULE bySystem = rt::LoadSystemLibrary(L"nexoraplanted.dll");
        const DWORD systemError = GetLastError();
        const HMODULE bySearch = LoadLibraryA("nexoraplanted.dll");
        SetCurrentDirectoryA(previous);
        EXPECT_NE(bySearch, nullptr) << "the planted library is not found by name at all";
        if (bySearch)
            FreeLibrary(bySearch);
        EXPECT_EQ(bySystem, nullptr);
        EXPECT_NE(systemError, 0u);

        // A name with a folder is refused, whatever it points to.
        for (const std::string& name :
             {plantedPath, std::string("..\\nexoraplanted.dll"),
              std::string("sub/nexoraplanted.dll"), std::string("C:nexoraplanted.dll")}) {
            SetLastError(0);
            EXPECT_EQ(rt::LoadSystemLibrary(name.c_str()), nullptr) << name;
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME)) << name;
        }

        // A system library is loaded, from System32.
        const HMODULE version = rt::LoadSystemLibrary("version.dll");
        ASSERT_NE(version, nullptr);
        char loaded[MAX_PATH] = {};
        GetModuleFileNameA(version, loaded, MAX_PATH);
        EXPECT_EQ(Lower(loaded), Lower(std::string(system) + "\\version.dll"));
        FreeLibrary(version);
    }
}

} // namespace librarysearch_test
