#include "setup/firstrun/extensionsclassifier.h"

#include "runtime/core/handles.h"
#include "runtime/text/sysutils.h"
#include "setup/firstrun/setupapplication.h"

#include <windows.h>

#include <string_view>
#include <vector>

namespace setup {

namespace {

constexpr const char* kFullVideoList =
    ".3g2,.3gp,.3gp2,.amc,.asf,.asx,.avi,.dv,.ivf,.m1v,.m2v,.m4e,.mkv,.mov,.mp2v,.mp4,.mpa,.mpe,"
    ".mpeg,.mpg,.mps,.mpv,.mpv2,.mswmm,.ogm,.qt,.ram,.rv,.wm,.wmp,.wmv,.wmx,.wvx";
constexpr const char* kFullPictureList =
    ".bmp,.cgm,.dib,.dwg,.gif,.ico,.jfif,.jpe,.jpeg,.jpg,.mac,.mdi,.pct,.pcx,.pic,.pict,.png,.pnt,"
    ".pntg,.psd,.qti,.qtif,.rp,.tif,.tiff,.xbm";
constexpr const char* kFullMusicList =
    ".aa,.aac,.acp,.aif,.aifc,.aiff,.au,.cda,.cdda,.m3u,.m4a,.m4b,.m4p,.mid,.midi,.mka,.mp2,.mp3,"
    ".mp4,.mpga,.ogg,.pls,.ra,.ram,.rmi,.rmm,.sd2,.snd,.wav,.wave,.wax,.wma";
constexpr const char* kArchiveList = ".gz,.hlp,.mht,.rar,.swf,.tar,.vsd,.zip";
constexpr const char* kDocumentList =
    ".ans,.asc,.asp,.c,.cpp,.cs,.csv,.dif,.doc,.eml,.h,.htm,.html,.inc,.ini,.java,.log,.pas,.pdf,"
    ".php,.pps,.ppt,.rtf,.text,.txt,.wp,.wpd,.wpf,.xml,.xls,.xsl,.msg";
constexpr const char* kOpenDocumentList = ".odt,.ods,.odp";
constexpr const char* kOpenOffice1List = ".sxw,.sxc,.sxi";
constexpr const char* kOfficeXmlList = ".docx,.pptx,.xlsx";

// The short lists the first-time setup registers unconditionally.
constexpr const char* kDefaultVideoList = ".asx,.mov,.mp4,.avi,.mpeg,.mpg,.asf,.wmv";
constexpr const char* kDefaultPictureList = ".bmp,.gif,.jpe,.jpg";
constexpr const char* kDefaultMusicList = ".aac,.m4a,.mp3,.m3u,.ogg,.wav,.wma";

struct TMediaClass {
    const char* mimeMajor;
    const char* category;
    const char* extensions;
};
// Indexed by class: 0 none, 1 video, 2 image, 3 audio.
const TMediaClass kMediaClasses[] = {{"", "", ""},
                                     {"video", "Video", kFullVideoList},
                                     {"image", "Picture", kFullPictureList},
                                     {"audio", "Music", kFullMusicList}};

std::vector<std::string> Split(std::string_view list)
{
    std::vector<std::string> entries;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = std::min(list.find(',', start), list.size());
        entries.emplace_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return entries;
}

struct TExtensionList {
    const char* extensions;
    const char* category;
};

void AddAll(const TFileExtensionsConfig& registry, std::initializer_list<TExtensionList> lists,
            bool onlyUnknown)
{
    for (const TExtensionList& list : lists)
        for (const std::string& extension : Split(list.extensions)) {
            const std::wstring name = rt::AnsiToWide(extension);
            if (!onlyUnknown || !registry.FindExtension(name))
                registry.AddExtension(name, rt::AnsiToWide(list.category));
        }
}

std::string ContentType(HKEY classes, const std::string& name)
{
    rt::TRegKey key;
    if (RegOpenKeyExA(classes, name.c_str(), 0, KEY_QUERY_VALUE, key.Put()) != ERROR_SUCCESS)
        return {};
    char buffer[256];
    DWORD type = 0;
    DWORD size = sizeof buffer - 1;
    LONG result = RegQueryValueExA(key.Get(), "Content Type", nullptr, &type,
                                   reinterpret_cast<BYTE*>(buffer), &size);
    std::vector<char> large;
    char* data = buffer;
    if (result == ERROR_MORE_DATA) {
        large.resize(size + 1);
        data = large.data();
        result = RegQueryValueExA(key.Get(), "Content Type", nullptr, &type,
                                  reinterpret_cast<BYTE*>(data), &size);
    }
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return {};
    std::string text(data, size);
    const size_t end = text.find('\0');
    return end == std::string::npos ? text : text.substr(0, end);
}

} // namespace

void AddDefaultExtensions()
{
    const TNexoraConfiguration configuration = SetupConfiguration();
    AddAll(configuration.GetFileExtensions(),
           {{kDefaultVideoList, "Video"},
            {kDefaultPictureList, "Picture"},
            {kDefaultMusicList, "Music"},
            {kDocumentList, "Document"},
            {kArchiveList, "File"},
            {kOpenDocumentList, "Document"},
            {kOpenOffice1List, "Document"},
            {kOfficeXmlList, "Document"}},
           false);
    configuration.Save();
}

void RegisterDefaultExtensions()
{
    const TNexoraConfiguration configuration = SetupConfiguration();
    const TFileExtensionsConfig registry = configuration.GetFileExtensions();
    AddAll(registry,
           {{kFullVideoList, "Video"},
            {kFullPictureList, "Picture"},
            {kFullMusicList, "Music"},
            {kArchiveList, "File"},
            {kDocumentList, "Document"},
            {kOpenDocumentList, "Document"},
            {kOpenOffice1List, "Document"},
            {kOfficeXmlList, "Document"}},
           true);
    registry.AddExtension(L".dif", L"Document");
    configuration.Save();
}

void FindExtensionsByContentType(rt::TStrings& List, const std::string& MimeMajor)
{
    rt::TRegKey classes;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, nullptr, 0, KEY_READ, classes.Put()) != ERROR_SUCCESS)
        return;
    DWORD count = 0;
    DWORD longest = 0;
    if (RegQueryInfoKeyA(classes.Get(), nullptr, nullptr, nullptr, &count, &longest, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
        count == 0)
        return;
    rt::TStringList names;
    names.SetCapacity(static_cast<int>(count));
    std::vector<char> name(longest + 2);
    for (DWORD index = 0;; ++index) {
        DWORD length = static_cast<DWORD>(name.size());
        const LONG result = RegEnumKeyExA(classes.Get(), index, name.data(), &length, nullptr,
                                          nullptr, nullptr, nullptr);
        if (result == ERROR_MORE_DATA) {
            name.resize(name.size() * 2);
            --index;
            continue;
        }
        if (result != ERROR_SUCCESS)
            break;
        names.Add(std::string(name.data(), length));
    }
    names.Sort();
    const std::string prefix = MimeMajor + "/";
    bool inDotNames = false;
    for (int i = 0; i < names.Count(); ++i) {
        const std::string key = names.Strings(i);
        if (key.empty() || key[0] != '.') {
            if (inDotNames)
                break;
            continue;
        }
        inDotNames = true;
        if (ContentType(classes.Get(), key).compare(0, prefix.size(), prefix) == 0)
            List.Add(key);
    }
}

TExtensionsClassifier::TExtensionsClassifier()
{
    extensions_.SetSorted(true);
    extensions_.SetDuplicates(rt::dupIgnore);
    extensions_.SetCaseSensitive(false);
}

void TExtensionsClassifier::Scan()
{
    extensions_.Clear();
    rt::TStringList work;
    work.SetSorted(true);
    work.SetDuplicates(rt::dupIgnore);
    work.SetCaseSensitive(false);
    for (INT_PTR mediaClass = 1; mediaClass <= 3; ++mediaClass) {
        const TMediaClass& media = kMediaClasses[mediaClass];
        work.Clear();
        for (const std::string& extension : Split(media.extensions))
            work.Add(extension);
        FindExtensionsByContentType(work, media.mimeMajor);
        for (int i = 0; i < work.Count(); ++i)
            extensions_.AddObject(work.Strings(i), reinterpret_cast<rt::TObject*>(mediaClass));
    }
    const TNexoraConfiguration configuration = SetupConfiguration();
    const TFileExtensionsConfig registry = configuration.GetFileExtensions();
    for (int i = 0; i < extensions_.Count(); ++i) {
        const std::string extension = extensions_.Strings(i);
        const std::wstring name = rt::AnsiToWide(extension);
        if (!registry.FindExtension(name))
            registry.AddExtension(name, rt::AnsiToWide(GetCategory(extension)));
    }
    configuration.Save();
}

std::string TExtensionsClassifier::GetCategory(const std::string& Extension) const
{
    int index = -1;
    if (!extensions_.Find(Extension, index))
        return {};
    const INT_PTR mediaClass = reinterpret_cast<INT_PTR>(extensions_.Objects(index));
    if (mediaClass < 0 || mediaClass > 3)
        return {};
    return kMediaClasses[mediaClass].category;
}

} // namespace setup
