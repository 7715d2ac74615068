// Nine spherical-harmonics coefficients of radiance per visible probe (order L00, L1-1, L10,
// L11, L2-2, L2-1, L20, L21, L22; rgb in xyz). Work group y reduces the probe
// envprobe_index[y].x: its six 16 x 16 cube faces in rows 16p to 16p + 15 of the environment
// atlas, cell x = face x in the orientation the probe camera rendered them. Each texel counts
// with its solid angle; the sum is scaled so that the weights cover exactly 4 pi. The threads
// share the texels, and a tree reduction (the work-group size is a power of two) sums each
// coefficient. Results go to texels 0..8 of row p of the SH atlas (USE_TEXTURE_SH_ATLAS) or to
// elements 16p..16p + 8 of the SH buffer.
uniform sampler2D<float> m_envprobe_envmap_atlas;
uniform uint4 envprobe_index[MAX_NUM_OF_PROBES_INT];
#if defined(USE_TEXTURE_SH_ATLAS)
image2D<float> m_envprobe_sh_atlas_texture { writeonly, rgba16f };
#else
buffer float4 m_envprobe_sh_atlas[] { ssbo };
#endif
shared float4 partial[WORKGROUP_SIZE_X];
numthreads(WORKGROUP_SIZE_X, WORKGROUP_SIZE_Y, WORKGROUP_SIZE_Z);

const int kCell = 16;
const uint kTexelsPerProbe = 1536u;

// The probe camera's view direction and up vector of cube face f.
float3 FaceForward(int f)
{
    if (f == 0)
        return float3(1.0, 0.0, 0.0);
    if (f == 1)
        return float3(-1.0, 0.0, 0.0);
    if (f == 2)
        return float3(0.0, 1.0, 0.0);
    if (f == 3)
        return float3(0.0, -1.0, 0.0);
    if (f == 4)
        return float3(0.0, 0.0, 1.0);
    return float3(0.0, 0.0, -1.0);
}

float3 FaceUp(int f)
{
    if (f == 2)
        return float3(0.0, 0.0, 1.0);
    if (f == 3)
        return float3(0.0, 0.0, -1.0);
    return float3(0.0, -1.0, 0.0);
}

// Unnormalised direction through the centre of texel (x, y) of cube face f; every back end
// stores NDC y -1 of the face's viewport in its first row.
float3 TexelDirection(int f, int x, int y)
{
    float3 forward = FaceForward(f);
    float3 right = normalize(cross(forward, FaceUp(f)));
    float3 up = cross(right, forward);
    float u = (float(x) + 0.5) * (2.0 / float(kCell)) - 1.0;
    float v = (float(y) + 0.5) * (2.0 / float(kCell)) - 1.0;
    return forward + right * u + up * v;
}

float Basis(int c, float3 n)
{
    if (c == 0)
        return 0.282095;
    if (c == 1)
        return 0.488603 * n.y;
    if (c == 2)
        return 0.488603 * n.z;
    if (c == 3)
        return 0.488603 * n.x;
    if (c == 4)
        return 1.092548 * n.x * n.y;
    if (c == 5)
        return 1.092548 * n.y * n.z;
    if (c == 6)
        return 0.315392 * (3.0 * n.z * n.z - 1.0);
    if (c == 7)
        return 1.092548 * n.x * n.z;
    return 0.546274 * (n.x * n.x - n.y * n.y);
}

void main()
{
    int probe = int(envprobe_index[gl_WorkGroupID.y].x);
    uint thread = gl_LocalInvocationIndex;
    uint threads = uint(WORKGROUP_SIZE_X);
    for (int c = 0; c < 9; c++)
    {
        float4 sum = float4(0.0, 0.0, 0.0, 0.0);
        for (uint i = thread; i < kTexelsPerProbe; i += threads)
        {
            int f = int(i / 256u);
            int x = int(i % 16u);
            int y = int((i / 16u) % 16u);
            float3 d = TexelDirection(f, x, y);
            float length_squared = dot(d, d);
            float weight = 1.0 / (length_squared * sqrt(length_squared));
            float3 radiance = texelFetch(m_envprobe_envmap_atlas, int2(f * kCell + x, probe * kCell + y), 0).xyz;
            sum += float4(radiance * (Basis(c, d / sqrt(length_squared)) * weight), weight);
        }
        partial[thread] = sum;
        workgroupMemoryBarrierShared();
        for (uint stride = uint(WORKGROUP_SIZE_X) / 2u; stride > 0u; stride = stride / 2u)
        {
            if (thread < stride)
                partial[thread] = partial[thread] + partial[thread + stride];
            workgroupMemoryBarrierShared();
        }
        if (thread == 0u)
        {
            float4 total = partial[0];
            float3 coefficient = total.xyz * (4.0 * 3.14159265 / total.w);
#if defined(USE_TEXTURE_SH_ATLAS)
            imageStore(m_envprobe_sh_atlas_texture, int2(c, probe), float4(coefficient, 1.0));
#else
            m_envprobe_sh_atlas[probe * 16 + c] = float4(coefficient, 1.0);
#endif
        }
        workgroupMemoryBarrierShared();
    }
}
