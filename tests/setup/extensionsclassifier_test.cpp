// File-extension classification: the built-in lists registered with the stand-in application, and
// the media extensions a scripted HKEY_CLASSES_ROOT declares.
#include "tests/setup/firstrunfixture.h"

#include "setup/firstrun/extensionsclassifier.h"

namespace extensionsclassifier_test {

namespace {

using Strings = std::vector<std::string>;

class ExtensionsClassifierTest : public TFirstRunFixture {
protected:
    // What the application files the extension under; "-" when it does not know it.
    std::string CategoryOf(const wchar_t* extension) const
    {
        rt::ComPtr<IFileExtensionInfo> info;
        if (!setup::SetupConfiguration().GetFileExtensions().FindExtension(extension, &info))
            return "-";
        rt::TBStr category;
        info->Category(category.Out());
        return category.ToString();
    }

    Strings Added() const
    {
        Strings added;
        for (const std::string& call : Calls())
            if (call.rfind("IFileExtensionsConfig.AddExtension(", 0) == 0)
                added.push_back(call.substr(35, call.size() - 36));
        return added;
    }

    static void SetContentType(const std::string& key, const std::string& type)
    {
        SetText(HKEY_CLASSES_ROOT, key, "Content Type", type);
    }
};

TEST_F(ExtensionsClassifierTest, DefaultExtensionsAreAddedInTheirOrder)
{
    control_.AddExtension(L".mp3", L"Document");
    setup::AddDefaultExtensions();
    EXPECT_EQ(Calls().back(), "INexoraConfiguration.Save");
    const Strings added = Added();
    ASSERT_EQ(added.size(), 68u);
    const Strings media(added.begin(), added.begin() + 20);
    EXPECT_EQ(media,
              (Strings{".asx, Video",   ".mov, Video",   ".mp4, Video",   ".avi, Video",
                       ".mpeg, Video",  ".mpg, Video",   ".asf, Video",   ".wmv, Video",
                       ".bmp, Picture", ".gif, Picture", ".jpe, Picture", ".jpg, Picture",
                       ".aac, Music",   ".m4a, Music",   ".mp3, Music",   ".m3u, Music",
                       ".ogg, Music",   ".wav, Music",   ".wma, Music",   ".ans, Document"}));
    // Then the document list, the archives and the three office lists.
    EXPECT_EQ(added[50], ".msg, Document");
    EXPECT_EQ(added[51], ".gz, File");
    EXPECT_EQ(added[58], ".zip, File");
    EXPECT_EQ(Strings(added.end() - 9, added.end()),
              (Strings{".odt, Document", ".ods, Document", ".odp, Document", ".sxw, Document",
                       ".sxc, Document", ".sxi, Document", ".docx, Document", ".pptx, Document",
                       ".xlsx, Document"}));
    EXPECT_EQ(CategoryOf(L".mp3"), "Music"); // set again unconditionally
}

TEST_F(ExtensionsClassifierTest, RegisteringAgainKeepsWhatTheApplicationKnows)
{
    control_.AddExtension(L".avi", L"Music");
    control_.AddExtension(L".dif", L"File");
    setup::RegisterDefaultExtensions();
    EXPECT_EQ(Calls().back(), "INexoraConfiguration.Save");
    const std::pair<const wchar_t*, const char*> categories[] = {
        {L".avi", "Music"},    {L".mp4", "Video"},     {L".ram", "Video"},
        {L".png", "Picture"},  {L".mp3", "Music"},     {L".zip", "File"},
        {L".txt", "Document"}, {L".docx", "Document"}, {L".dif", "Document"}};
    for (const auto& [extension, category] : categories)
        EXPECT_EQ(CategoryOf(extension), category) << rt::WideToAnsi(extension);
    const Strings added = Added();
    EXPECT_EQ(std::count(added.begin(), added.end(), ".avi, Video"), 0);
    EXPECT_EQ(std::count(added.begin(), added.end(), ".mp4, Music"), 0);
    // Known before, so only the final, unconditional registration.
    EXPECT_EQ(added.back(), ".dif, Document");
    EXPECT_EQ(std::count(added.begin(), added.end(), ".dif, Document"), 1);
}

TEST_F(ExtensionsClassifierTest, ScanClassifiesWhatTheMachineDeclares)
{
    SetContentType(".foo", "video/x-foo");
    SetContentType(".known", "video/x-known");
    SetContentType(".upper", "Video/x-upper");
    SetContentType(".png", "video/x-png"); // a picture by the built-in list, but video comes first
    SetContentType(".snd", "image/x-snd"); // music by the built-in list, image comes first
    SetContentType(".aud", "audio/x-aud");
    SetContentType(".none", "text/plain");
    SetText(HKEY_CLASSES_ROOT, ".empty", "Other", "x");
    SetContentType("AFile", "video/x-a"); // not an extension
    // A name that sorts among the extensions but does not begin with "." ends the walk: the
    // extensions sorted after it are never read. Which such name exists depends on the sort.
    rt::TStringList sorted;
    sorted.SetSorted(true);
    std::string stopper;
    for (const char* candidate : {"-.yyy", "'.yyy"}) {
        sorted.Clear();
        for (const char* name : {".aud", ".upper", ".zzz", "AFile"})
            sorted.Add(name);
        sorted.Add(candidate);
        if (sorted.Strings(2) == candidate) {
            stopper = candidate;
            break;
        }
    }
    ASSERT_FALSE(stopper.empty()) << "no name sorts between two extensions";
    SetContentType(stopper, "video/x-stop");
    SetContentType(".zzz", "video/x-late");
    control_.AddExtension(L".known", L"Document");

    rt::TStringList found;
    setup::FindExtensionsByContentType(found, "video");
    EXPECT_EQ(found.Text(), ".foo\r\n.known\r\n.png\r\n");

    setup::TExtensionsClassifier classifier;
    classifier.Scan();
    EXPECT_EQ(Calls().back(), "INexoraConfiguration.Save");
    const Strings added = Added();
    const std::pair<const char*, const char*> classes[] = {
        {".foo", "Video"}, {".known", "Video"}, {".png", "Video"}, {".snd", "Picture"},
        {".aud", "Music"}, {".mp4", "Video"},   {".ram", "Video"}, {".upper", ""},
        {".zzz", ""},      {".none", ""},       {".doc", ""}};
    for (const auto& [extension, category] : classes)
        EXPECT_EQ(classifier.GetCategory(extension), category) << extension;
    EXPECT_EQ(classifier.GetCategory(".FOO"), "Video");

    // Only what the application did not know is registered; it then saves.
    EXPECT_EQ(CategoryOf(L".known"), "Document");
    EXPECT_EQ(CategoryOf(L".foo"), "Video");
    EXPECT_EQ(CategoryOf(L".snd"), "Picture");
    EXPECT_EQ(CategoryOf(L".upper"), "-");
    EXPECT_EQ(added.size(), static_cast<size_t>(classifier.Extensions().Count() - 1));
}

} // namespace

}  // namespace extensionsclassifier_test
