// The forward surface of the earlier scenes: one record of the 2.x vertex layout, optionally
// skinned (SKELETAL holds the bone limit). The 2.x scenes draw instances one by one, so INSTANCING
// changes nothing. Without defines it is the plain unskinned surface, which serves every define set.
// The loader keeps a mesh's normal and tangent streams only when its material has a normal map
// (texture slot 3), the only case that brings both REFLECTION and LIGHTING; every other build
// leaves the normal to the pixel shader. The second texture coordinates are kept with a light map
// (slot 1), which brings LIGHTMAP.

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
#ifdef LIGHTMAP
    float2 lightmapCoord : TEX_COORD1;
#endif
    float3 position : POSITION;
#ifdef VERTEX_NORMALS
    float4 normal : NORMAL;    // bytes: 0 to 1 stands for -1 to 1
#endif
#ifdef SKELETAL
    uint4 boneIndex : BONE_INDEX;
    float4 boneWeight : BONE_WEIGHT;
#endif
};

struct VertexOut {
    float4 position : SV_Position;
    float4 texCoord : TEXCOORD0;      // xy surface, zw light map
    float3 worldPosition : TEXCOORD1;
    float4 shadowCoord : TEXCOORD2;
    float fog : TEXCOORD3;
#ifdef VERTEX_NORMALS
    float3 worldNormal : TEXCOORD4;   // last: a pixel shader built without it links the same
#endif
};

VertexOut main(VertexIn input) {
#ifdef VERTEX_NORMALS
    float3 normal = input.normal.xyz * 2.0 - 1.0;
#endif
    float4 position = float4(input.position, 1.0);
    float4 world;
#ifdef SKELETAL
    // Skinned meshes get the view-projection alone: the bones carry the placement.
    const float3x4 skin = SkinMatrix(input.boneIndex, input.boneWeight);
    world = float4(mul(skin, position), 1.0);
#ifdef VERTEX_NORMALS
    normal = mul((float3x3)skin, normal);
#endif
    position = world;
#else
    world = mul(model, position);
#ifdef VERTEX_NORMALS
    normal = mul(inverseModel, float4(normal, 0.0)).xyz;
#endif
#endif
    VertexOut output;
    output.position = mul(modelViewProjection, position);
    output.texCoord.xy = input.texCoord;
#ifdef TRANSLATE_UV
    output.texCoord.xy += uvOffset.xy;
#endif
#ifdef LIGHTMAP
    output.texCoord.zw = input.lightmapCoord;
#else
    output.texCoord.zw = input.texCoord;
#endif
#ifdef VERTEX_NORMALS
    output.worldNormal = normal;
#endif
    output.worldPosition = world.xyz;
    output.shadowCoord = mul(shadowMatrix0, world);
    output.fog = 1.0;
#ifdef FOG
    output.fog = exp2(-timeFogDiffuseSpecular.y * length(world.xyz - eyePosition.xyz));
#endif
    return output;
}
