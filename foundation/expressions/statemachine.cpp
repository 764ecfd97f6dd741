#include "foundation/expressions/statemachine.h"

#include "foundation/core/exceptions.h"
#include "foundation/lists/rangelist.h"
#include "foundation/lists/typedlist.h"

#include <algorithm>
#include <vector>

namespace {

struct TTransition {
    TStateAction Action;
    int32_t Advance;
    int32_t NextState;
};

// Pointer arithmetic that may leave the text (the last character of an empty text) done on
// addresses, so that it stays defined.
const char* Offset(const char* p, int64_t delta)
{
    return reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) +
                                         static_cast<uintptr_t>(delta));
}

} // namespace

class TStateInfo {
public:
    explicit TStateInfo(int32_t id, bool final = false) : Id(id), Final(final) {}

    TTransition* NewRecord(int32_t toState, TStateAction action, int32_t advance)
    {
        Records.push_back(
            std::make_unique<TTransition>(TTransition{std::move(action), advance, toState}));
        return Records.back().get();
    }

    int32_t Id;
    bool Final;
    TRangeList Transitions{1, nullptr}; // objects: TTransition records of Records
    std::vector<std::unique_ptr<TTransition>> Records;
    std::unique_ptr<TTransition> Default;
    std::unique_ptr<TTransition> End;
};

// Owns its states, sorted by id; an id may occur once.
class TStateInfoList : public TQPXTypedObjectList<TStateInfo> {
public:
    TStateInfoList() : TQPXTypedObjectList(true, false)
    {
        SetSorted(true);
        SetDuplicates(ldError);
    }
    ~TStateInfoList() override { Clear(); }

    TStateInfo* FindState(int32_t id)
    {
        probe_.Id = id;
        TStateInfo* const probe = &probe_;
        int32_t index;
        return Find(probe, index) ? *GetItem(index) : nullptr;
    }

protected:
    int32_t Compare(TStateInfo* const& a, TStateInfo* const& b) override
    {
        return a->Id < b->Id ? -1 : a->Id > b->Id ? 1 : 0;
    }

private:
    TStateInfo probe_{0};
};

TStateMachine::TStateMachine() : states_(std::make_unique<TStateInfoList>())
{
}

TStateMachine::~TStateMachine() = default;

void TStateMachine::EnsureSetUp()
{
    if (!setUp_) {
        SetUp();
        setUp_ = true;
    }
}

TStateInfo& TStateMachine::StateFor(int32_t id)
{
    TStateInfo* info = states_->FindState(id);
    if (info == nullptr)
        throw EQPXException("State machine: state " + std::to_string(id) + " does not exist");
    return *info;
}

void TStateMachine::SetCapacity(int32_t states)
{
    states_->SetCapacity(states);
}

void TStateMachine::AddState(int32_t id, bool final)
{
    auto info = std::make_unique<TStateInfo>(id, final);
    TStateInfo* const item = info.get();
    states_->Add(item);
    info.release();
}

void TStateMachine::AddTransition(int32_t state, char character, int32_t toState,
                                  TStateAction action, int32_t advance)
{
    AddRangeTransition(state, character, character, toState, std::move(action), advance);
}

void TStateMachine::AddRangeTransition(int32_t state, char first, char last, int32_t toState,
                                       TStateAction action, int32_t advance)
{
    TStateInfo& info = StateFor(state);
    TTransition* record = info.NewRecord(toState, std::move(action), advance);
    info.Transitions.Add(static_cast<unsigned char>(first), static_cast<unsigned char>(last),
                         record);
}

void TStateMachine::AddTransitions(int32_t state, std::string_view characters, int32_t toState,
                                   TStateAction action, int32_t advance)
{
    TStateInfo& info = StateFor(state);
    // One record for all of them, so that neighbouring characters share one range.
    TTransition* record = info.NewRecord(toState, std::move(action), advance);
    for (char c : characters) {
        const int32_t code = static_cast<unsigned char>(c);
        info.Transitions.Add(code, code, record);
    }
}

void TStateMachine::SetDefaultTransition(int32_t state, int32_t toState, TStateAction action,
                                         int32_t advance)
{
    StateFor(state).Default =
        std::make_unique<TTransition>(TTransition{std::move(action), advance, toState});
}

void TStateMachine::SetEndTransition(int32_t state, int32_t toState, TStateAction action,
                                     int32_t advance)
{
    StateFor(state).End =
        std::make_unique<TTransition>(TTransition{std::move(action), advance, toState});
}

HRESULT TStateMachine::Run(int32_t initialState, const char* text, const std::atomic<bool>* cancel,
                           size_t length)
{
    EnsureSetUp();
    static const char empty[1] = "";
    if (text == nullptr) {
        text = empty;
        length = 0;
    }
    // Positions are indexes, so that an advance far past either end stays well defined; the
    // text is read only at 0 <= position < size.
    const int64_t size = static_cast<int64_t>(length);
    const char* const last = Offset(text, size - 1);
    HRESULT result = SM_S_END;
    int64_t position = 0;
    tokenStart_ = nullptr;
    BeforeRun();
    cancel_ = cancel;

    int32_t state = initialState;
    TStateInfo* info = nullptr;
    for (;;) {
        const bool atEnd = position >= size;
        if (state == SM_STOP_STATE || IsCancelled()) {
            if (!atEnd)
                result = SM_S_STOPPED;
            break;
        }
        if (state == SM_FAIL_STATE) {
            result = SM_E_FAILED;
            break;
        }
        if (info == nullptr || info->Id != state) {
            info = states_->FindState(state);
            if (info == nullptr) {
                result = SM_E_NO_STATE;
                break;
            }
        }

        const TTransition* transition;
        if (atEnd) {
            transition = info->End.get();
            if (transition == nullptr) {
                if (!info->Final)
                    result = SM_E_UNEXPECTED_END;
                break;
            }
        } else {
            const TRangeObjects* records =
                info->Transitions.Lookup(static_cast<unsigned char>(text[position]));
            transition = records && !records->empty()
                             ? static_cast<const TTransition*>(records->front())
                             : info->Default.get();
            if (transition == nullptr) {
                result = SM_E_NO_TRANSITION;
                break;
            }
        }

        int32_t next = transition->NextState;
        int32_t advance = transition->Advance;
        if (transition->Action)
            transition->Action(text, last, next, advance, state, atEnd,
                               text + std::min(position, size));
        position += advance;
        if (position < 0) {
            result = SM_E_BEFORE_START;
            break;
        }
        state = next;
    }
    return result;
}

HRESULT TStateMachine::RunText(std::string_view text)
{
    EnsureSetUp();
    return Run(GetInitialState(), text.data(), nullptr, text.size());
}

HRESULT TStateMachine::RunTextFrom(int32_t state, std::string_view text)
{
    return Run(state, text.data(), nullptr, text.size());
}

HRESULT TStateMachine::RunBuffer(const char* buffer, size_t length)
{
    EnsureSetUp();
    return Run(GetInitialState(), buffer, nullptr, length);
}

void TStateMachine::MarkTokenStart(const char*, const char*, int32_t&, int32_t&, int32_t, bool,
                                   const char* current)
{
    tokenStart_ = current;
}

void TStateMachine::GetTokenText(const char*, const char* last, std::string& token,
                                 const char* current) const
{
    token.clear();
    const std::less<const char*> less;
    if (tokenStart_ == nullptr || !less(tokenStart_, current))
        return;
    const char* end = less(last, current) ? Offset(last, 1) : current;
    if (less(tokenStart_, end))
        token.assign(tokenStart_, static_cast<size_t>(end - tokenStart_));
}

bool TStateMachine::IsCancelled() const
{
    return cancel_ != nullptr && cancel_->load(std::memory_order_relaxed);
}
