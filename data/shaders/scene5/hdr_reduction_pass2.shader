// Luminance reduction, pass 2: one work group of 64 threads sums the 64 partial values of pass 1
// into the average luminance L = exp(sum * texture_samples_inv.x * texture_samples_inv.y) and
// turns it into the exposure buffer's element
//   hdr_exposure[0] = (log2(exposure), exposure, adapted luminance A, L),
//   exposure = clamp(0.18 * 2^bias / A, 2^min, 2^max), hdr_auto_exposure_values = (bias, 2^min, 2^max, -).
// EXPOSURE_AUTO: A = L.
// EXPOSURE_ADAPTIVE: A = P + (L - P) * (1 - exp(-delta_time * tau)), tau = hdr_efw_tau.w, from the
// previous adapted luminance P: hdr_predefined_luminance when it is not negative (playback of a
// recorded frame), else the z the exposure buffer holds.
buffer float values[] { ssbo, readonly };
buffer float4 hdr_exposure[] { ssbo };
uniform float2 texture_samples_inv;
uniform float4 hdr_auto_exposure_values;
#if defined(EXPOSURE_ADAPTIVE)
uniform float delta_time;
uniform float4 hdr_efw_tau;
uniform float hdr_predefined_luminance;
#endif
shared float sums[64];
numthreads(WORKGROUP_SIZE_X, WORKGROUP_SIZE_Y, WORKGROUP_SIZE_Z);

const float kMiddleGrey = 0.18;
const float kMinLuminance = 0.0001;

float AdaptedLuminance(float average)
{
#if defined(EXPOSURE_ADAPTIVE)
    float previous = hdr_predefined_luminance >= 0.0 ? hdr_predefined_luminance : hdr_exposure[0].z;
    return previous + (average - previous) * (1.0 - exp(-delta_time * hdr_efw_tau.w));
#else
    return average;
#endif
}

void main()
{
    uint index = gl_LocalInvocationIndex;
    sums[index] = values[index];
    workgroupMemoryBarrierShared();
    for (uint stride = 32u; stride > 0u; stride = stride / 2u)
    {
        if (index < stride)
            sums[index] = sums[index] + sums[index + stride];
        workgroupMemoryBarrierShared();
    }
    if (index == 0u)
    {
        float average = exp(sums[0] * texture_samples_inv.x * texture_samples_inv.y);
        float adapted = max(AdaptedLuminance(average), kMinLuminance);
        float exposure = clamp(kMiddleGrey * exp2(hdr_auto_exposure_values.x) / adapted, hdr_auto_exposure_values.y,
                               hdr_auto_exposure_values.z);
        hdr_exposure[0] = float4(log2(exposure), exposure, adapted, average);
    }
}
