// A timer component: OnTimer every Interval milliseconds while Enabled, served by a hidden
// window of the thread that made it.
#pragma once

#include "forms/framework/component.h"
#include "forms/drawing/graphics.h"

#include <windows.h>

namespace forms {

class TTimer : public TComponent {
    RT_PUBLISHED
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // Milliseconds; 0 stops the timer.
    unsigned Interval() const { return interval_; }
    void SetInterval(unsigned value);
    // The timer runs only while it has a handler.
    const TNotifyEvent& OnTimer() const { return onTimer_; }
    void SetOnTimer(TNotifyEvent handler);

protected:
    virtual void Timer();

private:
    // Raises EOutOfResources "Not enough timers available" when Windows has none left.
    void UpdateTimer();

    HWND window_ = nullptr;
    bool enabled_ = true;
    unsigned interval_ = 1000;
    bool running_ = false;
    TNotifyEvent onTimer_;
};

} // namespace forms
