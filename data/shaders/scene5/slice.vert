// Cap of a light-shaft box, cut by the camera's near plane: world-space triangle vertices in
// vertex_array, read by vertex index and ended by the terminator (0, 0, 0, 0). Vertices at or
// behind the terminator collapse to a point, so the fixed index buffer draws only the cap.
out float4 v_world;
uniform float4 vertex_array[LIGHTSHAFT_MAX_VERTICES];
uniform float4x4 model;
uniform float4x4 vp;

void main()
{
    int count = LIGHTSHAFT_MAX_VERTICES;
    [loop] for (int i = 0; i < LIGHTSHAFT_MAX_VERTICES; i++)
    {
        if (vertex_array[i].w == 0.0)
        {
            count = i;
            break;
        }
    }
    float4 world = model * vertex_array[gl_VertexID];
    v_world = world;
    gl_Position = vp * world;
    if (gl_VertexID >= count)
        gl_Position = float4(0.0, 0.0, 0.0, 1.0);
}
