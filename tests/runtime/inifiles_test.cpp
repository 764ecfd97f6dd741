#include "runtime/files/inifiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace inifiles_test {

using namespace rt;

namespace {

using Lines = std::vector<std::string>;

Lines Items(const TStrings& list)
{
    Lines result;
    for (int i = 0; i < list.Count(); ++i)
        result.push_back(list.Strings(i));
    return result;
}

// A fresh folder below the temporary folder, removed with what it holds.
class TempFolder {
public:
    TempFolder()
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        path_ = std::string(temp) + "inifiles_test_" + std::to_string(GetCurrentProcessId()) + "_" +
                std::to_string(GetTickCount64()) + "\\";
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    ~TempFolder()
    {
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA((path_ + "*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do
                DeleteFileA((path_ + data.cFileName).c_str());
            while (FindNextFileA(find, &data));
            FindClose(find);
        }
        RemoveDirectoryA(path_.c_str());
    }
    std::string operator/(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

void WriteFileText(const std::string& fileName, const std::string& text)
{
    TMemoryStream stream;
    stream.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
    stream.SaveToFile(fileName);
}

std::string ReadFileText(const std::string& fileName)
{
    TMemoryStream stream;
    stream.LoadFromFile(fileName);
    return std::string(static_cast<const char*>(stream.Memory()), stream.Size());
}

void LoadText(TMemIniFile& ini, const std::string& text)
{
    TStringList lines;
    lines.SetText(text);
    ini.SetStrings(lines);
}

const char* const SampleIni = "ignored=before any section\r\n"
                              "; comment\r\n"
                              "  [ Main ]  \r\n"
                              "  Key  =  \"quoted value\"  \r\n"
                              "\r\n"
                              "   ;indented comment\r\n"
                              "bare line\r\n"
                              "Empty=\r\n"
                              "[Other]\r\n"
                              "a = 1 = 2\r\n"
                              "[MAIN]\r\n"
                              "Key=second\r\n"
                              "Extra=x\r\n";

}  // namespace

// --- TMemIniFile ------------------------------------------------------------------------------

TEST(MemIniFile, LoadingRules)
{
    TMemIniFile ini("");
    LoadText(ini, SampleIni);

    TStringList out;
    ini.GetStrings(out);
    EXPECT_EQ(Items(out), (Lines{"[Main]", "Key=\"quoted value\"", "bare line", "Empty=", "",
                                 "[Other]", "a=1 = 2", "", "[MAIN]", "Key=second", "Extra=x", ""}));

    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"main", "KEY", "\"quoted value\""},  // raw: quotes kept, found ignoring case
        {"Main", "Empty", ""},
        {"Other", "a", "1 = 2"},
        {"Main", "Extra", "(default)"},  // the repeated section is not reached by name
        {"Main", "ignored", "(default)"},
        {"Missing", "Key", "(default)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "(default)"), c.value)
            << c.section << "/" << c.key;

    ini.ReadSections(out);
    EXPECT_EQ(Items(out), (Lines{"Main", "Other", "MAIN"}));
    ini.ReadSection("MAIN", out);
    EXPECT_EQ(Items(out), (Lines{"Key", "", "Empty"}));
    ini.ReadSectionValues("main", out);
    EXPECT_EQ(Items(out), (Lines{"Key=\"quoted value\"", "bare line", "Empty="}));
    EXPECT_TRUE(ini.ValueExists("main", "empty"));
    EXPECT_FALSE(ini.ValueExists("main", "Extra"));
    EXPECT_TRUE(ini.SectionExists("OTHER"));
    EXPECT_FALSE(ini.SectionExists("Missing"));
}

TEST(MemIniFile, TypedReads)
{
    TMemIniFile ini("");
    LoadText(ini, "[S]\r\nhex=$1F\r\ncx=0x1F\r\nupper=0X1f\r\ndec=12\r\nneg=-5\r\nall=$FFFFFFFF\r\n"
                  "big=2147483648\r\nmin=-2147483648\r\nfloat=1.5\r\nword=abc\r\nempty=\r\n"
                  "one=1\r\nzero=0\r\ntwo=2\r\nyes=true\r\ntrail=12x\r\n");
    struct Case {
        const char* key;
        int integer;   // default 7
        bool boolean;  // default true
    } cases[] = {
        {"hex", 31, true},    {"cx", 31, true},
        {"upper", 31, true},  {"dec", 12, true},
        {"neg", -5, true},    {"all", -1, true},
        {"big", 7, true},     {"min", -2147483647 - 1, true},
        {"float", 7, true},   {"word", 7, true},
        {"empty", 7, true},   {"one", 1, true},
        {"zero", 0, false},   {"two", 2, true},
        {"yes", 7, true},     {"trail", 7, true},
        {"missing", 7, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ini.ReadInteger("s", c.key, 7), c.integer) << c.key;
        EXPECT_EQ(ini.ReadBool("s", c.key, true), c.boolean) << c.key;
    }
    EXPECT_FALSE(ini.ReadBool("s", "word", false));
}

TEST(MemIniFile, WritingAndFile)
{
    TempFolder folder;
    std::string file = folder / "settings.ini";
    WriteFileText(file, "[Main]\r\nKey=1\r\nOld=x\r\n[Gone]\r\nA=1\r\n");

    TMemIniFile ini(file);
    EXPECT_EQ(ini.ReadString("Main", "Key", ""), "1");
    ini.WriteString("MAIN", "key", "2");  // replaces the line, with the key as written
    ini.WriteInteger("Main", "Count", -3);
    ini.WriteBool("New", "Flag", true);
    ini.WriteBool("New", "Off", false);
    ini.DeleteKey("Main", "OLD");
    ini.DeleteKey("Main", "Absent");
    ini.EraseSection("gone");
    ini.EraseSection("Absent");
    EXPECT_EQ(ReadFileText(file), "[Main]\r\nKey=1\r\nOld=x\r\n[Gone]\r\nA=1\r\n");  // not yet

    ini.UpdateFile();
    EXPECT_EQ(ReadFileText(file),
              "[Main]\r\nkey=2\r\nCount=-3\r\n\r\n[New]\r\nFlag=1\r\nOff=0\r\n\r\n");

    TMemIniFile missing(folder / "missing.ini");
    TStringList sections;
    missing.ReadSections(sections);
    EXPECT_EQ(sections.Count(), 0);

    // Without a file name there is nothing to write to.
    TMemIniFile memory("");
    memory.WriteString("a", "b", "c");
    EXPECT_NO_THROW(memory.UpdateFile());
    EXPECT_EQ(memory.ReadString("A", "B", ""), "c");
}

// --- TIniFile ---------------------------------------------------------------------------------

TEST(IniFile, ThroughTheProfileFunctions)
{
    TempFolder folder;
    std::string file = folder / "profile.ini";
    WriteFileText(file, "[Main]\r\nQuoted=\"with quotes\"\r\n Spaced =  x  \r\nHex=0x10\r\n"
                        "[Other]\r\nA=1\r\n");
    {
        TIniFile ini(file);
        EXPECT_EQ(ini.FileName(), file);
        EXPECT_EQ(ini.ReadString("main", "QUOTED", ""), "with quotes");
        EXPECT_EQ(ini.ReadString("Main", "Spaced", ""), "x");
        EXPECT_EQ(ini.ReadString("Main", "Missing", "def"), "def");
        EXPECT_EQ(ini.ReadInteger("Main", "Hex", 0), 16);

        TStringList out;
        ini.ReadSections(out);
        EXPECT_EQ(Items(out), (Lines{"Main", "Other"}));
        ini.ReadSection("Main", out);
        EXPECT_EQ(Items(out), (Lines{"Quoted", "Spaced", "Hex"}));
        ini.ReadSectionValues("Main", out);
        EXPECT_EQ(Items(out), (Lines{"Quoted=with quotes", "Spaced=x", "Hex=0x10"}));
        EXPECT_TRUE(ini.ValueExists("MAIN", "hex"));
        EXPECT_FALSE(ini.ValueExists("Main", "A"));
        EXPECT_TRUE(ini.SectionExists("other"));
        EXPECT_FALSE(ini.SectionExists("Missing"));

        // A value longer than the first read buffer comes back whole.
        std::string longValue(5000, 'v');
        ini.WriteString("Main", "Long", longValue);
        EXPECT_EQ(ini.ReadString("Main", "Long", ""), longValue);
        ini.WriteBool("New", "Flag", true);
        ini.DeleteKey("Main", "Long");
        ini.EraseSection("Other");
    }
    TIniFile again(file);
    TStringList out;
    again.ReadSections(out);
    EXPECT_EQ(Items(out), (Lines{"Main", "New"}));
    EXPECT_EQ(again.ReadString("New", "Flag", ""), "1");
    EXPECT_FALSE(again.ValueExists("Main", "Long"));

    TIniFile unwritable(folder / "no such folder\\x.ini");
    try {
        unwritable.WriteString("a", "b", "c");
        ADD_FAILURE() << "no exception";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Unable to write to " + (folder / "no such folder\\x.ini"));
    }
}

}  // namespace inifiles_test
