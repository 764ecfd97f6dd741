// The process-wide code-page converter table.
#include "foundation/system/sysinfo.h"

#include <memory>

namespace {

std::unique_ptr<TCodePageConverters> converters;

} // namespace

int32_t TCodePageConverters::CompareKeys(const uint8_t& a, const uint8_t& b)
{
    return static_cast<int32_t>(a) - static_cast<int32_t>(b);
}

TCodePageConverters* CodePageConverters()
{
    return converters.get();
}

void InitCodePageConverters()
{
    if (!converters)
        converters = std::make_unique<TCodePageConverters>();
}

void DoneCodePageConverters()
{
    converters.reset();
}
