#include "forms/standardcontrols/toolbar.h"

#include "forms/standardcontrols/comctrls.h"
#include "forms/framework/messages.h"

#include <commctrl.h>

namespace forms {

RT_PUBLISH(TToolBar, TWinControl)

namespace {

BYTE ButtonStyle(TToolButtonStyle style)
{
    switch (style) {
    case tbsCheck:
        return BTNS_CHECK;
    case tbsDropDown:
        return BTNS_DROPDOWN;
    case tbsSeparator:
        return BTNS_SEP;
    default:
        return BTNS_BUTTON;
    }
}

} // namespace

// --- buttons ---------------------------------------------------------------------------------

int TToolButton::Index() const
{
    return owner_.IndexOf(this);
}

void TToolButton::SetCaption(const std::string& value)
{
    caption_ = value;
    owner_.RebuildButtons();
}

void TToolButton::SetImageIndex(int value)
{
    imageIndex_ = value;
    owner_.UpdateButton(Index());
}

void TToolButton::SetStyle(TToolButtonStyle value)
{
    style_ = value;
    owner_.RebuildButtons();
}

void TToolButton::SetEnabled(bool value)
{
    enabled_ = value;
    owner_.UpdateButton(Index());
}

void TToolButton::SetVisible(bool value)
{
    visible_ = value;
    owner_.UpdateButton(Index());
}

void TToolButton::SetDown(bool value)
{
    down_ = value;
    owner_.UpdateButton(Index());
}

TRect TToolButton::BoundsRect() const
{
    RECT r{};
    if (!visible_ || !owner_.HandleAllocated() ||
        !SendMessageA(owner_.Handle(), TB_GETITEMRECT, static_cast<WPARAM>(Index()),
                      reinterpret_cast<LPARAM>(&r)))
        return TRect{};
    return TRect{r.left, r.top, r.right, r.bottom};
}

void TToolButton::Click()
{
    if (enabled_ && OnClick)
        OnClick(nullptr);
}

// --- the bar ---------------------------------------------------------------------------------

TToolBar::TToolBar(TComponent* owner) : TWinControl(owner)
{
    InitCommonControlClasses();
    width_ = 150;
    height_ = 22;
}

TToolBar::~TToolBar() = default;

void TToolBar::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    CreateSubClass(params, TOOLBARCLASSNAMEA);
    params.Style |= TBSTYLE_FLAT | TBSTYLE_TRANSPARENT | CCS_NORESIZE | CCS_NOPARENTALIGN |
                    CCS_NODIVIDER | (list_ ? TBSTYLE_LIST : 0);
}

void TToolBar::CreateWnd()
{
    TWinControl::CreateWnd();
    SendMessageA(Handle(), TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageA(Handle(), TB_SETEXTENDEDSTYLE, 0,
                 TBSTYLE_EX_DRAWDDARROWS | TBSTYLE_EX_MIXEDBUTTONS);
    if (images_ != nullptr)
        SendMessageA(Handle(), TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_->Handle()));
    RebuildButtons();
}

TToolButton* TToolBar::AddButton(const std::string& caption, TToolButtonStyle style)
{
    buttons_.push_back(std::make_unique<TToolButton>(*this));
    TToolButton* button = buttons_.back().get();
    button->caption_ = caption;
    button->style_ = style;
    RebuildButtons();
    return button;
}

int TToolBar::IndexOf(const TToolButton* button) const
{
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i].get() == button)
            return static_cast<int>(i);
    return -1;
}

void TToolBar::SetImages(TCustomImageList* value)
{
    images_ = value;
    if (HandleAllocated())
        SendMessageA(Handle(), TB_SETIMAGELIST, 0,
                     reinterpret_cast<LPARAM>(value != nullptr ? value->Handle() : nullptr));
}

void TToolBar::SetList(bool value)
{
    if (list_ == value)
        return;
    list_ = value;
    RecreateWnd();
}

void TToolBar::RebuildButtons()
{
    if (!HandleAllocated())
        return;
    const HWND window = Handle();
    while (SendMessageA(window, TB_BUTTONCOUNT, 0, 0) > 0)
        SendMessageA(window, TB_DELETEBUTTON, 0, 0);
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const TToolButton& b = *buttons_[i];
        std::vector<char> text(b.caption_.begin(), b.caption_.end());
        text.push_back(0);
        text.push_back(0);
        TBBUTTON button{};
        button.iBitmap =
            b.style_ == tbsSeparator ? 0 : (b.imageIndex_ >= 0 ? b.imageIndex_ : I_IMAGENONE);
        button.idCommand = static_cast<int>(i);
        button.fsStyle = static_cast<BYTE>(ButtonStyle(b.style_) | BTNS_AUTOSIZE |
                                           (b.caption_.empty() ? 0 : BTNS_SHOWTEXT));
        button.iString =
            b.style_ == tbsSeparator || b.caption_.empty()
                ? -1
                : SendMessageA(window, TB_ADDSTRINGA, 0, reinterpret_cast<LPARAM>(text.data()));
        SendMessageA(window, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&button));
        UpdateButton(static_cast<int>(i));
    }
    SendMessageA(window, TB_AUTOSIZE, 0, 0);
}

void TToolBar::UpdateButton(int index)
{
    if (!HandleAllocated() || index < 0 || index >= ButtonCount())
        return;
    const TToolButton& b = *buttons_[static_cast<size_t>(index)];
    BYTE state = 0;
    if (b.enabled_)
        state |= TBSTATE_ENABLED;
    if (!b.visible_)
        state |= TBSTATE_HIDDEN;
    if (b.down_)
        state |= TBSTATE_CHECKED;
    SendMessageA(Handle(), TB_SETSTATE, static_cast<WPARAM>(index), MAKELPARAM(state, 0));
    if (b.style_ != tbsSeparator)
        SendMessageA(Handle(), TB_CHANGEBITMAP, static_cast<WPARAM>(index),
                     b.imageIndex_ >= 0 ? b.imageIndex_ : I_IMAGENONE);
}

void TToolBar::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case CN_COMMAND: {
        const int index = message.WParamLo();
        if (index >= 0 && index < ButtonCount()) {
            TToolButton* button = Buttons(index);
            if (button->style_ == tbsCheck)
                button->down_ = !button->down_;
            button->Click();
        }
        message.Result = 0;
        return;
    }
    case CN_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(message.LParam);
        if (header != nullptr && header->code == static_cast<UINT>(TBN_DROPDOWN)) {
            auto* info = reinterpret_cast<NMTOOLBARA*>(message.LParam);
            if (info->iItem >= 0 && info->iItem < ButtonCount())
                if (TPopupMenu* menu = Buttons(info->iItem)->DropdownMenu()) {
                    RECT r{};
                    SendMessageA(Handle(), TB_GETRECT, static_cast<WPARAM>(info->iItem),
                                 reinterpret_cast<LPARAM>(&r));
                    POINT p{r.left, r.bottom};
                    ::ClientToScreen(Handle(), &p);
                    menu->Popup(p.x, p.y);
                }
            message.Result = TBDDRET_DEFAULT;
            return;
        }
        break;
    }
    default:
        break;
    }
    TWinControl::Dispatch(message);
}

} // namespace forms
