#version 300 es
#pragma optimize(on)
#extension GL_x : enable
#define J(a) a##b
J(x) 1.0e-5 08 $ @ \
#error done
#undef __VERSION__
#
