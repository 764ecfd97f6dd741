#include "installer/legacy/uninstallsplash.h"

#include "config/brandingmanager.h"
#include "forms/drawing/png.h"
#include "forms/standardcontrols/stdctrls.h"
#include "installer/run/installerenvironment.h"
#include "runtime/streams/stream.h"
#include "runtime/text/sysutils.h"

#include <memory>
#include <mutex>

using namespace forms;

struct TUninstallSplashFrm::TPicture {
    TPNGObject png;
};

TUninstallSplashFrm::TUninstallSplashFrm(TComponent* Owner) : TForm(Owner)
{
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    SetPosition(poScreenCenter);
    SetClientWidth(300);
    SetClientHeight(80);
    SetColor(clWhite);
    SetTransparentColorValue(clWhite);
    SetTransparentColor(true);

    // A package without the picture shows the text alone.
    try {
        rt::TMemoryStream stream;
        if (InstallerBranding().ReadBrandingFileToStream("Resources", "Splash.png", stream)) {
            auto picture = std::make_unique<TPicture>();
            picture->png.LoadFromStream(stream);
            picture_ = std::move(picture);
        }
    } catch (...) {
        // A picture that cannot be read leaves the splash with its text alone.
        picture_.reset();
    }
    OnPaint = [this](rt::TPersistent*) { PaintPicture(); };

    MessageLbl = new TLabel(this);
    MessageLbl->SetParent(this);
    MessageLbl->SetAlign(alClient);
    MessageLbl->SetAlignment(taCenter);
    MessageLbl->SetLayout(tlCenter);
    MessageLbl->SetWordWrap(true);
    MessageLbl->SetTransparent(true);
    MessageLbl->Font().SetStyle(FontStyle(fsBold));
}

TUninstallSplashFrm::~TUninstallSplashFrm() = default;

bool TUninstallSplashFrm::HasPicture() const
{
    return picture_ != nullptr;
}

void TUninstallSplashFrm::SetProductName(const std::string& Name)
{
    MessageLbl->SetCaption(rt::Format("Uninstalling %s. Please wait...", {Name}));
}

void TUninstallSplashFrm::PaintPicture()
{
    if (picture_)
        Canvas().StretchDraw(ClientRect(), picture_->png);
}

namespace {

std::mutex splashLock;
TUninstallSplashFrm* splash = nullptr;

} // namespace

void ShowUninstallSplash(TComponent* Owner, const std::string& Name)
{
    std::lock_guard<std::mutex> guard(splashLock);
    if (splash == nullptr)
        splash = new TUninstallSplashFrm(Owner);
    splash->SetProductName(Name);
    splash->Show();
    splash->Update();
}

void HideUninstallSplash()
{
    std::lock_guard<std::mutex> guard(splashLock);
    if (splash == nullptr)
        return;
    TUninstallSplashFrm* form = splash;
    splash = nullptr;
    form->Hide();
    delete form;
}

TUninstallSplashFrm* UninstallSplash()
{
    std::lock_guard<std::mutex> guard(splashLock);
    return splash;
}
