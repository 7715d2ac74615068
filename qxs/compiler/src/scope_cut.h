// Cuts the analyser's scope stack back to its length at construction.
#pragma once

#include <cstdint>
#include <vector>

class QXSScopeCut
{
public:
    explicit QXSScopeCut(std::vector<int32_t>& scopes) : scopes(scopes), length(scopes.size()) {}
    QXSScopeCut(const QXSScopeCut&) = delete;
    QXSScopeCut& operator=(const QXSScopeCut&) = delete;
    ~QXSScopeCut() { scopes.resize(length); }

private:
    std::vector<int32_t>& scopes;
    size_t length;
};
