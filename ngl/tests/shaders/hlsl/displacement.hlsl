// Triangle patches displaced in the domain stage by a texture.
struct ControlPoint
{
    float4 position : POSITION;
};

struct PatchConstants
{
    float edges[3] : SV_TessFactor;
    float inside : SV_InsideTessFactor;
};

ControlPoint vertex_main(float3 in_position : in_position)
{
    ControlPoint p;
    p.position = float4(in_position, 1.0);
    return p;
}

PatchConstants patch_constants(InputPatch<ControlPoint, 3> patch)
{
    PatchConstants c;
    c.edges[0] = 2.0;
    c.edges[1] = 2.0;
    c.edges[2] = 2.0;
    c.inside = 2.0;
    return c;
}

[domain("tri")]
[partitioning("integer")]
[outputtopology("triangle_cw")]
[outputcontrolpoints(3)]
[patchconstantfunc("patch_constants")]
ControlPoint hull_main(InputPatch<ControlPoint, 3> patch, uint id : SV_OutputControlPointID)
{
    return patch[id];
}

Texture2D displacement_map : register(t0);
SamplerState displacement_map__qxs_sampler__ : register(s0);

[domain("tri")]
float4 domain_main(PatchConstants constants, float3 uvw : SV_DomainLocation,
                   const OutputPatch<ControlPoint, 3> patch) : SV_Position
{
    float4 p = patch[0].position * uvw.x + patch[1].position * uvw.y + patch[2].position * uvw.z;
    p.z += displacement_map.SampleLevel(displacement_map__qxs_sampler__, uvw.xy, 0.0).x;
    return p;
}

float4 fragment_main(float4 position : SV_Position) : SV_Target
{
    return float4(1.0, 1.0, 1.0, 1.0);
}
