// Tone mapping of the final pass. TONEMAPPER_FILMIC 1: the filmic curve
//   T(x) = (x (A x + C B) + D E) / (x (A x + B) + D F) - E / F
// with hdr_abcd = (A shoulder, B linear strength, C linear angle, D toe strength) and
// hdr_efw_tau = (E toe numerator, F toe denominator, linear white, adaptation speed), scaled by
// hdr_tonemap_white = 1 / T(white); otherwise x / (1 + x).
#if defined(TYPE_fragment)
uniform float4 hdr_abcd;
uniform float4 hdr_efw_tau;
uniform float hdr_tonemap_white;

float3 FilmicCurve(float3 x)
{
    float a = hdr_abcd.x;
    float b = hdr_abcd.y;
    float c = hdr_abcd.z;
    float d = hdr_abcd.w;
    float e = hdr_efw_tau.x;
    float f = hdr_efw_tau.y;
    float3 numerator = x * (x * a + c * b) + d * e;
    float3 denominator = x * (x * a + b) + d * f;
    return numerator / denominator - e / f;
}

float3 Tonemap(float3 color)
{
#if TONEMAPPER_FILMIC
    return clamp(FilmicCurve(color) * hdr_tonemap_white, 0.0, 1.0);
#else
    return color / (color + 1.0);
#endif
}
#endif
