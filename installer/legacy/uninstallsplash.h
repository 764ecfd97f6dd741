// The small form shown while another branding is removed: borderless, on top, centred, the
// branding's splash picture under a bold "Uninstalling <product>. Please wait..." text.
#pragma once

#include "forms/framework/forms.h"
#include "forms/standardcontrols/stdctrls.h"

#include <memory>

#include <string>

class TUninstallSplashFrm : public forms::TForm {
public:
    explicit TUninstallSplashFrm(forms::TComponent* Owner);
    ~TUninstallSplashFrm() override;

    void SetProductName(const std::string& Name);
    forms::TLabel* MessageLbl = nullptr;
    // Whether the branding's picture was loaded.
    bool HasPicture() const;

private:
    void PaintPicture();
    struct TPicture;
    std::unique_ptr<TPicture> picture_;
};

// Creates and shows the splash (one at a time for the process) with the product's name.
void ShowUninstallSplash(forms::TComponent* Owner, const std::string& Name);
// Closes and frees it; nothing when none is shown.
void HideUninstallSplash();
// The splash now shown, or nil.
TUninstallSplashFrm* UninstallSplash();
