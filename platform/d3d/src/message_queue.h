#pragma once
// The device's message list: every problem the device finds is raised here, logged as one line
// and stored unless the storage filters deny it.

#include <d3dref/reference_device.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace d3dref {

class MessageQueue {
public:
    void raise(D3D11_MESSAGE_CATEGORY category, D3D11_MESSAGE_SEVERITY severity, D3D11_MESSAGE_ID id,
               const std::string& text);

    std::vector<Message> stored() const;
    void clear();
    UINT64 breakCount() const;

    void addFilter(const D3D11_INFO_QUEUE_FILTER& filter);
    void clearFilter();
    void setBreakOnSeverity(D3D11_MESSAGE_SEVERITY severity, bool enable);
    bool breaksOnSeverity(D3D11_MESSAGE_SEVERITY severity) const;

private:
    struct Lists {
        std::set<int> categories, severities, ids;
        bool empty() const { return categories.empty() && severities.empty() && ids.empty(); }
        bool matches(const Message& m) const;
    };
    bool passes(const Message& m) const;

    mutable std::mutex mutex_;
    std::vector<Message> messages_;
    Lists allow_, deny_;
    std::set<int> breakSeverities_;
    UINT64 breaks_ = 0;
};

} // namespace d3dref
