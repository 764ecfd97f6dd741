// The setup wizard window and its cancel dialog.
#include "setup/wizard/setupwizardform.h"

#include "config/brandinggraphics.h"
#include "forms/framework/application.h"
#include "foundation/streams/componentvars.h"
#include "runtime/lists/stringlist.h"
#include "ui/skinning/brandingskin.h"
#include "ui/bitmaps/colorlibrary.h"

#include <algorithm>
#include <atomic>
#include <mutex>

using namespace forms;

RT_PUBLISH(TSetupWizardCancelFrm, TForm)
RT_PUBLISH(TSetupWizardFrm, TForm)

namespace {

const char* const kFinishCaption = "Finish";
const char* const kNextCaption = "&Next >";

std::string Expand(const std::string& text)
{
    return GetComponentVars().ExpandVars(text);
}

// The hourglass while the pages load or save; the default cursor afterwards, also on failure.
class THourglass {
public:
    THourglass() { Screen().SetCursor(crHourGlass); }
    ~THourglass() { Screen().SetCursor(crDefault); }
    THourglass(const THourglass&) = delete;
    THourglass& operator=(const THourglass&) = delete;
};

void SetDesignFont(TFont& font, int size, TFontStyles style = 0)
{
    font.SetName("MS Sans Serif");
    font.SetSize(size);
    font.SetStyle(style);
}

TButton* NewButton(TWinControl* parent, int left, int top, const char* caption)
{
    auto* button = new TButton(parent);
    button->SetParent(parent);
    button->SetBounds(left, top, 75, 23);
    button->SetCaption(caption);
    button->SetAnchors(Anchor(akRight) | Anchor(akBottom));
    return button;
}

ui::TQPXPanel* NewPanel(TComponent* owner, TWinControl* parent, int left, int top, int width,
                        int height)
{
    auto* panel = new ui::TQPXPanel(owner);
    panel->SetParent(parent);
    panel->SetBounds(left, top, width, height);
    panel->SetBevelOuter(bvNone);
    panel->SetBevelInner(bvNone);
    panel->SetLeftMargin(0);
    panel->SetTopMargin(0);
    panel->SetRightMargin(0);
    panel->SetBottomMargin(0);
    return panel;
}

// The process-wide wizard.
std::mutex& WizardLock()
{
    static std::mutex lock;
    return lock;
}
std::atomic<TSetupWizardFrm*> theWizard{nullptr};

constexpr TAnchors kAllAnchors =
    Anchor(akLeft) | Anchor(akTop) | Anchor(akRight) | Anchor(akBottom);

} // namespace

// --- the cancel dialog ---------------------------------------------------------------------

TSetupWizardCancelFrm::TSetupWizardCancelFrm(TComponent* Owner) : TForm(Owner)
{
    SetBorderStyle(bsDialog);
    SetBorderIcons(BorderIcon(biSystemMenu));
    SetPosition(poOwnerFormCenter);
    SetDesignFont(Font(), 8);
    SetClientWidth(395);
    SetClientHeight(111);
    SetCaption("Warning");
    SetKeyPreview(true);

    DlgIcon = new TImage(this);
    DlgIcon->SetParent(this);
    DlgIcon->SetBounds(10, 11, 32, 32);

    MsgLbl = new TLabel(this);
    MsgLbl->SetParent(this);
    MsgLbl->SetAutoSize(false);
    MsgLbl->SetBounds(53, 10, 331, 52);
    MsgLbl->SetAnchors(kAllAnchors);
    MsgLbl->SetWordWrap(true);
    MsgLbl->SetCaption(Expand("%APPNAME% configuration is not complete.\r\n\r\nTo continue with "
                              "the configuration, click Continue.\r\nTo quit the configuration, "
                              "click Exit."));

    ContinueBtn = NewButton(this, 230, 79, "&Continue");
    ContinueBtn->SetDefault(true);
    ContinueBtn->SetModalResult(mrNo);
    ExitBtn = NewButton(this, 310, 79, "E&xit");
    ExitBtn->SetModalResult(mrYes);

    OnShow = [this](rt::TPersistent*) { FormShow(); };
    OnKeyPress = [this](rt::TPersistent*, char& key) { FormKeyPress(key); };
}

void TSetupWizardCancelFrm::FormShow()
{
    DlgIcon->Picture().Icon().SetHandle(CopyIcon(LoadIconA(nullptr, IDI_WARNING)));
    if (!Message.empty())
        MsgLbl->SetCaption(Message);
}

void TSetupWizardCancelFrm::FormKeyPress(char& Key)
{
    if (Key == 27) {
        Key = 0;
        SetModalResult(mrNo);
    }
}

// --- the wizard ----------------------------------------------------------------------------

TSetupWizardFrm::TSetupWizardFrm(TComponent* Owner) : TForm(Owner)
{
    SetBorderStyle(bsSingle);
    SetBorderIcons(BorderIcon(biSystemMenu));
    SetPosition(poScreenCenter);
    SetDesignFont(Font(), 8);
    SetClientWidth(492);
    SetClientHeight(382);
    SetCaption(Expand("%APPNAME% Configuration"));
    // Escape reaches FormKeyPress also while a button has the focus (when the cancel button
    // does not take it).
    SetKeyPreview(true);

    BackgroundPanel = NewPanel(this, this, 0, 0, 492, 340);
    BackgroundPanel->SetAnchors(kAllAnchors);

    DescriptionLbl = new TLabel(this);
    DescriptionLbl->SetParent(BackgroundPanel);
    DescriptionLbl->SetAutoSize(false);
    DescriptionLbl->SetBounds(40, 70, 439, 22);
    DescriptionLbl->SetAnchors(Anchor(akLeft) | Anchor(akTop) | Anchor(akRight));
    DescriptionLbl->SetParentFont(false);
    SetDesignFont(DescriptionLbl->Font(), 10, forms::FontStyle(fsBold));
    DescriptionLbl->SetTransparent(true);

    ApplicationLogoImage = new TImage(this);
    ApplicationLogoImage->SetParent(BackgroundPanel);
    ApplicationLogoImage->SetBounds(15, 10, 181, 51);
    ApplicationLogoImage->SetTransparent(true);

    // Behind the page area, so that no page control lies under it.
    QPXPanelImageLogo = NewPanel(this, BackgroundPanel, 7, 247, 478, 77);
    QPXPanelImageLogo->SetAnchors(Anchor(akLeft) | Anchor(akRight) | Anchor(akBottom));
    QPXPanelImageLogo->SetTransparent(true);

    MainPanel = NewPanel(this, BackgroundPanel, 40, 103, 412, 218);
    MainPanel->SetAnchors(kAllAnchors);
    MainPanel->SetTransparent(true);

    BackBtn = NewButton(this, 250, 350, "< &Back");
    BackBtn->SetEnabled(false);
    BackBtn->OnClick = [this](rt::TPersistent*) { BackBtnClick(); };
    NextBtn = NewButton(this, 325, 350, kNextCaption);
    NextBtn->SetDefault(true);
    NextBtn->OnClick = [this](rt::TPersistent*) { NextBtnClick(); };
    CancelBtn = NewButton(this, 407, 350, "&Cancel");
    CancelBtn->SetCancel(true);
    CancelBtn->OnClick = [this](rt::TPersistent*) { CancelBtnClick(); };

    OnShow = [this](rt::TPersistent*) { FormShow(); };
    OnHide = [this](rt::TPersistent*) { FormHide(); };
    OnCloseQuery = [this](rt::TPersistent*, bool& canClose) { FormCloseQuery(canClose); };
    OnKeyPress = [this](rt::TPersistent*, char& key) { FormKeyPress(key); };

    rt::ComPtr<IMVRSkin> skin = ui::GetDefaultSkin();
    if (skin) {
        rt::TStringList colors;
        if (skin->LoadColors(&colors))
            LoadNamedColors(colors);
    }
    skinController_ = new ui::TQPXPanelSkinController(this);
    skinController_->SetSkin(skin.Get());
    skinController_->RegisterControl(BackgroundPanel, "MVRSetupPanelSkinService");
    skinController_->RegisterControl(QPXPanelImageLogo, "MVRSetupPanelIconOverlayService");
    CancelFormClass = SetupCancelFormClass<TSetupWizardCancelFrm>();
    FinishModalResult = -1;
    SetControlsDoubleBuffered(*BackgroundPanel);
    if (std::unique_ptr<TGraphic> logo =
            LoadBrandingGraphic("Resources", "installer-productlogo.png"))
        ApplicationLogoImage->Picture().SetGraphic(std::move(logo));
}

TSetupWizardFrm::~TSetupWizardFrm()
{
    {
        // The application frees its forms: the process-wide wizard may be this one.
        std::lock_guard guard(WizardLock());
        TSetupWizardFrm* self = this;
        theWizard.compare_exchange_strong(self, nullptr);
    }
    // The pages hang in the panels: they go before the window does.
    pageInstances_.reset();
    delete skinController_;
    skinController_ = nullptr;
}

void TSetupWizardFrm::SetSetupManager(TSetupManager* Manager)
{
    setupManager_ = Manager;
    if (Manager == nullptr)
        return;
    Manager->OnGoNext = [this] { GoNext(); };
    Manager->OnDisableNext = [this](bool lock) { LockNext(lock); };
    Manager->OnDisableBack = [this](bool lock) { LockBack(lock); };
    Manager->OnEnableCancel = [this](bool value) { EnableCancel(value); };
    Manager->OnUpdateNextCaption = [this] { UpdateNextCaption(); };
}

void TSetupWizardFrm::FormShow()
{
    if (setupManager_ == nullptr)
        return;
    pageInstances_.reset();
    CurrentPage = nullptr;
    ShownPage = nullptr;
    pageInstances_ = std::make_unique<TSetupPageInstances>(*setupManager_);

    int width = 300;
    int height = 100;
    for (int i = 0; i < pageInstances_->GetCount(); ++i) {
        width = std::max(width, pageInstances_->GetPage(i)->Width());
        height = std::max(height, pageInstances_->GetPage(i)->Height());
    }
    SetBounds(Left(), Top(), width + (Width() - MainPanel->ClientWidth()),
              height + (Height() - MainPanel->ClientHeight()));

    if (!setupManager_->Caption.empty())
        SetCaption(setupManager_->Caption);
    if (!SetupCaption.empty())
        SetCaption(SetupCaption);
    {
        THourglass hourglass;
        pageInstances_->LoadPages();
    }
    CurrentPage = pageInstances_->FirstPage();
    ShowCurrentPage();
}

void TSetupWizardFrm::ShowCurrentPage()
{
    const bool isLast = pageInstances_->IsLastPage();
    // A lock a page still holds keeps Back off on the pages after it too.
    BackBtn->SetEnabled(StepCount > 0 && !pageInstances_->IsFirstPage() && BackLockCount == 0);
    UpdateNextCaption();
    CancelBtn->SetEnabled(false);
    if (CurrentPage != nullptr) {
        const int logos = CurrentPage->GetLogoFlags();
        ApplicationLogoImage->SetVisible((logos & 1) != 0);
        QPXPanelImageLogo->SetVisible((logos & 2) != 0);
        if (CurrentPage->Parent() == nullptr)
            CurrentPage->SetParent(MainPanel);
        CurrentPage->PreparePage();
        CurrentPage->SetBoundsRect(MainPanel->ClientRect());
        CurrentPage->SetAlign(alClient);
        CurrentPage->Show();
        CurrentPage->BringToFront();
        std::string description;
        CurrentPage->GetDescription(description);
        DescriptionLbl->SetCaption(description);
        if (ShownPage != nullptr && ShownPage != CurrentPage)
            ShownPage->ExitPage();
        CancelBtn->SetEnabled(!isLast || CurrentPage->CancelEnabledOnLastPage);
        CurrentPage->EnterPage();
        SetHelpContext(CurrentPage->HelpContext());
    }
    if (ShownPage != CurrentPage) {
        if (ShownPage != nullptr)
            ShownPage->Hide();
        ShownPage = CurrentPage;
    }
}

void TSetupWizardFrm::GoNext()
{
    if (pageInstances_ == nullptr)
        return;
    if (CurrentPage != nullptr) {
        bool stay = false;
        CurrentPage->BeforeNext(stay);
        if (stay)
            return;
    }
    TSetupBasePageFrm* next = pageInstances_->NextPage();
    if (next != nullptr) {
        if (next != CurrentPage) {
            CurrentPage = next;
            ++StepCount;
        }
        ShowCurrentPage();
        return;
    }
    NextBtn->SetEnabled(false);
    BackBtn->SetEnabled(false);
    CancelBtn->SetEnabled(false);
    Application().ProcessMessages();
    if (ModalResult() == mrCancel && !Closing)
        ConfirmCancel();
    NextBtn->SetCaption(kFinishCaption);
    {
        THourglass hourglass;
        pageInstances_->SavePages();
    }
    Closing = true;
    if (FinishModalResult != -1)
        SetModalResult(FinishModalResult);
    else if (ModalResult() == mrNone)
        SetModalResult(mrOk);
}

void TSetupWizardFrm::ResetNavigation()
{
    CurrentPage = nullptr;
    ShownPage = nullptr;
    StepCount = 0;
    NextLockCount = 0;
    BackLockCount = 0;
    Closing = false;
    CancelBlocked = false;
    FinishModalResult = -1;
}

void TSetupWizardFrm::BackBtnClick()
{
    if (pageInstances_ == nullptr)
        return;
    --StepCount;
    CurrentPage = pageInstances_->PreviousPage();
    ShowCurrentPage();
}

bool TSetupWizardFrm::NextReadsFinish() const
{
    return NextBtn->Caption() == kFinishCaption;
}

void TSetupWizardFrm::CancelNow()
{
    CancelBtn->SetEnabled(false);
    if (pageInstances_ != nullptr)
        pageInstances_->CancelPages();
    Closing = true;
    SetModalResult(mrCancel);
}

bool TSetupWizardFrm::ConfirmCancel()
{
    if (CancelBlocked)
        return false;
    if (NextReadsFinish() && NextBtn->Enabled() && !CancelBtn->Enabled()) {
        // Closing a finished last page finishes the wizard, with Cancel's result.
        SetModalResult(mrNone);
        FinishModalResult = mrCancel;
        GoNext();
        return true;
    }
    if (CancelWithoutConfirmation || CancelFormClass == nullptr) {
        CancelNow();
        return true;
    }
    std::unique_ptr<TCustomForm> dialog(CancelFormClass->Create(nullptr));
    if (auto* cancelForm = dynamic_cast<TSetupWizardCancelFrm*>(dialog.get()))
        cancelForm->Message = CancelMessage;
    if (dialog->ShowModal() == mrYes) {
        CancelNow();
        return true;
    }
    SetModalResult(mrNone);
    return false;
}

void TSetupWizardFrm::CancelBtnClick()
{
    // A blocked wizard must not even look cancelled to its modal loop.
    if (CancelBlocked)
        return;
    SetModalResult(mrCancel);
    if (ConfirmCancel()) {
        CancelBtn->SetEnabled(false);
        Closing = true;
        Close();
    }
}

void TSetupWizardFrm::FormCloseQuery(bool& CanClose)
{
    CanClose = Closing;
    if (!Closing) {
        CanClose = ConfirmCancel();
        if (CanClose)
            Closing = true;
    }
}

void TSetupWizardFrm::FormKeyPress(char& Key)
{
    if (Key != 27 || !NextReadsFinish() || CancelBlocked)
        return;
    if (pageInstances_ != nullptr) {
        THourglass hourglass;
        pageInstances_->SavePages();
    }
    Key = 0;
    Close();
}

void TSetupWizardFrm::FormHide()
{
    if (CurrentPage != nullptr) {
        CurrentPage->Hide();
        CurrentPage->ExitPage();
    }
    pageInstances_.reset();
    CurrentPage = nullptr;
    ShownPage = nullptr;
}

void TSetupWizardFrm::LockNext(bool Lock)
{
    NextLockCount += Lock ? 1 : -1;
    NextBtn->SetEnabled(NextLockCount == 0);
}

void TSetupWizardFrm::LockBack(bool Lock)
{
    BackLockCount += Lock ? 1 : -1;
    BackBtn->SetEnabled(BackLockCount == 0 && pageInstances_ != nullptr &&
                        !pageInstances_->IsFirstPage());
}

void TSetupWizardFrm::EnableCancel(bool Value)
{
    CancelBtn->SetEnabled(Value);
}

void TSetupWizardFrm::UpdateNextCaption()
{
    if (pageInstances_ != nullptr)
        NextBtn->SetCaption(pageInstances_->IsLastPage() ? kFinishCaption : kNextCaption);
}

// --- the process-wide wizard ---------------------------------------------------------------

TSetupWizardFrm* GetSetupWizardFrm()
{
    if (TSetupWizardFrm* wizard = theWizard.load())
        return wizard;
    std::lock_guard guard(WizardLock());
    if (theWizard.load() == nullptr)
        theWizard = Application().CreateForm<TSetupWizardFrm>();
    return theWizard.load();
}

TSetupWizardFrm* PageWizard(TControl& Page)
{
    for (TControl* control = &Page; control != nullptr; control = control->Parent())
        if (auto* wizard = dynamic_cast<TSetupWizardFrm*>(control))
            return wizard;
    return nullptr;
}
