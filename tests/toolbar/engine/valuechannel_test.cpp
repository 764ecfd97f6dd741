#include "foundation/files/filetools.h"
#include "foundation/system/sysinfo.h"
#include "runtime/core/seam.h"
#include "runtime/threads/hiddenwindow.h"
#include "tests/toolbar/engine/valuetestsupport.h"
#include "toolbar/engine/namedvalues/valuechannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace valuechannel_test {

namespace {

using namespace toolbarengine;
using Log = std::shared_ptr<std::vector<std::string>>;

std::string Value(TValueManager* manager, const std::wstring& name)
{
    rt::Variant value;
    manager->GetValue(name, value);
    return rt::VarIsNull(value) ? "<null>" : rt::VarToStr(value);
}

class ValueChannel : public ValueTest {
protected:
    // Two instances of the test's branding and instance name, each knowing the other.
    void MakePair()
    {
        first_ = NewManager("pair");
        second_ = NewManager("pair");
        ASSERT_EQ(second_->Peers(), std::vector<HWND>{first_->UtilityWindow()});
        ASSERT_TRUE(PumpUntil([&] { return first_->Peers().size() == 1; }));
        PumpFor(100);
    }
    void TearDown() override
    {
        second_ = nullptr;
        first_ = nullptr;
        ValueTest::TearDown();
    }
    // A channel name of the test's own.
    std::string Channel() const { return "ValueManagerChannelId_Test" + brandingId_; }

    rt::ComPtr<TValueManager> first_;
    rt::ComPtr<TValueManager> second_;
};

TEST_F(ValueChannel, InstancesFindAnnounceAndLeave)
{
    MakePair();
    EXPECT_EQ(first_->Peers(), std::vector<HWND>{second_->UtilityWindow()});
    EXPECT_EQ(Value(second_.Get(), L"IsContainerAlreadyExist"), "True");
    // Another instance name is another channel.
    auto other = NewManager("other");
    EXPECT_TRUE(other->Peers().empty());
    EXPECT_EQ(Value(other.Get(), L"IsContainerAlreadyExist"), "False");

    second_ = nullptr;
    EXPECT_TRUE(PumpUntil([&] { return first_->Peers().empty(); }));
    other = nullptr;
    first_ = nullptr;
    auto reread = NewManager("pair");
    EXPECT_TRUE(reread->Peers().empty());
    EXPECT_EQ(Value(reread.Get(), L"IsContainerAlreadyExist"), "False");
}

TEST_F(ValueChannel, PostsBeforeAWakeUpArriveInOneReadInOrder)
{
    MakePair();
    auto log = std::make_shared<std::vector<std::string>>();
    second_->SetValueChangeListener(rt::MakeComObject<TRecordingListener>("p", log).Get());
    second_->AddValueChangeListener(rt::MakeComObject<TRecordingListener>("l", log).Get());
    first_->SetValue(L"x", rt::Variant(1), kBroadcastAll, false);
    first_->SetValue(L"y", rt::Variant(L"two"), kBroadcastAll, false);
    // Both wake-ups are handled; the first takes both records, the second finds none.
    ASSERT_TRUE(PumpUntil([&] { return log->size() >= 4; }));
    PumpFor(100);
    EXPECT_EQ(*log, (std::vector<std::string>{"p:x=->1", "l:x=->1", "p:y=->two", "l:y=->two"}));
    EXPECT_EQ(Value(second_.Get(), L"y"), "two");

    // A persisted value is found unchanged in the store and still reaches each listener once.
    log->clear();
    first_->SetValue(L"z", rt::Variant(3), kBroadcastNone, true);
    ASSERT_TRUE(PumpUntil([&] { return log->size() >= 2; }));
    PumpFor(100);
    EXPECT_EQ(*log, (std::vector<std::string>{"p:z=->3", "l:z=->3"}));

    // Clearing reaches the peer as Null and removes its copy.
    log->clear();
    first_->ClearValue(L"y");
    ASSERT_TRUE(PumpUntil([&] { return log->size() >= 2; }));
    PumpFor(100);
    EXPECT_EQ(*log, (std::vector<std::string>{"p:y=-><null>", "l:y=-><null>"}));
    EXPECT_EQ(Value(second_.Get(), L"y"), "");
}

TEST_F(ValueChannel, BroadcastLevelsOfTheSetValueAction)
{
    MakePair();
    auto log = std::make_shared<std::vector<std::string>>();
    second_->AddValueChangeListener(rt::MakeComObject<TRecordingListener>("l", log).Get());
    struct Case {
        const wchar_t* level;
        bool persist;
        bool reaches;
    };
    const Case cases[] = {
        {L"all", false, true}, {L"CURRENT", false, true}, {L"Everyone", false, false},
        {L"", false, false},   {L"none", true, true},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(rt::TBStr(std::wstring(c.level)).ToString());
        const std::wstring name = L"Level" + std::to_wstring(index++);
        rt::ComPtr<toolbarlib::ITypedPropertyList> list = toolbarlib::NewPropertyList();
        list->Add(rt::TBStr(name).Get(), rt::Variant(L"sent").ToRaw());
        list->Add(rt::TBStr(std::wstring_view(L"BroadcastLevel")).Get(),
                  rt::Variant(c.level).ToRaw());
        list->Add(rt::TBStr(std::wstring_view(L"Persist")).Get(), rt::Variant(c.persist).ToRaw());
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(first_->ExecuteAction(rt::TBStr(std::wstring_view(L"SetValue")).Get(), list.Get(),
                                        &result),
                  S_OK);
        const std::string heard = "l:" + rt::TBStr(name).ToString() + "=->sent";
        if (c.reaches) {
            EXPECT_TRUE(PumpUntil([&] { return std::count(log->begin(), log->end(), heard) > 0; }));
        }
        PumpFor(100);
        EXPECT_EQ(std::count(log->begin(), log->end(), heard), c.reaches ? 1 : 0);
    }
}

TEST_F(ValueChannel, AnnouncementsOfForeignWindowsAreRefused)
{
    auto manager = NewManager("solo");
    const HWND foreign = rt::AllocateHWnd([](UINT, WPARAM, LPARAM) { return std::nullopt; });
    PostMessageA(manager->UtilityWindow(), manager->ChannelMessage(), 2,
                 reinterpret_cast<LPARAM>(foreign));
    PumpFor(200);
    EXPECT_TRUE(manager->Peers().empty());
    EXPECT_NE(Traces().find("trace 1 A window that is no toolbar instance announced itself"),
              std::string::npos);
    rt::DeallocateHWnd(foreign);
}

TEST_F(ValueChannel, MappingGrowsInWholeBlocksUnlessAnotherInstanceHoldsIt)
{
    const std::string channel = Channel();
    TValuesCommunicationManager sender;
    ASSERT_TRUE(sender.Post(channel, L"a", rt::Variant(1)));
    ASSERT_EQ(sender.Find(channel)->MappingSize, 65536u);
    const std::string file = sender.Find(channel)->FileName;
    // An 8-bit text takes one byte per character.
    TVariantValues records = {{L"ChannelFilenameToDelete", rt::Variant(file)},
                              {L"a", rt::Variant(1)},
                              {L"big", rt::Variant(std::string(300, 'x'))}};
    const size_t base = EncodeMailboxRecords(records).size();
    const std::string text(300 + 65534 - base, 'x');
    records.back().Value = rt::Variant(text);
    ASSERT_EQ(EncodeMailboxRecords(records).size(), 65534u);
    ASSERT_TRUE(sender.Post(channel, records.back().Name, rt::Variant(text)));
    EXPECT_EQ(sender.Find(channel)->MappingSize, 131072u);

    // A second instance holding the mapping keeps its size: a larger payload is lost, traced.
    TValuesCommunicationManager receiver;
    std::vector<std::wstring> names;
    receiver.Read(channel,
                  [&](const std::wstring& name, const rt::Variant&) { names.push_back(name); });
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a", records.back().Name}));
    const std::string channel2 = channel + "_2";
    TValuesCommunicationManager holder;
    ASSERT_TRUE(holder.Post(channel2, L"small", rt::Variant(1)));
    EXPECT_FALSE(sender.Post(channel2, L"huge", rt::Variant(std::wstring(70000, L'y'))));
    EXPECT_NE(Traces().find("trace 1 The value huge does not fit"), std::string::npos);
    names.clear();
    receiver.Read(channel2,
                  [&](const std::wstring& name, const rt::Variant&) { names.push_back(name); });
    EXPECT_EQ(names, std::vector<std::wstring>{L"small"});
}

TEST_F(ValueChannel, BackingFilesAreAdoptedAndDeleted)
{
    const std::string channel = Channel();
    std::string senderFile, ownFile;
    {
        TValuesCommunicationManager receiver;
        {
            TValuesCommunicationManager sender;
            ASSERT_TRUE(sender.Post(channel, L"v", rt::Variant(1)));
            senderFile = sender.Find(channel)->FileName;
            ASSERT_TRUE(Exists(senderFile));
            int calls = 0;
            receiver.Read(channel, [&](const std::wstring&, const rt::Variant&) { ++calls; });
            EXPECT_EQ(calls, 1);
            // The receiver's own file went; it adopted the sender's.
            EXPECT_EQ(receiver.Find(channel)->FileName, senderFile);
            // The second read finds only the file-name record.
            receiver.Read(channel, [&](const std::wstring&, const rt::Variant&) { ++calls; });
            EXPECT_EQ(calls, 1);
        }
        EXPECT_TRUE(Exists(senderFile)); // still the receiver's backing file
    }
    EXPECT_FALSE(Exists(senderFile));
}

TEST_F(ValueChannel, PeerSuppliedFileNamesOutsideTheShapeAreLeftAlone)
{
    const std::string temp = GetTempFolder();
    const std::string valid = CreateTempFileName("COMCHANNEL");
    const std::string victim = folder_ + "\\victim.txt";
    WriteFileBytes(victim, "keep me");
    CreateDirectoryA((temp + "COMABC.tmp").c_str(), nullptr);
    struct Case {
        std::string name;
        bool accepted;
    };
    const Case cases[] = {
        {valid, true},
        {victim, false},
        {temp + "COMABC.tmp", false},                            // a folder
        {temp + "COM12345.tmp", false},                          // too many digits
        {temp + "COMXYZ.tmp", false},                            // not hexadecimal
        {temp + "sub\\..\\" + valid.substr(temp.size()), false}, // not direct
        {valid.substr(temp.size()), false},                      // relative
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsChannelFileName(c.name), c.accepted) << c.name;
    RemoveDirectoryA((temp + "COMABC.tmp").c_str());
    DeleteFileA(valid.c_str());

    // A mailbox naming the victim: the value arrives, the file is neither adopted nor deleted.
    const std::string channel = Channel();
    TValuesCommunicationManager sender;
    ASSERT_TRUE(sender.Post(channel, L"v", rt::Variant(1)));
    const HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, channel.c_str());
    ASSERT_NE(mapping, nullptr);
    auto* view = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    const std::string payload = EncodeMailboxRecords(
        {{L"ChannelFilenameToDelete", rt::Variant(victim)}, {L"v", rt::Variant(2)}});
    const auto length = static_cast<int32_t>(payload.size());
    memcpy(view, &length, 4);
    memcpy(view + 4, payload.data(), payload.size());
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    TValuesCommunicationManager receiver;
    std::string received;
    receiver.Read(channel, [&](const std::wstring&, const rt::Variant& value) {
        received = rt::VarToStr(value);
    });
    EXPECT_EQ(received, "2");
    EXPECT_TRUE(Exists(victim));
    EXPECT_NE(receiver.Find(channel)->FileName, victim);
    EXPECT_NE(Traces().find("names a backing file that is not"), std::string::npos);
}

TEST_F(ValueChannel, AHeldLockIsWaitedForABoundedTime)
{
    const std::string channel = Channel();
    const HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 1, ("SEMAPHORE_" + channel).c_str());
    ASSERT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    const auto lockTimeout =
        rt::ScopedSeam(TValuesCommunicationManager::SetLockTimeoutOverride, 200);
    TValuesCommunicationManager manager;
    EXPECT_FALSE(manager.Post(channel, L"v", rt::Variant(1)));
    EXPECT_NE(Traces().find("was not released in time"), std::string::npos);
    ReleaseSemaphore(semaphore, 1, nullptr);
    EXPECT_TRUE(manager.Post(channel, L"v", rt::Variant(1)));
    CloseHandle(semaphore);
}

// A value the record form has no kind for goes as Null, and the records after it still read.
TEST_F(ValueChannel, ValuesTheFormCannotCarryGoAsNull)
{
    for (const rt::Variant& odd : {rt::Variant(), rt::Variant::FromError(DISP_E_PARAMNOTFOUND)}) {
        SCOPED_TRACE(static_cast<int>(odd.VType()));
        const std::string payload =
            EncodeMailboxRecords({{L"odd", odd}, {L"after", rt::Variant(L"text")}});
        TVariantValues records;
        ASSERT_TRUE(DecodeMailboxRecords(payload.data(), payload.size(), records));
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].Name, L"odd");
        EXPECT_TRUE(rt::VarIsNull(records[0].Value));
        EXPECT_EQ(records[1].Name, L"after");
        EXPECT_EQ(rt::VarToStr(records[1].Value), "text");
    }
}

TEST_F(ValueChannel, DamagedMailboxesReadAsEmpty)
{
    const std::string channel = Channel();
    TValuesCommunicationManager sender;
    ASSERT_TRUE(sender.Post(channel, L"v", rt::Variant(1)));
    const std::string good =
        EncodeMailboxRecords({{L"ChannelFilenameToDelete", rt::Variant(std::string("x"))},
                              {L"name", rt::Variant(L"text")},
                              {L"number", rt::Variant(12345)},
                              {L"flag", rt::Variant(true)}});
    TVariantValues records;
    ASSERT_TRUE(DecodeMailboxRecords(good.data(), good.size(), records));
    ASSERT_EQ(records.size(), 4u);

    // Mutated payloads decode completely or not at all.
    std::mt19937 random(59);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = good;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const size_t at = random() % bytes.size();
            switch (random() % 3) {
            case 0:
                bytes[at] = static_cast<char>(random());
                break;
            case 1:
                bytes.resize(at);
                break;
            default:
                bytes.insert(at, 1, static_cast<char>(random()));
                break;
            }
            if (bytes.empty())
                bytes = "\x09";
        }
        if (!DecodeMailboxRecords(bytes.data(), bytes.size(), records)) {
            EXPECT_TRUE(records.empty());
        }
    }

    // A length word beyond the mapping: the read calls nothing.
    const HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, channel.c_str());
    ASSERT_NE(mapping, nullptr);
    auto* view = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    const int32_t length = 0x7FFF0000;
    memcpy(view, &length, 4);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    TValuesCommunicationManager receiver;
    int calls = 0;
    receiver.Read(channel, [&](const std::wstring&, const rt::Variant&) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_NE(Traces().find("holds no readable records"), std::string::npos);
}

} // namespace

namespace {

// A value manager in another process (the valuepeer program) of the test's branding.
class ValueChannelProcesses : public ValueChannel {
protected:
    void TearDown() override
    {
        if (process_ != nullptr) {
            if (WaitForSingleObject(process_, 5000) != WAIT_OBJECT_0)
                TerminateProcess(process_, 1);
            CloseHandle(process_);
        }
        ValueChannel::TearDown();
    }
    void StartPeer(const std::string& arguments)
    {
        char self[MAX_PATH];
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        std::string program = self;
        program = program.substr(0, program.find_last_of('\\') + 1) + "valuepeer.exe";
        std::string commandLine = "\"" + program + "\" \"" + folder_ + "\" " + arguments;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        ASSERT_TRUE(CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                   nullptr, nullptr, &startup, &info))
            << GetLastError();
        CloseHandle(info.hThread);
        process_ = info.hProcess;
    }

    HANDLE process_ = nullptr;
};

TEST_F(ValueChannelProcesses, CurrentStaysInTheProcessAllReachesAnother)
{
    first_ = NewManager("proc");
    auto log = std::make_shared<std::vector<std::string>>();
    first_->AddValueChangeListener(rt::MakeComObject<TRecordingListener>("l", log).Get());
    StartPeer("proc");
    ASSERT_TRUE(PumpUntil([&] { return first_->Peers().size() == 1; }));
    DWORD owner = 0;
    GetWindowThreadProcessId(first_->Peers().front(), &owner);
    EXPECT_NE(owner, GetCurrentProcessId());

    first_->SetValue(L"Ping", rt::Variant(L"current"), kBroadcastCurrent, false);
    first_->SetValue(L"Ping", rt::Variant(L"all"), kBroadcastAll, false);
    ASSERT_TRUE(
        PumpUntil([&] { return std::count(log->begin(), log->end(), "l:Pong=->all") == 1; }));
    PumpFor(200);
    EXPECT_EQ(std::count(log->begin(), log->end(), "l:Pong=->current"), 0);

    first_->SetValue(L"Quit", rt::Variant(1), kBroadcastAll, false);
    EXPECT_EQ(WaitForSingleObject(process_, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(PumpUntil([&] { return first_->Peers().empty(); }));
}

TEST_F(ValueChannelProcesses, APeerThatEndsHoldingTheLockIsNotWaitedForEver)
{
    const std::string channel = Channel();
    // Kept open here so that the semaphore outlives the peer.
    const HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 1, ("SEMAPHORE_" + channel).c_str());
    StartPeer("held hold " + channel);
    ASSERT_EQ(WaitForSingleObject(process_, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    ASSERT_EQ(code, 3u);
    const auto lockTimeout =
        rt::ScopedSeam(TValuesCommunicationManager::SetLockTimeoutOverride, 300);
    TValuesCommunicationManager manager;
    EXPECT_FALSE(manager.Post(channel, L"v", rt::Variant(1)));
    int calls = 0;
    manager.Read(channel, [&](const std::wstring&, const rt::Variant&) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_NE(Traces().find("was not released in time"), std::string::npos);
    CloseHandle(semaphore);
}

} // namespace

} // namespace valuechannel_test
