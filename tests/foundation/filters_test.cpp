#include "foundation/expressions/filters.h"

#include "foundation/streams/classrepository.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace filters_test {

using namespace rt;

namespace {

class TAnimal : public TPersistent {
    RT_PUBLISHED
};
class TDog : public TAnimal {
    RT_PUBLISHED
};
class TStone : public TPersistent {
    RT_PUBLISHED
};

RT_PUBLISH(TAnimal, TPersistent)
RT_PUBLISH(TDog, TAnimal)
RT_PUBLISH(TStone, TPersistent)

// A class outside the TPersistent tree, known to the repository by its own type data.
struct TPlainCodec {
    static const TClassInfo& StaticClassInfo()
    {
        static const TClassInfo info("TPlainCodec", nullptr, {});
        return info;
    }
};

void RegisterTestClasses()
{
    RegisterFilterClasses();
    RegisterRepositoryClasses(
        {&TAnimal::StaticClassInfo(), &TDog::StaticClassInfo(), &TStone::StaticClassInfo()});
}

std::unique_ptr<TFilterItem> IsA(const TClassInfo& cls)
{
    auto filter = std::make_unique<TSubclassOfFilter>();
    filter->SetFilteredClass(&cls);
    return filter;
}

template <typename Composite>
std::unique_ptr<TFilterItem> Tree(std::vector<std::unique_ptr<TFilterItem>> subFilters)
{
    auto filter = std::make_unique<Composite>();
    for (auto& sub : subFilters)
        filter->AddSubFilter(std::move(sub));
    return filter;
}

template <typename... Filters> std::vector<std::unique_ptr<TFilterItem>> List(Filters... filters)
{
    std::vector<std::unique_ptr<TFilterItem>> list;
    (list.push_back(std::move(filters)), ...);
    return list;
}

std::vector<uint8_t> Str(std::string_view text)
{
    std::vector<uint8_t> result(text.size() + 1);
    result[0] = static_cast<uint8_t>(text.size());
    std::copy(text.begin(), text.end(), result.begin() + 1);
    return result;
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Which of nil, an animal, a dog and a stone the filter accepts.
std::string Verdicts(const TFilterItem& filter)
{
    TAnimal animal;
    TDog dog;
    TStone stone;
    std::string result;
    for (const TPersistent* object :
         {static_cast<const TPersistent*>(nullptr), static_cast<const TPersistent*>(&animal),
          static_cast<const TPersistent*>(&dog), static_cast<const TPersistent*>(&stone)})
        result += filter.Accepts(object) ? 'Y' : '-';
    return result;
}

const TClassInfo& Animal()
{
    return TAnimal::StaticClassInfo();
}
const TClassInfo& Dog()
{
    return TDog::StaticClassInfo();
}
const TClassInfo& Stone()
{
    return TStone::StaticClassInfo();
}

} // namespace

TEST(Filters, AcceptWhatTheirTreeSays)
{
    struct Case {
        const char* what;
        std::function<std::unique_ptr<TFilterItem>()> make;
        const char* verdicts; // nil, animal, dog, stone
    };
    const Case cases[] = {
        {"empty And", [] { return Tree<TAndFilter>({}); }, "YYYY"},
        {"empty Or", [] { return Tree<TOrFilter>({}); }, "YYYY"},
        {"subclass of animal", [] { return IsA(Animal()); }, "-YY-"},
        {"subclass of dog", [] { return IsA(Dog()); }, "--Y-"},
        {"no class set", [] { return std::make_unique<TSubclassOfFilter>(); }, "----"},
        {"not a dog", [] { return Tree<TNotFilter>(List(IsA(Dog()))); }, "YY-Y"},
        {"animal and not dog",
         [] { return Tree<TAndFilter>(List(IsA(Animal()), Tree<TNotFilter>(List(IsA(Dog()))))); },
         "-Y--"},
        {"dog or stone", [] { return Tree<TOrFilter>(List(IsA(Dog()), IsA(Stone()))); }, "--YY"},
        {"accept-all over a filter that rejects",
         [] {
             auto filter = IsA(Stone());
             filter->SetAcceptAll(true);
             return filter;
         },
         "YYYY"},
        {"accept-all sub-filter inside Not",
         [] {
             auto inner = IsA(Stone());
             inner->SetAcceptAll(true);
             return Tree<TNotFilter>(List(std::move(inner)));
         },
         "----"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Verdicts(*c.make()), c.verdicts) << c.what;
}

TEST(Filters, NotWithoutSubFilterFails)
{
    TNotFilter filter;
    TAnimal animal;
    EXPECT_THROW(filter.Accepts(&animal), EListError);
}

TEST(Filters, FilteredClassNameGoesThroughTheRepository)
{
    RegisterTestClasses();
    TSubclassOfFilter filter;
    filter.SetFilteredClassName("tdog");
    EXPECT_EQ(filter.FilteredClass(), &Dog());
    EXPECT_EQ(filter.FilteredClassName(), "TDog");
    try {
        filter.SetFilteredClassName("TUnicorn");
        FAIL() << "no error";
    } catch (const EClassNotFound& e) {
        EXPECT_EQ(e.Message(), "Class TUnicorn not found");
    }
    EXPECT_EQ(filter.FilteredClass(), &Dog());
}

TEST(ClassRepository, FindsClassesByNameIgnoringCase)
{
    RegisterTestClasses();
    // A repository of its own: it holds none of the persistent classes itself.
    TClassRepository repository;
    EXPECT_TRUE(repository.IsRegistered(Animal()));
    EXPECT_EQ(repository.GetClass("TANIMAL"), &Animal());
    EXPECT_EQ(&FindRepositoryClass("tandfilter"), &TAndFilter::StaticClassInfo());

    const TClassInfo& codec = TPlainCodec::StaticClassInfo();
    EXPECT_FALSE(repository.IsRegistered(codec));
    EXPECT_EQ(repository.GetClass("TPlainCodec"), nullptr);
    repository.RegisterClass(codec);
    EXPECT_TRUE(repository.IsRegistered(codec));
    EXPECT_EQ(&repository.FindClass("tplaincodec"), &codec);
    EXPECT_EQ(GetClass("TPlainCodec"), nullptr); // kept out of the persistent registry

    try {
        repository.FindClass("TNoSuchClass");
        FAIL() << "no error";
    } catch (const EClassNotFound& e) {
        EXPECT_EQ(e.Message(), "Class TNoSuchClass not found");
    }
}

TEST(Filters, CompositeAssignCopiesSubFiltersDeeply)
{
    auto source = Tree<TAndFilter>(List(IsA(Animal()), Tree<TNotFilter>(List(IsA(Dog())))));
    source->SetPersistent(false);
    TAndFilter copy;
    copy.AddSubFilter(IsA(Stone()));
    copy.Assign(source.get());

    auto& original = static_cast<TCompositeFilter&>(*source);
    ASSERT_EQ(copy.SubFilterCount(), 2);
    EXPECT_FALSE(copy.Persistent());
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(copy.SubFilters(i), original.SubFilters(i));
        EXPECT_EQ(&copy.SubFilters(i)->ClassInfo(), &original.SubFilters(i)->ClassInfo());
    }
    auto* copiedNot = static_cast<TCompositeFilter*>(copy.SubFilters(1));
    auto* originalNot = static_cast<TCompositeFilter*>(original.SubFilters(1));
    ASSERT_EQ(copiedNot->SubFilterCount(), 1);
    EXPECT_NE(copiedNot->SubFilters(0), originalNot->SubFilters(0));
    EXPECT_EQ(static_cast<TSubclassOfFilter*>(copiedNot->SubFilters(0))->FilteredClass(), &Dog());

    original.ClearSubFilters();
    EXPECT_EQ(Verdicts(copy), "-Y--");

    TAnimal notAFilter;
    EXPECT_THROW(copy.Assign(&notAFilter), EConvertError);
    EXPECT_EQ(copy.SubFilterCount(), 2);
}

TEST(Filters, TreeStreamsAndReadsBack)
{
    RegisterTestClasses();
    auto tree = Tree<TNotFilter>(List(IsA(Animal())));
    tree->SetPersistent(false);

    TMemoryStream stream;
    SavePersistentToStream(*tree, stream);
    const auto* data = static_cast<const uint8_t*>(stream.Memory());
    std::vector<uint8_t> bytes(data, data + stream.Size());
    const std::vector<uint8_t> expected =
        std::vector<uint8_t>{0x01} + Str("Persistent") + std::vector<uint8_t>{0x08} +
        Str("SubFilterCount") + std::vector<uint8_t>{0x02, 0x01} + Str("SubFilters") +
        std::vector<uint8_t>{0x01, 0x06} + Str("TSubclassOfFilter") + std::vector<uint8_t>{0x01} +
        Str("FilteredClassName") + std::vector<uint8_t>{0x06} + Str("TAnimal") +
        std::vector<uint8_t>{0x00, 0x00, 0x00};
    EXPECT_EQ(bytes, expected);

    TNotFilter read;
    LoadPersistentFromStream(read, stream, true);
    EXPECT_EQ(stream.Position(), stream.Size());
    EXPECT_FALSE(read.Persistent());
    EXPECT_EQ(Verdicts(read), Verdicts(*tree));

    std::unique_ptr<TPersistent> clone = CloneByStreaming(tree.get());
    auto* cloned = dynamic_cast<TNotFilter*>(clone.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_NE(cloned->SubFilters(0), static_cast<TNotFilter&>(*tree).SubFilters(0));
    EXPECT_EQ(Verdicts(*cloned), "Y--Y");
}

TEST(Filters, StreamNamingAnUnknownFilterClassFails)
{
    std::vector<uint8_t> bytes = std::vector<uint8_t>{0x01} + Str("SubFilters") +
                                 std::vector<uint8_t>{0x01, 0x06} + Str("TNoFilter") +
                                 std::vector<uint8_t>{0x01, 0x00, 0x00, 0x00};
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    TAndFilter filter;
    EXPECT_THROW(LoadPersistentFromStream(filter, stream, true), EClassNotFound);
}

namespace {

// A stream of `depth` AND filters, each the only sub-filter of the one around it.
std::vector<uint8_t> NestedAndFilters(int depth)
{
    const std::vector<uint8_t> open = Str("SubFilters") + std::vector<uint8_t>{0x01, 0x06} +
                                      Str("TAndFilter") + std::vector<uint8_t>{0x01};
    std::vector<uint8_t> bytes{0x01};
    for (int i = 0; i < depth; ++i)
        bytes = bytes + open;
    bytes.push_back(0x00);
    for (int i = 0; i < depth; ++i)
        bytes = bytes + std::vector<uint8_t>{0x00, 0x00};
    return bytes;
}

// Loads the bytes into an AND filter: "ok", or the class of the reader's own error.
std::string LoadOutcome(const std::vector<uint8_t>& bytes)
{
    TMemoryStream stream;
    if (!bytes.empty())
        stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    TAndFilter filter;
    try {
        LoadPersistentFromStream(filter, stream, true);
        return "ok";
    } catch (const EFilerError& e) {
        return e.ClassName();
    }
}

} // namespace

// Crafted and mutated object streams end in a result or the reader's error: never a stack
// overflow, a hang or a huge allocation.
TEST(Filters, RandomizedAndCraftedStreamsEndInAResultOrTheReadersError)
{
    RegisterTestClasses();
    EXPECT_EQ(LoadOutcome(NestedAndFilters(TPersistentReader::kMaxNesting - 1)), "ok");
    EXPECT_EQ(LoadOutcome(NestedAndFilters(2400)), "EReadError");

    // An unknown property holding 25,000 nested lists is skipped without recursion.
    std::vector<uint8_t> lists = std::vector<uint8_t>{0x01} + Str("Unknown");
    lists.insert(lists.end(), 25000, 0x01);
    lists.insert(lists.end(), 25000, 0x00);
    lists.push_back(0x00);
    EXPECT_EQ(LoadOutcome(lists), "EReadError");
    lists.resize(lists.size() - 100);
    EXPECT_EQ(LoadOutcome(lists), "EReadError");

    auto tree = Tree<TOrFilter>(
        List(IsA(Animal()), Tree<TNotFilter>(List(IsA(Dog()))), Tree<TAndFilter>(List())));
    TMemoryStream stream;
    SavePersistentToStream(*tree, stream);
    const auto* data = static_cast<const uint8_t*>(stream.Memory());
    const std::vector<uint8_t> valid(data, data + stream.Size());
    EXPECT_EQ(LoadOutcome(valid), "ok");

    std::mt19937 random(20261213);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = round % 10 == 0 ? NestedAndFilters(round % 300) : valid;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0:
                bytes[at] = static_cast<uint8_t>(random());
                break;
            case 1:
                bytes.insert(bytes.begin() + at, static_cast<uint8_t>(random() % 20));
                break;
            case 2:
                bytes.erase(bytes.begin() + at);
                break;
            default:
                bytes.resize(at);
                break;
            }
        }
        const std::string outcome = LoadOutcome(bytes);
        EXPECT_TRUE(outcome == "ok" || outcome == "EReadError" || outcome == "EClassNotFound")
            << outcome;
    }
}

}  // namespace filters_test
