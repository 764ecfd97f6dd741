// The installer program's process start: every step runs at its place in the order, and the
// objects the steps make eagerly are there from their step on and gone at the end.
#include "foundation/streams/classrepository.h"
#include "installer/jobs/stoppercontrols.h"
#include "mail/mapieventlogger.h"
#include "network/errors/errordialogcontrols.h"
#include "network/transfer/urlmoniker.h"
#include "programs/installer/startup.h"
#include "ui/controls/dialogcontrols.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace startup_test {

namespace {

// Whether COM is initialised for the calling thread.
bool ComInitialized()
{
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(result))
        CoUninitialize();
    return result == S_FALSE || result == RPC_E_CHANGED_MODE;
}

// What the three eagerly made things look like now: the filter classes, the URL moniker class
// and the MAPI binding's event logger, each 1 when there; and COM on this thread.
std::string EagerObjects()
{
    const TClassRepository& repository = GetClassRepository();
    bool filters = true;
    for (const char* name : {"TFilterItem", "TCompositeFilter", "TAndFilter", "TOrFilter",
                             "TNotFilter", "TSubclassOfFilter"})
        filters = filters && repository.GetClass(name) != nullptr;
    const bool moniker = repository.GetClass("TUrlMoniker") == &TUrlMoniker::StaticClassInfo();
    return std::string("filters=") + (filters ? "1" : "0") + " moniker=" + (moniker ? "1" : "0") +
           " logger=" + (MapiEventLogger() != nullptr ? "1" : "0") +
           " com=" + (ComInitialized() ? "1" : "0");
}

TEST(InstallerStartup, EagerObjectsAreMadeAtTheirPlaceInTheOrder)
{
    rt::TUnitRegistry registry;
    RegisterInstallerUnits(registry);
    // A probe registered after the program's steps runs after those of its own number.
    std::vector<std::string> seen;
    for (int order : {0, 1, 13, 14, 15, 16, 19, 20, 28})
        registry.Register(
            "probe " + std::to_string(order), order,
            [&seen, order] { seen.push_back(std::to_string(order) + ": " + EagerObjects()); },
            nullptr);

    registry.InitializeUnits();
    // Nothing initialises COM for the main thread before the order does, from its OLE step on.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "0: filters=0 moniker=0 logger=0 com=0",
                        "1: filters=1 moniker=0 logger=0 com=0",
                        "13: filters=1 moniker=0 logger=0 com=0",
                        "14: filters=1 moniker=1 logger=0 com=0",
                        "15: filters=1 moniker=1 logger=0 com=0",
                        "16: filters=1 moniker=1 logger=0 com=1",
                        "19: filters=1 moniker=1 logger=0 com=1",
                        "20: filters=1 moniker=1 logger=1 com=1",
                        "28: filters=1 moniker=1 logger=1 com=1",
                    }));
    // The logger is made with the program's own file.
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    ASSERT_NE(MapiEventLogger(), nullptr);
    EXPECT_EQ(MapiEventLogger()->FileName(), program);
    // The URL moniker is no persistent class: the repository keeps it, as a stream moniker.
    const rt::TClassInfo& moniker = FindRepositoryClass("turlmoniker");
    EXPECT_TRUE(moniker.InheritsFrom(TStreamMoniker::StaticClassInfo()));
    EXPECT_TRUE(moniker.InheritsFrom(TMoniker::StaticClassInfo()));
    EXPECT_EQ(rt::GetClass("TUrlMoniker"), nullptr);

    EXPECT_TRUE(registry.FinalizeUnits().empty());
    EXPECT_EQ(MapiEventLogger(), nullptr);
    EXPECT_FALSE(ComInitialized());
}

// The dialogs of the engine and of error reporting get the toolkit's controls from the program.
TEST(InstallerStartup, HandsTheToolkitsControlsToTheDialogsBelowIt)
{
    HandInServices();
    IStopperControls* stopper = SetStopperControls(nullptr);
    IErrorDialogControls* errors = SetErrorDialogControls(nullptr);
    ShutdownServices();
    EXPECT_NE(dynamic_cast<ui::TStopperControls*>(stopper), nullptr);
    EXPECT_NE(dynamic_cast<ui::TErrorDialogControls*>(errors), nullptr);
}

} // namespace

}  // namespace startup_test
