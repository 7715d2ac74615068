#pragma once
// The loaders rename objects and copy labels exactly; the object keeps both protected and a
// mesh node's SetLabel appends, so these reach the members directly.

#include <string>

#include "qxc/object.h"

namespace QXC {

namespace detail {
struct ObjectMembers : Object {
    using Object::label_;
    using Object::name_;
};
} // namespace detail

inline void SetObjectName(Object& object, const std::string& name) {
    object.*(&detail::ObjectMembers::name_) = name;
}

inline void ReplaceObjectLabel(Object& object, const std::string& label) {
    object.*(&detail::ObjectMembers::label_) = label;
}

} // namespace QXC
