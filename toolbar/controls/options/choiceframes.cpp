#include "toolbar/controls/options/choiceframes.h"

#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"
#include "toolbar/controls/options/framesupport.h"
#include "toolbar/lib/branding/tracesink.h"
#include "ui/bitmaps/drawingtools.h"

#include <algorithm>

using namespace forms;

namespace toolbarcontrols {

namespace {

TComboBox* NewDropDownList(TWinControl* parent, int top)
{
    auto* combo = new TComboBox(parent);
    combo->SetParent(parent);
    combo->SetStyle(csDropDownList);
    combo->SetBounds(ScaleToScreenDpi(60), top, ScaleToScreenDpi(151), 21);
    combo->SetTabStop(true);
    return combo;
}

// Chooses the item found, else the first one (when there is one).
template <class T, class It>
void ChooseOrFirst(TComboBox* combo, const std::vector<T>& items, It found)
{
    if (found != items.end())
        combo->SetItemIndex(static_cast<int>(found - items.begin()));
    else if (!items.empty())
        combo->SetItemIndex(0);
}

bool SameCode(const std::wstring& a, const std::wstring& b)
{
    return lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

std::string ReadWholeStream(IStream* stream)
{
    std::string text;
    rt::TOleStream source(stream);
    source.SetPosition(0);
    char buffer[4096];
    for (int32_t read; (read = source.Read(buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(read));
    return text;
}

} // namespace

// --- choice ----------------------------------------------------------------------------------

RT_PUBLISH(TComboBoxPreferencesControlFrm, TBasePreferencesControlFrm)

TComboBoxPreferencesControlFrm::TComboBoxPreferencesControlFrm(TComponent* owner, HWND parentWindow)
    : TBasePreferencesControlFrm(owner, parentWindow)
{
    SetBounds(0, 0, ScaleToScreenDpi(211), ScaleToScreenDpi(21));
    captionLabel_ = NewLabel(this, 0, 3);
    comboBox_ = NewDropDownList(this, 0);
}

void TComboBoxPreferencesControlFrm::Load(toolbarengine::IKVOControlInternal* link)
{
    comboBox_->Items().Clear();
    values_.clear();
    std::vector<std::string> captions;
    std::vector<std::wstring> values;
    int count = 0;
    link->GetChildCount(count);
    for (int i = 0; i < count; ++i) {
        rt::ComPtr<toolbarengine::IKVOControl> child;
        std::wstring type;
        std::wstring caption;
        std::wstring value;
        if (link->GetChild(i, child) != S_OK || !child || child->GetControlType(type) != S_OK ||
            lstrcmpiW(type.c_str(), L"Option") != 0 ||
            child->GetParamString(L"Caption", caption) != S_OK ||
            child->GetParamString(L"Value", value) != S_OK)
            continue;
        captions.push_back(rt::WideToAnsi(caption));
        values.push_back(value);
    }
    for (const size_t index : SortedOrder(captions)) {
        comboBox_->Items().Add(captions[index]);
        values_.push_back(values[index]);
    }
    captionLabel_->SetCaption(rt::WideToAnsi(link->GetParamStringDef(L"Caption", L"")));
    const std::wstring chosen = link->GetParamStringDef(L"Value", L"");
    const auto found = std::find_if(values_.begin(), values_.end(), [&](const std::wstring& value) {
        return SameCode(value, chosen);
    });
    ChooseOrFirst(comboBox_, values_, found);
}

void TComboBoxPreferencesControlFrm::GetValue(rt::Variant& value)
{
    const int index = comboBox_->ItemIndex();
    value = rt::Variant(index >= 0 && index < static_cast<int>(values_.size())
                            ? values_[static_cast<size_t>(index)]
                            : std::wstring());
}

// --- delay -----------------------------------------------------------------------------------

RT_PUBLISH(TDelayPreferencesControlFrm, TBasePreferencesControlFrm)

TDelayPreferencesControlFrm::TDelayPreferencesControlFrm(TComponent* owner, HWND parentWindow)
    : TBasePreferencesControlFrm(owner, parentWindow)
{
    SetBounds(0, 0, 224, 21);
    captionLabel_ = NewLabel(this, 0, 3);
    numInp_ = new TNumInp(this);
    numInp_->SetParent(this);
    numInp_->SetBounds(0, 0, 28, 21);
    numInp_->SetTabStop(true);
    captionLabel_->SetFocusControl(numInp_);
    upDown_ = new TUpDown(this);
    upDown_->SetParent(this);
    upDown_->SetBounds(28, 0, 16, 21);
    upDown_->SetMin(0);
    upDown_->SetMax(1000);
    upDown_->SetWrap(false);
    upDown_->SetAssociate(numInp_);
    typeLabel_ = NewLabel(this, 49, 3);
}

void TDelayPreferencesControlFrm::Load(toolbarengine::IKVOControlInternal* link)
{
    factor_ = link->GetParamIntegerDef(L"ValueFactor", 1);
    if (factor_ < 2)
        factor_ = 1;
    const int maximum = std::min(link->GetParamIntegerDef(L"MaxValue", 1000), 1000);
    const int minimum = std::max(link->GetParamIntegerDef(L"MinValue", 0), 0);
    upDown_->SetMin(minimum);
    upDown_->SetMax(maximum);
    numInp_->SetMax(maximum);
    numInp_->SetMin(minimum);
    const int value = link->GetParamIntegerDef(L"Value", -1);
    const int position =
        (value >= 0 ? value : link->GetParamIntegerDef(L"DefaultValue", 0)) / factor_;
    upDown_->SetIncrement(link->GetParamIntegerDef(L"Increment", 1));
    // The number's last value is the one loaded: clearing the text brings it back.
    numInp_->SetValue(position);
    upDown_->SetPosition(position);

    captionLabel_->SetCaption(rt::WideToAnsi(link->GetParamStringDef(L"Caption", L"")));
    typeLabel_->SetCaption(rt::WideToAnsi(link->GetParamStringDef(L"DelayTypeCaption", L"")));
    numInp_->SetLeft(captionLabel_->Left() + captionLabel_->Width() + 5);
    upDown_->SetLeft(numInp_->Left() + numInp_->Width());
    typeLabel_->SetLeft(numInp_->Left() + numInp_->Width() + upDown_->Width() + 5);
    SetWidth(typeLabel_->Left() + typeLabel_->Width());
}

void TDelayPreferencesControlFrm::GetValue(rt::Variant& value)
{
    value = rt::Variant(rt::AnsiToWide(rt::IntToStr(upDown_->Position() * factor_)));
}

// --- weather location ------------------------------------------------------------------------

RT_PUBLISH(TWeatherPreferencesControlFrm, TBasePreferencesControlFrm)

TWeatherPreferencesControlFrm::TWeatherPreferencesControlFrm(TComponent* owner, HWND parentWindow)
    : TBasePreferencesControlFrm(owner, parentWindow)
{
    SetBounds(0, 0, ScaleToScreenDpi(211), ScaleToScreenDpi(51));
    countryCaptionLabel_ = NewLabel(this, 0, 3);
    countryComboBox_ = NewDropDownList(this, 0);
    countryComboBox_->OnChange = [this](rt::TPersistent*) { FillCities(); };
    cityCaptionLabel_ = NewLabel(this, 0, 33);
    cityComboBox_ = NewDropDownList(this, 30);
}

void TWeatherPreferencesControlFrm::ReadLocations(toolbarengine::IKVOControlInternal* link)
{
    locations_.reset();
    rt::ComPtr<IUnknown> resource;
    rt::ComPtr<IStream> stream;
    if (link->GetStream(L"WeatherLocations", resource) != S_OK ||
        !rt::Supports(resource.Get(), stream))
        return;
    try {
        locations_ = ParseWeatherLocations(ReadWholeStream(stream.Get()));
    } catch (const rt::Exception& error) {
        toolbarlib::SendTraceMessage(1, error.Message());
    }
}

void TWeatherPreferencesControlFrm::Load(toolbarengine::IKVOControlInternal* link)
{
    countryCaptionLabel_->SetCaption(
        rt::WideToAnsi(link->GetParamStringDef(L"CountryCaption", L"")));
    cityCaptionLabel_->SetCaption(rt::WideToAnsi(link->GetParamStringDef(L"CityCaption", L"")));
    valueName_ = link->GetParamStringDef(L"ValueName", L"");
    currentCode_.clear();
    rt::Variant current;
    if (!valueName_.empty() && link->GetValue(valueName_, current) == S_OK &&
        !rt::VarIsEmpty(current) && !rt::VarIsNull(current)) {
        try {
            currentCode_ = rt::VarToWideStr(current);
        } catch (const rt::Exception&) { // not a value with a text: no current city
        }
    }

    countryComboBox_->Items().Clear();
    shownCountries_.clear();
    cityComboBox_->Items().Clear();
    shownCities_.clear();
    ReadLocations(link);
    if (locations_) {
        std::vector<std::string> names;
        const TWeatherCountry* chosen = nullptr;
        for (const auto& country : locations_->Countries) {
            names.push_back(rt::WideToAnsi(country->Name));
            for (const auto& city : country->Cities)
                if (SameCode(city->Code, currentCode_))
                    chosen = country.get();
        }
        for (const size_t index : SortedOrder(names)) {
            countryComboBox_->Items().Add(names[index]);
            shownCountries_.push_back(locations_->Countries[index].get());
        }
        const auto found = std::find(shownCountries_.begin(), shownCountries_.end(), chosen);
        ChooseOrFirst(countryComboBox_, shownCountries_, found);
    }
    FillCities();
}

void TWeatherPreferencesControlFrm::FillCities()
{
    const int countryIndex = countryComboBox_->ItemIndex();
    if (countryIndex < 0 || countryIndex >= static_cast<int>(shownCountries_.size()))
        return;
    cityComboBox_->Items().Clear();
    shownCities_.clear();
    const TWeatherCountry& country = *shownCountries_[static_cast<size_t>(countryIndex)];
    std::vector<std::string> names;
    const TWeatherCity* chosen = nullptr;
    for (const auto& city : country.Cities) {
        names.push_back(rt::WideToAnsi(city->Name));
        if (SameCode(city->Code, currentCode_))
            chosen = city.get();
    }
    for (const size_t index : SortedOrder(names)) {
        cityComboBox_->Items().Add(names[index]);
        shownCities_.push_back(country.Cities[index].get());
    }
    const auto found = std::find(shownCities_.begin(), shownCities_.end(), chosen);
    ChooseOrFirst(cityComboBox_, shownCities_, found);
}

std::wstring TWeatherPreferencesControlFrm::ChosenCode() const
{
    const int index = cityComboBox_->ItemIndex();
    return index >= 0 && index < static_cast<int>(shownCities_.size())
               ? shownCities_[static_cast<size_t>(index)]->Code
               : std::wstring();
}

void TWeatherPreferencesControlFrm::Save(toolbarengine::IKVOControlInternal* link)
{
    // Without a name there is nothing to store the code under (a nameless value would be the
    // registry key's default value).
    if (!valueName_.empty())
        link->SetValue(valueName_, rt::Variant(ChosenCode()), true, 0);
}

void TWeatherPreferencesControlFrm::GetValue(rt::Variant& value)
{
    value = rt::Variant(ChosenCode());
}

} // namespace toolbarcontrols
