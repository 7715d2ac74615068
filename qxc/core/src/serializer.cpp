/*
 * Maps C++ members to and from JSON, with the writing flag choosing the direction. When reading,
 * the current member value serves as the fallback for a value of the wrong type, so defaults must
 * be set beforehand. Vectors are stored by component index through a nested serializer, colours as
 * #RRGGBB strings.
 */
#include "qxc/serializer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <type_traits>

namespace QXC {

namespace {

// Casting a double outside the integer's range is undefined, so the ends are clamped first: for
// int, 3e9 gives 2147483647 and 2.9 gives 2; for unsigned, -5 gives 0. NaN would fail both
// comparisons, so it is caught separately.
template <typename Int>
Int Truncate(double number) {
    if (std::isnan(number)) {
        return 0;
    }
    if (number <= static_cast<double>(std::numeric_limits<Int>::min())) {
        return std::numeric_limits<Int>::min();
    }
    if (number >= static_cast<double>(std::numeric_limits<Int>::max())) {
        return std::numeric_limits<Int>::max();
    }
    return static_cast<Int>(number);
}

template <typename Number>
void SerializeNumber(JsonSerializer& s, const char* key, Number& member) {
    if (s.writing) {
        s.value[key] = static_cast<double>(member);
        return;
    }
    const hexrt::JsonValue& v = s.Member(key);
    if (!v.isNumber()) {
        return;
    }
    if constexpr (std::is_integral_v<Number>) {
        member = Truncate<Number>(v.number());
    } else {
        member = static_cast<Number>(v.number());
    }
}

void SerializeComponent(JsonSerializer& s, int index, float& component) {
    if (s.writing) {
        s.value[index] = static_cast<double>(component);
    } else {
        // The cast selects the const operator[] for reading, and the current component is passed
        // as the fallback.
        component = static_cast<float>(static_cast<const hexrt::JsonValue&>(s.value)[index].numberD(component));
    }
}

template <typename Vector, void (*Form)(Vector&, JsonSerializer&)>
void SerializeKeyedVector(JsonSerializer& s, const char* key, Vector& member) {
    // The inner serializer holds just the vector's value, so Form can address components by index.
    // When writing, that value is stored under key only after Form has filled it.
    JsonSerializer inner(s.writing);
    if (!s.writing) {
        inner.value = s.Member(key);
    }
    Form(member, inner);
    if (s.writing) {
        s.value[key] = inner.value;
    }
}

// Truncates, so 0.5 gives 127, and the mask keeps the result within two hex digits: 1.5 gives 382,
// stored as 126.
int Channel(float c) {
    return Truncate<int>(c * 255.0) & 255;
}

} // namespace

void JsonSerializer::Serialize(const char* key, float& member) { SerializeNumber(*this, key, member); }
void JsonSerializer::Serialize(const char* key, double& member) { SerializeNumber(*this, key, member); }
void JsonSerializer::Serialize(const char* key, int& member) { SerializeNumber(*this, key, member); }
void JsonSerializer::Serialize(const char* key, unsigned& member) { SerializeNumber(*this, key, member); }

void JsonSerializer::Serialize(const char* key, bool& member) {
    if (writing) {
        value[key] = member;
    } else {
        member = Member(key).booleanD(member);
    }
}

void JsonSerializer::Serialize(const char* key, std::string& member) {
    if (writing) {
        value[key] = member;
    } else if (Member(key).isString()) {
        member = Member(key).text();
    }
}

void JsonSerializer::Serialize(const char* key, Vector2& member) { SerializeKeyedVector<Vector2, SerializeVector2>(*this, key, member); }
void JsonSerializer::Serialize(const char* key, Vector3& member) { SerializeKeyedVector<Vector3, SerializeVector3>(*this, key, member); }
void JsonSerializer::Serialize(const char* key, Vector4& member) { SerializeKeyedVector<Vector4, SerializeVector4>(*this, key, member); }

void JsonSerializer::SerializeColor(const char* key, Vector3& colour) {
    if (writing) {
        // Exactly # plus six digits and the terminator; Channel's range of 0 to 255 keeps each
        // part to two digits.
        char text[8];
        std::snprintf(text, sizeof text, "#%02X%02X%02X", Channel(colour.x), Channel(colour.y), Channel(colour.z));
        value[key] = text;
        return;
    }
    const hexrt::JsonValue& v = Member(key);
    // Fewer than seven characters cannot hold # and six digits, so the colour stays as it was.
    if (!v.isString() || v.text().size() <= 6) {
        return;
    }
    // Skips the first character: #FF8000 gives 0xFF8000, split into 255, 128 and 0, which become
    // 1.0, about 0.502 and 0.
    const unsigned long bits = std::strtoul(v.string() + 1, nullptr, 16);
    colour.x = static_cast<float>((bits >> 16) & 255) / 255.0f;
    colour.y = static_cast<float>((bits >> 8) & 255) / 255.0f;
    colour.z = static_cast<float>(bits & 255) / 255.0f;
}

void SerializeVector2(Vector2& vector, JsonSerializer& s) {
    SerializeComponent(s, 0, vector.x);
    SerializeComponent(s, 1, vector.y);
}

void SerializeVector3(Vector3& vector, JsonSerializer& s) {
    SerializeComponent(s, 0, vector.x);
    SerializeComponent(s, 1, vector.y);
    SerializeComponent(s, 2, vector.z);
}

void SerializeVector4(Vector4& vector, JsonSerializer& s) {
    SerializeComponent(s, 0, vector.x);
    SerializeComponent(s, 1, vector.y);
    SerializeComponent(s, 2, vector.z);
    SerializeComponent(s, 3, vector.w);
}

} // namespace QXC
