#include "network/errors/errordialogs.h"

#include "network/transfer/urlmonikererrors.h"
#include "runtime/text/sysutils.h"

using namespace forms;

RT_PUBLISH(TBaseAppErrorSendFrm, TForm)

// The report server's address is a setting of the branding; this default only says where the
// path goes.
const char* const kDefaultReportUrlTemplate =
    "https://errorreports.nexora.invalid/report/default.asp?submit=ok&build=%s&product=%s";

TBaseAppErrorSendFrm::TBaseAppErrorSendFrm(TComponent* owner) : TForm(owner)
{
    SetCaption("Sending...");
    SetBorderStyle(bsDialog);
    SetPosition(poOwnerFormCenter);
    SetClientWidth(220);
    SetClientHeight(90);

    SendingLbl = new TLabel(this);
    SendingLbl->SetParent(this);
    SendingLbl->SetBounds(10, 10, 200, 15);
    SendingLbl->SetCaption("Sending report information...");

    ProgressBar = new TProgressBar(this);
    ProgressBar->SetParent(this);
    ProgressBar->SetBounds(10, 30, 200, 16);
    ProgressBar->SetMin(0);
    ProgressBar->SetMax(100);

    CancelBtn = new TButton(this);
    CancelBtn->SetParent(this);
    CancelBtn->SetBounds(73, 57, 75, 25);
    CancelBtn->SetCaption("Cancel");
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(mrCancel);
    CancelBtn->OnClick = [this](rt::TPersistent*) { CancelBtnClick(); };

    InitTimer = new TTimer(this);
    InitTimer->SetEnabled(false);
    InitTimer->SetInterval(50);
    InitTimer->SetOnTimer([this](rt::TPersistent*) { InitTimerTimer(); });
    CloseTimer = new TTimer(this);
    CloseTimer->SetEnabled(false);
    CloseTimer->SetInterval(250);
    CloseTimer->SetOnTimer([this](rt::TPersistent*) { CloseTimerTimer(); });

    UrlTemplate = kDefaultReportUrlTemplate;
    OnShow = [this](rt::TPersistent*) { FormShow(); };
    OnCloseQuery = [this](rt::TPersistent*, bool& canClose) { FormCloseQuery(canClose); };
    OnClose = [this](rt::TPersistent*, TCloseAction&) { FreeTransfer(); };
}

TBaseAppErrorSendFrm::~TBaseAppErrorSendFrm()
{
    FreeTransfer();
}

void TBaseAppErrorSendFrm::FormShow()
{
    Done = false;
    Failed = false;
    CancelBtn->SetEnabled(true);
    InitTimer->SetEnabled(true);
}

void TBaseAppErrorSendFrm::InitTimerTimer()
{
    InitTimer->SetEnabled(false);
    Cancelled = false;
    Response = std::make_unique<rt::TStringStream>();
    Moniker = std::make_unique<TUrlMoniker>();
    Moniker->Asynchronous = true;
    Moniker->SetData(Response.get());
    Moniker->OnDone = [this](TUrlMoniker&, HRESULT result) { MonikerDone(result); };
    Moniker->SetURL(rt::Format(UrlTemplate, {BuildParam, rt::LowerCase(ProductParam)}));
    Moniker->Operation = umPost;
    if (ReportStream != nullptr) {
        ReportStream->SetPosition(0);
        Moniker->SetPostData(*ReportStream);
    }
    Moniker->Refresh = true;
    Moniker->NoCache = true;
    try {
        Moniker->Execute();
        ProgressBar->SetPosition(30);
    } catch (const EUrlMonikerError&) {
        ProgressBar->SetPosition(30);
        Failed = true;
        Finish();
    }
}

void TBaseAppErrorSendFrm::MonikerDone(HRESULT result)
{
    if (!Cancelled)
        Failed = !(result >= 0 && Response != nullptr && rt::Trim(Response->DataString()) == "1");
    Finish();
}

void TBaseAppErrorSendFrm::Finish()
{
    Done = true;
    ProgressBar->SetPosition(100);
    CloseTimer->SetEnabled(true);
    CancelBtn->SetEnabled(false);
    Hide();
}

void TBaseAppErrorSendFrm::CloseTimerTimer()
{
    if (Moniker == nullptr || Done) {
        CloseTimer->SetEnabled(false);
        SetModalResult(Cancelled ? mrCancel : mrOk);
        Close();
    }
}

void TBaseAppErrorSendFrm::CancelBtnClick()
{
    Cancelled = true;
    if (Moniker != nullptr) {
        try {
            Moniker->Cancel();
        } catch (const EUrlMonikerError&) {
        }
    }
    Close();
}

void TBaseAppErrorSendFrm::FormCloseQuery(bool& canClose)
{
    canClose = Moniker == nullptr || Done;
    if (!canClose && Moniker != nullptr) {
        try {
            Moniker->Cancel();
        } catch (const EUrlMonikerError&) {
        }
    }
}

void TBaseAppErrorSendFrm::FreeTransfer()
{
    if (Moniker != nullptr && Moniker->Running()) {
        Moniker->OnDone = nullptr;
        try {
            Moniker->Cancel();
        } catch (const EUrlMonikerError&) {
        }
    }
    Moniker.reset();
    Response.reset();
}
