// Several parties watching the messages of one control they do not own. One dispatcher sits
// between the control and its previous WindowProc and runs the callbacks of every subclasser
// attached to it, so they can hook and unhook in any order without breaking each other.
#pragma once

#include "foundation/core/exceptions.h"
#include "forms/framework/controls.h"
#include "runtime/com/com.h"

#include <unknwn.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// What a subclass callback answers.
enum : uint8_t {
    scPassOn = 0,      // the next callback, then the previous window procedure, run
    scHandled = 1,     // nothing else runs for this message
    scCallMeAfter = 2, // pass on, and call again in phase 1 after the previous procedure
};

// Phase 0: before the control's previous window procedure; phase 1: after it.
using TSubclassCallback =
    std::function<uint8_t(forms::TControl* control, forms::TMessage& message, int phase)>;

// In-process only: the callback travels as a C++ callable.
RT_INTERFACE(ISubclasser, IUnknown, "1CF98418-BEFC-4C79-9708-BAF38A9C5106")
{
    // Attaches the callback to the control; again with the same control replaces the callback.
    virtual void STDMETHODCALLTYPE Subclass(forms::TControl * control,
                                            TSubclassCallback callback) = 0;
    // Detaches from the control; nothing happens when it is not hooked.
    virtual void STDMETHODCALLTYPE Unsubclass(forms::TControl * control) = 0;
    // Detaches from every control, last subclassed first.
    virtual void STDMETHODCALLTYPE UnsubclassAll() = 0;
    virtual bool STDMETHODCALLTYPE IsSubclassed(forms::TControl * control) = 0;
};

class TSubclassLink;
class TQPXSubclassCtrl;

// One client's subclassing; keep it (through ISubclasser) for as long as the client hooks.
class TSubclasser : public ISubclasser {
public:
    TSubclasser() = default;
    virtual ~TSubclasser();
    TSubclasser(const TSubclasser&) = delete;
    TSubclasser& operator=(const TSubclasser&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    void STDMETHODCALLTYPE Subclass(forms::TControl* control, TSubclassCallback callback) override;
    void STDMETHODCALLTYPE Unsubclass(forms::TControl* control) override;
    void STDMETHODCALLTYPE UnsubclassAll() override;
    bool STDMETHODCALLTYPE IsSubclassed(forms::TControl* control) override;

private:
    friend class TQPXSubclassCtrl;
    // Control -> (thread that subclassed it, link), in the order of subclassing.
    struct TEntry {
        forms::TControl* Control;
        DWORD ThreadId;
        TSubclassLink* Link;
    };
    int IndexOf(forms::TControl* control) const;
    void RemoveEntry(int index);

    LONG refCount_ = 0;
    std::vector<TEntry> map_;
};

// A new subclasser, held through its interface.
ISubclasser* NewSubclasser();

// The subclassing component of the calling thread, and of any thread by id.
TQPXSubclassCtrl* GetSubclassCtrl();
TQPXSubclassCtrl* GetThreadSubclassCtrl(DWORD threadId);
// Number of links a thread's component holds (removed ones still waiting for the purge too).
int SubclassLinkCount(DWORD threadId);
// Makes the process-wide lock and lists of the components now; the program's start calls it
// before any other thread runs. Without it they are made on first use.
void InitSubclassLock();
