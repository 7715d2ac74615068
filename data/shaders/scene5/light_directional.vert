// Full-screen quad of a directional light (mvp is the identity for this draw), on the far plane:
// the lights' "greater" depth test then passes wherever the G-buffer holds a surface.
in float2 in_position;
out float4 v_clip;
uniform float4x4 mvp;

void main()
{
    gl_Position = mvp * float4(in_position, 1.0, 1.0);
    v_clip = gl_Position;
}
