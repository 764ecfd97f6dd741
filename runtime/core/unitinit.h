// Process start and end: the ordered list of the modules' initialisation and finalisation steps.
//
// A module that owns process-wide state (locks of lazily created singletons, eager objects)
// exposes a pair of plain functions. The program's start-up code lists every pair, with its
// order number, in one function, and runs the list before the main program:
//
//     void RegisterProgramUnits()
//     {
//         rt::RegisterUnit("class repository", 1, &InitClassRepository, nullptr);
//         rt::RegisterUnit("window subclassing", 2, &InitSubclassLock, &DoneSubclassLock);
//         ...
//     }
//
//     RegisterProgramUnits();
//     rt::InitializeUnits();
//     ... the main program ...
//     rt::FinalizeUnits();
//
// Modules never register themselves from static constructors: the linker leaves unreferenced
// objects of a static library out, and static constructors of different files run in no fixed
// order.
//
// Rules:
// - Initialisations run by ascending order number; equal numbers keep the order of registration.
// - A step is initialised once: running InitializeUnits again runs only the steps that are not
//   initialised (registered later, or finalised since).
// - When an initialisation raises, start-up stops there: the steps that are initialised are
//   finalised (reverse order), later steps do not run, and the exception reaches the caller.
// - Finalisation runs, in reverse order of successful initialisation, the finaliser of each
//   initialised step exactly once. A finaliser that raises does not stop the others; its failure
//   is returned (and written to the debugger output).
// - Registration, start-up and finalisation belong to the starting thread, before other threads
//   run and after they have ended.
#pragma once

#include <exception>
#include <functional>
#include <list>
#include <string>
#include <vector>

namespace rt {

using TUnitProc = std::function<void()>;

struct TUnitFailure {
    std::string Unit;
    std::exception_ptr Error;
};

class TUnitRegistry {
public:
    // Either routine may be empty. Raises EInvalidOperation for a name already registered or when
    // called while the registry runs its steps.
    void Register(std::string name, int order, TUnitProc init, TUnitProc final);
    void InitializeUnits();
    std::vector<TUnitFailure> FinalizeUnits();

private:
    struct TUnit {
        std::string name;
        int order;
        TUnitProc init;
        TUnitProc final;
        bool initialized = false;
    };

    std::list<TUnit> units_;          // by order
    std::vector<TUnit*> initialized_; // in the order their initialisation succeeded
    bool running_ = false;
};

// The program's registry.
TUnitRegistry& Units();
void RegisterUnit(std::string name, int order, TUnitProc init, TUnitProc final);
void InitializeUnits();
std::vector<TUnitFailure> FinalizeUnits();

} // namespace rt
