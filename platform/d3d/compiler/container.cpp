/*
 * Turns a container into a flat run of bytes and back. Writing appends numbers and length-prefixed
 * strings field by field, with no tags or padding, so reading must take the same fields in the
 * same order, and a change on one side needs its match on the other. Lists are stored as a count
 * followed by their records, and types nest by recursion. The reader checks bounds as it goes and
 * gives a container back only after a final check of the whole input.
 */
#include "container.h"

#include <cstring>

namespace d3dref::shader {
namespace {

class Writer {
public:
    void u32(uint32_t v) {
        // Lowest byte first whatever the host's byte order: the value 1 becomes 01 00 00 00.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void text(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    std::vector<uint8_t> bytes;
};

// Failure sticks: fail() moves at_ to the end, so later reads yield 0 or an empty string and
// callers may test ok() after a group of fields. at_ never passes n_, which keeps n_ - at_ from
// wrapping.
class Reader {
public:
    Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    uint32_t u32() {
        if (n_ - at_ < 4) return fail();
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(p_[at_ + i]) << (8 * i);
        at_ += 4;
        return v;
    }
    std::string text() {
        const uint32_t size = u32();
        if (n_ - at_ < size) return fail(), std::string();
        std::string s(reinterpret_cast<const char*>(p_ + at_), size);
        at_ += size;
        return s;
    }
    // A count of records that each take at least `minimum` bytes.
    uint32_t count(size_t minimum) {
        const uint32_t c = u32();
        // Dividing avoids the overflow that c * minimum could have. With 100 bytes left and a
        // minimum of 40, a count of 2 passes and 3 fails, so a forged count can't drive a huge
        // loop.
        if (c > (n_ - at_) / minimum) return fail();
        return c;
    }
    bool ok() const { return ok_; }
    bool atEnd() const { return at_ == n_; }

private:
    uint32_t fail() {
        ok_ = false;
        at_ = n_;
        return 0;
    }
    const uint8_t* p_;
    size_t n_, at_ = 0;
    bool ok_ = true;
};

// Needs a name in memberNames for each entry of members, since both are walked with one index.
void put(Writer& w, const Type& t) {
    for (uint32_t v : {t.typeClass, t.baseType, t.rows, t.columns, t.elements, t.offset}) w.u32(v);
    w.text(t.name);
    w.u32(static_cast<uint32_t>(t.members.size()));
    for (size_t i = 0; i < t.members.size(); ++i) {
        w.text(t.memberNames[i]);
        put(w, t.members[i]);
    }
}

bool get(Reader& r, Type& t, int depth = 0) {
    // Bounds the recursion, and so the stack, on hostile nesting: the outermost type is depth 0
    // and depth 33 is refused.
    if (depth > 32) return false;
    for (uint32_t* v : {&t.typeClass, &t.baseType, &t.rows, &t.columns, &t.elements, &t.offset}) *v = r.u32();
    t.name = r.text();
    const uint32_t members = r.count(32);
    for (uint32_t i = 0; i < members && r.ok(); ++i) {
        t.memberNames.push_back(r.text());
        t.members.emplace_back();
        if (!get(r, t.members.back(), depth + 1)) return false;
    }
    return r.ok();
}

void put(Writer& w, const Parameter& p) {
    w.text(p.semanticName);
    for (uint32_t v : {p.semanticIndex, p.reg, p.systemValue, p.componentType, p.mask}) w.u32(v);
}

void get(Reader& r, Parameter& p) {
    p.semanticName = r.text();
    for (uint32_t* v : {&p.semanticIndex, &p.reg, &p.systemValue, &p.componentType, &p.mask}) *v = r.u32();
}

} // namespace

std::vector<uint8_t> write(const Container& c) {
    Writer w;
    const Reflection& r = c.reflection;
    w.u32(kMagic);
    w.u32(kVersion);
    w.u32(static_cast<uint32_t>(c.spirv.size()));
    for (uint32_t word : c.spirv) w.u32(word);
    w.u32(r.version);
    for (uint32_t v : r.threadGroup) w.u32(v);
    w.u32(static_cast<uint32_t>(r.constantBuffers.size()));
    for (const ConstantBuffer& b : r.constantBuffers) {
        w.text(b.name);
        w.u32(b.type);
        w.u32(b.size);
        w.u32(static_cast<uint32_t>(b.variables.size()));
        for (const Variable& v : b.variables) {
            w.text(v.name);
            w.u32(v.offset);
            w.u32(v.size);
            w.u32(v.flags);
            put(w, v.type);
        }
    }
    w.u32(static_cast<uint32_t>(r.bindings.size()));
    for (const Binding& b : r.bindings) {
        w.text(b.name);
        for (uint32_t v : {b.type, b.bindPoint, b.bindCount, b.flags, b.returnType, b.dimension, b.numSamples, b.space, b.id})
            w.u32(v);
    }
    for (const auto* list : {&r.inputs, &r.outputs}) {
        w.u32(static_cast<uint32_t>(list->size()));
        for (const Parameter& p : *list) put(w, p);
    }
    // A member of a local isn't moved implicitly on return; without the move the bytes would be
    // copied.
    return std::move(w.bytes);
}

std::optional<Container> read(const void* bytes, size_t length) {
    if (!bytes) return std::nullopt;
    Reader rd(static_cast<const uint8_t*>(bytes), length);
    if (rd.u32() != kMagic || rd.u32() != kVersion) return std::nullopt;
    Container c;
    Reflection& r = c.reflection;
    // The count has already proved that four bytes exist for each word, so the loop below needs no
    // ok() test.
    const uint32_t words = rd.count(4);
    for (uint32_t i = 0; i < words; ++i) c.spirv.push_back(rd.u32());
    r.version = rd.u32();
    for (uint32_t& v : r.threadGroup) v = rd.u32();
    const uint32_t buffers = rd.count(16);
    for (uint32_t i = 0; i < buffers && rd.ok(); ++i) {
        ConstantBuffer& b = r.constantBuffers.emplace_back();
        b.name = rd.text();
        b.type = rd.u32();
        b.size = rd.u32();
        const uint32_t variables = rd.count(44);
        for (uint32_t j = 0; j < variables && rd.ok(); ++j) {
            Variable& v = b.variables.emplace_back();
            v.name = rd.text();
            v.offset = rd.u32();
            v.size = rd.u32();
            v.flags = rd.u32();
            if (!get(rd, v.type)) return std::nullopt;
        }
    }
    // An empty name takes 4 bytes and the nine numbers 36, hence 40.
    const uint32_t bindings = rd.count(40);
    for (uint32_t i = 0; i < bindings && rd.ok(); ++i) {
        Binding& b = r.bindings.emplace_back();
        b.name = rd.text();
        for (uint32_t* v : {&b.type, &b.bindPoint, &b.bindCount, &b.flags, &b.returnType, &b.dimension, &b.numSamples, &b.space, &b.id})
            *v = rd.u32();
    }
    for (auto* list : {&r.inputs, &r.outputs}) {
        const uint32_t n = rd.count(24);
        for (uint32_t i = 0; i < n && rd.ok(); ++i) get(rd, list->emplace_back());
    }
    // Bytes left over are refused just like missing ones, and the emptiness test must come before
    // spirv[0] is looked at.
    if (!rd.ok() || !rd.atEnd() || c.spirv.empty() || c.spirv[0] != 0x07230203) return std::nullopt;
    return c;
}

} // namespace d3dref::shader
