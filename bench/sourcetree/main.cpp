// The mail-folder tree loading a whole store by a click on its root (every folder enumerated
// from the stand-in application, marked and written back), next to the floor: the same nodes,
// with the same captions, added to a plain tree view in the same run.
// Usage: bench_sourcetree <branding folder> <NexoraApp.dll> [folders] [configured] [rounds]
//        (default 3000, 500, 5). The stand-in application is registered while it runs: use a
//        throw-away Wine prefix.
#include "config/appconfig.h"
#include "config/brandingmanager.h"
#include "forms/framework/application.h"
#include "forms/standardcontrols/comctrls.h"
#include "forms/framework/forms.h"
#include "installer/run/installerenvironment.h"
#include "runtime/text/sysutils.h"
#include "setup/folders/emailframe.h"
#include "setup/firstrun/setupapplication.h"
#include "standins/nexoraapp/contract.h"

#include <objbase.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point start)
{
    return std::chrono::duration<double>(TClock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct TFolder {
    std::wstring Parent;
    std::wstring Name;
};

// A store as mail clients have them: a few top folders, each with a level of folders below,
// and the rest one level further down.
std::vector<TFolder> MakeStore(int count)
{
    std::vector<TFolder> folders;
    std::vector<std::wstring> level1;
    std::vector<std::wstring> level2;
    for (int i = 0; i < 15 && static_cast<int>(folders.size()) < count; ++i) {
        folders.push_back({L"", L"Folder " + std::to_wstring(i)});
        level1.push_back(folders.back().Name + L"\\");
    }
    for (int i = 0; i < 225 && static_cast<int>(folders.size()) < count; ++i) {
        const std::wstring& parent = level1[static_cast<size_t>(i) % level1.size()];
        folders.push_back({parent, L"Sub " + std::to_wstring(i)});
        level2.push_back(parent + folders.back().Name + L"\\");
    }
    for (int i = 0; static_cast<int>(folders.size()) < count; ++i)
        folders.push_back(
            {level2[static_cast<size_t>(i) % level2.size()], L"Leaf " + std::to_wstring(i)});
    return folders;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_sourcetree <branding folder> <NexoraApp.dll> [folders] "
                             "[configured] [rounds]\n");
        return 2;
    }
    const std::string brandingFolder = argv[1];
    const std::wstring server = rt::AnsiToWide(argv[2]);
    const int count = argc > 3 ? std::atoi(argv[3]) : 3000;
    const int configured = argc > 4 ? std::atoi(argv[4]) : 500;
    const int rounds = argc > 5 ? std::atoi(argv[5]) : 5;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // No call record: the stand-in's record is the tests' tool, not the application's work.
    SetEnvironmentVariableW(nexoraapp::kCallLogVariable, L"");
    {
        nexoraapp::TNexoraAppRegistration registration(server);
        nexoraapp::TNexoraAppControl control(server);
        if (!registration.Registered() || !control.Loaded()) {
            std::fprintf(stderr, "the stand-in application could not be registered\n");
            return 1;
        }
        auto branding = TBrandingManager::CreateForBuild(brandingFolder, "49", "ENU", false);
        if (!branding->Loaded()) {
            std::fprintf(stderr, "no branding in %s\n", brandingFolder.c_str());
            return 1;
        }
        auto config = std::make_unique<TAppConfig>(branding->ApplicationCore());
        SetInstallerBrandingOverride({branding.get(), config.get()});

        const std::vector<TFolder> store = MakeStore(count);
        std::vector<double> floors;
        std::vector<double> clicks;
        std::vector<double> saves;
        int nodes = 0;
        for (int round = 0; round <= rounds; ++round) {
            control.Reset();
            control.AddPlugin(L"ThunderbirdMail", L"Mozilla Thunderbird", 4);
            for (const TFolder& folder : store)
                control.AddFolder({L"ThunderbirdMail", folder.Parent.c_str(), folder.Name.c_str(),
                                   nullptr, -1, -1, -1, -1});
            // Every n-th folder configured, alternately included and excluded.
            const size_t step = configured > 0 ? store.size() / static_cast<size_t>(configured) : 0;
            for (size_t i = 0; step > 0 && i < store.size(); i += step) {
                const std::wstring path = store[i].Parent + store[i].Name + L"\\";
                control.AddSource(false, L"ThunderbirdMail", path.c_str(), (i / step) % 2 == 0, 1);
            }

            auto* form = new forms::TForm(&forms::Application());
            form->SetBounds(0, 0, 400, 600);

            // The floor: the same captions as nodes of a plain tree, parents before children.
            auto* plain = new forms::TTreeView(form);
            plain->SetParent(form);
            plain->SetBounds(0, 0, 400, 600);
            plain->HandleNeeded();
            auto start = TClock::now();
            plain->Items().BeginUpdate();
            forms::TTreeNode* plainRoot = plain->Items().Add(nullptr, "Mozilla Thunderbird");
            std::vector<std::pair<std::wstring, forms::TTreeNode*>> parents{{L"", plainRoot}};
            for (const TFolder& folder : store) {
                forms::TTreeNode* parent = plainRoot;
                for (const auto& [path, node] : parents)
                    if (path == folder.Parent) {
                        parent = node;
                        break;
                    }
                forms::TTreeNode* node =
                    plain->Items().AddChild(parent, rt::WideToAnsi(folder.Name));
                if (folder.Parent.empty() ||
                    std::count(folder.Parent.begin(), folder.Parent.end(), L'\\') < 2)
                    parents.emplace_back(folder.Parent + folder.Name + L"\\", node);
            }
            plain->Items().EndUpdate();
            const double floor = Seconds(start);

            auto* frame = new TEmailFrm(form);
            frame->SetParent(form);
            frame->FolderTreeView->HandleNeeded();
            frame->StartLoading();
            frame->LoadEmailFoldersTimerTimer();
            forms::TTreeNode* root = frame->FolderTreeView->Items().GetFirstNode();
            start = TClock::now();
            frame->FolderTreeView->OnStateImageClick(frame->FolderTreeView, root);
            const double click = Seconds(start);
            start = TClock::now();
            frame->Manager()->SaveToConfiguration();
            const double save = Seconds(start);
            nodes = frame->FolderTreeView->Items().Count();
            delete form;
            setup::ReleaseSetupApplication();
            if (round > 0) { // the first round warms the server and the window classes up
                floors.push_back(floor);
                clicks.push_back(click);
                saves.push_back(save);
            }
        }
        const double floor = Median(floors);
        const double click = Median(clicks);
        std::printf("store:                         %d folders, %d configured\n", count,
                    configured);
        std::printf("nodes after the click:         %d\n", nodes);
        std::printf("floor (plain tree, same nodes): %.1f ms (median of %d)\n", floor * 1000,
                    rounds);
        std::printf("click on the root:             %.1f ms (median of %d)\n", click * 1000,
                    rounds);
        std::printf("  of which writing back:       %.1f ms (measured alone)\n",
                    Median(saves) * 1000);
        std::printf("ratio:                         %.2f (goal: 2 or less)\n", click / floor);

        SetInstallerBrandingOverride({});
        config.reset();
    }
    CoUninitialize();
    return 0;
}
