#include "config/storages/inistorage.h"

#include "config/storages/valuetext.h"
#include "runtime/text/sysutils.h"

#include <cmath>
#include <exception>

TCustomIniFileConfigStorage::TCustomIniFileConfigStorage(
    std::unique_ptr<rt::TCustomIniFile> iniFile, std::string sectionName)
    : iniFile_(std::move(iniFile)), sectionName_(std::move(sectionName))
{
    if (!iniFile_)
        throw rt::EInvalidPointer("An ini configuration storage needs an ini object");
}

void TCustomIniFileConfigStorage::Flush()
{
    iniFile_->UpdateFile();
}

bool TCustomIniFileConfigStorage::ReadRaw(const std::string& name, std::string& text)
{
    try {
        if (!iniFile_->ValueExists(sectionName_, name))
            return false;
        text = iniFile_->ReadString(sectionName_, name, {});
        return true;
    } catch (const rt::Exception&) {
        return false;
    }
}

bool TCustomIniFileConfigStorage::WriteRaw(const std::string& name, const std::string& text)
{
    try {
        iniFile_->WriteString(sectionName_, name, text);
        Flush();
        return true;
    } catch (const rt::Exception&) {
        return false;
    }
}

// --- reads ------------------------------------------------------------------------------------

bool TCustomIniFileConfigStorage::ReadBool(const std::string& name, bool& value)
{
    try {
        if (!iniFile_->ValueExists(sectionName_, name))
            return false;
        value = iniFile_->ReadBool(sectionName_, name, false);
        return true;
    } catch (const rt::Exception&) {
        return false;
    }
}

bool TCustomIniFileConfigStorage::ReadInteger(const std::string& name, int32_t& value)
{
    try {
        if (!iniFile_->ValueExists(sectionName_, name))
            return false;
        value = iniFile_->ReadInteger(sectionName_, name, 0);
        return true;
    } catch (const rt::Exception&) {
        return false;
    }
}

bool TCustomIniFileConfigStorage::ReadFloat(const std::string& name, double& value)
{
    std::string text;
    if (!ReadRaw(name, text))
        return false;
    value = rt::StrToFloatDef(text, 0);
    return true;
}

bool TCustomIniFileConfigStorage::ReadString(const std::string& name, std::string& value)
{
    return ReadRaw(name, value);
}

bool TCustomIniFileConfigStorage::ReadWideString(const std::string& name, std::wstring& value)
{
    std::string text;
    if (!ReadRaw(name, text))
        return false;
    try {
        value = Utf8TextToWide(text);
        return true;
    } catch (const rt::Exception&) {
        return false;
    }
}

bool TCustomIniFileConfigStorage::ReadBinary(const std::string& name, rt::TStream& stream)
{
    std::string text;
    if (!ReadRaw(name, text))
        return false;
    try {
        Base64ToStream(text, stream);
    } catch (const rt::Exception&) {
    }
    return true;
}

// --- writes -----------------------------------------------------------------------------------

bool TCustomIniFileConfigStorage::WriteBool(const std::string& name, bool value)
{
    return WriteRaw(name, value ? "1" : "0");
}

bool TCustomIniFileConfigStorage::WriteInteger(const std::string& name, int32_t value)
{
    return WriteRaw(name, rt::IntToStr(value));
}

bool TCustomIniFileConfigStorage::WriteFloat(const std::string& name, double value)
{
    // Not-a-number and infinities have no text in the pattern that reads back; reporting success
    // for them would lose the write silently.
    if (!std::isfinite(value))
        return false;
    std::string text;
    try {
        text = rt::FormatFloat(kFloatPattern, value);
    } catch (const rt::Exception&) {
        return false;
    }
    return WriteRaw(name, text);
}

bool TCustomIniFileConfigStorage::WriteString(const std::string& name, const std::string& value)
{
    return WriteRaw(name, "\"" + value + "\"");
}

bool TCustomIniFileConfigStorage::WriteWideString(const std::string& name,
                                                  const std::wstring& value)
{
    std::string text;
    try {
        text = WideToUtf8Text(value);
    } catch (const rt::Exception&) {
        return false;
    }
    return WriteRaw(name, "\"" + text + "\"");
}

bool TCustomIniFileConfigStorage::WriteBinary(const std::string& name, rt::TStream* stream)
{
    std::string text;
    try {
        text = StreamToBase64(stream);
    } catch (const rt::Exception&) {
        return false;
    }
    return WriteRaw(name, text);
}

void TCustomIniFileConfigStorage::DeleteValue(const std::string& name)
{
    // Flushed like a write: writing a default deletes the value, and that must reach the file.
    try {
        iniFile_->DeleteKey(sectionName_, name);
        Flush();
    } catch (const rt::Exception&) {
    }
}

// --- TMemIniFileConfigStorage -----------------------------------------------------------------

TMemIniFileConfigStorage::TMemIniFileConfigStorage(const std::string& fileName,
                                                   std::string sectionName)
    : TCustomIniFileConfigStorage(std::make_unique<rt::TMemIniFile>(fileName),
                                  std::move(sectionName))
{
}

std::unique_ptr<TMemIniFileConfigStorage>
TMemIniFileConfigStorage::CreateFromStrings(const rt::TStrings& lines, std::string sectionName)
{
    auto storage =
        std::make_unique<TMemIniFileConfigStorage>(std::string(), std::move(sectionName));
    static_cast<rt::TMemIniFile&>(storage->IniFile()).SetStrings(lines);
    return storage;
}

std::unique_ptr<TMemIniFileConfigStorage>
TMemIniFileConfigStorage::CreateFromStream(rt::TStream& stream, std::string sectionName)
{
    rt::TStringList lines;
    lines.LoadFromStream(stream);
    return CreateFromStrings(lines, std::move(sectionName));
}

void TMemIniFileConfigStorage::Flush()
{
    if (!GetFileName().empty())
        TCustomIniFileConfigStorage::Flush();
}
