#include "runtime/core/unitinit.h"

#include "runtime/core/exceptions.h"

#include <windows.h>

#include <algorithm>

namespace rt {
namespace {

// Marks the registry busy for the length of a run, also when a step raises.
class TRunning {
public:
    explicit TRunning(bool& flag) : flag_(flag)
    {
        if (flag_)
            throw EInvalidOperation("Unit steps are already running");
        flag_ = true;
    }
    ~TRunning() { flag_ = false; }
    TRunning(const TRunning&) = delete;
    TRunning& operator=(const TRunning&) = delete;

private:
    bool& flag_;
};

} // namespace

void TUnitRegistry::Register(std::string name, int order, TUnitProc init, TUnitProc final)
{
    if (running_)
        throw EInvalidOperation("Cannot register unit " + name + " while unit steps run");
    if (std::any_of(units_.begin(), units_.end(), [&](const TUnit& u) { return u.name == name; }))
        throw EInvalidOperation("Unit already registered: " + name);
    auto position = std::find_if(units_.begin(), units_.end(),
                                 [order](const TUnit& u) { return u.order > order; });
    units_.insert(position, TUnit{std::move(name), order, std::move(init), std::move(final)});
}

void TUnitRegistry::InitializeUnits()
{
    std::exception_ptr failure;
    {
        TRunning running(running_);
        for (TUnit& unit : units_) {
            if (unit.initialized)
                continue;
            try {
                if (unit.init)
                    unit.init();
            } catch (...) {
                failure = std::current_exception();
                break;
            }
            unit.initialized = true;
            initialized_.push_back(&unit);
        }
    }
    if (failure) {
        FinalizeUnits();
        std::rethrow_exception(failure);
    }
}

std::vector<TUnitFailure> TUnitRegistry::FinalizeUnits()
{
    TRunning running(running_);
    std::vector<TUnitFailure> failures;
    while (!initialized_.empty()) {
        TUnit& unit = *initialized_.back();
        initialized_.pop_back();
        unit.initialized = false;
        try {
            if (unit.final)
                unit.final();
        } catch (...) {
            failures.push_back({unit.name, std::current_exception()});
            OutputDebugStringA(("Finalisation of " + unit.name +
                                " failed: " + DescribeException(failures.back().Error) + "\n")
                                   .c_str());
        }
    }
    return failures;
}

TUnitRegistry& Units()
{
    static TUnitRegistry registry;
    return registry;
}

void RegisterUnit(std::string name, int order, TUnitProc init, TUnitProc final)
{
    Units().Register(std::move(name), order, std::move(init), std::move(final));
}

void InitializeUnits()
{
    Units().InitializeUnits();
}

std::vector<TUnitFailure> FinalizeUnits()
{
    return Units().FinalizeUnits();
}

} // namespace rt
