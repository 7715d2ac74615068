/*
 * Keeps a light's four occlusion queries as a ring in which the slot after the current one is the
 * oldest.
 */
#include "dx11tests/uvq_light.h"

namespace UVQ {

Light::Light(const std::string& name, QXC::Node* parent, QXC::Object* userData) : QXC::Light(name, parent, userData) {}

Light::~Light() { releaseQueries(); }

void Light::AdvanceQuery() { currentSlot_ = (currentSlot_ + 1) % kQuerySlots; }

ID3D11Query* Light::BeginQuery() {
    issued_[currentSlot_] = 1;
    return queries_[currentSlot_];
}

// With slot 2 current this looks at (2 + 1) % 4 = 3, the slot used before 0, 1 and 2.
std::uint8_t Light::IsOldestQueryIssued() const { return issued_[(currentSlot_ + 1) % kQuerySlots]; }

ID3D11Query* Light::GetOldestQuery() const { return queries_[(currentSlot_ + 1) % kQuerySlots]; }

void Light::SetQueries(ID3D11Query* q0, ID3D11Query* q1, ID3D11Query* q2, ID3D11Query* q3) {
    // The old references go first, so a query that is handed in again needs a reference of its
    // own.
    releaseQueries();
    queries_[0] = q0;
    queries_[1] = q1;
    queries_[2] = q2;
    queries_[3] = q3;
}

void Light::releaseQueries() {
    for (ID3D11Query*& query : queries_) {
        if (query) query->Release();
        query = nullptr;
    }
}

Light* UVQLightFactory::Create(const std::string& name, QXC::Node* parent, QXC::Object* userData) {
    return new Light(name, parent, userData);
}

} // namespace UVQ
