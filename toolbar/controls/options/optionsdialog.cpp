#include "toolbar/controls/options/optionsdialog.h"

#include "forms/framework/application.h"
#include "forms/framework/panels.h"
#include "forms/drawing/screen.h"
#include "forms/standardcontrols/stdctrls.h"
#include "forms/standardcontrols/image.h"
#include "runtime/core/scopeexit.h"
#include "runtime/text/sysutils.h"
#include "toolbar/lib/imageloader.h"
#include "toolbar/lib/branding/resourcestringsrepository.h"
#include "ui/controls/helpctrl.h"

#include <algorithm>

using namespace forms;
using toolbarengine::IKVOControl;
using toolbarengine::IKVOControlInternal;

namespace toolbarcontrols {

namespace {

// The dialog's own message: grow to its pages once the alignment that shrank the host is over.
constexpr UINT kGrowToPagesMessage = WM_APP + 0x0121;

// The hourglass for the life of the object; the cursor before it comes back also on failure.
class THourglass {
public:
    THourglass() : previous_(Screen().Cursor()) { Screen().SetCursor(crHourGlass); }
    ~THourglass() { Screen().SetCursor(previous_); }
    THourglass(const THourglass&) = delete;
    THourglass& operator=(const THourglass&) = delete;

private:
    TCursor previous_;
};

// The picture of the section's "Image" resource when it is an icon.
std::unique_ptr<TIcon> LoadSectionIcon(IKVOControl* section)
{
    rt::ComPtr<toolbarlib::IResourceDefinition> definition;
    if (!rt::Supports(section, definition))
        return nullptr;
    std::unique_ptr<TGraphic> graphic = toolbarlib::LoadGraphicByName(L"Image", definition.Get());
    if (dynamic_cast<TIcon*>(graphic.get()) == nullptr)
        return nullptr;
    return std::unique_ptr<TIcon>(static_cast<TIcon*>(graphic.release()));
}

} // namespace

// --- TBaseOptionsFrm ------------------------------------------------------------------------

TBaseOptionsFrm::TBaseOptionsFrm(TComponent* owner) : TForm(owner)
{
}

void TBaseOptionsFrm::AssignTabIcon(int, TIcon*)
{
}

void TBaseOptionsFrm::Dispatch(TMessage& message)
{
    if (message.Msg == WM_SYSCOLORCHANGE)
        for (size_t i = 0; i < frames_.size(); ++i)
            AssignTabIcon(static_cast<int>(i), frames_[i]->Icon.get());
    TForm::Dispatch(message);
}

RT_PUBLISH(TBaseOptionsFrm, TForm)

// --- TIEToolbarOptionsTabFrm ----------------------------------------------------------------

TIEToolbarOptionsTabFrm::TIEToolbarOptionsTabFrm(TComponent* owner) : TBaseOptionsFrm(owner)
{
    SetCaption("Options");
    SetBorderStyle(bsDialog);
    SetBorderIcons(BorderIcon(biSystemMenu));
    SetKeyPreview(true);
    SetPosition(poOwnerFormCenter);
    SetClientWidth(175);
    SetClientHeight(166);

    backgroundPanel_ = new TPanel(this);
    backgroundPanel_->SetParent(this);
    backgroundPanel_->SetBevelOuter(bvNone);
    backgroundPanel_->SetBounds(0, 0, 175, 131);
    backgroundPanel_->SetAnchors(Anchor(akLeft) | Anchor(akTop) | Anchor(akRight) |
                                 Anchor(akBottom));
    // The line under the pages.
    auto* line = new TPanel(this);
    line->SetParent(backgroundPanel_);
    line->SetBevelOuter(bvNone);
    line->SetColor(clBtnShadow);
    line->SetHeight(1);
    line->SetAlign(alBottom);

    okBtn_ = new TButton(this);
    okBtn_->SetParent(this);
    okBtn_->SetCaption("Ok");
    okBtn_->SetDefault(true);
    okBtn_->SetBounds(175 - 2 * 80, 138, 75, 23);
    okBtn_->SetAnchors(Anchor(akRight) | Anchor(akBottom));
    okBtn_->OnClick = [this](rt::TPersistent*) { OkClick(); };
    cancelBtn_ = new TButton(this);
    cancelBtn_->SetParent(this);
    cancelBtn_->SetCaption("Cancel");
    cancelBtn_->SetCancel(true);
    cancelBtn_->SetModalResult(mrCancel);
    cancelBtn_->SetBounds(175 - 80, 138, 75, 23);
    cancelBtn_->SetAnchors(Anchor(akRight) | Anchor(akBottom));

    tabControl_ = new toolbarlib::TQPXSkinnedTabControl(this);
    tabControl_->SetTabPosition(0);
    tabControl_->SetParent(backgroundPanel_);
    tabControl_->SetAlign(alLeft);
    tabControl_->SetAutoSize(true);
    tabControl_->SetTabStop(false);
    tabControl_->SetShowHint(false);
    tabControl_->OnChange = [this](rt::TPersistent*, int index, int) { ActivatePage(index); };

    skinnedPanel_ = new toolbarlib::TQPXSkinnedPanel(this);
    skinnedPanel_->SetParent(backgroundPanel_);
    skinnedPanel_->SetBevelOuter(bvNone);
    skinnedPanel_->SetAlign(alClient);

    pageHost_ = new ui::TQPXPanel(this);
    pageHost_->SetTransparent(true);
    pageHost_->SetBevelOuter(bvNone);
    pageHost_->SetParent(skinnedPanel_);
    pageHost_->SetAlign(alClient);
    pageHost_->SetBoundsRect(skinnedPanel_->ClientRect());
    pageHost_->OnResize = [this](rt::TPersistent*) { PageHostResized(); };
}

TIEToolbarOptionsTabFrm::~TIEToolbarOptionsTabFrm()
{
    // The pages (and with them their preference controls) go before the windows they sit in.
    tabControl_->OnChange = nullptr;
    pageHost_->OnResize = nullptr;
    for (auto it = pages_.rbegin(); it != pages_.rend(); ++it)
        delete *it;
    pages_.clear();
}

void TIEToolbarOptionsTabFrm::SetPreferencesControls(toolbarengine::IKVOControls* controls)
{
    preferencesControls_ = rt::ComPtr<toolbarengine::IKVOControls>(controls);
}

void TIEToolbarOptionsTabFrm::SetSkin(toolbarlib::IQPXSkin* skin)
{
    if (skin == skin_.Get())
        return;
    skin_ = rt::ComPtr<toolbarlib::IQPXSkin>(skin);
    SkinChanged();
}

void TIEToolbarOptionsTabFrm::SkinChanged()
{
    rt::ComPtr<toolbarlib::ITabControlSkin> tabSkin;
    rt::ComPtr<toolbarlib::IPanelSkin> panelSkin;
    if (skin_) {
        rt::ComPtr<IUnknown> service;
        skin_->GetSkinService("OptionFormToolbar.skin", service.GetAddressOf());
        rt::Supports(service.Get(), tabSkin);
        service.Reset();
        skin_->GetSkinService("OptionFormBackground.skin", service.GetAddressOf());
        rt::Supports(service.Get(), panelSkin);
    }
    tabControl_->SetSkin(tabSkin.Get());
    skinnedPanel_->SetSkin(panelSkin.Get());
    const int side = tabSkin ? tabControl_->GetMetric("QPXM_TABPOSITION") : 2;
    switch (side) {
    case 0:
        tabControl_->SetTabPosition(2);
        tabControl_->SetAlign(alTop);
        break;
    case 1:
        tabControl_->SetTabPosition(3);
        tabControl_->SetAlign(alBottom);
        break;
    case 3:
        tabControl_->SetTabPosition(1);
        tabControl_->SetAlign(alRight);
        break;
    default:
        tabControl_->SetTabPosition(0);
        tabControl_->SetAlign(alLeft);
    }
}

void TIEToolbarOptionsTabFrm::DoShow()
{
    TBaseOptionsFrm::DoShow();
    if (!built_ && preferencesControls_) {
        built_ = true;
        BuildPages();
    }
}

void TIEToolbarOptionsTabFrm::BuildPages()
{
    ui::InstallApplicationHelp();
    THourglass hourglass;
    tabControl_->BeginUpdate();
    {
        // Ending the update lays the tabs out; a failure of that reaches the caller.
        auto endUpdate = rt::ScopeExit([this] { tabControl_->EndUpdate(); });
        int count = 0;
        preferencesControls_->GetCount(count);
        for (int i = 0; i < count; ++i) {
            rt::ComPtr<IKVOControl> control;
            if (preferencesControls_->GetItem(i, control) != S_OK || !control)
                continue;
            rt::ComPtr<IKVOControlInternal> section;
            if (rt::WideSameText(ControlType(control.Get()), L"Section") &&
                rt::Supports(control.Get(), section))
                AddPage(section.Get());
        }
        // Every tab takes its button skin again.
        rt::ComPtr<toolbarlib::ITabControlSkin> tabSkin(tabControl_->Skin());
        tabControl_->SetSkin(nullptr);
        tabControl_->SetSkin(tabSkin.Get());
    }

    FitToPages();

    if (tabControl_->GetTabCount() > 0 && !activeSection_.empty()) {
        const std::string wanted = rt::WideToAnsi(activeSection_);
        for (int i = 0; i < tabControl_->GetTabCount(); ++i)
            if (rt::AnsiSameText(tabControl_->GetTab(i)->Caption(), wanted)) {
                tabControl_->SetActiveTabIndex(i);
                break;
            }
    }

    const auto texts = toolbarlib::GetResourcestringsRepository();
    okBtn_->SetCaption(texts->Text(0));
    cancelBtn_->SetCaption(texts->Text(1));
    SetCaption(texts->Text(33));
}

void TIEToolbarOptionsTabFrm::AddPage(IKVOControl* sectionControl)
{
    rt::ComPtr<IKVOControlInternal> section;
    rt::Supports(sectionControl, section);
    const std::string shortCaption =
        rt::WideToAnsi(section->GetParamStringDef(L"ShortCaption", L""));
    const std::string caption = rt::WideToAnsi(section->GetParamStringDef(L"Caption", L""));
    std::unique_ptr<TIcon> tabIcon = LoadSectionIcon(section.Get());
    std::unique_ptr<TIcon> largeIcon = LoadSectionIcon(section.Get());

    std::unique_ptr<TPreferencesBaseFrm> newPage(CreatePage(pageHost_->Handle()));
    TPreferencesBaseFrm* const page = newPage.get();
    page->SetTransparent(true);
    page->CaptionLabel()->SetCaption(caption);
    if (largeIcon) {
        largeIcon->SetSize(48, 48);
        page->LargeImage()->Picture().SetGraphic(largeIcon.get());
    }
    const int ppi = Screen().PixelsPerInch();
    page->SetWidth(MulDiv(section->GetParamIntegerDef(L"Width", page->Width()), ppi, 96));
    page->SetHeight(MulDiv(section->GetParamIntegerDef(L"Height", page->Height()), ppi, 96));
    neededWidth_ = std::max(neededWidth_, page->Width());
    neededHeight_ = std::max(neededHeight_, page->Height());
    page->SetParent(pageHost_);
    page->SetEnabled(false);
    page->SetVisible(false);
    page->SetAlign(alClient);
    pages_.push_back(page);
    newPage.release(); // the dialog's list owns the page now

    const int index = tabControl_->AddTab();
    toolbarlib::TQPXSkinnedTabControlTab* tab = tabControl_->SkinnedTab(index);
    tab->SetCaption(shortCaption);
    if (tabIcon) {
        if (tabControl_->Skin() != nullptr)
            tabIcon->SetSize(tabControl_->GetMetric("QPXM_TABICONXSIZE"),
                             tabControl_->GetMetric("QPXM_TABICONYSIZE"));
        tab->Icon().Assign(tabIcon.get());
    }
    tab->SetAutoSize(false);

    int count = 0;
    section->GetChildCount(count);
    for (int i = 0; i < count; ++i) {
        rt::ComPtr<IKVOControl> child;
        if (section->GetChild(i, child) != S_OK || !child)
            continue;
        const TPreferencesControlClass create =
            GetPreferencesControlClass(ControlType(child.Get()));
        if (create == nullptr)
            continue;
        if (const auto control = create(child.Get(), page->DockPanel()->Handle()))
            page->AddControl(control.Get());
    }
    // A section without a size keeps the page's small design size: the host grows to what the
    // page's controls need, so that none is cut.
    const TSize need = page->NeededSize();
    neededWidth_ = std::max(neededWidth_, int(need.cx));
    neededHeight_ = std::max(neededHeight_, int(need.cy));
}

TPreferencesBaseFrm* TIEToolbarOptionsTabFrm::CreatePage(HWND parentWindow)
{
    return new TPreferencesBaseFrm(nullptr, parentWindow);
}

void TIEToolbarOptionsTabFrm::FitToPages()
{
    Realign();
    const int needWidth = std::max(300, neededWidth_);
    const int needHeight = std::max(300, neededHeight_);
    const int width = needWidth + (Width() - pageHost_->ClientWidth());
    const int wantedHeight = needHeight + (Height() - pageHost_->ClientHeight());

    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromPoint(POINT{Left(), Top()}, MONITOR_DEFAULTTONEAREST), &monitor);
    const int workHeight = monitor.rcWork.bottom - monitor.rcWork.top;
    if (workHeight < wantedHeight) {
        scrollFrame_ = new toolbarlib::TSkinnedFrm(this);
        scrollFrame_->SetTransparent(true);
        scrollFrame_->SetAutoScroll(true);
        scrollFrame_->SetParent(skinnedPanel_);
        scrollFrame_->SetAlign(alClient);
        SetHeight(workHeight);
        SetWidth(width + GetSystemMetrics(SM_CXVSCROLL));
        pageHost_->SetAlign(alNone);
        pageHost_->SetAnchors(Anchor(akLeft) | Anchor(akTop));
        pageHost_->SetParent(scrollFrame_);
        pageHost_->SetBounds(10, 10, needWidth, needHeight);
    } else {
        SetWidth(width);
        SetHeight(wantedHeight);
        fitted_ = true;
        GrowToPages();
    }
}

void TIEToolbarOptionsTabFrm::PageHostResized()
{
    // The tab strip sizes itself to its tabs, and a selected tab may be wider than it was when
    // the dialog was fitted; the host then shrinks below its pages, which would cut the pages'
    // frames and show their scroll bars over their buttons. Inside an alignment a new size of
    // the dialog would not reach its children, so the growth comes afterwards.
    if (!fitted_ || scrollFrame_ != nullptr || growPosted_ || !HandleAllocated())
        return;
    if (pageHost_->ClientWidth() >= std::max(300, neededWidth_) &&
        pageHost_->ClientHeight() >= std::max(300, neededHeight_))
        return;
    growPosted_ = PostMessageA(Handle(), kGrowToPagesMessage, 0, 0) != FALSE;
}

void TIEToolbarOptionsTabFrm::GrowToPages()
{
    if (scrollFrame_ != nullptr)
        return;
    const int missingWidth = std::max(300, neededWidth_) - pageHost_->ClientWidth();
    const int missingHeight = std::max(300, neededHeight_) - pageHost_->ClientHeight();
    if (missingWidth > 0)
        SetWidth(Width() + missingWidth);
    if (missingHeight > 0)
        SetHeight(Height() + missingHeight);
}

void TIEToolbarOptionsTabFrm::Dispatch(TMessage& message)
{
    if (message.Msg == kGrowToPagesMessage) {
        growPosted_ = false;
        GrowToPages();
        message.Result = 0;
        return;
    }
    TBaseOptionsFrm::Dispatch(message);
}

void TIEToolbarOptionsTabFrm::ActivatePage(int index)
{
    if (index < 0 || index >= PageCount())
        return;
    TPreferencesBaseFrm* page = pages_[index];
    if (!page->Loaded()) {
        page->Load();
        page->SetLoaded(true);
    }
    page->SetQPXSkin(skin_.Get());
    if (TWinControl* parent = page->Parent())
        page->SetBounds(0, 0, parent->ClientWidth(), parent->ClientHeight());
    page->SetVisible(true);
    page->SetEnabled(true);
    page->BringToFront();
    SetHelpContext(page->HelpContext());
    for (int i = 0; i < PageCount(); ++i)
        if (i != index) {
            pages_[i]->SetVisible(false);
            pages_[i]->SetEnabled(false);
        }
}

void TIEToolbarOptionsTabFrm::ShowPageAt(int index)
{
    tabControl_->SetActiveTabIndex(index);
}

void TIEToolbarOptionsTabFrm::OkClick()
{
    for (int i = PageCount() - 1; i >= 0; --i) {
        validatingPage_ = i;
        if (pages_[i]->Loaded() && !pages_[i]->Validate()) {
            validatingPage_ = -1;
            return;
        }
    }
    validatingPage_ = -1;
    SetModalResult(mrOk);
}

void TIEToolbarOptionsTabFrm::SavePages()
{
    THourglass hourglass;
    for (int i = PageCount() - 1; i >= 0; --i)
        if (pages_[i]->Loaded())
            pages_[i]->Save();
}

void TIEToolbarOptionsTabFrm::DoHide()
{
    okBtn_->SetEnabled(false);
    cancelBtn_->SetEnabled(false);
    TBaseOptionsFrm::DoHide();
}

void TIEToolbarOptionsTabFrm::KeyDown(WORD& key, TShiftState shift)
{
    const int count = tabControl_->GetTabCount();
    if (key == VK_TAB && (shift & ssCtrl) && count > 0) {
        const int active = tabControl_->GetActiveTabIndex();
        if (shift & ssShift)
            tabControl_->SetActiveTabIndex(active <= 0 ? count - 1 : active - 1);
        else
            tabControl_->SetActiveTabIndex((active + 1) % count);
        key = 0;
        return;
    }
    if (key == VK_F1 && shift == 0) {
        Application().HelpContext(HelpContext());
        key = 0;
        return;
    }
    TBaseOptionsFrm::KeyDown(key, shift);
}

void TIEToolbarOptionsTabFrm::AssignTabIcon(int index, TIcon* icon)
{
    if (index < tabControl_->GetTabCount() && icon != nullptr)
        tabControl_->SkinnedTab(index)->Icon().Assign(icon);
}

RT_PUBLISH(TIEToolbarOptionsTabFrm, TBaseOptionsFrm)

} // namespace toolbarcontrols
