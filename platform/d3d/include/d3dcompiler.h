#pragma once
// The shader compiler of the reference device: HLSL to SPIR-V through glslang's HLSL front end,
// packed with its reflection into the container described in compiler/CONTAINER.md.
// Blobs, macros and include handlers are the shared types of the system's DirectX headers.

#include <d3d11shader.h>
#include <directx/d3d12shader.h>

typedef ID3D10Blob ID3DBlob;

// Refused: the compiler opens no files of its own.
#define D3D_COMPILE_STANDARD_FILE_INCLUDE ((ID3DInclude*)(UINT_PTR)1)

// Accepted for source compatibility. The output does not depend on them; bits that are not listed
// here are ignored as well.
#define D3DCOMPILE_DEBUG (1 << 0)
#define D3DCOMPILE_SKIP_VALIDATION (1 << 1)
#define D3DCOMPILE_SKIP_OPTIMIZATION (1 << 2)
#define D3DCOMPILE_PACK_MATRIX_ROW_MAJOR (1 << 3)
#define D3DCOMPILE_PACK_MATRIX_COLUMN_MAJOR (1 << 4)
#define D3DCOMPILE_ENABLE_STRICTNESS (1 << 11)
#define D3DCOMPILE_ENABLE_BACKWARDS_COMPATIBILITY (1 << 12)
#define D3DCOMPILE_OPTIMIZATION_LEVEL0 (1 << 14)
#define D3DCOMPILE_OPTIMIZATION_LEVEL3 (1 << 15)
#define D3DCOMPILE_WARNINGS_ARE_ERRORS (1 << 18)

// Compiles `pSrcData` (`SrcDataSize` bytes) for `pTarget` ("vs", "ps", "gs", "hs", "ds" or "cs",
// then "_5_0" or "_5_1"). `pDefines` ends with a record whose Name is null; `pInclude` answers
// #include lines (none: an #include is an error). On success *ppCode holds the container and
// the result is S_OK; on failure *ppErrorMsgs holds "name(line,col): error: ..." lines and the
// result is E_FAIL (E_INVALIDARG for missing arguments).
HRESULT D3DCompile(LPCVOID pSrcData, SIZE_T SrcDataSize, LPCSTR pSourceName, const D3D_SHADER_MACRO* pDefines,
                   ID3DInclude* pInclude, LPCSTR pEntrypoint, LPCSTR pTarget, UINT Flags1, UINT Flags2,
                   ID3DBlob** ppCode, ID3DBlob** ppErrorMsgs);

// Reflects a container: `pInterface` is IID_ID3D11ShaderReflection or IID_ID3D12ShaderReflection.
HRESULT D3DReflect(LPCVOID pSrcData, SIZE_T SrcDataSize, REFIID pInterface, void** ppReflector);

// A blob of `Size` zeroed bytes.
HRESULT D3DCreateBlob(SIZE_T Size, ID3DBlob** ppBlob);
