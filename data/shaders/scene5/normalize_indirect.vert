// Full-screen quad of the direct-lighting subpass.
in float2 in_position;

void main()
{
    gl_Position = float4(in_position, 0.0, 1.0);
}
