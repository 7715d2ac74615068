#version 450
layout(set = 1, binding = 0) uniform frame_uniforms
{
    vec4 tint;
    float exposure;
    vec2 jitter;
} frame;
layout(location = 0) out vec4 out_colour;
void main()
{
    out_colour = frame.tint * frame.exposure + vec4(frame.jitter, 0.0, 0.0);
}
