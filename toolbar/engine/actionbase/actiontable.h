// One provider's actions in one place: each row gives an action's name and the key the provider's
// dispatch switches on, so GetActionNames and ExecuteAction cannot drift apart. The key is mostly
// an enumerator of the provider's own (switching over it without a default, the compiler reports
// an action listed but not handled; an extra enumerator stands for a name no row has); a provider
// whose actions differ only in settings keeps the settings as the key.
#pragma once

#include "runtime/text/sysutils.h"
#include "toolbar/engine/actionbase/actions.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace toolbarengine {

template <typename Key> class TActionTable {
public:
    struct TRow {
        const wchar_t* Name;
        Key Action;
    };

    TActionTable(std::initializer_list<TRow> rows) : rows_(rows) {}

    // The names in row order, each after a "," when the text so far is not empty (the join of
    // AppendToCommaText).
    void AppendNames(std::wstring& names) const
    {
        for (const TRow& row : rows_) {
            if (!names.empty())
                names += L',';
            names += row.Name;
        }
    }

    // The first row whose name is the same action name (SameActionName: ignoring case); nil
    // when no row has it.
    const TRow* FindRow(const std::wstring& name) const
    {
        // The comparison of SameActionName, without copying the row's name.
        for (const TRow& row : rows_)
            if (rt::WideSameText(name, row.Name))
                return &row;
        return nullptr;
    }

    // The key of that row; otherwise when no row has the name.
    Key Find(const std::wstring& name, Key otherwise) const
    {
        const TRow* row = FindRow(name);
        return row != nullptr ? row->Action : otherwise;
    }

    // The name of the first row with the key (its spelling as listed); nil when none has it.
    const wchar_t* NameOf(Key action) const
    {
        for (const TRow& row : rows_)
            if (row.Action == action)
                return row.Name;
        return nullptr;
    }

private:
    std::vector<TRow> rows_;
};

} // namespace toolbarengine
