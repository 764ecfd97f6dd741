// Ini files: the TCustomIniFile contract, TIniFile over the Windows profile functions and
// TMemIniFile, which holds the whole file in memory.
#pragma once

#include "runtime/lists/stringlist.h"

#include <string>

namespace rt {

RT_DECLARE_EXCEPTION(EIniFileException, Exception);

class TCustomIniFile : public TObject {
public:
    explicit TCustomIniFile(std::string fileName) : fileName_(std::move(fileName)) {}
    TCustomIniFile(const TCustomIniFile&) = delete;
    TCustomIniFile& operator=(const TCustomIniFile&) = delete;

    const std::string& FileName() const { return fileName_; }

    virtual std::string ReadString(const std::string& section, const std::string& ident,
                                   const std::string& defaultValue) = 0;
    virtual void WriteString(const std::string& section, const std::string& ident,
                             const std::string& value) = 0;
    // Decimal, or hexadecimal after "$" or "0x"; anything else gives the default.
    virtual int ReadInteger(const std::string& section, const std::string& ident, int defaultValue);
    virtual void WriteInteger(const std::string& section, const std::string& ident, int value);
    // An integer other than 0 is true; written as "1" or "0".
    virtual bool ReadBool(const std::string& section, const std::string& ident, bool defaultValue);
    virtual void WriteBool(const std::string& section, const std::string& ident, bool value);

    // The section's key names, the section names, or the section's lines; the list is cleared
    // first.
    virtual void ReadSection(const std::string& section, TStrings& strings) = 0;
    virtual void ReadSections(TStrings& strings) = 0;
    virtual void ReadSectionValues(const std::string& section, TStrings& strings) = 0;
    virtual void EraseSection(const std::string& section) = 0;
    virtual void DeleteKey(const std::string& section, const std::string& ident) = 0;
    virtual void UpdateFile() = 0;

    // A section exists when it holds at least one key.
    bool SectionExists(const std::string& section);
    virtual bool ValueExists(const std::string& section, const std::string& ident);

private:
    std::string fileName_;
};

// An ini file read and written through GetPrivateProfileStringA and WritePrivateProfileStringA,
// with their rules (values trimmed, one pair of surrounding quotes removed, a bare file name
// taken from the Windows folder). Failed writes raise EIniFileException "Unable to write to %s".
class TIniFile : public TCustomIniFile {
public:
    explicit TIniFile(std::string fileName) : TCustomIniFile(std::move(fileName)) {}
    // Flushes the system's cache of the file.
    ~TIniFile() override;

    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& defaultValue) override;
    void WriteString(const std::string& section, const std::string& ident,
                     const std::string& value) override;
    void ReadSection(const std::string& section, TStrings& strings) override;
    void ReadSections(TStrings& strings) override;
    // Lines "key=value" for every key of the section.
    void ReadSectionValues(const std::string& section, TStrings& strings) override;
    void EraseSection(const std::string& section) override;
    void DeleteKey(const std::string& section, const std::string& ident) override;
    void UpdateFile() override;
};

// An ini file held in memory. Loading trims every line, drops empty lines, lines starting with
// ";" and lines before the first section; "key = value" is kept as "key=value" with the value
// otherwise raw. A repeated section header starts another section of that name, which lookups
// by name never reach. Sections and keys are looked up ignoring case. Changes reach the file
// only through UpdateFile.
class TMemIniFile : public TCustomIniFile {
public:
    // Loads the file when it exists; an empty name gives an ini without a file.
    explicit TMemIniFile(std::string fileName);

    void Clear();
    // Appends the content as lines: per section its header, its lines and an empty line.
    void GetStrings(TStrings& list) const;
    // Replaces the content with the lines, by the loading rules above.
    void SetStrings(const TStrings& list);

    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& defaultValue) override;
    void WriteString(const std::string& section, const std::string& ident,
                     const std::string& value) override;
    void ReadSection(const std::string& section, TStrings& strings) override;
    void ReadSections(TStrings& strings) override;
    // The section's lines as held.
    void ReadSectionValues(const std::string& section, TStrings& strings) override;
    void EraseSection(const std::string& section) override;
    void DeleteKey(const std::string& section, const std::string& ident) override;
    // Writes the content to the file; does nothing for an ini without a file name.
    void UpdateFile() override;

private:
    TStringList* FindSection(const std::string& section) const;
    TStringList* AddSection(const std::string& section);

    // Section names, each with its lines (a TStringList) as the object.
    TStringList sections_{true};
};

}  // namespace rt
