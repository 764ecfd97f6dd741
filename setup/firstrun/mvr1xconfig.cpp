#include "setup/firstrun/mvr1xconfig.h"

#include "config/storages/overridestorage.h"
#include "config/storages/registrystorage.h"
#include "config/storages/threadsafestorage.h"
#include "runtime/text/sysutils.h"

#include <cstring>

RT_PUBLISH(TAppConfigUserConfigSection, TBaseConfigSection, MVR1X_USER_CONFIG_PROPS(RT_PROP_ENTRY))

namespace {

constexpr uint8_t kShortString = 6;
constexpr uint8_t kLongString = 12;
constexpr uint8_t kWideString = 18;
constexpr uint8_t kUtf8String = 20;

class TLegacyStringReader {
public:
    explicit TLegacyStringReader(const std::vector<uint8_t>& data) : data_(data) {}

    // False at the end of the data or at a string that cannot be read whole.
    bool Next(std::string& text)
    {
        uint8_t type = 0;
        if (!Take(&type, 1))
            return false;
        uint32_t length = 0;
        switch (type) {
        case kShortString: {
            uint8_t shortLength = 0;
            if (!Take(&shortLength, 1))
                return false;
            return Chars(shortLength, text);
        }
        case kLongString:
            return Take(&length, 4) && Chars(length, text);
        case kUtf8String: {
            std::string utf8;
            if (!Take(&length, 4) || !Chars(length, utf8))
                return false;
            text = rt::WideToAnsi(rt::UTF8Decode(utf8));
            return true;
        }
        case kWideString: {
            if (!Take(&length, 4) || length > Left() / 2)
                return false;
            std::wstring wide(length, L'\0');
            Take(wide.data(), length * 2);
            text = rt::WideToAnsi(wide);
            return true;
        }
        default:
            return false;
        }
    }

private:
    size_t Left() const { return data_.size() - position_; }
    bool Take(void* target, size_t count)
    {
        if (count > Left())
            return false;
        if (count > 0)
            std::memcpy(target, data_.data() + position_, count);
        position_ += count;
        return true;
    }
    bool Chars(uint32_t count, std::string& text)
    {
        if (count > Left())
            return false;
        text.assign(reinterpret_cast<const char*>(data_.data() + position_), count);
        position_ += count;
        return true;
    }

    const std::vector<uint8_t>& data_;
    size_t position_ = 0;
};

} // namespace

void ReadLegacyStringLists(const std::vector<uint8_t>& Data, rt::TStrings& Include,
                           rt::TStrings& Exclude)
{
    Include.Clear();
    Exclude.Clear();
    TLegacyStringReader reader(Data);
    std::string text;
    if (!reader.Next(text))
        return;
    Include.SetCommaText(text);
    if (reader.Next(text))
        Exclude.SetCommaText(text);
}

TMVR1XConfig::TMVR1XConfig(const std::string& LegacyKey)
{
    auto registry = std::make_unique<TRegistryConfigStorage>(HKEY_CURRENT_USER, LegacyKey, false);
    auto overridden = std::make_unique<TRessourceOverridenRegistryConfigStorage>(
        std::move(registry), TRessourceOverridenRegistryConfigStorage::kConfigOverrideResource);
    auto storage = std::make_unique<TThreadSafeConfigStorage>(overridden.get(), true);
    overridden.release(); // owned by storage now
    userConfig_ = std::make_unique<TAppConfigUserConfigSection>(std::move(storage));
}

void TMVR1XConfig::ReadStringLists(const std::string& ValueName, rt::TStrings& Include,
                                   rt::TStrings& Exclude) const
{
    rt::TMemoryStream stream;
    std::vector<uint8_t> data;
    if (userConfig_->ReadBinaryValue(ValueName, stream) && stream.Size() > 0) {
        data.resize(static_cast<size_t>(stream.Size()));
        std::memcpy(data.data(), stream.Memory(), data.size());
    }
    ReadLegacyStringLists(data, Include, Exclude);
}

void TMVR1XConfig::ReadLines(const std::string& ValueName, rt::TStrings& Lines) const
{
    Lines.Clear();
    // 1.x wrote the lines' text as the bytes of a binary value; a text value is read as well.
    rt::TMemoryStream stream;
    std::string text;
    if (userConfig_->ReadBinaryValue(ValueName, stream))
        text.assign(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
    else if (!userConfig_->Storage().ReadString(ValueName, text))
        return;
    Lines.SetText(text);
}
