// The small options frames: a choice among fixed options (combo box), a delay (a whole number
// with an up-down and a unit), and a weather location (country, then city, from the locations
// document the definition supplies as its resource "WeatherLocations"). Each publishes its
// value as the control's value; the weather frame also stores the city's code under the named
// value its PARAM "ValueName" gives.
#pragma once

#include "forms/standardcontrols/listboxes.h"
#include "forms/standardcontrols/stdctrls.h"
#include "forms/standardcontrols/updown.h"
#include "toolbar/controls/options/numinp.h"
#include "toolbar/controls/options/preferenceframes.h"
#include "toolbar/controls/options/weatherlocations.h"

#include <memory>
#include <string>
#include <vector>

namespace toolbarcontrols {

class TComboBoxPreferencesControlFrm : public TBasePreferencesControlFrm {
    RT_PUBLISHED
public:
    TComboBoxPreferencesControlFrm(forms::TComponent* owner, HWND parentWindow);

    // The children of TYPE "Option" with both a Caption and a Value, sorted by caption; the
    // one whose value is the PARAM Value (any case) chosen, else the first.
    void Load(toolbarengine::IKVOControlInternal* link) override;
    // The chosen option's value; empty when none.
    void GetValue(rt::Variant& value) override;

    forms::TLabel* CaptionLabel() const { return captionLabel_; }
    forms::TComboBox* ComboBox() const { return comboBox_; }

private:
    forms::TLabel* captionLabel_;
    forms::TComboBox* comboBox_;
    // The value of each item, beside the items.
    std::vector<std::wstring> values_;
};

class TDelayPreferencesControlFrm : public TBasePreferencesControlFrm {
    RT_PUBLISHED
public:
    TDelayPreferencesControlFrm(forms::TComponent* owner, HWND parentWindow);

    void Load(toolbarengine::IKVOControlInternal* link) override;
    // The up-down's position times the factor, as decimal text.
    void GetValue(rt::Variant& value) override;

    int ValueFactor() const { return factor_; }
    forms::TLabel* CaptionLabel() const { return captionLabel_; }
    TNumInp* DelayNumInp() const { return numInp_; }
    forms::TUpDown* DelayUpDown() const { return upDown_; }
    forms::TLabel* DelayTypeLabel() const { return typeLabel_; }

private:
    forms::TLabel* captionLabel_;
    TNumInp* numInp_;
    forms::TUpDown* upDown_;
    forms::TLabel* typeLabel_;
    int factor_ = 1;
};

class TWeatherPreferencesControlFrm : public TBasePreferencesControlFrm {
    RT_PUBLISHED
public:
    TWeatherPreferencesControlFrm(forms::TComponent* owner, HWND parentWindow);

    void Load(toolbarengine::IKVOControlInternal* link) override;
    // The chosen city's code under the named value, persisted and not broadcast.
    void Save(toolbarengine::IKVOControlInternal* link) override;
    // The chosen city's code; empty when none.
    void GetValue(rt::Variant& value) override;

    // The chosen country's cities, sorted, the one with the current code chosen (of several,
    // the last in document order), else the first.
    void FillCities();

    const TWeatherLocations* Locations() const { return locations_.get(); }
    const std::wstring& CurrentCode() const { return currentCode_; }
    forms::TLabel* CountryCaptionLabel() const { return countryCaptionLabel_; }
    forms::TComboBox* CountryComboBox() const { return countryComboBox_; }
    forms::TLabel* CityCaptionLabel() const { return cityCaptionLabel_; }
    forms::TComboBox* CityComboBox() const { return cityComboBox_; }

private:
    void ReadLocations(toolbarengine::IKVOControlInternal* link);
    std::wstring ChosenCode() const;

    forms::TLabel* countryCaptionLabel_;
    forms::TComboBox* countryComboBox_;
    forms::TLabel* cityCaptionLabel_;
    forms::TComboBox* cityComboBox_;
    std::unique_ptr<TWeatherLocations> locations_;
    // The countries and cities as the combo boxes list them.
    std::vector<const TWeatherCountry*> shownCountries_;
    std::vector<const TWeatherCity*> shownCities_;
    std::wstring valueName_;
    std::wstring currentCode_;
};

} // namespace toolbarcontrols
