#pragma once
// The OpenGL calls of the OpenGL information collector, behind plain types: the OpenGL headers
// define macros with the names of the record's fields, so only gl_api.cpp and gl_name_tables.cpp
// include them. Every query needs a current context.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "enum_name.h"

namespace sysinf {

// The record's list types, spelled out: this header must not include the records.
using GLTextList = std::vector<std::string>;
using GLLimitList = std::vector<std::pair<std::string, int64_t>>;

extern const EnumName glBinaryFormatNames[];
extern const EnumName glReadTypeNames[];
extern const EnumName glReadFormatNames[];
extern const EnumName glCompressedFormatNames[];

// False when no OpenGL library offers "glGetString".
bool isGLLibraryUsable();

// One query, then one glGetError: a pending error is logged (severity 5) with the query's call
// text. The integer queries start from -1; the string queries give "" for a null answer.
int32_t glGetIntegerChecked(uint32_t e);
int64_t glGetInteger64Checked(uint32_t e);
std::string glGetStringChecked(uint32_t e);
std::string glGetStringiChecked(uint32_t e, uint32_t i);
// The names of the values a count query and a list query report; empty for a count below 1.
GLTextList glGetEnumListChecked(uint32_t num, uint32_t query, const EnumName* table);

// Plain queries without the error check; they write into `values` only on success.
void glGetIntegers(uint32_t e, int32_t* values);
void glGetIntegerIndexed(uint32_t e, uint32_t index, int32_t* value);

// Appends the named limits that the version of the version table's `row` defines (rows 1 to 16;
// rows 0, 5 and 7 define none), with the 32-bit query up to 3.1 and the 64-bit query from 3.2.
void appendGLLimits(int row, GLLimitList& limits);

} // namespace sysinf
