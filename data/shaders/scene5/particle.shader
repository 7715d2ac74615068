// Particles in batches: quad i of the batch geometry (in_position its corner at +-0.5,
// in_texcoord0_ the corner's texture coordinates) is drawn for record i of particle_upload_pool,
// PARTICLE_UPLOAD_STRUCT_SIZE float4 per record:
//   [0] world position xyz
//   [1] size, rotation in radians, opacity
//   [2] UV rectangle of the flipbook cell: offset xy, size zw
//   [3] additive factor, roundness, shade factor
// Records from particle_upload_size on are not drawn. The quad faces the camera (the rows of mv);
// the colour texture's alpha is softened by roundness and by the distance to the scene in
// gbuffer_depth_texture (the half-resolution view distances, the size of the target); the normal texture shades the
// particle towards light_pos by shade factor. Premultiplied output for blend 7: the colour is
// added, the alpha (the part that hides what lies behind) shrinks with the additive factor.
#if defined(TYPE_vertex)
in float3 in_position;
in float2 in_texcoord0_;
out float2 v_uv;
out float2 v_corner;
out float4 v_look;       // opacity, additive factor, roundness, shade factor
out float v_distance;    // view distance
out float3 v_right;
out float3 v_up;
out float3 v_to_light;
uniform float4 particle_upload_pool[PARTICLE_UPLOAD_POOL_SIZE * PARTICLE_UPLOAD_STRUCT_SIZE];
uniform int particle_upload_size;
uniform float4x4 mv;
uniform float4x4 mvp;
uniform float4 light_pos;

void main()
{
    int index = int(uint(gl_VertexID) / 4u);
    int record = index * PARTICLE_UPLOAD_STRUCT_SIZE;
    float4 position = particle_upload_pool[record];
    float4 size_rotation_opacity = particle_upload_pool[record + 1];
    float4 cell = particle_upload_pool[record + 2];
    float4 factors = particle_upload_pool[record + 3];

    float s = sin(size_rotation_opacity.y);
    float c = cos(size_rotation_opacity.y);
    float2 corner = in_position.xy;
    float2 turned = float2(corner.x * c - corner.y * s, corner.x * s + corner.y * c) * size_rotation_opacity.x;
    float3 right = float3(mv[0].x, mv[1].x, mv[2].x);
    float3 up = float3(mv[0].y, mv[1].y, mv[2].y);
    float3 world = position.xyz + right * turned.x + up * turned.y;

    v_uv = cell.xy + in_texcoord0_ * cell.zw;
    v_corner = corner * 2.0;
    v_look = float4(size_rotation_opacity.z, factors.xyz);
    float4 view = mv * float4(world, 1.0);
    v_distance = -view.z;
    v_right = right * c + up * s;
    v_up = up * c - right * s;
    v_to_light = light_pos.xyz - world;
    gl_Position = mvp * float4(world, 1.0);
    if (index >= particle_upload_size)
        gl_Position = float4(0.0, 0.0, 2.0, 1.0);
}
#endif

#if defined(TYPE_fragment)
in float2 v_uv;
in float2 v_corner;
in float4 v_look;
in float v_distance;
in float3 v_right;
in float3 v_up;
in float3 v_to_light;
out float4 out_color { color(0) };
uniform sampler2D<float> color_texture;
uniform sampler2D<float> normal_texture;
uniform sampler2D<float> gbuffer_depth_texture;

const float kSoftDistance = 0.5;

void main()
{
    float4 color = texture(color_texture, v_uv);
    float3 n = DecodeNormal(texture(normal_texture, v_uv).xyz);
    float3 back = cross(v_right, v_up);
    float3 normal = normalize(v_right * n.x + v_up * n.y + back * n.z);
    float3 to_light = normalize(v_to_light);
    float lit = Saturate(dot(normal, to_light)) * 0.75 + 0.25;
    float shade = 1.0 + (lit - 1.0) * v_look.w;

    float round_mask = Saturate(1.0 - dot(v_corner, v_corner));
    float roundness = 1.0 + (round_mask - 1.0) * v_look.z;
    float scene_distance = texelFetch(gbuffer_depth_texture, int2(gl_FragCoord.xy), 0).x;
    float soft = Saturate((scene_distance - v_distance) / kSoftDistance);

    float alpha = Saturate(color.w * v_look.x * roundness * soft);
    out_color = float4(color.xyz * (shade * alpha), alpha * (1.0 - v_look.y));
}
#endif
