// Saved searches: the escaped line format, the stored value, and adding the branding's defaults
// once.
#include "runtime/core/seam.h"
#include "tests/setup/firstrunfixture.h"
#include "tests/growth.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <random>

namespace savedsearches_test {

namespace {

using Strings = std::vector<std::string>;
using setup::TSavedSearch;

class SavedSearchesTest : public TFirstRunFixture {
protected:
    std::string Stored() const
    {
        rt::TMemoryStream stream;
        if (!config_->UserConfig().ReadBinaryValue("SavedSearches", stream))
            return "<missing>";
        return std::string(static_cast<const char*>(stream.Memory()),
                           static_cast<size_t>(stream.Size()));
    }
    void Store(const std::string& text) const
    {
        rt::TMemoryStream stream;
        stream.Write(text.data(), static_cast<int32_t>(text.size()));
        stream.SetPosition(0);
        config_->UserConfig().WriteBinaryValue("SavedSearches", &stream);
    }
    static Strings Names()
    {
        Strings names;
        const setup::TSavedSearches& searches = setup::GetSavedSearchManager().Searches();
        for (int32_t i = 0; i < searches.Count(); ++i)
            names.push_back(searches.Items(i).GetName());
        return names;
    }
};

TEST_F(SavedSearchesTest, FieldsAreEscapedInTheLine)
{
    const TSavedSearch search = TSavedSearch::Create("A;B%", "Mail;", "from:%me; to:%3b");
    EXPECT_EQ(search.GetLine(), "A%3bB%25;Mail%3b;from:%25me%3b to:%253b");
    const TSavedSearch back = TSavedSearch::CreateFromLine(search.GetLine());
    EXPECT_EQ(back.GetName(), "A;B%");
    EXPECT_EQ(back.GetCategory(), "Mail;");
    EXPECT_EQ(back.GetValues(), "from:%me; to:%3b");

    // Only %25 and %3b (either case) are escapes; fields past the third are dropped.
    const TSavedSearch read = TSavedSearch::CreateFromLine("%41%3B;%2;%25%3b%4;extra;more");
    EXPECT_EQ(read.GetName(), "%41;");
    EXPECT_EQ(read.GetCategory(), "%2");
    EXPECT_EQ(read.GetValues(), "%;%4");
    EXPECT_EQ(read.GetLine(), "%41%3B;%2;%25%3b%4");
    const TSavedSearch empty = TSavedSearch::CreateFromLine(";;");
    EXPECT_EQ(empty.GetName() + empty.GetCategory() + empty.GetValues(), "");
    EXPECT_EQ(empty.GetLine(), ";;");
}

TEST_F(SavedSearchesTest, DefaultsAreAddedOnceAndRemembered)
{
    Store("Mine;Documents;size:big\r\n");
    EXPECT_TRUE(setup::RegisterDefaultSavedSearches(true, false));
    EXPECT_EQ(Stored(), "Mine;Documents;size:big\r\n"
                        "Documents changed this week;Documents;modified:thisweek\r\n"
                        "Mail with attachments;Email;hasattachment:yes\r\n"
                        "All pictures;Pictures;type:picture\r\n");
    EXPECT_EQ(config_->UserConfig().RegisteredSavedSearches(),
              "RecentDocuments,MailWithAttachments,Pictures");

    // The user deletes two defaults; a second setup does not bring them back.
    setup::TSavedSearchManager& manager = setup::GetSavedSearchManager();
    setup::TSavedSearches kept;
    kept.Add("Mine", "Documents", "size:big");
    kept.Add("ALL PICTURES", "pictures", "TYPE:PICTURE");
    manager.Searches() = std::move(kept);
    manager.Save();
    EXPECT_TRUE(setup::RegisterDefaultSavedSearches(true, false));
    EXPECT_EQ(Names(), (Strings{"Mine", "ALL PICTURES"}));

    // Forced, the deleted ones come back, but one equal to a present search (case aside) does
    // not; each one added is remembered once more.
    EXPECT_TRUE(setup::RegisterDefaultSavedSearches(true, true));
    EXPECT_EQ(Names(), (Strings{"Mine", "ALL PICTURES", "Documents changed this week",
                                "Mail with attachments"}));
    EXPECT_EQ(config_->UserConfig().RegisteredSavedSearches(),
              "RecentDocuments,MailWithAttachments,Pictures,RecentDocuments,MailWithAttachments");

    // The manager is saved again at the end of the program and read afresh afterwards.
    manager.Searches().Add("Late", "", "");
    setup::FinishSavedSearchManager();
    EXPECT_EQ(Names().back(), "Late");
}

TEST_F(SavedSearchesTest, RestoringAsksFirstAndNeedsTheDefaultFile)
{
    Strings asked;
    forms::TModalResult answer = forms::mrNo;
    const auto dialogs =
        rt::ScopedSeam(forms::SetDialogHook, [&](const forms::TDialogRequest& request) {
            asked.push_back(request.Text);
            EXPECT_EQ(request.Type, forms::mtConfirmation);
            EXPECT_EQ(request.Buttons, forms::mbYesNo);
            return forms::TDialogAnswer{answer, {}};
        });
    EXPECT_FALSE(setup::RegisterDefaultSavedSearches(false, true));
    EXPECT_EQ(asked, Strings{"Are you sure you want to restore the default saved searches?\r\n"
                             "Note: this will not delete your current saved searches."});
    EXPECT_EQ(Stored(), "<missing>");
    answer = forms::mrYes;
    EXPECT_TRUE(setup::RegisterDefaultSavedSearches(false, true));
    EXPECT_EQ(Names().size(), 3u);

    // A branding without the file changes nothing, even forced.
    setup::FinishSavedSearchManager(false);
    Store("Mine;Documents;size:big\r\n");
    UseScratchBranding("[InstallerConfig]\r\n", false);
    const std::string registered = config_->UserConfig().RegisteredSavedSearches();
    EXPECT_FALSE(setup::RegisterDefaultSavedSearches(true, true));
    EXPECT_EQ(Stored(), "Mine;Documents;size:big\r\n");
    EXPECT_EQ(config_->UserConfig().RegisteredSavedSearches(), registered);
}

// A stored line with fewer than three fields must not fail the whole list (and with it the
// setup's last job): it loads with empty fields and is written back as it was.
TEST_F(SavedSearchesTest, ShortStoredLinesLoadAndGoBackUnchanged)
{
    Store("OnlyName\r\nName;Category\r\nA;B;C\r\n");
    EXPECT_EQ(Names(), (Strings{"OnlyName", "Name", "A"}));
    const setup::TSavedSearches& searches = setup::GetSavedSearchManager().Searches();
    EXPECT_EQ(searches.Items(1).GetCategory(), "Category");
    EXPECT_EQ(searches.Items(0).GetValues() + searches.Items(1).GetValues(), "");
    EXPECT_TRUE(setup::RegisterDefaultSavedSearches(true, false));
    EXPECT_EQ(Stored().rfind("OnlyName\r\nName;Category\r\nA;B;C\r\nDocuments changed", 0), 0u);
}

TEST_F(SavedSearchesTest, RandomTextsAndStoredBytes)
{
    std::mt19937 random(20261213);
    const std::string alphabet = "ab;%%;3bB25\r\n\t x\xE9";
    auto text = [&](size_t maxLength) {
        std::string t(random() % (maxLength + 1), ' ');
        for (char& c : t)
            c = alphabet[random() % alphabet.size()];
        return t;
    };
    for (int i = 0; i < 500; ++i) {
        const std::string name = text(12), category = text(6), values = text(20);
        const TSavedSearch search = TSavedSearch::Create(name, category, values);
        const TSavedSearch back = TSavedSearch::CreateFromLine(search.GetLine());
        ASSERT_EQ(back.GetName(), name) << i;
        ASSERT_EQ(back.GetCategory(), category) << i;
        ASSERT_EQ(back.GetValues(), values) << i;
        ASSERT_EQ(back.GetLine(), search.GetLine()) << i;
    }
    for (int i = 0; i < 200; ++i) {
        std::string bytes(random() % 200, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random() % 8 == 0 ? alphabet[random() % alphabet.size()]
                                                    : random() % 256);
        Store(bytes);
        setup::FinishSavedSearchManager(false);
        ASSERT_NO_THROW(setup::GetSavedSearchManager()) << i;
        // What loads saves and loads again to the same searches.
        setup::FinishSavedSearchManager(true);
        const std::string saved = Stored();
        setup::FinishSavedSearchManager(false);
        setup::GetSavedSearchManager().Save();
        ASSERT_EQ(Stored(), saved) << i;
    }
}

// Many defaults against many saved searches: the same ones are added as by comparing each default
// with every search (case ignored in the fields and the remembered names; the first of equal
// defaults wins), and quickly.
TEST_F(SavedSearchesTest, ManyDefaultsAddTheSameSearchesQuickly)
{
    constexpr int kSections = 512;
    std::string stored;
    for (int i = 0; i < kSections; i += 3)
        stored += "NAME " + std::to_string(i) + ";CAT;Q%3b" + std::to_string(i) + "\r\n";
    Store(stored);
    std::string registered;
    for (int i = 1; i < kSections; i += 7)
        registered += (registered.empty() ? "s" : ",S") + std::to_string(i);
    config_->UserConfig().SetRegisteredSavedSearches(registered);

    rt::TStringList lines;
    struct Default {
        std::string section, name, values;
    };
    std::vector<Default> defaults;
    for (int i = 0; i < kSections; ++i) {
        // Every fifth repeats the fields of the one before it under a section of its own.
        const int fields = i % 5 == 4 ? i - 1 : i;
        defaults.push_back({"S" + std::to_string(i), "Name " + std::to_string(fields),
                            "q;" + std::to_string(fields)});
        lines.Add("[" + defaults.back().section + "]");
        lines.Add("Category=cat");
        lines.Add("Name=" + defaults.back().name);
        lines.Add("Values=" + defaults.back().values);
    }

    // The expectation, the slow way.
    Strings expected = Names();
    std::vector<std::array<std::string, 2>> present;
    for (int i = 0; i < kSections; i += 3)
        present.push_back({"name " + std::to_string(i), "q;" + std::to_string(i)});
    Strings remembered;
    for (int i = 1; i < kSections; i += 7)
        remembered.push_back("S" + std::to_string(i));
    std::string registeredAfter = registered;
    for (const Default& d : defaults) {
        const bool before =
            std::find(remembered.begin(), remembered.end(), d.section) != remembered.end();
        const std::array<std::string, 2> key{rt::LowerCase(d.name), d.values};
        if (before || std::find(present.begin(), present.end(), key) != present.end())
            continue;
        expected.push_back(d.name);
        present.push_back(key);
        remembered.push_back(d.section);
        registeredAfter += "," + d.section;
    }

    // Each run starts again from the stored searches and the remembered names.
    const double seconds = FastestRun(2.0, [&] {
        Store(stored);
        config_->UserConfig().SetRegisteredSavedSearches(registered);
        setup::FinishSavedSearchManager(false);
        setup::GetSavedSearchManager().ImportDefaults(lines, false);
    });
    EXPECT_EQ(Names(), expected);
    EXPECT_EQ(config_->UserConfig().RegisteredSavedSearches(), registeredAfter);
    // Well under a second here; comparing every default with every search took many.
    EXPECT_LT(seconds, 2.0);
}

} // namespace

}  // namespace savedsearches_test
