/*
 * Moves the three probe lists to and from JSON through one helper, whose direction follows the
 * serializer's writing flag. Each vector passes through its own small JsonSerializer, so
 * SerializeVector3 alone decides the element format.
 */
#include "scene5/gi2_data.h"

namespace VTRL {
namespace {

void SerializeList(QXC::JsonSerializer& serializer, const char* key, std::vector<QXC::Vector3>& list)
{
    if (serializer.writing) {
        hexrt::JsonValue array = hexrt::JsonValue::array();
        for (QXC::Vector3& vector : list) {
            QXC::JsonSerializer element(true);
            QXC::SerializeVector3(vector, element);
            array.push_back(element.value);
        }
        // An empty list is still written, as an empty array, so reading it back clears the list
        // instead of keeping old entries.
        serializer.value[key] = array;
        return;
    }
    const hexrt::JsonValue& array = serializer.Member(key);
    if (!array.isArray())
        return;
    list.assign(array.size(), QXC::Vector3());
    for (size_t i = 0; i < list.size(); ++i) {
        QXC::JsonSerializer element(array[i], false);
        QXC::SerializeVector3(list[i], element);
    }
}

}  // namespace

void GI2Data::Serialize(QXC::JsonSerializer& serializer)
{
    SerializeList(serializer, "position", positions);
    SerializeList(serializer, "sampling_pos", sampling_positions);
    SerializeList(serializer, "half_extent", half_extents);
}

}  // namespace VTRL
