#include "toolbar/engine/providers/weatheractions.h"

#include "forms/drawing/png.h"
#include "network/transfer/urlmoniker.h"
#include "network/repository/xmldom.h"
#include "runtime/core/exceptionparts.h"
#include "runtime/core/exceptions.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"
#include "toolbar/engine/actionbase/actiontable.h"
#include "toolbar/lib/branding/tracesink.h"
#include "toolbar/lib/httprequestmanager.h"
#include "toolbar/lib/xmltools.h"
#include "ui/bitmaps/qpxbitmap.h"
#include "ui/xmlpictures/xmlgraphic.h"

using rt::ComPtr;
using toolbarlib::IPropertyList;
using toolbarlib::SendTraceMessage;

namespace toolbarengine {

namespace {

// MSXML 3.0 is the first document class that transforms.
constexpr int kFirstTransformingDocumentClass = 3;

std::wstring Text(const wchar_t* text)
{
    return text;
}

// The plain string read of a parameter; empty unless it is present as a text.
std::wstring PlainString(IPropertyList* parameters, const wchar_t* name, HRESULT* answer = nullptr)
{
    rt::TBStr value;
    const HRESULT read =
        parameters != nullptr
            ? parameters->GetString(rt::TBStr(std::wstring_view(name)).Get(), value.Out())
            : S_FALSE;
    if (answer != nullptr)
        *answer = read;
    return read == S_OK ? value.ToWString() : std::wstring();
}

// The typed reads with their defaults; a list without them leaves the defaults.
class TTypedReads {
public:
    explicit TTypedReads(IPropertyList* parameters)
    {
        if (parameters != nullptr)
            rt::Supports(parameters, typed_);
    }
    std::wstring String(const wchar_t* name, const wchar_t* defaultValue) const
    {
        if (!typed_)
            return defaultValue;
        rt::TBStr value;
        value.Attach(typed_->GetStringDef(rt::TBStr(std::wstring_view(name)).Get(),
                                          rt::TBStr(std::wstring_view(defaultValue)).Get()));
        return value.ToWString();
    }
    bool Boolean(const wchar_t* name, bool defaultValue) const
    {
        if (!typed_)
            return defaultValue;
        return typed_->GetBooleanDef(rt::TBStr(std::wstring_view(name)).Get(),
                                     defaultValue ? TRUE : FALSE) != FALSE;
    }

private:
    ComPtr<toolbarlib::ITypedPropertyList> typed_;
};

// The whole stream from its start as 8-bit text.
std::string StreamText(IStream* stream)
{
    toolbarlib::SeekIStream(stream, 0, 0);
    std::string text;
    char buffer[16384];
    for (;;) {
        const int32_t read = toolbarlib::ReadIStream(stream, buffer, int32_t(sizeof buffer));
        if (read <= 0)
            break;
        text.append(buffer, size_t(read));
    }
    return text;
}

// A code of the weather service names a file of the repository's weather pictures; only a plain
// file name may do so.
bool IsPlainFileName(const std::string& code)
{
    return !code.empty() && code.find_first_of("\\/:") == std::string::npos &&
           code.find("..") == std::string::npos;
}

// Inside a handler: the exception's class name, ": " and its message.
void TraceException(int level)
{
    const rt::TExceptionParts parts = rt::ExceptionParts(std::current_exception());
    // A foreign object has no class name of its own and no message to add.
    const std::string className = parts.Known ? parts.ClassName : "Exception";
    SendTraceMessage(level, rt::AnsiToWide(className + ": " + parts.Message));
}

// The picture read from the whole repository file. A picture that does not load raises: the
// action fails with it.
void LoadPicture(IStream* file, forms::TGraphic& picture)
{
    toolbarlib::SeekIStream(file, 0, 0);
    rt::TOleStream stream(file);
    picture.LoadFromStream(stream);
}

} // namespace

TWeatherActions::TWeatherActions(ILiveContentEngine* liveContentEngine,
                                 IComponentEngine* componentEngine)
    : TKVOBaseActions(liveContentEngine, componentEngine), moniker_(std::make_unique<TUrlMoniker>())
{
    moniker_->MaxDataSize = toolbarlib::kMaxResponseSize;
}

TWeatherActions::~TWeatherActions() = default;

HRESULT TWeatherActions::QueryInterface(REFIID iid, void** object)
{
    // IAgileObject has no methods of its own: any of the object's IUnknowns answers it.
    if (object != nullptr &&
        (iid == __uuidof(IKVOCancellableActions) || iid == __uuidof(IAgileObject))) {
        *object = static_cast<IKVOCancellableActions*>(this);
        AddRef();
        return S_OK;
    }
    return TKVOBaseActions::QueryInterface(iid, object);
}

HRESULT TWeatherActions::CancelPendingActions()
{
    try {
        if (moniker_->Running())
            moniker_->Cancel();
    } catch (...) {
        TraceException(0);
    }
    return S_OK;
}

namespace {

enum class TWeatherAction {
    GetWeatherXML,
    GetWeatherUrl,
    GetWeatherImage,
    GetWeatherText,
    TransformWeatherXML,
    Unknown
};

const TActionTable<TWeatherAction> kWeatherActions = {
    {L"GetWeatherXML", TWeatherAction::GetWeatherXML},
    {L"GetWeatherUrl", TWeatherAction::GetWeatherUrl},
    {L"GetWeatherImage", TWeatherAction::GetWeatherImage},
    {L"GetWeatherText", TWeatherAction::GetWeatherText},
    {L"TransformWeatherXML", TWeatherAction::TransformWeatherXML},
};

} // namespace

HRESULT TWeatherActions::DoGetActionNames(std::wstring& names)
{
    kWeatherActions.AppendNames(names);
    return S_OK;
}

HRESULT TWeatherActions::DoSupportsAsynchronous(const std::wstring&)
{
    return S_OK;
}

HRESULT TWeatherActions::DoExecuteAction(const std::wstring& name, IPropertyList* parameters,
                                         rt::Variant& result)
{
    result.Clear();
    using TAction = HRESULT (TWeatherActions::*)(IPropertyList*, rt::Variant&);
    static const std::pair<TWeatherAction, TAction> kActions[] = {
        {TWeatherAction::GetWeatherXML, &TWeatherActions::GetWeatherXML},
        {TWeatherAction::GetWeatherUrl, &TWeatherActions::GetWeatherUrl},
        {TWeatherAction::GetWeatherImage, &TWeatherActions::GetWeatherImage},
        {TWeatherAction::GetWeatherText, &TWeatherActions::GetWeatherText},
    };
    const TWeatherAction which = kWeatherActions.Find(name, TWeatherAction::Unknown);
    // It takes the lock for its own part: the named value is stored outside it.
    if (which == TWeatherAction::TransformWeatherXML)
        return TransformWeatherXML(parameters, result);
    for (const auto& [action, run] : kActions) {
        if (which == action) {
            rt::TLockGuard guard(lock_);
            return (this->*run)(parameters, result);
        }
    }
    SendTraceMessage(0, L"Unknown action name: " + name);
    return E_FAIL;
}

// ---- the document ------------------------------------------------------------------------------

void TWeatherActions::EnsureDefinition(IPropertyList* parameters)
{
    const std::string xml = rt::WideToAnsi(PlainString(parameters, L"XML"));
    if (definition_ || xml.empty())
        return;
    weatherXml_ = xml;
    definition_ = LoadWeatherDefinition(xml, true, true);
    if (!definition_)
        definition_ = LoadWeatherDefinition(xml, false, true);
}

std::string TWeatherActions::Transform(const std::string& xml, const std::wstring& xslFileName)
{
    if (!toolbarlib::IsMSXMLAvailable(kFirstTransformingDocumentClass))
        return xml;
    ComPtr<IStream> xsl;
    if (LiveContentEngine() == nullptr ||
        FAILED(LiveContentEngine()->OpenFile(xslFileName.c_str(), xsl.GetAddressOf())) || !xsl)
        return xml;
    try {
        const toolbarlib::TTemporaryFile file("WeatherXSLTemp", ".xsl");
        toolbarlib::SeekIStream(xsl.Get(), 0, 0);
        toolbarlib::WriteFileChunks(file.Name(), [&](std::string& chunk) {
            chunk.resize(64 * 1024);
            const int32_t read =
                toolbarlib::ReadIStream(xsl.Get(), chunk.data(), int32_t(chunk.size()));
            chunk.resize(size_t(std::max(read, 0)));
            return read > 0;
        });
        // Both come from outside (the service, the repository): the definition settings, and the
        // loader refuses a document type, whose entities the transform would carry into its answer.
        const ComPtr<IXMLDOMDocument> source = NewDefinitionXmlDocument();
        const ComPtr<IXMLDOMDocument> sheet = NewDefinitionXmlDocument();
        if (!LoadXmlText(source.Get(), rt::AnsiToWide(xml)) ||
            !LoadXmlFile(sheet.Get(), rt::AnsiToWide(file.Name())))
            return {};
        rt::TBStr output;
        std::wstring refusal;
        const HRESULT transformed =
            TransformXmlDocument(source.Get(), sheet.Get(), output, &refusal);
        if (!refusal.empty())
            throw rt::EOleSysError(rt::WideToAnsi(refusal), transformed);
        rt::OleCheck(transformed, "transformNode");
        return output.ToString();
    } catch (const EGetTempFileError&) {
        SendTraceMessage(1, L"Failed to create a temp file for Weather XML.");
    } catch (...) {
        TraceException(0);
    }
    return {};
}

std::string TWeatherActions::CityText()
{
    std::wstring city;
    if (showCityName_)
        FindWeatherElementText(definition_.Get(), L"CITYNAME", city);
    return rt::WideToAnsi(city);
}

std::string TWeatherActions::TemperatureText()
{
    std::wstring temperature, unit;
    if (!FindWeatherElementText(definition_.Get(), L"TEMPMAX", temperature))
        return {};
    std::string text = rt::WideToAnsi(temperature);
    if (FindWeatherElementText(definition_.Get(), L"UNIT", unit))
        text += "\xB0" + rt::WideToAnsi(unit); // the degree sign of the system's code page
    return text;
}

// ---- the actions -------------------------------------------------------------------------------

HRESULT TWeatherActions::GetWeatherXML(IPropertyList* parameters, rt::Variant& result)
{
    definition_.Reset();
    HRESULT read = S_OK;
    const std::wstring url = PlainString(parameters, L"XML", &read);
    if (read != S_OK) {
        SendTraceMessage(1, read == toolbarlib::PROPERTY_E_WRONGTYPE
                                ? Text(L"Parameter XML must be a string for action GetWeatherXML")
                                : Text(L"Parameter XML is mandatory for action GetWeatherXML"));
        return E_FAIL;
    }
    xslFileName_ = TTypedReads(parameters).String(L"XSL", L"");
    if (!url.empty()) {
        // A fetch that fails or cannot start leaves no text behind: the answer must not be an
        // earlier document. The fetch runs to its end under the lock, so no document given as
        // text can arrive meanwhile: the answer is this fetch's own.
        weatherXml_.clear();
        xmlIsText_ = false;
        try {
            moniker_->Operation = umGet;
            moniker_->Asynchronous = false;
            moniker_->SetURL(rt::WideToAnsi(url));
            moniker_->Execute();
            rt::TStream& data = moniker_->Data();
            weatherXml_.resize(size_t(data.Size()));
            data.SetPosition(0);
            if (!weatherXml_.empty())
                data.ReadBuffer(weatherXml_.data(), int32_t(weatherXml_.size()));
        } catch (const EUrlMonikerError&) {
            // The service did not answer: no document.
        }
        if (!weatherXml_.empty()) {
            if (!xslFileName_.empty())
                weatherXml_ = Transform(weatherXml_, xslFileName_);
            definition_ = LoadWeatherDefinition(weatherXml_, true, false);
        }
    }
    if (definition_ || !weatherXml_.empty() || !unavailableText_.empty() ||
        !unavailablePicto_.empty()) {
        result = rt::Variant(rt::AnsiToWide(weatherXml_));
        return S_OK;
    }
    result = rt::Null();
    return E_FAIL;
}

HRESULT TWeatherActions::GetWeatherUrl(IPropertyList* parameters, rt::Variant& result)
{
    EnsureDefinition(parameters);
    std::wstring url;
    if (!FindWeatherElementText(definition_.Get(), L"URL", url))
        return S_FALSE;
    result = rt::Variant(url);
    return S_OK;
}

HRESULT TWeatherActions::GetWeatherText(IPropertyList* parameters, rt::Variant& result)
{
    EnsureDefinition(parameters);
    if (definition_) {
        result = rt::Variant(rt::AnsiToWide(CityText() + " " + TemperatureText()));
        return S_OK;
    }
    if (unavailableText_.empty())
        return S_FALSE;
    result = rt::Variant(rt::AnsiToWide(unavailableText_));
    return S_OK;
}

HRESULT TWeatherActions::TransformWeatherXML(IPropertyList* parameters, rt::Variant& result)
{
    std::string xml;
    bool isText = false;
    if (parameters != nullptr) {
        VARIANT raw;
        VariantInit(&raw);
        parameters->GetValue(rt::TBStr(std::wstring_view(L"XML")).Get(), &raw);
        const rt::Variant value = rt::Variant::Attach(raw);
        if (const ComPtr<IStream> stream = VariantStream(value)) {
            xml = StreamText(stream.Get());
        } else if (IsTextVarType(value.VType())) {
            xml = rt::WideToAnsi(value.AsWideString());
            isText = true;
        }
    }
    const TTypedReads typed(parameters);
    const std::wstring xsl = typed.String(L"XSL", L"");
    const std::wstring resultValueName = typed.String(L"ResultValueName", L"");
    std::string transformed;
    {
        rt::TLockGuard guard(lock_);
        weatherXml_.clear();
        xmlIsText_ = isText;
        if (xml.empty() || xsl.empty())
            return E_FAIL;
        transformed = Transform(xml, xsl);
        definition_ = LoadWeatherDefinition(transformed, !xmlIsText_, false);
        weatherXml_ = transformed;
    }
    result = rt::Variant(rt::AnsiToWide(transformed));
    // Outside the lock: storing the value runs the engine's listeners, which may ask the weather
    // actions again from another thread. An empty name is a name like any other here.
    SetValueText(resultValueName, rt::AnsiToWide(transformed), false, 0);
    return S_OK;
}

// ---- the picture -------------------------------------------------------------------------------

HRESULT TWeatherActions::GetWeatherImage(IPropertyList* parameters, rt::Variant& result)
{
    const TTypedReads typed(parameters);
    unavailableText_ = rt::WideToAnsi(typed.String(L"UnavailableText", L""));
    unavailablePicto_ = rt::WideToAnsi(typed.String(L"UnavailablePicto", L""));
    xmlGraphicFileName_ = rt::WideToAnsi(typed.String(L"XMLGraphicFileName", L""));
    showCityName_ = typed.Boolean(L"ShowCityName", true);
    const std::wstring format = typed.String(L"Format", L"BMP");
    EnsureDefinition(parameters);

    const std::unique_ptr<TXMLGraphic> picture = LoadTemplate();
    if (!picture || picture->Width() <= 0 || picture->Height() <= 0)
        return S_FALSE;
    TQPXBitmap bitmap;
    bitmap.Assign(picture.get());
    auto data = std::make_unique<rt::TMemoryStream>();
    if (rt::WideSameText(format, L"PNG")) {
        forms::TPNGObject png;
        png.Assign(&bitmap);
        png.SaveToStream(*data);
    } else {
        bitmap.SaveToStream(*data);
    }
    data->SetPosition(0);
    ComPtr<IStream> stream(new rt::TStreamAdapter(data.release(), rt::soOwned));
    result = rt::Variant(static_cast<IUnknown*>(stream.Get()));
    return S_OK;
}

std::unique_ptr<TXMLGraphic> TWeatherActions::LoadTemplate()
{
    ComPtr<IStream> file;
    if (xmlGraphicFileName_.empty() || LiveContentEngine() == nullptr ||
        FAILED(LiveContentEngine()->OpenFile(rt::AnsiToWide(xmlGraphicFileName_).c_str(),
                                             file.GetAddressOf())) ||
        !file)
        return nullptr;
    auto picture = std::make_unique<TXMLGraphic>();
    picture->OnExternalData = [this](TXMLGraphic&, TXMLGraphicExternalData& request) {
        AnswerExternalData(request);
    };
    LoadPicture(file.Get(), *picture);
    return picture;
}

void TWeatherActions::AnswerExternalData(TXMLGraphicExternalData& request)
{
    if (auto* image = dynamic_cast<TXMLGraphicImageExternalData*>(&request)) {
        if (!rt::SameText(image->Name, "WEATHER_IMAGE"))
            return;
        forms::TGraphic* picto = nullptr;
        if (definition_) {
            std::wstring code;
            if (FindWeatherElementText(definition_.Get(), L"PICTO", code))
                picto = LoadPicto(rt::WideToAnsi(code), true);
        } else if (!unavailablePicto_.empty()) {
            picto = LoadPicto(unavailablePicto_, false);
        }
        image->SetGraphic(picto, true);
    } else if (auto* text = dynamic_cast<TXMLGraphicTextExternalData*>(&request)) {
        if (rt::SameText(text->Name, "CITY_NAME"))
            text->Text = definition_ ? CityText() : unavailableText_;
        else if (rt::SameText(text->Name, "TEMP_VALUE"))
            text->Text = definition_ ? TemperatureText() : std::string();
    }
}

forms::TGraphic* TWeatherActions::LoadPicto(const std::string& code, bool fromService)
{
    if (fromService && !IsPlainFileName(code))
        return nullptr;
    ComPtr<IStream> file;
    const std::wstring name = rt::AnsiToWide("Resources\\Weather\\" + code + ".bmp");
    if (LiveContentEngine() == nullptr ||
        FAILED(LiveContentEngine()->OpenFile(name.c_str(), file.GetAddressOf())) || !file)
        return nullptr;
    auto picture = std::make_unique<TQPXBitmap>();
    LoadPicture(file.Get(), *picture);
    return picture.release();
}

} // namespace toolbarengine
