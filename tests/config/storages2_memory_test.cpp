#include "config/storages/memorystorage.h"
#include "config/storages/threadsafestorage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace storages2_memory_test {

namespace {

std::string Bytes(rt::TMemoryStream& stream)
{
    return std::string(static_cast<const char*>(stream.Memory()), stream.Size());
}

enum TKind { kBool, kFloat, kInteger, kString, kWide };

void Write(TBaseConfigStorageEx& storage, const std::string& name, TKind kind)
{
    switch (kind) {
    case kBool:
        storage.WriteBool(name, true);
        break;
    case kFloat:
        storage.WriteFloat(name, 2.5);
        break;
    case kInteger:
        storage.WriteInteger(name, 7);
        break;
    case kString:
        storage.WriteString(name, "text");
        break;
    case kWide:
        storage.WriteWideString(name, L"wide \u0416");
        break;
    }
}

// Whether the read of that kind finds the name; the out value is checked against what Write
// stored, or against its sentinel when not found.
bool Read(TBaseConfigStorageEx& storage, const std::string& name, TKind kind)
{
    switch (kind) {
    case kBool: {
        bool value = false;
        const bool found = storage.ReadBool(name, value);
        EXPECT_EQ(value, found);
        return found;
    }
    case kFloat: {
        double value = -1;
        const bool found = storage.ReadFloat(name, value);
        EXPECT_EQ(value, found ? 2.5 : -1);
        return found;
    }
    case kInteger: {
        int32_t value = -1;
        const bool found = storage.ReadInteger(name, value);
        EXPECT_EQ(value, found ? 7 : -1);
        return found;
    }
    case kString: {
        std::string value = "untouched";
        const bool found = storage.ReadString(name, value);
        EXPECT_EQ(value, found ? "text" : "untouched");
        return found;
    }
    case kWide: {
        std::wstring value = L"untouched";
        const bool found = storage.ReadWideString(name, value);
        EXPECT_EQ(value, found ? L"wide \u0416" : L"untouched");
        return found;
    }
    }
    return false;
}

} // namespace

TEST(MemoryConfigStorage, ReadsAnswerTheStoredKindAndBooleansTakeIntegers)
{
    // Each row: what was written, and which reads find it.
    struct TCase {
        TKind written;
        std::vector<TKind> found;
    } cases[] = {
        {kBool, {kBool}},     {kFloat, {kFloat}}, {kInteger, {kInteger, kBool}},
        {kString, {kString}}, {kWide, {kWide}},
    };
    for (const TCase& c : cases) {
        TMemoryConfigStorageEx storage;
        Write(storage, "Value", c.written);
        for (TKind read : {kBool, kFloat, kInteger, kString, kWide}) {
            const bool expected = std::find(c.found.begin(), c.found.end(), read) != c.found.end();
            EXPECT_EQ(Read(storage, "value", read), expected)
                << "written " << c.written << ", read " << read;
        }
    }

    TMemoryConfigStorageEx storage;
    storage.WriteInteger("Zero", 0);
    bool flag = true;
    EXPECT_TRUE(storage.ReadBool("Zero", flag));
    EXPECT_FALSE(flag);
    storage.WriteWideString("Empty", L"");
    std::wstring wide = L"x";
    EXPECT_TRUE(storage.ReadWideString("Empty", wide));
    EXPECT_EQ(wide, L"");
}

TEST(MemoryConfigStorage, DeletionMarksHideValuesUntilTheNextWrite)
{
    TMemoryConfigStorageEx storage;

    // An unknown name gets a deletion record.
    EXPECT_FALSE(storage.HasRecord("Never"));
    storage.DeleteValue("Never");
    EXPECT_TRUE(storage.HasRecord("NEVER"));
    for (TKind kind : {kBool, kFloat, kInteger, kString, kWide})
        EXPECT_FALSE(Read(storage, "Never", kind));

    // A live value is marked, not removed, and a write revives it.
    storage.WriteInteger("Rate", 7);
    storage.DeleteValue("rate");
    EXPECT_TRUE(storage.HasRecord("Rate"));
    EXPECT_FALSE(Read(storage, "Rate", kInteger));
    EXPECT_FALSE(Read(storage, "Rate", kBool));
    storage.WriteInteger("RATE", 7);
    EXPECT_TRUE(Read(storage, "Rate", kInteger));

    // A revived record takes the new kind.
    storage.DeleteValue("Rate");
    storage.WriteString("Rate", "text");
    EXPECT_TRUE(Read(storage, "Rate", kString));
    EXPECT_FALSE(Read(storage, "Rate", kInteger));
    Write(storage, "Never", kWide);
    EXPECT_TRUE(Read(storage, "Never", kWide));
}

TEST(MemoryConfigStorage, BinariesCopyTheWholeStreamAndAppendOnRead)
{
    TMemoryConfigStorageEx storage;
    rt::TMemoryStream source;
    source.WriteBuffer("abcdef", 6); // left at its end: the whole stream is still stored
    EXPECT_TRUE(storage.WriteBinary("Blob", &source));
    source.Clear();
    source.WriteBuffer("zz", 2);

    rt::TMemoryStream target;
    target.WriteBuffer(">", 1);
    EXPECT_TRUE(storage.ReadBinary("blob", target));
    EXPECT_EQ(Bytes(target), ">abcdef");

    // Rewriting replaces the bytes; a nil stream stores none.
    storage.WriteBinary("Blob", &source);
    rt::TMemoryStream second;
    EXPECT_TRUE(storage.ReadBinary("Blob", second));
    EXPECT_EQ(Bytes(second), "zz");
    EXPECT_TRUE(storage.WriteBinary("Blob", nullptr));
    rt::TMemoryStream empty;
    EXPECT_TRUE(storage.ReadBinary("Blob", empty));
    EXPECT_EQ(empty.Size(), 0);
    EXPECT_FALSE(Read(storage, "Blob", kString));
}

// --- thread-safe decorator --------------------------------------------------------------------

TEST(ThreadSafeConfigStorage, ConcurrentWritersLoseNothing)
{
    // The memory storage has no lock of its own: unguarded, concurrent adds corrupt its list.
    TThreadSafeConfigStorage storage(new TMemoryConfigStorageEx, true);
    const int threads = 4;
    const int perThread = 400;
    std::atomic<int> ready{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            ++ready;
            while (ready < threads) {
                std::this_thread::yield();
            }
            for (int i = 0; i < perThread; ++i) {
                const std::string name = "T" + std::to_string(t) + "." + std::to_string(i);
                storage.WriteInteger(name, t * 10000 + i);
                storage.WriteString(name + ".s", name);
                storage.DeleteValue("Shared");
                storage.WriteInteger("Shared", i);
                int32_t value = 0;
                storage.ReadInteger(name, value);
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();

    for (int t = 0; t < threads; ++t) {
        for (int i = 0; i < perThread; ++i) {
            const std::string name = "T" + std::to_string(t) + "." + std::to_string(i);
            int32_t value = -1;
            ASSERT_TRUE(storage.ReadInteger(name, value)) << name;
            EXPECT_EQ(value, t * 10000 + i);
            std::string text;
            ASSERT_TRUE(storage.ReadString(name + ".s", text));
            EXPECT_EQ(text, name);
        }
    }
    int32_t shared = -1;
    EXPECT_TRUE(storage.ReadInteger("Shared", shared));
    EXPECT_EQ(shared, perThread - 1);
}

namespace {

// Calls back into the decorator from inside an operation, as a storage stacked under a section
// that is read again while writing may do.
class TReentrantStorage : public TMemoryConfigStorageEx {
public:
    TBaseConfigStorageEx* outer = nullptr;
    bool WriteInteger(const std::string& name, int32_t value) override
    {
        int32_t old = 0;
        outer->ReadInteger(name, old);
        return TMemoryConfigStorageEx::WriteInteger(name, old + value);
    }
};

} // namespace

TEST(ThreadSafeConfigStorage, NestedCallsFromTheSameThreadReenter)
{
    auto* inner = new TReentrantStorage;
    TThreadSafeConfigStorage storage(inner, true);
    inner->outer = &storage;
    storage.WriteInteger("Sum", 2);
    storage.WriteInteger("Sum", 3);
    int32_t value = 0;
    EXPECT_TRUE(storage.ReadInteger("Sum", value));
    EXPECT_EQ(value, 5);
}

}  // namespace storages2_memory_test
