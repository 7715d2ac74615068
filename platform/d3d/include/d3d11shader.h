/*
 * Declares the abstract interfaces through which a compiled shader is asked about its constant
 * buffers, bound resources, signatures and instruction counts. A query starts at
 * ID3D11ShaderReflection, goes to a constant buffer by index or name, then to a variable and its
 * type, and a struct type leads on to its member types. The GetDesc call at each level gives the
 * counts that bound the indices used for the next.
 */
#pragma once
// Shader reflection for Direct3D 11. The descriptions are those of the shared Direct3D 12
// reflection header, except the binding description, which has no register space or range id.

#include <d3d11.h>
#include <directx/d3d12shader.h>

// These are aliases, not copies: both names denote one type, so a change to the shared struct
// changes this API too, and overloads cannot tell the two apart.
typedef D3D12_SHADER_DESC D3D11_SHADER_DESC;
typedef D3D12_SHADER_BUFFER_DESC D3D11_SHADER_BUFFER_DESC;
typedef D3D12_SHADER_VARIABLE_DESC D3D11_SHADER_VARIABLE_DESC;
typedef D3D12_SHADER_TYPE_DESC D3D11_SHADER_TYPE_DESC;
typedef D3D12_SIGNATURE_PARAMETER_DESC D3D11_SIGNATURE_PARAMETER_DESC;

// A distinct type from its Direct3D 12 counterpart, so a binding must be copied across field by
// field rather than cast.
struct D3D11_SHADER_INPUT_BIND_DESC {
    LPCSTR Name;
    D3D_SHADER_INPUT_TYPE Type;
    // First register of a consecutive range: BindPoint 2 with BindCount 3 covers registers 2, 3
    // and 4.
    UINT BindPoint;
    UINT BindCount;
    UINT uFlags;
    D3D_RESOURCE_RETURN_TYPE ReturnType;
    D3D_SRV_DIMENSION Dimension;
    UINT NumSamples;
};

// Declared early because variables point back to their buffer while buffers hand out variables.
struct ID3D11ShaderReflectionConstantBuffer;

// Types, variables and constant buffers belong to their reflection and are not reference counted.
struct ID3D11ShaderReflectionType {
    virtual HRESULT STDMETHODCALLTYPE GetDesc(D3D11_SHADER_TYPE_DESC* pDesc) = 0;
    virtual ID3D11ShaderReflectionType* STDMETHODCALLTYPE GetMemberTypeByIndex(UINT Index) = 0;
    virtual ID3D11ShaderReflectionType* STDMETHODCALLTYPE GetMemberTypeByName(LPCSTR Name) = 0;
    virtual LPCSTR STDMETHODCALLTYPE GetMemberTypeName(UINT Index) = 0;
    // A mismatch is reported as S_FALSE, which SUCCEEDED accepts, so compare the result with S_OK.
    virtual HRESULT STDMETHODCALLTYPE IsEqual(ID3D11ShaderReflectionType* pType) = 0;
    virtual ID3D11ShaderReflectionType* STDMETHODCALLTYPE GetSubType() = 0;
    virtual ID3D11ShaderReflectionType* STDMETHODCALLTYPE GetBaseClass() = 0;
    virtual UINT STDMETHODCALLTYPE GetNumInterfaces() = 0;
    virtual ID3D11ShaderReflectionType* STDMETHODCALLTYPE GetInterfaceByIndex(UINT uIndex) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsOfType(ID3D11ShaderReflectionType* pType) = 0;
    virtual HRESULT STDMETHODCALLTYPE ImplementsInterface(ID3D11ShaderReflectionType* pBase) = 0;
};

struct ID3D11ShaderReflectionVariable {
    virtual HRESULT STDMETHODCALLTYPE GetDesc(D3D11_SHADER_VARIABLE_DESC* pDesc) = 0;
    virtual ID3D11ShaderReflectionType* STDMETHODCALLTYPE GetType() = 0;
    virtual ID3D11ShaderReflectionConstantBuffer* STDMETHODCALLTYPE GetBuffer() = 0;
    virtual UINT STDMETHODCALLTYPE GetInterfaceSlot(UINT uArrayIndex) = 0;
};

struct ID3D11ShaderReflectionConstantBuffer {
    virtual HRESULT STDMETHODCALLTYPE GetDesc(D3D11_SHADER_BUFFER_DESC* pDesc) = 0;
    virtual ID3D11ShaderReflectionVariable* STDMETHODCALLTYPE GetVariableByIndex(UINT Index) = 0;
    virtual ID3D11ShaderReflectionVariable* STDMETHODCALLTYPE GetVariableByName(LPCSTR Name) = 0;
};

// Callers own a reference to this object alone; pointers obtained through it must not be used
// after its final Release.
struct ID3D11ShaderReflection : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetDesc(D3D11_SHADER_DESC* pDesc) = 0;
    virtual ID3D11ShaderReflectionConstantBuffer* STDMETHODCALLTYPE GetConstantBufferByIndex(UINT Index) = 0;
    virtual ID3D11ShaderReflectionConstantBuffer* STDMETHODCALLTYPE GetConstantBufferByName(LPCSTR Name) = 0;
    // ResourceIndex is a position in the list of bound resources, not a register: a lone texture
    // at register 5 has index 0 and BindPoint 5.
    virtual HRESULT STDMETHODCALLTYPE GetResourceBindingDesc(UINT ResourceIndex, D3D11_SHADER_INPUT_BIND_DESC* pDesc) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputParameterDesc(UINT ParameterIndex, D3D11_SIGNATURE_PARAMETER_DESC* pDesc) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputParameterDesc(UINT ParameterIndex, D3D11_SIGNATURE_PARAMETER_DESC* pDesc) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPatchConstantParameterDesc(UINT ParameterIndex, D3D11_SIGNATURE_PARAMETER_DESC* pDesc) = 0;
    virtual ID3D11ShaderReflectionVariable* STDMETHODCALLTYPE GetVariableByName(LPCSTR Name) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResourceBindingDescByName(LPCSTR Name, D3D11_SHADER_INPUT_BIND_DESC* pDesc) = 0;
    virtual UINT STDMETHODCALLTYPE GetMovInstructionCount() = 0;
    virtual UINT STDMETHODCALLTYPE GetMovcInstructionCount() = 0;
    virtual UINT STDMETHODCALLTYPE GetConversionInstructionCount() = 0;
    virtual UINT STDMETHODCALLTYPE GetBitwiseInstructionCount() = 0;
    virtual D3D_PRIMITIVE STDMETHODCALLTYPE GetGSInputPrimitive() = 0;
    virtual BOOL STDMETHODCALLTYPE IsSampleFrequencyShader() = 0;
    virtual UINT STDMETHODCALLTYPE GetNumInterfaceSlots() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMinFeatureLevel(D3D_FEATURE_LEVEL* pLevel) = 0;
    // Returns the product of the three sizes as well as storing them: 8, 8 and 1 give 64.
    virtual UINT STDMETHODCALLTYPE GetThreadGroupSize(UINT* pSizeX, UINT* pSizeY, UINT* pSizeZ) = 0;
    virtual UINT64 STDMETHODCALLTYPE GetRequiresFlags() = 0;
};
// The other interfaces here have no IID because they do not derive from IUnknown and so cannot be
// reached through QueryInterface.
VANTREL_D3D_IID(ID3D11ShaderReflection, 0x8d536ca1, 0x0cca, 0x4956, 0xa8, 0x37, 0x78, 0x69, 0x63, 0x75, 0x55, 0x84);
