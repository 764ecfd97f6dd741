// The interpreter of the branding's InstallerCommands.ini: named sections of command lines
// ("REGISTERDLL=%TessaroLibDllName%") that register, unregister, execute or clean up files of a
// base folder. A section succeeds when every line succeeds or is allowed to fail.
#pragma once

#include "foundation/streams/qpxinifile.h"
#include "installer/tools/installercommontools.h"
#include "runtime/lists/stringlist.h"
#include "runtime/streams/stream.h"

#include <map>
#include <memory>
#include <string>

// One command line's worker; created for the line and freed right after it ran.
class TInstallerCommand {
public:
    virtual ~TInstallerCommand() = default;
    virtual bool Execute(const std::string& Parameters) = 0;

    std::string BaseFolder;

protected:
    // The base folder joined with FileName, as a full path, in Path. False, with the refusal
    // logged, when FileName is not a plain relative path (IsPlainRelativePath).
    bool ResolvePath(const std::string& FileName, std::string& Path) const;
};

// The log line of a command's path that is not a plain relative path below its folder.
std::string RefusedCommandPathText(const std::string& Name, const std::string& Folder);

using TInstallerCommandClass = std::unique_ptr<TInstallerCommand> (*)();

class TInstallerCommandsProcessor {
public:
    TInstallerCommandsProcessor();
    TInstallerCommandsProcessor(const TInstallerCommandsProcessor&) = delete;
    TInstallerCommandsProcessor& operator=(const TInstallerCommandsProcessor&) = delete;

    // Reads the whole stream from position 0.
    void LoadFromStream(rt::TStream& Stream);
    // True when every line succeeded; a missing or empty section succeeds.
    bool RunSection(const std::string& Name);
    bool RunCommandLine(const std::string& Line);
    // Nil when the name is not a command.
    TInstallerCommandClass FindCommandClass(const std::string& Name) const;
    // Replaces "%Name%" by the branding's ApplicationCore value of that name.
    void SubstituteBrandingValues(std::string& Parameters) const;

    std::string BaseFolder;
    TInstallerProgressEvent OnProgress;

private:
    struct TNameLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    std::map<std::string, TInstallerCommandClass, TNameLess> commands_;
    std::unique_ptr<TQPXIniFile> iniFile_;
    bool loaded_ = false;
};

// Runs the section of the run's installer commands for the base folder.
bool RunInstallerCommands(const std::string& BaseFolder, const std::string& SectionName,
                          const TInstallerProgressEvent& OnProgress = {});

// A program the run starts, or a file it hands to the shell, from the running program's folder or
// below it (a repair, a file registration, a setup, a removal started from the installation folder)
// is used only as the check of the run's own files holds it and each sub-folder on its way
// (HoldOwnProgram); false, with the line "Program refused, the check of the program's own folder
// does not pass it: <path>", otherwise. Elsewhere true.
bool OwnProgramPasses(const std::string& Program);

// Runs "<exe> /regserver" (or "/unregserver", with ComServer " /regserverexitcode") in the
// executable's folder, hidden, for at most 300000 ms; true on exit code 0. Why it could not
// run goes to Reason when given (for the caller's line to come first), else to the log.
bool RegisterComServerExe(const std::string& Path, bool Register, bool ComServer,
                          std::string* Reason = nullptr);
