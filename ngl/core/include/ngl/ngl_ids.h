// The id model shared by every back end: an id is the position of an object in the instance's
// list of its kind, and lists only grow until DestroyContext.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "ngl/ngl_table.h"

// Written into the caller's id when a Gen operation refuses its input.
inline constexpr uint32_t NGL_REFUSED_ID = 0xbadf00d;

template <typename Object>
class NGL_id_list
{
public:
    explicit NGL_id_list(const char* kind) : m_kind(kind) {}

    // Appends the object and returns its id.
    uint32_t Append(std::unique_ptr<Object> object)
    {
        m_objects.push_back(std::move(object));
        return static_cast<uint32_t>(m_objects.size() - 1);
    }

    // Id 0 asks for a new object: build(object) fills a fresh one, which is appended and whose
    // position is written into the id. Any other id rebuilds the object there in place with
    // build(object) (which releases what the object held first) and keeps the id. When build
    // refuses, or the id names no object, the id becomes NGL_REFUSED_ID and nothing is appended.
    template <typename Build>
    bool Generate(uint32_t& id, Build&& build)
    {
        if (id == 0) {
            auto object = std::make_unique<Object>();
            if (!build(*object)) {
                id = NGL_REFUSED_ID;
                return false;
            }
            id = Append(std::move(object));
            return true;
        }
        Object* object = Find(id);
        if (!object) {
            NGL_log_callback("!!!error: %s id %u names no object.", m_kind, id);
            id = NGL_REFUSED_ID;
            return false;
        }
        if (!build(*object)) {
            id = NGL_REFUSED_ID;
            return false;
        }
        return true;
    }

    // The object with the id, or null.
    Object* Find(uint32_t id) const { return id < m_objects.size() ? m_objects[id].get() : nullptr; }
    uint32_t Size() const { return static_cast<uint32_t>(m_objects.size()); }

    // Deletes every object in id order and empties the list; for an instance's destructor, where
    // the order in which GL or device objects are released matters.
    void DeleteAll()
    {
        for (std::unique_ptr<Object>& object : m_objects)
            object.reset();
        m_objects.clear();
    }

private:
    const char* m_kind;
    std::vector<std::unique_ptr<Object>> m_objects;
};
