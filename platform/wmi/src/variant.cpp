/*
 * Holds typed values and the named property lists made of them. The factories set a type tag
 * together with the payload field that belongs to it, and toText reads the payload back by that
 * tag, giving the text that WQL conditions compare. An Object keeps its properties in the order
 * they were first set and finds them by a linear search without regard to case.
 */
#include "wmi/variant.h"
#include "wmi/object.h"

#include <algorithm>
#include <strings.h>

namespace wmi {

Variant Variant::null()
{
    return {};
}

Variant Variant::string(std::string value)
{
    Variant v;
    v.type = VarType::Bstr;
    v.text = std::move(value);
    return v;
}

Variant Variant::int32(int32_t value)
{
    Variant v;
    v.type = VarType::I4;
    v.number = value;
    return v;
}

Variant Variant::uint32(uint32_t value)
{
    Variant v;
    v.type = VarType::UI4;
    v.number = value;
    return v;
}

Variant Variant::uint64(uint64_t value)
{
    Variant v;
    v.type = VarType::UI8;
    // Kept in signed form, so a value from 2^63 up turns negative here; toText casts it back
    // before printing.
    v.number = static_cast<int64_t>(value);
    return v;
}

Variant Variant::boolean(bool value)
{
    Variant v;
    v.type = VarType::Bool;
    // True is -1, as in the Windows VARIANT_BOOL, so its text is "-1" and not "1".
    v.number = value ? -1 : 0;
    return v;
}

Variant Variant::int32Array(std::vector<int32_t> values)
{
    Variant v;
    v.type = VarType::I4Array;
    v.array = std::move(values);
    return v;
}

std::optional<std::string> Variant::toText() const
{
    switch (type) {
    case VarType::Bstr:
        return text;
    case VarType::I4:
    case VarType::UI4:
    case VarType::Bool:
        return std::to_string(number);
    case VarType::UI8:
        return std::to_string(static_cast<uint64_t>(number));
    // Null and arrays have no text, so a WQL condition on them does not hold.
    case VarType::Null:
    case VarType::I4Array:
        break;
    }
    return std::nullopt;
}

namespace {

bool sameName(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

} // namespace

void Object::set(const std::string& name, Variant value)
{
    // Replacing in place keeps the position and the first spelling of the name: setting NAME after
    // Name changes the value only.
    const auto it = std::find_if(properties_.begin(), properties_.end(),
        [&](const Property& p) { return sameName(p.first, name); });
    if (it != properties_.end())
        it->second = std::move(value);
    else
        properties_.emplace_back(name, std::move(value));
}

Status Object::get(const std::string& name, Variant& out) const
{
    for (const auto& [key, value] : properties_) {
        if (sameName(key, name)) {
            out = value;
            return WBEM_S_NO_ERROR;
        }
    }
    // out keeps its former value when the name is absent.
    return WBEM_E_NOT_FOUND;
}

bool Object::has(const std::string& name) const
{
    Variant ignored;
    return get(name, ignored) == WBEM_S_NO_ERROR;
}

} // namespace wmi
