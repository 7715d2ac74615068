#pragma once
// The live cursors of one row type. The cache holds weak references only: a cursor that the user
// interface released leaves the list at the next attach or refresh. While deferred (from
// construction until the first refresh) attaching computes no rows.
// Threads: attach, refresh and the row sources run on one thread (the command thread); the posted
// tasks install the rows on the user-interface thread.

#include <memory>
#include <utility>
#include <vector>

#include "cursors/CursorUpdateCallback.h"
#include "cursors/ListCursor.h"

template <typename T>
class CursorCache {
public:
    void setPoster(CursorUpdateCallback* poster) { m_poster = poster; }
    // Forgets every cursor and defers again; the poster stays.
    void reset() {
        m_cursors.clear();
        m_deferred = true;
    }
    void suspend() { m_deferred = true; }
    bool isDeferred() const { return m_deferred; }
    std::size_t size() const { return m_cursors.size(); }

    void attach(const std::shared_ptr<ListCursor<T>>& cursor) {
        std::erase_if(m_cursors, [](const std::weak_ptr<ListCursor<T>>& entry) { return entry.expired(); });
        m_cursors.push_back(cursor);
        if (!m_deferred) {
            post(cursor);
        }
    }

    // Recomputes and posts the rows of every live cursor. A row source that throws ends the
    // refresh at that cursor; those before it keep their posted rows.
    void refresh() {
        m_deferred = false;
        for (auto entry = m_cursors.begin(); entry != m_cursors.end();) {
            if (std::shared_ptr<ListCursor<T>> cursor = entry->lock()) {
                post(cursor);
                ++entry;
            } else {
                entry = m_cursors.erase(entry);
            }
        }
    }

private:
    void post(const std::shared_ptr<ListCursor<T>>& cursor) {
        auto rows = std::make_shared<typename ListCursor<T>::Rows>(cursor->loadRows());
        if (m_poster) {
            // The old rows come back into the shared list and die with the task.
            m_poster->postCursorUpdate([cursor, rows] { cursor->setRows(*rows); });
        }
    }

    std::vector<std::weak_ptr<ListCursor<T>>> m_cursors;
    CursorUpdateCallback* m_poster = nullptr;
    bool m_deferred = true;
};
