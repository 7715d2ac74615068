#pragma once
// The compiler's blob: a reference-counted block of bytes.

#include <d3d11.h>

#include <string>
#include <vector>

namespace d3dref::shader {

ID3D10Blob* makeBlob(std::vector<unsigned char> bytes);
// A zero-terminated text.
ID3D10Blob* makeTextBlob(const std::string& text);

} // namespace d3dref::shader
