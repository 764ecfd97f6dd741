// The stand-in's objects, reached through the session that MAPILogonEx hands out.
#pragma once

#include "standins/mapi/profile.h"

#include <vector>

// How HrQueryAllRows reaches the rows of a table the stand-in made.
RT_INTERFACE(IStandinTable, IMAPITable, "5B0E7C21-9A44-4E6B-8C3D-2F61A7D0B915")
{
    virtual HRESULT STDMETHODCALLTYPE GetRows(const std::vector<mapistandin::TProps>** rows) = 0;
};

namespace mapistandin {

using ComChainTable = rt::ComChain<IStandinTable, IMAPITable>;

IMAPISession* NewSession();

} // namespace mapistandin
