#version 430
in vec3 position;
in ivec2 cell;
uniform vec3 tint;
out vec3 v_tint;
void main()
{
    v_tint = tint * float(cell.x);
    gl_Position = vec4(position, 1.0);
}
