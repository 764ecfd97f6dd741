#include "toolbar/controls/options/numinp.h"

#include "runtime/core/scopeexit.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"

#include <algorithm>
#include <optional>
#include <string>

using namespace forms;

namespace toolbarcontrols {

namespace {

rt::TSeam<TNumInpBeepHook>& BeepSeam()
{
    static rt::TSeam<TNumInpBeepHook> seam;
    return seam;
}

void Beep()
{
    if (const TNumInpBeepHook hook = BeepSeam().Get())
        hook();
    else
        MessageBeep(0);
}

// The number of a text of digits only (an empty or other text has none); a number too long
// for the range saturates, so it clamps to the maximum.
std::optional<long long> WholeNumber(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    long long number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        number = std::min(number * 10 + (c - '0'), 1LL << 40);
    }
    return number;
}

constexpr char kCopy = 3;
constexpr char kPaste = 22;
constexpr char kCut = 24;
constexpr char kUndo = 26;
constexpr char kEscape = 27;

} // namespace

TNumInpBeepHook SetNumInpBeepHook(TNumInpBeepHook hook)
{
    return BeepSeam().Set(std::move(hook));
}

RT_PUBLISH(TCustomNumInp, TCustomEdit)
RT_PUBLISH(TNumInp, TCustomNumInp)

TCustomNumInp::TCustomNumInp(TComponent* owner) : TCustomEdit(owner)
{
    // The component's name never becomes its text.
    SetControlStyle(ControlStyle() & ~csSetCaption);
    SetMaxLength(static_cast<int>(rt::IntToStr(max_).size()));
    SetText(rt::IntToStr(value_));
}

int TCustomNumInp::Clamped(long long value) const
{
    // The maximum first: with Min above Max, Min wins.
    return static_cast<int>(std::max<long long>(std::min<long long>(value, max_), min_));
}

void TCustomNumInp::SetMin(int value)
{
    if (value == min_)
        return;
    min_ = value;
    if (!(ComponentState() & csLoading) && value_ < min_)
        SetValue(min_);
}

void TCustomNumInp::SetMax(int value)
{
    if (value == max_)
        return;
    max_ = value;
    SetMaxLength(static_cast<int>(rt::IntToStr(max_).size()));
    if (!(ComponentState() & csLoading) && value_ > max_)
        SetValue(max_);
}

void TCustomNumInp::SetValue(int value)
{
    value_ = Clamped(value);
    lastValue_ = value_;
    SetText(rt::IntToStr(value_));
}

void TCustomNumInp::KeyPress(char& key)
{
    TCustomEdit::KeyPress(key);
    if ((key >= '0' && key <= '9') || key == VK_BACK || key == VK_RETURN || key == kCopy ||
        key == kPaste || key == kCut || key == kUndo || key == 0)
        return;
    if (key == kEscape) {
        Perform(EM_UNDO);
        SelectAll();
    } else {
        Beep();
    }
    key = 0;
}

void TCustomNumInp::Change()
{
    if (restoring_)
        return;
    const std::string text = Text();
    if (text.empty()) {
        // The range may have moved since that value was set.
        value_ = Clamped(lastValue_);
    } else if (const std::optional<long long> number = WholeNumber(text)) {
        value_ = Clamped(*number);
    } else {
        restoring_ = true;
        {
            const auto restored = rt::ScopeExit([this] { restoring_ = false; });
            SetText(rt::IntToStr(value_));
        }
        SetSelStart(static_cast<int>(Text().size()));
    }
    TCustomEdit::Change();
}

void TCustomNumInp::DoExit()
{
    if (const std::optional<long long> number = WholeNumber(Text()))
        value_ = Clamped(*number);
    SetText(rt::IntToStr(value_));
    TCustomEdit::DoExit();
}

} // namespace toolbarcontrols
