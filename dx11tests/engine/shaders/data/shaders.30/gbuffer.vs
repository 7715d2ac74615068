// Opaque surfaces of the 3.0 scene into the G-buffer: one record of the 3.0 vertex layout,
// skinned (SKELETAL, holding the bone limit) or instanced (INSTANCING: each instance brings its
// model matrix, transposed, and the inverse of it). Without defines it is the plain surface, which
// serves every define set. The loader keeps a mesh's normal and tangent streams only when its
// material has a normal map (texture slot 3), the only case that brings both REFLECTION and
// LIGHTING; every other build leaves the normal to the pixel shader.

#if defined(REFLECTION) && defined(LIGHTING)
#define VERTEX_NORMALS
#endif

#include "scene_draw_constants.hlsli"

// Skinning: a weighted sum of up to four of the 32 bone matrices (three rows each).
float3x4 BoneMatrix(uint bone) {
    return float3x4(bones[bone * 3], bones[bone * 3 + 1], bones[bone * 3 + 2]);
}

float3x4 SkinMatrix(uint4 index, float4 weight) {
    return BoneMatrix(index.x) * weight.x + BoneMatrix(index.y) * weight.y + BoneMatrix(index.z) * weight.z +
           BoneMatrix(index.w) * weight.w;
}

struct VertexIn {
    float2 texCoord : TEX_COORD0;
    float3 position : POSITION;
#ifdef VERTEX_NORMALS
    float4 normal : NORMAL;    // bytes: 0 to 1 stands for -1 to 1
#endif
#ifdef SKELETAL
    uint4 boneIndex : BONE_INDEX;
    float4 boneWeight : BONE_WEIGHT;
#endif
#ifdef INSTANCING
    float4 modelColumn0 : INSTANCE_MV0;
    float4 modelColumn1 : INSTANCE_MV1;
    float4 modelColumn2 : INSTANCE_MV2;
    float4 modelColumn3 : INSTANCE_MV3;
#ifdef VERTEX_NORMALS
    float4 inverseRow0 : INSTANCE_INV_MV0;
    float4 inverseRow1 : INSTANCE_INV_MV1;
    float4 inverseRow2 : INSTANCE_INV_MV2;
    float4 inverseRow3 : INSTANCE_INV_MV3;
#endif
#endif
};

struct VertexOut {
    float4 position : SV_Position;
    float2 texCoord : TEXCOORD0;
    float3 viewPosition : TEXCOORD1;
    float3 worldPosition : TEXCOORD2;
#ifdef VERTEX_NORMALS
    float3 viewNormal : TEXCOORD3;    // last: a pixel shader built without it links the same
#endif
};

VertexOut main(VertexIn input) {
    float4 position = float4(input.position, 1.0);
#ifdef VERTEX_NORMALS
    float3 normal = input.normal.xyz * 2.0 - 1.0;
#endif
#if defined(SKELETAL)
    // The bones carry the placement; the constants hold the view-projection and the view.
    const float3x4 skin = SkinMatrix(input.boneIndex, input.boneWeight);
    position = float4(mul(skin, position), 1.0);
#ifdef VERTEX_NORMALS
    normal = mul((float3x3)skin, normal);
#endif
#elif defined(INSTANCING)
    position = float4(dot(position, input.modelColumn0), dot(position, input.modelColumn1),
                      dot(position, input.modelColumn2), dot(position, input.modelColumn3));
#ifdef VERTEX_NORMALS
    normal = float3(dot(normal, input.inverseRow0.xyz), dot(normal, input.inverseRow1.xyz), dot(normal, input.inverseRow2.xyz));
#endif
#endif
    VertexOut output;
    output.position = mul(modelViewProjection, position);
    output.texCoord = input.texCoord;
#ifdef TRANSLATE_UV
    output.texCoord += uvOffset.xy;
#endif
#if defined(SKELETAL) || defined(INSTANCING)
    output.worldPosition = position.xyz;
#else
    output.worldPosition = mul(model, position).xyz;
#endif
    output.viewPosition = mul(modelView, position).xyz;
#ifdef VERTEX_NORMALS
    output.viewNormal = mul(modelView, float4(normal, 0.0)).xyz;
#endif
    return output;
}
