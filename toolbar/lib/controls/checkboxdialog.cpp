#include "toolbar/lib/controls/checkboxdialog.h"

#include "forms/drawing/icon.h"
#include "runtime/core/handles.h"

#include <algorithm>
#include <memory>
#include <string>

using namespace forms;

namespace toolbarlib {

namespace {

// Columns: icon, gap, the message's remaining space, Yes, gap, No, the right margin. The
// message and the check box span the five columns from the third.
constexpr int kIconColumn = 32, kGap = 10, kButtonColumn = 75, kRightColumn = 154;
constexpr int kFixedSpan = kButtonColumn + kGap + kButtonColumn + kRightColumn;
constexpr int kMinMessageRow = 32, kButtonRow = 25;

} // namespace

RT_PUBLISH(TGenericCheckBoxDlg, TForm)

TGenericCheckBoxDlg::TGenericCheckBoxDlg(TComponent* owner) : TForm(owner)
{
    SetBorderStyle(bsDialog);
    SetBorderWidth(10);
    Constraints().SetMaxWidth(800);
    SetPosition(poMainFormCenter);

    Table = new ui::TQPXTableControlContainer(this);
    Table->SetParent(this);
    Table->SetName("Table");
    // The layout takes the dialog's face colour, so the dialog reads as one surface.
    Table->SetParentColor(true);

    Image1 = new TImage(this);
    Image1->SetName("Image1");
    Image1->SetParent(Table);

    MessageLabel = new ui::TQPXLabel(this);
    MessageLabel->SetName("MessageLabel");
    MessageLabel->SetWordWrap(true);
    MessageLabel->SetParent(Table);

    OptionCheckBox = new ui::TCheckBox95(this);
    OptionCheckBox->SetName("OptionCheckBox");
    OptionCheckBox->SetWordWrap(true);
    OptionCheckBox->SetParent(Table);

    YesButton = new TButton(this);
    YesButton->SetName("YesButton");
    YesButton->SetCaption("&Yes");
    YesButton->SetDefault(true);
    YesButton->SetModalResult(mrYes);
    YesButton->SetParent(Table);

    NoButton = new TButton(this);
    NoButton->SetName("NoButton");
    NoButton->SetCaption("&No");
    NoButton->SetCancel(true);
    NoButton->SetModalResult(mrNo);
    NoButton->SetParent(Table);
}

void TGenericCheckBoxDlg::SetKind(int value)
{
    kind_ = value;
}

void TGenericCheckBoxDlg::SetMessage(const std::string& text)
{
    MessageLabel->SetCaption(text);
}

void TGenericCheckBoxDlg::ApplyKind()
{
    LPCSTR icon = nullptr;
    switch (kind_) {
    case gcdError:
        icon = IDI_HAND;
        break;
    case gcdInformation:
        icon = IDI_ASTERISK;
        break;
    case gcdWarning:
        icon = IDI_EXCLAMATION;
        break;
    case gcdNoIcon:
        Image1->SetVisible(false);
        return;
    default:
        return;
    }
    // Shared system icons are never destroyed: the picture gets its own copy.
    Image1->Picture().Icon().SetHandle(CopyIcon(LoadIconA(nullptr, icon)));
    Image1->SetVisible(true);
}

void TGenericCheckBoxDlg::LayoutContent()
{
    // The message: one line as wide as it needs, wrapped once it would pass the maximum.
    RECT text{0, 0, MaxMessageWidth, 0};
    {
        const rt::TWindowDC dc;
        const rt::TSelectObject font(dc.Get(), MessageLabel->Font().Handle());
        const std::string message = MessageLabel->Caption();
        DrawTextA(dc.Get(), message.c_str(), -1, &text,
                  DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOCLIP);
    }
    const int messageWidth = std::min<int>(MaxMessageWidth, text.right - text.left);
    const int remaining = std::max(0, messageWidth - kFixedSpan);
    const int span = remaining + kFixedSpan;

    // The check box wraps within the same span.
    OptionCheckBox->SetAutoSize(false);
    OptionCheckBox->SetWidth(span);
    OptionCheckBox->SetAutoSize(true);
    const int checkHeight = OptionCheckBox->Height();
    OptionCheckBox->SetAutoSize(false);
    const int messageRow = std::max<int>(kMinMessageRow, text.bottom - text.top);

    Table->SetTableDefinition(
        "<table><col width=" + std::to_string(kIconColumn) + "><col width=" + std::to_string(kGap) +
        "><col width=" + std::to_string(remaining) +
        "><col width=" + std::to_string(kButtonColumn) + "><col width=" + std::to_string(kGap) +
        "><col width=" + std::to_string(kButtonColumn) + "><col width=" +
        std::to_string(kRightColumn) + ">" + "<tr height=" + std::to_string(messageRow) +
        "><td>Image1<td><td colspan=5>MessageLabel" + "<tr height=" + std::to_string(kGap) +
        "><td>" + "<tr height=" + std::to_string(checkHeight) +
        "><td><td><td colspan=5>OptionCheckBox" + "<tr height=" + std::to_string(kButtonRow) +
        "><td><td><td><td>YesButton<td><td>NoButton</table>");
    // The border only narrows the area aligned children take: a table placed by hand starts
    // inside it itself.
    Table->SetBounds(BorderWidth(), BorderWidth(), kIconColumn + kGap + span,
                     messageRow + kGap + checkHeight + kButtonRow);
    SetClientWidth(Table->Width() + 2 * BorderWidth());
    SetClientHeight(Table->Height() + 2 * BorderWidth());
    ApplyKind();
}

void TGenericCheckBoxDlg::DoShow()
{
    LayoutContent();
    TForm::DoShow();
}

void ShowGenericCheckBoxDialog(TComponent* owner, const std::string& caption,
                               const std::string& message, bool& checked, bool& answer, int kind,
                               const std::string& checkBoxCaption)
{
    auto dialog = std::make_unique<TGenericCheckBoxDlg>(owner);
    dialog->SetCaption(caption);
    dialog->SetMessage(message);
    dialog->OptionCheckBox->SetCaption(checkBoxCaption);
    dialog->OptionCheckBox->SetChecked(checked);
    dialog->SetKind(kind);
    // Laid out before showing, so the position centres the final size.
    dialog->LayoutContent();
    answer = dialog->ShowModal() == mrYes;
    checked = dialog->OptionCheckBox->Checked();
}

} // namespace toolbarlib
