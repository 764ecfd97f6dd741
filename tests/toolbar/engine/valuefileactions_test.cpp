#include "toolbar/engine/namedvalues/valuefileactions.h"

#include "runtime/core/exceptions.h"
#include "tests/forms/dialog_seam.h"
#include "tests/network/httpserver.h"
#include "tests/toolbar/engine/kvotestsupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <random>
#include <sstream>

namespace valuefileactions_test {

namespace {

using namespace toolbarengine;

using TParams = std::vector<std::pair<std::wstring, rt::Variant>>;

std::string FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

class ValueFiles : public KVOTest {
protected:
    template <class T> rt::ComPtr<IActions> Make()
    {
        const auto live = rt::MakeComObject<TFolderLiveContentEngine>(folder_);
        return rt::MakeComObject<T>(live.Get(), engine_.Get());
    }
    static HRESULT Run(IActions* actions, const wchar_t* name, const TParams& parameters,
                       rt::Variant& result)
    {
        return RunProviderAction(actions, name, parameters, result);
    }
    static HRESULT Run(IActions* actions, const wchar_t* name, const TParams& parameters)
    {
        rt::Variant ignored;
        return Run(actions, name, parameters, ignored);
    }
    std::string Value(const wchar_t* name)
    {
        rt::Variant value;
        if (engine_->Values()->GetValue(name, value) != S_OK)
            return "<none>";
        return rt::VarToStr(value);
    }
};

TEST(ValueFileFormat, WritesOneWideStringAndReadsEveryStringForm)
{
    EXPECT_EQ(EncodeValueFile(L"a=\u00e9"), std::string("\x12\x03\0\0\0a\0=\0\xe9\0", 11));
    const struct {
        const char* what;
        std::string bytes;
        std::wstring text; // "!" + message: the error raised
    } cases[] = {
        {"wide", EncodeValueFile(L"Favs=x"), L"Favs=x"},
        {"short 8-bit",
         std::string("\x06\x03"
                     "a=b",
                     5),
         L"a=b"},
        {"long 8-bit", std::string("\x0c\x03\0\0\0a=b", 8), L"a=b"},
        {"UTF-8", std::string("\x14\x04\0\0\0a=\xc3\xa9", 9), L"a=\u00e9"},
        {"empty wide", std::string("\x12\0\0\0\0", 5), L""},
        {"integer type", std::string("\x02\x05\0\0\0", 5), L"!Invalid property value"},
        {"nothing", "", L"!Stream read error"},
        {"count beyond the end",
         std::string("\x12\xff\xff\xff\x0f"
                     "a\0",
                     7),
         L"!Stream read error"},
        {"negative count", std::string("\x14\xff\xff\xff\xff", 5), L"!Invalid property value"},
        {"short string cut",
         std::string("\x06\x09"
                     "ab",
                     4),
         L"!Stream read error"},
    };
    for (const auto& c : cases) {
        std::wstring got;
        try {
            got = DecodeValueFile(c.bytes);
        } catch (const std::exception& error) {
            got = L"!" + rt::AnsiToWide(error.what());
        }
        EXPECT_EQ(got, c.text) << c.what;
    }
}

TEST(ValueFileFormat, MutatedFilesGiveAValueOrARefusal)
{
    std::mt19937 random(9147);
    const std::string seeds[] = {EncodeValueFile(L"Favorites=http://a/,http://b/"),
                                 std::string("\x0c\x05\0\0\0x=abc", 10),
                                 std::string("\x14\x04\0\0\0a=\xc3\xa9", 9)};
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = seeds[round % 3];
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const size_t at = random() % bytes.size();
            switch (random() % 3) {
            case 0:
                bytes[at] = static_cast<char>(random());
                break;
            case 1:
                bytes.erase(at, 1 + random() % 3);
                break;
            default:
                bytes.insert(at, 1, static_cast<char>(random()));
            }
        }
        try {
            const std::wstring text = DecodeValueFile(bytes);
            EXPECT_LE(text.size(), bytes.size()) << round;
        } catch (const rt::Exception&) {
        }
    }
}

TEST(PortalEscaping, HashAndAmpersandGoBothWays)
{
    EXPECT_EQ(PortalEscape("a&b#c"), "a#26b#23c");
    EXPECT_EQ(PortalEscape("#26"), "#2326");
    for (const char* text : {"a&b#c", "#26", "#23&", "&&##", "plain", ""})
        EXPECT_EQ(PortalUnescape(PortalEscape(text)), text) << text;
}

TEST_F(ValueFiles, ExportWritesTheValueAndNeverOverwrites)
{
    SetValue(L"Favs", rt::Variant(L"x&y"));
    const auto actions = Make<TImportExportValueActions>();
    const std::string path = folder_ + "\\favs.val";
    {
        TDialogSeam dialogs;
        dialogs.Answer(forms::mrOk, path);
        EXPECT_EQ(Run(actions.Get(), L"exportvalue", {{L"ValueName", rt::Variant(L"Favs")}}), S_OK);
        ASSERT_EQ(dialogs.Asked.size(), 1u);
        EXPECT_EQ(dialogs.Asked[0].Kind, forms::dkSaveFile);
        EXPECT_EQ(dialogs.Asked[0].Caption, "Export");
        EXPECT_EQ(dialogs.Asked[0].DefaultExt, "val");
        EXPECT_EQ(dialogs.Asked[0].FileName, "Favs");
        EXPECT_NE(dialogs.Asked[0].Filter.find("*.val"), std::string::npos);
    }
    EXPECT_EQ(FileBytes(path), EncodeValueFile(L"Favs=x&y"));

    SetValue(L"Favs", rt::Variant(L"changed"));
    {
        TDialogSeam dialogs;
        dialogs.Answer(forms::mrOk, path);
        dialogs.Answer(forms::mrCancel);
        const TParams parameters = {{L"ValueName", rt::Variant(L"Favs")},
                                    {L"Title", rt::Variant(L"Save favourites")}};
        EXPECT_EQ(Run(actions.Get(), L"ExportValue", parameters), E_FAIL);
        EXPECT_EQ(Run(actions.Get(), L"ExportValue", parameters), E_FAIL);
        EXPECT_EQ(dialogs.Asked.at(0).Caption, "Save favourites");
    }
    EXPECT_EQ(FileBytes(path), EncodeValueFile(L"Favs=x&y"));
    EXPECT_EQ(Traces(), "trace 0 ExportValue: File already exists\n");
}

TEST_F(ValueFiles, ParameterErrorsShowNoDialog)
{
    const auto files = Make<TImportExportValueActions>();
    const auto portal = Make<TUploadDownloadValueActions>();
    for (const auto& [actions, expected] :
         {std::pair{files, L"ExportValue,ImportValue"}, {portal, L"UploadValue,DownloadValue"}}) {
        rt::TBStr names(std::wstring_view(L""));
        BSTR raw = names.Detach();
        EXPECT_EQ(actions->GetActionNames(&raw), S_OK);
        EXPECT_EQ(std::wstring(raw), expected);
        SysFreeString(raw);
        EXPECT_EQ(actions->SupportsAsynchronous(nullptr), S_FALSE);
    }
    TDialogSeam dialogs;
    EXPECT_EQ(Run(files.Get(), L"ExportValue", {}), E_FAIL);
    EXPECT_EQ(Run(files.Get(), L"ImportValue", {{L"ValueName", rt::Variant(3)}}), E_FAIL);
    EXPECT_EQ(Run(portal.Get(), L"UploadValue", {{L"ValueName", rt::Variant(L"v")}}), E_FAIL);
    EXPECT_EQ(Run(portal.Get(), L"DownloadValue",
                  {{L"ValueName", rt::Variant(true)}, {L"FileName", rt::Variant(L"")}}),
              E_FAIL);
    EXPECT_EQ(Run(files.Get(), L"X", {}), E_FAIL);
    EXPECT_EQ(Run(portal.Get(), L"X", {}), E_FAIL);
    EXPECT_EQ(Traces(), "trace 0 Missing mandatory parameter ValueName for action ExportValue\n"
                        "trace 0 Invalid type for parameter ValueName in action ImportValue\n"
                        "trace 0 Missing mandatory parameter (FileName) for action DownloadValue\n"
                        "trace 0 Invalid parameter type (ValueName) for action DownloadValue)\n"
                        "trace 0 Unknown Import Export Value action name: X\n"
                        "trace 0 Unknown UploadDownload action name: X\n");
    EXPECT_TRUE(dialogs.Asked.empty());
}

TEST_F(ValueFiles, ImportSetsTheValueTheFileNames)
{
    const auto actions = Make<TImportExportValueActions>();
    const struct {
        const char* what;
        std::string bytes; // "-": no file
        HRESULT answer;
        std::string result;
        std::string other; // the value "Other" afterwards
        std::string traces;
    } cases[] = {
        {"another name", EncodeValueFile(L"Other=a=b"), S_OK, "a=b", "a=b", ""},
        {"8-bit file", std::string("\x06\x07Other=1", 9), S_OK, "1", "1", ""},
        {"empty string", EncodeValueFile(L""), E_FAIL, "", "<none>",
         "trace 0 Could not import value, this is an empty string.\n"},
        {"no equals sign", EncodeValueFile(L"Other"), E_FAIL, "", "<none>", ""},
        {"no such file", "-", E_FAIL, "", "<none>", ""},
        {"integer value type", std::string("\x02\x05\0\0\0", 5), E_FAIL, "", "<none>",
         "trace 1 An exception has been raised while executing action ImportValue: Invalid "
         "property value\n"},
    };
    for (const auto& c : cases) {
        engine_->Values()->ClearValue(L"Other");
        const std::string path = folder_ + "\\in.val";
        DeleteFileA(path.c_str());
        if (c.bytes != "-")
            std::ofstream(path, std::ios::binary) << c.bytes;
        const size_t before = Traces().size();
        TDialogSeam dialogs;
        dialogs.Answer(forms::mrOk, path);
        rt::Variant result;
        EXPECT_EQ(
            Run(actions.Get(), L"ImportValue", {{L"ValueName", rt::Variant(L"Favs")}}, result),
            c.answer)
            << c.what;
        EXPECT_EQ(rt::VarToStr(result), c.result) << c.what;
        EXPECT_EQ(Value(L"Other"), c.other) << c.what;
        EXPECT_EQ(Value(L"Favs"), "<none>") << c.what;
        EXPECT_EQ(WithoutWhere(Traces().substr(before)), c.traces) << c.what;
        EXPECT_EQ(dialogs.Asked.at(0).Kind, forms::dkOpenFile) << c.what;
        EXPECT_EQ(dialogs.Asked.at(0).Caption, "Import") << c.what;
    }
    TDialogSeam dialogs;
    dialogs.Answer(forms::mrCancel);
    EXPECT_EQ(Run(actions.Get(), L"ImportValue", {{L"ValueName", rt::Variant(L"Favs")}}), E_FAIL);
}

// A query's percent escapes decoded, as a web server reads them.
std::string Unquote(const std::string& text)
{
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            plain += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

// The portal: GET /get?file=<name> answers the stored file (404 when there is none), POST /put
// stores the posted Filedata; either can be told to fail.
class Portal : public ValueFiles {
protected:
    void SetUp() override
    {
        ValueFiles::SetUp();
        server_.Route("/get", [this](const TTestHttpRequest& request, TTestHttpConnection& c) {
            std::lock_guard<std::mutex> guard(lock_);
            const std::string name = Unquote(request.target.substr(request.target.find('=') + 1));
            if (failGet_)
                c.Respond(500, "broken");
            else if (files_.count(name) == 0)
                c.Respond(404, "none");
            else
                c.Respond(200, files_[name]);
        });
        server_.Route("/put", [this](const TTestHttpRequest& request, TTestHttpConnection& c) {
            std::lock_guard<std::mutex> guard(lock_);
            if (failPut_) {
                c.Respond(500, "broken");
                return;
            }
            posted_.push_back(request.body);
            const size_t data = request.body.find("&Filedata=");
            const std::string name = request.body.substr(9, data - 9);
            files_[name] = request.body.substr(data + 10);
            c.Respond(200, "ok");
        });
        WriteBranding(true, "UserFilesPortalGetFileURL=\"" + server_.Url("/get") +
                                "?file=%FileName%\"\r\nUserFilesPortalPutFileURL=\"" +
                                server_.Url("/put") + "\"\r\n");
        portal_ = Make<TUploadDownloadValueActions>();
    }

    HRESULT Upload(const wchar_t* value, const wchar_t* file)
    {
        return Run(portal_.Get(), L"UploadValue",
                   {{L"ValueName", rt::Variant(value)}, {L"FileName", rt::Variant(file)}});
    }
    HRESULT Download(const wchar_t* value, const wchar_t* file)
    {
        return Run(portal_.Get(), L"downloadvalue",
                   {{L"ValueName", rt::Variant(value)}, {L"FileName", rt::Variant(file)}});
    }

    TTestHttpServer server_;
    std::mutex lock_;
    std::map<std::string, std::string> files_;
    std::vector<std::string> posted_;
    bool failGet_ = false;
    bool failPut_ = false;
    rt::ComPtr<IActions> portal_;
};

TEST_F(Portal, ValuesGoUpAndComeBackUnchanged)
{
    SetValue(L"Favs", rt::Variant(L"http://a/?x=1&y=#top, two"));
    EXPECT_EQ(Upload(L"Favs", L"f&#1"), S_OK); // no file yet: 404 counts as empty
    ASSERT_EQ(posted_.size(), 1u);
    EXPECT_EQ(posted_[0], "Filename=f#26#231&Filedata=\"Favs=http://a/?x=1#26y=#23top, two\"");

    SetValue(L"Other", rt::Variant(L"1"));
    EXPECT_EQ(Upload(L"Other", L"f&#1"), S_OK);
    EXPECT_EQ(files_["f#26#231"], "\"Favs=http://a/?x=1#26y=#23top, two\",Other=1");

    SetValue(L"Favs", rt::Variant(L""));
    EXPECT_EQ(Download(L"Favs", L"f&#1"), S_OK);
    EXPECT_EQ(Value(L"Favs"), "http://a/?x=1&y=#top, two");

    // An empty value removes its item; an item the file lacks downloads as empty.
    EXPECT_EQ(Upload(L"Favs", L"f&#1"), S_OK);
    EXPECT_EQ(files_["f#26#231"], "\"Favs=http://a/?x=1#26y=#23top, two\",Other=1");
    SetValue(L"Favs", rt::Variant(L""));
    EXPECT_EQ(Upload(L"Favs", L"f&#1"), S_OK);
    EXPECT_EQ(files_["f#26#231"], "Other=1");
    SetValue(L"Favs", rt::Variant(L"stale"));
    EXPECT_EQ(Download(L"Favs", L"f&#1"), S_OK);
    EXPECT_EQ(Value(L"Favs"), "");
    SetValue(L"Gone", rt::Variant(L"stale"));
    EXPECT_EQ(Download(L"Gone", L"nofile"), S_OK); // 404: an empty file
    EXPECT_EQ(Value(L"Gone"), "");
    EXPECT_EQ(Traces(), "");
}

TEST_F(Portal, AFailedFetchOrPostChangesNothingAndFails)
{
    files_["f"] = "Favs=kept";
    SetValue(L"Favs", rt::Variant(L"mine"));
    failGet_ = true;
    EXPECT_EQ(Download(L"Favs", L"f"), E_FAIL);
    EXPECT_EQ(Value(L"Favs"), "mine");
    EXPECT_EQ(Upload(L"Favs", L"f"), E_FAIL);
    EXPECT_TRUE(posted_.empty());
    EXPECT_EQ(files_["f"], "Favs=kept");

    failGet_ = false;
    failPut_ = true;
    EXPECT_EQ(Upload(L"Favs", L"f"), E_FAIL);
    EXPECT_EQ(files_["f"], "Favs=kept");

    const std::string traces = Traces();
    EXPECT_EQ(std::count(traces.begin(), traces.end(), '\n'), 3) << traces;
    EXPECT_NE(traces.find("trace 0 DownloadValue: the user file could not be fetched"),
              std::string::npos);
    EXPECT_NE(traces.find("trace 0 UploadValue: the user file could not be fetched"),
              std::string::npos);
    EXPECT_NE(traces.find("trace 0 UploadValue: the user file could not be sent"),
              std::string::npos);

    // Nobody listening.
    WriteBranding(true, "UserFilesPortalGetFileURL=\"http://127.0.0.1:1/get?file=%FileName%\"\r\n");
    EXPECT_EQ(Download(L"Favs", L"f"), E_FAIL);
    EXPECT_EQ(Value(L"Favs"), "mine");
}

TEST_F(Portal, NamesThatWalkTheServersFoldersAreRefused)
{
    SetValue(L"Favs", rt::Variant(L"mine"));
    for (const wchar_t* name : {L".", L"..", L"../f", L"a/b", L"a\\b", L"/f", L"f\\"}) {
        files_[rt::WideToAnsi(name)] = "Favs=theirs";
        EXPECT_EQ(Download(L"Favs", name), E_FAIL) << rt::WideToAnsi(name);
        EXPECT_EQ(Value(L"Favs"), "mine") << rt::WideToAnsi(name);
        EXPECT_EQ(Upload(L"Favs", name), E_FAIL) << rt::WideToAnsi(name);
    }
    EXPECT_TRUE(posted_.empty());
    EXPECT_NE(Traces().find("trace 0 DownloadValue: invalid file name: ..\n"), std::string::npos);
    // Dots inside or before a name are an ordinary file's.
    for (const wchar_t* name : {L"a..b", L".favs", L"...", L"f."}) {
        EXPECT_EQ(Upload(L"Favs", name), S_OK) << rt::WideToAnsi(name);
        EXPECT_EQ(files_[rt::WideToAnsi(name)], "Favs=mine");
    }
}

TEST_F(Portal, MutatedUserFilesNeverBreakADownload)
{
    std::mt19937 random(9148);
    const std::string alphabet = "ab=,\" #&2 36\t\x01\xe9";
    for (int round = 0; round < 40; ++round) {
        std::string text;
        const size_t length = random() % 40;
        for (size_t i = 0; i < length; ++i)
            text += alphabet[random() % alphabet.size()];
        files_["m"] = text;
        EXPECT_EQ(Download(L"a", L"m"), S_OK) << text;
    }
}

} // namespace

}  // namespace valuefileactions_test
