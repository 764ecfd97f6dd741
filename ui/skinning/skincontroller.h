// Skin controllers: bind ordinary controls of a form to named services of a skin without changing
// their classes. The controller hooks each registered control's window procedure, paints its
// background and content through the service, repaints only what the skin reports as changed on
// a resize, and hands the service's text colour to the control's children.
#pragma once

#include "forms/framework/component.h"
#include "forms/framework/controls.h"
#include "foundation/windows/subclass.h"
#include "runtime/com/com.h"
#include "runtime/core/exceptions.h"
#include "ui/skinning/skins.h"

#include <memory>
#include <string>
#include <vector>

class EQPXSkinControllerException : public rt::Exception {
public:
    using rt::Exception::Exception;
    const char* ClassName() const override { return "EQPXSkinControllerException"; }
};

namespace ui {

struct TQPXSkinControllerRecord {
    forms::TWinControl* Control = nullptr;
    std::string ServiceName;
    bool Erased = false;
    rt::ComPtr<IBaseSkin> Service;
    int LastWidth = 0;
    int LastHeight = 0;
};

class TQPXCustomSkinController : public forms::TComponent {
    RT_PUBLISHED
public:
    explicit TQPXCustomSkinController(forms::TComponent* owner);
    ~TQPXCustomSkinController() override;

    // Hooks the control and paints it through the service of that name. Raises
    // EQPXSkinControllerException for a control registered before or of a kind the controller
    // does not handle, and for a service it cannot use; nothing is changed then.
    void RegisterControl(forms::TWinControl* control, const std::string& serviceName);
    // Looks every registered control's service up again in the new skin (null: none) and
    // repaints them; the services' settings are not applied again.
    void SetSkin(IMVRSkin* skin);
    IMVRSkin* Skin() const { return skin_.Get(); }
    // Null when there is no skin or it has no such service.
    rt::ComPtr<IBaseSkin> GetService(const std::string& name);
    const std::vector<std::unique_ptr<TQPXSkinControllerRecord>>& Records() const
    {
        return records_;
    }
    TQPXSkinControllerRecord* FindRecord(const forms::TControl* control) const;

protected:
    // Result codes of the hook: 0 pass on, 1 handled, 2 pass on and call again afterwards.
    virtual uint8_t PaintControl(TQPXSkinControllerRecord& record, forms::TMessage& message) = 0;
    virtual uint8_t EraseControlBackground(TQPXSkinControllerRecord& record,
                                           forms::TMessage& message) = 0;
    virtual bool ControlResized(TQPXSkinControllerRecord& record, POINT oldSize, POINT newSize,
                                RECT& rect);
    virtual bool AcceptsControl(forms::TWinControl* control) = 0;
    virtual bool AcceptsService(IUnknown* service) = 0;
    virtual void ApplyService(forms::TWinControl* control, IBaseSkin* service);

    // The double-buffered control's paint erases into its memory context itself: a record
    // erased once skips the erase on the control's own window context.
    static bool SkipsErase(const TQPXSkinControllerRecord& record, const forms::TMessage& message);
    // PaintControl runs for WM_PRINTCLIENT (the window's update region is not touched).
    bool Printing() const { return printing_; }

private:
    uint8_t MessageHook(forms::TControl* control, forms::TMessage& message, int phase);
    uint8_t HandlePaint(TQPXSkinControllerRecord& record, forms::TMessage& message);
    uint8_t HandleErase(TQPXSkinControllerRecord& record, forms::TMessage& message);
    uint8_t HandlePrint(TQPXSkinControllerRecord& record, forms::TMessage& message);

    std::vector<std::unique_ptr<TQPXSkinControllerRecord>> records_;
    rt::ComPtr<ISubclasser> subclasser_;
    rt::ComPtr<IMVRSkin> skin_;
    bool printing_ = false;
};

// Skins panels (the framework's custom panel and descendants such as TQPXPanel) through panel
// skin services.
class TQPXPanelSkinController : public TQPXCustomSkinController {
    RT_PUBLISHED
public:
    explicit TQPXPanelSkinController(forms::TComponent* owner) : TQPXCustomSkinController(owner)
    {
    }

protected:
    uint8_t PaintControl(TQPXSkinControllerRecord& record, forms::TMessage& message) override;
    uint8_t EraseControlBackground(TQPXSkinControllerRecord& record,
                                   forms::TMessage& message) override;
    bool AcceptsControl(forms::TWinControl* control) override;
    bool AcceptsService(IUnknown* service) override;
    void ApplyService(forms::TWinControl* control, IBaseSkin* service) override;
};

// Skins the form's panel with the panel skin service of that name of the branding's default skin
// (GetDefaultSkin), registering the skin's named colours first, through a panel skin controller
// the form owns. Nothing without a default skin.
void SkinPanelWithDefaultSkin(forms::TComponent& form, forms::TWinControl& panel,
                              const std::string& serviceName);

// The control's font colour (an edit gets black or white, whichever contrasts with its own
// background), with recurse for every descendant too.
void SetControlTreeFontColor(forms::TControl* control, forms::TColor color, bool recurse);
// A page takes the font colour of the panel it is placed on.
void InheritParentFontColor(forms::TControl* page);

} // namespace ui
