// Probe box of an irradiance probe; the fragment reads the G-buffer under it.
in float3 in_position;
out float4 v_clip;
uniform float4x4 mvp;

void main()
{
    gl_Position = mvp * float4(in_position, 1.0);
    v_clip = gl_Position;
}
