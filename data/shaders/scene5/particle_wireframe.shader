// The particle batches of particle.shader as flat outlines for debugging: the same quads and
// records (size, rotation, records from particle_upload_size on not drawn), each drawn as a
// frame one tenth of its size wide, coloured by its flipbook cell, without textures.
#if defined(TYPE_vertex)
in float3 in_position;
out float2 v_corner;
out float2 v_cell;
uniform float4 particle_upload_pool[PARTICLE_UPLOAD_POOL_SIZE * PARTICLE_UPLOAD_STRUCT_SIZE];
uniform int particle_upload_size;
uniform float4x4 mv;
uniform float4x4 mvp;

void main()
{
    int index = int(uint(gl_VertexID) / 4u);
    int record = index * PARTICLE_UPLOAD_STRUCT_SIZE;
    float4 position = particle_upload_pool[record];
    float4 size_rotation_opacity = particle_upload_pool[record + 1];
    float s = sin(size_rotation_opacity.y);
    float c = cos(size_rotation_opacity.y);
    float2 corner = in_position.xy;
    float2 turned = float2(corner.x * c - corner.y * s, corner.x * s + corner.y * c) * size_rotation_opacity.x;
    float3 right = float3(mv[0].x, mv[1].x, mv[2].x);
    float3 up = float3(mv[0].y, mv[1].y, mv[2].y);
    v_corner = corner * 2.0;
    v_cell = particle_upload_pool[record + 2].xy;
    gl_Position = mvp * float4(position.xyz + right * turned.x + up * turned.y, 1.0);
    if (index >= particle_upload_size)
        gl_Position = float4(0.0, 0.0, 2.0, 1.0);
}
#endif

#if defined(TYPE_fragment)
in float2 v_corner;
in float2 v_cell;
out float4 out_color { color(0) };

void main()
{
    float2 edge = abs(v_corner);
    if (max(edge.x, edge.y) < 0.9)
        discard;
    out_color = float4(v_cell, 1.0, 1.0);
}
#endif
