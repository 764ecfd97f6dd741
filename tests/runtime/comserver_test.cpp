#include "runtime/com/comserver.h"

#include <gtest/gtest.h>

#include <ocidl.h>

RT_INTERFACE(IComServerTestProbe, IUnknown, "3F0C5B8E-2D41-4C6A-9E7B-1A2B3C4D5E70")
{
    virtual HRESULT STDMETHODCALLTYPE Answer(LONG * value) = 0;
};

namespace comserver_test {

using namespace rt;

namespace {

class TProbe : public TInterfacedObject<IComServerTestProbe> {
public:
    HRESULT STDMETHODCALLTYPE Answer(LONG* value) override
    {
        *value = 42;
        return S_OK;
    }
};

class TOtherProbe : public TProbe {};

// Class ids of the test's own; each test removes what it registered.
constexpr CLSID kProbeClass = {
    0x3F0C5B8E, 0x2D41, 0x4C6A, {0x9E, 0x7B, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x71}};
constexpr CLSID kCustomClass = {
    0x3F0C5B8E, 0x2D41, 0x4C6A, {0x9E, 0x7B, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x72}};

class ComServerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        ComServer().UnregisterFactory(kProbeClass);
        ComServer().UnregisterFactory(kCustomClass);
    }
};

TEST_F(ComServerTest, RegisteredClassIsFoundAndMakesCountedObjects)
{
    EXPECT_FALSE(ComServer().FindFactory(kProbeClass));
    const ComPtr<TComObjectFactory> registered = RegisterComObjectClass<TProbe>(
        kProbeClass, L"TProbe", L"Probe object", ciMultiInstance, tmApartment);
    ASSERT_TRUE(registered);
    const ComPtr<TComObjectFactory> found = ComServer().FindFactory(kProbeClass);
    ASSERT_EQ(found.Get(), registered.Get());
    EXPECT_EQ(found->Description(), L"Probe object");
    EXPECT_EQ(found->Instancing(), ciMultiInstance);
    EXPECT_EQ(ThreadingModelText(found->ThreadingModel()), L"Apartment");

    const LONG before = ComServer().ObjectCount();
    const bool couldUnload = ComServer().CanUnload();
    ComPtr<IClassFactory> factory;
    ASSERT_TRUE(Supports(found->GetUnknown(), factory));
    ComPtr<IComServerTestProbe> probe;
    ASSERT_EQ(factory->CreateInstance(nullptr, __uuidof(IComServerTestProbe),
                                      reinterpret_cast<void**>(probe.GetAddressOf())),
              S_OK);
    LONG value = 0;
    EXPECT_EQ(probe->Answer(&value), S_OK);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(ComServer().ObjectCount(), before + 1);
    EXPECT_FALSE(ComServer().CanUnload());
    probe.Reset();
    EXPECT_EQ(ComServer().ObjectCount(), before);
    EXPECT_EQ(ComServer().CanUnload(), couldUnload);

    // An interface the object lacks makes nothing that stays alive; aggregation is refused.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(ComServer().ObjectCount(), before);
    EXPECT_EQ(factory->CreateInstance(found->GetUnknown(), IID_IUnknown, &none),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
}

TEST_F(ComServerTest, LocksKeepTheServer)
{
    const LONG before = ComServer().LockCount();
    const ComPtr<TComObjectFactory> factory =
        RegisterComObjectClass<TProbe>(kProbeClass, L"TProbe", L"", ciMultiInstance, tmApartment);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(ComServer().LockCount(), before + 2);
    EXPECT_FALSE(ComServer().CanUnload());
    factory->LockServer(FALSE);
    factory->LockServer(FALSE);
    EXPECT_EQ(ComServer().LockCount(), before);
}

TEST_F(ComServerTest, SameClassTwiceKeepsTheFirstFactory)
{
    const size_t count = ComServer().Factories().size();
    const ComPtr<TComObjectFactory> first = RegisterComObjectClass<TProbe>(
        kProbeClass, L"TProbe", L"first", ciMultiInstance, tmApartment);
    const ComPtr<TComObjectFactory> second =
        RegisterComObjectClass<TProbe>(kProbeClass, L"TProbe", L"second", ciSingleInstance, tmFree);
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(ComServer().FindFactory(kProbeClass)->Description(), L"first");
    EXPECT_EQ(ComServer().Factories().size(), count + 1);

    // Another class under a taken class id is refused and changes nothing either.
    EXPECT_THROW(
        RegisterComObjectClass<TOtherProbe>(kProbeClass, L"TOtherProbe", L"", ciInternal, tmBoth),
        EOleSysError);
    EXPECT_EQ(ComServer().FindFactory(kProbeClass).Get(), first.Get());
    EXPECT_TRUE(ComServer().UnregisterFactory(kProbeClass));
    EXPECT_FALSE(ComServer().UnregisterFactory(kProbeClass));
    EXPECT_FALSE(ComServer().FindFactory(kProbeClass));
}

TEST_F(ComServerTest, CustomCreatorAndItsFailure)
{
    bool fail = false;
    HRESULT failure = S_OK;
    const ComPtr<TComObjectFactory> factory = ComServer().RegisterFactory(
        kCustomClass, L"TCustom", L"", ciInternal, tmSingle, [&]() -> ComPtr<IUnknown> {
            OleCheck(failure, "Making the object");
            if (fail)
                throw Exception("cannot make it");
            const ComPtr<TProbe> probe = MakeComObject<TProbe>();
            return ComPtr<IUnknown>(probe->GetUnknown());
        });
    EXPECT_EQ(ThreadingModelText(factory->ThreadingModel()), L"");
    ComPtr<IUnknown> made;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown,
                                      reinterpret_cast<void**>(made.GetAddressOf())),
              S_OK);
    EXPECT_TRUE(made);
    fail = true;
    made.Reset();
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown,
                                      reinterpret_cast<void**>(made.GetAddressOf())),
              E_UNEXPECTED);
    EXPECT_FALSE(made);
    // A COM error keeps its own code.
    failure = CLASS_E_CLASSNOTAVAILABLE;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown,
                                      reinterpret_cast<void**>(made.GetAddressOf())),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_FALSE(made);
}

} // namespace

}  // namespace comserver_test
