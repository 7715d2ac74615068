// Depth of field, full-screen quad. v_uv addresses the scene's images: with DOF_PORTRAIT_MODE 1
// they are landscape while the frame target is portrait, so the quad's coordinates are turned a
// quarter round.
in float2 in_position;
in float2 in_texcoord0_;
out float2 v_uv;

void main()
{
#if DOF_PORTRAIT_MODE
    v_uv = float2(in_texcoord0_.y, 1.0 - in_texcoord0_.x);
#else
    v_uv = in_texcoord0_;
#endif
    gl_Position = float4(in_position, 0.0, 1.0);
}
