#pragma once
// Result codes of the management layer: negative means failure.

#include <cstdint>

namespace wmi {

using Status = int32_t;

constexpr Status WBEM_S_NO_ERROR = 0;
// Fewer objects than asked for: the enumeration ended. Also "already initialised".
constexpr Status WBEM_S_FALSE = 1;
constexpr Status CO_E_NOTINITIALIZED = static_cast<Status>(0x800401F0u);
constexpr Status REGDB_E_CLASSNOTREG = static_cast<Status>(0x80040154u);
constexpr Status WBEM_E_NOT_FOUND = static_cast<Status>(0x80041002u);
constexpr Status WBEM_E_INVALID_NAMESPACE = static_cast<Status>(0x8004100Eu);
constexpr Status WBEM_E_INVALID_CLASS = static_cast<Status>(0x80041010u);
constexpr Status WBEM_E_INVALID_QUERY = static_cast<Status>(0x80041017u);
constexpr Status WBEM_E_INVALID_QUERY_TYPE = static_cast<Status>(0x80041018u);

} // namespace wmi
