// The document-source tree against the stand-in application: a check-box tree on a form, the
// stand-in scripted afresh for each test with a call record of its own, and helpers that show the
// tree as text ("caption[state]" lines indented by level) and script mail folders.
#pragma once

#include "foundation/system/sysinfo.h"
#include "runtime/com/comguard.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"
#include "setup/folders/mailsourcetree.h"
#include "setup/firstrun/setupapplication.h"
#include "setup/folders/sourcetreemodel.h"
#include "standins/nexoraapp/contract.h"
#include "tests/setup/standinsuite.h"
#include "tests/support.h"
#include "tests/ui/uitest.h"
#include "ui/controls/checkboxtreeview.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A folder of a scripted source; -1 leaves a property out.
struct TFolder {
    const wchar_t* Parent;
    const wchar_t* Name;
    LONG FolderType = -1;
    LONG DefaultStore = -1;
    LONG PublicStore = -1;
    LONG Protected = -1;
    const wchar_t* DisplayName = nullptr;
};

template <class Base> class TSourceTreeFixture : public TStandInSuite<Base> {
protected:
    void SetUp() override
    {
        Base::SetUp();
        // UseWindowsVersion sets the version; it is given back in TearDown.
        version_.emplace(SetRunningWindowsVersionOverride, std::nullopt);
        com_.emplace();
        control_ = std::make_unique<nexoraapp::TNexoraAppControl>(StandInPath());
        ASSERT_TRUE(this->StandInReady(*control_));
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        callLog_ = std::string(temp) + "nexora-sourcetree-" +
                   std::to_string(GetCurrentProcessId()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
        DeleteFileA(callLog_.c_str());
        SetEnvironmentVariableW(nexoraapp::kCallLogVariable, rt::AnsiToWide(callLog_).c_str());
    }

    void TearDown() override
    {
        version_.reset();
        setup::ReleaseSetupApplication();
        Base::TearDown();
        SetEnvironmentVariableW(nexoraapp::kCallLogVariable, nullptr);
        DeleteFileA(callLog_.c_str());
        control_.reset();
        com_.reset();
    }

    nexoraapp::TNexoraAppControl& App() { return *control_; }

    void AddFolders(const wchar_t* SourceID, const std::vector<TFolder>& Folders)
    {
        for (const TFolder& f : Folders)
            control_->AddFolder({SourceID, f.Parent, f.Name, f.DisplayName, f.FolderType,
                                 f.DefaultStore, f.PublicStore, f.Protected});
    }
    void Configure(const wchar_t* SourceID, const wchar_t* Path, bool Include, LONG Flags = 0)
    {
        control_->AddSource(false, SourceID, Path, Include, Flags);
    }

    void UseWindowsVersion(bool Vista)
    {
        version_.emplace(SetRunningWindowsVersionOverride,
                         TRunningWindowsVersion{Vista ? TWindowsVersion{2, 6, 0, 0}
                                                      : TWindowsVersion{2, 5, 1, 2},
                                                true});
    }

    static TDocumentSource SourceOf(const wchar_t* SourceID)
    {
        return setup::SetupDocumentSourcePlugins().FindPlugin(SourceID).CreateDocumentSource();
    }

    // Only the calls that change the configuration, in order.
    std::vector<std::string> Changes() const
    {
        std::vector<std::string> changes;
        for (const std::string& call : ReadLines(callLog_))
            if (call.find(".AddSource(") != std::string::npos ||
                call.find(".RemoveCategory(") != std::string::npos)
                changes.push_back(call);
        return changes;
    }
    std::vector<std::string> CallsWith(const std::string& part) const
    {
        std::vector<std::string> calls;
        for (const std::string& call : ReadLines(callLog_))
            if (call.find(part) != std::string::npos)
                calls.push_back(call);
        return calls;
    }
    void ForgetCalls() const { DeleteFileA(callLog_.c_str()); }

    // "caption[state]" per node, two spaces a level; with images "caption[state]#image".
    static std::string Dump(forms::TTreeView& Tree, bool Images = false)
    {
        std::string text;
        std::function<void(forms::TTreeNode*)> dump = [&](forms::TTreeNode* node) {
            text += std::string(static_cast<size_t>(node->Level()) * 2, ' ') + node->Text() + "[" +
                    std::to_string(node->StateIndex()) + "]";
            if (Images)
                text += "#" + std::to_string(node->ImageIndex());
            text += "\n";
            for (int i = 0; i < node->Count(); ++i)
                dump(node->Item(i));
        };
        for (forms::TTreeNode* root = Tree.Items().GetFirstNode(); root;
             root = root->GetNextSibling())
            dump(root);
        return text;
    }

    // The node of a caption path ("Root/Inbox/Sub"), or null.
    static forms::TTreeNode* Find(forms::TTreeView& Tree, const std::string& CaptionPath)
    {
        std::vector<std::string> parts;
        size_t start = 0;
        for (;;) {
            const size_t slash = CaptionPath.find('/', start);
            parts.push_back(CaptionPath.substr(start, slash - start));
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
        forms::TTreeNode* node = nullptr;
        for (const std::string& part : parts) {
            forms::TTreeNode* found = nullptr;
            if (node == nullptr) {
                for (forms::TTreeNode* root = Tree.Items().GetFirstNode(); root && !found;
                     root = root->GetNextSibling())
                    if (root->Text() == part)
                        found = root;
            } else {
                for (int i = 0; i < node->Count() && !found; ++i)
                    if (node->Item(i)->Text() == part)
                        found = node->Item(i);
            }
            if (found == nullptr)
                return nullptr;
            node = found;
        }
        return node;
    }

    std::optional<rt::TComInitGuard> com_;
    std::unique_ptr<nexoraapp::TNexoraAppControl> control_;
    std::string callLog_;
    std::optional<rt::TScopedSeam<std::optional<TRunningWindowsVersion>>> version_;
};

// A check-box tree with its window (on a form that is not shown: showing costs seconds here)
// and a manager over it.
class TSourceTreeTest : public TSourceTreeFixture<FormOnScreenTest> {
protected:
    void SetUp() override
    {
        TSourceTreeFixture::SetUp();
        form->SetBounds(50, 50, 400, 400);
        tree = new ui::TCheckboxTreeView(form);
        tree->SetParent(form);
        tree->SetBounds(0, 0, 400, 400);
        tree->HandleNeeded();
        manager = std::make_unique<setup::TDocumentSourceTreeViewManager>(*tree);
    }
    void TearDown() override
    {
        tree->Items().Clear();
        manager.reset();
        infos.clear();
        TSourceTreeFixture::TearDown();
    }

    template <class Info = setup::TDocumentSourceTreeviewInfo>
    Info* NewInfo(const std::string& Caption, uint8_t Group)
    {
        infos.push_back(std::make_unique<Info>(Caption, Group));
        return static_cast<Info*>(infos.back().get());
    }

    // The source of a scripted plug-in placed in the tree under its own id.
    forms::TTreeNode* AddSource(const wchar_t* SourceID, setup::TDocumentSourceTreeviewInfo* Info,
                                bool Nest = false, int32_t Kind = 0,
                                const std::string& Caption = {})
    {
        return manager->AddSourceNode(rt::WideToAnsi(SourceID), SourceOf(SourceID), Info, nullptr,
                                      Nest, Caption.empty() ? rt::WideToAnsi(SourceID) : Caption,
                                      Kind, false);
    }

    std::string Dump(bool Images = false) const { return TSourceTreeFixture::Dump(*tree, Images); }
    forms::TTreeNode* Node(const std::string& CaptionPath) const
    {
        return TSourceTreeFixture::Find(*tree, CaptionPath);
    }
    void Click(const std::string& CaptionPath)
    {
        forms::TTreeNode* node = Node(CaptionPath);
        ASSERT_NE(node, nullptr) << CaptionPath << "\n" << Dump();
        tree->OnStateImageClick(tree, node);
    }

    ui::TCheckboxTreeView* tree = nullptr;
    std::unique_ptr<setup::TDocumentSourceTreeViewManager> manager;
    std::vector<std::unique_ptr<setup::TDocumentSourceTreeviewInfo>> infos;
};
