#version 430
uniform sampler2D tex;
in vec2 v_uv;
out vec4 color;
void main()
{
    color = texture(tex, v_uv);
}
