#include "runtime/core/exceptions.h"
#include "runtime/core/unitinit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace unitinit_test {

using namespace rt;

namespace {

// Registers units that write "+name" when initialised and "-name" when finalised into a log, and
// that raise from their initialisation or finaliser when asked.
struct TUnitFixture {
    TUnitRegistry registry;
    std::vector<std::string> log;

    void Add(const std::string& name, int order, bool failInit = false, bool failFinal = false)
    {
        registry.Register(
            name, order,
            [this, name, failInit] {
                if (failInit)
                    throw EConvertError("cannot start " + name);
                log.push_back("+" + name);
            },
            [this, name, failFinal] {
                log.push_back("-" + name);
                if (failFinal)
                    throw EConvertError("cannot stop " + name);
            });
    }
};

using TLog = std::vector<std::string>;

} // namespace

TEST(UnitRegistry, InitialisesByOrderAndFinalisesInReverse)
{
    TUnitFixture units;
    units.Add("events", 27);
    units.Add("classes", 1);
    units.Add("branding", 10);
    units.Add("settings", 10); // same order: registration decides
    units.registry.Register("no routines", 5, nullptr, nullptr);

    units.registry.InitializeUnits();
    units.registry.InitializeUnits(); // each unit only once
    EXPECT_EQ(units.log, (TLog{"+classes", "+branding", "+settings", "+events"}));

    // A unit registered later starts with the next run and, being last started, stops first.
    units.Add("late", 2);
    units.registry.InitializeUnits();
    units.log.clear();
    EXPECT_TRUE(units.registry.FinalizeUnits().empty());
    EXPECT_TRUE(units.registry.FinalizeUnits().empty()); // each finaliser only once
    EXPECT_EQ(units.log, (TLog{"-late", "-events", "-settings", "-branding", "-classes"}));

    EXPECT_THROW(units.Add("classes", 3), EInvalidOperation);
}

TEST(UnitRegistry, FailedInitialisationStopsStartUp)
{
    TUnitFixture units;
    units.Add("locks", 1);
    units.Add("config", 2);
    units.Add("version", 3, true);
    units.Add("events", 4);
    try {
        units.registry.InitializeUnits();
        ADD_FAILURE() << "start-up went on";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "cannot start version");
    }
    EXPECT_EQ(units.log, (TLog{"+locks", "+config", "-config", "-locks"}));
    units.log.clear();
    EXPECT_TRUE(units.registry.FinalizeUnits().empty());
    EXPECT_TRUE(units.log.empty());
}

TEST(UnitRegistry, FailingFinaliserDoesNotStopTheOthers)
{
    TUnitFixture units;
    units.Add("a", 1, false, true);
    units.Add("b", 2, false, true);
    units.Add("c", 3);
    units.registry.InitializeUnits();
    units.log.clear();

    const std::vector<TUnitFailure> failures = units.registry.FinalizeUnits();
    EXPECT_EQ(units.log, (TLog{"-c", "-b", "-a"}));
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].Unit, "b");
    EXPECT_EQ(failures[1].Unit, "a");
    EXPECT_THROW(std::rethrow_exception(failures[1].Error), EConvertError);
}

TEST(UnitRegistry, StepsCannotRegisterWhileTheRegistryRuns)
{
    TUnitRegistry registry;
    bool refused = false;
    registry.Register(
        "outer", 1,
        [&] {
            try {
                registry.Register("inner", 2, nullptr, nullptr);
            } catch (const EInvalidOperation&) {
                refused = true;
            }
        },
        nullptr);
    registry.InitializeUnits();
    EXPECT_TRUE(refused);
}

}  // namespace unitinit_test
