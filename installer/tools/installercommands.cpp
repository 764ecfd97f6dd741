// The ten installer commands and the registration of server programs.
#include "installer/tools/installercommands.h"

#include "foundation/system/cmdline.h"
#include "foundation/files/filetools.h"
#include "foundation/system/registry.h"
#include "installer/run/installerinformation.h"
#include "installer/run/installerlog.h"
#include "installer/run/ownfiles.h"
#include "installer/tools/installertools.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <shlobj.h>

#include <vector>

namespace {

// Fields of the text split at the delimiter, each kept as written.
std::vector<std::string> Fields(const std::string& Text, char Delimiter)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t end = Text.find(Delimiter, start);
        fields.push_back(Text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            return fields;
        start = end + 1;
    }
}

// Whether a field after the first equals the option word.
bool HasOption(const std::vector<std::string>& Fields, const char* Option)
{
    for (size_t i = 1; i < Fields.size(); ++i)
        if (rt::SameText(rt::Trim(Fields[i]), Option))
            return true;
    return false;
}

std::string RemoveTrailingBackslash(const std::string& Text)
{
    return !Text.empty() && Text.back() == '\\' ? Text.substr(0, Text.size() - 1) : Text;
}

} // namespace

bool RegisterComServerExe(const std::string& Path, bool Register, bool ComServer,
                          std::string* Reason)
{
    try {
        // Quoted: the installation folder may well hold blanks, and an unquoted path would let
        // CreateProcess start a program named by its first words.
        std::string command =
            "\"" + ExpandLongPathName(Path) + "\" " + (Register ? "/regserver" : "/unregserver");
        if (ComServer)
            command += " /regserverexitcode";
        return ExecuteWithExitCode(command, rt::ExtractFilePath(Path), SW_HIDE, 300000) == 0;
    } catch (...) {
        const std::string reason =
            "Cannot run COM server " + Path + ": " + rt::DescribeCurrentException();
        if (Reason)
            *Reason = reason;
        else
            installer::Log(reason);
        return false;
    }
}

namespace {

// True when the check refused nothing; else the line "<what> refused, the check of the program's
// own folder does not pass it: <name>".
bool Passes(const TOwnFilesRefusal& Refusal, const char* What, const std::string& Name)
{
    if (Refusal.Cause == TOwnFilesCause::None)
        return true;
    installer::Log(rt::Format(
        std::string(What) + " refused, the check of the program's own folder does not pass it: %s",
        {Name}));
    return false;
}

// A library in or below the running program's folder is loaded only as the check of the run's own
// files holds it, whatever its extension, and each sub-folder on its way (HoldOwnLibrary); false,
// with a line, otherwise.
bool OwnLibraryPasses(const std::string& Library)
{
    return Passes(HoldOwnLibrary(rt::AnsiToWide(Library)), "DLL", Library);
}

} // namespace

bool OwnProgramPasses(const std::string& Program)
{
    return Passes(HoldOwnProgram(rt::AnsiToWide(Program)), "Program", Program);
}

bool TInstallerCommandCallDllProc::Execute(const std::string& Parameters)
{
    const std::vector<std::string> fields = Fields(Parameters, '|');
    const bool noFail = HasOption(fields, "NoFail");
    const std::string& call = fields[0];
    const size_t comma = call.find(',');
    std::string library;
    if (!ResolvePath(call.substr(0, comma), library))
        return noFail;
    std::string function;
    std::string argument;
    if (comma != std::string::npos) {
        std::vector<std::string> parts;
        for (const std::string& word : Fields(call.substr(comma + 1), ' '))
            if (!word.empty())
                parts.push_back(word);
        if (!parts.empty())
            function = parts[0];
        if (parts.size() > 1)
            argument = parts[1];
    }
    if (!rt::FileExists(library)) {
        installer::Log(rt::Format("DLL function call error. DLL does not exist: %s", {library}));
        return noFail;
    }
    if (!OwnLibraryPasses(library))
        return noFail;
    int result = 0;
    const bool called = RunDllEntryPoint(library, function, result, argument);
    if (!called)
        result = 0;
    installer::Log(rt::Format(called ? "Call to DLL function succeeded: %s,%s(%s) | Result code: %d"
                                     : "Call to DLL function failed: %s,%s(%s) | Result code: %d",
                              {library, function, argument, result}));
    return called || noFail;
}

bool TInstallerCommandRegisterDll::Execute(const std::string& Parameters)
{
    std::string library;
    if (!ResolvePath(Parameters, library))
        return false;
    if (!rt::FileExists(library)) {
        installer::Log(rt::Format("DLL registration error. DLL does not exist: %s", {library}));
        return false;
    }
    if (!OwnLibraryPasses(library))
        return false;
    const bool ok = RegisterComServerDll(ExpandLongPathName(library), true);
    installer::Log(rt::Format(
        ok ? "DLL successfully registered: %s" : "DLL registration failed: %s", {library}));
    return ok;
}

bool TInstallerCommandUnregisterDll::Execute(const std::string& Parameters)
{
    const std::vector<std::string> fields = Fields(Parameters, '|');
    std::string library;
    if (!ResolvePath(fields[0], library))
        return HasOption(fields, "NoFail");
    if (!rt::FileExists(library))
        return true;
    if (!OwnLibraryPasses(library))
        return HasOption(fields, "NoFail");
    const bool ok = RegisterComServerDll(ExpandLongPathName(library), false);
    installer::Log(rt::Format(
        ok ? "DLL successfully unregistered: %s" : "DLL unregistration failed: %s", {library}));
    return ok || HasOption(fields, "NoFail");
}

bool TInstallerCommandRegisterExe::Execute(const std::string& Parameters)
{
    const std::vector<std::string> fields = Fields(Parameters, ',');
    std::string program;
    if (!ResolvePath(fields[0], program))
        return false;
    if (!rt::FileExists(program)) {
        installer::Log(rt::Format("EXE registration error. Exe does not exist: %s", {program}));
        return false;
    }
    if (!OwnProgramPasses(program))
        return false;
    const bool comServer =
        fields.size() > 1 && rt::SameText(rt::Trim(fields[1]), "VeltraneComServer");
    std::string reason;
    const bool ok = RegisterComServerExe(program, true, comServer, &reason);
    installer::Log(rt::Format(
        ok ? "EXE successfully registered: %s" : "EXE registration failed: %s", {program}));
    installer::LogReason(reason);
    return ok;
}

bool TInstallerCommandUnregisterExe::Execute(const std::string& Parameters)
{
    const std::vector<std::string> fields = Fields(Parameters, ',');
    std::string program;
    if (!ResolvePath(fields[0], program))
        return HasOption(fields, "NoFail");
    if (!rt::FileExists(program))
        return true;
    if (!OwnProgramPasses(program))
        return HasOption(fields, "NoFail");
    std::string reason;
    const bool ok =
        RegisterComServerExe(program, false, HasOption(fields, "VeltraneComServer"), &reason);
    installer::Log(rt::Format(
        ok ? "EXE successfully unregistered: %s" : "EXE unregistration failed: %s", {program}));
    installer::LogReason(reason);
    return ok || HasOption(fields, "NoFail");
}

bool TInstallerCommandExecute::Execute(const std::string& Parameters)
{
    std::string file;
    rt::TStringList tokens;
    SplitCommandLine(Parameters, file, tokens);
    std::string path;
    if (!ResolvePath(file, path))
        return false;
    if (!rt::FileExists(path)) {
        installer::Log(rt::Format("Execute command error. File not found: %s", {path}));
        return false;
    }
    if (!OwnProgramPasses(path))
        return false;
    std::string arguments;
    for (int i = 0; i < tokens.Count(); ++i)
        if (!tokens.Get(i).empty())
            arguments += " \"" + tokens.Get(i) + "\"";
    const bool ok = ShellExecuteAndWait(path, arguments, SW_HIDE, "", 2);
    installer::Log(rt::Format(ok ? "Execute command succeeded: %s" : "Execute command failed: %s",
                              {Parameters}));
    return ok;
}

bool TInstallerCommandDeleteTLB::Execute(const std::string& Parameters)
{
    std::string path;
    if (ResolvePath(Parameters, path) && rt::FileExists(path))
        DeleteTypeLibraryFile(path);
    return true;
}

bool TInstallerCommandExtractTLB::Execute(const std::string& Parameters)
{
    const std::vector<std::string> fields = Fields(Parameters, '|');
    try {
        ExtractTypeLibraryToFolder(fields[0], fields.size() > 1 ? fields[1] : std::string());
        return true;
    } catch (const EInstallerError& e) {
        installer::Log(e.Message());
        return false;
    }
}

bool TInstallerCommandDeleteRegKeyCascade::Execute(const std::string& Parameters)
{
    const std::vector<std::string> fields = Fields(Parameters, '|');
    HKEY hive = nullptr;
    if (fields[0] == "HKCU")
        hive = HKEY_CURRENT_USER;
    else if (fields[0] == "HKLM")
        hive = HKEY_LOCAL_MACHINE;
    const std::string root = fields.size() > 1 ? RemoveTrailingBackslash(fields[1]) : "";
    const std::string key = fields.size() > 2 ? RemoveTrailingBackslash(fields[2]) : "";
    const bool valid = hive != nullptr && !root.empty() && root.back() != '\\' &&
                       (key.empty() || key.back() != '\\') &&
                       key.compare(0, root.size(), root) == 0 &&
                       CountPathLevels(key) > CountPathLevels(root);
    if (!valid) {
        installer::Log(
            rt::Format("Invalid parameters for DeleteRegKeyCascade command: %s", {Parameters}));
        return false;
    }
    if (DeleteRegistryKeyCascade(hive, root, key))
        installer::Log(rt::Format("Registry key deleted: HKey: %s | Root key: %s | Key: %s",
                                  {fields[0], root, key}));
    return true;
}

namespace {

// The folder may lie where the user's programs can write: it goes only when every level of its
// path lies where it is named, through handles of what it holds; otherwise it stays, logged.
void DeleteFolderTreeWhereNamed(const std::string& Folder)
{
    if (Folder.empty())
        return;
    const std::wstring folder = rt::AnsiToWide(Folder);
    if (!DeleteFolderTreeAsItself(folder, false) &&
        GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES &&
        LinkFreeFinalPath(folder).empty())
        LogNotWhereNamed(Folder);
}

} // namespace

bool TInstallerCommandDeleteDirectory::Execute(const std::string& Parameters)
{
    try {
        const std::vector<std::string> fields = Fields(Parameters, '|');
        const std::string path = fields.size() > 1 ? fields[1] : std::string();
        const std::string& kind = fields[0];
        if (rt::SameText(kind, "NONE")) {
            DeleteFolderTreeWhereNamed(path);
            return true;
        }
        int csidl = -1;
        if (rt::SameText(kind, "APPDATA"))
            csidl = CSIDL_APPDATA;
        else if (rt::SameText(kind, "LOCAL_APPDATA"))
            csidl = CSIDL_LOCAL_APPDATA;
        if (csidl < 0)
            return true;
        // Wide: a profile named with letters the code page lacks is given in its short form,
        // or left alone, never as a path with "?" in their place.
        wchar_t wideFolder[MAX_PATH] = {};
        std::string folder;
        if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, wideFolder)) ||
            !TryAnsiPath(wideFolder, folder))
            return true;
        const std::string base = RemoveTrailingBackslash(folder);
        // Only a path below the special folder: "", ".", "\\" or ".." would make the user's
        // whole special folder, or what lies beside it, the target.
        if (!IsPlainRelativePath(path)) {
            installer::Log(RefusedCommandPathText(path, base));
            return true;
        }
        const std::string target = RemoveTrailingBackslash(GetFullPath(base + "\\" + path));
        if (rt::DirectoryExists(target))
            DeleteFolderTreeWhereNamed(target);
    } catch (...) {
        // Clean-up of user data must never fail a section.
    }
    return true;
}
