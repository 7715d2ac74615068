/*
 * Logs, filters and stores the messages the device raises. A message enters through raise, is
 * tested by passes against the deny and allow lists, and only then is counted and kept. The public
 * methods each take the mutex themselves, while passes and Lists::matches expect it to be held
 * already; it is not recursive, so code holding it must not call a public method.
 */
#include "message_queue.h"

#include <hexrt/log.h>

namespace d3dref {
namespace {

int logSeverity(D3D11_MESSAGE_SEVERITY severity) {
    switch (severity) {
    case D3D11_MESSAGE_SEVERITY_CORRUPTION:
    case D3D11_MESSAGE_SEVERITY_ERROR: return hexrt::log::Error;
    case D3D11_MESSAGE_SEVERITY_WARNING: return hexrt::log::Warning;
    default: return hexrt::log::Info;
    }
}

template <class T>
void insertAll(std::set<int>& into, const T* list, UINT count) {
    // A null list inserts nothing, even with a nonzero count.
    for (UINT i = 0; list && i < count; ++i) into.insert(static_cast<int>(list[i]));
}

} // namespace

// One hit in one of the three sets is enough. A list holding category EXECUTION and severity ERROR
// therefore matches an EXECUTION warning too.
bool MessageQueue::Lists::matches(const Message& m) const {
    return categories.count(m.category) || severities.count(m.severity) || ids.count(m.id);
}

bool MessageQueue::passes(const Message& m) const {
    if (deny_.matches(m)) return false;
    return allow_.empty() || allow_.matches(m);
}

void MessageQueue::raise(D3D11_MESSAGE_CATEGORY category, D3D11_MESSAGE_SEVERITY severity, D3D11_MESSAGE_ID id,
                         const std::string& text) {
    // Logging comes before the filters and outside the lock, so denied messages still reach the
    // log.
    hexrt::log::Logger::log(logSeverity(severity), "D3D11 reference: " + text);
    std::lock_guard lock(mutex_);
    Message message{category, severity, id, text};
    if (!passes(message)) return;
    // Filtered messages never count as breaks, and clear leaves the count as it is.
    if (breakSeverities_.count(severity)) ++breaks_;
    messages_.push_back(std::move(message));
}

std::vector<Message> MessageQueue::stored() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

void MessageQueue::clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
}

UINT64 MessageQueue::breakCount() const {
    std::lock_guard lock(mutex_);
    return breaks_;
}

// Adds to the lists already in force rather than replacing them; clearFilter is what empties them.
void MessageQueue::addFilter(const D3D11_INFO_QUEUE_FILTER& filter) {
    std::lock_guard lock(mutex_);
    for (auto [desc, lists] : {std::pair{&filter.AllowList, &allow_}, std::pair{&filter.DenyList, &deny_}}) {
        insertAll(lists->categories, desc->pCategoryList, desc->NumCategories);
        insertAll(lists->severities, desc->pSeverityList, desc->NumSeverities);
        insertAll(lists->ids, desc->pIDList, desc->NumIDs);
    }
}

void MessageQueue::clearFilter() {
    std::lock_guard lock(mutex_);
    allow_ = {};
    deny_ = {};
}

void MessageQueue::setBreakOnSeverity(D3D11_MESSAGE_SEVERITY severity, bool enable) {
    std::lock_guard lock(mutex_);
    if (enable) breakSeverities_.insert(severity);
    else breakSeverities_.erase(severity);
}

bool MessageQueue::breaksOnSeverity(D3D11_MESSAGE_SEVERITY severity) const {
    std::lock_guard lock(mutex_);
    return breakSeverities_.count(severity) != 0;
}

} // namespace d3dref
