// Full-screen quad of the image-based lighting.
in float2 in_position;
out float2 v_ndc;

void main()
{
    v_ndc = in_position;
    gl_Position = float4(in_position, 0.0, 1.0);
}
