// The split-sum table of the environment specular: for N.V = u and roughness = v, the integral
// over the GGX lobe (alpha = roughness^2) of the Schlick-Smith visibility (k = alpha / 2) split
// by the Schlick Fresnel term into a scale (red) and a bias (green) of F0:
//   F0 * A + B,  A = E[(1 - Fc) G_vis],  B = E[Fc G_vis],  Fc = (1 - V.H)^5,
//   G_vis = G * V.H / (N.H * N.V),
// estimated with 256 Hammersley samples importance-sampled from the GGX normal distribution.
in float2 v_uv;
out float4 out_brdf { color(0) };

const int kSampleCount = 256;
const int kSampleBits = 8;

// The base-2 radical inverse of i (i < 2^kSampleBits).
float RadicalInverse(int i)
{
    float result = 0.0;
    float scale = 0.5;
    float n = float(i);
    [loop] for (int bit = 0; bit < kSampleBits; bit++)
    {
        float half_n = floor(n * 0.5);
        if (n - half_n * 2.0 > 0.5)
            result += scale;
        scale *= 0.5;
        n = half_n;
    }
    return result;
}

float SmithSchlick(float n_dot_x, float k)
{
    return n_dot_x / (n_dot_x * (1.0 - k) + k);
}

void main()
{
    float n_dot_v = max(v_uv.x, 0.0001);
    float roughness = v_uv.y;
    float alpha = roughness * roughness;
    float k = alpha * 0.5;
    float3 v = float3(sqrt(1.0 - n_dot_v * n_dot_v), 0.0, n_dot_v);
    float scale = 0.0;
    float bias = 0.0;
    [loop] for (int i = 0; i < kSampleCount; i++)
    {
        float phi = 2.0 * kPi * (float(i) + 0.5) / float(kSampleCount);
        float xi = RadicalInverse(i);
        float cos_theta = sqrt((1.0 - xi) / (1.0 + (alpha * alpha - 1.0) * xi));
        float sin_theta = sqrt(max(1.0 - cos_theta * cos_theta, 0.0));
        float3 h = float3(sin_theta * cos(phi), sin_theta * sin(phi), cos_theta);
        float v_dot_h = dot(v, h);
        float3 l = 2.0 * v_dot_h * h - v;
        float n_dot_l = l.z;
        if (n_dot_l > 0.0)
        {
            float n_dot_h = max(h.z, 0.0001);
            float g = SmithSchlick(n_dot_v, k) * SmithSchlick(n_dot_l, k);
            float g_vis = g * max(v_dot_h, 0.0) / (n_dot_h * n_dot_v);
            float fc = pow(1.0 - max(v_dot_h, 0.0), 5.0);
            scale += (1.0 - fc) * g_vis;
            bias += fc * g_vis;
        }
    }
    out_brdf = float4(scale / float(kSampleCount), bias / float(kSampleCount), 0.0, 1.0);
}
