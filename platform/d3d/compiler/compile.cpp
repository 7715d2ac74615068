// D3DCompile on glslang's HLSL front end. Registers of the four classes get their own binding
// ranges, glslang's comparing gathers lose the Bias operand it adds to them, the SPIR-V is
// checked by the SPIR-V validator, and the reflection comes from glslang's
// own reflection (resources, thread-group size) and from the SPIR-V (constant-buffer layouts,
// signatures).
#define ENABLE_HLSL 1

#include "blob.h"
#include "container.h"
#include "gather_repair.h"

#include <d3dcompiler.h>

#include <glslang/Include/Types.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv-tools/libspirv.hpp>
#include <spirv_cross/spirv_cross_c.h>

#include <algorithm>
#include <map>
#include <cctype>
#include <memory>
#include <mutex>
#include <sstream>

namespace d3dref::shader {
namespace {

// First binding of each register class.
constexpr unsigned kShiftB = 0, kShiftT = 16, kShiftS = 144, kShiftU = 160;

// Ties the two letters of a target to glslang's stage and to the program type that compile puts
// into the version word. The prefix has room for the letters and a terminator, which the
// comparison in parseTarget needs.
struct Stage {
    char prefix[3];
    EShLanguage language;
    UINT programType;  // D3D12_SHADER_VERSION_TYPE
};
constexpr Stage kStages[] = {
    {"vs", EShLangVertex, D3D12_SHVER_VERTEX_SHADER},      {"ps", EShLangFragment, D3D12_SHVER_PIXEL_SHADER},
    {"gs", EShLangGeometry, D3D12_SHVER_GEOMETRY_SHADER},  {"hs", EShLangTessControl, D3D12_SHVER_HULL_SHADER},
    {"ds", EShLangTessEvaluation, D3D12_SHVER_DOMAIN_SHADER}, {"cs", EShLangCompute, D3D12_SHVER_COMPUTE_SHADER},
};

// "vs_5_0" and the like; null for any other text.
const Stage* parseTarget(const char* target, UINT& minor) {
    // Tested first, since building a std::string from a null pointer is undefined.
    if (!target) return nullptr;
    const std::string t = target;
    // The length is tested before the rest, so t[5] is always inside the text. "vs_5_1" passes;
    // "vs_4_0", "vs_5_2" and "vs_5_10" do not.
    if (t.size() != 6 || t.compare(2, 3, "_5_") != 0 || (t[5] != '0' && t[5] != '1')) return nullptr;
    // Set before the prefix is looked up, so the caller may use minor only when the result is not
    // null.
    minor = UINT(t[5] - '0');
    for (const Stage& s : kStages)
        if (t.compare(0, 2, s.prefix) == 0) return &s;
    return nullptr;
}

// Reads #include files through the caller's handler.
class Includer : public glslang::TShader::Includer {
public:
    // The handler is borrowed, not owned. It may be null, in which case open finds no file.
    explicit Includer(ID3DInclude* handler) : handler_(handler) {}
    IncludeResult* includeSystem(const char* name, const char*, size_t) override { return open(D3D_INCLUDE_SYSTEM, name); }
    IncludeResult* includeLocal(const char* name, const char*, size_t) override { return open(D3D_INCLUDE_LOCAL, name); }
    void releaseInclude(IncludeResult* result) override {
        // glslang can hand back null for an include that was not found.
        if (!result) return;
        // The result only points into the handler's buffer, so the buffer is closed here, when
        // glslang is done with the text, and not in open. handler_ is not null at this point,
        // because open makes a result only when it has a handler.
        handler_->Close(result->headerData);
        delete result;
    }

private:
    // Serves both include forms. Null tells glslang that the file was not found, which ends as an
    // error in the shader's log. The handler gets no parent data, so nested includes are requested
    // by name and type alone.
    IncludeResult* open(D3D_INCLUDE_TYPE type, const char* name) {
        if (!handler_) return nullptr;
        LPCVOID data = nullptr;
        UINT bytes = 0;
        if (FAILED(handler_->Open(type, name, nullptr, &data, &bytes)) || !data) return nullptr;
        return new IncludeResult(name, static_cast<const char*>(data), bytes, nullptr);
    }
    ID3DInclude* handler_;
};

// glslang's "ERROR: name:12: text" lines as "name(12,1): error: text". The front end reports
// lines only, so the column is always 1.
std::string formatLog(const std::string& log) {
    std::istringstream in(log);
    std::string out, text;
    while (std::getline(in, text)) {
        if (text.empty()) continue;
        const bool error = text.rfind("ERROR: ", 0) == 0, warning = text.rfind("WARNING: ", 0) == 0;
        // Length of the prefix to cut off. Zero marks a line that is neither error nor warning; it
        // finds no position below and is copied unchanged.
        const size_t start = error ? 7 : warning ? 9 : 0;
        // "name:line: message": the line number is the last ":digits:" before the message.
        const size_t lineEnd = start ? text.find(": ", start) : std::string::npos;
        // For "ERROR: a.hlsl:12: bad", start is 7, lineEnd is the colon at 16 and lineStart the
        // colon at 13, which gives "a.hlsl(12,1): error: bad".
        const size_t lineStart = lineEnd == std::string::npos ? std::string::npos : text.rfind(':', lineEnd - 1);
        // The lower bound keeps the colon of the prefix itself from counting: in "ERROR: foo: bar"
        // the search backwards lands on index 5, before start, so the line stays as it is. At
        // least one character must lie between the colons, and all of them must be digits.
        const bool located = lineStart != std::string::npos && lineStart >= start && lineEnd > lineStart + 1 &&
                             std::all_of(text.begin() + long(lineStart) + 1, text.begin() + long(lineEnd), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
        if (located)
            out += text.substr(start, lineStart - start) + "(" + text.substr(lineStart + 1, lineEnd - lineStart - 1) + ",1): " +
                   (error ? "error: " : "warning: ") + text.substr(lineEnd + 2) + "\n";
        else
            out += text + "\n";
    }
    return out;
}

// Undoes the shift that compile gives glslang for each class: binding 21 with the texture shift 16
// is register 5. A binding below the shift is returned as it is, which also keeps the unsigned
// subtraction from wrapping.
uint32_t registerOf(uint32_t binding, uint32_t shift) { return binding >= shift ? binding - shift : binding; }

uint32_t srvDimension(const glslang::TSampler& s) {
    switch (s.dim) {
    case glslang::Esd1D: return s.arrayed ? D3D_SRV_DIMENSION_TEXTURE1DARRAY : D3D_SRV_DIMENSION_TEXTURE1D;
    case glslang::Esd2D:
        // Multisampling is looked at for 2D textures only, and before the plain forms, because it
        // has dimension values of its own.
        if (s.ms) return s.arrayed ? D3D_SRV_DIMENSION_TEXTURE2DMSARRAY : D3D_SRV_DIMENSION_TEXTURE2DMS;
        return s.arrayed ? D3D_SRV_DIMENSION_TEXTURE2DARRAY : D3D_SRV_DIMENSION_TEXTURE2D;
    case glslang::Esd3D: return D3D_SRV_DIMENSION_TEXTURE3D;
    case glslang::EsdCube: return s.arrayed ? D3D_SRV_DIMENSION_TEXTURECUBEARRAY : D3D_SRV_DIMENSION_TEXTURECUBE;
    case glslang::EsdBuffer: return D3D_SRV_DIMENSION_BUFFER;
    default: return D3D_SRV_DIMENSION_UNKNOWN;
    }
}

uint32_t returnType(glslang::TBasicType type) {
    switch (type) {
    case glslang::EbtInt: return D3D_RETURN_TYPE_SINT;
    case glslang::EbtUint: return D3D_RETURN_TYPE_UINT;
    default: return D3D_RETURN_TYPE_FLOAT;
    }
}

uint32_t spaceOf(const glslang::TType& type) {
    const glslang::TQualifier& q = type.getQualifier();
    // Without an explicit set, layoutSet holds a marker of glslang's and not a usable number, so
    // space 0 is reported.
    return q.hasSet() ? q.layoutSet : 0;
}

// Order of the bound-resource list: samplers, textures, read-write resources, constant buffers.
int bindingRank(uint32_t type) {
    switch (type) {
    case D3D_SIT_SAMPLER: return 0;
    case D3D_SIT_TEXTURE: case D3D_SIT_STRUCTURED: case D3D_SIT_TBUFFER: return 1;
    case D3D_SIT_CBUFFER: return 3;
    // Typed and structured read-write resources both land here, between textures and constant
    // buffers.
    default: return 2;
    }
}

// Merges three lists of glslang's reflection: uniform variables (samplers, textures, images),
// uniform blocks (constant buffers) and buffer blocks (structured buffers). It needs a program
// that has been through mapIO and buildReflection, since the registers are worked out from the
// final bindings.
std::vector<Binding> reflectBindings(const glslang::TProgram& program) {
    std::vector<Binding> out;
    for (int i = 0; i < program.getNumUniformVariables(); ++i) {
        const glslang::TObjectReflection& u = program.getUniform(i);
        const glslang::TType* type = u.getType();
        // glslang gives textures, images and samplers the same basic type, EbtSampler. Other
        // uniforms, such as the members of constant buffers, are no bindings of their own and are
        // skipped.
        if (!type || type->getBasicType() != glslang::EbtSampler) continue;
        const glslang::TSampler& s = type->getSampler();
        Binding b;
        b.name = u.name;
        b.space = spaceOf(*type);
        // An array counts its outer dimension, so Texture2D t[4] gives 4. A plain resource, or an
        // array without a known size, counts as 1.
        b.bindCount = type->isArray() && type->getOuterArraySize() > 0 ? uint32_t(type->getOuterArraySize()) : 1;
        if (s.isPureSampler()) {
            b.type = D3D_SIT_SAMPLER;
            b.bindPoint = registerOf(uint32_t(u.getBinding()), kShiftS);
            if (s.isShadow()) b.flags |= D3D_SIF_COMPARISON_SAMPLER;
        } else {
            b.type = s.isImage() ? D3D_SIT_UAV_RWTYPED : D3D_SIT_TEXTURE;
            // Images were shifted into the read-write range and textures into the texture range,
            // so the same test must pick both the type and the shift to take off.
            b.bindPoint = registerOf(uint32_t(u.getBinding()), s.isImage() ? kShiftU : kShiftT);
            b.returnType = returnType(s.type);
            b.dimension = srvDimension(s);
            b.numSamples = s.ms ? 0xffffffffu : 0;
            // The component count less one goes into bits 2 and 3: four components give 3 << 2 =
            // 12, two give 4 and one gives 0. The max keeps a size of 0 from wrapping below zero.
            b.flags |= (uint32_t(std::max(1u, s.vectorSize)) - 1) << 2;  // D3D_SIF_TEXTURE_COMPONENTS
        }
        out.push_back(b);
    }
    for (int i = 0; i < program.getNumUniformBlocks(); ++i) {
        const glslang::TObjectReflection& block = program.getUniformBlock(i);
        Binding b;
        b.name = block.name;
        b.type = D3D_SIT_CBUFFER;
        b.bindPoint = registerOf(uint32_t(block.getBinding()), kShiftB);
        if (block.getType()) b.space = spaceOf(*block.getType());
        out.push_back(b);
    }
    for (int i = 0; i < program.getNumBufferBlocks(); ++i) {
        const glslang::TObjectReflection& block = program.getBufferBlock(i);
        // Read-only is what tells a StructuredBuffer from its read-write form here; it decides the
        // type and the range the register is taken from. A block without type information counts
        // as read-write.
        const bool readOnly = block.getType() && block.getType()->getQualifier().isReadOnly();
        Binding b;
        b.name = block.name;
        b.type = readOnly ? D3D_SIT_STRUCTURED : D3D_SIT_UAV_RWSTRUCTURED;
        b.bindPoint = registerOf(uint32_t(block.getBinding()), readOnly ? kShiftT : kShiftU);
        b.returnType = D3D_RETURN_TYPE_MIXED;
        b.dimension = D3D_SRV_DIMENSION_BUFFER;
        if (block.getType()) b.space = spaceOf(*block.getType());
        out.push_back(b);
    }
    // Sorts by rank, then by register: t0, b0, u0 and s1 come out as s1, t0, u0, b0. Being stable,
    // the sort leaves entries with equal rank and register in the order in which the three loops
    // added them.
    std::stable_sort(out.begin(), out.end(), [](const Binding& a, const Binding& b) {
        return std::pair(bindingRank(a.type), a.bindPoint) < std::pair(bindingRank(b.type), b.bindPoint);
    });
    for (Binding& b : out) b.id = b.bindPoint;
    return out;
}

// The SPIR-V side of the reflection, through SPIRV-Cross's C API.
class SpirvReflection {
public:
    // A constructor has no result to return, so a failed step just leaves resources_ null. Call
    // ok() before constantBuffers or signature, which use the handles unchecked.
    explicit SpirvReflection(const std::vector<uint32_t>& words) {
        spvc_context_create(&context_);
        spvc_parsed_ir ir = nullptr;
        if (spvc_context_parse_spirv(context_, words.data(), words.size(), &ir) != SPVC_SUCCESS) return;
        if (spvc_context_create_compiler(context_, SPVC_BACKEND_NONE, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler_) != SPVC_SUCCESS) return;
        spvc_compiler_create_shader_resources(compiler_, &resources_);
    }
    // The context owns the parsed code, the compiler, the resources and the strings they return,
    // so this one call frees them all. The methods copy names into std::string, which lets their
    // results outlive this object.
    ~SpirvReflection() { spvc_context_destroy(context_); }
    // A copy would destroy the same context a second time.
    SpirvReflection(const SpirvReflection&) = delete;
    SpirvReflection& operator=(const SpirvReflection&) = delete;

    bool ok() const { return resources_ != nullptr; }

    std::vector<ConstantBuffer> constantBuffers() {
        std::vector<ConstantBuffer> out;
        const spvc_reflected_resource* list = nullptr;
        size_t count = 0;
        spvc_resources_get_resource_list_for_type(resources_, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &list, &count);
        for (size_t i = 0; i < count; ++i) {
            ConstantBuffer b;
            b.name = list[i].name;
            const std::string typeName = spvc_compiler_get_name(compiler_, list[i].base_type_id);
            // A block without an instance name goes by the name of its type. compile later matches
            // this name against glslang's block name, so it must not stay empty.
            if (b.name.empty()) b.name = typeName;
            b.type = D3D_CT_CBUFFER;
            spvc_type block = spvc_compiler_get_type_handle(compiler_, list[i].base_type_id);
            size_t size = 0;
            spvc_compiler_get_declared_struct_size(compiler_, block, &size);
            // Rounded up to whole 16-byte registers: 20 bytes give 35 / 16 * 16 = 32, while 32
            // stays 32.
            b.size = uint32_t((size + 15) / 16 * 16);
            const spvc_buffer_range* ranges = nullptr;
            size_t rangeCount = 0;
            // Lists the members that the shader really accesses. Members outside the list are
            // still reported below, only without D3D_SVF_USED.
            spvc_compiler_get_active_buffer_ranges(compiler_, list[i].id, &ranges, &rangeCount);
            const unsigned members = spvc_type_get_num_member_types(block);
            for (unsigned m = 0; m < members; ++m) {
                Variable v;
                v.name = spvc_compiler_get_member_name(compiler_, list[i].base_type_id, m);
                unsigned offset = 0;
                spvc_compiler_type_struct_member_offset(compiler_, block, m, &offset);
                size_t memberSize = 0;
                spvc_compiler_get_declared_struct_member_size(compiler_, block, m, &memberSize);
                v.offset = offset;
                v.size = uint32_t(memberSize);
                for (size_t r = 0; r < rangeCount; ++r)
                    if (ranges[r].index == m) v.flags |= D3D_SVF_USED;
                v.type = typeOf(list[i].base_type_id, m);
                b.variables.push_back(std::move(v));
            }
            out.push_back(std::move(b));
        }
        return out;
    }

    // Collects one side of the stage's interface. Ordinary variables come first, with the
    // locations glslang gave them; built-ins have no location, so they are given registers
    // afterwards.
    std::vector<Parameter> signature(bool inputs) {
        std::vector<Parameter> out;
        const spvc_reflected_resource* list = nullptr;
        size_t count = 0;
        spvc_resources_get_resource_list_for_type(resources_, inputs ? SPVC_RESOURCE_TYPE_STAGE_INPUT : SPVC_RESOURCE_TYPE_STAGE_OUTPUT, &list, &count);
        for (size_t i = 0; i < count; ++i) {
            Parameter p = parameter(list[i].id, list[i].type_id);
            p.reg = spvc_compiler_get_decoration(compiler_, list[i].id, SpvDecorationLocation);
            out.push_back(std::move(p));
        }
        const spvc_reflected_builtin_resource* builtins = nullptr;
        spvc_resources_get_builtin_resource_list_for_type(resources_, inputs ? SPVC_BUILTIN_RESOURCE_TYPE_STAGE_INPUT : SPVC_BUILTIN_RESOURCE_TYPE_STAGE_OUTPUT,
                                                          &builtins, &count);
        uint32_t next = 0;
        // First register after the ordinary variables: locations 0 and 2 give 3. With no ordinary
        // variables it is 0.
        for (const Parameter& p : out) next = std::max(next, p.reg + 1);
        for (size_t i = 0; i < count; ++i) {
            Parameter p = parameter(builtins[i].resource.id, builtins[i].value_type_id);
            if (p.semanticName.empty()) continue;  // a built-in without a semantic of its own
            // A render target's register is its index, so SV_Target2 sits in 2 and uses up no free
            // register. Other built-ins take the next free one in list order.
            p.reg = p.systemValue == D3D_NAME_TARGET ? p.semanticIndex : next++;
            out.push_back(std::move(p));
        }
        std::stable_sort(out.begin(), out.end(), [](const Parameter& a, const Parameter& b) { return a.reg < b.reg; });
        return out;
    }

private:
    // Describes one member of a struct and calls itself for nested structs. It takes the parent's
    // id and the member's index, not just the member's type, because SPIR-V keeps offsets and
    // matrix layout on the member of the parent.
    Type typeOf(spvc_type_id structId, unsigned member) {
        spvc_type parent = spvc_compiler_get_type_handle(compiler_, structId);
        const spvc_type_id id = spvc_type_get_member_type(parent, member);
        spvc_type t = spvc_compiler_get_type_handle(compiler_, id);
        Type out;
        if (spvc_type_get_num_array_dimensions(t) > 0) out.elements = spvc_type_get_array_dimension(t, 0);
        unsigned offset = 0;
        spvc_compiler_type_struct_member_offset(compiler_, parent, member, &offset);
        out.offset = offset;
        const spvc_basetype base = spvc_type_get_basetype(t);
        if (base == SPVC_BASETYPE_STRUCT) {
            out.typeClass = D3D_SVC_STRUCT;
            out.baseType = D3D_SVT_VOID;
            // Names belong to the struct itself and not to an array of it, so the base type id is
            // used here and for the members; the array's own id would not lead to them.
            out.name = spvc_compiler_get_name(compiler_, spvc_type_get_base_type_id(t));
            const unsigned members = spvc_type_get_num_member_types(t);
            for (unsigned m = 0; m < members; ++m) {
                out.memberNames.push_back(spvc_compiler_get_member_name(compiler_, spvc_type_get_base_type_id(t), m));
                out.members.push_back(typeOf(spvc_type_get_base_type_id(t), m));
            }
            out.rows = 1;
            out.columns = 0;
            // A struct counts as one row of all its scalars: float4 a[2] with float3x3 b gives
            // 2*1*4 + 1*3*3 = 17 columns. The max makes a member that is no array count once.
            for (const Type& m : out.members) out.columns += std::max(1u, m.elements) * m.rows * m.columns;
            return out;
        }
        // Base types not named here are reported as float, and the name built below follows the
        // same choice.
        out.baseType = base == SPVC_BASETYPE_INT32 ? D3D_SVT_INT : base == SPVC_BASETYPE_UINT32 ? D3D_SVT_UINT
                     : base == SPVC_BASETYPE_BOOLEAN ? D3D_SVT_BOOL : base == SPVC_BASETYPE_FP64 ? D3D_SVT_DOUBLE : D3D_SVT_FLOAT;
        const unsigned vector = spvc_type_get_vector_size(t), columns = spvc_type_get_columns(t);
        static const char* const kBase[] = {"float", "int", "uint", "bool", "double"};
        const char* baseName = kBase[out.baseType == D3D_SVT_INT ? 1 : out.baseType == D3D_SVT_UINT ? 2 : out.baseType == D3D_SVT_BOOL ? 3
                                     : out.baseType == D3D_SVT_DOUBLE ? 4 : 0];
        if (columns > 1) {
            // HLSL's rows are the columns of the SPIR-V matrix; column-major packing (the HLSL
            // default) shows in SPIR-V as row-major.
            out.rows = columns;
            // A float3x4 arrives as 3 columns of 4-component vectors, so rows is 3, columns is 4
            // and the name reads "float3x4".
            out.columns = vector;
            out.typeClass = spvc_compiler_has_member_decoration(compiler_, structId, member, SpvDecorationRowMajor) ? D3D_SVC_MATRIX_COLUMNS : D3D_SVC_MATRIX_ROWS;
            out.name = std::string(baseName) + std::to_string(out.rows) + "x" + std::to_string(out.columns);
        } else {
            out.rows = 1;
            out.columns = vector;
            out.typeClass = vector > 1 ? D3D_SVC_VECTOR : D3D_SVC_SCALAR;
            out.name = std::string(baseName) + (vector > 1 ? std::to_string(vector) : "");
        }
        return out;
    }

    // Builds a signature entry from a variable's semantic and value type. The register is left to
    // signature, which knows whether the variable has a location.
    Parameter parameter(SpvId id, spvc_type_id typeId) {
        Parameter p;
        std::string semantic;
        // The semantic is there because compile turns on setEnvTargetHlslFunctionality1. A
        // variable without one gets an empty name, which signature uses to drop built-ins.
        if (spvc_compiler_has_decoration(compiler_, id, SpvDecorationUserSemantic))
            semantic = spvc_compiler_get_decoration_string(compiler_, id, SpvDecorationUserSemantic);
        // Splits trailing digits off: "TEXCOORD12" becomes "TEXCOORD" and 12, and "POSITION" keeps
        // its whole name with index 0. A name without digits must not reach stoul, which throws on
        // empty text.
        size_t digits = semantic.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(semantic[digits - 1]))) --digits;
        p.semanticName = semantic.substr(0, digits);
        p.semanticIndex = digits < semantic.size() ? uint32_t(std::stoul(semantic.substr(digits))) : 0;
        p.systemValue = systemValue(p.semanticName);
        spvc_type t = spvc_compiler_get_type_handle(compiler_, typeId);
        const spvc_basetype base = spvc_type_get_basetype(t);
        p.componentType = base == SPVC_BASETYPE_INT32 ? D3D_REGISTER_COMPONENT_SINT32
                        : base == SPVC_BASETYPE_UINT32 ? D3D_REGISTER_COMPONENT_UINT32 : D3D_REGISTER_COMPONENT_FLOAT32;
        const unsigned vector = std::min(4u, std::max(1u, spvc_type_get_vector_size(t)));
        // One bit for each component, starting at x: three components give (1 << 3) - 1 = 7. The
        // clamp above keeps the mask between 1 and 15.
        p.mask = (1u << vector) - 1;
        return p;
    }

    // Takes its own copy of the name to capitalise, so the match ignores case and the caller's
    // name is left alone. The index must already be split off: "SV_TARGET1" would not match the
    // table.
    static uint32_t systemValue(std::string name) {
        for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
        static const std::pair<const char*, uint32_t> kNames[] = {
            {"SV_POSITION", D3D_NAME_POSITION}, {"SV_CLIPDISTANCE", D3D_NAME_CLIP_DISTANCE},
            {"SV_CULLDISTANCE", D3D_NAME_CULL_DISTANCE}, {"SV_RENDERTARGETARRAYINDEX", D3D_NAME_RENDER_TARGET_ARRAY_INDEX},
            {"SV_VIEWPORTARRAYINDEX", D3D_NAME_VIEWPORT_ARRAY_INDEX}, {"SV_VERTEXID", D3D_NAME_VERTEX_ID},
            {"SV_PRIMITIVEID", D3D_NAME_PRIMITIVE_ID}, {"SV_INSTANCEID", D3D_NAME_INSTANCE_ID},
            {"SV_ISFRONTFACE", D3D_NAME_IS_FRONT_FACE}, {"SV_SAMPLEINDEX", D3D_NAME_SAMPLE_INDEX},
            {"SV_TARGET", D3D_NAME_TARGET}, {"SV_DEPTH", D3D_NAME_DEPTH}, {"SV_COVERAGE", D3D_NAME_COVERAGE},
        };
        for (const auto& [text, value] : kNames)
            if (name == text) return value;
        // Names that are no listed system value, such as TEXCOORD, are ordinary semantics.
        return D3D_NAME_UNDEFINED;
    }

    // Owns what the two handles below point to. All three start as null, so that ok() gives the
    // right answer after a constructor that returned early.
    spvc_context context_ = nullptr;
    spvc_compiler compiler_ = nullptr;
    spvc_resources resources_ = nullptr;
};

// glslang gives semantics in capitals; the names in the source keep their own spelling, which
// the input-layout match compares exactly. Maps each capitalised name after a ':' to its first
// spelling in the source.
std::map<std::string, std::string> semanticSpellings(const std::string& source) {
    std::map<std::string, std::string> out;
    // This is a text search, not a parse, so a register clause or the second half of a ?: adds
    // entries as well. Those that equal no semantic in the signature are simply not looked up.
    for (size_t at = source.find(':'); at != std::string::npos; at = source.find(':', at + 1)) {
        size_t begin = at + 1;
        while (begin < source.size() && (source[begin] == ' ' || source[begin] == '\t')) ++begin;
        size_t end = begin;
        while (end < source.size() && (std::isalnum(static_cast<unsigned char>(source[end])) || source[end] == '_')) ++end;
        // Nothing that looks like a name follows, as with "::" or a line break after the colon.
        if (end == begin) continue;
        std::string spelling = source.substr(begin, end - begin), upper = spelling;
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        // emplace leaves an existing key alone, which is what makes the first spelling win.
        out.emplace(upper, spelling);
    }
    return out;
}

// Puts the source's spelling back into names that glslang capitalised. A name that is not in the
// map stays as it is.
void respell(std::vector<Parameter>& signature, const std::map<std::string, std::string>& spellings) {
    for (Parameter& p : signature) {
        const std::string full = p.semanticIndex ? p.semanticName + std::to_string(p.semanticIndex) : p.semanticName;
        auto it = spellings.find(full);
        // The name with its number is tried first, then the name alone, for an index that is not
        // written out in the source.
        if (it == spellings.end()) it = spellings.find(p.semanticName);
        // The spelling found may include the number, so it is cut to the length of the name:
        // TEXCOORD with index 1 finds "TexCoord1" and becomes "TexCoord". Capitalising does not
        // change the length, so the cut falls in the right place.
        if (it != spellings.end()) p.semanticName = it->second.substr(0, p.semanticName.size());
    }
}

// Appends the validator's messages to the log, so earlier front-end warnings are kept. The
// environment has to agree with the Vulkan 1.0 target that compile sets.
bool validate(const std::vector<uint32_t>& words, std::string& log) {
    spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_0);
    tools.SetMessageConsumer([&log](spv_message_level_t, const char*, const spv_position_t&, const char* message) {
        log += std::string("spirv-val: error: ") + message + "\n";
    });
    return tools.Validate(words);
}

// An empty container means failure, with the reasons in log. A full one can still come with a log,
// which then holds warnings.
struct Outcome {
    std::optional<Container> container;
    std::string log;
};

// Runs parse, link, binding assignment, SPIR-V generation, validation and reflection in that
// order, and returns at the first step that fails. Calls must not overlap; D3DCompile holds a lock
// around this one.
Outcome compile(const std::string& source, const std::string& name, const std::string& preamble, ID3DInclude* include,
                const char* entry, const Stage& stage, UINT minor) {
    static std::once_flag initialised;
    // glslang must be set up once in the process before any shader is made.
    std::call_once(initialised, [] { glslang::InitializeProcess(); });
    Outcome out;
    // glslang keeps these pointers instead of copying the text, so the locals and the strings
    // behind them must outlive shader. Declaring them before it ensures that.
    const char* text = source.c_str();
    const int length = int(source.size());
    const char* names = name.c_str();
    glslang::TShader shader(stage.language);
    shader.setStringsWithLengthsAndNames(&text, &length, &names, 1);
    shader.setPreamble(preamble.c_str());
    shader.setEntryPoint(entry);
    shader.setSourceEntryPoint(entry);
    shader.setEnvInput(glslang::EShSourceHlsl, stage.language, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // Makes glslang write the HLSL semantics into the SPIR-V, where SpirvReflection::parameter
    // reads them. Without this the signatures would have no names.
    shader.setEnvTargetHlslFunctionality1();
    shader.setHlslIoMapping(true);
    // Gives a binding to resources that have no register clause.
    shader.setAutoMapBindings(true);
    // These shifts keep b0, t0, s0 and u0 apart in Vulkan's single binding space: they become 0,
    // 16, 144 and 160. reflectBindings takes the same shifts off again, so a change here must be
    // made there too.
    shader.setShiftBinding(glslang::EResUbo, kShiftB);
    shader.setShiftBinding(glslang::EResTexture, kShiftT);
    shader.setShiftBinding(glslang::EResSampler, kShiftS);
    shader.setShiftBinding(glslang::EResUav, kShiftU);
    shader.setShiftBinding(glslang::EResSsbo, kShiftU);
    shader.setShiftBinding(glslang::EResImage, kShiftU);
    // The same rules go to parse and link. EShMsgHlslOffsets selects HLSL's packing of constant
    // buffers, which the reported offsets depend on.
    const auto rules = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl | EShMsgHlslOffsets);
    Includer includer(include);
    bool ok = shader.parse(GetDefaultResources(), 100, false, rules, includer);
    // Read before the result is tested, so a failure has its messages and a success keeps its
    // warnings.
    out.log = formatLog(shader.getInfoLog());
    if (!ok) return out;
    // Declared after shader so that it is destroyed first: glslang requires a program to go before
    // the shaders linked into it.
    glslang::TProgram program;
    program.addShader(&shader);
    // mapIO applies the shifts and automatic bindings, so it has to follow linking and come before
    // both the reflection and the SPIR-V.
    ok = program.link(rules) && program.mapIO();
    out.log += formatLog(program.getInfoLog());
    if (!ok) return out;
    // Separate buffers put structured buffers into the buffer-block list that reflectBindings
    // reads; otherwise they would be mixed with the constant buffers.
    program.buildReflection(EShReflectionDefault | EShReflectionSeparateBuffers | EShReflectionAllBlockVariables);

    Container c;
    glslang::GlslangToSpv(*program.getIntermediate(stage.language), c.spirv);
    // Done before validation and reflection, so both see the same words that go into the
    // container.
    removeCompareGatherBias(c.spirv);
    if (!validate(c.spirv, out.log)) return out;
    SpirvReflection spirv(c.spirv);
    if (!spirv.ok()) {
        out.log += "error: the SPIR-V could not be reflected\n";
        return out;
    }
    Reflection& r = c.reflection;
    // Program type from bit 16 up, major version in bits 4 to 7, minor in the lowest bits: vs_5_0
    // gives 0x10050 and ps_5_1 gives 0x51.
    r.version = (stage.programType << 16) | (5u << 4) | minor;
    if (stage.language == EShLangCompute)
        for (int i = 0; i < 3; ++i) r.threadGroup[i] = uint32_t(program.getLocalSize(i));
    // Must be filled before the loop below, which keeps a constant buffer only if a binding has
    // the same name.
    r.bindings = reflectBindings(program);
    // Constant buffers the shader does not use are left out, as glslang leaves out their bindings.
    for (ConstantBuffer& b : spirv.constantBuffers())
        if (std::any_of(r.bindings.begin(), r.bindings.end(), [&](const Binding& x) { return x.type == D3D_SIT_CBUFFER && x.name == b.name; }))
            r.constantBuffers.push_back(std::move(b));
    // Compute shaders have no input or output signature.
    if (stage.language != EShLangCompute) {
        const auto spellings = semanticSpellings(source);
        r.inputs = spirv.signature(true);
        r.outputs = spirv.signature(false);
        respell(r.inputs, spellings);
        respell(r.outputs, spellings);
    }
    out.container = std::move(c);
    return out;
}

} // namespace
} // namespace d3dref::shader

// Checks the arguments, turns the macros into a preamble and runs compile under a lock. On success
// the caller owns one reference to the code blob, and to the message blob if there is one.
HRESULT D3DCompile(LPCVOID pSrcData, SIZE_T SrcDataSize, LPCSTR pSourceName, const D3D_SHADER_MACRO* pDefines,
                   ID3DInclude* pInclude, LPCSTR pEntrypoint, LPCSTR pTarget, UINT /*Flags1*/, UINT /*Flags2*/,
                   ID3DBlob** ppCode, ID3DBlob** ppErrorMsgs) {
    using namespace d3dref::shader;
    // Both outputs are cleared before the first check, so each failure below leaves the code
    // pointer null and callers never see an old value.
    if (ppCode) *ppCode = nullptr;
    if (ppErrorMsgs) *ppErrorMsgs = nullptr;
    // The message is optional: without ppErrorMsgs only the result code reports the failure.
    auto fail = [&](HRESULT hr, const std::string& why) {
        if (ppErrorMsgs) *ppErrorMsgs = makeTextBlob(why);
        return hr;
    };
    if (!pSrcData || !ppCode) return fail(E_INVALIDARG, "error: no source or no code output\n");
    if (!pEntrypoint || !*pEntrypoint) return fail(E_INVALIDARG, "error: no entry point\n");
    UINT minor = 0;
    const Stage* stage = parseTarget(pTarget, minor);
    if (!stage)
        return fail(E_FAIL, std::string("error: unknown target '") + (pTarget ? pTarget : "") +
                                "' (vs, ps, gs, hs, ds or cs, then _5_0 or _5_1)\n");
    // This constant is a marker value and not a real object, so a call through it would crash. It
    // is turned away before an Includer can hold it.
    if (pInclude == D3D_COMPILE_STANDARD_FILE_INCLUDE) return fail(E_INVALIDARG, "error: the standard file include handler is not supported\n");
    std::string preamble;
    // The list ends at the first entry with a null name, and a null list means no macros. {"A",
    // "1"} becomes "#define A 1"; a null definition leaves the macro empty.
    for (const D3D_SHADER_MACRO* d = pDefines; d && d->Name; ++d)
        preamble += std::string("#define ") + d->Name + " " + (d->Definition ? d->Definition : "") + "\n";
    // Copied by its given size, so the caller's text needs no terminator.
    const std::string source(static_cast<const char*>(pSrcData), SrcDataSize);
    static std::mutex oneAtATime;  // glslang's process-wide state is not shared safely between threads
    std::lock_guard lock(oneAtATime);
    Outcome outcome = compile(source, pSourceName ? pSourceName : "source", preamble, pInclude, pEntrypoint, *stage, minor);
    // The fallback text makes sure that a failure always has something to say.
    if (!outcome.container) return fail(E_FAIL, outcome.log.empty() ? "error: compilation failed\n" : outcome.log);
    *ppCode = makeBlob(write(*outcome.container));
    // Warnings are passed on even when the compilation succeeds; with nothing to report the
    // pointer stays null.
    if (ppErrorMsgs && !outcome.log.empty()) *ppErrorMsgs = makeTextBlob(outcome.log);
    return S_OK;
}
