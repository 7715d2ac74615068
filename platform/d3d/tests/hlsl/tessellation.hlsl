// Hull and domain pass-through over triangle patches.
struct ControlPoint
{
    float4 position : POSITION;
};

struct PatchConstants
{
    float edges[3] : SV_TessFactor;
    float inside : SV_InsideTessFactor;
};

PatchConstants patch_constants(InputPatch<ControlPoint, 3> patch)
{
    PatchConstants c;
    c.edges[0] = 1.0;
    c.edges[1] = 1.0;
    c.edges[2] = 1.0;
    c.inside = 1.0;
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

[domain("tri")]
float4 domain_main(PatchConstants constants, float3 uvw : SV_DomainLocation,
                   const OutputPatch<ControlPoint, 3> patch) : SV_Position
{
    return patch[0].position * uvw.x + patch[1].position * uvw.y + patch[2].position * uvw.z;
}
