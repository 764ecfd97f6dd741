#include "network/errors/errordialogs.h"

#include "forms/framework/application.h"

using namespace forms;

RT_PUBLISH(TBaseAppErrorInfoFrm, TForm)

TBaseAppErrorInfoFrm::TBaseAppErrorInfoFrm(TComponent* owner) : TForm(owner)
{
    SetCaption("Report Details");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(380);
    SetClientHeight(439);

    ReportContainMemo = new TMemo(this);
    ReportContainMemo->SetParent(this);
    ReportContainMemo->SetBounds(8, 8, 364, 390);
    ReportContainMemo->SetReadOnly(true);
    ReportContainMemo->SetScrollBars(ssBoth);
    ReportContainMemo->SetWordWrap(false);

    OKBtn = new TButton(this);
    OKBtn->SetParent(this);
    OKBtn->SetBounds(297, 406, 75, 25);
    OKBtn->SetCaption("Close");
    OKBtn->SetDefault(true);
    OKBtn->SetCancel(true);
    OKBtn->SetModalResult(mrOk);

    // Esc in the memo closes like the button.
    ReportContainMemo->OnKeyDown = [this](rt::TPersistent*, WORD& key, TShiftState) {
        if (key == VK_ESCAPE)
            OKBtn->Click();
    };
}
