#include "setup/application/appsources.h"

#include "setup/application/comcalls.h"

using setupcom::CheckObject;
using setupcom::OleBool;
using setupcom::Required;

namespace {

// Owns a SAFEARRAY handed out by the application.
class TSafeArrayOwner {
public:
    TSafeArrayOwner() = default;
    ~TSafeArrayOwner()
    {
        if (array_)
            SafeArrayDestroy(array_);
    }
    TSafeArrayOwner(const TSafeArrayOwner&) = delete;
    TSafeArrayOwner& operator=(const TSafeArrayOwner&) = delete;

    SAFEARRAY** Out() { return &array_; }
    SAFEARRAY* Get() const { return array_; }

private:
    SAFEARRAY* array_ = nullptr;
};

// Holds the array's data locked while it is read.
class TSafeArrayData {
public:
    explicit TSafeArrayData(SAFEARRAY* array) : array_(array)
    {
        rt::OleCheck(SafeArrayAccessData(array_, reinterpret_cast<void**>(&data_)),
                     "Reading the list of paths");
    }
    ~TSafeArrayData() { SafeArrayUnaccessData(array_); }
    TSafeArrayData(const TSafeArrayData&) = delete;
    TSafeArrayData& operator=(const TSafeArrayData&) = delete;

    BSTR* Data() const { return data_; }

private:
    SAFEARRAY* array_;
    BSTR* data_ = nullptr;
};

} // namespace

// ---- TSourceConfig ---------------------------------------------------------------------------

ISourceConfig* TSourceConfig::Checked() const
{
    return Required(source_, "Using a configured source");
}

std::wstring TSourceConfig::Category() const
{
    rt::TBStr category;
    rt::OleCheck(Checked()->Category(category.Out()), "Reading a source's category");
    return category.ToWString();
}

std::wstring TSourceConfig::Path() const
{
    rt::TBStr path;
    rt::OleCheck(Checked()->Path(path.Out()), "Reading a source's path");
    return path.ToWString();
}

int32_t TSourceConfig::Flags() const
{
    LONG flags = 0;
    rt::OleCheck(Checked()->Flags(&flags), "Reading a source's flags");
    return flags;
}

bool TSourceConfig::Include() const
{
    VARIANT_BOOL include = VARIANT_FALSE;
    rt::OleCheck(Checked()->Include(&include), "Reading whether a source is included");
    return include != VARIANT_FALSE;
}

// ---- TSourcesConfig --------------------------------------------------------------------------

TSourcesConfig::TSourcesConfig(rt::ComPtr<ISourcesConfig> Sources) : sources_(std::move(Sources))
{
    Required(sources_, "Using the configured sources");
    rt::Supports(sources_.Get(), private_);
}

ISourcesConfigPrivateIntf* TSourcesConfig::Private() const
{
    if (!private_)
        rt::OleCheck(E_NOINTERFACE, "Changing the configured sources");
    return private_.Get();
}

int32_t TSourcesConfig::Count() const
{
    LONG count = 0;
    rt::OleCheck(sources_->Count(&count), "Counting the configured sources");
    return count;
}

TSourceConfig TSourcesConfig::Item(int32_t Index) const
{
    rt::ComPtr<ISourceConfig> source;
    CheckObject(sources_->Item(Index, source.GetAddressOf()), source,
                "Reading a configured source");
    return TSourceConfig(std::move(source));
}

void TSourcesConfig::RemoveCategory(const std::wstring& Category) const
{
    rt::OleCheck(Private()->RemoveCategory(rt::TBStr(Category).Get()),
                 "Removing a category's sources");
}

void TSourcesConfig::AddSource(const std::wstring& Category, const std::wstring& Path, bool Include,
                               int32_t Flags) const
{
    rt::OleCheck(Private()->AddSource(rt::TBStr(Category).Get(), rt::TBStr(Path).Get(),
                                      OleBool(Include), Flags),
                 "Adding a source");
}

void TSourcesConfig::RemoveSource(const TSourceConfig& Source) const
{
    rt::OleCheck(Private()->RemoveSource(Source.Intf()), "Removing a source");
}

void TSourcesConfig::RemoveSourceAt(const std::wstring& Category, const std::wstring& Path) const
{
    rt::OleCheck(Private()->RemoveSourceAt(rt::TBStr(Category).Get(), rt::TBStr(Path).Get()),
                 "Removing a source");
}

TSourceConfig TSourcesConfig::FindSource(const std::wstring& Category,
                                         const std::wstring& Path) const
{
    rt::ComPtr<ISourceConfig> source;
    rt::OleCheck(Private()->FindSource(rt::TBStr(Category).Get(), rt::TBStr(Path).Get(),
                                       source.GetAddressOf()),
                 "Finding a source");
    return TSourceConfig(std::move(source));
}

void TSourcesConfig::GetPaths(const std::wstring& Category, TWideStringList& Paths,
                              bool WithExcluded) const
{
    TSafeArrayOwner paths;
    rt::OleCheck(Private()->GetPaths(rt::TBStr(Category).Get(), OleBool(WithExcluded), paths.Out()),
                 "Reading the paths of a category");
    SAFEARRAY* array = paths.Get();
    if (!array)
        return;
    VARTYPE type = VT_EMPTY;
    rt::OleCheck(SafeArrayGetVartype(array, &type), "Reading the list of paths");
    if (type != VT_BSTR || SafeArrayGetDim(array) != 1)
        rt::OleCheck(DISP_E_TYPEMISMATCH, "Reading the list of paths");
    LONG lower = 0;
    LONG upper = -1;
    rt::OleCheck(SafeArrayGetLBound(array, 1, &lower), "Reading the list of paths");
    rt::OleCheck(SafeArrayGetUBound(array, 1, &upper), "Reading the list of paths");
    const TSafeArrayData data(array);
    for (LONG i = 0; i <= upper - lower; ++i) {
        const BSTR path = data.Data()[i];
        Paths.Add(path ? std::wstring(path, SysStringLen(path)) : std::wstring());
    }
}

void TSourcesConfig::BeginRead() const
{
    rt::OleCheck(Private()->BeginRead(), "Beginning to read the sources");
}

void TSourcesConfig::EndRead() const
{
    rt::OleCheck(Private()->EndRead(), "Ending reading the sources");
}

void TSourcesConfig::BeginUpdate() const
{
    rt::OleCheck(Private()->BeginUpdate(), "Beginning to update the sources");
}

void TSourcesConfig::EndUpdate() const
{
    rt::OleCheck(Private()->EndUpdate(), "Ending updating the sources");
}

bool TSourcesConfig::IsFolderBlocked(const std::wstring& Path) const
{
    VARIANT_BOOL blocked = VARIANT_FALSE;
    rt::OleCheck(Private()->IsFolderBlocked(rt::TBStr(Path).Get(), &blocked),
                 "Asking whether a folder is blocked");
    return blocked != VARIANT_FALSE;
}
