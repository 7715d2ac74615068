// Full-screen quad of the final pass.
in float2 in_position;
in float2 in_texcoord0_;
out float2 v_uv;
out float2 v_ndc;

void main()
{
    v_uv = in_texcoord0_;
    v_ndc = in_position;
    gl_Position = float4(in_position, 0.0, 1.0);
}
