/*
 * Keeps two name indexes that can be rolled back in step with the parser. The scope stack stores
 * declarations and scope openings in one sequence, while a map gives each name the positions of
 * its declarations; both are updated together. The function table catches up with the program's
 * function list whenever overloads are requested.
 */
#include "symbol_tables.h"

void QXSScopeStack::Clear()
{
    entries.clear();
    openings.clear();
    names.clear();
    // The counter is advanced, not reset, so a version remembered from before the clear does not
    // match again.
    ++version;
}

void QXSScopeStack::Open()
{
    openings.push_back(static_cast<uint32_t>(entries.size()));
    entries.push_back(Entry{-1, nullptr});
}

void QXSScopeStack::Declare(const std::string& name, int32_t variable)
{
    ++version;
    Positions& positions = names[name];
    positions.push_back(static_cast<uint32_t>(entries.size()));
    entries.push_back(Entry{variable, &positions});
}

void QXSScopeStack::Truncate(size_t length)
{
    while (entries.size() > length) {
        // Entries leave in reverse order of arrival, so the last position in a name's list is the
        // one being removed. With x declared at 1 and 4, cutting to length 4 makes the x at 1
        // visible again.
        if (entries.back().positions) {
            entries.back().positions->pop_back();
            ++version;
        }
        else
            openings.pop_back();
        entries.pop_back();
    }
}

int32_t QXSScopeStack::Lookup(const std::string& name) const
{
    const auto found = names.find(name);
    if (found == names.end() || found->second.empty())
        return -1;
    return entries[found->second.back()].variable;
}

bool QXSScopeStack::DeclaredInInnermost(const std::string& name) const
{
    const auto found = names.find(name);
    if (found == names.end() || found->second.empty())
        return false;
    // With the last opening at position 3, a name at 5 belongs to the innermost scope and a name
    // at 1 to an outer one. Before any opening, all declarations share one scope.
    return openings.empty() || found->second.back() > openings.back();
}

void QXSFunctionTable::Clear()
{
    indexed.clear();
    overloads.clear();
}

void QXSFunctionTable::Truncate(size_t count)
{
    // Lists are filled in index order, so the newest record is the last element of its own list.
    while (indexed.size() > count) {
        indexed.back()->pop_back();
        indexed.pop_back();
    }
}

const std::vector<int32_t>& QXSFunctionTable::Overloads(const std::vector<QXSFunction>& functions,
                                                        const std::string& name)
{
    static const std::vector<int32_t> kNone;
    // Only counts are compared. If records are dropped and others added before the next lookup,
    // Truncate must be called in between, or the old names stay indexed.
    Truncate(functions.size());
    while (indexed.size() < functions.size()) {
        std::vector<int32_t>& list = overloads[functions[indexed.size()].name];
        list.push_back(static_cast<int32_t>(indexed.size()));
        // The pointer survives later insertions because unordered_map does not move its elements
        // when it rehashes.
        indexed.push_back(&list);
    }
    const auto found = overloads.find(name);
    return found == overloads.end() ? kNone : found->second;
}
