// Shadow casters into a depth-only shadow map. SKELETAL meshes are skinned to world space with
// up to four bones per vertex (bones: three float4 rows per bone, MAX_BONES rows) and projected
// with vp; the others with mvp. PARABOLOID 1 projects the view-space position onto the
// paraboloid facing the view's -z axis, its depth the distance linearised between near and far
// of depth_parameters. ALPHA_TEST passes texture set 0 on to the fragment stage.
in float3 in_position;
#if defined(ALPHA_TEST)
in float2 in_texcoord0_;
out float2 v_uv;
#endif
#if defined(SKELETAL)
in float4 in_bone_index;
in float4 in_bone_weight;
uniform float4 bones[MAX_BONES];
#if PARABOLOID
uniform float4x4 view;
#else
uniform float4x4 vp;
#endif
#else
#if PARABOLOID
uniform float4x4 mv;
#else
uniform float4x4 mvp;
#endif
#endif
#if PARABOLOID
uniform float4 depth_parameters;
#endif

#if defined(SKELETAL)
float3 SkinnedPosition(float4 p)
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
        result += float3(dot(bones[row], p), dot(bones[row + 1], p), dot(bones[row + 2], p)) * weight;
    }
    return result;
}
#endif

#if PARABOLOID
float4 Paraboloid(float3 view_position)
{
    float distance = length(view_position);
    float3 d = view_position / max(distance, 0.0001);
    float near = depth_parameters.z;
    float far = depth_parameters.w;
    float depth = (distance - near) / (far - near);
#if defined(NGL_NEGATIVE_ONE_TO_ONE)
    depth = depth * 2.0 - 1.0;
#endif
    return float4(d.xy / (1.0 - d.z), depth, 1.0);
}
#endif

void main()
{
#if defined(ALPHA_TEST)
    v_uv = in_texcoord0_;
#endif
#if defined(SKELETAL)
    float4 world = float4(SkinnedPosition(float4(in_position, 1.0)), 1.0);
#if PARABOLOID
    gl_Position = Paraboloid((view * world).xyz);
#else
    gl_Position = vp * world;
#endif
#else
#if PARABOLOID
    gl_Position = Paraboloid((mv * float4(in_position, 1.0)).xyz);
#else
    gl_Position = mvp * float4(in_position, 1.0);
#endif
#endif
}
