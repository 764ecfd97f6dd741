// The toolbar's yes/no question with an icon and an option check box ("Do not ask again" and
// the like): a modal dialog laid out in a table of seven columns and four rows.
#pragma once

#include "forms/standardcontrols/extctrls.h"
#include "forms/standardcontrols/image.h"
#include "forms/framework/forms.h"
#include "forms/standardcontrols/stdctrls.h"
#include "ui/controls/enhbuttons.h"
#include "ui/controls/qpxlabels.h"
#include "ui/tablecontrol/qpxtablecontrolcontainers.h"

#include <string>

namespace toolbarlib {

// The icon the dialog shows.
enum : int {
    gcdError = 0,
    gcdInformation = 1,
    gcdNoIcon = 2,
    gcdWarning = 3,
};

class TGenericCheckBoxDlg : public forms::TForm {
    RT_PUBLISHED
public:
    // The widest the message may grow before it wraps.
    static constexpr int MaxMessageWidth = 538;

    explicit TGenericCheckBoxDlg(forms::TComponent* owner);

    int Kind() const { return kind_; }
    // Kinds other than the four above leave the image as it is.
    void SetKind(int value);
    void SetMessage(const std::string& text);

    // Measures the message and the check box and sizes the table and the dialog to them.
    void LayoutContent();

    ui::TQPXTableControlContainer* Table = nullptr;
    forms::TImage* Image1 = nullptr;
    ui::TQPXLabel* MessageLabel = nullptr;
    ui::TCheckBox95* OptionCheckBox = nullptr;
    forms::TButton* YesButton = nullptr;
    forms::TButton* NoButton = nullptr;

protected:
    void DoShow() override;

private:
    void ApplyKind();

    int kind_ = gcdNoIcon;
};

// Asks the question modally; answer is True only for Yes (the close box counts as No).
// checked goes in as the check box's state and comes back as the state it was left in.
void ShowGenericCheckBoxDialog(forms::TComponent* owner, const std::string& caption,
                               const std::string& message, bool& checked, bool& answer, int kind,
                               const std::string& checkBoxCaption);

} // namespace toolbarlib
