// G-buffer pass of the opaque materials. SKELETAL meshes are skinned with up to four bones per
// vertex; bones and prev_bones hold three float4 rows (a 3 x 4 matrix) per bone, MAX_BONES rows
// in all, for this and the previous frame.
in float3 in_position;
in float2 in_texcoord0_;
in float3 in_normal;
#if NORMAL_MAPPING_ENABLED
in float3 in_tangent;
#endif
#if defined(SKELETAL)
in float4 in_bone_index;
in float4 in_bone_weight;
#endif
out float2 v_uv;
out float3 v_normal;
#if NORMAL_MAPPING_ENABLED
out float3 v_tangent;
#endif
uniform float4x4 model;
uniform float4x4 mvp;
uniform float4x4 prev_mvp;
#if defined(SKELETAL)
uniform float4 bones[MAX_BONES];
uniform float4 prev_bones[MAX_BONES];

float3 SkinRow(float4 row0, float4 row1, float4 row2, float4 p)
{
    return float3(dot(row0, p), dot(row1, p), dot(row2, p));
}

float3 Skin(float4 p, bool previous)
{
    float3 result = float3(0.0, 0.0, 0.0);
    [loop] for (int i = 0; i < 4; i++)
    {
        float weight = in_bone_weight.x;
        float index = in_bone_index.x;
        if (i == 1)
        {
            weight = in_bone_weight.y;
            index = in_bone_index.y;
        }
        if (i == 2)
        {
            weight = in_bone_weight.z;
            index = in_bone_index.z;
        }
        if (i == 3)
        {
            weight = in_bone_weight.w;
            index = in_bone_index.w;
        }
        int row = int(index) * 3;
        if (previous)
            result += SkinRow(prev_bones[row], prev_bones[row + 1], prev_bones[row + 2], p) * weight;
        else
            result += SkinRow(bones[row], bones[row + 1], bones[row + 2], p) * weight;
    }
    return result;
}
#endif

void main()
{
    float4 position = float4(in_position, 1.0);
    float4 previous = position;
    float3 normal = in_normal;
#if defined(SKELETAL)
    position = float4(Skin(position, false), 1.0);
    previous = float4(Skin(previous, true), 1.0);
    normal = Skin(float4(in_normal, 0.0), false);
#endif
    v_uv = in_texcoord0_;
    v_normal = (model * float4(normal, 0.0)).xyz;
#if NORMAL_MAPPING_ENABLED
    float3 tangent = in_tangent;
#if defined(SKELETAL)
    tangent = Skin(float4(in_tangent, 0.0), false);
#endif
    v_tangent = (model * float4(tangent, 0.0)).xyz;
#endif
    gl_Position = mvp * position;
    PassVelocity(gl_Position, prev_mvp * previous);
}
