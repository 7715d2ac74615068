// The velocity pass of motion blur: each vertex at this frame's and the previous frame's clip
// position, from the velocity constants; skinned meshes (SKELETAL) blend both frames' bones.
cbuffer VelocityConstants : register(b2) {
    row_major float4x4 modelViewProjection;
    row_major float4x4 previousModelViewProjection;
    float4 bones[96];
    float4 previousBones[96];
};

struct VertexIn {
    float3 position : POSITION;
#ifdef SKELETAL
    uint4 boneIndex : BONE_INDEX;
    float4 boneWeight : BONE_WEIGHT;
#endif
};

struct VertexOut {
    float4 position : SV_Position;
    float4 current : TEXCOORD0;
    float4 previous : TEXCOORD1;
};

#ifdef SKELETAL
float3 Skin(float4 rows[96], uint4 index, float4 weight, float4 position) {
    float3 result = 0.0;
    [unroll] for (int i = 0; i < 4; ++i) {
        const uint bone = index[i] * 3;
        result += float3(dot(rows[bone], position), dot(rows[bone + 1], position), dot(rows[bone + 2], position)) * weight[i];
    }
    return result;
}
#endif

VertexOut main(VertexIn input) {
    float4 current = float4(input.position, 1.0);
    float4 previous = current;
#ifdef SKELETAL
    current = float4(Skin(bones, input.boneIndex, input.boneWeight, current), 1.0);
    previous = float4(Skin(previousBones, input.boneIndex, input.boneWeight, previous), 1.0);
#endif
    VertexOut output;
    output.position = mul(modelViewProjection, current);
    output.current = output.position;
    output.previous = mul(previousModelViewProjection, previous);
    return output;
}
