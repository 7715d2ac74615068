// The analyser's scope stack and function table, hashed by name so that declaring, looking up
// and calling cost constant time on average. Both follow the parser's backtracking: the
// stack is cut back to an earlier length, the function table to the program's function count.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "program.h"

class QXSScopeStack
{
public:
    void Clear();
    // Opens a scope; declarations after it are its own until the stack is cut below it.
    void Open();
    void Declare(const std::string& name, int32_t variable);
    size_t Size() const { return entries.size(); }
    void Truncate(size_t length);
    // Changes whenever a declaration is added or removed.
    uint64_t Version() const { return version; }

    // The innermost visible variable of the name, or -1.
    int32_t Lookup(const std::string& name) const;
    // True when the innermost open scope already declares the name.
    bool DeclaredInInnermost(const std::string& name) const;

private:
    using Positions = std::vector<uint32_t>;  // positions in `entries`, innermost last
    struct Entry
    {
        int32_t variable;
        Positions* positions;  // null for the opening of a scope
    };

    std::vector<Entry> entries;
    std::vector<uint32_t> openings;  // positions of the scope openings
    std::unordered_map<std::string, Positions> names;  // nodes are stable, so entries point into it
    uint64_t version = 0;
};

// Overloads by name over a program's function list, in declaration order. The list only grows
// at its end between cuts, so new records are indexed when they are looked up.
class QXSFunctionTable
{
public:
    void Clear();
    // Forgets the records past `count` after the parser dropped them from the program.
    void Truncate(size_t count);
    // Indices of the functions of the name, in declaration order (empty when there are none).
    const std::vector<int32_t>& Overloads(const std::vector<QXSFunction>& functions, const std::string& name);

private:
    std::vector<std::vector<int32_t>*> indexed;  // the overload list of each indexed record
    std::unordered_map<std::string, std::vector<int32_t>> overloads;
};

// Cuts a scope stack back to its length at construction.
class QXSScopeCut
{
public:
    explicit QXSScopeCut(QXSScopeStack& scopes) : scopes(scopes), length(scopes.Size()) {}
    QXSScopeCut(const QXSScopeCut&) = delete;
    QXSScopeCut& operator=(const QXSScopeCut&) = delete;
    ~QXSScopeCut() { scopes.Truncate(length); }

private:
    QXSScopeStack& scopes;
    size_t length;
};
