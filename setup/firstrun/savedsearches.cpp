#include "setup/firstrun/savedsearches.h"

#include "config/appconfig.h"
#include "config/brandingmanager.h"
#include "forms/standardcontrols/dialogs.h"
#include "foundation/streams/qpxinifile.h"
#include "installer/run/installerenvironment.h"
#include "runtime/text/sysutils.h"

#include <array>
#include <mutex>
#include <set>
#include <unordered_set>

namespace setup {

namespace {

constexpr const char* kSavedSearchesValue = "SavedSearches";
constexpr const char* kRestoreQuestion =
    "Are you sure you want to restore the default saved searches?\r\nNote: this will not delete "
    "your current saved searches.";

std::string Escape(const std::string& text)
{
    return TEscapeString::ConvertString(&CreateEscaper<TEscapeStringSavedSearchSafe>, text);
}

std::string Unescape(const std::string& text)
{
    return TEscapeString::ConvertString(&CreateEscaper<TUnEscapeStringSavedSearchSafe>, text);
}

TAppUserConfigSection& UserConfig()
{
    return InstallerAppConfig().UserConfig();
}

std::mutex managerLock;
std::unique_ptr<TSavedSearchManager> manager;

} // namespace

// ---- escaping ---------------------------------------------------------------------------------

void TEscapeStringSavedSearchSafe::EscapeChar(const uint8_t* input, int32_t, int32_t&,
                                              int32_t& outputLength, const uint8_t*& output)
{
    const uint8_t c = input[0];
    if (c != '%' && c != ';')
        return;
    // The application writes the code with "%x": lower-case hexadecimal.
    uint8_t* buffer = ReserveBuffer(3);
    buffer[0] = '%';
    buffer[1] = static_cast<uint8_t>(c == '%' ? '2' : '3');
    buffer[2] = static_cast<uint8_t>(c == '%' ? '5' : 'b');
    outputLength = 3;
    output = buffer;
}

void TUnEscapeStringSavedSearchSafe::EscapeChar(const uint8_t* input, int32_t remaining,
                                                int32_t& consumed, int32_t& outputLength,
                                                const uint8_t*& output)
{
    if (input[0] != '%' || remaining < 3)
        return;
    uint8_t decoded = 0;
    if (input[1] == '2' && input[2] == '5')
        decoded = '%';
    else if (input[1] == '3' && (input[2] == 'b' || input[2] == 'B'))
        decoded = ';';
    else
        return;
    uint8_t* buffer = ReserveBuffer(1);
    buffer[0] = decoded;
    consumed = 3;
    outputLength = 1;
    output = buffer;
}

// ---- TSavedSearch -----------------------------------------------------------------------------

TSavedSearch TSavedSearch::Create(const std::string& Name, const std::string& Category,
                                  const std::string& Values)
{
    TSavedSearch search;
    search.name_ = Escape(Name);
    search.category_ = Escape(Category);
    search.values_ = Escape(Values);
    return search;
}

TSavedSearch TSavedSearch::CreateFromLine(const std::string& Line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (fields.size() < 3) {
        const size_t separator = Line.find(';', start);
        fields.push_back(Line.substr(start, separator - start));
        if (separator == std::string::npos)
            break;
        start = separator + 1;
    }
    TSavedSearch search;
    // A line written by hand or by another program may lack fields: it reads with empty ones and
    // goes back as it was, rather than failing the whole list.
    if (fields.size() < 3) {
        search.short_ = true;
        search.shortLine_ = Line;
        fields.resize(3);
    }
    search.name_ = fields[0];
    search.category_ = fields[1];
    search.values_ = fields[2];
    return search;
}

std::string TSavedSearch::GetName() const
{
    return Unescape(name_);
}

std::string TSavedSearch::GetCategory() const
{
    return Unescape(category_);
}

std::string TSavedSearch::GetValues() const
{
    return Unescape(values_);
}

std::string TSavedSearch::GetLine() const
{
    return short_ ? shortLine_ : name_ + ";" + category_ + ";" + values_;
}

// ---- TSavedSearches ---------------------------------------------------------------------------

void TSavedSearches::Add(const std::string& Name, const std::string& Category,
                         const std::string& Values)
{
    items_.push_back(TSavedSearch::Create(Name, Category, Values));
}

void TSavedSearches::LoadFromStream(rt::TStream& Stream)
{
    rt::TStringList lines;
    lines.LoadFromStream(Stream);
    for (int i = 0; i < lines.Count(); ++i)
        items_.push_back(TSavedSearch::CreateFromLine(lines.Strings(i)));
}

void TSavedSearches::SaveToStream(rt::TStream& Stream) const
{
    rt::TStringList lines;
    for (const TSavedSearch& search : items_)
        lines.Add(search.GetLine());
    lines.SaveToStream(Stream);
}

// ---- TSavedSearchManager ----------------------------------------------------------------------

void TSavedSearchManager::Load()
{
    searches_.Clear();
    rt::TMemoryStream stored;
    if (!UserConfig().ReadBinaryValue(kSavedSearchesValue, stored))
        return;
    stored.SetPosition(0);
    searches_.LoadFromStream(stored);
}

void TSavedSearchManager::Save()
{
    rt::TMemoryStream stored;
    searches_.SaveToStream(stored);
    stored.SetPosition(0);
    UserConfig().WriteBinaryValue(kSavedSearchesValue, &stored);
}

void TSavedSearchManager::ImportDefaults(const rt::TStrings& Lines, bool Force)
{
    rt::TStringList registered;
    registered.SetCommaText(UserConfig().RegisteredSavedSearches());
    std::unordered_set<std::string> registeredUpper;
    for (int r = 0; r < registered.Count(); ++r)
        registeredUpper.insert(rt::AnsiUpperCase(registered.Strings(r)));

    // The unescaped fields of every saved search, ordered by the locale's case-insensitive
    // comparison, so that each default is looked up rather than compared with every search.
    using TFields = std::array<std::string, 3>;
    const auto fieldsLess = [](const TFields& a, const TFields& b) {
        for (size_t f = 0; f < a.size(); ++f)
            if (const int order = rt::AnsiCompareText(a[f], b[f]); order != 0)
                return order < 0;
        return false;
    };
    std::set<TFields, decltype(fieldsLess)> existing(fieldsLess);
    for (int32_t i = 0; i < searches_.Count(); ++i) {
        const TSavedSearch& search = searches_.Items(i);
        existing.insert({search.GetValues(), search.GetCategory(), search.GetName()});
    }

    rt::TMemoryStream text;
    Lines.SaveToStream(text);
    text.SetPosition(0);
    TQPXIniFile defaults(text);
    rt::TStringList sections;
    defaults.ReadSections(sections);
    const TQPXRawSectionReader reader(defaults);
    rt::TStringList raw;
    for (int s = 0; s < sections.Count(); ++s) {
        const std::string section = sections.Strings(s);
        reader.Read(section, raw);
        const std::string category = raw.Values("Category");
        const std::string name = raw.Values("Name");
        const std::string values = raw.Values("Values");

        const bool registeredBefore = registeredUpper.count(rt::AnsiUpperCase(section)) != 0;
        if ((!Force && registeredBefore) || existing.count({values, category, name}) != 0)
            continue;
        searches_.Add(name, category, values);
        const TSavedSearch& added = searches_.Items(searches_.Count() - 1);
        existing.insert({added.GetValues(), added.GetCategory(), added.GetName()});
        registered.Add(section);
        registeredUpper.insert(rt::AnsiUpperCase(section));
    }
    UserConfig().SetRegisteredSavedSearches(registered.CommaText());
    Save();
}

TSavedSearchManager& GetSavedSearchManager()
{
    std::lock_guard<std::mutex> guard(managerLock);
    if (!manager) {
        auto created = std::make_unique<TSavedSearchManager>();
        created->Load();
        manager = std::move(created);
    }
    return *manager;
}

void FinishSavedSearchManager(bool SaveFirst)
{
    std::unique_ptr<TSavedSearchManager> finished;
    {
        std::lock_guard<std::mutex> guard(managerLock);
        finished = std::move(manager);
    }
    if (finished && SaveFirst)
        finished->Save();
}

bool RegisterDefaultSavedSearches(bool NoConfirmation, bool Force)
{
    if (!NoConfirmation &&
        forms::MessageDlg(kRestoreQuestion, forms::mtConfirmation, forms::mbYesNo) != forms::mrYes)
        return false;
    rt::TMemoryStream file;
    if (!InstallerBranding().ReadBrandingFileToStream("Data", "DefaultSavedSearches.ini", file))
        return false;
    file.SetPosition(0);
    rt::TStringList lines;
    lines.LoadFromStream(file);
    GetSavedSearchManager().ImportDefaults(lines, Force);
    return true;
}

} // namespace setup
