/*
 * Allocates a scene Material with new; the caller has to delete it.
 */
#include "scene5/material_factory.h"

#include "scene5/material.h"

namespace VTRL {

QXC::Object* MaterialFactory::Create(const std::string& name, QXC::Node* /*parent*/, QXC::Object* /*user_data*/)
{
    return new Material(name);
}

}  // namespace VTRL
