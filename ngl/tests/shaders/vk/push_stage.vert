#version 450
// Its push-constant block has the fragment stage's block name with other members, as the scene
// compiler writes them: each stage declares only what it reads.
layout(push_constant) uniform uniformObject
{
    layout(offset = 0) mat4 model;
} push;
layout(location = 0) in vec4 in_position;
void main()
{
    gl_Position = push.model * in_position;
}
