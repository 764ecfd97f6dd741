#include "runtime/com/com.h"

#include <gtest/gtest.h>

#include <objidl.h>

#include <string>

RT_INTERFACE(IComTestSink, IUnknown, "6E1F0A52-8B3C-4D7E-9F10-2A3B4C5D6E7F")
{
    virtual HRESULT STDMETHODCALLTYPE Keep(IUnknown * object) = 0;
};

RT_INTERFACE(IComTestGreeter, IUnknown, "0B6D2C41-7A1E-4F3B-8C5D-9E0F1A2B3C4D")
{
    virtual HRESULT STDMETHODCALLTYPE Greet(LONG * value) = 0;
};

RT_INTERFACE(IComTestLoudGreeter, IComTestGreeter, "A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF")
{
    virtual HRESULT STDMETHODCALLTYPE Shout(LONG * value) = 0;
};

RT_INTERFACE(IComTestCounter, IUnknown, "5F4E3D2C-1B0A-4998-8776-655443322110")
{
    virtual ULONG STDMETHODCALLTYPE Count() = 0;
};

namespace com_test {

using namespace rt;

namespace {

class TSink : public TInterfacedObject<IComTestSink> {
public:
    explicit TSink(bool keep) : keep_(keep) {}
    HRESULT STDMETHODCALLTYPE Keep(IUnknown* object) override
    {
        ComPtr<IUnknown> held(object);
        if (keep_)
            kept = held;
        return S_OK;
    }
    ComPtr<IUnknown> kept;

private:
    bool keep_;
};

// Hands itself to the sink from its constructor, as event sinks and sited objects do.
class TGreeter
    : public TInterfacedObject<ComChain<IComTestLoudGreeter, IComTestGreeter>, IComTestCounter> {
public:
    TGreeter(IComTestSink* sink, bool* destroyed) : destroyed_(destroyed)
    {
        sink->Keep(static_cast<IComTestCounter*>(this));
        ComPtr<IComTestGreeter> self(this);
        self.Reset();
    }
    ~TGreeter() override { *destroyed_ = true; }

    HRESULT STDMETHODCALLTYPE Greet(LONG* value) override
    {
        *value = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Shout(LONG* value) override
    {
        *value = 2;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE Count() override { return RefCount(); }

private:
    bool* destroyed_;
};

struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComScope() { CoUninitialize(); }
};

}  // namespace

TEST(ComObject, ConstructorMayHandOutItsOwnInterface)
{
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "sink keeps the object" : "sink lets go");
        ComPtr<TSink> sink = MakeComObject<TSink>(keep);
        bool destroyed = false;
        ComPtr<TGreeter> greeter = MakeComObject<TGreeter>(sink.Get(), &destroyed);
        ASSERT_FALSE(destroyed);
        EXPECT_EQ(greeter->Count(), keep ? 2u : 1u);

        greeter.Reset();
        EXPECT_EQ(destroyed, !keep);
        sink->kept.Reset();
        EXPECT_TRUE(destroyed);
    }
}

TEST(ComObject, AnswersItsInterfacesWithOneIdentity)
{
    ComPtr<TSink> sink = MakeComObject<TSink>(false);
    bool destroyed = false;
    ComPtr<TGreeter> greeter = MakeComObject<TGreeter>(sink.Get(), &destroyed);
    IUnknown* identity = greeter->GetUnknown();

    ComPtr<IComTestGreeter> plain;
    ComPtr<IComTestLoudGreeter> loud;
    ComPtr<IComTestCounter> counter;
    ASSERT_TRUE(Supports(identity, plain));
    ASSERT_TRUE(Supports(identity, loud));
    ASSERT_TRUE(Supports(identity, counter));
    LONG value = 0;
    plain->Greet(&value);
    EXPECT_EQ(value, 1);
    loud->Shout(&value);
    EXPECT_EQ(value, 2);

    for (IUnknown* via : {static_cast<IUnknown*>(plain.Get()), static_cast<IUnknown*>(loud.Get()),
                          static_cast<IUnknown*>(counter.Get())}) {
        ComPtr<IUnknown> unknown;
        ASSERT_EQ(via->QueryInterface(__uuidof(IUnknown),
                                      reinterpret_cast<void**>(unknown.GetAddressOf())),
                  S_OK);
        EXPECT_EQ(unknown.Get(), identity);
    }

    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(identity->QueryInterface(__uuidof(IComTestSink), &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(identity->QueryInterface(__uuidof(IUnknown), nullptr), E_POINTER);
    EXPECT_FALSE(Supports(identity, __uuidof(IComTestSink)));
    EXPECT_FALSE(Supports(nullptr, __uuidof(IUnknown)));

    plain.Reset();
    loud.Reset();
    counter.Reset();
    EXPECT_EQ(greeter->Count(), 1u);
}

TEST(ComGuid, TextRoundTripAndBadText)
{
    struct Case {
        const char* text;
        const char* canonical;
    };
    const Case cases[] = {
        {"{00000000-0000-0000-C000-000000000046}", "{00000000-0000-0000-C000-000000000046}"},
        {"{0b6d2c41-7a1e-4f3b-8c5d-9e0f1a2b3c4d}", "{0B6D2C41-7A1E-4F3B-8C5D-9E0F1A2B3C4D}"},
        {"{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}", "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GUIDToString(StringToGUID(c.text)), c.canonical) << c.text;
    EXPECT_EQ(StringToGUID("{00000000-0000-0000-C000-000000000046}"), __uuidof(IUnknown));
    EXPECT_EQ(GUIDToString(__uuidof(IComTestGreeter)), "{0B6D2C41-7A1E-4F3B-8C5D-9E0F1A2B3C4D}");

    const char* bad[] = {
        "",
        "00000000-0000-0000-C000-000000000046",
        "{00000000-0000-0000-C000-000000000046",
        "{00000000-0000-0000-C000-00000000004G}",
        "{00000000-0000-0000-C000+000000000046}",
        "{00000000-0000-0000-C000-0000000000460}",
        "{00000000-0000-0000-C000-000000000046} ",
        "{0x000000-0000-0000-C000-000000000046}",
    };
    for (const char* text : bad) {
        try {
            StringToGUID(text);
            ADD_FAILURE() << text << ": no error";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + std::string(text) + "' is not a valid GUID value");
        }
    }

    GUID first = CreateGUID();
    GUID second = CreateGUID();
    EXPECT_NE(first, second);
    EXPECT_EQ(StringToGUID(GUIDToString(first)), first);
}

TEST(ComClasses, ProgIDLookupAndCreation)
{
    ComScope com;
    EXPECT_EQ(GUIDToString(ProgIDToClassID("Msxml2.DOMDocument")),
              "{F6D90F11-9C73-11D3-B32E-00C04F990BB4}");
    ComPtr<IUnknown> table = CreateComObject(CLSID_StdGlobalInterfaceTable);
    EXPECT_TRUE(Supports(table.Get(), IID_IGlobalInterfaceTable));

    try {
        ProgIDToClassID("Nexora.NoSuchClass");
        ADD_FAILURE() << "no error";
    } catch (const EOleSysError& e) {
        EXPECT_EQ(e.ErrorCode(), CO_E_CLASSSTRING);
    }
    try {
        CreateComObject(__uuidof(IComTestGreeter));
        ADD_FAILURE() << "no error";
    } catch (const EOleSysError& e) {
        EXPECT_EQ(e.ErrorCode(), REGDB_E_CLASSNOTREG);
    }
}

TEST(ComBStr, OwnsAndConvertsItsText)
{
    TBStr empty;
    EXPECT_EQ(empty.Get(), nullptr);
    EXPECT_EQ(empty.ToWString(), L"");
    EXPECT_EQ(TBStr(std::string()).Get(), nullptr);

    TBStr ansi(std::string("caf\xE9"));  // system code page 1252
    EXPECT_EQ(ansi.ToWString(), L"caf\xE9");
    EXPECT_EQ(ansi.Length(), 4u);
    EXPECT_EQ(ansi.ToString(), "caf\xE9");

    TBStr wide(std::wstring(L"a\0b", 3));  // embedded nulls survive
    EXPECT_EQ(wide.Length(), 3u);
    TBStr copy = wide;
    EXPECT_NE(copy.Get(), wide.Get());
    EXPECT_EQ(copy.ToWString(), std::wstring(L"a\0b", 3));
    TBStr moved = std::move(copy);
    EXPECT_EQ(copy.Get(), nullptr);
    EXPECT_EQ(moved.Length(), 3u);

    // An [out] argument frees the previous text first.
    ASSERT_EQ(VarBstrFromI4(42, LOCALE_USER_DEFAULT, 0, moved.Out()), S_OK);
    EXPECT_EQ(moved.ToWString(), L"42");
    BSTR raw = moved.Detach();
    EXPECT_EQ(moved.Get(), nullptr);
    moved.Attach(raw);
    EXPECT_EQ(moved.ToString(), "42");
}

}  // namespace com_test
