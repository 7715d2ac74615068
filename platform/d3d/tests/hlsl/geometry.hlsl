// A geometry pass-through.
struct Vertex
{
    float4 position : SV_Position;
};

[maxvertexcount(3)]
void geometry_main(triangle Vertex input[3], inout TriangleStream<Vertex> output)
{
    for (int i = 0; i < 3; ++i)
        output.Append(input[i]);
}
