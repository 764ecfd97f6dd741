// Installs the sample application with the install job list and removes it with the uninstall
// job list, round after round, and runs the same setup package alone (silent, same folder) for
// the floor: the package's own copy and removal time. A second floor adds the platform work the
// lists must do beside the package, done plainly in the same run: the two shortcuts written by
// the shell's link object (install), the service's "/cleanup" run and the shell's notice that
// the icons changed (uninstall, with the user's data). Last, what the shell's start of a program
// costs: the service's "/cleanup" run as the uninstall starts it (StartProgram, waited for) next
// to CreateProcess of the same command line with the flags the shell gives it.
// Usage: bench_install <branding folder> <setup package> <scratch folder> [rounds]   (default 5)
// The branding folder holds the sample's "Branding" folder. Machine and user keys of the sample
// branding are written and removed again: run it in a throw-away Wine prefix.
#include "config/appconfig.h"
#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerinformation.h"
#include "installer/jobs/installjobs.h"
#include "installer/tools/installertools.h"
#include "runtime/files/files.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// The sample's command lists without the file registration, which the stand-in's programs do
// not answer.
const char* const kCommands = "[DeleteUserProfile]\r\n"
                              "DELETEREGKEYCASCADE=HKCU|%HighLevelRegistryKeyPart%|"
                              "%HighLevelRegistryKeyPart%\\%BrandingRegistryKeyPart%\\"
                              "%UserNexoraConfigKey%\r\n"
                              "[DeleteGlobalConfig]\r\n"
                              "DELETEREGKEYCASCADE=HKLM|%HighLevelRegistryKeyPart%|"
                              "%HighLevelRegistryKeyPart%\\%BrandingRegistryKeyPart%\\"
                              "%GlobalNexoraConfigKeyLocation%\r\n";

double Seconds(TClock::time_point start)
{
    return std::chrono::duration<double>(TClock::now() - start).count();
}

// Runs the jobs in order and adds each one's time to its slot.
void RunList(TSetupBatchJobList& list, std::vector<double>& perJob)
{
    perJob.resize(std::max<size_t>(perJob.size(), list.GetCount()));
    for (int i = 0; i < list.GetCount(); ++i) {
        const auto start = TClock::now();
        list.GetJob(i)->Execute();
        perJob[i] += Seconds(start);
    }
}

std::vector<std::string> Descriptions(TSetupBatchJobList& list)
{
    std::vector<std::string> names(list.GetCount());
    for (int i = 0; i < list.GetCount(); ++i)
        list.GetJob(i)->GetDescription(0, names[i]);
    return names;
}

void PrintJobs(const std::vector<std::string>& names, const std::vector<double>& times, int rounds)
{
    for (size_t i = 0; i < names.size() && i < times.size(); ++i)
        std::printf("    %-55s %.3f s\n", names[i].c_str(), times[i] / rounds);
}

// The shortcut as the install writes it, through the shell's link object; removed again.
bool WriteShortcut(const std::string& link, const std::string& target, const std::string& folder)
{
    IShellLinkA* shellLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&shellLink))))
        return false;
    IPersistFile* file = nullptr;
    const std::wstring name(link.begin(), link.end());
    const bool written = SUCCEEDED(shellLink->SetPath(target.c_str())) &&
                         SUCCEEDED(shellLink->SetWorkingDirectory(folder.c_str())) &&
                         SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile,
                                                             reinterpret_cast<void**>(&file))) &&
                         SUCCEEDED(file->Save(name.c_str(), TRUE));
    if (file)
        file->Release();
    shellLink->Release();
    return written && DeleteFileA(link.c_str());
}

DWORD RunPackage(const std::string& package, const std::string& parameters)
{
    std::string command = "\"" + package + "\" " + parameters;
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return GetLastError();
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// Started and waited for as the uninstall starts the service (hidden, through the shell).
bool ShellStartAndWait(const std::string& program, const std::string& parameters)
{
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpFile = program.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_HIDE;
    if (!StartProgram(info))
        return false;
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hProcess);
    return true;
}

// The same start without the shell: the command line it builds, hidden, a console of its own.
bool CreateAndWait(const std::string& program, const std::string& parameters)
{
    std::string command = "\"" + program + "\" " + parameters;
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                        nullptr, nullptr, &startup, &process))
        return false;
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: bench_install <branding folder> <package> <scratch> [rounds]\n");
        return 2;
    }
    const std::string brandingFolder = argv[1];
    const std::string package = argv[2];
    const std::string folder = rt::IncludeTrailingPathDelimiter(argv[3]) + "Quillfen Search\\";
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 5;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    auto branding = TBrandingManager::CreateForBuild(brandingFolder, "49", "ENU", false);
    if (!branding->Loaded()) {
        std::fprintf(stderr, "no branding package in %s\n", brandingFolder.c_str());
        return 2;
    }
    auto config = std::make_unique<TAppConfig>(branding->ApplicationCore());
    SetInstallerBrandingOverride({branding.get(), config.get()});

    const std::string target = folder + branding->ApplicationCore()->ApplicationExeName();
    const std::string service = folder + branding->ApplicationCore()->NexoraServiceExeName();
    double install = 0, uninstall = 0, failures = 0;
    double copy = 0, remove = 0, shortcuts = 0, cleanup = 0;
    std::vector<double> installJobs, uninstallJobs;
    std::vector<std::string> installNames, uninstallNames;
    for (int round = 0; round < rounds; ++round) {
        FreeInstallerInformation();
        TInstallerInformation& info = InstallerInformation();
        info.WriteLogBesideProgram = false;
        info.LoadInstallerCommands();
        rt::TMemoryStream* commands = info.GetInstallerCommands();
        commands->Clear();
        commands->WriteBuffer(kCommands,
                              static_cast<int32_t>(std::char_traits<char>::length(kCommands)));
        commands->SetPosition(0);
        info.SetInstallFolder(folder);
        info.SetInstallerPath(package);
        TSetupBatchJobList list;
        auto fail = [&failures] { ++failures; };
        BuildInstallJobs(list, MakeInstallPlan(InstallerInformation()), fail, fail, {}, {});
        auto start = TClock::now();
        RunList(list, installJobs);
        install += Seconds(start);
        installNames = Descriptions(list);
        info.DeleteUserProfile = true;
        BuildUninstallJobs(list, MakeInstallPlan(InstallerInformation()), fail, {});
        start = TClock::now();
        RunList(list, uninstallJobs);
        uninstall += Seconds(start);
        uninstallNames = Descriptions(list);

        // The floor's round right after the lists' round: the machine's load, which drifts on a
        // shared machine, then weighs on both alike.
        start = TClock::now();
        failures += RunPackage(package, "/INSTFILES /D=" + folder) != 0;
        copy += Seconds(start);
        start = TClock::now();
        for (const char* name : {"Start menu.lnk", "Desktop.lnk"})
            failures += !WriteShortcut(rt::IncludeTrailingPathDelimiter(argv[3]) + name, target,
                                       folder);
        shortcuts += Seconds(start);
        start = TClock::now();
        RunPackage(service, "/cleanup");
        SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
        cleanup += Seconds(start);
        start = TClock::now();
        failures += RunPackage(package, "/UNINSTFILES /D=" + folder) != 0;
        remove += Seconds(start);
    }
    FreeInstallerInformation();
    SetInstallerBrandingOverride({});

    // Alternating, so that the machine's drifting load weighs on both alike.
    const int starts = 20;
    double shellStarts = 0, plainStarts = 0;
    failures += RunPackage(package, "/INSTFILES /D=" + folder) != 0;
    for (int i = 0; i < starts; ++i) {
        auto start = TClock::now();
        failures += !ShellStartAndWait(service, "/cleanup");
        shellStarts += Seconds(start);
        start = TClock::now();
        failures += !CreateAndWait(service, "/cleanup");
        plainStarts += Seconds(start);
    }
    failures += RunPackage(package, "/UNINSTFILES /D=" + folder) != 0;

    const double installFloor = copy + shortcuts;
    const double uninstallFloor = remove + cleanup;
    std::printf("install job list:    %.3f s per install (%d rounds)\n", install / rounds, rounds);
    PrintJobs(installNames, installJobs, rounds);
    std::printf("package alone:       %.3f s per copy                  ratio %.2f\n",
                copy / rounds, install / copy);
    std::printf("  + the two shortcuts: %.3f s                         ratio %.2f\n",
                installFloor / rounds, install / installFloor);
    std::printf("uninstall job list:  %.3f s per uninstall\n", uninstall / rounds);
    PrintJobs(uninstallNames, uninstallJobs, rounds);
    std::printf("package alone:       %.3f s per removal               ratio %.2f\n",
                remove / rounds, uninstall / remove);
    std::printf("  + service /cleanup and icon notice: %.3f s          ratio %.2f\n",
                uninstallFloor / rounds, uninstall / uninstallFloor);
    std::printf("program start through the shell: %.1f ms per start and wait (%d starts)\n",
                shellStarts * 1000 / starts, starts);
    std::printf("  CreateProcess of the same:     %.1f ms                       ratio %.2f\n",
                plainStarts * 1000 / starts, shellStarts / plainStarts);
    std::printf("failures: %d\n", static_cast<int>(failures));
    CoUninitialize();
    return failures == 0 ? 0 : 1;
}
