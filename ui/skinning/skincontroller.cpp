// Skin controllers: the message hook of registered controls and the panel controller.
#include "ui/skinning/skincontroller.h"

#include "forms/framework/panels.h"
#include "forms/standardcontrols/stdctrls.h"
#include "runtime/core/handles.h"
#include "runtime/text/sysutils.h"
#include "ui/bitmaps/colorlibrary.h"
#include "ui/bitmaps/drawingtools.h"

namespace ui {

using namespace forms;

RT_PUBLISH(TQPXCustomSkinController, TComponent)
RT_PUBLISH(TQPXPanelSkinController, TQPXCustomSkinController)

TQPXCustomSkinController::TQPXCustomSkinController(TComponent* owner) : TComponent(owner)
{
    subclasser_.Attach(NewSubclasser());
}

TQPXCustomSkinController::~TQPXCustomSkinController()
{
    if (subclasser_)
        subclasser_->UnsubclassAll();
    records_.clear();
    skin_.Reset();
}

TQPXSkinControllerRecord* TQPXCustomSkinController::FindRecord(const TControl* control) const
{
    for (const auto& record : records_)
        if (record->Control == control)
            return record.get();
    return nullptr;
}

rt::ComPtr<IBaseSkin> TQPXCustomSkinController::GetService(const std::string& name)
{
    rt::ComPtr<IBaseSkin> service;
    if (!skin_)
        return service;
    skin_->GetSkinService(name.c_str(), service.GetAddressOf());
    if (service && !AcceptsService(service.Get()))
        throw EQPXSkinControllerException("This Skin Service is not supported by this controller.");
    return service;
}

void TQPXCustomSkinController::RegisterControl(TWinControl* control,
                                               const std::string& serviceName)
{
    if (control == nullptr)
        throw EQPXSkinControllerException("No control to register.");
    if (FindRecord(control) != nullptr)
        throw EQPXSkinControllerException(
            rt::Format("Control (%0:s) is already registered.", {control->ClassName()}));
    if (!AcceptsControl(control))
        throw EQPXSkinControllerException(
            rt::Format("The Skin Controller \"%1:s\" doesn't support \"%0:s\" controls.",
                       {control->ClassName(), ClassName()}));
    auto record = std::make_unique<TQPXSkinControllerRecord>();
    record->Control = control;
    record->ServiceName = serviceName;
    record->Service = GetService(serviceName);
    TQPXSkinControllerRecord& added = *record;
    records_.push_back(std::move(record));
    subclasser_->Subclass(control, [this](TControl* hooked, TMessage& message, int phase) {
        return MessageHook(hooked, message, phase);
    });
    ApplyService(control, added.Service.Get());
    control->Invalidate();
}

void TQPXCustomSkinController::SetSkin(IMVRSkin* skin)
{
    skin_ = skin;
    for (const auto& record : records_)
        record->Service = GetService(record->ServiceName);
    for (const auto& record : records_)
        record->Control->Invalidate();
}

bool TQPXCustomSkinController::ControlResized(TQPXSkinControllerRecord& record, POINT oldSize,
                                              POINT newSize, RECT& rect)
{
    if (!record.Service)
        return false;
    return record.Service->GetChangedRect(oldSize, newSize, &rect) != FALSE;
}

void TQPXCustomSkinController::ApplyService(TWinControl*, IBaseSkin*) {}

bool TQPXCustomSkinController::SkipsErase(const TQPXSkinControllerRecord& record,
                                          const TMessage& message)
{
    TWinControl* control = record.Control;
    return record.Erased && control->DoubleBuffered() && control->HandleAllocated() &&
           WindowFromDC(reinterpret_cast<HDC>(message.WParam)) == control->Handle();
}

uint8_t TQPXCustomSkinController::MessageHook(TControl* control, TMessage& message, int phase)
{
    // Nothing this hook does belongs after the control's own handling.
    if (phase != 0 || !skin_)
        return scPassOn;
    TQPXSkinControllerRecord* record = FindRecord(control);
    if (record == nullptr)
        return scPassOn;
    switch (message.Msg) {
    case WM_PAINT:
        return HandlePaint(*record, message);
    case WM_ERASEBKGND:
        return HandleErase(*record, message);
    case WM_PRINTCLIENT:
        return HandlePrint(*record, message);
    case WM_SIZING:
        record->LastWidth = control->Width();
        record->LastHeight = control->Height();
        return scPassOn;
    case WM_SIZE: {
        const POINT newSize{control->Width(), control->Height()};
        RECT changed{};
        if (ControlResized(*record, POINT{record->LastWidth, record->LastHeight}, newSize,
                           changed) &&
            record->Control->HandleAllocated())
            InvalidateRect(record->Control->Handle(), &changed, FALSE);
        record->LastWidth = newSize.x;
        record->LastHeight = newSize.y;
        return scPassOn;
    }
    default:
        return scPassOn;
    }
}

uint8_t TQPXCustomSkinController::HandleErase(TQPXSkinControllerRecord& record, TMessage& message)
{
    if (SkipsErase(record, message)) {
        message.Result = 1;
        return scHandled;
    }
    return EraseControlBackground(record, message);
}

uint8_t TQPXCustomSkinController::HandlePrint(TQPXSkinControllerRecord& record, TMessage& message)
{
    // Printing the window (PrintWindow, a parent composing its children) draws what a paint
    // would, into the given context, and leaves the window's own update region alone.
    if (!record.Service || message.WParam == 0)
        return scPassOn;
    struct TPrinting {
        bool& Flag;
        explicit TPrinting(bool& flag) : Flag(flag) { Flag = true; }
        ~TPrinting() { Flag = false; }
    } printing(printing_);
    TMessage paint{WM_PAINT, message.WParam, 0, 0};
    const uint8_t result = PaintControl(record, paint);
    message.Result = 1;
    return result;
}

uint8_t TQPXCustomSkinController::HandlePaint(TQPXSkinControllerRecord& record, TMessage& message)
{
    // Without a service the control paints itself as if it were not registered: no paint is
    // begun here, so its own painting gets a live device context.
    if (!record.Service)
        return scPassOn;
    TWinControl* control = record.Control;
    const HWND window = control->Handle();
    if (!control->DoubleBuffered() || message.WParam != 0) {
        rt::TPaintDC paint(window);
        message.WParam = reinterpret_cast<WPARAM>(paint.Get());
        const uint8_t result = PaintControl(record, message);
        message.Result = 0;
        return result;
    }
    const int width = control->Width();
    const int height = control->Height();
    rt::TGdiObject<HBITMAP> bitmap;
    rt::TMemoryDC memory;
    {
        const rt::TWindowDC screen;
        bitmap.Reset(CreateCompatibleBitmap(screen.Get(), width, height));
        memory.Reset(CreateCompatibleDC(screen.Get()));
    }
    const rt::TSelectObject selected(memory.Get(), bitmap.Get());
    const rt::TPaintDC paint(window);
    SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory.Get()),
                 reinterpret_cast<LPARAM>(memory.Get()));
    message.WParam = reinterpret_cast<WPARAM>(memory.Get());
    const uint8_t result = PaintControl(record, message);
    message.WParam = 0;
    BitBlt(paint.Get(), 0, 0, width, height, memory.Get(), 0, 0, SRCCOPY);
    message.Result = 0;
    return result;
}

// ---- panels ------------------------------------------------------------------------------------

bool TQPXPanelSkinController::AcceptsControl(TWinControl* control)
{
    return dynamic_cast<TCustomPanel*>(control) != nullptr;
}

bool TQPXPanelSkinController::AcceptsService(IUnknown* service)
{
    return rt::Supports(service, __uuidof(IPanelSkin));
}

void TQPXPanelSkinController::ApplyService(TWinControl* control, IBaseSkin* service)
{
    rt::ComPtr<IPanelSkin> panel;
    if (rt::Supports(service, panel))
        SetControlTreeFontColor(control, static_cast<TColor>(panel->GetMetric("TEXTCOLOR")), true);
}

uint8_t TQPXPanelSkinController::EraseControlBackground(TQPXSkinControllerRecord& record,
                                                        TMessage& message)
{
    if (!record.Service)
        return scCallMeAfter;
    if (SkipsErase(record, message)) {
        message.Result = 1;
        return scHandled;
    }
    const HDC dc = reinterpret_cast<HDC>(message.WParam);
    rt::ComPtr<IPanelSkin> panel;
    if (rt::Supports(record.Service.Get(), panel)) {
        TWinControl* control = record.Control;
        if (panel->IsTransparent())
            PaintParentBackground(control->Handle(), dc);
        panel->PaintBackground(dc, RECT{0, 0, control->Width(), control->Height()});
        record.Erased = true;
    }
    message.Result = 1;
    return scHandled;
}

uint8_t TQPXPanelSkinController::PaintControl(TQPXSkinControllerRecord& record, TMessage& message)
{
    TWinControl* control = record.Control;
    if (!record.Service)
        return scCallMeAfter;
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    rt::TWindowDC own(nullptr, nullptr);
    if (dc == nullptr) {
        own = rt::TWindowDC(control->Handle());
        dc = own.Get();
    }
    rt::TSavedDC saved(dc);
    bool remains = true;
    const bool designing = (control->ComponentState() & csDesigning) != 0;
    for (int i = 0; i < control->ControlCount() && remains; ++i) {
        TControl* child = control->Controls(i);
        if ((child->Visible() || designing) && (child->ControlStyle() & csOpaque)) {
            const TRect bounds = child->BoundsRect();
            remains = ExcludeClipRect(dc, bounds.left, bounds.top, bounds.right, bounds.bottom) !=
                      NULLREGION;
        }
    }
    if (remains) {
        rt::ComPtr<IPanelSkin> panel;
        if (rt::Supports(record.Service.Get(), panel))
            panel->PaintBackground(dc, RECT{0, 0, control->Width(), control->Height()});
        control->PaintControls(dc, nullptr);
    }
    saved.Restore();
    if (!Printing())
        ValidateRect(control->Handle(), nullptr);
    return scHandled;
}

// ---- font colours ------------------------------------------------------------------------------

void SetControlTreeFontColor(TControl* control, TColor color, bool recurse)
{
    if (control == nullptr)
        return;
    if (auto* edit = dynamic_cast<TCustomEdit*>(control))
        edit->Font().SetColor(GetContrastingTextColor(color, edit->Color()));
    else
        control->Font().SetColor(color);
    if (!recurse)
        return;
    if (auto* parent = dynamic_cast<TWinControl*>(control))
        for (int i = 0; i < parent->ControlCount(); ++i)
            SetControlTreeFontColor(parent->Controls(i), color, true);
}

void InheritParentFontColor(TControl* page)
{
    if (page != nullptr && page->Parent() != nullptr)
        SetControlTreeFontColor(page, page->Parent()->Font().Color(), true);
}

} // namespace ui
