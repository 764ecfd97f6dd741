#include "network/errors/errordialogs.h"

#include "forms/framework/application.h"
#include "foundation/streams/componentvars.h"
#include "foundation/system/browser.h"
#include "network/errors/erroremail.h"
#include "network/errors/errorreport.h"
#include "runtime/core/seam.h"
#include "runtime/lists/stringlist.h"
#include "runtime/text/sysutils.h"

#include <atomic>

using namespace forms;

RT_PUBLISH(TErrorHeaderPanel, TCustomControl)
RT_PUBLISH(TErrorLinkLabel, TLabel)
RT_PUBLISH(TBaseAppErrorFrm, TForm)

const char* const kDefaultPrivacyUrl =
    "https://www.nexora.invalid/redirect.asp?dest=errorreportprivacy001";

namespace {

std::string& PrivacyUrl()
{
    static std::string url;
    return url;
}

std::string& ReportUrl()
{
    static std::string url;
    return url;
}

rt::TSeam<TOpenUrlHook> openUrlHook;

class TOwnErrorDialogControls : public IErrorDialogControls {
public:
    TWinControl* NewHeaderPanel(TComponent* Owner) override { return new TErrorHeaderPanel(Owner); }
    void SetHeaderIcon(TWinControl& Panel, TIcon& Icon) override
    {
        static_cast<TErrorHeaderPanel&>(Panel).SetIcon(Icon.Handle());
    }
    void SetHeaderDrawBottomFrame(TWinControl& Panel, bool Value) override
    {
        static_cast<TErrorHeaderPanel&>(Panel).DrawBottomFrame = Value;
        Panel.Invalidate();
    }
    TCheckBox* NewCheckBox(TComponent* Owner) override { return new TCheckBox(Owner); }
    TControl* NewLink(TComponent* Owner) override { return new TErrorLinkLabel(Owner); }
};

TOwnErrorDialogControls ownControls;
std::atomic<IErrorDialogControls*> dialogControls{&ownControls};

// The dialog's designed texts carry form variables ("%APPNAME%": the short application name).
std::string ExpandAppName(const std::string& text)
{
    return GetComponentVars().ExpandVars(text);
}

template <class T>
T* Place(T* control, TWinControl* parent, int left, int top, int width, int height)
{
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

template <class T> T* Put(TWinControl* parent, int left, int top, int width, int height)
{
    return Place(new T(parent), parent, left, top, width, height);
}

} // namespace

void SetPrivacyUrl(const std::string& text)
{
    PrivacyUrl() = text;
}

void SetReportUrl(const std::string& text)
{
    ReportUrl() = text;
}

const std::string& GetPrivacyUrl()
{
    return PrivacyUrl();
}

const std::string& GetReportUrl()
{
    return ReportUrl();
}

IErrorDialogControls* SetErrorDialogControls(IErrorDialogControls* Controls)
{
    IErrorDialogControls* previous =
        dialogControls.exchange(Controls != nullptr ? Controls : &ownControls);
    return previous == &ownControls ? nullptr : previous;
}

TOpenUrlHook SetErrorOpenUrlHook(TOpenUrlHook hook)
{
    return openUrlHook.Set(std::move(hook));
}

TModalResult ShowWithMessageLoop(TCustomForm& form)
{
    form.SetModalResult(mrNone);
    form.Show();
    while (form.ModalResult() == mrNone && form.Visible())
        Application().HandleMessage();
    if (form.ModalResult() != mrNone && form.CloseQuery())
        form.Hide();
    return form.ModalResult();
}

// ---- header panel and link ---------------------------------------------------------------------

TErrorHeaderPanel::TErrorHeaderPanel(TComponent* owner) : TCustomControl(owner)
{
    SetColor(clWindow);
}

void TErrorHeaderPanel::SetIcon(HICON icon)
{
    icon_.Reset(icon != nullptr ? CopyIcon(icon) : nullptr);
    Invalidate();
}

void TErrorHeaderPanel::Paint()
{
    TCanvas& canvas = Canvas();
    const TRect client = ClientRect();
    canvas.Brush().SetColor(Color());
    canvas.FillRect(client);
    if (icon_.Get() != nullptr)
        DrawIconEx(canvas.Handle(), 10, (client.bottom - client.top - 32) / 2, icon_.Get(), 32, 32,
                   0, nullptr, DI_NORMAL);
    canvas.Font().Assign(Font());
    canvas.Font().SetStyle(FontStyle(fsBold));
    canvas.Brush().SetStyle(bsClear);
    TRect text{52, 0, client.right - 8, client.bottom};
    DrawTextA(canvas.Handle(), Caption().c_str(), -1, &text,
              DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    if (DrawBottomFrame) {
        canvas.Pen().SetColor(clBtnShadow);
        canvas.MoveTo(0, client.bottom - 1);
        canvas.LineTo(client.right, client.bottom - 1);
    }
}

TErrorLinkLabel::TErrorLinkLabel(TComponent* owner) : TLabel(owner)
{
    Font().SetColor(clBlue);
    Font().SetStyle(FontStyle(fsUnderline));
    SetCursor(crHandPoint);
}

// ---- the error dialog --------------------------------------------------------------------------

TBaseAppErrorFrm::TBaseAppErrorFrm(TComponent* owner) : TForm(owner)
{
    SetCaption(ExpandAppName("%APPNAME%"));
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(459);
    SetClientHeight(398);

    controls_ = dialogControls.load();
    IErrorDialogControls& controls = *controls_;
    MainPanel = Place(controls.NewHeaderPanel(this), this, 0, 0, 459, 52);
    controls.SetHeaderDrawBottomFrame(*MainPanel, true);

    DescriptionLbl = Put<TLabel>(this, 12, 60, 435, 15);
    DescriptionLbl->Font().SetStyle(FontStyle(fsBold));
    AutomaticErrorMsgLbl = Put<TLabel>(this, 12, 80, 435, 42);
    AutomaticErrorMsgLbl->SetAutoSize(false);
    AutomaticErrorMsgLbl->SetWordWrap(true);
    AutomaticErrorMsgLbl->SetCaption(
        ExpandAppName("%APPNAME% has encountered a problem and needs to close. We are sorry for "
                      "the inconvenience. We have created an error report that you can send to "
                      "help us improve %APPNAME%.\r\n"));
    Label6 = Put<TLabel>(this, 12, 128, 435, 15);
    Label6->SetCaption("Please &describe steps to recreate the problem (in English or French):");
    DetailsMemo = Put<TMemo>(this, 12, 146, 435, 100);
    DetailsMemo->SetScrollBars(ssVertical);
    Label6->SetFocusControl(DetailsMemo);

    CheckBoxPanel = Put<TPanel>(this, 0, 250, 459, 88);
    CheckBoxPanel->SetBevelOuter(bvNone);
    SystemInfoCheckBox = Place(controls.NewCheckBox(this), CheckBoxPanel, 12, 2, 435, 17);
    SystemInfoCheckBox->SetCaption("&Add system information to the report");
    SystemInfoCheckBox->SetChecked(true);
    StackRegistersCheckBox = Place(controls.NewCheckBox(this), CheckBoxPanel, 12, 22, 435, 17);
    StackRegistersCheckBox->SetCaption("Add &error details to the report");
    StackRegistersCheckBox->SetChecked(true);
    ContactMeCheckBox = Place(controls.NewCheckBox(this), CheckBoxPanel, 12, 42, 435, 17);
    ContactMeCheckBox->SetCaption("&Include my email address");
    ContactMeCheckBox->SetChecked(true);
    EmailEdit = Put<TEdit>(CheckBoxPanel, 30, 62, 300, 21);

    ViewReportLink = Place(controls.NewLink(this), this, 12, 344, 120, 15);
    ViewReportLink->SetCaption("View Report Details");
    ViewPrivacyLink = Place(controls.NewLink(this), this, 200, 344, 150, 15);
    ViewPrivacyLink->SetCaption("View Our Privacy Statement");

    SendBtn = Put<TButton>(this, 291, 365, 75, 25);
    SendBtn->SetCaption("&Send");
    SendBtn->SetDefault(true);
    DontSendBtn = Put<TButton>(this, 372, 365, 75, 25);
    DontSendBtn->SetCaption("Cancel");
    DontSendBtn->SetCancel(true);
    DontSendBtn->SetModalResult(mrCancel);

    SaveToDiskDlg = new TSaveDialog(this);
    SaveToDiskDlg->DefaultExt = "txt";
    SaveToDiskDlg->FileName = "MVRErrorReport.txt";

    SendBtn->OnClick = [this](rt::TPersistent*) { SendBtnClick(); };
    ContactMeCheckBox->OnClick = [this](rt::TPersistent*) {
        EmailEdit->SetEnabled(ContactMeCheckBox->Checked());
    };
    ViewReportLink->OnClick = [this](rt::TPersistent*) { ViewReportLinkClick(); };
    ViewPrivacyLink->OnClick = [this](rt::TPersistent*) { ViewPrivacyLinkClick(); };
    DetailsMemo->OnKeyDown = [this](rt::TPersistent*, WORD& key, TShiftState) {
        if (key == VK_ESCAPE)
            DontSendBtn->Click();
    };
    OnShow = [this](rt::TPersistent*) { FormShow(); };
    OnCloseQuery = [this](rt::TPersistent*, bool& canClose) { FormCloseQuery(canClose); };
}

TBaseAppErrorFrm::~TBaseAppErrorFrm() = default;

void TBaseAppErrorFrm::FormShow()
{
    // Layout.
    EmailEdit->SetBounds(EmailEdit->Left(), EmailEdit->Top(),
                         CheckBoxPanel->ClientWidth() - EmailEdit->Left() - 12,
                         EmailEdit->Height());
    ViewPrivacyLink->SetLeft(ClientWidth() - 12 - ViewPrivacyLink->Width());
    ViewReportLink->SetLeft(ViewPrivacyLink->Left() - 10 - ViewReportLink->Width());

    const std::string email = GetErrorReport().Settings->UserEmail();
    EmailEdit->SetText(email);
    ContactMeCheckBox->SetChecked(!email.empty());
    EmailEdit->SetEnabled(ContactMeCheckBox->Checked());
    SetActiveControl(DetailsMemo);

    SendBtn->SetCaption(SaveMode ? "&Save" : "&Send");
    ViewReportLink->SetVisible(!SaveMode);
    ViewPrivacyLink->SetVisible(!SaveMode);

    TIcon errorIcon;
    errorIcon.SetHandle(CopyIcon(LoadIconA(nullptr, IDI_ERROR)));
    controls_->SetHeaderIcon(*MainPanel, errorIcon);
    MainPanel->SetCaption(rt::Format("%0:s has encountered a problem", {ProductTitle}));
    DescriptionLbl->SetCaption("Please tell us about this problem.");

    const int row = StackRegistersCheckBox->Top() - SystemInfoCheckBox->Top();
    const int emailOffset = EmailEdit->Top() - ContactMeCheckBox->Top();
    ContactMeCheckBox->SetTop(StackRegistersCheckBox->Top() + row);
    EmailEdit->SetTop(ContactMeCheckBox->Top() + emailOffset);
    CheckBoxPanel->SetClientHeight(EmailEdit->Top() + EmailEdit->Height() + 4);
}

void TBaseAppErrorFrm::ProduceReport()
{
    TBaseAppErrorReport& report = GetErrorReport();
    SetReportLists(report, nullptr, nullptr);
    TBaseAppErrorReportGenerator generator;
    if (ContactMeCheckBox->Checked())
        generator.Email = EmailEdit->Text();
    generator.Description = &DetailsMemo->Lines();
    generator.IncludeSystemInformation = SystemInfoCheckBox->Checked();
    generator.IncludeErrorDetails = StackRegistersCheckBox->Checked();
    const std::string message = ExceptionObject != nullptr ? ExceptionObject->what() : ErrorText;
    generator.ErrorLines.Add(rt::Format("  %0:s.", {message}));
    if (OnAddReportLines)
        OnAddReportLines(*this, generator.ExtraLines);
    ReportStream = std::make_unique<rt::TMemoryStream>();
    generator.GenerateToStream(*ReportStream);
    ReportStream->SetPosition(0);
}

void TBaseAppErrorFrm::SendBtnClick()
{
    const std::string email = EmailEdit->Text();
    if (ContactMeCheckBox->Checked() && !email.empty() && !IsValidEmailAddress(email, true)) {
        MessageDlg("Please enter a valid email address.", mtError, MsgDlgBtn(mbOK));
        return;
    }
    ProduceReport();
    if (ContactMeCheckBox->Checked())
        GetErrorReport().Settings->SetUserEmail(email);
    if (SaveMode)
        SaveReport();
    else
        SendReport();
}

bool TBaseAppErrorFrm::WriteReportTo(const std::string& fileName)
{
    HANDLE file = CreateFileA(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    rt::TKernelHandle owner(file == INVALID_HANDLE_VALUE ? nullptr : file);
    if (!owner)
        return false;
    ReportStream->SetPosition(0);
    const int64_t size = ReportStream->Size();
    DWORD written = 0;
    return WriteFile(owner.Get(), ReportStream->Memory(), static_cast<DWORD>(size), &written,
                     nullptr) &&
           written == size;
}

void TBaseAppErrorFrm::SaveReport()
{
    std::string fileName = SaveFileName;
    if (fileName.empty()) {
        if (!SaveToDiskDlg->Execute())
            return;
        fileName = SaveToDiskDlg->FileName;
    }
    if (WriteReportTo(fileName)) {
        MessageDlg(rt::Format("The report has been saved in: %s", {fileName}), mtInformation,
                   MsgDlgBtn(mbOK));
        SetModalResult(mrOk);
        return;
    }
    if (MessageDlg("An error occurred while saving the report. Do you want to try again?",
                   mtWarning, mbYesNo) != mrYes) {
        SetModalResult(mrCancel);
        return;
    }
    // A preset target that cannot be written would fail every retry: the next one asks.
    SaveFileName.clear();
}

TModalResult TBaseAppErrorFrm::ShowChild(TCustomForm& form)
{
    return Terminating ? ShowWithMessageLoop(form) : form.ShowModal();
}

void TBaseAppErrorFrm::SendReport()
{
    const TProductInformation* product = GetErrorReport().ProductInformation.get();
    for (;;) {
        auto sender = std::make_unique<TBaseAppErrorSendFrm>(this);
        sender->ReportStream = ReportStream.get();
        sender->BuildParam = product != nullptr ? product->Build : std::string();
        sender->ProductParam = product != nullptr ? product->InternalName : std::string();
        if (!GetReportUrl().empty())
            sender->UrlTemplate = GetReportUrl();
        ShowChild(*sender);
        if (sender->Cancelled) {
            SetModalResult(mrCancel);
            return;
        }
        if (!sender->Failed) {
            MessageDlg("Your report has been sent. Thank you.", mtInformation, MsgDlgBtn(mbOK));
            SetModalResult(mrOk);
            return;
        }
        if (MessageDlg("An error occurred while sending the report. Do you want to try again?",
                       mtWarning, mbYesNo) != mrYes) {
            SetModalResult(mrCancel);
            return;
        }
    }
}

void TBaseAppErrorFrm::ViewReportLinkClick()
{
    ProduceReport();
    TBaseAppErrorInfoFrm info(this);
    info.ReportContainMemo->Lines().LoadFromStream(*ReportStream);
    ShowChild(info);
}

void TBaseAppErrorFrm::ViewPrivacyLinkClick()
{
    const std::string url = GetPrivacyUrl().empty() ? kDefaultPrivacyUrl : GetPrivacyUrl();
    if (const TOpenUrlHook hook = openUrlHook.Get())
        hook(url);
    else
        OpenUrl(rt::Variant(url), true, true);
}

void TBaseAppErrorFrm::FormCloseQuery(bool&)
{
    if (OnClosing)
        OnClosing(*this);
}
