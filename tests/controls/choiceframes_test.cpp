// The choice, delay and weather-location frames: which option is chosen, the delay's range,
// factor and layout, and the weather locations (the chosen country and city, no resource,
// invalid XML or a document type, a change of country); and the frames as the preference kinds
// publish them.
#include "toolbar/controls/options/choiceframes.h"

#include "tests/controls/frametestsupport.h"
#include "toolbar/controls/options/preferencescontrols.h"
#include "toolbar/controls/options/weatherlocations.h"

#include <random>

namespace choiceframes_test {

using namespace toolbarcontrols;

namespace {

class ChoiceFrames : public FrameTest {
protected:
    void Option(const wchar_t* caption, const wchar_t* value)
    {
        TFakeEngineLink* option = link_->AddChild(L"OPTION");
        if (caption != nullptr)
            option->params[L"Caption"] = rt::Variant(std::wstring(caption));
        if (value != nullptr)
            option->params[L"Value"] = rt::Variant(std::wstring(value));
    }
    static std::string Chosen(forms::TComboBox* combo)
    {
        const int index = combo->ItemIndex();
        return index >= 0 ? combo->Items().Get(index) : "<none>";
    }
    static std::string Text(const rt::Variant& value) { return rt::VarToStr(value); }
};

TEST_F(ChoiceFrames, ChoiceSortsByCaptionAndPicksTheValue)
{
    struct TCase {
        const wchar_t* value;
        const char* chosen;
        const char* published;
    } cases[] = {
        {L"B", "beta", "b"},      // any case
        {L"none", "Alpha", "a"},  // no match: the first in caption order
        {L"dup", "Delta", "dup"}, // two options with that value: the first sorted
    };
    for (const TCase& c : cases) {
        link_ = rt::MakeComObject<TFakeEngineLink>();
        link_->params[L"Caption"] = rt::Variant(std::wstring(L"Engine"));
        link_->params[L"Value"] = rt::Variant(std::wstring(c.value));
        Option(L"gamma", L"dup");
        Option(L"beta", L"b");
        Option(L"Delta", L"dup");
        Option(L"Alpha", L"a");
        Option(L"No value", nullptr);
        Option(nullptr, L"no caption");
        link_->AddChild(L"Checkbox")->params[L"Caption"] = rt::Variant(std::wstring(L"Other"));
        auto* frame = NewFrame<TComboBoxPreferencesControlFrm>();
        frame->Load(Link());
        EXPECT_EQ(Items(frame->ComboBox()->Items()),
                  (std::vector<std::string>{"Alpha", "beta", "Delta", "gamma"}));
        EXPECT_EQ(frame->CaptionLabel()->Caption(), "Engine");
        EXPECT_EQ(Chosen(frame->ComboBox()), c.chosen);
        rt::Variant value;
        frame->GetValue(value);
        EXPECT_EQ(Text(value), c.published);
        delete frame;
    }
    // No options: nothing chosen, an empty value.
    link_ = rt::MakeComObject<TFakeEngineLink>();
    auto* empty = NewFrame<TComboBoxPreferencesControlFrm>();
    empty->Load(Link());
    rt::Variant value;
    empty->GetValue(value);
    EXPECT_EQ(Text(value), "");
}

TEST_F(ChoiceFrames, DelayRangeFactorAndLayout)
{
    struct TCase {
        std::vector<std::pair<const wchar_t*, int>> params;
        int min;
        int max;
        int position;
        const char* published;
    } cases[] = {
        {{{L"ValueFactor", 60}, {L"Value", 3600}}, 0, 1000, 60, "3600"},
        {{{L"ValueFactor", 60}, {L"Value", 125}}, 0, 1000, 2, "120"},
        {{{L"MaxValue", 5000}, {L"MinValue", -5}, {L"Value", 7}}, 0, 1000, 7, "7"},
        {{{L"MinValue", 10}, {L"MaxValue", 20}, {L"Value", -1}, {L"DefaultValue", 15}},
         10,
         20,
         15,
         "15"},
        {{{L"ValueFactor", 1}, {L"DefaultValue", 40}}, 0, 1000, 40, "40"},
        {{{L"ValueFactor", 0}, {L"Value", 30}}, 0, 1000, 30, "30"},
    };
    for (const TCase& c : cases) {
        link_ = rt::MakeComObject<TFakeEngineLink>();
        link_->params[L"Caption"] = rt::Variant(std::wstring(L"Check every"));
        link_->params[L"DelayTypeCaption"] = rt::Variant(std::wstring(L"minutes"));
        for (const auto& [name, value] : c.params)
            link_->params[name] = rt::Variant(value);
        auto* frame = NewFrame<TDelayPreferencesControlFrm>();
        frame->Load(Link());
        SCOPED_TRACE(c.published);
        EXPECT_EQ(frame->DelayUpDown()->Min(), c.min);
        EXPECT_EQ(frame->DelayUpDown()->Max(), c.max);
        EXPECT_EQ(frame->DelayNumInp()->Min(), c.min);
        EXPECT_EQ(frame->DelayNumInp()->Max(), c.max);
        EXPECT_EQ(frame->DelayUpDown()->Position(), c.position);
        EXPECT_EQ(frame->DelayNumInp()->Text(), std::to_string(c.position));
        rt::Variant value;
        frame->GetValue(value);
        EXPECT_EQ(Text(value), c.published);
        // caption, 5, number and up-down, 5, unit; the frame ends with the unit.
        forms::TLabel* caption = frame->CaptionLabel();
        EXPECT_EQ(frame->DelayNumInp()->Left(), caption->Left() + caption->Width() + 5);
        EXPECT_EQ(frame->DelayUpDown()->Left(),
                  frame->DelayNumInp()->Left() + frame->DelayNumInp()->Width());
        EXPECT_EQ(frame->DelayTypeLabel()->Left(), frame->DelayNumInp()->Left() +
                                                       frame->DelayNumInp()->Width() +
                                                       frame->DelayUpDown()->Width() + 5);
        EXPECT_EQ(frame->Width(),
                  frame->DelayTypeLabel()->Left() + frame->DelayTypeLabel()->Width());
        delete frame;
    }
}

TEST_F(ChoiceFrames, DelayPublishesWhatTheUserSet)
{
    link_->params[L"ValueFactor"] = rt::Variant(60);
    link_->params[L"Value"] = rt::Variant(600);
    auto* frame = NewFrame<TDelayPreferencesControlFrm>();
    host_->Show();
    frame->Load(Link());
    frame->DelayNumInp()->SetText("25");
    rt::Variant value;
    frame->GetValue(value);
    EXPECT_EQ(Text(value), "1500");
    // Cleared and left: the loaded value again.
    frame->DelayNumInp()->SetText("");
    frame->DelayNumInp()->Perform(forms::CM_EXIT);
    frame->GetValue(value);
    EXPECT_EQ(Text(value), "600");
}

const char kLocations[] = R"(<?xml version="1.0"?>
<!-- places -->
<weatherLocations>
  <COUNTRY NAME="Norway">
    <CITY NAME="Oslo" ZIP="NOXX0029"/>
    <CITY NAME="Bergen" ZIP="SHARED"/>
  </COUNTRY>
  <Other NAME="Ignored"><CITY NAME="Nowhere" ZIP="SHARED"/></Other>
  <country name="Austria">
    <city name="Wien" zip="AUXX0025"/>
    <city name="Graz" zip="AUXX0007"/>
    <town name="Linz" zip="AUXX0010"/>
  </country>
  <COUNTRY NAME="Sweden">
    <CITY NAME="Uppsala" ZIP="shared"/>
    <CITY NAME="Lund" ZIP="SWXX0001"/>
    <CITY ZIP="SWXX0002"/>
  </COUNTRY>
</weatherLocations>)";

TEST_F(ChoiceFrames, WeatherPicksTheCountryAndCityOfTheStoredCode)
{
    struct TCase {
        const wchar_t* code; // nullptr: not set
        const char* country;
        const char* city;
        const char* published;
    } cases[] = {
        {L"auxx0007", "Austria", "Graz", "AUXX0007"},
        // In two countries: the later one in document order.
        {L"SHARED", "Sweden", "Uppsala", "shared"},
        {L"nowhere", "Austria", "Graz", "AUXX0007"},
        {nullptr, "Austria", "Graz", "AUXX0007"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.published);
        link_ = rt::MakeComObject<TFakeEngineLink>();
        link_->params[L"CountryCaption"] = rt::Variant(std::wstring(L"Country:"));
        link_->params[L"CityCaption"] = rt::Variant(std::wstring(L"City:"));
        link_->params[L"ValueName"] = rt::Variant(std::wstring(L"WeatherCity"));
        link_->streams[L"WeatherLocations"] = kLocations;
        if (c.code != nullptr)
            SetNamed(L"WeatherCity", rt::Variant(std::wstring(c.code)));
        auto* frame = NewFrame<TWeatherPreferencesControlFrm>();
        frame->Load(Link());
        EXPECT_EQ(Items(frame->CountryComboBox()->Items()),
                  (std::vector<std::string>{"Austria", "Norway", "Sweden"}));
        EXPECT_EQ(Chosen(frame->CountryComboBox()), c.country);
        EXPECT_EQ(Chosen(frame->CityComboBox()), c.city);
        EXPECT_EQ(frame->CountryCaptionLabel()->Caption(), "Country:");
        rt::Variant value;
        frame->GetValue(value);
        EXPECT_EQ(Text(value), c.published);
        link_->setValueCalls.clear();
        frame->Save(Link());
        EXPECT_EQ(SetValueCalls(), std::vector<std::string>{std::string("WeatherCity=") +
                                                            c.published + ":OleStr:1/0"});
        delete frame;
    }
}

TEST_F(ChoiceFrames, WeatherCountryChangeRefillsTheCities)
{
    link_->params[L"ValueName"] = rt::Variant(std::wstring(L"WeatherCity"));
    link_->streams[L"WeatherLocations"] = kLocations;
    SetNamed(L"WeatherCity", rt::Variant(std::wstring(L"SWXX0001")));
    auto* frame = NewFrame<TWeatherPreferencesControlFrm>();
    frame->Load(Link());
    EXPECT_EQ(Items(frame->CityComboBox()->Items()),
              (std::vector<std::string>{"", "Lund", "Uppsala"})); // a city without a name
    EXPECT_EQ(Chosen(frame->CityComboBox()), "Lund");
    frame->CountryComboBox()->SetItemIndex(1);
    frame->CountryComboBox()->OnChange(frame->CountryComboBox());
    EXPECT_EQ(Items(frame->CityComboBox()->Items()), (std::vector<std::string>{"Bergen", "Oslo"}));
    EXPECT_EQ(Chosen(frame->CityComboBox()), "Bergen");
    rt::Variant value;
    frame->GetValue(value);
    EXPECT_EQ(Text(value), "SHARED");
}

TEST_F(ChoiceFrames, WeatherWithoutLocationsOrWithBrokenOnes)
{
    link_->params[L"ValueName"] = rt::Variant(std::wstring(L"WeatherCity"));
    SetNamed(L"WeatherCity", rt::Variant(std::wstring(L"AUXX0007")));
    auto* frame = NewFrame<TWeatherPreferencesControlFrm>();
    frame->Load(Link());
    EXPECT_EQ(frame->CountryComboBox()->Items().GetCount(), 0);
    EXPECT_EQ(frame->CityComboBox()->Items().GetCount(), 0);
    frame->Save(Link());
    EXPECT_EQ(SetValueCalls(), std::vector<std::string>{"WeatherCity=:OleStr:1/0"});

    // A document that does not parse, and one with a document type (its entities expanded by a
    // parser that takes it): nothing listed, the reason traced.
    for (const auto& [document, trace] : {
             std::pair{"<WEATHERLOCATIONS><COUNTRY NAME=\"X\">\n<CITY></COUNTRY>",
                       "trace 1 Error at line "},
             std::pair{"<!DOCTYPE WEATHERLOCATIONS [<!ENTITY n \"Graz\">]><WEATHERLOCATIONS>"
                       "<COUNTRY NAME=\"Austria\"><CITY NAME=\"&n;\" ZIP=\"AUXX0007\"/>"
                       "</COUNTRY></WEATHERLOCATIONS>",
                       "trace 1 A document type declaration is not allowed."},
         }) {
        SCOPED_TRACE(document);
        const size_t before = Traces().size();
        link_->streams[L"WeatherLocations"] = document;
        frame->Load(Link());
        EXPECT_EQ(frame->CountryComboBox()->Items().GetCount(), 0);
        EXPECT_TRUE(
            PumpUntil([&] { return Traces().find(trace, before) != std::string::npos; }, 5000))
            << Traces();
    }
    // The temporary copy is gone.
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((std::string(temp) + "WeatherLocations*").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE);
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
}

// Mutated locations documents (fixed seed): each gives a list, possibly empty (a document that
// does not parse is traced), and nothing escapes.
TEST_F(ChoiceFrames, RandomLocationsDocumentsParseOrAreTraced)
{
    std::mt19937 random(127);
    const std::string base = kLocations;
    const char pieces[] = "<>/=\"' &;!-?xCITYZIPNAME\n\0\xff";
    for (int round = 0; round < 300; ++round) {
        std::string document = base;
        const int edits = 1 + static_cast<int>(random() % 6);
        for (int e = 0; e < edits && !document.empty(); ++e) {
            const size_t at = random() % document.size();
            switch (random() % 3) {
            case 0:
                document[at] = pieces[random() % (sizeof pieces - 1)];
                break;
            case 1:
                document.erase(at, 1 + random() % 8);
                break;
            default:
                document.insert(at, document.substr(random() % document.size(), random() % 40));
                break;
            }
        }
        std::unique_ptr<TWeatherLocations> locations;
        ASSERT_NO_THROW(locations = ParseWeatherLocations(document)) << round;
        ASSERT_NE(locations, nullptr);
        for (const auto& country : locations->Countries)
            ASSERT_NE(country, nullptr);
    }
}

// The kinds through the class table, as a page makes them: the value they publish is their
// frame's.
TEST_F(ChoiceFrames, TheKindsPublishTheirFramesValues)
{
    auto control = rt::MakeComObject<TFakeControlTree>(L"DelayOptions", L"Delay");
    control->Param(L"ValueFactor", rt::Variant(60)).Param(L"Value", rt::Variant(3600));
    const rt::ComPtr<IPreferencesControl> delay = GetPreferencesControlClass(L"delayoptions")(
        static_cast<toolbarengine::IKVOControl*>(control.Get()), host_->Handle());
    ASSERT_NE(dynamic_cast<TDelayPreferencesControlFrm*>(delay->GetControl()), nullptr);
    delay->RegisterActions();
    delay->Save();
    EXPECT_EQ(control->Log(), (std::vector<std::string>{"Delay: Register Refresh",
                                                        "Delay: SetControlValue 3600:OleStr",
                                                        "Delay: FireEvent OnSavePreferences"}));
    delay->UnregisterActions();
}

} // namespace

} // namespace choiceframes_test
