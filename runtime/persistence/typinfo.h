// Published-property tables: what a class publishes (name, kind, default, stored condition,
// property index, access), in declaration order with ancestors first, and the generic access
// functions that read and write a property of an object through its table.
// docs/published-properties.md explains how a class declares its table.
#pragma once

#include "runtime/core/exceptions.h"

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace rt {

RT_DECLARE_EXCEPTION(EPropertyError, Exception);
RT_DECLARE_EXCEPTION(EPropertyConvertError, Exception);

class TPersistent;
class TClassInfo;
class TFiler;
struct TPropInfo;

enum TPropKind : uint8_t {
    pkBoolean,
    pkInteger,  // 32-bit
    pkInt64,
    pkFloat,
    pkEnumeration,
    pkSet,
    pkString,  // 8-bit, system code page
    pkWideString,
    pkClass,  // an object reference: a persistent sub-object or a collection
};

// How a float property is stored; ftDateTime is a Double that holds a date.
enum TFloatType : uint8_t { ftSingle, ftDouble, ftExtended, ftCurr, ftDateTime };

// The value names of an enumeration, ordinal 0 first. Sets use them for their elements
// (at most 32, bit N standing for element N).
struct TEnumInfo {
    const char* TypeName;
    std::span<const char* const> Names;
};

extern const TEnumInfo BooleanEnumInfo;  // False, True

// A property value as the accessors move it: ordinal kinds (Boolean, Integer, Int64,
// enumeration, set) as int64_t, floats as double, strings, and object references.
using TPropValue = std::variant<int64_t, double, std::string, std::wstring, TPersistent*>;
using TPropGetter = TPropValue (*)(const TPersistent& instance, const TPropInfo& prop);
using TPropSetter = void (*)(TPersistent& instance, const TPropInfo& prop, const TPropValue& value);
using TStoredProc = bool (*)(const TPersistent& instance, const TPropInfo& prop);
using TNewInstanceFunc = TPersistent* (*)();

inline constexpr int32_t kNoIndex = INT32_MIN;

namespace detail {

// The access of a property without its own accessors: the class's indexed access.
TPropValue IndexedGet(const TPersistent& instance, const TPropInfo& prop);
void IndexedSet(TPersistent& instance, const TPropInfo& prop, const TPropValue& value);

template <typename Member> struct MemberTraits {
    static constexpr int form = -1;
};
// Getters: T () const, T (int index) const, a field T C::*.
template <typename C, typename R> struct MemberTraits<R (C::*)() const> {
    using Class = C;
    using Value = std::decay_t<R>;
    static constexpr int form = 0;
};
template <typename C, typename R> struct MemberTraits<R (C::*)(int) const> {
    using Class = C;
    using Value = std::decay_t<R>;
    static constexpr int form = 1;
};
template <typename C, typename R>
requires(!std::is_function_v<R>) struct MemberTraits<R C::*> {
    using Class = C;
    using Value = R;
    static constexpr int form = 2;
};
// Setters: void (T), void (int index, T).
template <typename C, typename A> struct MemberTraits<void (C::*)(A)> {
    using Class = C;
    using Value = std::decay_t<A>;
    static constexpr int form = 3;
};
template <typename C, typename A> struct MemberTraits<void (C::*)(int, A)> {
    using Class = C;
    using Value = std::decay_t<A>;
    static constexpr int form = 4;
};

[[noreturn]] void RaiseValueTypeError(const TPropInfo& prop);

template <typename T> TPropValue ToPropValue(const T& value)
{
    if constexpr (std::is_same_v<T, bool> || std::is_integral_v<T> || std::is_enum_v<T>)
        return static_cast<int64_t>(value);
    else if constexpr (std::is_floating_point_v<T>)
        return static_cast<double>(value);
    else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::wstring>)
        return value;
    else if constexpr (std::is_pointer_v<T>)
        return const_cast<TPersistent*>(static_cast<const TPersistent*>(value));
    else
        static_assert(sizeof(T) == 0, "type cannot be published");
}

template <typename T> T FromPropValue(const TPropInfo& prop, const TPropValue& value)
{
    auto take = [&]<typename Alt>() -> const Alt& {
        if (const Alt* found = std::get_if<Alt>(&value))
            return *found;
        RaiseValueTypeError(prop);
    };
    if constexpr (std::is_same_v<T, bool>)
        return take.template operator()<int64_t>() != 0;
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
        return static_cast<T>(take.template operator()<int64_t>());
    else if constexpr (std::is_floating_point_v<T>)
        return static_cast<T>(take.template operator()<double>());
    else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::wstring>)
        return take.template operator()<T>();
    else if constexpr (std::is_pointer_v<T>) {
        TPersistent* object = take.template operator()<TPersistent*>();
        T result = dynamic_cast<T>(object);
        if (object != nullptr && result == nullptr)
            throw EPropertyConvertError("Invalid property value");
        return result;
    } else
        static_assert(sizeof(T) == 0, "type cannot be published");
}

template <auto Getter> TPropValue GetThunk(const TPersistent& instance, const TPropInfo& prop);
template <auto Setter>
void SetThunk(TPersistent& instance, const TPropInfo& prop, const TPropValue& value);
template <auto Stored> bool StoredThunk(const TPersistent& instance, const TPropInfo& prop);

}  // namespace detail

// One published property. Build it with the XxxProp functions below and adjust it with the
// modifiers, e.g. rt::IntegerProp("Count").Access<&TFoo::count_, &TFoo::SetCount>().
struct TPropInfo {
    const char* Name = "";
    TPropKind Kind = pkInteger;
    // The property index given to indexed accessors; kNoIndex when the property has none.
    int32_t Index = kNoIndex;
    // The declared default of an ordinal property (Boolean, Integer, enumeration, set).
    bool HasDefault = false;
    int64_t Default = 0;
    TFloatType FloatType = ftDouble;
    const TEnumInfo* EnumInfo = nullptr;        // Boolean, enumeration, set
    const TClassInfo& (*PropClass)() = nullptr;  // class properties
    TPropGetter Getter = &detail::IndexedGet;   // never nil
    TPropSetter Setter = &detail::IndexedSet;   // nil: read-only
    TStoredProc StoredProc = nullptr;           // nil: StoredValue decides
    bool StoredValue = true;

    constexpr TPropInfo WithDefault(int64_t value) const
    {
        TPropInfo result = *this;
        result.HasDefault = true;
        result.Default = value;
        return result;
    }
    constexpr TPropInfo NoDefault() const
    {
        TPropInfo result = *this;
        result.HasDefault = false;
        result.Default = 0;
        return result;
    }
    constexpr TPropInfo WithIndex(int32_t index) const
    {
        TPropInfo result = *this;
        result.Index = index;
        return result;
    }
    // Own accessors: a getter (T () const, T (int index) const) or a field, and optionally a
    // setter (void (T), void (int index, T)) or a field; without a setter the property is
    // read-only.
    template <auto Getter, auto Setter = nullptr> constexpr TPropInfo Access() const
    {
        TPropInfo result = Read<Getter>();
        if constexpr (std::is_null_pointer_v<decltype(Setter)>)
            result.Setter = nullptr;
        else
            result.Setter = &detail::SetThunk<Setter>;
        return result;
    }
    // Replaces only the read or only the write access.
    template <auto Getter> constexpr TPropInfo Read() const
    {
        TPropInfo result = *this;
        result.Getter = &detail::GetThunk<Getter>;
        return result;
    }
    template <auto Setter> constexpr TPropInfo Write() const
    {
        TPropInfo result = *this;
        result.Setter = &detail::SetThunk<Setter>;
        return result;
    }
    constexpr TPropInfo ReadOnly() const
    {
        TPropInfo result = *this;
        result.Setter = nullptr;
        return result;
    }
    // The stored condition: a constant, or a Boolean getter (() const, (int index) const) or field.
    constexpr TPropInfo Stored(bool value) const
    {
        TPropInfo result = *this;
        result.StoredProc = nullptr;
        result.StoredValue = value;
        return result;
    }
    template <auto Condition> constexpr TPropInfo Stored() const
    {
        TPropInfo result = *this;
        result.StoredProc = &detail::StoredThunk<Condition>;
        return result;
    }

    bool IsReadOnly() const { return Setter == nullptr; }
};

namespace detail {

template <auto Getter> TPropValue GetThunk(const TPersistent& instance, const TPropInfo& prop)
{
    using Traits = MemberTraits<decltype(Getter)>;
    static_assert(Traits::form >= 0 && Traits::form <= 2, "not a getter or a field");
    const auto& self = static_cast<const typename Traits::Class&>(instance);
    if constexpr (Traits::form == 0)
        return ToPropValue((self.*Getter)());
    else if constexpr (Traits::form == 1)
        return ToPropValue((self.*Getter)(prop.Index));
    else
        return ToPropValue(self.*Getter);
}

template <auto Setter>
void SetThunk(TPersistent& instance, const TPropInfo& prop, const TPropValue& value)
{
    using Traits = MemberTraits<decltype(Setter)>;
    static_assert(Traits::form >= 2, "not a setter or a field");
    using T = typename Traits::Value;
    auto& self = static_cast<typename Traits::Class&>(instance);
    if constexpr (Traits::form == 2)
        self.*Setter = FromPropValue<T>(prop, value);
    else if constexpr (Traits::form == 3)
        (self.*Setter)(FromPropValue<T>(prop, value));
    else
        (self.*Setter)(prop.Index, FromPropValue<T>(prop, value));
}

template <auto Stored> bool StoredThunk(const TPersistent& instance, const TPropInfo& prop)
{
    using Traits = MemberTraits<decltype(Stored)>;
    static_assert(Traits::form >= 0 && Traits::form <= 2, "not a Boolean getter or field");
    const auto& self = static_cast<const typename Traits::Class&>(instance);
    if constexpr (Traits::form == 0)
        return (self.*Stored)();
    else if constexpr (Traits::form == 1)
        return (self.*Stored)(prop.Index);
    else
        return self.*Stored;
}

}  // namespace detail

constexpr TPropInfo MakePropInfo(const char* name, TPropKind kind, int32_t index)
{
    TPropInfo result;
    result.Name = name;
    result.Kind = kind;
    result.Index = index;
    return result;
}

// Property builders. A property declared without a default has none (it is then always written
// by the object writer); readers of settings treat that as False / 0.
constexpr TPropInfo BooleanProp(const char* name, int32_t index = kNoIndex)
{
    TPropInfo result = MakePropInfo(name, pkBoolean, index);
    result.EnumInfo = &BooleanEnumInfo;
    return result;
}
constexpr TPropInfo BooleanProp(const char* name, int32_t index, bool defaultValue)
{
    return BooleanProp(name, index).WithDefault(defaultValue ? 1 : 0);
}
constexpr TPropInfo IntegerProp(const char* name, int32_t index = kNoIndex)
{
    return MakePropInfo(name, pkInteger, index);
}
constexpr TPropInfo IntegerProp(const char* name, int32_t index, int32_t defaultValue)
{
    return IntegerProp(name, index).WithDefault(defaultValue);
}
constexpr TPropInfo Int64Prop(const char* name, int32_t index = kNoIndex)
{
    return MakePropInfo(name, pkInt64, index);
}
constexpr TPropInfo FloatProp(const char* name, int32_t index = kNoIndex,
                              TFloatType floatType = ftDouble)
{
    TPropInfo result = MakePropInfo(name, pkFloat, index);
    result.FloatType = floatType;
    return result;
}
constexpr TPropInfo StringProp(const char* name, int32_t index = kNoIndex)
{
    return MakePropInfo(name, pkString, index);
}
constexpr TPropInfo WideStringProp(const char* name, int32_t index = kNoIndex)
{
    return MakePropInfo(name, pkWideString, index);
}
constexpr TPropInfo EnumerationProp(const char* name, const TEnumInfo& values,
                                    int32_t index = kNoIndex)
{
    TPropInfo result = MakePropInfo(name, pkEnumeration, index);
    result.EnumInfo = &values;
    return result;
}
constexpr TPropInfo EnumerationProp(const char* name, const TEnumInfo& values, int32_t index,
                                    int32_t defaultValue)
{
    return EnumerationProp(name, values, index).WithDefault(defaultValue);
}
constexpr TPropInfo SetOfProp(const char* name, const TEnumInfo& elements, int32_t index = kNoIndex)
{
    TPropInfo result = MakePropInfo(name, pkSet, index);
    result.EnumInfo = &elements;
    return result;
}
constexpr TPropInfo SetOfProp(const char* name, const TEnumInfo& elements, int32_t index,
                              uint32_t defaultValue)
{
    return SetOfProp(name, elements, index).WithDefault(defaultValue);
}
template <typename C> constexpr TPropInfo ClassProp(const char* name, int32_t index = kNoIndex)
{
    TPropInfo result = MakePropInfo(name, pkClass, index);
    result.PropClass = &C::StaticClassInfo;
    return result;
}

// The type data of a class: its name, its parent and its published properties, ancestors first.
// A property that a class declares again under an ancestor's name replaces the ancestor's entry
// in place. Built once per class (see RT_PUBLISH) and never changed afterwards.
class TClassInfo {
public:
    TClassInfo(const char* className, const TClassInfo* parent,
               std::initializer_list<TPropInfo> ownProps, TNewInstanceFunc newInstance = nullptr);
    TClassInfo(const TClassInfo&) = delete;
    TClassInfo& operator=(const TClassInfo&) = delete;

    const std::string& ClassName() const { return className_; }
    const TClassInfo* Parent() const { return parent_; }
    // True for this class and its descendants.
    bool InheritsFrom(const TClassInfo& ancestor) const;

    int PropCount() const { return static_cast<int>(props_.size()); }
    // All properties in declaration order, ancestors first.
    std::span<const TPropInfo* const> Props() const { return props_; }
    const TPropInfo& Prop(int position) const { return *props_.at(static_cast<size_t>(position)); }
    // By name ignoring case; nil when the class has no such property.
    const TPropInfo* FindProp(std::string_view name) const;
    // By property index; nil when no property carries it.
    const TPropInfo* PropByIndex(int32_t index) const;

    // A new object of the class through its default constructor; nil when the class has none
    // (abstract, or constructed with arguments).
    bool CanCreate() const { return newInstance_ != nullptr; }
    std::unique_ptr<TPersistent> NewInstance() const;

private:
    std::string className_;
    const TClassInfo* parent_;
    std::vector<TPropInfo> ownProps_;
    std::vector<const TPropInfo*> props_;
    std::vector<const TPropInfo*> byName_;
    std::vector<const TPropInfo*> byIndex_;
    TNewInstanceFunc newInstance_;
};

template <typename C> constexpr TNewInstanceFunc NewInstanceOf()
{
    if constexpr (!std::is_abstract_v<C> && std::is_default_constructible_v<C>)
        return []() -> TPersistent* { return new C(); };
    else
        return nullptr;
}

// Root of the classes that publish properties.
class TPersistent {
public:
    virtual ~TPersistent() = default;

    static const TClassInfo& StaticClassInfo();
    virtual const TClassInfo& ClassInfo() const { return StaticClassInfo(); }
    const std::string& ClassName() const { return ClassInfo().ClassName(); }
    bool InheritsFrom(const TClassInfo& ancestor) const
    {
        return ClassInfo().InheritsFrom(ancestor);
    }

    // Copies source's state into this object. The base hands the work to source's AssignTo,
    // which raises EConvertError "Cannot assign a <source> to a <this>" unless overridden.
    virtual void Assign(const TPersistent* source);
    // Lets the object write and read values beyond its published properties.
    virtual void DefineProperties(TFiler& filer);

protected:
    virtual void AssignTo(TPersistent* dest) const;
    // The access of properties declared without own accessors, with the property (and so its
    // Index) passed. Classes that publish such properties override both.
    virtual TPropValue GetIndexedProp(const TPropInfo& prop) const;
    virtual void SetIndexedProp(const TPropInfo& prop, const TPropValue& value);

private:
    friend TPropValue detail::IndexedGet(const TPersistent&, const TPropInfo&);
    friend void detail::IndexedSet(TPersistent&, const TPropInfo&, const TPropValue&);
};

// --- access by property ----------------------------------------------------------------------

// The property of the object's class with that name (ignoring case); nil when there is none.
const TPropInfo* GetPropInfo(const TPersistent& instance, std::string_view name);
// The property carrying that index; EPropertyError when there is none.
const TPropInfo& GetPropInfoByIndex(const TPersistent& instance, int32_t index);

TPropValue GetPropValue(const TPersistent& instance, const TPropInfo& prop);
// Raises EPropertyError for a read-only property.
void SetPropValue(TPersistent& instance, const TPropInfo& prop, const TPropValue& value);

// Typed access; a property of another kind raises EPropertyError "Invalid property type: <kind>".
// Ordinal: Boolean, Integer, Int64, enumeration and set properties.
int64_t GetOrdProp(const TPersistent& instance, const TPropInfo& prop);
void SetOrdProp(TPersistent& instance, const TPropInfo& prop, int64_t value);
inline int64_t GetInt64Prop(const TPersistent& instance, const TPropInfo& prop)
{
    return GetOrdProp(instance, prop);
}
inline void SetInt64Prop(TPersistent& instance, const TPropInfo& prop, int64_t value)
{
    SetOrdProp(instance, prop, value);
}
double GetFloatProp(const TPersistent& instance, const TPropInfo& prop);
void SetFloatProp(TPersistent& instance, const TPropInfo& prop, double value);
// String and WideString properties; wide values convert through the system code page.
std::string GetStrProp(const TPersistent& instance, const TPropInfo& prop);
void SetStrProp(TPersistent& instance, const TPropInfo& prop, const std::string& value);
std::wstring GetWideStrProp(const TPersistent& instance, const TPropInfo& prop);
void SetWideStrProp(TPersistent& instance, const TPropInfo& prop, const std::wstring& value);
TPersistent* GetObjectProp(const TPersistent& instance, const TPropInfo& prop);
void SetObjectProp(TPersistent& instance, const TPropInfo& prop, TPersistent* value);
// Boolean and enumeration properties by value name; an unknown name raises
// EPropertyConvertError "Invalid property element: <name>".
std::string GetEnumProp(const TPersistent& instance, const TPropInfo& prop);
void SetEnumProp(TPersistent& instance, const TPropInfo& prop, std::string_view name);
// Set properties as element names, "a,b" or "[a,b]".
std::string GetSetProp(const TPersistent& instance, const TPropInfo& prop, bool brackets = false);
void SetSetProp(TPersistent& instance, const TPropInfo& prop, std::string_view text);

// The stored condition of the property for this object.
bool IsStoredProp(const TPersistent& instance, const TPropInfo& prop);
// True when the value equals what the object writer leaves out: the declared default of an
// ordinal property (never, without one), 0 for Int64 and floats, the empty text for strings.
// Class properties are never default.
bool IsDefaultPropValue(const TPersistent& instance, const TPropInfo& prop);

// Enumeration names: GetEnumName gives "" for a value out of range; GetEnumValue ignores case
// and gives -1 for an unknown name.
std::string GetEnumName(const TEnumInfo& info, int64_t value);
int GetEnumValue(const TEnumInfo& info, std::string_view name);
// Set texts: element names joined by commas, optionally in brackets; StringToSet accepts
// either form and raises EPropertyConvertError "Invalid property element: <name>".
std::string SetToString(const TEnumInfo& elements, uint32_t value, bool brackets = false);
uint32_t StringToSet(const TEnumInfo& elements, std::string_view text);

// --- typed access by property index (used by RT_PROP_ACCESSORS) ------------------------------

template <TPropKind Kind> struct TPropTypeOf;
template <> struct TPropTypeOf<pkBoolean> {
    using type = bool;
};
template <> struct TPropTypeOf<pkInteger> {
    using type = int32_t;
};
template <> struct TPropTypeOf<pkInt64> {
    using type = int64_t;
};
template <> struct TPropTypeOf<pkFloat> {
    using type = double;
};
template <> struct TPropTypeOf<pkString> {
    using type = std::string;
};
template <> struct TPropTypeOf<pkWideString> {
    using type = std::wstring;
};
template <TPropKind Kind> using TPropType = typename TPropTypeOf<Kind>::type;

template <TPropKind Kind>
TPropType<Kind> GetIndexedValue(const TPersistent& instance, int32_t index)
{
    const TPropInfo& prop = GetPropInfoByIndex(instance, index);
    return detail::FromPropValue<TPropType<Kind>>(prop, GetPropValue(instance, prop));
}

template <TPropKind Kind>
void SetIndexedValue(TPersistent& instance, int32_t index, const TPropType<Kind>& value)
{
    SetPropValue(instance, GetPropInfoByIndex(instance, index), detail::ToPropValue(value));
}

}  // namespace rt

// In the class body of every class with its own table; leaves the body in private access.
#define RT_PUBLISHED                                                                               \
public:                                                                                            \
    static const ::rt::TClassInfo& StaticClassInfo();                                              \
    const ::rt::TClassInfo& ClassInfo() const override                                             \
    {                                                                                              \
        return StaticClassInfo();                                                                  \
    }                                                                                              \
                                                                                                   \
private:

// In the class's source file, in the class's namespace: the table, ancestors' properties coming
// from Parent. Inside the list, Self names the class:
//   RT_PUBLISH(TFilterItem, TPersistentEx,
//              rt::BooleanProp("Persistent").Access<&Self::persistent_, &Self::persistent_>()
//                  .WithDefault(true))
#define RT_PUBLISH(Class, Parent, ...)                                                             \
    const ::rt::TClassInfo& Class::StaticClassInfo()                                               \
    {                                                                                              \
        using Self [[maybe_unused]] = Class;                                                       \
        static const ::rt::TClassInfo info(#Class, &Parent::StaticClassInfo(), {__VA_ARGS__},      \
                                           ::rt::NewInstanceOf<Class>());                          \
        return info;                                                                               \
    }

// One line per setting for classes whose properties all go through the indexed access: a list
// macro names each property once as P(Kind, Name, Index[, Default]) with Kind one of Boolean,
// Integer, Int64, Float, String, WideString, and expands twice:
//   #define USER_SECTION_PROPS(P) P(Boolean, ShowWelcomePage, 0, false) P(String, UserID, 1)
//   class TUserSection : public TSection { RT_PUBLISHED
//   public: USER_SECTION_PROPS(RT_PROP_ACCESSORS) };  // ShowWelcomePage(), SetShowWelcomePage()
//   RT_PUBLISH(TUserSection, TSection, USER_SECTION_PROPS(RT_PROP_ENTRY))
#define RT_PROP_ENTRY(Kind, Name, Index, ...)                                                      \
    ::rt::Kind##Prop(#Name, Index __VA_OPT__(, ) __VA_ARGS__),

#define RT_PROP_ACCESSORS(Kind, Name, Index, ...)                                                  \
    ::rt::TPropType<::rt::pk##Kind> Name() const                                                   \
    {                                                                                              \
        return ::rt::GetIndexedValue<::rt::pk##Kind>(*this, Index);                                \
    }                                                                                              \
    void Set##Name(const ::rt::TPropType<::rt::pk##Kind>& value)                                   \
    {                                                                                              \
        ::rt::SetIndexedValue<::rt::pk##Kind>(*this, Index, value);                                \
    }
