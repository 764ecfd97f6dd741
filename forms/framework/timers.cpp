// The timer component over SetTimer and a hidden window.
#include "forms/framework/timers.h"

#include "forms/framework/application.h"
#include "runtime/threads/hiddenwindow.h"

namespace forms {

RT_PUBLISH(
    TTimer, TComponent,
    rt::BooleanProp("Enabled").Access<&Self::Enabled, &Self::SetEnabled>().WithDefault(true),
    rt::IntegerProp("Interval").Access<&Self::Interval, &Self::SetInterval>().WithDefault(1000))

namespace {
constexpr UINT_PTR kTimerId = 1;
}

TTimer::TTimer(TComponent* owner) : TComponent(owner)
{
}

TTimer::~TTimer()
{
    enabled_ = false;
    if (running_)
        KillTimer(window_, kTimerId);
    rt::DeallocateHWnd(window_);
}

void TTimer::UpdateTimer()
{
    if (running_) {
        KillTimer(window_, kTimerId);
        running_ = false;
    }
    if (interval_ != 0 && enabled_ && onTimer_) {
        // The window is made when the timer first runs: most timers of a form wait for a rare
        // event, and each window costs its start.
        if (window_ == nullptr)
            window_ = rt::AllocateHWnd([this](UINT msg, WPARAM wParam,
                                              LPARAM) -> std::optional<LRESULT> {
                if (msg != WM_TIMER || wParam != kTimerId)
                    return std::nullopt;
                try {
                    Timer();
                } catch (...) {
                    Application().HandleException(std::current_exception());
                }
                return 0;
            });
        if (SetTimer(window_, kTimerId, interval_, nullptr) == 0)
            throw rt::EOutOfResources("Not enough timers available");
        running_ = true;
    }
}

void TTimer::SetEnabled(bool value)
{
    if (value == enabled_)
        return;
    enabled_ = value;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned value)
{
    if (value == interval_)
        return;
    interval_ = value;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler)
{
    onTimer_ = std::move(handler);
    UpdateTimer();
}

void TTimer::Timer()
{
    if (onTimer_)
        onTimer_(this);
}

} // namespace forms
