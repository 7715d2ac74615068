// Motion blur, full-screen quad: NDC positions and texture coordinates of the shapes object's quad.
in float2 in_position;
in float2 in_texcoord0_;
out float2 v_uv;

void main()
{
    v_uv = in_texcoord0_;
    gl_Position = float4(in_position, 0.0, 1.0);
}
