// Configuration storages over one section of an ini file object. Encodings: Booleans "1" / "0",
// integers decimal, floats in a fixed exponent pattern, strings and wide strings (UTF-8)
// between double quotes, binaries as Base64 without quotes. Reads give the raw text after "=",
// so a string written here reads back with its quotes. Every write and delete writes the ini
// object out (Flush). Reads and writes never raise.
#pragma once

#include "config/storages/configstorage.h"
#include "runtime/files/inifiles.h"

#include <memory>
#include <string>

class TCustomIniFileConfigStorage : public TBaseConfigStorageEx {
public:
    // The picture that floats are written with.
    static constexpr const char* kFloatPattern = "0000000000000000000E+00 ";

    // Owns the ini object.
    TCustomIniFileConfigStorage(std::unique_ptr<rt::TCustomIniFile> iniFile,
                                std::string sectionName);

    std::string GetFileName() const { return iniFile_->FileName(); }
    const std::string& SectionName() const { return sectionName_; }
    rt::TCustomIniFile& IniFile() const { return *iniFile_; }

    bool ReadBool(const std::string& name, bool& value) override;
    bool ReadFloat(const std::string& name, double& value) override;
    bool ReadInteger(const std::string& name, int32_t& value) override;
    bool ReadBinary(const std::string& name, rt::TStream& stream) override;
    bool ReadString(const std::string& name, std::string& value) override;
    bool WriteBool(const std::string& name, bool value) override;
    // A value the pattern cannot express (not a finite number) is left unwritten: false.
    bool WriteFloat(const std::string& name, double value) override;
    bool WriteInteger(const std::string& name, int32_t value) override;
    bool WriteBinary(const std::string& name, rt::TStream* stream) override;
    bool WriteString(const std::string& name, const std::string& value) override;
    void DeleteValue(const std::string& name) override;
    bool ReadWideString(const std::string& name, std::wstring& value) override;
    bool WriteWideString(const std::string& name, const std::wstring& value) override;

    // Writes the ini object to its file.
    virtual void Flush();

private:
    // Reads the raw text when the name exists in the section.
    bool ReadRaw(const std::string& name, std::string& text);
    // Stores the text and flushes; false when either raises.
    bool WriteRaw(const std::string& name, const std::string& text);

    std::unique_ptr<rt::TCustomIniFile> iniFile_;
    std::string sectionName_;
};

class TMemIniFileConfigStorage : public TCustomIniFileConfigStorage {
public:
    // A memory ini on the file (loaded when it exists).
    TMemIniFileConfigStorage(const std::string& fileName, std::string sectionName);
    // An ini without a file, filled from the lines.
    static std::unique_ptr<TMemIniFileConfigStorage> CreateFromStrings(const rt::TStrings& lines,
                                                                       std::string sectionName);
    // The stream's text lines (from its position) as CreateFromStrings.
    static std::unique_ptr<TMemIniFileConfigStorage> CreateFromStream(rt::TStream& stream,
                                                                      std::string sectionName);

    // Writes only when the ini object has a file name.
    void Flush() override;
};
