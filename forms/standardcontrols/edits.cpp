// One- and multi-line edits over the system's EDIT class.
#include "forms/standardcontrols/stdctrls.h"

#include <vector>

namespace forms {

RT_PUBLISH(TCustomEdit, TWinControl)
RT_PUBLISH(TEdit, TCustomEdit)
RT_PUBLISH(TMemo, TCustomEdit)

namespace {

TEditWindowHooks& EditWindowHooks()
{
    static TEditWindowHooks hooks;
    return hooks;
}

} // namespace

void SetEditWindowHooks(TEditWindowHooks hooks)
{
    EditWindowHooks() = std::move(hooks);
}

// --- TCustomEdit -----------------------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner)
{
    controlStyle_ = csClickEvents | csSetCaption | csDoubleClicks;
    SetBounds(0, 0, 121, 21);
    SetTabStop(true);
    SetColor(clWindow);
    SetParentColor(false); // a field to type or pick in, whatever its parent's colour
}

void TCustomEdit::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    CreateSubClass(params, "EDIT");
    params.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL;
    if (readOnly_)
        params.Style |= ES_READONLY;
    params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomEdit::CreateWnd()
{
    TWinControl::CreateWnd();
    SendMessageA(Handle(), EM_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
    if (passwordChar_ != 0)
        SendMessageA(Handle(), EM_SETPASSWORDCHAR, static_cast<unsigned char>(passwordChar_), 0);
    if (EditWindowHooks().Created)
        EditWindowHooks().Created(this);
}

void TCustomEdit::DestroyWnd()
{
    if (EditWindowHooks().Destroying)
        EditWindowHooks().Destroying(this);
    TWinControl::DestroyWnd();
}

void TCustomEdit::SetMaxLength(int value)
{
    maxLength_ = value < 0 ? 0 : value;
    if (HandleAllocated())
        SendMessageA(Handle(), EM_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
}

void TCustomEdit::SetReadOnly(bool value)
{
    readOnly_ = value;
    if (HandleAllocated())
        SendMessageA(Handle(), EM_SETREADONLY, value ? TRUE : FALSE, 0);
}

void TCustomEdit::SetPasswordChar(char value)
{
    if (value == passwordChar_)
        return;
    passwordChar_ = value;
    if (HandleAllocated()) {
        SendMessageA(Handle(), EM_SETPASSWORDCHAR, static_cast<unsigned char>(value), 0);
        Invalidate();
    }
}

int TCustomEdit::SelStart()
{
    DWORD start = 0;
    SendMessageA(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    return static_cast<int>(start);
}

void TCustomEdit::SetSelStart(int value)
{
    SendMessageA(Handle(), EM_SETSEL, static_cast<WPARAM>(value), value);
}

int TCustomEdit::SelLength()
{
    DWORD start = 0, end = 0;
    SendMessageA(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(end - start);
}

void TCustomEdit::SetSelLength(int value)
{
    const int start = SelStart();
    SendMessageA(Handle(), EM_SETSEL, static_cast<WPARAM>(start), start + value);
    SendMessageA(Handle(), EM_SCROLLCARET, 0, 0);
}

std::string TCustomEdit::SelText()
{
    const std::string text = Text();
    const size_t start = static_cast<size_t>(SelStart());
    return start < text.size() ? text.substr(start, static_cast<size_t>(SelLength())) : "";
}

void TCustomEdit::SelectAll()
{
    SendMessageA(Handle(), EM_SETSEL, 0, -1);
}

bool TCustomEdit::Modified()
{
    return HandleAllocated() && SendMessageA(Handle(), EM_GETMODIFY, 0, 0) != 0;
}

void TCustomEdit::SetModified(bool value)
{
    SendMessageA(Handle(), EM_SETMODIFY, value ? TRUE : FALSE, 0);
}

void TCustomEdit::Change()
{
    if (OnChange)
        OnChange(this);
}

void TCustomEdit::Dispatch(TMessage& message)
{
    if (message.Msg == CN_COMMAND) {
        // The text the window is created with is no change.
        if (HIWORD(message.WParam) == EN_CHANGE && !(controlState_ & csCreating))
            Change();
        return;
    }
    TWinControl::Dispatch(message);
}

// --- TMemo -----------------------------------------------------------------------------------

namespace {

// The memo's text seen as lines: a line break ends a line; the text after the last break is a
// line only when it is not empty.
class TMemoStrings : public rt::TStrings {
public:
    explicit TMemoStrings(TMemo& memo) : memo_(memo) {}

    std::string Get(int index) const override
    {
        const std::vector<std::string> lines = Split();
        if (index < 0 || index >= static_cast<int>(lines.size()))
            throw rt::EStringListError("List index out of bounds (" + std::to_string(index) + ")");
        return lines[static_cast<size_t>(index)];
    }
    int GetCount() const override { return static_cast<int>(Split().size()); }
    void Put(int index, const std::string& s) override
    {
        std::vector<std::string> lines = Split();
        Check(index, lines.size());
        lines[static_cast<size_t>(index)] = s;
        Join(lines);
    }
    void Insert(int index, const std::string& s) override
    {
        std::vector<std::string> lines = Split();
        Check(index, lines.size() + 1);
        lines.insert(lines.begin() + index, s);
        Join(lines);
    }
    void Delete(int index) override
    {
        std::vector<std::string> lines = Split();
        Check(index, lines.size());
        lines.erase(lines.begin() + index);
        Join(lines);
    }
    void Clear() override { memo_.SetText(""); }
    std::string GetTextStr() const override
    {
        std::string text;
        for (const std::string& line : Split())
            text += line + "\r\n";
        return text;
    }
    void SetTextStr(const std::string& text) override
    {
        std::string normal;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' || text[i] == '\n') {
                if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
                normal += "\r\n";
            } else {
                normal += text[i];
            }
        }
        memo_.SetText(normal);
    }

private:
    static void Check(int index, size_t limit)
    {
        if (index < 0 || static_cast<size_t>(index) >= limit)
            throw rt::EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    }
    std::vector<std::string> Split() const
    {
        std::vector<std::string> lines;
        const std::string text = memo_.Text();
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
            start = end + 1;
        }
        return lines;
    }
    void Join(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\r\n";
        memo_.SetText(text);
    }

    TMemo& memo_;
};

} // namespace

TMemo::TMemo(TComponent* owner) : TCustomEdit(owner), lines_(new TMemoStrings(*this))
{
    SetBounds(0, 0, 185, 89);
}

TMemo::~TMemo() = default;

void TMemo::CreateParams(TCreateParams& params)
{
    TCustomEdit::CreateParams(params);
    params.Style |= ES_MULTILINE;
    if (wordWrap_ && scrollBars_ != ssHorizontal && scrollBars_ != ssBoth)
        params.Style &= ~static_cast<DWORD>(ES_AUTOHSCROLL);
    if (scrollBars_ == ssVertical || scrollBars_ == ssBoth)
        params.Style |= WS_VSCROLL;
    if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth)
        params.Style |= WS_HSCROLL;
}

void TMemo::SetScrollBars(TScrollStyle value)
{
    if (value == scrollBars_)
        return;
    scrollBars_ = value;
    RecreateWnd();
}

void TMemo::SetWordWrap(bool value)
{
    if (value == wordWrap_)
        return;
    wordWrap_ = value;
    RecreateWnd();
}

void TMemo::Dispatch(TMessage& message)
{
    if (message.Msg == WM_GETDLGCODE) {
        TCustomEdit::Dispatch(message);
        if (!wantTabs_)
            message.Result &= ~static_cast<LRESULT>(DLGC_WANTTAB);
        if (!wantReturns_)
            message.Result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
        return;
    }
    TCustomEdit::Dispatch(message);
}

} // namespace forms
