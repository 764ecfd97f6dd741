// Reading the sections and lines of the installer commands, and the %Name% substitution.
#include "installer/tools/installercommandsprocessor.h"

#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "foundation/files/filetools.h"
#include "installer/tools/installercommands.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerinformation.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"
#include "runtime/variants/variant.h"

#include <cmath>
#include <vector>

std::string RefusedCommandPathText(const std::string& Name, const std::string& Folder)
{
    return rt::Format("Path refused, it does not lie below its folder: %s | Folder: %s",
                      {Name, Folder});
}

bool TInstallerCommand::ResolvePath(const std::string& FileName, std::string& Path) const
{
    Path.clear();
    if (!IsPlainRelativePath(FileName)) {
        InstallerInformation().Log(RefusedCommandPathText(FileName, BaseFolder));
        return false;
    }
    Path = ExpandPathName(rt::IncludeTrailingPathDelimiter(BaseFolder) + FileName);
    return true;
}

bool TInstallerCommandsProcessor::TNameLess::operator()(const std::string& a,
                                                        const std::string& b) const
{
    return rt::CompareText(a, b) < 0;
}

TInstallerCommandsProcessor::TInstallerCommandsProcessor()
{
    commands_["CALLDLLPROC"] = &NewInstallerCommand<TInstallerCommandCallDllProc>;
    commands_["REGISTERDLL"] = &NewInstallerCommand<TInstallerCommandRegisterDll>;
    commands_["UNREGISTERDLL"] = &NewInstallerCommand<TInstallerCommandUnregisterDll>;
    commands_["REGISTEREXE"] = &NewInstallerCommand<TInstallerCommandRegisterExe>;
    commands_["UNREGISTEREXE"] = &NewInstallerCommand<TInstallerCommandUnregisterExe>;
    commands_["EXECUTE"] = &NewInstallerCommand<TInstallerCommandExecute>;
    commands_["DELETETLB"] = &NewInstallerCommand<TInstallerCommandDeleteTLB>;
    commands_["EXTRACTTLB"] = &NewInstallerCommand<TInstallerCommandExtractTLB>;
    commands_["DELETEREGKEYCASCADE"] = &NewInstallerCommand<TInstallerCommandDeleteRegKeyCascade>;
    commands_["DELETEDIRECTORY"] = &NewInstallerCommand<TInstallerCommandDeleteDirectory>;
}

void TInstallerCommandsProcessor::LoadFromStream(rt::TStream& Stream)
{
    Stream.SetPosition(0);
    iniFile_ = std::make_unique<TQPXIniFile>(Stream);
    loaded_ = true;
}

TInstallerCommandClass TInstallerCommandsProcessor::FindCommandClass(const std::string& Name) const
{
    const auto found = commands_.find(Name);
    return found == commands_.end() ? nullptr : found->second;
}

bool TInstallerCommandsProcessor::RunSection(const std::string& Name)
{
    rt::TStringList lines;
    if (loaded_)
        iniFile_->ReadRawSection(Name, lines);
    const int count = lines.Count();
    for (int i = 0; i < count; ++i) {
        if (!RunCommandLine(lines.Get(i)))
            return false;
        // std::nearbyint rounds half to even in the default rounding mode.
        if (OnProgress)
            OnProgress(static_cast<int>(std::nearbyint((i + 1) * 100.0 / count)));
    }
    return true;
}

bool TInstallerCommandsProcessor::RunCommandLine(const std::string& Line)
{
    const size_t equals = Line.find('=');
    const TInstallerCommandClass commandClass =
        equals == std::string::npos ? nullptr : FindCommandClass(Line.substr(0, equals));
    if (commandClass == nullptr) {
        InstallerInformation().Log(rt::Format("Unknown installer command called: %s", {Line}));
        return false;
    }
    std::unique_ptr<TInstallerCommand> command = commandClass();
    command->BaseFolder = BaseFolder;
    std::string parameters = Line.substr(equals + 1);
    SubstituteBrandingValues(parameters);
    return command->Execute(parameters);
}

void TInstallerCommandsProcessor::SubstituteBrandingValues(std::string& Parameters) const
{
    std::vector<std::string> names;
    bool open = false;
    std::string name;
    for (char c : Parameters) {
        if (c == '%') {
            if (open && !name.empty())
                names.push_back(name);
            open = !open;
            name.clear();
        } else if (open) {
            name += c;
        }
    }
    const TApplicationCoreConfig* core = InstallerBranding().ApplicationCore();
    if (core == nullptr)
        return;
    for (const std::string& each : names) {
        const rt::Variant value = core->GetValueAsVariant(each);
        const std::string text = rt::VarToStr(value);
        if (rt::VarIsEmpty(value) || text.empty())
            continue;
        Parameters = rt::StringReplace(Parameters, "%" + each + "%", text,
                                       rt::TReplaceFlags(rt::rfReplaceAll | rt::rfIgnoreCase));
    }
}

bool RunInstallerCommands(const std::string& BaseFolder, const std::string& SectionName,
                          const TInstallerProgressEvent& OnProgress)
{
    TInstallerCommandsProcessor processor;
    processor.BaseFolder = BaseFolder;
    processor.OnProgress = OnProgress;
    if (rt::TMemoryStream* commands = InstallerInformation().GetInstallerCommands())
        processor.LoadFromStream(*commands);
    return processor.RunSection(SectionName);
}
