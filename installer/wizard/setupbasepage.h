// The base of every wizard page: a frame created with its owner and the setup manager, painting
// no background of its own (the wizard's panel shows through), double-buffered with its children.
// Its frame behaviour is the UI toolkit's skinned frame when the page is given one
// (ISetupPageFrame). Pages reach the wizard through the manager's callbacks.
#pragma once

#include "forms/framework/forms.h"
#include "installer/wizard/setupmanager.h"
#include "installer/wizard/setuppageframe.h"

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

class TSetupBasePageFrm : public forms::TFrame {
    RT_PUBLISHED
public:
    // Frame: the skinned frame the page is (null: a plain frame).
    TSetupBasePageFrm(forms::TComponent* Owner, TSetupManager* Manager,
                      std::unique_ptr<ISetupPageFrame> Frame = nullptr);
    ~TSetupBasePageFrm() override;

    virtual void GetCaption(std::string& Text) = 0;
    // The text shown under the caption.
    virtual void GetDescription(std::string& Text) = 0;
    // Bit 0 shows the application logo, bit 1 the panel logo.
    virtual int GetLogoFlags() = 0;
    virtual void SaveSettings() {}
    virtual void LoadSettings() {}
    virtual bool CanLeavePage(TSetupManager* /*Manager*/) { return true; }
    virtual void Cancel() {}
    // Just before the page is placed in the wizard's main panel.
    virtual void PreparePage() {}
    virtual void EnterPage() {}
    virtual void ExitPage() {}
    virtual void BeforeNext(bool& Stay) { Stay = false; }

    // Helpers for page code.
    bool SetPageEnabled(TSetupPageClass Class, bool Enabled);
    TSetupManager* GetManager() const { return Manager; }
    void GoNext();
    void DisableNext(bool Disable);
    void DisableBack(bool Disable);
    void EnableCancel(bool Enable);
    void UpdateNextCaption();
    void SaveAllPages();
    TSetupBasePageFrm* GetPageByClass(TSetupPageClass Class);
    void MarkSettingsLoaded() { SettingsLoaded = true; }

    bool TransparentBackground() const;
    void SetTransparentBackground(bool Value);
    // The skinned frame the page is; null for a plain frame.
    ISetupPageFrame* Frame() const { return frame_.get(); }

    bool SettingsLoaded = false;
    std::function<void()> OnSaveAllPages;
    std::function<TSetupBasePageFrm*(TSetupPageClass Class)> OnGetPageByClass;
    bool CancelEnabledOnLastPage = false;
    TSetupManager* Manager = nullptr;
    bool PageLoaded = false;

protected:
    void Dispatch(forms::TMessage& message) override;
    void PaintWindow(HDC dc) override;

private:
    std::unique_ptr<ISetupPageFrame> frame_;
    // The plain frame's flag.
    bool transparentBackground_ = false;
};

// Double buffering on for the control and every windowed descendant except list and tree views
// (their own painting flickers or breaks when buffered).
void SetControlsDoubleBuffered(forms::TWinControl& Control);

// The page class of a page type. Its constructor runs first, so the page's own controls exist
// when double buffering is switched on for them.
template <class TPage> TSetupPageClass SetupPageClass()
{
    static const TSetupPageClassInfo info{
        typeid(TPage).name(),
        [](forms::TComponent* owner, TSetupManager* manager) -> TSetupBasePageFrm* {
            auto* page = new TPage(owner, manager);
            SetControlsDoubleBuffered(*page);
            return page;
        }};
    return &info;
}
