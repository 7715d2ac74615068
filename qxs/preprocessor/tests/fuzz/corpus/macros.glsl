#define QXS_COMPILER 1
#define QXS_GLSL 1
#define F(a, b) a ## b
#define G(x) F(x, 1) + __LINE__
uniform vec4 v; /* block
comment */
G(v) F(
1, 2)
