// Light-shaft box: the unit cube placed by the light's shaft matrix (model).
in float3 in_position;
out float4 v_world;
uniform float4x4 model;
uniform float4x4 vp;

void main()
{
    float4 world = model * float4(in_position, 1.0);
    v_world = world;
    gl_Position = vp * world;
}
